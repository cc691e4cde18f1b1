/*
 * Works out what a product record implies: readable names for codes, governing board minimums,
 * sizes, weight, build-up texts, fixture and pallet geometry, prices and business codes. Many
 * fields are shared between product types, so a gold area can be a fixture's active width, a tool
 * count a pocket depth and a hole count a price; the type decides how a field may be read.
 * Build-up questions go through Buildups, which may add a thermal note, and then through
 * TCompactBuild. Some getters also write: code names and the publisher of the base product are
 * kept after the first lookup, and JigDescr rewrites the style name.
 */
#include "product/trnProduct.h"

#include "platform/Checked.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "platform/ZipHelpers.h"
#include "product/ProductBackend.h"

#include <QBuffer>

#include <algorithm>
#include <cmath>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// One row of a code table. The ids have gaps and do not match row positions, so a table has to be
// searched by id and cannot be indexed.
struct Code {
  int32_t id;
  const char* name;
};

// clang-format off
constexpr Code kColours[] = {
    {2, "None"}, {3, "Black"}, {4, "Blue"}, {5, "White"}, {6, "Green"}, {7, "Yellow"}, {8, "Red"},
    {9, "Brown"}, {10, "Other (see spec)"}, {13, "Black (Hi-res)"}, {14, "Blue (Hi-res)"},
    {15, "White (Hi-res)"}, {16, "Green (Hi-res)"}, {17, "Yellow (Hi-res)"}, {18, "Red (Hi-res)"},
    {19, "Brown (Hi-res)"},
};
// The name of id 3 is matched as text by the factory listing, which appends a minimum gold
// thickness to it; a changed wording here would silently drop that addition. Id 11 is the open
// entry that HasMatlCmt tests for.
constexpr Code kFinishes[] = {
    {2, "None"}, {3, "ENIG gold (Ni/Au)"}, {4, "Immersion silver"}, {5, "Immersion tin"},
    {6, "Lead-free HASL [2-40um]"}, {7, "Soft gold (wire bondable)"}, {8, "OSP"},
    {9, "Plated gold (electrolytic)"}, {10, "HASL (non-RoHS)"}, {11, "Other (see specification)"},
    {12, "ENEPIG gold (Ni/Pd/Au)"},
};
// Zero is a real entry in this table, while the other tables start at 1 or 2. An id left at zero
// therefore reads as "Normal" here and as an empty text elsewhere.
constexpr Code kFrameSystems[] = {
    {0, "Normal"}, {1, "Alpha-Fry"}, {2, "Vector Guard"}, {3, "Alpha Tetra/DEK (long slits)"},
    {4, "Alpha Tetra/DEK (short slits)"}, {5, "Stencilman/LTC/Zel-Flex"},
    {6, "Tecfoil with perforation"}, {7, "eC-registration system"},
};
// Ids 9 and 10 are not assigned and give an empty name. Id 99 is the open entry for which
// HasMatlCmt reports a material comment on mechanical parts.
constexpr Code kMechMaterials[] = {
    {1, "White photopolymer plastic"}, {2, "White high-strength (EvoLVe 128)"},
    {3, "Transparent (WaterClear Ultra 10122)"}, {4, "Black photopolymer plastic"},
    {5, "PEEK (Polyetheretherketone)"}, {6, "Victrex 450G903 Black"}, {7, "Durabio D7340 Clear"},
    {8, "Translucent"}, {11, "Aluminum"}, {12, "Aluminum, polished"},
    {13, "Aluminum, anodized silver"}, {14, "Aluminum, anodized gold"},
    {15, "Aluminum, anodized blue"}, {16, "Aluminum, anodized black"},
    {17, "Aluminum, AW-6082-T6"}, {18, "Stainless steel, 316L"},
    {99, "Other material (see specification)"},
};
// Ids above 2 mean that a layer is present; SideCount and the info listing both rely on that, so a
// new "absent" code could not be added at the end.
constexpr Code kCoverLayers[] = {
    {2, "None"}, {3, "Natural (Yellow)"}, {4, "Black"}, {5, "White"}, {6, "Other (see spec)"},
};
// clang-format on

template <size_t N>
QString lookup(const Code (&table)[N], int32_t id) {
  for (const Code& c : table)
    if (c.id == id) return QString::fromUtf8(c.name);
  // An unknown id gives an empty text, not an error. cachedName cannot tell that from "not looked
  // up yet" and searches again on the next call.
  return {};
}

