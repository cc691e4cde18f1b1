#pragma once

// The panel editor's pages for frame objects (tabs, fiducials, holes, texts and codes, bad
// marks), assembly masks and coupons, its pointer and keyboard tools, remarks and the "Scripts"
// menu. One object per window: it builds pages 2 to 8 into the window's page panels, takes over
// the viewer image's pointer events and the window's keys, and edits the panel through the
// window's facade. Its files: QelFramePages.cpp, QelPanelTools.cpp, QelPanelScripts.cpp,
// QelMaskPage.cpp, QelCouponPage.cpp.

#include "board/QelData.h"
#include "geometry/QelBase.h"
#include "panel/QelCoupons.h"
#include "panel/PanelScript.h"
#include "viewer/ViewerInput.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QDropEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QWidget;
class TDynMinSpinBox;
class TFormMain;
class TQelManipulator;
class TQelRadioGroup;
class TQelStepContainer;
class TQelStepItem;
class TQelViewer;
class TToolOverlay;
struct TPanelSettings;

class PanelEditorPages final : public QObject {
  Q_OBJECT
public:
  explicit PanelEditorPages(TFormMain& form);
  ~PanelEditorPages() override;

  // --- hooks the window calls -------------------------------------------------------------------
  void PageSelected(int page);      // after the window showed a page
  void RefreshPageRows();           // the rows of these pages, from the window's status refresh
  // The window's status refresh after a change on these pages: the window's commands (Save As,
  // Publish, ...) follow what the pages changed, with these pages' rows.
  void RefreshComponentsStatus();
  void ReadSettings(const TPanelSettings& s);
  void WriteSettings(TPanelSettings& s) const;
  void FormShow();                  // the demo script and the script menu
  void SetMasksModeFlags();         // which mask layers the opened board already has
  // After a product was opened: in masks mode the mask layers it already has; otherwise a
  // metal-base product's mousebite holes, and the impedance coupon offered only to a product of
  // more than one layer.
  void ProductOpened();
  QGroupBox* GroupBoxZCoupon = nullptr;

  // --- tools (QelPanelTools.cpp) ----------------------------------------------------------------
  void ImageMouseDown(TMouseButton Button, TShiftState Shift, QPoint P);
  void ImageMouseMove(TShiftState Shift, QPoint P);
  void ImageMouseUp(TMouseButton Button, TShiftState Shift, QPoint P);
  void ImageMouseEnter();
  void ImageMouseLeave();
  // True when the key was used and must not reach the focused control.
  bool FormKeyDown(uint16_t Key, TShiftState Shift);
  void FormKeyUp(uint16_t Key, TShiftState Shift);
  void FormResize();
  void ImageDragDrop(const QString& prodNr, QPoint P);
  void ReleaseToolButtons();
  void EraseMovingOutline();
  void ButtonRemoveClick(QToolButton* sender);
  void ActionRemarkAddExecute();
  void ActionRemarkDelExecute();
  // A remark for a screen rectangle; asks the text (InputMemo). False when nothing was placed.
  bool AddRemark(QRect screen);
  // The tool button that is down on the pages, or null.
  QToolButton* DownTool() const;
  TToolOverlay* Overlay() const { return fOverlay; }

  // --- frame-object pages (QelFramePages.cpp) ---------------------------------------------------
  void TabChange(const QObject* Sender);
  void TabHoleCprConflicts();
  void ButtonRemoveAllTabsClick();
  // Both automatic-tab entries off, without placing or removing any tab.
  void UncheckAutoTabs();
  void ButtonRemoveAllFiducialClick();
  void ButtonRemoveAllHolesClick();
  void ButtonRemoveBadMarkClick();
  void ButtonRemoveBarCodeClick();
  void FiducialChange(const QObject* Sender);
  void ElRadioGroupFidLocRelToClick();
  void DrillChange();
  void RadioButtonHolesClick();
  void NumberBoxCornerDrillSizeChange(const QObject* Sender);
  void ButtonPlaceBadMarkClick();
  void ButtonPlaceTextClick(QToolButton* Sender);
  void ComboTextLayerChange();
  void RadioButtonCode128BClick();
  void rbDrawnClick();
  void FillTextLayers();
  TQelFramePlacementRefPoint GetFiducialRefPoint() const;
  TQelFramePlacementRefPoint GetHoleRefPoint() const;
  bool ApplyScriptTextObject(const TPanelObject& O);
  bool ApplyScriptBadMarks(const TPanelObject& O);
  bool ApplyScriptBreakOffHoles(const TPanelObject& O);
  bool ApplyScriptFiducials(const TPanelObject& O);
  bool ApplyScriptToolingHoles(const TPanelObject& O);
  void DefineAnnotField();  // "Define": asks the field size
  TQelPoint MarkSize() const { return fMarkSize; }
  void SetMarkSize(TQelPoint p) { fMarkSize = p; }

