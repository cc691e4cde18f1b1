/*
 * Exercises the checks a board goes through before publishing: the general run, the layer spans,
 * the minimum values, and the estimate that fills in values left unset. Each test sets up a
 * product and the import facts, which hold the linked layers, files, drills and callbacks, then
 * calls one check and compares its result with the messages shown. ScriptedMessages stands in for
 * the user: it is given the answers beforehand and records texts and requests. It must therefore
 * exist before the check is called. Some checks also write to the product, so most cases start
 * from a fresh one.
 */
#include "camimport/ImportChecks.h"

#include "camimport/ImportODB.h"
#include "geometry/QelLayers.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QScopeGuard>

#include <functional>

namespace {

// The thickness and the width are in micrometres, while the message gives millimetres: 95 appears
// as 0.095. An empty string means the width is acceptable, so callers can use the result both as
// verdict and as text.
TEST(MinTrackMessage, BandsAtTheirEdges) {
  struct Row {
    int32_t cu, below, allowed;
    const char* text;
  };
  // Rows come in pairs around each band edge. Copper of 45 still needs only 95, and 46 already
  // needs 120; above 165 there is a single band, so 166 and 400 both need 395.
  const Row rows[] = {{20, 69, 70, "0.070"},    {21, 94, 95, "0.095"},    {45, 94, 95, "0.095"},
                      {46, 119, 120, "0.120"},  {65, 119, 120, "0.120"},  {66, 144, 145, "0.145"},
                      {90, 144, 145, "0.145"},  {91, 194, 195, "0.195"},  {130, 194, 195, "0.195"},
                      {131, 294, 295, "0.295"}, {165, 294, 295, "0.295"}, {166, 394, 395, "0.395"},
                      {400, 394, 395, "0.395"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.cu);
    // The minimum itself is allowed; only a value below it, here by one micrometre, gives a
    // message.
    EXPECT_EQ(MinTrackMessage(r.cu, r.allowed, true), QString());
    const QString m = MinTrackMessage(r.cu, r.below, true);
    EXPECT_TRUE(m.contains(QStringLiteral(" mm is ") + QString::fromLatin1(r.text) + QStringLiteral("mm.")))
        << m.toStdString();
  }
  // The last argument chooses the wording, outer or inner layer. Copper of 35 falls in the band
  // from 21 to 45, so the minimum is 95 and a width of 90 is refused.
  EXPECT_EQ(MinTrackMessage(35, 90, false),
            QStringLiteral("The minimum allowed track width or clearance for a stackup with an inner "
                           "layer copper thickness of 0.035 mm is 0.095mm.\r\nYou should select a "
                           "stackup with thinner copper or increase the minimum track width or "
                           "clearance in your design."));
}

// A two-layer rigid board that passes every check before publishing.
struct PassingBoard {
  // The tests change one thing on this board, so a message can be put down to that change. A new
  // check that this board fails would break many cases at once.
  PassingBoard() {
    prod.SetName(QStringLiteral("Board"));
    prod.SetHolesPT(10);
    prod.SetSolderTopID(26);
    prod.SetSolderBotID(36);
    facts.CopperLayers = 2;
    // 1280 and 1281 are the two copper layers, 768 and 1024 the top and bottom solder masks.
    // Removing either mask from the set brings up a question.
    facts.Linked = {1280, 1281, 768, 1024};
    facts.FileLayers = {1280, 1281, 768, 1024};
    facts.ValidContour = true;
    // The edited name is held apart from the product's own name, and the two are checked for
    // different things: this one for being blank, the product's for quotation characters.
    facts.NameEdit = QStringLiteral("Board");
  }
  TtrnProduct prod;
  TImportFacts facts;
};

TEST(CheckBeforePublish, RouteWidthColoursAndQuotes) {
  {
    PassingBoard b;
    ScriptedMessages messages;
    EXPECT_TRUE(CheckBeforePublish(b.prod, b.facts));  // 26 and 36: the same colour
    EXPECT_TRUE(messages.texts().isEmpty());
  }
  // An empty list of answers means no question is expected, and a null text means nothing is said
  // at all.
  struct Row {
    int32_t route;
    std::vector<int> answers;
    bool result;
    const char* text;
  };
  // The smallest routing tool, in micrometres, falls into three ranges on a rigid board. At 245
  // the run is refused outright, from 246 to 480 the user is asked, and from 481 nothing is said.
  // The text rounds to two decimals, so 246 reads as 0.25 mm.
  const Row rows[] = {
      {245, {}, false, "Laser cutting of the board contour may only be used with flex boards."},
      {246, {mrFirstCommand + 1}, false,
       "The minimum cutting tool diameter is 0.25 mm. This may be difficult or expensive to "
       "manufacture. Do you wish to continue?"},
      {480, {mrFirstCommand}, true,
       "The minimum cutting tool diameter is 0.48 mm. This may be difficult or expensive to "
       "manufacture. Do you wish to continue?"},
      {481, {}, true, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.route);
    PassingBoard b;
    b.facts.RoutMinDia = r.route;
    ScriptedMessages messages;
    for (int a : r.answers) messages.add(a);
    EXPECT_EQ(CheckBeforePublish(b.prod, b.facts), r.result);
    // The whole list is compared, so an extra message fails the row as surely as a missing or
    // wrong one.
    EXPECT_EQ(messages.texts(), r.text ? QStringList{QString::fromLatin1(r.text)} : QStringList());
  }
  {
    PassingBoard b;
    // 27 does not count as the same colour as the top's 26, although 36 does, so the comparison
    // cannot be plain equality of the IDs.
    b.prod.SetSolderBotID(27);
    ScriptedMessages messages{mrFirstCommand + 1};
    EXPECT_FALSE(CheckBeforePublish(b.prod, b.facts));
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral(
                                    "You have not specified the same color for top and bottom "
                                    "solder mask. Do you wish to continue?")});
  }
  {
    PassingBoard b;
    // Only the product's name changes here. The name in the facts stays "Board", which shows that
    // the quotation check reads the product.
    b.prod.SetName(QStringLiteral("Bob's board"));
    ScriptedMessages messages{mrOk};
    EXPECT_FALSE(CheckBeforePublish(b.prod, b.facts));
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("The product name may not contain an apostrophe (') or "
                                         "quotation (\") character.\r\nPlease change the text.")});
  }
}

