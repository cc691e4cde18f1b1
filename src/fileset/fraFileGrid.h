#pragma once

// The import window's file list frame: the grid of the import set, the three layer popups and the
// progress window over TFileGrid, which holds the set and does all adding and linking. The owner
// sets the events on Grid(); the frame answers the model's view hooks (redraw, cursor, file
// dialog, progress, the Gerber popup's growth).

#include "fileset/FileGrid.h"

#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class QTreeWidget;
class TDrillMenu;
class TGerberMenu;
class TfrmProgress;

class TfraFileGrid final : public QWidget {
  Q_OBJECT
public:
  explicit TfraFileGrid(QWidget* parent = nullptr);
  ~TfraFileGrid() override;

  TFileGrid& Grid() { return *fGrid; }

  // Rebuilds the rows from the set: the one redraw of the grid.
  void UpdateGrid();
  // The list index of the file in the selected row, -1 for none.
  qsizetype SelectedIndex() const;
  void SelectIndex(qsizetype index);
  // The popup that fits the file: Gerber layers for Gerber files, drill kinds for the other image
  // files except netlists, and the non-image targets for the rest.
  QMenu* LayerPopupFor(qsizetype index) const;

  // Menu handlers.
  void popLayerListClick(QAction* Sender);
  void popLayerOtherClick(QAction* Sender);
  void popLayerOtherPopup();
  void popLayerDrillPopup();
  void popDrawItem(QAction* Sender);

  QTreeWidget* elxGrid = nullptr;
  QMenu* popContext = nullptr;
  QMenu* popLayerOther = nullptr;
  TDrillMenu* popLayerDrill = nullptr;
  TGerberMenu* popLayerGerber = nullptr;

private:
  template <class F>
  void guarded(F&& body);
  QAction* otherEntry(int32_t tag) const;

  std::unique_ptr<TFileGrid> fGrid;
  std::unique_ptr<TfrmProgress> frmProgress;  // only while a linking step runs
};
