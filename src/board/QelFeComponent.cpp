/*
 * Models a placed component with its part data, up to four outlines and its pins. Outlines and
 * pins are stored relative to the component's location, so moving it touches just the location,
 * while turning, mirroring and scaling must also pass through each outline and pin and then renew
 * the bound box. The descriptive texts build on one another: ToString reworks the lines of
 * Extended, which formats numbers by the user's regional settings. Style guessing and chip size
 * lookup are driven by the tables at the top, where the order of the rows decides. The copy
 * constructor, SameProperties and WriteToStream each list the fields by hand, so a new field has
 * to be considered in all three.
 */
#include "board/QelFeComponent.h"

#include "board/QelData.h"
#include "geometry/QelBasePolygon.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/BinaryStream.h"
#include "platform/Exception.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/TextLines.h"
#include "platform/UserFormat.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString crlf = QStringLiteral("\r\n");
const QChar degree(0x00B0);

// clang-format off
const std::array<const char*, csPower + 1> kStyleTexts = {
    "", "Other", "Capacitor", "Connector", "Diode", "Fiducial mark", "Inductor", "IC", "Mechanical",
    "Relay", "Resistor", "Switch", "Transistor", "Crystal", "Fuse", "Test point", "Battery",
    "Power supply",
};
// clang-format on

// The component's texts are for people and follow their regional settings, unlike the model's
// numbers.
QString localFloat(const QString& pattern, double v) {
  return FormatFloat(pattern, v, userFormat());
}

// Every line ends in a line break, the last one too; an empty list gives an empty string.
QString linesText(const QStringList& lines) {
  QString s;
  for (const QString& line : lines) s += line + crlf;
  return s;
}

// Removes everything up to the space character from the end, line breaks and tabs included;
// leading blanks stay.
QString trimRight(QString s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] <= QLatin1Char(' ')) --n;
  s.truncate(n);
  return s;
}

// Two missing outlines are equal; a missing one differs from any present one.
bool samePolygon(const TQelPolygon* a, const TQelPolygon* b) {
  if (!a || !b) return !a && !b;
  return a->SameProperties(*b);
}

// A deep copy without offset or turn, so that each component owns its outlines; null stays null.
std::unique_ptr<TQelPolygon> clonePolygon(const std::unique_ptr<TQelPolygon>& p) {
  return p ? p->Clone(TQelPoint(), 0, false) : nullptr;
}

// How a row of the guessing tables matches and what else it sets.
enum class RuleKind {
  Plain,
  AllWords,   // every word must occur, not just one
  Fiducial,   // never for through-hole or SMD parts; sets the mounting type
  TestPoint,  // sets the mounting type "Other" and do-not-place
};
struct StyleRule {
  QStringList words;
  TQelCompStyleEnum style;
  RuleKind kind = RuleKind::Plain;
};

// The designator's letters, compared exactly; the first matching row decides.
const StyleRule kDesignatorRules[] = {
    {{"C"}, csCap},
    {{"J", "P", "CN"}, csConn},
    {{"D", "CR", "BR", "LED"}, csDiode},
    {{"FID", "FD", "FM"}, csFid, RuleKind::Fiducial},
    {{"L", "FB"}, csInduct},
    {{"U", "IC"}, csIC},
    {{"K"}, csRelay},
    {{"R", "RN"}, csRes},
    {{"S", "SW"}, csSwitch},
    {{"Q"}, csTrans},
    {{"X", "Y", "OC", "OSC", "CRY"}, csCrystal},
    {{"F", "FU", "FUSE"}, csFuse},
    {{"BAT", "BATT"}, csBatt},
    {{"PS", "PSU", "PWR"}, csPower},
    {{"TP"}, csTestPt, RuleKind::TestPoint},
};
// Words anywhere in the footprint, description and package texts, ignoring case.
const StyleRule kTextRules[] = {
    {{"capac", "conden", "tantal", "electrolytic"}, csCap},
    {{"conn", "jack", "plug", "socket", "header"}, csConn},
    {{"diode", "zener", "rectif"}, csDiode},
    {{"fidu"}, csFid, RuleKind::Fiducial},
    {{"induct", "coil", "choke"}, csInduct},
    {{"relay"}, csRelay},
    {{"resist", "varist", "potent", "rheostat"}, csRes},
    {{"res", "net"}, csRes, RuleKind::AllWords},  // a resistor network
    {{"switch", "button"}, csSwitch},
    {{"transist", "fet"}, csTrans},
    {{"cryst", "osci", "reson"}, csCrystal},
    {{"fuse"}, csFuse},
    {{"batt"}, csBatt},
    {{"DC/DC", "AC/DC", "PSU"}, csPower},
};
// Units in the value text, ignoring case.
const StyleRule kValueRules[] = {
    {{"uf", "nf", "pf", QStringLiteral("µf")}, csCap},
    {{"mh", "uh", "nh", QStringLiteral("µh")}, csInduct},
    {{"ohm", QStringLiteral("Ω")}, csRes},
};

