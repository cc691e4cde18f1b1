/*
 * Gives each numbered price parameter a name, a value type and conversions between types. The type
 * follows from the number alone, and the constructor fixes it before the value is computed from
 * the product and order. After that the As methods only read the stored field which that type
 * selects, so asking for another type converts and does not compute again. Price elements can
 * therefore treat a flag, a count and an area alike. Static helpers turn numbers into names and
 * display text without needing a product.
 */
#include "pricing/trnPriceParam.h"

#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnImageUtils.h"
#include "product/trnProduct.h"

#include <array>
#include <cmath>

namespace {

// One catalogue row. The id is used directly as an index into the name table, so it must lie
// between 0 and 1535.
struct ParamName {
  int id;
  const char16_t* name;
};

// The catalogue's display names; price-element editors and descriptions show them.
const ParamName kNames[] = {
    {1, u"Country ID"},
    {2, u"Order working days"},
    {3, u"Order quantity"},
    {4, u"Order pkg qty"},
    {5, u"Order blind hole count"},
    {6, u"Order blind bottom hole count"},
    {7, u"Order blind top hole count"},
    {8, u"Order unplated hole count"},
    {9, u"Order plated thru hole count"},
    {10, u"Order thru hole count"},
    {11, u"Order rout path count"},
    {12, u"Order test point count"},
    {13, u"Order bottom test point count"},
    {14, u"Order top test point count"},
    {15, u"Order stencil opening count"},
    {16, u"Order stencil step count"},
    {17, u"Order tooling pin count"},
    {18, u"Order drilled hole count"},
    {19, u"Order test pin count"},
    {20, u"Sales office ID"},
    {96, u"Order area (dm²)"},
    {97, u"Order area/day (dm²)"},
    {98, u"Order shipping weight (kg)"},
    {99, u"Order board area (dm²)"},
    {100, u"Order hard gold area (cm²)"},
    {101, u"½oz layers * Order area (dm²)"},
    {102, u"1oz layers * Order area (dm²)"},
    {103, u"2oz layers * Order area (dm²)"},
    {104, u"3oz layers * Order area (dm²)"},
    {105, u">5oz layers * Order area (dm²)"},
    {106, u"Order rout length (m)"},
    {107, u"Order weight of products (kg)"},
    {108, u"1½oz layers * Order area (dm²)"},
    {109, u"Order qty/day"},
    {110, u"Order area round up to m² (dm²)"},
    {111, u"2½oz layers * Order area (dm²)"},
    {112, u"4oz layers * Order area (dm²)"},
    {113, u"5oz layers * Order area (dm²)"},
    {114, u"1/1½oz layers * Order area (dm²)"},
    {115, u"2/2½oz layers * Order area (dm²)"},
    {208, u"Shipment method"},
    {256, u"Items per package"},
    {257, u"Product ID"},
    {258, u"Product type ID"},
    {259, u"Product style ID"},
    {260, u"Estimated weight (g)"},
    {261, u"Import source mode"},
    {262, u"Publisher ID"},
    {263, u"Based on publisher ID"},
    {352, u"Bound box area (dm²)"},
    {353, u"Bound box long side (mm)"},
    {354, u"Bound box short side (mm)"},
    {355, u"Bound box width (mm)"},
    {356, u"Bound box height (mm)"},
    {416, u"Allow order"},
    {417, u"Is board product"},
    {418, u"Is flex board product"},
    {419, u"Is metal-based board product"},
    {420, u"Is production mix"},
    {421, u"Is rigid board product"},
    {422, u"Is rigid-flex board product"},
    {423, u"Is stencil product"},
    {424, u"Is licensed stencil product"},
    {425, u"Exclude ship costs"},
    {426, u"Pack by IPC-1602"},
    {427, u"Prohibit price"},
    {464, u"Article"},
    {465, u"Description"},
    {466, u"Product name"},
    {467, u"OTS description"},
    {468, u"Product number"},
    {480, u"Based on product #(s)"},
    {481, u"Previous purchase sites"},
    {482, u"Product-specific price"},
    {512, u"Beveled edge angle (°)"},
    {513, u"Beveled edge backoff (µm)"},
    {514, u"Boards per panel"},
    {515, u"Max Cu thickness (µm)"},
    {516, u"Tg (°C)"},
    {517, u"Total thickness (µm)"},
    {518, u"Builds[1] max Cu thickness (µm)"},
    {519, u"Builds[1] Tg (°C)"},
    {520, u"Builds[1] total thickness (µm)"},
    {521, u"Builds[2] max Cu thickness (µm)"},
    {522, u"Builds[2] Tg (°C)"},
    {523, u"Builds[2] total thickness (µm)"},
    {524, u"Builds[3] max Cu thickness (µm)"},
    {525, u"Builds[3] Tg (°C)"},
    {526, u"Builds[3] total thickness (µm)"},
    {527, u"Builds[4] max Cu thickness (µm)"},
    {528, u"Builds[4] Tg (°C)"},
    {529, u"Builds[4] total thickness (µm)"},
    {530, u"Buildup region count"},
    {531, u"Buried depth count"},
    {532, u"Min clearance (µm)"},
    {533, u"Min clearance inner (µm)"},
    {534, u"Min clearance outer (µm)"},
    {535, u"Cover layer count"},
    {536, u"Depth routing side count"},
    {537, u"Surface finish ID"},
    {538, u"Flex layer count"},
    {539, u"Holes/dm²"},
    {540, u"Blind hole count"},
    {541, u"Blind bottom hole count"},
    {542, u"Blind top hole count"},
    {543, u"Unplated through hole count"},
    {544, u"Plated through hole count"},
    {545, u"Through hole count"},
    {547, u"Layer count"},
    {548, u"Legend bottom ID"},
    {549, u"Legend top ID"},
    {550, u"Min hole dia. blind (µm)"},
    {551, u"Min hole dia. buried (µm)"},
    {552, u"Min hole-to-Cu clearance (µm)"},
    {553, u"Min rout dia. (µm)"},
    {554, u"Min hole dia. through (µm)"},
    {555, u"Panel state"},
    {556, u"Peel off layer count"},
    {557, u"Products per panel"},
    {558, u"Additional products per panel"},
    {559, u"Min annular ring (µm)"},
    {560, u"Min annular ring inner (µm)"},
    {561, u"Min annular ring outer (µm)"},
    {562, u"Rout path count"},
    {563, u"Solder mask bottom ID"},
    {564, u"Solder mask top ID"},
    {565, u"Stiffener layer count"},
    {566, u"Test point count"},
    {567, u"Test point bottom count"},
    {568, u"Test point top count"},
    {569, u"Min track or clearance (µm)"},
    {570, u"Blind tool count"},
    {571, u"Blind bottom tool count"},
    {572, u"Blind top tool count"},
    {573, u"Unplated through tool count"},
    {574, u"Plated through tool count"},
    {575, u"Through tool count"},
    {576, u"Min track width (µm)"},
    {577, u"Min track width inner (µm)"},
    {578, u"Min track width outer (µm)"},
    {579, u"Via protection level"},
    {580, u"½oz layer count"},
    {581, u"1oz layer count"},
    {582, u"2oz layer count"},
    {583, u"3oz layer count"},
    {584, u">5oz layer count"},
    {585, u"1½oz layer count"},
    {586, u"2½oz layer count"},
    {587, u"4oz layer count"},
    {588, u"5oz layer count"},
    {589, u"1/1½oz layer count"},
    {590, u"2/2½oz layer count"},
    {591, u"Min CTI"},
    {592, u"Max inner Cu thickness (µm)"},
    {593, u"Max outer Cu thickness (µm)"},
    {608, u"Board area (dm²)"},
    {609, u"Hard gold area (cm²)"},
    {610, u"IPC performance class"},
    {611, u"Min MBB thermal cond. (W/m-K)"},
    {612, u"Rout length (m)"},
    {613, u"Rout density (m/dm²)"},
    {672, u"Has beveled edge"},
    {673, u"Is free buildup"},
    {674, u"Has special material"},
    {675, u"Builds[1] is free buildup"},
    {676, u"Builds[1] has special material"},
    {677, u"Builds[2] is free buildup"},
    {678, u"Builds[2] has special material"},
    {679, u"Builds[3] is free buildup"},
    {680, u"Builds[3] has special material"},
    {681, u"Builds[4] is free buildup"},
    {682, u"Builds[4] has special material"},
    {683, u"Has carbon print"},
    {684, u"Has countersinked holes"},
    {685, u"Has cover layer bottom"},
    {686, u"Has cover layer top"},
    {687, u"Has depth routing bottom"},
    {688, u"Has depth routing top"},
    {689, u"Has eltest"},
    {690, u"Has castellated holes"},
    {691, u"Has impedance control"},
    {692, u"Has kapton tape"},
    {693, u"Check hole Cu thick"},
    {694, u"Check SM thick"},
    {695, u"Has microvias"},
    {696, u"Has no legend or soldermasks"},
    {697, u"Has no Cu shaving allowed"},
    {698, u"Has no x-out allowed"},
    {699, u"Has peel off bottom"},
    {700, u"Has peel off top"},
    {701, u"Has plated slots"},
    {702, u"Has scoring"},
    {703, u"Has stiffener bottom"},
    {704, u"Has stiffener top"},
    {705, u"Fabricator must be UL Certified"},
    {706, u"Has different legend colors"},
    {707, u"Has different solder mask colors"},
    {708, u"Has 25µm min hole plating"},
    {709, u"Is halogen free buildup"},
    {720, u"Compact buildup descr"},
    {721, u"Material descr"},
    {722, u"Builds[1] compact buildup descr"},
    {723, u"Builds[1] material descr"},
    {724, u"Builds[2] compact buildup descr"},
    {725, u"Builds[2] material descr"},
    {726, u"Builds[3] compact buildup descr"},
    {727, u"Builds[3] material descr"},
    {728, u"Builds[4] compact buildup descr"},
    {729, u"Builds[4] material descr"},
    {768, u"Stencil A-size"},
    {769, u"Stencil opening count"},
    {770, u"Desired pad reduction (%)"},
    {771, u"Stencil step count"},
    {772, u"Stencil thickness"},
    {773, u"Frame type id"},
    {928, u"Has coated finish"},
    {929, u"Has polished edges"},
    {976, u"List of D-codes used for fiducials"},
    {977, u"Layer (top, bottom or both)"},
    {1024, u"Connector count"},
    {1025, u"Alignment pin count"},
    {1026, u"Drilled hole count"},
    {1027, u"Test pin count"},
    {1028, u"Test fixture thickness (µm)"},
    {1184, u"Has protective cover"},
    {1185, u"Is top side"},
    {1232, u"Fixture remark"},
    {1280, u"Material paint color"},
    {1281, u"Material finish ID"},
};

// Spreads the catalogue over an array indexed by id, so a lookup needs no search. It is built
// once, on first use.
const std::array<const char16_t*, 1536>& nameTable() {
  static const std::array<const char16_t*, 1536> table = [] {
    // The empty braces set every entry to null, and null is what marks an id as undefined.
    std::array<const char16_t*, 1536> t{};
    for (const ParamName& n : kNames) t[static_cast<size_t>(n.id)] = n.name;
    return t;
  }();
  return table;
}

// Ids whose integer value is shown as True or False. Each range is 48 ids long and starts 160
// above a multiple of 256, in line with the flag range in TypeModeOf.
bool isBooleanRangeWithText(int32_t id) {
  return (id >= 160 && id <= 207) || (id >= 416 && id <= 463) || (id >= 672 && id <= 719) ||
         (id >= 928 && id <= 975) || (id >= 1184 && id <= 1231);
}

}  // namespace

