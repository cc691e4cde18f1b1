/*
 * Checks T356Parser, which turns an IPC-D-356 netlist into a layer of test pads for one board side
 * and a text report. rec and recB lay out single records by column, parse runs them through the
 * parser from memory, and errorOf turns a thrown EIPC356Error into its message, so the tests can
 * compare plain values. Positions and sizes in the expectations are in nanometres. The last test
 * works on real exporter output: pcb-rnd writes one board as netlist and as Gerber, and the test
 * pads are looked up among the copper pads.
 */
#include "cadreaders/Qel356Parser.h"

#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// One test record of the A layout in its columns.
QByteArray rec(const char* code,
               const char* net,
               const char* des,
               const char* pin,
               const char* access,
               const char* x,
               const char* y,
               const char* w = "0400",
               const char* h = "0000",
               const char* rot = "000") {
  // Counted from 1, the code takes columns 1-3, the net 4-17, the designator 21-26, the pin 28-31,
  // the access digits 40-41, X 43-49, Y 51-57, the width 59-62, the height 64-67 and the rotation
  // 69-71. leftJustified pads but does not cut, so a net above 14 characters or a designator above
  // 6 would shift the columns after it.
  QByteArray l = QByteArray(code) + QByteArray(net).leftJustified(14, ' ') + "   " +
                 QByteArray(des).leftJustified(6, ' ') + "-" + QByteArray(pin).leftJustified(4, ' ') +
                 "       A" + access + "X" + x + "Y" + y + "X" + w + "Y" + h + "R" + rot;
  return l + "\r\n";
}

// A record of the B layout: shape letter at 58, W at 60-63, H at 65-68, then rotation at 69-71 or
// corner at 70-73 and rotation at 75-77.
QByteArray recB(const char* access, const char* x, const char* y, char shape, const char* rest) {
  // The first 57 columns, up to the end of Y, are the same in both layouts. The shape letter then
  // lands in column 58 and rest starts at column 59, which is why the callers begin rest with a
  // blank to put W at 60.
  return rec("317", "NET1", "U1", "1", access, x, y).left(57) + shape + rest + "\r\n";
}

const QByteArray kHead = "C  test\r\nP  JOB   board\r\nP  UNITS CUST 1\r\n";

struct Result {
  std::unique_ptr<TQelLayerItem> layer;
  QString report;
  // Collects the pads of all feature sets in file order. The pointers belong to layer and die with
  // the Result. Without a layer the list is empty, so a test can compare the size first.
  std::vector<const TQelFeature*> pads() const {
    std::vector<const TQelFeature*> out;
    if (!layer) return out;
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
      for (qsizetype f = 0; f < layer->FSets.GetItem(s)->Features().Count(); ++f)
        out.push_back(layer->FSets.GetItem(s)->Features().GetItem(f));
    return out;
  }
};

// Runs the parser over text held in memory, for the top side unless bottom is set. Exceptions of
// the parser pass through to the caller.
Result parse(const QByteArray& text, bool bottom = false) {
  QBuffer buffer;
  buffer.setData(text);
  buffer.open(QIODevice::ReadOnly);
  Result r;
  r.layer = T356Parser::Parse(buffer, QString(), bottom, r.report);
  return r;
}

// Catches the parser's own error type only; another exception leaves here and fails the test. The
// fixed text for the good case makes a missing error show up as a plain mismatch of strings.
QString errorOf(const QByteArray& text) {
  try {
    parse(text);
  } catch (const EIPC356Error& e) {
    return e.Message();
  }
  return QStringLiteral("(no error)");
}

}  // namespace

