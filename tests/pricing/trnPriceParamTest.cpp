#include "PricingFixtures.h"

#include "product/trnImageUtils.h"

#include <QLocale>

namespace {

using fixtures::order;

TEST(PriceParam, KindsAndNames) {
  EXPECT_EQ(TtrnPriceParam::DescrByID(96, true), "F: Order area (dm²)");
  EXPECT_EQ(TtrnPriceParam::DescrByID(130, true), "?: ");
  EXPECT_EQ(TtrnPriceParam::DescrByID(546, false), "");
  EXPECT_EQ(TtrnPriceParam::DescrByID(1440, true), "B: ");
  EXPECT_EQ(TtrnPriceParam::DescrByID(977, true), "S: Layer (top, bottom or both)");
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
      const TtrnPriceParam v(id, *p, o);
      EXPECT_EQ(v.FTypeMode, TtrnPriceParam::TypeModeOf(id));
      if (defined) {
        continue;
      }
      EXPECT_FALSE(v.AsBool()) << id;
      EXPECT_EQ(v.AsFloat(), 0) << id;
      EXPECT_EQ(v.AsInt(), 0) << id;
      if (v.FTypeMode != 1 && v.FTypeMode != 2 && v.FTypeMode != 3) {
        EXPECT_EQ(v.AsString(), "") << id;
      }
    }
  }
  EXPECT_EQ(named, 229);
}

