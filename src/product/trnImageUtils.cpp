/*
 * Turns a product's specification into icon flags, tells what hint belongs to a pixel of the icon
 * strip, and maps country, company and price-list numbers to image indexes. One of the Load
 * overloads has to fill a TIconSpecs first, because its initial MinTol and IPCClass of 0 would
 * both count as icons. A hint request then runs through SpecsHint, which for a compact strip first
 * moves the pixel to the full strip's layout with ConvertOffset and then asks GetIconHint. The
 * number maps are stateless lookups; the related firm's numbers are converted to the own numbering
 * before an image is looked up.
 */
#include "product/trnImageUtils.h"

#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "product/trnProduct.h"
#include "product/trnSpecLines.h"
#include "utils/Iso3166.h"

#include <algorithm>

namespace {

bool between(int32_t v, int32_t from, int32_t to) {
  return v >= from && v <= to;
}


// Pairs one spelling of a country with its own-numbering value, so several rows may share a
// country, as "N" and "NO" both give 47.
struct ShortCode {
  const char* code;
  int32_t country;
};
// Tested in this order, the first match wins; "SI" stays Singapore, as orders stored with it
// expect.
constexpr ShortCode kShortCodes[] = {
    {"N", 47}, {"NO", 47}, {"S", 46}, {"SE", 46}, {"DK", 45}, {"SF", 358}, {"FI", 358},
    {"FIN", 358}, {"GB", 44}, {"UK", 44}, {"IS", 354}, {"EST", 372}, {"EE", 372}, {"LT", 370},
    {"E", 34}, {"ES", 34}, {"D", 49}, {"DE", 49}, {"NL", 31}, {"I", 39}, {"IT", 39}, {"PT", 351},
    {"IE", 353}, {"PL", 48}, {"RU", 7}, {"AT", 43}, {"FR", 33}, {"CZ", 420}, {"B", 32}, {"BE", 32},
    {"CH", 41}, {"FRO", 298}, {"FO", 298}, {"LV", 371}, {"TR", 90}, {"USA", 1}, {"US", 1},
    {"HK", 852}, {"KR", 82}, {"SI", 65}, {"CA", 11}, {"CN", 86}, {"TH", 66}, {"IL", 972},
    {"GR", 30}, {"HU", 36}, {"RO", 40}, {"RS", 381}, {"SK", 421}, {"EG", 20}, {"BR", 55},
    {"CL", 56}, {"VE", 58}, {"MY", 60}, {"PH", 63}, {"NZ", 64}, {"JP", 81}, {"TZ", 255},
    {"TW", 886}, {"AE", 971}, {"ZA", 27}, {"MX", 52}, {"AR", 54}, {"AU", 61}, {"ID", 62},
    {"KW", 965}, {"VN", 84}, {"SA", 966}, {"IR", 98}, {"TN", 216}, {"CO", 57}, {"BD", 880},
    {"PE", 51}, {"AM", 374}, {"BY", 375}, {"ME", 382}, {"YE", 967}, {"JM", 1876}, {"KE", 254},
    {"PK", 92}, {"QA", 974}, {"LK", 94}, {"JO", 962},
};

constexpr int32_t kBrenvikCountries[][2] = {
    {1, 32}, {2, 41}, {3, 49}, {4, 45}, {5, 34}, {6, 372}, {8, 39}, {9, 354}, {10, 370},
    {11, 47}, {12, 31}, {13, 46}, {14, 358}, {15, 11}, {16, 44}, {17, 1}, {18, 852}, {19, 351},
};

// Company numbers of the related trading firm and the logos of the system's companies. Only the
// rows the business has confirmed are here; unknown companies map to 0 (no logo).
constexpr int32_t kBrenvikCompanies[][2] = {{1052, 306}, {3112, 304}, {11034, 8414}};
// Company 0 has a row of its own and gives image 49, whereas a positive number without a row gives
// 0 in TarnisCompanyToImageIndex.
constexpr int32_t kCompanyImages[][2] = {{0, 49}, {304, 2}, {306, 104}, {8414, 113}};
// clang-format on

template <size_t N>
int32_t lookupPair(const int32_t (&table)[N][2], int32_t key, int32_t missing) {
  // A linear scan returns the first row whose key fits, so a second row with the same key would
  // never be reached. The caller chooses the result for a key without a row: the company maps pass
  // 0, the country map passes the key itself.
  for (const auto& row : table)
    if (row[0] == key) return row[1];
  return missing;
}

// Callers here use table 0 for notation colours, 1 for soldermask colours and 2 for surface
// finishes.
QString codeName(int32_t table, int32_t id) {
  return TtrnProduct::SpecCodeName(table, id);
}


}  // namespace

