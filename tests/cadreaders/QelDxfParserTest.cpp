/*
 * Checks TDxfParser, which turns a DXF drawing into a layer of lines, arcs, polygon regions and
 * points, with a report. Most tests build a small drawing from group-code pairs, run it through
 * parse and compare the features, written as short strings by describe, or the report lines.
 * Coordinates and widths are in nanometres. Where the reader asks whether to go on after an error,
 * ScriptedAnswers replaces the message handler for the length of a test and answers for the user.
 * The parameterised test compares whole fixtures with the geometry ezdxf computes for them.
 */
#include "cadreaders/QelDxfParser.h"

#include "DxfTestKit.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Messages.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <cmath>

namespace {

// Keeps the layer alive together with the report lines. The feature pointers belong to the layer,
// so they must not outlive this object.
struct Parsed {
  std::unique_ptr<TQelLayerItem> layer;
  QStringList report;
  // Lists the features set by set, in the order the layer holds them. Unlike the report, this
  // needs a layer: there is no check for null here, so a test that doubts the result has to assert
  // layer first.
  std::vector<TQelFeature*> features() const {
    std::vector<TQelFeature*> out;
    for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
      for (qsizetype f = 0; f < layer->FSets.GetItem(s)->Features().Count(); ++f)
        out.push_back(layer->FSets.GetItem(s)->Features().GetItem(f));
    return out;
  }
};

// Parses text from memory and cuts the report into lines. Empty lines are kept, because the tests
// compare them too.
Parsed parse(const QByteArray& text) {
  QBuffer buffer;
  buffer.setData(text);
  buffer.open(QIODevice::ReadOnly);
  QString report;
  Parsed p;
  p.layer = TDxfParser::Parse(buffer, QStringLiteral("drawing.dxf"), report);
  p.report = report.split(QStringLiteral("\r\n"));
  // A report ending in CR LF leaves an empty piece after its last line break, which is dropped
  // here. A last line without that ending would be lost.
  p.report.removeLast();
  return p;
}

// Writes a point as whole nanometres, so 1 mm on X alone reads "1000000,0".
QString pt(TQelPoint p) {
  return QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
}

// Writes one string per feature: "L start>end" for a line, "A start>end@centre" with its direction
// for an arc, a bare "R" for a region and "P position" for whatever is left. The arc is tried
// before the line, so a type that is both would print as an arc. Widths are not part of the
// string; tests that care about them look at the shape.
QStringList describe(const Parsed& p) {
  QStringList out;
  for (TQelFeature* f : p.features()) {
    if (auto* arc = dynamic_cast<TQelFeArc*>(f))
      out << QStringLiteral("A %1>%2@%3 %4").arg(pt(arc->Location()), pt(arc->EndLocation()), pt(arc->Center()),
                                                 arc->ClockWise() ? "cw" : "ccw");
    else if (auto* line = dynamic_cast<TQelFeLine*>(f))
      out << QStringLiteral("L %1>%2").arg(pt(line->Location()), pt(line->EndLocation()));
    else if (dynamic_cast<TQelFePolygonItem*>(f))
      out << QStringLiteral("R");
    else
      out << QStringLiteral("P %1").arg(pt(f->Location()));
  }
  return out;
}

// A line from the origin to x = 12.5 with neither weight nor unit. It also serves as the entity
// after a broken one, to show whether the reader went on.
const QByteArray kLine = dxfPairs({"0", "LINE", "8", "0", "10", "0", "20", "0", "11", "12.5", "21", "0"});

// Takes variables as the file has them: "9", the name, then the value's group code and the value.
QByteArray header(std::initializer_list<const char*> vars) {
  return dxfSection("HEADER", dxfPairs(vars));
}

// Answers the reader's "Continue parsing?" question and records what was asked.
struct ScriptedAnswers {
  // Puts the scripted handler in place and keeps the previous one. The handler holds a pointer to
  // this object, so the object must not be copied or moved while it is installed.
  explicit ScriptedAnswers(bool yes) {
    old = setMessageHandler([this, yes](const MessageRequest& m) {
      asked << m.text;
      return yes ? mrYes : mrNo;
    });
  }
  // Gives the previous handler back even when an assertion leaves the test early; otherwise later
  // tests would call into a dead object.
  ~ScriptedAnswers() { setMessageHandler(old); }
  QStringList asked;
  MessageHandler old;
};

}  // namespace