// With AllWords the words may stand anywhere and in any order: "Net, res. 8x" matches the row of
// "res" and "net", "Res 0603" does not.
bool containsWords(const QString& text, const StyleRule& rule) {
  auto has = [&text](const QString& w) { return text.contains(w, Qt::CaseInsensitive); };
  return rule.kind == RuleKind::AllWords ? std::all_of(rule.words.begin(), rule.words.end(), has)
                                         : std::any_of(rule.words.begin(), rule.words.end(), has);
}

// Compares the whole text, so "smd" counts but "SMD pad" does not.
bool isThOrSmd(const QString& mnt) {
  return mnt.compare(QLatin1String("TH"), Qt::CaseInsensitive) == 0 ||
         mnt.compare(QLatin1String("SMD"), Qt::CaseInsensitive) == 0;
}

// Standard chip sizes. Rows of one L bracket stand together; the last three rows are tried only
// when L lies in no bracket above them.
struct ChipSize {
  // Inclusive limits in micrometres: L is for the longer side and S for the shorter one.
  int32_t LMin, LMax, SMin, SMax;
  const char* Code;
};
// clang-format off
const ChipSize kBracketed[] = {
    {100,  175,  0,    INT32_MAX, "004002 / 01005"},
    {225,  274,  100,  150,  "008004 / 0201"},
    {275,  349,  125,  175,  "009005 / 03015"},
    {350,  450,  125,  175,  "01005 / 0402"},
    {540,  660,  250,  350,  "0201 / 0603"},
    {900,  1100, 400,  600,  "0402 / 1005"},
    {1440, 1760, 720,  880,  "0603 / 1608"},
    {1800, 2200, 900,  1200, "0805 / 2012"},
    {2250, 2750, 1800, 2200, "1008 / 2520"},
    {2880, 3520, 1440, 1760, "1206 / 3216"},
    {2880, 3520, 2250, 2750, "1210 / 3225"},
    {4050, 4499, 1440, 1760, "1806 / 4516"},
    {4050, 4499, 2880, 3520, "1812 / 4532"},
    {4050, 4499, 5760, 7040, "1825 / 4564"},
    {4500, 4950, 1440, 1760, "1806 / 4516"},
    {4500, 4950, 2250, 2750, "2010 / 5025"},
    {4500, 4950, 2880, 3520, "1812 / 4532"},
    {4500, 4950, 5760, 7040, "1825 / 4564"},
    {4951, 5500, 2250, 2750, "2010 / 5025"},
};
// The L ranges of these rows overlap, for example at 6600, so they cannot act as brackets; L and S
// are tested together in each row.
const ChipSize kUnbracketed[] = {
    {5670, 6930, 2880, 3520, "2512 / 6332"},
    {6560, 8140, 4590, 5610, "2920 / 7451"},
    {6210, 7590, 5670, 6930, "2725 / 6863"},
};
// clang-format on

const char* chipSizeCode(int64_t L, int64_t S) {
  const ChipSize* bracket = nullptr;
  for (const ChipSize& row : kBracketed) {
    // The bracket's rows stand together, so the first row with another L range ends the search.
    if (bracket && (row.LMin != bracket->LMin || row.LMax != bracket->LMax)) break;
    if (!bracket && (L < row.LMin || L > row.LMax)) continue;
    bracket = &row;
    if (S >= row.SMin && S <= row.SMax) return row.Code;
  }
  // The length fits a bracket but the width does not: no code. The other table begins at 5670,
  // above every bracket, and could not match either.
  if (bracket) return nullptr;
  for (const ChipSize& row : kUnbracketed)
    if (L >= row.LMin && L <= row.LMax && S >= row.SMin && S <= row.SMax) return row.Code;
  return nullptr;
}

}  // namespace

// The enum value is the index into the text table; a value beyond csPower gives an empty string,
// as does csUndef.
QString CompStyleToText(TQelCompStyleEnum AStyle) {
  return AStyle <= csPower ? QString::fromUtf8(kStyleTexts[AStyle]) : QString();
}

