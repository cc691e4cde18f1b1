/*
 * Cleans up component texts from a BOM and guesses what the columns of a BOM grid hold.
 * ParseScaledText reads a number with an engineering prefix, TextToValue scales it and
 * FormatScaledValue writes it back in one spelling; the functions for values and ratings wrap that
 * chain in the rules of their unit. Their success or failure is also how kindFromContent
 * recognises a column, so loosening one of them changes the column detection. AnalyseBomGrid goes
 * by header words first and cell contents second and stores the kinds in row 0.
 * ExpandDesignatorRanges stands apart and works on a plain list of designators.
 */
#include "assembly/BomUtils.h"

#include "platform/CommaText.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

constexpr Qt::CaseSensitivity CI = Qt::CaseInsensitive;
constexpr Qt::CaseSensitivity CS = Qt::CaseSensitive;

QChar decimalSeparator() { return userFormat().DecimalSeparator; }

bool has(const QString& s, const char* what) { return s.contains(QLatin1String(what), CI); }

bool hasAny(const QString& s, std::initializer_list<const char*> what) {
  for (const char* w : what)
    if (has(s, w)) return true;
  return false;
}

bool isWhole(const QString& s) {
  int32_t v = 0;
  return TryStrToInt(s, v);
}

// Upper case that keeps the micro sign: Qt would turn it into a Greek capital mu, and package
// names such as "µMAX" are matched with it.
QString upper(const QString& text) {
  QString s = text;
  for (QChar& c : s)
    if (c != QChar(0x00B5)) c = c.toUpper();
  return s;
}

// A number in the user's format after the invariant point became the user's separator.
bool userNumber(QString text, double& v) {
  text.replace(u'.', decimalSeparator());
  return TryUserStrToFloat(text, v, userFormat());
}

bool isNoValue(float x) { return x == kNoValue; }

}  // namespace

// x receives the number as written and exponent the power of ten, which the caller applies: "4k7"
// gives 4.7 and 3, "10uF" gives 10 and -6. On false x is unchanged, but exponent may have been
// set.
bool ParseScaledText(const QString& text, float& x, int& exponent) {
  const QString d(decimalSeparator());
  QString s = text;
  s.replace(u'.', d[0]);
  // A unit letter may stand for the decimal point, as in 4R7, so units turn into the separator.
  // PPM goes before its P can be read as pico, and Hz before H so that no z is left; F is matched
  // in upper case alone, since f is femto.
  for (const char* unit : {"PPM", "Hz", "R", "H"}) s.replace(QLatin1String(unit), d, CI);
  s.replace(u'F', d[0], CS);
  for (const char* unit : {"%", "W", "V"}) s.replace(QLatin1String(unit), d, CI);
  if (s.endsWith(d)) s.chop(1);
  if (s.startsWith(d)) s.prepend(u'0');

  exponent = 0;
  struct Prefix {
    QChar letter;
    Qt::CaseSensitivity cs;
    int exponent;
  };
  static const Prefix prefixes[] = {{u'f', CS, -15}, {u'p', CI, -12}, {u'n', CI, -9}, {u'u', CI, -6},
                                    {u'm', CS, -3},  {u'K', CI, 3},   {u'M', CS, 6},  {u'G', CI, 9}};
  for (const Prefix& p : prefixes) {
    if (!s.contains(p.letter, p.cs)) continue;
    exponent = p.exponent;
    // The prefix stands for the decimal point unless the text already has one: "4k7" becomes 4.7,
    // while in "4.7k" the letter is just removed.
    s.replace(p.letter, s.contains(d) ? QString() : d, p.cs);
  }
  // "10k" became "10" and a separator, which reads as 10.
  if (s.endsWith(d)) s.chop(1);
  if (s.startsWith(d)) s.prepend(u'0');
  double v = 0;
  if (!TryUserStrToFloat(s, v, userFormat()) || !std::isfinite(float(v))) return false;
  x = float(v);
  return true;
}

