#pragma once

#include "assembly/dlgComponent.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class TQelFeComponent;

// Shows and edits one assembly component; the mode decides which panels show and what can be
// changed, OK writes the editable fields back. Modes: 0 show a component, 1 edit its BOM data,
// 2 show an instance, 3 edit instance data, 4 mounting style, 5 height, 6 solder parameters.
class TfraComponent final : public QWidget {
  Q_OBJECT
public:
  explicit TfraComponent(QWidget* parent = nullptr);

  int Mode() const { return FMode; }
  void SetMode(int mode);
  TQelFeComponent* Comp() const { return FComp; }
  void SetComp(TQelFeComponent* comp);  // not owned
  void Clear();
  bool CanSearch() const { return FCanSearch; }
  void SetCanSearch(bool v) { FCanSearch = v; }
  bool LimitedSearch() const { return FLimit; }
  void SetLimitedSearch(bool v) { FLimit = v; }
  int32_t ProductID() const { return fProductID; }
  void SetProductID(int32_t id) { fProductID = id; }

  // What "Octopart search" runs; tests put a script in its place.
  std::function<int(TSearchCompRec&, TOctopartMode, int32_t)> SearchRunner =
      &TdlgComponent::Execute;

  // The buttons and the alternates commands, as the user reaches them.
  void OK();
  void Cancel();
  void OctopartSearch();
  void SelectAsPrimary(int row);
  void RemoveAlternate(int row);
  void AllowEquivalent(bool allow);
  QString KeptUID() const;

  // For tests and the screenshot tool.
  QLineEdit* mpnEdit() const { return fEdtMPN; }
  QLineEdit* manufEdit() const { return fEdtManuf; }
  QComboBox* mountingCombo() const { return fCmbMnt; }
  QComboBox* classCombo() const { return fCmbClass; }
  QTableWidget* alternatesGrid() const { return fGridAlts; }
  QTableWidget* suppliersGrid() const { return fGridSupp; }
  QCheckBox* equivalentBox() const { return fChkEquiv; }
  QDoubleSpinBox* heightSpin() const { return fSpnHeight; }
  QGroupBox* bomPanel() const { return fPnlBOM; }
  QGroupBox* instancePanel() const { return fPnlInst; }
  QGroupBox* designPanel() const { return fPnlDesign; }
  QLabel* locationLabel() const { return fLblLocation; }
  QDoubleSpinBox* rotationSpin() const { return fSpnRot; }
  QSpinBox* solderTimeSpin() const { return fSpnSldrTime; }
  QWidget* buttonPanel() const { return fPnlButtons; }
  QPushButton* searchButton() const { return fBtnSearch; }

signals:
  void OnEditDone(QObject* sender);
  void OnGetNextComp(QObject* sender);

private:
  void setPanelEditable(QWidget* panel, bool editable);
  void alternatesMenu(const QPoint& pos);
  void showDesignPanel();

  TQelFeComponent* FComp = nullptr;  // owned by its layer
  int FMode = 0;
  int FAltRow = -1;
  bool FCanSearch = false;
  bool FLimit = false;
  int32_t fProductID = 0;
  QString fShownMnt;  // the stored mounting text, kept when the user leaves the combo alone

  QGroupBox *fPnlInst, *fPnlBOM, *fPnlAsm, *fPnlDesign;
  QWidget* fPnlButtons;
  QLabel *fLblDes, *fLblLocation, *fLblSize;
  QDoubleSpinBox* fSpnRot;
  QCheckBox *fChkPnP, *fChkOkPnp, *fChkDNP, *fChkOkBom, *fChkEquiv;
  QPlainTextEdit* fMemoOriginal;
  QComboBox *fCmbClass, *fCmbMnt;
  QLineEdit *fEdtValue, *fEdtManuf, *fEdtMPN, *fEdtPkgName, *fEdtPkgDescr;
  QLineEdit *fEdtFootprint, *fEdtLibName, *fEdtLibDescr;
  QTableWidget *fGridSupp, *fGridAlts;
  QDoubleSpinBox *fSpnHeight, *fSpnSldrTemp;
  QSpinBox *fSpnSldrTime, *fSpnSldrPass;
  QPushButton *fBtnOK, *fBtnCancel, *fBtnSearch;
};

// The mounting combo's entry of a stored mounting text, and the text of an entry.
int MountingIndex(const QString& mnt);
QString MountingText(int index);
