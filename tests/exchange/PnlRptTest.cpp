/*
 * Feeds panel reports, lines of the form KEY=value, to TPnlRpt and checks the record that comes
 * out, including what it derives from the placements: array, board size, distinct tabs and boxes.
 * Lengths in the reports are mostly millimetres, while the record holds 32-bit nanometres, so 1 mm
 * is 1000000. The tests go from well-formed lines through the limits of numbers, blank input and
 * encodings to the boxes of turned boards, and end with damaged reports.
 */
#include "exchange/PnlRpt.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringList>

#include <chrono>
#include <functional>

namespace {

// Starts from a new record each time, because Create with blank text leaves an existing one as it
// was.
TPnlRpt parsed(const QString& text) {
  TPnlRpt r;
  r.Create(text);
  return r;
}

// Two by two placements, 110 mm apart in X and 80 mm in Y, with no board size given. The array and
// the size have to be worked out from these positions.
const char* kFourUp =
    "ALL DIMENSIONS IN MILLIMETERS\n"
    "INST.1 BRD=X0 Y0 ROT0\n"
    "INST.2 BRD=X110 Y0 ROT0\n"
    "INST.3 BRD=X0 Y80 ROT0\n"
    "INST.4 BRD=X110 Y80 ROT0\n";

}  // namespace

