/*
 * Turns order options into a comma-joined code list and back, cuts tagged lines out of the popup
 * comment, and builds hint texts for codes and icons. GetOptionStr derives the codes from the
 * product's fields. SetOptionStr merges a list into those same fields, so its result depends on
 * what they held before. OptionHint chains the two: it loads a list into a temporary product and
 * has OptionsHint describe the codes which that product then writes. The comment getters share one
 * line filter and leave the stored comment untouched.
 */
#include "platform/NumberFormat.h"
#include "product/trnImageUtils.h"
#include "product/trnProduct.h"
#include "product/trnSpecLines.h"

// Order options as a short list of codes, the tagged sections of the product comment, and the
// hint texts of option codes and specification icons.

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// The platform's comma text: commas and blanks (any character up to ' ') separate items, and a
// double-quoted item may hold either, with "" for a quote inside it.
QStringList splitCommaText(const QString& s) {
  QStringList items;
  const qsizetype n = s.size();
  // NUL does not count as blank, because the outer loop uses it as an end mark: a NUL where an
  // item would start stops the split, while one inside quotes is kept as text.
  const auto blank = [&s](qsizetype i) { return s[i].unicode() >= 1 && s[i].unicode() <= u' '; };
  qsizetype i = 0;
  while (i < n && blank(i)) ++i;
  while (i < n && s[i].unicode() != 0) {
    QString item;
    if (s[i] == u'"') {
      ++i;
      while (i < n) {
        if (s[i] == u'"') {
          // A doubled quote stands for one quote and does not close the item: "a""b" in quotes
          // yields a"b. Without a closing quote the item runs to the end of the string.
          if (i + 1 < n && s[i + 1] == u'"') {
            item += u'"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += s[i++];
      }
    } else {
      // A blank ends an unquoted item just as a comma does, so A B gives two items. At a comma
      // nothing is consumed here and the item is empty: A,,B gives A, an empty item and B.
      const qsizetype from = i;
      while (i < n && s[i].unicode() > u' ' && s[i] != u',') ++i;
      item = s.mid(from, i - from);
    }
    items << item;
    while (i < n && blank(i)) ++i;
    if (i < n && s[i] == u',') {
      // A comma as the very last character adds an empty item, so "A," gives two items. With a
      // blank after it, "A, " gives one, because the comma is then not the last character.
      if (i + 1 == n) items << QString();
      do {
        ++i;
      } while (i < n && blank(i));
    }
  }
  return items;
}

// Compares whole items without regard to case, so PKG does not match PKG=25.
bool hasItem(const QStringList& items, const char* code) {
  for (const QString& item : items)
    if (item.compare(QLatin1String(code), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The hint of one option code; `ship` marks those that a shipping-only list leaves out.
struct OptionText {
  // Has to equal a code that GetOptionStr writes, or for PKG the part before '=', since
  // OptionsHint finds the entry by this name.
  const char* code;
  // Null marks the code that carries a value; OptionsHint then builds the text from that value.
  const char* text;
  bool ship;
};
// clang-format off
constexpr OptionText kOptionTexts[] = {
    {"FTEST", "Function test of all PCBAs required", true},
    {"NOUL", "Non UL-certified fabricator is acceptable", true},
    {"IPC3", "Must be manufactured in accordance with IPC-601x Class 3", true},
    {"IPC2P", "Must be manufactured in accordance with Performance Class 2+", true},
    {"IPC1", "To be manufactured in accordance with IPC-601x Class 1", true},
    {"IMPCTL", "Impedance control is required", true},
    {"NOELT", "Eltest of each board not required", true},
    {"NOMASKS", "Prototype: Solder and legend masks not required", true},
    {"NOXO", "No X-out of boards in customer panel", false},
    {"PKG", nullptr, false},
    {"EXW", "EXW: Shipment/customs to be paid by customer", false},
    {"DAP", "DAP: Seller pays freight to point of entry; Customer pays customs and onward freight", false},
    {"CoC", "Certificate of Conformity must be included in shipment", false},
    {"VIACU", "Measure hole wall Cu thickness for one brd/pkg", false},
    {"SMTHK", "Measure solder mask thickness for one brd/pkg", false},
    {"1601", "Must be packaged in accordance with IPC-1602", false},
    {"XPCB", "Cost of bare PCBs not included in PCBA price", false},
};
// clang-format on


// One section of the comment. `tags` are tested in order; the first found decides how the line
// is cleaned (its removals, in order); header lines of a mix stay in every section.
struct SectionRule {
  // Matched anywhere in the line, not just at its start, and without regard to case.
  const char* tag;
  // An initializer_list does not own its elements, so a rule written in a call's arguments must
  // not be kept beyond that call.
  std::initializer_list<const char*> removals;
};

QString removeAll(QString s, const char* what) {
  return s.remove(QLatin1String(what), Qt::CaseInsensitive);
}

QString section(const QString& comment, std::initializer_list<SectionRule> rules) {
  if (comment.isEmpty()) return {};
  QString result;
  for (const QString& line : SpecLines::splitLines(comment)) {
    bool done = false;
    for (const SectionRule& rule : rules) {
      if (!line.contains(QLatin1String(rule.tag), Qt::CaseInsensitive)) continue;
      QString s = line;
      for (const char* what : rule.removals) s = removeAll(s, what);
      // A line that holds nothing but tags still adds an empty line to the result.
      result += s.trimmed() + kCRLF;
      done = true;
      break;
    }
    if (!done && line.contains(u"@Product ", Qt::CaseInsensitive)) {
      QString s = line;
      result +=
          s.replace(QStringLiteral("@Product"), QStringLiteral("Product"), Qt::CaseInsensitive) +
          kCRLF;
    }
  }
  return result;
}

}  // namespace

// The order of the tests is the order of the codes, and OptionsHint keeps it for its lines. No
// code contains a comma or blank, so a plain join needs no quotes.
QString TtrnProduct::GetOptionStr() const {
  QStringList codes;
  const bool assy = IsAssy();
  // The test is stated in opposite ways: an assembly lists it when wanted, other kinds list it
  // when dropped. SetOptionStr reads the codes by the same split.
  if (assy && fEltest) codes << QStringLiteral("FTEST");
  if (!assy && !fEltest) codes << QStringLiteral("NOELT");
  if (!fULCert) codes << QStringLiteral("NOUL");
  if (fIPCClass == 3) codes << QStringLiteral("IPC3");
  // Class 4 is the stored form of IPC2P. Class 2 has no code, so its absence from the list is the
  // only sign of it.
  if (fIPCClass == 4) codes << QStringLiteral("IPC2P");
  if (fIPCClass == 1) codes << QStringLiteral("IPC1");
  if (fImpCtl) codes << QStringLiteral("IMPCTL");
  if (fNoXOut) codes << QStringLiteral("NOXO");
  if (fMeasureHoleCu) codes << QStringLiteral("VIACU");
  if (fMeasureSolder) codes << QStringLiteral("SMTHK");
  if (fPkg1601) codes << QStringLiteral("1601");
  if (ProdTypeID() <= 29 && fPkgQty > 0) codes << QStringLiteral("PKG=") + IntToStr(fPkgQty);
  // EXW takes precedence: with both flags set, DAP is not written.
  if (fNoShipCost)
    codes << QStringLiteral("EXW");
  else if (fNoCustoms)
    codes << QStringLiteral("DAP");
  if (fNoMasks) codes << QStringLiteral("NOMASKS");
  // An assembly keeps this option in fProtectFrame, which the stencil writer stores as
  // ProtectFrame; hence the test for the kind.
  if (assy && fProtectFrame) codes << QStringLiteral("XPCB");
  return codes.join(u',');
}

// Merges rather than assigns: a code that is absent leaves its field alone, and an empty list
// changes nothing. Callers that want exactly the listed options must reset the fields first.
void TtrnProduct::SetOptionStr(const QString& Value) {
  const QStringList items = splitCommaText(Value);
  const bool assy = IsAssy();
  if (assy)
    fEltest = fEltest || hasItem(items, "FTEST");
  else
    fEltest = fEltest && !hasItem(items, "NOELT");
  fULCert = fULCert && !hasItem(items, "NOUL");
  // The first match in this order wins, so a list with both IPC3 and IPC1 gives class 3. Without a
  // class code the present class stays.
  if (hasItem(items, "IPC3"))
    fIPCClass = 3;
  else if (hasItem(items, "IPC2P"))
    fIPCClass = 4;
  else if (hasItem(items, "IPC1"))
    fIPCClass = 1;
  fImpCtl = fImpCtl || hasItem(items, "IMPCTL");
  fMeasureHoleCu = fMeasureHoleCu || hasItem(items, "VIACU");
  fMeasureSolder = fMeasureSolder || hasItem(items, "SMTHK");
  fNoXOut = fNoXOut || hasItem(items, "NOXO") || hasItem(items, "NoXOut");
  fPkg1601 = fPkg1601 || hasItem(items, "1601");
  if (!IsOTS()) {
    for (const QString& item : items) {
      const qsizetype eq = item.indexOf(u'=');
      if (eq >= 0 && item.left(eq).compare(u"PKG", Qt::CaseInsensitive) == 0) {
        // The first PKG item decides. An unreadable number stores 0, which GetOptionStr then
        // leaves out.
        fPkgQty = StrToIntDef(item.mid(eq + 1), 0);
        break;
      }
    }
  }
  fNoShipCost = fNoShipCost || hasItem(items, "EXW");
  fNoCustoms = fNoCustoms || hasItem(items, "DAP");
  fNoMasks = fNoMasks || hasItem(items, "NOMASKS") || hasItem(items, "NoMasks");
  if (assy) fProtectFrame = fProtectFrame || hasItem(items, "XPCB");
}

// --- comment sections -----------------------------------------------------------------------

QString TtrnProduct::CmtOC() const {
  return section(fCmtPopup, {{"@OC:", {"@MANU", "@OC:"}}});
}

QString TtrnProduct::CmtMANU() const {
  // @OC has to go first: in "@MANU@OC: check" its removal joins up "@MANU:", which the second
  // removal then finds, leaving "check".
  return section(fCmtPopup, {{"@MANU", {"@OC", "@MANU:"}}});
}

QString TtrnProduct::CmtASSY() const {
  // "@MANU: ASSY: x" does not contain "@ASSY:", so it falls to the second rule and gives "x".
  // CmtMANU returns the same line as "ASSY: x".
  return section(fCmtPopup, {{"@ASSY:", {"@ASSY:"}}, {"@MANU: ASSY:", {"@MANU: ASSY:"}}});
}

QString TtrnProduct::CmtSHIP() const {
  return section(fCmtPopup, {{"@SHIP:", {"@SHIP:"}}});
}

// Keeps the lines without any of the four tags. The tags are tested here without their colon, and
// the kept lines are not trimmed.
QString TtrnProduct::CmtStripped() const {
  if (fCmtPopup.isEmpty()) return {};
  QString result;
  for (const QString& line : SpecLines::splitLines(fCmtPopup)) {
    bool tagged = false;
    for (const char* tag : {"@ASSY", "@MANU", "@OC", "@SHIP"})
      tagged = tagged || line.contains(QLatin1String(tag), Qt::CaseInsensitive);
    if (tagged) continue;
    QString s = line;
    if (s.contains(u"@Product ", Qt::CaseInsensitive))
      s.replace(QStringLiteral("@Product"), QStringLiteral("Product"), Qt::CaseInsensitive);
    result += s + kCRLF;
  }
  return result;
}

// --- hints ----------------------------------------------------------------------------------

QString TtrnProduct::OptionsHint(bool AddBR, bool ShipOnly) const {
  // Codes are replaced by their texts in place, so the table's order does not affect the order of
  // the lines.
  QStringList items = splitCommaText(GetOptionStr());
  const QString br = AddBR ? QStringLiteral("<br>") : QString();
  for (const OptionText& option : kOptionTexts) {
    const QLatin1String code(option.code);
    const bool byName = option.text == nullptr;  // "PKG=n" is found by the name before '='
    qsizetype at = -1;
    for (qsizetype i = 0; i < items.size() && at < 0; ++i) {
      const QString& item = items[i];
      const QString name = byName ? item.section(u'=', 0, 0) : item;
      if (byName && !item.contains(u'=')) continue;
      if (name.compare(code, Qt::CaseInsensitive) == 0) at = i;
    }
    if (at < 0) continue;
    // Removing an item shifts the later ones, which is harmless because the position is searched
    // afresh for each table entry.
    if (ShipOnly && option.ship) {
      items.removeAt(at);
      continue;
    }
    items[at] = br + (byName ? QStringLiteral("Ship with ") + items[at].section(u'=', 1) +
                                   QStringLiteral(" boards per vacuum package")
                             : QString::fromLatin1(option.text));
  }
  QString result;
  for (const QString& item : items) result += item + kCRLF;
  return result;
}

// The temporary product must be an assembly for FTEST to be accepted, so the list is searched for
// it first. Codes that set no field drop out, and the rest come back in GetOptionStr's order.
QString TtrnProduct::OptionHint(const QString& s, bool AddBR, bool ShipOnly) {
  TtrnProduct p(s.contains(u"FTEST", Qt::CaseInsensitive) ? QStringLiteral("DEFAULTPCBA")
                                                          : QStringLiteral("DEFAULT"));
  p.SetOptionStr(s);
  return p.OptionsHint(AddBR, ShipOnly);
}

// Slots repeat every 17 positions with a gap of one: 17 to 32, 34 to 49, and so on. Offset 40 is
// thus in the third slot, while 33 hits none. An empty result means no hint.
QString TtrnProduct::SpecsHint(int32_t offset) const {
  const auto in = [offset](int32_t from, int32_t to) { return offset >= from && offset <= to; };
  if (IsAssy()) {
    if (in(1, 15)) {
      if (fCmpSMT > 0 && fCmpSMB > 0) return QStringLiteral("SMD components on both sides");
      if (fCmpSMT > 0) return QStringLiteral("SMD components on top side");
      if (fCmpSMB > 0) return QStringLiteral("SMD components on bottom side");
      return QStringLiteral("No SMD components");
    }
    if (in(17, 32))
      return fEltest ? QStringLiteral("Function test of all PCBAs required") : QString();
    if (in(34, 49))
      return !AssyCoating().isEmpty() ? QStringLiteral("Product has conformal coating") : QString();
    if (in(51, 66)) return ipcClassHint(fIPCClass);
    return {};
  }
  if (!IsBoard()) return {};
  if (in(1, 15))
    return QStringLiteral("Notation top: ") + LegendTopName() +
           QStringLiteral("<br>Soldermask top: ") + SolderTopName() +
           QStringLiteral("<br>Soldermask bottom: ") + SolderBotName() +
           QStringLiteral("<br>Notation bottom: ") + LegendBotName();
  if (in(17, 32)) return QStringLiteral("Surface finish: ") + FinishName();
  if (in(34, 49)) return GoldArea() > 0 ? QStringLiteral("Product has hard gold") : QString();
  if (in(51, 66))
    return fPeelOffTop || fPeelOffBot ? QStringLiteral("Product has peel-off") : QString();
  if (in(68, 83)) return fScoring ? QStringLiteral("Product has scoring") : QString();
  if (in(85, 100)) {
    QString s = fCmtPopup;
    // Works on a copy, as replace changes the string in place and the stored comment must keep its
    // line breaks.
    return s.replace(kCRLF, QStringLiteral("<br>"));
  }
  if (in(102, 117))
    return fDepthRoutT || fDepthRoutB ? QStringLiteral("Product has depth routing") : QString();
  if (in(119, 134)) {
    switch (fViaFilling) {
      case 0:
        return {};
      case 1:
        return QStringLiteral("Product has tented vias");
      case 2:
        return QStringLiteral("Product has tented and covered vias");
      case 3:
        return QStringLiteral("Product has plugged vias");
      case 4:
        return QStringLiteral("Product has plugged and covered vias");
      case 5:
        return QStringLiteral("Product has filled vias");
      case 6:
        return QStringLiteral("Product has filled and covered vias");
      case 7:
        return QStringLiteral("Product has filled and capped vias");
      // Catches negative values as well as those above 7.
      default:
        return QStringLiteral("Product has specially processed vias");
    }
  }
  if (in(136, 151)) return fCarbon ? QStringLiteral("Product has carbon print") : QString();
  if (in(153, 168)) return fKapton ? QStringLiteral("Product has kapton tape") : QString();
  return {};
}
