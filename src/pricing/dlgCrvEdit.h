#pragma once

#include "pricing/trnPriceSegments.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TtrnPriceCurve;
class TtrnPriceElement;
class PriceChartView;

class QLineSeries;
class QScatterSeries;

// One curve element of the price lists in memory, as a row of the curve editor's reference list.
class TRefCurve {
public:
  TRefCurve(int32_t AListNo,
            const QString& AListName,
            const QString& ASection,
            const TtrnPriceCurve& APrice,
            const QString& Prefix);

  int32_t ApplyID() const { return fApplyID; }
  void SetApplyID(int32_t v) { fApplyID = v; }
  int32_t ApplyMode() const { return fApplyMode; }
  void SetApplyMode(int32_t v) { fApplyMode = v; }
  const TtrnPriceSegments& Curve() const { return fCurve; }
  void SetCurve(const TtrnPriceSegments& v) { fCurve = v; }
  const QString& ListName() const { return fListName; }
  void SetListName(const QString& v) { fListName = v; }
  int32_t ListNo() const { return fListNo; }
  void SetListNo(int32_t v) { fListNo = v; }
  int32_t Method() const { return fMethod; }
  void SetMethod(int32_t v) { fMethod = v; }
  int32_t Mode() const { return fMode; }
  void SetMode(int32_t v) { fMode = v; }
  int32_t MultID() const { return fMultID; }
  void SetMultID(int32_t v) { fMultID = v; }
  int32_t ParamID() const { return fParamID; }
  void SetParamID(int32_t v) { fParamID = v; }
  const QString& Section() const { return fSection; }
  void SetSection(const QString& v) { fSection = v; }
  const QString& Style() const { return fStyle; }
  void SetStyle(const QString& v) { fStyle = v; }
  // "<list number>: <list name>".
  QString List() const;

private:
  int32_t fApplyID = 0;
  int32_t fApplyMode = 0;
  TtrnPriceSegments fCurve;
  QString fListName;
  int32_t fListNo = 0;
  int32_t fMethod = 0;
  int32_t fMode = 0;
  int32_t fMultID = 0;
  int32_t fParamID = 0;
  QString fSection;
  QString fStyle;
};

// The price curve editor: edits a copy of one curve element's curve against a reference curve and
// target points; the element gets the new curve only when the dialog closes with OK.
class TdlgCrvEdit final : public QDialog {
  Q_OBJECT
public:
  // True, with crv's curve replaced, when the user closes with OK; crv is untouched otherwise.
  static bool Execute(TtrnPriceCurve& crv);

  explicit TdlgCrvEdit(QWidget* parent = nullptr);
  ~TdlgCrvEdit() override;

  void SetPriceElement(TtrnPriceCurve* crv);
  TtrnPriceCurve* PriceElement() const { return fPriceElement; }
  const TtrnPriceSegments& NewCurve() const { return fNewCurve; }
  const TtrnPriceSegments& RefCurve() const { return fRefCurve; }
  bool IsModified() const;

  // The commands of the two context menus; tests and the menus call the same members.
  void RestoreOriginalCurve();
  void CopyReferenceCurve();
  void AddSegment();
  void DeleteSegment();
  void PasteTargets();
  void LoadTargetsFromCurve(bool reference);
  void InsertTargetRow();
  void DeleteTargetRow();
  void ClearTargets();
  // 0 stair step, 1 point to point, 2 linear best fit, 3 exponential best fit.
  void AddFromTargets(int construction);
  void OpenUserManual();
  // A click on the chart at a pixel of the chart view, as the mouse gives it.
  void ChartClicked(const QPoint& pixel, Qt::KeyboardModifiers modifiers);
  TtrnPriceTargets CollectTargets() const;
  void DrawChart();
  void BuildReferenceList();
  void ApplyFilter();
  // Where "User Manual" looks: beside the executable, named after it.
  static QString userManualPath();

  // Controls, named as the form names them.
  QTreeWidget* eltCurves = nullptr;
  QWidget* pnlReference = nullptr;
  QCheckBox* chkParameter = nullptr;
  QCheckBox* chkMode = nullptr;
  QCheckBox* chkApplyMode = nullptr;
  QCheckBox* chkApplyParam = nullptr;
  QCheckBox* chkMultiply = nullptr;
  QCheckBox* chkMethod = nullptr;
  QRadioButton* rbOrigCurve = nullptr;
  QRadioButton* rbCurveList = nullptr;
  QLabel* lblModified = nullptr;
  QTableWidget* grdNew = nullptr;
  QLineEdit* edtDefNew = nullptr;
  QTableWidget* grdRef = nullptr;
  QLineEdit* edtDefRef = nullptr;
  QLineEdit* edtConstraintParam = nullptr;
  QLineEdit* edtConstraintMode = nullptr;
  QLineEdit* edtApplyParam = nullptr;
  QLineEdit* edtApplyMode = nullptr;
  QLineEdit* edtMethod = nullptr;
  QLineEdit* edtMultiply = nullptr;
  PriceChartView* cht = nullptr;
  QLineSeries* serSegments[16] = {};
  QLineSeries* serNew = nullptr;
  QLineSeries* serRef = nullptr;
  QScatterSeries* serTargets = nullptr;
  QTableWidget* grdTargets = nullptr;
  QRadioButton* rbPanZoom = nullptr;
  QRadioButton* rbPlaceTarget = nullptr;
  QSpinBox* spinMin = nullptr;
  QSpinBox* spinMax = nullptr;
  QCheckBox* chkShowSegments = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;
  QPushButton* btnManual = nullptr;
  QMenu* popSeg = nullptr;
  QAction* actRestore = nullptr;
  QAction* actCopyRef = nullptr;
  QAction* actAddSegment = nullptr;
  QAction* actDeleteSegment = nullptr;
  QMenu* popTarget = nullptr;
  QAction* actPaste = nullptr;
  QAction* actLoadRef = nullptr;
  QAction* actLoadNew = nullptr;
  QAction* actInsertRow = nullptr;
  QAction* actDeleteRow = nullptr;
  QAction* actClearAll = nullptr;
  QAction* actStairstep = nullptr;
  QAction* actP2P = nullptr;
  QAction* actLinFit = nullptr;
  QAction* actExpFit = nullptr;

  float fmin = 0;
  float fmax = 0;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildControls();
  void buildMenus();
  void setModified();
  void clearModified();
  void fillSegmentGrid(QTableWidget& grid, QLineEdit& def, const TtrnPriceSegments& crv);
  void segmentCellChanged(int row, int column);
  void defaultValueEdited();
  void drawTargets();
  void sortTargets();
  void chooseReference();
  void updateSegmentMenu();
  void updateTargetMenu();
  void ensureTargetRows(int dataRows);

  TtrnPriceSegments fNewCurve;
  TtrnPriceSegments fRefCurve;
  bool fPasting = false;
  bool fFilling = false;        // grids and fields being filled by the program, not edited
  bool fTypingDefault = false;  // the default value is being typed
  TtrnPriceCurve* fPriceElement = nullptr;  // the caller's element; not owned
  QWidget* fBottomBar = nullptr;
};