bool oneOf(int32_t v, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

// The fields are float and the jig table is double, so equality would fail: 170.9 stored as float
// is about 170.899994. The margin of 0.05 mm absorbs this and small manual rounding.
bool near(double a, double b) { return std::fabs(a - b) <= 0.05; }

// One jig size with both of its halves, in millimetres. Active area and sizeY are common to both;
// the upper half has its own width and hole values. Type 1 is 160 x 100 as a lower fixture and 216
// x 100 as an upper one.
struct JigFrame {
  int32_t type;
  double activeX, activeY, sizeX, sizeY;
  double topSizeX, topHoleX, topHoleY;
  double botHoleX, botHoleY;
};

// clang-format off
constexpr JigFrame kJigFrames[] = {
    {1, 120, 80, 160, 100, 216, 185, -4.55, 140, 80},
    {2, 200, 120, 240, 140, 240, 170.9, 20.5, 220, 120},
    {3, 260, 150, 300, 170, 364, 333.1, -35, 280, 150},
};
// clang-format on
constexpr int32_t kTopJigHoleDia = 16550;
// Hole diameters are in micrometres, the unit of fMinThru, so 4500 is 4.5 mm. They are whole
// numbers and JigType compares them exactly, without the margin used for lengths.
constexpr int32_t kBottomJigHoleDia = 4500;

}  // namespace

// Tables 0 and 1, legend and solder mask, share one colour list. An unknown table number shows up
// as text, for example "unknown (ID=7)", whereas an unknown id in a known table gives an empty
// name.
QString TtrnProduct::SpecCodeName(int32_t Table, int32_t ID) {
  switch (Table) {
    case 0:
    case 1: return lookup(kColours, ID);
    case 2: return lookup(kFinishes, ID);
    case 3: return lookup(kFrameSystems, ID);
    case 4: return lookup(kMechMaterials, ID);
    case 5: return lookup(kCoverLayers, ID);
    default: return QStringLiteral("unknown (ID=") + IntToStr(ID) + u')';
  }
}

// Fills the given cache member on first use, even though the method is const. A filled cache is
// returned without looking at the id, so code that changes an id must also clear the matching
// name, or the old one stays.
QString TtrnProduct::cachedName(QString& cache, int32_t table, int32_t id) const {
  if (cache.isEmpty() && !IsEmpty()) cache = SpecCodeName(table, id);
  return cache;
}

QString TtrnProduct::LegendTopName() const { return cachedName(fLegendTopName, 0, fLegendTopID); }
QString TtrnProduct::LegendBotName() const { return cachedName(fLegendBotName, 0, fLegendBotID); }
QString TtrnProduct::SolderTopName() const { return cachedName(fSolderTopName, 1, fSolderTopID); }
QString TtrnProduct::SolderBotName() const { return cachedName(fSolderBotName, 1, fSolderBotID); }
// fFinishName is more than a cache: SetTariffCode stores a tariff text in it for types without a
// fixed code. For such a product this returns that text, since a filled cache is not looked up
// again.
QString TtrnProduct::FinishName() const { return cachedName(fFinishName, 2, fFinishID); }
QString TtrnProduct::CoverLayerTopName() const {
  return cachedName(fCoverTopName, 5, fCoverLayerTop);
}
QString TtrnProduct::CoverLayerBotName() const {
  return cachedName(fCoverBotName, 5, fCoverLayerBot);
}

// --- board rules ------------------------------------------------------------------------------

int32_t TtrnProduct::Track() const {
  // With no conductive layers there is no track to measure, and 500 um is used. GetClear and Ring
  // do the same, which keeps Tol from becoming zero for such a product.
  if (fLayers == 0) return 500;
  // Up to two layers there is no inner copper, so the inner value is ignored even if filled. From
  // three layers on the narrower one governs: 100 inner and 150 outer give 100.
  return fLayers <= 2 ? fTrackO : std::min(fTrackI, fTrackO);
}

int32_t TtrnProduct::GetClear() const {
  if (fLayers == 0) return 500;
  return fLayers <= 2 ? fClearO : std::min(fClearI, fClearO);
}

int32_t TtrnProduct::Ring() const {
  if (fLayers == 0) return 500;
  return fLayers <= 2 ? fRingO : std::min(fRingI, fRingO);
}

int32_t TtrnProduct::Tol() const { return std::min(GetClear(), Track()); }

// Indexes 0 to 8 run in threes, for track, clearance and ring: the governing value, then inner,
// then outer. Indexes 9 to 13 are the drill, rout and hole clearance minimums. Values are stored
// in micrometres and written in millimetres.
QString TtrnProduct::GetRuleStr(int32_t Index) const {
  int32_t v = 0;
  switch (Index) {
    case 0: v = Track(); break;
    case 1: v = fTrackI; break;
    case 2: v = fTrackO; break;
    case 3: v = GetClear(); break;
    case 4: v = fClearI; break;
    case 5: v = fClearO; break;
    case 6: v = Ring(); break;
    case 7: v = fRingI; break;
    case 8: v = fRingO; break;
    case 9: v = fMinThru; break;
    case 10: v = fMinBlind; break;
    case 11: v = fMinBuried; break;
    case 12: v = fMinRout; break;
    case 13: v = fMinHoleClear; break;
    default: return {};
  }
  // Empty means "not given". The info listing depends on it to print "-" for the factory and to
  // leave the line out for customers, instead of showing a minimum of zero.
  if (v <= 0) return {};
  // Drill and rout minimums are written with two decimals; track, clearance, ring and hole
  // clearance need the third, as 125 um is 0.125 mm.
  const bool twoDecimals = Index >= 9 && Index <= 12;
  return FloatStr(twoDecimals ? 2 : 3, static_cast<float>(v / 1000.0));
}