// The order of the steps matters to the user, who sees one problem at a time. Two faults are set
// here, and only the message for the contour may appear.
TEST(CheckBeforePublish, StopsAtTheFirstFailingStepInOrder) {
  PassingBoard b;
  b.facts.ValidContour = false;
  b.facts.NameEdit.clear();  // a later step: never reached
  int legendChecks = 0;      // nor is the legend's question
  // The comma expression counts the call and then returns true, so the counter shows whether the
  // check asked for the legend at all.
  b.facts.NotationHiRes = [&] { return ++legendChecks, true; };
  ScriptedMessages messages;
  EXPECT_FALSE(CheckBeforePublish(b.prod, b.facts));
  EXPECT_EQ(messages.texts(),
            QStringList{QStringLiteral("You must define the board contour before saving a product")});
  // The legend callback must not run once an earlier step has failed, so its work is not spent on
  // a board that is refused anyway.
  EXPECT_EQ(legendChecks, 0);

  // A legend kept thin needs the high-resolution process: its colours 3-8 become 13-18; "None"
  // stays.
  for (const bool hiRes : {false, true}) {
    // A new board for each pass, because the check rewrites the legend colours in the product.
    PassingBoard h;
    h.prod.SetLegendTopID(5);
    h.prod.SetLegendBotID(2);
    h.facts.NotationHiRes = [&] { return ++legendChecks, hiRes; };
    ScriptedMessages none;
    EXPECT_TRUE(CheckBeforePublish(h.prod, h.facts));
    // With the high-resolution process the top colour 5 becomes 15, while the bottom's 2, meaning
    // None, is left as it is. Without the process both stay unchanged.
    EXPECT_EQ(QList<int32_t>({h.prod.LegendTopID(), h.prod.LegendBotID()}),
              hiRes ? QList<int32_t>({15, 2}) : QList<int32_t>({5, 2}));
  }
  // The counter was still 0 before the loop, so 2 means one call per board, even though each board
  // has two legend sides.
  EXPECT_EQ(legendChecks, 2);

  // A legend linked with colour None: Yes unlinks it and goes on.
  PassingBoard c;
  // 769 is the top legend's layer. A file linked there contradicts a top legend colour of None,
  // and that brings up the question.
  c.facts.Linked << 769;
  c.prod.SetLegendTopID(2);
  QList<int32_t> unlinked;
  c.facts.UnlinkLayer = [&](int32_t id) { unlinked << id; };
  // This question is answered with mrYes, unlike those answered by a command's position counted
  // from mrFirstCommand. The scripted answer has to suit the kind of question.
  ScriptedMessages more{mrYes};
  EXPECT_TRUE(CheckBeforePublish(c.prod, c.facts));
  EXPECT_EQ(unlinked, QList<int32_t>{769});
  // Drill tools below 0.05 mm (and missing diameters) are refused.
  PassingBoard d;
  // T2 has nothing between the equals sign and the semicolon, which is the missing diameter.
  d.facts.DrillTools = {{766, {QStringLiteral("T1=300000;P"), QStringLiteral("T2=;P")}}};
  EXPECT_FALSE(CheckBeforePublish(d.prod, d.facts));
  // The same message object is still active from the legend case, so its list also holds that
  // question. Only the last entry belongs to the drill tools.
  EXPECT_TRUE(more.texts().last().startsWith(QStringLiteral("There are invalid drill tool diameters on layer: ")));
}

