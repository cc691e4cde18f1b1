/*
 * Prices one product for a quantity and a number of days, and prints how each price list arrives
 * at its quote. The list file is loaded as a collection or wrapped as a single list, so one loop
 * serves both. In that loop, callbacks set on a list print its elements and steps while Evaluate
 * runs, and are cleared before the cheapest quote is taken over all lists.
 */
#include "Commands.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "pricing/trnPrice.h"
#include "product/trnProduct.h"

#include <QFile>
#include <QTextStream>

namespace price_command {

QString readText(const QString& fileName) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) throw EFileError(QStringLiteral("Cannot read %1").arg(fileName));
  return QString::fromUtf8(f.readAll());
}

// An amount exactly, with its four decimals.
QString amountText(Amount a) {
  // Units are ten-thousandths: -50 gives m = 50 and prints "-0.0050", the padding to four digits
  // keeping the zeros. The sign is written separately, since m / 10000 is 0 here and would lose
  // it. Negating as unsigned also holds for the smallest int64_t, whose positive value does not
  // fit the signed type.
  const int64_t u = a.units();
  const uint64_t m = u < 0 ? 0 - static_cast<uint64_t>(u) : static_cast<uint64_t>(u);
  return QStringLiteral("%1%2.%3").arg(u < 0 ? "-" : "").arg(m / 10000).arg(m % 10000, 4, 10, QLatin1Char('0'));
}

QString quoteText(const TtrnPriceQuote& q) {
  QString s = QStringLiteral("valid=%1 list=%2 site=%3 curr=%4 fcurr=%5 FBase=%6 FStart=%7 MOV=%8 RStart=%9")
                  .arg(q.Valid ? "yes" : "no")
                  .arg(q.ListNo)
                  .arg(q.SiteID)
                  .arg(q.CurrencyName(false), q.CurrencyName(true), amountText(q.FBase), amountText(q.FStart),
                       amountText(q.MOV), amountText(q.RStart));
  s += QStringLiteral(" RBase=%1 Ship=%2 Share=%3 Discount=%4 RetailTotal=%5")
           .arg(amountText(q.RBase), amountText(q.Ship), amountText(q.Tarnis), amountText(q.Discount),
                amountText(q.RetailTotal()));
  if (!q.Remark.isEmpty()) s += QStringLiteral(" remark=\"%1\"").arg(q.Remark);
  return s;
}

// Indexed directly by the step number that FOnHdrCalc receives, which must therefore stay within 0
// to 9; step 3 is "minimum order value". The empty entry at 0 makes the numbering start at 1.
const char* const kSteps[] = {"", "factory start", "factory base", "minimum order value", "rate",
                              "retail start",   "retail base",  "minimum margin",      "freight", "share"};

// The quote of a product from a price list (or every list of a collection, then the cheapest),
// with every step of the evaluation: each element's result and each section's quote so far.
int run(const QStringList& args, QTextStream& out, QTextStream& err) {
  int32_t qty = 0, days = 0;
  // The count is tested first, so args[2] and args[3] are read only when they exist.
  if (args.size() != 4 || !TryStrToInt(args[2], qty) || !TryStrToInt(args[3], days)) {
    err << "Usage: qeltool price LISTFILE SPECFILE QTY DAYS\n";
    return kExitUsage;
  }
  const QString listText = readText(args[0]);
  const TtrnProduct prod(readText(args[1]));
  TtrnPriceLists lists;
  // Only a text that begins with this tag, in either case, loads as a collection; anything before
  // the tag makes it a single list.
  if (listText.startsWith(QLatin1String("<TarnisPriceLists"), Qt::CaseInsensitive))
    lists.Load(listText);
  else
    lists.Put(std::make_unique<TtrnPriceList>(listText));
  const TtrnPriceOrderPt order = TtrnPriceOrderPt::Create(qty, days, 0, 0);
  for (const auto& [no, list] : lists.Lists()) {
    out << "list " << no << " \"" << list->FName << "\" site " << list->FSiteID << '\n';
    list->SetOnPriceCalc([&](TtrnPriceElement* e, const TtrnPriceValue& v) {
      out << "  element " << e->Style() << ": " << amountText(v.Value) << (v.Valid ? "" : " not valid");
      if (!v.Reason.isEmpty()) out << " (" << v.Reason << ')';
      out << '\n';
    });
    list->FOnHdrCalc = [&](TtrnPriceList*, int32_t i, const TtrnPriceQuote& q) {
      out << "  step " << i << ' ' << kSteps[i] << ": " << quoteText(q) << '\n';
    };
    // Evaluate calls both handlers as it goes, so their lines come out ahead of the final quote.
    const TtrnPriceQuote q = list->Evaluate(prod, order);
    out << "  quote: " << quoteText(q) << '\n';
    // The same lists go to CheapestQuote after the loop; a handler left in place would print its
    // trace again on any evaluation there.
    list->SetOnPriceCalc({});
    list->FOnHdrCalc = {};
  }
  out << "cheapest: " << quoteText(CheapestQuote(lists, prod, order)) << '\n';
  return 0;
}

[[maybe_unused]] const bool registered =
    registerCommand({"price", "quote a product (Name=Value spec file) from a price list or collection, step by step", &run});

}  // namespace price_command
