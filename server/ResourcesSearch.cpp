// A stand-in for the outside component-search service: POST graphql answers the two queries the
// client sends (supSearch, supParts) from a small seeded catalogue, so the client is tested over
// real HTTP. It accepts only the token that browser/nexaraccesstoken hands out.
#include "AppServer.h"

#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace server {
namespace {

// --- the catalogue ------------------------------------------------------------------------------

struct Break {
  int qty;
  // Per piece, in the currency of the offer that holds this break; partJson does the conversion
  // into the currency the query asks for.
  double price;
};
// One stock-keeping line of a seller. The same part can have several, differing in packaging,
// stock and price. An empty packaging text is answered as JSON null, and a stock of 0 means sold
// out while the offer stays listed.
struct Offer {
  QString sku;
  int stock;
  QString packaging;
  int moq;
  QString currency;
  std::vector<Break> breaks;
};
// The two flags are separate answers: the catalogue has sellers that are authorized, one that is a
// broker, and one that is neither. The broker flag also decides whether partJson lists the seller
// at all.
struct Seller {
  QString name;
  QString homepage;
  QString slug;
  bool authorized;
  bool broker;
  std::vector<Offer> offers;
};
// The id and v3uid both identify the part, and supParts accepts either. The mpn does not: two
// manufacturers in the catalogue share one.
struct Part {
  QString id, mpn, manufacturer, description, slug, v3uid;
  std::vector<Seller> sellers;
};

struct Rate {
  const char* code;
  double usd;  // the value of one unit in US dollars
};
// clang-format off
constexpr std::array<Rate, 7> kRates = {{
    {"USD", 1.0}, {"EUR", 1.08}, {"GBP", 1.27}, {"NOK", 0.093}, {"SEK", 0.095}, {"DKK", 0.145}, {"PLN", 0.25},
}};
// clang-format on

double usdValue(const QString& code) {
  // Compares without regard to case, so "eur" finds EUR. An unknown code falls through to 0, which
  // is no real rate, so callers use 0 as the sign of an unsupported currency.
  for (const Rate& r : kRates)
    if (code.compare(QLatin1String(r.code), Qt::CaseInsensitive) == 0) return r.usd;
  return 0;
}

// Derives the whole price ladder from the price of a single piece. A unit price of 0.010 gives
// 0.010, 0.008, 0.0055 and 0.004 at 1, 10, 100 and 1000 pieces. The quantities rise, and partJson
// keeps their order.
std::vector<Break> breaks(double unit) {
  return {{1, unit}, {10, unit * 0.8}, {100, unit * 0.55}, {1000, unit * 0.4}};
}

// Expands each short row into a full part with its sellers, offers and prices. Nothing is random,
// so the same rows yield the same catalogue at each start and tests can rely on exact values.
std::vector<Part> makeCatalogue() {
  struct Row {
    const char* mpn;
    const char* manufacturer;
    const char* description;
    double unit;  // US dollars per piece at quantity 1
  };
  // clang-format off
  const Row rows[] = {
      {"KRC0603-10K",  "Kestrel Passives", "Thick film resistor 10 kOhm ±1% 0.1 W 0603",  0.010},
      {"KRC0603-4K7",  "Kestrel Passives", "Thick film resistor 4.7 kOhm ±1% 0.1 W 0603", 0.010},
      {"KRC0603-1K0",  "Kestrel Passives", "Thick film resistor 1 kOhm ±1% 0.1 W 0603",   0.010},
      {"KRC0603-100R", "Kestrel Passives", "Thick film resistor 100 Ohm ±1% 0.1 W 0603",  0.010},
      {"KRC0603-47K",  "Kestrel Passives", "Thick film resistor 47 kOhm ±1% 0.1 W 0603",  0.012},
      {"KRC0603-220R", "Kestrel Passives", "Thick film resistor 220 Ohm ±1% 0.1 W 0603",  0.012},
      {"HRT0603-2K2",  "Halden Devices",   "Thin film resistor 2.2 kOhm ±0.1% 0.1 W 0603", 0.090},
      {"HRT0603-33K",  "Halden Devices",   "Thin film resistor 33 kOhm ±0.1% 0.1 W 0603",  0.090},
      {"KRC0603-0R0",  "Kestrel Passives", "Jumper resistor 0 Ohm 0603",                   0.008},
      {"KCC0603-104K", "Kestrel Passives", "Ceramic capacitor 100 nF 50 V X7R 0603",       0.020},
      {"KCC0603-103K", "Kestrel Passives", "Ceramic capacitor 10 nF 50 V X7R 0603",        0.018},
      {"KCC0603-105K", "Kestrel Passives", "Ceramic capacitor 1 uF 25 V X5R 0603",         0.030},
      {"KCC0603-220J", "Kestrel Passives", "Ceramic capacitor 22 pF 50 V C0G 0603",        0.015},
      {"KCC0603-475M", "Kestrel Passives", "Ceramic capacitor 4.7 uF 10 V X5R 0603",       0.060},
      {"HCC0603-101J", "Halden Devices",   "Ceramic capacitor 100 pF 50 V C0G 0603",       0.016},
      {"HCC0603-223K", "Halden Devices",   "Ceramic capacitor 22 nF 50 V X7R 0603",        0.019},
      {"HCC0603-106M", "Halden Devices",   "Ceramic capacitor 10 uF 6.3 V X5R 0603",       0.080},
      {"MS-OPA2-SO8",  "Morrow Semiconductor", "Dual operational amplifier SO-8",          0.450},
      {"MS-OPA2-SO8",  "Halden Devices",   "Dual operational amplifier, second source SO-8", 0.420},
      {"MS-LDO33-SOT23", "Morrow Semiconductor", "Low-dropout regulator 3.3 V 150 mA SOT-23", 0.350},
      {"BW-MCU32-QFN48", "Brightwater Micro", "32-bit microcontroller 64 kB flash QFN-48",  2.900},
      {"BW-EEP256-SO8",  "Brightwater Micro", "Serial EEPROM 256 kbit I2C SO-8",            0.620},
      {"HC-2X5-K",     "Halden Devices",   "Pin header 2x5 {keyed} \"polarised\" 2.54 mm \\ THT", 0.240},
  };
  // clang-format on
  std::vector<Part> parts;
  // The row's position feeds the IDs, the stock figures, several SKUs and the choice of sellers. A
  // row inserted in the middle therefore changes all of these for the rows after it; a row added
  // at the end leaves the others as they are.
  int index = 0;
  for (const Row& row : rows) {
    Part p;
    p.id = QString::number(70100 + index);
    p.mpn = QString::fromUtf8(row.mpn);
    p.manufacturer = QString::fromUtf8(row.manufacturer);
    p.description = QString::fromUtf8(row.description);
    // Takes only the first word of the manufacturer, in lower case: the first row becomes
    // /part/kestrel/krc0603-10k.
    p.slug = QStringLiteral("/part/%1/%2")
                 .arg(p.manufacturer.section(u' ', 0, 0).toLower(), p.mpn.toLower());
    // Hexadecimal text without a prefix. The step between parts keeps the values distinct: index 0
    // gives 5a17c0 and index 1 gives 5a36af.
    p.v3uid = QStringLiteral("%1").arg(0x5a17c0 + index * 7919, 0, 16);
    // Index 2 gives 1474: Northwind then shows 1474 on cut tape and 737 in bags, and Alder shows
    // 2948.
    const int stock = 1200 + index * 137;
    // The index keeps these SKUs unique, since MS-OPA2-SO8 appears twice in the rows: the two
    // become MS-OPA2-SO8-17 and MS-OPA2-SO8-18.
    const QString key = p.mpn + QLatin1Char('-') + QString::number(index);
    // Northwind's reel is sold out; its third offer is in stock but comes after it.
    p.sellers.push_back(
        {QStringLiteral("Northwind Components"),
         QStringLiteral("https://northwind.example.com"),
         QStringLiteral("northwind-components"),
         true,
         false,
         {{QStringLiteral("NW-") + key + QStringLiteral("-CT"), stock, QStringLiteral("Cut Tape"),
           1, QStringLiteral("USD"), breaks(row.unit)},
          {QStringLiteral("NW-") + key + QStringLiteral("-TR"), 0, QStringLiteral("Tape & Reel"),
           1000, QStringLiteral("USD"), breaks(row.unit * 0.9)},
          {QStringLiteral("NW-") + key + QStringLiteral("-BG"), stock / 2, QStringLiteral("Bag"), 1,
           QStringLiteral("USD"), breaks(row.unit * 1.05)}}});
    // The seller that quotes in euros, so that a price and its converted price differ even for a
    // client that asks for US dollars. The factor applies to the bare number: a unit of 0.010
    // becomes 0.0095 EUR, about 0.01026 USD.
    p.sellers.push_back(
        {QStringLiteral("Alder Electronics"),
         QStringLiteral("https://alder.example.com"),
         QStringLiteral("alder-electronics"),
         true,
         false,
         {{QStringLiteral("ALD") + QString::number(880000 + index), stock * 2,
           QStringLiteral("Cut Tape"), 5, QStringLiteral("EUR"), breaks(row.unit * 0.95)}}});
    // Only parts at even positions get this seller, so the number of sellers varies from part to
    // part.
    if (index % 2 == 0)
      p.sellers.push_back({QStringLiteral("Brightline Supply"),
                           QStringLiteral("https://brightline.example.com"),
                           QStringLiteral("brightline-supply"),
                           false,
                           false,
                           {{QStringLiteral("BL/") + p.mpn, 300 + index, QStringLiteral("Bulk"), 10,
                             QStringLiteral("USD"), breaks(row.unit * 0.85)}}});
    // The broker, which a client sees only after asking for brokers. Its offer has no packaging,
    // which exercises the null answer, and the lowest price factor with by far the largest stock.
    p.sellers.push_back({QStringLiteral("Quayside Brokers"),
                         QStringLiteral("https://quayside.example.com"),
                         QStringLiteral("quayside-brokers"),
                         false,
                         true,
                         {{QStringLiteral("QB-") + p.mpn, 250000, QString(), 100,
                           QStringLiteral("USD"), breaks(row.unit * 0.7)}}});
    parts.push_back(std::move(p));
    ++index;
  }
  return parts;
}

// Built on the first call and kept for the life of the process. C++ guarantees that the
// initialisation of a local static runs once even when several workers arrive together, and
// afterwards the list is only read, so it needs no lock.
const std::vector<Part>& catalogue() {
  static const std::vector<Part> parts = makeCatalogue();
  return parts;
}

// Builds the complete part with each field the service knows; project then cuts it down to what
// the query selected. A field added here becomes available to queries without any change to the
// parser.
QJsonObject partJson(const Part& p, const QString& currency, bool includeBrokers) {
  const double target = usdValue(currency);
  QJsonArray sellers;
  for (const Seller& s : p.sellers) {
    if (s.broker && !includeBrokers) continue;
    QJsonArray offers;
    for (const Offer& o : s.offers) {
      QJsonArray prices;
      for (const Break& b : o.breaks) {
        // Goes through US dollars: the offer's price times the value of its currency, divided by
        // the value of the target. A price of 0.010 USD asked for in NOK is 0.010 / 0.093,
        // answered as 0.10753 after rounding to five decimals. The test on the target avoids a
        // division by zero.
        const double converted = target > 0 ? b.price * usdValue(o.currency) / target : 0;
        prices.append(
            QJsonObject{{QStringLiteral("quantity"), b.qty},
                        {QStringLiteral("price"), std::round(b.price * 1e5) / 1e5},
                        {QStringLiteral("currency"), o.currency},
                        {QStringLiteral("convertedPrice"), std::round(converted * 1e5) / 1e5},
                        {QStringLiteral("convertedCurrency"), currency}});
      }
      offers.append(QJsonObject{{QStringLiteral("sku"), o.sku},
                                {QStringLiteral("inventoryLevel"), o.stock},
                                {QStringLiteral("packaging"),
                                 o.packaging.isEmpty() ? QJsonValue() : QJsonValue(o.packaging)},
                                {QStringLiteral("moq"), o.moq},
                                {QStringLiteral("prices"), prices}});
    }
    sellers.append(QJsonObject{
        {QStringLiteral("company"), QJsonObject{{QStringLiteral("name"), s.name},
                                                {QStringLiteral("homepageUrl"), s.homepage},
                                                {QStringLiteral("slug"), s.slug}}},
        {QStringLiteral("isAuthorized"), s.authorized},
        {QStringLiteral("isBroker"), s.broker},
        {QStringLiteral("offers"), offers}});
  }
  return QJsonObject{
      {QStringLiteral("id"), p.id},
      {QStringLiteral("mpn"), p.mpn},
      {QStringLiteral("manufacturer"),
       QJsonObject{{QStringLiteral("name"), p.manufacturer}, {QStringLiteral("isVerified"), true}}},
      {QStringLiteral("shortDescription"), p.description},
      {QStringLiteral("slug"), p.slug},
      {QStringLiteral("v3uid"), p.v3uid},
      {QStringLiteral("sellers"), sellers}};
}

// --- the query language, as much of it as the two queries use -----------------------------------

struct GraphQLError {
  // Thrown by the parser and by the resolvers alike, and caught in the route, which sends the
  // message to the client with status 400.
  QString message;
};

using ArgValue =
    QVariant;  // QString, qlonglong, bool, QVariantList, or an invalid QVariant for null

// One node of the parsed query. An empty selection means that the query gave no braces after the
// field. The root returned by Operation has no name or arguments, only the top-level fields as its
// selection.
struct Field {
  QString name;
  QVariantMap args;
  std::vector<Field> selection;
};

// A recursive descent parser with one method for each construct, all advancing the shared position
// fPos. It covers fields, arguments and literal values; aliases, fragments, variables and object
// values end in a syntax error. Use an instance for one text only: after an error the position and
// depth stay where they were.
class Parser {
public:
  explicit Parser(const QString& text) : fText(text) {}