// --- TIconSpecs ------------------------------------------------------------------------------

void TIconSpecs::Load(int32_t lt,
                      int32_t lb,
                      int32_t st,
                      int32_t sb,
                      int32_t sur,
                      bool au,
                      bool p,
                      bool v,
                      bool cmt) {
  // Type 1 makes GetIconHint take its board branch, since that type is neither in its list of
  // types without hints nor the assembly type 18.
  ProdType = 1;
  LegendT = lt;
  LegendB = lb;
  SolMaskT = st;
  SolMaskB = sb;
  Surface = sur;
  Gold = au;
  PeelOff = p;
  Scoring = v;
  Comment = cmt;
  ShowCmt = true;
  DepthRout = Bevel = Sink = ViaFill = Carbon = Kapton = false;
  HoleType = 0;
  // These two values keep their icons away: a tolerance icon is counted only up to 124, and an IPC
  // icon only for a class other than 2.
  MinTol = 500;
  IPCClass = 2;
  ImpCtrl = false;
  Text.clear();
}

// Fills the fields by product type. Boards set nearly all icon fields; type 18 reuses four of them
// with assembly meanings, exactly the four that GetIconHint reads for that type, and adds a Text;
// types 24 and 25 get only a Text. ShowCmt is left as it was, because the text overload sets it
// before calling this one.
void TIconSpecs::Load(const TtrnProduct& p) {
  ProdType = p.ProdTypeID();
  if (p.IsBoard()) {
    LegendT = p.LegendTopID();
    LegendB = p.LegendBotID();
    SolMaskT = p.SolderTopID();
    SolMaskB = p.SolderBotID();
    Surface = p.FinishID();
    Gold = p.GoldArea() > 0;
    PeelOff = p.PeelOffTop() || p.PeelOffBot();
    Scoring = p.Scoring();
    Comment = false;
    DepthRout = p.DepthRoutT() || p.DepthRoutB();
    Bevel = p.Bevel();
    Sink = p.Countersink();
    ViaFill = p.ViaFilling() > 0;
    ViaFillType = p.ViaFilling();
    Carbon = p.Carbon();
    Kapton = p.Kapton();
    IPCClass = p.IPCClass();
    // Works as two bits, 1 for blind and 2 for buried, so a board with both gives 3. The blind
    // counts are widened to 64 bits before adding so that large values cannot overflow.
    HoleType = (int64_t{p.HolesBB()} + p.HolesBT() > 0 ? 1 : 0) + (p.BuriedDepths() > 0 ? 2 : 0);
    // The smaller of track and clearance decides, capped at 10000. With a track of 150 and a
    // clearance of 120 the result is 120, which is low enough for the tolerance icon.
    MinTol = std::min({p.Track(), p.GetClear(), 10000});
    ImpCtrl = p.ImpCtl();
    Text.clear();
  } else if (ProdType == 18) {
    // Uses the same two-bit scheme for the component sides: top only gives 1, bottom only 2, both
    // 3.
    HoleType = (p.CmpSMB() > 0 ? 2 : 0) + (p.CmpSMT() > 0 ? 1 : 0);
    IPCClass = p.IPCClass();
    PeelOff = !p.AssyCoating().isEmpty();
    ImpCtrl = p.Eltest();
    Text = IntToStr(int64_t{p.CmpPTH()} + p.CmpSMB() + p.CmpSMT()) +
           QStringLiteral(" components of ") + IntToStr(p.CmpVar()) + QStringLiteral(" MPNs");
  } else if (ProdType == 24) {
    Text = p.JigActiveSizeXStr() + QStringLiteral(" x ") + p.JigActiveSizeYStr() +
           QStringLiteral("; ") + IntToStr(p.JigPins()) + QStringLiteral(" pins");
  } else if (ProdType == 25) {
    // Style 99 shows the free material comment in place of a style name.
    Text = p.WeightStr() + QStringLiteral(", ") + (p.StyleID() == 99 ? p.MatlCmt() : p.StyleName());
  }
}

