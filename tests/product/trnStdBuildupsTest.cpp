#include "product/trnStdBuildups.h"

#include "product/trnCompactBuild.h"

#include "FakeProductBackend.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

TEST(StdBuildups, IdForThicknessLayersAndTg) {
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
    SCOPED_TRACE(testing::Message() << c.thickness << " " << c.layers << " " << c.tg);
    EXPECT_EQ(StdBuildupID(c.thickness, c.layers, c.tg), c.id);
  }
}

TEST(StdBuildups, TextsOfIds) {
  EXPECT_EQ(StdBuildupDescr(1), "0001: Standard 1.6mm");
  EXPECT_EQ(StdBuildupDescr(4021), "4021: Custom buildup");
  EXPECT_EQ(StdBuildupDescr(1121), "1121: Custom buildup");
  EXPECT_EQ(StdBuildupDescr(2102), "");
  EXPECT_EQ(StdBuildupDescr(7), "");
  EXPECT_EQ(StdBuildupCBD(1018), "");
  EXPECT_EQ(StdBuildupDescr(1018), "1018: 2.4mm glassfiber");
  EXPECT_EQ(StdBuildupCBD(4021), "");
  EXPECT_EQ(StdBuildupCBD(18004),
            "2200=P 18 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 35 x 18 P");
  EXPECT_EQ(StdBuildupCBD(4201),
            R"(1600=P 18 x 35 x 35 x 18 P|["FR-4 Mid-Tg Low-CTEz^4101/124^150"])");
  EXPECT_EQ(StdBuildupCBD(4136),
            R"(1600=P 18 1x1080 35 1400 35 1x1080 18 P|["FR-4 High-Tg Low-CTEz^4101/129^170"])");
  EXPECT_EQ(StdBuildupDescr(30101), "30101: 3.2mm ½oz/1oz High-Tg");
  const TCompactBuild big(StdBuildupCBD(26101));
  EXPECT_EQ(big.fLay, 26);
  EXPECT_EQ(big.fThk, 2400);
  EXPECT_EQ(big.GetTg(), 170);
  // A variant whose base build is not published has no text until data supplies it.
  EXPECT_EQ(StdBuildupCBD(2104), "");
}

TEST(StdBuildups, LoadedRowsExtendTheCatalogue) {
  QByteArray data("2004\t1000=P 18 x 18 P\t1.0mm 1oz\nnot a row\n2001\t1550=P 35 x 35 P\tHeavy\n");
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  EXPECT_EQ(LoadStdBuildups(buffer), 2);
  EXPECT_EQ(StdBuildupDescr(2004), "2004: 1.0mm 1oz");
  EXPECT_EQ(StdBuildupCBD(2104), R"(1000=P 18 x 18 P|["FR-4 High-Tg Low-CTEz^4101/129^170"])");
  EXPECT_EQ(StdBuildupCBD(2001), "1550=P 35 x 35 P");
  ResetStdBuildups();
  EXPECT_EQ(StdBuildupCBD(2104), "");
  EXPECT_EQ(StdBuildupCBD(2001), "1550=P 18 x 18 P");
}

TEST(StdBuildups, NamesAndNominalThickness) {
  EXPECT_EQ(BuildupName(2021, 1600), "2021: Custom buildup");
  EXPECT_EQ(BuildupName(2034, 2000), "2034: 2.0mm 1oz");
  EXPECT_EQ(BuildupName(4101, 1600), "4101: 1.6mm 1oz High-Tg");
  EXPECT_EQ(BuildupName(2201, 1550), "2201: 1.6mm 1oz Mid-Tg");
  EXPECT_EQ(BuildupName(6001, 1600), "6001: Standard 1.6mm 1oz");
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
  FakeProductBackend backend;
  MemTable mix;
  mix.AddField(QStringLiteral("Frame"), FieldType::String);
  mix.Append();
  mix.SetFieldValue(QStringLiteral("frame"), QStringLiteral("F1"));
  backend.mixes.insert(42, mix);
  MemTable got = GetMixData(42);
  ASSERT_EQ(got.RecordCount(), 1);
  got.First();
  EXPECT_EQ(got.FieldByName(QStringLiteral("FRAME")).AsString(), "F1");
  EXPECT_TRUE(GetMixData(43).IsEmpty());
  backend.failWith = QStringLiteral("Call to GetEMSFDClientData not permitted in Offline mode");
  EXPECT_THROW(GetMixData(42), Exception);
}

}  // namespace
