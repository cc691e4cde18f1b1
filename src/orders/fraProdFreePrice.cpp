/*
 * Shows the data of one free-priced board or stencil in editable two-column grids and writes the
 * user's edits straight into the product. SetProduct takes the product, fills the grids that suit
 * it and rebuilds the tabs. A delegate on the value column picks an editor by the row's kind and
 * hands the finished text or list index to a handler, while check boxes arrive through
 * itemChanged. A handler drops unreadable or unchanged input, otherwise sets the product and calls
 * changed(), which refills the grids and emits OnChanged. Row numbers tie labels, kinds, fill code
 * and handlers together, so they must be changed in step.
 */
#include "orders/fraProdFreePrice.h"

#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"
#include "widgets/HtmlGridDelegate.h"
#include "specs/dlgSelectStackup.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Kind = TfraProdFreePrice::CellKind;

// The position in this list is the row number that SpecsKind, FillSpecs and the specification
// handlers use. Inserting a label shifts the rows below it, including the check rows 6 to 15 that
// index the flag tables with row - 6.
const QStringList kSpecsLabels = {
    QStringLiteral("Stackup:"),
    QStringLiteral("Surface finish:"),
    QStringLiteral("Via fill type:"),
    QStringLiteral("PCB X dimension (mm):"),
    QStringLiteral("PCB Y dimension (mm):"),
    QStringLiteral("Hard gold area (cm²):"),
    QStringLiteral("Depth rout from top:"),
    QStringLiteral("Depth rout from bottom:"),
    QStringLiteral("Carbon print:"),
    QStringLiteral("Kapton tape:"),
    QStringLiteral("Castellated PTH holes:"),
    QStringLiteral("Scoring:"),
    QStringLiteral("Countersink:"),
    QStringLiteral("Microvias:"),
    QStringLiteral("Plated slots:"),
    QStringLiteral("Beveled edge:"),
    QStringLiteral("Sides with peel-off mask:"),
    QStringLiteral("Sides with cover layer:"),
    QStringLiteral("Sides with stiffener:"),
    QStringLiteral("Flex layer count:"),
};
// The order gives the row numbers for StatsKind and FillStats. gridStatsCellEditDone looks a row
// up by its text here, ignoring case, so two labels must not read the same.
const QStringList kStatsLabels = {
    QStringLiteral("Plated holes:"),
    QStringLiteral("Unplated holes:"),
    QStringLiteral("Blind top holes:"),
    QStringLiteral("Blind bottom holes:"),
    QStringLiteral("Qty buried via depths:"),
    QStringLiteral("Qty rout paths:"),
    QStringLiteral("Min outer track width (µm):"),
    QStringLiteral("Min outer clearance (µm):"),
    QStringLiteral("Min outer annular ring (µm):"),
    QStringLiteral("Min inner track width (µm):"),
    QStringLiteral("Min inner clearance (µm):"),
    QStringLiteral("Min inner annular ring (µm):"),
    QStringLiteral("Min. through hole dia. (mm):"),
    QStringLiteral("Min. blind hole dia. (mm):"),
    QStringLiteral("Min. buried hole dia. (mm):"),
    QStringLiteral("Min. rout tool dia. (mm):"),
    QStringLiteral("Total rout length (m):"),
    QStringLiteral("Boards per panel:"),
    QStringLiteral("Qty different products:"),
};
// Rows 6 to 8 are the check rows and index kStencilGet and kStencilSet with row - 6.
const QStringList kStencilLabels = {
    QStringLiteral("Stencil frame type:"),
    QStringLiteral("Stencil X dimension (mm):"),
    QStringLiteral("Stencil Y dimension (mm):"),
    QStringLiteral("Stencil thickness (µm):"),
    QStringLiteral("Stencil openings:"),
    QStringLiteral("Stepped thicknesses:"),
    QStringLiteral("Coated:"),
    QStringLiteral("Polish:"),
    QStringLiteral("Protect frame:"),
};
// Finish IDs in the order of FinishItems: the entry at an index is the ID of the text at that
// index. ID 8 stands at index 5, for example, which is "OSP", and the last two IDs are not in
// rising order. A new finish needs an entry at the same place in both lists.
const int32_t kFinishIds[] = {2, 3, 4, 5, 6, 8, 10, 12, 11};
// Shown for a via filling or stencil frame that has no entry in its list. setEditorData compares
// against it so that the word never lands in a text editor.
const QString kUnknown = QStringLiteral("Unknown");

// The product's flags of the specifications rows 6 to 15.
bool (TtrnProduct::*const kFlagGet[])() const = {
    &TtrnProduct::DepthRoutT,  &TtrnProduct::DepthRoutB, &TtrnProduct::Carbon,
    &TtrnProduct::Kapton,      &TtrnProduct::HalfMoon,   &TtrnProduct::Scoring,
    &TtrnProduct::Countersink, &TtrnProduct::Microvias,  &TtrnProduct::PlatedSlots,
    &TtrnProduct::Bevel};
