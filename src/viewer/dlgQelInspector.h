#pragma once

// "QEL Object Inspector": the whole object tree of a board document (board, step, layers, sets,
// features, cut-outs, embedded steps of a panel) beside a viewer of a copy of the board.
// Double-clicking a row zooms to its object and highlights it on layer 4097.

#include <QDialog>

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
class TQelBoard;
class TQelLayerItem;
class TQelStepItem;
class TfraQelVwr;

class TdlgQelInspector final : public QDialog {
  Q_OBJECT
public:
  // Opens a further inspector of a copy of brd; nullptr (and nothing shown) without a board or
  // step. The window frees itself, and its copy, when it is closed.
  static TdlgQelInspector* Execute(TQelBoard* brd);

  QTreeWidget* elt;
  QCheckBox* chkHighlight;
  TfraQelVwr* Viewer() const { return fProdVwr; }
  TQelLayerItem* HighlightLayer() const { return fHighlight; }
  // The double-click on a row.
  void eltDblClick(QTreeWidgetItem* item);
  void chkHighlightClick();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  explicit TdlgQelInspector(QWidget* parent);
  void fill(const TQelBoard& brd);
  void addStep(TQelStepItem& S, QTreeWidgetItem* P);
  void redraw();

  TfraQelVwr* fProdVwr;
  TQelLayerItem* fHighlight = nullptr;  // in the viewer's copy of the board
};
