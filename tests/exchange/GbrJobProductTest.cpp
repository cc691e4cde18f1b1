/*
 * Checks the way from a job back to a product: JSON texts are read into a TGbrJob, and GetProduct
 * or ApplyStackup turns it into product fields, a build-up text and notes. Applying a stack-up can
 * ask whether a standard build should be used instead, so each such call runs under a message
 * handler that answers: AlwaysNo where the question does not matter, ScriptedMessages where it is
 * what the test is about. One test swaps the shared table of standard builds and has to put it
 * back. Near the end, whole products go out through a written job and come back.
 */
#include "GbrJobTesting.h"
#include "board/QelData.h"
#include "exchange/GbrJob.h"
#include "geometry/QelLayers.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/ScriptedMessages.h"
#include "product/trnLaminates.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"

#include <gtest/gtest.h>

#include <QBuffer>

namespace {

// Answers every question with No and keeps the texts: for products whose build-up may or may not
// match a standard one.
class AlwaysNo {
public:
  AlwaysNo() {
    // The handler captures this, so the object has to stay where it was built for as long as the
    // handler is installed.
    fPrevious = setMessageHandler([this](const MessageRequest& r) {
      texts << r.text;
      return mrNo;
    });
  }
  // Putting the old handler back in the destructor also covers the case where GetProduct throws,
  // as it does for the oversized layer count.
  ~AlwaysNo() { setMessageHandler(std::move(fPrevious)); }
  QStringList texts;

private:
  MessageHandler fPrevious;
};

// The handler is installed only for the conversion, since reading the text is done before it. The
// product returned belongs to the caller and does not need the job any more.
std::unique_ptr<TtrnProduct> productOf(const QString& json) {
  TGbrJob job = readJob(json);
  AlwaysNo no;
  return job.GetProduct();
}

// What a job says and no product field can hold ends up in this text, one remark per line with CR
// LF between them. An empty text therefore proves that a value was fully taken over.
QString notes(const TtrnProduct& p) {
  return p.CmtPopup();
}

}  // namespace

// Each case reads one small job and tests the product with a function of its own. Class 2 with a
// plating of 0.025 becomes class 4, the reverse of what writing a job does. Values that cannot be
// used leave the product as it was: a class "A" keeps the default class, and a height of -1 keeps
// 100 while the valid width beside it is taken. A distance of 0.0004 mm is 0.4 µm, which rounds to
// 0 and so counts as not given.
TEST(GbrJobProduct, AppliesTheGeneralSpecs) {
  // clang-format off
  const struct { const char* name; const char* json; std::function<bool(const TtrnProduct&)> holds; } kCases[] = {
      {"ClassThree", R"({"GeneralSpecs": {"IPC-600-Class": "3"}})",
       [](const TtrnProduct& p) { return p.IPCClass() == 3; }},
      {"ClassTwoWithClassThreePlating", R"({"GeneralSpecs": {"IPC-600-Class": "2", "HolePlatingThickness": 0.025}})",
       [](const TtrnProduct& p) { return p.HolePlating() == 25 && p.IPCClass() == 4; }},
      {"ClassNotANumber", R"({"GeneralSpecs": {"IPC-600-Class": "A"}})",
       [](const TtrnProduct& p) { return p.IPCClass() == TtrnProduct(QStringLiteral("DEFAULT")).IPCClass(); }},
      {"SoftGoldIsAnotherFinish", R"({"GeneralSpecs": {"Finish": "Soft gold"}})",
       [](const TtrnProduct& p) { return p.FinishID() == 11 && notes(p) == "Surface finish: Soft gold"; }},
      {"HaslLeadFree", R"({"GeneralSpecs": {"Finish": "HASL lead-free"}})",
       [](const TtrnProduct& p) { return p.FinishID() == 6 && p.FinishName() == TtrnProduct::SpecCodeName(2, 6) && notes(p).isEmpty(); }},
      {"NotesInOrder", R"({"GeneralSpecs": {"Standard": "IPC-6013", "RoHS": true, "ITAR": true, "Notes": " x ", "UL_Logo": true,)"
                       R"( "Fabricator_Logo": true, "Fabricator_Datecode": true, "HeatSinkPaste": true}})",
       [](const TtrnProduct& p) { return notes(p) == "Additional standards: IPC-6013\r\nUL logo required\r\nFabrication logo required\r\n"
                                                      "Fabrication datecode required\r\nHas heat sink paste\r\nRoHS required\r\n"
                                                      "ITAR controlled\r\nAdd'l notes:  x"; }},
      {"EdgeFlags", R"({"GeneralSpecs": {"EdgePlating": true, "EdgeConnectorBevelled": true}})",
       [](const TtrnProduct& p) { return p.PlatedSlots() && p.Bevel() && notes(p).isEmpty(); }},
      {"NoEdgeFlags", R"({"GeneralSpecs": {"EdgePlating": false, "EdgeConnectorBevelled": false, "Notes": "y"}})",
       [](const TtrnProduct& p) { return !p.PlatedSlots() && !p.Bevel(); }},
      {"MetalBase", R"({"GeneralSpecs": {"IPC-2221-Type": 5}})",
       [](const TtrnProduct& p) { return p.ProdTypeID() == 13; }},
      {"SizesAndNames", R"({"GeneralSpecs": {"Owner": "ACME", "ProjectId": {"Name": "N", "Revision": "R"}, "Size": {"X": 12.5, "Y": -1}}})",
       [](const TtrnProduct& p) { return p.OwnerName() == "ACME" && p.Name() == "N" && p.Description() == "R" && p.SizeX() == 12.5f && p.SizeY() == 100; }},
      {"ElectricalTestOnlySwitchedOff", R"({"GeneralSpecs": {"ElectricalTest": false, "ViaProtection": ["Ib", "IIIa"], "HardGoldArea": 150}})",
       [](const TtrnProduct& p) { return !p.Eltest() && p.ViaFilling() == 3 && p.GoldAreaTop() == 1.5f; }},
      // distances that are no numbers, or round to nothing, leave the product's rules alone
      {"RulesNotGiven", R"({"DesignRules": [{"Layers": "Outer", "MinRing": "NaN", "MinLineWidth": "Infinity", "TrackToTrack": 0.0004, "MinClearanceToProfile": -1}]})",
       [](const TtrnProduct& p) { const TtrnProduct d(QStringLiteral("DEFAULT")); return p.RingO() == d.RingO() && p.TrackO() == d.TrackO() && p.ClearO() == d.ClearO() && p.MinHoleClear() == d.MinHoleClear(); }},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The product is a temporary that lives until the end of this statement, so the check may use
    // it by reference but must not keep it.
    EXPECT_TRUE(c.holds(*productOf(QString::fromUtf8(c.json))));
  }
  // A hostile layer count raises instead of building a build-up text of gigabytes.
  EXPECT_THROW(productOf(QStringLiteral(R"({"GeneralSpecs": {"LayerNumber": 2000000000}})")),
               EIntOverflow);
}