// One failing step at a time on a board that otherwise passes: its message, and whether the
// answer to a question lets the run go on.
TEST(CheckBeforePublish, EachStepStopsOrAsks) {
  // The questions in this table offer their own buttons, and the answer is the button's position:
  // the first one continues, the second one stops.
  constexpr int kYes = mrFirstCommand, kNo = mrFirstCommand + 1;
  const QString more = QStringLiteral(". Do you wish to continue?");
  struct Row {
    const char* name;
    // Each change is applied to a fresh passing board, so rows do not affect one another and may
    // be reordered.
    std::function<void(PassingBoard&)> change;
    std::vector<int> answers;
    bool result;
    QString text;  // empty: nothing is said
  };
  // A row with a text but no answers is a refusal, which the user cannot override. A row with an
  // answer is a question, and kNo must end the run. The row for missing plated holes appears twice
  // to show that the same question also lets the run go on with kYes.
  const Row rows[] = {
      {"stack-up of another copper count",
       [](PassingBoard& b) { b.prod.SetStyleID(4001), b.facts.BuildCuLayers = 2; },
       {},
       false,
       QStringLiteral("The selected stackup does not match the number of linked copper layers")},
      {"no plated holes, No",
       [](PassingBoard& b) { b.prod.SetHolesPT(0); },
       {kNo},
       false,
       QStringLiteral("There are 2 copper layers, but no plated holes have been specified") + more},
      {"no plated holes, Yes",
       [](PassingBoard& b) { b.prod.SetHolesPT(0); },
       {kYes},
       true,
       QStringLiteral("There are 2 copper layers, but no plated holes have been specified") + more},
      {"blind vias on two layers",
       [](PassingBoard& b) { b.prod.SetHolesBT(3); },
       {},
       false,
       QStringLiteral(
           "You may not specify blind or buried vias on a board with less than 4 copper layers")},
      {"no drill files",
       [](PassingBoard& b) { b.facts.HasDrillSpans = false; },
       {kNo},
       false,
       QStringLiteral("There are no drill files specified") + more},
      {"ODB++ drills are the job's",
       [](PassingBoard& b) { b.facts.HasDrillSpans = false, b.facts.Odb = true; },
       {},
       true,
       {}},
      {"drills outside the contour",
       [](PassingBoard& b) { b.facts.DrillsInsideContour = false; },
       {kNo},
       false,
       QStringLiteral(
           "There are drills outside of the board contour. You may need to move or rescale the "
           "drill files to match the Gerber files") +
           more},
      {"no top mask file",
       [](PassingBoard& b) { b.facts.Linked.remove(768); },
       {kNo},
       false,
       QStringLiteral("You have not specified a solder mask file for Copper top") + more},
      {"no bottom mask file",
       [](PassingBoard& b) { b.facts.Linked.remove(1024); },
       {kNo},
       false,
       QStringLiteral("You have not specified a solder mask file for Copper bottom") + more},
      {"flex with a top cover layer",
       [](PassingBoard& b) {
         // Type 5 is flex, and 384 is the top cover layer. Its file makes up for the missing top
         // mask file, so the question that a rigid board gets does not appear.
         b.prod.SetProdTypeID(5), b.facts.Linked.remove(768), b.facts.Linked << 384;
       },
       {},
       true,
       {}},
      {"leaded HASL",
       [](PassingBoard& b) { b.prod.SetFinishID(10); },
       {kNo},
       false,
       QStringLiteral(
           "You have specified \"HASL (non-RoHS)\" as surface finish. This finish contains lead "
           "and may only be used in Europe for specially approved applications") +
           more},
      {"hot air on flex",
       [](PassingBoard& b) { b.prod.SetProdTypeID(5), b.prod.SetFinishID(6); },
       {kNo},
       false,
       QStringLiteral("It is not recommended to choose Hot-air surface finish for flex stackups") +
           more},
      {"hard gold top without area",
       [](PassingBoard& b) { b.facts.Linked << 771; },
       {},
       false,
       QStringLiteral("A file has been linked, but no area has been specified for hard gold top")},
      {"hard gold bottom without area",
       [](PassingBoard& b) { b.facts.Linked << 1027; },
       {},
       false,
       QStringLiteral(
           "A file has been linked, but no area has been specified for hard gold bottom")},
      {"hard gold with its area",
       [](PassingBoard& b) { b.facts.Linked << 771, b.prod.SetGoldAreaTop(2); },
       {},
       true,
       {}},
      {"blank name",
       [](PassingBoard& b) { b.facts.NameEdit = QStringLiteral("  "); },
       {},
       false,
       QStringLiteral("You must specify a product name before saving a product")},
      {"bevel nowhere",
       [](PassingBoard& b) { b.prod.SetBevel(true); },
       {},
       false,
       QStringLiteral(
           "You have specified beveled edge without specifying where.\r\nPlease import a beveled "
           "edge layer, or use the Remark feature to indicate where beveled edges are required.")},
      {"bevel shown by a remark",
       [](PassingBoard& b) { b.prod.SetBevel(true), b.facts.Linked << 4096; },
       {},
       true,
       {}},
      {"bevel layer without bevel",
       [](PassingBoard& b) { b.facts.Linked << 281; },
       {},
       false,
       QStringLiteral(
           "You have linked a beveled edge layer without specifying bevel parameters.\r\nPlease go "
           "to Specs, check off for Beveled Edge, and (if desired) specify the bevel parameters.")},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    PassingBoard b;
    r.change(b);
    ScriptedMessages messages;
    // Answers are queued before the check runs, since the questions come up during the call.
    for (int a : r.answers) messages.add(a);
    EXPECT_EQ(CheckBeforePublish(b.prod, b.facts), r.result);
    EXPECT_EQ(messages.texts(), r.text.isEmpty() ? QStringList() : QStringList{r.text});
  }
}

