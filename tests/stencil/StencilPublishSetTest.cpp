// Numbering, records, checks, publish information and messages of a publishing run.
#include "ScopedUserFormat.h"
#include "product/trnProduct.h"
#include "stencil/uStencilPublishSet.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSet>

#include <functional>
#include <memory>

namespace {

// A server that knows some numbers and counts its sequence draws.
struct FakeNumbers {
  // Holds full numbers with their suffix, such as "4711pt", so one side of a board can be taken
  // while the other is still free.
  QSet<QString> known;
  // The first draw hands out 500001 and the second 500002, which is where the expected numbers in
  // these tests come from.
  int next = 500001;
  int draws = 0;
  StencilNumbering bind() {
    // Any nonzero answer means the number exists; 7 stands for a found record and 0 for none. Both
    // lambdas capture this, so the struct must stay in place and outlive every use of the returned
    // binding.
    return {[this](const QString& Nr) { return known.contains(Nr) ? 7 : 0; },
            [this] {
              // Counting before the number is returned lets a test tell a run that drew nothing
              // from one that drew and then dropped the number.
              ++draws;
              return next++;
            }};
  }
};

}  // namespace

// Runs the numbering for the top and then the bottom of one board against the same server. In
// product mode the board number plus suffix is used if it is free, otherwise a sequence number
// takes the place of 4711 and keeps the suffix. In file mode the board number is never used.
TEST(PublishNumbering, BoardNumberSuffixOrSequenceFive) {
  struct Case {
    const char* name;
    bool productMode, joined;
    QStringList known;
    QString top, bottom;
    // Total over both sides, checked after the last call, so a needless draw shows up even when
    // the numbers themselves are right.
    int draws;
  };
  // clang-format off
  const Case cases[] = {
      {"both free", true, false, {}, "4711pt", "4711pb", 0},
      {"joined", true, true, {}, "4711p", "", 0},
      {"top exists: sequence for top, board number for bottom", true, false, {"4711pt"}, "500001pt", "4711pb", 1},
      {"both exist: each side draws its own", true, false, {"4711pt", "4711pb"}, "500001pt", "500002pb", 2},
      {"file mode always draws, once per side", false, false, {}, "500001pt", "500002pb", 2},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new server for each row restarts the sequence at 500001 and the counter at 0, so the rows
    // do not depend on their order.
    FakeNumbers server;
    for (const QString& k : c.known) server.known.insert(k);
    // Each side starts with an empty base, as a run publishes it.
    QString topBase, bottomBase;
    // The suffix is p for a joined stencil, pt for top and pb for bottom. In the row where the top
    // exists, the lookup of 4711pt finds a record, so the sequence supplies 500001 and the result
    // is 500001pt.
    EXPECT_EQ(NewStencilNumber(c.productMode, "4711", StencilSuffix(c.joined, true), topBase,
                               server.bind()),
              c.top);
    // A joined stencil is one product, so no second number is asked for and the bottom column of
    // that row is not compared.
    if (!c.joined) {
      EXPECT_EQ(NewStencilNumber(c.productMode, "4711", StencilSuffix(false, false), bottomBase,
                                 server.bind()),
                c.bottom);
    }
    // With both numbers known, top and bottom draw one each, giving 2. With only the top known,
    // the bottom still gets 4711pb without a draw, giving 1.
    EXPECT_EQ(server.draws, c.draws);
  }
}