// Ids come in blocks of 256 that share one layout, so the position within the block decides the
// type: 1 integer, 2 float, 3 flag, 4 text, 5 comma-separated list, 0 none. For example 610 is at
// offset 98 and is a float, 977 is at 209 and is text, and 482 is at 226 and is a list.
int32_t TtrnPriceParam::TypeModeOf(int32_t id) {
  // Keeps negative ids out of the remainder below, which would be negative for them and pass as an
  // integer type.
  if (id < 0 || id > 1535) return 0;
  const int32_t offset = id % 256;
  if (offset < 96) return 1;
  if (offset < 128) return 2;
  if (offset < 160) return 0;
  if (offset < 208) return 3;
  if (offset < 224) return 4;
  if (offset < 240) return 5;
  return 0;
}

// The letters are indexed by type mode, so their order must follow the numbering in TypeModeOf. Id
// 107 is at offset 107, mode 2, and gives F.
QString TtrnPriceParam::KindLetter(int32_t id) {
  static const char kLetters[] = {'?', 'I', 'F', 'B', 'S', 'L'};
  return QString(QLatin1Char(kLetters[TypeModeOf(id)]));
}

// The range test has to come first, as it guards the array access. An id can have a type and still
// be undefined: 546 falls in an integer range but has no name.
bool TtrnPriceParam::IsDefined(int32_t id) {
  return id >= 0 && id <= 1535 && nameTable()[static_cast<size_t>(id)] != nullptr;
}

