#pragma once

// The layer stack at the right of the import window: the copper build on top, then the stack
// painted row by row with a visibility box and a colour swatch per linked layer, board bands
// between copper layers and a column per drill layer with its bar over the copper it joins. The
// rows and the layout are TImportStack's; this frame paints them and turns clicks into calls.

#include "camimport/ImportStack.h"

#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QScrollArea;
class QSpinBox;

class TfraImportSidebar final : public QWidget {
  Q_OBJECT
public:
  // The window shows a colour dialog seeded with AColor and returns the choice in it.
  using TColorChangeEvent = std::function<void(QObject* Sender, int32_t LayID, int32_t& AColor)>;
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  explicit TfraImportSidebar(QWidget* parent = nullptr);

  void Clear();
  int32_t CopperLayers() const { return fStack.CopperLayers(); }
  void SetCopperLayers(int32_t n);
  int32_t InnerLayers() const { return fStack.InnerLayers(); }
  int32_t DrillLayers() const { return fStack.DrillLayers(); }
  void Link(int32_t ID, const QString& AFilename, int32_t Depth);
  void Unlink(int32_t ID);
  bool IsLinked(int32_t ID) const { return fStack.IsLinked(ID); }
  bool Visibility(int32_t ID) const { return fStack.Visibility(ID); }
  // Fires OnVisChange as a click on the box would.
  void SetVisibility(int32_t ID, bool vis);
  QString VisibleLayers() const { return fStack.VisibleLayers(); }
  void ChangeDepth(int32_t ID, int32_t Depth);
  void ShowSide(bool Bottom);
  void SetQuiet(bool quiet);
  bool Quiet() const { return FQuiet; }

  TColorChangeEvent OnColor;
  TNotifyEvent OnColorReset;
  TNotifyEvent OnCuCount;
  TNotifyEvent OnVisChange;
  TNotifyEvent OnMouseEnter;

  const TImportStack& Stack() const { return fStack; }
  // The popup's entries by their form names ("mnuLayerTop", "mnuLayer3", "mnuColorLayer", ...).
  QAction* MenuItem(const QString& name) const;
  // The layer row under a point of the paint box, -1 for none.
  int RowAt(QPoint p) const;
  // Pops the menu's effect for the point p as a right click there would, without showing it.
  void TriggerAt(QPoint p, const QString& item);
  QWidget* PaintBox() const { return pb; }
  int LayerHeight() const { return FLayerHt; }

  QComboBox* cmb = nullptr;
  QSpinBox* spin = nullptr;
  QMenu* pop = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  class TPaintBox;
  friend class TPaintBox;
  void paintStack(QPainter& p);
  void applyBuild(bool notify = true);
  void controlsFromStack();
  void repaintStack();
  void popupChosen(QAction* item);
  void click(QPoint p);
  void visChanged(QObject* sender);

  TImportStack fStack;
  bool FQuiet = false;
  bool fSyncing = false;
  QPoint FMousePos;
  int FLayerHt = 14;
  int FLayersTop = 0;
  int FDrillsLeft = 0;
  int FLabelWidth = 0;
  TStackLayout fLayout;
  QScrollArea* sb = nullptr;
  QWidget* pb = nullptr;
  QWidget* pnlTop = nullptr;
};
