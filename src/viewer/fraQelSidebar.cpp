/*
 * Shows the board's layers and documents beside the image, with a second tab for the key help.
 * Layer check boxes, menu actions and keys all end in FLayerID visibility on the viewer's step;
 * PopulateLayerList copies that state back into the rows and into a panel's embedded boards, and
 * the viewer then redraws. Layer rows hold bare pointers to the step's layers, so the list has to
 * be populated again whenever those layers are replaced. The file list is filled from a package
 * (SetZipStream) or from a list of names (PopulateFilesList), and memberContent later finds the
 * bytes for opening or saving. Both fills, and the destructor, first delete the copies written for
 * earlier opens.
 */
#include "viewer/fraQelSidebar.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/NameValue.h"
#include "platform/SafeFileName.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelViewer.h"
#include "widgets/OpenDocumentCopy.h"

#include <QApplication>
#include <QBuffer>
#include <QColorDialog>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

// Pixel height given to the rows of both lists; sizeFilesList multiplies by it, so the size hints
// and that sum must keep using the same value.
constexpr int kRowHeight = 15;
// Height of the message and UL labels, and also the least height sizeFilesList gives the file
// list.
constexpr int kPanelHeight = 21;
// Menu tag for "show all layers". ViewClick compares tags with layer ids and small codes, and 0
// already means "hide all", so this one takes a value far away from them.
constexpr int32_t kShowAll = std::numeric_limits<int32_t>::max();
// Tags of the ten numbered layer entries, in key order. 1281 is left out on purpose: ViewClick
// falls back to it when the tagged layer is not present, which lets the entry after the last one
// found stand for it.
constexpr int32_t kCopperIDs[10] = {1280, 1282, 1283, 1284, 1285, 1286, 1287, 1288, 1289, 1290};
// The ids that mnuResetClick gives a classic colour. Other layers keep what Clear leaves them
// with.
constexpr int32_t kClassicIDs[14] = {768,  1280, 1536, 1282, 1538, 1283, 1539,
                                     1281, 1537, 1024, 1025, 775,  4136, 4137};
// INI section of the user's layer colours: the key is the layer id in decimal, the value the
// 0xBBGGRR colour as an integer.
const QString kCustomColors = QStringLiteral("CustomColors");
const QString kPaths = QStringLiteral("Paths");

// Text of the help tab, written by hand. Its layer keys repeat the menu shortcuts and the cases in
// KeyDown, so a key changed in one of the three has to be changed in the others.
const char kHelp[] =
    "<b>Zoom in</b>: PageUp, Shift+Arrow up, right-drag upward to the right, mouse wheel<br>"
    "<b>Zoom out</b>: PageDown, Shift+Arrow down, right-drag downward to the left, mouse wheel<br>"
    "<b>Zoom to fit</b>: Home; right-drag upward to the left (product), downward to the right "
    "(all)<br>"
    "<b>Pan</b>: arrow keys; right-drag horizontally or vertically until the hand appears<br>"
    "<b>Pan horizontally</b>: Shift+wheel<br>"
    "<b>Pan vertically</b>: Ctrl+wheel<br>"
    "<b>Measure</b>: left-drag; X snaps to the nearest endpoint; 0 after X sets a temporary "
    "origin, 0 otherwise clears it; Y opens the cursor-position dialog<br>"
    "<b>Lock cursor</b>: Alt+X, Alt+Y; Esc clears<br>"
    "<b>Toggle inch/mm</b>: Ctrl+U<br>"
    "<b>Toggle cursor/crosshair</b>: C<br>"
    "<b>View layers</b>: Ctrl+1 ... Ctrl+0 copper layer 1 to 10, Ctrl+T top side, Ctrl+B bottom "
    "side, Ctrl+D drill layers, Ctrl+O contour, Ctrl+X next layer, Ctrl+H hide all, Ctrl+A show "
    "all<br>"
    "<b>Toggle layers</b>: Shift+1 ... Shift+0, Shift+D drill layers, Shift+O contour, Shift+X "
    "next layer as well, Shift+A all<br>"
    "<b>Alternate views</b>: R rotate 90&deg;, M view from below, O outline/centerline<br>"
    "<b>Padstack report</b>: Ctrl+Alt+click on a hole<br>"
    "<b>Highlight minimum features</b>: D minimum track/line, A minimum annular ring, N minimum "
    "hole copper<br>"
    "<b>Show rout directions</b>: Shift+P<br>"
    "<b>Copy image</b>: Ctrl+C to the clipboard, Ctrl+Shift+C to a .png file<br>";

// The hook lives in a function-local static, built on first use, so setting it does not depend on
// the order in which global objects are constructed. It is returned by reference because
// setLayerColorDialogHook replaces it in place.
LayerColorDialogHook& colorHook() {
  static LayerColorDialogHook hook;
  return hook;
}