// A circle comes out as four counterclockwise quarter arcs, starting at angle 0. Group 42 is the
// bulge, the tangent of a quarter of the arc's angle: 1 is a half circle counterclockwise, -1
// clockwise, and from 0,0 to 2,0 the centre is 1,0. The closed two-vertex polyline gives its arc
// without a stroke back. A square that repeats its first vertex has four sides, like the closed
// one. The hatch whose first path is empty draws nothing, although its second path has three
// vertices.
TEST(DxfParser, ConvertsTheBasicEntities) {
  // clang-format off
  const struct { const char* name; QByteArray text; QStringList features; } cases[] = {
      {"LineMm",   dxfFile(dxfSection("ENTITIES", kLine)), {"L 0,0>12500000,0"}},
      {"LineInch", dxfFile(header({"9", "$INSUNITS", "70", "1"}) + dxfSection("ENTITIES", kLine)), {"L 0,0>317500000,0"}},
      {"Circle",   dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "CIRCLE", "8", "0", "10", "10", "20", "10", "40", "1"}))),
                   {"A 11000000,10000000>10000000,11000000@10000000,10000000 ccw",
                    "A 10000000,11000000>9000000,10000000@10000000,10000000 ccw",
                    "A 9000000,10000000>10000000,9000000@10000000,10000000 ccw",
                    "A 10000000,9000000>11000000,10000000@10000000,10000000 ccw"}},
      {"Arc",      dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "ARC", "8", "0", "10", "0", "20", "0", "40", "2", "50", "0", "51", "90"}))),
                   {"A 2000000,0>0,2000000@0,0 ccw"}},
      {"Square",   dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "LWPOLYLINE", "8", "0", "90", "4", "70", "1",
                   "10", "0", "20", "0", "10", "1", "20", "0", "10", "1", "20", "1", "10", "0", "20", "1"}))),
                   {"L 0,0>1000000,0", "L 1000000,0>1000000,1000000", "L 1000000,1000000>0,1000000", "L 0,1000000>0,0"}},
      {"SquareRepeat", dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "LWPOLYLINE", "8", "0", "90", "5", "70", "0",
                   "10", "0", "20", "0", "10", "1", "20", "0", "10", "1", "20", "1", "10", "0", "20", "1", "10", "0", "20", "0"}))),
                   {"L 0,0>1000000,0", "L 1000000,0>1000000,1000000", "L 1000000,1000000>0,1000000", "L 0,1000000>0,0"}},
      {"HalfCircleCcw", dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "LWPOLYLINE", "8", "0", "90", "2", "70", "1",
                   "10", "0", "20", "0", "42", "1", "10", "2", "20", "0"}))), {"A 0,0>2000000,0@1000000,0 ccw"}},
      {"HalfCircleCw", dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "LWPOLYLINE", "8", "0", "90", "2",
                   "10", "0", "20", "0", "42", "-1", "10", "2", "20", "0"}))), {"A 0,0>2000000,0@1000000,0 cw"}},
      {"Point",    dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "POINT", "8", "0", "10", "1", "20", "2"}))), {"P 1000000,2000000"}},
      {"EmptyFirstHatchPath", dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "HATCH", "8", "0", "91", "2",
                   "92", "1", "93", "0", "92", "2", "72", "0", "73", "1", "93", "3", "10", "0", "20", "0", "10", "1", "20", "0", "10", "1", "20", "1"}))), {}},
      // The insert moves its block (the line read as written would stay at the origin).
      {"InsertMoves", dxfFile(dxfSection("BLOCKS", dxfPairs({"0", "BLOCK", "8", "0", "2", "B", "10", "0", "20", "0",
                   "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "1", "21", "0", "0", "ENDBLK"})) +
                   dxfSection("ENTITIES", dxfPairs({"0", "INSERT", "8", "0", "2", "B", "10", "100", "20", "100"}))),
                   {"L 100000000,100000000>101000000,100000000"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.text);
    ASSERT_TRUE(p.layer);
    EXPECT_EQ(p.layer->LayerID(), 0);
    // The lists must agree in order as well as in content, so an extra or a missing stroke fails
    // the case.
    EXPECT_EQ(describe(p), c.features);
  }
  const Parsed line = parse(dxfFile(dxfSection("ENTITIES", kLine)));
  // With no weight in the line and no default in the header the stroke is 0.1 mm wide.
  EXPECT_EQ(static_cast<const TQelShBasic*>(line.features()[0]->Shape())->Width(), 100000);
}

TEST(DxfParser, LineWeightsShareApertures) {
  // Group 370 gives the weight in hundredths of a millimetre, so 25 becomes 250000 nm and 35
  // becomes 350000. Three lines with two weights must end up with two shapes, in the order of
  // their first use.
  const Parsed p = parse(dxfFile(dxfSection(
      "ENTITIES", dxfPairs({"0", "LINE", "8", "0", "370", "25", "10", "0", "20", "0", "11", "1", "21", "0",  //
                            "0", "LINE", "8", "0", "370", "25", "10", "0", "20", "1", "11", "1", "21", "1",  //
                            "0", "LINE", "8", "0", "370", "35", "10", "0", "20", "2", "11", "1", "21", "2"}))));
  ASSERT_EQ(p.layer->ShapeCount(), 2);
  EXPECT_EQ(static_cast<const TQelShBasic*>(p.layer->FShapes.GetItem(0))->Width(), 250000);
  EXPECT_EQ(static_cast<const TQelShBasic*>(p.layer->FShapes.GetItem(1))->Width(), 350000);

  const Parsed inch = parse(dxfFile(header({"9", "$INSUNITS", "70", "1", "9", "$PLINEWID", "40", "0.02"}) +
                                    dxfSection("ENTITIES", kLine)));
  EXPECT_EQ(inch.report.mid(0, 2), (QStringList{"Unit of measure: inch", "Default line width: 0.508 mm"}));
  // The default width is rounded to hundredths of a millimetre: 0.02 inch is 0.508 mm, which is
  // 50.8 hundredths and becomes 51, or 510000 nm.
  EXPECT_EQ(static_cast<const TQelShBasic*>(inch.features()[0]->Shape())->Width(), 510000);  // 51
}

// Where a stroke's weight comes from: its own 370, a light-weight polyline's widths (their mean
// per vertex, the smallest over the polyline, in the drawing's unit), or its layer's weight.
TEST(DxfParser, LineWeightSources) {
  // Appends the given codes and values to a polyline that declares two vertices, so each list has
  // to bring two pairs of 10 and 20.
  const auto lwpolyline = [](std::initializer_list<const char*> widths) {
    QByteArray body = dxfPairs({"0", "LWPOLYLINE", "8", "0", "90", "2"});
    for (const char* w : widths) body += dxfPairs({w});
    return body;
  };
  // A layer table with the one layer THICK, whose own weight of 50 is 0.5 mm. The line in the last
  // case has weight -1, which sends the reader to this table.
  const QByteArray layerTable = dxfSection(
      "TABLES", dxfPairs({"0", "TABLE", "2", "LAYER", "70", "1", "0", "LAYER", "2", "THICK", "70", "0", "62", "7", "6",
                          "CONTINUOUS", "370", "50", "0", "ENDTAB"}));
  // In "smaller mean wins" the vertices have the means (0.1 + 0.1) / 2 = 0.1 and (0.1 + 0.3) / 2 =
  // 0.2, so the stroke is 0.1 mm. A vertex without widths does not count as zero, or the first
  // case would not give 0.2 mm. In inches 0.01 is 0.254 mm, which rounds to 25 hundredths.
  const struct {
    const char* name;
    QByteArray text;
    int32_t width;
  } cases[] = {
      {"polyline widths", dxfFile(dxfSection("ENTITIES", lwpolyline({"10", "0", "20", "0", "40", "0.2", "41", "0.2", "10", "1", "20", "0"}))),
       200000},
      {"smaller mean wins",
       dxfFile(dxfSection("ENTITIES", lwpolyline({"10", "0", "20", "0", "40", "0.1", "41", "0.1", "10", "1", "20", "0", "40", "0.1",
                                                  "41", "0.3"}))),
       100000},
      {"widths in inches", dxfFile(header({"9", "$INSUNITS", "70", "1"}) +
                                   dxfSection("ENTITIES", lwpolyline({"10", "0", "20", "0", "40", "0.01", "41", "0.01", "10", "1", "20", "0"}))),
       250000},
      {"own weight before widths",
       dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "LWPOLYLINE", "8", "0", "370", "35", "90", "2", "10", "0", "20", "0", "40",
                                                "0.2", "41", "0.2", "10", "1", "20", "0"}))),
       350000},
      {"by layer", dxfFile(layerTable + dxfSection("ENTITIES", dxfPairs({"0", "LINE", "8", "THICK", "370", "-1", "10", "0", "20", "0",
                                                                         "11", "1", "21", "0"}))),
       500000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Parsed p = parse(c.text);
    // The next line takes the first feature, so an empty result has to stop the test here, with
    // the report as the explanation.
    ASSERT_FALSE(p.features().empty()) << p.report.join("\n").toStdString();
    auto* brush = dynamic_cast<const TQelShBasic*>(p.features()[0]->Shape());
    ASSERT_NE(brush, nullptr);
    EXPECT_EQ(brush->Width(), c.width);
  }
}