  // --- scripts (QelPanelScripts.cpp) ------------------------------------------------------------
  void BuildScriptMenu();
  QMenu* ScriptMenu() const { return fScriptMenu; }
  void PanelScriptActionExecute(const QString& name);
  bool ApplyPanelScript(const TPanelScript& S);
  bool ApplyScriptObject(const TPanelObject& O);
  // Where the scripts live: the configuration file's folder unless a test sets another.
  static QString& ScriptFolder();

  // --- masks (QelMaskPage.cpp) ------------------------------------------------------------------
  void RadioGroupMaskLayerClick(const QObject* Sender);
  void ButtonRemoveAllMasksClick();
  void PublishMasks();
  bool UpdateProductMasks();
  bool MaskExists() const { return fMaskExists; }
  bool MustPublish() const { return fMustPublish; }

  // --- coupons (QelCouponPage.cpp) --------------------------------------------------------------
  void RadioButtonZ1Click();
  // A style's picture clicked: its radio button is checked, then RadioButtonZ1Click.
  void ImageZ1Click(int style);
  void ButtonZAddClick();
  void ButtonZRemoveClick();
  void mnuZDeleteClick();
  // The trace list's context menu: "Delete" (the focused trace) and "Delete all".
  void PopulateZTraceMenu(QMenu& menu);
  void mnuZDeleteAllClick();
  void ButtonRemoveCouponClick();
  void ButtonBoardCouponPlaceClick();
  void ButtonBoardCouponRemoveClick();
  void FillZLayers(int layerCount);  // the signal-layer list of a product
  int productLayerCount() const;     // the product record's layers, else the board's copper layers
  void ComposeZCoupon();
  const TZCouponRec& ZCouponRec() const { return fZCouponRec; }
  TBrdCouponRec& BrdCouponRec() { return fBrdCouponRec; }
  QTreeWidget* ZTraceList() const { return ElXTreeZCoupon; }

  // Controls by object name (tests and the window).
  QWidget* Control(const char* name) const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void buildTabsPage(QWidget* page);
  void buildFiducialPage(QWidget* page);
  void buildHolesPage(QWidget* page);
  void buildTextPage(QWidget* page);
  void buildBadMarkPage(QWidget* page);
  void buildMaskPage(QWidget* page);
  void buildCouponPage(QWidget* page);
  QToolButton* toolButton(const char* name, const QString& caption, int group);
  void wireImage();
  void afterAction();
  void redraw(bool embeddeds = false);
  int32_t textLayerID() const;
  int textRotationIndex() const;
  bool isPanel() const;
  TQelStepContainer* panel() const;
  TQelStepItem* step() const;
  // The corners of an area holding the whole board wherever its data lies: the board's box grown
  // by its own width and height on every side, for the pages' "Clear all".
  static std::pair<TQelPoint, TQelPoint> wholeBoard(const TQelStepItem& s);
  TQelViewer* viewer() const;
  TQelManipulator& manip() const;
  TQelPoint stepPoint(QPoint p) const;
  void computeTextDimensions();
  TQelPoint zCouponSlots() const;
  void drawOutline(QPoint p);
  void placeMaskAt(TQelPoint pDown, TQelPoint pUp, bool& acted);
  bool maskProductHas(int layer, bool top) const;
  void setPlaceMaskEnabled();

  TFormMain& fForm;
  TToolOverlay* fOverlay = nullptr;
  QMenu* fScriptMenu = nullptr;
  class QAction* fScriptsAction = nullptr;  // the "Scripts" button on the toolbar
  std::vector<QToolButton*> fToolButtons;

  TQelPoint fMarkSize;
  QPoint fMouseDownPt, fMouseMovePt;
  int fRemarkPage = 0;
  bool fQueRefresh = false;  // QueRefreshCprFillAndDrawStepItem
  TZCouponRec fZCouponRec;
  TBrdCouponRec fBrdCouponRec;
  bool fMaskExists = false;
  bool fMustPublish = false;
  bool fMaskHas[2][8] = {};  // [top, bottom][kind]: the opened product had that mask layer

