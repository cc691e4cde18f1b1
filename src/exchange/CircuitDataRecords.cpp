// Emptiness, the records' own constructors, the standards' classes and the vocabularies.
#include "exchange/CircuitData.h"

#include <QSet>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

bool blank(const QString& s) {
  return s.trimmed().isEmpty();
}
bool allBlank(std::initializer_list<QString> texts) {
  for (const QString& t : texts)
    if (!blank(t)) return false;
  return true;
}
// The numbers of a record "sum to zero" (a NaN never does).
bool sumZero(std::initializer_list<double> values) {
  double sum = 0;
  for (double v : values) sum += v;
  return sum == 0;
}

// The leading whole number of a class text, 2 when there is none.
int32_t classOf(const QString& s, bool firstCharOnly) {
  // The IPC texts carry the class as their first character, so "3/A" reads as 3. The other texts
  // must be a number as a whole: "3/A" there is no number and gives 2.
  const QString t = firstCharOnly ? s.left(1) : s.trimmed();
  bool ok = false;
  const int32_t v = t.toInt(&ok);
  return ok ? v : 2;
}

}  // namespace

// Texts are tested untrimmed here, unlike in most records below, so a header field of blanks
// counts as content.
bool TCDHdr::IsEmpty() const {
  return Company.isEmpty() && Descr.isEmpty() && Editor.isEmpty() && Person.isEmpty() &&
         Project.isEmpty() && !Created.isValid();
}

void TCDHdr::Create(const QString& proj, const QString& user, const QString& co,
                    const QString& desc) {
  // Clearing comes first, or it would wipe the values set below.
  Clear();
  Project = proj;
  Person = user;
  Company = co;
  Descr = desc;
}

// Places the section in a single row: number 3 becomes "Section_3" at X 3, Y 1.
void TCDSection::Create(int32_t i) {
  Clear();
  Name = u"Section_"_s + QString::number(i);
  X = {i};
  Y = {1};
}

bool TCDSection::IsEmpty() const {
  // The area is tested against a small tolerance instead of exact zero. A NaN area fails the
  // comparison and makes the section count as filled.
  return blank(Name) && X.empty() && Y.empty() && std::fabs(Area) <= 0.0001f;
}

bool TCDSubMatl::IsEmpty() const {
  return blank(Name) && sumZero({MinThk, MaxThk});
}

// TouchOK has three states: negative is not given, so a plain 0 is already an answer and makes the
// record non-empty. The same holds for the other numeric flags in this file that are tested with
// "< 0".
bool TCDLayAttr::IsEmpty() const {
  return allBlank({Style, Polarity, Color, Placement}) && TouchOK < 0 &&
         sumZero({MinTrack, MinClear, double(HeatOps)});
}

// ApplyStackup leaves out layers for which this is true, so a single name, material or thickness
// is enough to bring a layer into the build-up.
bool TCDLayer::IsEmpty() const {
  return allBlank({Name, UUID, Style}) && Flex < 0 && Sections.isEmpty() && Matls.isEmpty() &&
         SubMatls.empty() && Attr.IsEmpty() &&
         sumZero({double(Sequence), Thick, TolM, TolP, Coverage});
}

bool TCDProcessAttr::IsEmpty() const {
  return allBlank({Style, LayStart, LayStop, Method, Filled}) && Plated < 0 && !PressFit &&
         !Capped && !Covered && !Stagger && !Stacked && !Alivh && !HalfMoon &&
         sumZero({double(Count), Size, Depth, MinRing});
}

// Values that aren't positive are left as Clear sets them. In particular `plated` is recorded only
// together with a quantity, so a process without a count doesn't state its plating.
void TCDProcess::Create(const QString& sty, int32_t qty, float ring, int32_t mode, bool plated) {
  Clear();
  Style = sty;
  if (qty > 0) {
    Attr.Count = qty;
    Attr.Plated = plated ? 1 : 0;
  }
  if (ring > 0) Attr.MinRing = ring;
  static const char* const kModes[] = {"through", "blind", "buried", "back_drill", "via"};
  // Modes count from 1: mode 2 gives "blind". A mode outside 1 to 5 leaves the type open.
  if (mode >= 1 && mode <= 5) Attr.Style = QLatin1String(kModes[mode - 1]);
}

bool TCDProcess::IsEmpty() const {
  return allBlank({Style, UUID}) && Attr.IsEmpty();
}

bool TCDMetricsBrd::IsEmpty() const {
  return sumZero({SizeX, SizeY, Area, Thick});
}

bool TCDMetricsPnl::IsEmpty() const {
  return blank(FidShape) && Method.isEmpty() && Mouse < 0 && XOutOK < 0 && XplantOK < 0 &&
         sumZero({SizeX, SizeY, double(CountX), double(CountY), double(Count), MarginW, MarginE,
                  MarginN, MarginS, SpaceX, SpaceY, double(FidCount), FidSize,
                  double(HoleCount), HoleSize, XOutPct, Weight});
}