// Accepts two text forms and tells them apart by the name ProductTypeID. If it is present, the
// text is parsed as a whole product and the product overload does the work; if not, the short keys
// are read and the fields they cannot express get neutral values. ShowCmt is therefore true only
// for the short form.
void TIconSpecs::Load(const QString& s) {
  HoleType = 0;
  const QStringList lines = SpecLines::splitLines(s);
  ShowCmt = NameValue::IndexOfName(lines, QStringLiteral("ProductTypeID")) < 0;
  if (!ShowCmt) {
    const TtrnProduct p(s);
    Load(p);
    return;
  }
  // A key that is missing or not a number counts as 0.
  const auto integer = [&lines](const char* key) {
    return StrToIntDef(NameValue::Value(lines, QString::fromLatin1(key)), 0);
  };
  // Only the exact upper-case text TRUE sets a flag; "True", "1" or a missing key leave it false.
  const auto flag = [&lines](const char* key) {
    return NameValue::Value(lines, QString::fromLatin1(key)) == u"TRUE";
  };
  ProdType = 1;
  LegendT = integer("LEGENDT");
  LegendB = integer("LEGENDB");
  SolMaskT = integer("SOLMASKT");
  SolMaskB = integer("SOLMASKB");
  Surface = integer("SURFACE");
  Gold = flag("GOLD");
  PeelOff = flag("PEEL");
  Scoring = flag("SCORING");
  Comment = flag("COMMENT");
  DepthRout = Bevel = Sink = ViaFill = Carbon = Kapton = false;
  MinTol = 500;
  IPCClass = 2;
  ImpCtrl = false;
  Text.clear();
}

// Starts at 2 because the colour icon and the finish icon are there for every product. A board
// with hard gold and IPC class 3 but no other extras counts 2 + 1 + 1 = 4.
int32_t TIconSpecs::CountIcons() const {
  int32_t n = 2;
  for (bool f :
       {Gold, PeelOff, Scoring, Comment, ShowCmt, DepthRout, Bevel, Sink, ViaFill, Carbon, Kapton})
    n += f ? 1 : 0;
  n += IPCClass != 2 ? 1 : 0;
  n += HoleType != 0 ? 1 : 0;
  n += MinTol <= 124 ? 1 : 0;
  return n;
}

// A left-aligned strip closes its gaps, so its width is the icon count times the pitch. Otherwise
// each icon keeps its fixed slot and the rightmost one shown sets the width, 17k + 15 for slot k.
// The tests must therefore run from the highest slot down: IPC class 3 alone gives 17 * 13 + 15 =
// 236, however few icons stand to its left.
int32_t TIconSpecs::PixelsNeeded(bool LeftAllign) const {
  if (LeftAllign) return CountIcons() * 17;
  if (ImpCtrl) return 253;
  if (IPCClass != 2) return 236;
  if (MinTol <= 124) return 219;
  if (Kapton) return 202;
  if (Carbon) return 185;
  if (ViaFill) return 168;
  if (Sink) return 151;
  if (Bevel) return 134;
  if (HoleType != 0) return 117;
  if (ShowCmt || DepthRout) return 100;
  if (Scoring) return 83;
  if (PeelOff) return 66;
  if (Gold) return 49;
  return 32;
}

