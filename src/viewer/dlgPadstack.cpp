/*
 * One dialog class serves three reports, each parsed from text lines into the tree elt. ShowReport
 * lists a padstack's layers with sizes and annular rings, ShowObjects groups objects under layer
 * and set, and ObjectReport lists contour segments and can edit them. Each builds its own dialog,
 * shows the panels it needs and runs modally. While ObjectReport runs, the add and delete buttons
 * gather commands in fResultText, which it returns once the dialog closes.
 */
#include "viewer/dlgPadstack.h"

#include "geometry/QelLayers.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {
// Columns of the padstack report. ObjectReport has other headings but keeps its row flags on
// column cStyle, which is 2 and holds the end point there.
enum Col { cID, cLayer, cStyle, cSize, cRing };

// Lengths are held in nanometres, so 250000 becomes 0.250, written with the user's number format.
QString mm(double nm) {
  return FormatFloat(QStringLiteral("0.000"), nm / 1000000.0, userFormat());
}

QStringList reportLines(const QString& s) {
  return s.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")), Qt::SkipEmptyParts);
}

QString layerName(int32_t id) {
  return TQelLayerID(id).LayerName();
}
}  // namespace

// Reads "style,width" or "style,width,height" in nanometres. "Rect,1500000,1000000" gives W
// 1500000, H 1000000, Dia 1000000 and the size "1.500x1.000 mm". Without a third item H stays 0,
// which marks a pad with a single dimension.
TPadDesc TPadDesc::Create(const QString& s) {
  TPadDesc d;
  if (s.isEmpty()) return d;
  const QStringList items = s.split(QLatin1Char(','));
  d.Style = items.value(0);
  d.W = d.Dia = StrToInt(items.value(1).trimmed());
  d.H = 0;
  d.Size = mm(d.W);
  if (items.size() > 2) {
    d.H = StrToInt(items.value(2).trimmed());
    d.Size += QStringLiteral("x") + mm(d.H);
    // The smaller side stands for the diameter, because the ring around a hole is narrowest there.
    d.Dia = std::min(d.W, d.H);
  }
  d.Size += QStringLiteral(" mm");
  return d;
}

