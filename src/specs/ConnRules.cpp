/*
 * Turns server texts about connectors into choices, a part number, prices and product texts.
 * ConnVariant makes one ConnVariantParam per definition line, and each choice runs Rebuild, which
 * reloads linked parameters before it joins the fragments into the name. ConnRulePrice splits such
 * a name at its blanks and hands one token at a time to ConnRuleLine with the running total. The
 * other functions keep no state between calls and read or format texts.
 */
#include "specs/ConnRules.h"

#include "platform/NumberFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// A list text's lines as the variant texts were always read: a trailing separator adds no line
// and an empty text has none.
QStringList splitList(const QString& text, const QString& sep) {
  // QString::split gives one empty part for an empty text, which would count as a line or an
  // option.
  if (text.isEmpty()) return {};
  QStringList parts = text.split(sep);
  if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();
  return parts;
}

QStringList textLines(const QString& text) {
  QString t = text;
  // The pair is replaced first; otherwise "\r\n" would become two line ends and add an empty line.
  t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
  return splitList(t, QStringLiteral("\n"));
}

// Name and value of a "name=value" line; a line without "=" has neither.
QString namePart(const QString& line) {
  const qsizetype p = line.indexOf(u'=');
  return p < 0 ? QString() : line.left(p);
}
// The first "=" splits, so the value keeps later ones: "Pins=A=4 pins" gives "A=4 pins", which is
// split again as an option.
QString valuePart(const QString& line) {
  const qsizetype p = line.indexOf(u'=');
  return p < 0 ? QString() : line.mid(p + 1);
}

// Rule texts come from the server: a total they push past any real price is capped, so rounding
// it can never raise.
constexpr double kMaxTotal = 1e12;

int64_t roundTotal(float q) {
  // NaN is tested first because std::clamp would pass it on; infinities end at the cap.
  if (std::isnan(q)) return 0;
  return Round(std::clamp(static_cast<double>(q), -kMaxTotal, kMaxTotal));
}

double number(const QString& s, double def) {
  double v = 0;
  return TryStrToFloat(s, v) && std::isfinite(v) ? v : def;
}

// Values of one-line fields go into a Name=Value text: a line break there would start a line of
// its own.
QString oneLine(const QString& s) {
  QString t = s;
  return t.replace(u'\r', u' ').replace(u'\n', u' ');
}
QString nlText(const QString& s) {
  QString t = s;
  t.replace(QLatin1String("\r\n"), QLatin1String("<NL>")).replace(u'\r', QLatin1String("<NL>"));
  return t.replace(u'\n', QLatin1String("<NL>"));
}

}  // namespace

// --- the variant grammar ---------------------------------------------------------------------------

void ConnVariantParam::setOptions(const QString& joined) {
  // Loading options drops the old choice, so the caller has to choose the first one again where
  // the parameter is visible.
  fOptions = splitList(joined, QStringLiteral("|"));
  fIndex = -1;
}

void ConnVariantParam::SetParam(const QString& line) {
  fParam = line;
  fVisible = false;
  fIndex = -1;
  QString s = line.trimmed();
  // A blank line still becomes a parameter, without label or options, so the line numbers that
  // later links refer to do not shift.
  if (s.isEmpty()) s = QStringLiteral("=");
  QString list = s;
  fLinked = -1;
  const qsizetype p = s.indexOf(u'}');
  if (s.startsWith(u'{') && p > 0) {
    list = s.mid(p + 1);
    int32_t n = 0;
    // When the text in the braces is no number from 0 up, the prefix is dropped and the line reads
    // as an unlinked one.
    if (TryStrToInt(s.mid(1, p - 1), n) && n >= 0) fLinked = n;
  }
  fLabel = namePart(list);
  if (fLinked < 0) {
    setOptions(valuePart(list));
  } else {
    // The whole text is only a placeholder that group 0 replaces; it stays when the line has no
    // groups.
    fOptions = {list};
    SetLinkVal(0);
  }
  // For a linked line group 0 decides the visibility, and SetLinkVal does not change it later.
  fVisible = fOptions.size() > 1;
  if (fVisible) fIndex = 0;
}

void ConnVariantParam::SetLinkVal(int k) {
  if (fLinked < 0) return;
  // The groups are read afresh from the stored line, since fOptions holds just the loaded one.
  // With "{0}Len=a=1|b=2{}c=3|d=4", k = 1 loads "c=3" and "d=4".
  const QStringList groups = splitList(valuePart(fParam), QStringLiteral("{}"));
  if (k < 0 || k >= groups.size()) return;
  setOptions(groups[k]);
  if (fVisible && !fOptions.isEmpty()) fIndex = 0;
}

QStringList ConnVariantParam::DisplayTexts() const {
  QStringList texts;
  for (const QString& o : fOptions) texts << valuePart(o);
  return texts;
}

QString ConnVariantParam::Pnr() const {
  // Several options without a valid choice give an empty fragment, not the first option's.
  if (fOptions.size() > 1) return fIndex >= 0 && fIndex < fOptions.size() ? namePart(fOptions[fIndex]) : QString();
  return fOptions.isEmpty() ? QString() : fOptions.front().trimmed();
}

