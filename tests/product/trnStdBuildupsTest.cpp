/*
 * Checks the catalogue of standard board stack-ups from both ends: a request of thickness, layer
 * count and Tg becomes a numeric id, and the id becomes a description and a compact build text.
 * Several tests feed that text to TCompactBuild, so the parsed layer count and thickness must
 * agree with the id and the description. Expected values are written out as literal tables, so
 * changing a catalogue row means changing its line here. Loaded rows alter a catalogue that the
 * free functions share, so the loading test has to restore it before other tests read it. The last
 * test swaps in a fake backend for the mix data.
 */
#include "product/trnStdBuildups.h"

#include "product/trnCompactBuild.h"

#include "FakeProductBackend.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

namespace {

TEST(StdBuildups, IdForThicknessLayersAndTg) {
  // The id is layers * 1000 plus a variant number, and variant 21 is the custom build used when
  // nothing fits. Four layers at 1600 show the Tg bands: 0 gives 4001, 150 gives 4201, 170 gives
  // 4101, while 180 and -1 give 4021. The band edges are pinned by 115/116, 155/156 and 175/176. A
  // regular row alone is not enough for a Tg request: 800 with 4 layers at 150 yields 4021.
  const struct {
    int32_t thickness, layers, tg, id;
  } cases[] = {
      {1600, 4, 0, 4001},   {1600, 4, 150, 4201}, {1600, 4, 170, 4101}, {1600, 4, 180, 4021},
      {1600, 4, -1, 4021},  {1000, 2, 150, 2104}, {1200, 2, 150, 2021}, {1500, 2, 0, 2021},
      {2400, 13, 0, 13021}, {2400, 9, 0, 9005},   {1000, 3, 0, 3004},   {500, 0, 0, 20},
      {2000, 8, 150, 8204}, {2000, 16, 160, 16102}, {3200, 1, 0, 1022}, {1600, 1, 115, 1001},
      {1600, 1, 116, 1101}, {1600, 2, 155, 2201}, {1600, 2, 156, 2101}, {1600, 2, 175, 2101},
      {1600, 2, 176, 2021}, {800, 4, 150, 4021},
  };
  for (const auto& c : cases) {
    // Names the failing row, since the expectation below runs for many rows from one source line.
    SCOPED_TRACE(testing::Message() << c.thickness << " " << c.layers << " " << c.tg);
    EXPECT_EQ(StdBuildupID(c.thickness, c.layers, c.tg), c.id);
  }
}

// Every cell of the thickness table, then the Tg variants of both lists.
TEST(StdBuildups, IdOfEveryThicknessRowAndTgList) {
  // The variant number does not follow from the thickness alone: at 2000 it is 34 for 2 layers, 8
  // for 4, 4 for 8 and 2 for 14. That is why the cells are listed one by one. At Tg 150, 6 layers
  // of 1600 find the Mid-Tg 6201, 6 layers of 1200 have only the High-Tg 6105, and 4 layers of
  // 2400 end at 4021 although 4009 exists without a Tg.
  const struct {
    int32_t thickness, layers, tg, id;
  } cases[] = {
      {300, 2, 0, 2035},      {300, 4, 0, 4021},      {500, 0, 0, 20},        {500, 1, 0, 1020},
      {500, 2, 0, 2019},      {600, 2, 0, 2044},      {600, 4, 0, 4021},      {800, 0, 0, 3},
      {800, 1, 0, 1003},      {800, 2, 0, 2002},      {800, 4, 0, 4003},      {800, 6, 0, 6021},
      {1000, 0, 0, 4},        {1000, 4, 0, 4004},     {1000, 8, 0, 8015},     {1000, 6, 0, 6021},
      {1200, 0, 0, 5},        {1200, 2, 0, 2005},     {1200, 6, 0, 6005},     {1200, 4, 0, 4024},
      {1200, 8, 0, 8021},     {1600, 0, 0, 1},        {1600, 21, 0, 21001},   {1600, 22, 0, 22021},
      {2000, 0, 0, 8},        {2000, 1, 0, 1008},     {2000, 4, 0, 4008},     {2000, 6, 0, 6008},
      {2000, 2, 0, 2034},     {2000, 8, 0, 8004},     {2000, 14, 0, 14002},   {2000, 20, 0, 20002},
      {2000, 10, 0, 10021},   {2400, 0, 0, 9},        {2400, 1, 0, 1009},     {2400, 4, 0, 4009},
      {2400, 6, 0, 6009},     {2400, 2, 0, 2033},     {2400, 8, 0, 8005},     {2400, 12, 0, 12005},
      {2400, 14, 0, 14003},   {2400, 20, 0, 20003},   {2700, 8, 0, 8007},     {2700, 4, 0, 4021},
      {3000, 4, 0, 4035},     {3000, 6, 0, 6063},     {3000, 2, 0, 2021},     {3200, 0, 0, 22},
      {3200, 1, 0, 1022},     {3200, 4, 0, 4022},     {3200, 6, 0, 6022},     {3200, 2, 0, 2037},
      {3200, 8, 0, 8017},     {3200, 10, 0, 10021},
      // Mid-Tg requests: the Mid-Tg list, then the High-Tg list, then the rest
      {1600, 6, 150, 6201},   {1600, 8, 150, 8201},   {2000, 8, 150, 8204},   {1600, 1, 150, 1101},
      {1000, 2, 150, 2104},   {1200, 6, 150, 6105},   {2000, 6, 150, 6108},   {3200, 6, 150, 6122},
      {1600, 10, 150, 10101}, {2400, 10, 150, 10105}, {1600, 12, 150, 12101}, {2400, 12, 150, 12105},
      {1600, 14, 150, 14101}, {2000, 16, 150, 16102}, {2400, 18, 150, 18103}, {1600, 20, 150, 20101},
      {2400, 4, 150, 4021},   {3000, 6, 150, 6021},   {2400, 20, 116, 20103},
      // High-Tg requests take both lists to their High-Tg variants
      {2000, 8, 170, 8104},   {1600, 6, 170, 6101},   {3200, 6, 170, 6122},   {1600, 10, 160, 10101},
      {2400, 12, 175, 12105}, {1200, 6, 156, 6105},   {800, 2, 170, 2021},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.thickness << " " << c.layers << " " << c.tg);
    EXPECT_EQ(StdBuildupID(c.thickness, c.layers, c.tg), c.id);
  }
}

