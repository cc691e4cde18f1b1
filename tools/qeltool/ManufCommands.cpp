#include "Commands.h"
#include "assembly/ManufAssemblyLists.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "manuf/Manuf.h"
#include "platform/Exception.h"
#include "platform/ZipSignature.h"
#include "product/ProductBackend.h"

#include <QBuffer>
#include <QFile>
#include <QTextStream>

namespace manuf_commands {

// The server's address and the user from the options; the password from QEL_PASSWORD, so that
// it never shows in the process list.
bool parseLogin(const QStringList& args, QString& url, QString& user, QStringList& rest) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--server") && i + 1 < args.size())
      url = args.at(++i);
    else if (args.at(i) == QLatin1String("--user") && i + 1 < args.size())
      user = args.at(++i);
    else
      rest << args.at(i);
  }
  return !url.isEmpty() && !user.isEmpty();
}

// A session on the server for the duration of one command, with the product model's backend.
struct Session {
  TdmAccessZIV access;
  std::unique_ptr<TdmBrowserZIV> browser;
  std::unique_ptr<TdmOfficeZIV> office;
  std::unique_ptr<ZivProductBackend> backend;
  ProductBackend* previous = nullptr;
  Session(const QString& url, const QString& user) {
    access.SetServerUrl(url);
    access.Login(user, qEnvironmentVariable("QEL_PASSWORD"));
    browser = std::make_unique<TdmBrowserZIV>(access);
    office = std::make_unique<TdmOfficeZIV>(access);
    backend = std::make_unique<ZivProductBackend>(*browser, *office);
    previous = setProductBackend(backend.get());
  }
  ~Session() { setProductBackend(previous); }
};

constexpr const char* kPackageUsage =
    "Usage: qeltool package --server URL --user NAME PRODNR manuf|cust|paste|cam|rfq|native OUT.zip"
    "   (password in QEL_PASSWORD)\n";

// Builds a manufacturing package of a product as the program's downloads do; refusals and the
// check boxes are printed on the error stream.
int package(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString url, user;
  QStringList rest;
  if (!parseLogin(args, url, user, rest) || rest.size() != 3) {
    err << kPackageUsage;
    return kExitUsage;
  }
  Session session(url, user);
  installManufAssemblyLists();
  const QString& nr = rest.at(0);
  const QString& target = rest.at(1);
  std::unique_ptr<QBuffer> ms;
  QString rpt, log;
  bool ok = false;
  if (target == QLatin1String("manuf") || target == QLatin1String("cust") || target == QLatin1String("native"))
    ok = TManuf::DownloadProd(nr, rpt, ms, true, target == QLatin1String("native"), target == QLatin1String("cust"));
  else if (target == QLatin1String("paste"))
    ok = TManuf::DownloadPaste(nr, ms, false);
  else if (target == QLatin1String("rfq"))
    ok = TManuf::DownloadRFQ(nr, 0, ms, true);
  else if (target == QLatin1String("cam")) {
    ms = TManuf::DownloadForCAM(nr, log, false, {});
    ok = ms != nullptr;
    out << log;
  } else {
    err << kPackageUsage;
    return kExitUsage;
  }
  if (!ok || !ms) return 1;
  QByteArray bytes = ms->data();
  // A product file is a zip archive under its own magic: a name that asks for a zip gets the zip.
  if (rest.at(2).endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) RestoreZipSignature(bytes);
  QFile f(rest.at(2));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
    err << "Cannot write " << rest.at(2) << '\n';
    return 1;
  }
  if (!rpt.isEmpty()) out << rpt << '\n';
  return 0;
}

constexpr const char* kCamCheckUsage =
    "Usage: qeltool camcheck --server URL --user NAME PRODNR   (password in QEL_PASSWORD)\n";

// The CAM pre-checks of a product, check-only, printed as the summary leaves them.
int camcheck(const QStringList& args, QTextStream& out, QTextStream& err) {
  QString url, user;
  QStringList rest;
  if (!parseLogin(args, url, user, rest) || rest.size() != 1) {
    err << kCamCheckUsage;
    return kExitUsage;
  }
  Session session(url, user);
  const QString log = TManuf::CheckCAMMessages(rest.at(0), {}, true);
  out << log;
  return log.contains(QStringLiteral("Error: ")) ? 1 : 0;
}

[[maybe_unused]] const bool registeredPackage = registerCommand(
    {"package", "build a manufacturing package of a product on the server", &package});
[[maybe_unused]] const bool registeredCamCheck =
    registerCommand({"camcheck", "run the CAM pre-checks of a product on the server", &camcheck});

}  // namespace manuf_commands