// Each case gives a report and a predicate on the parsed record. Some results come from the form
// of the number: a tab width of 1500 counts in tenths of a micron, 150000 nm, and a panel width of
// 1500 is taken as nanometres, but 12,5 as millimetres. Lines above a row of dashes belong to the
// header, so the width of 99 there is ignored and the height of 50 below it counts.
TEST(PnlRptParse, ReadsTheLinesAndDerivesTheArray) {
  // clang-format off
  const struct { const char* name; QString text; std::function<bool(const TPnlRpt&)> holds; } kCases[] = {
      {"FourPlacementsMakeAnArray", QStringLiteral("ROUT WIDTH=2\n") + kFourUp, [](const TPnlRpt& r) {
         // The board size is the step less the rout width: 110 - 2 = 108 mm and 80 - 2 = 78 mm.
         // The spacing between the boards is the rout width itself.
         return r.InstCnt == TQelPoint{2, 2} && r.InstSpace == TQelPoint{2000000, 2000000} &&
                r.Step == TQelPoint{110000000, 80000000} && r.Embeddeds.size() == 1 &&
                r.Embeddeds[0].Name == "BRD" && r.Embeddeds[0].Size == TQelPoint{108000000, 78000000} &&
                r.IsArray() && r.Active; }},
      {"NoRoutWidthMeansOneMillimetre", kFourUp, [](const TPnlRpt& r) {
         // The same placements with the default rout of 1 mm: 110 - 1 = 109 and 80 - 1 = 79.
         return r.RoutDia == 1000000 && r.Embeddeds[0].Size == TQelPoint{109000000, 79000000}; }},
      {"NotArranged", QStringLiteral("INSTANCE ARRAY=NOT ARRANGED AS ARRAY\n") + kFourUp, [](const TPnlRpt& r) {
         // The report's own statement beats the positions, which would make an array. Counts of -1
         // mean no array, and the step stays zero.
         return r.InstCnt == TQelPoint{-1, -1} && r.Step == TQelPoint{} && !r.IsArray(); }},
      {"TwoBoardsAreNoArray", "INST.1 A=X0 Y0 ROT0\nINST.2 B=X110 Y0 ROT0\n", [](const TPnlRpt& r) {
         return r.InstCnt == TQelPoint{-1, -1} && r.Embeddeds.size() == 2; }},
      {"TwoRotationsAreNoArray", "INST.1 A=X0 Y0 ROT0\nINST.2 A=X110 Y0 ROT90\n", [](const TPnlRpt& r) {
         return r.InstCnt == TQelPoint{-1, -1}; }},
      {"GivenArrayTakesTheBoardSize",
       "EMBEDDED WIDTH BV-B=100\nEMBEDDED HEIGHT BV-B=50\nINSTANCE ARRAY=X3 Y2\nINSTANCE SPACING=X2 Y3\nINST.1 B=X10 Y10 ROT90\n",
       [](const TPnlRpt& r) {
         // The board is turned by 90 degrees, so its height runs along X: 50 + 2 = 52 mm, and its
         // width along Y: 100 + 3 = 103 mm.
         return r.Embeddeds[0].Name == "B" && r.InstCnt == TQelPoint{3, 2} &&
                r.Step == TQelPoint{52000000, 103000000}; }},
      {"TabWidthInTenthsOfMicrons", "TAB WIDTH=1500\n", [](const TPnlRpt& r) { return r.TabWidth == 150000; }},
      {"LargeWidthIsNanometres", "PANEL WIDTH=1500\n", [](const TPnlRpt& r) { return r.Size.X == 1500; }},
      {"CommaIsADecimalPoint", "PANEL WIDTH=12,5\n", [](const TPnlRpt& r) { return r.Size.X == 12500000; }},
      {"TabsHalfAMillimetreApartAreOne", "TAB=INST.1 X10 Y10 AUTO-CENTER\nTAB=INST.1 X10.5 Y10.5 AUTO-CENTER\n",
       [](const TPnlRpt& r) { return r.TabCnt == 2 && r.UniqTabCnt == 1 && r.UniqTabs[0].Style == tsCenter; }},
      {"ManualTabNearItsCornerIsACornerTab",
       QStringLiteral("EMBEDDED WIDTH BV-BRD=100\nEMBEDDED HEIGHT BV-BRD=50\n") + kFourUp +
           "TAB=INST.2 X111.3 Y1.3 MANUAL\nTAB=INST.2 X160 Y25 MANUAL\nTAB=INST.2 X111 Y1 AUTO-CENTER\n",
       [](const TPnlRpt& r) {
         // Placement 2 has its corner at (110, 0), so the first tab is 1.3 mm from it in each
         // direction and becomes a corner tab. The third lies 0.3 mm from the first in X and Y and
         // is merged with it, which leaves two. InstIdx is the number from the report, not an
         // index into the vector.
         return r.UniqTabCnt == 2 && r.UniqTabs[0].Style == tsCorner && r.UniqTabs[0].InstIdx == 2 &&
                r.UniqTabs[1].Style == tsManual; }},
      {"FirstBadMarkBecomesThePanels", "BAD=X1 Y1 SIZE2 ROUND TOP BOARD (SW X1 Y1)\nBAD=X2 Y2 SIZE2 ROUND TOP BOARD (SW X2 Y2)\n",
       [](const TPnlRpt& r) { return r.Pads.size() == 2 && r.Pads[0].Panel && !r.Pads[1].Panel; }},
      {"MarkedPanelBadMarkStays", "BAD=X1 Y1 SIZE2 ROUND TOP BOARD (SW X1 Y1)\nBAD=X2 Y2 SIZE2 ROUND TOP PANEL (NE X3 Y4)\n",
       [](const TPnlRpt& r) {
         // A mark that names the panel itself is kept as the panel's, and the first mark is then
         // not promoted as in the case above.
         return !r.Pads[0].Panel && r.Pads[1].Panel && r.Pads[1].Distance.Anchor == asNE &&
                r.Pads[1].Distance.Distance == TQelPoint{3000000, 4000000}; }},
      {"FiducialOnTheBottom", "FID=X5 Y6 SIZE1.5 SQUARE BOTTOM (SE X7 Y6)\n", [](const TPnlRpt& r) {
         const TPnlRptPad& p = r.Pads.at(0);
         return !p.Bad && p.Bottom && p.Shape == 1 && p.Size == 1500000 && p.Location == TQelPoint{5000000, 6000000} &&
                p.Distance.Anchor == asSE; }},
      {"HoleWithoutAnchorCarriesItsLocation", "TOOLING-HOLE=X5 Y7 DIA3\n", [](const TPnlRpt& r) {
         // Without a bracketed anchor the distance is the hole's own location, under
         // asUnspecified.
         const TPnlRptHole& h = r.Holes.at(0);
         return h.Style == hsTool && !h.Slot && h.Dia == 3000000 && h.Distance.Anchor == asUnspecified &&
                h.Distance.Distance == TQelPoint{5000000, 7000000}; }},
      {"SlotWithLength", "BREAKOFF-SLOT=X5 Y7 DIA0.8 LENGHT4 (NW X5 Y3)\n", [](const TPnlRpt& r) {
         const TPnlRptHole& h = r.Holes.at(0);
         return h.Style == hsBreakoff && h.Slot && h.Len == 4000000 && h.Distance.Anchor == asNW &&
                h.Location == TQelPoint{5000000, 7000000}; }},
      {"InstanceWithMarks", "INST.1 BRD=X10 Y20 ROT90 MIRRORED D50X1.5 D50Y2.5\n", [](const TPnlRpt& r) {
         // D50X1.5 and D50Y2.5 are two words for one mark: the shared code 50 joins the X and the
         // Y.
         const TPnlRptInstance& i = r.Instances.at(0);
         return i.Name == "BRD" && i.Rotation == 90 && i.Mirrored && i.Marks.size() == 1 &&
                i.Marks[0].DCode == 50 && i.Marks[0].Location == TQelPoint{1500000, 2500000}; }},
      {"HeaderBlockIsSkipped", "Published by someone\nPANEL WIDTH=99\n--------\nPANEL HEIGHT=50\n",
       [](const TPnlRpt& r) { return r.Size == TQelPoint{0, 50000000}; }},
      {"FrameCornerFillScoring",
       "FRAME SIZE (W S E N)=10 5 10 5\nCORNER STYLE=ROUNDED\nCOPPER FILL=OUTER, INNER\nSCORINGX=YES\nSCORINGPROTECTIONX=NO\nDELIVERAS=BOARDS\n",
       [](const TPnlRpt& r) {
         // The frame widths go into the box in the order west, south, east, north. Naming both
         // outer and inner copper fill gives 3.
         return r.Frame == TQelBox{10000000, 5000000, 10000000, 5000000} && r.Corner == PCSRounded &&
                r.CuFill == 3 && r.VCutX && !r.VLockX && r.DeliverAsBrds; }},
      {"ScoringInYCouponAndChamferedTop",
       "REGISTRATION CONTROL COUPON=YES\nSCORINGY=YES\nSCORINGPROTECTIONY=YES\nCORNER STYLE=CHAMFEREDTOP\n",
       [](const TPnlRpt& r) { return r.Coupon && r.VCutY && r.VLockY && !r.VCutX && r.Corner == PCSChamferedTop; }},
      {"NoScoringInYAndChamferedSide", "REGISTRATION CONTROL COUPON=NO\nSCORINGY=NO\nSCORINGPROTECTIONY=NO\nCORNER STYLE=CHAMFEREDSIDE\n",
       [](const TPnlRpt& r) { return !r.Coupon && !r.VCutY && !r.VLockY && r.Corner == PCSChamferedSide; }},
      {"AnnotationIsAPad", "ANNOT=X3 Y4 SIZE1 SQUARE\n", [](const TPnlRpt& r) {
         return r.Pads.size() == 1 && !r.Pads[0].Bad && r.Pads[0].Location == TQelPoint{3000000, 4000000} &&
                r.Pads[0].Size == 1000000 && r.Pads[0].Shape == 1; }},
      // Without board lines the board's size comes from the placements; turned a quarter, its
      // width runs along the panel's Y.
      {"TurnedPlacementsSwapTheDerivedSize",
       "ROUT WIDTH=2\nINST.1 BRD=X0 Y0 ROT90\nINST.2 BRD=X60 Y0 ROT90\nINST.3 BRD=X0 Y110 ROT90\nINST.4 BRD=X60 Y110 ROT90\n",
       [](const TPnlRpt& r) { return r.IsArray() && r.Embeddeds[0].Size == TQelPoint{108000000, 58000000}; }},
      // A tab of a placement the report does not hold is no corner tab, even near (0, 0).
      {"TabOfAMissingPlacementKeepsItsStyle", "TAB=INST.7 X1 Y1 MANUAL\n",
       [](const TPnlRpt& r) { return r.UniqTabCnt == 1 && r.UniqTabs[0].Style == tsManual; }},
  };
  // clang-format on
  for (const auto& c : kCases) EXPECT_TRUE(c.holds(parsed(c.text))) << c.name;
}