// Walks the icons that apply, giving each 17 pixels from 32 on, until the offset falls into one.
// With peel-off and scoring but no gold, offset 40 lies before 49 and returns 53, inside slot 3;
// offset 50 passes peel-off, lies before 66 and returns 70, inside slot 4. The first two icons
// stand in the same place in both layouts, so offsets up to 32 pass unchanged.
int32_t TIconSpecs::ConvertOffset(int32_t offset) const {
  if (offset <= 32) return offset;
  // The compact strip's icons after colours and finish, in slot order, with a pixel inside the
  // canonical slot of each. (The comment icon has no place here.)
  const std::pair<bool, int32_t> icons[] = {
      {Gold, 36},           {PeelOff, 53}, {Scoring, 70},        {DepthRout, 87},
      {HoleType != 0, 104}, {Bevel, 121},  {Sink, 138},          {ViaFill, 155},
      {Carbon, 172},        {Kapton, 189}, {MinTol <= 125, 206}, {IPCClass != 2, 223},
      {ImpCtrl, 240},
  };
  int32_t pos = 32;
  for (const auto& [applies, canonical] : icons) {
    if (!applies) continue;
    if (offset < pos + 17) return canonical;
    pos += 17;
  }
  return pos;
}

// Expects an offset in the full strip layout, not the compact one. An empty result means that
// there is nothing to show: the pixel lies in a gap between slots, such as 16 or 33, or the slot's
// feature is absent.
QString TIconSpecs::GetIconHint(int32_t offset, const QString& cmt) const {
  const auto slot = [offset](int32_t k) {
    return k == 0 ? between(offset, 1, 15) : between(offset, 17 * k, 17 * k + 15);
  };
  // Types 24 and 25 fall into this range, so the Text that Load builds for them is not used as a
  // hint here.
  if (ProdType == 2 || ProdType == 6 || ProdType == 17 || between(ProdType, 19, 100)) return {};
  if (ProdType == 18) {
    if (slot(0)) {
      switch (HoleType) {
        case 1:
          return QStringLiteral("SMD components on top side");
        case 2:
          return QStringLiteral("SMD components on bottom side");
        case 3:
          return QStringLiteral("SMD components on both sides");
        default:
          return QStringLiteral("No SMD components");
      }
    }
    if (slot(1)) return ImpCtrl ? QStringLiteral("Function test of all PCBAs required") : QString();
    if (slot(2)) return PeelOff ? QStringLiteral("Product has conformal coating") : QString();
    if (slot(3)) return ipcClassHint(IPCClass);
    return {};
  }
  if (slot(0))
    return QStringLiteral("Notation top: ") + codeName(0, LegendT) +
           QStringLiteral("<br>Soldermask top: ") + codeName(1, SolMaskT) +
           QStringLiteral("<br>Soldermask bottom: ") + codeName(1, SolMaskB) +
           QStringLiteral("<br>Notation bottom: ") + codeName(0, LegendB);
  if (slot(1)) return QStringLiteral("Surface finish: ") + codeName(2, Surface);
  if (slot(2)) return Gold ? QStringLiteral("Product has hard gold") : QString();
  if (slot(3)) return PeelOff ? QStringLiteral("Product has peel-off") : QString();
  if (slot(4)) return Scoring ? QStringLiteral("Product has scoring") : QString();
  if (slot(5)) {
    // Slot 5 is shared by the comment and depth routing, and the comment wins when both could
    // apply.
    if (ShowCmt) {
      // The replacement works in place, so it needs a copy of the caller's constant text. Line
      // ends become breaks because the hints are marked up as rich text.
      QString s = cmt;
      return s.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    }
    return DepthRout ? QStringLiteral("Product has depth routing") : QString();
  }
  if (slot(6)) {
    switch (HoleType) {
      case 1:
        return QStringLiteral("Product has blind vias");
      case 2:
        return QStringLiteral("Product has buried vias");
      case 3:
        return QStringLiteral("Product has blind and buried vias");
      default:
        return {};
    }
  }
  if (slot(7)) return Bevel ? QStringLiteral("Product has beveled edge") : QString();
  if (slot(8)) return Sink ? QStringLiteral("Product has countersink holes") : QString();
  if (slot(9)) {
    if (!ViaFill) return {};
    return QStringLiteral("Product has via protection") +
           (ViaFillType > 0 ? QStringLiteral(" (Type ") + IntToStr(ViaFillType) + u')' : QString());
  }
  if (slot(10)) return Carbon ? QStringLiteral("Product has carbon print") : QString();
  if (slot(11)) return Kapton ? QStringLiteral("Product has kapton tape") : QString();
  if (slot(12)) return QStringLiteral("Product has minimum feature of ") + IntToStr(MinTol);
  if (slot(13)) {
    switch (IPCClass) {
      case 1:
        return QStringLiteral("Product must conform with IPC class 1");
      case 3:
        return QStringLiteral("Product must conform with IPC class 3");
      case 4:
        return QStringLiteral("Product must conform with IPC class 2+");
      default:
        return {};
    }
  }
  if (slot(14)) return ImpCtrl ? QStringLiteral("Product has impedance control") : QString();
  return {};
}