// Angles in another unit than decimal degrees are reported; what was read is kept.
TEST(DxfParser, AngleUnitsOtherThanDegreesAreReported) {
  const Parsed p = parse(dxfFile(header({"9", "$AUNITS", "70", "1"}) +
                                 dxfSection("ENTITIES", dxfPairs({"0", "ARC", "8", "0", "10", "0", "20", "0", "40", "1", "50",
                                                                  "0", "51", "90"}))));
  EXPECT_TRUE(p.report.contains("DXF Read Error: Only angle values in decimal degrees are supported"))
      << p.report.join("\n").toStdString();
  EXPECT_EQ(p.features().size(), 1u);
  // The same header with a drawing that has no angle brings no such message: it depends on an
  // angle being read, not on the header variable alone.
  const Parsed lines = parse(dxfFile(header({"9", "$AUNITS", "70", "1"}) + dxfSection("ENTITIES", kLine)));
  EXPECT_FALSE(lines.report.contains("DXF Read Error: Only angle values in decimal degrees are supported"));
}

TEST(DxfParser, ReportsWhatItSkipped) {
  // Ellipses belong to a type the reader passes over: they are counted by name and stay out of the
  // total. TEXT and ATTRIB are read and counted per layer, then listed as unsupported.
  const QByteArray ellipse = dxfPairs({"0", "ELLIPSE", "8", "0", "10", "0", "20", "0"});
  const QByteArray attrib = dxfPairs({"0", "ATTRIB", "8", "0", "10", "0", "20", "0", "1", "T", "2", "v"});
  const Parsed p = parse(dxfFile(dxfSection(
      "ENTITIES", ellipse + ellipse + ellipse + dxfPairs({"0", "TEXT", "8", "0", "10", "0", "20", "0", "1", "x"}) +
                      attrib + attrib + dxfPairs({"0", "HATCH", "8", "H", "91", "1", "92", "1", "93", "2", "72", "3", "10", "0", "72", "1",
                                                  "10", "0", "20", "0", "11", "1", "21", "0", "97", "0"}))));
  // The whole report is compared, with order and blank lines. The total of 4 is one TEXT, two
  // ATTRIB and one HATCH. Layers are listed as they were first met, with TEXT before ATTRIB, while
  // the closing list has ATTRIB first. The hatch also adds a line of its own for the edge type it
  // cannot draw.
  EXPECT_EQ(p.report,
            (QStringList{"Unit of measure: not specified, using mm", "Default line width: not specified, using 0.10 mm",
                         "Layers encountered: 2", "  Layer: 0", "    TEXT entities: 1", "    ATTRIB entities: 2",
                         "  Layer: H", "    HATCH entities: 1", "Total entities encountered: 4", "",
                         "Ignored object counts:", "Warning: No Header or invalid Header section in DXF file",
                         "Warning: No Layers or invalid Tables section in DXF file",
                         "Warning: No Blocks or invalid Blocks section in DXF file", "ELLIPSE=3",
                         "Unsupported hatch edge of type 3 (elliptical arc)=1"} +
             QStringList{"Warning: File contained no Max/Min extents.", "", "Unsupported entities ignored:",
                         "ATTRIB: 2", "TEXT: 1"}));
}