// Same order as kFlagGet. checkClicked reads with one table and writes with the other at the same
// index, so a mismatch would test one flag and set another.
void (TtrnProduct::*const kFlagSet[])(bool) = {
    &TtrnProduct::SetDepthRoutT,  &TtrnProduct::SetDepthRoutB, &TtrnProduct::SetCarbon,
    &TtrnProduct::SetKapton,      &TtrnProduct::SetHalfMoon,   &TtrnProduct::SetScoring,
    &TtrnProduct::SetCountersink, &TtrnProduct::SetMicrovias,  &TtrnProduct::SetPlatedSlots,
    &TtrnProduct::SetBevel};
// Getters for stencil rows 6 to 8, in the order of the labels.
bool (TtrnProduct::*const kStencilGet[])() const = {&TtrnProduct::Coated, &TtrnProduct::Polish,
                                                    &TtrnProduct::ProtectFrame};
// Must stay parallel to kStencilGet, for the same index serves both.
void (TtrnProduct::*const kStencilSet[])(bool) = {&TtrnProduct::SetCoated, &TtrnProduct::SetPolish,
                                                  &TtrnProduct::SetProtectFrame};

// The grids show their decimals in the user's number format and read what is typed in it.
QString showDecimal(const char* pattern, double v) {
  // In the patterns a 0 is a digit that is always shown and a # one that appears only when needed:
  // with "0.0#", 12.5 reads 12.5 and 12 reads 12.0, given a point as decimal separator.
  return FormatFloat(QString::fromLatin1(pattern), v, userFormat());
}
bool readDecimal(const QString& text, double& v) {
  // The finiteness test keeps infinity and NaN out of the product. On false the callers return
  // without touching anything.
  return TryUserStrToFloat(text, v, userFormat()) && std::isfinite(v);
}
bool readUnsigned(const QString& text, int32_t& v) {
  // Surrounding blanks are accepted, negative numbers are not. Zero is a valid entry.
  return TryStrToInt(text.trimmed(), v) && v >= 0;
}
bool sameFloat(double a, double b) {
  // Sizes and areas are set as float while typed text is read as double, so 12.3 comes back as
  // about 12.3000002. An exact comparison would take an untouched cell for an edit and emit
  // OnChanged.
  return std::abs(a - b) < 0.00005;
}

// The value column's editors by the row's kind; the finished text or index goes to the frame.
class ValueDelegate final : public QStyledItemDelegate {
public:
  // The callbacks let one delegate class serve three grids: kindOf chooses the editor, itemsOf and
  // indexOf supply a list and its current entry, textDone and listDone receive the result. The
  // grid becomes the QObject parent and so deletes the delegate.
  ValueDelegate(TfraProdFreePrice* frame,
                QTableWidget* grid,
                std::function<Kind(int)> kindOf,
                std::function<QStringList(int)> itemsOf,
                std::function<int(int)> indexOf,
                std::function<void(int, const QString&)> textDone,
                std::function<void(int, int)> listDone)
      : QStyledItemDelegate(grid),
        fKindOf(std::move(kindOf)),
        fItemsOf(std::move(itemsOf)),
        fIndexOf(std::move(indexOf)),
        fTextDone(std::move(textDone)),
        fListDone(std::move(listDone)),
        fFrame(frame) {}

