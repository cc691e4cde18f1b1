#pragma once

// The import's graphic editor frame: the viewer on the import board, the status bar and the
// selection tool bar over the logic of TMainGraphic, which does all the work.

#include "camimport/MainGraphic.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QLabel;
class QToolBar;
class QToolButton;
class TQelImage;
class TQelViewer;

class TfraMainGraphic final : public QWidget {
  Q_OBJECT
public:
  explicit TfraMainGraphic(QWidget* parent = nullptr);
  ~TfraMainGraphic() override;

  TMainGraphic& Graphic() { return *fGraphic; }
  TQelViewer* Viewer() const { return FViewer.get(); }
  TQelImage* imgQel() const { return fImg; }

  void Clear();
  void ShowBoardSize();
  void ShowUnit();
  void ShowViewMode();

  QLabel* pnlView = nullptr;
  QLabel* pnlBound = nullptr;
  QLabel* pnlPos = nullptr;
  QLabel* pnlUnit = nullptr;
  QWidget* pnlToolbars = nullptr;
  QToolBar* barSelect = nullptr;
  QCheckBox* chkEndpoints = nullptr;

private:
  void showBoard(TQelBoard* board);
  template <class F>
  void guarded(F&& body);

  std::unique_ptr<TMainGraphic> fGraphic;
  TQelImage* fImg = nullptr;
  std::unique_ptr<TQelViewer> FViewer;
};
