// Running scripts on the designer and saving its settings as one.
#include "stencil/uStencilScriptRun.h"

#include "StencilPasteFixture.h"
#include "platform/Exception.h"
#include "board/QelFeText.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using Fixture = PasteFixtureOf<>;

// The host answers as if frame 55 is the one that exists: selecting it returns true and switches
// the frame flag on, while another ID returns false and switches it off. The lambdas keep a
// reference to the flag and the raw list pointer, so both must outlive the host.
ScriptFrameHost hostWith(bool& frameLayer, QList<int32_t>* asked = nullptr) {
  ScriptFrameHost h;
  h.selectFrame = [&frameLayer, asked](int32_t Id, const QString&, bool) {
    if (asked) asked->append(Id);
    frameLayer = Id == 55;
    return Id == 55;
  };
  h.makeFrameOfSize = [&frameLayer](int64_t, int64_t) { frameLayer = true; };
  // Maps 120 to index 3 and other thicknesses to 0, so an index of 3 in a test shows that the
  // script's thickness went through the host.
  h.thicknessIndex = [](int32_t um) { return um == 120 ? 3 : 0; };
  h.hasFrameLayer = [&frameLayer] { return frameLayer; };
  return h;
}

// The messages with their kinds, as the window shows them; questions take the fixture's answer.
using Shown = std::vector<std::pair<MsgKind, QString>>;
// Replaces the fixture's message handler but still appends to its own list, so tests can check
// either record. Messages without buttons are answered with mrOk. The fixture and the list are
// held by reference and must live as long as the handler is used.
void recordKinds(Fixture& f, Shown& shown) {
  f.d.questions.show = [&f, &shown](const MessageRequest& r) {
    shown.emplace_back(r.kind, r.text);
    f.asked << r.text;
    return r.buttons.isEmpty() ? mrOk : f.answer;
  };
}

// Puts the same pad on both paste layers and sets both side flags, so scripts that need two sides
// don't fall back to one.
void bothSides(Fixture& f) {
  f.pad(StLayerPasteTop, 10 * kMm, 10 * kMm, kMm, kMm);
  f.pad(StLayerPasteBottom, 10 * kMm, 10 * kMm, kMm, kMm);
  f.d.fisPT = f.d.fisPB = true;
}

}  // namespace

TEST(RunScript, FallbacksAndStops) {
  {  // Frame-edge placement without a frame: told, false, no placement taken from the script.
    Fixture f;
    bothSides(f);
    bool frame = false;
    Shown shown;
    recordKinds(f, shown);
    TStencilScriptSettings s = DemoScriptByFrame();
    // The host refuses 9999 and leaves the frame flag off, which gives the first message; edge
    // placement then finds no frame layer, which gives the second one and the stop.
    s.FrameId = 9999;
    s.Thickness = 120;
    s.JoinTopBottom = true;
    EXPECT_FALSE(ApplyScriptSettings(f.d, s, hostWith(frame)));
    EXPECT_EQ(shown, (Shown{{MsgKind::Error, "The pre-selected frame was not found. Please select a frame in the list, or go "
                                             "into the Frame Manager to create a frame."},
                            {MsgKind::Error, "Your script requires positioning by frame edge, but no frame is selected."}}));
    EXPECT_EQ(f.d.fStencilThickness, 120);  // applied before the stop
    EXPECT_TRUE(f.d.controls.placeCenter);
    // Joining was requested and both sides have data, yet it stays off because the run ended
    // before reaching it.
    EXPECT_FALSE(f.d.controls.joinTopBottom);
  }
  {  // One side only: joining and individual location fall back with a notice.
    Fixture f;
    f.pad(StLayerPasteTop, 10 * kMm, 10 * kMm, kMm, kMm);
    f.d.fisPT = true;
    bool frame = false;
    Shown shown;
    recordKinds(f, shown);
    TStencilScriptSettings s = DemoScriptByCenter();
    // Frame 55 is accepted, so the two notices about the missing side are the whole list.
    s.FrameId = 55;
    s.JoinTopBottom = true;
    s.SameLocation = false;
    // A fallback is not a stop: the run still returns true, with the two settings corrected below.
    EXPECT_TRUE(ApplyScriptSettings(f.d, s, hostWith(frame)));
    EXPECT_EQ(shown, (Shown{{MsgKind::Information, "Your script requires top and bottom on the same stencil, but there is only "
                                                   "data for one side."},
                            {MsgKind::Information, "Your script requires individual positioning of data, but you only have data "
                                                   "for one side."}}));
    EXPECT_FALSE(f.d.controls.joinTopBottom);
    EXPECT_TRUE(f.d.controls.sameLocation);
  }
}