// With showtype, 107 gives "F: Order weight of products (kg)". An undefined id gives an empty
// name, but the type letter is still put in front.
QString TtrnPriceParam::DescrByID(int32_t id, bool showtype) {
  const QString name = IsDefined(id) ? QString::fromUtf16(nameTable()[static_cast<size_t>(id)]) : QString();
  return showtype ? KindLetter(id) + QStringLiteral(": ") + name : name;
}

// Lets a shipper code be compared as an integer. An empty code gives 0, and characters after the
// fourth are ignored, so codes that differ only there get the same number.
int32_t packShipperCode(const QString& code) {
  // Shipper codes are ASCII, four characters packed into 32 bits with the first in the lowest
  // byte; a fourth character of 128 or more lands in the sign bit.
  uint32_t v = 0;
  const qsizetype n = std::min<qsizetype>(code.size(), 4);
  // Runs from the last character to the first so that the first ends up in the lowest byte. For
  // "AB" it takes 66 for B, then 66 * 256 + 65 = 16961. The unsigned type keeps a high fourth
  // character from overflowing a signed value.
  for (qsizetype i = n - 1; i >= 0; --i) v = v * 256u + (code[i].unicode() & 0xFFu);
  return static_cast<int32_t>(v);
}

// Takes the bytes off from the highest down and puts each in front of those already found, which
// restores the reading order. For 16961 the second byte gives B, the remaining 65 gives A in front
// of it, and the result is "AB". Zero gives an empty string.
QString unpackShipperCode(int32_t value) {
  QString s;
  int64_t i = value;
  if (i > 16777216) {
    s = QChar(static_cast<char16_t>(i / 16777216));
    i &= 0xFFFFFF;
  }
  if (i > 65536) {
    s.prepend(QChar(static_cast<char16_t>(i >> 16)));
    i &= 0xFFFF;
  }
  if (i > 256) {
    s.prepend(QChar(static_cast<char16_t>(i >> 8)));
    i &= 0xFF;
  }
  if (i > 0) s.prepend(QChar(static_cast<char16_t>(i)));
  return s;
}

