/*
 * Keeps the list of a board's routes and the inputs that create them. An add button sends its
 * checked inputs out through OnAddRoutes, and rows appear when the owner calls AddRoutes with the
 * resulting ids; deleting runs the other way, rows first and then OnDeleteRoutes. Rows carry id,
 * depth and diameter as item data, which highlighting, clearing, MaxDepth and MinDia read instead
 * of the visible text. fLayerIDlist runs parallel to the layer box, and fFilling mutes that box's
 * signal while code changes it.
 */
#include "fraTabRoute.h"

#include "camimport/RouteRules.h"
#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/UserFormat.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Used once per column: column 0 holds the route id, column 1 the depth and column 2 the diameter,
// the last two divided by 1000.
constexpr int kTagRole = Qt::UserRole;
}

TfraTabRoute::TfraTabRoute(QWidget* parent) : QWidget(parent) {
  auto* v = new QVBoxLayout(this);
  ElLabel1 = new QLabel(QStringLiteral("Active Layer"), this);
  v->addWidget(ElLabel1);
  ComboBox1 = new QComboBox(this);
  v->addWidget(ComboBox1);
  auto* note = new QLabel(QStringLiteral("Note: Only 1.0, 1.6, 2.0 and 2.4 mm are valid for outer contours. Other values will be "
                                         "adjusted.\r\nLaser cutting is only suitable for flex boards."), this);
  note->setWordWrap(true);
  v->addWidget(note);

  auto* add = new QGroupBox(QStringLiteral("Add"), this);
  auto* al = new QGridLayout(add);
  btnOuter = new QPushButton(QStringLiteral("Outer"), add);
  btnInner = new QPushButton(QStringLiteral("Inner"), add);
  btnTrack = new QPushButton(QStringLiteral("Track"), add);
  btnScore = new QPushButton(QStringLiteral("Scoring"), add);
  int mode = 0;
  // The position in this list is the mode code handed to AddClicked and on to OnAddRoutes: 0
  // outer, 1 inner, 2 track, 3 scoring. Reordering the buttons would change what each click asks
  // for.
  for (QPushButton* b : {btnOuter, btnInner, btnTrack, btnScore}) {
    b->setProperty("tag", mode);
    al->addWidget(b, 0, mode);
    connect(b, &QPushButton::clicked, this, [this, mode] { AddClicked(mode); });
    ++mode;
  }
  chkPlated = new QCheckBox(QStringLiteral("Plated edges"), add);
  al->addWidget(chkPlated, 1, 0, 1, 2);
  lblCutDia = new QLabel(QStringLiteral("Cutter diameter"), add);
  al->addWidget(lblCutDia, 2, 0, 1, 2);
  cmbCutDia = new QComboBox(add);
  cmbCutDia->setEditable(true);
  cmbCutDia->addItems(kCutterDiaItems);
  cmbCutDia->setCurrentIndex(1);
  cmbCutDia->setToolTip(QStringLiteral("Type in desired diameter for non-standard sizes"));
  al->addWidget(cmbCutDia, 2, 2, 1, 2);
  v->addWidget(add);

  auto* depth = new QGroupBox(QStringLiteral("Routing depth (inner or track only)"), this);
  auto* dl = new QGridLayout(depth);
  rbThru = new QRadioButton(QStringLiteral("Through"), depth);
  rbTop = new QRadioButton(QStringLiteral("From top"), depth);
  rbBot = new QRadioButton(QStringLiteral("From bottom"), depth);
  rbThru->setChecked(true);
  dl->addWidget(rbThru, 0, 0);
  dl->addWidget(rbTop, 0, 1);
  dl->addWidget(rbBot, 0, 2);
  dl->addWidget(new QLabel(QStringLiteral("Depth (from surface)"), depth), 1, 0);
  edtDepth = new QLineEdit(depth);
  dl->addWidget(edtDepth, 1, 1);
  dl->addWidget(new QLabel(QStringLiteral("mm"), depth), 1, 2);
  v->addWidget(depth);

  eltcontour = new QTreeWidget(this);
  eltcontour->setColumnCount(4);
  eltcontour->setHeaderLabels({QStringLiteral("Route type"), QStringLiteral("Plated"), QStringLiteral("Tool size"), QStringLiteral("IDs")});
  eltcontour->setRootIsDecorated(false);
  eltcontour->setSelectionMode(QAbstractItemView::ExtendedSelection);
  eltcontour->setContextMenuPolicy(Qt::CustomContextMenu);
  v->addWidget(eltcontour, 1);

  popContour = new QMenu(this);
  mnuModify = popContour->addAction(QStringLiteral("Modify..."));
  mnuModify->setVisible(false);
  mnuModify->setEnabled(false);
  mnuClear = popContour->addAction(QStringLiteral("&Clear"));
  mnuClearAll = popContour->addAction(QStringLiteral("Clear &All"));
  connect(mnuClear, &QAction::triggered, this, [this] { ClearClicked(); });
  connect(mnuClearAll, &QAction::triggered, this, [this] { ClearAllClicked(); });
  // The menu state is worked out just before it opens, so it fits the rows of that moment. A
  // scroll area reports the position relative to its viewport, hence the mapping through it.
  connect(eltcontour, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
    RefreshPopup();
    popContour->popup(eltcontour->viewport()->mapToGlobal(pos));
  });
  connect(eltcontour, &QTreeWidget::itemSelectionChanged, this, [this] { selectionChanged(); });

  connect(chkPlated, &QCheckBox::toggled, this, [this](bool on) {
    lblCutDia->setText(on ? QStringLiteral("Finished slot width") : QStringLiteral("Cutter diameter"));
  });
  // Plating goes with through routing only. Choosing a depth disables and unticks the box, which
  // also brings the cutter label back through toggled; returning to Through enables the box but
  // leaves it unticked.
  for (QRadioButton* rb : {rbThru, rbTop, rbBot})
    connect(rb, &QRadioButton::clicked, this, [this] {
      chkPlated->setEnabled(rbThru->isChecked());
      if (!chkPlated->isEnabled()) chkPlated->setChecked(false);
    });
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] {
    if (!fFilling) activeLayerChanged();
  });
  Clear();
}