TEST(RunScript, ABadValueStopsBeforeAnythingChanges) {
  QTemporaryDir dir;
  TStencilScriptSettings fids = DemoScriptByCenter();
  // Switched on before saving so that the file carries the fiducial keys; the test needs
  // FidSizeMin in it.
  fids.SelectDataFiducials = true;
  SaveStencilScript(dir.path(), "Good", fids, TStScriptWriter::Manager);
  QFile good(dir.filePath("Good.tss"));
  ASSERT_TRUE(good.open(QIODevice::ReadOnly));
  QByteArray text = good.readAll();
  // Without the key the replacement below would change nothing, and the supposedly bad file would
  // be a valid one.
  ASSERT_TRUE(text.contains("FidSizeMin="));
  // The text goes in front of the value already there, so a value of 800 would read 1,5800; the
  // comma keeps it from being a whole number.
  text.replace("FidSizeMin=", "FidSizeMin=1,5");
  QFile bad(dir.filePath("Bad.tss"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(text);
  // Closing flushes the buffered bytes; the run below opens the file by its path and would
  // otherwise find it incomplete.
  bad.close();

  Fixture f;
  bothSides(f);
  bool frame = false;
  QList<int32_t> asked;
  const StencilDesignerControls before = f.d.controls;
  EXPECT_FALSE(RunScriptFile(f.d, dir.path(), "Bad", hostWith(frame, &asked)));
  // No frame was asked for, so the value was refused before the first step that acts on the
  // designer.
  EXPECT_TRUE(asked.isEmpty());
  ASSERT_EQ(f.asked.size(), 1);
  EXPECT_TRUE(f.asked.front().contains("FidSizeMin"));
  EXPECT_EQ(f.d.controls.cornerRadiusUm, before.cornerRadiusUm);
  EXPECT_TRUE(f.d.fScriptTxt.isEmpty());
  // A file that doesn't exist also ends in false.
  EXPECT_FALSE(RunScriptFile(f.d, dir.path(), "Missing", hostWith(frame)));
}

TEST(RunScript, KeepsTheScriptTextAsItReads) {
  // The text kept for the publish information reads as the file does: the byte-order mark left
  // out, UTF-8 and the ANSI code page decoded, not taken byte by byte.
  const struct {
    const char* name;
    QByteArray bom;
    // The literals are split before the "e" because it is a hex digit: written together, the
    // escape would run on as \x9Fe or \xDFe. Byte 0x80 is the euro sign in Windows-1252, so the
    // Ansi case expects that code page.
    QByteArray frameName;
  } cases[] = {{"Utf8", "\xEF\xBB\xBF", "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC"}, {"Ansi", "", "Gr\xF6\xDF" "e \x80"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    QFile file(dir.filePath(QString::fromLatin1(c.name) + ".tss"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is opened without the Text flag, so the line ends are written as given and the
    // expected text must keep its \r\n.
    file.write(c.bom + "<TarnisStencilScript>\r\n<Settings>\r\nFrameId=0\r\nFrameName=" + c.frameName +
               "\r\nThickness=120\r\n</Settings>\r\n</TarnisStencilScript>\r\n");
    file.close();
    Fixture f;
    bothSides(f);
    bool frame = false;
    ASSERT_TRUE(RunScriptFile(f.d, dir.path(), QString::fromLatin1(c.name), hostWith(frame)));
    // Both encodings must give the same string, and the Utf8 case must not start with a byte-order
    // mark.
    EXPECT_EQ(f.d.fScriptTxt, QString::fromUtf8("<TarnisStencilScript>\r\n<Settings>\r\nFrameId=0\r\nFrameName=Größe €\r\n"
                                                "Thickness=120\r\n</Settings>\r\n</TarnisStencilScript>\r\n"));
  }
}

TEST(DataFiducials, OnlyAperturesWithinCountAndSize) {
  Fixture f;
  f.d.fisPT = true;
  // Ten pads of 1.0 mm (too many), three of 1.1 mm (fiducials), two of 3 mm (too large).
  for (int i = 0; i < 10; ++i) f.pad(StLayerPasteTop, (10 + 3 * i) * kMm, 10 * kMm, 0, 0, std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
  // Sizes are in nanometres here: 1100000 is 1.1 mm.
  for (int i = 0; i < 3; ++i)
    f.pad(StLayerPasteTop, (10 + 30 * i) * kMm, 50 * kMm, 0, 0, std::make_unique<TQelShBasic>(1100000, ShRound, 0.0f));
  for (int i = 0; i < 2; ++i) f.pad(StLayerPasteTop, (10 + 30 * i) * kMm, 80 * kMm, 0, 0, std::make_unique<TQelShBasic>(3 * kMm, ShRound, 0.0f));

  // Each group breaks at most one limit: the ten pads fit 0.5 to 2.0 mm but exceed the count of 5,
  // the two pads fit the count but are too large. A check that dropped either limit would find
  // more than one aperture.
  const auto found = DataFiducialApertures(f.layer(StLayerPasteTop), 2, 5, 0.5 * kMm, 2.0 * kMm);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].count, 3);

  // The last two arguments choose the source of the fiducials: here matching by count and size, in
  // the panel test the panel fiducial list.
  SelectScriptFiducials(f.d, 2, 5, 0.5 * kMm, 2.0 * kMm, false, true);
  ASSERT_NE(StencilLayer(*f.board, StLayerFiducialsTop), nullptr);
  EXPECT_EQ(StencilLayer(*f.board, StLayerFiducialsTop)->FeatureCount(), 3);
  // The pads are moved and not copied: of 15 on the paste layer, 3 go to the fiducial layer and 12
  // stay.
  EXPECT_EQ(f.layer(StLayerPasteTop).FeatureCount(), 12);
  EXPECT_EQ(f.d.FGMode, gmNone);
}

TEST(PanelFiducials, EachMarksThePadsInItsBoxOnItsOwnSide) {
  Fixture f;
  f.d.fisPT = f.d.fisPB = true;
  // Takes millimetres as doubles so that places such as 21.5 can be given, and converts them to
  // the integer units of the layers.
  const auto round = [&f](int32_t layer, double xMm, double yMm) {
    f.pad(layer, int32_t(xMm * kMm), int32_t(yMm * kMm), 0, 0, std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f));
  };
  // A top fiducial at (20, 20) and a bottom one at (40, 40), each 1.5 mm; both sides have pads at
  // both places, and one more pad lies just beside the top fiducial's box.
  for (const int32_t layer : {StLayerPasteTop, StLayerPasteBottom}) {
    round(layer, 20, 20);
    round(layer, 40, 40);
  }
  // The fiducial's box runs from 19.25 to 20.75 mm in X, while this 1 mm pad runs from 21.0 to
  // 22.0, so it must stay where it is.
  round(StLayerPasteTop, 21.5, 20);
  // The boolean tells the side, true for top and false for bottom; the last value is the size in
  // nanometres.
  f.d.fPanelFidList.Add(std::make_unique<TStFiducialItem>(TQelPoint(20 * kMm, 20 * kMm), 0, true, 0, 1500000));
  f.d.fPanelFidList.Add(std::make_unique<TStFiducialItem>(TQelPoint(40 * kMm, 40 * kMm), 0, false, 0, 1500000));

  // The result is 1 although two pads move, one on each side, so it can't be read as the number of
  // pads.
  EXPECT_EQ(SelectScriptFiducials(f.d, 2, 20, 0.8 * kMm, 1.2 * kMm, true, false), 1);
  // Collects the centres of a layer's features across its sets. A layer that doesn't exist gives
  // an empty list, so the comparison fails instead of crashing.
  const auto centres = [&f](int32_t layer) {
    std::vector<TQelPoint> points;
    if (TQelLayerItem* l = StencilLayer(*f.board, layer))
      for (qsizetype s = 0; s < l->FSets.Count(); ++s)
        for (qsizetype i = 0; i < l->FSets.GetItem(s)->FFeatures.Count(); ++i)
          points.push_back(l->FSets.GetItem(s)->FFeatures.GetItem(i)->BoundBox.GetCenter());
    // Sorted by X and then Y, so the checks don't depend on the order in which features are
    // stored.
    std::sort(points.begin(), points.end(), [](TQelPoint a, TQelPoint b) { return std::pair(a.X, a.Y) < std::pair(b.X, b.Y); });
    return points;
  };
  EXPECT_EQ(centres(StLayerFiducialsTop), (std::vector{TQelPoint(20 * kMm, 20 * kMm)}));
  EXPECT_EQ(centres(StLayerFiducialsBottom), (std::vector{TQelPoint(40 * kMm, 40 * kMm)}));
  // The top pad at (40, 40) lies in the bottom fiducial's box but is on the other side, so it
  // stays along with the one beside the box.
  EXPECT_EQ(centres(StLayerPasteTop), (std::vector{TQelPoint(21500000, 20 * kMm), TQelPoint(40 * kMm, 40 * kMm)}));
  EXPECT_EQ(centres(StLayerPasteBottom), (std::vector{TQelPoint(20 * kMm, 20 * kMm)}));
  EXPECT_EQ(f.d.FGMode, gmNone);
}

TEST(SelectFrameForScript, RowsByIdNameFirstCompanyFrameOrDefine) {
  TStencilFrameList frames;
  frames.Add(std::make_unique<TStencilFrame>(1, 0, -1, -1, 1, 0, 0, "Generic", "", true, false, false));
  frames.Add(std::make_unique<TStencilFrame>(1200, 9, 120, 10, 1, 584, 584, "Mine", "Acme", true, false, false));
  frames.Add(std::make_unique<TStencilFrame>(1300, 9, 120, 10, 1, 584, 584, "Other", "Acme", true, false, false));
  bool own = false;
  const std::vector<FrameTreeRow> rows = StencilFrameTreeRows(frames, FrameTreeUser{true, 0, "Acme"}, true, own);
  QString x = "1", y = "1";
  EXPECT_EQ(SelectFrameForScript(rows, 1300, {}, x, y), 2);
  // With ID 0 the row is found by the frame's name.
  EXPECT_EQ(SelectFrameForScript(rows, 0, "Mine", x, y), 1);
  // Here -2 lands on row 1, ID 1200: the generic frame in row 0 has ID 1 and is passed over.
  EXPECT_EQ(SelectFrameForScript(rows, -2, {}, x, y), 1);
  EXPECT_EQ(SelectFrameForScript(rows, 77, {}, x, y), -1);
  // The size texts stay untouched when a listed frame is chosen or none is found.
  EXPECT_EQ(x, "1");
  // -2 passes over frames of IDs up to 1000.
  std::vector<FrameTreeRow> numbered(3);
  // The rows share one frame and differ only in their ID. The ID of exactly 1000 tests the limit:
  // it is still passed over, so 1300 in row 2 is taken.
  for (const auto& [row, id] : {std::pair{0, 500}, std::pair{1, 1000}, std::pair{2, 1300}}) {
    numbered[row].frame = frames.Items(1);
    numbered[row].id = id;
  }
  EXPECT_EQ(SelectFrameForScript(numbered, -2, {}, x, y), 2);

  // No frames of the company's own: the second row at 400 x 325 mm, whatever the script names.
  std::vector<FrameTreeRow> define(3);
  define[0].caption = "Generic frame";
  define[1].caption = "Annotated frame";
  define[2].caption = "Define a frame";
  for (const int32_t id : {1300, -2, 0}) {
    SCOPED_TRACE(id);
    // Reset on each pass, so that 400 and 325 must come from this call and not from the one
    // before.
    x = y = "1";
    EXPECT_EQ(SelectFrameForScript(define, id, "Mine", x, y), 1);
    EXPECT_EQ(x, "400");
    EXPECT_EQ(y, "325");
  }
  // Leaves a single row; the function must then return -1 and not write the size.
  define.erase(define.begin(), define.begin() + 2);
  x = "1";
  EXPECT_EQ(SelectFrameForScript(define, -2, {}, x, y), -1) << "no second row";
  EXPECT_EQ(x, "1");
}

TEST(SaveSettingsAsScript, RefusalsNameLoopAndRoundTrip) {
  QTemporaryDir dir;
  Fixture a;
  bothSides(a);
  ScriptFrameFocus frame{true, 55, "Generic", false, false, "584", "584"};
  // The first two names meet the Board script saved further down, the third is free, so one save
  // goes through the name question three times.
  QStringList names = {"Board", "Board", "Mine"};
  // Hands out the prepared names in turn and returns false once they run out, as a cancelled name
  // dialog would, so a repeated question can't loop forever.
  auto askName = [&names](QString& Name) {
    if (names.isEmpty()) return false;
    Name = names.takeFirst();
    return true;
  };

  Shown shown;
  recordKinds(a, shown);
  // The three refusals are triggered one at a time: first a frame taken from the data, then no
  // focused frame, then a valid frame without a thickness.
  a.d.fFrameFromLayerId = 261;
  EXPECT_TRUE(SaveSettingsAsScript(a.d, ScriptFrameFocus{}, dir.path(), askName).isEmpty());
  a.d.fFrameFromLayerId = -1;
  EXPECT_TRUE(SaveSettingsAsScript(a.d, ScriptFrameFocus{}, dir.path(), askName).isEmpty());
  EXPECT_TRUE(SaveSettingsAsScript(a.d, frame, dir.path(), askName).isEmpty());
  EXPECT_EQ(shown, (Shown{{MsgKind::Warning, "Sorry, you can´t save a script when having selected the frame from the data."},
                          {MsgKind::Warning, "You must select a frame in the list."},
                          {MsgKind::Warning, "You must select a stencil thickness."}}));
  EXPECT_EQ(names.size(), 3) << "no name asked before the checks pass";

  // A designer state worth carrying over.
  a.d.SetStencilThickness(120);
  // A reference into the first designer, so the comparisons at the end read its state after
  // saving.
  StencilDesignerControls& c = a.d.controls;
  c.placeCenter = false;
  c.sameLocation = false;
  c.dualHorizontal = false;
  c.swapChecked = true;
  c.toFarthestEdge = false;
  a.d.placementEntries.frameXMm = 2;  // the Placement panel's entries
  a.d.placementEntries.frameTopMm = 15;
  a.d.placementEntries.frameBottomMm = 25;
  a.d.placementEntries.offsetYMm = -3;
  c.spacingMm = 12;
  // Checked together with the non-horizontal direction; after the round trip this must arrive as
  // mirYaxis.
  c.mirrorBottomChecked = true;
  c.mirrorHorizontal = false;
  c.cornerRadiusUm = 90;
  c.adjustValue = 5;  // typed but not applied
  // Differs from the typed 5 on purpose: the second designer must receive -10, which shows that
  // the applied adjustment is saved and not the field.
  a.d.fGlobalAdjust = -10;
  a.d.fGlobalAdjustCu = false;

  // Creates the Board.tss that the first two prepared names collide with.
  SaveStencilScript(dir.path(), "Board", DemoScriptByCenter(), TStScriptWriter::Manager);
  a.answer = 100;  // OK: ask again
  const QString text = SaveSettingsAsScript(a.d, frame, dir.path(), askName);
  ASSERT_FALSE(text.isEmpty());
  EXPECT_TRUE(QFile::exists(dir.filePath("Mine.tss")));
  EXPECT_EQ(a.asked.count("A script with that name exists. Please type in another name or cancel."), 2);
  EXPECT_EQ(shown.back().first, MsgKind::Warning);
  // From here questions with buttons are answered with Cancel. This handler no longer fills the
  // fixture's list, so the count of 2 had to be checked before.
  a.d.questions.show = [&shown](const MessageRequest& r) {
    shown.emplace_back(r.kind, r.text);
    if (r.buttons.isEmpty()) return mrOk;
    EXPECT_EQ(r.caption, "Script exists");
    EXPECT_EQ(r.buttons, (QStringList{"OK", "Cancel"}));
    return mrFirstCommand + 1;  // Cancel
  };
  // This name is now taken by the script just saved, so it leads to the question again.
  names = {"Mine"};
  EXPECT_TRUE(SaveSettingsAsScript(a.d, frame, dir.path(), askName).isEmpty()) << "Cancel stops";
  // A slash can't be part of a file name; the refusal is an error that lists the forbidden
  // characters.
  names = {"a/b"};
  EXPECT_TRUE(SaveSettingsAsScript(a.d, frame, dir.path(), askName).isEmpty());
  EXPECT_EQ(shown.back().first, MsgKind::Error);
  EXPECT_TRUE(shown.back().second.startsWith("The script name may not contain any of the following characters: "));
  EXPECT_EQ(c.adjustValue, 5);  // the adjustment field is left alone

  // A second, fresh designer runs the saved file, so what matches below has to come from the
  // script.
  Fixture b;
  bothSides(b);
  bool frameLayer = false;
  ASSERT_TRUE(RunScriptFile(b.d, dir.path(), "Mine", hostWith(frameLayer)));
  const StencilDesignerControls& r = b.d.controls;
  EXPECT_EQ(b.d.fStencilThickness, 120);
  // The index isn't copied from the first designer: the host gives 3 for the thickness of 120.
  EXPECT_EQ(r.thicknessIndex, 3);
  EXPECT_EQ(r.placeCenter, c.placeCenter);
  EXPECT_EQ(r.sameLocation, c.sameLocation);
  EXPECT_EQ(r.dualHorizontal, c.dualHorizontal);
  EXPECT_EQ(r.swapChecked, c.swapChecked);
  EXPECT_EQ(r.toFarthestEdge, c.toFarthestEdge);
  // The distances reach the entries the placement reads.
  EXPECT_EQ(b.d.placementEntries.frameXMm, 2);
  EXPECT_EQ(b.d.placementEntries.frameTopMm, 15);
  EXPECT_EQ(b.d.placementEntries.frameBottomMm, 25);
  EXPECT_EQ(b.d.placementEntries.offsetYMm, -3);
  EXPECT_EQ(b.d.PlacementSettings().frameTopMm, 15);
  EXPECT_EQ(r.spacingMm, c.spacingMm);
  EXPECT_EQ(r.mirrorHorizontal, false);
  EXPECT_EQ(b.d.fMirrorBottom, mirYaxis);
  EXPECT_EQ(r.cornerRadiusUm, 90);
  EXPECT_EQ(b.d.fGlobalAdjust, -10);
  EXPECT_FALSE(b.d.fGlobalAdjustCu);
  // The text returned by saving and the text kept when running the file must be identical.
  EXPECT_EQ(b.d.fScriptTxt, text);
}

TEST(RunScript, PlacementOffsetsReachThePlacement) {
  Fixture f;
  bothSides(f);
  bool frame = true;
  TStencilScriptSettings s = DemoScriptByCenter();
  s.FrameId = 55;
  // Script distances are in nanometres and the placement reads millimetres, so 12 * kMm must
  // arrive as 12.0. The five values all differ, so two offsets swapped on the way would be
  // noticed.
  s.OffsetX = 12 * kMm;
  s.OffsetY = -3 * kMm;
  s.OffsetXFrame = 4 * kMm;
  s.OffsetYFrameTop = 48 * kMm;
  s.OffsetYFrameBottom = 50 * kMm;
  ASSERT_TRUE(ApplyScriptSettings(f.d, s, hostWith(frame)));
  const StencilPlacementSettings p = f.d.PlacementSettings();
  EXPECT_EQ(p.offsetXMm, 12.0);
  EXPECT_EQ(p.offsetYMm, -3.0);
  EXPECT_EQ(p.frameXMm, 4.0);
  EXPECT_EQ(p.frameTopMm, 48.0);
  EXPECT_EQ(p.frameBottomMm, 50.0);
}

// Both sides on one stencil by script: the "TOP" and "BOTTOM" indicators are placed anew in the
// frame, under the sides' data.
TEST(RunScript, JoinedSidesGetTheirDataIndicators) {
  Fixture f;
  for (const int32_t id : {StLayerPasteTop, 2054, StLayerPasteBottom, 2055}) f.pad(id, 50 * kMm, 40 * kMm, 100 * kMm, 80 * kMm);
  f.d.fisPT = f.d.fisPB = true;
  // The outline layer must really exist in this test, because the indicators are features placed
  // on it.
  ASSERT_TRUE(MakeFrameOutlineLayer(500 * kMm, 400 * kMm, *f.board));
  f.d.fisFrame = true;
  f.d.addIndicatorsChecked = true;
  bool frame = true;
  TStencilScriptSettings s = DemoScriptByCenter();
  s.FrameId = 55;
  s.JoinTopBottom = true;
  ScriptFrameHost host = hostWith(frame);
  // The stock host only switches a flag, so selecting is replaced by building a real 500 x 400 mm
  // outline on the board. The flag behind hasFrameLayer stays true from the start.
  host.selectFrame = [&](int32_t, const QString&, bool) { return MakeFrameOutlineLayer(500 * kMm, 400 * kMm, *f.board); };
  ASSERT_TRUE(ApplyScriptSettings(f.d, s, host));
  ASSERT_TRUE(f.d.controls.joinTopBottom);
  // Checked before the layer is fetched and walked below.
  ASSERT_NE(StencilLayer(*f.board, StLayerFrame), nullptr);
  QStringList indicators;
  const TQelLayerItem& l = f.layer(StLayerFrame);
  // Goes through the features of each set; the cast skips those that aren't text, and the name
  // prefix separates the indicators from other texts. The prefix must match the feature names
  // letter for letter, in the spelling used here.
  for (qsizetype i = 0; i < l.SetCount(); ++i)
    for (qsizetype k = 0; k < l.FSets.GetItem(i)->FeatureCount(); ++k)
      if (auto* t = dynamic_cast<const TQelFeTextItem*>(l.FSets.GetItem(i)->FFeatures.GetItem(k));
          t && t->Name().startsWith(QStringLiteral("DataIdicator")))
        indicators << t->Text();
  // Sorting makes the result independent of placing order; since the whole list is compared, an
  // indicator left over or placed twice would fail the test.
  indicators.sort();
  EXPECT_EQ(indicators, (QStringList{QStringLiteral("BOTTOM"), QStringLiteral("TOP")}));
}
