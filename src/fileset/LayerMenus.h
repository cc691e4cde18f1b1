#pragma once

// The popup menus of target layers: Gerber layers (grown on demand up to 30 copper layers) and drill
// kinds (through, blind, buried and back drills for a board's copper count). Every layer entry
// carries its layer ID as the action's data; separators and submenu headers carry -1 in the drill
// menu and 0 in the Gerber menu.

#include <QMenu>
#include <QProxyStyle>

#include <cstdint>
#include <functional>

class QAction;

// Entries draw in colours their action carries (properties "qelBackground" and "qelForeground",
// set by whoever decorates the menu before it opens); the rest of the menu keeps the style's look.
class LayerMenuStyle final : public QProxyStyle {
public:
  using QProxyStyle::QProxyStyle;
  void drawControl(ControlElement element,
                   const QStyleOption* option,
                   QPainter* painter,
                   const QWidget* widget) const override;
};

class TGerberMenu final : public QMenu {
  Q_OBJECT
public:
  using ClickHandler = std::function<void(QAction* entry)>;
  // Called for every entry each time the menu opens, to set its colours and font.
  using DrawHandler = std::function<void(QAction* entry)>;

  TGerberMenu(QWidget* AOwner, ClickHandler ClickHandler, DrawHandler DrawHandler);

  QAction* AddMenuItem(QMenu* parent, int32_t LayerID, int idx = 0);
  QAction* AddSeparator(QMenu* parent, int idx = 0);
  int32_t CopperCount() const;
  void More();
  void ViaInfo();

  QMenu* Inner() const { return fInner; }
  QMenu* Neg() const { return fNeg; }
  QAction* MoreEntry() const { return fMore; }

private:
  void decorate(QMenu* menu);

  ClickHandler fClickHandler;
  DrawHandler fDrawHandler;
  QMenu* fInner = nullptr;  // children of this menu
  QMenu* fNeg = nullptr;
  QAction* fMore = nullptr;
};

class TDrillMenu final : public QMenu {
  Q_OBJECT
public:
  using ClickHandler = std::function<void(QAction* entry)>;

  TDrillMenu(QWidget* AOwner, ClickHandler ClickHandler);

  QAction* AddMenuItem(QMenu* parent, int32_t LayerID, int idx = 0, const QString& caption = {});
  QAction* AddSeparator(QMenu* parent, int idx = 0);
  // Builds the entries for a board of layers copper layers (again only when the count changed),
  // and shows and enables them for a file whose drill depth is SelLay.
  void ShowPopup(int32_t layers, int32_t SelLay, bool ShowUnSel, bool ShowNP, int32_t ShowChange);
  int32_t Layers() const { return fLayers; }

private:
  ClickHandler fClickHandler;
  int32_t fLayers = 0;
};

// Every action of a menu and its submenus, in menu order (submenu headers included).
QList<QAction*> AllMenuActions(const QMenu* menu);