float TextToValue(const QString& text) {
  static const QHash<QString, float> words = {{QStringLiteral("SW"), 0.0625f}, {QStringLiteral("EW"), 0.125f},
                                              {QStringLiteral("QW"), 0.25f},   {QStringLiteral("TW"), 0.333f},
                                              {QStringLiteral("HW"), 0.5f}};
  // Looked up first, since the general parser would take the W for a unit and fail on the letter
  // left over.
  if (auto it = words.constFind(text); it != words.constEnd()) return *it;
  float x = 0;
  int exponent = 0;
  if (!ParseScaledText(text, x, exponent)) return kNoValue;
  if (std::fabs(x) <= 0.0001f) return x;
  const float value = float(double(x) * std::pow(10.0, exponent));
  return std::isfinite(value) ? value : kNoValue;
}

QString FormatScaledValue(const QString& unit, double x) {
  // Zero and infinity have to leave here: neither would get past the bounds of the two loops
  // below, which would then not end.
  if (!std::isfinite(x) || std::fabs(x) < 1e-16) return QStringLiteral("0") + unit;
  int n = 0;
  while (std::fabs(x) >= 1000) {
    x /= 1000;
    n += 3;
  }
  // Watts, percent and volts keep small values unscaled down to 0.01, so a quarter watt is written
  // 0W25 and not 250m.
  const double lower = (unit == u"W" || unit == u"%" || unit == u"V") ? 0.01 : 1.0;
  while (std::fabs(x) < lower) {
    x *= 1000;
    n -= 3;
  }
  QString letter;
  switch (n) {
    case 3: letter = QStringLiteral("K"); break;
    case 6: letter = QStringLiteral("M"); break;
    case 9: letter = QStringLiteral("G"); break;
    case -15: letter = QStringLiteral("f"); break;
    case -12: letter = QStringLiteral("p"); break;
    case -9: letter = QStringLiteral("n"); break;
    case -6: letter = QStringLiteral("u"); break;
    case -3: letter = QStringLiteral("m"); break;
    default: letter = unit;
  }
  QString s = FormatFloat(QStringLiteral("0.0###"), x, userFormat());
  s.replace(decimalSeparator(), u'.');
  // The letter takes the place of the decimal point: with unit R, 4700 is scaled to 4.7 with K and
  // becomes 4K7, 4.7 becomes 4R7, and 10000 becomes 10K.
  if (s.endsWith(QLatin1String(".0"))) {
    s.chop(2);
    s += letter;
  } else {
    s.replace(QLatin1String("."), letter);
  }
  if (s.endsWith(u'.')) s.chop(1);
  return s;
}

// kind picks the unit that is stripped before parsing and written back when the value needs no
// prefix: 1 F, 2 ohm, 3 H, 4 and 5 Hz, others none. Thus "4.7uF" with kind 1 gives 4u7. A bare
// whole number is accepted for kind 2 alone, so 100 becomes 100R. s holds a usable result just
// when true is returned.
bool NormaliseValue(const QString& text, QString& s, int kind) {
  s = text;
  QString dielectric;
  if (text.trimmed().isEmpty() || (kind != 2 && isWhole(text)) || (kind == 1 && NormaliseDielectric(text, dielectric)) ||
      hasAny(text, {"%", "A", "W", "V", "PPM", "MM"}))
    return false;
  QString unit = QStringLiteral(".");
  switch (kind) {
    case 1:
      s.remove(QChar(u'F'), CI);
      unit = QStringLiteral("F");
      break;
    case 2:
      s.remove(QLatin1String("Ohm"), CI);
      s.remove(QChar(0x03A9), CI);
      s.replace(QChar(u'R'), QChar(u'.'), CI);
      unit = QStringLiteral("R");
      break;
    case 3:
      s.remove(QChar(u'H'), CI);
      unit = QStringLiteral("H");
      break;
    case 4:
    case 5:
      s.remove(QLatin1String("Hz"), CI);
      unit = QStringLiteral("Hz");
      break;
    default: break;
  }
  s.replace(QChar(0x00B5), u'u');
  const float x = TextToValue(s);
  // Zero is a valid value with a unit, such as 0R, but is refused when the kind has none.
  if (isNoValue(x) || (std::fabs(x) <= 0.0001f && unit == u".")) return false;
  s = FormatScaledValue(unit, x);
  return true;
}