// The search starts at csCap, so "Other" and every unknown text fall through to csOther; just an
// empty text means undefined.
TQelCompStyleEnum TextToCompStyle(const QString& Text) {
  if (Text.isEmpty()) return csUndef;
  for (int s = csCap; s <= csPower; ++s)
    if (Text.compare(QString::fromUtf8(kStyleTexts[s]), Qt::CaseInsensitive) == 0)
      return static_cast<TQelCompStyleEnum>(s);
  return csOther;
}

// ---------------------------------------------------------------------------------------------
// TQelFeComponent

TQelFeComponent::TQelFeComponent(TQelPoint ALocation)
    : TQelFeature(ALocation, nullptr), fPins(std::make_unique<TQelListFeature>()) {
  // Needs fPins, which the initialiser list has already created, because the box takes in the
  // pins.
  CalculateBoundingBox();
}

// Outlines and pins are cloned, so the copy shares none of them with its source. Clone is built on
// this constructor: a field missing from the list would silently get its default value in each
// clone.
TQelFeComponent::TQelFeComponent(const TQelFeComponent& AFeature)
    : TQelFeature(AFeature),
      fAlts(AFeature.fAlts),
      fBot(AFeature.fBot),
      fDNP(AFeature.fDNP),
      fFootprintName(AFeature.fFootprintName),
      fHasKey(AFeature.fHasKey),
      fHeight(AFeature.fHeight),
      fLibDescr(AFeature.fLibDescr),
      fLibName(AFeature.fLibName),
      fManufName(AFeature.fManufName),
      fManufPN(AFeature.fManufPN),
      fMnt(AFeature.fMnt),
      fOkBom(AFeature.fOkBom),
      fOkPnP(AFeature.fOkPnP),
      fOLBody(clonePolygon(AFeature.fOLBody)),
      fOLFoot(clonePolygon(AFeature.fOLFoot)),
      fOLLead(clonePolygon(AFeature.fOLLead)),
      fOLYard(clonePolygon(AFeature.fOLYard)),
      fOriginal(AFeature.fOriginal),
      fPins(std::make_unique<TQelListFeature>()),
      fPkgDescr(AFeature.fPkgDescr),
      fPkgName(AFeature.fPkgName),
      fPnP(AFeature.fPnP),
      fRot(AFeature.fRot),
      fSldrPass(AFeature.fSldrPass),
      fSldrTemp(AFeature.fSldrTemp),
      fSldrTime(AFeature.fSldrTime),
      fStyle(AFeature.fStyle),
      fSuppliers(AFeature.fSuppliers),
      fUID(AFeature.fUID),
      fValue(AFeature.fValue) {
  fPins->Reserve(AFeature.fPins->Count());
  for (qsizetype i = 0; i < AFeature.fPins->Count(); ++i)  // untransformed: a plain copy
    fPins->Add(AFeature.fPins->GetItem(i)->Clone(TQelPoint(), 0, false));
  CalculateBoundingBox();
}

TQelFeComponent::~TQelFeComponent() = default;

QString TQelFeComponent::AltList() const {
  return linesText(fAlts);
}
// One entry per line in the form name=value; Extended shows the name as manufacturer and the value
// as part number.
void TQelFeComponent::SetAltList(const QString& Value) {
  fAlts = textLines(Value);
}
QString TQelFeComponent::SupplierList() const {
  return linesText(fSuppliers);
}
void TQelFeComponent::SetSupplierList(const QString& Value) {
  fSuppliers = textLines(Value);
}

void TQelFeComponent::SetRot(double x) {
  // NaN and infinity are refused before anything changes, so the old angle survives the exception.
  if (!std::isfinite(x)) throw ERangeError(QStringLiteral("Invalid rotation angle"));
  // Whole tenths, reduced with one fmod instead of stepping by 360 (a huge ".CRot" from a file
  // would spin for ever). Beyond 1e15 every double is a whole number of degrees and tenths
  // no longer matter, so the angle is reduced first to keep x * 10 finite.
  if (std::fabs(x) >= 1e15) x = std::fmod(x, 360.0);
  // Rounding comes before the reduction, so 359.96 becomes 3600 tenths and then 0, not 360. The
  // remainder keeps its sign: -90.04 gives -900, and adding 3600 makes it 2700, or 270 degrees.
  double tenths = std::fmod(std::nearbyint(x * 10), 3600.0);
  if (tenths < 0) tenths += 3600;
  fRot = static_cast<float>(tenths / 10 + 0.0);  // + 0.0: no negative zero
}