// --- sizes ------------------------------------------------------------------------------------

float TtrnProduct::Area() const { return fSizeX / 100 * (fSizeY / 100); }
float TtrnProduct::GoldArea() const { return fGoldAreaBot + fGoldAreaTop; }
int32_t TtrnProduct::TestPt() const { return checkedAdd(fTestPtBot, fTestPtTop); }
// On a test fixture the two gold area fields hold the active area's height and width in
// millimetres. Dividing both by 100 gives square decimetres: 120 x 80 mm is 1.2 * 0.8 = 0.96.
float TtrnProduct::JigActiveArea() const { return fGoldAreaTop / 100 * (fGoldAreaBot / 100); }

int32_t TtrnProduct::GetQelSize(int32_t Index) const {
  float mm = 0;
  switch (Index) {
    case 0: mm = fSizeX; break;
    case 1: mm = fSizeY; break;
    case 2: mm = fGoldAreaBot; break;
    case 3: mm = fGoldAreaTop; break;
    case 4: mm = fMinTCond; break;
    case 5: mm = fRoutLength; break;
    case 6: mm = fBoardArea; break;
    default: return 0;
  }
  if (mm == 0) return 0;
  const double nm = static_cast<double>(mm) * 1000000.0;
  // Written as a negated "less than" so that NaN throws too, because a comparison with NaN is
  // false. It has to come before Round, as the limit lies just under the 64-bit integer range.
  if (!(std::fabs(nm) < 9.0e18)) throw ERangeError();
  return checkedNarrow<int32_t>(Round(nm));
}

QString TtrnProduct::GetSizeStr(int32_t Index) const {
  double v = 0;
  switch (Index) {
    case 0: v = fSizeX; break;
    case 1: v = fSizeY; break;
    case 2: v = Area(); break;
    case 3: v = fBoardArea; break;
    case 4: v = fRoutLength; break;
    case 5: v = GoldArea(); break;
    case 6: v = fGoldAreaBot; break;
    case 7: v = fGoldAreaTop; break;
    case 8: v = fMinTCond; break;
    // Indexes 9 and 10 read hole counts that hold coordinates in millionths of a millimetre, so
    // 12500000 is 12.5. They return at once because zero and negative positions are valid and must
    // not become empty below.
    case 9: return FloatStr(4, static_cast<float>(fHolesPT / 1000000.0));
    case 10: return FloatStr(4, static_cast<float>(fHolesNP / 1000000.0));
    case 11: v = fReduction / 1000.0; break;
    case 12: v = fMinTCond; break;
    default: return {};
  }
  const bool board = IsBoard();
  // For boards, indexes from 5 up describe optional features such as gold, whose absence is worth
  // stating as "No". A missing size, area or rout length stays empty, as it does for other
  // products.
  if (v <= 0) return board && Index >= 5 ? QStringLiteral("No") : QString();
  return FloatStr(board && Index == 4 ? 3 : 2, static_cast<float>(v));
}

// Both tolerances are stored as positive amounts, and zero or less means not given. Equal values
// collapse into one "±" figure; unequal ones, say 0.2 and 0.1, are written as plus the first,
// slash, minus the second.
QString TtrnProduct::SizeTol() const {
  const bool plus = fSizeTolP > 0;
  const bool minus = fSizeTolM > 0;
  if (!plus && !minus) return {};
  if (plus && !minus) return u'+' + FloatStr(2, fSizeTolP);
  if (minus && !plus) return u'-' + FloatStr(2, fSizeTolM);
  if (fSizeTolM == fSizeTolP) return u'±' + FloatStr(2, fSizeTolP);
  return u'+' + FloatStr(2, fSizeTolP) + QStringLiteral("/-") + FloatStr(2, fSizeTolM);
}

int32_t TtrnProduct::HoleDensity() const {
  const int32_t count = checkedAdd(checkedAdd(fHolesPT, fHolesNP), checkedAdd(fHolesBT, fHolesBB));
  // The recorded board area takes precedence over the outline of width times height. Both are in
  // square decimetres, so 250 holes on a 100 x 50 mm outline, 0.5 dm², give 500.
  const double area = fBoardArea > 0 ? fBoardArea : Area();
  if (count <= 0 || area <= 0) return 0;
  // Holes per dm² for every positive area: pricing reads it so, tiny boards included.
  return checkedNarrow<int32_t>(Round(count / area));
}

