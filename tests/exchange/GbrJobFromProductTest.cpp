/*
 * Builds small products and boards in memory, lets TGbrJob::Create combine each pair and checks
 * the fields of the resulting job. The product's build-up text and colour IDs decide the stack-up,
 * and its distances the design rules. The layers in the board's step give the file entries and the
 * UL mark, so tests that look at neither pass a board without layers. Where a product is changed
 * after a job was made from it, Create has to be called again to see the change.
 */
#include "GbrJobTesting.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "exchange/GbrJob.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

namespace {

// The product number becomes the start of the file names in the job, so the tests that compare
// paths rely on P40211 or set another one.
std::unique_ptr<TtrnProduct> boardProduct(int32_t layers, const QString& buildup) {
  auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  prod->SetLayers(layers);
  prod->SetBuildup(buildup);
  prod->SetProdNr(QStringLiteral("P40211"));
  return prod;
}

// A board whose step holds layers of these IDs, named where a name is given.
std::unique_ptr<TQelBoard> boardWith(const std::vector<std::pair<int32_t, QString>>& layers) {
  auto board = std::make_unique<TQelBoard>(true);
  for (const auto& [id, name] : layers) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    layer->SetName(name);
    // Layers are added in the order given, and the file entries are expected in that same order,
    // not sorted by ID.
    board->Step()->FLayers.Add(std::move(layer));
  }
  return board;
}

// The stack-up as "Type Color matl=... tg=... (note) thickness" lines.
QStringList stackup(const TGbrJob& job) {
  // Parts that are empty or zero are left out, so an expected line also proves what is not set.
  // Numbers appear with six significant digits, which hides the noise of floating point: a copper
  // of 18 µm reads "Copper 0.018".
  QStringList lines;
  for (const TGbrJobMatl& m : job.Matls) {
    QString line = m.Style;
    if (!m.Color.isEmpty()) line += ' ' + m.Color;
    if (!m.Matl.isEmpty()) line += " matl=" + m.Matl;
    if (m.Tg > 0) line += " tg=" + QString::number(m.Tg);
    if (!m.Cmt.isEmpty()) line += " (" + m.Cmt + ')';
    if (m.Thick > 0) line += ' ' + QString::number(m.Thick);
    lines << line;
  }
  return lines;
}

}  // namespace

TEST(GbrJobFromProduct, GeneralSpecsFollowTheProduct) {
  FixedClock clock;
  auto board = boardWith({{1280, {}}});
  auto prod = boardProduct(2, QStringLiteral("1550=P 18 x 18 P"));
  prod->SetOwnerName(QStringLiteral("ACME"));
  prod->SetName(QStringLiteral("Motor controller"));
  prod->SetDescription(QStringLiteral("rev B"));
  prod->SetSizeX(100.1f);
  prod->SetSizeTolP(0.2f);
  // The gold areas of both sides are added up and written as hundredths: 1.5 + 0.1 = 1.6 gives the
  // 160 below.
  prod->SetGoldAreaTop(1.5f);
  prod->SetGoldAreaBot(0.1f);
  prod->SetFinishID(12);
  prod->SetEltest(false);
  prod->SetBevel(true);
  const TGbrJob job = TGbrJob::Create(*prod, *board->Step(), QString());
  EXPECT_EQ(job.Hdr.Sw.Vendor, "Tarnis Software");
  EXPECT_EQ(job.Hdr.TimeStamp, FixedClock::kStamp);
  const TGbrJobSpec& s = job.Specs;
  EXPECT_EQ(s.Part, "Single");
  EXPECT_EQ(s.Owner, "ACME");
  EXPECT_EQ(s.ID.Name, "Motor controller");
  EXPECT_EQ(s.ID.Rev, "rev B");
  EXPECT_EQ(s.Size.X, double(100.1f));  // widened, and rounded only when written
  EXPECT_EQ(s.Size.TolP, double(0.2f));
  // The thickness is the number in front of the equals sign of the build-up, 1550 µm.
  EXPECT_EQ(s.Thick, 1.55);
  EXPECT_EQ(s.HardGold, 160);
  EXPECT_EQ(s.Finish, "ENEPIG");
  EXPECT_FALSE(s.ElTest);
  EXPECT_TRUE(s.EdgeBevel);
  EXPECT_EQ(s.Vias, QStringList{"None"});
  EXPECT_FALSE(s.ULLogo);
  const QString text = job.WriteJSON();
  // As a double, 100.1f is 100.09999847..., so this fails if the writer prints the widened value
  // without rounding it.
  EXPECT_TRUE(text.contains("\"X\": 100.1,")) << text.toStdString();
  EXPECT_TRUE(text.contains("\"ViaProtection\": [\r\n            \"None\"\r\n        ]"));

  // clang-format off
  const struct { int ipc; int plating; double written; const char* ipc600; } kPlating[] = {
      {2, 0, 0.02, "2"}, {3, 0, 0.025, "3"}, {4, 0, 0.025, "2"}, {1, 35, 0.035, "1"}, {0, 0, 0.02, ""},
  };
  // clang-format on
  for (const auto& c : kPlating) {
    // A plating set on the product wins, as 35 gives 0.035. With 0 the class decides: 0.025 for
    // classes 3 and 4, otherwise 0.02. Class 4 is class 2 with the plating of class 3, so it is
    // written as class "2" with 0.025, and class 0 writes no class at all.
    SCOPED_TRACE(c.ipc);
    prod->SetIPCClass(c.ipc);
    prod->SetHolePlating(c.plating);
    const TGbrJob j = TGbrJob::Create(*prod, *board->Step(), QString());
    EXPECT_EQ(j.Specs.Plating, c.written);
    EXPECT_EQ(j.Specs.IPC600, c.ipc600);
  }
}