TEST(StdBuildups, TextsOfIds) {
  // Ids below 1000 are boards without copper layers and are padded to four digits in the text.
  EXPECT_EQ(StdBuildupDescr(1), "0001: Standard 1.6mm");
  EXPECT_EQ(StdBuildupDescr(4021), "4021: Custom buildup");
  EXPECT_EQ(StdBuildupDescr(1121), "1121: Custom buildup");
  // Adding 100 to a known id does not by itself make a variant: 2002 is in the catalogue, yet 2102
  // has no text. An unknown id gives an empty string, not the custom text.
  EXPECT_EQ(StdBuildupDescr(2102), "");
  EXPECT_EQ(StdBuildupDescr(7), "");
  EXPECT_EQ(StdBuildupCBD(1018), "");
  EXPECT_EQ(StdBuildupDescr(1018), "1018: 2.4mm glassfiber");
  EXPECT_EQ(StdBuildupCBD(4021), "");
  // The number before the equals sign is the thickness in µm, followed by one copper foil per
  // layer, here 18 foils with 18 µm outside and 35 µm inside.
  EXPECT_EQ(StdBuildupCBD(18004),
            "2200=P 18 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 18 P");
  EXPECT_EQ(StdBuildupCBD(4201),
            R"(1600=P 18 x 35 x 35 x 18 P|["FR-4 Mid-Tg Low-CTEz^4101/124^150"])");
  EXPECT_EQ(StdBuildupCBD(4136),
            R"(1600=P 18 1x1080 35 1400 35 1x1080 18 P|["FR-4 High-Tg Low-CTEz^4101/129^170"])");
  EXPECT_EQ(StdBuildupDescr(30101), "30101: 3.2mm ½oz/1oz High-Tg");
  // Parses the text back, so the Tg is read from the material part after the bar and not from the
  // id.
  const TCompactBuild big(StdBuildupCBD(26101));
  EXPECT_EQ(big.fLay, 26);
  EXPECT_EQ(big.fThk, 2400);
  EXPECT_EQ(big.GetTg(), 170);
  // A variant of a selector row takes the row's regular build and the High-Tg material.
  EXPECT_EQ(StdBuildupCBD(2104), R"(1000=P 18 x 18 P|["FR-4 High-Tg Low-CTEz^4101/129^170"])");
  EXPECT_EQ(StdBuildupDescr(2104), "2104: 1.0mm 1oz (35um) High-Tg");
  EXPECT_EQ(StdBuildupDescr(2101), "2101: 1.6mm 1oz (35um) High-Tg");
  // 2026 is the FR-4 base of the High-Tg row 2126.
  EXPECT_EQ(StdBuildupCBD(2026), "800=P 50 x 50 P");
  EXPECT_EQ(StdBuildupDescr(2026), "2026: 0.8mm 2oz (70um)");
  EXPECT_EQ(StdBuildupCBD(2126), R"(800=P 50 x 50 P|["FR-4 High-Tg Low-CTEz^4101/129^170"])");
  EXPECT_EQ(StdBuildupDescr(2126), "2126: 0.8mm 2oz (70um) High-Tg");
  // Rows of the selector: plated outer foils of 18, 50 and 85 µm for 1, 2 and 3 oz, inner foils
  // as stated; another material keeps a description only.
  EXPECT_EQ(StdBuildupCBD(4073), "800=P 50 x 35 x 35 x 50 P");
  EXPECT_EQ(StdBuildupDescr(4073), "4073: 0.8mm 1oz/2oz");
  EXPECT_EQ(StdBuildupCBD(16001), "1600=P 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 x 18 P");
  // One layer is a single foil after the core, without the P marks of plated builds; zero layers
  // leave the bare x.
  EXPECT_EQ(StdBuildupCBD(1006), "1600=x 70");
  EXPECT_EQ(StdBuildupCBD(3), "800=x");
  EXPECT_EQ(StdBuildupDescr(2031), "2031: 1.6mm 1oz (35um) RO4003C");
}