bool NormaliseTolerance(const QString& text, QString& s) {
  s = text;
  if (text.trimmed().isEmpty() || hasAny(text, {"A", "R", "W", "V", "PPM"})) return false;
  if (!s.contains(u'%')) {
    // Without a percent sign the text must carry ± and read as a capacitance or inductance: "±2pF"
    // becomes "±2p".
    if (!s.contains(QChar(0x00B1))) return false;
    s.remove(QChar(0x00B1));
    QString value;
    if (!NormaliseValue(s, value, 1) && !NormaliseValue(s, value, 3)) return false;
    s = QChar(0x00B1) + value;
    return true;
  }
  if (s.endsWith(u'%'))
    s.chop(1);
  else
    s.replace(u'%', decimalSeparator());
  s.remove(QChar(0x00B1));
  s.remove(QLatin1String("+-"));
  // Has to be gone before the slash test below, or +/-5% would be taken for a tolerance with two
  // limits.
  s.remove(QLatin1String("+/-"));
  double v = 0;
  if (!s.contains(u'/') && !s.contains(u',')) {
    if (!userNumber(s, v)) return false;
    s += u'%';
    return true;
  }
  // Two limits are written with the larger first and the plus moved to the end: "+80/-20%" and
  // "-20/+80%" both give "80-20+%". The minus of the lower limit serves as the joint between the
  // two.
  s.remove(u'+');
  const qsizetype k = std::max(s.indexOf(u'/'), s.indexOf(u','));
  if (k <= 0 || k == s.size() - 1) return false;
  const QString a = s.left(k);
  const QString b = s.mid(k + 1);
  double va = 0;
  double vb = 0;
  if (!userNumber(a, va) || !userNumber(b, vb)) return false;
  s = (va > vb ? a + b : b + a) + QStringLiteral("+%");
  return true;
}

namespace {

// Voltage, current and power share their shape: a unit letter that is either last or stands for
// the decimal point ("6V3").
bool normaliseRating(QString s, QString& out, QChar unit) {
  // s is a copy, so callers can pass one string as both input and out. The unit is compared in
  // upper case, which the callers ensure; "50V" is read as 50 and "6V3" as 6.3.
  if (s.endsWith(unit))
    s.chop(1);
  else
    s.replace(unit, u'.');
  const float x = TextToValue(s);
  if (isNoValue(x)) return false;
  out = FormatScaledValue(QString(unit), x);
  return true;
}

}  // namespace

bool NormaliseVoltage(const QString& text, QString& s) {
  s = text;
  // Letters of other quantities rule the text out wherever they stand, so a mixed text such as
  // "50V 5%" is refused. On false s may hold a half-converted text.
  if (text.trimmed().isEmpty() || hasAny(text, {"A", "R", "%", "W", "PPM"}) || !has(text, "V")) return false;
  s.replace(QLatin1String("VOLT"), QLatin1String("V"), CI);
  s.replace(u'v', u'V');
  return normaliseRating(s, s, u'V');
}

bool NormaliseCurrent(const QString& text, QString& s) {
  s = text;
  if (text.trimmed().isEmpty() || hasAny(text, {"R", "%", "W", "PPM"}) || !has(text, "A")) return false;
  // AMP shrinks to A first, as normaliseRating knows just the letter: 1.5amp becomes 1.5A and then
  // 1A5. A scaled current loses its unit, so 500mA comes out as 500m.
  s.replace(QLatin1String("AMP"), QLatin1String("A"), CI);
  s.replace(u'a', u'A');
  return normaliseRating(s, s, u'A');
}

bool NormalisePower(const QString& text, QString& s) {
  s = text;
  if (text.trimmed().isEmpty() || hasAny(text, {"A", "R", "%", "V", "PPM"}) || !has(text, "W")) return false;
  s.replace(QLatin1String("WATT"), QLatin1String("W"), CI);
  s.replace(u'w', u'W');
  // A fraction such as 1/4W is no number to the parser, so the table replaces it with a decimal
  // first: 1/4W becomes 0.25W and ends as 0W25.
  static const QHash<QString, QString> fractions = {
      {QStringLiteral("1/16W"), QStringLiteral("0.0625W")}, {QStringLiteral("SW"), QStringLiteral("0.0625W")},
      {QStringLiteral("1/8W"), QStringLiteral("0.125W")},   {QStringLiteral("EW"), QStringLiteral("0.125W")},
      {QStringLiteral("1/4W"), QStringLiteral("0.25W")},    {QStringLiteral("\u00BCW"), QStringLiteral("0.25W")},
      {QStringLiteral("QW"), QStringLiteral("0.25W")},      {QStringLiteral("1/3W"), QStringLiteral("0.333W")},
      {QStringLiteral("TW"), QStringLiteral("0.333W")},     {QStringLiteral("1/2W"), QStringLiteral("0.5W")},
      {QStringLiteral("\u00BDW"), QStringLiteral("0.5W")},  {QStringLiteral("HW"), QStringLiteral("0.5W")}};
  s = fractions.value(s, s);
  return normaliseRating(s, s, u'W');
}

