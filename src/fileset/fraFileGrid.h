#pragma once

// The import window's file list frame: the grid of the import set, the three layer popups and the
// progress window over TFileGrid, which holds the set and does all adding and linking. The owner
// sets the events on Grid(); the frame answers the model's view hooks (redraw, cursor, file
// dialog, progress, the Gerber popup's growth). The grid's rows, its mouse and key handling, the
// help text for the parent and the file context menu live in fraFileGridMenu.cpp.

#include "fileset/FileGrid.h"

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QKeyEvent;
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
  // Only the rows of the two list indexes (a linking conflict); both -1: every row again.
  void HideAllBut(qsizetype i1, qsizetype i2);
  // The help state for the set; when it changed, the parent's "helpContext" and "helpKeyword"
  // properties, then OnHelpChanged.
  void UpdateHelpState();
  std::function<void(QWidget* frame)> OnHelpChanged;

  // Grid events (the viewport's mouse, the grid's key release).
  void elxGridMouseDown(Qt::MouseButton Button, const QPoint& pos);
  void elxGridMouseMove(const QPoint& pos);
  void elxGridKeyUp();

  // Context-menu commands; each works on the selected row and does nothing without one.
  void mnuContextViewClick();
  void mnuContextReportClick();
  void popChangeFileType(int32_t tag);
  void mnuContextDuplicateClick();
  void mnuContextReplaceClick();
  void mnuContextUnlinkAllClick();
  void mnuContextRelinkClick();
  void mnuContextDeleteClick();
  void mnuContextClearClick();
  void mnuNVPsClick(bool json);
  // Asks, and deletes the file with this ID from the set.
  void DeleteFileByID(int32_t id);

  // The context menu's entries, for the window and tests.
  QAction* mnuContextView = nullptr;
  QAction* mnuContextReport = nullptr;
  QMenu* mnuChangeType = nullptr;
  QAction* mnuContextDelete = nullptr;
  QAction* mnuContextClear = nullptr;
  QAction* mnuJson = nullptr;
  QAction* mnuNVPs = nullptr;
  QMenu* popLayerOpened = nullptr;  // the popup the last Layer click opened (null: none)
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

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void guarded(const std::function<void()>& body);
  // The short columns as wide as their captions and cells, the name taking the rest, and the
  // frame never narrower than that: every column is in view without scrolling sideways.
  void fitColumns();
  QAction* otherEntry(int32_t tag) const;
  void buildContextMenu();
  TImportFile* selectedFile() const;
  void showFile(TImportFile& f);

  std::unique_ptr<TFileGrid> fGrid;
  std::unique_ptr<TfrmProgress> frmProgress;  // only while a linking step runs
};
