#pragma once

#include "backend/ZivConnection.h"
#include "widgets/dlgLogin.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QBuffer;
class SecretStore;
class TdmAccessZIV;
class TdmBrowserZIV;
class TQelStepContainer;
class TQelStepItem;
class TtrnProduct;
class TZipStream;

// The panel editor's bridge to the session: it logs in for the panel editor, builds the product
// record of a panel from the products on it, and numbers, packs and uploads a panel or a board
// as a new product. Messages go through the platform's ShowMsg; the login window is injectable.
class TQelLogin {
public:
  // Shows the login window for the panel editor's application id; the default is TdlgLogin.
  using LoginDialog = std::function<TdlgLogin::Outcome(TdmAccessZIV&, TApplicationIdZiv)>;

  // With the "DEFAULT" board product; logs in when the connection has no session yet.
  TQelLogin(TdmAccessZIV& access,
            TdmBrowserZIV& browser,
            SecretStore* store = nullptr,
            LoginDialog dialog = {});
  ~TQelLogin();
  TQelLogin(const TQelLogin&) = delete;
  TQelLogin& operator=(const TQelLogin&) = delete;

  // Shows the login window (always when ForceDialog, else only without a session) until the
  // user is logged in or cancels. True when logged in (or working offline).
  bool Login(bool ForceDialog);

  // The panel's product record from the products on it: name, article and description of the
  // boards; type, style and build-up of the first; the panel's size and area, boards and products
  // on it, scoring and the smallest rules. A board that is no board product on the server is
  // reported (its number followed by " is not a board product") and ends it with false.
  bool PopulateProduct(TQelStepContainer& APanel);
  // The stored record of that product number; false (record unchanged) when there is none.
  bool PopulateProduct(TQelStepItem& AStep, const QString& AProdNr);

  // Numbers the record as a new product (sequence 5), names and tags the panel with it, writes
  // the panel's Gerber files with its documents into AZip and uploads it with the record and the
  // owner. The package is built on a worker while a progress window with Cancel shows; the
  // publish information (AReportHeader of the new number, asked once the panel carries it) heads
  // the report and replaces "PublishInfo.txt". Returns the new number; on any failure an error is
  // shown (naming the number already taken) and "" is returned, with the panel's name and tag as
  // they were; called off, "" is returned and nothing was sent.
  QString Publish(TQelStepContainer& APanel,
                  std::unique_ptr<QBuffer>& AZip,
                  const QString& AName,
                  const QString& AArt,
                  const QString& ADescr,
                  const std::function<QString(const QString& number)>& AReportHeader,
                  int32_t AOwnerID);
  // A single board (masks mode): the package starts from the product's files (AZipFiles, may be
  // null), the step's Gerber files replace the old ones, the user's company owns the product.
  QString Publish(TQelStepItem& AStep,
                  std::unique_ptr<QBuffer>& AZip,
                  const TZipStream* AZipFiles,
                  const QString& AName,
                  const QString& AArt,
                  const QString& ADescr);

  // The title lines of the stack-up drawing and the report: "STACKUPID=", "STACKUPNAME=",
  // "CBD=" (the build description) and "ACCESSID=" (the publishing user's account).
  QString StackupTitles() const;

  std::unique_ptr<TtrnProduct> FProduct;  // the bridge's record; never null
  bool FProductLoaded = false;
  // The server IDs of the products the record was built from: the upload's related products.
  QList<int32_t> FBoardIds;

private:
  // Writes the package of a copy of the step into the zip, headed by the publish information;
  // runs on a worker.
  using PackageBuild =
      std::function<void(TQelStepItem& copy, std::unique_ptr<QBuffer>& zip, const QString& header)>;
  // Builds the package into AZip (build, with the header made once the step carries its new name
  // and number), then uploads; the shared part of both Publish forms.
  QString publish(TQelStepItem& AStep,
                  const PackageBuild& build,
                  const std::function<QString(const QString& number)>& header,
                  std::unique_ptr<QBuffer>& AZip,
                  const QString& AName,
                  const QString& AArt,
                  const QString& ADescr,
                  int32_t AOwnerID,
                  const QString& AStackupTitles);

  TdmAccessZIV& fAccess;    // the session's connection; outlives the bridge
  TdmBrowserZIV& fBrowser;  // the session's module
  SecretStore* fStore;      // the program's; may be null
  LoginDialog fDialog;
};
