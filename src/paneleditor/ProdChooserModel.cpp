/*
 * Turns a product table into rows and shows a filtered, draggable list of them. The rows are kept
 * once, sorted by product number, and what a view sees is a list of indexes into them, rebuilt
 * when the rows, the key product, the panel switch or the size limit change. Answers of the key
 * product's conflict rule are kept in two hashes, so a long list asks it once per distinct
 * combination. Board counts live apart from the rows and are looked up by product number, so they
 * can change without filtering again.
 */
#include "paneleditor/ProdChooserModel.h"

#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "viewer/QelViewer.h"

#include <QMimeData>

#include <algorithm>

namespace {

// A row whose type column was missing carries type 0 and so counts as no panel.
bool isPanelType(int32_t type) {
  switch (type) {
    case 3:
    case 4:
    case 7:
    case 8:
    case 11:
    case 12:
    case 15:
    case 16:
      return true;
    default:
      return false;
  }
}

QString sizeText(const ChooserRow& r) {
  return FormatFloat(QStringLiteral("0.0#"), r.SizeX, userFormat()) + QStringLiteral(" x ") +
         FormatFloat(QStringLiteral("0.0#"), r.SizeY, userFormat());
}

}  // namespace

bool ChooserRow::IsPanel() const {
  return isPanelType(ProductTypeID);
}

// A missing size reads as 0 and does not fit. With MaxSize 20, a board of 100 by 15 mm fits by its
// short side of 15, and one of 100 by 30 mm does not.
bool ChooserRow::FitsIn(float MaxSize) const {
  const double shortSide = std::min(SizeX, SizeY);
  return shortSide > 0 && shortSide <= MaxSize;
}

ProdChooserModel::ProdChooserModel(QObject* parent)
    : QAbstractTableModel(parent), fCandidate(std::make_unique<TtrnProduct>()) {}

ProdChooserModel::~ProdChooserModel() = default;

std::vector<ChooserRow> ProdChooserModel::RowsFromTable(MemTable& table) {
  std::vector<ChooserRow> rows;
  rows.reserve(size_t(table.RecordCount()));
  const auto col = [&table](const char* name) {
    return table.FieldIndex(QString::fromLatin1(name));
  };
  const int cId = col("ProductID"), cNr = col("ProductNumber"), cName = col("ProductName"),
            cArt = col("Article"), cDescr = col("Description"), cType = col("ProductTypeID"),
            cX = col("SizeX"), cY = col("SizeY"), cLayers = col("Layers"), cStyle = col("StyleID"),
            cBuild = col("Buildup"), cLT = col("LegendTopID"), cLB = col("LegendBotID"),
            cST = col("SolderTopID"), cSB = col("SolderBotID"), cFin = col("FinishID");
  // A column the table lacks has a negative index here. The empty variant then reads as 0 or an
  // empty string, so a table with fewer columns still gives complete rows.
  const auto cell = [&table](int row, int column) {
    return column < 0 ? QVariant() : table.Cell(row, column);
  };
  for (int r = 0; r < table.RecordCount(); ++r) {
    ChooserRow row;
    row.ProductID = cell(r, cId).toInt();
    row.ProductNumber = cell(r, cNr).toString();
    row.Name = cell(r, cName).toString();
    row.Article = cell(r, cArt).toString();
    row.Description = cell(r, cDescr).toString();
    row.ProductTypeID = cell(r, cType).toInt();
    row.SizeX = cell(r, cX).toDouble();
    row.SizeY = cell(r, cY).toDouble();
    row.Layers = cell(r, cLayers).toInt();
    row.StyleID = cell(r, cStyle).toInt();
    row.Buildup = cell(r, cBuild).toString();
    row.LegendTopID = cell(r, cLT).toInt();
    row.LegendBotID = cell(r, cLB).toInt();
    row.SolderTopID = cell(r, cST).toInt();
    row.SolderBotID = cell(r, cSB).toInt();
    row.FinishID = cell(r, cFin).toInt();
    rows.push_back(std::move(row));
  }
  return rows;
}

void ProdChooserModel::SetRows(std::vector<ChooserRow> rows) {
  // The stable sort leaves rows with equal product numbers in the order they came.
  std::stable_sort(rows.begin(), rows.end(), [](const ChooserRow& a, const ChooserRow& b) {
    return a.ProductNumber < b.ProductNumber;
  });
  // fVisible still holds indexes into the former rows at this point, so the filter has to run
  // before anything calls Row(). The conflict answers can stay, as they depend on the key product
  // and not on the rows.
  fRows = std::move(rows);
  applyFilter();
}

void ProdChooserModel::SetKeyProduct(const TtrnProduct* key) {
  // The model keeps its own clone, so it does not depend on how long the caller's product lives.
  // The kept answers were given by the former key and must go before the filter runs.
  fKey = key ? key->Clone() : nullptr;
  fStackJoins.clear();
  fColourJoins.clear();
  applyFilter();
}

void ProdChooserModel::SetShowPanels(bool show) {
  if (show == fShowPanels) return;
  fShowPanels = show;
  applyFilter();
}

void ProdChooserModel::SetMaxSize(float MaxSize) {
  fMaxSize = MaxSize;
  applyFilter();
}

void ProdChooserModel::SetCounts(const QHash<QString, int>& counts) {
  fCounts = counts;
  // With nothing shown the last row would be -1, which makes no valid range to report. Otherwise
  // just the count column is repainted, and selection and scroll position stay.
  if (!fVisible.empty())
    emit dataChanged(index(0, colCount), index(rowCount() - 1, colCount), {Qt::DisplayRole});
}

