/*
 * Builds the two popup menus in which a layer is picked. A layer entry carries its id in the
 * action's data, and a click hands the action to the click handler given at construction. The
 * Gerber menu is filled once and grows through More; before one of its menus shows, decorate
 * passes the entries to the draw handler, and LayerMenuStyle paints colours stored on an action as
 * properties. The drill menu is rebuilt by ShowPopup when the layer count changes.
 */
#include "fileset/LayerMenus.h"

#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "widgets/OpenDocument.h"

#include <QAction>
#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

const char* const kBackground = "qelBackground";
const char* const kForeground = "qelForeground";

QString captionOf(int32_t LayerID) {
  if (LayerID == 1792) return QStringLiteral("User layer");
  // "&" would underline the next letter: "Pick&Place" reads "Pick and Place".
  return TQelLayerID(LayerID).LayerName().replace(QLatin1String("k&P"), QLatin1String("k and P"));
}

// Index 0 means append, not insert first, and so does an index past the end; only positions from 1
// on are inserted.
QAction* placed(QMenu* parent, QAction* action, int idx) {
  const QList<QAction*> actions = parent->actions();
  if (idx > 0 && idx < actions.size())
    parent->insertAction(actions[idx], action);
  else
    parent->addAction(action);
  return action;
}

QMenu* subMenu(QMenu* parent, const QString& title, int tag) {
  auto* menu = new QMenu(title, parent);
  // Qt does not pass a widget's own style on to its children, so each submenu must be given it to
  // be painted in colour.
  menu->setStyle(parent->style());
  menu->menuAction()->setData(tag);
  parent->addMenu(menu);
  return menu;
}

// The manual's page about plugged and filled vias: a page of its own may be set, otherwise it sits
// under the manual's address.
QString viaInfoUrl() {
  const TIniFile ini(ConfigIniPath());
  const QString own = ini.ReadString(QStringLiteral("Manual"), QStringLiteral("VIAINFO"), {});
  if (!own.trimmed().isEmpty()) return own.trimmed();
  const QString url =
      ini.ReadString(QStringLiteral("Connection"), QStringLiteral("ManualURL"), {}).trimmed();
  if (url.isEmpty()) return {};
  return url + (url.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) +
         QStringLiteral("modules/import/plugged-and-filled-vias");
}

}  // namespace