TEST(GbrJobProduct, MaskAndLegendColoursOfEachSide) {
  // The position relative to the copper decides the side. Legend and mask before the first copper
  // belong to the top, and those after the last one to the bottom, which is also where the only
  // peelable mask lands.
  const auto prod = productOf(QStringLiteral(
      R"({"MaterialStackup": [{"Type": "Legend", "Color": "R139G69B19"}, {"Type": "SolderMask", "Color": "blue,Matte"},)"
      R"( {"Type": "Copper"}, {"Type": "Legend", "Color": "Black"}, {"Type": "Dielectric"}, {"Type": "Copper"},)"
      R"( {"Type": "SolderMask"}, {"Type": "Legend"}, {"Type": "PeelableMask"}, {"Type": "Carbon"}]})"));
  // An RGB text is no colour with an ID of its own, so it becomes 10, "another colour", and the
  // text itself is kept in the notes.
  EXPECT_EQ(prod->LegendTopID(), 10);
  // "blue,Matte" is split at the comma: blue gives ID 4, and Matte goes to the notes as the
  // finish.
  EXPECT_EQ(prod->SolderTopID(), 4);
  EXPECT_EQ(prod->SolderTopName(), TtrnProduct::SpecCodeName(1, 4));
  EXPECT_EQ(prod->LegendBotID(), 5);  // the black legend below the first copper is no top legend
  // Neither the bottom mask nor the bottom legend names a colour. They get green (6) and white
  // (5).
  EXPECT_EQ(prod->SolderBotID(), 6);
  EXPECT_FALSE(prod->PeelOffTop());
  EXPECT_TRUE(prod->PeelOffBot());
  EXPECT_TRUE(prod->Carbon());
  EXPECT_EQ(notes(*prod), "Legend top color: R139G69B19\r\nSolder top finish: Matte");
}

