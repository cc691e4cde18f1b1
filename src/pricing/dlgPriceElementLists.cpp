// The vocabularies of the price element editor: the value lists of coded parameters, the choices
// of a selector value and the tree of the parameter menu.
#include "platform/AppPaths.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/NameValue.h"
#include "pricing/dlgPriceElement.h"
#include "pricing/trnPriceParam.h"
#include "pricing/trnPriceRecords.h"
#include "product/trnImageUtils.h"
#include "product/trnProduct.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

#include <vector>

// Turns a price parameter ID into the texts a user can pick from, and builds the menu in which
// that ID is chosen. buildPriceParamMenu walks a flat table and hands the ID of the triggered item
// to its callback. selectorChoices takes such an ID and makes "number: text" lines from a lookup
// loop, a fixed list, the sales-office file or, failing those, the "id=text" lines of
// priceValueList. An empty list is a valid answer: QuerySelectorValue then asks for a typed
// integer. No state is kept between calls, so the office file is read again for each request.
QStringList priceValueList(int32_t paramID) {
  switch (paramID) {
    // The number before "=" is what becomes a selector key, so renumbering an entry would give
    // existing keys another meaning. The text after it is only shown.
    case 537:
      return {QStringLiteral("2=None"),
              QStringLiteral("3=ENIG gold (Ni/Au)"),
              QStringLiteral("4=Immersion silver"),
              QStringLiteral("5=Immersion tin"),
              QStringLiteral("6=Lead-free HASL [2-40um]"),
              QStringLiteral("7=Soft gold (wire bondable)"),
              QStringLiteral("8=OSP"),
              QStringLiteral("9=Plated gold (electrolytic)"),
              QStringLiteral("10=HASL (non-RoHS)"),
              QStringLiteral("11=Other (see specification)"),
              QStringLiteral("12=ENEPIG gold (Ni/Pd/Au)")};
    // Both sides of the legend and of the solder mask share one colour list. The numbers skip 11
    // and 12, so an entry's position in the list can't stand in for its id.
    case 548:
    case 549:
    case 563:
    case 564:
      return {QStringLiteral("2=None"),
              QStringLiteral("3=Black"),
              QStringLiteral("4=Blue"),
              QStringLiteral("5=White"),
              QStringLiteral("6=Green"),
              QStringLiteral("7=Yellow"),
              QStringLiteral("8=Red"),
              QStringLiteral("9=Brown"),
              QStringLiteral("10=Other (see spec)"),
              QStringLiteral("13=Black (Hi-res)"),
              QStringLiteral("14=Blue (Hi-res)"),
              QStringLiteral("15=White (Hi-res)"),
              QStringLiteral("16=Green (Hi-res)"),
              QStringLiteral("17=Yellow (Hi-res)"),
              QStringLiteral("18=Red (Hi-res)"),
              QStringLiteral("19=Brown (Hi-res)")};
    // This list starts at 0, so 0 is a real choice here ("Normal") and must not be read as "no
    // value".
    case 773:
      return {QStringLiteral("0=Normal"),
              QStringLiteral("1=Alpha-Fry"),
              QStringLiteral("2=Vector Guard"),
              QStringLiteral("3=Alpha Tetra/DEK (long slits)"),
              QStringLiteral("4=Alpha Tetra/DEK (short slits)"),
              QStringLiteral("5=Stencilman/LTC/Zel-Flex"),
              QStringLiteral("6=Tecfoil with perforation"),
              QStringLiteral("7=eC-registration system")};
    // The ids have gaps (8 is followed by 11, 18 by 99). The neighbouring parameter 1280 has no
    // case of its own and ends in the default branch.
    case 1281:
      return {QStringLiteral("1=White photopolymer plastic"),
              QStringLiteral("2=White high-strength (EvoLVe 128)"),
              QStringLiteral("3=Transparent (WaterClear Ultra 10122)"),
              QStringLiteral("4=Black photopolymer plastic"),
              QStringLiteral("5=PEEK (Polyetheretherketone)"),
              QStringLiteral("6=Victrex 450G903 Black"),
              QStringLiteral("7=Durabio D7340 Clear"),
              QStringLiteral("8=Translucent"),
              QStringLiteral("11=Aluminum"),
              QStringLiteral("12=Aluminum, polished"),
              QStringLiteral("13=Aluminum, anodized silver"),
              QStringLiteral("14=Aluminum, anodized gold"),
              QStringLiteral("15=Aluminum, anodized blue"),
              QStringLiteral("16=Aluminum, anodized black"),
              QStringLiteral("17=Aluminum, AW-6082-T6"),
              QStringLiteral("18=Stainless steel, 316L"),
              QStringLiteral("99=Other material (see specification)")};
    // Empty means that the parameter has no coded values. selectorChoices passes the empty list
    // on, and the selector value is then typed in as an integer.
    default:
      return {};
  }
}

