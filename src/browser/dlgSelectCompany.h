#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLineEdit;
class QListWidget;
class TdmBrowserZIV;

// "Select product owner": office users search the companies of a sales office by name.
class TdlgSelectCompany final : public QDialog {
  Q_OBJECT
public:
  // The chosen company's ID in the trading firm's register (0 when none was chosen), its name in
  // BrvCo. BrvCo's text on entry starts the search. The server calls go through browser, or the
  // session's module when none is given.
  static int32_t SelectBrvCo(int32_t oid, QString& BrvCo, TdmBrowserZIV* browser = nullptr);

  TdlgSelectCompany(int32_t oid, const QString& start, TdmBrowserZIV& browser, QWidget* parent);
  // Lists the companies whose name contains the text; an empty text lists none.
  void Search();
  int32_t SelectedID() const;
  QString SelectedName() const;

  QLineEdit* searchEdit() const { return fSearch; }
  QListWidget* resultList() const { return fList; }

private:
  int32_t fOffice;
  TdmBrowserZIV& fBrowser;  // the caller's or the session's
  QLineEdit* fSearch;
  QListWidget* fList;
};