TEST(GbrJobProduct, DesignRulesTightenedBySingleLayers) {
  const auto prod = productOf(QStringLiteral(
      R"({"GeneralSpecs": {"LayerNumber": 4}, "DesignRules": [)"
      R"({"Layers": "Outer", "TrackToTrack": 0.1, "MinLineWidth": 0.125, "MinRing": 0.15, "MinClearanceToProfile": 0.25},)"
      R"({"Layers": "L1", "TrackToTrack": 0.09, "PadToPad": 0.2},)"
      R"({"Layers": "Inner", "TrackToTrack": 0.1, "MinLineWidth": 0.1},)"
      R"({"Layers": "L2", "TrackToTrack": 0.075}]})"));
  // The smallest distance given wins: 0.1 for the outer layers and 0.09 for L1 make 90. The larger
  // pad distance of L1 does not loosen this, and the values L1 leaves out do not lower the track
  // of 125 or the ring of 150.
  EXPECT_EQ(prod->ClearO(), 90);
  EXPECT_EQ(prod->TrackO(), 125);
  EXPECT_EQ(prod->RingO(), 150);
  EXPECT_EQ(prod->ClearI(), 75);  // "L2" of a four-layer job is an inner layer only
  // L2 gives no line width, so the 0.1 of the inner rule stays.
  EXPECT_EQ(prod->TrackI(), 100);
  EXPECT_EQ(prod->MinHoleClear(), 250);

  // The job has rules for "Inner" and "Outer" but none for a single layer, so RulesFor has to fall
  // back from a layer number to its group.
  TGbrJob job = readJob(QStringLiteral(
      R"({"GeneralSpecs": {"LayerNumber": 4}, "DesignRules": [{"Layers": "Inner", "MinRing": 0.1}, {"Layers": "Outer", "MinRing": 0.2}]})"));
  // clang-format off
  const struct { const char* kind; bool exact; const char* layers; double ring; } kKinds[] = {
      {"1", false, "L1", 0.2}, {"2", false, "L2", 0.1}, {"4", false, "L4", 0.2}, {"5", false, "", 0},
      {"2", true, "", 0}, {"I", false, "Inner", 0.1}, {"O", false, "Outer", 0.2}, {"A", false, "LA", 0.2},
  };
  // clang-format on
  for (const auto& c : kKinds) {
    // In a job of four layers 1 and 4 are outer and 2 is inner; the result carries the name of the
    // layer asked for but the values of its group. Number 5 is beyond the board and gives an empty
    // rule. With exact set there is no fallback, so 2 gives an empty rule as well.
    SCOPED_TRACE(c.kind);
    const TGbrJobRules r = job.RulesFor(QString::fromLatin1(c.kind), c.exact);
    EXPECT_EQ(r.Layers, QString::fromLatin1(c.layers));
    EXPECT_EQ(r.MinRing, c.ring);
  }
  // A value as small as 0.00005 counts as not given, so the other one is returned. With 0 and
  // 0.0001 neither counts, and the result is 0.
  EXPECT_EQ(MinNonZero(0.00005f, 0.3f), 0.3f);
  EXPECT_EQ(MinNonZero(0.2f, 0.3f), 0.2f);
  EXPECT_EQ(MinNonZero(0, 0.0001f), 0);
}