// A flex board with green solder mask on every copper side is asked how to coat it: the cover
// layer takes the masks' place (and their files), the mask stays, or the run stops for changes.
TEST(CheckBeforePublish, FlexGreenSolderMask) {
  // ID 6 is the green that counts here. The passing board's own 26 and 36 do not bring up the
  // coating question on flex, as the row for hot air on flex shows.
  const auto flex = [](PassingBoard& b) {
    b.prod.SetProdTypeID(5);
    b.prod.SetSolderTopID(6);
    b.prod.SetSolderBotID(6);
  };
  {
    PassingBoard b;
    flex(b);
    QList<QPair<int32_t, int32_t>> moved;
    int changed = 0;
    // The check does not move files itself but calls back for each layer, so the moves are
    // collected here in the order they are made.
    b.facts.RelinkLayer = [&](int32_t from, int32_t to) { moved.append({from, to}); };
    b.facts.ProductChanged = [&] { ++changed; };
    // The first command chooses the cover layer; the blocks below take the second and the third.
    ScriptedMessages messages{mrFirstCommand};
    EXPECT_TRUE(CheckBeforePublish(b.prod, b.facts));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests().front().caption,
              QStringLiteral("Confirm flexible green solder mask"));
    EXPECT_EQ(messages.requests().front().text,
              QStringLiteral("Select how flex board should be coated"));
    // Both masks go to 2 and both cover layers to 3. The two sides have to change together, or a
    // side would be left with both coatings or with neither.
    EXPECT_EQ(QList<int32_t>({b.prod.SolderTopID(), b.prod.SolderBotID(), b.prod.CoverLayerTop(),
                              b.prod.CoverLayerBot()}),
              QList<int32_t>({2, 2, 3, 3}));
    // The mask files follow the coating: the top goes from 768 to 384 and the bottom from 1024 to
    // 385, top first.
    EXPECT_EQ(moved, (QList<QPair<int32_t, int32_t>>{{768, 384}, {1024, 385}}));
    // Four product fields change, yet listeners are told once, after a single decision.
    EXPECT_EQ(changed, 1);
  }
  {
    PassingBoard b;
    flex(b);
    b.prod.SetCoverLayerTop(
        4);  // the top mask lies under a chosen cover layer: one green side of two
    ScriptedMessages none;
    EXPECT_TRUE(CheckBeforePublish(b.prod, b.facts));  // not asked
  }
  {
    PassingBoard b;
    flex(b);
    ScriptedMessages messages{mrFirstCommand + 1};  // keep the mask
    EXPECT_TRUE(CheckBeforePublish(b.prod, b.facts));
    EXPECT_EQ(QList<int32_t>({b.prod.SolderTopID(), b.prod.SolderBotID()}), QList<int32_t>({6, 6}));
  }
  {
    PassingBoard b;
    flex(b);
    ScriptedMessages messages{mrFirstCommand + 2};  // make changes
    EXPECT_FALSE(CheckBeforePublish(b.prod, b.facts));
    // Stopping for changes must leave the product as the user had it, so the mask is still 6.
    EXPECT_EQ(b.prod.SolderTopID(), 6);
  }
  {
    PassingBoard b;
    flex(b);
    b.prod.SetSolderBotID(16);  // one green side of two: not asked
    ScriptedMessages none;
    EXPECT_TRUE(CheckBeforePublish(b.prod, b.facts));
  }
  {
    PassingBoard b;
    flex(b);
    b.prod.SetProdTypeID(9);  // rigid-flex keeps its mask unasked
    ScriptedMessages none;
    EXPECT_TRUE(CheckBeforePublish(b.prod, b.facts));
  }
}