// Layer colours are stored as 0xBBGGRR, red in the low byte, the reverse of Qt's order. 0xFF8000
// gives red 0x00, green 0x80 and blue 0xFF.
QColor qcolor(int32_t c) {
  return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Inverse of qcolor; alpha is dropped. Red 255, green 128, blue 0 gives 0x0080FF.
int32_t bgr(const QColor& c) {
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Asks for a layer id and for its partner 256 higher, such as 1280 with 1536 or 1282 with 1538.
// ViewClick switches the same pairs together.
bool present(const TQelStepItem& step, int32_t id) {
  return step.FLayers.IsVisible(id) || step.FLayers.IsVisible(id + 256);
}

// Reads back the layer pointer PopulateLayerList stored in the row. It is null for no row and for
// a row without a layer, so callers test the result. The row does not own the layer.
TQelLayerItem* rowLayer(const QListWidgetItem* item) {
  return item ? reinterpret_cast<TQelLayerItem*>(item->data(Qt::UserRole).value<quintptr>())
              : nullptr;
}

// Types FileOpen treats as CAM data: they are opened under a neutral text name, and fall back to
// the built-in text window.
bool isCam(TFileType t) {
  return t == ftGerber || t == ftXGerber || t == ftXGbrNoApt || t == ftSiebMeyer || t == ftDrill;
}

}  // namespace

// 0xBBGGRR values in the dialog's order (0x400040 stands twice, as users know the grid).
const int32_t kLayerDialogBasicColors[48] = {
    0x8080FF, 0x80FFFF, 0x80FF80, 0x808080, 0xFFFF80, 0xFF8000, 0xC080FF, 0xFF80FF,
    0x0000FF, 0x00FFFF, 0x00FF80, 0x80FF00, 0xFFFF00, 0xC08000, 0xC08080, 0xFF00FF,
    0x404080, 0x4080FF, 0x00FF00, 0x40FF00, 0x804000, 0xFF8080, 0x400080, 0x8000FF,
    0x000080, 0x0080FF, 0x008000, 0x808000, 0xFF0000, 0xA00000, 0x800080, 0xFF0080,
    0x000040, 0x004080, 0x004000, 0x408000, 0x800000, 0x400000, 0x400040, 0x800040,
    0x000000, 0x008080, 0x408080, 0x404000, 0x808040, 0xC0C0C0, 0x400040, 0xFFFFFF,
};

// Returns the hook that was set before, so a caller can put it back afterwards. An empty hook
// brings the Qt dialog back.
LayerColorDialogHook setLayerColorDialogHook(LayerColorDialogHook hook) {
  return std::exchange(colorHook(), std::move(hook));
}

// Lets the user pick a colour; both the initial value and the result are 0xBBGGRR. A cancelled
// dialog gives nullopt, which is different from choosing black (0).
std::optional<int32_t> ExecuteLayerColorDialog(int32_t initial, const QStringList& customColors) {
  if (colorHook()) return colorHook()(initial, customColors);
  // QColorDialog keeps its standard and custom colours for the whole application, so both sets are
  // written again before it opens.
  for (int i = 0; i < 48; ++i) QColorDialog::setStandardColor(i, qcolor(kLayerDialogBasicColors[i]));
  for (int i = 0; i < 16; ++i) {
    // Entries look like "ColorA=123456": the part after '=' is the hexadecimal 0xBBGGRR value.
    // Slots beyond the list are reset to white, or colours from an earlier call would remain in
    // them.
    const QString value = i < customColors.size() ? customColors[i].section('=', 1) : QString();
    QColorDialog::setCustomColor(i, value.isEmpty() ? QColor(Qt::white)
                                                    : qcolor(value.toInt(nullptr, 16)));
  }
  const QColor c = QColorDialog::getColor(qcolor(initial), QApplication::activeWindow());
  if (!c.isValid()) return std::nullopt;
  return bgr(c);
}

// Builds a tab bar above two widgets that share the remaining space: pnlContent with the lists,
// and the scrolling help. One of them is shown at a time; the help starts hidden to match the
// first tab, and tabChange swaps them.
TfraQelSidebar::TfraQelSidebar(QWidget* AOwner) : QWidget(AOwner) {
  resize(165, 650);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  tab = new QTabBar(this);
  tab->addTab(QStringLiteral("Contents"));
  tab->addTab(QStringLiteral("Viewer help"));
  // Both tabs must show in the narrow bar: no scroll buttons, tabs share the width.
  tab->setUsesScrollButtons(false);
  tab->setExpanding(true);
  tab->setElideMode(Qt::ElideNone);
  QFont tabFont = tab->font();
  tabFont.setPixelSize(11);
  tab->setFont(tabFont);
  v->addWidget(tab);

  pnlContent = new QWidget(this);
  auto* c = new QVBoxLayout(pnlContent);
  c->setContentsMargins(0, 0, 0, 0);
  c->setSpacing(0);
  split = new QSplitter(Qt::Vertical, pnlContent);
  clbLayers = new QListWidget(split);
  clbLayers->setContextMenuPolicy(Qt::CustomContextMenu);
  clbLayers->setUniformItemSizes(true);
  lbFiles = new QListWidget(split);
  lbFiles->setContextMenuPolicy(Qt::CustomContextMenu);
  lbFiles->setUniformItemSizes(true);
  // Keeps the user from dragging the splitter until one of the lists disappears.
  split->setChildrenCollapsible(false);
  lbFiles->setMinimumHeight(2 * kRowHeight);
  c->addWidget(split, 1);
  pnlMsg = new QLabel(pnlContent);
  pnlUL = new QLabel(pnlContent);
  // Both labels stay hidden, and take no room in the layout, until SetMsgText or SetULText gives
  // them a text.
  for (QLabel* l : {pnlMsg, pnlUL}) {
    l->setFixedHeight(kPanelHeight);
    l->setFrameShape(QFrame::Panel);
    l->hide();
    c->addWidget(l);
  }
  v->addWidget(pnlContent, 1);

  scroll = new QScrollArea(this);
  pnlHelp = new QLabel(scroll);
  pnlHelp->setTextFormat(Qt::RichText);
  pnlHelp->setWordWrap(true);
  QFont small = pnlHelp->font();
  small.setPixelSize(11);
  pnlHelp->setFont(small);
  pnlHelp->setText(QString::fromUtf8(kHelp));
  // Length of the built-in help, which SetCustomHlp uses to keep that part and put the host's text
  // behind it.
  FHelpLen = pnlHelp->text().size();
  scroll->setWidget(pnlHelp);
  scroll->setWidgetResizable(true);
  scroll->hide();
  v->addWidget(scroll, 1);

  popLayers = new QMenu(this);
  // Creates a layer action. The tag in its data tells ViewClick or ToggleClick what to act on: a
  // layer id, or a code such as 0, 1, 2, 766 or kShowAll. The view flag decides which of the two
  // handlers runs.
  const auto item = [this](QMenu* menu, const QString& caption, int tag, const QKeySequence& key,
                           bool view) {
    QAction* a = menu->addAction(caption);
    a->setData(tag);
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);  // the keys arrive through KeyDown
    // Qt may leave shortcuts out of context menus, depending on platform and style; this asks for
    // them to be shown.
    a->setShortcutVisibleInContextMenu(true);
    connect(a, &QAction::triggered, this, [this, a, view] { view ? ViewClick(a) : ToggleClick(a); });
    return a;
  };
  mnuCompensate = popLayers->addAction(QStringLiteral("View with etch compensation"));
  mnuCompensate->setData(500);
  mnuCompensate->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
  mnuCompensate->setShortcutContext(Qt::WidgetShortcut);
  connect(mnuCompensate, &QAction::triggered, this, [this] {
    if (rowLayer(clbLayers->currentItem()) && OnViewCompensate) OnViewCompensate();
  });
  QMenu* view = popLayers->addMenu(QStringLiteral("View layers"));
  mnuViewTop = item(view, QStringLiteral("View top side"), 1, QKeySequence("Ctrl+T"), true);
  mnuViewBottom = item(view, QStringLiteral("View bottom side"), 2, QKeySequence("Ctrl+B"), true);
  // The tenth entry gets the digit 0: i = 9 gives (9 + 1) % 10 = 0. KeyDown maps '0' back to index
  // 9.
  for (int i = 0; i < 10; ++i)
    mnuView[i] = item(view, QStringLiteral("View layer %1").arg(i + 1), kCopperIDs[i],
                      QKeySequence(QStringLiteral("Ctrl+%1").arg((i + 1) % 10)), true);
  mnuViewDrill = item(view, QStringLiteral("View drill layers"), 766, QKeySequence("Ctrl+D"), true);
  mnuViewContour = item(view, QStringLiteral("View contour"), 256, QKeySequence("Ctrl+O"), true);
  // For this action the tag is a row number, not a layer: ViewClick stores the row to show next in
  // it. It starts at 0, the same tag as "Hide all layers", so the handler must recognise it by its
  // pointer.
  mnuViewNext = item(view, QStringLiteral("View next layer"), 0, QKeySequence("Ctrl+X"), true);
  mnuViewNone = item(view, QStringLiteral("Hide all layers"), 0, QKeySequence("Ctrl+H"), true);
  mnuViewAll = item(view, QStringLiteral("Show all layers"), kShowAll, QKeySequence("Ctrl+A"), true);
  QMenu* toggle = popLayers->addMenu(QStringLiteral("Toggle layers"));
  for (int i = 0; i < 10; ++i)
    mnuToggle[i] = item(toggle, QStringLiteral("Toggle layer %1").arg(i + 1), kCopperIDs[i],
                        QKeySequence(QStringLiteral("Shift+%1").arg((i + 1) % 10)), false);
  mnuToggleDrill =
      item(toggle, QStringLiteral("Toggle drill layers"), 766, QKeySequence("Shift+D"), false);
  mnuToggleContour =
      item(toggle, QStringLiteral("Toggle contour"), 256, QKeySequence("Shift+O"), false);
  mnuToggleNext = item(toggle, QStringLiteral("Toggle next layer"), 0, QKeySequence("Shift+X"), false);
  mnuToggleAll = item(toggle, QStringLiteral("Toggle all layers"), 0, QKeySequence("Shift+A"), false);
  popLayers->addSeparator();
  mnuColor = popLayers->addAction(QStringLiteral("Change color"), this, [this] { mnuColorClick(); });
  mnuReset = popLayers->addAction(QStringLiteral("Restore default colors"), this,
                                  [this] { mnuResetClick(false); });
  mnuResetOld = popLayers->addAction(QStringLiteral("Restore classic colors"), this,
                                     [this] { mnuResetClick(true); });

  popFiles = new QMenu(this);
  mnuFileAdd = popFiles->addAction(QStringLiteral("Add file..."), this, [this] { mnuFileAddClick(); });
  mnuFileSave =
      popFiles->addAction(QStringLiteral("Save as..."), this, [this] { mnuFileSaveClick(); });

  // The entries depend on the current row, so they are brought up to date just before the menu
  // opens.
  connect(clbLayers, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    popLayersPopup();
    popLayers->popup(clbLayers->mapToGlobal(p));
  });
  connect(lbFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    mnuFileSave->setEnabled(lbFiles->currentRow() >= 0);
    popFiles->popup(lbFiles->mapToGlobal(p));
  });
  connect(clbLayers, &QListWidget::itemChanged, this, [this](QListWidgetItem* i) { layerRowChanged(i); });
  connect(clbLayers, &QListWidget::itemSelectionChanged, this, [this] { layerSelected(); });
  // A name longer than 20 characters may be cut in the narrow pane, so it is repeated as a
  // tooltip.
  connect(lbFiles, &QListWidget::itemSelectionChanged, this, [this] {
    const QListWidgetItem* i = lbFiles->currentItem();
    lbFiles->setToolTip(i && i->text().size() > 20 ? i->text() : QString());
  });
  connect(lbFiles, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* i) { FileOpen(lbFiles->row(i)); });
  // Connected after the tabs were added: QTabBar reports a current tab as soon as the first one is
  // inserted, which would run tabChange before the widgets it switches exist.
  connect(tab, &QTabBar::currentChanged, this, [this](int i) { tabChange(i); });
}