TEST(GbrJobProduct, BuildUpsFromPlainAndDetailedStackups) {
  // The default material. A build made of it carries no material text at all, which is why most of
  // the expected build-ups end without one.
  const QString fr4 = StdMaterials[0];
  // clang-format off
  const struct { const char* name; const char* json; QString buildup; int32_t styleId; } kCases[] = {
      {"PlainFourLayers", R"({"GeneralSpecs": {"LayerNumber": 4, "BoardThickness": 1.6}})",
       "1600=P 18 x 35 x 35 x 18 P", StdBuildupID(1600, 4, 110)},
      {"PlainPolyimide", R"({"GeneralSpecs": {"LayerNumber": 4, "Substrates": ["Polyimide"]}})",
       "1600=P 18 x 35 x 35 x 18 P|[\"Polyimide\"]", 4021},
      {"PlainHighTg", R"({"GeneralSpecs": {"LayerNumber": 2, "BoardThickness": 0.8, "Material_Tg": 170}})",
       "800=P 18 x 18 P|" + StdMaterials[5], StdBuildupID(800, 2, 170)},
      {"PlainOneLayer", R"({"GeneralSpecs": {"LayerNumber": 1}})", "1600=x 35", StdBuildupID(1600, 1, 110)},
      {"PlainEntriesWithLayerNotes", R"({"GeneralSpecs": {"LayerNumber": 2}, "MaterialStackup": [{"Type": "Copper", "Notes": "Layer 1"}, {"Type": "Dielectric", "Material": "FR4"}, {"Type": "Copper"}]})",
       "1600=P 18 x 18 P", StdBuildupID(1600, 2, 110)},
      {"DetailedTwoLayers", R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 1.5}, {"Type": "Copper", "Thickness": 0.035}]})",
       "1570=P 18 1500 18 P ", 2021},
      {"AdjacentDielectricsMerge", R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.2}, {"Type": "Dielectric", "Thickness": 0.1}, {"Type": "Copper", "Thickness": 0.035}]})",
       "370=P 18 300 18 P ", 2021},
      // the first dielectric has a material of its own (not the prevailing one), the next another
      {"AdjacentMaterialsDiffer", R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.2, "Material": "Rogers 4350"}, {"Type": "Dielectric", "Thickness": 0.1, "Material": "Rogers 4003"}, {"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.1, "Material": "Isola"}, {"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.1, "Material": "Isola"}, {"Type": "Copper", "Thickness": 0.035}]})",
       "640=P 18 300}[\"Differing_adjacent_Dielectric_matls_-_see_GbrJob_file\"] 35 100 35 100 18 P |[\"Isola\"]", 4021},
      {"AdjacentMaterialAfterThePrevailing", R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.2, "Material": "Rogers 4350"}, {"Type": "Dielectric", "Thickness": 0.1, "Material": "Rogers 4003"}, {"Type": "Copper", "Thickness": 0.035}]})",
       "370=P 18 300}[\"Rogers_4003\"] 18 P |[\"Rogers 4350\"]", 2021},
      {"CopperWithoutThickness", R"({"GeneralSpecs": {"BoardThickness": 1.2}, "MaterialStackup": [{"Type": "Copper"}, {"Type": "Dielectric", "Thickness": 0.3}, {"Type": "Copper"}, {"Type": "Dielectric"}, {"Type": "Copper"}, {"Type": "Dielectric", "Thickness": 0.3}, {"Type": "Copper"}]})",
       "1200=P 18 300 35 460 35 300 18 P ", 4021},  // 1200 - 4 x 35 - 600 for the one without
      {"FreeDielectricShare", R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.5}, {"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric"}, {"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.5}, {"Type": "Copper", "Thickness": 0.035}], "GeneralSpecs": {"BoardThickness": 1.6}})",
       "1600=P 18 500 35 460 35 500 18 P ", 4021},
      {"SingleCopper", R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 1.5, "Material": "FR4", "Tg": 150}]})",
       "1535=1500 35 |" + StdMaterials[1], 1021},  // one layer: the copper goes below its dielectric
  };
  // clang-format on
  for (const auto& c : kCases) {
    // Plain jobs get a build made up from layer count and thickness, with 1600 µm when none is
    // given. Detailed ones are translated item by item. An outer copper of 35 µm is written as 18
    // plus plating P but counts in full in the total: 35 + 1500 + 35 = 1570. Neighbouring
    // dielectrics are added up, 200 + 100 = 300. The prevailing material stands once behind the
    // bar, and only a dielectric that differs from it has its own in braces.
    SCOPED_TRACE(c.name);
    TGbrJob job = readJob(QString::fromUtf8(c.json));
    TtrnProduct prod(QStringLiteral("DEFAULT"));
    // Declared after the job and the product, and needed before ApplyStackup, which may ask about
    // a standard build.
    AlwaysNo no;
    job.ApplyStackup(prod);
    // Build-ups translated from a detailed stack-up end their layer part with a blank, those made
    // up from plain specs do not. The comparison is exact, so the blank matters.
    EXPECT_EQ(prod.Buildup(), c.buildup);
    // A style ID of 1000 times the layer count plus 21 means a build-up of the job's own: 2021 for
    // two layers, 4021 for four. The others are found with StdBuildupID.
    EXPECT_EQ(prod.StyleID(), c.styleId);
    // ApplyStackup also brings the job's own layer count into line, so both agree even where the
    // job gave no count.
    EXPECT_EQ(prod.Build().fLay, job.Specs.Layers);
  }
  EXPECT_EQ(fr4, "[\"FR-4^4101/21^110\"]");
}

TEST(GbrJobProduct, DetailedStackupsChangeTheJob) {
  // The raw strings need the delimiter j because the note ends in a closing parenthesis followed
  // by a quote, which would end a string without one.
  TGbrJob job = readJob(QStringLiteral(
      R"j({"GeneralSpecs": {"LayerNumber": 8}, "MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, )j"
      R"j({"Type": "Dielectric", "Thickness": 1.5, "Notes": "Type: dielectric layer 1 (core)"}, {"Type": "Copper", "Thickness": 0.035}]})j"));
  TtrnProduct prod(QStringLiteral("DEFAULT"));
  AlwaysNo no;
  job.ApplyStackup(prod);
  // The job claims 8 layers but lists two coppers, and the detailed list wins.
  EXPECT_EQ(job.Specs.Layers, 2);
  // A note that merely repeats the type and number of the layer is cleared, so it does not pass
  // for a remark about the material.
  EXPECT_EQ(job.Matls[1].Cmt, "");
}