  QWidget* createEditor(QWidget* parent,
                        const QStyleOptionViewItem&,
                        const QModelIndex& index) const override {
    // The kind is asked each time an editor opens, by row number alone.
    switch (fKindOf(index.row())) {
      case Kind::List: {
        auto* box = new QComboBox(parent);
        box->addItems(fItemsOf(index.row()));
        return box;
      }
      case Kind::Decimal: {
        auto* edit = new QLineEdit(parent);
        // Admits digits with at most one point or comma and no sign, so a negative size cannot be
        // typed. Both separators pass here because the real reading is done later by readDecimal
        // in the user's format.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), edit));
        return edit;
      }
      case Kind::Unsigned: {
        auto* edit = new QLineEdit(parent);
        // The upper limit is the largest int32_t, the type the number is read into.
        edit->setValidator(new QIntValidator(0, 2147483647, edit));
        return edit;
      }
      case Kind::ReadOnly:
      case Kind::Check:
        // No editor opens for these: the stackup is changed through its link and the check boxes
        // are toggled by the view itself.
        return nullptr;
    }
    return nullptr;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The list entry comes from the product through fIndexOf, not from the cell's text. An index
    // of -1 leaves the box without a selection, and if the user closes it like that the handlers
    // ignore the -1, so an unlisted value survives.
    if (auto* box = qobject_cast<QComboBox*>(editor))
      box->setCurrentIndex(fIndexOf(index.row()));
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
      edit->setText(index.data().toString() == kUnknown ? QString() : index.data().toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    // The frame refills the grid from the product: the model is never written here.
    if (auto* box = qobject_cast<QComboBox*>(editor))
      fListDone(index.row(), box->currentIndex());
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
      fTextDone(index.row(), edit->text());
  }

private:
  std::function<Kind(int)> fKindOf;
  std::function<QStringList(int)> fItemsOf;
  std::function<int(int)> fIndexOf;
  std::function<void(int, const QString&)> fTextDone;
  std::function<void(int, int)> fListDone;
  TfraProdFreePrice* fFrame;
};

// Builds a grid with an item in both cells of each row. setValue, setCheck and the constructor use
// item(row, 1) without a null test and rely on this.
QTableWidget* newGrid(const QStringList& labels, QWidget* parent, const char* name) {
  auto* g = new QTableWidget(int(labels.size()), 2, parent);
  g->setObjectName(QString::fromLatin1(name));
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  g->horizontalHeader()->setStretchLastSection(true);
  // A click on an already selected cell, a double click or the edit key opens the editor. Typing
  // alone does not.
  g->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                     QAbstractItemView::EditKeyPressed);
  for (int r = 0; r < labels.size(); ++r) {
    auto* label = new QTableWidgetItem(labels[r]);
    // Enabled only: labels can be neither selected nor edited.
    label->setFlags(Qt::ItemIsEnabled);
    g->setItem(r, 0, label);
    auto* value = new QTableWidgetItem;
    value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    g->setItem(r, 1, value);
  }
  return g;
}

}  // namespace

