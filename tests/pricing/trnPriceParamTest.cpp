/*
 * Checks the numbered price parameters: which numbers exist, how they are named and typed, and
 * what value they take from a product and an order. Constructing a TtrnPriceParam computes the
 * value at once; AsInt, AsFloat, AsBool and AsString then convert it. Price lists refer to
 * parameters by number, so the tests first pin the catalogue and then the arithmetic: sums,
 * scaling by quantity, rounding, defaults for unset fields, and overflow that throws instead of
 * wrapping. Products come from the fixtures or start bare, and are changed field by field between
 * checks.
 */
#include "PricingFixtures.h"

#include "product/trnImageUtils.h"

#include <QLocale>

#include <set>

namespace {

using fixtures::order;

// The kind follows from the place of a number in its block of 256: offsets 0 to 95 are integers,
// 96 to 127 floats, 160 to 207 flags, 208 to 223 strings and 224 to 239 comma lists. Offsets such
// as 128 and 240 have no kind. So 353 is 256 + 97, a float, and 1535 ends its block at offset 255,
// without a kind.
TEST(PriceParam, KindsAndNames) {
  // With true as second argument the name is preceded by a letter for its kind; a question mark
  // stands for no kind.
  EXPECT_EQ(TtrnPriceParam::DescrByID(96, true), "F: Order area (dm²)");
  EXPECT_EQ(TtrnPriceParam::DescrByID(130, true), "?: ");
  EXPECT_EQ(TtrnPriceParam::DescrByID(546, false), "");
  // 1440 is 1280 + 160, the first flag of its block. It gets the letter although it has no name,
  // because the kind depends on the range and not on whether the number is defined.
  EXPECT_EQ(TtrnPriceParam::DescrByID(1440, true), "B: ");
  EXPECT_EQ(TtrnPriceParam::DescrByID(977, true), "S: Layer (top, bottom or both)");
  // Numbers below 0 and from 1536 on lie outside the six blocks and are answered like numbers
  // without a kind, not with an error.
  EXPECT_EQ(TtrnPriceParam::DescrByID(-1, true), "?: ");
  EXPECT_EQ(TtrnPriceParam::DescrByID(1536, true), "?: ");
  // clang-format off
  const struct { int32_t id; int32_t kind; } kKinds[] = {
      {0, 1}, {95, 1}, {96, 2}, {127, 2}, {128, 0}, {160, 3}, {207, 3}, {208, 4}, {223, 4}, {224, 5}, {239, 5},
      {240, 0}, {256 + 97, 2}, {1535, 0}, {1280 + 230, 5}, {-5, 0}, {5000, 0},
  };
  // clang-format on
  for (const auto& k : kKinds) EXPECT_EQ(TtrnPriceParam::TypeModeOf(k.id), k.kind) << k.id;
}

// Every number on products of every kind: undefined numbers read as nothing and have no name;
// defined ones have a name and compute without failing.
TEST(PriceParam, EveryNumberOnEveryKindOfProduct) {
  fixtures::UserFormatGuard english;
  std::vector<std::unique_ptr<TtrnProduct>> products;
  // The last product is a bare TtrnProduct, so the formulas also meet fields that nobody has set,
  // such as a missing outline or build-up.
  products.push_back(fixtures::board());
  products.push_back(fixtures::panel());
  products.push_back(fixtures::stencil());
  products.push_back(fixtures::fixture());
  products.push_back(fixtures::mechPart());
  products.push_back(fixtures::assembly());
  products.push_back(std::make_unique<TtrnProduct>());
  TtrnPriceOrderPt o = order(25, 10);
  o.Shipper = " UPS ";
  int named = 0;
  for (int32_t id = 0; id <= 1535; ++id) {
    const bool defined = !TtrnPriceParam::DescrByID(id, false).isEmpty();
    named += defined ? 1 : 0;
    EXPECT_EQ(TtrnPriceParam::IsDefined(id), defined) << id;
    for (const auto& p : products) {
      // The constructor does the computing, so for a defined number the check is that this line
      // does not throw. The values themselves are left to the tests further down.
      const TtrnPriceParam v(id, *p, o);
      EXPECT_EQ(v.FTypeMode, TtrnPriceParam::TypeModeOf(id));
      if (defined) {
        continue;
      }
      EXPECT_FALSE(v.AsBool()) << id;
      EXPECT_EQ(v.AsFloat(), 0) << id;
      EXPECT_EQ(v.AsInt(), 0) << id;
      // Integers, floats and flags turn their zero into a text, such as 0 or False, so an empty
      // string is expected only from the other kinds.
      if (v.FTypeMode != 1 && v.FTypeMode != 2 && v.FTypeMode != 3) {
        EXPECT_EQ(v.AsString(), "") << id;
      }
    }
  }
  // This is the number of rows in the catalogue table below. A new parameter needs a row there and
  // a higher count here.
  EXPECT_EQ(named, 229);
}

// The catalogue as published to price-list authors: every defined number, its name and its kind.
// Price lists store these numbers, so none may drift.
TEST(PriceParam, CatalogueNamesAndKinds) {
  // clang-format off
  const struct { int32_t id; int32_t kind; const char* name; } kCatalogue[] = {
      {1, 1, "Country ID"},
      {2, 1, "Order working days"},
      {3, 1, "Order quantity"},
      {4, 1, "Order pkg qty"},
      {5, 1, "Order blind hole count"},
      {6, 1, "Order blind bottom hole count"},
      {7, 1, "Order blind top hole count"},
      {8, 1, "Order unplated hole count"},
      {9, 1, "Order plated thru hole count"},
      {10, 1, "Order thru hole count"},
      {11, 1, "Order rout path count"},
      {12, 1, "Order test point count"},
      {13, 1, "Order bottom test point count"},
      {14, 1, "Order top test point count"},
      {15, 1, "Order stencil opening count"},
      {16, 1, "Order stencil step count"},
      {17, 1, "Order tooling pin count"},
      {18, 1, "Order drilled hole count"},
      {19, 1, "Order test pin count"},
      {20, 1, "Sales office ID"},
      {96, 2, "Order area (dm²)"},
      {97, 2, "Order area/day (dm²)"},
      {98, 2, "Order shipping weight (kg)"},
      {99, 2, "Order board area (dm²)"},
      {100, 2, "Order hard gold area (cm²)"},
      {101, 2, "½oz layers * Order area (dm²)"},
      {102, 2, "1oz layers * Order area (dm²)"},
      {103, 2, "2oz layers * Order area (dm²)"},
      {104, 2, "3oz layers * Order area (dm²)"},
      {105, 2, ">5oz layers * Order area (dm²)"},
      {106, 2, "Order rout length (m)"},
      {107, 2, "Order weight of products (kg)"},
      {108, 2, "1½oz layers * Order area (dm²)"},
      {109, 2, "Order qty/day"},
      {110, 2, "Order area round up to m² (dm²)"},
      {111, 2, "2½oz layers * Order area (dm²)"},
      {112, 2, "4oz layers * Order area (dm²)"},
      {113, 2, "5oz layers * Order area (dm²)"},
      {114, 2, "1/1½oz layers * Order area (dm²)"},
      {115, 2, "2/2½oz layers * Order area (dm²)"},
      {208, 4, "Shipment method"},
      {256, 1, "Items per package"},
      {257, 1, "Product ID"},
      {258, 1, "Product type ID"},
      {259, 1, "Product style ID"},
      {260, 1, "Estimated weight (g)"},
      {261, 1, "Import source mode"},
      {262, 1, "Publisher ID"},
      {263, 1, "Based on publisher ID"},
      {352, 2, "Bound box area (dm²)"},
      {353, 2, "Bound box long side (mm)"},
      {354, 2, "Bound box short side (mm)"},
      {355, 2, "Bound box width (mm)"},
      {356, 2, "Bound box height (mm)"},
      {416, 3, "Allow order"},
      {417, 3, "Is board product"},
      {418, 3, "Is flex board product"},
      {419, 3, "Is metal-based board product"},
      {420, 3, "Is production mix"},
      {421, 3, "Is rigid board product"},
      {422, 3, "Is rigid-flex board product"},
      {423, 3, "Is stencil product"},
      {424, 3, "Is licensed stencil product"},
      {425, 3, "Exclude ship costs"},
      {426, 3, "Pack by IPC-1602"},
      {427, 3, "Prohibit price"},
      {464, 4, "Article"},
      {465, 4, "Description"},
      {466, 4, "Product name"},
      {467, 4, "OTS description"},
      {468, 4, "Product number"},
      {480, 5, "Based on product #(s)"},
      {481, 5, "Previous purchase sites"},
      {482, 5, "Product-specific price"},
      {512, 1, "Beveled edge angle (°)"},
      {513, 1, "Beveled edge backoff (µm)"},
      {514, 1, "Boards per panel"},
      {515, 1, "Max Cu thickness (µm)"},
      {516, 1, "Tg (°C)"},
      {517, 1, "Total thickness (µm)"},
      {518, 1, "Builds[1] max Cu thickness (µm)"},
      {519, 1, "Builds[1] Tg (°C)"},
      {520, 1, "Builds[1] total thickness (µm)"},
      {521, 1, "Builds[2] max Cu thickness (µm)"},
      {522, 1, "Builds[2] Tg (°C)"},
      {523, 1, "Builds[2] total thickness (µm)"},
      {524, 1, "Builds[3] max Cu thickness (µm)"},
      {525, 1, "Builds[3] Tg (°C)"},
      {526, 1, "Builds[3] total thickness (µm)"},
      {527, 1, "Builds[4] max Cu thickness (µm)"},
      {528, 1, "Builds[4] Tg (°C)"},
      {529, 1, "Builds[4] total thickness (µm)"},
      {530, 1, "Buildup region count"},
      {531, 1, "Buried depth count"},
      {532, 1, "Min clearance (µm)"},
      {533, 1, "Min clearance inner (µm)"},
      {534, 1, "Min clearance outer (µm)"},
      {535, 1, "Cover layer count"},
      {536, 1, "Depth routing side count"},
      {537, 1, "Surface finish ID"},
      {538, 1, "Flex layer count"},
      {539, 1, "Holes/dm²"},
      {540, 1, "Blind hole count"},
      {541, 1, "Blind bottom hole count"},
      {542, 1, "Blind top hole count"},
      {543, 1, "Unplated through hole count"},
      {544, 1, "Plated through hole count"},
      {545, 1, "Through hole count"},
      {547, 1, "Layer count"},
      {548, 1, "Legend bottom ID"},
      {549, 1, "Legend top ID"},
      {550, 1, "Min hole dia. blind (µm)"},
      {551, 1, "Min hole dia. buried (µm)"},
      {552, 1, "Min hole-to-Cu clearance (µm)"},
      {553, 1, "Min rout dia. (µm)"},
      {554, 1, "Min hole dia. through (µm)"},
      {555, 1, "Panel state"},
      {556, 1, "Peel off layer count"},
      {557, 1, "Products per panel"},
      {558, 1, "Additional products per panel"},
      {559, 1, "Min annular ring (µm)"},
      {560, 1, "Min annular ring inner (µm)"},
      {561, 1, "Min annular ring outer (µm)"},
      {562, 1, "Rout path count"},
      {563, 1, "Solder mask bottom ID"},
      {564, 1, "Solder mask top ID"},
      {565, 1, "Stiffener layer count"},
      {566, 1, "Test point count"},
      {567, 1, "Test point bottom count"},
      {568, 1, "Test point top count"},
      {569, 1, "Min track or clearance (µm)"},
      {570, 1, "Blind tool count"},
      {571, 1, "Blind bottom tool count"},
      {572, 1, "Blind top tool count"},
      {573, 1, "Unplated through tool count"},
      {574, 1, "Plated through tool count"},
      {575, 1, "Through tool count"},
      {576, 1, "Min track width (µm)"},
      {577, 1, "Min track width inner (µm)"},
      {578, 1, "Min track width outer (µm)"},
      {579, 1, "Via protection level"},
      {580, 1, "½oz layer count"},
      {581, 1, "1oz layer count"},
      {582, 1, "2oz layer count"},
      {583, 1, "3oz layer count"},
      {584, 1, ">5oz layer count"},
      {585, 1, "1½oz layer count"},
      {586, 1, "2½oz layer count"},
      {587, 1, "4oz layer count"},
      {588, 1, "5oz layer count"},
      {589, 1, "1/1½oz layer count"},
      {590, 1, "2/2½oz layer count"},
      {591, 1, "Min CTI"},
      {592, 1, "Max inner Cu thickness (µm)"},
      {593, 1, "Max outer Cu thickness (µm)"},
      {608, 2, "Board area (dm²)"},
      {609, 2, "Hard gold area (cm²)"},
      {610, 2, "IPC performance class"},
      {611, 2, "Min MBB thermal cond. (W/m-K)"},
      {612, 2, "Rout length (m)"},
      {613, 2, "Rout density (m/dm²)"},
      {672, 3, "Has beveled edge"},
      {673, 3, "Is free buildup"},
      {674, 3, "Has special material"},
      {675, 3, "Builds[1] is free buildup"},
      {676, 3, "Builds[1] has special material"},
      {677, 3, "Builds[2] is free buildup"},
      {678, 3, "Builds[2] has special material"},
      {679, 3, "Builds[3] is free buildup"},
      {680, 3, "Builds[3] has special material"},
      {681, 3, "Builds[4] is free buildup"},
      {682, 3, "Builds[4] has special material"},
      {683, 3, "Has carbon print"},
      {684, 3, "Has countersinked holes"},
      {685, 3, "Has cover layer bottom"},
      {686, 3, "Has cover layer top"},
      {687, 3, "Has depth routing bottom"},
      {688, 3, "Has depth routing top"},
      {689, 3, "Has eltest"},
      {690, 3, "Has castellated holes"},
      {691, 3, "Has impedance control"},
      {692, 3, "Has kapton tape"},
      {693, 3, "Check hole Cu thick"},
      {694, 3, "Check SM thick"},
      {695, 3, "Has microvias"},
      {696, 3, "Has no legend or soldermasks"},
      {697, 3, "Has no Cu shaving allowed"},
      {698, 3, "Has no x-out allowed"},
      {699, 3, "Has peel off bottom"},
      {700, 3, "Has peel off top"},
      {701, 3, "Has plated slots"},
      {702, 3, "Has scoring"},
      {703, 3, "Has stiffener bottom"},
      {704, 3, "Has stiffener top"},
      {705, 3, "Fabricator must be UL Certified"},
      {706, 3, "Has different legend colors"},
      {707, 3, "Has different solder mask colors"},
      {708, 3, "Has 25µm min hole plating"},
      {709, 3, "Is halogen free buildup"},
      {720, 4, "Compact buildup descr"},
      {721, 4, "Material descr"},
      {722, 4, "Builds[1] compact buildup descr"},
      {723, 4, "Builds[1] material descr"},
      {724, 4, "Builds[2] compact buildup descr"},
      {725, 4, "Builds[2] material descr"},
      {726, 4, "Builds[3] compact buildup descr"},
      {727, 4, "Builds[3] material descr"},
      {728, 4, "Builds[4] compact buildup descr"},
      {729, 4, "Builds[4] material descr"},
      {768, 1, "Stencil A-size"},
      {769, 1, "Stencil opening count"},
      {770, 1, "Desired pad reduction (%)"},
      {771, 1, "Stencil step count"},
      {772, 1, "Stencil thickness"},
      {773, 1, "Frame type id"},
      {928, 3, "Has coated finish"},
      {929, 3, "Has polished edges"},
      {976, 4, "List of D-codes used for fiducials"},
      {977, 4, "Layer (top, bottom or both)"},
      {1024, 1, "Connector count"},
      {1025, 1, "Alignment pin count"},
      {1026, 1, "Drilled hole count"},
      {1027, 1, "Test pin count"},
      {1028, 1, "Test fixture thickness (µm)"},
      {1184, 3, "Has protective cover"},
      {1185, 3, "Is top side"},
      {1232, 4, "Fixture remark"},
      {1280, 1, "Material paint color"},
      {1281, 1, "Material finish ID"},
  };
  // clang-format on
  std::set<int32_t> listed;
  for (const auto& c : kCatalogue) {
    listed.insert(c.id);
    // The expected names are decoded as UTF-8 because they hold characters such as the degree and
    // micro signs.
    EXPECT_EQ(TtrnPriceParam::DescrByID(c.id, false), QString::fromUtf8(c.name)) << c.id;
    EXPECT_EQ(TtrnPriceParam::TypeModeOf(c.id), c.kind) << c.id;
  }
  // The reverse check: a number that is defined but has no row in the table fails here, as the
  // loop above visits only the rows.
  for (int32_t id = 0; id <= 1535; ++id) EXPECT_EQ(TtrnPriceParam::IsDefined(id), listed.count(id) == 1) << id;
}

// Hole, rout and test-point counts that all differ, so a number read from the wrong field shows.
void setDistinctCounts(TtrnProduct& p) {
  // The values come back in the tables below, alone or in sums: 2 + 3 = 5 blind holes, 5 + 7 = 12
  // through holes and 17 + 19 = 36 test points.
  p.SetHolesBB(2);
  p.SetHolesBT(3);
  p.SetHolesNP(5);
  p.SetHolesPT(7);
  p.SetRoutQty(11);
  p.SetTestPtBot(17);
  p.SetTestPtTop(19);
}

// The order counts, on a product whose every count differs, so a wrong field or a dropped term shows.
TEST(PriceParam, OrderCountsTakeTheirOwnFields) {
  TtrnProduct p;
  p.SetProdTypeID(24);
  setDistinctCounts(p);
  // These two fields serve stencils and fixtures alike. Numbers 15 (openings) and 19 (test pins)
  // both read 23, numbers 16 (steps) and 17 (tooling pins) both read 29, and 18 (drilled holes)
  // adds them: 52 x 10 = 520.
  p.SetJigPins(23);
  p.SetJigGuides(29);
  // The arguments are quantity, working days, country and sales office, which return as numbers 3,
  // 2, 1 and 20. The other values in the table are scaled by the quantity, as in number 12: (17 +
  // 19) x 10 = 360. Number 4 has no row, since its package count is checked separately with the
  // computed values.
  const TtrnPriceOrderPt o = order(10, 4, 47, 3);
  // clang-format off
  const struct { int32_t id; int32_t value; } kValues[] = {
      {1, 47}, {2, 4}, {3, 10}, {5, 50}, {6, 20}, {7, 30}, {8, 50}, {9, 70}, {10, 120}, {11, 110},
      {12, 360}, {13, 170}, {14, 190}, {15, 230}, {16, 290}, {17, 290}, {18, 520}, {19, 230}, {20, 3},
  };
  // clang-format on
  for (const auto& v : kValues) EXPECT_EQ(TtrnPriceParam(v.id, p, o).AsInt(), v.value) << v.id;
}

// Board numbers on a board whose every field differs, and the product-kind flags per type.
TEST(PriceParam, BoardNumbersTakeTheirOwnFields) {
  TtrnProduct p;
  p.SetProdTypeID(3);
  setDistinctCounts(p);
  // Number 557 gives all 6 products and 558 the additional ones, 6 - 1 = 5.
  p.SetProdsOnPanel(6);
  // The cover layer flags do not simply test for a non-zero code: code 3 on the bottom sets flag
  // 685, while code 2 on the top leaves 686 false.
  p.SetCoverLayerBot(3);
  p.SetCoverLayerTop(2);
  // Only the bottom side is set, so a flag that read the wrong side would show.
  p.SetDepthRoutB(true);
  p.SetCountersink(true);
  // The quantity of 10 must leave these numbers alone: plated holes stay 7 here, where the order
  // count gives 70. Number 553 reads 1500 because no rout diameter is set.
  const TtrnPriceOrderPt o = order(10);
  // clang-format off
  const struct { int32_t id; int32_t value; } kInts[] = {
      {540, 5}, {541, 2}, {542, 3}, {543, 5}, {544, 7}, {545, 12}, {553, 1500}, {557, 6}, {558, 5},
      {562, 11}, {566, 36}, {567, 17}, {568, 19},
  };
  const struct { int32_t id; bool value; } kBools[] = {
      {683, false}, {684, true}, {685, true}, {686, false}, {687, true}, {688, false},
  };
  // clang-format on
  for (const auto& v : kInts) EXPECT_EQ(TtrnPriceParam(v.id, p, o).AsInt(), v.value) << v.id;
  for (const auto& v : kBools) EXPECT_EQ(TtrnPriceParam(v.id, p, o).AsBool(), v.value) << v.id;
  // The flags follow the effective product type, which a panel of boards changes.
  std::set<int32_t> seen;
  // The pairs cover products without boards, boards with a single product, and several of both.
  for (const auto& [boards, prods] : {std::pair{0, 6}, std::pair{4, 1}, std::pair{4, 6}}) {
    p.SetBrdsOnPanel(boards);
    p.SetProdsOnPanel(prods);
    for (int32_t type = 0; type <= 30; ++type) {
      p.SetProdTypeID(type);
      // The type is read back because the getter may return another type than the one just set.
      // The expectations below use this effective type, and the failure message shows the type
      // that was set.
      const int32_t t = p.ProdTypeID();
      seen.insert(t);
      EXPECT_EQ(TtrnPriceParam(421, p, o).AsBool(), t == 1 || t == 3 || t == 4) << type;
      EXPECT_EQ(TtrnPriceParam(420, p, o).AsBool(), t == 14) << type;
      EXPECT_EQ(TtrnPriceParam(424, p, o).AsBool(), t == 6) << type;
    }
  }
  // Makes sure that the loops reached each type that turns a flag on; otherwise the flags might
  // have been compared with false alone.
  for (const int32_t t : {1, 3, 4, 6, 14}) EXPECT_EQ(seen.count(t), 1u) << t;
}

TEST(PriceParam, ReadingValues) {
  fixtures::UserFormatGuard english;
  // The fields are filled by hand here, so the conversions are tested apart from the computing.
  TtrnPriceParam f;
  f.FID = 96;
  f.FTypeMode = 2;
  f.FFloat = 2.5f;
  EXPECT_EQ(f.AsInt(), 2);  // halves to even
  f.FFloat = 3.5f;
  EXPECT_EQ(f.AsInt(), 4);
  f.FFloat = 0.1f;
  // The nearest float to 0.1 is slightly larger than 0.1, and the text must not show the extra
  // digits.
  EXPECT_EQ(f.AsString(), "0.1");
  {
    // The text follows the user's number format, so the same value gets a decimal comma while the
    // German format is in force.
    fixtures::UserFormatGuard german(userFormatFromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(f.AsString(), "0,1");
  }
  // 3000000000 is above 2147483647. A conversion out of range throws ERangeError, a different type
  // from the EIntOverflow that the computing throws.
  f.FFloat = 3e9f;
  EXPECT_THROW(f.AsInt(), ERangeError);

  TtrnPriceParam i;
  i.FID = 3;
  i.FTypeMode = 1;
  // This is 2 to the power of 24, plus 1, the first whole number that a 32-bit float cannot hold;
  // it falls to the even neighbour 16777216.
  i.FInt = 16777217;
  EXPECT_EQ(i.AsFloat(), 16777216.0);  // through a 32-bit float

  TtrnPriceParam l;
  l.FID = 976;
  l.FTypeMode = 5;
  // The string is still empty, and an empty list counts no items, so it reads as 0 and false.
  EXPECT_EQ(l.AsInt(), 0);
  EXPECT_FALSE(l.AsBool());
  l.FID = 1280 + 224;
  // A list reads as the number of its items, here 3, and not as its first item.
  l.FStr = "12,15,18";
  EXPECT_EQ(l.AsInt(), 3);

  const auto prod = fixtures::stencil();
  for (const char* layer : {"Top", "bottom", "BOTH sides"}) {
    prod->SetLayer(layer);
    // The layer text is coded as 0 for top, 1 for bottom and 2 for both. Letter case does not
    // matter, and both is recognised inside a longer text.
    const int expected = QString(layer).contains("both", Qt::CaseInsensitive) ? 2 : QString(layer) == "bottom" ? 1 : 0;
    EXPECT_EQ(TtrnPriceParam(977, *prod, order(1)).AsInt(), expected) << layer;
  }
}

TEST(PriceParam, ShipperCodesAndValueTexts) {
  TtrnPriceOrderPt o = order(1);
  o.Shipper = "  ABC ";
  const auto prod = fixtures::board();
  const TtrnPriceParam s(208, *prod, o);
  // The blanks around the code are stripped before it is stored, so they affect neither the text
  // nor the number.
  EXPECT_EQ(s.AsString(), "ABC");
  // The characters are packed into the integer with the first in the lowest byte: 65 + 66 x 256 +
  // 67 x 65536 = 4407873.
  EXPECT_EQ(s.AsInt(), 4407873);
  EXPECT_EQ(TtrnPriceParam::ParamIntToStr(208, 4407873), "ABC");
  o.Shipper = "ABCDE";
  // Four bytes fit into the integer, so the fifth character is lost on the way back. Two codes
  // with the same first four characters therefore give the same number.
  EXPECT_EQ(TtrnPriceParam::ParamIntToStr(208, TtrnPriceParam(208, *prod, o).AsInt()), "ABCD");
  o.Shipper = "";
  EXPECT_EQ(TtrnPriceParam(208, *prod, o).AsInt(), 0);

  // clang-format off
  const struct { int32_t id; int32_t v; const char* text; } kTexts[] = {
      {1440, 1, "1"}, {160, 3, "True"}, {1231, 0, "False"}, {20, 7, "7 Sweden"}, {20, 2, "2"},
      {261, 1, "OrcadXfr"}, {261, 2, "GbrJob"}, {261, 0, "Unspecified"}, {1281, 3, "Soft-touch"}, {1281, 9, "None"},
      {3, -12, "-12"}, {1, 0, "0"},
      // the colour, finish and frame-system names of the value-coded numbers
      {548, 4, "Blue"}, {549, 10, "Other (see spec)"}, {563, 16, "Green (Hi-res)"}, {564, 3, "Black"},
      {537, 3, "ENIG gold (Ni/Au)"}, {537, 12, "ENEPIG gold (Ni/Pd/Au)"}, {773, 1, "Alpha-Fry"},
      {773, 0, "Normal"}, {773, 7, "eC-registration system"},
  };
  // clang-format on
  for (const auto& t : kTexts) EXPECT_EQ(TtrnPriceParam::ParamIntToStr(t.id, t.v), QString::fromUtf8(t.text)) << t.id;
  // A country shows its number followed by its name. ID 0 in the table above has no name and stays
  // a bare 0, just as sales office 2 shows only its number while office 7 adds a country.
  EXPECT_EQ(TtrnPriceParam::ParamIntToStr(1, 47), "47 " + TarnisCountryToCountryName(47));
  EXPECT_TRUE(TtrnPriceParam::ParamIntToStr(258, 2).startsWith("2 "));
  // The surface finish text must agree with the name that the product code gives for the same
  // value, so the two cannot drift apart.
  EXPECT_EQ(TtrnPriceParam::ParamIntToStr(537, 3), TtrnProduct::SpecCodeName(2, 3));
}

TEST(PriceCatalogue, ComputedValues) {
  const auto value = [](int32_t id, const TtrnProduct& p, TtrnPriceOrderPt o) { return TtrnPriceParam(id, p, o); };
  auto p = fixtures::board();
  // With no package size set, the count depends on the quantity alone, and not steadily: 100
  // pieces make 11 packages and 101 make 5.
  p->SetPkgQty(0);
  EXPECT_EQ(value(4, *p, order(100)).AsInt(), 11);
  EXPECT_EQ(value(4, *p, order(101)).AsInt(), 5);
  // With a set size the count is the whole quotient plus one, so an exact multiple counts one
  // more: 100 / 50 + 1 = 3, while 99 / 50 gives 1 and therefore 2.
  p->SetPkgQty(50);
  EXPECT_EQ(value(4, *p, order(100)).AsInt(), 3);
  EXPECT_EQ(value(4, *p, order(99)).AsInt(), 2);

  // The shipping weight is rounded up in steps that grow with the weight. One piece of 450 g gives
  // 0.5 kg and two stay at 0.9, three go from 1.35 to 1.5 and eleven from 4.95 to 5.0, while
  // twelve go from 5.4 to a full 6.
  p->SetWeight(450);
  // clang-format off
  const struct { int32_t qty; float kg; } kWeights[] = {{1, 0.5f}, {3, 1.5f}, {12, 6.0f}, {2, 0.9f}, {11, 5.0f}};
  // clang-format on
  for (const auto& w : kWeights) EXPECT_FLOAT_EQ(value(98, *p, order(w.qty)).FFloat, w.kg) << w.qty;
  // No weight gives a shipping weight of zero, not the smallest step.
  p->SetWeight(0);
  EXPECT_EQ(value(98, *p, order(100)).FFloat, 0.0f);

  // Zero working days must not divide by zero; the figures per day then equal those of the whole
  // order.
  EXPECT_EQ(value(97, *p, order(7, 0)).FFloat, value(96, *p, order(7, 0)).FFloat);
  EXPECT_EQ(value(109, *p, order(7, 0)).AsFloat(), value(3, *p, order(7, 0)).AsFloat());
  // The board measures 0.8 dm², so ten of them over four days come to 2 dm² a day.
  EXPECT_FLOAT_EQ(value(97, *p, order(10, 4)).FFloat, 0.8f * 10 / 4);

  auto small = fixtures::board();
  small->SetSizeX(100);
  small->SetSizeY(50);  // 0.5 dm²
  // 250 x 0.5 dm² is 125 dm², or 1.25 m². That is rounded up to 2 m² but still given in dm², hence
  // 200.
  EXPECT_EQ(value(110, *small, order(250)).FFloat, 200.0f);
  EXPECT_EQ(value(553, *small, order(1)).AsInt(), 1500);
  // The 1500 of the check above is the value for an unset diameter; a set one takes its place.
  small->SetMinRout(800);
  EXPECT_EQ(value(553, *small, order(1)).AsInt(), 800);
  // The stored class is a code and not always the class itself: 4 reads as 2.5, while 3 reads as
  // 3.0. Both call for the 25 µm hole plating.
  small->SetIPCClass(4);
  EXPECT_EQ(value(610, *small, order(1)).FFloat, 2.5f);
  EXPECT_TRUE(value(708, *small, order(1)).AsBool());
  small->SetIPCClass(3);
  EXPECT_EQ(value(610, *small, order(1)).FFloat, 3.0f);
  EXPECT_TRUE(value(708, *small, order(1)).AsBool());
  // Codes 2 and 5 differ, yet they do not count as two colours; 4 and 5 do. The flag is therefore
  // more than a comparison of the two IDs.
  small->SetLegendTopID(2);
  small->SetLegendBotID(5);
  EXPECT_FALSE(value(706, *small, order(1)).AsBool());
  small->SetLegendTopID(4);
  EXPECT_TRUE(value(706, *small, order(1)).AsBool());

  // clang-format off
  const struct { float x, y; int32_t cls; } kStencils[] = {
      {150, 210, 5}, {151, 210, 4}, {210, 150, 5}, {500, 700, 1}, {0, 300, 0}, {300, 420, 3}, {420, 600, 2},
  };
  // clang-format on
  for (const auto& s : kStencils) {
    // A new stencil for each row. The result is the number of the A-size that holds both sides,
    // whichever way round they are given: 150 x 210 still counts as A5, one millimetre more makes
    // it A4, and a missing side gives 0.
    auto st = fixtures::stencil();
    st->SetSizeX(s.x);
    st->SetSizeY(s.y);
    EXPECT_EQ(value(768, *st, order(1)).AsInt(), s.cls) << s.x << "x" << s.y;
  }

  // clang-format off
  const struct { const char* src; int32_t mode; } kSources[] = {
      {"orcadxfr 16.6", 1}, {"GBRJOB", 2}, {"Imported GbrJob", 0}, {"", 0},
  };
  // clang-format on
  for (const auto& s : kSources) {
    // The source is recognised by how the text begins, in any letter case. A version after the
    // name does no harm, but the same name later in the text is not recognised.
    p->SetImportSrc(s.src);
    EXPECT_EQ(value(261, *p, order(1)).AsInt(), s.mode) << s.src;
  }

  // Counts from the build-up: the four-layer fixture has 18 µm outer and 35 µm inner copper.
  const auto four = fixtures::board();
  EXPECT_EQ(value(547, *four, order(1)).AsInt(), 4);
  EXPECT_EQ(value(720, *four, order(1)).AsString(), fixtures::kFourLayers);
  // The thickness and the copper counts are compared with a separate parse of the same text, so
  // these lines check that the parameter passes the build-up on correctly, not the parser.
  EXPECT_EQ(value(517, *four, order(1)).AsInt(), TCompactBuild(fixtures::kFourLayers).fThk);
  EXPECT_EQ(value(581, *four, order(3)).AsInt(), TCompactBuild(fixtures::kFourLayers).CountCuWeightLayers(1));
  // The area is that of one board, 0.8 dm², times the layers of the class, times the 3 pieces
  // ordered.
  EXPECT_FLOAT_EQ(value(102, *four, order(3)).FFloat,
                  0.8f * TCompactBuild(fixtures::kFourLayers).CountCuWeightLayers(1) * 3);
}

// Copper classes from the build-up: plated outer 18 µm (38, 1 oz), 45 (1½ oz), 60 (2 oz), 83 (2½ oz),
// 170 (5 oz) and two layers above 5 oz in different classes (210 in class 6, 480 in class 14).
TEST(PriceCatalogue, CopperClassCombinations) {
  const QString build = QStringLiteral("2400=P 18 1x1080 45 200 60 1x1080 83 200 170 1x1080 210 200 480 1x1080 18 P");
  // Parsed on its own first, to assert how many layers fall into each class. If the parser
  // changes, the test stops there instead of failing in the parameters. Codes 15 and 25 are the 1½
  // oz and 2½ oz classes.
  const TCompactBuild cb(build);
  // The fixture itself: one layer per class except 1 oz (the two outer layers).
  // clang-format off
  const struct { int32_t cls; int32_t n; } kClasses[] = {{1, 2}, {15, 1}, {2, 1}, {25, 1}, {5, 1}, {6, 1}, {14, 1}, {7, 0}};
  // clang-format on
  for (const auto& c : kClasses) ASSERT_EQ(cb.CountCuWeightLayers(c.cls), c.n) << c.cls;
  auto p = fixtures::board(build);
  // The build-up text has eight copper entries, and the layer count of the product is set to
  // match.
  p->SetLayers(8);
  p->SetSizeX(200);
  p->SetSizeY(50);  // 1 dm²
  // In the counts below, 589 joins the 1 and 1½ oz layers, 2 + 1 = 3, and 590 the 2 and 2½ oz
  // layers, 1 + 1 = 2. Number 584 gathers all classes above 5 oz, here one layer in class 6 and
  // one in class 14.
  const TtrnPriceOrderPt o = order(3);
  // clang-format off
  const struct { int32_t id; int32_t value; } kCounts[] = {
      {581, 2}, {585, 1}, {582, 1}, {586, 1}, {588, 1}, {584, 2}, {589, 3}, {590, 2},
  };
  // With a board of 1 dm² and 3 pieces, each area is three times the matching layer count, so 114
  // gives 3 x 3 = 9.
  const struct { int32_t id; float value; } kAreas[] = {
      {102, 6}, {108, 3}, {103, 3}, {111, 3}, {113, 3}, {105, 6}, {114, 9}, {115, 6},
  };
  // clang-format on
  for (const auto& v : kCounts) EXPECT_EQ(TtrnPriceParam(v.id, *p, o).AsInt(), v.value) << v.id;
  for (const auto& v : kAreas) EXPECT_FLOAT_EQ(TtrnPriceParam(v.id, *p, o).FFloat, v.value) << v.id;
}

// The outline's sides, the side count of depth routing and the quantity-scaled floats.
TEST(PriceCatalogue, SidesDepthRoutingAndScaledFloats) {
  auto p = fixtures::board();
  p->SetSizeX(80);
  p->SetSizeY(120);
  EXPECT_EQ(TtrnPriceParam(353, *p, order(1)).FFloat, 120.0f);
  EXPECT_EQ(TtrnPriceParam(354, *p, order(1)).FFloat, 80.0f);
  // The width now exceeds the height, so the sides change roles: the long side is the larger value
  // and not always the height.
  p->SetSizeX(130);
  EXPECT_EQ(TtrnPriceParam(353, *p, order(1)).FFloat, 130.0f);
  EXPECT_EQ(TtrnPriceParam(354, *p, order(1)).FFloat, 120.0f);

  // clang-format off
  const struct { bool bottom, top; int32_t sides; } kDepth[] = {
      {false, false, 0}, {true, false, 1}, {false, true, 1}, {true, true, 2},
  };
  // clang-format on
  for (const auto& d : kDepth) {
    // The number counts the routed sides, so one side gives 1 whichever it is, and both give 2.
    p->SetDepthRoutB(d.bottom);
    p->SetDepthRoutT(d.top);
    EXPECT_EQ(TtrnPriceParam(536, *p, order(1)).AsInt(), d.sides) << d.bottom << d.top;
  }

  // The values are scaled by the 8 pieces below: a board area of 1.25 gives 10 dm², gold on both
  // sides (2.0 + 0.5) x 8 = 20 cm², and rout length 0.75 x 8 = 6 m.
  p->SetBoardArea(1.25f);
  p->SetGoldAreaTop(2.0f);
  p->SetGoldAreaBot(0.5f);
  p->SetRoutLength(0.75f);
  p->SetWeight(450);
  const TtrnPriceOrderPt o = order(8);
  EXPECT_FLOAT_EQ(TtrnPriceParam(99, *p, o).FFloat, 10.0f);
  EXPECT_FLOAT_EQ(TtrnPriceParam(100, *p, o).FFloat, 20.0f);
  EXPECT_FLOAT_EQ(TtrnPriceParam(106, *p, o).FFloat, 6.0f);
  EXPECT_FLOAT_EQ(TtrnPriceParam(107, *p, o).FFloat, 3.6f);  // 3600 g, not rounded up as 98 is
  EXPECT_FLOAT_EQ(TtrnPriceParam(98, *p, o).FFloat, 4.0f);
}

TEST(PriceCatalogue, CountsTimesQuantityOverflow) {
  auto p = fixtures::board();
  // 100000 holes x 100000 pieces is 10000000000 and must throw. With 20000 pieces the product is
  // 2000000000, just inside the limit of 2147483647, and comes back exactly.
  p->SetHolesPT(100000);
  EXPECT_THROW(TtrnPriceParam(9, *p, order(100000)), EIntOverflow);
  EXPECT_EQ(TtrnPriceParam(9, *p, order(20000)).AsInt(), 2000000000);
  // The sum can overflow as well: the 100000 plated holes are still set, so adding them to the
  // largest integer throws even for a single piece.
  p->SetHolesNP(2147483647);
  EXPECT_THROW(TtrnPriceParam(545, *p, order(1)), EIntOverflow);
  // The total is formed in whole grams before it becomes kilograms. 2000000 g x 5000 pieces is
  // 10000000000 g, which overflows although the same weight in kilograms would fit.
  p->SetWeight(2000000);
  EXPECT_THROW(TtrnPriceParam(98, *p, order(5000)), EIntOverflow);
  // A product without an outline has no rout density, and no infinity either.
  auto none = fixtures::board();
  // One side of zero makes the area zero, which would be the divisor of the rout density.
  none->SetSizeX(0);
  none->SetRoutLength(3);
  EXPECT_EQ(TtrnPriceParam(613, *none, order(1)).FFloat, 0.0f);
}

}  // namespace