QString ConnVariantParam::Spec() const {
  const QString text = fIndex >= 0 && fIndex < fOptions.size() ? valuePart(fOptions[fIndex]) : QString();
  return fLabel + QStringLiteral(": ") + text;
}

void ConnVariant::SetVariants(const QString& variants) {
  fParams.clear();
  for (const QString& line : textLines(variants)) {
    fParams.emplace_back();
    fParams.back().SetParam(line);
  }
  // Passing the last line reloads nothing, as no line follows it; linked lines already stand on
  // group 0, which suits the first options. An empty list passes -1.
  Rebuild(static_cast<int>(fParams.size()) - 1);
}

void ConnVariant::Choose(int i, int index) {
  if (i < 0 || i >= static_cast<int>(fParams.size())) return;
  // An index out of range becomes -1, and SetLinkVal ignores that, so linked parameters then keep
  // their group.
  fParams[static_cast<size_t>(i)].Choose(index);
  Rebuild(i);
}

// One pass is enough because a linked line is reloaded before its own fragment and text are added.
// The changed line is left out of the reload, or a line linked to itself would lose the choice
// just made.
void ConnVariant::Rebuild(int changed) {
  fName.clear();
  fSpecLines.clear();
  int c = -1;
  int v = -1;
  for (int i = 0; i < static_cast<int>(fParams.size()); ++i) {
    ConnVariantParam& p = fParams[static_cast<size_t>(i)];
    if (i == changed) {
      v = p.Index();
      c = i;
    }
    // Only parameters after the changed one follow it: before it c is still -1.
    if (c >= 0 && p.Linked() == c && i != changed) p.SetLinkVal(v);
    // An empty fragment adds its blank too: "A", "" and "C" give "A  C", where "C" is still token
    // 2.
    fName += p.Pnr() + u' ';
    if (p.Visible()) fSpecLines += p.Spec() + QStringLiteral("\r\n");
  }
  fName = fName.trimmed();
}

ConnContacts ConnChosenContacts(const ConnVariant& v) {
  // The whole text must match, so "6 pins gold" names no count. "2x5 pins" captures 2 and 5; "6
  // pins" leaves the first group empty, which means one row. Three digits at most keep toInt from
  // overflowing.
  static const QRegularExpression count(QStringLiteral("^\\s*(?:(\\d{1,3})\\s*[xX]\\s*)?(\\d{1,3})\\s*(pins?|poles?)\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
  // A fixed part has no drop-down: its one option is its whole text.
  const auto chosen = [](const ConnVariantParam& p) {
    // value() gives an empty text for index -1, and that matches no count.
    return p.Visible() ? p.DisplayTexts().value(p.Index()) : p.Pnr();
  };
  QString colour, plating;
  // Colour and plating are collected in a pass of their own, as their lines may come after the
  // count. Of repeated lines the last wins, while for the count the first match decides.
  for (const ConnVariantParam& p : v.Params()) {
    if (p.Label().compare(QLatin1String("Colour"), Qt::CaseInsensitive) == 0 ||
        p.Label().compare(QLatin1String("Color"), Qt::CaseInsensitive) == 0)
      colour = chosen(p);
    else if (p.Label().compare(QLatin1String("Plating"), Qt::CaseInsensitive) == 0)
      plating = chosen(p);
  }
  for (const ConnVariantParam& p : v.Params()) {
    const QRegularExpressionMatch m = count.match(chosen(p));
    if (!m.hasMatch()) continue;
    ConnContacts c;
    c.rows = m.capturedLength(1) > 0 ? m.captured(1).toInt() : 1;
    c.perRow = m.captured(2).toInt();
    c.poles = m.captured(3).startsWith(QStringLiteral("pole"), Qt::CaseInsensitive);
    // A count beyond the limits ends the search; later lines are not tried.
    if (c.rows < 1 || c.rows > 8 || c.perRow < 1 || c.perRow > 100) return {};
    c.colour = colour;
    c.plating = plating;
    return c;
  }
  return {};
}

// --- rule prices -----------------------------------------------------------------------------------

int64_t ConnRuleLine(const QString& t, const QString& items, int64_t total) {
  // Each step computes in double and narrows back to float, so another type here could change the
  // rounded prices.
  float q = static_cast<float>(total);
  for (QString item : items.split(u' ', Qt::SkipEmptyParts)) {
    if (item.startsWith(u'=')) {
      // A condition limits an item to one token: "=12&50" adds 50 for token "12". For token "1"
      // the rest is "2&50", whose first character is no operator, so nothing happens.
      const QString prefix = u'=' + t;
      if (!item.startsWith(prefix, Qt::CaseInsensitive)) continue;
      item = item.mid(prefix.size());
    }
    if (item.isEmpty()) continue;
    const QChar op = item[0];
    QString operand = item.mid(1);
    if (operand.contains(u'#')) {
      int32_t i = 0;
      // An integer token goes in as typed, another as a formatted number, and text counts as 0.
      // For token "12", "&#*3" becomes "12*3" and adds 36.
      const QString value = TryStrToInt(t, i) ? t : FormatFloat(QStringLiteral("0.0#"), number(t, 0));
      operand.replace(u'#', value);
    }
    if (operand.contains(u'?')) {
      // "?" stands for the token's last character if that is a digit, else for 0: "A25" gives 5.
      const int digit = !t.isEmpty() && t.back().isDigit() ? t.back().digitValue() : 0;
      operand.replace(u'?', QString::number(digit));
    }
    // An unreadable factor makes the product 0 and an unreadable single number gives -1. Both fail
    // the "s > 0" tests below, so the item has no effect.
    double s = 0;
    const qsizetype star = operand.indexOf(u'*');
    if (star >= 0)
      s = number(operand.left(star), 0) * number(operand.mid(star + 1), 0);
    else
      s = number(operand, -1);
    if (op == u'!') {
      // A match returns the incoming total, which also discards what earlier items on this line
      // did.
      if (operand == t) return total;
    } else if (op == u'%') {
      if (s > 0) q = static_cast<float>(static_cast<double>(q) * s);
    } else if (op == u'&') {
      if (s > 0) q = static_cast<float>(static_cast<double>(q) + s);
    } else if (op == u'>') {
      // The minimum builds on the incoming total, not on q: with total 100, "%1.2 >30" first gives
      // 120 and then 130.
      if (s > 0) q = std::max(q, static_cast<float>(static_cast<double>(total) + s));
    }
  }
  return roundTotal(q);
}

int64_t ConnRulePrice(const QString& name, const QString& rules) {
  const QStringList tokens = name.split(u' ');
  // The total starts at 0, so a "%" item changes nothing until an earlier item or line has added
  // an amount.
  int64_t total = 0;
  for (const QString& line : textLines(rules)) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0) continue;
    int32_t k = 0;
    if (!TryStrToInt(line.left(eq), k) || k < 0 || k >= tokens.size()) continue;
    total = ConnRuleLine(tokens[k], line.mid(eq + 1), total);
  }
  return total;
}