// Opened documents leave copies on disk; they are deleted along with the sidebar.
TfraQelSidebar::~TfraQelSidebar() {
  releaseZip();
}

// The step on view, or null without a viewer, without a board, or with a board that has no step. A
// non-null result therefore also means FViewer is set.
TQelStepItem* TfraQelSidebar::step() const {
  return FViewer && FViewer->Board() ? FViewer->Board()->Step() : nullptr;
}

// --- layers ---------------------------------------------------------------------------------

void TfraQelSidebar::PopulateLayerList() {
  // Without a step the old rows are left as they are.
  TQelStepItem* s = step();
  if (!s) return;
  s->FOnLoadStageChange = [this](TQelStepItem* sender) { LoadStageChanged(sender); };
  // Has to be asked before clear() below, as the argument says whether the list is still empty. A
  // null result leaves the list empty.
  const std::unique_ptr<std::vector<TQelListLayer::ViewerEntry>> rows =
      s->FLayers.GetViewerLayerList(clbLayers->count() == 0);
  // Clearing deletes the items, so the selection is remembered by its text and matched against the
  // new rows.
  const QString selected = clbLayers->currentItem() ? clbLayers->currentItem()->text() : QString();
  // Adding rows, setting check marks and restoring the selection emit the same signals as a user's
  // click. While this flag is set, layerRowChanged and layerSelected ignore them; otherwise
  // filling the list would redraw the board and call the host's handlers.
  fFilling = true;
  clbLayers->setUpdatesEnabled(false);
  clbLayers->clear();
  auto* panel = dynamic_cast<TQelStepContainer*>(s);
  if (rows) {
    for (const auto& row : *rows) {
      auto* item = new QListWidgetItem(row.Text, clbLayers);
      item->setSizeHint(QSize(0, kRowHeight));
      item->setData(Qt::UserRole, QVariant::fromValue(quintptr(row.Layer)));
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      const bool visible = row.Layer && row.Layer->FLayerID.Visible;
      item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
      if (!selected.isEmpty() && row.Text == selected) clbLayers->setCurrentItem(item);
      // Boards embedded in a panel have layers of their own, so the panel's visibility is passed
      // down to them, row by row.
      if (panel && row.Layer) panel->CopyLayerVisibilityToEmbeddeds(*row.Layer);
    }
  }
  clbLayers->setUpdatesEnabled(true);
  fFilling = false;
  fitLayerNames();
  UpdateLayerMenus();
}