// The same field +012345 is read under different unit lines. With no unit line or CUST 1 it is
// 12.345 mm, or 12345000 nm. With CUST 0 a step is 0.0001 inch, or 2540 nm, and 12345 * 2540 =
// 31356300.
TEST(IPC356Parser, ReadsUnitsAndImpliedDecimals) {
  // clang-format off
  const struct { const char* name; QByteArray units; int32_t x; } cases[] = {
      {"Millimetres",  "",                          12345000},
      {"CustZeroMils", "P  UNITS CUST 0\r\n",       31356300},
      {"CustOneStays", "P  UNITS CUST 1\r\n",       12345000},
      {"MilWithDigit", "P  UNITS MIL 2\r\n",        3135630},  // 123.45 mil
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = parse("C  x\r\nP  JOB   j\r\n" + c.units + rec("317", "GND", "R1", "1", "01", "+012345", "-000100"));
    ASSERT_EQ(r.pads().size(), 1u);
    EXPECT_EQ(r.pads()[0]->Location().X, c.x);
  }
  const Result r = parse("P  JOB   j\r\nP  UNITS CUST 0\r\n" + rec("317", "GND", "R1", "1", "01", "+012345", "-000100"));
  // The report repeats the job and unit parameters, and the heading for ignored records stands
  // there even when nothing was ignored.
  EXPECT_EQ(r.report, "IPC-D-356 netlist containing JOB   j\r\nUNITS CUST 0\r\nIgnored records (OpCode=Qty):\r\n");
}

// Access 01 puts a pad on the top, 02 on the bottom and 00 on both. Record F has access 01 but no
// size and is a 017 record, so it gives no pad: the top keeps A, B, D and E, the bottom B and C.
TEST(IPC356Parser, SidesSizesAndSharedApertures) {
  const QByteArray text = kHead + rec("317", "A", "R1", "1", "01", "+001000", "+001000") +
                          rec("317", "B", "R1", "2", "00", "+002000", "+001000") +
                          rec("317", "C", "R1", "3", "02", "+003000", "+001000") +
                          rec("327", "D", "R2", "1", "01", "+004000", "+001000", "0000") +
                          rec("327", "E", "R2", "2", "01", "+005000", "+001000", "0400", "0200", "090") +
                          rec("017", "F", "R3", "1", "01", "+006000", "+001000", "0000");  // no size
  const Result top = parse(text);
  const auto pads = top.pads();
  ASSERT_EQ(pads.size(), 4u);
  EXPECT_EQ(top.layer->LayerID(), 4168);
  EXPECT_EQ(pads[0]->NetName(), "A");
  EXPECT_EQ(pads[1]->NetName(), "B");
  // This compares pointers, not values: A and B must refer to one shape object.
  EXPECT_EQ(pads[0]->Shape(), pads[1]->Shape());  // equal apertures are shared
  auto* zero = dynamic_cast<const TQelShBasic*>(pads[2]->Shape());
  ASSERT_TRUE(zero);
  // D has the width 0000, and the parser puts 0.2 mm in its place.
  EXPECT_EQ(zero->Width(), 200000);  // a 327 circle without size
  auto* rect = dynamic_cast<const TQelShRect*>(pads[3]->Shape());
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->Width(), 400000);
  EXPECT_EQ(rect->Rotation(), 90.0f);

  const Result bottom = parse(text, true);
  ASSERT_EQ(bottom.pads().size(), 2u);
  EXPECT_EQ(bottom.layer->LayerID(), 4169);
  EXPECT_EQ(bottom.pads()[0]->NetName(), "B");
  EXPECT_EQ(bottom.pads()[1]->NetName(), "C");
}