TEST(PnlRptParse, NumbersBeyond32BitsRaiseAndLeaveTheRecordInactive) {
  TPnlRpt r;
  // The height line comes first and is stored before the width raises, so a caller must look at
  // Active before using any field.
  EXPECT_THROW(r.Create(QStringLiteral("PANEL HEIGHT=5\nPANEL WIDTH=3000000000000\n")), ERangeError);
  EXPECT_FALSE(r.Active);
  EXPECT_EQ(r.Size.Y, 5000000);  // half filled
  // In tenths of a micron this is 9999999900 nm, more than 32 bits hold.
  EXPECT_THROW(r.Create(QStringLiteral("TAB WIDTH=99999999\n")), Exception);
  // Above 2147 mm the millimetre reading leaves 32 bits: refused, not taken as 2500 nm.
  for (const char* width : {"2500", "2147.5", "-2200"}) {
    SCOPED_TRACE(width);
    EXPECT_THROW(r.Create(QStringLiteral("PANEL WIDTH=") + QLatin1String(width) + u'\n'), ERangeError);
    EXPECT_FALSE(r.Active);
  }
  // As millimetres this would be 2147000000 nm, just below the limit of 2147483647, so the range
  // check lets it pass.
  EXPECT_EQ(parsed(QStringLiteral("PANEL WIDTH=2147\n")).Size.X, 2147);  // fits: nanometres
}