// Solids and faces are read but draw nothing on a board layer; the report counts them.
TEST(DxfParser, SolidsAndFacesAreCountedAsIgnored) {
  // The four corners 10 to 13 have the same group codes in SOLID and 3DFACE, so one body serves
  // both.
  const QByteArray corners = dxfPairs({"10", "0", "20", "0", "11", "1", "21", "0", "12", "1", "22", "1", "13", "0", "23", "1"});
  const Parsed p = parse(dxfFile(dxfSection(
      "ENTITIES", dxfPairs({"0", "SOLID", "8", "0"}) + corners + dxfPairs({"0", "3DFACE", "8", "0"}) + corners +
                      dxfPairs({"0", "3DFACE", "8", "0"}) + corners + kLine)));
  // The one feature is the line at the end, so the reader went on past the solid and the faces.
  EXPECT_EQ(p.features().size(), 1u);
  ASSERT_GE(p.report.size(), 3);
  // The faces are reported under the name MESH. The size is asserted first because the start index
  // is counted back from the end.
  EXPECT_EQ(p.report.mid(p.report.size() - 3), (QStringList{"Unsupported entities ignored:", "MESH: 2", "SOLID: 1"}));
}

TEST(DxfParser, ReaderLimitsAndBadInput) {
  // Builds a polyline that declares one number of vertices and brings another, followed by kLine.
  // The vertices are 0.001 mm apart on X, so no stroke has length zero.
  auto lwpolyline = [](int declared, int given) {
    QByteArray body = dxfPairs({"0", "LWPOLYLINE", "8", "0", "90"}) + QByteArray::number(declared) + "\r\n";
    for (int i = 0; i < given; ++i) body += "10\r\n" + QByteArray::number(i / 1000.0) + "\r\n20\r\n0\r\n";
    return dxfFile(dxfSection("ENTITIES", body + kLine));
  };
  ScriptedAnswers yes(true);
  // 8192 vertices are the most the reader takes. They make 8191 strokes, and kLine adds one.
  EXPECT_EQ(parse(lwpolyline(8192, 8192)).features().size(), 8191u + 1);
  const Parsed tooMany = parse(lwpolyline(8193, 8193));
  EXPECT_TRUE(tooMany.report.join("\r\n").contains("DXF read error warning: Lwpolyline contained more than 8192 vertices\r\n"
                                      "Error occurred at or near line number 11"));
  // A count above the vertices that follow keeps them and goes on with the next entity.
  EXPECT_EQ(describe(parse(lwpolyline(5, 2))), (QStringList{"L 0,0>1000,0", "L 0,0>12500000,0"}));

  // A comma is not accepted as a decimal sign. The line that has it is dropped, and after the
  // answer yes the next entity is read as usual.
  const Parsed comma = parse(dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "LINE", "8", "0", "10", "1,5"}) + kLine)));
  EXPECT_EQ(describe(comma), QStringList{"L 0,0>12500000,0"});
  EXPECT_TRUE(comma.report.join("\r\n").contains("DXF read error warning: Invalid Floating point conversion\r\n"
                                    "Error occurred at or near line number 9"));
  // Two questions for the drawings read so far: one for the 8193 vertices and one for the comma.
  // The count that was too high for its vertices is put right without asking.
  ASSERT_EQ(yes.asked.size(), 2);
  EXPECT_TRUE(yes.asked[1].endsWith("\r\nContinue parsing?"));
}

