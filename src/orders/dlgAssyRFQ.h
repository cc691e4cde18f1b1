#pragma once

#include "orders/AssyRfq.h"

#include <QDate>
#include <QDialog>

#include <array>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPalette;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TdmBrowserZIV;
class TtrnProduct;

// "Request quotation for assembly of product <n>": the participating assembly (ZIV) providers of
// the user's region, quantities and delivery dates, the contact who gets the answer, how parts
// and boards are sourced, each group marked with a green tick or a red cross, the text of the
// request and what it implies; "Submit RFQ" sends it to the chosen providers.
class TdlgAssyRFQ final : public QDialog {
  Q_OBJECT
public:
  // Shows the dialog for the product; true once it has closed.
  static bool Execute(TtrnProduct* product, int32_t fiducials, const QString& contact);

  TdlgAssyRFQ(TtrnProduct* product, int32_t fiducials, TdmBrowserZIV& browser, const QDate& today, QWidget* parent = nullptr);
  ~TdlgAssyRFQ() override;

  // The picture before a provider's flag: an empty ring without a partnership, a disc for a
  // partner, with a sheet on it once the product is shared with the partner.
  static constexpr int kPartnerPictureSize = 16;
  static QPixmap PartnerPicture(int partner, const QPalette& palette);

  void SetProd(TtrnProduct* product);
  void SetContact(const QString& contact);

  void FormShow();  // loads the providers once; showing the dialog calls it
  bool btnOKClick();
  void Validate();
  void mnuRFQAllClick();
  void mnuRFQPartnerClick();
  void mnuRFQSelectedClick();
  void mnuRFQNoneClick();
  void eltZIVDblClick(QTreeWidgetItem* item);

  const TAssyRfqInput& Input() const { return fInput; }
  QTreeWidget* eltZIV() const { return fTree; }
  QLabel* mark(int group) const { return fMarks[size_t(group)]; }      // 0 providers, 1 sharing, 2 quantity, 3 contact
  QLabel* errorLabel(int group) const { return fErrors[size_t(group)]; }
  QCheckBox* chkPartner() const { return fConfirmPartner; }
  QCheckBox* chkShare() const { return fConfirmShare; }
  QSpinBox* spinQty(int i) const { return fQty[size_t(i)]; }
  QDateEdit* dateDeliver(int i) const { return fDates[size_t(i)]; }
  QLineEdit* edtName() const { return fName; }
  QLineEdit* edtMail() const { return fMail; }
  QPlainTextEdit* memRfq() const { return fRfqText; }
  QPlainTextEdit* memActions() const { return fActions; }
  QWidget* pnlRfqText() const { return fRfqPanel; }
  QPushButton* btnOK() const { return fOK; }
  QLabel* lblTotal() const { return fTotal; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void LoadSuppliers();
  void SetMark(int group, const TAssyRfqGroup& result);
  void readInputs();
  void syncChecks();

  TtrnProduct* fProd = nullptr;  // the caller's
  int32_t fFiducials = 0;
  TdmBrowserZIV& fBrowser;  // the session's or the test's
  TAssyRfqInput fInput;
  bool fShown = false;
  bool fSyncing = false;

  QTreeWidget* fTree;
  std::array<QLabel*, 4> fMarks{};
  std::array<QLabel*, 4> fErrors{};
  QLabel* fSelected;
  QLabel* fPartnerships;
  QLabel* fShares;
  QCheckBox* fConfirmPartner;
  QCheckBox* fConfirmShare;
  std::array<QSpinBox*, 3> fQty{};
  std::array<QDateEdit*, 3> fDates{};
  QLabel* fPanelNote;
  QLineEdit* fName;
  QLineEdit* fMail;
  std::array<QLabel*, 6> fCounts{};
  QLabel* fTotal;
  QPlainTextEdit* fAddl;
  QRadioButton* fBuyParts;
  QRadioButton* fBuyPCBs;
  QPlainTextEdit* fRfqText;
  QPlainTextEdit* fActions;
  QWidget* fRfqPanel;
  QPushButton* fOK;
};