  // Accepts both the shorthand that starts with a brace and the form with the word query and an
  // optional name. Other operations, such as a mutation, fail because the selection set must begin
  // with a brace. Text left after the closing brace is an error, so a second operation is refused.
  Field Operation() {
    skip();
    if (peekName() == u"query") {
      name();
      skip();
      if (peek() != u'{') name();  // an optional operation name
    }
    Field root;
    root.selection = selectionSet();
    skip();
    if (fPos < fText.size())
      throw GraphQLError{QStringLiteral("Syntax Error: Unexpected text after the query.")};
    return root;
  }

private:
  // Past the end this returns a null character, which equals none of the characters the parser
  // looks for. Truncated text thus ends in a syntax error instead of a read beyond the string.
  QChar peek() const { return fPos < fText.size() ? fText[fPos] : QChar(); }

  // Commas are skipped like blanks because GraphQL treats them as insignificant, so arguments and
  // list items may be separated by either. A comment runs to the end of its line, and a byte order
  // mark is ignored.
  void skip() {
    while (fPos < fText.size()) {
      const QChar c = fText[fPos];
      if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u',' || c == QChar(0xfeff)) {
        ++fPos;
      } else if (c == u'#') {
        while (fPos < fText.size() && fText[fPos] != u'\n' && fText[fPos] != u'\r') ++fPos;
      } else {
        break;
      }
    }
  }