// The pane as wide as its longest layer name ("Paste mask bottom (orig.)", "Pallet upper PCB
// surface") with its check box and as its two tabs, up to a width that leaves the board its room.
void TfraQelSidebar::fitLayerNames() {
  // Upper limit for the minimum width. Names needing 140 pixels beside tabs needing 170 give 170;
  // names needing 300 are held at 260.
  constexpr int kWidest = 260;
  const QFontMetrics metrics(clbLayers->font());
  int names = 0;
  for (int i = 0; i < clbLayers->count(); ++i)
    names = std::max(names, metrics.horizontalAdvance(clbLayers->item(i)->text()));
  const QStyle& style = *clbLayers->style();
  // Adds to the longest name what the row draws around it: the check box, margins, the list's
  // frame, and a vertical scroll bar, counted even while none is shown.
  const int needs = names + style.pixelMetric(QStyle::PM_IndicatorWidth, nullptr, clbLayers) +
                    4 * (style.pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, clbLayers) + 1) +
                    2 * clbLayers->frameWidth() +
                    style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, clbLayers);
  setMinimumWidth(
      std::min(std::max(needs, tab->sizeHint().width()), kWidest));  // and both tabs' captions
}

// The tag and tooltip are reset last, because clearing the selection can itself run layerSelected,
// which sets both from the current row.
void TfraQelSidebar::ClearLayerSelection() {
  clbLayers->setCurrentRow(-1);
  clbLayers->clearSelection();
  fLayerTag = -1;
  clbLayers->setToolTip(QString());
}

// Remembers the selected layer's id, or -1 for none, and then tells the host.
void TfraQelSidebar::layerSelected() {
  if (fFilling) return;
  const TQelLayerItem* layer = rowLayer(clbLayers->currentItem());
  fLayerTag = layer ? layer->LayerID() : -1;
  clbLayers->setToolTip(layer ? layer->FLayerID.LayerName() : QString());
  if (OnLayerClick) OnLayerClick(clbLayers);
}

// Applies a click on a check box. itemChanged is also emitted for other changes to a row, so
// nothing is redrawn unless the check mark really differs from the layer's state. The list needs
// no rebuilding here, since the row already shows the new state.
void TfraQelSidebar::layerRowChanged(QListWidgetItem* item) {
  if (fFilling || !FViewer) return;
  TQelLayerItem* layer = rowLayer(item);
  if (!layer) return;
  const bool checked = item->checkState() == Qt::Checked;
  if (layer->FLayerID.Visible == checked) return;
  layer->FLayerID.SetVisible(checked);
  if (auto* panel = dynamic_cast<TQelStepContainer*>(step()))
    panel->CopyLayerVisibilityToEmbeddeds(*layer);
  FViewer->DrawStepItem(true);
  if (OnVisChange) OnVisChange();
}

// Shows the numbered entries up to the first layer that is not present, plus that one if 1281 is
// present, and hides the rest. With 1280, 1282, 1283 and 1281, entries 1 to 3 show their own
// layers, entry 4 (tag 1284) is shown to stand for 1281, and 5 to 10 are hidden.
void TfraQelSidebar::UpdateLayerMenus() {
  const TQelStepItem* s = step();
  if (!s) return;
  const bool hasBottom = present(*s, 1281);
  bool flag = true;
  for (int i = 0; i < 10; ++i) {
    if (!flag) {
      mnuView[i]->setVisible(false);
    } else {
      const bool here = present(*s, kCopperIDs[i]);
      mnuView[i]->setVisible(here || hasBottom);
      flag = here;
    }
    mnuToggle[i]->setVisible(mnuView[i]->isVisible());
  }
}

// Common end of ViewClick and ToggleClick, which set visibility on the layers directly. Populating
// comes before the drawing because it also copies visibility to a panel's embedded boards.
void TfraQelSidebar::afterLayerChange() {
  PopulateLayerList();
  if (OnVisChange) OnVisChange();
  if (FViewer) FViewer->DrawStepItem(true);
}