// Copper layers are counted from the linked IDs. 1280, 1281 and 1282 make three, and the masks 768
// and 1024 do not count, so a four-layer stack-up is one short.
TEST(CheckLayerSpans, CopperCountAgainstTheStackup) {
  PassingBoard b;
  b.prod.SetStyleID(4001);
  b.facts.CopperLayers = 4;
  b.facts.BuildCuLayers = 4;
  b.facts.Linked = {1280, 1281, 1282, 768, 1024};
  ScriptedMessages messages;
  EXPECT_FALSE(CheckLayerSpans(b.prod, b.facts));
  EXPECT_EQ(messages.texts(),
            QStringList{QStringLiteral("You have specified a stackup with 4 copper layers, but you "
                                       "have linked files for 3 layers.\r\nPlease link files to "
                                       "innerlayers, or select a stackup with fewer layers.")});
  // 1283 is the fourth copper layer, and linking it is enough for the same board to pass.
  b.facts.Linked << 1283;
  EXPECT_TRUE(CheckLayerSpans(b.prod, b.facts));
}

// Files on copper the side bar does not link, and drill spans the stack-up cannot hold.
TEST(CheckLayerSpans, FilesAndDrillSpansAgainstTheStackup) {
  const QString goDrills = QStringLiteral(
      "\r\nPlease go to the Drills tab, right-click on the file name and specify a correct drill "
      "depth.");
  // The expected texts take the layer's name from the same class the product code uses, so they do
  // not depend on how a drill layer is called.
  const auto name = [](int32_t id) { return TQelLayerID(id).LayerName(); };
  // The first two rows differ only in linked copper. File layer 1537 is the negative bottom copper
  // and needs 1281 to be linked; without it the message counts 1 copper layer, although
  // CopperLayers says 2. The drill rows pair a span that fits with one that does not: 737 passes
  // on four layers and 738 goes one layer too deep.
  const struct {
    const char* what;
    int32_t copper;
    QSet<int32_t> linked;
    QList<int32_t> files;
    QList<QPair<int32_t, int32_t>> drills;  // span, drill layer
    QString message;                        // empty: the spans pass
  } kCases[] = {
      {"negative bottom copper without its layer",
       2,
       {1280, 768},
       {1280, 1537},
       {},
       QStringLiteral("You have specified a stackup with 1 copper layers.\r\nPlease un-link files "
                      "that are inconsistent with the specified number of layers, or select a "
                      "stackup with more layers.")},
      {"negative bottom copper with its layer", 2, {1280, 1281}, {1280, 1537}, {}, {}},
      {"blind drill two deep on four layers", 4, {1280, 1281, 1282, 1283}, {}, {{737, 513}}, {}},
      {"blind drill three deep on four layers",
       4,
       {1280, 1281, 1282, 1283},
       {},
       {{738, 513}},
       QStringLiteral("The span of blind drill layer ") + name(513) +
           QStringLiteral(" is too large for the specified number of copper layers.") + goDrills},
      {"buried drill inside six layers",
       6,
       {1280, 1281, 1282, 1283, 1284, 1285},
       {},
       {{4609, 514}},
       {}},
      {"buried drill reaching the bottom of four layers",
       4,
       {1280, 1281, 1282, 1283},
       {},
       {{4626, 514}},
       QStringLiteral("Buried drill layer ") + name(514) +
           QStringLiteral(" extends outside of the stackup.") + goDrills},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    PassingBoard b;
    b.facts.CopperLayers = c.copper;
    b.facts.Linked = c.linked;
    b.facts.FileLayers = c.files;
    b.facts.DrillMap = c.drills;
    ScriptedMessages messages;
    // The expected message also gives the expected result: a span check that says nothing must
    // pass, and one that speaks must refuse.
    EXPECT_EQ(CheckLayerSpans(b.prod, b.facts), c.message.isEmpty());
    EXPECT_EQ(messages.texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
  }
}

// A two-layer board with a stack-up whose values pass; the rows change one thing each.
TEST(CheckMinimumValues, ThresholdsAndDefaults) {
  // Returns a new product for each block, because the check writes defaults into it and may clear
  // the marking ban. Lengths are in micrometres, so a track of 150 is 0.15 mm.
  const auto board = [] {
    auto p = std::make_unique<TtrnProduct>();
    p->SetStyleID(2001);
    p->SetLayers(2);
    p->SetTrackO(150);
    p->SetClearO(150);
    p->SetRingO(150);
    p->SetHolesPT(5);
    p->SetMinThru(300);
    // With marking prohibited, the question about where to put the batch number does not come up,
    // which keeps it out of the blocks that test something else.
    p->SetProhibitMark(true);
    return p;
  };
  // These facts are shared by the blocks below, so a block that adds marks has to clear them
  // again. The greater thickness set in the last block stays, as nothing follows it.
  TImportFacts facts;
  facts.BuildCuOuter = 35;
  facts.BuildThickness = 1600;
  // Filled in by the check. On failure it names the page where the user can correct the value, and
  // on success it is None.
  TCheckPage page;
  {
    auto p = board();
    ScriptedMessages messages;
    EXPECT_TRUE(CheckMinimumValues(*p, facts, page));
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(page, TCheckPage::None);
  }
  {
    auto p = board();
    // A style ID of 0 means no stack-up has been chosen, which sends the user to the
    // specifications page.
    p->SetStyleID(0);
    ScriptedMessages messages;
    EXPECT_FALSE(CheckMinimumValues(*p, facts, page));
    EXPECT_EQ(page, TCheckPage::Specs);
  }
  {
    auto p = board();
    p->SetTrackO(90);
    p->SetClearO(90);
    // Two questions arise from the same 90 micrometres: first that the track is unusually small,
    // then that 35 micrometres of copper needs 95. The first is answered to go on, the second to
    // stop.
    ScriptedMessages messages{mrFirstCommand, mrFirstCommand + 1};
    EXPECT_FALSE(CheckMinimumValues(*p, facts, page));
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[0],
              QStringLiteral("A minimum outer track width of 0.09 mm has been specified. \r\nThis is "
                             "an unusually small value, which may have been incorrectly "
                             "estimated.\r\nDo you wish to continue publishing?"));
    EXPECT_TRUE(messages.texts()[1].contains(QStringLiteral("is 0.095mm.")));
    EXPECT_EQ(page, TCheckPage::Specs);
  }
  {
    auto p = board();  // no plated holes: the ring needs no check
    p->SetHolesPT(0);
    p->SetRingO(0);
    ScriptedMessages messages;
    EXPECT_TRUE(CheckMinimumValues(*p, facts, page));
    // Without plated holes the unset ring is not refused but filled with 1000.
    EXPECT_EQ(p->RingO(), 1000);
  }
  {
    auto p = board();  // no copper
    p->SetLayers(0);
    p->SetTrackO(0);
    p->SetClearO(0);
    p->SetRingO(0);
    ScriptedMessages messages;
    EXPECT_TRUE(CheckMinimumValues(*p, facts, page));
    // Without copper, the unset track, clearance and ring get default values, so zeros do not stop
    // the run.
    EXPECT_EQ(QList<int32_t>({p->TrackO(), p->ClearO(), p->RingO()}), QList<int32_t>({600, 600, 250}));
  }
  {
    auto p = board();  // a UL mark clears the marking ban; then no number mark asks, and No stops
    // Mark 41 is the UL mark. It does not count as a number mark, so the question about the
    // product number still comes.
    facts.Marks = {41};
    ScriptedMessages messages{mrNo};
    EXPECT_FALSE(CheckMinimumValues(*p, facts, page));
    EXPECT_FALSE(p->ProhibitMark());
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(messages.texts()[1],
              QStringLiteral("You have not specified a location for the Product/Batch Number on your "
                             "board.\r\nDo you wish to continue publishing? \r\n(If you answer Yes, "
                             "then the number will be placed at an appropriate location by the "
                             "manufacturer.)"));
    facts.Marks.clear();
  }
  // Mark 52 is a number mark placed by the user, and with it nothing is asked. With no marks one
  // question comes, and Yes lets the run pass.
  for (const QSet<int32_t>& marks : {QSet<int32_t>{}, QSet<int32_t>{52}}) {
    auto p = board();  // allowed to mark, with and without a number mark of the user's
    p->SetProhibitMark(false);
    facts.Marks = marks;
    ScriptedMessages messages;
    if (marks.isEmpty()) messages.add(mrYes);
    EXPECT_TRUE(CheckMinimumValues(*p, facts, page));
    EXPECT_EQ(messages.texts().size(), marks.isEmpty() ? 1 : 0);
    facts.Marks.clear();
  }
  {
    auto p = board();  // a hole too small for the thickness
    // The thickness may be ten times the hole at most. A board of 3200 needs a hole of 320, so 200
    // is too small, while the usual 1600 needs only 160 and passes with 300.
    facts.BuildThickness = 3200;
    p->SetMinThru(200);
    ScriptedMessages messages{mrFirstCommand + 1};
    EXPECT_FALSE(CheckMinimumValues(*p, facts, page));
    // value(0) gives an empty string when no message was shown, so the expectation fails cleanly
    // instead of reading past the end of the list.
    EXPECT_TRUE(messages.texts().value(0).startsWith(QStringLiteral(
        "The selected stackup is too thick for the minimum thru-hole diameter (0.20 mm).")))
        << messages.texts().value(0).toStdString();
  }
}