// Four digits in the order BOM approved, PnP approved, do not place, include in PnP: "1010" is an
// approved BOM entry that is not to be placed. SetFlags reads the same order.
QString TQelFeComponent::Flags() const {
  QString s;
  for (bool f : {fOkBom, fOkPnP, fDNP, fPnP}) s += f ? QLatin1Char('1') : QLatin1Char('0');
  return s;
}

void TQelFeComponent::SetFlags(const QString& Value) {
  bool* flags[] = {&fOkBom, &fOkPnP, &fDNP, &fPnP};
  // A short text sets just the flags it covers: "01" clears the first, sets the second and leaves
  // the others as they were. Any character but '1' clears its flag.
  for (qsizetype i = 0; i < 4 && i < Value.size(); ++i) *flags[i] = Value[i] == QLatin1Char('1');
}

// Relative to the component's location. It starts from a box around the origin, so it has an
// extent even without pins, and it takes in the pins' locations, not their size.
TQelBox TQelFeComponent::PinBox() const {
  TQelBox box = TQelBox::CreateCentered(300000, TQelPoint());
  for (qsizetype i = 0; i < fPins->Count(); ++i) box.Union(fPins->GetItem(i)->Location());
  return box;
}

QString TQelFeComponent::Rotation() const {
  return localFloat(QStringLiteral("0.0#"), fRot) + degree + QStringLiteral(" CCW");
}

// Time and passes appear just together with a temperature: 260, 10 and 2 give "260°C, 10 sec, 2
// pass". Extended lists each of them on its own.
QString TQelFeComponent::SldrText() const {
  if (fSldrTemp <= 0) return QString();
  QString s = localFloat(QStringLiteral("0"), fSldrTemp) + degree + QLatin1Char('C');
  if (fSldrTime > 0) s += QStringLiteral(", ") + IntToStr(fSldrTime) + QStringLiteral(" sec");
  if (fSldrPass > 0) s += QStringLiteral(", ") + IntToStr(fSldrPass) + QStringLiteral(" pass");
  return s;
}

QString TQelFeComponent::Extended() const {
  QString s;
  auto line = [&s](const QString& name, const QString& value) { s += name + value + crlf; };
  auto lineIfAny = [&line](const char* name, const QString& value) {
    if (!value.isEmpty()) line(QString::fromUtf8(name), value);
  };
  // The designator must stay the first line, because ToString cuts off the first line when there
  // is a designator.
  lineIfAny("Designator=", Des());
  line(QStringLiteral("Rotation="), Rotation());
  if (fHeight > 0)
    line(QStringLiteral("Height="),
         localFloat(QStringLiteral("0.0#"), fHeight) + QStringLiteral(" mm"));
  lineIfAny("Value=", fValue);
  lineIfAny("Footprint=", fFootprintName);
  lineIfAny("Manufacturer=", fManufName);
  lineIfAny("Manuf part #=", fManufPN);
  // Alternates are numbered from 0, in list order, as are the suppliers below.
  for (qsizetype i = 0; i < fAlts.size(); ++i)
    line(QStringLiteral("Alt. Manuf/MPN ") + QString::number(i) + QLatin1Char('='),
         NameValue::NameOf(fAlts[i]) + QLatin1Char('/') + NameValue::ValueOf(fAlts[i]));
  lineIfAny("Package=", fPkgDescr);
  lineIfAny("Pkg name=", fPkgName);
  lineIfAny("Library Descr=", fLibDescr);
  lineIfAny("Library name=", fLibName);
  for (qsizetype i = 0; i < fSuppliers.size(); ++i)
    line(QStringLiteral("Supplier ") + QString::number(i) + QStringLiteral("/Stock #="),
         NameValue::NameOf(fSuppliers[i]) + QLatin1Char('/') + NameValue::ValueOf(fSuppliers[i]));
  lineIfAny("Mount type=", fMnt);
  if (fSldrTemp > 0)
    line(QStringLiteral("Max solder temp="),
         localFloat(QStringLiteral("0.0#"), fSldrTemp) + degree + QLatin1Char('C'));
  if (fSldrTime > 0)
    line(QStringLiteral("Max solder time="), IntToStr(fSldrTime) + QStringLiteral(" sec"));
  if (fSldrPass > 0) line(QStringLiteral("Max solder pass="), IntToStr(fSldrPass));
  // Drops the last line break; ToString puts its own break before each line it adds.
  return trimRight(s);
}