// Display text for an integer value of the given parameter. It is static and needs only the id and
// the number, so it also serves a value that does not come from a product. Ids without a case of
// their own show the plain number.
QString TtrnPriceParam::ParamIntToStr(int32_t id, int32_t i) {
  // Tested before the switch, so ids in these ranges never reach it; any value other than 0 counts
  // as True.
  if (isBooleanRangeWithText(id)) return i != 0 ? QStringLiteral("True") : QStringLiteral("False");
  switch (id) {
    // Trimming drops the separating space when there is no country name, leaving just the number.
    case 1: return (IntToStr(i) + u' ' + TarnisCountryToCountryName(i)).trimmed();
    case 20:
      switch (i) {
        case 1: return QStringLiteral("1 Norway");
        case 3: return QStringLiteral("3 Denmark");
        case 5: return QStringLiteral("5 Finland");
        case 7: return QStringLiteral("7 Sweden");
        case 8: return QStringLiteral("8 China");
        // An office without a name here is still shown by its number, so 2 gives "2".
        default: return IntToStr(i);
      }
    // The reverse of what AsInt does for this id, so a stored number can be shown as the code
    // again.
    case 208: return unpackShipperCode(i);
    case 258: return (IntToStr(i) + u' ' + TtrnProduct::ProdTypeDescrShort(i)).trimmed();
    case 261:
      // Every value other than 1 and 2 is shown as Unspecified, 0 included.
      return i == 1 ? QStringLiteral("OrcadXfr") : i == 2 ? QStringLiteral("GbrJob") : QStringLiteral("Unspecified");
    // The first argument selects the family of codes: 2 for surface finish, 0 for legend, 1 for
    // solder mask and 3 for frame type. Top and bottom share a family and therefore a case.
    case 537: return TtrnProduct::SpecCodeName(2, i);
    case 548:
    case 549: return TtrnProduct::SpecCodeName(0, i);
    case 563:
    case 564: return TtrnProduct::SpecCodeName(1, i);
    case 773: return TtrnProduct::SpecCodeName(3, i);
    case 1281:
      switch (i) {
        case 1: return QStringLiteral("Matte");
        case 2: return QStringLiteral("Gloss");
        case 3: return QStringLiteral("Soft-touch");
        default: return QStringLiteral("None");
      }
    default: return IntToStr(i);
  }
}