int64_t ConnFactoryPrice(int64_t rulePrice) {
  return Round(static_cast<double>(rulePrice) / 1.3);
}

// --- product texts ---------------------------------------------------------------------------------

QString ConnCurvePriceText(double a) {
  const QString nl = QStringLiteral("<NL>");
  return QStringLiteral(
             "<CurvePrice id=\"3\" mode=\"0\" min=\"0.0\" max=\"0.0\" list=\"\" aid=\"3\" amode=\"0\" method=\"2\" "
             "mid=\"3\" >") +
         nl + QStringLiteral("<Curve def=\"%1\" >").arg(FormatFloat(QStringLiteral("0.0###"), a / 1000)) + nl +
         QStringLiteral("<Segment brk=\"1000.0\" icpt=\"%1\" lin=\"0\" slope=\"-1.0\" />")
             .arg(FormatFloat(QStringLiteral("0.0###"), a)) +
         nl + QStringLiteral("</Curve>") + nl + QStringLiteral("</CurvePrice>") + nl;
}

QString ConnProductNVPs(const ConnProductText& p) {
  QStringList lines{QStringLiteral("ProductTypeID=35")};
  if (!p.prodNr.isEmpty()) lines << QStringLiteral("ProductNumber=") + oneLine(p.prodNr);
  lines << QStringLiteral("ProductName=") + oneLine(p.name) << QStringLiteral("Description=") + oneLine(p.description)
        << QStringLiteral("StyleID=") + QString::number(p.styleId)
        << QStringLiteral("StyleName=") + oneLine(p.styleName);
  if (!p.publisherId.isEmpty())
    lines << QStringLiteral("PublisherID=") + oneLine(p.publisherId)
          << QStringLiteral("PublisherName=") + oneLine(p.publisherName);
  if (!p.price.isEmpty()) lines << QStringLiteral("ProductPrice=") + nlText(p.price);
  lines << QStringLiteral("PkgQty=1") << QStringLiteral("Weight=1") << QStringLiteral("ProdText=") + nlText(p.text);
  // ProdText comes last, so this trim also takes blanks from the end of the description.
  return lines.join(QStringLiteral("\r\n")).trimmed();
}

QString ConnProductNumber(int32_t seq) {
  // Four digits are a minimum: 7 gives "CONN0007" and 12345 gives "CONN12345".
  return QStringLiteral("CONN") + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
}

QString ConnLeafCaption(const QString& description, const QString& cls, const QString& pitch, const QString& smt) {
  // Each cut includes its comma and blank, so a text at the very end stays. "Header, 2.54 mm
  // pitch, SMT, 6 pins" becomes "6 pins" when the class, pitch and mounting match.
  QString s = description;
  for (const QString& cut : {cls + QStringLiteral(", "), pitch + QStringLiteral(" pitch, "), pitch + QStringLiteral(", "),
                             smt + QStringLiteral(", ")})
    s.remove(cut, Qt::CaseInsensitive);
  return s;
}