TEST(DxfParser, AnswerNoEndsTheReadingWithWhatWasRead) {
  ScriptedAnswers no(false);
  // A good line, a broken one and another good one. After the answer no the third is not read, but
  // the first stays in the layer, and the report says why the reading ended.
  const Parsed p = parse(dxfFile(dxfSection("ENTITIES", kLine + dxfPairs({"0", "LINE", "8", "0", "10", "x"}) + kLine)));
  EXPECT_EQ(describe(p), QStringList{"L 0,0>12500000,0"});
  EXPECT_TRUE(p.report.contains("DXF Read Error: User aborted"));
}

TEST(DxfParser, SurvivesHostileDrawings) {
  // Some of these cases make the reader ask, and the answer yes takes it past the error. The
  // binary case gives its length of 22 because the text ends in a zero byte, which would otherwise
  // be cut off. The truncated case stops after 60 bytes, in the middle of the value 12.5, so its
  // section has no end. The huge path count has no path behind it, and the line after that hatch
  // must still be read.
  ScriptedAnswers yes(true);
  // clang-format off
  const struct { const char* name; QByteArray text; const char* reportLine; } cases[] = {
      {"NoEntities",    dxfFile(header({"9", "$INSUNITS", "70", "4"})),
                        "DXF Read Error: No Entities or invalid Entities section in DXF file"},
      {"Binary",        QByteArray("AutoCAD Binary DXF\r\n\x1a\x00", 22) + dxfSection("ENTITIES", kLine),
                        "DXF Read Error: No Entities or invalid Entities section in DXF file"},
      {"ZeroExtrusion", dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "CIRCLE", "8", "0", "10", "0", "20", "0", "40", "1",
                        "210", "0", "220", "0", "230", "0"}))), "Total entities encountered: 1"},
      {"UnendedPolyline", dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "POLYLINE", "8", "0", "70", "0", "0", "VERTEX", "8", "0",
                        "10", "1", "20", "1"}) + kLine)), "DXF read error warning: Error reading POLYLINE entity\r\nError occurred at or near line number 19"},
      {"SelfInsert",    dxfFile(dxfSection("BLOCKS", dxfPairs({"0", "BLOCK", "8", "0", "2", "A", "10", "0", "20", "0",
                        "0", "INSERT", "8", "0", "2", "A", "10", "1", "20", "0", "0", "LINE", "8", "0", "10", "0", "20", "0", "11", "1", "21", "0",
                        "0", "ENDBLK"})) + dxfSection("ENTITIES", dxfPairs({"0", "INSERT", "8", "0", "2", "A", "10", "0", "20", "0"}))),
                        "Block A inserts itself: its inner copies were left out"},
      {"HugePathCount", dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "HATCH", "8", "0", "91", "2000000000", "97", "0"}) + kLine)),
                        "    LINE entities: 1"},
      {"Truncated",     dxfSection("ENTITIES", kLine).left(60), "DXF Read Error: No Entities or invalid Entities section in DXF file"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Parsed p;
    ASSERT_NO_THROW(p = parse(c.text));
    // The lines are joined again because the text looked for can span two of them, as with the
    // polyline that has no end.
    EXPECT_TRUE(p.report.join("\r\n").contains(QString::fromUtf8(c.reportLine))) << p.report.join(u'|').toStdString();
  }
  EXPECT_TRUE(describe(parse(cases[1].text)).isEmpty());  // nothing after a binary sentinel is read as text
  // The indices here and above go by the order of the table, so a new case belongs at its end.
  const Parsed self = parse(cases[4].text);
  EXPECT_EQ(describe(self), QStringList{"L 0,0>1000000,0"});  // the outer copy only

  // Some failures are not reported but thrown, whatever the handler would answer. Here an INSERT
  // names a block that is defined nowhere.
  QBuffer missing;
  missing.setData(dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "INSERT", "8", "0", "2", "GONE", "10", "0", "20", "0"}))));
  missing.open(QIODevice::ReadOnly);
  QString report;
  EXPECT_THROW(TDxfParser::Parse(missing, QString(), report), Exception);
  QBuffer far;
  // 3000 mm is 3000000000 nm, more than the 2147483647 a signed 32-bit number can hold, so the
  // reader must refuse the line rather than let the coordinate wrap around.
  far.setData(dxfFile(dxfSection("ENTITIES", dxfPairs({"0", "LINE", "8", "0", "10", "3000", "20", "0", "11", "0", "21", "0"}))));
  far.open(QIODevice::ReadOnly);
  EXPECT_THROW(TDxfParser::Parse(far, QString(), report), ERangeError);
}