// Shows the layers the action's tag stands for and hides the others. KeyDown calls this directly,
// so the visibility test is what stops a key whose menu entry is hidden.
void TfraQelSidebar::ViewClick(QAction* item) {
  TQelStepItem* s = step();
  if (!s || s->FLayers.Count() == 0 || !item->isVisible()) return;
  TQelListLayer& layers = s->FLayers;
  const auto each = [&](auto&& f) {
    for (qsizetype i = 0; i < layers.Count(); ++i) f(*layers.GetItem(i));
  };
  const int32_t tag = item->data().toInt();
  // Tested before tag == 0, since this action's tag is 0 too whenever the next row is the first.
  if (item == mnuViewNext) {
    each([](TQelLayerItem& l) { l.FLayerID.SetVisible(false); });
    const int rows = clbLayers->count();
    if (tag < rows)
      if (TQelLayerItem* l = rowLayer(clbLayers->item(tag))) l->FLayerID.SetVisible(true);
    // Moves on to the following row and wraps round: with 3 rows the tag runs 0, 1, 2, 0. An empty
    // list resets it, which also avoids a division by zero.
    item->setData(rows > 0 ? (tag + 1) % rows : 0);
  } else if (tag == 0) {
    each([](TQelLayerItem& l) { l.FLayerID.SetVisible(false); });
  } else if (tag == 1 || tag == 2) {
    s->SetsideVisible(tag == 1, FViewer && FViewer->StencilMode(), FViewer && FViewer->ShowComps());
  } else if (tag == 256) {
    each([](TQelLayerItem& l) { l.FLayerID.SetVisible(l.LayerID() == 256); });
  } else if (tag == 766) {
    each([](TQelLayerItem& l) { l.FLayerID.SetVisible(l.FLayerID.IsDrill()); });
  } else if (tag == kShowAll) {
    each([](TQelLayerItem& l) { l.FLayerID.SetVisible(true); });
  } else {
    // A tag whose layer is not present means 1281. With 1280 and 1281 but no 1282, "View layer 2"
    // (tag 1282) shows 1281 and its partner 1537.
    const int32_t id = present(*s, tag) ? tag : 1281;
    each([id](TQelLayerItem& l) {
      l.FLayerID.SetVisible(l.LayerID() == id || l.LayerID() == id + 256);
    });
  }
  afterLayerChange();
}

void TfraQelSidebar::ToggleClick(QAction* item) {
  TQelStepItem* s = step();
  if (!s || s->FLayers.Count() == 0 || !item->isVisible()) return;
  TQelListLayer& layers = s->FLayers;
  const auto each = [&](auto&& f) {
    for (qsizetype i = 0; i < layers.Count(); ++i) f(*layers.GetItem(i));
  };
  const auto invert = [](TQelLayerItem& l) { l.FLayerID.SetVisible(!l.FLayerID.Visible); };
  const int32_t tag = item->data().toInt();
  if (item == mnuViewNext) {
    const int rows = clbLayers->count();
    if (tag < rows)
      if (TQelLayerItem* l = rowLayer(clbLayers->item(tag))) l->FLayerID.SetVisible(true);
    item->setData(rows > 0 ? (tag + 1) % rows : 0);
  } else if (tag == 0) {
    each(invert);
  } else if (tag == 256) {
    each([&](TQelLayerItem& l) {
      if (l.LayerID() == 256) invert(l);
    });
  } else if (tag == 766) {
    each([&](TQelLayerItem& l) {
      if (l.FLayerID.IsDrill()) invert(l);
    });
  } else {
    const int32_t id = layers.IsVisible(tag) ? tag : 1281;
    each([&](TQelLayerItem& l) {
      if (l.LayerID() == id || l.LayerID() == id + 256) invert(l);
    });
  }
  afterLayerChange();
}

// Side 0 is the top and 1 the bottom; other values do nothing. It goes through the menu actions,
// so the list, the host and the drawing follow as they do for a click.
void TfraQelSidebar::ShowSide(int side) {
  if (side == 0) ViewClick(mnuViewTop);
  if (side == 1) ViewClick(mnuViewBottom);
}

// Turns layer keys into the matching menu actions. The modifiers must be exactly Ctrl or exactly
// Shift, so Ctrl+Shift+1 is not a layer key here. Key is left unchanged.
void TfraQelSidebar::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Index into the numbered actions: '1' gives 0, '9' gives 8, '0' gives 9, and a key that is no
  // digit gives -1.
  const auto digit = [&]() -> int {
    if (Key >= '1' && Key <= '9') return Key - '1';
    return Key == '0' ? 9 : -1;
  };
  if (Shift == TShiftState{ssCtrl}) {
    if (const int d = digit(); d >= 0) return ViewClick(mnuView[d]);
    switch (Key) {
      case 'A': return ViewClick(mnuViewAll);
      case 'B': return ViewClick(mnuViewBottom);
      case 'D': return ViewClick(mnuViewDrill);
      case 'H': return ViewClick(mnuViewNone);
      case 'O': return ViewClick(mnuViewContour);
      case 'T': return ViewClick(mnuViewTop);
      case 'X': return ViewClick(mnuViewNext);
      default: break;
    }
  } else if (Shift == TShiftState{ssShift}) {
    if (const int d = digit(); d >= 0) return ToggleClick(mnuToggle[d]);
    switch (Key) {
      case 'A': return ToggleClick(mnuToggleAll);
      case 'D': return ToggleClick(mnuToggleDrill);
      case 'O': return ToggleClick(mnuToggleContour);
      case 'X': return ToggleClick(mnuViewNext);
      default: break;
    }
  }
  // Reached by keys that no case above has taken. The rows name the sides as drawn, so mirroring
  // with M calls for a rebuilt list; N rebuilds it as well.
  if (Key == 'M' || Key == 'N') PopulateLayerList();
}

void TfraQelSidebar::popLayersPopup() {
  const TQelLayerItem* layer = rowLayer(clbLayers->currentItem());
  // Etch compensation is offered if the host enabled it, the list has more than two rows and the
  // current one is a copper layer.
  mnuCompensate->setVisible(FEnableComp && clbLayers->count() > 2 && layer &&
                            layer->FLayerID.IsCopper());
  mnuColor->setEnabled(clbLayers->currentRow() >= 0);
}

// --- colours --------------------------------------------------------------------------------