TfraProdFreePrice::TfraProdFreePrice(QWidget* owner) : QWidget(owner) {
  setObjectName(QStringLiteral("fraProdFreePrice"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  tab = new QTabBar(this);
  tab->addTab(QStringLiteral("  Specifications  "));
  gridSpecs = newGrid(kSpecsLabels, this, "gridSpecs");
  gridStats = newGrid(kStatsLabels, this, "gridStats");
  gridStencil = newGrid(kStencilLabels, this, "gridStencil");
  layout->addWidget(tab);
  layout->addWidget(gridSpecs, 1);
  layout->addWidget(gridStats, 1);
  layout->addWidget(gridStencil, 1);
  setMinimumWidth(300);
  // The flags are replaced, not extended, which takes away the editable flag newGrid gave. A check
  // state must be set as well, since an item without one shows no box. This happens before
  // itemChanged is connected, so no handler sees it.
  for (int r = 6; r <= 15; ++r) {
    gridSpecs->item(r, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    gridSpecs->item(r, 1)->setCheckState(Qt::Unchecked);
  }
  for (int r = 6; r <= 8; ++r) {
    gridStencil->item(r, 1)->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    gridStencil->item(r, 1)->setCheckState(Qt::Unchecked);
  }
  gridSpecs->item(0, 1)->setFlags(Qt::ItemIsEnabled);
  fLinks = new HtmlGridDelegate(gridSpecs);
  // Qt prefers a row delegate to a column delegate where both apply, so row 0 draws its link with
  // fLinks although column 1 gets a ValueDelegate next.
  gridSpecs->setItemDelegateForRow(0, fLinks);
  gridSpecs->setItemDelegateForColumn(
      1, new ValueDelegate(
             this, gridSpecs, [this](int r) { return SpecsKind(r); },
             [](int r) { return r == 1 ? FinishItems() : ViaFillItems(); },
             [this](int r) {
               // Without a product, or with a value the list lacks, -1 opens the list unselected.
               // The finish needs the ID table, while the via filling is itself the list index.
               if (!fProduct) return -1;
               if (r == 1) return FinishIndex(fProduct->FinishID());
               const int v = fProduct->ViaFilling();
               return v >= 0 && v < ViaFillItems().size() ? v : -1;
             },
             [this](int r, const QString& t) { gridSpecsCellEditDone(r, t); },
             [this](int r, int i) { gridSpecsListChanged(r, i); }));
  gridStats->setItemDelegateForColumn(
      1, new ValueDelegate(
             this, gridStats, [this](int r) { return StatsKind(r); },
             [](int) { return QStringList(); }, [](int) { return -1; },
             [this](int r, const QString& t) { gridStatsCellEditDone(r, t); }, [](int, int) {}));
  gridStencil->setItemDelegateForColumn(
      1, new ValueDelegate(
             this, gridStencil, [this](int r) { return StencilKind(r); },
             [](int) { return FrameTypeItems(); },
             [this](int) {
               // The frame ID is the index into FrameTypeItems, so only the range has to be
               // checked.
               const int id = fProduct ? fProduct->StencilFrameID() : -1;
               return id >= 0 && id < FrameTypeItems().size() ? id : -1;
             },
             [this](int r, const QString& t) { gridStencilCellEditDone(r, t); },
             [this](int, int i) { gridStencilListChanged(i); }));
  // Held in a replaceable callable, so the link handler can run with another chooser than the
  // dialog. A replacement must return the same text form and may rewrite buildup.
  chooseStackup = [](int32_t layers, QString& buildup, bool office) {
    return TdlgSelectStackup::ChooseFreeStackup(layers, buildup, office);
  };
  connect(tab, &QTabBar::currentChanged, this, [this] { tabChange(); });
  // itemChanged reports text changes as well as check changes, including those made by the fill
  // methods; checkClicked sorts them out. The statistics grid has no check rows and needs no such
  // connection.
  connect(gridSpecs, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* i) { checkClicked(gridSpecs, i); });
  connect(gridStencil, &QTableWidget::itemChanged, this,
          [this](QTableWidgetItem* i) { checkClicked(gridStencil, i); });
  connect(fLinks, &HtmlGridDelegate::linkClicked, this,
          [this](const QModelIndex&, const QString& href) {
            // Qt does not support exceptions that escape a slot into its event loop, so an
            // Exception from the stackup choice ends here as a message.
            try {
              gridSpecsCellAnchorClick(href);
            } catch (const Exception& e) {
              ShowMsg(e.Message(), MsgKind::Error);
            }
          });
  // Nothing is shown until SetProduct brings a product; from then on tabChange decides which grid
  // is visible.
  gridSpecs->hide();
  gridStats->hide();
  gridStencil->hide();
}

// The order must match kFinishIds, which turns an index here into a finish ID.
QStringList TfraProdFreePrice::FinishItems() {
  return {QStringLiteral("None"),
          QStringLiteral("ENIG gold (Ni/Au)"),
          QStringLiteral("Immersion silver"),
          QStringLiteral("Immersion tin"),
          QStringLiteral("Lead-free HASL [2-40um]"),
          QStringLiteral("OSP"),
          QStringLiteral("HASL (non-RoHS)"),
          QStringLiteral("ENEPIG gold (Ni/Pd/Au)"),
          QStringLiteral("Other")};
}
// The index is stored as the product's via filling, so entries can be appended but not reordered.
QStringList TfraProdFreePrice::ViaFillItems() {
  return {QStringLiteral("None"),
          QStringLiteral("I: Tented"),
          QStringLiteral("II: Tented/covered"),
          QStringLiteral("III: Plugged"),
          QStringLiteral("IV: Plugged/covered"),
          QStringLiteral("V: Filled"),
          QStringLiteral("VI: Filled/covered"),
          QStringLiteral("VII: Filled/capped")};
}
// The index is the frame ID, which also goes into the stencil's style ID. Reordering would change
// the meaning of stored products.
QStringList TfraProdFreePrice::FrameTypeItems() {
  return {QStringLiteral("Normal"),
          QStringLiteral("Alpha-Fry"),
          QStringLiteral("Vector Guard"),
          QStringLiteral("Alpha Tetra/DEK (long slits)"),
          QStringLiteral("Alpha Tetra/DEK (short slits)"),
          QStringLiteral("Stencilman/LTC/Zel-Flex"),
          QStringLiteral("Tecfoil with perforation")};
}

int TfraProdFreePrice::FinishIndex(int32_t finishId) {
  // By the table, not by "ID - 2": IDs 7 and 9 are in no list and opened on a wrong finish.
  for (int i = 0; i < int(std::size(kFinishIds)); ++i)
    if (kFinishIds[i] == finishId) return i;
  // No entry matches, so the list opens with nothing selected.
  return -1;
}
// The reverse of FinishIndex; -1 for an index outside the table, which gridSpecsListChanged treats
// as no choice.
int32_t TfraProdFreePrice::FinishIdOf(int index) {
  return index >= 0 && index < int(std::size(kFinishIds)) ? kFinishIds[index] : -1;
}

// The tests run upwards, each relying on the ones before: row 4 fails the first two and is caught
// by row <= 5.
TfraProdFreePrice::CellKind TfraProdFreePrice::SpecsKind(int row) const {
  if (row == 0) return Kind::ReadOnly;
  if (row <= 2) return Kind::List;
  if (row <= 5) return Kind::Decimal;
  if (row <= 15) return Kind::Check;
  return Kind::Unsigned;
}
TfraProdFreePrice::CellKind TfraProdFreePrice::StatsKind(int row) const {
  // Rows 12 to 15 are diameters in mm and row 16 is the rout length; the others hold whole
  // numbers.
  return row >= 12 && row <= 16 ? Kind::Decimal : Kind::Unsigned;
}
TfraProdFreePrice::CellKind TfraProdFreePrice::StencilKind(int row) const {
  if (row == 0) return Kind::List;
  if (row <= 2) return Kind::Decimal;
  if (row <= 5) return Kind::Unsigned;
  return Kind::Check;
}

// The product is kept by pointer and edited in place, so it must outlive its use here or be
// replaced by another call. Null empties the frame down to one tab with no grid.
void TfraProdFreePrice::SetProduct(TtrnProduct* product) {
  fProduct = product;
  gridSpecs->hide();
  gridStats->hide();
  // Taken before the tabs are removed. The tab is remembered by its text because the Statistics
  // tab exists for boards only: going from board to board keeps it open, going to a stencil falls
  // back to the first tab.
  const QString remembered = tab->tabText(tab->currentIndex());
  // Removing and adding tabs can emit currentChanged, which would run tabChange while the tabs are
  // half built.
  QSignalBlocker block(tab);
  while (tab->count() > 1) tab->removeTab(1);
  tab->setTabText(0, QStringLiteral("  Specifications  "));
  if (!product) {
    gridStencil->hide();
    return;
  }
  if (product->IsBoard()) {
    tab->addTab(QStringLiteral("  Statistics  "));
    FillSpecs();
    FillStats();
  } else if (product->IsStencil()) {
    FillStencil();
  }
  int index = 0;
  for (int i = 0; i < tab->count(); ++i)
    if (tab->tabText(i) == remembered) index = i;
  tab->setCurrentIndex(index);
  // Called by hand, as the blocker still holds back the tab's own signal.
  tabChange();
}

// Visibility follows the product type as well as the tab. A stencil has a single tab, so its grid
// depends on the type alone.
void TfraProdFreePrice::tabChange() {
  const bool board = fProduct && fProduct->IsBoard();
  gridSpecs->setVisible(board && tab->currentIndex() == 0);
  gridStats->setVisible(board && tab->currentIndex() == 1);
  gridStencil->setVisible(fProduct && fProduct->IsStencil());
}

void TfraProdFreePrice::setValue(QTableWidget* grid, int row, const QString& text) {
  grid->item(row, 1)->setText(text);
}

void TfraProdFreePrice::setCheck(QTableWidget* grid, int row, bool on) {
  grid->item(row, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString TfraProdFreePrice::stackupHtml() const {
  // Every occurrence of the style ID's number in the name becomes the "SELECT" link.
  QString name = fProduct->StyleName().toHtmlEscaped();
  // For a style ID of 42, "Build 42" shows its 42 as the link. The name is escaped first, so its
  // own characters cannot act as markup while the anchor added afterwards still does.
  const QString id = QString::number(fProduct->StyleID());
  return name.replace(id, QStringLiteral("<a href=\"SELECT\">%1</a>").arg(id), Qt::CaseInsensitive);
}

void TfraProdFreePrice::FillSpecs() {
  // Tells checkClicked that the changes come from the fill and not from the user. The guard resets
  // the flag on any exit, for if it stayed set later clicks would be ignored.
  fFilling = true;
  const auto done = qScopeGuard([this] { fFilling = false; });
  TtrnProduct& p = *fProduct;
  setValue(gridSpecs, 0, stackupHtml());
  // ID 11 always reads "Other", whatever name the product has; other IDs show the product's own
  // name, even when the list lacks them.
  setValue(gridSpecs, 1, p.FinishID() == 11 ? QStringLiteral("Other") : p.FinishName());
  // A value outside the list reads "Unknown" and stays in the product until the user picks one.
  const int via = p.ViaFilling();
  setValue(gridSpecs, 2, via >= 0 && via < ViaFillItems().size() ? ViaFillItems()[via] : kUnknown);
  setValue(gridSpecs, 3, showDecimal("0.0#", p.SizeX()));
  setValue(gridSpecs, 4, showDecimal("0.0#", p.SizeY()));
  setValue(gridSpecs, 5, showDecimal("0.0#", p.GoldArea()));
  // Row 6 is entry 0 of the table and row 15 entry 9.
  for (int r = 6; r <= 15; ++r) setCheck(gridSpecs, r, (p.*kFlagGet[r - 6])());
  setValue(gridSpecs, 16, QString::number(p.SideCount(1)));
  const bool flex = p.IsFlex() || p.IsRigidFlex();
  setValue(gridSpecs, 17, QString::number(p.SideCount(2)));
  setValue(gridSpecs, 18, QString::number(p.SideCount(3)));
  setValue(gridSpecs, 19, QString::number(p.FlexLayers()));
  // Cover layer and stiffener rows appear for flex and rigid-flex boards, the flex layer count for
  // rigid-flex only. Both cases are set on each fill, so a row hidden for one product returns for
  // the next.
  gridSpecs->setRowHidden(17, !flex);
  gridSpecs->setRowHidden(18, !flex);
  gridSpecs->setRowHidden(19, !p.IsRigidFlex());
}

void TfraProdFreePrice::FillStats() {
  TtrnProduct& p = *fProduct;
  // The rows are shown first and hidden again below as this product requires.
  for (int r = 0; r < gridStats->rowCount(); ++r) gridStats->setRowHidden(r, false);
  // The order is that of rows 0 to 11 and of the getter and setter tables in
  // gridStatsCellEditDone.
  const int32_t counts[] = {p.HolesPT(),      p.HolesNP(), p.HolesBT(), p.HolesBB(),
                            p.BuriedDepths(), p.RoutQty(), p.TrackO(),  p.ClearO(),
                            p.RingO(),        p.TrackI(),  p.ClearI(),  p.RingI()};
  for (int r = 0; r < 12; ++r) setValue(gridStats, r, QString::number(counts[r]));
  // Outer-layer limits need at least one layer. Inner-layer limits need more than two, since a
  // two-layer board has no inner ones.
  for (int r = 6; r <= 8; ++r) gridStats->setRowHidden(r, p.Layers() == 0);
  for (int r = 9; r <= 11; ++r) gridStats->setRowHidden(r, p.Layers() <= 2);
  const int32_t diameters[] = {p.MinThru(), p.MinBlind(), p.MinBuried(), p.MinRout()};
  for (int r = 12; r <= 15; ++r) {
    // Diameters are kept in whole µm and shown in mm: 250 becomes 0.25. From 10000, which is 10
    // mm, the row is hidden.
    const int32_t um = diameters[r - 12];
    setValue(gridStats, r, showDecimal("0.0##", um / 1000.0));
    gridStats->setRowHidden(r, um >= 10000);
  }
  setValue(gridStats, 16, showDecimal("0.0##", p.RoutLength()));
  setValue(gridStats, 17, QString::number(p.BrdsOnPanel()));
  gridStats->setRowHidden(17, !p.IsPanel());
  setValue(gridStats, 18, QString::number(p.ProdsOnPanel()));
  const int32_t type = p.ProdTypeID();
  gridStats->setRowHidden(18, !(type == 4 || type == 8 || type == 12 || type == 16));
}

void TfraProdFreePrice::FillStencil() {
  // As in FillSpecs, marks the check changes below as not the user's.
  fFilling = true;
  const auto done = qScopeGuard([this] { fFilling = false; });
  TtrnProduct& p = *fProduct;
  const int frame = p.StencilFrameID();
  setValue(gridStencil, 0,
           frame >= 0 && frame < FrameTypeItems().size() ? FrameTypeItems()[frame] : kUnknown);
  setValue(gridStencil, 1, showDecimal("0.0#", p.SizeX()));
  setValue(gridStencil, 2, showDecimal("0.0#", p.SizeY()));
  setValue(gridStencil, 3, QString::number(p.StencilThickness()));
  setValue(gridStencil, 4, QString::number(p.Holes()));
  setValue(gridStencil, 5, QString::number(p.Steps()));
  for (int r = 6; r <= 8; ++r) setCheck(gridStencil, r, (p.*kStencilGet[r - 6])());
}

// Ends each accepted edit. The refill is what puts the new value on screen, since the delegate
// never writes the model, and it also updates rows that depend on the edited one. The grids are
// current before OnChanged is emitted. Callers must have checked fProduct.
void TfraProdFreePrice::changed() {
  if (fProduct->IsBoard()) {
    FillSpecs();
    FillStats();
  } else if (fProduct->IsStencil()) {
    FillStencil();
  }
  emit OnChanged(fProduct);
}

void TfraProdFreePrice::gridSpecsCellEditDone(int row, const QString& text) {
  if (!fProduct) return;
  TtrnProduct& p = *fProduct;
  if (row >= 3 && row <= 5) {
    double v = 0;
    // A rejected text needs no undo: the cell still shows the product's value.
    if (!readDecimal(text, v)) return;
    const double old = row == 3 ? p.SizeX() : row == 4 ? p.SizeY() : p.GoldArea();
    if (sameFloat(v, old)) return;
    if (row == 3) p.SetSizeX(float(v));
    if (row == 4) p.SetSizeY(float(v));
    // The grid shows one area for both sides. A typed value goes entirely to the top and the
    // bottom becomes 0, so an earlier split is not kept.
    if (row == 5) {
      p.SetGoldAreaTop(float(v));
      p.SetGoldAreaBot(0);
    }
  } else if (row >= 16 && row <= 19) {
    int32_t n = 0;
    if (!readUnsigned(text, n)) return;
    // SideCount takes 1 to 3 for rows 16 to 18, the same numbers FillSpecs passes.
    const int32_t old = row == 19 ? p.FlexLayers() : p.SideCount(row - 15);
    if (n == old) return;
    switch (row) {
      case 16:
        // The count becomes two flags: 1 sets the top only, 2 or more sets both, 0 clears both.
        p.SetPeelOffTop(n > 0);
        p.SetPeelOffBot(n > 1);
        break;
      case 17:  // fewer sides clear nothing: no type stands for "no cover layer" here
        if (n > 0) p.SetCoverLayerTop(3);
        if (n > 1) p.SetCoverLayerBot(3);
        break;
      case 18:
        p.SetStiffenerTop(n > 0);
        p.SetStiffenerBot(n > 1);
        break;
      default:
        p.SetFlexLayers(n);
        break;
    }
  } else {
    return;
  }
  changed();
}

void TfraProdFreePrice::gridSpecsListChanged(int row, int index) {
  if (!fProduct || index < 0) return;
  if (row == 1) {
    const int32_t id = FinishIdOf(index);
    // Picking the current finish again is no change, so no OnChanged follows.
    if (id < 0 || id == fProduct->FinishID()) return;
    fProduct->SetFinishID(id);
    // The name is a cache of the ID's: left alone it would go on naming the old finish.
    fProduct->SetFinishName(QString());
  } else if (row == 2) {
    // The index is the stored value here, with no table between as for the finish.
    if (index >= ViaFillItems().size() || index == fProduct->ViaFilling()) return;
    fProduct->SetViaFilling(index);
  } else {
    return;
  }
  changed();
}

void TfraProdFreePrice::gridStatsCellEditDone(int row, const QString& text) {
  if (!fProduct || row < 0 || row >= kStatsLabels.size()) return;
  // The row is found by its label, as the grid shows it.
  const QString label = gridStats->item(row, 0)->text();
  // Stays -1 when no label matches, and the edit is then dropped by the last branch.
  int r = -1;
  for (int i = 0; i < kStatsLabels.size(); ++i)
    if (kStatsLabels[i].compare(label, Qt::CaseInsensitive) == 0) r = i;
  TtrnProduct& p = *fProduct;
  if (r >= 12 && r <= 16) {
    double v = 0;
    if (!readDecimal(text, v)) return;
    if (r == 16) {
      // Differences of up to 0.002 count as no edit.
      if (std::abs(v - p.RoutLength()) <= 0.002) return;
      p.SetRoutLength(float(v));
    } else {
      // Back from mm to whole µm: 0.25 becomes 250. Rounding matters because the product of a
      // decimal fraction and 1000 can fall just below the whole number, which a plain cast would
      // cut off. Comparing integers then needs no tolerance.
      const int32_t um = int32_t(Round(v * 1000));
      int32_t (TtrnProduct::*const get[])()
          const = {&TtrnProduct::MinThru, &TtrnProduct::MinBlind, &TtrnProduct::MinBuried,
                   &TtrnProduct::MinRout};
      void (TtrnProduct::*const set[])(int32_t) = {
          &TtrnProduct::SetMinThru, &TtrnProduct::SetMinBlind, &TtrnProduct::SetMinBuried,
          &TtrnProduct::SetMinRout};
      if (um == (p.*get[r - 12])()) return;
      (p.*set[r - 12])(um);
    }
  } else if (r >= 0) {
    int32_t n = 0;
    if (!readUnsigned(text, n)) return;
    // Getter and setter tables are indexed by the same r, so their entries must name the same
    // properties in the same order as rows 0 to 11.
    int32_t (TtrnProduct::*const get[])()
        const = {&TtrnProduct::HolesPT, &TtrnProduct::HolesNP,      &TtrnProduct::HolesBT,
                 &TtrnProduct::HolesBB, &TtrnProduct::BuriedDepths, &TtrnProduct::RoutQty,
                 &TtrnProduct::TrackO,  &TtrnProduct::ClearO,       &TtrnProduct::RingO,
                 &TtrnProduct::TrackI,  &TtrnProduct::ClearI,       &TtrnProduct::RingI};
    void (TtrnProduct::*const set[])(int32_t) = {
        &TtrnProduct::SetHolesPT, &TtrnProduct::SetHolesNP,      &TtrnProduct::SetHolesBT,
        &TtrnProduct::SetHolesBB, &TtrnProduct::SetBuriedDepths, &TtrnProduct::SetRoutQty,
        &TtrnProduct::SetTrackO,  &TtrnProduct::SetClearO,       &TtrnProduct::SetRingO,
        &TtrnProduct::SetTrackI,  &TtrnProduct::SetClearI,       &TtrnProduct::SetRingI};
    // The tables cover rows 0 to 11 only. Rows 17 and 18 are handled one by one, as the decimal
    // rows 12 to 16 lie between.
    if (r < 12) {
      if (n == (p.*get[r])()) return;
      (p.*set[r])(n);
    } else if (r == 17) {
      if (n == p.BrdsOnPanel()) return;
      p.SetBrdsOnPanel(n);
    } else {
      if (n == p.ProdsOnPanel()) return;
      p.SetProdsOnPanel(n);
    }
  } else {
    return;
  }
  changed();
}

void TfraProdFreePrice::gridStencilListChanged(int index) {
  if (!fProduct || index < 0 || index >= FrameTypeItems().size() ||
      index == fProduct->StencilFrameID())
    return;
  // A stencil's style ID carries the frame times 10000 plus the thickness in µm. Frame 2 with 150
  // µm gives 20150, so a new frame must add the present thickness again.
  fProduct->SetStyleID(index * 10000 + fProduct->StencilThickness());
  changed();
}

void TfraProdFreePrice::gridStencilCellEditDone(int row, const QString& text) {
  if (!fProduct) return;
  TtrnProduct& p = *fProduct;
  if (row == 1 || row == 2) {
    double v = 0;
    // Unreadable and unchanged input leave together; v is compared only after it was read.
    if (!readDecimal(text, v) || sameFloat(v, row == 1 ? p.SizeX() : p.SizeY())) return;
    row == 1 ? p.SetSizeX(float(v)) : p.SetSizeY(float(v));
  } else if (row >= 3 && row <= 5) {
    int32_t n = 0;
    if (!readUnsigned(text, n)) return;
    if (row == 3) {
      if (n == p.StencilThickness()) return;
      // The counterpart of gridStencilListChanged: the frame part is kept and the thickness
      // replaced.
      p.SetStyleID(p.StencilFrameID() * 10000 + n);
    } else if (row == 4) {
      if (n == p.Holes()) return;
      p.SetHoles(n);
    } else {
      if (n == p.Steps()) return;
      p.SetSteps(n);
    }
  } else {
    return;
  }
  changed();
}

void TfraProdFreePrice::checkClicked(QTableWidget* grid, QTableWidgetItem* item) {
  // Passes only a user's click on a check box: fill writes, label cells and text cells are turned
  // away.
  if (fFilling || !fProduct || item->column() != 1 || !(item->flags() & Qt::ItemIsUserCheckable))
    return;
  const bool on = item->checkState() == Qt::Checked;
  const int row = item->row();
  TtrnProduct& p = *fProduct;
  if (grid == gridSpecs && row >= 6 && row <= 15) {
    // itemChanged can also come for reasons other than the check state, so an unchanged flag ends
    // it without OnChanged.
    if ((p.*kFlagGet[row - 6])() == on) return;
    (p.*kFlagSet[row - 6])(on);
  } else if (grid == gridStencil && row >= 6 && row <= 8) {
    if ((p.*kStencilGet[row - 6])() == on) return;
    (p.*kStencilSet[row - 6])(on);
  } else {
    return;
  }
  changed();
}

void TfraProdFreePrice::gridSpecsCellAnchorClick(const QString& href) {
  if (!fProduct || href != QLatin1String("SELECT")) return;
  // The guard takes the wait cursor off again on each return below and also when the chooser
  // throws.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  TtrnProduct& p = *fProduct;
  // Only a style ID whose last three digits are 021, such as 4021, hands its present buildup to
  // the chooser; others start with an empty one. The chooser may rewrite the text, so a copy is
  // kept to detect a change.
  QString buildup = p.StyleID() % 1000 == 21 ? p.Buildups(0) : QString();
  const QString before = buildup;
  const QString result = chooseStackup(p.Layers(), buildup, allowOffice);
  // "-1" leaves the product as it was. Other results must read "id=name": "4021=Special" gives ID
  // 4021 and the name after the first equals sign. No equals sign, an unreadable ID or ID 0 also
  // changes nothing.
  if (result == QLatin1String("-1")) return;
  const qsizetype eq = result.indexOf(u'=');
  int32_t id = 0;
  if (eq < 0 || !TryStrToInt(result.left(eq).trimmed(), id) || id == 0) return;
  // The same style with another buildup is still a change, so both are compared.
  if (id == p.StyleID() && buildup == before) return;
  p.SetStyleID(id);
  p.SetStyleName(result.mid(eq + 1));
  // Without a buildup from the chooser, the standard one for the new ID is used.
  if (buildup.isEmpty()) buildup = StdBuildupCBD(id);
  p.SetBuildup(buildup);
  // The order matters: the build is read after the new buildup is set, and its product type is
  // stored before IsRigidFlex is asked. A board that is not rigid-flex gets 0 flex layers.
  const TCompactBuild build = p.Builds(0);
  p.SetProdTypeID(build.fProdType);
  p.SetFlexLayers(p.IsRigidFlex() ? build.fFlexLay : 0);
  changed();
}

#include "moc_fraProdFreePrice.cpp"
