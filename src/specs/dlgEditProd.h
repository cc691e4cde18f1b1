#pragma once

// The product editing dialog other modules call: the specification container in a dialog with
// OK and Cancel.

#include <QDialog>

#include <functional>

class QDialogButtonBox;
class TfraProdSpec;
class TtrnProduct;

class TdlgEditProd final : public QDialog {
  Q_OBJECT
public:
  // mode 0: the product's identification, 1: its specification, 2: a variant of it, 3: its
  // specification with an off-the-shelf product's own price (the tariff code and the tree of
  // price elements). True on OK, when prod holds the edited product; on Cancel prod's text is as
  // it was.
  static bool ModifyProduct(TtrnProduct& prod, int mode);

  // Tests answer the dialog instead of a user: the runner gets the shown dialog and returns what
  // exec() would (it may click OK or Cancel itself).
  using Runner = std::function<int(TdlgEditProd& dlg)>;
  static Runner SetRunnerForTesting(Runner runner);

  TdlgEditProd(TtrnProduct& prod, int mode, QWidget* parent = nullptr);
  ~TdlgEditProd() override;

  // "Modify product identification of ", "Modify product specs of ", "Create variant of product ",
  // "Modify product price of ".
  static QString CaptionFor(int mode);

  TfraProdSpec* spec;
  QDialogButtonBox* buttons;

  void accept() override;

private:
  TtrnProduct& fProd;
};