QStringList TfraQelSidebar::LayerCustomColors() const {
  QStringList out;
  const TQelStepItem* s = step();
  if (!s || !FViewer->Visitor()) return out;
  const TQelLayerColors* colors = FViewer->Visitor()->LayerColors();
  QList<int32_t> seen;
  for (qsizetype i = 0; i < s->FLayers.Count() && out.size() < 16; ++i) {
    const int32_t c = colors->GetItem(s->FLayers.GetItem(i)->LayerID());
    if (std::find(std::begin(kLayerDialogBasicColors), std::end(kLayerDialogBasicColors), c) !=
            std::end(kLayerDialogBasicColors) ||
        seen.contains(c))
      continue;
    seen << c;
    out << QStringLiteral("Color%1=%2")
               .arg(QChar(char16_t('A' + out.size())))
               .arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0'));
  }
  return out;
}

void TfraQelSidebar::mnuColorClick() {
  const TQelLayerItem* layer = rowLayer(clbLayers->currentItem());
  if (!FViewer || !layer || !FViewer->Visitor()) return;
  TQelLayerColors* colors = FViewer->Visitor()->LayerColors();
  const int32_t id = layer->LayerID();
  const int32_t initial = colors->GetItem(id);
  const std::optional<int32_t> chosen = ExecuteLayerColorDialog(initial, LayerCustomColors());
  // Cancelling, or choosing the colour the layer already has, neither redraws nor writes an entry.
  if (!chosen || *chosen == initial) return;
  colors->SetItem(id, *chosen);
  // Drawn before the INI file is written, so the new colour is on screen even if saving it fails
  // and a message appears.
  FViewer->DrawStepItem(true);
  try {
    TIniFile(ConfigIniPath()).WriteInteger(kCustomColors, QString::number(id), *chosen);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// Drops the user's colours both from the viewer and from the INI file. For the classic set, fixed
// colours are then entered in both places, so that what is drawn and what is stored agree.
void TfraQelSidebar::mnuResetClick(bool classic) {
  if (!FViewer || !FViewer->Visitor()) return;
  TQelLayerColors* colors = FViewer->Visitor()->LayerColors();
  colors->Clear();
  try {
    TIniFile ini(ConfigIniPath());
    ini.EraseSection(kCustomColors);
    if (classic) {
      for (const int32_t id : kClassicIDs) {
        const int32_t c = TQelLayerID(id).ClassicColor();
        colors->SetItem(id, c);
        ini.WriteInteger(kCustomColors, QString::number(id), c);
      }
    }
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
  // Outside the try block, because the colours in memory have changed even when the INI file could
  // not be written.
  FViewer->DrawStepItem(true);
}

// --- messages and UL marks ------------------------------------------------------------------

QString TfraQelSidebar::MsgText() const {
  return pnlMsg->text();
}

void TfraQelSidebar::SetMsgText(const QString& Value) {
  pnlMsg->setText(Value);
  pnlMsg->setVisible(!Value.isEmpty());
  // Paints at once instead of waiting for the event loop, so a load stage set in the middle of
  // long work can be seen.
  pnlMsg->repaint();
}

// Connected to the step by PopulateLayerList, so stage texts appear here once the list has been
// populated for that step.
void TfraQelSidebar::LoadStageChanged(TQelStepItem* Sender) {
  if (Sender) SetMsgText(Sender->LoadStageText());
}

QString TfraQelSidebar::ULText() const {
  return pnlUL->text();
}

void TfraQelSidebar::SetULText(const QString& Value) {
  pnlUL->setText(Value);
  pnlUL->setVisible(!Value.isEmpty());
}

// Reads the marks back from the label's text, as no separate list is kept. Both the numeric codes
// and the short names count: "UL-mark on: NT, SMB" gives 40 and 43.
QList<int> TfraQelSidebar::ULLayer() const {
  const QString t = pnlUL->text();
  QList<int> marks;
  if (t.contains("40") || t.contains("NT")) marks << 40;
  if (t.contains("41") || t.contains("SMT")) marks << 41;
  if (t.contains("42") || t.contains("NB")) marks << 42;
  if (t.contains("43") || t.contains("SMB")) marks << 43;
  return marks;
}

// Writes the marks in the short form ULLayer can read, with the long names in the tooltip. Codes
// outside 40 to 43 are ignored and the order follows the code, so {43, 40} gives "UL-mark on: NT,
// SMB". With no known mark the label is hidden.
void TfraQelSidebar::SetULLayer(const QList<int>& marks) {
  static const char* const shortNames[] = {"NT", "SMT", "NB", "SMB"};
  static const char* const longNames[] = {"Notation Top", "Solder Mask Top", "Notation Bottom",
                                          "Solder Mask Bottom"};
  QStringList shorts, longs;
  for (int code = 40; code <= 43; ++code) {
    if (!marks.contains(code)) continue;
    shorts << QLatin1String(shortNames[code - 40]);
    longs << QLatin1String(longNames[code - 40]);
  }
  if (shorts.isEmpty()) {
    SetULText(QString());
    pnlUL->setToolTip(QString());
    return;
  }
  SetULText(QStringLiteral("UL-mark on: ") + shorts.join(", "));
  pnlUL->setToolTip(QStringLiteral("UL mark on layers: ") + longs.join(", "));
}

// --- help -----------------------------------------------------------------------------------

void TfraQelSidebar::SetCustomHlp(const QString& Value) {
  FCustomHlp = Value;
  pnlHelp->setText(QString::fromUtf8(kHelp).left(FHelpLen) + Value);
  pnlHelp->adjustSize();
}

void TfraQelSidebar::tabChange(int index) {
  pnlContent->setVisible(index == 0);
  scroll->setVisible(index == 1);
  if (OnTabChange) OnTabChange();
}

// --- files ----------------------------------------------------------------------------------

bool TfraQelSidebar::ShowFileInList(const QString& name,
                                    TFileType fileType,
                                    TFileMode mode,
                                    int32_t prodTypeID) {
  return ShowPackageFileInList(name, fileType, mode, prodTypeID);
}

// SetZipStream reads the mode while it fills the list, so the mode has to be set first; changing
// it later shows or hides the list but does not filter it again.
void TfraQelSidebar::SetFileMode(TFileMode Value) {
  FFileMode = Value;
  lbFiles->setVisible(Value != fmNone);
  // Handle 1 is the bar between the two lists (Qt keeps handle 0 hidden). It goes with the file
  // list, or a bar would remain with nothing below it.
  split->handle(1)->setVisible(Value != fmNone);
}

QIODevice* TfraQelSidebar::ZipStream() const {
  return FZipStream ? &FZipStream->Stream() : nullptr;
}

void TfraQelSidebar::addFileRow(const QString& name) {
  (new QListWidgetItem(name, lbFiles))->setSizeHint(QSize(0, kRowHeight));
}

// Deletes the copies FileOpen wrote and lets go of the package. Both fills call it first, so the
// copies last no longer than the list they were opened from.
void TfraQelSidebar::releaseZip() {
  for (const QString& path : std::as_const(fWrittenFiles)) QFile::remove(path);
  fWrittenFiles.clear();
  FZipStream.reset();
}

// Gives the file list room for its rows plus one, but at least 21 pixels and at most half the
// sidebar; the layer list gets the rest. In a sidebar 650 high, 3 rows take 60 pixels, and 40 rows
// would need 615 but get 325. Call it after the rows are added.
void TfraQelSidebar::sizeFilesList() {
  const int rows = lbFiles->count();
  int h = rows == 0 ? 0 : (rows + 1) * kRowHeight;
  h = std::min(std::max(h, kPanelHeight), std::max(kPanelHeight, height() / 2));
  QList<int> sizes = split->sizes();
  const int total = sizes.value(0) + sizes.value(1);
  split->setSizes({std::max(0, total - h), h});
}

void TfraQelSidebar::SetZipStream(QIODevice* Value) {
  releaseZip();
  lbFiles->clear();
  // A null stream, or one of 64 bytes or less, is not tried as a package: the list stays empty and
  // no message appears.
  if (Value && Value->size() > 64) {
    try {
      FZipStream = std::make_unique<TZipStream>(*Value);
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  }
  FProdTypeID = 0;
  if (FZipStream) {
    try {
      // Read before the loop, because ShowFileInList needs the product type for its decision. A
      // package without this member, or with a value that is no number, leaves the type at 0.
      if (auto specs = FZipStream->FilesByName(QStringLiteral("BoardSpecs.txt"))) {
        const QStringList lines = QString::fromLatin1(specs->data()).split(QRegularExpression("\r\n|\r|\n"));
        FProdTypeID = NameValue::Value(lines, QStringLiteral("ProductTypeID")).toInt();
      }
      for (int i = 0; i < FZipStream->Count(); ++i) {
        const QString name = FZipStream->FileName(i);
        std::unique_ptr<QBuffer> member = FZipStream->Files(i);
        // A member that yields no data is still offered to the filter, as type ftOther.
        const TFileType type = member ? RecognizeFileType(*member, true) : ftOther;
        if (ShowFileInList(name, type, FFileMode, FProdTypeID)) addFileRow(name);
      }
    } catch (const Exception& e) {
      ShowMsg(e.Message(), MsgKind::Error);
    }
  }
  sizeFilesList();
}

// Fills the list from a text device with one name per line, which must be open for reading. The
// names are not filtered by type, and no package is held afterwards, so memberContent can find
// content on the server alone.
void TfraQelSidebar::PopulateFilesList(QIODevice* files, int32_t prodtype) {
  releaseZip();
  FProdTypeID = 0;
  lbFiles->clear();
  if (files) {
    FProdTypeID = prodtype;
    // The device may already have been read, so it starts again from the beginning.
    files->seek(0);
    QTextStream in(files);
    while (!in.atEnd()) {
      // A blank line names no file: a row for it could only fail when opened or saved.
      const QString line = in.readLine();
      if (!line.isEmpty()) addFileRow(line);
    }
  }
  sizeFilesList();
}

// Finds a listed file's bytes in the package or on the server, depending on the program and the
// product number. Without content it returns nullopt, and FileOpen and mnuFileSaveClick then end
// without a message; exceptions are left to them to show.
std::optional<QByteArray> TfraQelSidebar::memberContent(const QString& name) {
  const auto fromPackage = [&]() -> std::optional<QByteArray> {
    if (FZipStream && FZipStream->FileExists(name))
      if (auto m = FZipStream->FilesByName(name)) return m->data();
    return std::nullopt;
  };
  // The panel editor reads the package it holds (its panel may not be on the server yet).
  if (dmAccessZIV && dmAccessZIV->ConnectionInfo.AppId == AIPANEL) return fromPackage();
  // A package opened from a file has no product number: no product on the server holds its
  // members, so its own copies are the only ones there are.
  if (FProductNr.trimmed().isEmpty()) return fromPackage();
  // Otherwise the server's files are the product's own: a document replaced there since the
  // package was read ("Add file...") opens as it is now. A member the server does not hold has
  // no content.
  TdmBrowserZIV& browser = dmBrowserZIV();
  const int32_t id = browser.GetProductId(FProductNr);
  if (id < 1) return std::nullopt;
  std::unique_ptr<QBuffer> content = browser.GetProductContent(id, name);
  if (!content) return std::nullopt;
  return content->data();
}

void TfraQelSidebar::showText(const QString& title, const QByteArray& bytes) {
  auto* dlg = new QDialog(window());
  // The window is not modal and nothing keeps a pointer to it, so it deletes itself when closed.
  dlg->setAttribute(Qt::WA_DeleteOnClose);
  dlg->setWindowTitle(title);
  auto* text = new QPlainTextEdit(dlg);
  text->setReadOnly(true);
  // Latin-1 has a character for each byte value, so content of any encoding can be shown without a
  // decoding error.
  text->setPlainText(QString::fromLatin1(bytes));
  (new QVBoxLayout(dlg))->addWidget(text);
  dlg->resize(700, 500);
  dlg->show();
}

void TfraQelSidebar::FileOpen(int row) {
  const QListWidgetItem* item = lbFiles->item(row);
  if (!item) return;
  const QString name = item->text();
  try {
    const std::optional<QByteArray> bytes = memberContent(name);
    if (!bytes) return;
    QBuffer probe;
    probe.setData(*bytes);
    probe.open(QIODevice::ReadOnly);
    // The type is judged from the bytes through an open buffer, not from the name's extension
    // alone.
    const TFileType type = RecognizeFileType(probe, true);
    // CAM data goes to the desktop's text program, whatever the member's extension says.
    const QString copyName = isCam(type) ? QStringLiteral("TQData.txt") : name;
    QString written;
    const bool opened = OpenDocumentCopy(copyName, *bytes, &written);
    // Noted before the return below, so releaseZip can delete the copy later; opening the same
    // file twice does not list it twice.
    if (!written.isEmpty() && !fWrittenFiles.contains(written)) fWrittenFiles << written;
    // Once a copy has been written the request counts as dealt with, even if opened is false. The
    // fallbacks below are for the case where neither happened.
    if (opened || !written.isEmpty()) return;
    if (isCam(type) || type == ftText) {
      showText(name, *bytes);
    } else if (AskYesNo(name + QStringLiteral(" cannot be opened here. Do you wish to save it?"))) {
      // Saving works on the current row, which need not be the row passed in.
      lbFiles->setCurrentRow(row);
      mnuFileSaveClick();
    }
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

void TfraQelSidebar::mnuFileSaveClick() {
  const QListWidgetItem* item = lbFiles->currentItem();
  if (!item) return;
  const QString name = item->text();
  try {
    const std::optional<QByteArray> bytes = memberContent(name);
    if (!bytes) return;
    const TIniFile ini(ConfigIniPath());
    // The folder for documents comes first, then the general save folder; if neither is set, the
    // dialog gets an empty one.
    QString folder = ini.ReadString(kPaths, QStringLiteral("DocPath"), QString());
    if (folder.isEmpty()) folder = ini.ReadString(kPaths, QStringLiteral("SavePath"), QString());
    QString proposed = SafeFileName(name);
    // Puts the product number in front unless the name contains it: for product 12345, "top.txt"
    // becomes "12345-top.txt" while "12345_top.txt" stays as it is.
    if (!FProductNr.isEmpty() && !proposed.contains(FProductNr))
      proposed = FProductNr + QLatin1Char('-') + proposed;
    const QString path = AskSaveFileName(QStringLiteral("Save file as..."),
                                         QStringLiteral("All files (*)"), proposed, folder);
    if (path.isEmpty()) return;
    QFile f(path);
    // A write that takes fewer bytes than asked counts as a failure too.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(*bytes) != bytes->size())
      throw EFileError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

void TfraQelSidebar::mnuFileAddClick() {
  // A host that installs its own handler replaces the whole dialog and upload below.
  if (OnAddFile) return OnAddFile();
  try {
    TIniFile ini(ConfigIniPath());
    const QString path = AskOpenFileName(
        QStringLiteral("Add documentation file to product"),
        QStringLiteral("Document files (*.TXT *.DOC *.XLS *.ODT *.ODS *.PDF *.txt *.doc *.xls "
                       "*.odt *.ods *.pdf);;All files (*)"),
        QString(), ini.ReadString(kPaths, QStringLiteral("LoadPath"), QString()));
    if (path.isEmpty()) return;
    // Remembered before addFile decides, so the next dialog opens in this folder even if the file
    // is refused.
    ini.WriteString(kPaths, QStringLiteral("LoadPath"), QFileInfo(path).absolutePath());
    addFile(path);
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  }
}

// Checks the name, asks the user where needed, then uploads the file to the product and lists it.
// Refusals are reported here; a file that cannot be read throws, and mnuFileAddClick shows the
// error.
void TfraQelSidebar::addFile(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const QString upper = name.toUpper();
  // Compared in upper case and anywhere in the name, so "top.gbr" and "top.gbr.txt" are both
  // refused.
  if (upper.contains(QLatin1String(".GBR"))) {
    ShowMsg(QStringLiteral("Files with filetype .GBR may not be added to a product"), MsgKind::Error);
    return;
  }
  if (TZipStream::IsInternFile(name, false)) {
    ShowMsg(name + QStringLiteral(" may not be added to a product"), MsgKind::Error);
    return;
  }
  if ((upper.contains(QLatin1String("-AT.XYR")) || upper.contains(QLatin1String("-AB.XYR"))) &&
      !AskYesNo(QStringLiteral("WARNING: ") + name +
                QStringLiteral(" must be in Tarnis QELv3 XYR format for proper operation. Do you "
                               "wish to continue?")))
    return;
  // Decides both whether to ask about replacing and whether a new row is needed at the end.
  const bool listed = !lbFiles->findItems(name, Qt::MatchExactly).isEmpty();
  if (listed && !AskYesNo(QStringLiteral("Do you wish to replace ") + name + QStringLiteral("?")))
    return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()));
  // Checked before the server is contacted; a file of exactly kMaxAddFileBytes is still accepted.
  if (file.size() > kMaxAddFileBytes) {
    ShowMsg(QStringLiteral("%1 is too large to be added to a product: the server takes files of "
                           "at most %2 MB.")
                .arg(name)
                .arg(kMaxAddFileBytes / (1024 * 1024)),
            MsgKind::Error);
    return;
  }
  TdmBrowserZIV& browser = dmBrowserZIV();
  const int32_t id = browser.GetProductId(FProductNr);
  // An id below 1 means no product was found for the number, so nothing is uploaded or listed.
  if (id < 1) return;
  browser.AddFileToProductFile(id, name, file);
  // The row comes after the upload, so an upload that throws leaves the list unchanged; a replaced
  // file keeps its old row.
  if (!listed) addFileRow(name);
}

#include "moc_fraQelSidebar.cpp"
