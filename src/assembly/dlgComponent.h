#pragma once

#include "assembly/Octopart.h"
#include "board/QelFeComponent.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

enum TOctopartMode : uint8_t { omSearch, omSupplier, omPrice };

// The modal result of the button that takes the part and continues with the next component.
inline constexpr int mrContinue = 11;

// A component's BOM data, handed to the part search and back.
struct TSearchCompRec {
  QString Original;
  QString Size;
  TQelCompStyleEnum Style = csUndef;
  QString Value, ManufName, ManufPN, UID, PkgName, PkgDescr;
  QStringList Suppliers;  // supplier=stock number
  QStringList Alts;       // manufacturer=part number
};

// "Component search": looks a component up in the component-search service and returns the
// chosen part, its alternates and supplier stock numbers.
class TdlgComponent final : public QDialog {
  Q_OBJECT
public:
  // mrOk, mrContinue or mrCancel; on the first two c is replaced by the dialog's result.
  static int Execute(TSearchCompRec& c, TOctopartMode m, int32_t ProdID);

  explicit TdlgComponent(QWidget* parent = nullptr);

  TSearchCompRec Comp() const;
  void SetComp(const TSearchCompRec& c);
  TOctopartMode Mode() const { return FMode; }
  void SetMode(TOctopartMode m);
  int32_t ProductID() const { return fProductID; }
  void SetProductID(int32_t id) { fProductID = id; }

  // The "Search" button; and the tree filled from an answer.
  void Search();
  void FillTree(const TOctoPartResultSet& set);
  void ChoosePart(QTreeWidgetItem* row);  // ticks a part row's own box
  QString SearchText() const;

  // For tests and the screenshot tool: the controls.
  QTreeWidget* tree() const { return fTree; }
  QTableWidget* suppliersGrid() const { return fGridSupp; }
  QTableWidget* alternatesGrid() const { return fGridAlts; }
  QLabel* hitLabel() const { return fLblHits; }
  QLabel* selectedMpnLabel() const { return fLblSelMPN; }
  QLabel* uidIcon() const { return fImgUID; }
  QLineEdit* mpnEdit() const { return fEdtMPN; }
  QCheckBox* searchBox(int index) const {
    return fChecks[index];
  }  // class, value, manuf, part #, package, text
  QSpinBox* limitSpin() const { return fSpnLimit; }
  QPushButton* okButton() const { return fBtnOK; }
  QPushButton* continueButton() const { return fBtnContinue; }
  void addOfferToSuppliers(QTreeWidgetItem* row);
  void deleteSupplierRow(int row);

protected:
  void showEvent(QShowEvent* event) override;

private:
  void itemChanged(QTreeWidgetItem* item, int column);
  void altToggled(QTreeWidgetItem* row, bool ticked);
  void treeMenu(const QPoint& pos);
  void gridEdited(QTableWidget* grid);
  void closeWith(int result);
  void openWebPage(const QString& url);
  QTreeWidgetItem* chosenRow() const;

  TOctopartMode FMode = omSupplier;
  int FMouseRow = -1;
  int32_t fProductID = 0;
  bool fFilling = false;

  QComboBox* fCmbClass;
  QLineEdit *fEdtValue, *fEdtManuf, *fEdtMPN, *fEdtPkgName, *fEdtPkgDescr, *fEdtText;
  QPlainTextEdit* fMemoOriginal;
  QLabel* fLblSize;
  QCheckBox* fChecks[6];
  QSpinBox *fSpnLimit, *fSpnOffset;
  QLabel *fLblSelMPN, *fLblSelManuf, *fImgUID, *fLblHits;
  QTreeWidget* fTree;
  QWidget* fPnlSuppliers;
  QTableWidget *fGridSupp, *fGridAlts;
  QPushButton *fBtnOK, *fBtnContinue;
};

// The class combo's entries and the classes they stand for; shared by the component editor.
QString CompStyleCaption(TQelCompStyleEnum style);
// Grid rows from Name=Value lines and back: one row per line plus one empty row; rows whose
// two trimmed cells are both empty (bothRequired false) or either empty (true) are left out.
void FillPairGrid(QTableWidget& grid, const QStringList& lines);
QStringList PairGridLines(const QTableWidget& grid, bool bothRequired);
// Adds an empty row when the last one holds something.
void KeepEmptyLastRow(QTableWidget& grid);