// Fills a product from the facts of a stencil three ways: a bottom stencil in product mode, a
// joined one in file mode, and a pair that checks how typed sizes are read.
TEST(PublishNumbering, RecordFieldsAndStyleId) {
  // The type index is weighted by 10000 and added to the thickness: 2 * 10000 + 120 = 20120. Index
  // 0 leaves the bare thickness.
  EXPECT_EQ(StencilStyleId(120, 2), 20120);
  EXPECT_EQ(StencilStyleId(120, 0), 120);

  // This server knows no numbers, so the first product takes 4711pb without a draw and the
  // sequence is still at its start for the file mode product below.
  FakeNumbers server;
  StencilProductFacts f;
  f.BoardNr = "4711";
  f.Top = false;
  f.Name = "Bot";
  // The blanks around the list must be gone in the record, while the comma between the codes
  // stays.
  f.FiducialDCodes = "  D100,D101 ";
  // Reaches the record as FidSide, but just when there are fiducial codes as well; the second
  // product below shows the other case.
  f.EtchFidsBothSides = true;
  f.Holes = 321;
  f.Steps = 2;
  f.GlobalAdjust = -10;
  f.ThicknessTag = 120;
  f.TypeIndex = 2;
  f.StencilThickness = 120;
  // A size is kept as the text typed into the field and turned into a number while the record is
  // made.
  f.SizeXText = "584,5";
  f.SizeYText = "584,5";
  f.Polish = true;
  TtrnProduct p(QStringLiteral("DEFAULTSTENCIL"));
  QString base;
  CreateStencilProduct(p, f, base, server.bind());
  EXPECT_EQ(p.ProdNr(), "4711pb");
  EXPECT_EQ(p.BasedOn(), "4711");
  EXPECT_EQ(p.Layer(), "Bottom");
  EXPECT_EQ(p.Fiducials(), "D100,D101");
  EXPECT_TRUE(p.FidSide());
  // Thickness tag 120 and type index 2 are combined as in StencilStyleId above, while the style
  // name carries the thickness alone.
  EXPECT_EQ(p.StyleID(), 20120);
  EXPECT_EQ(p.StyleName(), "120");
  EXPECT_FLOAT_EQ(p.SizeX(), 584.5f);  // a comma as typed
  EXPECT_EQ(p.Holes(), 321);
  EXPECT_EQ(p.Reduction(), -10);
  EXPECT_TRUE(p.Polish());

  // File mode: no BasedOn; no fiducials means no etching on both sides.
  f.ProductMode = false;
  // Joined wins over Top, which is still false here: the layer becomes Both and the suffix p
  // instead of pb.
  f.Joined = true;
  // A lone blank counts as no fiducials. EtchFidsBothSides is still true from above, so this is
  // what turns FidSide off.
  f.FiducialDCodes = " ";
  TtrnProduct q(QStringLiteral("DEFAULTSTENCIL"));
  // The first call was given this string too, so it is emptied to start the next product from the
  // same state.
  base.clear();
  CreateStencilProduct(q, f, base, server.bind());
  // First draw of this server, hence 500001: the product mode call above found 4711pb free and
  // left the sequence alone.
  EXPECT_EQ(q.ProdNr(), "500001p");
  EXPECT_TRUE(q.BasedOn().isEmpty());
  EXPECT_EQ(q.Layer(), "Both");
  EXPECT_FALSE(q.FidSide());

  // The size fields read as the designer writes and reads them, whatever the system's locale.
  const QLocale previous;
  // The default locale is shared by the whole process, so a test that runs later would see German
  // formats if this were not undone.
  QLocale::setDefault(QLocale(QLocale::German));
  // The guard restores the locale when the test body ends, by whichever way it is left.
  const auto restore = qScopeGuard([previous] { QLocale::setDefault(previous); });
  // In German the dot groups thousands and the comma marks decimals. A reader that followed the
  // default locale alone could not get 584 from "584.00", and one fixed to the dot would fail on
  // "584,5".
  for (const auto& [text, mm] : {std::pair{"584.00", 584.0f}, std::pair{"584,5", 584.5f}}) {
    f.SizeXText = f.SizeYText = QString::fromLatin1(text);
    TtrnProduct r(QStringLiteral("DEFAULTSTENCIL"));
    base.clear();
    CreateStencilProduct(r, f, base, server.bind());
    // The text is streamed into the message because the loop has no trace of its own to tell which
    // of the two spellings failed.
    EXPECT_FLOAT_EQ(r.SizeX(), mm) << text;
    EXPECT_FLOAT_EQ(r.SizeY(), mm) << text;
  }
}