TEST(PnlRptParse, BlankInputKeepsTheRecordAndEmptyListClearsIt) {
  TPnlRpt r = parsed(QStringLiteral("PANEL WIDTH=10\n"));
  // Blank text and the null device below leave the record and its Active flag alone; only the
  // empty list resets it.
  r.Create(QStringLiteral("  \r\n "));
  EXPECT_EQ(r.Size.X, 10000000);
  // The cast picks the overload, since a bare nullptr would fit the string list pointer as well.
  r.Create(static_cast<QIODevice*>(nullptr));
  EXPECT_TRUE(r.Active);
  const QStringList none;
  r.Create(&none);
  EXPECT_FALSE(r.Active);
  EXPECT_EQ(r.Size.X, 0);
}

TEST(PnlRptParse, StreamWithoutByteOrderMarkIsWindows1252) {
  // FC and DF are ü and ß in Windows-1252 but not valid UTF-8 in this place, so a reader that
  // assumed UTF-8 would spoil the name.
  QByteArray bytes("INST.1 Gr\xFC\xDF=X0 Y0\r\nINST.2 Gr\xFC\xDF=X5 Y0\r\n");
  QBuffer plain(&bytes);
  plain.open(QIODevice::ReadOnly);
  TPnlRpt r;
  r.Create(&plain);
  EXPECT_EQ(r.Instances.at(0).Name, QString::fromUtf8("Grüß"));
  QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + QString::fromUtf8("INST.1 Grüß=X0 Y0\n").toUtf8();
  QBuffer withBom(&utf8);
  withBom.open(QIODevice::ReadOnly);
  r.Create(&withBom);
  EXPECT_EQ(r.Instances.at(0).Name, QString::fromUtf8("Grüß"));
}

TEST(PnlRptBoxes, InstanceAndFirstBoxesFollowTheRotation) {
  const TPnlRpt r = parsed(QStringLiteral(
      "EMBEDDED WIDTH BV-B=100\nEMBEDDED HEIGHT BV-B=50\nINSTANCE ARRAY=NOT ARRANGED AS ARRAY\n"
      "INST.1 B=X10 Y20 ROT90\nINST.2 B=X5 Y5 ROT0\nINST.3 B=X1 Y90 ROT0\n"));
  // Turned by 90 degrees about (10, 20), the width runs up from Y 20 to 120 and the height runs
  // left from X 10 to -40. Growing each side by 0.2 mm gives the numbers here.
  EXPECT_EQ(r.InstanceBox(0), (TQelBox{-40200000, 19800000, 10200000, 120200000}));
  // Three placements have the indices 0 to 2. An index outside them gives a zero box and no error.
  EXPECT_EQ(r.InstanceBox(3), (TQelBox{0, 0, 0, 0}));
  EXPECT_EQ(r.InstanceBox(-1), (TQelBox{0, 0, 0, 0}));
  // This is the box of INST.2 at (5, 5), which is neither first in the report nor the one with the
  // smallest X: INST.3 has X 1 but lies at Y 90.
  EXPECT_EQ(r.FirstInstanceBox(), (TQelBox{4800000, 4800000, 105200000, 55200000}));
  EXPECT_EQ(r.InstanceOffset(0), (TQelPoint{0, 0}));
  // The offset is the distance between the centres of the two boxes: (55, 30) less (-15, 70) gives
  // 70 and -40 mm.
  EXPECT_EQ(r.InstanceOffset(1), (TQelPoint{55000000 - (-15000000), 30000000 - 70000000}));
  const TPnlRpt one = parsed(QStringLiteral("INST.1 B=X10 Y20\n"));
  EXPECT_EQ(one.FirstInstanceBox(), (TQelBox{0, 0, 0, 0}));
  // No board was read: the first placement stands for a board of 10 x 10 mm.
  const TPnlRpt unsized = parsed(QStringLiteral("INSTANCE ARRAY=NOT ARRANGED AS ARRAY\nINST.1 B=X20 Y5\nINST.2 B=X5 Y5\n"));
  // Makes sure that the fallback is what gets tested: 5 + 10 + 0.2 = 15.2 mm below comes from the
  // assumed board.
  ASSERT_TRUE(unsized.Embeddeds.empty());
  EXPECT_EQ(unsized.FirstInstanceBox(), (TQelBox{4800000, 4800000, 15200000, 15200000}));
}