// The numbers of the publish checks' messages and of the drill tools tree are written as the user
// writes numbers, whatever the system's locale.
TEST(CheckMinimumValues, NumbersInTheUsersNumberFormat) {
  const QLocale before;
  // The default locale is set to one with a decimal point, so a comma in the texts can only come
  // from the user's own format.
  QLocale::setDefault(QLocale::c());
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  // The number format and the default locale are global to the process. The guard puts both back
  // even when an ASSERT below leaves the test early, so later tests are not affected.
  const auto restore = qScopeGuard([&] {
    setUserFormatForTesting(std::nullopt);
    QLocale::setDefault(before);
  });
  EXPECT_EQ(MinTrackMessage(35, 90, true),
            QStringLiteral("The minimum allowed track width or clearance for a stackup with an outer layer "
                           "copper thickness of 0,035 mm is 0,095mm.\r\nYou should select a stackup with "
                           "thinner copper or increase the minimum track width or clearance in your design."));
  TImportFacts facts;
  facts.BuildCuOuter = 35;
  facts.BuildThickness = 3200;
  TtrnProduct p;
  p.SetStyleID(2001);
  p.SetLayers(2);
  p.SetTrackO(90);
  p.SetClearO(90);
  p.SetRingO(150);
  p.SetHolesPT(5);
  p.SetMinThru(200);
  p.SetProhibitMark(true);
  TCheckPage page;
  // Go on, go on, stop. The clearance of 90 adds no question of its own: the third message is
  // already the one about thickness.
  ScriptedMessages messages{mrFirstCommand, mrFirstCommand, mrFirstCommand + 1};
  EXPECT_FALSE(CheckMinimumValues(p, facts, page));
  ASSERT_EQ(messages.texts().size(), 3);
  EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("A minimum outer track width of 0,09 mm has")))
      << messages.texts()[0].toStdString();
  EXPECT_TRUE(messages.texts()[1].contains(QStringLiteral("thickness of 0,035 mm is 0,095mm.")));
  // The factor of ten gives both numbers: a hole of 0.20 mm allows 2.00 mm of board, and a board
  // of 3.20 mm needs a hole of 0.32 mm. Both are written with the comma.
  EXPECT_TRUE(messages.texts()[2].startsWith(QStringLiteral(
      "The selected stackup is too thick for the minimum thru-hole diameter (0,20 mm).\r\nYou should "
      "select a thinner stackup or adjust the minimum hole size.\r\nThe maximum stackup thickness for "
      "the current hole size is 2,00 mm.\r\nThe minimum hole size for the current stackup thickness "
      "is 0,32 mm.")))
      << messages.texts()[2].toStdString();
  // The report gives the size in nanometres: 1250000 divided by a million is 1.25 mm, shown with
  // the user's comma.
  EXPECT_EQ(ParseODBToolReport(QStringLiteral("Plated through\r\n1250000,4,,3\r\n")).at(0).tools.at(0).size,
            QStringLiteral("1,25"));
}