// Brings the page back to an empty board. The stored default index is used only if it fits the
// list; a negative or too large one becomes 2. The rows go without OnDeleteRoutes, so the owner
// must clear its own routes.
void TfraTabRoute::Clear() {
  const int idx = TIniFile(ConfigIniPath()).ReadInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), 2);
  cmbCutDia->setCurrentIndex(idx >= 0 && idx < cmbCutDia->count() ? idx : 2);
  DeselectActiveLayer();
  chkPlated->setChecked(false);
  eltcontour->clear();
  for (QPushButton* b : {btnOuter, btnInner, btnTrack, btnScore}) b->setEnabled(false);
  for (QAction* a : {mnuModify, mnuClear, mnuClearAll}) a->setEnabled(false);
  fLayerIDlist.clear();
}

// Asks the owner for layer ids and rebuilds the box from those RouteActiveLayers returns. The
// former layer is found again by its shown name; failing that, id 260 is taken, then the first
// entry, and an empty list leaves -1. Both lists are filled in one loop, so row i means the same
// layer in each.
void TfraTabRoute::FillLayers() {
  const QString current = ComboBox1->currentText();
  QString csv;
  if (OnLayersReq) OnLayersReq(this, csv);
  fLayerIDlist.clear();
  // Clearing, adding and selecting can each change the current index. The flag keeps those steps
  // from reaching the owner as layer changes.
  fFilling = true;
  ComboBox1->clear();
  for (int32_t id : RouteActiveLayers(csv)) {
    fLayerIDlist << QString::number(id);
    ComboBox1->addItem(TQelLayerID(id).LayerName());
  }
  int i = ComboBox1->findText(current);
  if (i < 0 || current.isEmpty()) i = int(fLayerIDlist.indexOf(QStringLiteral("260")));
  if (i < 0 && ComboBox1->count() > 0) i = 0;
  ComboBox1->setCurrentIndex(i);
  fFilling = false;
}

void TfraTabRoute::ShowFrame() {
  FillLayers();
  // FillLayers is silent, so the layer it settled on is reported here, once.
  activeLayerChanged();
}

