#pragma once

#include "product/TQProduct.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class TdmBrowserZIV;

// "Create product share" and its editing form: the partner (the company's partners whose status
// is OK), the alias, the scope and the expiry. OK stores the share on the server and closes only
// when the server took it; a refusal is shown and the dialog stays open.
class TdlgShareEdit final : public QDialog {
  Q_OBJECT
public:
  // A new share of share.ProdNr; on OK its new ID is in share.ID. The server calls go through
  // browser, or the session's module when none is given.
  static bool Add(TShareRec& share, TdmBrowserZIV* browser = nullptr);
  // An existing share (ID above 0); on OK the record holds what was stored.
  static bool Edit(TShareRec& share, TdmBrowserZIV* browser = nullptr);

  TdlgShareEdit(const TShareRec& share, bool adding, TdmBrowserZIV& browser, QWidget* parent);
  const TShareRec& Share() const { return fShare; }

  QComboBox* partnerBox() const { return fPartner; }
  QLineEdit* aliasEdit() const { return fAlias; }
  QComboBox* scopeBox() const { return fScope; }
  QCheckBox* expiresCheck() const { return fExpires; }
  QDateEdit* expireEdit() const { return fExpire; }

  void accept() override;

private:
  bool store();

  TShareRec fShare;
  bool fAdding;
  TdmBrowserZIV& fBrowser;  // the caller's or the session's
  QComboBox* fPartner;
  QLineEdit* fAlias;
  QComboBox* fScope;
  QCheckBox* fExpires;
  QDateEdit* fExpire;
};
