/*
 * Reads a one-line description of a circuit-board build and derives its layers, thicknesses,
 * copper, materials and printed stack-up. The text holds the nominal thickness, "=", an optional
 * link layer in "<>", items separated by blanks, then optionally "|" with the default material and
 * "{" with the tolerance. The TCompactBuild constructor cuts these parts off from the end, makes a
 * TCBDLayer of each item, which in turn makes its TCBDMatl, and then computes the summary fields
 * in an order where later steps read earlier ones. The query methods work from those stored
 * results. Thicknesses are whole micrometres, and a negative one means free, to be filled from the
 * nominal thickness.
 */
#include "product/trnCompactBuild.h"

#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "product/trnLaminates.h"

#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// Ends the lines of the texts built here and also separates the names within one row of the
// material alias tables.
const QString kCRLF = QStringLiteral("\r\n");

// Adhesive, cover layer and air gap do not count as dielectric, so they take no part in the sums
// and free-item counts that ask this.
bool isDielectricStyle(TCBDLayerStyle style) {
  return style == clsDielectric || style == clsCore || style == clsPrepreg;
}

bool containsCI(const QString& text, const QString& what) {
  return text.contains(what, Qt::CaseInsensitive);
}

// The text after the first "-" of a token, as the layer count reads it.
QString suffixOf(const QString& token) {
  // "35-f" gives "f". For "-1-f" the first dash is the sign, so this gives "1-f", which still
  // contains the letter searched for.
  const qsizetype dash = token.indexOf(u'-');
  return dash < 0 ? QString() : token.mid(dash + 1);
}

// The position of the separator that starts an item's material part: the later of the first "}"
// and the first "\"; -1 without one.
qsizetype materialSeparator(const QString& token) {
  // An absent character has position -1 and loses the comparison, so "100}FR-4" gives 3.
  return std::max(token.indexOf(u'}'), token.indexOf(u'\\'));
}

}  // namespace

// Thickness of one ply in µm by glass style. Text that is no number and styles not listed give 0,
// so they add nothing in PlyThickness.
int32_t GlassStyleThickness(const QString& style) {
  int32_t n = 0;
  if (!TryStrToInt(style, n)) return 0;
  switch (n) {
    case 106: return 50;
    case 1080: return 70;
    case 2112:
    case 3313: return 90;
    case 2113:
    case 2125: return 100;
    case 2116: return 115;
    case 7628: return 180;
    default: return 0;
  }
}

// Adds up a ply construction: "2x1080+1x7628" is 2 * 70 + 1 * 180 = 320. An entry without "x" is
// skipped, so a bare "2116" gives 0 and is not taken for plies.
int32_t PlyThickness(const QString& plies) {
  QString s = plies;
  const qsizetype bracket = s.indexOf(u'(');
  // Whatever follows the first "(" is dropped and does not enter the sum.
  if (bracket >= 0) s.truncate(bracket);
  s = s.trimmed();
  int32_t total = 0;
  for (const QString& entry : s.split(u'+')) {
    const qsizetype x = entry.indexOf(u'x', 0, Qt::CaseInsensitive);
    if (x < 0) continue;
    const int32_t count = StrToIntDef(entry.left(x).trimmed(), 0);
    const int32_t ply = GlassStyleThickness(entry.mid(x + 1).trimmed());
    total = checkedAdd(total, checkedMul(count, ply));
  }
  return total;
}

// ---------------------------------------------------------------------------------------------

TCBDMatl::TCBDMatl(const QString& desc, TCBDLayerStyle style) {
  // Each branch below ends in a material text that ParseText reads, so the fields are filled in
  // one place. With an empty description the style picks the default; a style without one leaves
  // the text empty and the material inactive.
  const bool copper = style == clsConductor || style == clsPlating;
  QString text;
  if (desc.trimmed().isEmpty()) {
    if (copper)
      text = QStringLiteral("[\"Copper\"]");
    else if (isDielectricStyle(style))
      text = StdMaterials[0];
    else if (style == clsThermal)
      text = ThermalMaterials[0];
  } else if (desc.startsWith(u"[\"") && desc.endsWith(u"\"]")) {
    // Already in the stored form, so it skips the alias search.
    text = desc;
  } else {
    // Works on a copy without the letter after 4101, so "4101B/21" is looked up as "4101/21". The
    // generic material further down still keeps the description as it was given.
    QString d = desc;
    d.replace(QStringLiteral("4101B"), QStringLiteral("4101"), Qt::CaseInsensitive);
    d.replace(QStringLiteral("4101C"), QStringLiteral("4101"), Qt::CaseInsensitive);
    d.replace(QStringLiteral("4101D"), QStringLiteral("4101"), Qt::CaseInsensitive);
    // The whole description must equal one alias, including its case. The first matching row ends
    // the search, and the standard materials are tried before the thermal ones.
    for (int row = 0; row < kStdMaterialCount && text.isEmpty(); ++row)
      if (StdMaterialAliases[row].split(kCRLF).contains(d)) text = StdMaterials[row];
    for (int row = 0; row < kThermalAliasCount && text.isEmpty(); ++row)
      if (ThermalMaterialAliases[row].split(kCRLF).contains(d)) text = ThermalMaterials[row];
    if (text.isEmpty()) {
      // A text that names nothing known is kept as the description of a generic material.
      TCBDMatl generic;
      // Set before the name is chosen because ToCBD writes nothing for an inactive material. The
      // last branch relies on that: for a style without a generic name the text stays empty.
      generic.Active = true;
      generic.Descr = desc;
      if (copper)
        generic.Name = QStringLiteral("Copper");
      else if (isDielectricStyle(style))
        generic.Name = QStringLiteral("Dielectric");
      else if (style == clsThermal)
        generic.Name = QStringLiteral("Thermal metal");
      else
        generic.Active = false;
      text = generic.ToCBD();
    }
  }
  ParseText(text);
}

void TCBDMatl::Clear() {
  Active = false;
  Descr.clear();
  HalFree = false;
  IPC.clear();
  Manuf.clear();
  Name.clear();
  // -1 stands for no Tg given and 0 for no CTI; ToCBD leaves both out.
  Tg = -1;
  CTI = 0;
}