// The mark is the contour's: a UL code (40 to 43) among the board-outline layer's tools. A frame
// drawn on the legend alone is no mark.
TEST(GbrJobFromProduct, ULMarkComesFromTheContourCodes) {
  auto prod = boardProduct(2, QStringLiteral("1550=P 18 x 18 P"));
  auto board = boardWith({{1280, {}}});
  auto legend = std::make_unique<TQelLayerItem>(769);
  TQelShape* pen = legend->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  TQelSetItem* set = legend->GetOrCreateSet(QStringLiteral("BV/UL"));
  const std::vector<TQelPoint> square{{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}};
  for (size_t i = 0; i + 1 < square.size(); ++i)
    set->AddFeature(std::make_unique<TQelFeLine>(square[i], square[i + 1], pen));
  board->Step()->FLayers.Add(std::move(legend));
  // The step has no layer 260 yet. The set's name BV/UL and its closed frame on layer 769 must not
  // count.
  EXPECT_FALSE(TGbrJob::Create(*prod, *board->Step(), QString()).Specs.ULLogo);

  auto outline = std::make_unique<TQelLayerItem>(260);
  TQelShape* ul = outline->FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  // No feature is drawn with this shape. Its tag among the layer's shapes is enough, and 42 lies
  // inside the range of 40 to 43.
  ul->SetTag(42);
  board->Step()->FLayers.Add(std::move(outline));
  EXPECT_TRUE(TGbrJob::Create(*prod, *board->Step(), QString()).Specs.ULLogo);
}

TEST(GbrJobFromProduct, DesignRulesOuterAndInner) {
  auto board = boardWith({});
  auto prod = boardProduct(2, QStringLiteral("1550=P 18 x 18 P"));
  prod->SetClearO(100);
  prod->SetTrackO(125);
  prod->SetRingO(150);
  prod->SetMinHoleClear(300);
  prod->SetClearI(90);
  prod->SetTrackI(95);
  prod->SetRingI(110);
  TGbrJob job = TGbrJob::Create(*prod, *board->Step(), QString());
  ASSERT_EQ(job.Rules.size(), 1u);
  // The product holds distances in whole µm and the job in mm: 100, 125, 150 and 300 become 0.1,
  // 0.125, 0.15 and 0.3. The inner values are set as well, but a board of two layers gets no rule
  // for them.
  const TGbrJobRules outer{"Outer", 0, 0, 0, 0.1, 0, 0, 0.125, 0.15, 0.3, {}};
  EXPECT_EQ(job.Rules[0], outer);
  // Four layers add an entry for the inner ones behind the unchanged outer one. The hole clearance
  // of 300 stays with the outer rule, so its place in the inner one is 0.
  prod->SetLayers(4);
  job = TGbrJob::Create(*prod, *board->Step(), QString());
  ASSERT_EQ(job.Rules.size(), 2u);
  EXPECT_EQ(job.Rules[0], outer);
  const TGbrJobRules inner{"Inner", 0, 0, 0, 0.09, 0, 0, 0.095, 0.11, 0, {}};
  EXPECT_EQ(job.Rules[1], inner);
}