// The selector's rows of other laminates take the regular build of their thickness and copper
// on the laminate their description names; the buried build carries its plating inside.
TEST(StdBuildups, SelectorRowsOfOtherLaminates) {
  // The material part is appended to the plain build text, so one literal serves several
  // thicknesses.
  const QString ro4003 = QStringLiteral("|[\"RO4003C^4103/10^280^N^Rogers\"]");
  const QString ro4350 = QStringLiteral("|[\"RO4350B^4103/11^280^N^Rogers\"]");
  // clang-format off
  const struct { int32_t id; QString cbd; } kCases[] = {
      {1023, QStringLiteral("1600=x 35|[\"CEM-1^4101/10^100\"]")},
      {2012, QStringLiteral("1600=P 18 x 18 P|[\"Polyimide^4101/41^250\"]")},
      {2023, QStringLiteral("1600=P 18 x 18 P|[\"CEM-3^4103/12\"]")},
      {2025, QStringLiteral("813=P 50 x 50 P") + ro4350},  // 0.8 mm Rogers as the published 2024
      {2030, QStringLiteral("500=P 18 x 18 P") + ro4003},
      {2031, QStringLiteral("1600=P 18 x 18 P") + ro4003},
      {2036, QStringLiteral("500=P 18 x 18 P") + ro4350},
      {2039, QStringLiteral("250=P 18 x 18 P") + ro4350},
      {2046, QStringLiteral("1600=P 18 x 18 P") + ro4350},
      {2047, QStringLiteral("813=P 18 x 18 P") + ro4350},
      {4037, QStringLiteral("1600=P 18 1x1080 35 1400 35 1x1080 18 P")},
      {4901, QStringLiteral("1600=P 18 x 35 x 35 x 18 P") + ro4003},
      {1032, QStringLiteral("813=x 35|[\"25FR^^^N^Arlon\"]")},
      {2038, QStringLiteral("813=P 18 x 18 P|[\"25FR^^^N^Arlon\"]")},
      {2042, QStringLiteral("100=P 12 x 12 P")},
      {4060, QStringLiteral("2700=P 50 1x7628 P 70 2100 70 P 1x7628 50 P")},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(StdBuildupCBD(c.id), c.cbd);
    EXPECT_FALSE(StdBuildupDescr(c.id).isEmpty());
    // Parses the expected text, which ties the table itself to the id: 4901 / 1000 is 4 in integer
    // division, matching the four foils listed.
    const TCompactBuild build(c.cbd);
    EXPECT_EQ(build.fLay, c.id / 1000);
    EXPECT_GT(build.fThk, 0);
  }
}