void TCBDMatl::ParseText(const QString& text) {
  Clear();
  if (text.isEmpty()) return;
  Active = true;
  // Cuts the two characters at each end without looking at them, so the caller has to pass the
  // bracketed form. The max keeps a text shorter than four characters from giving a negative
  // length, which mid would read as "up to the end".
  const QStringList fields = text.mid(2, std::max<qsizetype>(0, text.size() - 4)).split(u'^');
  // ToCBD drops empty fields at the end, so a missing field is normal and reads as empty.
  const auto field = [&fields](int i) { return i < fields.size() ? fields[i] : QString(); };
  Name = field(0);
  IPC = field(1);
  if (fields.size() > 2) Tg = StrToIntDef(field(2), -1);
  HalFree = field(3) == u"Y";
  Manuf = field(4);
  Descr = field(5);
  if (fields.size() > 6) CTI = StrToIntDef(field(6), 0);
}

QString TCBDMatl::ToCBD() const {
  // A material that is inactive or has no name has no stored form; ParseText turns the empty text
  // back into an inactive one.
  if (!Active || Name.trimmed().isEmpty()) return {};
  const QString m = Manuf.trimmed();
  const QString d = Descr.trimmed();
  // These fields lie behind the halogen mark, so if one of them is present the places before it
  // must be written too. The limit on CTI matches the one in Details.
  const bool tail = !m.isEmpty() || !d.isEmpty() || CTI > 99;
  // The fields are told apart by position alone. Halogen-free FR-4 with IPC 4101/21 and no Tg
  // becomes ["FR-4^4101/21^^Y"], where the empty third place keeps "Y" in the fourth.
  QString s = QStringLiteral("[\"") + Name + u'^' + IPC;
  if (Tg >= 1)
    s += u'^' + IntToStr(Tg);
  else if (HalFree || tail)
    s += u'^';
  if (tail) {
    s += u'^' + QString(HalFree ? u'Y' : u'N') + u'^' + m + u'^' + d;
    if (CTI > 99) s += u'^' + IntToStr(CTI);
  } else if (HalFree) {
    s += QStringLiteral("^Y");
  }
  while (s.endsWith(u'^')) s.chop(1);
  // The loop above has removed separators with nothing behind them, so plain copper ends as
  // ["Copper"].
  return s + QStringLiteral("\"]");
}

QString TCBDMatl::Details() const {
  if (!Active) return {};
  QStringList parts;
  if (!IPC.isEmpty()) parts << QStringLiteral("IPC-") + IPC;
  if (Tg > 0) {
    QString tg = QStringLiteral("Tg>") + IntToStr(Tg);
    if (IPC.startsWith(u"4101/", Qt::CaseInsensitive) && Tg == 110)
      tg += QStringLiteral(" (typical Tg=130)");
    parts << tg;
  }
  if (HalFree) parts << QStringLiteral("Halogen-free");
  if (!Manuf.isEmpty()) parts << QStringLiteral("Manuf: ") + Manuf;
  if (!Descr.isEmpty()) parts << Descr;
  if (CTI >= 100) parts << QStringLiteral("CTI>=") + IntToStr(CTI);
  return parts.join(QStringLiteral(", "));
}

QString TCBDMatl::DisplayName() const {
  const QString details = Details();
  return details.isEmpty() ? Name : Name + QStringLiteral(", ") + details;
}

// Without manufacturer and name only the joining blank remains; it is trimmed away and the
// description is used.
QString TCBDMatl::ShortName() const {
  const QString s = (Manuf + u' ' + Name).trimmed();
  return s.isEmpty() ? Descr : s;
}

// Fields left open count as the default: an empty name or IPC passes, as does a Tg of -1. An
// inactive material does not.
bool TCBDMatl::IsDefault() const {
  return Active && (Name.isEmpty() || Name.compare(u"FR-4", Qt::CaseInsensitive) == 0) &&
         (IPC.isEmpty() || IPC.compare(u"4101/21", Qt::CaseInsensitive) == 0) && Tg <= 110 &&
         !HalFree && CTI < 100 && Manuf.isEmpty() && Descr.isEmpty();
}

// ---------------------------------------------------------------------------------------------