namespace {

// The parameter menu: depth, parameter ID (0 for a submenu) and caption, depth first.
struct MenuEntry {
  // Depth 0 puts the entry directly into the menu passed by the caller. An entry may be at most
  // one level deeper than the submenu before it: buildPriceParamMenu resizes its stack of parents
  // to depth + 1, and a skipped level would leave a null parent at the top.
  int depth;
  // 0 marks a submenu, so no selectable parameter can have the ID 0.
  int32_t id;
  const char16_t* caption;
};
// clang-format off
const MenuEntry kParamMenu[] = {
    {0,    0, u"Order parameters"},
    {1,    0, u"Common parameters"},
    {2,   96, u"Area (dm²)"},
    {2,  110, u"Area, rounded up to whole m² (dm²)"},
    {2,   97, u"Area/day"},
    {2,    1, u"Customer country"},
    {2,   20, u"Customer sales office"},
    {2,    2, u"Lead time (days)"},
    {2,    4, u"Number of packages"},
    {2,    3, u"Quantity"},
    {2,   98, u"Shipping weight (kg)"},
    {2,  107, u"Weight of products (kg)"},
    {2,  208, u"Shipment method"},
    {1,    0, u"Board parameters"},
    {2,   99, u"Board area (dm²)"},
    {2,  100, u"Hard gold area (dm²)"},
    {2,    0, u"Hole counts"},
    {3,   10, u"Through holes"},
    {3,    9, u"Through holes plated"},
    {3,    8, u"Through holes unplated"},
    {3,    5, u"Blind holes"},
    {3,    7, u"Blind holes on top side"},
    {3,    6, u"Blind holes on bottom side"},
    {2,    0, u"Layer counts * Order area"},
    {3,  101, u"Half-oz layer count * Order area (dm²)"},
    {3,  102, u"1 oz layer count * Order area (dm²)"},
    {3,  108, u"1½ oz layer count * Order area (dm²)"},
    {3,  103, u"2 oz layer count * Order area (dm²)"},
    {3,  111, u"2½ oz layer count * Order area (dm²)"},
    {3,  104, u"3 oz layer count * Order area (dm²)"},
    {3,  112, u"4 oz layer count * Order area (dm²)"},
    {3,  113, u"5 oz layer count * Order area (dm²)"},
    {3,  105, u">5 oz layer count * Order area (dm²)"},
    {3,  114, u"1/1½ oz layer count * Order area (dm²)"},
    {3,  115, u"2/2½ oz layer count * Order area (dm²)"},
    {2,  106, u"Rout length (m)"},
    {2,   11, u"Rout quantity"},
    {2,    0, u"Test point counts"},
    {3,   12, u"Test points"},
    {3,   14, u"Test points on top side"},
    {3,   13, u"Test points on bottom side"},
    {1,    0, u"Stencil parameters"},
    {2,   15, u"Hole count"},
    {2,   16, u"Step count"},
    {1,    0, u"Test fixture parameters"},
    {2,   18, u"Hole count"},
    {2,   17, u"Alignment pin count"},
    {2,   19, u"Test pin count"},
    {0,    0, u"Product parameters"},
    {1,    0, u"Common parameters"},
    {2,    0, u"Product identification"},
    {3,  464, u"Product article number"},
    {3,  480, u"Product based on"},
    {3,  465, u"Product description"},
    {3,  257, u"Product ID"},
    {3,  466, u"Product name"},
    {3,  468, u"Product number"},
    {3,  259, u"Product stackup/style"},
    {3,  467, u"OTS Product full description"},
    {3,  481, u"Previous purchase sites"},
    {3,  482, u"Product-specific price"},
    {3,  262, u"Publisher ID"},
    {3,  263, u"Based on publisher ID"},
    {2,    0, u"Product type"},
    {3,  417, u"Product is board"},
    {3,  418, u"Product is flex board"},
    {3,  419, u"Product is metal-based board"},
    {3,  420, u"Product is production panel"},
    {3,  421, u"Product is rigid board"},
    {3,  422, u"Product is rigid-flex board"},
    {3,  423, u"Product is stencil"},
    {3,  424, u"Product is licensed stencil"},
    {3,  258, u"Product type ID"},
    {2,    0, u"Product size"},
    {3,  352, u"Bound box area (dm²)"},
    {3,  353, u"Bound box long side (mm)"},
    {3,  354, u"Bound box short side (mm)"},
    {3,  355, u"Bound box width (mm)"},
    {3,  356, u"Bound box height (mm)"},
    {3,  260, u"Estimated weight (g)"},
    {2,    0, u"Product options"},
    {3,  416, u"Product may be ordered"},
    {3,  425, u"Exclude ship costs"},
    {3,  426, u"Pack by IPC-1602"},
    {3,  256, u"Items per package"},
    {3,  427, u"Product price disabled"},
    {3,  261, u"Import source mode"},
    {1,    0, u"Board specific parameters"},
    {2,  547, u"Cu layer count"},
    {2,    0, u"Buildup properties"},
    {3,  720, u"Compact buildup descr"},
    {3,  515, u"Max Cu thickness (µm)"},
    {3,  592, u"Max inner Cu thickness (µm)"},
    {3,  593, u"Max outer Cu thickness (µm)"},
    {3,  673, u"Is free buildup"},
    {3,  721, u"Material descr"},
    {3,  674, u"Has special material"},
    {3,  516, u"Min Tg (°C)"},
    {3,  709, u"Is halogen free buildup"},
    {3,  591, u"Min CTI"},
    {3,  517, u"Total thickness (µm)"},
    {3,  580, u"Half-oz layer count"},
    {3,  581, u"1 oz layer count"},
    {3,  585, u"1½ oz layer count"},
    {3,  582, u"2 oz layer count"},
    {3,  586, u"2½ oz layer count"},
    {3,  583, u"3 oz layer count"},
    {3,  587, u"4 oz layer count"},
    {3,  588, u"5 oz layer count"},
    {3,  584, u">5 oz layer count"},
    {3,  589, u"1/1½ oz layer count"},
    {3,  590, u"2/2½ oz layer count"},
    {2,    0, u"Masks and surface finish"},
    {3,  549, u"Legend top side color ID"},
    {3,  548, u"Legend bottom side color ID"},
    {3,  706, u"Has different legend colors"},
    {3,  564, u"Solder mask top side color ID"},
    {3,  563, u"Solder mask bottom side color ID"},
    {3,  707, u"Has different solder mask colors"},
    {3,  537, u"Surface finish ID"},
    {3,  609, u"Hard gold area (cm²)"},
    {3,  556, u"Peel off layer count"},
    {3,  700, u"Has peel off on top side"},
    {3,  699, u"Has peel off on bottom side"},
    {3,  683, u"Has carbon print"},
    {3,  692, u"Has kapton tape"},
    {2,    0, u"Mechanical processing"},
    {3,  612, u"Rout length (m)"},
    {3,  562, u"Rout path count"},
    {3,  613, u"Rout density (m/dm²)"},
    {3,  553, u"Min rout dia. (µm)"},
    {3,  536, u"Depth routing side count"},
    {3,  688, u"Has depth routing top"},
    {3,  687, u"Has depth routing bottom"},
    {3,  672, u"Has beveled edge"},
    {3,  512, u"Beveled edge angle (°)"},
    {3,  513, u"Beveled edge backoff (µm)"},
    {3,  690, u"Has castellated holes"},
    {3,  684, u"Has countersinked holes"},
    {3,  697, u"Has no Cu shaving allowed"},
    {3,  701, u"Has plated slots"},
    {3,  702, u"Has scoring"},
    {2,    0, u"Other properties"},
    {3,  610, u"IPC performance class"},
    {3,  708, u"Has 25µm min hole plating"},
    {3,  689, u"Has eltest required"},
    {3,  691, u"Has impedance control"},
    {3,  705, u"Has UL Certified fabricator required"},
    {3,  698, u"Has X-out not allowed"},
    {3,  693, u"Has check hole Cu thickness"},
    {3,  694, u"Has check soldermask thickness"},
    {3,  696, u"Has manufacture without legend or soldermasks"},
    {3,  555, u"Panel state"},
    {2,    0, u"Holes and tools"},
    {3,  545, u"Through hole count"},
    {3,  544, u"Through hole count plated"},
    {3,  543, u"Through hole count unplated"},
    {3,  540, u"Blind hole count"},
    {3,  542, u"Blind hole count on top side"},
    {3,  541, u"Blind hole count on bottom side"},
    {3,  539, u"Hole density (holes/dm²)"},
    {3,  531, u"Buried depth count"},
    {3,  695, u"Has microvias"},
    {3,  579, u"Via protection level"},
    {3,    0, u"Tool counts"},
    {4,  575, u"Through tool count"},
    {4,  574, u"Through tool count plated"},
    {4,  573, u"Through tool count unplated"},
    {4,  570, u"Blind tool count"},
    {4,  572, u"Blind tool count on top side"},
    {4,  571, u"Blind tool count bottom side"},
    {2,    0, u"Minimum features"},
    {3,  569, u"Min track or clearance (µm)"},
    {3,  576, u"Min track width (µm)"},
    {3,  578, u"Min track width outer layers (µm)"},
    {3,  577, u"Min track width inner layers (µm)"},
    {3,  532, u"Min clearance (µm)"},
    {3,  534, u"Min clearance outer layers (µm)"},
    {3,  533, u"Min clearance inner layers (µm)"},
    {3,  559, u"Min annular ring (µm)"},
    {3,  561, u"Min annular ring outer layers (µm)"},
    {3,  560, u"Min annular ring inner layers (µm)"},
    {3,  554, u"Min hole dia. through (µm)"},
    {3,  550, u"Min hole dia. blind (µm)"},
    {3,  551, u"Min hole dia. buried (µm)"},
    {3,  552, u"Min unplated hole/edge to Cu clearance (µm)"},
    {2,    0, u"Other statistics"},
    {3,  608, u"Board area (dm²)"},
    {3,  514, u"Boards per panel"},
    {3,  557, u"Different products per panel"},
    {3,  558, u"Additional products per panel"},
    {3,  566, u"Test point count"},
    {3,  568, u"Test points on top side"},
    {3,  567, u"Test points on bottom side"},
    {2,    0, u"Flex board properties"},
    {3,  535, u"Cover layer count"},
    {3,  686, u"Has cover layer on top side"},
    {3,  685, u"Has cover layer on bottom side"},
    {3,  565, u"Stiffener layer count"},
    {3,  704, u"Has stiffener on top side"},
    {3,  703, u"Has stiffener on bottom side"},
    {3,    0, u"Rigid-flex properties"},
    {2,    0, u"Metal-based board properties"},
    {1,    0, u"Stencil specific parameters"},
    {2,  768, u"Stencil \"A\"-size"},
    {2,  769, u"Stencil opening count"},
    {2,  771, u"Stencil step count"},
    {2,  772, u"Stencil thickness"},
    {2,  773, u"Stencil frame type"},
    {2,  928, u"Has coated finish"},
    {2,  929, u"Has polished edges"},
    {2,  977, u"Layer (top, bottom or both)"},
    {2,  770, u"Desired pad reduction (%)"},
    {2,  976, u"List of D-codes used for fiducials"},
    {1,    0, u"Test fixture specific parameters"},
    {2, 1026, u"Drilled hole count"},
    {2, 1027, u"Test pin count"},
    {2, 1025, u"Alignment pin count"},
    {2, 1024, u"Connector count"},
    {2, 1028, u"Test fixture thickness (µm)"},
    {2, 1185, u"Is top side"},
    {2, 1184, u"Has protective cover"},
    {2, 1232, u"Fixture remark"},
    {1,    0, u"Mechanical part specific parameters"},
    {2, 1280, u"Material paint color"},
    {2, 1281, u"Material finish"},
};
// clang-format on

bool isBooleanParam(int32_t id) {
  // Each base opens a block of 48 IDs, both ends included. The block at 416 covers 416 to 463, so
  // 427 is boolean while 464, the article number, is not. The block at 672 ends at 719, just
  // before the description text 720. A new yes/no parameter must get an ID inside one of these
  // blocks to be offered as False and True.
  for (int32_t base : {160, 416, 672, 928, 1184})
    if (id >= base && id <= base + 47) return true;
  return false;
}

// The shippers named by the sales-office file that the configuration file points to.
QStringList shipperChoices() {
  // The office file is found in two steps: the configuration file gives its path under OfficePath
  // in the section Paths, and the shippers are then read from the file at that path.
  const QString officePath =
      TIniFile(ConfigIniPath())
          .ReadString(QStringLiteral("Paths"), QStringLiteral("OfficePath"), {});
  // A missing setting or file is not reported. The empty result makes the caller's list empty, so
  // the user can still type the shipper's number.
  if (officePath.isEmpty() || !QFileInfo(officePath).isFile()) return {};
  QFile file(officePath);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // "\r\n" has to come first among the alternatives; otherwise a Windows line end would be split
  // twice and yield an extra empty line.
  const QStringList lines =
      QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  QStringList choices;
  // Shippers is a single line of comma text, and the choices keep the order of the names in it.
  for (const QString& shipper :
       splitCommaText(NameValue::Value(lines, QStringLiteral("Shippers")))) {
    // The number of a shipper is not in the file. An order that carries nothing but the shipper's
    // name is built, and parameter 208 is evaluated on it, so the key offered here is the same
    // number the parameter gives for an order with that shipper. Numbering the names by position
    // would break that match.
    TtrnPriceOrderPt order;
    order.Shipper = shipper;
    // Parameter 208 is evaluated with an empty product, as only the order's shipper is set for
    // this lookup.
    const TtrnProduct none;
    choices << QString::number(TtrnPriceParam(208, none, order).AsInt()) + QStringLiteral(": ") +
                   shipper;
  }
  return choices;
}

}  // namespace