  void expect(QChar c) {
    skip();
    if (peek() != c)
      throw GraphQLError{QStringLiteral("Syntax Error: Expected \"%1\", found \"%2\" at %3.")
                             .arg(c)
                             .arg(peek())
                             .arg(fPos)};
    ++fPos;
  }

  // GraphQL names are plain ASCII, so the ranges are spelled out; Qt's own letter test would also
  // let accented and other Unicode letters through.
  static bool nameStart(QChar c) {
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  }
  static bool namePart(QChar c) { return nameStart(c) || (c >= u'0' && c <= u'9'); }

  // Looks at the next word without consuming it, though it does move past blanks and comments.
  // Returns an empty text when no name character follows.
  QString peekName() {
    skip();
    qsizetype end = fPos;
    while (end < fText.size() && namePart(fText[end])) ++end;
    return fText.mid(fPos, end - fPos);
  }

  QString name() {
    skip();
    if (!nameStart(peek()))
      throw GraphQLError{QStringLiteral("Syntax Error: Expected a name at %1.").arg(fPos)};
    const qsizetype start = fPos;
    while (fPos < fText.size() && namePart(fText[fPos])) ++fPos;
    return fText.mid(start, fPos - start);
  }

  std::vector<Field> selectionSet() {
    expect(u'{');
    std::vector<Field> fields;
    // Checked before any nested set is read, so the recursion stops at the 33rd level. The deepest
    // useful search, down to the prices of an offer, needs seven.
    if (++fDepth > kMaxDepth) throw GraphQLError{QStringLiteral("The query nests too deeply.")};
    for (;;) {
      skip();
      if (peek() == u'}') break;
      Field f;
      // Also what ends the loop on truncated text: with nothing left to read, name throws, so a
      // missing closing brace cannot make it spin.
      f.name = name();
      skip();
      if (peek() == u'(') f.args = arguments();
      skip();
      if (peek() == u'{') f.selection = selectionSet();
      fields.push_back(std::move(f));
    }
    // Leaving the level gives its depth back, so the bound limits nesting and not the number of
    // sibling sets.
    --fDepth;
    expect(u'}');
    if (fields.empty()) throw GraphQLError{QStringLiteral("Syntax Error: An empty selection.")};
    return fields;
  }