namespace {

// A set of facts that passes with no failure and no question. The tests below change a few fields
// of a fresh copy, so the outcome of a row can be put down to that change. A new check in
// CheckBeforePublish needs its passing value here, or the other rows will stop on it.
StencilPublishFacts passing() {
  StencilPublishFacts f;
  // Both sides are checked so that the tests for the bottom name, bottom data and bottom mirroring
  // are reached as well.
  f.TopChecked = f.BotChecked = true;
  f.TopName = "T";
  f.BotName = "B";
  f.FrameChosen = f.HasFrameLayer = f.SizeValid = true;
  // Must not be 0, which is taken as no thickness chosen.
  f.ThicknessTag = 120;
  f.HasTopData = f.HasBotData = true;
  return f;
}

// Answers every question with Answer and records the captions, texts and buttons asked.
struct Answers {
  int answer = 0;
  QStringList captions, texts, buttons;
  // The function returned refers to this object, so the Answers must live as long as the check
  // that calls it.
  StencilAsk bind() {
    return [this](const QString& Caption, const QString& Text, const QStringList& Buttons) {
      captions << Caption;
      texts << Text;
      // Appending a list to a list adds its elements, so the buttons of all questions end up in
      // one flat list with no mark where a question begins.
      buttons << Buttons;
      return answer;
    };
  }
};

}  // namespace