QString TtrnProduct::WeightStr() const {
  // Grams run up to 949, one decimal of kilograms up to 9949, whole kilograms above. So 9949 g
  // reads 9.9 kg and 9950 g reads 10 kg. The last form has no decimals and hence needs no user
  // separator.
  if (fWeight < 950) return IntToStr(fWeight) + QStringLiteral(" g");
  if (fWeight <= 9949) {
    // the one text in the user's number format
    return FormatFloat(QStringLiteral("0.0"), fWeight / 1000.0, userFormat()) + QStringLiteral(" kg");
  }
  return FormatFloat(QStringLiteral("0"), fWeight / 1000.0) + QStringLiteral(" kg");
}

// Three outcomes: boards and products of type 0 are calculated, other kinds are set to zero, and
// off-the-shelf items, mechanical parts, depanel fixtures and assemblies keep the weight they
// have. A board without a build-up text also keeps its old weight.
void TtrnProduct::EstimateWeight() {
  const int32_t type = ProdTypeID();
  if (IsBoard() || type == 0) {
    const QString text = Buildups(0);
    if (text.isEmpty()) return;
    const double area = fBoardArea > 0 ? fBoardArea : Area();
    fWeight = checkedNarrow<int32_t>(Round(TCompactBuild(text).WeightPerArea() * area));
  } else if (!IsOTS() && !IsMechPart() && !IsDepanel() && !IsAssy()) {
    fWeight = 0;
  }
}

// The info listing translates the same codes 1 to 7 into full sentences in viaText, so a code
// added here has to be added there as well.
QString TtrnProduct::ViaProt() const {
  switch (fViaFilling) {
    case 1: return QStringLiteral("Ib");
    case 2: return QStringLiteral("IIb");
    case 3: return QStringLiteral("IIIb");
    case 4: return QStringLiteral("IVb");
    case 5: return QStringLiteral("V");
    case 6: return QStringLiteral("VI");
    case 7: return QStringLiteral("VII");
    default: return QStringLiteral("None");
  }
}

// --- build-ups --------------------------------------------------------------------------------

QString TtrnProduct::Buildups(int32_t i) const {
  // Regions 1 to 4 have their own text; any other index, 0 included, means the main build-up. The
  // note is added to a local copy, so the stored field stays as it was entered.
  QString text;
  switch (i) {
    case 1: text = fBuildup1; break;
    case 2: text = fBuildup2; break;
    case 3: text = fBuildup3; break;
    case 4: text = fBuildup4; break;
    default: text = fBuildup;
  }
  // The note is added for three product types and only with a known conductivity. The search for
  // "W/m-K" keeps a text that already has the note, for instance one read here and stored back,
  // from getting it twice.
  if (!oneOf(fProdTypeID, {13, 15, 16}) || fMinTCond <= 0 ||
      text.contains(u"W/m-K", Qt::CaseInsensitive))
    return text;
  // Metal-base boards carry their minimum thermal conductivity in the material part.
  QString note = QStringLiteral(", minimum ") + FloatStr(1, fMinTCond) + QStringLiteral(" W/m-K");
  // A material list opens with three characters, bar, bracket and quote, which are skipped. The
  // note then goes to the end of the first entry's name: before a caret if there is one, else
  // before the closing quote, else at the end of the text.
  const qsizetype quoted = text.indexOf(QStringLiteral("|[\""));
  if (quoted >= 0) {
    const qsizetype from = quoted + 3;
    qsizetype at = text.indexOf(u'^', from);
    if (at < 0) at = text.indexOf(u'"', from);
    if (at < 0) at = text.size();
    return text.insert(at, note);
  }
  const qsizetype bar = text.indexOf(u'|');
  // Without a bar the text has no material part, so the note opens one itself: "1.6{10}" gets
  // "|thermal, minimum ... W/m-K" inserted before the brace.
  if (bar < 0) note = QStringLiteral("|thermal") + note;
  // Without a material part the note still goes before the tolerance, which must stay last.
  const qsizetype brace = text.indexOf(u'{', bar < 0 ? 0 : bar);
  return brace >= 0 ? text.insert(brace, note) : text + note;
}

void TtrnProduct::SetBuildups(int32_t i, const QString& v) {
  // Trimming makes a value of blanks equal to no value, which BuildupRegions and the getters test
  // with isEmpty.
  const QString t = v.trimmed();
  switch (i) {
    case 1: fBuildup1 = t; break;
    case 2: fBuildup2 = t; break;
    case 3: fBuildup3 = t; break;
    case 4: fBuildup4 = t; break;
    default: fBuildup = t;
  }
}