TCBDLayer::TCBDLayer(const QString& aCBD, bool Cu) {
  // Blanks separate the items of a build, so a blank within a material name is written as "_" and
  // restored here.
  QString s = QString(aCBD).replace(u'_', u' ').trimmed();
  fCBD = s;
  // The material is cut off before the suffix is looked for, since it may contain dashes itself:
  // "100-c}FR-4" gives material "FR-4", suffix "c" and base "100".
  const qsizetype p = materialSeparator(s);
  if (p >= 0) {
    fDescr = s.mid(p + 1);
    s.truncate(p);
  }
  QString suffix;
  // Here the dash is the sign of the free thickness -1 and not the start of a suffix, so it is
  // handled first: "-1-f" is a free item with the flex mark.
  if (s.startsWith(u"-1", Qt::CaseInsensitive)) {
    if (s.size() > 2) suffix = s.mid(2);
    s = QStringLiteral("-1");
  } else if (const qsizetype dash = s.indexOf(u'-'); dash >= 0) {
    suffix = s.mid(dash + 1);
    s.truncate(dash);
  }

  int32_t n = 0;
  if (s.compare(u"P", Qt::CaseInsensitive) == 0) {
    fThick = 20;
    fStyle = clsPlating;
  } else if (s.compare(u"SM", Qt::CaseInsensitive) == 0) {
    fThick = 0;
    fStyle = clsSolderMask;
  } else if (s.compare(u"ALU", Qt::CaseInsensitive) == 0) {
    fThick = -1;
    fStyle = clsThermal;
  } else if (s.compare(u"x", Qt::CaseInsensitive) == 0) {
    fThick = -1;
    fStyle = clsDielectric;
  } else if (TryStrToInt(s, n)) {
    // A bare number does not tell copper from dielectric; the caller's Cu flag decides, which
    // TCompactBuild keeps in step with the items read so far.
    fThick = n;
    fStyle = Cu ? clsConductor : clsDielectric;
  } else {
    // Last resort is a ply construction: "2x1080" becomes a prepreg of 140. Text that gives no
    // thickness is kept as an item of style clsOther.
    n = PlyThickness(s);
    fThick = n > 0 ? n : -1;
    fStyle = n > 0 ? clsPrepreg : clsOther;
  }

  // Letters are searched anywhere in the suffix and in either case, so "35-fi" is both flexible
  // and impedance-controlled.
  fFlex = containsCI(suffix, QStringLiteral("f"));
  fImped = containsCI(suffix, QStringLiteral("i"));
  // These tests run one after the other and the last match wins, so with "s" and "t" together the
  // item is thermal. The order of the lines is therefore part of the format.
  if (containsCI(suffix, QStringLiteral("s"))) fStyle = clsStiffener;
  if (containsCI(suffix, QStringLiteral("a"))) fStyle = clsAdhesive;
  if (containsCI(suffix, QStringLiteral("l"))) fStyle = clsCoverLay;
  if (containsCI(suffix, QStringLiteral("g"))) fStyle = clsAirGap;
  if (containsCI(suffix, QStringLiteral("t"))) fStyle = clsThermal;
  // The material name can make an item thermal as well. Pyralux is excluded because its name
  // happens to contain "alu".
  if (containsCI(fDescr, QStringLiteral("alu")) && !containsCI(fDescr, QStringLiteral("pyralux")))
    fStyle = clsThermal;
  // The letters "p" and "c" refine dielectrics only, so a copper item marked "c" stays copper. If
  // both are present, "p" wins.
  if (isDielectricStyle(fStyle)) {
    if (containsCI(suffix, QStringLiteral("p")))
      fStyle = clsPrepreg;
    else if (containsCI(suffix, QStringLiteral("c")))
      fStyle = clsCore;
    if (containsCI(fDescr, QStringLiteral("flex"))) fFlex = true;
  }
  // The style must be final by now, as it picks the default material and the name of a generic
  // one.
  fMatl = TCBDMatl(fDescr, fStyle);
  // A dielectric without a material of its own takes the build's default material.
  if (fDescr.isEmpty() && isDielectricStyle(fStyle)) fMatl.Active = false;
}

QString TCBDLayer::GetToken() const {
  const qsizetype p = materialSeparator(fCBD);
  return p < 0 ? fCBD : fCBD.left(p);
}

// Strips suffix and material, so "2x1080-p}FR-4" gives "2x1080", the ply text that ItemText and
// StackupLine print.
QString TCBDLayer::GetBaseToken() const {
  const QString token = GetToken();
  const qsizetype dash = token.indexOf(u'-');
  return dash < 0 ? token : token.left(dash);
}

int32_t TCBDLayer::GetThickness() const {
  // Stiffener, adhesive and cover layer have a nominal value when their own is free. Other styles
  // return the negative thickness, and TotalThickness puts the computed free share in its place.
  if (fThick >= 0) return fThick;
  switch (fStyle) {
    case clsStiffener: return 100;
    case clsAdhesive: return 25;
    case clsCoverLay: return 38;
    case clsConductor:
    case clsPlating:
    case clsDielectric:
    case clsCore:
    case clsPrepreg:
    case clsThermal:
    case clsSolderMask:
    case clsAirGap:
    case clsOther: break;
  }
  return fThick;
}

bool TCBDLayer::IsDielectric() const { return isDielectricStyle(fStyle); }

QString TCBDLayer::ThicknessText() const {
  if (fThick < 0) return QStringLiteral("(free thickness)");
  // Thin items read better in µm, thick ones in mm: 200 gives "200 µm" and 1600 gives "1.6 mm".
  if (fThick > 275) return FormatFloat(QStringLiteral("0.0##"), fThick / 1000.0) + QStringLiteral(" mm");
  return IntToStr(fThick) + QStringLiteral(" µm");
}

QString TCBDLayer::ItemText() const {
  // A free item starts without a figure; its remark is added at the very end, behind the words the
  // style puts in.
  const bool free = fThick < 0;
  QString t = free ? QString() : ThicknessText();
  // Only a material attached with "}" is printed. One attached with "\" does not show here.
  if (fCBD.contains(u'}'))
    t += u' ' + fMatl.DisplayName();
  else if (fStyle == clsThermal)
    t += QStringLiteral(" Aluminum");
  switch (fStyle) {
    case clsCore: t = QStringLiteral("Core ") + t; break;
    case clsPrepreg: {
      const QString base = GetBaseToken();
      // A ply construction is named together with its thickness: "Prepreg 2x1080 140 µm".
      t = base.contains(u'x') ? QStringLiteral("Prepreg ") + base + u' ' + t
                              : QStringLiteral("Prepreg ") + t;
      break;
    }
    case clsStiffener: t = QStringLiteral("Stiffener ") + t; break;
    case clsAdhesive: t = QStringLiteral("Adhesive ") + t; break;
    // Replaces what was built so far, since a mask has thickness 0 and "0 µm" would tell the
    // reader nothing.
    case clsSolderMask: t = QStringLiteral("Solder mask ") + fMatl.DisplayName(); break;
    case clsCoverLay: t = QStringLiteral("Cover layer ") + t; break;
    case clsAirGap: t = QStringLiteral("Air gap ") + t; break;
    case clsConductor:
    case clsPlating:
    case clsDielectric:
    case clsThermal:
    case clsOther: break;
  }
  if (fFlex) t = QStringLiteral("FLEX ") + t;
  if (fImped) t = QStringLiteral("**") + t;
  // The three styles left out have a nominal value in GetThickness, so they are not called free.
  // The trim serves a plain "x", whose text was empty until here.
  if (free && fStyle != clsStiffener && fStyle != clsAdhesive && fStyle != clsCoverLay)
    t = (t + QStringLiteral(" (free thickness)")).trimmed();
  return t;
}