// With no layer chosen the label turns bold in the warning style and the owner is told layer 0;
// otherwise it gets the id in the same row of fLayerIDlist.
void TfraTabRoute::activeLayerChanged() {
  const int i = ComboBox1->currentIndex();
  QFont f = ElLabel1->font();
  f.setBold(i < 0);
  ElLabel1->setFont(f);
  ElLabel1->setStyleSheet(i < 0 ? warningStyleSheet(palette()) : QString());
  if (OnActiveLayerSelect) OnActiveLayerSelect(this, i < 0 ? 0 : fLayerIDlist.value(i).toInt());
}

void TfraTabRoute::setHelp(int help) {
  fHelpContext = help;
  if (OnHelp) OnHelp(help);
}

// Outer needs one closed chain, inner closed chains, track any selection that is not empty,
// scoring orthogonal ones. The track button's state therefore tells whether something is selected,
// and picks the help context.
void TfraTabRoute::EnableRouteButtons(const TChainTypes& ct) {
  btnOuter->setEnabled(ct[ctClosed] && ct[ctSingle]);
  btnInner->setEnabled(ct[ctClosed]);
  btnTrack->setEnabled(!ct[ctEmpty]);
  btnScore->setEnabled(ct[ctOrthogonal]);
  setHelp(btnTrack->isEnabled() ? 5100 : 5000);
}

void TfraTabRoute::DisableRouteButtons() {
  for (QPushButton* b : {btnOuter, btnInner, btnTrack, btnScore}) b->setEnabled(false);
  setHelp(5000);
}

int32_t TfraTabRoute::CutterDia() {
  QString error;
  const int32_t dia = ParseCutterDia(cmbCutDia->currentText(), chkPlated->isChecked(), rbThru->isChecked(), error);
  if (!error.isEmpty()) {
    ShowMsg(error, MsgKind::Error);
    return 0;
  }
  return dia;
}

// A size found in the list is selected by its index; for another one CutterDiaItem supplies the
// text to put in the box.
void TfraTabRoute::SetCutterDia(int32_t Value) {
  QString text;
  const int i = CutterDiaItem(Value, text);
  if (i >= 0) cmbCutDia->setCurrentIndex(i);
  else cmbCutDia->setEditText(text);
}

// Checks before acting: a refused diameter or depth shows the message and leaves the buttons
// enabled for another try. No row is added here.
void TfraTabRoute::AddClicked(int mode) {
  const TRouteDepth depth = rbTop->isChecked() ? TRouteDepth::FromTop : rbBot->isChecked() ? TRouteDepth::FromBottom : TRouteDepth::Through;
  const TRouteRequest r = CheckAddRoute(mode, cmbCutDia->currentText(), chkPlated->isChecked(), depth, edtDepth->text());
  if (!r.ok) {
    ShowMsg(r.error, MsgKind::Error);
    return;
  }
  if (OnAddRoutes) OnAddRoutes(this, mode, r.dia, chkPlated->isChecked(), r.depth);
  // Done after the event, so the same selection cannot be added by a second click.
  // EnableRouteButtons turns the buttons on again for the next selection.
  for (QPushButton* b : {btnOuter, btnInner, btnTrack, btnScore}) b->setEnabled(false);
}

// Takes one route per line, written id=text. "17=3,4" gives id 17 and shows "3,4"; a line without
// an equals sign gives the id and an empty last column. A dia of 2400000 is shown as 2.4 and
// stored as 2400.
void TfraTabRoute::AddRoutes(int mode, int32_t dia, bool plated, const QString& ids, int32_t depth) {
  if (ids.isEmpty()) return;
  const QString type = RouteTypeText(mode, depth);
  for (const QString& line : ids.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
    const int eq = line.indexOf(u'=');
    auto* item = new QTreeWidgetItem(eltcontour);
    item->setText(0, type);
    item->setData(0, kTagRole, (eq < 0 ? line : line.left(eq)).trimmed().toInt());
    item->setText(1, plated ? QStringLiteral("Plated") : QStringLiteral("Unplated"));
    item->setData(1, kTagRole, depth / 1000);
    item->setText(2, FormatFloat(QStringLiteral("0.0#"), dia / 1e6, userFormat()));
    item->setData(2, kTagRole, dia / 1000);
    item->setText(3, eq < 0 ? QString() : line.mid(eq + 1));
  }
  RefreshPopup();
}