int32_t TtrnProduct::BuildupRegions() const {
  int32_t regions = 1;
  for (const QString* region : {&fBuildup1, &fBuildup2, &fBuildup3, &fBuildup4}) {
    // Regions must be filled without gaps. With regions 1 and 3 set and 2 empty the count stops at
    // 2, the main build-up plus region 1; the result lies between 1 and 5.
    if (region->isEmpty()) break;
    ++regions;
  }
  return regions;
}

// The last three digits of the style carry the stackup, so 21 and 4021 are both custom. The
// factory listing repeats this test for its special build-up line.
bool TtrnProduct::CustomStackup() const { return IsBoard() && fStyleID % 1000 == 21; }

bool TtrnProduct::FreeStackup() const {
  const QString text = Buildups(0);
  return text.isEmpty() || TCompactBuild(text).fFree;
}

QString TtrnProduct::CopperThick() const {
  const QString text = Buildups(0);
  return text.isEmpty() ? QString() : TCompactBuild(text).CopperText();
}

QString TtrnProduct::StackupMatl() const {
  const QString text = Buildups(0);
  return text.isEmpty() ? QString() : TCompactBuild(text).MaterialText();
}

QString TtrnProduct::StackupThick(bool um) const {
  const QString text = Buildups(0);
  if (text.isEmpty()) return {};
  const TCompactBuild build(text);
  int32_t t = build.fThk;
  // The parsed thickness excludes outer copper, which is added once for one layer and twice for
  // more: 1500 um with 35 um copper on two layers gives 1570. A free build-up above 175 um keeps
  // its nominal figure.
  if (!(build.fFree && build.fThk > 175)) {
    if (build.fLay == 1)
      t = checkedAdd(build.fThk, build.fCuO);
    else if (build.fLay > 1)
      t = checkedAdd(build.fThk, checkedMul(2, build.fCuO));
  }
  if (um) return IntToStr(t) + QStringLiteral(" um");
  // One decimal is enough for common boards, 1570 um reading as 1.6. Thin ones up to 375 um would
  // lose too much, and 1550 would no longer read as 1.55, so they get two or three.
  const int32_t decimals = t < 176 ? 3 : (t <= 375 || t == 1550) ? 2 : 1;
  QString s = FloatStr(decimals, static_cast<float>(t / 1000.0));
  // Thin values drop the leading zero, 0.125 becoming .125. The unit follows without a blank once
  // the number has four characters, which keeps the text short: ".125mm" but "1.6 mm".
  if (t < 176) s.replace(QStringLiteral("0."), QStringLiteral("."));
  return s + (s.size() < 4 ? QStringLiteral(" mm") : QStringLiteral("mm"));
}

// --- stencils ---------------------------------------------------------------------------------

int32_t TtrnProduct::StencilThickness() const {
  // Styles from 20 up pack two values: the frame system times 10000 plus the thickness in
  // micrometres. 50130 is frame 5 and 130 um, and StencilFrameID takes the other half. Lower
  // styles fall back to the name, "130" or "130 frame", with 150 as default.
  if (fStyleID >= 20) return fStyleID % 10000;
  if (fStyleName.isEmpty()) return 150;
  int32_t n = 0;
  if (TryStrToInt(fStyleName, n)) return n;
  const qsizetype blank = fStyleName.indexOf(u' ');
  if (blank <= 0) return 150;
  return StrToIntDef(fStyleName.left(blank), 150);
}

QString TtrnProduct::StencilThick() const { return IntToStr(StencilThickness()) + QStringLiteral("µm"); }

int32_t TtrnProduct::StencilFrameID() const {
  if (fStyleID >= 20) return fStyleID / 10000;
  return fStyleID >= 7 && fStyleID <= 9 ? 1 : 0;
}

QString TtrnProduct::StencilFrame() const {
  const qsizetype blank = fStyleName.indexOf(u' ');
  return blank < 0 ? QString() : fStyleName.mid(blank + 1);
}

QString TtrnProduct::FidSideStr() const {
  return fFidSide ? QStringLiteral("Both sides") : QStringLiteral("PCB side");
}

// --- test fixtures ----------------------------------------------------------------------------

QString TtrnProduct::JigDescr() {
  // Without a style number the name is free text and is left alone. Otherwise the digits are
  // decoded: thousands give the size, hundreds the construction, the last two the material, so
  // 2101 becomes "Transparent plastic Flat 12/20".
  if (fStyleID <= 0) return fStyleName;
  QString construction;
  switch ((fStyleID % 1000) / 100) {
    case 1:
    case 6:
    case 7: construction = QStringLiteral(" Flat"); break;
    case 2: construction = QStringLiteral(" Box"); break;
    case 3: construction = QStringLiteral(" Submerged"); break;
    default: break;
  }
  switch (fStyleID / 1000) {
    case 1: construction += QStringLiteral(" 8/12"); break;
    case 2: construction += QStringLiteral(" 12/20"); break;
    case 3: construction += QStringLiteral(" 15/26"); break;
    default: break;
  }
  QString material;
  switch (fStyleID % 100) {
    case 1: material = QStringLiteral("Transparent plastic"); break;
    case 2: material = QStringLiteral("Brown bakelite"); break;
    case 3: material = QStringLiteral("Black bakelite"); break;
    case 4: material = QStringLiteral("White 3D-formed plastic"); break;
    default:
      // The stored name already carries the construction once the description was read; take
      // it off so that every read gives the same description.
      material = fStyleName;
      if (!construction.isEmpty() && material.endsWith(construction))
        material.chop(construction.size());
  }
  // The result is stored as well as returned. The info listing calls this method and then prints
  // fStyleName, so it depends on the write.
  fStyleName = material + construction;
  return fStyleName;
}