QString TCBDLayer::StackupLine() const {
  const QString backslashes = QString(10, u'\\') + QStringLiteral("  ");
  const QString base = GetBaseToken();
  // The plies are named only if they gave a thickness; otherwise the plain bar is used.
  const bool plyBar = GetThickness() > 0 && base.contains(u'x', Qt::CaseInsensitive);
  QString bar;
  switch (fStyle) {
    case clsConductor: bar = QStringLiteral("----------  copper "); break;
    case clsPlating: bar = QStringLiteral("----------  copper plating "); break;
    case clsDielectric:
      bar = plyBar ? QStringLiteral("//////////  ") + base + u' ' : backslashes;
      break;
    case clsCore: bar = backslashes; break;
    case clsPrepreg:
      bar = QStringLiteral("//////////  ");
      if (plyBar) bar += base + u' ';
      break;
    case clsThermal: bar = QStringLiteral("##########  thermal metal carrier "); break;
    case clsStiffener: bar = QStringLiteral("==========  stiffener "); break;
    case clsAdhesive: bar = QStringLiteral("oooooooooo  adhesive "); break;
    case clsSolderMask: bar = QStringLiteral("~~~~~~~~~~  solder mask "); break;
    case clsCoverLay: bar = QStringLiteral("~~~~~~~~~~  cover layer "); break;
    // Twelve blanks take the place of a ten-character bar and its two blanks, so the texts stay in
    // one column.
    case clsAirGap: bar = QString(12, u' ') + QStringLiteral("air gap "); break;
    case clsOther: bar = QStringLiteral("..........  "); break;
  }
  if (isDielectricStyle(fStyle)) {
    if (fFlex) bar += QStringLiteral("FLEX ");
    if (fImped) bar += QStringLiteral("Ω-Critical ");
  }
  return bar + ItemText();
}

uint32_t TCBDLayer::GetColor() const {
  // Red is in the low byte and blue in the third: (221, 119, 0) gives 0x0077DD.
  const auto rgb = [](uint32_t r, uint32_t g, uint32_t b) { return r | (g << 8) | (b << 16); };
  switch (fStyle) {
    case clsConductor: return rgb(221, 119, 0);
    case clsPlating: return rgb(255, 153, 0);
    case clsDielectric:
    case clsCore:
    case clsPrepreg: return rgb(216, 216, 0);
    case clsThermal: return rgb(204, 204, 204);
    case clsStiffener: return rgb(250, 247, 227);
    case clsAdhesive: return rgb(208, 236, 247);
    case clsSolderMask:
    case clsCoverLay: return rgb(0, 119, 0);
    case clsAirGap: return kClBtnFace;
    case clsOther: return rgb(255, 204, 255);
  }
  return 0;
}

uint32_t TCBDLayer::GetPdfColor() const {
  // An air gap is white in the PDF and does not take kClBtnFace as in GetColor.
  const uint32_t colour = fStyle == clsAirGap ? 0x00FFFFFFu : GetColor();
  // The mask clears the top byte of the colour before 0x07 is put there.
  return 0x07000000u | (colour & 0x00FFFFFFu);
}

// ---------------------------------------------------------------------------------------------

