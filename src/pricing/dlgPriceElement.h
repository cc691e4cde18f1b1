#pragma once

#include "pricing/trnPriceSegments.h"

#include <QComboBox>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QLineSeries;
class QMenu;
class QPushButton;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QChartView;
class TtrnPriceCategory;
class TtrnPriceElement;

// The select value that stands for a selector's else slot wherever a slot is passed; it can
// therefore never be a key.
constexpr int32_t kElseMarker = -179321;

// The value list of a parameter for the check-list editor and the selector's choices: lines of
// "id=text"; empty for parameters without one.
QStringList priceValueList(int32_t paramID);
// The choices a selector on this parameter offers: "value: text" lines; empty for a typed value.
QStringList selectorChoices(int32_t paramID);

// Fills menu with the tree of price parameters; choosing an item calls chosen with its ID.
void buildPriceParamMenu(QMenu& menu, const std::function<void(int32_t)>& chosen);

// A drop-down of checkable "id=text" items; shows the checked items as "[a,b]".
class CheckListCombo final : public QComboBox {
  Q_OBJECT
public:
  explicit CheckListCombo(QWidget* parent = nullptr);
  void setItems(const QStringList& idTextLines);
  // The ids of the checked items in item order, comma-separated.
  QString listText() const;
  // Checks exactly the items whose id occurs in the comma text.
  void setListText(const QString& text);
  QString displayText() const;
  void setItemChecked(int index, bool checked);
  bool isItemChecked(int index) const;
  void showPopup() override;

signals:
  void checksChanged();

protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The price element editor: shows or edits a constraint, constant or curve, and edits a
// selector in place with the commands of its panel.
class TdlgPriceElement final : public QDialog {
  Q_OBJECT
public:
  // Edits el; true when it closed with OK (the fields written back into el) or, for a selector,
  // when anything was changed. OKEnabled: OK may be pressed at once (a fresh duplicate).
  static bool Edit(TtrnPriceElement& el, bool OKEnabled);
  // Shows el read-only; nothing is written back.
  static void View(TtrnPriceElement& el);
  // Asks for a select value of el: true with value (a key, or kElseMarker when AllowElse), false
  // when the user cancels. A value that already is a key of el is refused and asked again.
  static bool QuerySelectorValue(const TtrnPriceCategory& el,
                                 bool AllowElse,
                                 int32_t& value,
                                 const QString& title);

  explicit TdlgPriceElement(QWidget* parent = nullptr);
  ~TdlgPriceElement() override;

  void LoadElement(TtrnPriceElement* el);
  void SetReadOnly();
  // The close checks of an OK; false (after an error box) keeps the dialog open.
  bool CloseChecksPass();
  void WriteBack();
  bool IsSelector() const;
  bool IsMakerShare() const;
  const TtrnPriceSegments& PendingCurve() const { return FCurve; }
  void EditCurve();
  // Opens the parameter menu for a field, as its ">" button does.
  void OpenParamMenu(QLineEdit* field);
  // Sets a parameter field as choosing a menu item does.
  void ChooseParam(QLineEdit* field, int32_t id);
  QMenu* ParamMenu() const { return pop; }

  // Selector commands; onElse: the menu was opened on the else field, else on the tree's
  // focused row. kind: 0 constraint, 1 constant, 2 curve, 3 selector.
  void SelectorSave();
  void SelectorAdd(int kind, bool onElse);
  void SelectorAddDuplicate(bool onElse);
  void SelectorView(bool onElse);
  void SelectorEdit(bool onElse);
  void SelectorExtractAndReplace(bool onElse, int32_t innerSlot);
  void SelectorConvertTo(int kind, bool onElse);
  void SelectorChangeValue(bool onElse);
  void SelectorDelete(bool onElse);
  // Enables the context menu's items for a menu opened on the tree or the else field.
  void PrepareSelectorMenu(bool onElse);
  QTreeWidgetItem* rowOfKey(int32_t key) const;

  // Controls, named as the form names them.
  QGroupBox* pnlConstraint = nullptr;
  QLabel* imgConstraint = nullptr;
  QLabel* lblParam = nullptr;
  QLineEdit* edtParam = nullptr;
  QToolButton* btnParam = nullptr;
  QLabel* lblMode = nullptr;
  QComboBox* cmbMode = nullptr;
  QWidget* rowMinMax = nullptr;
  QLabel* lblMin = nullptr;
  QLineEdit* edtMin = nullptr;
  QLabel* lblMax = nullptr;
  QLineEdit* edtMax = nullptr;
  QLabel* lblList = nullptr;
  QLineEdit* edtList = nullptr;
  CheckListCombo* chkList = nullptr;