// Each line must begin with the integer key and a colon, because QuerySelectorValue parses the
// text before the first colon. With "3: Denmark" it reads 3. A line without a colon would be taken
// for the else slot.
QStringList selectorChoices(int32_t paramID) {
  QStringList choices;
  if (paramID == 1) {
    // The country table is probed number by number. Numbers without a name are left out, so the
    // list has gaps but no blank entries; a country numbered above 999 would not be offered.
    for (int32_t n = 1; n <= 999; ++n) {
      const QString name = TarnisCountryToCountryName(n);
      if (!name.isEmpty()) choices << QString::number(n) + QStringLiteral(": ") + name;
    }
  } else if (paramID == 20) {
    // The office numbers are not consecutive, so they are written out instead of being counted.
    choices = {QStringLiteral("1: Norway"), QStringLiteral("3: Denmark"),
               QStringLiteral("5: Finland"), QStringLiteral("7: Sweden"),
               QStringLiteral("8: China")};
  } else if (isBooleanParam(paramID)) {
    // Boolean parameters are keyed by 0 and 1, so a selector on one of them can hold at most two
    // keys picked from this list.
    choices = {QStringLiteral("0: False"), QStringLiteral("1: True")};
  } else if (paramID == 208) {
    // May be empty when the office file can't be read or names no shippers; the value is then
    // typed.
    choices = shipperChoices();
  } else if (paramID == 258) {
    // Product types are probed like the countries, here from 1 to 50. A type with a higher number
    // needs a higher limit to show up.
    for (int32_t id = 1; id <= 50; ++id) {
      const QString name = TtrnProduct::ProdTypeDescrShort(id);
      if (!name.isEmpty()) choices << QString::number(id) + QStringLiteral(": ") + name;
    }
  } else {
    // "2=None" becomes "2: None". The replacement changes each "=" in the line, so a value text in
    // priceValueList must not contain one itself. For a parameter without a value list the loop
    // doesn't run and the result stays empty.
    for (const QString& line : priceValueList(paramID))
      choices << QString(line).replace(u'=', QStringLiteral(": "));
  }
  return choices;
}