// Takes the outline closest to the body: body, leads, footprint, then courtyard. This is the
// opposite end from firstOutline, which looks for the courtyard first.
QString TQelFeComponent::Size() const {
  const TQelPolygon* outline = nullptr;
  QString label;
  bool bodyEstimate = false;  // footprint and courtyard are larger than the body they hold
  if (fOLBody) {
    outline = fOLBody.get(), label = QStringLiteral("Body");
  } else if (fOLLead) {
    outline = fOLLead.get(), label = QStringLiteral("Lead2lead");
  } else if (fOLFoot) {
    outline = fOLFoot.get(), label = QStringLiteral("Footprint"), bodyEstimate = true;
  } else if (fOLYard) {
    outline = fOLYard.get(), label = QStringLiteral("Courtyard"), bodyEstimate = true;
  } else {
    return QStringLiteral("not specified");
  }
  const TQelBox box = outline->CalculateBoundingBox();
  const int32_t w = box.GetWidth();
  const int32_t h = box.GetHeight();
  // Coordinates are in nanometres, a million to the millimetre. Sorting the sides makes the lookup
  // independent of how the part is turned.
  int64_t L = std::max(w, h) / 1000;  // micrometres
  int64_t S = std::min(w, h) / 1000;
  if (bodyEstimate) {
    // Shrinks a footprint or courtyard to the body it probably holds, the factor growing with the
    // size. Sides of 4500 and 2000 become 3189 and 1760, which is found as "1206 / 3216".
    L = Round(L * (L * 0.0000175 + 0.63));
    S = Round(S * (S * 0.000055 + 0.77));
  }
  // Shows the outline as measured, not the estimate, with width before height.
  const QString text = label + QStringLiteral(" outline ") +
                       localFloat(QStringLiteral("0.00"), w / 1e6) + QLatin1Char('x') +
                       localFloat(QStringLiteral("0.00"), h / 1e6) + QStringLiteral(" mm");
  // The bounds are the largest L and S of the unbracketed table; a bigger part, or one that
  // matches no row, is described by its outline alone.
  if (L <= 8140 && S <= 6930)
    if (const char* code = chipSizeCode(L, S))
      return QString::fromUtf8(code) + QStringLiteral(" (") + text + QLatin1Char(')');
  return text;
}

// The outline a kind letter names: 'B' body, 'Y' courtyard (also 'C'), 'F' footprint (also
// 'P'), 'L' lead-to-lead; 0 for any other kind.
static char outlineKind(const QString& s) {
  // Just the first character counts, in either case, so "Body" and "b" mean the same; an empty
  // text has no kind.
  if (s.isEmpty()) return 0;
  switch (s[0].toUpper().unicode()) {
    case 'B':
      return 'B';
    case 'C':
    case 'Y':
      return 'Y';
    case 'F':
    case 'P':
      return 'F';
    case 'L':
      return 'L';
    default:
      return 0;
  }
}

// Returns the address of the owning pointer, so that one lookup serves both reading and replacing.
// Null means an unknown kind, not a missing outline: for that the slot exists but is empty.
std::unique_ptr<TQelPolygon>* TQelFeComponent::outlineSlot(const QString& s) {
  switch (outlineKind(s)) {
    case 'B':
      return &fOLBody;
    case 'Y':
      return &fOLYard;
    case 'F':
      return &fOLFoot;
    case 'L':
      return &fOLLead;
    default:
      return nullptr;
  }
}

// Shares the letter table with outlineSlot, so it is true exactly for the kinds that SetOutline
// stores.
bool TQelFeComponent::KeepsOutline(const QString& s) {
  return outlineKind(s) != 0;
}

// The outline that stands for the component in its bound box and area. Null when there is none.
const TQelPolygon* TQelFeComponent::firstOutline() const {
  if (fOLYard) return fOLYard.get();
  if (fOLFoot) return fOLFoot.get();
  if (fOLLead) return fOLLead.get();
  return fOLBody.get();
}

// An empty kind gives the first outline and a known kind its own, and both may be null. Another
// kind builds a rectangle around the pins and stores it as the lead-to-lead outline. The component
// keeps ownership, and building the rectangle ends the life of the outline stored there before.
TQelPolygon* TQelFeComponent::GetOutline(const QString& s) {
  if (s.isEmpty()) return const_cast<TQelPolygon*>(firstOutline());
  if (std::unique_ptr<TQelPolygon>* slot = outlineSlot(s)) return slot->get();
  if (fPins->IsEmpty()) return nullptr;
  TQelBox box = PinBox();
  // Half a millimetre of margin, since PinBox knows the pins' centres and not their extent.
  box.Expand(500000);
  fOLLead = TQelPolygon::CreateRectangle(box);
  return fOLLead.get();
}