// The type is set even for an undefined id, but no value is computed for it. The value is worked
// out once, here; the As methods do not take the product or order again.
TtrnPriceParam::TtrnPriceParam(int32_t Aid, const TtrnProduct& prod, const TtrnPriceOrderPt& order)
    : FID(Aid), FTypeMode(TypeModeOf(Aid)) {
  if (IsDefined(Aid)) compute(prod, order);
}

// Numbers count as true only above zero, so a negative one is false just like 0. Text and lists
// are true when they are not empty. TtrnPriceList::Evaluate relies on this for id 261, where both
// 1 and 2 have to read as true.
bool TtrnPriceParam::AsBool() const {
  switch (FTypeMode) {
    case 1: return FInt > 0;
    case 2: return FFloat > 0;
    case 3: return FBool;
    case 4:
    case 5: return !FStr.isEmpty();
    default: return false;
  }
}

// Text and lists have no numeric reading here and give 0. Integers beyond 24 bits can lose their
// last digits on the way through the float: 16777217 comes back as 16777216.
double TtrnPriceParam::AsFloat() const {
  switch (FTypeMode) {
    case 1: return static_cast<float>(FInt);  // through a float, as stored lists were priced
    case 2: return FFloat;
    case 3: return FBool ? 1.0 : 0.0;
    default: return 0;
  }
}

// Lists give their number of entries and flags 1 or 0. Plain text gives 0, apart from the two ids
// handled first.
int32_t TtrnPriceParam::AsInt() const {
  // Ids 208 and 977 are text by type, so they must be caught before the switch, which would return
  // 0 for them.
  if (FID == 208) return packShipperCode(FStr);
  if (FID == 977) {
    // Codes the side as 2 for both, 1 for bottom and 0 for anything else, including top and an
    // empty text.
    if (FStr.contains(QLatin1String("Both"), Qt::CaseInsensitive)) return 2;
    return FStr.contains(QLatin1String("Bottom"), Qt::CaseInsensitive) ? 1 : 0;
  }
  switch (FTypeMode) {
    case 1: return FInt;
    case 2: {
      // So 2.5 gives 2 and 3.5 gives 4.
      const double r = std::nearbyint(static_cast<double>(FFloat));  // halves to even
      // The test is written as a negated range so that a NaN, which fails every comparison, is
      // rejected too. Converting such a value to an integer would be undefined behaviour.
      if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw ERangeError();
      return static_cast<int32_t>(r);
    }
    case 3: return FBool ? 1 : 0;
    // Counts separators and not parsed entries: "3,5,8" has two commas and gives 3. The empty list
    // needs its own case, as it would otherwise count as one entry.
    case 5: return FStr.isEmpty() ? 0 : static_cast<int32_t>(FStr.count(u',') + 1);
    default: return 0;
  }
}

// Text for showing to the user. Integers go through ParamIntToStr and so gain their names, such as
// a country after its number.
QString TtrnPriceParam::AsString() const {
  switch (FTypeMode) {
    case 1: return ParamIntToStr(FID, FInt);
    // Uses the user's number format, unlike the list file, which is written without one. At least
    // one and at most seven decimals are shown.
    case 2: return FormatFloat(QStringLiteral("0.0######"), FFloat, userFormat());
    case 3: return FBool ? QStringLiteral("True") : QStringLiteral("False");
    case 4:
    case 5: return FStr;
    default: return {};
  }
}