// The result is the text of the first check that fails. With no failure it is "1" in product mode
// and "2" in file mode.
TEST(PublishChecks, FirstFailureWins) {
  struct Case {
    const char* name;
    std::function<void(StencilPublishFacts&)> change;
    QString result;
  };
  // Several rows break a later check too, which pins down the order. The size row also clears the
  // thickness, and the size text must win; the thickness row also makes the data too large, and
  // the thickness text must win. A name of one blank counts as empty.
  const Case cases[] = {
      {"nothing checked", [](auto& f) { f.TopChecked = f.BotChecked = false; }, "No stencil selected - check off top and/or bottom stencil"},
      {"no bottom name, no frame too", [](auto& f) { f.BotName = " "; f.FrameChosen = f.HasFrameLayer = false; }, "Write a name for the stencil product"},
      {"no frame", [](auto& f) { f.FrameChosen = f.HasFrameLayer = false; f.ThicknessTag = 0; }, "No frame selected"},
      {"size", [](auto& f) { f.SizeValid = false; f.ThicknessTag = 0; }, "Frame size not specified correctly"},
      {"thickness", [](auto& f) { f.ThicknessTag = 0; f.DataTooLarge = true; }, "No thickness chosen for stencil"},
      {"too large", [](auto& f) { f.DataTooLarge = true; },
       "Data size exceeds the maximum size allowed. Please move the data or contact your sales office for support."},
      {"frame from tree without layer", [](auto& f) { f.HasFrameLayer = false; }, "No file found for the stencil frame."},
      {"no bottom data", [](auto& f) { f.HasBotData = false; }, "No data is found for bottom stencil."},
      {"file mode", [](auto& f) { f.ProductMode = false; }, "2"},
      {"all pass", [](auto&) {}, "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StencilPublishFacts f = passing();
    c.change(f);
    // Starts with nothing warned, so flags from an earlier row cannot affect this one.
    StencilWarnedFlags w;
    Answers a;
    EXPECT_EQ(CheckBeforePublish(f, w, a.bind()).Result, c.result);
    // Holds for the failing and the passing rows alike: a hard failure ends the check without
    // asking, and clean facts give no reason to ask.
    EXPECT_TRUE(a.captions.isEmpty());
  }
}

// Each row raises exactly one question and gives one answer. A result of "-1" stops publishing,
// and Panel then names the tab to open, or is 0 when there is none to go to.
TEST(PublishChecks, QuestionsOpenTheirPanelOrSetWarnedFlags) {
  struct Case {
    const char* name;
    std::function<void(StencilPublishFacts&)> change;
    // The same code does not mean the same thing everywhere. At the mirroring question 100 goes
    // back and 101 continues, at the adjustment question 101 goes back, and at the keep-in
    // question for the bottom 100 accepts the position.
    int answer;
    QString result;
    int panel;
    QString caption;
    // Left empty in rows where the button text is not compared.
    QString goButton = {};  // the button that sends the user to a panel, naming it
  };
  const QString toMirroring =
      "&Yes, specify mirroring\r\nGo to the \"Placement tab\" to specify mirroring.";
  // Mirroring without a direction is asked under the same caption as no mirroring at all, but with
  // a longer button text, so the caption alone cannot tell the two apart.
  const Case cases[] = {
      {"no mirroring, go", [](auto& f) { f.MirrorBottom = false; }, 100, "-1", StPanelPlacement,
       "Specify mirroring of bottom data?", toMirroring},
      {"no mirroring, continue", [](auto& f) { f.MirrorBottom = false; }, 101, "1", 0,
       "Specify mirroring of bottom data?"},
      {"no direction: always back", [](auto& f) { f.MirrorVertical = true; }, 100, "-1",
       StPanelPlacement, "Specify mirroring of bottom data?",
       "&Yes, specify mirroring\r\nGo to the \"Placement tab\" to specify mirroring. (Or "
       "un-check the mirror option)"},
      {"configured adjustment differs",
       [](auto& f) {
         // The baseline sets no adjustment of its own, so a configured -10 differs from it and the
         // question is raised.
         f.CheckConfiguredAdjustment = true;
         f.ConfiguredAdjustment = -10;
       },
       101, "-1", StPanelReduction, "Adjustment of pads?",
       "&No, change the adjustment\r\nGo to the \"Shape manipulations tab\" and set the global or "
       "local adjustment."},
      {"overlap, go",
       [](auto& f) {
         // Both fields are needed for the overlap question: the boards are placed one by one and
         // their contours are not apart.
         f.IndividualLocation = true;
         f.ContoursSeparate = false;
       },
       100, "-1", StPanelPlacement, "Board overlap?",
       "&Yes, change positioning\r\nGo to the \"Placement tab\" to change the position of the "
       "data."},
      {"fiducials on bottom", [](auto& f) { f.BotFiducialCandidates = true; }, 100, "-1",
       StPanelFiducials, "Specify fiducials?",
       "&Yes, specify fiducials\r\nGo to the \"Fiducials tab\" to specify fiducials."},
      {"bottom outside frame: same question as top", [](auto& f) { f.BotInsideFrame = false; }, 101,
       "-1", 0, "Data extends the stencil frame"},
      {"top outside keep-in",
       [](auto& f) {
         // The baseline has no keep-in area, so it is switched on together with the side that lies
         // outside it.
         f.HasKeepIn = true;
         f.TopInsideKeepIn = false;
       },
       0, "-1", StPanelPlacement, "Data is outside the keep-in area"},
      {"bottom outside keep-in, accepted",
       [](auto& f) {
         // The bottom is asked under the frame caption, unlike the top in the row above, so the
         // two rows expect different captions.
         f.HasKeepIn = true;
         f.BotInsideKeepIn = false;
       },
       100, "1", 0, "Data extends the stencil frame"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StencilPublishFacts f = passing();
    c.change(f);
    StencilWarnedFlags w;
    // The first value is the answer; the three empty lists are the places where captions, texts
    // and buttons are recorded.
    Answers a{c.answer, {}, {}, {}};
    const StencilCheckResult r = CheckBeforePublish(f, w, a.bind());
    EXPECT_EQ(r.Result, c.result);
    EXPECT_EQ(r.Panel, c.panel);
    // Exactly one question proves that the changed fact touched no other check. It has to stop the
    // test, because front() on an empty list is undefined.
    ASSERT_EQ(a.captions.size(), 1);
    EXPECT_EQ(a.captions.front(), c.caption);
    if (!c.goButton.isEmpty()) {
      // Compares the whole text, line break included; on a mismatch the message shows the buttons
      // that were really offered.
      EXPECT_TRUE(a.buttons.contains(c.goButton)) << a.buttons.join(" | ").toStdString();
    }
  }
  // Flags stay set whatever was answered.
  StencilPublishFacts f = passing();
  // These four fields raise the mirroring, overlap and fiducial questions in one run. Answer 101
  // continues past each of them, so the check still ends with "1" while all three flags are set.
  f.MirrorBottom = false;
  f.IndividualLocation = true;
  f.ContoursSeparate = false;
  f.TopFiducialCandidates = true;
  StencilWarnedFlags w;
  Answers a{101, {}, {}, {}};
  EXPECT_EQ(CheckBeforePublish(f, w, a.bind()).Result, "1");
  EXPECT_TRUE(w.NoMirror && w.BoardOverlap && w.Fiducials);
}

// Checks the operation log first by itself and then as the closing part of the publish
// information.
TEST(PublishInfo, LinesInOrderAndLogNumbering) {
  // People read the text: its numbers, date and time follow the user's formats, here German ones
  // whatever the system's locale.
  const ScopedUserFormat german(ScopedUserFormat::german());
  TStencilSelectionList log;
  // Twelve entries make the numbers two digits wide. The sixth has a type the log does not know,
  // to show that a skipped entry still uses up its number.
  const char* types[] = {"Reduction", "Text", "Delete", "Split", "EtchDelete", "Other", "FiducialTop", "DeleteAuto",
                         "EtchArea", "Delete", "Delete", "Delete"};
  // Coordinates are in millionths of the printed unit: 1000000 becomes 1,00 and 2500000 becomes
  // 2,50.
  for (const char* t : types)
    log.Add(std::make_unique<TStencilSelection>(TQelBox(1000000, 2500000, 3000000, 4000000), "d", "L775", -10, smSelectAdd, t));
  const QStringList lines = StencilOperationLog(log);
  // Twelve entries less the unknown one. The list is indexed up to 10 below, so a wrong size must
  // stop the test here.
  ASSERT_EQ(lines.size(), 11);  // "Other" keeps number 06 but writes nothing
  EXPECT_EQ(lines[0], "01 Selected Reduction: -10. Box start: 1,00 x 2,50 End: 3,00 x 4,00. Select mode: SelectAdd. Layer: L775");
  // A text is logged by the middle of its box: (1 + 3) / 2 = 2,00 and (2,5 + 4) / 2 = 3,25.
  EXPECT_EQ(lines[1], "02 Text placed at: 2,00x3,25. Select mode: SelectAdd. Layer: L775");
  // The details at the end are the "d" given to the entry. The blanks within the text take part in
  // the comparison.
  EXPECT_EQ(lines[3], "04 Split objects box at, start:    1,00 x 2,50 end: 3,00x 4,00. Select mode: SelectAdd. Layer: L775. Split details: d");
  EXPECT_TRUE(lines[4].endsWith("Layer: L775."));
  // Index 5 is the seventh entry, because number 06 wrote no line.
  EXPECT_TRUE(lines[5].startsWith("07 Fiducial top box"));
  EXPECT_TRUE(lines[10].startsWith("12 Delete objects"));

  // Nine entries fit in one digit, so the numbers carry no leading zero: the width follows the
  // size of the list.
  TStencilSelectionList nine;
  for (int i = 0; i < 9; ++i) nine.Add(std::make_unique<TStencilSelection>(TQelBox(), "L", 0, smSelect, "Delete"));
  const QStringList short9 = StencilOperationLog(nine);
  EXPECT_TRUE(short9.front().startsWith("1 Delete"));
  EXPECT_TRUE(short9.back().startsWith("9 Delete"));

  StencilPublishInfoFacts f;
  f.BoardNr = "4711";
  f.BuildNumber = "812";
  f.Now = QDateTime(QDate(2026, 12, 14), QTime(22, 5));
  f.Name = "N";
  f.Description = "D";
  f.GlobalAdjust = -10;
  f.FrameChosen = true;
  f.FrameId = 55;
  f.FrameName = "Generic";
  f.FrameCustomer = "Acme";
  // Placement by frame edge is what brings in the offset lines checked below. SameLocation has to
  // be false too, or the line for the secondary side would be left out.
  f.PlaceCenter = false;
  f.SameLocation = false;
  f.Mirror = mirXaxis;
  // Set although a mirroring is chosen: the choice and the warning are reported apart from each
  // other, and both lines are expected.
  f.Warned.NoMirror = true;
  f.ScriptText = "<TarnisStencilScript>";
  // Just the primary offset is given; the secondary one keeps its default and must still print, as
  // 0,00.
  f.EdgeOffsetTopmm = 1.5;
  const QStringList info = BuildPublishInfo(f, log).split("\r\n");
  EXPECT_EQ(info[0], "Stencil created based on PCB product number: 4711");
  EXPECT_EQ(info[1], "Current Tarnis build number: 812");
  EXPECT_EQ(info[2], "Date: 14.12.2026, time: 22:05");
  // The name, article and description all under one label, an empty article too.
  EXPECT_EQ(info[3], "Board Name: N");
  // The article was never set, yet its line stays, so the lines after it keep their positions.
  EXPECT_EQ(info[4], "Board Name: ");
  EXPECT_EQ(info[5], "Board Name: D");
  // The filter keeps lines that contain the text anywhere, so 3 also shows that no further line
  // uses this label.
  EXPECT_EQ(info.filter("Board ").size(), 3);
  EXPECT_EQ(info[6], "Overall reduction: -10. Adjusted with original paste as reference.");
  EXPECT_EQ(info[7], "Stencil frame ID, name & customer: 55, Generic, Acme");
  EXPECT_TRUE(info.contains("Offset from primary side: 1,50"));
  EXPECT_TRUE(info.contains("Offset from secondary side: 0,00"));
  EXPECT_TRUE(info.contains("Mirroring of bottom data horizontally."));
  EXPECT_TRUE(info.contains("User warned for no mirroring selected."));
  // Looks for a whole line, so the blank after the colon counts. A missing label gives -1, and the
  // next line stops the test before that is used as an index.
  const qsizetype script = info.indexOf("Stencil script used: ");
  ASSERT_GT(script, 0);
  EXPECT_EQ(info[script + 1], "<TarnisStencilScript>");
  // Takes everything from two lines after the label to the end, so a line added after the log
  // would fail here.
  EXPECT_EQ(info.mid(script + 2), lines);  // the log closes the text
}

// Each line that stands under a condition, read as the stencil maker reads the whole text: a
// stencil made from files with its frame taken from the layer and centred with the boards apart;
// a licensed frame chosen for a bottom stencil placed by the frame edge at one location; a centred
// top stencil at one location; a frame-edge placement with the boards apart; and a joined stencil
// on a frame of the library, centred with the boards side by side.
TEST(PublishInfo, ConditionalLinesOfEachPlacement) {
  const ScopedUserFormat german(ScopedUserFormat::german());
  // Gives each row fresh facts. Fields not set here keep their defaults, which the expected texts
  // show to be product mode, top side, centred, one location and horizontal.
  const auto base = [] {
    StencilPublishInfoFacts f;
    f.BoardNr = "4711";
    f.BuildNumber = "812";
    f.Now = QDateTime(QDate(2026, 12, 14), QTime(22, 5));
    f.Name = "N";
    f.Article = "A";
    f.Description = "D";
    f.SizeXText = "584";
    f.SizeYText = "584";
    f.FrameRotation = 90;
    f.CornerRadius = 500;
    f.ThicknessText = "120";
    f.FiducialDCodes = "D12 D14";
    f.Apertures = 345;
    return f;
  };
  // These lines follow the opening line in every row. What differs comes before them or after
  // them.
  const QString head =
      "Current Tarnis build number: 812\r\nDate: 14.12.2026, time: 22:05\r\n"
      "Board Name: N\r\nBoard Name: A\r\nBoard Name: D\r\n";
  // Follows the line that tells where the frame came from, be it the layer or the library.
  const QString frameLines =
      "Stencil frame size X: 584 Y: 584\r\nStencil frame rotation: 90\r\n"
      "Corner radius: 500\r\nStencil thickness: 120\r\n";
  struct Case {
    const char* name;
    std::function<void(StencilPublishInfoFacts&)> set;
    // The complete text, so a line too many, too few or out of order fails the row.
    QString text;
  };
  const Case cases[] = {
      {"files, layer frame, centred apart vertically and swapped",
       [](StencilPublishInfoFacts& f) {
         // The opening line then lists the paste files, even though the base facts still hold a
         // board number.
         f.ProductMode = false;
         f.TopPasteFile = "top.gtp";
         f.BotPasteFile = "bot.gbp";
         f.GlobalAdjust = 5;
         // The reference is named just when there is an adjustment: 5 gives "Adjusted with copper
         // as reference", while a row with 0 ends after the number.
         f.AdjustByCopper = true;
         f.ByBoardOutline = true;
         f.OffsetXmm = 1.25;
         f.OffsetYmm = -2.5;
         f.SameLocation = false;
         f.DualHorizontal = false;
         f.SpacingMm = 10;
         f.Swapped = true;
         f.Warned.Fiducials = true;
         // The Y axis is worded as vertically and the X axis, in the rows below, as horizontally.
         f.Mirror = mirYaxis;
       },
       "Stencil created based on files. FileName(s): top.gtp bot.gbp\r\n" + head +
           "Overall reduction: 5. Adjusted with copper as reference.\r\n"
           "Frame chosen from layer\r\n" +
           frameLines +
           "Fiducial-dcodes on top side: D12 D14\r\nApertures top side: 345\r\n"
           "Data positioned in center of frame\r\n"
           "Stencil placement off-set by board outline: x: 1,25; y: -2,50\r\n"
           "Top and bottom data at different locations\r\n"
           "Placed vertically with spacing: 10,00\r\n"
           "Position of top/bottom or left/right is swapped.\r\n"
           "Warning for possible fiducials enabled.\r\n"
           "User warned for possible fiducials.\r\n"
           "Mirroring of bottom data vertically."},
      {"licensed frame, bottom, frame edge at one location, vertical, nearest, swapped",
       [](StencilPublishInfoFacts& f) {
         // Changes the side named in the fiducial and aperture lines.
         f.Top = false;
         f.FrameChosen = true;
         f.FrameId = 42;
         f.FrameName = "Generic 584";
         f.FrameCustomer = "Acme";
         f.LicensedFrame = true;
         f.PlaceCenter = false;
         f.DualHorizontal = false;
         f.EdgeOffsetXmm = 3;
         f.EdgeOffsetTopmm = 20.5;
         f.EdgeOffsetBotmm = 99;  // one location: no secondary side
         f.ToFarthestEdge = false;
         // By frame edge the swap is reported at one location too, unlike in the centred row that
         // follows.
         f.Swapped = true;
         f.WarnFiducials = false;
         // Kept in the facts themselves and not among the Warned flags, but printed between the
         // fiducial lines and the mirroring lines.
         f.WarnedReduction = true;
         f.Warned.NoMirror = true;
       },
       "Stencil created based on PCB product number: 4711\r\n" + head +
           "Overall reduction: 0\r\n"
           "Stencil frame ID, name & customer: 42, Generic 584, Acme\r\n" +
           frameLines +
           "Licensed Frame.\r\n"
           "Fiducial-dcodes on bottom side: D12 D14\r\nApertures bottom side: 345\r\n"
           "Data positioned by Frame edge\r\n"
           "Top and bottom in same location\r\n"
           "Vertical positioning.\r\n"
           "Offset from center: 3,00\r\n"
           "Offset from primary side: 20,50\r\n"
           "Offset from frame edge to nearest board edge\r\n"
           "Position of top/bottom or left/right is swapped.\r\n"
           "Warning for possible fiducials DISABLED.\r\n"
           "User warned for possible reduction errors\r\n"
           "Mirroring of data is not selected\r\n"
           "User warned for no mirroring selected."},
      {"centred at one location by the paste data",
       [](StencilPublishInfoFacts& f) {
         f.GlobalAdjust = -10;
         // With one offset given both are printed, the other as 0,00.
         f.OffsetXmm = 0.5;
         f.Swapped = true;  // the boards share one place: nothing to swap
         f.Mirror = mirXaxis;
       },
       "Stencil created based on PCB product number: 4711\r\n" + head +
           "Overall reduction: -10. Adjusted with original paste as reference.\r\n"
           "Frame chosen from layer\r\n" +
           frameLines +
           "Fiducial-dcodes on top side: D12 D14\r\nApertures top side: 345\r\n"
           "Data positioned in center of frame\r\n"
           "Stencil placement off-set by paste data: x: 0,50; y: 0,00\r\n"
           "Top and bottom in same location\r\n"
           "Warning for possible fiducials enabled.\r\n"
           "Mirroring of bottom data horizontally."},
      {"frame edge apart, horizontal, farthest",
       [](StencilPublishInfoFacts& f) {
         // Nothing sets ToFarthestEdge in this row, so the farthest board edge in the text is its
         // default.
         f.PlaceCenter = false;
         f.SameLocation = false;
         f.EdgeOffsetXmm = -1;
         f.EdgeOffsetTopmm = 15;
         f.EdgeOffsetBotmm = 25.75;
         f.Mirror = mirXaxis;
         f.Warned.BoardOverlap = true;
       },
       "Stencil created based on PCB product number: 4711\r\n" + head +
           "Overall reduction: 0\r\n"
           "Frame chosen from layer\r\n" +
           frameLines +
           "Fiducial-dcodes on top side: D12 D14\r\nApertures top side: 345\r\n"
           "Data positioned by Frame edge\r\n"
           "Top and bottom data at different locations\r\n"
           "Horizontal positioning.\r\n"
           "Offset from center: -1,00\r\n"
           "Offset from primary side: 15,00\r\n"
           "Offset from secondary side: 25,75\r\n"
           "Offset from frame edge to farthest board edge\r\n"
           "Warning for possible fiducials enabled.\r\n"
           "Mirroring of bottom data horizontally.\r\n"
           "User warned for overlap of board position but accepted the position."},
      {"joined on a frame of the library without licence, centred apart horizontally",
       [](StencilPublishInfoFacts& f) {
         f.FrameChosen = true;
         f.FrameId = 1234;
         f.FrameName = "Own";
         f.FrameCustomer = "Us";
         // Adds its own line right after the head. The fiducial and aperture lines still speak of
         // the top side.
         f.Joined = true;
         f.SameLocation = false;
         f.SpacingMm = 2.5;
         f.Mirror = mirXaxis;
       },
       "Stencil created based on PCB product number: 4711\r\n" + head +
           "Top and bottom data on same stencil.\r\n"
           "Overall reduction: 0\r\n"
           "Stencil frame ID, name & customer: 1234, Own, Us\r\n" +
           frameLines +
           "Fiducial-dcodes on top side: D12 D14\r\nApertures top side: 345\r\n"
           "Data positioned in center of frame\r\n"
           "Stencil placement off-set by paste data: x: 0,00; y: 0,00\r\n"
           "Top and bottom data at different locations\r\n"
           "Placed horizontally with spacing: 2,50\r\n"
           "Warning for possible fiducials enabled.\r\n"
           "Mirroring of bottom data horizontally."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StencilPublishInfoFacts f = base();
    c.set(f);
    // The empty log and script add nothing, not even a closing line break. Comparing standard
    // strings lets the test library print both texts readably when they differ.
    EXPECT_EQ(BuildPublishInfo(f, TStencilSelectionList()).toStdString(), c.text.toStdString());
  }
}

// Pairs the message for the user with the values handed back, for two products, a joined one and a
// single side.
TEST(PublishMessages, WhatTheUserIsToldAndWhatExecuteReturns) {
  struct Case {
    bool top, bot, joined, topData, botData;
    QString result, message, last;
    bool unsaved, plural;
  };
  // Result "1" and Unsaved go together: in the third row the bottom has data but was not
  // published. In the fourth the unpublished top has no data, so nothing is left over. A joined
  // stencil reports the top number and covers both sides.
  const Case cases[] = {
      {true, true, false, true, true, "0", "Two new stencil products created: 4711pt and 4711pb.", "4711pb", false, true},
      {true, true, true, true, true, "0", "New stencil product created with top and bottom on same side: 4711pt.", "4711pt", false, false},
      {true, false, false, true, true, "1", "New stencil product created for top side: 4711pt.", "4711pt", true, false},
      {false, true, false, false, true, "0", "New stencil product created for bottom: 4711pb.", "4711pb", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    // Both numbers are passed in every row, so a message that mentions a side that was not
    // published would show it.
    const StencilPublishOutcome o = StencilPublishMessages(c.top, c.bot, c.joined, c.topData, c.botData, "4711pt", "4711pb");
    EXPECT_EQ(o.Result, c.result);
    EXPECT_EQ(o.Message, c.message);
    EXPECT_EQ(o.LastNumber, c.last);
    EXPECT_EQ(o.Unsaved, c.unsaved);
    // The question speaks of stencils just when two products were made; a joined stencil counts as
    // one.
    EXPECT_EQ(o.ScriptQuestion.endsWith("stencils?"), c.plural);
  }
  // Frame 55 is offered and frame 120 is not; a third argument of true withdraws the offer for 55
  // as well.
  EXPECT_TRUE(OfferFrameForLibrary(true, 55, false));
  EXPECT_FALSE(OfferFrameForLibrary(true, 55, true));
  EXPECT_FALSE(OfferFrameForLibrary(true, 120, false));
  EXPECT_TRUE(OfferScriptOnPublish(false, ""));
  EXPECT_FALSE(OfferScriptOnPublish(false, "0"));
  EXPECT_FALSE(OfferScriptOnPublish(true, "1"));
}