// Rotations are read in the unit the header names: degrees, or radians with two implied
// decimals ("UNITS SI", "CUST 2", or a unit word with "RAD" and its rotation digits).
TEST(IPC356Parser, RotationUnits) {
  // 157 with two implied decimals is 1.57 rad, or 89.9544 degrees. "RAD 1" leaves one decimal, so
  // the same digits are 15.7 rad, or 899.544 degrees; the angle is expected as it is, not brought
  // below 360.
  const struct {
    const char* units;
    const char* rot;
    float degrees;
  } cases[] = {
      {"P  UNITS CUST 1\r\n", "090", 90.0F},
      {"P  UNITS SI\r\n", "157", 89.9544F},
      {"P  UNITS CUST 2\r\n", "157", 89.9544F},
      {"P  UNITS MM  3 RAD 1\r\n", "157", 899.544F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    // The header is spelled out here because kHead already carries a unit line of its own. The
    // unequal sides 0400 and 0200 make the pad a rectangle, whose shape holds the rotation.
    const Result r = parse(QByteArray("C  test\r\nP  JOB   board\r\n") + c.units +
                           rec("327", "E", "R2", "2", "01", "+005000", "+001000", "0400", "0200", c.rot));
    ASSERT_EQ(r.pads().size(), 1u) << r.report.toStdString();
    auto* rect = dynamic_cast<const TQelShRect*>(r.pads()[0]->Shape());
    ASSERT_TRUE(rect);
    EXPECT_NEAR(rect->Rotation(), c.degrees, 0.01);
  }
}

// A size field is read in its columns: its implied decimals count from its right end.
TEST(IPC356Parser, HeightWithLeadingBlanksKeepsItsDecimals) {
  // The blanks stand for leading zeros: "  50" is 50 steps of 0.001 mm, so 50000 nm.
  const Result r = parse(kHead + rec("327", "E", "R2", "2", "01", "+005000", "+001000", "0400", "  50", "000"));
  ASSERT_EQ(r.pads().size(), 1u);
  auto* rect = dynamic_cast<const TQelShRect*>(r.pads()[0]->Shape());
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->Height(), 50000);
}

// The P line maps the short name NNAME1 to the full net name, and the pad must carry the full one.
// N/C gives an empty net, VIA clears both designator and pin, and NOREF in the net columns clears
// the designator R9. The three pads share one position and all are kept.
TEST(IPC356Parser, NamesAliasesAndVias) {
  const Result r = parse(kHead + "P  NNAME1     VERY_LONG_NET_NAME\r\n" +
                         rec("317", "NNAME1", "R1", "1", "00", "+001000", "+001000") +
                         rec("317", "N/C", "VIA", "7", "00", "+001000", "+001000") +
                         rec("317", "NOREF", "R9", "1", "00", "+001000", "+001000"));
  const auto pads = r.pads();
  ASSERT_EQ(pads.size(), 3u);
  EXPECT_EQ(pads[0]->NetName(), "VERY_LONG_NET_NAME");
  EXPECT_EQ(pads[0]->Des(), "R1");
  EXPECT_EQ(pads[0]->PinNr(), "1");
  EXPECT_EQ(pads[1]->NetName(), "");
  EXPECT_EQ(pads[1]->Des(), "");
  EXPECT_EQ(pads[1]->PinNr(), "");
  EXPECT_EQ(pads[2]->Des(), "");
}

TEST(IPC356Parser, ReportsImagesIgnoredRecordsAndTheMissingJob) {
  const QByteArray pad = rec("317", "A", "R1", "1", "00", "+001000", "+001000");
  // Of the four pads two count: the one under the first IMAGE line and the one under PRIMARY. The
  // pad under the second IMAGE SECOND is left out, and so is the one behind 999, which ends the
  // data; the garbage after it raises no error.
  const Result r = parse("P  IMAGE SECOND\r\n" + pad + rec("367", "x", "", "", "00", "+0", "+0") +
                         "378\r\n378\r\nP  IMAGE SECOND\r\n" + pad + "P  IMAGE PRIMARY 2\r\n" + pad +
                         "999\r\n" + pad + "garbage after the end\r\n");
  EXPECT_EQ(r.pads().size(), 2u);  // the first image counts although named otherwise
  EXPECT_EQ(r.report.toStdString(),
            "Warning: JOB parameter missing\r\nIgnored IMAGE SECOND\r\nIgnored records (OpCode=Qty):\r\n"
            "367=1\r\n378=2\r\nIgnored IMAGE SECOND\r\nProcessing IMAGE PRIMARY 2\r\n");

  // A text of just two records is turned down without an exception: there is no layer and nothing
  // in the report.
  const Result twoLines = parse(pad + pad);
  EXPECT_FALSE(twoLines.layer);
  EXPECT_TRUE(twoLines.report.isEmpty());
}

