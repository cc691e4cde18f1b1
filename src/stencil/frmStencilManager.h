#pragma once

// The frame manager window: lists the user's frames of the library, shows the focused one, and
// adds, edits, deletes, downloads and uploads frames; the check box of a frame decides whether the
// designer offers it. The rules live in uStencilFrameManager.

#include "stencil/uStencilFrameEditor.h"
#include "stencil/uStencilTypes.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TfraQelImg;
class TQelBoard;

class TfrmStencilManager final : public QDialog {
  Q_OBJECT
public:
  // FrameList is the designer's: reloaded in place after every change, so the designer reads the
  // library as the manager left it.
  TfrmStencilManager(TStencilFrameList& FrameList,
                     const QString& ProductOwner,
                     QWidget* Parent = nullptr);
  ~TfrmStencilManager() override;
  // Shows the manager modally over FrameList. The designer's "frame manager" command calls this,
  // then refills its frame tree.
  static void Execute(TStencilFrameList& FrameList,
                      const QString& ProductOwner,
                      QWidget* Parent = nullptr);

  void FillManagerTree();
  // The frame of the focused item, or null.
  TStencilFrame* focusedFrame() const;
  TQelBoard* board() const { return mBoard.get(); }

  QLabel* labHelp;
  QTreeWidget* trFrames;
  QPushButton *btnAddFrame, *btnEdit, *btnDeleteFrame, *BtnDownload, *btnUpload, *btnSort,
      *btnLicensed, *btnClose;
  TfraQelImg* mImg;

  // The editor the add and edit buttons open; the tests put a scripted one in.
  std::function<int(TStencilFrameList&, const QString&, int32_t)> openEditor;

private:
  void buildUi();
  void FormShow();
  void applyFilters();
  void trFramesItemFocused();
  void trFramesItemChecked(QTreeWidgetItem* Item);
  void btnAddFrameClick();
  void btnEditClick();
  void btnDeleteFrameClick();
  void BtnDownloadClick();
  void btnUploadClick();
  void btnSortClick();
  void showFrame(const TStencilFrame* Frame);
  template <class F>
  void guarded(F&& Body);

  TStencilFrameList* fFrameList;  // the designer's; not owned
  QString fProductOwner;
  StencilFrameUser fUser;
  std::unique_ptr<TQelBoard> mBoard;
  // The viewer reaches into the board it shows when it goes: it is destroyed first, before the
  // board and before the window's other children.
  std::unique_ptr<TfraQelImg> fImg;
  QString fSortText;
  bool fFilling = false;
};