// Every id the catalogue lists has a description, and all but the fourteen description-only ids
// (the 1018 family and the custom builds) a stack-up: 377 ids, 363 of them with a build.
TEST(StdBuildups, RegularBuildsMatchTheirIdAndDescription) {
  // Both ends of a range are included, so {3, 5} stands for 3, 4 and 5.
  const std::pair<int32_t, int32_t> kListed[] = {
      {1, 1}, {3, 5}, {8, 9}, {20, 20}, {22, 22}, {101, 101}, {1001, 1030}, {1032, 1033}, {1101, 1102},
      {1501, 1502}, {2001, 2049}, {2099, 2099}, {2101, 2101}, {2104, 2104}, {2107, 2111}, {2115, 2116},
      {2126, 2126}, {2133, 2134}, {2201, 2201}, {2207, 2210}, {2215, 2216}, {2233, 2234}, {2401, 2401},
      {2501, 2501}, {4001, 4092}, {4101, 4101}, {4117, 4117}, {4127, 4127}, {4136, 4136}, {4142, 4142},
      {4163, 4164}, {4166, 4166}, {4201, 4201}, {4232, 4232}, {4901, 4901}, {4910, 4911}, {6001, 6033},
      {6036, 6063}, {6101, 6101}, {6104, 6106}, {6108, 6108}, {6112, 6112}, {6122, 6122}, {6124, 6124},
      {6126, 6127}, {6129, 6129}, {6136, 6136}, {6201, 6201}, {8001, 8031}, {8101, 8101}, {8104, 8104},
      {8110, 8110}, {8116, 8116}, {8201, 8201}, {8204, 8204}, {10001, 10002}, {10005, 10007},
      {10101, 10101}, {10105, 10106}, {12001, 12001}, {12005, 12005}, {12101, 12101}, {12105, 12105},
      {14001, 14003}, {14101, 14103}, {16001, 16003}, {16101, 16103}, {18001, 18004}, {18101, 18103},
      {20001, 20004}, {20101, 20103}, {22101, 22101}, {24101, 24101}, {26101, 26101}, {28101, 28101},
      {30101, 30101}};
  const QList<int32_t> descriptionOnly{1018, 1019, 1021, 1024, 1025, 1026, 1027,
                                       1028, 1029, 1030, 2021, 4021, 6021, 8021};
  // Matches builds written only with x cores, such as 800=x, 1600=x 70 or P 18 x 18 P, with or
  // without a material part. Builds that spell out their prepregs, such as 4037, do not match and
  // skip the layer and thickness comparison below.
  const QRegularExpression regular(QStringLiteral(R"(^\d+=(x|x \d+|P \d+( x \d+)+ P)(\|.*)?$)"));
  const QRegularExpression mm(QStringLiteral(R"((\d+(\.\d+)?)mm)"));
  int regularRows = 0, ids = 0, builds = 0;
  for (const auto& [from, to] : kListed) {
    for (int32_t id = from; id <= to; ++id) {
      SCOPED_TRACE(id);
      ++ids;
      const QString descr = StdBuildupDescr(id);
      EXPECT_TRUE(descr.startsWith(QStringLiteral("%1: ").arg(id, 4, 10, QLatin1Char('0'))))
          << descr.toStdString();
      // For ids of up to four digits the prefix takes six characters, so some text must follow it.
      EXPECT_GT(descr.size(), 6);
      const QString cbd = StdBuildupCBD(id);
      // Works both ways: a listed id may lack a build only if it is in descriptionOnly, and those
      // ids must not gain one.
      EXPECT_EQ(cbd.isEmpty(), descriptionOnly.contains(id)) << cbd.toStdString();
      if (cbd.isEmpty()) continue;
      ++builds;
      EXPECT_GT(TCompactBuild(cbd).fThk, 0) << cbd.toStdString();
      if (!regular.match(cbd).hasMatch()) continue;
      ++regularRows;
      const TCompactBuild build(cbd);
      EXPECT_EQ(build.fLay, id / 1000) << cbd.toStdString();
      const QRegularExpressionMatch thickness = mm.match(descr);
      if (!thickness.hasMatch()) continue;  // "Hi-Tech demo products"
      // The tolerance absorbs nominal names: 813 is 13 away from 0.8mm. The bound is inclusive, so
      // 1550 still agrees with 1.6mm.
      EXPECT_NEAR(build.fThk, thickness.captured(1).toDouble() * 1000, 50) << cbd.toStdString();
    }
  }
  // Counts only what kListed spans, so this guards the table above against accidental edits.
  EXPECT_EQ(ids, 377);
  EXPECT_EQ(builds, 363);
  EXPECT_GE(regularRows, 244);  // the regular rows, their High-Tg and Mid-Tg variants aside
}