bool NormaliseTcr(const QString& text, QString& s) {
  s = text;
  if (text.trimmed().isEmpty() || hasAny(text, {"A", "R", "%", "W", "V"}) || !has(text, "PPM")) return false;
  s.remove(QLatin1String("PPM"), CI);
  const float x = TextToValue(s);
  if (isNoValue(x)) return false;
  s = FormatScaledValue(QStringLiteral("."), x) + QStringLiteral("PPM");
  return true;
}

bool NormaliseDielectric(const QString& text, QString& s) {
  static const QHash<QString, QString> codes = [] {
    QHash<QString, QString> h;
    // Several spellings may lead to one code: 2R1 and 2X1 both give X7R, and NP0 gives C0G.
    const char* const replaced[][2] = {
        {"N33", "H2G"}, {"N75", "L2G"}, {"N150", "P2H"}, {"N220", "R2H"}, {"N330", "S2H"}, {"N470", "T2H"},
        {"N750", "U2J"}, {"N1000", "Q3K"}, {"N1500", "P3K"}, {"NP0", "C0G"}, {"P100", "M7G"}, {"2B1", "X7P"},
        {"2B2", "X5P"}, {"2B4", "Y5P"}, {"2B6", "Z5P"}, {"2C1", "X7S"}, {"2C2", "X5S"}, {"2C4", "Y5S"},
        {"2C6", "Z5S"}, {"2D1", "X7T"}, {"2D2", "X5T"}, {"2D4", "Y5T"}, {"2D6", "Z5T"}, {"2E1", "X7U"},
        {"2E2", "X5U"}, {"2E4", "Y5U"}, {"2E6", "Z5U"}, {"2F1", "X7V"}, {"2F2", "X5V"}, {"2F4", "Y5V"},
        {"2F6", "Z5V"}, {"2R1", "X7R"}, {"2R2", "X5R"}, {"2R4", "Y5R"}, {"2R6", "Z5R"}, {"2X1", "X7R"},
        {"2X2", "X5R"}, {"2X4", "Y5R"}, {"2X6", "Z5R"}, {"PAPER", "FILM"}, {"POLYPROPYLENE", "FILM"},
        {"PET", "FILM"}, {"TEFLON", "PTFE"}, {"SILICON", "SILC"}, {"ALUMINUM", "ALU"}, {"ALUMINIUM", "ALU"},
        {"NIOBIUM", "NBO"}, {"TANTALUM", "TNT"}};
    for (const auto& r : replaced) h.insert(QLatin1String(r[0]), QLatin1String(r[1]));
    for (const char* c :
         {"C0G", "C0H", "C0J", "H2G", "H3M", "L2G", "M3K", "M7G", "P2G", "P2H", "P3K", "P90", "Q3K", "R2H",
          "R3A", "R3L", "S2H", "S3B", "S3L", "S3N", "T2H", "U2J", "U2M", "X5E", "X5F", "X5P", "X5R", "X5S",
          "X5T", "X5U", "X5V", "X6S", "X7P", "X7R", "X7S", "X7T", "X7U", "X7V", "X8G", "X8L", "X8P", "X8R",
          "X8S", "X8T", "X8U", "X8V", "Y5F", "Y5P", "Y5R", "Y5S", "Y5T", "Y5U", "Y5V", "Z4V", "Z5P", "Z5S",
          "Z5T", "Z5U", "Z5V", "FILM", "MICA", "PTFE", "SILC", "TNF", "ALP", "ALU", "NBO", "TNP", "TNT"})
      h.insert(QLatin1String(c), QLatin1String(c));
    return h;
  }();
  s = upper(text);
  if (text.trimmed().isEmpty()) return false;
  const auto it = codes.constFind(text);
  if (it == codes.constEnd()) return false;
  s = *it;
  return true;
}