bool TCDLogPkg::IsEmpty() const {
  return blank(Style) && !Hic && !Esd && !Dessicant && !Vacuum && MaxQty == 0;
}

// Outer and Inner are expected to be true, so it is their being false that counts as content.
bool TCDConfigStack::IsEmpty() const {
  return !Locked && Outer && Inner && blank(Filename);
}

bool TCDConfigMark::IsEmpty() const {
  return Layers.isEmpty() && Stds.isEmpty() && blank(DateCode) && !ManufID && !SerNr;
}

bool TCDConfigStd::IsEmpty() const {
  return Comply.isEmpty() && IPC6018 < 0 &&
         allBlank({IpcA600, IPC6012, Comply2, Plate2, Ring2, Space2, Track2, IPC6013, Comply3,
                   Plate3, Ring3, Space3, Track3});
}

// The strictest of the three standards wins. As a missing text reads as 2, class 1 results only
// when all three say 1: "1" with two empty texts gives 2, "3" with two empty texts gives 3.
int32_t TCDConfigStd::IPCClass() const {
  return std::max({classOf(IPC6012, true), classOf(IPC6013, true), classOf(IpcA600, true)});
}
// Takes the stricter of two texts, as the three methods after it do. ApplyAttribs compares this
// and Ring with 2 to find a class 2 board that has tighter demands.
int32_t TCDConfigStd::Plate() const {
  return std::max(classOf(Plate2, false), classOf(Plate3, false));
}
int32_t TCDConfigStd::Ring() const {
  return std::max(classOf(Ring2, false), classOf(Ring3, false));
}
int32_t TCDConfigStd::Space() const {
  return std::max(classOf(Space2, false), classOf(Space3, false));
}
int32_t TCDConfigStd::Track() const {
  return std::max(classOf(Track2, false), classOf(Track3, false));
}

// A test that is explicitly switched off, with 0, is still information and keeps the record from
// being empty.
bool TCDConfigTest::IsEmpty() const {
  return Netlist < 0 && NetGen < 0 && Hipot < 0 && Wire4 < 0 && Ist < 0 && blank(Imp);
}

bool TCDConfigMod::IsEmpty() const {
  return DeadPad.isEmpty() && CuBal < 0 && CuBalPnl < 0 && TearDrop < 0 && Vias < 0;
}

bool TCDConfig::IsEmpty() const {
  return Stackup.IsEmpty() && Marking.IsEmpty() && Stds.IsEmpty() && Test.IsEmpty() &&
         COO == cyUnknown && Mods.IsEmpty();
}

namespace {

bool memberOf(TIso3166Item country, const char* const* codes, size_t n) {
  const QString alpha3 = Iso3166ToAlpha3(country);
  // A country without an alpha-3 code belongs to no list, so the search ends here.
  if (alpha3.isEmpty()) return false;
  for (size_t i = 0; i < n; ++i)
    if (alpha3 == QLatin1String(codes[i])) return true;
  return false;
}

}  // namespace

// The table holds alpha-3 codes in capitals, and memberOf compares them exactly; an entry has to
// keep that form to be found.
bool IsNatoMember(TIso3166Item country) {
  static const char* const kNato[] = {"ALB", "BEL", "BGR", "CAN", "HRV", "CZE", "DNK", "EST",
                                      "FRA", "DEU", "GRC", "HUN", "ISL", "ITA", "LVA", "LTU",
                                      "LUX", "MNE", "NLD", "NOR", "POL", "PRT", "ROU", "SVK",
                                      "SVN", "ESP", "TUR", "GBR", "USA"};
  return memberOf(country, kNato, std::size(kNato));
}

bool IsEuMember(TIso3166Item country) {
  static const char* const kEu[] = {"AUT", "BEL", "BGR", "HRV", "CYP", "CZE", "DNK",
                                    "EST", "FIN", "FRA", "DEU", "GRC", "HUN", "IRL",
                                    "ITA", "LVA", "LTU", "LUX", "MLT", "NLD", "POL",
                                    "PRT", "ROU", "SVK", "SVN", "ESP", "SWE", "GBR"};
  return memberOf(country, kEu, std::size(kEu));
}