  QGroupBox* pnlConstant = nullptr;
  QLabel* lblApplyMode = nullptr;
  QComboBox* cmbApplyMode = nullptr;
  QLabel* lblApply = nullptr;
  QLineEdit* edtApply = nullptr;
  QToolButton* btnApply = nullptr;
  QLabel* lblApplyMethod = nullptr;
  QComboBox* cmbApplyMethod = nullptr;
  QLabel* lblMultiply = nullptr;
  QLineEdit* edtMultiply = nullptr;
  QToolButton* btnMultiply = nullptr;
  QLabel* lblConstant = nullptr;
  QLineEdit* edtConstant = nullptr;
  QTableWidget* grdCurve = nullptr;
  QPushButton* btnEditCurve = nullptr;
  QLabel* lblModified = nullptr;

  QGroupBox* pnlChart = nullptr;
  QChartView* cht = nullptr;
  QLineSeries* serCurve = nullptr;

  QGroupBox* pnlSelector = nullptr;
  QLabel* imgSelector = nullptr;
  QLabel* lblSelect = nullptr;
  QLineEdit* edtSelect = nullptr;
  QToolButton* btnSelect = nullptr;
  QLabel* lblSelMode = nullptr;
  QComboBox* cmbSelect = nullptr;
  QWidget* rowSMinMax = nullptr;
  QLabel* lblSMin = nullptr;
  QLineEdit* edtSMin = nullptr;
  QLabel* lblSMax = nullptr;
  QLineEdit* edtSMax = nullptr;
  QPushButton* btnSave = nullptr;
  QTreeWidget* elt = nullptr;
  QLabel* lblElse = nullptr;
  QLineEdit* edtElse = nullptr;
  QMenu* popCategory = nullptr;
  QAction* actView = nullptr;
  QAction* actEdit = nullptr;
  QMenu* mnuAdd = nullptr;
  QAction* actAddConstraint = nullptr;
  QAction* actAddConstant = nullptr;
  QAction* actAddCurve = nullptr;
  QAction* actAddSelector = nullptr;
  QAction* actAddDuplicate = nullptr;
  QMenu* mnuExtract = nullptr;
  QMenu* mnuConvert = nullptr;
  QAction* actConvConstraint = nullptr;
  QAction* actConvConstant = nullptr;
  QAction* actConvCurve = nullptr;
  QAction* actConvSelector = nullptr;
  QAction* actChangeValue = nullptr;
  QAction* actDelete = nullptr;

  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  // Whether a label shows in the highlight colour.
  static bool isHighlighted(const QLabel* label);
  static bool isHighlighted(const QTreeWidgetItem* row);

public slots:
  void done(int r) override;

private:
  void buildControls();
  void buildSelectorPanel();
  void buildParamMenu();
  void loadConstraintPart(TtrnPriceElement& el);
  void loadSelector(TtrnPriceCategory& sel);
  void applyVisibility(QLabel* changed);
  void applySelectorVisibility();
  void showCurve();
  void setMethodTexts(bool curve);
  void setCurveModeItem(bool present);
  void fieldEdited(QLabel* label);
  void highlight(QLabel* label, bool on);
  void fitToPanels();
  void setParamField(QLineEdit* field, int32_t id);
  int32_t tagOf(const QLineEdit* field) const;
  TtrnPriceCategory* selector() const;
  TtrnPriceElement* currentElement(bool onElse, int32_t* key = nullptr) const;
  void replaceCurrent(bool onElse, std::unique_ptr<TtrnPriceElement> element);
  void refreshRow(QTreeWidgetItem* row, int32_t key, const TtrnPriceElement& e, bool decimalKey);
  QTreeWidgetItem* addRow(int32_t key, const TtrnPriceElement& e);
  void showElse(bool highlighted);
  void elseAddedMovesMode();
  void changed();

  TtrnPriceElement* FElement = nullptr;  // the caller's element; not owned
  TtrnPriceSegments FCurve;
  bool FLoading = false;
  bool fFilling = false;  // fields set by loading, not edited by the user
  bool fReadOnly = false;
  int fCloseResult = QDialog::Rejected;  // what "Close" reports for a selector
  QLineEdit* fMenuField = nullptr;       // the field whose ">" opened the parameter menu
  QMenu* pop = nullptr;
};