TEST(GbrJobProduct, OffersTheStandardBuildUpItAmountsTo) {
  // The product model takes a fixed build's thickness from its dielectrics: 1600 here.
  const QString json = QStringLiteral(
      R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 1.6}, {"Type": "Copper", "Thickness": 0.035}]})");
  // The same job is run with both answers: Yes must replace the build-up, and No must keep it.
  for (const int answer : {mrYes, mrNo}) {
    SCOPED_TRACE(answer);
    TGbrJob job = readJob(json);
    TtrnProduct prod(QStringLiteral("DEFAULT"));
    // Holds a single answer, so the test allows for one question and no more.
    ScriptedMessages messages{answer};
    job.ApplyStackup(prod);
    // The stack-up shown has no line for the blank that ends the build text.
    const TCompactBuild asked(QStringLiteral("1670=P 18 1600 18 P"));
    // The job's total is 35 + 1600 + 35 = 1670, yet the match is the standard build of 1600,
    // because only the dielectric counts here.
    const int32_t id = StdBuildupID(1600, 2, 110);
    // An ID ending in 021 would mean that there is no such standard build, and then there would be
    // nothing to offer.
    ASSERT_NE(id % 1000, 21);
    // This has to stop the test, as the next lines take the first text and the first request from
    // the lists.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts().first(), "Do you wish to use \r\n" + StdBuildupDescr(id) +
                                            "\r\nas the stackup?\r\nIt appears to be the same as "
                                            "the buildup specified in the GerberJob file: \r\n" +
                                            asked.StackupText());
    EXPECT_EQ(messages.requests().front().kind, MsgKind::Confirm);
    if (answer == mrYes) {
      // Yes takes ID, name and build text from the standard table together. If one of them stayed
      // behind, the product would describe two different builds.
      EXPECT_EQ(prod.StyleID(), id);
      EXPECT_EQ(prod.StyleName(), StdBuildupDescr(id));
      EXPECT_EQ(prod.Buildup(), StdBuildupCBD(id));
    } else {
      // After No the product has the build-up translated from the job, under the ID for a build of
      // its own.
      EXPECT_EQ(prod.StyleID(), 2021);
      EXPECT_EQ(prod.Buildup(), "1670=P 18 1600 18 P ");
    }
  }
}

// From three layers on, standard copper is 18 µm outside and 35 µm inside: such a multilayer is
// offered its standard build; one with heavier inner copper is kept as the job gives it, without
// a question.
TEST(GbrJobProduct, OffersAStandardMultilayerOnlyForStandardInnerCopper) {
  const int32_t id = StdBuildupID(1600, 4, 110);
  ASSERT_NE(id % 1000, 21);  // a standard 4-layer build of this thickness exists
  for (const char* inner : {"0.035", "0.07"}) {
    SCOPED_TRACE(inner);
    // Both inner coppers get the same thickness, since arg replaces every %1 in the text at once.
    TGbrJob job = readJob(
        QStringLiteral(R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 0.45},)"
                       R"( {"Type": "Copper", "Thickness": %1}, {"Type": "Dielectric", "Thickness": 0.6},)"
                       R"( {"Type": "Copper", "Thickness": %1}, {"Type": "Dielectric", "Thickness": 0.45},)"
                       R"( {"Type": "Copper", "Thickness": 0.035}]})")
            .arg(QLatin1String(inner)));
    const bool standard = QLatin1String(inner) == QLatin1String("0.035");
    TtrnProduct prod(QStringLiteral("DEFAULT"));
    // The heavier copper gets a script without answers, which makes any question fail the test.
    ScriptedMessages messages = standard ? ScriptedMessages{mrYes} : ScriptedMessages{};
    job.ApplyStackup(prod);
    EXPECT_EQ(messages.texts().size(), standard ? 1 : 0);
    // The thin inner copper ends with the standard ID because the answer is Yes; the heavy one
    // gets 4021 without having been asked.
    EXPECT_EQ(prod.StyleID(), standard ? id : 4021);
  }
}