TEST(GbrJobFromProduct, StackupFollowsTheMainBuildUp) {
  // clang-format off
  const struct {
    // The build text is read from top to bottom. In "1550=P 18 x 18 P" each 18 becomes a copper of
    // 0.018 and x a dielectric, which is FR4 with Tg 110 unless it names a material; P leaves no
    // line. The four numbers are colour IDs that add legend and mask around these items, 0 meaning
    // none. A material in brackets splits at ^ into name, IPC sheet and Tg, so
    // "Polyimide^4204/11^250" yields tg=250 and the note "IPC-4204/11, Tg>250".
    const char* name; const char* build; int legendTop, maskTop, maskBot, legendBot;
    QStringList expected;
  } kCases[] = {
      {"TwoLayers", "1550=P 18 x 18 P", 5, 6, 4, 9,
       {"Legend White", "SolderMask Green", "Copper 0.018", "Dielectric matl=FR4 tg=110", "Copper 0.018",
        "SolderMask Blue", "Legend R139G69B19 (Color Brown)"}},
      {"NoLegendAtTwoOrLess", "1550=P 18 x 18 P", 2, 6, 6, 0,
       {"SolderMask Green", "Copper 0.018", "Dielectric matl=FR4 tg=110", "Copper 0.018", "SolderMask Green"}},
      // a mask item above the first copper takes the top colour; none is added on top
      {"MaskItemOnTop", "1550=SM P 18 x 18 P", 0, 8, 6, 0,
       {"SolderMask Red", "Copper 0.018", "Dielectric matl=FR4 tg=110", "Copper 0.018", "SolderMask Green"}},
      // without copper or dielectric the top mask is never added; the bottom one still is
      {"NoBoardItems", "1500=1500-t", 0, 6, 7, 0, {"Thermal metal matl=Thermal dielectric 1.5", "SolderMask Yellow"}},
      {"AluminumIsAl", "1500=1500-t}[\"Aluminum_5052\"]", 0, 0, 0, 0, {"Thermal metal matl=Al 1.5"}},
      // a dielectric's own material: its Tg, its class of material, and its details as the note
      {"Polyimide", "200=18 x}[\"Polyimide^4204/11^250\"] 18", 0, 0, 0, 0,
       {"Copper 0.018", "Dielectric matl=Polyimide tg=250 (IPC-4204/11, Tg>250)", "Copper 0.018"}},
      {"HighTg", "1550=18 x}[\"FR-4_High-Tg^4101/129^170\"] 18", 0, 0, 0, 0,
       {"Copper 0.018", "Dielectric matl=FR4 tg=170 (IPC-4101/129, Tg>170)", "Copper 0.018"}},
      {"Ceramic", "1550=18 x}[\"Ceramic_filled^4103/10^280\"] 18", 0, 0, 0, 0,
       {"Copper 0.018", "Dielectric matl=Ceramic tg=280 (IPC-4103/10, Tg>280)", "Copper 0.018"}},
  };
  // clang-format on
  auto board = boardWith({});
  // One board without layers serves all cases, since the stack-up comes from the product alone.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    auto prod = boardProduct(2, QString::fromLatin1(c.build));
    prod->SetLegendTopID(c.legendTop);
    prod->SetSolderTopID(c.maskTop);
    prod->SetSolderBotID(c.maskBot);
    prod->SetLegendBotID(c.legendBot);
    EXPECT_EQ(stackup(TGbrJob::Create(*prod, *board->Step(), QString())), c.expected);
  }
}

