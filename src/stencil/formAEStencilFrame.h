#pragma once

// The frame editor window: creates a frame of the library from a template or a Gerber file, or
// edits an existing frame's record. The rules live in StencilFrameEditor; the window shows its
// fields and passes the user's clicks and the viewer's mouse in.

#include "geometry/QelBase.h"
#include "stencil/uStencilFrameEditor.h"

#include <QDialog>

#include <array>
#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;
class TfraQelImg;

class TformAEStencilFrame final : public QDialog {
  Q_OBJECT
public:
  // FrameID -1 makes a new frame. The list is reloaded in place after a save.
  TformAEStencilFrame(TStencilFrameList& FrameList,
                      const QString& ProductOwner,
                      int32_t FrameID,
                      QWidget* Parent = nullptr);
  ~TformAEStencilFrame() override;
  // Shows the editor modally: QDialog::Accepted after a successful save.
  static int Execute(TStencilFrameList& FrameList,
                     const QString& ProductOwner,
                     int32_t FrameID,
                     QWidget* Parent = nullptr);

  StencilFrameEditor& editor() { return *fEditor; }
  // The viewer's mouse at a board point (the tests' and the image handlers' way in).
  void boardMouseDown(TQelPoint P);
  void boardMouseUp(TQelPoint P);
  void ShowEditorLayers(std::initializer_list<int32_t> LayerIDs, bool Zoom, bool Add);

  QTreeWidget* trFrames;
  QLineEdit *edtName, *edtSizeX, *edtSizeY, *edtFreeText, *seTextHeight;
  QRadioButton *rbSelectTemplate, *rbLoadFrameGerber, *rbNoDefRed, *rbDefRed;
  QPushButton *btnLoadGerberFrame, *btnSelectFrameFromData, *btnPlaceText, *btnClearText,
      *btnAddKeep, *btnClearKeep, *btnSaveClose, *btnCancel;
  QComboBox *cbThickness, *cbStencilType;
  QSpinBox *seAdjust, *seKeepX, *seKeepY;
  QGroupBox *gbFrameData, *gbFrameText;
  std::array<QCheckBox*, 8> cbTxt{};  // in the order of FrameTextBox
  QTextBrowser* eHelp;
  TfraQelImg* mImg;

private:
  void buildUi();
  void FormShow();
  void fillTemplateTree();
  void pushFields();
  void pullFields();
  void redraw();
  void trFramesItemFocused();
  void edtSizeExit();
  void rbSelectTemplateClick();
  void rbLoadFrameGerberClick();
  void btnLoadGerberFrameClick();
  void LoadFrameGerber();
  void cbTxtClick();
  void btnPlaceTextClick();
  void btnSaveCloseClick();
  FrameTextChecks textChecks() const;
  void imgMouseDown(QMouseEvent* e);
  void imgMouseUp(QMouseEvent* e);
  void imgMouseMove(QMouseEvent* e);
  // Runs a handler body; what it raises is shown, never passed into Qt.
  template <class F>
  void guarded(F&& Body);

  std::unique_ptr<StencilFrameEditor> fEditor;
  // The viewer reaches into the board it shows when it goes: it is destroyed first, before the
  // board and before the window's other children.
  std::unique_ptr<TfraQelImg> fImg;
  TQelPoint fPDown, fPUp;
  TQelPoint fTextSize;
  bool fMouseButtonDown = false;
  bool fTextRectShown = false;
  bool fFilling = false;
};
