#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QPushButton;
class TfraStackSelector;
class TfraStackViewer;

// "Product layer buildup": the stack-up of a board product chosen from the standard builds, the
// company's builds or a custom build; the viewer shows what the selector last reported.
class TdlgSelectStackup final : public QDialog {
  Q_OBJECT
public:
  // The chosen stack-up ID, -1 on Cancel; CBD and Descr get the viewer's build text and title
  // whatever the button. A negative lay lets the user change the layer count (-lay layers).
  static int32_t ChooseStackup(int32_t lay, QString& Descr, QString& CBD, bool agent, int32_t BrvCo, const QString& depths);
  // "<id>=<title>" on OK, "-1" on Cancel; CBD gets the viewer's build text.
  static QString ChooseFreeStackup(int32_t lay, QString& CBD, bool agent);
  static int32_t LoadStackup(int32_t id, QString& Descr, QString& CBD, int32_t BrvCo, const QString& depths);
  static void ShowStackup(int32_t stackupid);
  static QString StackupName(int32_t Stackupid);
  // Fills an empty combo box whose items carry integer tags (Qt::UserRole) with drill sizes.
  static void LoadTaggedCombo(QComboBox* cmb);

  // Tests and screenshots drive the dialog between set-up and the modal run (nothing set: exec).
  using Runner = std::function<int(TdlgSelectStackup& dlg)>;
  static Runner SetRunnerForTesting(Runner runner);

  explicit TdlgSelectStackup(QWidget* parent = nullptr);
  ~TdlgSelectStackup() override;

  // Layer box item index <-> copper layer count.
  static int32_t LayersOfIndex(int32_t index);
  static int32_t IndexOfLayers(int32_t layers);

  void BuildHandler(const QString& Descr, const QString& Build, int32_t ID);
  void cmbLayerChange();
  // The closing questions; false keeps the dialog open.
  bool CanClose();
  int32_t StackupID() const { return FStackupID; }
  const QString& ProdDrills() const { return fProdDrills; }

  TfraStackSelector* FStackChoose;
  TfraStackViewer* FStackVwr;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QComboBox* cmbLayer;

protected:
  void showEvent(QShowEvent* event) override;
  void done(int r) override;

private:
  int run();
  void formShow();

  int32_t FStackupID = 0;
  QString fProdDrills;
  int32_t fPreselected = 0;  // a standard build chosen before the dialog shows
  QString fPreselectedTitle;
  bool fClosingWithOk = false;
  bool fShown = false;
};