// The fixtures written by ezdxf: our features are ezdxf's own world geometry (inserts expanded,
// polylines in segments with their bulge centres), within 1 nm.
class DxfWorldGeometry : public testing::TestWithParam<const char*> {};

TEST_P(DxfWorldGeometry, EqualsEzdxf) {
  const QString python = ezdxfPython();
  if (python.isEmpty()) QEL_PEER_MISSING("python3-ezdxf");
  const QString fixture = testDataDir() + QStringLiteral("/cadreaders/dxf/") + QString::fromLatin1(GetParam());
  QProcess p;
  // The script prints one row per item: a letter for the kind, then numbers separated by blanks,
  // with coordinates in millimetres.
  p.start(python, {testDataDir() + QStringLiteral("/../cadreaders/dxf_world_geometry.py"), fixture});
  ASSERT_TRUE(p.waitForFinished(-1));
  const QStringList expected = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
  // Guards against a script that failed or printed next to nothing, since an empty list would
  // leave the loop below with nothing to compare. The error output is shown as the reason.
  ASSERT_GT(expected.size(), 20) << p.readAllStandardError().toStdString();

  QFile file(fixture);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QString report;
  auto layer = TDxfParser::Parse(file, fixture, report);
  ASSERT_TRUE(layer);
  std::vector<TQelFeature*> ours;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer->FSets.GetItem(s)->Features().Count(); ++f)
      ours.push_back(layer->FSets.GetItem(s)->Features().GetItem(f));
  // Marks features already claimed by a row, so two equal rows need two features of ours.
  std::vector<bool> used(ours.size(), false);

  // The rows are in millimetres and our points in nanometres, hence the factor 1e6; the distance
  // between the two may be up to 1 nm, which leaves room for rounding.
  auto near = [](TQelPoint a, double x, double y) { return std::hypot(a.X - x * 1e6, a.Y - y * 1e6) <= 1.0; };
  for (const QString& row : expected) {
    SCOPED_TRACE(row.toStdString());
    const QStringList f = row.split(u' ');
    std::vector<double> v;
    // Starts at 1 because the first piece is the letter, so v[0] is the first number of the row.
    for (qsizetype i = 1; i < f.size(); ++i) v.push_back(f[i].toDouble());
    int matches = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      if (used[i] && f[0] != u'P') continue;  // a path's row looks into its hatch's region
      bool match = false;
      if (f[0] == u'L') {
        auto* line = dynamic_cast<TQelFeLine*>(ours[i]);
        // A line counts in either direction, since the order of its ends does not change what is
        // drawn.
        match = line && ((near(line->Location(), v[0], v[1]) && near(line->EndLocation(), v[2], v[3])) ||
                         (near(line->Location(), v[2], v[3]) && near(line->EndLocation(), v[0], v[1])));
      } else if (f[0] == u'A') {
        auto* arc = dynamic_cast<TQelFeArc*>(ours[i]);
        if (arc) {
          // The row gives the ends of an arc counterclockwise, so a clockwise arc of ours has its
          // ends swapped before the comparison.
          const TQelPoint s = arc->ClockWise() ? arc->EndLocation() : arc->Location();
          const TQelPoint e = arc->ClockWise() ? arc->Location() : arc->EndLocation();
          match = near(arc->Center(), v[0], v[1]) && near(s, v[2], v[3]) && near(e, v[4], v[5]);
        }
      } else if (f[0] == u'C') {
        auto* arc = dynamic_cast<TQelFeArc*>(ours[i]);
        // A circle's row has centre and radius. Each quarter arc of ours is tested by its centre
        // and by the distance of its start point from that centre.
        match = arc && near(arc->Center(), v[0], v[1]) &&
                std::fabs(std::hypot(arc->Location().X - v[0] * 1e6, arc->Location().Y - v[1] * 1e6) - v[2] * 1e6) <= 1;
      } else if (f[0] == u'H') {
        auto* region = dynamic_cast<TQelFePolygonItem*>(ours[i]);
        // The row has the number of contours, and ours are the cut-outs plus the outer one.
        match = region && region->Polygon().CutOuts().Count() + 1 == qsizetype(v[0]);
      } else if (f[0] == u'P') {
        // One contour of a region, outer or cut-out, spans the path's box.
        auto* region = dynamic_cast<TQelFePolygonItem*>(ours[i]);
        if (!region) continue;
        std::vector<TQelBox> boxes{region->Polygon().Outer().CalculateBoundingBox()};
        for (qsizetype k = 0; k < region->Polygon().CutOuts().Count(); ++k)
          boxes.push_back(region->Polygon().CutOuts().GetItem(k)->CalculateBoundingBox());
        // The row's numbers are the west, south, east and north edges of the path. A hit sets
        // matches directly and leaves used alone, because the region itself is claimed by its H
        // row and may serve several paths.
        for (const TQelBox& b : boxes)
          if (near({b.W, b.S}, v[0], v[1]) && near({b.E, b.N}, v[2], v[3])) matches = 1;
        if (matches) break;
        continue;
      }
      if (match) {
        used[i] = true;
        // A circle needs four of our arcs, the other kinds one feature. Stopping there leaves
        // further equal features for later rows.
        if (++matches == (f[0] == u'C' ? 4 : 1)) break;
      }
    }
    EXPECT_EQ(matches, f[0] == u'C' ? 4 : 1);
  }
  // The other direction of the comparison: a feature that no row claimed is one we drew too much.
  EXPECT_TRUE(std::all_of(used.begin(), used.end(), [](bool u) { return u; }));
}