bool LooksLikePartNumber(const QString& text, QString& s) {
  s = upper(text);
  if (text.trimmed().isEmpty() || s == u"TRANSISTOR" || text.contains(u'(') || text.contains(u')') ||
      text.contains(u' '))
    return false;
  auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || c == u'-'; };
  // Names such as 2N3904 have a single letter and would fail the counts below.
  if (s.size() >= 5 && s[0] >= u'1' && s[0] <= u'4' && (s[1] == u'N' || s[1] == u'S') && isDigit(s[2]) &&
      isDigit(s[3]) && isDigit(s[4]))
    return true;
  int letters = 0;
  int digits = 0;
  for (QChar c : s) {
    letters += isLetter(c);
    digits += isDigit(c);
  }
  const int leadingLetters = int(s.size() > 0 && isLetter(s[0])) + int(s.size() > 1 && isLetter(s[1]));
  // A text of more than seven characters needs one letter and one digit; a shorter one needs two
  // letters and three digits and must begin with two letters. BC547 passes, 10K does not. A hyphen
  // counts as a letter in both cases.
  return (s.size() > 7 || (letters > 1 && digits > 2 && leadingLetters == 2)) && letters > 0 && digits > 0;
}

bool NormalisePackage(const QString& text, QString& s) {
  s = upper(text);
  if (text.trimmed().isEmpty()) return false;
  if (s.size() == 4 && isWhole(s)) return true;
  int32_t a = 0;
  int32_t b = 0;
  if (const qsizetype slash = s.indexOf(u'/'); slash >= 0) {
    if (TryStrToInt(s.left(slash), a) && TryStrToInt(s.mid(slash + 1), b)) {
      // Of two numeric sizes the smaller is kept and padded to four digits: 0402/0603 becomes 402
      // and then 0402.
      s = QStringLiteral("%1").arg(std::min(a, b), 4, 10, QLatin1Char('0'));
      return true;
    }
  }
  if (const qsizetype dash = s.indexOf(u'-'); dash >= 4) {
    const QString left = s.left(dash);
    const QString right = s.mid(dash + 1);
    if (right.size() == 2 && TryStrToInt(left, a) && TryStrToInt(right, b)) {
      s = QString::number(a) + u'-' + QString::number(b);
      return true;
    }
  }

  struct Entry {
    const char16_t* prefix;
    const char16_t* replacement;  // null: a hyphen entry
  };
  // The first family whose remainder fits wins, so the order counts: a plain SOT would match SO
  // with the suffix T if SO stood first. SOPW8 matches SOP, but W8 is no number, so the search
  // goes on to SOPW and gives SOPW-8.
  static const Entry families[] = {
      {u"DPAK", u"DPAK-"},   {u"DDPAK", u"D2PAK-"}, {u"D2PAK", u"D2PAK-"}, {u"D3PAK", u"D3PAK-"},
      {u"DFN", u"DFN-"},     {u"DIL", u"DIP-"},     {u"DIP", u"DIP-"},     {u"DO", nullptr},
      {u"MSOP", u"MSOP-"},   {u"UMAX", u"MSOP-"},   {u"\u00B5MAX", u"MSOP-"}, {u"MMAX", u"MSOP-"},
      {u"QFN", u"QFN-"},     {u"QSOP", u"QSOP-"},   {u"SOIC", u"SOP-"},    {u"SOD-", u"SOD"},
      {u"SOD", u"SOD"},      {u"SOP", u"SOP-"},     {u"SOPW", u"SOPW-"},   {u"SOT", u"SOT"},
      {u"SO", u"SOP-"},      {u"SSOP", u"SSOP-"},   {u"TDFN", u"TDFN-"},   {u"TO", nullptr},
      {u"TSOT", u"TSOT-"},   {u"TSOP", u"TSOP-"},   {u"TSSOP", u"TSSOP-"}};
  for (const Entry& e : families) {
    const QString prefix = QString::fromUtf16(e.prefix);
    if (!s.startsWith(prefix)) continue;
    if (!e.replacement) {
      // For DO and TO a digit somewhere is enough and the rest is kept as it is: TO92 becomes
      // TO-92, and TO-220AB stays.
      if (!std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isDigit(); })) continue;
      if (!s.startsWith(prefix + u'-')) s = prefix + u'-' + s.mid(prefix.size());
      return true;
    }
    QString rest = s.mid(prefix.size());
    if (rest.startsWith(u'-')) rest.remove(0, 1);
    QString suffix;
    if (!rest.isEmpty() && rest.back() >= u'A' && rest.back() <= u'Z') {
      // One trailing letter is set aside so the rest can be tested as a number: SOIC-16W splits
      // into 16 and W and becomes SOP-16W.
      suffix = rest.back();
      rest.chop(1);
    }
    QString bare = rest;
    bare.remove(u'-');
    if (!bare.isEmpty() && !isWhole(bare)) continue;
    QString replacement = QString::fromUtf16(e.replacement);
    // A family name without a number must not end in a hyphen, so DPAK stays DPAK.
    if (rest.isEmpty()) replacement.remove(u'-');
    s = replacement + rest + suffix;
    return true;
  }
  return false;
}

