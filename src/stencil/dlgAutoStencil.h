#pragma once

// The stencil script manager: the scripts of the scripts folder, every setting a script carries,
// and a preview of a 150 mm sample board placed in the chosen frame with the dialog's placement
// and mirroring. The handlers are public so tests drive the dialog without a modal loop; the
// questions go through the message functions, which tests script.

#include "stencil/uStencilScript.h"
#include "stencil/uStencilTypes.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

class QBuffer;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class StencilDesigner;
class TfraQelVwr;
class TQelBoard;

class TdlgAutoStencil final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgAutoStencil(const QString& Folder, QWidget* parent = nullptr);
  ~TdlgAutoStencil() override;

  // Set before showing; neither is owned.
  void SetFrameList(const TStencilFrameList* List) { fFrameList = List; }
  // The designer's thickness entries: caption and micrometres, "Choose stencil thickness" first.
  void SetThickenss(const QList<QPair<QString, int>>& Entries);
  void SetUser(bool AllowOffice, const QString& CompanyName);
  // The frame file of a library frame; tests and offline use replace the server call.
  std::function<bool(int32_t FrameId, std::unique_ptr<QBuffer>& Stream)> downloadFrame;

  void FormShow();
  // Fills the frame list for "My frames" / "Public frames"; false when a user without the office
  // right has no frames of the company's own (the dialog then closes itself).
  bool FillScriptFrameList();
  void eltScriptsItemFocused();
  // 1 when a file was written, 2 when not.
  int SaveScript(bool SaveAs);
  void mnuRenameScriptClick();
  void mnuExportScriptClick();
  void mnuImportScriptClick();
  void mnuDownloadClick();
  void mnuDeleteScriptClick();
  bool FormCloseQuery();  // true when the dialog may close

  // The settings as the controls hold them, and the controls from settings.
  TStencilScriptSettings SettingsFromControls() const;
  void ShowSettings(const TStencilScriptSettings& S);
  bool Modified() const { return fModified; }
  QString Folder() const { return fFolder; }
  QString FocusedScript() const;

  // The preview.
  TQelBoard* previewBoard() const;
  TMirrorMode previewMirror() const { return fMirrorBottom; }
  TQelPoint previewBottomMove() const;
  void calcBoth();
  // Mirrors the sample's bottom layers in one direction; the state toggles that direction, so
  // both directions can be carried and a second step undoes the first.
  void MirrorPreviewBottom(bool Horizontal);
  // "Horizontally" / "Vertically" of the mirroring chosen, or "Mirror bottom data" switched.
  void MirrorDirectionClick(bool Horizontal);
  void MirrorBottomClick();

  // Controls tests drive.
  QTreeWidget* eltScripts = nullptr;
  QTreeWidget* trFrames = nullptr;
  QRadioButton *rbMyFrames = nullptr, *rbPublicFrames = nullptr, *rbBySize = nullptr;
  QLineEdit *edtSizeX = nullptr, *edtSizeY = nullptr;
  QComboBox* cbThickness = nullptr;
  QCheckBox* cbJoinTopBottom = nullptr;
  QRadioButton *rbPlaceCenter = nullptr, *rbPlaceFrame = nullptr;
  QRadioButton *rbSameLoc = nullptr, *rbIndividualLoc = nullptr;
  QRadioButton *rbAuto = nullptr, *rbHorizontal = nullptr, *rbVertical = nullptr;
  QCheckBox* cbSwap = nullptr;
  QGroupBox *gbCenter = nullptr, *gbEdge = nullptr;
  QDoubleSpinBox *nbOffsetX = nullptr, *nbOffsetY = nullptr, *nbSpacing = nullptr;
  QLabel *labFrameX = nullptr, *labFrameTop = nullptr, *labFrameBottom = nullptr;
  QRadioButton *rbBoardOutline = nullptr, *rbPasteData = nullptr;
  QDoubleSpinBox *nbFrameX = nullptr, *nbFrameTop = nullptr, *nbFrameBottom = nullptr;
  QRadioButton *rbFarthest = nullptr, *rbNearest = nullptr;
  QCheckBox* cbMirrorBottom = nullptr;
  QRadioButton *rbMirrorHor = nullptr, *rbMirrorVer = nullptr;
  QCheckBox *cbPanelFiducials = nullptr, *cbDataFiducials = nullptr;
  QDoubleSpinBox *nbFidSizeMin = nullptr, *nbFidSizeMax = nullptr;
  QSpinBox *nbFidCntMin = nullptr, *nbFidCntMax = nullptr;
  QCheckBox* cbAdjustGlobal = nullptr;
  QSpinBox* seAdjustment = nullptr;
  QRadioButton *rbCopperRef = nullptr, *rbPasteRef = nullptr;
  QSpinBox* seCornerRadius = nullptr;
  QLabel* labModified = nullptr;  // "The script has been modified"
  QPushButton *btnCancel = nullptr, *btnSave = nullptr, *btnSaveAs = nullptr, *btnClose = nullptr;
  TfraQelVwr* previewViewer = nullptr;

  // Escape, the Close button and the window's close box all end here, so each asks about
  // unsaved edits first.
  void reject() override;

private:
  void buildControls();
  void listScripts();
  void setModified(bool Value);
  void settingChanged();
  void frameChosen();
  void sizeLeft();
  void frameModeChanged();
  void UpdatePreviewPlacementControls();
  void controlsToPreview();
  void placeModeChanged();
  void enableGroups();
  void resetControls();
  // The sample board, with the frame of the list or of the size fields, handed to the viewer.
  void rebuildPreview(bool WithFrame);
  void placeFrameTexts(TQelBoard& Board);
  void ZoomPreview();
  // The designer's placement rules on the sample: the bottom data against the top, then the frame
  // around the data.
  void PlacePreviewBottom();
  void PlacePreviewFrame();
  const TStencilFrame* focusedFrame() const;
  bool LocateScriptFrame(const TStencilScriptSettings& S);
  // Puts the list's focus on Item without showing it (the controls already hold it).
  void focusScriptQuietly(QTreeWidgetItem* Item);
  bool askScriptName(const QString& Title, const QString& Instruction, QString& Name);
  void guarded(const std::function<void()>& Body);

  QString fFolder;
  const TStencilFrameList* fFrameList = nullptr;
  bool fAllowOffice = false;
  QString fCompanyName;
  bool fModified = false;
  QTreeWidgetItem* fShownScript = nullptr;  // the entry whose settings the controls hold
  bool fDisableClick = false;               // the dialog sets controls itself
  bool FLoading = false;
  bool fProductLoaded = false;
  TMirrorMode fMirrorBottom = mirNone;
  std::unique_ptr<StencilDesigner> fPreview;  // the placement rules over the sample board
};