// The job calls the board halogen-free when every dielectric of its build-up is.
TEST(GbrJobFromProduct, HalogenFreeWhenEveryDielectricIs) {
  auto board = boardWith({});
  // The fourth part of a material, after the third ^, is the halogen-free mark. In the second
  // build the bare x has no material and so no mark, which is enough to turn the answer to false,
  // as it does in the third.
  const struct { const char* build; bool halFree; } kCases[] = {
      {"1550=18 x}[\"Green_core^4101/128^150^Y\"] 18", true},
      {"1550=18 x}[\"Green_core^4101/128^150^Y\"] 18 x 18", false},
      {"1550=P 18 x 18 P", false},
  };
  for (const auto& c : kCases) {
    auto prod = boardProduct(2, QString::fromLatin1(c.build));
    EXPECT_EQ(TGbrJob::Create(*prod, *board->Step(), QString()).Specs.HalFree, c.halFree) << c.build;
  }
}

TEST(GbrJobFromProduct, FlexOptionsStandAroundTheFlexibleItems) {
  auto board = boardWith({});
  // The ending -f marks an item as flexible. Here copper, dielectric and copper are flexible,
  // while the plating and the mask behind them are rigid.
  auto prod = boardProduct(2, QStringLiteral("200=P 18-f x-f 18-f P SM"));
  prod->SetLegendTopID(0);
  prod->SetLegendBotID(0);
  prod->SetSolderTopID(0);
  prod->SetSolderBotID(6);
  prod->SetPeelOffTop(true);
  prod->SetPeelOffBot(true);
  prod->SetStiffenerTop(true);
  prod->SetStiffenerBot(true);
  // Cover layers have a colour numbering of their own: 4 is black here, although the same ID makes
  // a solder mask blue.
  prod->SetCoverLayerTop(4);
  prod->SetCoverLayerBot(5);
  const QStringList lines = stackup(TGbrJob::Create(*prod, *board->Step(), QString()));
  // The top options go in front of the first flexible item, the bottom ones behind the first
  // rigid item after them: here the mask, which also keeps a bottom mask from being added.
  ASSERT_EQ(lines.size(), 10) << lines.join(" | ").toStdString();
  EXPECT_EQ(lines.mid(0, 4),
            (QStringList{"PeelableMask", "Stiffener", "CoverLay Black", "Copper 0.018"}));
  EXPECT_TRUE(lines[4].startsWith("Dielectric"));
  // The bottom options come in the reverse order of the top ones, so the peelable mask is
  // outermost on both sides.
  EXPECT_EQ(lines.mid(5), (QStringList{"Copper 0.018", "SolderMask Green", "CoverLay White",
                                       "Stiffener", "PeelableMask"}));
}