TCompactBuild::TCompactBuild(const QString& aCBD) {
  // An empty text stands for 1600 µm made of a single free dielectric.
  QString s = aCBD.isEmpty() ? QStringLiteral("1600=x") : aCBD;
  fFree = true;

  const qsizetype eq = s.indexOf(u'=');
  // Without "=" the thickness is 0 and the whole text is read as items.
  fThk = eq < 0 ? 0 : StrToIntDef(s.left(eq), 0);
  fLinkLayer = -1;
  // The link layer is recognised only right behind "=". It is cut out so that it is not read as an
  // item: "1600=<2>x" becomes "1600=x" with link layer 2.
  if (eq >= 0 && eq + 1 < s.size() && s[eq + 1] == u'<') {
    const qsizetype close = s.indexOf(u'>', eq + 1);
    if (close >= 0) {
      fLinkLayer = StrToIntDef(s.mid(eq + 2, close - eq - 2), -1);
      s.remove(eq + 1, close - eq);
    }
  }

  // The tolerance stands last and is cut off first, then the material, so neither reaches the item
  // split. Whether each was written is remembered, because the rebuilt text repeats just what was
  // given.
  const qsizetype brace = s.indexOf(u'{');
  const bool hasTol = brace >= 0;
  if (hasTol) {
    fTol = s.mid(brace + 1);
    s.truncate(brace);
  } else {
    // Uses the thickness stated in front, before it is recomputed from the items: 800 gets
    // "0.10mm", while 1600 and a missing thickness get "10%".
    fTol = fThk > 0 && fThk < 900 ? QStringLiteral("0.10mm") : QStringLiteral("10%");
  }

  const qsizetype bar = s.indexOf(u'|');
  const bool hasMatl = bar >= 0;
  TCBDMatl defMatl(hasMatl ? s.mid(bar + 1) : QString(), clsDielectric);
  if (hasMatl) s.truncate(bar);
  fMatl = defMatl.ToCBD();

  // Searched again because the parts cut off may have held the "=" found the first time.
  const qsizetype eq2 = s.indexOf(u'=');
  // Blanks around the items part separate no items: writers leave one after the last item
  // (before "|" or at the end), and read as an item it would be one more layer of no kind.
  QString items = (eq2 < 0 ? s : s.mid(eq2 + 1)).trimmed();
  // "ALU" is shorthand for a free dielectric and a free carrier. At the end of the items nothing
  // follows the metal, so "35 ALU" becomes "35 x x-t"; elsewhere another dielectric is put behind
  // it.
  if (items.isEmpty())
    items = QStringLiteral("x");
  else if (items.endsWith(u"ALU"))
    items = items.left(items.size() - 3) + QStringLiteral("x x-t");
  else
    items.replace(QStringLiteral("ALU"), QStringLiteral("x x-t x"));

  // Rebuilds the text from the parsed parts, so it carries the expanded items and the normalised
  // material and not the spelling that came in.
  fCBD = IntToStr(fThk) + u'=';
  if (fLinkLayer >= 1) fCBD += u'<' + IntToStr(fLinkLayer) + u'>';
  fCBD += items;
  if (hasMatl) fCBD += u'|' + fMatl;
  if (hasTol) fCBD += u'{' + fTol;

  fBldMat = items;
  // Kept apart because fMatl gets the item materials appended below, while MaterialText needs the
  // bare default to compare with.
  fDefMatl = fMatl;
  fDefMatlRec = TCBDMatl(fMatl, clsDielectric);
  fDefMatlRec.Active = true;

  const QStringList tokens = items.split(u' ');

  // Estimates the number of copper layers before any item has a style, since the styles of bare
  // numbers depend on it. Plating, mask and the suffixed extras left out below would upset the
  // alternation of copper and dielectric.
  int32_t counted = 0;
  bool thermalNoted = false;
  for (const QString& token : tokens) {
    if (token == u"P" || token.startsWith(u"SM")) continue;
    const QString suffix = suffixOf(token);
    if (suffix.contains(u's') || suffix.contains(u'a') || suffix.contains(u'm') ||
        suffix.contains(u'l'))
      continue;
    ++counted;
    if (suffix.contains(u't')) thermalNoted = true;
  }
  // With alternating items, 3 give 2 layers and 7 give 7 / 2 + 1 = 4. A carrier takes the place of
  // one copper layer, so "35 x x-t" counts 3 items but ends at 1 layer.
  int32_t layerCount = counted < 2 ? 0 : counted == 2 ? 1 : counted == 3 ? 2 : counted / 2 + 1;
  if (thermalNoted) --layerCount;

  // With two or more layers the first bare number is copper. A single-sided build starts with
  // copper only if it has a carrier; otherwise the dielectric comes first, as in "1500 35".
  bool cu = layerCount >= 2 || (layerCount == 1 && items.contains(u"-t"));
  for (const QString& token : tokens) {
    const TCBDLayer& item = fItems.emplace_back(token, cu);
    // The flag flips only after items that take part in the alternation. In "P 35 1500 35 P" the
    // platings leave it alone, so both 35s are read as copper and 1500 as dielectric.
    switch (item.fStyle) {
      case clsConductor:
      case clsDielectric:
      case clsCore:
      case clsPrepreg:
      case clsThermal: cu = !cu; break;
      case clsPlating:
      case clsStiffener:
      case clsAdhesive:
      case clsSolderMask:
      case clsCoverLay:
      case clsAirGap:
      case clsOther: break;
    }
  }

  for (const TCBDLayer& item : fItems) fBld += item.GetBaseToken() + kCRLF;

  const auto n = static_cast<int32_t>(fItems.size());
  // Copper layers are numbered from 1 in item order. Other items carry the number of the copper
  // before them, 0 ahead of the first, with the plating rule below as the exception. IndexOfLayer
  // looks at copper alone, so shared numbers do no harm.
  fLay = 0;
  fFlexLay = 0;
  for (int32_t i = 0; i < n; ++i) {
    TCBDLayer& item = fItems[i];
    if (item.fStyle == clsConductor) {
      ++fLay;
      item.fLayerNo = fLay;
      if (item.fFlex) ++fFlexLay;
    } else if (item.fStyle == clsPlating && i + 1 < n && fItems[i + 1].IsCopper()) {
      item.fLayerNo = fLay + 1;  // plating belongs to the copper layer below it
    } else {
      item.fLayerNo = fLay;
    }
  }

  // Gathers the item materials once each. The test is for contained text, so a name that is part
  // of one already gathered is left out too.
  QString collected;
  for (const TCBDLayer& item : fItems) {
    if (item.fDescr.isEmpty() || containsCI(collected, item.fDescr)) continue;
    if (!collected.isEmpty()) collected += QStringLiteral(", ");
    collected += item.fDescr;
  }
  if (!collected.isEmpty()) fMatl += QStringLiteral(" (") + collected + u')';

  // A thermal item gives 13 whatever else is present. Otherwise flexible and rigid items together
  // give 9, flexible ones alone 5, and the rest stay at 1.
  fProdType = 1;
  bool flexSeen = false;
  bool rigidSeen = false;
  for (const TCBDLayer& item : fItems) {
    if (item.fStyle == clsThermal) {
      fProdType = 13;
      break;
    }
    // Only copper and dielectric have a say; a mask or stiffener does not make a flexible board
    // rigid.
    if (item.fStyle == clsConductor || isDielectricStyle(item.fStyle))
      (item.fFlex ? flexSeen : rigidSeen) = true;
  }
  if (fProdType == 1) {
    if (flexSeen && rigidSeen)
      fProdType = 9;
    else if (flexSeen)
      fProdType = 5;
  }
  // Catches builds without a flex mark whose material names it. It reads fMatl, so it has to
  // follow the step that appends the item materials.
  if (fProdType == 1 && containsCI(fMatl, QStringLiteral("Flex"))) fProdType = 5;

  // Copper added per plating item, in µm: 12 for a flexible two-layer build, 20 for the others.
  const int32_t allowance = fProdType == 5 && fLay == 2 ? 12 : 20;

  fCuO = 0;
  if (fLay == 1) {
    // A single-sided build may start with its dielectric or with its copper: "1500 35" takes item
    // 1, while "35 x x-t" takes item 0.
    if (n > 1 && fItems[1].fStyle == clsConductor)
      fCuO = fItems[1].fThick;
    else if (n > 0)
      fCuO = fItems[0].fThick;
  } else if (fLay > 1) {
    // Walks inward from one end to the first copper and adds the allowance for each plating
    // passed. "P 35 1500 35 P" gives 35 + 20 = 55 from either end, and the thicker side is kept.
    const auto outer = [&](int32_t start, int32_t step) {
      int32_t platings = 0;
      for (int32_t i = start; i >= 0 && i < n; i += step) {
        if (fItems[i].fStyle == clsConductor)
          return checkedAdd(fItems[i].fThick, checkedMul(platings, allowance));
        if (fItems[i].fStyle == clsPlating) ++platings;
      }
      return 0;
    };
    fCuO = std::max(outer(0, 1), outer(n - 1, -1));
  }

  fFreeCount = 0;
  fCore = 0;
  fCuI = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TCBDLayer& item = fItems[i];
    if (item.fStyle == clsPlating) continue;
    // Leaves out the first two and last two items, where an outer copper and its plating stand.
    // The same limits guarantee that the neighbours i - 1 and i + 1 exist.
    if (fLay >= 3 && i >= 2 && i <= n - 3 && item.fStyle == clsConductor) {
      int32_t cu = item.fThick;
      // Inner copper takes the thickness of the plating items beside it, not the allowance used
      // for the outer layers.
      if (fItems[i - 1].fStyle == clsPlating) cu = checkedAdd(cu, fItems[i - 1].fThick);
      if (fItems[i + 1].fStyle == clsPlating) cu = checkedAdd(cu, fItems[i + 1].fThick);
      fCuI = std::max(fCuI, cu);
    } else if (isDielectricStyle(item.fStyle) || item.fStyle == clsThermal) {
      // A free carrier shares the free thickness like a dielectric does, but the thickest fixed
      // item is sought among dielectrics only.
      if (item.fThick < 0)
        ++fFreeCount;
      else if (isDielectricStyle(item.fStyle))
        fCore = std::max(fCore, item.fThick);
    }
  }
  fFree = fFreeCount > 0;

  if (fFree) {
    // Replaces the maximum found above: with free items the stated thickness is divided evenly
    // among them, so "1600=x" gives 1600.
    fCore = fThk / fFreeCount;
  } else if (fLay > 2 || HasThermalCarrier()) {
    // With no free item the stated thickness gives way to a sum over the items between the outer
    // coppers: "1600=35 200 35 1000 35 200 35" becomes 200 + 35 + 1000 + 35 + 200 = 1470.
    int32_t first = -1;
    int32_t last = n;
    for (int32_t i = 0; i < n; ++i)
      if (fItems[i].fStyle == clsConductor) {
        if (first < 0) first = i;
        last = i;
      }
    // A carrier at the very end belongs to the thickness, so the sum then runs through it.
    // Otherwise it stops before the last copper.
    const int32_t end = n > 0 && fItems[n - 1].fStyle == clsThermal ? n - 1 : last - 1;
    int32_t sum = 0;
    for (int32_t i = first + 1; i <= end; ++i) sum = checkedAdd(sum, fItems[i].GetThickness());
    fThk = sum;
  } else {
    // Up to two layers, the thickness is that of the dielectrics alone: "1600=35 1500 35" becomes
    // 1500.
    int32_t sum = 0;
    for (const TCBDLayer& item : fItems)
      if (isDielectricStyle(item.fStyle)) sum = checkedAdd(sum, item.GetThickness());
    fThk = sum;
  }
  // Puts the final thickness in front, so text and fThk agree; the part from "=" on is unchanged.
  fCBD = IntToStr(fThk) + fCBD.mid(fCBD.indexOf(u'='));

  for (int32_t lay = 1; lay <= fLay; ++lay) {
    const int32_t i = IndexOfLayer(lay);
    if (i < 0 || !fItems[i].fFlex) continue;
    // Plating next to a flexible copper layer is flexible too, though only the copper carried the
    // mark.
    if (i > 0 && fItems[i - 1].fStyle == clsPlating) fItems[i - 1].fFlex = true;
    if (i + 1 < n && fItems[i + 1].fStyle == clsPlating) fItems[i + 1].fFlex = true;
  }
}