TEST(IPC356Parser, ReadsTheShapesOfTheBLayout) {
  // The VER line ending in B switches the parser to the B columns. The first record has its corner
  // at 70-73 and its rotation at 75-77; the second has no corner field, so its rotation sits at
  // 69-71.
  const QByteArray head = kHead + "P  VER   IPC-D-356B\r\n";
  // clang-format off
  const Result r = parse(head +
      recB("01", "+001000", "+002000", 'O', " 0400 0200 0050 090") +  // rounded, corner 50, 90°
      recB("01", "+001000", "+002000", 'B', " 0400 0200045") +
      recB("01", "+001000", "+002000", 'D', " 0400 0200"));
  // clang-format on
  const auto pads = r.pads();
  ASSERT_EQ(pads.size(), 3u);
  auto* o = dynamic_cast<const TQelShRounded*>(pads[0]->Shape());
  ASSERT_TRUE(o);
  EXPECT_EQ(o->Cut(), 50000);
  EXPECT_EQ(o->QtyCorners(), 4);
  EXPECT_EQ(o->Rotation(), 90.0f);
  auto* b = dynamic_cast<const TQelShRounded*>(pads[1]->Shape());
  ASSERT_TRUE(b);
  // The letter B rounds the two upper corners only. With no corner field the cut is half the
  // height: 0200 is 200000 nm, so 100000.
  EXPECT_TRUE(b->NE() && b->NW() && !b->SE() && !b->SW());
  EXPECT_EQ(b->Cut(), 100000);
  EXPECT_EQ(b->Rotation(), 45.0f);
  EXPECT_TRUE(dynamic_cast<const TQelShDonut*>(pads[2]->Shape()));
}

TEST(IPC356Parser, FailuresNameTheLine) {
  const QByteArray pad = rec("317", "A", "R1", "1", "00", "+001000", "+001000");
  const QString prefix = QStringLiteral("An error was encountered while parsing line %1\r\nof the IPC-D-356 test point data file:\r\n");
  // clang-format off
  const struct { const char* name; QByteArray text; int line; const char* message; } cases[] = {
      {"EmptyLine",     kHead + pad + "\r\n999\r\n",                       4, "Invalid content: "},
      {"Version",       kHead + "P  VER   IPC-D-350\r\n",                   3, "Unsupported IPC-D-356 version: VER   IPC-D-350"},
      {"VersionEnding", kHead + "P  VER   IPC-D-356C\r\n",                  3, "Unsupported IPC-D-356 version: VER   IPC-D-356C"},
      {"Coordinate",    kHead + rec("317", "A", "R1", "1", "00", "+00x000", "+001000"), 3, "invalid coordinate value: +00x000"},
      {"Shape",         kHead + "P  VER   IPC-D-356B\r\n" + recB("01", "+001000", "+002000", 'Z', " 0400 0400"), 4, "invalid shape definition: Z"},
      {"ShortRecord",   kHead + rec("317", "A", "R1", "1", "00", "+001000", "+001000").left(53), 3, "Record too short: 317A                R1    -1          A00X+001000Y+00"},
      // Records that end before their size, in both layouts; the B record's shape column lies
      // beyond its end too.
      {"NoSizeA",       kHead + rec("317", "A", "R1", "1", "00", "+001000", "+001000").left(57), 3, "invalid coordinate value: "},
      {"NoSizeB",       kHead + "P  VER   IPC-D-356B\r\n" + recB("01", "+001000", "+002000", 'C', "").left(57), 4, "invalid coordinate value: "},
      {"NoHeightB",     kHead + "P  VER   IPC-D-356B\r\n" + recB("01", "+001000", "+002000", 'R', " 0400"), 4, "invalid coordinate value: "},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole messages are compared, so the line number, the fixed prefix and the quoted content
    // must all agree.
    EXPECT_EQ(errorOf(c.text).toStdString(), (prefix.arg(c.line) + QString::fromLatin1(c.message)).toStdString());
  }
}