// The measurements come back in nanometres and are stored in micrometres, so 120000 becomes 120.
// Track and ring return a pair, outer first and inner second, where INT32_MAX means that nothing
// was found.
TEST(EstimateMinimumValues, FillsOnlyUnsetValuesOncePerStalePeriod) {
  int calls = 0;
  TFeatureMinima minima;
  minima.Track = [&] {
    ++calls;
    return QPair<int32_t, int32_t>(120000, INT32_MAX);
  };
  minima.Ring = [] { return QPair<int32_t, int32_t>(INT32_MAX, 90000); };
  minima.NPClear = [] { return 250000; };
  TtrnProduct p;
  p.SetLayers(4);
  p.SetTrackO(601);  // a placeholder counts as unset
  p.SetClearO(200);  // the user's value stays
  // The states say where the values stand: -1 is stale and to be measured, 0 is estimated, 1 is
  // set by the user. The estimate takes them by reference and moves stale ones to 0.
  int32_t featureState = -1, holeState = -1;
  EXPECT_TRUE(EstimateMinimumValues(p, minima, featureState, holeState));
  EXPECT_EQ(p.TrackO(), 120);
  EXPECT_EQ(p.ClearO(), 200);
  // 251 is the ring's placeholder, as 601 is the track's. It counts as unset, so the ring is
  // measured again on the next call.
  EXPECT_EQ(p.RingO(), 251);  // no outer ring found
  EXPECT_EQ(p.TrackI(), 0);   // no inner track: left for the user
  EXPECT_EQ(p.RingI(), 90);
  EXPECT_EQ(p.MinHoleClear(), 250);
  EXPECT_EQ(featureState, 0);
  EXPECT_EQ(holeState, 0);
  // Not stale: the track is not measured again, only the placeholder ring.
  p.SetTrackO(0);
  // Still true, because the placeholder ring is due even though the state is no longer stale. The
  // cleared track stays 0, since a track is measured only in a stale period.
  EXPECT_TRUE(EstimateMinimumValues(p, minima, featureState, holeState));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(p.TrackO(), 0);
  featureState = 1;  // the user's values
  p.SetRingO(100);
  // With the user's state and a real ring of 100 nothing is left to measure, and the result is
  // false.
  EXPECT_FALSE(EstimateMinimumValues(p, minima, featureState, holeState));
}