 public:
  // Tabs page.
  QListWidget* CheckListBoxTabs = nullptr;
  TDynMinSpinBox* NumberBoxTabLength = nullptr;
  QCheckBox* CheckBoxTabHoles = nullptr;
  TDynMinSpinBox* NumberBoxTabHoleDiameter = nullptr;
  QDoubleSpinBox* NumberBoxTabHoleSpacing = nullptr;
  QDoubleSpinBox* NumberBoxTabHoleOffset = nullptr;
  QCheckBox* CheckBoxRemoveSldMskTabs = nullptr;
  QToolButton* ButtonPlaceTabs = nullptr;
  QToolButton* ButtonRemoveTabs = nullptr;
  QPushButton* ButtonRemoveAllTabs = nullptr;
  int64_t fTabHoleDiaTag = 500000;  // the diameter kept while mousebite holes are off
  // Fiducial page.
  QCheckBox* CheckBoxFiducialNW = nullptr;
  QCheckBox* CheckBoxFiducialNE = nullptr;
  QCheckBox* CheckBoxFiducialSW = nullptr;
  QCheckBox* CheckBoxFiducialSE = nullptr;
  TQelRadioGroup* ElRadioGroupFidLocRelTo = nullptr;
  TQelRadioGroup* ElRadioGroupFidRefX = nullptr;
  TQelRadioGroup* ElRadioGroupFidRefY = nullptr;
  QDoubleSpinBox* NumberBoxFiducialPosX = nullptr;
  QDoubleSpinBox* NumberBoxFiducialPosY = nullptr;
  QDoubleSpinBox* NumberBoxFiducialSize = nullptr;
  QComboBox* ComboBoxExFidCprShp = nullptr;
  TDynMinSpinBox* NumberBoxFidSldMskOpening = nullptr;
  QComboBox* ComboBoxExFidSldMskShp = nullptr;
  TDynMinSpinBox* NumberBoxFidClearZone = nullptr;
  QCheckBox* CheckBoxFiducialTopSide = nullptr;
  QCheckBox* CheckBoxFiducialBottomSide = nullptr;
  QCheckBox* CheckBoxAddFiducialToPasteMask = nullptr;
  QPushButton* ButtonPlaceFiducial = nullptr;
  QToolButton* ButtonRemoveFiducial = nullptr;
  QPushButton* ButtonRemoveAllFiducial = nullptr;
  // Holes page.
  QRadioButton* RadioButtonHoles = nullptr;
  QRadioButton* RadioButtonSlots = nullptr;
  QLabel* LabelCornerDrillWidth = nullptr;
  QLabel* LabelCornerDrillHeight = nullptr;
  QDoubleSpinBox* NumberBoxCornerDrillWidth = nullptr;
  QDoubleSpinBox* NumberBoxCornerDrillHeight = nullptr;
  QCheckBox* CheckBoxDrillNW = nullptr;
  QCheckBox* CheckBoxDrillNE = nullptr;
  QCheckBox* CheckBoxDrillSW = nullptr;
  QCheckBox* CheckBoxDrillSE = nullptr;
  TQelRadioGroup* ElRadioGroupHoleRefX = nullptr;
  TQelRadioGroup* ElRadioGroupHoleRefY = nullptr;
  QDoubleSpinBox* NumberBoxDrillPosX = nullptr;
  QDoubleSpinBox* NumberBoxDrillPosY = nullptr;
  QCheckBox* CheckBoxBreakOffDrillsTop = nullptr;
  QCheckBox* CheckBoxBreakOffDrillsLeft = nullptr;
  QCheckBox* CheckBoxBreakOffDrillsBottom = nullptr;
  QCheckBox* CheckBoxBreakOffDrillsRight = nullptr;
  QDoubleSpinBox* NumberBoxBreakOffDrillSize = nullptr;
  QDoubleSpinBox* NumberBoxDrillSpacing = nullptr;
  QPushButton* ButtonPlaceDrill = nullptr;
  QToolButton* ButtonRemoveDrill = nullptr;
  QPushButton* ButtonRemoveAllHoles = nullptr;
  // Text page.
  QComboBox* ComboTextLayer = nullptr;
  QLineEdit* EditText = nullptr;
  QDoubleSpinBox* NumberBoxTextSize = nullptr;
  QComboBox* ComboBoxTextRotation = nullptr;
  QToolButton* ButtonPlaceText = nullptr;
  QToolButton* ButtonRemoveTexts = nullptr;
  QRadioButton* RadioButtonCode128B = nullptr;
  QRadioButton* RadioButtonDatamatrix = nullptr;
  QCheckBox* CheckBoxBarCodeVertical = nullptr;
  QToolButton* ButtonPlaceBarCode = nullptr;
  QPushButton* ButtonRemoveBarCode = nullptr;
  QRadioButton* rbDrawn = nullptr;
  QRadioButton* rbMarkSize = nullptr;
  QPushButton* btnAnnotFld = nullptr;
  QToolButton* ButtonPlaceAnnotation = nullptr;
  QToolButton* ButtonRemoveAnnotation = nullptr;
  // Bad-mark page.
  QCheckBox* CheckBoxBadMarksTopSide = nullptr;
  QCheckBox* CheckBoxBadMarksBottomSide = nullptr;
  TQelRadioGroup* ElRadioGroupBadMarkStyle = nullptr;
  QComboBox* ComboBoxExBadMarkShape = nullptr;
  QDoubleSpinBox* NumberBoxBadMarkDiameter = nullptr;
  QCheckBox* CheckBoxMarksPerBoard = nullptr;
  TQelRadioGroup* ElRadioGroupBoardBadMark = nullptr;
  QDoubleSpinBox* NumberBoxBoardBadMarkDistanceFromCornerX = nullptr;
  QDoubleSpinBox* NumberBoxBoardBadMarkDistanceFromCornerY = nullptr;
  QCheckBox* CheckBoxMarkforPanel = nullptr;
  TQelRadioGroup* ElRadioGroupPanelBadMark = nullptr;
  QDoubleSpinBox* NumberBoxPanelBadMarkDistanceFromCornerX = nullptr;
  QDoubleSpinBox* NumberBoxPanelBadMarkDistanceFromCornerY = nullptr;
  QPushButton* ButtonPlaceBadMark = nullptr;
  QPushButton* ButtonRemoveBadMark = nullptr;
  // Mask page.
  TQelRadioGroup* RadioGroupMaskLayer = nullptr;
  TQelRadioGroup* RadioGroupMaskLayerSide = nullptr;
  TQelRadioGroup* RadioGroupMaskMethod = nullptr;
  QPushButton* btnAnnotFldMasks = nullptr;
  QToolButton* ButtonPlaceMask = nullptr;
  QToolButton* ButtonRemoveMask = nullptr;
  QPushButton* ButtonRemoveAllMasks = nullptr;
  // Coupon page.
  std::vector<QRadioButton*> RadioButtonZ;  // Z1 .. Z7, styles 0 .. 6
  std::vector<QToolButton*> ImageZ;         // their pictures
  QComboBox* ComboBoxZLayer = nullptr;
  QSpinBox* NumberBoxZWidth = nullptr;
  QSpinBox* NumberBoxZSpace = nullptr;
  QTreeWidget* ElXTreeZCoupon = nullptr;
  QPushButton* ButtonZAdd = nullptr;
  QToolButton* ButtonZPlace = nullptr;
  QPushButton* ButtonZRemove = nullptr;
  QToolButton* ButtonPlaceCoupon = nullptr;
  QPushButton* ButtonRemoveCoupon = nullptr;
  QToolButton* ButtonBoardCouponPlace = nullptr;
  QPushButton* ButtonBoardCouponRemove = nullptr;
  int fZLayerCount = 2;

  // Opens a coupon product into a board of its own (the server by default); tests give theirs.
  std::function<std::unique_ptr<class TQelBoard>(const QString& prodNr)> OpenCouponProduct;
  // The compact build description of the product's first build-up, for the registration coupon
  // (the window's product by default).
  std::function<QString()> ProductBuildup;
  // How the annotation field size is asked (the dialog by default); tests give theirs. Returns
  // false when cancelled.
  std::function<bool(TQelPoint& size)> AskAnnotFieldSize;
  // Asks name, article and description before the masks are published as a new product; false
  // when the user cancels. The product-identification dialog by default.
  std::function<bool(QString& name, QString& art, QString& descr)> AskPublishIdentity;
  // The backend of the mask update (the server by default); tests give theirs.
  struct MaskBackend {
    std::function<QByteArray(const QString& prodNr)> GetProductFile;
    std::function<void(const QString& prodNr, const QString& entry, const QByteArray& data)> AddFile;
    std::function<void(const QString& prodNr, const QString& nvps)> UpdateProduct;
    std::function<QString()> UserLine;  // " by <user> (<account>), <company>"
    std::function<class TtrnProduct*()> Product;  // the record to update (the window's by default)
  } MaskServer;
};