int BomGrid::colCount() const {
  qsizetype n = 0;
  for (const QStringList& row : cells) n = std::max(n, row.size());
  return int(n);
}

QString BomGrid::cell(int row, int col) const {
  // Rows differ in length, so a cell beyond the end of its row reads as empty. Callers rely on
  // this when they scan up to colCount.
  if (row < 0 || row >= cells.size() || col < 0 || col >= cells[row].size()) return {};
  return cells[row][col];
}

void BomGrid::setCell(int row, int col, const QString& text) {
  if (row < 0 || col < 0) return;
  if (row >= cells.size()) cells.resize(row + 1);
  QStringList& r = cells[row];
  while (r.size() <= col) r.append(QString());
  r[col] = text;
}

namespace {

// The first match wins, so the order is part of the rule: "descr" is tested before the shorter
// "des", and a manufacturer's part column before Manufacturer. A kind has to be spelled as in
// kParsedBomNames, case aside, to feed a parsed column; Tolerance, Volts and some others have no
// counterpart there.
QString kindFromHeader(const QString& h) {
  auto starts = [&](const char* w) { return h.startsWith(QLatin1String(w), CI); };
  if (has(h, "line")) return QStringLiteral("Line no");
  if (hasAny(h, {"qty", "quan"})) return QStringLiteral("Qty");
  if (starts("descr")) return QStringLiteral("Description");
  if (starts("des") || starts("ref") || hasAny(h, {"desig", "reference"})) return QStringLiteral("Designator");
  if (has(h, "part") && hasAny(h, {"no", "num", "#"})) return QStringLiteral("Manuf part #");
  if (hasAny(h, {"manuf", "vendor"}) && hasAny(h, {"part", "pn"})) return QStringLiteral("Manuf part #");
  if (hasAny(h, {"manuf", "vendor"})) return QStringLiteral("Manufacturer");
  if (has(h, "val")) return QStringLiteral("Value");
  if (has(h, "tol")) return QStringLiteral("Tolerance");
  if (hasAny(h, {"package", "pkg", "foot"})) return QStringLiteral("Package");
  if (has(h, "volt")) return QStringLiteral("Volts");
  if (has(h, "amp")) return QStringLiteral("Amps");
  if (hasAny(h, {"pow", "watt"})) return QStringLiteral("Watts");
  if (hasAny(h, {"tcr", "temp"})) return QStringLiteral("TCR");
  if (has(h, "comment")) return QStringLiteral("Comment");
  if (has(h, "ignore")) return QStringLiteral("Ignore");
  if (has(h, "dnp")) return QStringLiteral("DNP");
  if (has(h, "mount")) return QStringLiteral("Mounting");
  if (hasAny(h, {"height", "ht"})) return QStringLiteral("Height");
  if (has(h, "info")) return QStringLiteral("Additional info");
  if (has(h, "sku")) return QStringLiteral("Supplier SKU");
  if (has(h, "supp")) return QStringLiteral("Supplier name");
  return {};
}

bool looksLikeDesignators(const QString& cell) {
  const QStringList items = cell.contains(u',') ? splitCommaText(cell) : cell.split(u' ');
  for (const QString& item : items) {
    const QString d = upper(item.trimmed());
    if (d.isEmpty()) continue;
    // Items need a leading letter A to Z and a trailing digit, so "R1-R5" passes too. The
    // comparison with 9 refuses digits of other scripts, which isDigit accepts.
    if (d.front() < u'A' || d.front() > u'Z' || !d.back().isDigit() || d.back() > u'9') return false;
  }
  return true;
}

// The kind a column's cells suggest, or empty.
QString kindFromContent(BomGrid& grid, int col, int firstRow, int hdrRow) {
  // The order is the priority, since the first flag still set names the column, and kinds below
  // must keep the same order. A column 1, 2, 3 leaves both Sequence and Integer set and is called
  // Line no; 1, 1, 4 clears Sequence and is called Qty.
  enum { Sequence, Integer, Designator, PartNumber, Value, Tolerance, Package, Volts, Amps, Watts, Tcr, Count };
  bool flag[Count];
  std::fill(std::begin(flag), std::end(flag), true);
  bool allEmpty = true;
  int32_t previous = 0;
  QString out;
  for (int row = firstRow; row < grid.rowCount(); ++row) {
    const QString raw = grid.cell(row, col);
    const QString c = raw.trimmed();
    // A side effect on the grid: cells are stored back trimmed.
    if (c != raw) grid.setCell(row, col, c);
    if (c.isEmpty()) continue;
    allEmpty = false;
    int32_t n = 0;
    if (TryStrToInt(c, n)) {
      if (n != previous + 1) flag[Sequence] = false;
      previous = n;
    } else {
      flag[Integer] = flag[Sequence] = false;
    }
    if (flag[Designator] && !looksLikeDesignators(c)) flag[Designator] = false;
    if (flag[PartNumber] && !LooksLikePartNumber(c, out)) flag[PartNumber] = false;
    if (flag[Value] && !NormaliseValue(c, out, 0) && !NormaliseValue(c, out, 1) && !NormaliseValue(c, out, 2) &&
        !NormaliseValue(c, out, 3))
      flag[Value] = false;
    if (flag[Tolerance] && !NormaliseTolerance(c, out)) flag[Tolerance] = false;
    if (flag[Package] && !NormalisePackage(c, out)) flag[Package] = false;
    if (flag[Volts] && !NormaliseVoltage(c, out)) flag[Volts] = false;
    if (flag[Amps] && !NormaliseCurrent(c, out)) flag[Amps] = false;
    if (flag[Watts] && !NormalisePower(c, out)) flag[Watts] = false;
    if (flag[Tcr] && !NormaliseTcr(c, out)) flag[Tcr] = false;
  }
  if (hdrRow >= 1) {
    const QString h = grid.cell(hdrRow, col);
    if (hasAny(h, {"temp", "comment"})) flag[PartNumber] = false;
    if (has(h, "desig")) flag[Designator] = true;
    if (hasAny(h, {"package", "foot"})) flag[Package] = true;
  }
  // With no cells to contradict them the flags would still be set, and a blank column would be
  // called Line no.
  if (allEmpty) return {};
  static const char* const kinds[Count] = {"Line no", "Qty",     "Designator", "Manuf part #", "Value", "Tolerance",
                                           "Package", "Volts",   "Amps",       "Watts",        "TCR"};
  for (int i = 0; i < Count; ++i)
    if (flag[i]) return QLatin1String(kinds[i]);
  return {};
}

}  // namespace

