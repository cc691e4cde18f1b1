/*
 * Feeds small HP-GL plots from memory to the parser and compares the resulting layer, report or
 * exception text with fixed expectations. Most tests go through read(), which yields a layer
 * together with its report, and then flatten the layer with features() or turn it into short
 * strings with describe(). Recoverable problems are expected in the report, while input that
 * cannot be split into commands is expected as an EHpglException, which errorOf() turns into text.
 * The last two tests run the external programs hp2xx and gerbv on temporary files and compare
 * their geometry with the parser's. Coordinates and widths on the layer are in nanometres, one
 * plotter unit being 25000 of them.
 */
#include "cadreaders/QelHpglParser.h"

#include "board/QelData.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/Messages.h"
#include "writers/QelOutParser.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Flattens the layer's feature sets, set by set, into one list. Tests index the result in plotting
// order, so they rely on that order surviving the grouping into sets. The pointers are not owned:
// the layer, and so the Read holding it, has to stay alive while they are used.
std::vector<TQelFeature*> features(const TQelLayerItem& layer) {
  std::vector<TQelFeature*> out;
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer.FSets.GetItem(s)->Features().Count(); ++f)
      out.push_back(layer.FSets.GetItem(s)->Features().GetItem(f));
  return out;
}

// X and Y go in as plain integers, without grouping, so 10000000 appears as "10000000" and can be
// compared as text.
QString pointText(TQelPoint p) {
  return QStringLiteral("%1,%2").arg(p.X).arg(p.Y);
}

// The features as short texts: "L from>to", "A from>to@centre cw|ccw", "T text@at".
QStringList describe(const TQelLayerItem& layer) {
  // The texts are filled by the arg() overload that takes several strings and replaces them in one
  // pass, so a label that itself contains "%2" would be kept as it is. A feature that is neither
  // arc, line nor text adds nothing to the list, so describe() alone does not reveal it.
  QStringList out;
  for (TQelFeature* f : features(layer)) {
    if (auto* arc = dynamic_cast<TQelFeArc*>(f))
      out << QStringLiteral("A %1>%2@%3 %4")
                 .arg(pointText(arc->Location()), pointText(arc->EndLocation()), pointText(arc->Center()),
                      arc->ClockWise() ? QStringLiteral("cw") : QStringLiteral("ccw"));
    else if (auto* line = dynamic_cast<TQelFeLine*>(f))
      out << QStringLiteral("L %1>%2").arg(pointText(line->Location()), pointText(line->EndLocation()));
    else if (auto* text = dynamic_cast<TQelFeTextItem*>(f))
      out << QStringLiteral("T %1@%2").arg(text->Text(), pointText(text->Location()));
  }
  return out;
}

// Owns the layer, so raw feature pointers taken from it stay usable as long as this object is in
// scope.
struct Read {
  std::unique_ptr<TQelLayerItem> layer;
  QString report;
};

// Parses the bytes from memory. An EHpglException is not caught here and reaches the caller, which
// is what errorOf() depends on.
Read read(const QByteArray& bytes) {
  QBuffer buffer;
  // QBuffer ignores setData() while it is open, so the bytes have to be set before open().
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  THpglParser parser(buffer, true);
  // Braced initialisers run left to right: the layer is taken first, then the report is fetched.
  // Both come out before the parser and the buffer it reads from are destroyed.
  return {parser.takeLayer(), parser.report()};
}

// Only EHpglException becomes text; another exception type would escape and fail the test. Input
// that parses gives "(no error)", so a case that wrongly succeeds shows up as a readable mismatch.
QString errorOf(const QByteArray& bytes) {
  try {
    read(bytes);
  } catch (const EHpglException& e) {
    return e.Message();
  }
  return QStringLiteral("(no error)");
}

}  // namespace

