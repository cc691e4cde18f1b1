// PDF documents from the command line: a framed drawing sheet from a title list, and a
// quotation or an order confirmation from an application server.
#include "Commands.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "drawings/PDFCore.h"
#include "platform/Dataset.h"
#include "platform/Exception.h"
#include "pricing/trnBusDoc.h"
#include "pricing/trnOrderConfDoc.h"
#include "pricing/trnQuoteDoc.h"
#include "product/ProductBackend.h"
#include "product/trnProduct.h"

#include <QFile>
#include <QTextStream>

namespace document_commands {

// A short write counts as a failure like a failed open. Both throw, and runQeltool turns that into
// a message and exit code 1.
void writeFile(const QString& name, const QByteArray& data) {
  QFile f(name);
  if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
    throw EFileError(QStringLiteral("Cannot write %1").arg(name));
}

constexpr const char* kFrameUsage =
    "Usage: qeltool frame [--sheet A4|A5|A3|A2|A1|A0|Letter|Legal] [--landscape] TITLES.txt OUT.pdf\n"
    "  TITLES.txt: the title list, one name=value line per field\n";

int frame(const QStringList& args, QTextStream&, QTextStream& err) {
  // The position in this list is cast to TPdfPageSize below, so the names must stay in the order
  // of that enumeration.
  static const QStringList sheets{QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("A3"),
                                  QStringLiteral("A2"), QStringLiteral("A1"), QStringLiteral("A0"),
                                  QStringLiteral("Letter"), QStringLiteral("Legal")};
  // Index 0 is A4, the size used when no --sheet is given.
  int sheet = 0;
  bool landscape = false;
  QStringList files;
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--sheet") && i + 1 < args.size()) {
      // The search is case-sensitive and gives -1 for an unknown name, so "a4" ends in the usage
      // text.
      sheet = int(sheets.indexOf(args.at(++i)));
      if (sheet < 0) {
        err << kFrameUsage;
        return kExitUsage;
      }
    } else if (args.at(i) == QLatin1String("--landscape")) {
      landscape = true;
    } else {
      files << args.at(i);
    }
  }
  // Everything that was not taken as an option is in files, so a mistyped option also raises the
  // count and is caught here.
  if (files.size() != 2) {
    err << kFrameUsage;
    return kExitUsage;
  }
  QFile in(files.at(0));
  if (!in.open(QIODevice::ReadOnly)) throw EFileError(QStringLiteral("Cannot read %1").arg(files.at(0)));
  // Accepts Windows and Unix line ends alike. The empty strings from blank lines and from the
  // final line break are removed next, so they do not count as titles.
  QStringList titles = QString::fromUtf8(in.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n")));
  titles.removeAll(QString());
  TPdfDoc doc;
  // The page comes first, since the frame is drawn on it.
  doc.AddPage(TPdfPageSize(sheet), landscape);
  doc.DrawingFrame(&titles);
  doc.AddMetadata(titles);
  writeFile(files.at(1), doc.ToStream());
  return 0;
}

// The server's address and the user from the options; the password from QEL_PASSWORD, so that
// it never shows in the process list.
struct Login {
  QString url, user;
  QStringList rest;
};

// Options may stand before, between or after the two other arguments, which are kept in their
// order: the document number, then the output file.
bool parseLogin(const QStringList& args, Login& login) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    if (args.at(i) == QLatin1String("--server") && i + 1 < args.size())
      login.url = args.at(++i);
    else if (args.at(i) == QLatin1String("--user") && i + 1 < args.size())
      login.user = args.at(++i);
    else
      login.rest << args.at(i);
  }
  // Callers index rest at 0 and 1 without a check and rely on the exact count tested here. A
  // missing password is not noticed at this point.
  return !login.url.isEmpty() && !login.user.isEmpty() && login.rest.size() == 2;
}

// The address has to be set before the login that uses it. The caller must keep the returned
// object alive as long as the browser and services built on it.
std::unique_ptr<TdmAccessZIV> connect(const Login& login) {
  auto access = std::make_unique<TdmAccessZIV>();
  access->SetServerUrl(login.url);
  access->Login(login.user, qEnvironmentVariable("QEL_PASSWORD"));
  return access;
}

constexpr const char* kQuoteUsage =
    "Usage: qeltool quote --server URL --user NAME QUOTENUMBER OUT.pdf   (password in QEL_PASSWORD)\n";