  QVariantMap arguments() {
    expect(u'(');
    QVariantMap args;
    for (;;) {
      skip();
      if (peek() == u')') break;
      const QString n = name();
      expect(u':');
      // The map holds one value for a name, so without this test a repeated argument would
      // silently replace the first.
      if (args.contains(n))
        throw GraphQLError{QStringLiteral("There can be only one argument named \"%1\".").arg(n)};
      args.insert(n, value());
    }
    expect(u')');
    return args;
  }

  // The first character decides the kind of value: a quote, a bracket, a minus or digit, and
  // otherwise a bare word. The types stored here are exactly those that argString, argInt and
  // argBool test for, so a change here must be matched there.
  ArgValue value() {
    skip();
    const QChar c = peek();
    if (c == u'"') return string();
    if (c == u'[') {
      ++fPos;
      // Lists nest by recursion like selection sets: the same bound keeps a deep one from
      // taking the server's stack.
      if (++fDepth > kMaxDepth) throw GraphQLError{QStringLiteral("The query nests too deeply.")};
      QVariantList list;
      for (;;) {
        skip();
        if (peek() == u']') break;
        // Gives the missing bracket a message of its own; otherwise the next call of value would
        // report a missing name.
        if (fPos >= fText.size())
          throw GraphQLError{QStringLiteral("Syntax Error: Unterminated list.")};
        list.append(value());
      }
      ++fPos;
      --fDepth;
      return list;
    }
    if (c == u'-' || (c >= u'0' && c <= u'9')) {
      const qsizetype start = fPos;
      if (c == u'-') ++fPos;
      while (fPos < fText.size() && fText[fPos].isDigit()) ++fPos;
      bool ok = false;
      const qlonglong v = fText.mid(start, fPos - start).toLongLong(&ok);
      // The conversion fails for a lone minus and for numbers beyond 64 bits. The look at the next
      // character refuses 1.5 and 12abc, which would otherwise be read as 1 and 12 with the rest
      // left for the next token.
      if (!ok || (fPos < fText.size() && (fText[fPos] == u'.' || nameStart(fText[fPos]))))
        throw GraphQLError{QStringLiteral("Syntax Error: Invalid number at %1.").arg(start)};
      return v;
    }
    const QString n = name();
    if (n == u"true") return true;
    if (n == u"false") return false;
    if (n == u"null") return QVariant();
    // The prefix lets argString tell a bare word from a quoted text: currency: USD is stored as
    // enum:USD and refused, while currency: "USD" passes.
    return QVariant(QStringLiteral("enum:") + n);
  }