namespace cdpackage {

// The filler, slash sheet and woven fields are tested apart because they aren't plain texts or
// numbers; a Woven of 0 counts as given.
bool TCDMatlAttr::IsEmpty() const {
  return SlashSheet.empty() && Filler.isEmpty() && Woven < 0 &&
         allBlank({Resin, FlameRet, Reinforce, Roughness, SM840, Finish}) &&
         sumZero({double(Std), double(TgMin), double(TdMin), ResinPct, Thick, Dk, CTI, Freq, Df,
                  T260, T280, T300, Mot, Zcte, ZctePre, ZctePost, Breakdown, Absorb, TCond,
                  Resist, EStrength});
}

// PropName, the key under which the material is looked up, doesn't count: a material that has
// nothing but its key is still empty.
bool TCDMatl::IsEmpty() const {
  return Version == 0 && allBlank({ID, Style, Substyle, Manuf, Name, URL, Cmt, Addl, UL94}) &&
         !Verified && Flex < 0 && EquivOK < 0 && Attr.IsEmpty();
}

void TCDMatl::Create(const QString& nam, const QString& func, const QString& grp) {
  Clear();
  // The same text serves as key and as name, so FindCustomMatl finds the material by it.
  PropName = nam;
  Name = nam;
  Style = func;
  Substyle = grp;
}

// Tells whether a material is ordinary enough for the build-up text to leave it out. The branches
// can only reject; a style without a branch goes straight to the last test. MatlSuffix asks with
// `Thermal` true for a thermal layer, which lets aluminum pass beside copper.
bool TCDMatl::IsStandard(bool Thermal) const {
  const auto is = [](const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
  };
  if (is(Style, "conductive")) {
    if (!(is(Substyle, "copper") || (Thermal && is(Substyle, "aluminum")))) return false;
  } else if (is(Style, "dielectric")) {
    // A material without slash sheets is accepted, and so is a list that contains 21 among others.
    const bool sheetOk =
        Attr.SlashSheet.empty() ||
        std::find(Attr.SlashSheet.begin(), Attr.SlashSheet.end(), 21) != Attr.SlashSheet.end();
    // Std 0 and TgMin 0 mean not given and pass, while a TgMin of 150 makes the laminate special.
    // The CTI test is negated so that NaN is rejected as well as 100 and above.
    if (!is(Substyle, "FR4") || !(Attr.Std == 0 || Attr.Std == 4101) || !sheetOk ||
        Attr.TgMin > 110 || !(Attr.CTI < 100))
      return false;
  } else if (is(Style, "soldermask")) {
    if (!Attr.Finish.isEmpty() || Attr.SM840.contains(u'H')) return false;
  } else if (is(Style, "final_finish")) {
    if (!is(Substyle, "b1_lfhasl")) return false;
  }
  // A named manufacturer or a comment is a wish that the default can't express, so it makes any
  // material non-standard.
  return Manuf.isEmpty() && Cmt.isEmpty();
}

}  // namespace cdpackage

void TCDColor::Create(const QString& s) {
  Clear();
  Name = s;
  Value = s;
  Style = u"name"_s;
}

bool TCDColor::IsEmpty() const {
  return blank(Name + Style + Value);
}

bool TCDProduct::IsEmpty() const {
  return Name.isEmpty() && Sections.empty() && Layers.empty() && Processes.empty() &&
         Metrics.IsEmpty() && Logistical.IsEmpty() && Config.IsEmpty();
}

// Sorts by sequence without losing layers that have none: these take over the key of the layer
// before them and, as the sort is stable, stay behind it. Sequences 2, none, 1 get the keys 2, 2,
// 1 and come out as third, first, second. The pointers refer into Layers and are valid as long as
// that vector isn't changed.
std::vector<const TCDLayer*> TCDProduct::LayersInOrder() const {
  struct Entry {
    int64_t key;
    size_t index;
  };
  std::vector<Entry> entries;
  entries.reserve(Layers.size());
  // Lower than any 32-bit sequence, so unnumbered layers at the start of the list stay in front.
  int64_t last = INT64_MIN;
  for (size_t i = 0; i < Layers.size(); ++i) {
    if (Layers[i].HasSequence) last = Layers[i].Sequence;
    entries.push_back({last, i});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.key < b.key; });
  std::vector<const TCDLayer*> result;
  result.reserve(entries.size());
  for (const Entry& e : entries) result.push_back(&Layers[e.index]);
  return result;
}

int32_t TCircuitData::CDColorID(const QString& s) {
  static const char* const kNames[] = {"Black", "Blue", "White", "Green", "Yellow", "Red", "Brown"};
  // IDs start at 3 in the order of the table, so "White" at index 2 gives 5. Reordering the names
  // would change the IDs.
  for (int32_t i = 0; i < 7; ++i)
    if (s.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) return i + 3;
  return 10;
}

// Maps a finish code to the product's finish ID, ignoring case. An empty code is taken as
// lead-free HASL; an unknown one gives 11, for which ApplyAttribs writes the code into a note.
int32_t TCircuitData::CDFinishID(const QString& s) {
  const auto is = [&s](const char* code) {
    return s.compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
  };
  if (s.isEmpty()) return 6;
  if (is("c_bare_copper")) return 2;
  if (is("enig")) return 3;
  if (is("iag")) return 4;
  if (is("isn")) return 5;
  if (is("b1_lfhasl")) return 6;
  // The one code matched by its beginning, so whatever follows "gwb" gives 7 too. The "g" below
  // needs the whole text to match.
  if (s.startsWith(QLatin1String("gwb"), Qt::CaseInsensitive)) return 7;
  if (is("osp") || is("ht_osp")) return 8;
  if (is("g")) return 9;
  if (is("s_hasl")) return 10;
  if (is("enepig")) return 12;
  return 11;
}
