#pragma once

// "Autopanel script manager": creates, edits, renames, deletes, imports and exports the panel
// scripts of the configuration folder. It keeps the script of the focused line in memory and
// writes it only on "Save" or "Save as"; two flags (shown on screen) track unsaved work on the
// script and on the focused frame object. It never touches a board.

#include "panel/PanelScript.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TQelRadioGroup;

class TdlgAutoPanel final : public QDialog {
  Q_OBJECT
public:
  static void Execute();
  explicit TdlgAutoPanel(QWidget* parent = nullptr);
  ~TdlgAutoPanel() override;

  // Where the scripts are: the configuration folder unless given.
  void SetFolder(const QString& folder) { fFolder = folder; }
  QString Folder() const;

  void FormShow();
  bool FormCloseQuery();  // true when the dialog may close
  void eltScriptsItemFocused();
  void btnNewClick();
  void btnSaveClick(bool saveAs);
  void btnCancelScriptClick();
  void mnuRenameScriptClick();
  void mnuExportScriptClick();
  void mnuImportScriptClick();
  void mnuDownloadClick();
  void mnuDeleteScriptClick();
  void ParamChange(QObject* Sender);
  void RouteWidthScoringChange();
  void eltObjectsItemFocused();
  void btnNewObjClick();
  void btnSaveObjClick();
  void btnCancelObjClick();
  void mnuDeleteObjectClick();
  void ObjectChange(QObject* Sender);
  void RadioButtonHolesClick();
  void mnuDelClick(int tag);  // the text box's placeholders (1 to 5) and "Clear text" (0)
  void PopulateTextMenu(QMenu& menu);  // the text box's context menu
  bool HasNewObjects() const;
  void SetObjectModified(bool v);
  void SetScriptModified(bool v);
  void ShowModeControls();

  const TPanelScript& Script() const { return FScript; }
  bool ScriptModified() const;
  bool ObjectModified() const;
  // The script object a line of the object list stands for.
  int ObjectIndexOf(const QTreeWidgetItem* line) const;