int quote(const QStringList& args, QTextStream&, QTextStream& err) {
  Login login;
  if (!parseLogin(args, login)) {
    err << kQuoteUsage;
    return kExitUsage;
  }
  auto access = connect(login);
  TdmBrowserZIV browser(*access);
  TdmOfficeZIV office(*access);
  ZivProductBackend backend(browser, office);
  // The backend is installed for the whole process before the product is constructed from its ID,
  // and the previous one is remembered.
  ProductBackend* previous = setProductBackend(&backend);
  // Puts the previous backend back on every way out, exceptions included. As it is declared after
  // backend it is destroyed before it, so the global pointer never refers to a dead object.
  struct Restore {
    ProductBackend* p;
    ~Restore() { setProductBackend(p); }
  } restore{previous};
  MemTable* stored = browser.GetQuotation(login.rest.at(0));
  // An unknown number shows as a table without records, not as an error of the call, so it is
  // turned into one here.
  if (stored->RecordCount() == 0) throw Exception(QStringLiteral("No quotation %1").arg(login.rest.at(0)));
  stored->First();
  // A result without the ProductID column gives product ID 0 instead of a failed field lookup.
  const int32_t productId = stored->HasField(QStringLiteral("ProductID"))
                                ? stored->FieldByName(QStringLiteral("ProductID")).AsInteger()
                                : 0;
  TtrnProduct prod(productId);
  TQuoteRec q;
  q.Create(*stored, &prod);
  TBackendBusDocServices services(*access, browser);
  writeFile(login.rest.at(1), CreateQuotePdf(q, services));
  return 0;
}

constexpr const char* kOrderUsage =
    "Usage: qeltool orderconf --server URL --user NAME ORDERNUMBER OUT.pdf   (password in "
    "QEL_PASSWORD)\n";

// The server's ID of the order of that number (the number the confirmation and the order history
// show), found through the company's order history and the order history of the order's product;
// 0 when the company has no such order.
int32_t orderIdOf(TdmBrowserZIV& browser, int32_t orderNumber) {
  // Two lookups are needed: the company's history leads from the order number to a product number,
  // and that product's own history holds the order's ID.
  MemTable& orders = *browser.GetMyOrderHistory();
  QString productNumber;
  // The loop stops at the first order of that number that has a product number; a match with an
  // empty one is passed over.
  for (orders.First(); !orders.Eof() && productNumber.isEmpty(); orders.Next())
    if (orders.FieldByName(QStringLiteral("internordernumber")).AsInteger() == orderNumber)
      productNumber = orders.FieldByName(QStringLiteral("productnumber")).AsString();
  if (productNumber.isEmpty()) return 0;
  const int32_t productId = browser.GetProductId(productNumber);
  if (productId == 0) return 0;
  // Here the number is compared as text, so order 1234 matches "1234" but not "01234". The first
  // matching position decides.
  MemTable& positions = *browser.GetProdOrderHistory(productId);
  for (positions.First(); !positions.Eof(); positions.Next())
    if (positions.FieldByName(QStringLiteral("OrderNo")).AsString() == QString::number(orderNumber))
      return positions.FieldByName(QStringLiteral("OrderID")).AsInteger();
  return 0;
}

int orderconf(const QStringList& args, QTextStream&, QTextStream& err) {
  Login login;
  bool ok = false;
  // The order of the tests matters: parseLogin ensures that rest has an element 0. The comma
  // expression then calls toInt for its effect on ok alone, so a number that does not parse leads
  // to the usage text before any connection is made.
  if (!parseLogin(args, login) || (login.rest.at(0).toInt(&ok), !ok)) {
    err << kOrderUsage;
    return kExitUsage;
  }
  auto access = connect(login);
  TdmBrowserZIV browser(*access);
  const int32_t orderId = orderIdOf(browser, login.rest.at(0).toInt());
  // 0 stands for not found in orderIdOf, so it must not be passed on as an order ID.
  if (orderId == 0)
    throw Exception(
        QStringLiteral("No order %1 among the orders of your company").arg(login.rest.at(0)));
  TOrderConfRec conf;
  conf.Pages = browser.OrderConfirmation(orderId, false);
  // Checked before the PDF is made, so an empty confirmation leaves no output file behind.
  if (conf.Count() == 0) throw Exception(QStringLiteral("The order has no positions"));
  TBackendBusDocServices services(*access, browser);
  writeFile(login.rest.at(1), CreateOrderConfPdf(conf, services));
  return 0;
}

// The constants exist for their initialisers, which add the commands before main runs. Their order
// here does not affect the help, as registeredCommands sorts by name.
[[maybe_unused]] const bool registeredFrame =
    registerCommand({"frame", "a framed drawing sheet with its title block as PDF", &frame});
[[maybe_unused]] const bool registeredQuote =
    registerCommand({"quote", "a stored quotation of the server as PDF", &quote});
[[maybe_unused]] const bool registeredOrder =
    registerCommand({"orderconf", "an order confirmation of the server as PDF", &orderconf});

}  // namespace document_commands