// clang-format off
const struct { const char* name; QByteArray input; QStringList features; const char* report; } kCommands[] = {
    {"Lines",           "IN;SP1;PU0,0;PD400,0,400,400;", {"L 0,0>10000000,0", "L 10000000,0>10000000,10000000"}, ""},
    {"PackedCommands",  "PU0,0PD100,0;",                 {"L 0,0>2500000,0"}, ""},
    // Read (it was lost once), but a plot that stops amid a command's numbers was most often cut.
    {"LastWithoutSemi", "PU0,0;PD100,0",                 {"L 0,0>2500000,0"}, "The file ends inside the command PD100,0 without its \";\": it may be incomplete, and its last point wrong.\r\n"},
    {"LastBareCommand", "PU0,0;PD100,0;PU",              {"L 0,0>2500000,0"}, ""},
    {"Relative",        "PD;PR;PD10,10,10,10;",           {"L 0,0>250000,250000", "L 250000,250000>500000,500000"}, ""},
    {"PenUpLastPair",   "PR;PU10,10,20,20;PA;PD0,0;",    {"L 500000,500000>0,0"}, ""},
    {"LeadingMinus",    "PD-10,-20;",                    {"L 0,0>-250000,-500000"}, ""},
    {"Unmatched",       "PD1,2,3;",                      {}, "Polyline ignored. Unmatched coordinates: PD1,2,3\r\n"},
    {"NoPen",           "SP0;PD10,10;",                  {}, "Polyline ignored. No pen selected: PD10,10\r\n"},
    {"BadPair",         "PD10,1a,20,20;",                {"L 0,0>500000,500000"}, "Polyline line segment ignored. Invalid coordinate \"10,1a\" in hpgl file\r\n"},
    {"BadMove",         "PU1a,2;PD10,0;",                {"L 0,0>250000,0"}, "Polyline move ignored. Invalid coordinate \"1a,2\" in hpgl file\r\n"},
    {"HugePair",        "PD10,1e99,20,20;",              {"L 0,0>500000,500000"}, "Polyline line segment ignored. Integer overflow\r\n"},
    {"ArcCcw",          "PU0,0;PD;AA0,100,90;",          {"A 0,0>2500000,2500000@0,2500000 ccw"}, ""},
    {"ArcCw",           "PU0,0;PD;AA0,100,-90;",         {"A 0,0>-2500000,2500000@0,2500000 cw"}, ""},
    {"ArcRelative",     "PU100,0;PD;AR-100,0,180;",      {"A 2500000,0>-2500000,0@0,0 ccw"}, ""},
    {"ArcMissing",      "PD;AA0,100;",                   {}, "Arc ignored. Missing parameters: AA0,100\r\n"},
    {"ArcBadSweep",     "PD;AA0,100,x;",                 {}, "Arc ignored. Invalid sweep angle: AA0,100,x\r\n"},
    {"ArcNoPen",        "SP0;AA0,100,90;",               {}, "Arc ignored. No pen selected: AA0,100,90\r\n"},
    {"Circle",          "CI40;",                         {"A 1000000,0>1000000,0@0,0 cw"}, ""},
    {"CircleBlank",     "CI 40;",                        {"A 1000000,0>1000000,0@0,0 cw"}, ""},
    {"CircleNoPen",     "SP0;CI40;",                     {}, "Circle ignored. No pen selected: CI40\r\n"},
    {"RectangleStays",  "EA100,100;PD10,0;",             {"L 0,0>0,2500000", "L 0,2500000>2500000,2500000", "L 2500000,2500000>2500000,0", "L 2500000,0>0,0", "L 0,0>250000,0"}, ""},
    {"RectangleMany",   "EA1,2,3;",                      {}, "Rectangle ignored. Too many parameters: EA1,2,3\r\n"},
    {"RectangleBadCorner", "EA1a,2;",                    {}, "Rectangle ignored. Invalid coordinate \"1a,2\" in hpgl file\r\n"},
    {"RectangleNoPen",  "SP0;EA10,10;",                  {}, "Rectangle ignored. No pen selected: EA10,10\r\n"},
    // Filled rectangles are outlines; RA and RR leave the mode as it was, ER makes it relative.
    {"RectangleFilled", "PU10,10;PR;RA20,20;PD1,0;",     {"L 250000,250000>250000,500000", "L 250000,500000>500000,500000", "L 500000,500000>500000,250000", "L 500000,250000>250000,250000", "L 250000,250000>275000,250000"}, ""},
    {"RectangleFilledRelative", "PU10,10;RR20,20;PD1,0;", {"L 250000,250000>250000,750000", "L 250000,750000>750000,750000", "L 750000,750000>750000,250000", "L 750000,250000>250000,250000", "L 250000,250000>25000,0"}, ""},
    {"RectangleRelative", "PU10,10;ER20,20;PD1,0;",      {"L 250000,250000>250000,750000", "L 250000,750000>750000,750000", "L 750000,750000>750000,250000", "L 750000,250000>250000,250000", "L 250000,250000>275000,250000"}, ""},
    {"Label",           "LBHELLO\x03",                   {"T HELLO@0,0"}, ""},
    {"LabelSemicolon",  "LBA;B\x03",                     {"T AB@0,0"}, ""},
    {"LabelPrinted",    "DT#,0;LBR12#",                  {"T R12#@0,0"}, ""},
    {"LabelUnended",    "LBNOEND",                       {}, ""},
    {"LabelEmpty",      "PU10,0;LB\x03PD20,0;",          {"T @250000,0", "L 250000,0>500000,0"}, ""},
    {"SkippedSilently", "SC0,100,0,100;",                {}, ""},
    {"SkippedReported", "WG10,0,90;",                    {}, "Unsupported command ignored: WG10,0,90\r\n"},
    {"PclWrapper",      "\x1b%-12345X\x1b" "E\x1b%1BIN;SP1;PD100,0;\x1b%0A", {"L 0,0>2500000,0"}, ""},
    {"Polygon",         "PD;PM0;PD10,0,10,10;PM2;EP;EP;", {"L 0,0>250000,0", "L 250000,0>250000,250000", "L 250000,250000>0,0"}, ""},
    {"ReplayGuarded",   "PD;PM0;PD10,0;EP;IN;PM2;EP;",    {"L 0,0>250000,0", "L 250000,0>0,0"}, ""},
    // DF resets the mode, the label terminator and polygon mode but keeps the pen and where it is;
    // IN and BP also take pen 1 back to the origin.
    {"PartialReset",    "PR;PU10,10;DT#;DF;PD20,0;LBA\x03", {"L 250000,250000>500000,0", "T A@500000,0"}, ""},
    {"PartialResetEmptiesPolygon", "PD;PM0;PD10,0;PM2;DF;EP;", {}, ""},
    {"PartialResetNoPen", "SP0;DF;PD10,0;",               {}, "Polyline ignored. No pen selected: PD10,0\r\n"},
    {"FullResetBP",     "SP0;PR;PU10,10;BP;PD10,0;",     {"L 0,0>250000,0"}, ""},
    {"Empty",           "",                              {}, ""},
};
// clang-format on
TEST(HpglParser, ExecutesCommands) {
  // Each row is parsed by a fresh parser, so no pen, mode or position carries over between rows.
  // Distances scale by 25000: PD400,0 ends at 10000000,0. In ArcRelative the centre is 100-100=0,
  // so the radius is 100 units and half a turn from 2500000,0 ends at -2500000,0.
  for (const auto& c : kCommands) {
    SCOPED_TRACE(c.name);
    const Read r = read(c.input);
    // Compares the whole list in order, so extra, missing or reordered strokes fail as well. In
    // BadPair the bad pair "10,1a" is dropped alone, and the line runs from 0,0 straight to the
    // next good pair, 20,20.
    EXPECT_EQ(describe(*r.layer), c.features);
    // The report is compared in full, so rows with an empty string also require that nothing was
    // reported. Each message ends in CR LF.
    EXPECT_EQ(r.report.toStdString(), c.report);
  }
  // Even a plot without commands gives a layer, and its shapes exist before any stroke uses them.
  const Read empty = read("");
  EXPECT_EQ(empty.layer->ShapeCount(), 2);  // pen 1 and the font
  EXPECT_EQ(empty.layer->LayerID(), 0);
}