TEST(StdBuildups, LoadedRowsExtendTheCatalogue) {
  // Fields are separated by tabs: id, build, description. The middle line has none and is skipped
  // without ending the load, hence the count of 2. Both rows use 35 µm foils where the built-in
  // ones have 18, so a replaced row is easy to tell apart.
  QByteArray data("2004\t1000=P 35 x 35 P\t1.0mm 2oz\nnot a row\n2001\t1550=P 35 x 35 P\tHeavy\n");
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  EXPECT_EQ(LoadStdBuildups(buffer), 2);
  EXPECT_EQ(StdBuildupDescr(2004), "2004: 1.0mm 2oz");
  // Only 2004 was loaded, yet 2104 changes too: the variant derives its build and description from
  // the current base row.
  EXPECT_EQ(StdBuildupCBD(2104), R"(1000=P 35 x 35 P|["FR-4 High-Tg Low-CTEz^4101/129^170"])");
  EXPECT_EQ(StdBuildupDescr(2104), "2104: 1.0mm 2oz High-Tg");
  EXPECT_EQ(StdBuildupCBD(2001), "1550=P 35 x 35 P");
  // Without this the loaded rows would remain for later tests in the same process, and the 18 µm
  // build expected for 2104 in TextsOfIds would fail.
  ResetStdBuildups();
  EXPECT_EQ(StdBuildupCBD(2104), R"(1000=P 18 x 18 P|["FR-4 High-Tg Low-CTEz^4101/129^170"])");
  EXPECT_EQ(StdBuildupCBD(2001), "1550=P 18 x 18 P");
}

TEST(StdBuildups, NamesAndNominalThickness) {
  EXPECT_EQ(BuildupName(2021, 1600), "2021: Custom buildup");
  EXPECT_EQ(BuildupName(2034, 2000), "2034: 2.0mm 1oz");
  EXPECT_EQ(BuildupName(4101, 1600), "4101: 1.6mm 1oz High-Tg");
  // 1550 is still named 1.6mm, in line with 1.55 mm mapping to 1600 below.
  EXPECT_EQ(BuildupName(2201, 1550), "2201: 1.6mm 1oz Mid-Tg");
  EXPECT_EQ(BuildupName(6001, 1600), "6001: Standard 1.6mm 1oz");
  // Zero falls back to 1600. Edges matter: 0.55 still belongs to 500 while 0.551 goes to 600. A
  // value outside the bands is returned in µm unchanged, as 1.549 gives 1549 and 4.0 gives 4000.
  const struct {
    double mm;
    int32_t um;
  } cases[] = {{1.55, 1600}, {1.549, 1549}, {0.55, 500}, {0.551, 600},
               {0, 1600},    {3.275, 3200}, {0.25, 300}, {4.0, 4000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mm);
    EXPECT_EQ(NominalThickness(c.mm), c.um);
  }
}

TEST(StdBuildups, MixDataComesFromTheBackend) {
  // GetMixData takes no backend argument, so the fake must exist before the first call.
  FakeProductBackend backend;
  MemTable mix;
  mix.AddField(QStringLiteral("Frame"), FieldType::String);
  mix.Append();
  // The field is added as Frame, set as frame and read as FRAME, so name lookup has to ignore
  // case.
  mix.SetFieldValue(QStringLiteral("frame"), QStringLiteral("F1"));
  backend.mixes.insert(42, mix);
  MemTable got = GetMixData(42);
  // Stops the test here if the record is absent, because the lines below read from it.
  ASSERT_EQ(got.RecordCount(), 1);
  got.First();
  EXPECT_EQ(got.FieldByName(QStringLiteral("FRAME")).AsString(), "F1");
  // An id the backend does not hold gives an empty table, whereas a backend failure throws.
  EXPECT_TRUE(GetMixData(43).IsEmpty());
  backend.failWith = QStringLiteral("Call to GetEMSFDClientData not permitted in Offline mode");
  // Id 42 succeeded earlier, so the throw also shows that a previous result does not hide the
  // failure.
  EXPECT_THROW(GetMixData(42), Exception);
}

}  // namespace