TCBDLayer TCompactBuild::GetItem(int32_t I) const {
  if (I < 0 || I >= ItemCount()) throw ERangeError();
  return fItems[I];
}

int32_t TCompactBuild::AddItem(const TCBDLayer& item) {
  // Appends the item and nothing more. Layer numbers, copper figures and thickness stay as the
  // constructor computed them.
  fItems.push_back(item);
  return ItemCount() - 1;
}

int32_t TCompactBuild::IndexOfLayer(int32_t lay) const {
  for (int32_t i = 0; i < ItemCount(); ++i)
    if (fItems[i].fStyle == clsConductor && fItems[i].fLayerNo == lay) return i;
  return -1;
}

int32_t TCompactBuild::TotalThickness() const {
  int32_t total = 0;
  std::optional<int32_t> free;
  for (const TCBDLayer& item : fItems) {
    int32_t t = item.GetThickness();
    if (t < 0) {
      // Computed at the first free item and reused for the rest, as it walks the whole list.
      if (!free) free = FreeThickness();
      t = *free;
    }
    total = checkedAdd(total, t);
  }
  return total;
}

int32_t TCompactBuild::FreeThickness() const {
  if (fItems.empty() || fFreeCount <= 0) return 0;
  // With up to two layers a single free item gets the full nominal thickness; the copper is not
  // taken off.
  if (fFreeCount == 1 && fLay <= 2) return fThk;
  const int32_t n = ItemCount();
  int32_t fixed = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TCBDLayer& item = fItems[i];
    // Skins at the outside are not part of the nominal thickness. They may be the outermost item
    // or, with more than three items, the one next to it; a skin further in does count.
    const bool skin = item.fStyle == clsStiffener || item.fStyle == clsAdhesive ||
                      item.fStyle == clsSolderMask || item.fStyle == clsCoverLay;
    const bool atEdge = i == 0 || i == n - 1 || (n > 3 && (i == 1 || i == n - 2));
    if (skin && atEdge) continue;
    const int32_t t = item.GetThickness();
    if (t >= 0) fixed = checkedAdd(fixed, t);
  }
  // For "1600=35 x 35 1000 35 x 35" the fixed items add up to 1140, and the remaining 460 over two
  // free items gives 230 each. The division drops any remainder.
  return checkedSub(fThk, fixed) / fFreeCount;
}

int32_t TCompactBuild::MaxPrepregThickness() const {
  int32_t result = 0;
  // A free prepreg is negative and loses against the starting 0, so the result is 0 when no
  // prepreg has a thickness.
  for (const TCBDLayer& item : fItems)
    if (item.fStyle == clsPrepreg) result = std::max(result, item.GetThickness());
  return result;
}