QString TtrnProduct::JigBoardPos() const {
  return QStringLiteral("X=") + JigBoardCtrXStr() + QStringLiteral(" Y=") + JigBoardCtrYStr() +
         QStringLiteral(" R=") + IntToStr(fHolesBT) + QStringLiteral("°cw");
}

QString TtrnProduct::JigSummary() {
  QStringList lines;
  lines << QStringLiteral("Fixture size: ") + SizeXStr() + QStringLiteral(" x ") + SizeYStr() +
               QStringLiteral(" mm");
  lines << QStringLiteral("Material: ") + JigThicknessStr() + QStringLiteral(" mm ") + JigDescr();
  // On a fixture fSteps and fHoles are two parts of one hole count, fCoated marks the upper half,
  // fEdgeConn the cover, and fFiducials holds free remarks.
  lines << QStringLiteral("Hole count: ") + IntToStr(checkedAdd(fSteps, fHoles));
  lines << QStringLiteral("Side: ") + (fCoated ? QStringLiteral("Upper") : QStringLiteral("Lower"));
  if (fTestPtTop > 0) lines << QStringLiteral("Connector count: ") + IntToStr(fTestPtTop);
  if (fEdgeConn) lines << QStringLiteral("Fixture has protective cover");
  if (!fFiducials.isEmpty()) lines << QStringLiteral("Remarks: ") + fFiducials;
  return lines.join(kCRLF);
}

void TtrnProduct::SetJigType(int32_t AJigType, bool IsTop) {
  if (!IsTestFixture()) return;
  for (const JigFrame& f : kJigFrames) {
    // A type that is not in the table matches no row: sizes and hole positions then stay as they
    // were, while side, hole diameter and material below are still set.
    if (f.type != AJigType) continue;
    fGoldAreaBot = static_cast<float>(f.activeX);
    fGoldAreaTop = static_cast<float>(f.activeY);
    fSizeX = static_cast<float>(f.sizeX);
    fSizeY = static_cast<float>(f.sizeY);
    if (IsTop) {
      fSizeX = static_cast<float>(f.topSizeX);
      fMinTCond = static_cast<float>(f.topHoleX);
      fRoutLength = static_cast<float>(f.topHoleY);
    } else {
      fMinTCond = static_cast<float>(f.botHoleX);
      fRoutLength = static_cast<float>(f.botHoleY);
    }
  }
  fCoated = IsTop;
  fMinThru = IsTop ? kTopJigHoleDia : kBottomJigHoleDia;
  // Styles 1 and 2 carry a material and no construction or size digits. The names set next to them
  // equal what JigDescr would build, so reading the description later changes nothing.
  fStyleID = IsTop ? 1 : 2;
  fStyleName = IsTop ? QStringLiteral("Transparent plastic") : QStringLiteral("Brown bakelite");
}

int32_t TtrnProduct::JigType() const {
  for (const JigFrame& f : kJigFrames) {
    // Recognises a jig by what SetJigType stores. The active area picks the row, and the hole
    // values of the current side must then agree, or the result is 0. The outer size is not
    // compared, so a changed outline keeps its type.
    if (!near(fGoldAreaBot, f.activeX) || !near(fGoldAreaTop, f.activeY)) continue;
    const bool holes = fCoated ? near(fMinTCond, f.topHoleX) && near(fRoutLength, f.topHoleY) &&
                                     fMinThru == kTopJigHoleDia
                               : near(fMinTCond, f.botHoleX) && near(fRoutLength, f.botHoleY) &&
                                     fMinThru == kBottomJigHoleDia;
    return holes ? f.type : 0;
  }
  return 0;
}

// --- pallets ----------------------------------------------------------------------------------

int32_t TtrnProduct::DepthUm(int32_t i) const {
  // Pallets keep four pocket depths, in micrometres, in the tool count fields. The setter below
  // uses the same order, and both must change together.
  switch (i) {
    case 0: return fToolsBB;
    case 1: return fToolsBT;
    case 2: return fToolsNP;
    case 3: return fToolsPT;
    default: return 0;
  }
}