// firstRow and hdrRow are both input and result. With hdrRow 0 a header is looked for and firstRow
// moved past it; a header row passed in does not move firstRow, so the caller has to point it at
// the data.
void AnalyseBomGrid(BomGrid& grid, int& firstRow, int& hdrRow, const std::function<int(const QString&)>& textWidth) {
  const int cols = grid.colCount();
  const int entryFirstRow = firstRow;
  if (firstRow <= 1) {
    firstRow = std::max(firstRow, 1);
    while (firstRow < grid.rowCount() && grid.cells[firstRow].join(QString()).trimmed().isEmpty()) {
      grid.setCell(firstRow, 0, QStringLiteral("-"));
      ++firstRow;
      // Gives up on a long blank start: firstRow is restored and no kinds or widths are set,
      // though the marks written so far stay.
      if (firstRow > 127) {
        firstRow = entryFirstRow;
        return;
      }
    }
  }
  const QString hdr = QStringLiteral("Hdr");
  if (hdrRow != 0) {
    grid.setCell(hdrRow, 0, hdr);
  } else {
    int hits = 0;
    for (int col = 1; col < cols; ++col) {
      const QString c = grid.cell(firstRow, col).trimmed();
      for (const char* k : {"qty", "quan", "desig", "descr", "val", "volt", "pow", "tol", "package", "foot", "pkg",
                            "manuf", "comment"})
        hits += has(c, k);
    }
    // Needs at least four keyword hits in firstRow. Qty, Designator, Value, Package gives exactly
    // four; one cell can score more than once.
    if (hits > 3) {
      hdrRow = firstRow;
      grid.setCell(hdrRow, 0, hdr);
      ++firstRow;
    }
  }
  // Without a header row the kinds already in row 0 (the user's stored mapping) stand.
  if (hdrRow >= 1)
    for (int col = 1; col < cols; ++col) grid.setCell(0, col, kindFromHeader(grid.cell(hdrRow, col).trimmed()));
  for (int col = 1; col < cols; ++col)
    if (grid.cell(0, col).isEmpty()) grid.setCell(0, col, kindFromContent(grid, col, firstRow, hdrRow));
  if (textWidth) {
    grid.colWidths = QList<int>(cols, 0);
    for (const QStringList& row : grid.cells)
      for (int col = 0; col < row.size(); ++col) grid.colWidths[col] = std::max(grid.colWidths[col], textWidth(row[col]));
    for (int& w : grid.colWidths) w += 4;
  }
}