TEST(HpglParser, PenWidthsChangeLaterStrokesOnly) {
  // PW without a pen number changes just the selected pen: after PW0.5 on pen 1, pen 2 still draws
  // at the default 350000. PW0.7,2 names its pen, and PW0.9,3 has no effect because SP3 comes
  // later. Widths are in millimetres, so 0.5 becomes 500000.
  const Read r = read("SP1;PD10,0;PW0.5;PD20,0;SP2;PD30,0;PW0.7,2;PD40,0;PW0.9,3;SP1;PD50,0;SP3;PD60,0;");
  const auto f = features(*r.layer);
  // Fatal on mismatch, since the loop below indexes expected[] by the feature count and the array
  // has six entries.
  ASSERT_EQ(f.size(), 6u);
  const int32_t expected[] = {350000, 500000, 350000, 700000, 500000, 350000};  // pen 3 did not exist at its PW
  for (size_t i = 0; i < f.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(static_cast<const TQelShBasic*>(f[i]->Shape())->Width(), expected[i]);
  }
  // The brush carries the number of the pen that drew with it.
  EXPECT_EQ(f[2]->Shape()->Tag(), 2);
  // Strokes 1 and 4 are both pen 1 at 500000, with pen 2 used in between. Going back to a pen has
  // to find its existing brush, hence the comparison of pointers and not of widths.
  EXPECT_EQ(f[4]->Shape(), f[1]->Shape());  // one brush per pen and width
}