// A null Value removes the outline. With an unknown kind nothing is stored and Value is destroyed
// on return. The bound box is not renewed here; that takes CalculateBoundingBox.
void TQelFeComponent::SetOutline(const QString& s, std::unique_ptr<TQelPolygon> Value) {
  if (std::unique_ptr<TQelPolygon>* slot = outlineSlot(s)) *slot = std::move(Value);
}

bool TQelFeComponent::HasOutline() const {
  return fOLBody || fOLFoot || fOLLead || fOLYard;
}

TQelFeature* TQelFeComponent::GetPinAt(TQelPoint p, int32_t ex, int32_t ey) const {
  // The caller passes a board position, while pins are relative to the component. p is a copy, so
  // the caller's point stays as it is.
  p.SubstractPoint(FLocation);
  for (qsizetype i = 0; i < fPins->Count(); ++i)
    if (fPins->GetItem(i)->Location().Colocated(p, ex, ey)) return fPins->GetItem(i);
  return nullptr;
}

// The key pin has no field of its own: it is the pin at index 0 while fHasKey is set. Making
// another pin the key therefore changes pin indices. Null, or a pin that is not in the list, just
// clears the flag.
void TQelFeComponent::MakePinKey(const TQelFeature* pin) {
  if (!pin) {
    fHasKey = false;
    return;
  }
  const qsizetype i = fPins->IndexOf(pin);
  fHasKey = i >= 0;
  if (i > 0) fPins->Move(i, 0);
}

// Asks whether both are the same part, whatever their position, designator or rotation.
bool TQelFeComponent::SameComponent(const TQelFeComponent* AComponent) const {
  if (!AComponent) return false;
  auto partData = [](const TQelFeComponent& c) {
    return (c.fFootprintName + c.fManufName + c.fManufPN + c.fPkgDescr + c.fPkgName + c.fValue)
        .trimmed();
  };
  const TQelFeComponent& o = *AComponent;
  // With no part data on either side the fields below would be equal merely by being blank, so the
  // original BOM description decides.
  if (partData(*this).isEmpty() && partData(o).isEmpty()) return fOriginal == o.fOriginal;
  return fFootprintName == o.fFootprintName && fManufName == o.fManufName &&
         fManufPN == o.fManufPN && fPkgDescr == o.fPkgDescr && fPkgName == o.fPkgName &&
         fUID == o.fUID && fValue == o.fValue;
}

// Fills in an undefined style from the designator, then from the descriptive texts, then from the
// units in the value. The earlier source wins: R5 with the value "10uF" is a resistor.
void TQelFeComponent::GuessStyle() {
  // A fiducial mounting type overrides even a style that is already set; other styles are never
  // replaced.
  if (fMnt.startsWith(QLatin1String("Fidu"), Qt::CaseInsensitive)) {
    fStyle = csFid;
    return;
  }
  if (fStyle != csUndef || Des().isEmpty()) return;

  // The designator's letters: "A1:R12" is R, "U3-1" is U.
  QString prefix = Des().toUpper();
  const qsizetype cut =
      std::max({prefix.lastIndexOf(QLatin1Char(':')), prefix.lastIndexOf(QLatin1Char('.')),
                prefix.lastIndexOf(QLatin1Char(','))});
  if (cut >= 0) prefix = prefix.mid(cut + 1);
  // What remains must equal a table word as a whole: "C12" becomes "C" and matches, "C12A" becomes
  // "CA" and does not. Without letters no row matches and the texts are tried.
  prefix.remove(QRegularExpression(QStringLiteral("[0-9-]")));
  // The blanks between the fields keep a word from matching across the end of one and the start of
  // the next.
  const QString texts = fFootprintName + QLatin1Char(' ') + fOriginal + QLatin1Char(' ') +
                        fPkgName + QLatin1Char(' ') + fPkgDescr;

  const bool fiducialAllowed = !isThOrSmd(fMnt);
  // A fiducial row does not match a through-hole or SMD part; later rows still may.
  auto apply = [&](const StyleRule& rule) {
    if (rule.kind == RuleKind::Fiducial && !fiducialAllowed) return false;
    fStyle = rule.style;
    if (rule.kind == RuleKind::Fiducial) fMnt = QStringLiteral("Fiducial");
    if (rule.kind == RuleKind::TestPoint) fMnt = QStringLiteral("Other"), fDNP = true;
    return true;
  };
  for (const StyleRule& rule : kDesignatorRules)
    if (rule.words.contains(prefix) && apply(rule)) return;
  for (const StyleRule& rule : kTextRules)
    if (containsWords(texts, rule) && apply(rule)) return;
  for (const StyleRule& rule : kValueRules)
    if (containsWords(fValue, rule) && apply(rule)) return;
  // The style is now defined, so a later call returns early and does not guess again.
  fStyle = csOther;
}