QStringList ExpandDesignatorRanges(QStringList& list) {
  QStringList tooLarge;
  // Runs from the back because an expansion inserts entries after i, which would shift the ones
  // still to be visited.
  for (qsizetype i = list.size() - 1; i >= 0; --i) {
    const QString entry = list[i];
    const qsizetype dash = entry.indexOf(u'-');
    if (dash < 0) continue;
    const QString left = entry.left(dash);
    qsizetype digitsAt = left.size();
    while (digitsAt > 0 && left[digitsAt - 1] >= u'0' && left[digitsAt - 1] <= u'9') --digitsAt;
    const QString prefix = left.left(digitsAt);
    int32_t first = 0;
    // The left side needs a prefix and a number, so 10-12 and A-5 stay as they are and are not
    // reported.
    if (prefix.isEmpty() || !TryStrToInt(left.mid(digitsAt), first)) continue;
    QString right = entry.mid(dash + 1);
    // The prefix may be repeated on the right or not: R1-R3 and R1-3 both leave 3 here and expand
    // to R1, R2, R3.
    right.remove(prefix, CI);
    int32_t last = 0;
    const bool digitsOnly = !right.isEmpty() && std::all_of(right.cbegin(), right.cend(), [](QChar c) {
      return c >= u'0' && c <= u'9';
    });
    if (!TryStrToInt(right, last)) {
      // Too many digits for a number is still a range, and far too large a one.
      if (digitsOnly) tooLarge.append(entry);
      continue;
    }
    // The difference is taken in 64 bits so that it cannot overflow. An entry over the limit stays
    // in list unexpanded as well as being returned.
    if (int64_t(last) - first >= kMaxDesignatorRange) {
      tooLarge.append(entry);
      continue;
    }
    QStringList expanded;
    // The upper bound is at least first, so R5-R2 yields R5 alone and front() below has an element
    // to return.
    for (int64_t n = first; n <= std::max<int64_t>(first, last); ++n) expanded.append(prefix + QString::number(n));
    list[i] = expanded.front();
    for (qsizetype k = 1; k < expanded.size(); ++k) list.insert(i + k, expanded[k]);
  }
  // Found from the last entry back; the caller names them in the list's order.
  std::reverse(tooLarge.begin(), tooLarge.end());
  return tooLarge;
}
