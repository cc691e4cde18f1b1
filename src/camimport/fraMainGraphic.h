#pragma once

// The import's graphic editor frame: the viewer on the import board, the status bar, the
// selection, fiducial and symbol tool bars, and the mouse and key handling of the graphic modes
// over the logic of TMainGraphic, which does the work. Previews are drawn with the viewer's
// inverting pen: a figure is on the image exactly while FMouseMovePt is not (0, 0).

#include "camimport/MainGraphic.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "viewer/ViewerInput.h"

#include <QPoint>
#include <QRect>
#include <QLine>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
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
  void ShowPosition();

  // --- graphic modes ---------------------------------------------------------------------------
  TGraphicMode GraphicMode() const { return fGraphic->GraphicMode(); }
  void SetGraphicMode(TGraphicMode Value);
  // The quick-help context the frame last set (2000-2910).
  int HelpContext() const { return fGraphic->HelpContext(); }
  // Called where the parent panel's mouse-enter handler was: the owner shows the help.
  std::function<void()> OnParentMouseEnter;

  // --- mouse and keys (screen points of the image) ---------------------------------------------
  void imgQelMouseDown(TMouseButton Button, TShiftState Shift, QPoint P);
  void imgQelMouseMove(TShiftState Shift, QPoint P);
  void imgQelMouseUp(TMouseButton Button, TShiftState Shift, QPoint P);
  void imgQelMouseEnter();
  void imgQelMouseLeave();
  // The owner forwards its key presses unless a text, spin or list control has the focus.
  void KeyDownEx(uint16_t Key, TShiftState Shift);
  QPoint MouseDownPt() const { return FMouseDownPt; }
  QPoint MouseMovePt() const { return FMouseMovePt; }
  QPoint MouseRubberPt() const { return FMouseRubberPt; }

  // --- menus and tool bar commands -------------------------------------------------------------
  void mnuMirrorClick();
  void mnuRotateClick(bool CW);
  void mnuOutlineClick(uint16_t Key);
  void mnuUnitClick();
  void pnlViewClick();
  void pnlUnitClick();
  void cmbSymbolChange();
  void btn609Click();
  void btnAnnotFldClick();
  void btnFidPlaceClick();
  void btnClearSymbolClick();
  void edtBarCodeChange();
  // The pad-stack report of a screen rectangle's board box.
  void PadstackReport(const QRect& R);
  void HighlightRoutes(const QString& ids) { fGraphic->HighlightRoutes(ids); }

  // Dialogs the frame opens, replaceable by tests.
  std::function<TQelPoint()> AskAnnotFieldSize;
  std::function<void(const QString&)> ShowPadstackDialog;
  std::function<QString(const QString&)> EditContourDialog;  // the contour editor (Ctrl+Alt)

  // Status bar.
  QLabel* pnlView = nullptr;
  QLabel* pnlBound = nullptr;
  QLabel* pnlPos = nullptr;
  QLabel* pnlUnit = nullptr;
  QMenu* popView = nullptr;
  QMenu* popUnit = nullptr;
  // Tool bars.
  QWidget* pnlToolbars = nullptr;
  QToolBar* barSelect = nullptr;
  QAction* btnChain = nullptr;
  QAction* btnSelect = nullptr;
  QAction* btnAdd = nullptr;
  QAction* btnSubtract = nullptr;
  QAction* btnDraw = nullptr;
  QAction* btnQuick = nullptr;
  QCheckBox* chkEndpoints = nullptr;
  QToolBar* barFiducial = nullptr;
  QDoubleSpinBox* spinCu = nullptr;
  QRadioButton* rbCuRnd = nullptr;
  QRadioButton* rbCuSq = nullptr;
  QDoubleSpinBox* spinSm = nullptr;
  QRadioButton* rbSmRnd = nullptr;
  QRadioButton* rbSmSq = nullptr;
  QCheckBox* chkFidTop = nullptr;
  QCheckBox* chkFidBot = nullptr;
  QCheckBox* chkFidPaste = nullptr;
  QPushButton* btnFidPlace = nullptr;
  QToolBar* barSymbol = nullptr;
  QWidget* cntSymbol = nullptr;
  QComboBox* cmbSymbol = nullptr;
  QWidget* cntSymSide = nullptr;
  QRadioButton* rbSideTop = nullptr;
  QRadioButton* rbSideBot = nullptr;
  QWidget* cntSymRot = nullptr;
  QComboBox* cmbRotate = nullptr;
  QWidget* cntSymOrient = nullptr;
  QRadioButton* rbHorz = nullptr;
  QRadioButton* rbVert = nullptr;
  QWidget* cntSymLayer = nullptr;
  QRadioButton* rbLegendTop = nullptr;
  QRadioButton* rbLegendBot = nullptr;
  QRadioButton* rbSolMaskTop = nullptr;
  QRadioButton* rbSolMaskBot = nullptr;
  QWidget* cntSymMethod = nullptr;
  QRadioButton* rbDrawn = nullptr;
  QRadioButton* rbMarkSize = nullptr;
  QToolButton* btnAnnotFld = nullptr;
  QWidget* cntSymFont = nullptr;
  QDoubleSpinBox* edtText = nullptr;
  QWidget* cntSymText = nullptr;
  QLineEdit* edtBarCode = nullptr;
  QPushButton* btn609 = nullptr;
  QAction* btnClearSymbol = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool applyModeChange();
  void buildToolbars();
  void buildMenus();
  void showBoard(TQelBoard* board, bool keepZoom);
  // Runs a handler's body: what it raises is shown, never passed on into Qt.
  template <class F>
  void guarded(F&& body) {
    RunReportingErrors(std::forward<F>(body));
  }
  void helpChanged();
  void refreshFiducialBoxes(bool checkPaste);
  void readSymbolBar();
  void writeSymbolBar();
  void setSelectButton(int tag);

  // Screen and board.
  double zoom() const;
  TQelBox pointsToBox(QPoint A, QPoint B);
  TQelBox rectToBox(const QRect& R) { return pointsToBox(R.topLeft(), R.bottomRight()); }
  QRect boxToScreenRect(const TQelBox& B);
  TQelBox ulBoxFor(QPoint to);

  // Left-button releases of the modes.
  bool routeSelectUp(TShiftState Shift, QPoint P);
  bool alignUp(QPoint P);
  void placeDrag(TShiftState Shift, QPoint P);

  // The previews: each erases its last figure, and unless EraseOnly draws the new one at (X, Y).
  void DrawSelectionRect(int X, int Y, bool EraseOnly);
  void DrawRubberLine(int X, int Y, bool EraseOnly);
  void DrawRemarkCircle(int X, int Y, bool EraseOnly);
  void DrawIDMarkPreview(int X, int Y, bool EraseOnly);
  void DrawULPreview(int X, int Y, bool EraseOnly);
  void DrawMarkSizePreview(int X, int Y, bool EraseOnly);
  void DrawBarCodePreview(int X, int Y, bool EraseOnly);
  void DrawDataMatrixPreview(int X, int Y, bool EraseOnly);
  void DrawTextPreview(int X, int Y, bool EraseOnly);
  // A preview's lines, rectangles and circle; drawing it twice with the inverting pen erases it.
  struct Figure {
    std::vector<QRect> rects;
    std::vector<QLine> lines;
    QRect circle;
  };
  void invertFigure(const Figure& f);
  // Erases the figure on the image (the one drawn at FMouseMovePt) and draws f at p, or only
  // erases with an empty optional.
  void showFigure(QPoint p, const Figure* f);
  void erasePreview();
  // The image was painted afresh from the board: no figure is on it any more.
  void repainted();

  std::unique_ptr<TMainGraphic> fGraphic;
  TQelImage* fImg = nullptr;
  std::unique_ptr<TQelViewer> FViewer;
  QPoint FMouseDownPt, FMouseMovePt, FMouseRubberPt;
  bool FMarkCustomMode = false;
  bool FDisableMouse = false;
  QString FPrevText;
  Figure fShown;            // the figure on the image while FMouseMovePt is not (0, 0)
  QPoint fLastMovePt;       // the mouse over the image in this mode, for the text field's preview
  bool fBusy = false;        // a handler is running: events it lets through do not start another
  bool fSettingUp = false;   // controls are set by code: their handlers stay quiet
  bool fFellBackToUL = false;  // a text or bar-code mode was asked for: UL means no legend
};