TEST(PriceParam, ReadingValues) {
  fixtures::UserFormatGuard english;
  TtrnPriceParam f;
  f.FID = 96;
  f.FTypeMode = 2;
  f.FFloat = 2.5f;
  EXPECT_EQ(f.AsInt(), 2);  // halves to even
  f.FFloat = 3.5f;
  EXPECT_EQ(f.AsInt(), 4);
  f.FFloat = 0.1f;
  EXPECT_EQ(f.AsString(), "0.1");
  {
    fixtures::UserFormatGuard german(userFormatFromLocale(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_EQ(f.AsString(), "0,1");
  }
  f.FFloat = 3e9f;
  EXPECT_THROW(f.AsInt(), ERangeError);

  TtrnPriceParam i;
  i.FID = 3;
  i.FTypeMode = 1;
  i.FInt = 16777217;
  EXPECT_EQ(i.AsFloat(), 16777216.0);  // through a 32-bit float

  TtrnPriceParam l;
  l.FID = 976;
  l.FTypeMode = 5;
  EXPECT_EQ(l.AsInt(), 0);
  EXPECT_FALSE(l.AsBool());
  l.FID = 1280 + 224;
  l.FStr = "12,15,18";
  EXPECT_EQ(l.AsInt(), 3);

  const auto prod = fixtures::stencil();
  for (const char* layer : {"Top", "bottom", "BOTH sides"}) {
    prod->SetLayer(layer);
    const int expected = QString(layer).contains("both", Qt::CaseInsensitive) ? 2 : QString(layer) == "bottom" ? 1 : 0;
    EXPECT_EQ(TtrnPriceParam(977, *prod, order(1)).AsInt(), expected) << layer;
  }
}

TEST(PriceParam, ShipperCodesAndValueTexts) {
  TtrnPriceOrderPt o = order(1);
  o.Shipper = "  ABC ";
  const auto prod = fixtures::board();
  const TtrnPriceParam s(208, *prod, o);
  EXPECT_EQ(s.AsString(), "ABC");
  EXPECT_EQ(s.AsInt(), 4407873);
  EXPECT_EQ(TtrnPriceParam::ParamIntToStr(208, 4407873), "ABC");
  o.Shipper = "ABCDE";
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
  EXPECT_EQ(TtrnPriceParam::ParamIntToStr(1, 47), "47 " + TarnisCountryToCountryName(47));
  EXPECT_TRUE(TtrnPriceParam::ParamIntToStr(258, 2).startsWith("2 "));
  EXPECT_EQ(TtrnPriceParam::ParamIntToStr(537, 3), TtrnProduct::SpecCodeName(2, 3));
}

TEST(PriceCatalogue, ComputedValues) {
  const auto value = [](int32_t id, const TtrnProduct& p, TtrnPriceOrderPt o) { return TtrnPriceParam(id, p, o); };
  auto p = fixtures::board();
  p->SetPkgQty(0);
  EXPECT_EQ(value(4, *p, order(100)).AsInt(), 11);
  EXPECT_EQ(value(4, *p, order(101)).AsInt(), 5);
  p->SetPkgQty(50);
  EXPECT_EQ(value(4, *p, order(100)).AsInt(), 3);
  EXPECT_EQ(value(4, *p, order(99)).AsInt(), 2);

  p->SetWeight(450);
  // clang-format off
  const struct { int32_t qty; float kg; } kWeights[] = {{1, 0.5f}, {3, 1.5f}, {12, 6.0f}, {2, 0.9f}, {11, 5.0f}};
  // clang-format on
  for (const auto& w : kWeights) EXPECT_FLOAT_EQ(value(98, *p, order(w.qty)).FFloat, w.kg) << w.qty;
  p->SetWeight(0);
  EXPECT_EQ(value(98, *p, order(100)).FFloat, 0.0f);

  EXPECT_EQ(value(97, *p, order(7, 0)).FFloat, value(96, *p, order(7, 0)).FFloat);
  EXPECT_EQ(value(109, *p, order(7, 0)).AsFloat(), value(3, *p, order(7, 0)).AsFloat());
  EXPECT_FLOAT_EQ(value(97, *p, order(10, 4)).FFloat, 0.8f * 10 / 4);

  auto small = fixtures::board();
  small->SetSizeX(100);
  small->SetSizeY(50);  // 0.5 dm²
  EXPECT_EQ(value(110, *small, order(250)).FFloat, 200.0f);
  EXPECT_EQ(value(553, *small, order(1)).AsInt(), 1500);
  small->SetMinRout(800);
  EXPECT_EQ(value(553, *small, order(1)).AsInt(), 800);
  small->SetIPCClass(4);
  EXPECT_EQ(value(610, *small, order(1)).FFloat, 2.5f);
  EXPECT_TRUE(value(708, *small, order(1)).AsBool());
  small->SetIPCClass(3);
  EXPECT_EQ(value(610, *small, order(1)).FFloat, 3.0f);
  EXPECT_TRUE(value(708, *small, order(1)).AsBool());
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
    p->SetImportSrc(s.src);
    EXPECT_EQ(value(261, *p, order(1)).AsInt(), s.mode) << s.src;
  }

  // Counts from the build-up: the four-layer fixture has 18 µm outer and 35 µm inner copper.
  const auto four = fixtures::board();
  EXPECT_EQ(value(547, *four, order(1)).AsInt(), 4);
  EXPECT_EQ(value(720, *four, order(1)).AsString(), fixtures::kFourLayers);
  EXPECT_EQ(value(517, *four, order(1)).AsInt(), TCompactBuild(fixtures::kFourLayers).fThk);
  EXPECT_EQ(value(581, *four, order(3)).AsInt(), TCompactBuild(fixtures::kFourLayers).CountCuWeightLayers(1));
  EXPECT_FLOAT_EQ(value(102, *four, order(3)).FFloat,
                  0.8f * TCompactBuild(fixtures::kFourLayers).CountCuWeightLayers(1) * 3);
}

TEST(PriceCatalogue, CountsTimesQuantityOverflow) {
  auto p = fixtures::board();
  p->SetHolesPT(100000);
  EXPECT_THROW(TtrnPriceParam(9, *p, order(100000)), EIntOverflow);
  EXPECT_EQ(TtrnPriceParam(9, *p, order(20000)).AsInt(), 2000000000);
  p->SetHolesNP(2147483647);
  EXPECT_THROW(TtrnPriceParam(545, *p, order(1)), EIntOverflow);
  p->SetWeight(2000000);
  EXPECT_THROW(TtrnPriceParam(98, *p, order(5000)), EIntOverflow);
  // A product without an outline has no rout density, and no infinity either.
  auto none = fixtures::board();
  none->SetSizeX(0);
  none->SetRoutLength(3);
  EXPECT_EQ(TtrnPriceParam(613, *none, order(1)).FFloat, 0.0f);
}

}  // namespace