void TtrnProduct::SetDepthUm(int32_t i, int32_t v) {
  switch (i) {
    case 0: fToolsBB = v; break;
    case 1: fToolsBT = v; break;
    case 2: fToolsNP = v; break;
    case 3: fToolsPT = v; break;
    default: break;
  }
}

double TtrnProduct::Depth(int32_t i) const { return DepthUm(i) / 1000.0; }

void TtrnProduct::SetDepth(int32_t i, double v) {
  SetDepthUm(i, checkedNarrow<int32_t>(Round(v * 1000)));
}

double TtrnProduct::SfcL() const {
  const double thickness = fReduction / 1000.0;
  switch (fStyleID / 100) {
    case 1: return std::max({thickness, 1.4, fRoutLength - 1.6});
    case 2: {
      // Takes the deepest pocket plus a margin off fRoutLength, but goes no lower than the board
      // thickness. With a 3.0 mm pocket, fRoutLength 10 and a 1.6 mm board: 3.0 + 1.8 = 4.8, and
      // the result is 5.2. Without pockets the margin alone counts.
      double d = 0;
      for (int32_t i = 0; i < 4; ++i)
        if (Depth(i) > 0) d = std::max(d, Depth(i));
      d += d < 5.5 ? 1.8 : 1.3;
      return std::max(fRoutLength - d, thickness);
    }
    default: return 0;
  }
}

double TtrnProduct::SfcU() const { return SfcL() - fReduction / 1000.0; }
double TtrnProduct::Travel() const { return fRoutLength - SfcL(); }

// --- off-the-shelf products -------------------------------------------------------------------

double TtrnProduct::OTSPrice(int32_t i) const {
  // Prices are held as whole hundredths in fields that mean something else on other products, so
  // 1999 is 19.99. Index 0 and unknown indexes give 0.
  switch (i) {
    case -1: return fFlexLayers / 100.0;
    case 1: return fHolesPT / 100.0;
    case 2: return fHolesNP / 100.0;
    case 3: return fHolesBT / 100.0;
    case 4: return fHolesBB / 100.0;
    case 5: return fToolsPT / 100.0;
    case 6: return fToolsNP / 100.0;
    default: return 0;
  }
}

void TtrnProduct::SetOTSPrice(int32_t i, double v) {
  // The index to field mapping must mirror OTSPrice. Rounding matters on the way in: 19.99 * 100
  // is slightly below 1999 in binary and would lose a cent if cut off. An unknown index leaves the
  // record unchanged.
  int32_t* field = nullptr;
  switch (i) {
    case -1: field = &fFlexLayers; break;
    case 1: field = &fHolesPT; break;
    case 2: field = &fHolesNP; break;
    case 3: field = &fHolesBT; break;
    case 4: field = &fHolesBB; break;
    case 5: field = &fToolsPT; break;
    case 6: field = &fToolsNP; break;
    default: return;
  }
  *field = checkedNarrow<int32_t>(Round(v * 100));
}

QByteArray TtrnProduct::ProductImageData() const {
  if (!IsOTS() || fProdID <= 0) return {};
  MemTable specs = requireProductBackend().GetProductSpecs(fProdID);
  if (specs.IsEmpty() || !specs.HasField(QStringLiteral("addl"))) return {};
  specs.First();
  const MemField addl = specs.FieldByName(QStringLiteral("addl"));
  // A column of another type is not read as bytes, and the content is returned only if
  // IsJpegStream accepts it. In the other cases the caller gets an empty array, as for a product
  // without a picture.
  if (addl.DataType() != FieldType::Blob) return {};
  QByteArray bytes = addl.AsBytes();
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  return IsJpegStream(buffer) ? bytes : QByteArray();
}

// --- assemblies, identity, business texts -----------------------------------------------------

QString TtrnProduct::AssyStatusDescr() const {
  switch (fAssyStatus) {
    case 0: return QStringLiteral("Unrestricted editing");
    case 30: return QStringLiteral("No changes by customer");
    case 50: return QStringLiteral("Ready for quotation");
    case 70: return QStringLiteral("Ready for manufacture");
    case 90: return QStringLiteral("No changes permitted");
    default: return QStringLiteral("Undefined");
  }
}

bool TtrnProduct::HasComponents() const {
  return IsBoard() && checkedAdd(checkedAdd(fCmpSMT, fCmpSMB), fCmpPTH) >= 1 && fCmpVar >= 1;
}

int32_t TtrnProduct::BasedOnPublisherID() const {
  if (fBasedOn.isEmpty() || fBasedOn.contains(u',')) return 0;
  // The largest 32-bit number marks "not looked up yet", because 0 is a valid answer for an
  // unknown base product. The lookup builds a temporary product, so its result is kept.
  if (fBasedOnPublisherID == 2147483647) {
    const int32_t id = requireProductBackend().GetProductId(fBasedOn);
    fBasedOnPublisherID = id > 0 ? TtrnProduct(id).fPublisherID : 0;
  }
  return fBasedOnPublisherID;
}