  // Called with the position on the opening quote and leaves it just after the closing one.
  // Blanks, commas and # inside the quotes are kept, because skip is not called here.
  QString string() {
    ++fPos;  // the opening quote
    QString out;
    for (;;) {
      if (fPos >= fText.size())
        throw GraphQLError{QStringLiteral("Syntax Error: Unterminated string.")};
      const QChar c = fText[fPos++];
      if (c == u'"') return out;
      // A raw line break must be written as an escape; a tab is the one control character below
      // 0x20 allowed as it stands.
      if (c == u'\n' || c == u'\r' || (c.unicode() < 0x20 && c != u'\t'))
        throw GraphQLError{
            QStringLiteral("Syntax Error: Invalid character within String at %1.").arg(fPos - 1)};
      if (c != u'\\') {
        out += c;
        continue;
      }
      if (fPos >= fText.size())
        throw GraphQLError{QStringLiteral("Syntax Error: Unterminated string.")};
      const QChar e = fText[fPos++];
      switch (e.unicode()) {
        case '"':
          out += u'"';
          break;
        case '\\':
          out += u'\\';
          break;
        case '/':
          out += u'/';
          break;
        case 'b':
          out += u'\b';
          break;
        case 'f':
          out += u'\f';
          break;
        case 'n':
          out += u'\n';
          break;
        case 'r':
          out += u'\r';
          break;
        case 't':
          out += u'\t';
          break;
        case 'u': {
          bool ok = false;
          const uint code = fText.mid(fPos, 4).toUInt(&ok, 16);
          // The length test is needed beside the conversion, since near the end of the text mid
          // returns fewer than four characters, and those could still be valid hexadecimal.
          if (!ok || fPos + 4 > fText.size())
            throw GraphQLError{QStringLiteral("Syntax Error: Invalid Unicode escape sequence.")};
          out += QChar(char16_t(code));
          fPos += 4;
          break;
        }
        default:
          throw GraphQLError{
              QStringLiteral("Syntax Error: Invalid character escape sequence: \\%1.").arg(e)};
      }
    }
  }