  // Controls tests drive.
  QTreeWidget* eltScripts = nullptr;
  QTreeWidget* eltObjects = nullptr;
  QPushButton *btnNew = nullptr, *btnSave = nullptr, *btnSaveAs = nullptr, *btnCancelScript = nullptr;
  QPushButton *btnNewObj = nullptr, *btnSaveObj = nullptr, *btnCancelObj = nullptr;
  QLabel* pnlRadio = nullptr;  // "The selected script has been modified"
  QLabel* LabelMod = nullptr;  // "Object has been modified"
  QWidget* pnlSettings = nullptr;
  QRadioButton *rbBest = nullptr, *rbFix = nullptr, *rbObj = nullptr;
  QDoubleSpinBox *nbMinLong = nullptr, *nbMinShort = nullptr, *nbBestLong = nullptr, *nbBestShort = nullptr;
  QDoubleSpinBox *nbMaxLong = nullptr, *nbMaxShort = nullptr;
  QCheckBox* CheckBoxRotate = nullptr;
  QComboBox* ComboBoxRouteWidth = nullptr;
  QCheckBox *CheckBoxScoringX = nullptr, *CheckBoxScoringY = nullptr;
  QDoubleSpinBox *nbFrameW = nullptr, *nbFrameN = nullptr, *nbFrameE = nullptr, *nbFrameS = nullptr;
  QDoubleSpinBox *nbInstanceSpaceX = nullptr, *nbInstanceSpaceY = nullptr;
  QCheckBox *CheckBoxCopperFillOutside = nullptr, *CheckBoxCopperFillInside = nullptr, *CheckBoxCoupon = nullptr;
  TQelRadioGroup* RadioGroupCorners = nullptr;
  QCheckBox *chkTabCenters = nullptr, *chkTabCorners = nullptr;
  QDoubleSpinBox* nbTabLength = nullptr;
  QCheckBox* CheckBoxTabHoles = nullptr;
  QDoubleSpinBox *nbTabHoleDiameter = nullptr, *nbTabHoleSpacing = nullptr, *nbTabHoleOffset = nullptr;
  QCheckBox* CheckBoxRemoveSldMskTabs = nullptr;
  QGroupBox *grpSize = nullptr, *grpProps = nullptr, *grpTabs = nullptr;
  QStackedWidget* pnlObjects = nullptr;
  // Fiducial.
  QCheckBox *fidTop = nullptr, *fidBottom = nullptr, *fidStencil = nullptr;
  QCheckBox* fidCorner[4] = {};  // NW, NE, SW, SE: the script's bits 1, 2, 4, 8
  TQelRadioGroup *fidRelTo = nullptr, *fidRefX = nullptr, *fidRefY = nullptr;
  QDoubleSpinBox *nbFiducialSize = nullptr, *nbFidSldMskOpening = nullptr, *nbFidClearZone = nullptr;
  QComboBox *fidCuShape = nullptr, *fidSmShape = nullptr;
  QDoubleSpinBox *fidPosX = nullptr, *fidPosY = nullptr;
  // Tooling.
  QCheckBox* toolCorner[4] = {};
  QRadioButton *rbHoles = nullptr, *rbSlots = nullptr;
  QLabel *lblDrillWidth = nullptr, *lblDrillHeight = nullptr;
  QDoubleSpinBox *nbCornerDrillWidth = nullptr, *nbCornerDrillHeight = nullptr;
  TQelRadioGroup *toolRefX = nullptr, *toolRefY = nullptr;
  QDoubleSpinBox *toolPosX = nullptr, *toolPosY = nullptr;
  // Break-off.
  QCheckBox* breakSide[4] = {};  // top, bottom, left, right: bits 1, 2, 4, 8
  QDoubleSpinBox *nbBreakOffDrillSize = nullptr, *nbDrillSpacing = nullptr;
  // Bad mark.
  QCheckBox *badTop = nullptr, *badBottom = nullptr;
  TQelRadioGroup *badStyle = nullptr, *badShape = nullptr, *badPnlCorner = nullptr, *badBrdCorner = nullptr;
  QDoubleSpinBox* nbBadMarkDiameter = nullptr;
  QCheckBox *badMarkPnl = nullptr, *badMarkBrd = nullptr;
  QDoubleSpinBox *badPnlX = nullptr, *badPnlY = nullptr, *badBrdX = nullptr, *badBrdY = nullptr;
  // Annotation field, text, bar code.
  QGroupBox* grpText = nullptr;
  QComboBox* textRefPoint = nullptr;
  QDoubleSpinBox *textPosX = nullptr, *textPosY = nullptr;
  QComboBox* ComboTextLayer = nullptr;
  QDoubleSpinBox *annotWidth = nullptr, *annotHeight = nullptr;
  QLineEdit* EditText = nullptr;
  QDoubleSpinBox* nbTextSize = nullptr;
  QComboBox* textRot = nullptr;
  QRadioButton *rb128B = nullptr, *rbDM = nullptr;
  QCheckBox* chkVert = nullptr;

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  QTreeWidgetItem* addScriptLine(const QString& name, const QString& path, int picture);
  void fillSettings();
  void fillObjectList();
  void fillObject(const TPanelObject& o);
  TPanelObject objectFromControls(TPanelObject o) const;
  QString checkObject(TPanelObjStyle style) const;
  void fillTextLayers(TPanelObjStyle style, int32_t layer);
  void refPointRule();
  void buildSettings(QWidget* host);
  void buildObjectPanels();
  QString askName(const QString& title, const QString& instruction, const QString& value, bool& ok);

  TPanelScript FScript;
  bool FLoading = false;
  bool fShown = false;
  int fMode0Hidden = 0;  // a new script keeps the best-fit boxes hidden until its first change
  QString fFolder;
};