INSTANTIATE_TEST_SUITE_P(, DxfWorldGeometry, testing::Values("geometry-mm.dxf", "geometry-inch.dxf"),
                         [](const auto& info) {
                           // Character 9 is the first after "geometry-", so it is 'm' for the
                           // millimetre fixture and 'i' for the inch one. Test names may not
                           // contain the '-' and '.' of the file names.
                           return std::string(info.param[9] == 'm' ? "Millimetres" : "Inches");
                         });

// A clockwise arc edge keeps its angles counted clockwise (as ezdxf writes an arc from 30° to
// 120° drawn clockwise: 240 and 330); the region's contour follows it.
TEST(DxfParser, HatchEdgePathsWithClockwiseArcs) {
  // Group 73 is 0 for the clockwise arc, so its angles change sign: 240 means -240, which is 120
  // degrees, and 330 means 30 degrees. With radius 1 the arc runs from -0.5,0.866 to 0.866,0.5.
  // The two lines lead from there to the centre and back to the start. Taken as counterclockwise
  // angles, 240 and 330 would put the arc below the centre, apart from the lines.
  const Parsed p = parse(dxfFile(dxfSection(
      "ENTITIES", dxfPairs({"0", "HATCH", "8", "0", "91", "1", "92", "1", "93", "3",         //
                            "72", "2", "10", "0", "20", "0", "40", "1", "50", "240", "51", "330", "73", "0",  //
                            "72", "1", "10", "0.8660254037844387", "20", "0.5", "11", "0", "21", "0",        //
                            "72", "1", "10", "0", "20", "0", "11", "-0.5", "21", "0.8660254037844387",       //
                            "97", "0"}))));
  ASSERT_EQ(p.features().size(), 1u);
  auto* region = dynamic_cast<TQelFePolygonItem*>(p.features()[0]);
  ASSERT_TRUE(region);
  const TQelPolygon& outer = region->Polygon().Outer();
  // The contour starts where the arc does, at 120 degrees. A segment is checked by its end alone,
  // because it begins where the one before it ended.
  EXPECT_EQ(outer.Start, TQelPoint(-500000, 866025));
  ASSERT_EQ(outer.Segments().Count(), 3);
  const TQelPolyStepItem* arc = outer.Segments().GetItem(0);
  EXPECT_EQ(arc->PolyStepType(), psCWArc);
  EXPECT_EQ(arc->EndLocation, TQelPoint(866025, 500000));
  EXPECT_EQ(arc->Center, TQelPoint(0, 0));
  // The last segment ends on the start point, so the contour is closed without an extra segment.
  EXPECT_EQ(outer.Segments().GetItem(2)->EndLocation, TQelPoint(-500000, 866025));
}