  static constexpr int kMaxDepth = 32;  // selection sets and lists together
  // A reference, not a copy: the text must outlive the parser. The fields it returns own their
  // strings and do not depend on it.
  const QString& fText;
  qsizetype fPos = 0;
  int fDepth = 0;
};

// Only the fields asked for, as GraphQL answers.
QJsonValue project(const QJsonValue& value,
                   const std::vector<Field>& selection,
                   const QString& type) {
  // A selection written for a list applies to each of its elements, so the list itself adds no
  // level to the query.
  if (value.isArray()) {
    QJsonArray out;
    for (const QJsonValue& v : value.toArray()) out.append(project(v, selection, type));
    return out;
  }
  // Plain values and null end the recursion and are answered unchanged.
  if (!value.isObject()) return value;
  const QJsonObject full = value.toObject();
  QJsonObject out;
  for (const Field& f : selection) {
    if (!full.contains(f.name) && f.name != u"__typename")
      throw GraphQLError{
          QStringLiteral("Cannot query field \"%1\" on type \"%2\".").arg(f.name, type)};
    const QJsonValue v = full.value(f.name);
    // An object or list must say which of its members are wanted, as GraphQL demands; returning it
    // whole would hide a mistake in the client's query.
    if ((v.isObject() || v.isArray()) && f.selection.empty())
      throw GraphQLError{
          QStringLiteral("Field \"%1\" of type \"%2\" must have a selection of subfields.")
              .arg(f.name, type)};
    out.insert(f.name, f.selection.empty() ? v : project(v, f.selection, f.name));
  }
  return out;
}

// The default applies only when the argument is absent. An explicit null is present but holds no
// string, so it is refused; argInt and argBool draw the same line.
QString argString(const QVariantMap& args, const QString& key, const QString& def) {
  const QVariant v = args.value(key);
  if (!args.contains(key)) return def;
  if (v.typeId() != QMetaType::QString || v.toString().startsWith(u"enum:"))
    throw GraphQLError{
        QStringLiteral("Argument \"%1\" has an invalid value: expected a String.").arg(key)};
  return v.toString();
}

qlonglong argInt(const QVariantMap& args, const QString& key, qlonglong def) {
  if (!args.contains(key)) return def;
  const QVariant v = args.value(key);
  // No conversion is tried: a quoted "10" is an error, although QVariant could turn it into a
  // number.
  if (v.typeId() != QMetaType::LongLong)
    throw GraphQLError{
        QStringLiteral("Argument \"%1\" has an invalid value: expected an Int.").arg(key)};
  return v.toLongLong();
}

bool argBool(const QVariantMap& args, const QString& key, bool def) {
  if (!args.contains(key)) return def;
  const QVariant v = args.value(key);
  if (v.typeId() != QMetaType::Bool)
    throw GraphQLError{
        QStringLiteral("Argument \"%1\" has an invalid value: expected a Boolean.").arg(key)};
  return v.toBool();
}

// Refuses names the service does not know, so a misspelled argument is reported instead of being
// quietly ignored.
void checkArgs(const Field& f, const QStringList& known) {
  for (auto it = f.args.cbegin(); it != f.args.cend(); ++it)
    if (!known.contains(it.key()))
      throw GraphQLError{
          QStringLiteral("Unknown argument \"%1\" on field \"%2\".").arg(it.key(), f.name)};
}