// Outlines and pins are compared by content, the pins in list order, so the same pins in another
// order count as different. Mount type, style, solder limits and alternates play no part.
bool TQelFeComponent::SameProperties(const TQelObject& AQelObject) const {
  if (!TQelFeature::SameProperties(AQelObject)) return false;
  const auto& o = static_cast<const TQelFeComponent&>(AQelObject);
  if (!samePolygon(fOLBody.get(), o.fOLBody.get()) ||
      !samePolygon(fOLFoot.get(), o.fOLFoot.get()) ||
      !samePolygon(fOLLead.get(), o.fOLLead.get()) || !samePolygon(fOLYard.get(), o.fOLYard.get()))
    return false;
  if (fPins->Count() != o.fPins->Count()) return false;
  for (qsizetype i = 0; i < fPins->Count(); ++i)
    if (!fPins->GetItem(i)->SameProperties(*o.fPins->GetItem(i))) return false;
  return fOkBom == o.fOkBom && fOkPnP == o.fOkPnP && fFootprintName == o.fFootprintName &&
         fHeight == o.fHeight && fLibDescr == o.fLibDescr && fLibName == o.fLibName &&
         fManufName == o.fManufName && fManufPN == o.fManufPN && fOriginal == o.fOriginal &&
         fPkgDescr == o.fPkgDescr && fPkgName == o.fPkgName && fPnP == o.fPnP && fRot == o.fRot &&
         SupplierList() == o.SupplierList() && fUID == o.fUID && fValue == o.fValue;
}

void TQelFeComponent::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) {
  Visitor.VisitQelFeComponent(*this);
}

// Fields carry no names, so their order is the format: moving, adding or removing a write changes
// what every reader must expect.
void TQelFeComponent::WriteToStream(QIODevice& AStream) const {
  using namespace BinaryStream;
  TQelFeature::WriteToStream(AStream);
  writeUInt8(AStream, fStyle);
  writeBoolean(AStream, fOkBom);
  writeBoolean(AStream, fOkPnP);
  // Include in PnP comes before do not place here, the other way round than in Flags.
  writeBoolean(AStream, fPnP);
  writeBoolean(AStream, fDNP);
  writeBoolean(AStream, fHasKey);
  writeSingle(AStream, fHeight);
  writeSingle(AStream, fRot);
  writeInt32(AStream, fSldrPass);
  writeSingle(AStream, fSldrTemp);
  writeInt32(AStream, fSldrTime);
  WriteStringToStream(AStream, AltList());
  for (const QString* s : {&fFootprintName, &fLibDescr, &fLibName, &fManufName, &fManufPN, &fMnt,
                           &fOriginal, &fPkgDescr, &fPkgName})
    WriteStringToStream(AStream, *s);
  WriteStringToStream(AStream, SupplierList());
  WriteStringToStream(AStream, fUID);
  WriteStringToStream(AStream, fValue);
  // A boolean before each outline tells whether one follows, so a missing outline takes up just
  // that flag.
  for (const TQelPolygon* p : {fOLBody.get(), fOLFoot.get(), fOLLead.get(), fOLYard.get()}) {
    writeBoolean(AStream, p != nullptr);
    if (p) p->WriteToStream(AStream);
  }
  fPins->WriteToStream(AStream);
}

// Built around the origin from the outline and the pins, then moved to the component's location.
// Without an outline a small box takes its place, so the result always has an extent.
TQelBox TQelFeComponent::CalculateBoundingBox() {
  const TQelPolygon* outline = firstOutline();
  TQelBox box =
      outline ? outline->CalculateBoundingBox() : TQelBox::CreateCentered(3000, TQelPoint());
  box.Union(PinBox());
  box.MoveBy(FLocation);
  BoundBox = box;
  return BoundBox;
}

int64_t TQelFeComponent::Area() const {
  const TQelPolygon* outline = firstOutline();
  return outline ? outline->Segments().Area() : 0;
}