// A label leaves the pen at its box's south-east corner, where the next stroke starts.
TEST(HpglParser, LabelMovesThePenToItsBoxCorner) {
  // The label starts at 100,200, which is 2500000,5000000. PD0,0 then draws a line whose start
  // shows where the label left the pen.
  const Read r = read("PU100,200;LBHELLO\x03PD0,0;");
  const auto f = features(*r.layer);
  ASSERT_EQ(f.size(), 2u);
  const TQelBox box = f[0]->CalculateBoundingBox();
  // Makes sure the text has some width to the right of its origin; with an empty box the corner
  // check below would prove little.
  EXPECT_GT(box.E, 2500000);
  auto* line = dynamic_cast<TQelFeLine*>(f[1]);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Location(), TQelPoint(box.E, box.S));
}

// These inputs abort the parse with an exception, unlike the table above, where a faulty command
// is reported and the rest still read. A bad circle radius belongs here, though a bad arc sweep is
// merely reported. Bytes count as unsigned in the message: 0xe9 gives 233, not a negative number.
TEST(HpglParser, FailsOnInputItCannotTokenise) {
  // clang-format off
  const struct { const char* name; QByteArray input; const char* message; } cases[] = {
      {"Tab",           "IN;\tSP1;",          "Unsupported control character [9] in hpgl file"},
      {"HighByte",      "IN;\xe9",            "Unsupported control character [233] in hpgl file"},
      {"Unknown",       "XY1;",               "Unknown command \"XY\" in hpgl file"},
      {"PrinterJob",    "@PJL ENTER\r\nIN;",  "Unknown command \"@P\" in hpgl file"},
      {"EscapePending", "PD10\x1b%0A",        "Unsupported escape sequence in hpgl file"},
      {"Radius",        "CIab;",              "Invalid circle radius \"ab\" in hpgl file"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(errorOf(c.input).toStdString(), c.message);
  }
}

TEST(HpglParser, ParseShowsTheReportOnceAndRecognizes) {
  QStringList shown;
  // The handler is global and captures the local list by reference, so it must be put back before
  // this test returns.
  const MessageHandler old = setMessageHandler([&](const MessageRequest& m) {
    shown << m.text;
    return mrOk;
  });
  QBuffer buffer;
  buffer.setData("WG1;PD1,2,3;");
  buffer.open(QIODevice::ReadOnly);
  // Parse() succeeds although both commands were ignored; the problems reach the user through the
  // message handler.
  EXPECT_TRUE(THpglParser::Parse(buffer));
  // Restored ahead of the comparison, and no fatal assertion stands in between that could return
  // early and leave the handler pointing at a dead list.
  setMessageHandler(old);
  // A list with exactly one entry: both problems come in a single message under one heading, not
  // one message each.
  EXPECT_EQ(shown, QStringList{"HP-GL file parser report:\r\nUnsupported command ignored: WG1\r\n"
                               "Polyline ignored. Unmatched coordinates: PD1,2,3\r\n"});

  auto recognize = [](const QByteArray& bytes) {
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    return THpglParser::Recognize(b);
  };
  // The tab is at offset 4017, after 17 bytes of commands and 4000 of filler. The same character
  // near the start makes the next check fail, so recognition judges the beginning of the data and
  // not all of it.
  EXPECT_TRUE(recognize("IN;SP1;PD100,100;" + QByteArray(4000, 'x') + "\t"));  // past 3,000 bytes
  EXPECT_FALSE(recognize("IN;\tSP1;"));
  EXPECT_FALSE(recognize("QQ;"));
}

TEST(HpglParser, NumbersIgnoreTheUserLocale) {
  // A default-constructed QLocale is a copy of the current default, kept here to be restored.
  const QLocale old;
  // German writes the decimal sign as a comma and uses the point for grouping, so a number
  // conversion that followed the default locale would not read 10.5 as intended.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const Read r = read("PW0.5;PD10.5,0;");
  // The default is process-wide, so it is put back before the checks and later tests do not
  // inherit it.
  QLocale::setDefault(old);
  // 10.5 units times 25000 is 262500, so the fraction has to survive the conversion.
  EXPECT_EQ(describe(*r.layer), QStringList{"L 0,0>262500,0"});
  EXPECT_EQ(static_cast<const TQelShBasic*>(features(*r.layer)[0]->Shape())->Width(), 500000);
}

// hp2xx lists the strokes of the same plot (without its PCL wrapper) in millimetres: every end
// of our lines and arcs is one of its vertices, within 25 µm, after the shift hp2xx applies.
TEST(HpglParser, StrokeEndsAgreeWithHp2xx) {
  const QString hp2xx = QStandardPaths::findExecutable(QStringLiteral("hp2xx"));
  if (hp2xx.isEmpty()) QEL_PEER_MISSING("hp2xx");
  const QByteArray plot =
      "IN;SP1;PU0,0;PD400,0,400,400;PU1000,1000;PD;AA1000,1200,90;AR0,-300,-120;PA;PU2000,0;CI100;"
      "PU3000,500;EA3400,900;PR;PD100,100,100,-50;PA;PU-200,-300;PD-250,-320;";
  // Our parser gets the plot inside the PCL wrapper, while the file for hp2xx holds the bare plot.
  // The wrapper must therefore leave no trace in the geometry.
  const Read r = read("\x1b%-12345X\x1b" "E\x1b%1B" + plot + "\x1b%0A\x1b%-12345X");
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("plot.hpgl")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(plot);
  // Closing flushes the data to disk before hp2xx opens the file by name.
  file.close();
  QProcess p;
  p.start(hp2xx, {QStringLiteral("-t"), QStringLiteral("-m"), QStringLiteral("gpt"), QStringLiteral("-f"),
                  dir.filePath(QStringLiteral("plot.gpt")), file.fileName()});
  // -1 waits without a time limit. The result is also false when the program could not be started.
  ASSERT_TRUE(p.waitForFinished(-1));
  QFile gpt(dir.filePath(QStringLiteral("plot.gpt")));
  ASSERT_TRUE(gpt.open(QIODevice::ReadOnly));
  std::vector<QPointF> vertices;  // nanometres
  // Keeps lines of exactly two fields that do not begin with "#"; blank separator lines split into
  // a single empty field and drop out. Millimetres times 1e6 give nanometres.
  for (const QByteArray& line : gpt.readAll().split('\n')) {
    const QList<QByteArray> xy = line.simplified().split(' ');
    if (xy.size() == 2 && !line.startsWith('#')) vertices.emplace_back(xy[0].toDouble() * 1e6, xy[1].toDouble() * 1e6);
  }
  // Has to be fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(vertices.empty());
  // AR leaves relative mode on here (hp2xx would not), so the plot sets PA after it.
  // hp2xx moves the picture so that its lowest corner is at 0, 0; our first stroke starts at 0, 0.
  const QPointF shift = vertices.front();
  // Counts the compared ends, so that a parser which lost strokes cannot pass by having fewer ends
  // to check.
  int checked = 0;
  for (TQelFeature* f : features(*r.layer)) {
    auto* segment = dynamic_cast<TQelFeSegment*>(f);
    // Lines, arcs and the circle must all be segments here, or they would have no two ends to
    // compare.
    ASSERT_TRUE(segment);
    for (const TQelPoint end : {segment->Location(), segment->EndLocation()}) {
      SCOPED_TRACE(pointText(end).toStdString());
      // The lowest stroke end of the plot is -250,-320, so the shift is about 6250000,8000000
      // nanometres.
      const QPointF ours = QPointF(end.X, end.Y) + shift;
      // Starts above any distance possible in this plot, so the first vertex always replaces it.
      double best = 1e18;
      for (const QPointF& v : vertices) best = std::min(best, std::hypot(v.x() - ours.x(), v.y() - ours.y()));
      // The tolerance of 25000 nanometres is one plotter unit, which leaves room for the rounding
      // of arc ends and of the printed millimetres.
      EXPECT_LE(best, 25000);
      ++checked;
    }
  }
  // Twelve strokes: two lines, two arcs, one circle, four rectangle sides, two relative lines and
  // the last line. The circle starts and ends at the same point, 2100,0, and still counts as two
  // ends.
  EXPECT_EQ(checked, 2 * 12);
}

// A pen widened after it drew has two brushes of its pen number. On the layers whose Gerber keeps
// the shapes' numbers as D-codes, each brush must still get a D-code of its own: gerbv then draws
// the first stroke narrow and the second wide, as plotted. gerbv's SVG gives each stroke's ends
// and width in inches.
TEST(HpglParser, RewidenedPenKeepsBothWidthsInGerber) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  for (const int32_t layerId : {256, 260}) {
    SCOPED_TRACE(layerId);
    // Pen 12 has a number that Gerber allows for an aperture, as codes below 10 are reserved. Both
    // strokes are 400 units, or 10 mm, long.
    const Read r = read("SP12;PD400,0;PW1.2;PD400,400;");  // 0.35 mm along X, then 1.2 mm along Y
    // The parser leaves the layer number at 0, so it is set before the export, which depends on
    // it.
    r.layer->FLayerID = TQelLayerID(layerId);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plot.gbr")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(ExportLayerToGerber(*r.layer, file, CopperLayers{2}, 1, false, false, true, false));
    // Closed and reopened so that the export is flushed and reading starts at the first byte.
    file.close();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString gerber = QString::fromLatin1(file.readAll());
    file.close();
    QStringList defined;
    // Collects the number of each aperture definition: "%ADD12C" would give "12".
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("%ADD(\\d+)")).globalMatch(gerber))
      defined << m.captured(1);
    // removeDuplicates() returns how many entries it removed, so 0 means no D-code was defined
    // twice. An empty list would pass too; the stroke comparison below covers that case.
    EXPECT_EQ(defined.removeDuplicates(), 0) << gerber.toStdString();

    QProcess p;
    const QString svg = dir.filePath(QStringLiteral("plot.svg"));
    p.start(gerbv, {QStringLiteral("-x"), QStringLiteral("svg"), QStringLiteral("-o"), svg, file.fileName()});
    ASSERT_TRUE(p.waitForFinished(-1));
    QFile picture(svg);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // Matches paths made of one straight line. Group 1 is the width, groups 2 and 3 the start,
    // groups 4 and 5 the end; a path with further points would not match and would be missing from
    // the list.
    static const QRegularExpression kStroke(
        QStringLiteral(R"(stroke-width:([0-9.]+);[^"]*" d="M ([-0-9.]+) ([-0-9.]+) L ([-0-9.]+) ([-0-9.]+) ")"));
    QStringList strokes;  // "X|Y width" in millimetres, as drawn
    for (const QRegularExpressionMatch& m : kStroke.globalMatch(QString::fromLatin1(picture.readAll()))) {
      // 10 mm is about 0.39 inch, so the X difference is about 0.39 for the horizontal stroke and
      // about 0 for the vertical one; 0.2 lies midway.
      const bool alongX = std::abs(m.captured(2).toDouble() - m.captured(4).toDouble()) > 0.2;
      // Inches times 25.4 give millimetres, and two decimals absorb the rounding in the SVG:
      // 0.01378 becomes "0.35".
      strokes << QStringLiteral("%1 %2").arg(alongX ? "X" : "Y").arg(m.captured(1).toDouble() * 25.4, 0, 'f', 2);
    }
    // Order counts: the narrow stroke was drawn first. If both brushes shared one D-code, the two
    // widths could not differ as they must here.
    EXPECT_EQ(strokes, (QStringList{"X 0.35", "Y 1.20"})) << gerber.toStdString();
  }
}