int32_t TCompactBuild::CuBaseThk(bool Outer) const {
  if (fLay == 0) return 0;
  // Takes one plating allowance of 20 off the finished outer copper: 55 gives 35. A single layer
  // is returned as it is.
  if (Outer) return fLay >= 2 ? checkedSub(fCuO, 20) : fCuO;
  return fCuI;
}

int32_t TCompactBuild::platingRun(int32_t index, int32_t step, int32_t limit) const {
  int32_t count = 0;
  // Counts the plating items directly next to index in the direction of step. The first item of
  // another style ends the run, even if more plating follows.
  for (int32_t i = index + step; i >= 0 && i < ItemCount() && count < limit; i += step) {
    if (fItems[i].fStyle != clsPlating) break;
    ++count;
  }
  return count;
}

int32_t TCompactBuild::LayerCuThickness(int32_t N) const {
  if (N <= 0 || N > fLay) return 0;
  const int32_t i = IndexOfLayer(N);
  if (i < 0) return 0;
  const int32_t allowance = fFlexLay > 0 && fLay == 2 ? 12 : 20;
  // Looks at both sides of the copper, at most four platings each: layer 1 of "P 35 1500 35 P" has
  // 35 + 20 = 55.
  const int32_t platings = platingRun(i, -1, 4) + platingRun(i, 1, 4);
  return checkedAdd(fItems[i].fThick, checkedMul(allowance, platings));
}

int32_t TCompactBuild::CountCuWeightLayers(int32_t cls) const {
  int32_t low = 0;
  int32_t high = 0;
  // The ranges join without overlap when ordered by thickness: class 1 ends at 40, 15 at 50, 2 at
  // 80 and 25 at 85. The formula takes over with class 3 at 86 to 120 and class 4 from 121, so a
  // changed limit needs its neighbour changed too.
  switch (cls) {
    case 0: low = 1, high = 25; break;
    case 1: low = 26, high = 40; break;
    case 2: low = 51, high = 80; break;
    case 15: low = 41, high = 50; break;
    case 25: low = 81, high = 85; break;
    case -1: low = 0, high = 0; break;
    default:
      low = checkedSub(checkedMul(35, cls), 19);
      high = checkedAdd(checkedMul(35, cls), 15);
  }
  // A run cannot be longer than the list, so this limit lets platingRun count to the end.
  const int32_t unbounded = ItemCount();
  int32_t count = 0;
  for (int32_t i = 0; i < ItemCount(); ++i) {
    if (fItems[i].fStyle != clsConductor) continue;
    const int32_t platings = platingRun(i, -1, unbounded) + platingRun(i, 1, unbounded);
    // Adds 20 per plating for every build here: 35 with one plating is 55 and falls in class 2.
    const int32_t cu = checkedAdd(fItems[i].fThick, checkedMul(20, platings));
    if (cu >= low && cu <= high) ++count;
  }
  return count;
}

QString TCompactBuild::GetCuWt(bool Finished, bool Oz, bool Outer) const {
  if (fLay == 0) return QStringLiteral("None");
  int32_t c = Outer ? fCuO : fCuI;
  // Only the outer copper of builds with two or more layers is reduced to its base value.
  if (Outer && !Finished && fLay > 1) c = checkedSub(c, 20);
  QString text;
  if (!Oz) {
    text = IntToStr(c);
  } else if (c >= 0 && c <= 3) {
    text = QStringLiteral("0");
  } else if (c >= 4 && c <= 7) {
    text = QStringLiteral("1/8");
  } else if (c >= 8 && c <= 10) {
    text = QStringLiteral("¼");
  } else if (c >= 11 && c <= 14) {
    text = QStringLiteral("1/3");
  } else if (c >= 15 && c <= 20) {
    text = QStringLiteral("½");
  } else if (c >= 30 && c <= 45) {
    text = QStringLiteral("1");
  } else if (c >= 60 && c <= 80) {
    text = QStringLiteral("2");
  } else if (c >= 90 && c <= 120) {
    text = QStringLiteral("3");
  } else if (c >= 125 && c <= 155) {
    text = QStringLiteral("4");
  } else if (c >= 160 && c <= 190) {
    text = QStringLiteral("5");
  } else if (c >= 195 && c <= 225) {
    text = QStringLiteral("6");
  } else {
    // Values between the named ranges are given in ounces at 35 µm each: 50 gives "1.4".
    text = FormatFloat(QStringLiteral("0.0"), c / 35.0);
  }
  // With more than one layer the figure is given for both sides, as in "1/1 oz".
  if (fLay > 1) text = text + u'/' + text;
  return text + (Oz ? QStringLiteral(" oz") : QStringLiteral(" µm"));
}

QString TCompactBuild::CuText(int32_t um) {
  QString oz;
  if (um >= 8 && um <= 10)
    oz = QStringLiteral("¼");
  else if (um >= 11 && um <= 14)
    oz = QStringLiteral("1/3");
  else if (um >= 16 && um <= 20)
    oz = QStringLiteral("½");
  else if (um >= 33 && um <= 43)
    oz = QStringLiteral("1");
  else if (um >= 60 && um <= 80)
    oz = QStringLiteral("2");
  else if (um >= 95 && um <= 115)
    oz = QStringLiteral("3");
  else if (um >= 130 && um <= 150)
    oz = QStringLiteral("4");
  else if (um >= 165 && um <= 185)
    oz = QStringLiteral("5");
  else if (um >= 200 && um <= 220)
    oz = QStringLiteral("6");
  // Outside the named ranges just the µm are given: 55 reads "55 µm", while 35 reads "1 oz (35
  // µm)". The limits differ from those in GetCuWt.
  if (oz.isEmpty()) return IntToStr(um) + QStringLiteral(" µm");
  return oz + QStringLiteral(" oz (") + IntToStr(um) + QStringLiteral(" µm)");
}

