#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TdmBrowserZIV;

// "Product Identification": the name, article and description of a panel about to be published,
// and, when its boards have an owner in common, whether that partner or the user's company owns
// it. Office users may pick another owner with "Select owner".
class TDlgPublish final : public QDialog {
  Q_OBJECT
public:
  // True when the user published. SelectorID: in, the user's sales office for office users (else
  // 0); out, the chosen company (office users). OwnerName: in, the common owner ("" when none);
  // out, the owner the user chose ("" for the user's own company). Name, Art and Descr come back
  // as edited, also on Cancel.
  static bool ShowDialog(QString& Name,
                         QString& Art,
                         int32_t& SelectorID,
                         QString& OwnerName,
                         QString& Descr,
                         TdmBrowserZIV& browser);
  // How the dialog is run (exec by default); tests install their own.
  using Runner = std::function<int(TDlgPublish&)>;
  static Runner setRunner(Runner runner);  // returns the previous one

  TDlgPublish(TdmBrowserZIV& browser, QWidget* parent);
  // True when no product of the user's company has this name, or the user wants a second one.
  bool CheckProductName();
  void btnSelectClick();
  void rbPublisherClick();

  QLineEdit* EditName = nullptr;
  QLineEdit* EditArt = nullptr;
  QLineEdit* EditDescr = nullptr;
  QGroupBox* grpOwner = nullptr;
  QRadioButton* rbPublisher = nullptr;
  QRadioButton* rbPartner = nullptr;
  QPushButton* btnSelect = nullptr;
  QPushButton* ButtonOK = nullptr;
  QPushButton* ButtonCancel = nullptr;
  int32_t SelectorTag = 0;    // btnSelect's tag: the selector ID given in
  int32_t PublisherTag = -1;  // rbPublisher's tag: the company chosen with "Select owner"

private:
  QStringList productNames() const;  // the products of the user's company

  TdmBrowserZIV& fBrowser;  // the caller's
};