TEST(GbrJobFromProduct, FileEntriesNameEveryLayer) {
  auto prod = boardProduct(4, QStringLiteral("1600=P 18 x 35 x 35 x 18 P"));
  // The file names use only the bare name within the product number: folder and ending are
  // dropped, which leaves 12345.
  prod->SetProdNr(QStringLiteral("orders/12345.A"));
  auto board = boardWith({{1280, {}},
                          {1282, {}},
                          {1538, {}},
                          {1281, {}},
                          {768, {}},
                          {1024, {}},
                          {256, {}},
                          {1290, QStringLiteral("named inner.gbr")}});
  // The linking text holds one "layer ID=file name" per line. Layer 768 takes its path from it,
  // while 99 is not on the board and must not add an entry.
  TGbrJob job = TGbrJob::Create(*prod, *board->Step(), QStringLiteral("768=mask-top.gbr\r\n99=x"));
  QStringList files;
  for (const TGbrJobFile& f : job.Files) files << f.Path + " | " + f.FileFunc + " | " + f.Polarity;
  const TQelLayerID named(1290);
  // The layer count handed to GerberFileFunction is 5, not the product's 4: the board has five
  // copper layers, namely 1280, 1282, 1538, 1281 and 1290. Layer 1538 is 1282 + 256, the same
  // inner layer as a negative. Whether 1290 keeps its name depends on its style, so the expected
  // path asks the catalogue too.
  EXPECT_EQ(files,
            (QStringList{
                "12345" + TQelLayerID(1280).FileSuffix(false) + " | " +
                    TQelLayerID(1280).GerberFileFunction(5, true) + " | Positive",
                "12345" + TQelLayerID(1282).FileSuffix(false) + " | " +
                    TQelLayerID(1282).GerberFileFunction(5, true) + " | Positive",
                "12345" + TQelLayerID(1538).FileSuffix(false) + " | " +
                    TQelLayerID(1538).GerberFileFunction(5, true) + " | Negative",
                "12345" + TQelLayerID(1281).FileSuffix(false) + " | " +
                    TQelLayerID(1281).GerberFileFunction(5, true) + " | Positive",
                "mask-top.gbr | " + TQelLayerID(768).GerberFileFunction(5, true) + " | Negative",
                "12345" + TQelLayerID(1024).FileSuffix(false) + " | " +
                    TQelLayerID(1024).GerberFileFunction(5, true) + " | Negative",
                "12345" + TQelLayerID(256).FileSuffix(false) + " | " +
                    TQelLayerID(256).GerberFileFunction(5, true) + " | Positive",
                (named.LayerStyle() == lyInternal ? QStringLiteral("named inner.gbr")
                                                  : "12345" + named.FileSuffix(false)) +
                    " | " + named.GerberFileFunction(5, true) + " | Positive",
            }));
  EXPECT_TRUE(files.first().startsWith("12345-"));  // the suffix is the export's, not empty

  prod->SetProdNr(QString());
  // Without a product number the product's name takes its place, with the blanks around it
  // removed.
  prod->SetName(QStringLiteral(" Sensor "));
  job = TGbrJob::Create(*prod, *board->Step(), QString());
  EXPECT_TRUE(job.Files[0].Path.startsWith("Sensor-")) << job.Files[0].Path.toStdString();

  // Beyond 10 copper layers the inner layers are numbered with two digits.
  std::vector<std::pair<int32_t, QString>> twelve;
  // IDs 1280 to 1291 make twelve copper layers, which is above the limit of 10.
  for (int32_t id = 1280; id < 1292; ++id) twelve.push_back({id, {}});
  board = boardWith(twelve);
  job = TGbrJob::Create(*prod, *board->Step(), QString());
  ASSERT_EQ(job.Files.size(), 12u);
  EXPECT_EQ(job.Files[2].Path, "Sensor" + TQelLayerID(1282).FileSuffix(true));
  // Guards the check before it, which would prove nothing if both forms of the suffix were the
  // same.
  EXPECT_NE(TQelLayerID(1282).FileSuffix(true), TQelLayerID(1282).FileSuffix(false));
}

TEST(GbrJobFromProduct, InternalLayersKeepTheirNames) {
  // Find an ID of the internal style in the catalogue rather than assume one.
  int32_t internal = 0;
  // The loop ends at the first hit, because its condition also tests that nothing has been found
  // yet.
  for (int32_t id = 1; id < 6000 && !internal; ++id)
    if (TQelLayerID(id).LayerStyle() == lyInternal) internal = id;
  ASSERT_NE(internal, 0);
  auto prod = boardProduct(2, QStringLiteral("1550=P 18 x 18 P"));
  // The same ID is used twice, with and without a name. Only a layer that has a name can keep it;
  // the other falls back to the product number and the suffix, like a layer of any other style.
  auto board =
      boardWith({{internal, QStringLiteral("impedance coupon.gbr")}, {internal, QString()}});
  const TGbrJob job = TGbrJob::Create(*prod, *board->Step(), QString());
  EXPECT_EQ(job.Files[0].Path, "impedance coupon.gbr");
  EXPECT_EQ(job.Files[1].Path, "P40211" + TQelLayerID(internal).FileSuffix(false));
}