bool ProdChooserModel::passes(const ChooserRow& row) {
  // A size limit of 0 or more overrides the panel switch: panels are then left out even when
  // fShowPanels is set.
  if (fMaxSize >= 0) {
    if (row.IsPanel() || !row.FitsIn(fMaxSize)) return false;
  } else if (!fShowPanels && row.IsPanel()) {
    return false;
  }
  if (!fKey) return true;
  // The product model's rule is a stack-up part and a colour-and-finish part that share no
  // field: each is asked once per distinct value, on a candidate that agrees with the key in
  // the other part.
  TtrnProduct& c = *fCandidate;
  // The separators keep different values apart: type 1 with style 23 gives 1|23, type 12 with
  // style 3 gives 12|3.
  const QString build = QString::number(row.ProductTypeID) + u'|' + QString::number(row.StyleID) +
                        u'|' + QString::number(row.Layers) + u'|' + row.Buildup;
  auto stack = fStackJoins.constFind(build);
  if (stack == fStackJoins.cend()) {
    c.SetProdTypeID(row.ProductTypeID);
    c.SetStyleID(row.StyleID);
    c.SetBuildup(row.Buildup);
    c.SetLayers(row.Layers);
    stack = fStackJoins.insert(build, !fKey->IsConflictStackup(c));
  }
  if (!*stack) return false;
  // Five ids of 12 bits fill 60 of the key's 64 bits, so ids must lie between 0 and 4095 to stay
  // distinct. Legend top 1 and legend bottom 2, with the rest 0, give 1 + 2 * 4096 = 8193.
  const auto id = [](int32_t v) { return quint64(uint32_t(v) & 0xfffu); };
  const quint64 colours = id(row.LegendTopID) | id(row.LegendBotID) << 12 |
                          id(row.SolderTopID) << 24 | id(row.SolderBotID) << 36 |
                          id(row.FinishID) << 48;
  auto known = fColourJoins.constFind(colours);
  if (known == fColourJoins.cend()) {
    // The candidate may still hold the build of an earlier row, so the key's own build is written
    // back first. A conflict found now can come from colours or finish alone.
    c.SetProdTypeID(fKey->ProdTypeID());
    c.SetStyleID(fKey->StyleID());
    c.SetBuildup(fKey->Buildup());
    c.SetLayers(fKey->Layers());
    c.SetLegendTopID(row.LegendTopID);
    c.SetLegendBotID(row.LegendBotID);
    c.SetSolderTopID(row.SolderTopID);
    c.SetSolderBotID(row.SolderBotID);
    c.SetFinishID(row.FinishID);
    known = fColourJoins.insert(colours, !fKey->IsConflict(c, true));
  }
  return *known;
}

void ProdChooserModel::applyFilter() {
  // Row numbers shift when the filter changes, so views are told to drop their indexes instead of
  // being sent single inserts and removals.
  beginResetModel();
  fVisible.clear();
  fVisible.reserve(fRows.size());
  for (size_t i = 0; i < fRows.size(); ++i)
    if (passes(fRows[i])) fVisible.push_back(int(i));
  endResetModel();
}

int ProdChooserModel::VisibleRowOf(const QString& prodNr) const {
  for (size_t r = 0; r < fVisible.size(); ++r)
    if (fRows[size_t(fVisible[r])].ProductNumber == prodNr) return int(r);
  return -1;
}

int ProdChooserModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(fVisible.size());
}

int ProdChooserModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : colCountAll;
}

QVariant ProdChooserModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const ChooserRow& r = Row(index.row());
  if (role == Qt::ToolTipRole)
    return r.Name + QStringLiteral("\n") + r.Description + QStringLiteral("\n") + r.Buildup;
  if (role == Qt::UserRole) return r.ProductNumber;
  if (role != Qt::DisplayRole) return {};
  switch (Column(index.column())) {
    case colNumber:
      return r.ProductNumber;
    case colName:
      return r.Name;
    case colSize:
      return sizeText(r);
    case colCount: {
      const int n = fCounts.value(r.ProductNumber);
      // A product that is not on the panel shows a blank cell, not a 0.
      return n > 0 ? QVariant(n) : QVariant();
    }
    case colBuildup:
      return r.Buildup;
    case colCountAll:
      break;
  }
  return {};
}

QVariant ProdChooserModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (Column(section)) {
    case colNumber:
      return QStringLiteral("Product");
    case colName:
      return QStringLiteral("Name");
    case colSize:
      return QStringLiteral("Size (mm)");
    case colCount:
      return QStringLiteral("On panel");
    case colBuildup:
      return QStringLiteral("Build-up");
    case colCountAll:
      break;
  }
  return {};
}

Qt::ItemFlags ProdChooserModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  if (index.isValid()) f |= Qt::ItemIsDragEnabled;
  return f;
}

QStringList ProdChooserModel::mimeTypes() const {
  return {QString::fromLatin1(QelProductNumberMime)};
}

QMimeData* ProdChooserModel::mimeData(const QModelIndexList& indexes) const {
  if (indexes.isEmpty() || !indexes.first().isValid()) return nullptr;
  // The first index decides, so a selection of several cells in one row still drags a single
  // product number.
  const QString number = Row(indexes.first().row()).ProductNumber;
  auto* mime = new QMimeData;  // the drag owns it
  mime->setData(QString::fromLatin1(QelProductNumberMime), number.toUtf8());
  mime->setText(number);
  return mime;
}

#include "moc_ProdChooserModel.cpp"