QString TCompactBuild::CopperText() const {
  if (fLay == 0) return QStringLiteral("none");
  if (fLay <= 2 || fCuO == fCuI) return CuText(fCuO);
  return CuText(fCuO) + QStringLiteral(" outer, ") + CuText(fCuI) + QStringLiteral(" inner");
}

QString TCompactBuild::MaterialText() const {
  QString text = fDefMatlRec.DisplayName();
  QStringList others;
  for (const TCBDLayer& item : fItems) {
    // Items that take the default are inactive. One that spells out the same material is
    // recognised by its stored form and is not listed again.
    if (!item.IsDielectric() || !item.fMatl.Active || item.fMatl.ToCBD() == fDefMatl) continue;
    const QString name = item.fMatl.DisplayName();
    if (!others.contains(name)) others << name;
  }
  if (!others.isEmpty()) {
    // Sorted so that the text does not depend on where in the build a material occurs.
    std::sort(others.begin(), others.end(), [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    text += QStringLiteral(" (") + others.join(QStringLiteral(", ")) + u')';
  }
  return text;
}

bool TCompactBuild::IsHalogenFree() const {
  for (const TCBDLayer& item : fItems) {
    const bool counts = isDielectricStyle(item.fStyle) || item.fStyle == clsSolderMask ||
                        item.fStyle == clsCoverLay;
    // An item without a material of its own still holds the FR-4 record, which is not
    // halogen-free, whatever the build's default material says.
    if (counts && !item.fMatl.HalFree) return false;
  }
  return true;
}

bool TCompactBuild::HasPlating() const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [](const TCBDLayer& i) { return i.fStyle == clsPlating; });
}

bool TCompactBuild::HasImpedance() const {
  return std::any_of(fItems.begin(), fItems.end(), [](const TCBDLayer& i) { return i.fImped; });
}

bool TCompactBuild::HasThermalCarrier() const {
  return std::any_of(fItems.begin(), fItems.end(),
                     [](const TCBDLayer& i) { return i.fStyle == clsThermal; });
}

bool TCompactBuild::HasInnerCarrier() const {
  // The first test also ensures that the list has an item before back() is called.
  return HasThermalCarrier() && fItems.back().fStyle != clsThermal;
}

bool TCompactBuild::IsPrepregCoreAlternating() const {
  // Builds with free items, up to two layers or a carrier are not judged and pass.
  if (fFree || fLay <= 2 || HasThermalCarrier()) return true;
  // The outermost dielectric has to be prepreg, then core and prepreg take turns. A dielectric
  // that is neither fits either turn but still uses it up.
  bool prepregDue = true;
  for (const TCBDLayer& item : fItems) {
    if (!item.IsDielectric()) continue;
    if (item.fStyle == clsCore && prepregDue) return false;
    if (item.fStyle == clsPrepreg && !prepregDue) return false;
    prepregDue = !prepregDue;
  }
  return true;
}

bool TCompactBuild::HasSpecialMaterial() const {
  const auto has = [this](const char16_t* word) { return containsCI(fCBD, QString::fromUtf16(word)); };
  // The order of the tests matters. An item with its own material is special at once, a build with
  // no default named is not, and the halogen-free and 370HR tests come before FR-4, which would
  // otherwise settle the matter.
  if (has(u"\\") || has(u"}")) return true;
  if (!has(u"|")) return false;
  if (has(u"Halogen-free") || has(u"^Y^") || has(u"370HR")) return true;
  if (has(u"FR-4") || has(u"^4101/21")) return false;
  if (has(u"^4101/99") || has(u"^4101/124") || has(u"^4101/126") || has(u"^4101/129"))
    return false;
  // A named material that none of the tests knows counts as special.
  return true;
}

int32_t TCompactBuild::WeightPerArea() const {
  const int64_t L = fLay;
  int64_t copper = 0;
  int64_t inner = 0;
  if (L == 1) {
    copper = fCuO;
  } else if (L == 2) {
    copper = 2 * int64_t{fCuO};
  } else if (L >= 3) {
    // Inner copper is kept apart because it lies within fThk; it is taken off there below, or it
    // would be weighed twice.
    inner = (L - 2) * fCuI;
    copper = 2 * int64_t{fCuO} + inner;
  }
  const double f = HasThermalCarrier() ? 0.027 : 0.02;
  // Two layers of 55 on 1500 without a carrier give 110 * 0.09 + 1500 * 0.02 = 39.9, rounded to
  // 40.
  const double weight = copper * 0.09 + (fThk - inner) * f;
  return checkedNarrow<int32_t>(Round(weight));
}

QString TCompactBuild::StackupText() const {
  const int32_t n = ItemCount();
  // Two items or fewer are not worth a drawing, and the caller gets an empty text without the
  // closing lines.
  if (n <= 2) return {};
  const QString ply = QStringLiteral("//////////  ");
  QStringList lines;
  for (int32_t i = 0; i < n; ++i) {
    const TCBDLayer& item = fItems[i];
    if (item.fStyle == clsThermal) {
      // A carrier in front is drawn with a ply line under it, one at the end between two ply
      // lines; one further inside gets no line.
      if (i == 0) {
        lines << item.StackupLine() << ply;
      } else if (i == n - 1) {
        // The double blank after "carrier" appears when the metal has no thickness of its own,
        // because its item text then begins with a blank. With a thickness the word stays
        // "carrier".
        lines << ply
              << QString(item.StackupLine())
                     .replace(QStringLiteral("carrier  "), QStringLiteral("core  "),
                              Qt::CaseInsensitive)
              << ply;
      }
      continue;
    }
    QString line = item.StackupLine();
    if (item.IsDielectric() && item.fThick < 0 && n >= 6) line += QStringLiteral(" (free thickness)");
    lines << line;
  }
  lines << QStringLiteral("Nominal thickness: ") + FormatFloat(QStringLiteral("0.0##"), fThk / 1000.0) +
               QStringLiteral(" mm");
  lines << QStringLiteral("Material: ") + MaterialText();
  lines << QStringLiteral("Thickness tolerance: ±") + fTol;
  // Each line, the last included, ends with a line break.
  return lines.join(kCRLF) + kCRLF;
}