// The client asks one search a query, and a board's list of parts holds a few hundred at most:
// the bounds leave room for that and keep one query from holding a worker for long.
constexpr qsizetype kMaxSearchesPerQuery = 20;
constexpr qsizetype kMaxIdsPerQuery = 1000;

const QStringList kCommonArgs = {QStringLiteral("country"), QStringLiteral("currency"),
                                 QStringLiteral("distributorApi"),
                                 QStringLiteral("distributorApiTimeout")};

// The seller list's own argument decides whether brokers are among them.
bool sellersIncludeBrokers(const std::vector<Field>& selection) {
  // Without a sellers field the answer is false, which changes nothing visible, since project then
  // drops the sellers anyway.
  for (const Field& f : selection) {
    if (f.name == u"sellers") {
      checkArgs(f, {QStringLiteral("includeBrokers"), QStringLiteral("authorizedOnly")});
      return argBool(f.args, QStringLiteral("includeBrokers"), false);
    }
  }
  return false;
}

// The first three arguments are checked for their type and have no effect on the answer. The
// currency is returned as the client spelled it and appears that way in convertedCurrency.
// Refusing unknown codes here means partJson gets a target with a rate above zero.
QString currencyArg(const Field& f) {
  argString(f.args, QStringLiteral("country"), QStringLiteral("US"));
  argBool(f.args, QStringLiteral("distributorApi"), false);
  argString(f.args, QStringLiteral("distributorApiTimeout"), QStringLiteral("3s"));
  const QString currency = argString(f.args, QStringLiteral("currency"), QStringLiteral("USD"));
  if (usdValue(currency) == 0)
    throw GraphQLError{QStringLiteral("Unsupported currency \"%1\".").arg(currency)};
  return currency;
}

// Each term must occur somewhere in the number, manufacturer or description, in any order and
// case: "halden so-8" finds only the second source of the amplifier. With no terms, each part
// matches.
bool matches(const Part& p, const QStringList& terms) {
  const QString hay = p.mpn + u' ' + p.manufacturer + u' ' + p.description;
  for (const QString& t : terms)
    if (!hay.contains(t, Qt::CaseInsensitive)) return false;
  return true;
}

QJsonObject supSearch(const Field& f) {
  checkArgs(f, kCommonArgs + QStringList{QStringLiteral("q"), QStringLiteral("limit"),
                                         QStringLiteral("start")});
  const QString q = argString(f.args, QStringLiteral("q"), QString());
  const qlonglong limit = argInt(f.args, QStringLiteral("limit"), 10);
  const qlonglong start = argInt(f.args, QStringLiteral("start"), 0);
  // A limit of 0 is allowed and answers just the number of hits.
  if (limit < 0 || limit > 100 || start < 0)
    throw GraphQLError{QStringLiteral("\"limit\" must be 0 to 100 and \"start\" not negative.")};
  const QString currency = currencyArg(f);
  // The brokers argument sits on sellers, two levels down under results and part, but is needed
  // before the parts are built, so the selection is dug out first. It stays empty when the query
  // asks for no part.
  std::vector<Field> partSelection;
  for (const Field& r : f.selection)
    if (r.name == u"results")
      for (const Field& p : r.selection)
        if (p.name == u"part") partSelection = p.selection;
  const bool brokers = sellersIncludeBrokers(partSelection);

  const QStringList terms = q.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
  QJsonArray results;
  // Counts all matches, also those outside the requested page, so the loop must not stop once the
  // page is full. Searching "resistor" with start 5 and limit 3 answers the sixth to eighth match,
  // with hits at 9.
  int hits = 0;
  for (const Part& p : catalogue()) {
    if (!matches(p, terms)) continue;
    if (hits >= start && hits < start + limit)
      results.append(QJsonObject{{QStringLiteral("part"), partJson(p, currency, brokers)}});
    ++hits;
  }
  const QJsonObject full{{QStringLiteral("hits"), hits}, {QStringLiteral("results"), results}};
  return project(full, f.selection, QStringLiteral("PartResultSet")).toObject();
}