TEST(GbrJobProduct, NeverOffersADescriptionOnlyBuild) {
  // The standard row this job amounts to holds a description only: offering it would empty the
  // product's build on Yes.
  const int32_t id = StdBuildupID(1600, 2, 110);
  // The field between the two tabs is the build text and is left empty here, so the row consists
  // of an ID and a description.
  QByteArray rows = QByteArray::number(id) + "\t\tStandard 1.6mm 1oz (35um)\n";
  QBuffer source(&rows);
  ASSERT_TRUE(source.open(QIODevice::ReadOnly));
  // Loading changes the table that all tests in this process share. The count of 1 shows that a
  // row without a build is accepted as such, so the missing question is not due to a rejected row.
  ASSERT_EQ(LoadStdBuildups(source), 1);
  TGbrJob job = readJob(QStringLiteral(
      R"({"MaterialStackup": [{"Type": "Copper", "Thickness": 0.035}, {"Type": "Dielectric", "Thickness": 1.6}, {"Type": "Copper", "Thickness": 0.035}]})"));
  TtrnProduct prod(QStringLiteral("DEFAULT"));
  ScriptedMessages messages;  // any question fails
  job.ApplyStackup(prod);
  // Done before the checks, so that the tests that follow find the usual table again whatever the
  // checks say.
  ResetStdBuildups();
  EXPECT_TRUE(messages.texts().isEmpty());
  // The job's own build-up is used, just as if the question had been answered with No.
  EXPECT_EQ(prod.Buildup(), "1670=P 18 1600 18 P ");
  EXPECT_EQ(prod.StyleID(), 2021);
}

