#pragma once

// The panel frame manager ("Panel setup"): the company's panel frames one at a time, their sizes
// and margins on the left, a preview panel with the frame's objects on the right. Three uses:
// choosing a frame (batch panel hidden), setting up a batch (quantity and batch name, checked on
// OK and remembered under "MRU"), and managing frames and their objects (EditMode).

#include "geometry/QelBase.h"
#include "panel/QelFrameSet.h"

#include <QDialog>

#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QWidget;
class TQelManipulator;
class TQelStepContainer;
class TfraQelVwr;

class TdlgBatchCntnrSetup final : public QDialog {
  Q_OBJECT
public:
  // Frames: the set to show; without one the company's set is loaded from the server.
  explicit TdlgBatchCntnrSetup(QWidget* parent = nullptr, std::optional<TQelFrameSet> frames = {});
  ~TdlgBatchCntnrSetup() override;

  int Qty() const;
  void SetQty(int value);
  TQelFrame Frame() const;  // the set's frame at the list's selection (an empty frame without one)
  void SetFrame(const TQelFrame& frame);
  int Layers() const { return fLayers; }
  void SetLayers(int value) { fLayers = value; }
  QString BatchName() const;
  void SetBatchName(const QString& value);
  bool IsDynamic() const;
  void SetIsDynamic(bool value);
  bool EditMode() const { return fEditMode; }
  void SetEditMode(bool value);
  // Shows the batch panel (batch set-up); hidden, the dialog only chooses a frame.
  void SetBatchPanelVisible(bool visible);

  const TQelFrameSet& FrameSet() const { return fFrameSet; }
  const TQelFrame& CurrentFrame() const { return fCurrentFrame; }
  TQelStepContainer* PreviewPanel() const;
  TfraQelVwr* Viewer() const { return fProdVwr; }
  bool FrameEditing() const { return fFrameEditing; }
  bool ObjectEditing() const { return fObjectEditing; }

  void accept() override;

protected:
  void showEvent(QShowEvent* event) override;
  // Keys the form's fields leave unused, and wheel turns, go to the preview.
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

private:
  void buildForm();
  void fillFrameList();
  int selectedIndex() const;
  void displaySelectedFrame();
  void ShowFramePreview(const TQelFrame& frame);
  void showFrameFields(const TQelFrame& frame);
  void fillObjectList(const TQelFrame& frame);

  void startFrameEditing(bool isNew);
  void endFrameEditing();
  void frameFieldChanged();
  void saveFrame();
  void resetOrDeleteFrame();
  void uploadSet();

  void startObjectEditing(bool copy);
  void endObjectEditing();
  void objectFieldChanged(bool zoomToObject);
  void saveObject();
  void resetOrDeleteObject();
  void showObject();
  void clearObjectFields();
  void showStyleFields(TQelFOStyle style);
  int focusedObject() const;
  void insertVariable(const QString& variable);
  void updateObjectButtons();

  bool checkBatch();

  // Preview
  std::unique_ptr<TQelManipulator> FManip;  // on the preview panel; freed before the viewer
  TfraQelVwr* fProdVwr = nullptr;           // owns the preview board
  TQelFrameSet fFrameSet;
  TQelFrame fCurrentFrame;
  TQelFrameObject fPrevObject;
  TQelBox fZoomBox;
  int fLayers = 0;
  bool fEditMode = false;
  bool fIsNewFrame = false;
  bool fIsNewObject = false;
  bool fFrameEditing = false;
  bool fObjectEditing = false;
  bool fFilling = false;  // fields being filled from a record: no change handling

  // Batch panel
  QGroupBox* pnlBatch = nullptr;
  QSpinBox* seQty = nullptr;
  QLabel* lblBatchName = nullptr;
  QLineEdit* edBatchName = nullptr;
  QCheckBox* cbDynamic = nullptr;
  // Frame panel
  QGroupBox* pnlFrame = nullptr;
  QLabel* lblFrame = nullptr;
  QComboBox* cbFrames = nullptr;
  QLineEdit* edFrameName = nullptr;
  QLineEdit *edWidth = nullptr, *edHeight = nullptr, *edLeft = nullptr, *edRight = nullptr,
            *edTop = nullptr, *edBottom = nullptr, *edRout = nullptr, *edSpace = nullptr,
            *edPrefix = nullptr, *edBackoffO = nullptr, *edBackoffI = nullptr;
  QLabel *lblBackoffO = nullptr, *lblBackoffI = nullptr;
  QCheckBox* cbFill = nullptr;
  QPushButton *btnNew = nullptr, *btnEdit = nullptr, *btnSave = nullptr, *btnDelete = nullptr;
  // Object panel
  QGroupBox* pnlObjects = nullptr;
  QTreeWidget* lvObjects = nullptr;
  QLineEdit* edObjName = nullptr;
  QComboBox *cbStyle = nullptr, *cbLayer = nullptr, *cbXPos = nullptr, *cbYPos = nullptr,
            *cbRotation = nullptr, *cbShape = nullptr;
  QLineEdit *edSizeX = nullptr, *edSizeY = nullptr, *edOffsetX = nullptr, *edOffsetY = nullptr,
            *edRotation = nullptr, *edClear = nullptr;
  QLabel *lblSize = nullptr, *lblRotation = nullptr, *lblClear = nullptr, *lblContent = nullptr;
  QCheckBox *cbMirror = nullptr, *cbInvert = nullptr, *cbNoScale = nullptr;
  QPlainTextEdit* memContent = nullptr;
  QMenu* mnuVariables = nullptr;
  QMenu* mnuMacros = nullptr;
  QPushButton *btnObjCopy = nullptr, *btnObjEdit = nullptr, *btnObjSave = nullptr,
              *btnObjDelete = nullptr;
  QPushButton *btnOK = nullptr, *btnCancel = nullptr;
};