// Parses the whole text on each call; a caller that already holds a loaded TIconSpecs can use the
// other overload.
QString SpecsHint(int32_t offset, const QString& SpecText, const QString& Cmt, bool Convert) {
  TIconSpecs specs;
  specs.Load(SpecText);
  return SpecsHint(offset, specs, Cmt, Convert);
}

QString SpecsHint(int32_t offset, const TIconSpecs& Specs, const QString& Cmt, bool Convert) {
  if (Convert && offset > 32) offset = Specs.ConvertOffset(offset);
  return Specs.GetIconHint(offset, Cmt);
}

// --- countries -------------------------------------------------------------------------------

// The names are the backend country table's, which spells 58 "Venezuela", not "Venezuala": the
// same names are printed in the address lines of customer documents.
QString TarnisCountryToCountryName(int32_t n) {
  return BackendCountryName(n);
}

int32_t TarnisCountryToImageIndex(int32_t n) {
  return BackendCountryImageIndex(n);
}

int32_t ImageIndexToTarnisCountry(int32_t i) {
  if (i == 77 || i == 78) return 0;  // India and Pakistan have flags but no way back
  return BackendCountryFromImageIndex(i);
}

// A number without a row passes through unchanged, so 11 becomes 47 while 47 stays 47. Do not
// apply it twice: 17 becomes 1, and a second pass would turn that 1 into 32.
int32_t BrenvikCountryToTarnisCountry(int32_t n) {
  return lookupPair(kBrenvikCountries, n, n);
}

QString BrenvikCountryToCountryName(int32_t n) {
  return TarnisCountryToCountryName(BrenvikCountryToTarnisCountry(n));
}

int32_t BrenvikCountryToImageIndex(int32_t n) {
  return TarnisCountryToImageIndex(BrenvikCountryToTarnisCountry(n));
}

// Compares the whole text without regard to case and does not trim it; an unknown code gives 0.
int32_t BrenvikCountryNameShortToTarnisCountry(const QString& s) {
  for (const ShortCode& c : kShortCodes)
    if (s.compare(QLatin1String(c.code), Qt::CaseInsensitive) == 0) return c.country;
  return 0;
}

int32_t BrenvikCountryNameShortToImageIndex(const QString& s) {
  return TarnisCountryToImageIndex(BrenvikCountryNameShortToTarnisCountry(s));
}

int32_t ImageIndexFromCountry(const QString& s) {
  int32_t n = 0;
  return TryStrToInt(s, n) ? TarnisCountryToImageIndex(n) : BrenvikCountryNameShortToImageIndex(s);
}

// Differs from ImageIndexFromCountry only for numeric text: "11" means country 47 here but country
// 11 there. Short codes already yield the own numbering, so they must skip the number conversion,
// which would turn the 1 of "USA" into 32.
int32_t ImageIndexFromBrvCountry(const QString& s) {
  int32_t n = 0;
  return TryStrToInt(s, n) ? BrenvikCountryToImageIndex(n) : BrenvikCountryNameShortToImageIndex(s);
}

// --- companies and price lists ---------------------------------------------------------------

int32_t BrenvikCompanyToTarnisCompany(int32_t n) {
  // The sign is carried over to the result, so -3112 gives -304, which then shows image 1. The
  // smallest integer is caught first because negating it would overflow.
  if (n == INT32_MIN) return 0;
  if (n < 0) return -lookupPair(kBrenvikCompanies, -n, 0);
  return lookupPair(kBrenvikCompanies, n, 0);
}

int32_t TarnisCompanyToImageIndex(int32_t n) {
  if (n < 0) return 1;
  return lookupPair(kCompanyImages, n, 0);
}