TEST(GbrJobProduct, MaterialTexts) {
  // clang-format off
  const struct { const char* name; TGbrJobMatl m; const char* text; } kCases[] = {
      {"Empty", {}, ""},
      {"PlainFr4", {"Dielectric", 0.2, {}, {}, 0, 0, 0, 0, "FR4", {}, {}, {}}, "[\"FR-4^4101/21^110\"]"},
      {"Fr4MidTg", {"Dielectric", 0.2, {}, {}, 0, 0, 0, 150, "", {}, {}, {}}, "[\"FR-4 Mid-Tg^4101/24^150\"]"},
      {"Fr4HighTg", {"Dielectric", 0, {}, {}, 0, 0, 0, 170, "FR4", {}, {}, {}}, "[\"FR-4 High-Tg Low-CTEz CTI>=100^4101/129^170^N^^^100\"]"},
      {"Fr4VeryHighTg", {"Dielectric", 0, {}, {}, 0, 0, 0, 200, "", {}, {}, {}}, "[\"FR-4 Tg=200^^200\"]"},
      {"Fr4WithDk", {"Dielectric", 0, {}, {}, 4.25, 0.0155, 0, 0, "FR4", {}, {}, {}}, "[\"FR4^^N^^ Dk=4.25 Df=0.0155\"]"},
      {"HalogenFree", {"Dielectric", 0, {}, {}, 0, 0, 0, 180, "IT-158", {}, "halogen-free", {}}, "[\"IT-158^^180^Y^^halogen-free\"]"},
      {"Copper", {"Copper", 0.035, "", {}, 0, 0, 58.5, 0, "ED", {}, {}, {}}, "[\"Copper ED^^N^^ \u03c3=58.5 0.035mm\"]"},
      {"CoverLayHasNoColour", {"CoverLay", 0.025, "Yellow", {}, 0, 0, 0, 0, "PI", {}, {}, {}}, "[\"CoverLay PI\"]"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    // A text consists of parts divided by ^: name, IPC sheet, Tg, halogen-free mark, and a last
    // one for other values. FR4 known only by its Tg takes a standard text where one fits (0, 150,
    // 170), while 200 fits none and is spelled out. Once Dk or Df is given, the name stays plain
    // and the values go last. A halogen-free remark sets the mark to Y and is kept as well.
    // Thickness shows for copper but not for a dielectric.
    SCOPED_TRACE(c.name);
    // The sigma in the copper case takes more than one byte, so the expected text has to be read
    // as UTF-8.
    EXPECT_EQ(c.m.MaterialCBD(), QString::fromUtf8(c.text));
  }
  TGbrJob job;
  EXPECT_EQ(job.DefaultMaterial(), StdMaterials[0]);
  // The job is built up step by step from here, and each check relies on the values set before it.
  job.Specs.Tg = 150;
  EXPECT_EQ(job.DefaultMaterial(), StdMaterials[1]);
  // No standard material is used for 190, so the text is put together from the number.
  job.Specs.Tg = 190;
  EXPECT_EQ(job.DefaultMaterial(), "[\"FR-4 Tg=190^^190\"]");
  // A substrate name replaces FR-4, while the Tg of the job is still added to it.
  job.Specs.Matls = QStringList{"Isola 370HR"};
  EXPECT_EQ(job.DefaultMaterial(), "[\"Isola 370HR^^190\"]");
  // the dielectrics' most frequent material wins over the substrate list, letter case aside
  job.Matls = {{"Dielectric", 0.1, {}, {}, 0, 0, 0, 0, "PTFE", {}, {}, {}},
               {"Dielectric", 0.1, {}, {}, 0, 0, 0, 0, "Rogers", {}, {}, {}},
               {"dielectric", 0.1, {}, {}, 0, 0, 0, 0, "rogers", {}, {}, {}}};
  // Rogers occurs twice against one PTFE when case is ignored, both in the material and in the
  // type "dielectric". The first spelling is used, and the job's Tg of 190 is not added to a
  // material found this way.
  EXPECT_EQ(job.DefaultMaterial(), "[\"Rogers\"]");
}

TEST(GbrJobProduct, FileLinkingAndLayerCount) {
  // Pins the IDs that the expected linking text is derived from, so a change in the catalogue
  // shows up here first.
  const int32_t copper2 = TQelLayerID::GerberFileFunctionToID(QStringLiteral("Copper,L2,Inr"));
  ASSERT_EQ(copper2, 1282);
  ASSERT_EQ(TQelLayerID::GerberFileFunctionToID(QStringLiteral("Other,Tarnis_contour_file")), 256);
  const TGbrJob job = readJob(QStringLiteral(
      R"({"FilesAttributes": [{"Path": "out/in2.gbr", "FileFunction": "Copper,L2,Inr", "FilePolarity": "negative"},)"
      R"( {"Path": "C:\\cad\\edge.gbr", "FileFunction": "Other,Tarnis_contour_file"}, {"FileFunction": "Copper,L1,Top"},)"
      R"( {"Path": "dir/ ", "FileFunction": "Copper,L1,Top"}, {"Path": "notes .txt", "FileFunction": "Whatever"}],)"
      R"( "GeneralSpecs": {"LayerNumber": 6}, "MaterialStackup": [{"Type": "Copper"}, {"Type": "copper"}]})"));
  // A negative layer has 256 added, so L2 is 1282 + 256 = 1538. The contour function gives 256 but
  // is linked as 260, the board outline. Folders are cut off at either kind of slash, and an
  // unknown function gets 0. The entry without a path and the one whose file name is blank are
  // left out.
  EXPECT_EQ(job.ExtractFileLinking(), "1538=in2.gbr\r\n260=edge.gbr\r\n0=notes .txt\r\n");
  // The LayerNumber of 6 plays no part in this count.
  EXPECT_EQ(job.ExtractLayers(), 1);  // only the exact "Copper" counts
  EXPECT_EQ(TGbrJob().ExtractLayers(), 0);
  EXPECT_EQ(TGbrJob().ExtractFileLinking(), "");
}

// Product -> job -> product gives back what the job carries.
TEST(GbrJobProduct, ProductsComeBackThroughTheirJobs) {
  FixedClock clock;
  TQelBoard board(true);
  // Gives n coppers: the loop runs from 2 to n - 1 and adds the inner ones, so 4 becomes "1600=P
  // 18 x 35 x 35 x 18 P".
  auto cuLayers = [](int n) {
    QString b = QStringLiteral("1600=P 18");
    for (int i = 2; i < n; ++i) b += QStringLiteral(" x 35");
    return b + QStringLiteral(" x 18 P");
  };
  // clang-format off
  const struct { const char* name; int layers; QString build; int legend, mask, finish; int typeOf; } kProducts[] = {
      {"Two",      2,  "1550=P 18 x 18 P",           3, 4, 2,  1},
      {"Four",     4,  cuLayers(4),                  5, 6, 3,  1},
      {"Six",      6,  cuLayers(6),                  7, 8, 4,  1},
      {"Twelve",   12, cuLayers(12),                 13, 16, 5, 1},
      {"Flex",     2,  "200=P 18-f x-f 18-f P",      8, 7, 6,  1},
      {"MetalBase",1,  "1600=35 x 1500-t",           5, 3, 8,  1},
      {"HardGold", 2,  "1550=P 18 x 18 P",           4, 5, 9,  1},
      {"SnPb",     2,  "1550=P 18 x 18 P",           6, 6, 10, 1},
      {"Enepig",   2,  "1550=P 18 x 18 P",           5, 6, 12, 1},
  };
  // clang-format on
  std::vector<QByteArray> written;
  for (const auto& c : kProducts) {
    SCOPED_TRACE(c.name);
    // A new product for each case, so that no value can come from the one before.
    TtrnProduct prod(QStringLiteral("DEFAULT"));
    prod.SetLayers(c.layers);
    prod.SetBuildup(c.build);
    prod.SetLegendTopID(c.legend);
    prod.SetLegendBotID(c.legend);
    prod.SetSolderTopID(c.mask);
    prod.SetSolderBotID(c.mask);
    prod.SetFinishID(c.finish);
    prod.SetIPCClass(3);
    // Differs from the 25 that class 3 would give by itself, so the check further down proves that
    // the value travelled through the job.
    prod.SetHolePlating(30);
    prod.SetViaFilling(3);
    prod.SetClearO(110);
    prod.SetTrackO(120);
    prod.SetRingO(130);
    prod.SetClearI(90);
    prod.SetTrackI(95);
    prod.SetRingI(100);
    prod.SetMinHoleClear(300);
    // Sizes like 123.4f have no exact binary value. They come back equal only if the written
    // number is rounded finely enough to give the same float again.
    prod.SetSizeX(123.4f);
    prod.SetSizeY(56.7f);
    prod.SetImpCtl(true);
    const TGbrJob job = TGbrJob::Create(prod, *board.Step(), QString());
    const QByteArray bytes = job.ToStream()->data();
    written.push_back(bytes);
    TGbrJob back = readJob(QString::fromUtf8(bytes));
    // With No as the answer the product keeps the build-up of the job, not a standard one that
    // resembles it.
    AlwaysNo no;
    const auto again = back.GetProduct();
    EXPECT_EQ(again->Layers(), c.layers);
    EXPECT_EQ(again->SizeX(), 123.4f);
    EXPECT_EQ(again->SizeY(), 56.7f);
    EXPECT_EQ(again->IPCClass(), 3);
    EXPECT_EQ(again->HolePlating(), 30);
    EXPECT_EQ(again->ViaFilling(), 3);
    EXPECT_TRUE(again->ImpCtl());
    EXPECT_EQ(again->ClearO(), 110);
    EXPECT_EQ(again->TrackO(), 120);
    EXPECT_EQ(again->RingO(), 130);
    EXPECT_EQ(again->MinHoleClear(), 300);
    // Boards of one or two layers write no inner rules, so there is nothing to compare for them.
    if (c.layers > 2) {
      EXPECT_EQ(again->ClearI(), 90);
      EXPECT_EQ(again->TrackI(), 95);
      EXPECT_EQ(again->RingI(), 100);
    }
    // The Twelve case has legend 13 and mask 16, which come back as 3 and 6.
    EXPECT_EQ(again->LegendTopID(), c.legend % 10);  // hi-res colour ids name the plain colour
    EXPECT_EQ(again->LegendBotID(), c.legend % 10);
    EXPECT_EQ(again->SolderTopID(), c.mask % 10);
    EXPECT_EQ(again->SolderBotID(), c.mask % 10);
    // Finish 7 is not among the products above, because it would come back as 11.
    EXPECT_EQ(again->FinishID(), c.finish);
    EXPECT_EQ(again->Build().fLay, c.layers);
  }
  // Done once after the loop, with the files of all the products together.
  EXPECT_EQ(peersRejected(written), QString());
}

TEST(GbrJobProduct, EveryColourAndFinishIdThroughTheTables) {
  // The range goes beyond both ends and covers the hi-res IDs from 10 on, which share their last
  // digit with the plain colours.
  for (int32_t id = -1; id < 20; ++id) {
    const QString name = ColorIDToName(id);
    // IDs ending in 0, 1 or 2 have no colour name, in the hi-res range as well: 10, 11 and 12 give
    // an empty text like 0, 1 and 2.
    if (id < 0 || id % 10 < 3) {
      EXPECT_EQ(name, "") << id;
      continue;
    }
    // The name is turned back into the plain ID, so 13 comes back as 3. Both 9 and 19 become 10.
    EXPECT_EQ(TGbrJob::ColorNameToID(name), id % 10 == 9 ? 10 : id % 10)
        << id;  // brown is "another colour"
  }
  for (int32_t id = 0; id < 14; ++id) {
    const QString name = FinishIDToName(id);
    // Only 2 to 12 are finishes with a name; 0, 1 and 13 check the edges.
    if (id < 2 || id > 12) {
      EXPECT_EQ(name, "") << id;
      continue;
    }
    // Soft gold has no word of its own on the way back: it arrives as another finish with a note.
    EXPECT_EQ(TGbrJob::FinishNameToID(name), id == 7 ? 11 : id) << id;
  }
  // The lower-case spelling finds its ID too, so files from other programs need not match the
  // letter case.
  EXPECT_EQ(TGbrJob::FinishNameToID(QStringLiteral("hal snpb")), 10);
  // A colour that is not in the table is not refused but becomes 10, "another colour".
  EXPECT_EQ(TGbrJob::ColorNameToID(QStringLiteral("purple")), 10);
}