// Builds the tree in one pass over the depth-first table, with a stack holding the menus on the
// path to the current entry. The table order is therefore also the order on screen, and moving a
// line can move it into another submenu.
void buildPriceParamMenu(QMenu& menu, const std::function<void(int32_t)>& chosen) {
  // parents[d] is the menu that takes entries of depth d; the caller's menu is the one for depth
  // 0.
  std::vector<QMenu*> parents{&menu};
  for (const MenuEntry& e : kParamMenu) {
    // Drops the submenus that the walk has left. After the depth 2 items of "Common parameters",
    // the depth 1 entry "Board parameters" cuts the stack to two menus, so its parent is "Order
    // parameters" again.
    parents.resize(static_cast<size_t>(e.depth) + 1);
    QMenu* parent = parents.back();
    const QString caption = QString::fromUtf16(e.caption);
    if (e.id == 0) {
      // The new submenu goes on top of the stack, ready for entries one level deeper. If none
      // follow, as with "Rigid-flex properties", it stays an empty submenu.
      parents.push_back(parent->addMenu(caption));
    } else {
      const int32_t id = e.id;
      QAction* action = parent->addAction(caption);
      // The ID is also stored on the action itself, so an item can be identified without
      // triggering it.
      action->setData(id);
      // The callback and the ID are captured by value, because the caller's function object may be
      // gone by the time an item is triggered. With menu as the context object, the connection
      // ends when the menu is destroyed.
      QObject::connect(action, &QAction::triggered, &menu, [chosen, id] { chosen(id); });
    }
  }
}