int32_t BrenvikCompanyToImageIndex(int32_t n) {
  return TarnisCompanyToImageIndex(BrenvikCompanyToTarnisCompany(n));
}

// clang-format off
int32_t ListIDToImageIndex(int32_t id) {
  // Keyed by the list's id, which is not its list number: id 1 and list number 10 both show image
  // 20, while id 10 falls to the default 49.
  switch (id) {
    case 1: return 20;
    case 3: return 19;
    case 4: return 5;
    case 6: return 12;
    case 7: return 51;
    case 8: return 15;
    case 9: return 16;
    case 14: return 92;
    case 15: case 21: case 28: case 31: case 64: case 69: return 40;
    case 16: return 28;
    case 18: case 22: return 2;
    case 24: return 3;
    case 29: return 61;
    case 32: case 49: return 48;
    case 33: return 29;
    case 44: return 55;
    case 45: case 50: return 59;
    case 46: return 66;
    case 48: return 73;
    case 52: case 53: case 66: return 74;
    case 62: case 71: return 94;
    case 63: return 75;
    case 65: return 79;
    case 67: case 68: case 70: return 81;
    case 72: return 103;
    default: return 49;
  }
}

namespace {
// Numbers above 1000 carry the list in their thousands, so 10250 becomes 10. Exactly 1000 is not
// divided, and smaller or negative values stay as they are.
int32_t listNumber(int32_t n) { return n > 1000 ? n / 1000 : n; }
}  // namespace

// List 0 shows image 0, unlike an unknown list, which gets 49. A new list needs its own entry both
// here and in ListNoToSiteID, as neither reads the other.
int32_t ListNoToImageIndex(int32_t n) {
  switch (listNumber(n)) {
    case 0: return 0;
    case 10: return 20;
    case 11: case 32: return 2;
    case 12: return 73;
    case 13: case 28: case 29: case 33: case 34: case 40: return 40;
    case 14: return 51;
    case 15: return 5;
    case 20: return 15;
    case 21: return 16;
    case 22: return 19;
    case 23: return 79;
    case 24: case 61: return 94;
    case 25: return 3;
    case 26: return 29;
    case 27: return 12;
    case 31: return 92;
    case 35: case 41: return 48;
    case 36: return 28;
    case 37: return 103;
    case 42: case 56: return 59;
    case 44: return 75;
    case 50: return 66;
    case 53: case 54: case 62: return 81;
    case 55: return 55;
    case 58: case 59: case 60: return 74;
    case 99: return 61;
    default: return 49;
  }
}

// Several lists can belong to one site, so the site cannot be turned back into a list; 0 means
// that no site is known.
int32_t ListNoToSiteID(int32_t n) {
  switch (listNumber(n)) {
    case 10: case 11: case 12: case 22: case 29: case 31: case 32: return 3112;
    case 13: case 28: case 33: case 34: case 40: return 8286;
    case 14: case 26: return 7782;
    case 15: return 5581;
    case 20: return 7602;
    case 21: return 7603;
    case 23: case 24: case 61: return 10178;
    case 25: return 3674;
    case 27: return 7107;
    case 35: case 41: return 8872;
    case 36: return 7894;
    case 37: return 10675;
    case 42: case 56: return 8947;
    case 44: return 6956;
    case 50: case 51: case 52: return 9054;
    case 53: case 54: case 62: return 9889;
    case 55: return 8857;
    case 58: case 59: case 60: return 9452;
    default: return 0;
  }
}

// clang-format on

QString OfficeHint(int32_t n) {
  // The names of the trading firm's sales offices 1, 3, 7 and 8 are its business data and not
  // known here; those offices show no hint until they are supplied.
  return n == 9 ? QStringLiteral("unspecified") : QString();
}

// GetIconHint uses this text for assemblies only; for boards it words the class hint itself.
QString ipcClassHint(int32_t ipcClass) {
  switch (ipcClass) {
    case 1:
      return QStringLiteral("To be manufactured in accordance with IPC-601x Class 1");
    case 3:
      return QStringLiteral("Must be manufactured in accordance with IPC-601x Class 3");
    case 4:
      return QStringLiteral("Must be manufactured in accordance with Performance Class 2+");
    default:
      return {};
  }
}