QString TtrnProduct::TariffCode() const {
  const int32_t type = ProdTypeID();
  if (oneOf(type, {1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16}))
    return QStringLiteral("85 34 00 00 00 (bare printed circuit boards)");
  switch (type) {
    case 2:
    case 6: return QStringLiteral("84 43 99 10 00 (stencils)");
    case 21: return QStringLiteral("37 05 90 90 00 (film)");
    case 22: return QStringLiteral("85 43 90 00 70 (keypad/touch panel)");
    case 23:
      return fStyleID >= 1 && fStyleID <= 99
                 ? QStringLiteral("39 23 10 00 00 (fitted tray for PCBA transport)")
                 : QStringLiteral("85 15 90 00 00 (wave soldering pallet)");
    case 24: return QStringLiteral("90 31 90 00 00 (fixture for in-circuit test bench)");
    case 25: return QStringLiteral("85 47 20 00 00 (insulating fitting of electric machine)");
    case 26: return QStringLiteral("84 66 20 00 00 (fixture for depanelization)");
    case 31: return QStringLiteral("00 00 00 00 00 (software)");
    case 32: return QStringLiteral("84 43 19 70 00 (stencil stretch frame)");
    // The remaining types have no fixed code, and their text lives in fFinishName, where
    // SetTariffCode puts it.
    default: return fFinishName;
  }
}

void TtrnProduct::SetTariffCode(const QString& v) {
  const int32_t type = ProdTypeID();
  // The refused ranges must cover each type with a fixed code in TariffCode, because fFinishName
  // holds a finish there and would be overwritten. They also take in 10, 19, 20 and 27 to 29.
  if ((type >= 1 && type <= 16) || (type >= 19 && type <= 29) || type == 31 || type == 32) return;
  fFinishName = v;
}

int32_t TtrnProduct::TaskCatID() const {
  const int32_t type = ProdTypeID();
  if (oneOf(type, {1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16})) return 1;
  if (oneOf(type, {2, 6})) return 2;
  if (oneOf(type, {18, 23, 24, 25, 26})) return type;
  // Types 30 to 40 share category 30, except 35, which goes with 41. Types 18 and 23 to 26 are
  // their own category, and 0 means none.
  if ((type >= 30 && type <= 34) || (type >= 36 && type <= 40)) return 30;
  if (type == 35 || type == 41) return 41;
  return 0;
}

QString TtrnProduct::PriceLineDescr() const {
  if (IsAssy()) return QStringLiteral("PCB Assembly");
  if (IsBoard()) return QStringLiteral("CARD");
  if (IsStencil()) return QStringLiteral("Laser stencil");
  const int32_t type = ProdTypeID();
  if ((type >= 21 && type <= 25) || (type >= 27 && type <= 29) || (type >= 31 && type <= 39))
    return ProdTypeDescr();
  return type == 26 ? QStringLiteral("Depanel fixture") : QStringLiteral("Product");
}

int32_t TtrnProduct::PriceLineDescrID() const {
  if (IsAssy()) return 158;
  if (IsBoard()) return 31;
  if (IsStencil()) return 183;
  // The tests above follow the order of PriceLineDescr, so text and id agree on the kind. Some
  // types with a text of their own, such as 22 or 36, have no id and give 0.
  switch (ProdTypeID()) {
    case 21: return 40;
    case 23: return 160;
    case 24: return 156;
    case 25: return 157;
    case 26: return 159;
    case 31: return 151;
    case 32: return 152;
    case 33: return 153;
    case 34: return 154;
    case 35: return 155;
    default: return 0;
  }
}

int32_t TtrnProduct::SideCount(int32_t layer) const {
  if (!IsBoard()) return 0;
  const bool flex = IsFlex() || IsRigidFlex();
  switch (layer) {
    case 1: return int32_t{fPeelOffTop} + int32_t{fPeelOffBot};
    // Cover codes 0 to 2 mean no layer, so top 3 and bottom 2 count as one side. Cover layers and
    // stiffeners count only on flexible and rigid-flex boards.
    case 2: return flex ? int32_t{fCoverLayerTop > 2} + int32_t{fCoverLayerBot > 2} : 0;
    case 3: return flex ? int32_t{fStiffenerTop} + int32_t{fStiffenerBot} : 0;
    default: return 0;
  }
}

bool TtrnProduct::HasMatlCmt() const {
  if (IsMechPart() && fStyleID == 99) return true;
  if (!IsBoard()) return false;
  // These numbers are the "Other" rows of the finish, colour and cover layer tables. A new open
  // entry there needs a test here too.
  return fFinishID == 11 || fLegendTopID == 10 || fLegendBotID == 10 || fSolderTopID == 10 ||
         fSolderBotID == 10 || fCoverLayerTop == 6 || fCoverLayerBot == 6;
}