// A board of 100 x 50 mm placed at (10, 20) mm in each turn; grown by 0.2 mm.
TEST(PnlRptBoxes, EveryQuarterTurn) {
  // clang-format off
  const struct { int rot; TQelBox box; } kTurns[] = {
      {0, {9800000, 19800000, 110200000, 70200000}},
      {90, {-40200000, 19800000, 10200000, 120200000}},
      {-270, {-40200000, 19800000, 10200000, 120200000}},
      {180, {-90200000, -30200000, 10200000, 20200000}},
      {-180, {-90200000, -30200000, 10200000, 20200000}},
      {270, {9800000, -80200000, 60200000, 20200000}},
      {-90, {9800000, -80200000, 60200000, 20200000}},
      {45, {0, 0, 0, 0}},
  };
  // clang-format on
  for (const auto& t : kTurns) {
    // At 270 degrees the width runs down from Y 20 to -80 and the height runs right from X 10 to
    // 60. Negative turns match their positive partners, and 45 degrees, not a quarter turn, gives
    // the zero box.
    const TPnlRpt r = parsed(QStringLiteral("EMBEDDED WIDTH BV-B=100\nEMBEDDED HEIGHT BV-B=50\n"
                                            "INSTANCE ARRAY=NOT ARRANGED AS ARRAY\nINST.1 B=X10 Y20 ROT%1\n")
                                 .arg(t.rot));
    EXPECT_EQ(r.InstanceBox(0), t.box) << t.rot;
  }
}

// Reports that the engine never writes but a user or a damaged file may hand us: what the
// array analysis reads (placement 0, board 0) is missing. They give a record, never a crash.
TEST(PnlRptRobust, MissingPlacementOrBoardGivesARecord) {
  const char* kCases[] = {
      "INSTANCE ARRAY=X2 Y2\n",
      "INSTANCE ARRAY=X2 Y2\nINST.1 B=X0 Y0 ROT90\n",
      "EMBEDDED HEIGHT BV-B=50\nINST.1 B=X0 Y0\n",
      "Application header without its dashes\nPANEL WIDTH=10\n",
      "TAB=INST.7 X1 Y1 MANUAL\nTAB=INST.0 X9 Y9\nTAB=INST.-3 X20 Y20\n",
      "INST.1\nINST.2 =\n=\n==\n1=X\n",
      "BAD\nFID\nANNOT\nTOOLING-HOLE\nANNOT=(\nBAD=(\nTOOLING-SLOT=(((\n",
      "INST.1 B=X1 Y1 D5\nINST.2 B=X1 Y2 D50 D5X1 D5\n",
  };
  for (const char* text : kCases) {
    TPnlRpt r;
    EXPECT_NO_THROW(r.Create(QString::fromLatin1(text))) << text;
    // Lines that cannot be understood do not keep the record from becoming active; a number out of
    // range does.
    EXPECT_TRUE(r.Active) << text;
    // Goes one step past both ends of the vector on purpose, so that the box and the offset are
    // also asked for placements that do not exist. The casts to void discard the results: only
    // getting through without a crash counts.
    for (int i = -1; i <= int(r.Instances.size()); ++i) (void)r.InstanceBox(i), (void)r.InstanceOffset(i);
    (void)r.FirstInstanceBox();
  }
  // Header lines without a dash line (as the panel engine writes them) hide nothing else.
  EXPECT_EQ(parsed(QStringLiteral("Application name: x\r\nPublisher: y\r\nPANEL WIDTH=10\n")).Size.X, 10000000);
  // The counts are given, but without a placed board there is no size to add to the spacing, so
  // the step stays zero.
  EXPECT_EQ(parsed(QStringLiteral("INSTANCE ARRAY=X2 Y2\n")).Step, (TQelPoint{0, 0}));
}