void LayerMenuStyle::drawControl(ControlElement element,
                                 const QStyleOption* option,
                                 QPainter* painter,
                                 const QWidget* widget) const {
  const auto* menu = qobject_cast<const QMenu*>(widget);
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (element == CE_MenuItem && menu && item) {
    // The style option does not name its action, so it is looked up by position, at the middle of
    // the entry's rectangle.
    const QAction* action = menu->actionAt(option->rect.center());
    const QColor background = action ? action->property(kBackground).value<QColor>() : QColor();
    const QColor foreground = action ? action->property(kForeground).value<QColor>() : QColor();
    if (background.isValid()) {
      QStyleOptionMenuItem colored(*item);
      painter->fillRect(option->rect, background);
      // Styles may differ in the palette role they take menu text from, so three are set, on a
      // copy because the option is read-only.
      if (foreground.isValid())
        for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
          colored.palette.setColor(role, foreground);
      QProxyStyle::drawControl(element, &colored, painter, widget);
      return;
    }
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

QList<QAction*> AllMenuActions(const QMenu* menu) {
  QList<QAction*> all;
  for (QAction* a : menu->actions()) {
    all << a;
    if (a->menu()) all << AllMenuActions(a->menu());
  }
  return all;
}

// ---- TGerberMenu --------------------------------------------------------------------------------

TGerberMenu::TGerberMenu(QWidget* AOwner, ClickHandler ClickHandler, DrawHandler DrawHandler)
    : QMenu(AOwner), fClickHandler(std::move(ClickHandler)), fDrawHandler(std::move(DrawHandler)) {
  // setStyle does not take ownership, so the menu becomes the style's parent to have it deleted.
  // This must come before the first subMenu call, which copies the style from its parent.
  auto* style = new LayerMenuStyle();
  style->setParent(this);
  setStyle(style);
  for (int32_t id : {260, 769, 768, 1280}) AddMenuItem(this, id);
  fInner = subMenu(this, QStringLiteral("Inner layers"), 0);
  for (int32_t id = 1282; id <= 1287; ++id) AddMenuItem(fInner, id);
  // fMore must stay the last action of fInner, since More inserts before it and CopperCount counts
  // it.
  fMore = fInner->addAction(QStringLiteral("More inner layers..."));
  fMore->setData(0);
  connect(fMore, &QAction::triggered, this, [this] { More(); });
  fNeg = subMenu(this, QStringLiteral("Negative layers"), 0);
  // 1537 has to stay last, because More puts new negative layers in front of the last entry.
  for (int32_t id : {1536, 1538, 1539, 1540, 1541, 1542, 1543, 1537}) AddMenuItem(fNeg, id);
  for (int32_t id : {1281, 1024, 1025}) AddMenuItem(this, id);
  QMenu* more = subMenu(this, QStringLiteral("Additional Layers"), 0);
  for (int32_t id = 770; id <= 777; ++id) {
    AddMenuItem(more, id);
    AddMenuItem(more, id + 256);
  }
  AddSeparator(more);
  for (int32_t id : {512, 528}) AddMenuItem(more, id);
  AddSeparator(more);
  for (int32_t id : {369, 371, 373, 375}) AddMenuItem(more, id);
  QAction* vias = more->addAction(QStringLiteral("About plugged and filled vias"));
  vias->setData(0);
  connect(vias, &QAction::triggered, this, [this] { ViaInfo(); });
  for (int32_t id : {380, 381, 382, 281}) AddMenuItem(more, id);
  AddSeparator(more);
  for (int32_t id : {384, 385, 392, 393, 394}) AddMenuItem(more, id);
  AddSeparator(more);
  for (int32_t id : {4240, 4241}) AddMenuItem(more, id);
  AddSeparator(more);
  for (int32_t id : {1792, 150, 151, 152}) AddMenuItem(more, id);
  QAction* unlink = addAction(QStringLiteral("Not Used (unlink)"));
  unlink->setData(0);
  connect(unlink, &QAction::triggered, this, [this, unlink] {
    if (fClickHandler) fClickHandler(unlink);
  });
  for (QMenu* m : {static_cast<QMenu*>(this), fInner, fNeg, more})
    connect(m, &QMenu::aboutToShow, this, [this, m] { decorate(m); });
}

void TGerberMenu::decorate(QMenu* menu) {
  if (!fDrawHandler) return;
  for (QAction* a : menu->actions())
    if (!a->isSeparator() && !a->menu()) fDrawHandler(a);
}

QAction* TGerberMenu::AddMenuItem(QMenu* parent, int32_t LayerID, int idx) {
  auto* action = new QAction(captionOf(LayerID), parent);
  action->setData(LayerID);
  connect(action, &QAction::triggered, this, [this, action] {
    if (fClickHandler) fClickHandler(action);
  });
  return placed(parent, action, idx);
}

QAction* TGerberMenu::AddSeparator(QMenu* parent, int idx) {
  auto* action = new QAction(parent);
  action->setSeparator(true);
  action->setData(0);
  return placed(parent, action, idx);
}

// The inner actions are the layers plus fMore, so adding 1 gives the inner layers plus two outer
// ones: 7 actions at the start make 8.
int32_t TGerberMenu::CopperCount() const {
  return static_cast<int32_t>(fInner->actions().size()) + 1;
}

// c counts fMore as well, so c + 1281 is the id after the highest one present: 7 actions end at
// 1287 and the next pair is 1288 and 1289. The pair 1308 and 1309 is the last; adding it disables
// fMore, and a further call returns at once.
void TGerberMenu::More() {
  const auto c = static_cast<int32_t>(fInner->actions().size());
  if (c + 1281 >= 1310) return;
  if (c + 1282 > 1308) fMore->setEnabled(false);
  for (int32_t id : {c + 1281, c + 1282}) {
    // AddMenuItem appends behind fMore; inserting the same action again moves it in front.
    fInner->insertAction(fMore, AddMenuItem(fInner, id));
    // Taken before the new entry is appended, so that last() is still the 1537 entry.
    const QList<QAction*> neg = fNeg->actions();
    fNeg->insertAction(neg.last(), AddMenuItem(fNeg, id + 256));
  }
}

void TGerberMenu::ViaInfo() {
  OpenDocument(viaInfoUrl());
}

// ---- TDrillMenu ---------------------------------------------------------------------------------

TDrillMenu::TDrillMenu(QWidget* AOwner, ClickHandler ClickHandler)
    : QMenu(AOwner), fClickHandler(std::move(ClickHandler)) {
  auto* style = new LayerMenuStyle();
  style->setParent(this);
  setStyle(style);
  // ShowPopup finds these two by position, 0 and 1, and replaces everything behind them on a
  // rebuild.
  AddMenuItem(this, 766);
  AddMenuItem(this, 765);
  AddSeparator(this);
  AddMenuItem(this, 0, 0, QStringLiteral("Not Used (unlink)"));
}

QAction* TDrillMenu::AddMenuItem(QMenu* parent, int32_t LayerID, int idx, const QString& caption) {
  auto* action = new QAction(caption.isEmpty() ? captionOf(LayerID) : caption, parent);
  action->setData(LayerID);
  connect(action, &QAction::triggered, this, [this, action] {
    if (fClickHandler) fClickHandler(action);
  });
  return placed(parent, action, idx);
}

QAction* TDrillMenu::AddSeparator(QMenu* parent, int idx) {
  auto* action = new QAction(parent);
  action->setSeparator(true);
  action->setData(-1);
  return placed(parent, action, idx);
}

// Prepares the menu for the given number of layers and the current layer SelLay; nothing here
// opens it. Fewer than 2 layers count as 2. Entries are rebuilt only when the count changes, while
// visibility and enabling are set on every call.
void TDrillMenu::ShowPopup(int32_t layers,
                           int32_t SelLay,
                           bool ShowUnSel,
                           bool ShowNP,
                           int32_t ShowChange) {
  const TQelLayerID sel(SelLay);
  const bool drillBelow = sel.IsDrill() && SelLay < 720;
  const bool plt = drillBelow ? sel.IsDrillPlt() : true;
  layers = std::max(layers, 2);

  if (layers != fLayers) {
    fLayers = layers;
    const QList<QAction*> actions = this->actions();
    for (qsizetype i = 2; i < actions.size(); ++i) {
      removeAction(actions[i]);
      if (QMenu* sub = actions[i]->menu())
        sub->deleteLater();  // takes its header action with it
      else
        actions[i]->deleteLater();
    }
    if (layers > 2) {
      // From 9 layers on each group is a submenu; below that the entries go straight into the
      // menu, each group behind a separator.
      const bool nested = layers >= 9;
      const auto group = [&](const QString& title) -> QMenu* {
        if (nested) {
          auto* menu = new QMenu(title, this);
          menu->setStyle(style());
          menu->menuAction()->setData(-1);
          addMenu(menu);
          return menu;
        }
        AddSeparator(this);
        return this;
      };
      QMenu* m = group(QStringLiteral("Blind Via Top"));
      for (int32_t k = 0; k <= layers - 3; ++k)
        AddMenuItem(m, 736 + k, 0, QStringLiteral("Drill Blind Via Top to Inner %1").arg(k + 1));
      m = group(QStringLiteral("Blind Via Bottom"));
      // These ids count from the bottom up: with 4 layers, 720 reaches Inner 2 and 721 reaches
      // Inner 1.
      for (int32_t k = 0; k <= layers - 3; ++k)
        AddMenuItem(m, 720 + k, 0,
                    QStringLiteral("Drill Blind Via Bottom to Inner %1").arg(layers - 2 - k));
      m = group(QStringLiteral("Buried Via") +
                (layers > 10 ? QStringLiteral(" from Inner 1") : QString()));
      int inGroup = 0;
      for (int32_t i = 1; i <= layers - 3; ++i) {
        // A new submenu starts once the current one holds more than 20 entries, unless few inner
        // layers are left. With 12 layers, Inner 1 to 3 give 9 + 8 + 7 = 24, so Inner 4 opens a
        // second one. With 10 layers, i = 5 finds 22 entries, but 10 - 6 - 5 is negative and one
        // submenu remains; hence its title names Inner 1 only above 10.
        if (nested && inGroup > 20 && layers - 6 - i > 0) {
          m = group(QStringLiteral("Buried Via from Inner %1").arg(i));
          inGroup = 0;
        }
        for (int32_t j = i + 1; j <= layers - 2; ++j) {
          // Three blocks with rows of 16: Inner 2 to 5 is 4608 + 16 + 4 = 4628, 3 to 20 is 4864 +
          // 32 + 3 = 4899, and 17 to 18 is 5120 + 0 + 1 = 5121. Ids stay distinct as long as j is
          // at most 32.
          const int32_t id = j <= 16   ? 4608 + 16 * (i - 1) + (j - 1)
                             : i <= 16 ? 4864 + 16 * (i - 1) + (j - 17)
                                       : 5120 + 16 * (i - 17) + (j - 17);
          AddMenuItem(m, id, 0, QStringLiteral("Drill Buried Via Inner %1 to Inner %2").arg(i).arg(j));
          ++inGroup;
        }
      }
      m = group(QStringLiteral("Backdrill from Top"));
      for (int32_t k = 0; k <= layers - 3; ++k)
        AddMenuItem(m, 704 + k, 0, QStringLiteral("Backdrill from Top to Inner %1").arg(k + 1));
      m = group(QStringLiteral("Backdrill from Bottom"));
      for (int32_t k = 0; k <= layers - 3; ++k)
        AddMenuItem(m, 688 + k, 0,
                    QStringLiteral("Backdrill from Bottom to Inner %1").arg(layers - 2 - k));
    }
    // These entries get object names because their positions depend on the layer count.
    AddSeparator(this)->setObjectName(QStringLiteral("sepUnlink"));
    AddMenuItem(this, 0, 0, QStringLiteral("Not Used (unlink)"))
        ->setObjectName(QStringLiteral("mnuUnlink"));
    AddSeparator(this)->setObjectName(QStringLiteral("sepChange"));
    AddMenuItem(this, -1, 0, QStringLiteral("Make all tools plated"))
        ->setObjectName(QStringLiteral("mnuPlated"));
    AddMenuItem(this, -2, 0, QStringLiteral("Make all tools non-plated"))
        ->setObjectName(QStringLiteral("mnuNonPlated"));
  }

  const QList<QAction*> top = actions();
  const auto named = [&](const char* name) -> QAction* {
    for (QAction* a : top)
      if (a->objectName() == QLatin1String(name)) return a;
    return nullptr;
  };
  top[1]->setVisible(ShowNP);
  named("sepUnlink")->setVisible(ShowUnSel);
  named("mnuUnlink")->setVisible(ShowUnSel);
  // A ShowChange below 0 hides both tool commands, 0 offers non-plated, 1 plated and 2 both.
  named("sepChange")->setVisible(ShowChange >= 0);
  named("mnuPlated")->setVisible(ShowChange > 0);
  named("mnuNonPlated")->setVisible(ShowChange == 0 || ShowChange == 2);

  for (QAction* a : top) {
    if (a->isSeparator() || a->menu()) continue;
    if (a == named("mnuUnlink"))
      a->setEnabled(sel.IsDrill());
    else if (a == top[1])
      a->setEnabled(plt);
    else if (a == top[0])
      a->setEnabled(!(drillBelow && plt));
    else
      a->setEnabled(a->data().toInt() != SelLay);
  }
  // From 9 layers on the via entries sit in submenus, which the loop above skips, so the current
  // layer is greyed out here.
  for (QAction* a : top)
    if (QMenu* sub = a->menu())
      for (QAction* e : AllMenuActions(sub))
        if (!e->isSeparator() && !e->menu()) e->setEnabled(e->data().toInt() != SelLay);
}

#include "moc_LayerMenus.cpp"