// pcb-rnd writes the netlist and the Gerber of one small board; every test pad we read lies on a
// copper pad of the same size in its Gerber, as our Gerber reader finds it.
TEST(IPC356Parser, PadsLieOnPcbRndCopper) {
  const QString pcbRnd = QStandardPaths::findExecutable(QStringLiteral("pcb-rnd"));
  if (pcbRnd.isEmpty()) QEL_PEER_MISSING("pcb-rnd");
  QTemporaryDir dir;
  const QString board = dir.filePath(QStringLiteral("board.pcb"));
  // pcb-rnd works on a copy in a temporary directory, because its exports are written beside the
  // board and are removed together with dir.
  ASSERT_TRUE(QFile::copy(testDataDir() + QStringLiteral("/cadreaders/356/two-sides.pcb"), board));
  for (const char* exporter : {"IPC-D-356", "gerber"}) {
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(pcbRnd, {QStringLiteral("-x"), QString::fromLatin1(exporter), QStringLiteral("board.pcb")});
    // The exit code is not looked at. An export that failed shows up below, when board.net cannot
    // be opened or the Gerber list does not hold exactly one file.
    ASSERT_TRUE(p.waitForFinished(-1));
  }
  QFile net(dir.filePath(QStringLiteral("board.net")));
  ASSERT_TRUE(net.open(QIODevice::ReadOnly));
  int checked = 0;
  for (const bool bottom : {false, true}) {
    SCOPED_TRACE(bottom ? "bottom" : "top");
    QString report;
    // Both rounds pass the same open file without rewinding it here, so the test relies on Parse
    // reading from the start.
    auto pads = T356Parser::Parse(net, QString(), bottom, report);
    ASSERT_TRUE(pads);
    const QStringList gerbers = QDir(dir.path()).entryList(
        {bottom ? QStringLiteral("board.bottom.copper*.gbr") : QStringLiteral("board.top.copper*.gbr")});
    ASSERT_EQ(gerbers.size(), 1);
    QString gerberReport;
    auto copper = TQelInParser::Parse(dir.filePath(gerbers[0]), gerberReport, 1);
    ASSERT_TRUE(copper);
    // Bounding boxes of all copper features on this side, in the same unit as the pads' boxes.
    std::vector<TQelBox> copperBoxes;
    for (qsizetype s = 0; s < copper->FSets.Count(); ++s)
      for (qsizetype f = 0; f < copper->FSets.GetItem(s)->Features().Count(); ++f)
        copperBoxes.push_back(copper->FSets.GetItem(s)->Features().GetItem(f)->CalculateBoundingBox());
    for (qsizetype s = 0; s < pads->FSets.Count(); ++s)
      for (qsizetype f = 0; f < pads->FSets.GetItem(s)->Features().Count(); ++f) {
        TQelFeature* pad = pads->FSets.GetItem(s)->Features().GetItem(f);
        const TQelBox b = pad->CalculateBoundingBox();
        SCOPED_TRACE(pad->Des().toStdString() + "-" + pad->PinNr().toStdString());
        // All four edges must agree within 2540 nm, which is 0.0001 inch, so position and size are
        // checked in one go. Copper without a test pad, such as tracks, is not an error.
        const bool found = std::any_of(copperBoxes.begin(), copperBoxes.end(), [&](const TQelBox& c) {
          return std::abs(c.W - b.W) <= 2540 && std::abs(c.E - b.E) <= 2540 && std::abs(c.S - b.S) <= 2540 &&
                 std::abs(c.N - b.N) <= 2540;
        });
        EXPECT_TRUE(found);
        ++checked;
      }
  }
  // Without this count the test would pass on a layer that has no pads, since the loops would have
  // nothing to check.
  EXPECT_EQ(checked, 8);  // R1 and U1 on top, R2 and U1 (through) on the bottom
}