void TfraTabRoute::DeselectActiveLayer() {
  fFilling = true;
  ComboBox1->setCurrentIndex(-1);
  fFilling = false;
}

void TfraTabRoute::ClearSelection() {
  if (!eltcontour->selectedItems().isEmpty()) eltcontour->clearSelection();
}

int TfraTabRoute::Count() const { return eltcontour->topLevelItemCount(); }

// Compares magnitudes, so the sign of a depth does not matter. The result is a thousandth of the
// depth given to AddRoutes, and 0 for an empty list.
int32_t TfraTabRoute::MaxDepth() const {
  int32_t m = 0;
  for (int i = 0; i < Count(); ++i) m = std::max(m, std::abs(eltcontour->topLevelItem(i)->data(1, kTagRole).toInt()));
  return m;
}

// An empty list returns the largest int32_t, so a caller must check Count or read that value as no
// limit. The unit is a thousandth of the diameter given to AddRoutes.
int32_t TfraTabRoute::MinDia() const {
  int32_t m = std::numeric_limits<int32_t>::max();
  for (int i = 0; i < Count(); ++i) m = std::min(m, eltcontour->topLevelItem(i)->data(2, kTagRole).toInt());
  return m;
}

// A first row with the text ODB is protected: ClearClicked refuses while it is selected, and
// clearing all is blocked as long as it is there.
bool TfraTabRoute::firstIsOdb() const {
  return Count() > 0 && eltcontour->topLevelItem(0)->text(3) == QStringLiteral("ODB");
}

void TfraTabRoute::RefreshPopup() {
  const bool selected = !eltcontour->selectedItems().isEmpty();
  mnuClear->setEnabled(selected);
  mnuModify->setEnabled(selected);
  mnuClearAll->setEnabled(Count() > 0 && !firstIsOdb());
}

void TfraTabRoute::selectionChanged() {
  const QList<QTreeWidgetItem*> sel = eltcontour->selectedItems();
  if (!sel.isEmpty() && OnHighlightRoutes) {
    QStringList ids;
    // Walks the rows so that the ids go out in list order, which selectedItems does not promise.
    for (int i = 0; i < Count(); ++i)
      if (eltcontour->topLevelItem(i)->isSelected()) ids << QString::number(eltcontour->topLevelItem(i)->data(0, kTagRole).toInt());
    OnHighlightRoutes(this, ids.join(u','), true);
  }
  RefreshPopup();
}

void TfraTabRoute::ClearClicked() {
  if (eltcontour->selectedItems().isEmpty()) return;
  if (firstIsOdb() && eltcontour->topLevelItem(0)->isSelected()) {
    ShowMsg(QStringLiteral("You may not delete the outer contour"), MsgKind::Error);
    return;
  }
  QString lines;
  QList<int> ids;
  for (int i = 0; i < Count(); ++i) {
    QTreeWidgetItem* it = eltcontour->topLevelItem(i);
    if (!it->isSelected()) continue;
    ids << it->data(0, kTagRole).toInt();
    lines += QStringLiteral("%1=%2\r\n").arg(ids.back()).arg(it->text(3));
  }
  // Runs backwards because taking a row shifts those after it. Rows are matched by the ids
  // gathered above, so unselected rows sharing such an id go too, and a selection that changes
  // during removal does no harm.
  for (int i = Count() - 1; i >= 0; --i)
    if (ids.contains(eltcontour->topLevelItem(i)->data(0, kTagRole).toInt())) delete eltcontour->takeTopLevelItem(i);
  if (OnDeleteRoutes) OnDeleteRoutes(this, lines, Count() == 0);
  RefreshPopup();
}

void TfraTabRoute::ClearAllClicked() {
  if (firstIsOdb()) return;  // the item is disabled then; a shortcut must not get round it
  eltcontour->clear();
  // "-1" stands in place of the id lines and means all routes.
  if (OnDeleteRoutes) OnDeleteRoutes(this, QStringLiteral("-1"), true);
  RefreshPopup();
}

#include "moc_fraTabRoute.cpp"