// The worker takes beforehand what MinimaDue names: the estimate must ask for exactly that.
TEST(EstimateMinimumValues, AsksForWhatMinimaDueNames) {
  // The three flags give the measurements expected to be due. Without copper only the hole
  // clearance is measured. A clearance of 300 set by the user suppresses its measurement even when
  // the hole state is stale, and a ring of 251 is due although the features are already estimated.
  struct Case {
    const char* what;
    int32_t layers, featureState, holeState, ringO, minHoleClear;
    bool track, ring, clear;
  };
  // clang-format off
  const Case cases[] = {
      {"stale board",                   2, -1, -1,   0,   0, true,  true,  true},
      {"no copper",                     0, -1, -1,   0,   0, false, false, true},
      {"the user's clearance",          2, -1, -1,   0, 300, true,  true,  false},
      {"estimated, ring placeholder",   2,  0,  0, 251,   0, false, true,  false},
      {"the user's, ring set",          2,  1,  0, 100,   0, false, false, false},
      {"the user's, clearance stale",   2,  1, -1, 100,   0, false, false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TtrnProduct p;
    p.SetLayers(c.layers);
    p.SetRingO(c.ringO);
    p.SetMinHoleClear(c.minHoleClear);
    // Taken before the estimate runs, because that call changes both the product and the states on
    // which the answer depends.
    const TMinimaDue due = MinimaDue(p, c.featureState, c.holeState);
    EXPECT_EQ(due.Track, c.track);
    EXPECT_EQ(due.Ring, c.ring);
    EXPECT_EQ(due.NPClear, c.clear);
    bool track = false, ring = false, clear = false;
    TFeatureMinima minima;
    // The callbacks only note that they were called and return a usable value, so the flags show
    // what the estimate really asked for.
    minima.Track = [&] {
      track = true;
      return QPair<int32_t, int32_t>(100000, INT32_MAX);
    };
    minima.Ring = [&] {
      ring = true;
      return QPair<int32_t, int32_t>(100000, INT32_MAX);
    };
    minima.NPClear = [&] {
      clear = true;
      return 200000;
    };
    // Copies, since the estimate writes to the states and the table row is constant.
    int32_t featureState = c.featureState, holeState = c.holeState;
    EstimateMinimumValues(p, minima, featureState, holeState);
    EXPECT_EQ(track, due.Track);
    EXPECT_EQ(ring, due.Ring);
    EXPECT_EQ(clear, due.NPClear);
    // The hole state ends at 0 in each row, also where the user's clearance made a measurement
    // unnecessary.
    EXPECT_EQ(holeState, 0);
  }
}

}  // namespace