TdlgPadstack::TdlgPadstack(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Padstack report"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* v = new QVBoxLayout(this);
  elt = new QTreeWidget(this);
  elt->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Layer"), QStringLiteral("Style"),
                        QStringLiteral("Size"), QStringLiteral("Annular ring")});
  v->addWidget(elt);
  auto* bottom = new QHBoxLayout();
  pnlUnit = new QWidget(this);
  auto* u = new QHBoxLayout(pnlUnit);
  rbMm = new QRadioButton(QStringLiteral("mm"), pnlUnit);
  rbMil = new QRadioButton(QStringLiteral("mil"), pnlUnit);
  rbMm->setChecked(true);
  u->addWidget(rbMm);
  u->addWidget(rbMil);
  // Hidden by default; ShowReport alone brings up the unit choice, as only its rows carry lengths
  // that can be converted.
  pnlUnit->hide();
  pnlEdit = new QWidget(this);
  auto* e = new QGridLayout(pnlEdit);
  // Takes the member pointer by reference, so one helper creates and assigns each of the four
  // fields.
  auto edit = [this](QLineEdit*& ed) {
    ed = new QLineEdit(QStringLiteral("0.0"), pnlEdit);
    ed->setMaximumWidth(80);
  };
  edit(edtStartX), edit(edtStartY), edit(edtEndX), edit(edtEndY);
  e->addWidget(new QLabel(QStringLiteral("Start: X"), pnlEdit), 0, 0);
  e->addWidget(edtStartX, 0, 1);
  e->addWidget(new QLabel(QStringLiteral("Y"), pnlEdit), 0, 2);
  e->addWidget(edtStartY, 0, 3);
  e->addWidget(new QLabel(QStringLiteral("End: X"), pnlEdit), 1, 0);
  e->addWidget(edtEndX, 1, 1);
  e->addWidget(new QLabel(QStringLiteral("Y"), pnlEdit), 1, 2);
  e->addWidget(edtEndY, 1, 3);
  btnAddLine = new QPushButton(QStringLiteral("Add line"), pnlEdit);
  btnAddLine->setToolTip(QStringLiteral("Add a line segment to the contour"));
  // Stays disabled until a row is current, as a new line is placed relative to that row.
  btnAddLine->setEnabled(false);
  btnDelete = new QPushButton(QStringLiteral("Delete segments"), pnlEdit);
  btnDelete->setToolTip(QStringLiteral("Delete the checked line segments from the contour"));
  e->addWidget(btnAddLine, 0, 4);
  e->addWidget(btnDelete, 1, 4);
  bottom->addWidget(pnlEdit);
  connect(btnAddLine, &QPushButton::clicked, this, [this] { btnAddLineClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(elt, &QTreeWidget::currentItemChanged, this, [this] { eltItemFocused(); });
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  btnClose->setDefault(true);
  bottom->addWidget(pnlUnit);
  bottom->addStretch();
  bottom->addWidget(btnClose);
  v->addLayout(bottom);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Both buttons share a handler that reads which one is checked. clicked does not fire on
  // setChecked, so the constructor's own choice of mm does not trigger it.
  connect(rbMm, &QRadioButton::clicked, this, [this] { rbMmClick(); });
  connect(rbMil, &QRadioButton::clicked, this, [this] { rbMmClick(); });
  resize(530, 320);
}

void TdlgPadstack::ShowReport(const QString& s) {
  if (s.isEmpty()) return;
  const QStringList lines = reportLines(s);
  // A key that is not a number counts as 0, which is not among the layer ids looked up below.
  auto nameOf = [](const QString& l) { return StrToIntDef(l.section(QLatin1Char('='), 0, 0).trimmed(), 0); };
  auto valueOf = [](const QString& l) { return l.section(QLatin1Char('='), 1); };
  // The pointer leads into lines, which stays unchanged throughout. If an id occurs twice, the
  // first line wins.
  auto find = [&](int32_t id) -> const QString* {
    for (const QString& l : lines)
      if (nameOf(l) == id) return &l;
    return nullptr;
  };
  const QString* drill = nullptr;
  for (const QString& l : lines)
    if (TQelLayerID(nameOf(l)).IsDrill()) {
      drill = &l;
      break;
    }
  // Without a hole there is nothing to measure the rings against, so no dialog appears.
  if (!drill) return;
  // Everything is read before the dialog exists: a malformed value raises to the caller.
  const int32_t drillDia = StrToInt(valueOf(*drill).trimmed());
  const TPadDesc top = find(1280) ? TPadDesc::Create(valueOf(*find(1280))) : TPadDesc();
  const TPadDesc bot = find(1281) ? TPadDesc::Create(valueOf(*find(1281))) : TPadDesc();
  // Fixes the order of the rows, whatever the order of the text. The loop adds the pairs 1282 and
  // 1538 up to 1301 and 1557. Ids outside this list are not shown, apart from the drill line.
  std::vector<int32_t> order = {768, 1280, 1536};
  for (int32_t id = 1282; id <= 1301; ++id) order.insert(order.end(), {id, id + 256});
  order.insert(order.end(), {1281, 1537, 1024});
  struct Row {
    int32_t id;
    TPadDesc pad;
    int32_t ring;
  };
  std::vector<Row> rows;
  for (size_t i = 0; i < order.size(); ++i) {
    const QString* l = find(order[i]);
    if (!l) continue;
    const TPadDesc pad = TPadDesc::Create(valueOf(*l));
    // The ring is half the difference of two diameters. The first entry, 768, is measured against
    // pad 1280 and the last, 1024, against pad 1281; the others use the hole. A 600000 pad on a
    // 300000 hole gives 150000, shown as 0.150 mm.
    const int32_t ref = i == 0 ? top.Dia : i + 1 == order.size() ? bot.Dia : drillDia;
    rows.push_back({order[i], pad, (pad.Dia - ref) / 2});
  }

  TdlgPadstack dlg(QApplication::activeWindow());
  auto* d = new QTreeWidgetItem(dlg.elt);
  d->setText(cID, valueOf(*drill).isEmpty() ? QString() : drill->section(QLatin1Char('='), 0, 0));
  d->setText(cLayer, QStringLiteral("Drill hole"));
  d->setText(cSize, mm(drillDia) + QStringLiteral(" mm"));
  // The plain nanometre value goes with the cell so that rbMmClick can write it again in another
  // unit.
  d->setData(cSize, TagRole, drillDia);
  for (const Row& r : rows) {
    auto* it = new QTreeWidgetItem(dlg.elt);
    it->setText(cID, QString::number(r.id));
    it->setText(cLayer, layerName(r.id));
    it->setText(cStyle, r.pad.Style);
    // The height is stored on the style column because the size column's role already holds the
    // width.
    it->setData(cStyle, TagRole, r.pad.H);
    it->setText(cSize, r.pad.Size);
    it->setData(cSize, TagRole, r.pad.W);
    it->setText(cRing, mm(r.ring) + QStringLiteral(" mm"));
    it->setData(cRing, TagRole, r.ring);
  }
  dlg.pnlEdit->hide();
  dlg.pnlUnit->show();
  dlg.exec();
}

void TdlgPadstack::rbMmClick() {
  const bool isMm = rbMm->isChecked();
  auto text = [isMm](int32_t nm) {
    return isMm ? FormatFloat(QStringLiteral("0.000"), nm / 1000000.0, userFormat())
                : FormatFloat(QStringLiteral("0.0"), nm / 25400.0, userFormat());
  };
  const QString unit = isMm ? QStringLiteral(" mm") : QStringLiteral(" mil");
  for (int i = 0; i < elt->topLevelItemCount(); ++i) {
    QTreeWidgetItem* it = elt->topLevelItem(i);
    for (int c : {int(cSize), int(cRing)}) {
      const int32_t tag = it->data(c, TagRole).toInt();
      // The drill row has no ring stored, which reads as 0 and keeps its cell blank.
      if (tag == 0) {
        it->setText(c, QString());
        continue;
      }
      QString t = text(tag);
      const int32_t h = it->data(cStyle, TagRole).toInt();
      // A height above 0 marks a pad with two dimensions, which needs both in the text.
      if (c == cSize && h > 0) t += QStringLiteral("x") + text(h);
      it->setText(c, t + unit);
    }
  }
}

void TdlgPadstack::ShowObjects(const QString& s) {
  const QStringList lines = reportLines(s);
  // The text must open with a header such as "<1280=Pads>"; otherwise there is no node to hang the
  // lines on, and nothing is shown.
  if (lines.isEmpty() || !lines.first().startsWith(QLatin1Char('<'))) return;
  TdlgPadstack dlg(QApplication::activeWindow());
  dlg.setWindowTitle(QStringLiteral("Object report"));
  dlg.elt->setColumnCount(1);
  dlg.elt->setHeaderHidden(true);
  dlg.elt->setRootIsDecorated(true);
  QTreeWidgetItem* layerNode = nullptr;
  QTreeWidgetItem* setNode = nullptr;
  QStringList collected;
  int32_t prevId = 0;
  QString prevSet;
  // Hangs the lines gathered since the last header under the current set: the first becomes the
  // object's node, the others its children. Lines of blanks among the others are dropped.
  auto attach = [&] {
    if (setNode && !collected.isEmpty()) {
      auto* first = new QTreeWidgetItem(setNode, {collected.first()});
      for (qsizetype i = 1; i < collected.size(); ++i)
        if (!collected[i].trimmed().isEmpty()) new QTreeWidgetItem(first, {collected[i]});
    }
    collected.clear();
  };
  for (const QString& l : lines) {
    if (!l.startsWith(QLatin1Char('<'))) {
      collected << l;
      continue;
    }
    const QString h = l.mid(1, l.size() - 2);
    const int32_t id = StrToIntDef(h.section(QLatin1Char('='), 0, 0), 0);
    const QString setDescr = h.section(QLatin1Char('='), 1);
    // Must run before setNode moves on, or the gathered lines would land under the new header's
    // set.
    attach();
    // Compares with the previous header only, so a layer that returns after another one gets a
    // second node. The null test covers a first header whose id is 0, the same as the initial
    // prevId.
    if (id != prevId || !layerNode) {
      layerNode = new QTreeWidgetItem(dlg.elt, {layerName(id)});
      setNode = new QTreeWidgetItem(layerNode, {setDescr});
    } else if (setDescr != prevSet) {
      setNode = new QTreeWidgetItem(layerNode, {setDescr});
    }
    prevId = id;
    prevSet = setDescr;
  }
  // The last block has no header after it to trigger this.
  attach();
  dlg.elt->expandAll();
  dlg.resize(530, dlg.height());
  dlg.pnlEdit->hide();
  dlg.fResultText.clear();
  dlg.exec();
}

// Each line reads "key=object;start;end;center", and missing parts leave their cells empty. The
// result holds the edit commands, one per line, and is empty when nothing was changed.
QString TdlgPadstack::ObjectReport(const QString& s, bool edit) {
  if (s.isEmpty()) return QString();
  TdlgPadstack dlg(QApplication::activeWindow());
  dlg.elt->setColumnCount(5);
  dlg.elt->setHeaderLabels({QStringLiteral("Object"), QStringLiteral("Start"), QStringLiteral("End"),
                            QStringLiteral("Center"), QString()});
  dlg.elt->setRootIsDecorated(false);
  for (const QString& l : reportLines(s)) {
    QString key = l.section(QLatin1Char('='), 0, 0);
    const QStringList v = l.section(QLatin1Char('='), 1).split(QLatin1Char(';'));
    auto* it = new QTreeWidgetItem(dlg.elt);
    for (int c = 0; c < 4; ++c) it->setText(c, v.value(c));
    // A dash in the key marks a segment whose end is open. "3-" sets bit 2, which openEnd reads,
    // and leaves "3" in column 4 as the key that a delete command uses.
    if (const qsizetype dash = key.indexOf(QLatin1Char('-')); dash >= 0) {
      key.remove(dash, 1);
      it->setData(cStyle, StyleRole, 1 << 2);
    }
    it->setText(4, key);
    if (edit) {
      it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
      it->setCheckState(0, Qt::Unchecked);
    }
  }
  dlg.elt->setColumnWidth(0, 70);
  for (int c = 1; c <= 3; ++c) dlg.elt->setColumnWidth(c, 129);
  dlg.pnlEdit->setVisible(edit);
  dlg.setWindowTitle(edit ? QStringLiteral("Contour editor") : QStringLiteral("Object report"));
  dlg.resize(530, dlg.height());
  dlg.fResultText.clear();
  dlg.exec();
  return dlg.fResultText;
}

namespace {
// "(x,y)" into its two texts.
void splitPoint(const QString& cell, QLineEdit* x, QLineEdit* y) {
  // Drops the brackets, so "(1.5,2)" fills the fields with 1.5 and 2. An empty cell empties both.
  const QString inner = cell.mid(1, cell.size() - 2);
  x->setText(inner.section(QLatin1Char(','), 0, 0));
  y->setText(inner.section(QLatin1Char(','), 1));
}
bool openEnd(const QTreeWidgetItem* it) {
  return it->data(2, TdlgPadstack::StyleRole).toInt() & (1 << 2);
}
// Bit 3 marks rows made by btnAddLineClick, which btnDeleteClick treats differently from the
// contour's own segments.
bool added(const QTreeWidgetItem* it) {
  return it->data(2, TdlgPadstack::StyleRole).toInt() & (1 << 3);
}
}  // namespace

// Proposes a line that starts where the current segment ends. If that end is open, the line runs
// to the start of the next row, or of the first row after the last, and so bridges the gap.
void TdlgPadstack::eltItemFocused() {
  QTreeWidgetItem* it = elt->currentItem();
  btnAddLine->setEnabled(it != nullptr);
  if (!it) return;
  splitPoint(it->text(2), edtStartX, edtStartY);
  if (openEnd(it)) {
    const int i = elt->indexOfTopLevelItem(it);
    QTreeWidgetItem* next = elt->topLevelItem(i + 1 < elt->topLevelItemCount() ? i + 1 : 0);
    splitPoint(next->text(1), edtEndX, edtEndY);
  } else {
    edtEndX->setText(QStringLiteral("0.0"));
    edtEndY->setText(QStringLiteral("0.0"));
  }
}

void TdlgPadstack::btnAddLineClick() {
  QTreeWidgetItem* it = elt->currentItem();
  if (!it) return;
  btnClose->setText(QStringLiteral("Retry"));
  // The caller reads the points with a decimal point, whatever the user types.
  auto point = [](QLineEdit* x, QLineEdit* y) {
    // The comma separates the two coordinates, so a typed "1,5" has to become "1.5" before the
    // point is put together.
    auto inv = [](QString t) { return t.replace(userFormat().DecimalSeparator, QLatin1Char('.')); };
    return QStringLiteral("(") + inv(x->text()) + QStringLiteral(",") + inv(y->text()) + QStringLiteral(")");
  };
  const QString start = point(edtStartX, edtStartY), end = point(edtEndX, edtEndY);
  // Taken before the insertion below, so the key names the row the line follows. With row 2
  // current, the command reads "-2=(1.5,2);(3,4)".
  const int i = elt->indexOfTopLevelItem(it);
  const QString key = QStringLiteral("-") + QString::number(i);
  fResultText += key + QStringLiteral("=") + start + QStringLiteral(";") + end + QStringLiteral("\r\n");
  // The key goes into column 4 in the same form as in the command, so btnDeleteClick can find that
  // command again.
  auto* line = new QTreeWidgetItem({QStringLiteral("Line"), start, end, QString(), key});
  line->setData(cStyle, StyleRole, 1 << 3);
  line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
  line->setCheckState(0, Qt::Unchecked);
  // After the last row the line goes to the top, matching the wrap-around in eltItemFocused.
  elt->insertTopLevelItem(i + 1 < elt->topLevelItemCount() ? i + 1 : 0, line);
}

void TdlgPadstack::btnDeleteClick() {
  QStringList list = reportLines(fResultText);
  // Runs from the last row up, so taking a row out does not shift those still to be visited.
  for (int i = elt->topLevelItemCount() - 1; i >= 0; --i) {
    QTreeWidgetItem* it = elt->topLevelItem(i);
    if (it->checkState(0) != Qt::Checked) continue;
    btnClose->setText(QStringLiteral("Retry"));
    const QString key = it->text(4);
    if (added(it)) {
      // Only the row's own command goes; an open-ended segment of the contour is deleted like
      // any other, by its key.
      for (qsizetype l = 0; l < list.size(); ++l)
        if (list[l].section(QLatin1Char('='), 0, 0) == key) {
          list.removeAt(l);
          break;
        }
    } else {
      // A segment of the given contour is deleted by a command that is its bare key, without the
      // "=" and points of an added line.
      list << key;
    }
    std::unique_ptr<QTreeWidgetItem>(elt->takeTopLevelItem(i));  // the row is ours to free
  }
  // The closing line break is put back because btnAddLineClick appends its next command directly
  // to this text.
  fResultText = list.isEmpty() ? QString() : list.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

#include "moc_dlgPadstack.cpp"