QJsonArray supParts(const Field& f) {
  checkArgs(f, kCommonArgs + QStringList{QStringLiteral("ids")});
  // A missing argument yields an invalid QVariant, so it fails the type test below just like a
  // single string would.
  const QVariant ids = f.args.value(QStringLiteral("ids"));
  if (ids.typeId() != QMetaType::QVariantList)
    throw GraphQLError{QStringLiteral("Argument \"ids\" must be a list of Strings.")};
  const QString currency = currencyArg(f);
  const bool brokers = sellersIncludeBrokers(f.selection);
  // Refused before any lookup, since each ID walks the whole catalogue.
  if (const qsizetype count = ids.toList().size(); count > kMaxIdsPerQuery)
    throw GraphQLError{QStringLiteral("Argument \"ids\" holds %1 IDs: at most %2 are looked up in one "
                                      "query.")
                           .arg(count)
                           .arg(kMaxIdsPerQuery)};
  QJsonArray out;
  // The answer has one entry for each ID, in the order asked, so the client can pair them by
  // position; a repeated ID is answered again. One entry that is not a string fails the whole
  // query.
  for (const QVariant& id : ids.toList()) {
    if (id.typeId() != QMetaType::QString)
      throw GraphQLError{QStringLiteral("Argument \"ids\" must be a list of Strings.")};
    QJsonValue found;  // unknown IDs answer null, in their place
    for (const Part& p : catalogue())
      if (p.id == id.toString() || p.v3uid == id.toString())
        found = project(partJson(p, currency, brokers), f.selection, QStringLiteral("Part"));
    out.append(found);
  }
  return out;
}

// Uses the shape in which GraphQL reports errors, a list of objects with a message, for the header
// checks as well, so the client can read each refusal in the same way.
Reply errorsReply(int status, const QString& message) {
  Reply r = Reply::Json(QJsonObject{
      {QStringLiteral("errors"), QJsonArray{QJsonObject{{QStringLiteral("message"), message}}}}});
  r.status = status;
  return r;
}

}  // namespace

// Checks the token first, then the headers, then the body, and only then parses and runs the
// query. The answer is all or nothing: an error in one search discards the results of those before
// it.
void AppServer::registerSearchRoutes() {
  // Each search reads the whole catalogue: run on a worker, and bounded per query.
  addDatabaseRoute("POST", QStringLiteral("graphql"), false, [](Call& call) {
    QSqlQuery q =
        Exec(call.Db(), QStringLiteral("SELECT value FROM settings WHERE key = 'nexartoken'"));
    // Read anew for each request, so a changed token takes effect at once. With no such setting it
    // stays empty, and the test below then refuses the request; comparing alone would accept a
    // request without the header, whose value is empty too.
    const QByteArray token = q.next() ? q.value(0).toString().toUtf8() : QByteArray();
    const QByteArray sent = call.Request().value("token");
    if (token.isEmpty() || sent != token)
      return errorsReply(401, QStringLiteral("Invalid or missing access token"));
    // Compares only the beginning, so a charset after the type is accepted.
    if (!call.Request().value("Content-Type").startsWith("application/json"))
      return errorsReply(415, QStringLiteral("The body must be sent as application/json"));
    if (!call.Request().value("Accept").contains("application/json"))
      return errorsReply(406, QStringLiteral("The service answers only application/json"));

    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(call.Request().body(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        !doc.object().value(QStringLiteral("query")).isString())
      return errorsReply(
          400, QStringLiteral("The body must be a JSON object with the member \"query\""));
    const QString text = doc.object().value(QStringLiteral("query")).toString();
    try {
      const Field root = Parser(text).Operation();
      // Known only after parsing, but checked before the first search runs.
      if (root.selection.size() > kMaxSearchesPerQuery)
        return errorsReply(413, QStringLiteral("The query holds %1 searches: at most %2 are answered "
                                               "in one query")
                                    .arg(root.selection.size())
                                    .arg(kMaxSearchesPerQuery));
      QJsonObject data;
      for (const Field& f : root.selection) {
        if (f.name == u"supSearch")
          data.insert(f.name, supSearch(f));
        else if (f.name == u"supParts")
          data.insert(f.name, supParts(f));
        else
          throw GraphQLError{
              QStringLiteral("Cannot query field \"%1\" on type \"Query\".").arg(f.name)};
      }
      return Reply::Json(QJsonObject{{QStringLiteral("data"), data}});
    } catch (const GraphQLError& e) {
      return errorsReply(400, e.message);
    }
  });
}

}  // namespace server