// The order is part of the result: the copy is moved, then turned, then mirrored. Turning by 30
// degrees and then mirroring is not the same as mirroring first.
std::unique_ptr<TQelFeature> TQelFeComponent::Clone(TQelPoint AOffset,
                                                    float ARotation,
                                                    bool Mirrored) const {
  auto copy = std::make_unique<TQelFeComponent>(*this);
  copy->Offset(AOffset);
  copy->Rotate(ARotation);
  if (Mirrored) copy->Mirror(0, true);
  copy->CalculateBoundingBox();
  return copy;
}

// Calls f for the outlines that exist, so the transformations need no null checks.
template <class F>
void TQelFeComponent::forEachOutline(F f) {
  for (std::unique_ptr<TQelPolygon>* p : {&fOLBody, &fOLFoot, &fOLLead, &fOLYard})
    if (*p) f(**p);
}

// The four transformations below recalculate the bound box once more at the end: the feature
// step alone measures the outlines and pins before they have turned, which left a turned
// component with the box of the unturned one.
void TQelFeComponent::Mirror(int32_t AOrigin, bool AXMirror) {
  TQelFeature::Mirror(AOrigin, AXMirror);
  // Outlines and pins are relative to the component, so they mirror about 0; AOrigin concerns just
  // the component's place on the board.
  forEachOutline([&](TQelPolygon& p) { p.Mirror(0, AXMirror); });
  fPins->Mirror(0, AXMirror);
  CalculateBoundingBox();
}

// Outlines and pins follow without being touched, because they are relative to the location.
void TQelFeComponent::Offset(TQelPoint p) {
  TQelFeature::Offset(p);
}

void TQelFeComponent::Rotate(double ARotation) {
  TQelFeature::Rotate(ARotation);
  // One checked angle serves outlines and pins alike, which keeps them aligned with each other.
  const double a = qelCheckedRotation(ARotation);
  forEachOutline([&](TQelPolygon& p) { p.Rotate(a); });
  for (qsizetype i = 0; i < fPins->Count(); ++i) fPins->GetItem(i)->Rotate(a);
  CalculateBoundingBox();
}

void TQelFeComponent::Rotate90(bool ccw) {
  TQelFeature::Rotate90(ccw);
  forEachOutline([&](TQelPolygon& p) { p.Rotate90(ccw); });
  fPins->Rotate90(ccw);
  CalculateBoundingBox();
}

// Outlines and pins take the same factors and so keep fitting each other. The height is part data
// in millimetres and is left as it is.
void TQelFeComponent::Scale(double AXFactor, double AYFactor) {
  TQelFeature::Scale(AXFactor, AYFactor);
  forEachOutline([&](TQelPolygon& p) { p.Scale(AXFactor, AYFactor); });
  fPins->Scale(AXFactor, AYFactor);
  CalculateBoundingBox();
}

QString TQelFeComponent::ToString() const {
  auto yesNo = [](bool b) { return b ? QStringLiteral("Yes") : QStringLiteral("No"); };
  QString ext = Extended();
  if (!Des().isEmpty()) {  // the designator line comes first; the feature text already has it
    const qsizetype eol = ext.indexOf(crlf);
    // Skips the designator line with its two-character line break, leaving the text from
    // "Rotation=" on.
    ext = eol < 0 ? QString() : ext.mid(eol + 2);
  }
  // Turns "Value=10k" into "Value: 10k". It replaces every equals sign, also one inside a value,
  // so it has to run before the other lines are added.
  ext.replace(QLatin1Char('='), QStringLiteral(": "));
  QString s = TQelFeature::ToString() + crlf + ext;
  if (!fPins->IsEmpty())
    s += crlf + QStringLiteral("Pin count: ") + QString::number(fPins->Count());
  s += crlf + QStringLiteral("Include in PnP: ") + yesNo(fPnP);
  s += crlf + QStringLiteral("BOM approved: ") + yesNo(fOkBom);
  s += crlf + QStringLiteral("PnP approved: ") + yesNo(fOkPnP);
  s += crlf + QStringLiteral("Do not place: ") + yesNo(fDNP);
  if (!fOriginal.isEmpty()) s += crlf + QStringLiteral("Original BOM description: ") + fOriginal;
  if (!fUID.isEmpty()) s += crlf + QStringLiteral("Octopart UID: ") + fUID;
  s += crlf + QStringLiteral("Bottom side: ") + yesNo(fBot);
  return s;
}
