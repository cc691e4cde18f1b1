#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TdmAccessZIV;
class TdmBrowserZIV;
struct TZivTrnShareProduct;

// "Select product owner": the user's own company or one of its active partners, optionally
// sharing the partner's new product back to the user's company.
class TdlgSelectOwner final : public QDialog {
  Q_OBJECT
public:
  // The owner's company ID for a new product; 0 when the user has no partners (the caller takes
  // the user's own company); -2 when the user did not confirm. CompanyName is the chosen
  // partner's name, empty otherwise. Office users choose among their office's companies instead.
  // Uses the session's connection and module.
  static int32_t SelectProductOwner(const QString& ProductNr,
                                    const QString& ProductName,
                                    QString& CompanyName);
  // The same over a given connection and module.
  // deferredShare: as ProductOwnerSelection::Run.
  static int32_t SelectProductOwner(TdmAccessZIV& access,
                                    TdmBrowserZIV& browser,
                                    const QString& ProductNr,
                                    const QString& ProductName,
                                    QString& CompanyName,
                                    TZivTrnShareProduct* deferredShare = nullptr);

  // What OK hands over (owner ID text, owner name, share); false keeps the dialog open.
  using ConfirmHook =
      std::function<bool(const QString& ownerId, const QString& ownerName, bool share)>;
  TdlgSelectOwner(ConfirmHook confirm, QWidget* parent);

  // One item per "CID=Name" line: the name as text, the CID as tag.
  void LoadPartners(const QString& s);

  QRadioButton* rbCreator;
  QRadioButton* rbPartner;
  QTreeWidget* eltPartners;
  QCheckBox* chkShare;
  QPushButton* OKButton;
  QPushButton* btnCancel;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FormShow();
  void rbCreatorClick();
  void OKButtonClick();

  ConfirmHook fConfirm;
  QString fOwnerID = QStringLiteral("0");
  QString fOwnerName;
};
