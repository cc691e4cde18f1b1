// The import's Gerber export: real boards against gerbv's pictures of their sources, merged drill
// layers, and the contour Gerber with its tool diameters read back by gerbv and by us.

#include "GerbvRender.h"
#include "GraphicFixture.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "readers/QelInParser.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// EXPECT_TRUE is used since ASSERT_TRUE needs a function returning void. The QFile closes when it
// goes out of scope at the return, so the bytes are on disk before another program opens the path.
// The path holds only as long as dir lives, and a second call with the same name overwrites the
// first file.
QString writeTemp(QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  return path;
}

// The drill file omits trailing zeros (its header says 2:3, leading zeros kept), which gerbv does
// not take from the header: the reference is drawn from a copy with the zeros written out.
QString referenceFile(QTemporaryDir& dir, const QString& path) {
  // The comparison is case-sensitive: other names, such as hellboard.plated-drill.cnc, go to gerbv
  // as they are.
  if (!path.endsWith(QLatin1String(".TXT"))) return path;
  QFile in(path);
  EXPECT_TRUE(in.open(QIODevice::ReadOnly));
  QString text = QString::fromLatin1(in.readAll());
  // The sign is captured apart from the digits so that the padding counts digits alone. With 2:3 a
  // full number has five: X0125Y-01 becomes X01250Y-01000. A number that already has five or more
  // digits is left alone, as leftJustified does not cut by default.
  static const QRegularExpression kCoord(QStringLiteral("([XY])(-?)(\\d+)"));
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& l : lines) {
    // Only lines that begin with a coordinate are rewritten; header and tool lines pass through
    // unchanged.
    if (!l.startsWith(QLatin1Char('X')) && !l.startsWith(QLatin1Char('Y'))) continue;
    QString out;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& m : kCoord.globalMatch(l)) {
      // The text between two matches is copied along with each padded number, so anything else on
      // the line keeps its place.
      out += l.mid(at, m.capturedStart() - at) + m.captured(1) + m.captured(2) +
             m.captured(3).leftJustified(5, QLatin1Char('0'));
      at = m.capturedEnd();
    }
    // The tail also brings back the carriage return that splitting at the line feed leaves on each
    // line of a CRLF file. On a line without a match it is the whole line.
    l = out + l.mid(at);
  }
  return writeTemp(dir, QStringLiteral("reference.drl"), lines.join(QLatin1Char('\n')).toLatin1());
}

struct SourceFile {
  const char* name;
  int32_t layer;
};

// Loads the files into one editor first and only then exports each layer, so each export has to
// pick its own data from among the others. Source and export are then drawn by gerbv in the same
// window and compared pixel by pixel.
void checkBoard(const QString& folder, const std::vector<SourceFile>& files) {
  if (gerbv().isEmpty()) QEL_PEER_MISSING("gerbv");
  TMainGraphic g;
  // Set up before the first parse, so the check at the end covers loading as well as exporting.
  ScriptedMessages messages;
  int fid = 1;
  TQelBox window = TQelBox::Cleared();
  for (const SourceFile& f : files) {
    QString report;
    std::unique_ptr<TQelLayerItem> layer = TQelInParser::Parse(QDir(folder).filePath(QString::fromLatin1(f.name)), report, f.layer);
    ASSERT_TRUE(layer) << f.name;
    // The box must be taken before the layer is moved into the editor, since the pointer is empty
    // after that. All the layers add to one window, which is therefore complete only after this
    // loop.
    window.Union(layer->CalculateBoundingBox(true));
    g.LoadImage(fid++, f.layer, std::move(layer));
  }
  window.Expand(2 * kMm);
  QTemporaryDir dir;
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].name);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bool pos = false;
    // With false as the last argument the number is a layer ID; with true it would be the number
    // of a loaded file.
    ASSERT_TRUE(g.ExportGerber(files[i].layer, out, pos, false));
    EXPECT_EQ(pos, TQelLayerID(files[i].layer).IsCopperPos());
    const QString ours = writeTemp(dir, QStringLiteral("ours%1.gbr").arg(i), out.data());
    // QFile::copy does not replace an existing file, so the picture source left by an earlier run
    // has to go first. The copy is kept because the temporary folder vanishes at the end of the
    // test.
    QFile::remove(testOutputDir() + QStringLiteral("/export-") + QString::fromLatin1(files[i].name) + QStringLiteral(".gbr"));
    QFile::copy(ours, testOutputDir() + QStringLiteral("/export-") + QString::fromLatin1(files[i].name) + QStringLiteral(".gbr"));
    QString errors;
    const QImage a = render(referenceFile(dir, QDir(folder).filePath(QString::fromLatin1(files[i].name))), window);
    // Errors are collected for our file only; what gerbv may say about the source does not fail
    // the test.
    const QImage b = render(ours, window, &errors);
    EXPECT_EQ(errors.toStdString(), "");
    // The result is a fraction: 0.01 allows one percent of the dark pixels to differ.
    const double d = difference(a, b);
    EXPECT_LE(d, 0.01) << "differs in " << d * 100 << " % of the dark pixels";
  }
  EXPECT_TRUE(messages.texts().isEmpty());
}

// The drill file ends in .TXT, so it is the one compared through the rewritten copy; the other
// seven are drawn directly from their source.
TEST(GraphicExport, ProtelBoardMatchesGerbv) {
  checkBoard(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp"),
             {{"SE_SG_IF_V2.GTL", 1280}, {"SE_SG_IF_V2.GBL", 1281}, {"SE_SG_IF_V2.GTS", 768},
              {"SE_SG_IF_V2.GBS", 1024}, {"SE_SG_IF_V2.GTO", 769}, {"SE_SG_IF_V2.GBO", 1025},
              {"SE_SG_IF_V2.GM1", 260}, {"SE_SG_IF_V2.TXT", 512}});
}

TEST(GraphicExport, HellboardMatchesGerbv) {
  checkBoard(corpusDir() + QStringLiteral("/gerbv/example/hellboard"),
             {{"hellboard.front.gbr", 1280}, {"hellboard.back.gbr", 1281},
              {"hellboard.plated-drill.cnc", 512}});
}

// Writes the two drill files once together and once each alone, lays the two single pictures over
// each other and expects the merged picture. The coordinates of both files share one window, so a
// shift of either would show.
TEST(GraphicExport, MergedDrillLayerIsTheUnionOfItsFiles) {
  if (gerbv().isEmpty()) QEL_PEER_MISSING("gerbv");
  const QString protel = corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.TXT");
  const QString hell = corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.plated-drill.cnc");
  TMainGraphic g;
  QString report;
  std::unique_ptr<TQelLayerItem> a = TQelInParser::Parse(protel, report, 512);
  std::unique_ptr<TQelLayerItem> b = TQelInParser::Parse(hell, report, 513);
  TQelBox window = a->CalculateBoundingBox(true);
  window.Union(b->CalculateBoundingBox(true));
  window.Expand(2 * kMm);
  // Counted before the moves below, which leave a and b empty.
  const qsizetype holesA = a->FeatureCount(), holesB = b->FeatureCount();
  g.LoadImage(1, 512, std::move(a));
  g.LoadImage(2, 513, std::move(b));
  QTemporaryDir dir;
  QStringList paths;
  // The order fixes the indices used below: paths[0] is the merged file, paths[1] and paths[2] the
  // single ones.
  for (const QStringList& ids : {QStringList{"1", "2"}, QStringList{"1"}, QStringList{"2"}}) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(g.ExportGerberMerged(766, ids, out));
    paths << writeTemp(dir, QStringLiteral("m%1.gbr").arg(paths.size()), out.data());
  }
  EXPECT_EQ(g.GetFile(1)->LayerID(), 512);  // a single item gets its own ID back
  // Neither file may have taken over the holes of the other, although they were written as one
  // layer.
  EXPECT_EQ(g.GetFile(1)->FeatureCount(), holesA);
  EXPECT_EQ(g.GetFile(2)->FeatureCount(), holesB);
  const QImage merged = render(paths[0], window);
  QImage both = render(paths[1], window);
  const QImage second = render(paths[2], window);
  // Paints each dark pixel of the second picture into the first. The rows are indexed by byte, so
  // this relies on pictures with one byte per pixel, and on equal sizes, which the shared window
  // gives.
  for (int y = 0; y < both.height(); ++y)
    for (int x = 0; x < both.width(); ++x)
      if (second.constScanLine(y)[x] < 128) both.scanLine(y)[x] = 0;
  // The limit is ten times tighter than the one against the source files, because both sides here
  // come from our own writer.
  EXPECT_LE(difference(both, merged), 0.001);
  ScriptedMessages messages;
  QBuffer none;
  none.open(QIODevice::WriteOnly);
  // An unknown file number makes the export fail with exactly one message that names the number.
  EXPECT_FALSE(g.ExportGerberMerged(766, {QStringLiteral("9")}, none));
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Data for file 9 not found.")});
}

// Two files linked to one layer are written as one Gerber holding both, and each file stays as
// it was; the remarks layer is written though no file is linked to it. Read back by gerbv.
TEST(GraphicExport, TwoFilesOfOneLayerAndTheRemarks) {
  if (gerbv().isEmpty()) QEL_PEER_MISSING("gerbv");
  const QDir protel(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp"));
  TMainGraphic g;
  QString report;
  g.LoadImage(
      1, 1280,
      TQelInParser::Parse(protel.filePath(QStringLiteral("SE_SG_IF_V2.GTL")), report, 1280));
  g.LoadImage(
      2, 1281,
      TQelInParser::Parse(protel.filePath(QStringLiteral("SE_SG_IF_V2.GBL")), report, 1281));
  // The layer is relabelled after loading, so asking for layer 1280 now has to find two items.
  // File number 2 still leads to it.
  g.GetFile(2)->FLayerID.ID = 1280;  // a second file on copper top
  const qsizetype featuresA = g.GetFile(1)->FeatureCount(),
                  featuresB = g.GetFile(2)->FeatureCount();
  TQelBox window = g.GetFile(1)->CalculateBoundingBox(true);
  window.Union(g.GetFile(2)->CalculateBoundingBox(true));
  window.Expand(2 * kMm);
  QTemporaryDir dir;
  // Exports by layer ID or by file number and returns the path of the result. The polarity must
  // come back true for all but the remarks layer, since 1280 and the files 1 and 2 are all copper.
  // The checks are EXPECTs because the lambda returns a value.
  const auto exported = [&](int32_t id, bool isFile, const QString& name) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    bool pos = false;
    EXPECT_TRUE(g.ExportGerber(id, out, pos, isFile)) << name.toStdString();
    EXPECT_EQ(pos, id != 4096) << name.toStdString();
    return writeTemp(dir, name, out.data());
  };
  const QImage merged = render(exported(1280, false, QStringLiteral("merged.gbr")), window);
  QImage both = render(exported(1, true, QStringLiteral("a.gbr")), window);
  const QImage second = render(exported(2, true, QStringLiteral("b.gbr")), window);
  for (int y = 0; y < both.height(); ++y)
    for (int x = 0; x < both.width(); ++x)
      if (second.constScanLine(y)[x] < 128) both.scanLine(y)[x] = 0;
  EXPECT_LE(difference(both, merged), 0.001);
  // Guards the check above: if the second file added hardly anything, the union would match even
  // when that file was left out. The first file alone must differ from the merged picture by more
  // than a tenth.
  EXPECT_GT(difference(render(exported(1, true, QStringLiteral("a2.gbr")), window), merged), 0.1);
  // Had the merge moved features from one item into the other, the counts would differ now, after
  // several exports.
  for (const auto& [fid, features] : {std::pair{1, featuresA}, std::pair{2, featuresB}}) {
    EXPECT_EQ(g.GetFile(fid)->LayerID(), 1280);
    EXPECT_EQ(g.GetFile(fid)->FeatureCount(), features);
  }

  // A remark ring of 20 mm at (50, 40) mm: gerbv draws its west, north, east and south points.
  ASSERT_TRUE(g.PlaceRemark(TQelBox(mm(40, 30), mm(60, 50)), QStringLiteral("Check")));
  // Five millimetres of margin on each side of the remark's box.
  const TQelBox around(mm(35, 25), mm(65, 55));
  const QImage ring = render(exported(4096, false, QStringLiteral("remarks.gbr")), around);
  // Converts millimetres to pixels of the window above. Image rows run downwards, so y is measured
  // from the top edge at 55: the point (50, 50) lies 15 mm from the left and 5 mm from the top.
  // Looking at the 3 x 3 pixels around it absorbs rounding on a thin line, and valid() keeps the
  // search inside the picture.
  const auto darkAt = [&](double xMm, double yMm) {
    const int px = int(std::lround((xMm - 35) / 25.4 * kDpi)),
              py = int(std::lround((55 - yMm) / 25.4 * kDpi));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (ring.valid(px + dx, py + dy) && qGray(ring.pixel(px + dx, py + dy)) < 128) return true;
    return false;
  };
  EXPECT_TRUE(darkAt(40, 40));
  EXPECT_TRUE(darkAt(50, 50));
  EXPECT_TRUE(darkAt(60, 40));
  EXPECT_TRUE(darkAt(50, 30));
  // The point is 8.5 mm from the centre in both directions, about 12 mm in all, while the ring's
  // radius is 10 mm. A drawn square or a filled box would be caught by the window around this
  // point or not at all by the four checks above.
  EXPECT_FALSE(darkAt(41.5, 31.5));  // in the corner of the box, outside the ring
}

// A solder mask with a clear set is noted in front of the maker's message on every export; other
// layers, and masks without a clear set, are not.
TEST(GraphicExport, ScratchedMaskIsWarnedOnEveryExport) {
  // Each number in setColours stands for one set holding one line. A clear set (1) between two
  // dark ones is enough for the warning, but the row with a 1 alone expects none, so a clear set
  // by itself does not count.
  const struct {
    int32_t layer;
    std::vector<int32_t> setColours;
    QString warning;
  } cases[] = {
      {768,
       {0, 1},
       QStringLiteral("*** WARNING ***: Solder mask top contains Scratch!   File must be fixed "
                      "manually.\r\n")},
      {1024,
       {0, 1, 0},
       QStringLiteral("*** WARNING ***: Solder mask bottom contains Scratch!   File must be fixed "
                      "manually.\r\n")},
      {768, {0, 0}, QString()},
      {1024, {1}, QString()},
      {1280, {0, 1}, QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layer);
    TMainGraphic g;
    auto mask = brushLayer(c.layer);
    for (size_t i = 0; i < c.setColours.size(); ++i) {
      // A new layer already accepts features, so a leading 0 uses it as it comes; any other start,
      // and each later entry, opens a set of its own.
      if (i > 0 || c.setColours[i] != 0) mask->AddSetItem(c.setColours[i]);
      addLine(*mask, mm(10, 10 + double(i)), mm(20, 10 + double(i)), int32_t(i) + 1);
    }
    g.LoadImage(1, c.layer, std::move(mask));
    g.SetMessageToCAM(QStringLiteral("Note"));
    for (int round = 1; round <= 2; ++round) {
      QBuffer out;
      out.open(QIODevice::WriteOnly);
      bool pos = false;
      ASSERT_TRUE(g.ExportGerber(c.layer, out, pos, false));
      // The warning is put in front again each time and not replaced: after the second round the
      // text is warning, warning, Note. For the rows with an empty warning it stays Note.
      EXPECT_EQ(g.MessageToCAM(), c.warning.repeated(round) + QStringLiteral("Note"));
    }
  }
}

// Starts each test with a 60 x 40 mm outer route cut at 2.4 mm and a 20 mm slot cut at 1.0 mm. The
// first argument of AddRoutes chooses the kind of route and with it the tool's tag: 0 leads to 90,
// 1 to 81 and 2 to 71.
struct ContourFixture : ::testing::Test {
  ContourFixture() {
    g.SetDefaultRout(2400000);
    g.Clear();
    auto outline = brushLayer(260);
    addRect(*outline, 0, 0, 60, 40, 1);
    // AddRoutes works on what is highlighted, so each shape is selected right before its own call.
    g.SelectIntoHighlight(featuresOf(*outline));
    g.AddRoutes(0, 2400000, false, 0);
    auto slot = brushLayer(260);
    addLine(*slot, mm(10, 20), mm(30, 20), 9);
    g.SelectIntoHighlight(featuresOf(*slot));
    g.AddRoutes(2, kMm, false, 0);
  }
  TMainGraphic g;
};

// The outer route, a 1.0 mm slot and a 1.0 mm cut-out. The cut-out's tool is drawn 0.1 mm wide
// on the contour, as the outer one is: the list of diameters names the cutter, not the line.
TEST_F(ContourFixture, ContourGerberAndToolDiametersReadBack) {
  QEL_REQUIRE_PEER("gerbv");
  auto cut = brushLayer(260);
  addRect(*cut, 40, 10, 50, 20, 31);
  g.SelectIntoHighlight(featuresOf(*cut));
  g.AddRoutes(1, kMm, false, 0);
  auto* cutter = dynamic_cast<const TQelShDrillTool*>(routesOf(g).back()->Shape());
  ASSERT_NE(cutter, nullptr);
  ASSERT_EQ(cutter->Tag(), 81);
  // With equal widths the list of diameters would look the same whichever of the two was written,
  // and the test would prove nothing.
  ASSERT_NE(cutter->Width(), cutter->OrigWidth());
  QBuffer gbr, dims;
  gbr.open(QIODevice::WriteOnly);
  dims.open(QIODevice::WriteOnly);
  QString msg;
  ASSERT_TRUE(g.ExportContourAsGerber(256, gbr, dims, msg));
  EXPECT_EQ(msg, QString());
  // One line per tool, in the order the routes were added. Tool 81 must read 1.0; its drawn width
  // would give 0.1.
  EXPECT_EQ(dims.data(), QByteArray("90=2.4\r\n71=1.0\r\n81=1.0\r\n"));
  // The D-codes equal the tags in the list, which is what ties a diameter to its lines in the
  // Gerber.
  EXPECT_TRUE(gbr.data().contains("D90*"));
  EXPECT_TRUE(gbr.data().contains("D71*"));
  EXPECT_TRUE(gbr.data().contains("D81*"));
  {
    // gerbv draws the slot 1.0 mm wide and the cut-out's edge as a thin line.
    QTemporaryDir dir;
    const QString path = writeTemp(dir, QStringLiteral("contour.gbr"), gbr.data());
    QString errors;
    const TQelBox window(mm(-5, -5), mm(65, 45));
    const QImage img = render(path, window, &errors);
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(errors.toStdString(), "");
    const auto dark = [&](double x, double y) {
      const int px = int((x + 5) / 25.4 * kDpi), py = int((45 - y) / 25.4 * kDpi);
      return img.pixelColor(px, py).lightness() < 128;
    };
    // The slot runs along y = 20 and reaches 0.5 mm to each side, so 20.35 is inside and 20.8
    // outside.
    EXPECT_TRUE(dark(20, 20.35));   // inside the 1.0 mm slot
    EXPECT_FALSE(dark(20, 20.8));   // beyond it
    // The edge is only 0.1 mm wide, 0.05 mm to each side of y = 10, so a single pixel could just
    // miss it; three heights are tried.
    EXPECT_TRUE(dark(45, 10) || dark(45, 10.1) || dark(45, 9.9));  // the cut-out's edge
    EXPECT_FALSE(dark(45, 10.45));  // a 1.0 mm line would cover this
  }
  // Read back by our reader and imported again: the same routes with the same tools.
  gbr.close();
  // Reopening the buffer keeps its data and puts the position back to the start, so the reader
  // sees the whole file.
  gbr.open(QIODevice::ReadOnly);
  QString report;
  std::unique_ptr<TQelLayerItem> back = TQelInParser::Parse(gbr, QStringLiteral("contour.gbr"), 256, report);
  ASSERT_TRUE(back);
  TMainGraphic h;
  h.SetDefaultRout(2400000);
  h.Clear();
  std::vector<std::pair<int, int32_t>> forced;
  // Called for each tool while the layer is imported, with the tool's brush as sender. The handler
  // turns the tag back into the kind the fixture used: 90 into 0, 81 into 1 and 71 into 2.
  h.OnForceContour = [&](void* sender) {
    auto* brush = static_cast<TQelShBasic*>(sender);
    forced.emplace_back(brush->Tag(), brush->Width());
    const int tag = brush->Tag();
    h.AddRoutes(tag >= 90 ? 0 : tag >= 80 ? 1 : tag == 95 ? 3 : 2, brush->Width(), tag < 70, 0);
  };
  h.AddRouteLayer(back.get(), QString::fromLatin1(dims.data()));
  // The tools come in rising order of tag, unlike in the list. Tool 81 arriving with 1.0 mm shows
  // that the list was applied, since the Gerber itself draws it 0.1 mm wide.
  EXPECT_EQ(forced, (std::vector<std::pair<int, int32_t>>{{71, kMm}, {81, kMm}, {90, 2400000}}));
  ASSERT_EQ(routesOf(h).size(), 3u);
  EXPECT_EQ(h.BoardSize(), g.BoardSize());
  EXPECT_EQ(h.RoutLength(), g.RoutLength());
}

TEST_F(ContourFixture, DepthRoutesMoveToTheDepthLayers) {
  auto cut = brushLayer(260);
  addRect(*cut, 40, 10, 50, 20, 31);
  g.SelectIntoHighlight(featuresOf(*cut));
  g.AddRoutes(1, kMm, false, -500000);
  EXPECT_EQ(routesOf(g).back()->Name(), QStringLiteral("Inner=-500000"));
  QBuffer gbr, dims;
  gbr.open(QIODevice::WriteOnly);
  dims.open(QIODevice::WriteOnly);
  QString msg;
  ASSERT_TRUE(g.ExportContourAsGerber(256, gbr, dims, msg));
  // The message lists the ID of the layer that received the depth route.
  EXPECT_EQ(msg, QStringLiteral("280\r\n"));
  EXPECT_TRUE(g.MessageToCAM().contains(QStringLiteral("Depth routing 0.5 mm from bottom side\r\n")));
  TQelLayerItem* depth = g.Board()->Step()->Layers().GetFirstItemWithLayerID(280);
  ASSERT_NE(depth, nullptr);
  ASSERT_EQ(depth->FeatureCount(), 1);
  const TQelFeature* region = depth->LastSet()->Features().GetItem(0);
  // The four edges of the cut-out arrive as one polygon. Its attribute gives depth and cutter in
  // millimetres, the depth without its sign.
  EXPECT_NE(dynamic_cast<const TQelFePolygonItem*>(region), nullptr);
  EXPECT_EQ(region->Attr(), QStringLiteral("TA|Tarnis.Depth=0.5\r\nTA|Tarnis.ToolDiameter=1.0"));
  EXPECT_EQ(routesOf(g).size(), 2u);  // moved off the contour layer
  // A second export finds no depth routes left.
  QBuffer again, dims2;
  again.open(QIODevice::WriteOnly);
  dims2.open(QIODevice::WriteOnly);
  ASSERT_TRUE(g.ExportContourAsGerber(256, again, dims2, msg));
  // msg still held the 280 of the first export, so the call has to clear it.
  EXPECT_EQ(msg, QString());
}

// A contour the Gerber writer refuses (here for an elliptical mark) is told with the writer's
// reason, and neither the contour nor the list of diameters is written.
TEST_F(ContourFixture, ContourTheWriterRefusesIsToldAndNothingWritten) {
  TQelLayerItem& symbols = *g.LaySymbol();
  symbols.AddShape(std::make_unique<TQelShRect>(2 * kMm, kMm, ShEllipse, 0.0f));
  symbols.LastShape()->SetTag(45);
  // The pad refers to the layer's last shape, so the shape must be added first. It lies on the
  // symbol layer, which shows that the contour export writes that layer too.
  symbols.AddFeature(std::make_unique<TQelFePadItem>(mm(5, 5), symbols.LastShape()));
  QBuffer gbr, dims;
  gbr.open(QIODevice::WriteOnly);
  dims.open(QIODevice::WriteOnly);
  QString msg;
  ScriptedMessages messages;
  EXPECT_FALSE(g.ExportContourAsGerber(256, gbr, dims, msg));
  EXPECT_TRUE(gbr.data().isEmpty());
  EXPECT_TRUE(dims.data().isEmpty());
  ASSERT_EQ(messages.texts().size(), 1);
  const QString told = messages.texts().first();
  // Start and end are checked apart, which leaves the text between them free.
  EXPECT_TRUE(told.startsWith(QStringLiteral("Unable to create Gerber contour file: ")))
      << told.toStdString();
  EXPECT_TRUE(told.endsWith(QStringLiteral("Elliptical shape may not be exported to Gerber format")))
      << told.toStdString();
}

TEST(GraphicExport, EmptyContourWritesNothingAndMissingLayersSaySo) {
  TMainGraphic g;
  QBuffer gbr, dims;
  gbr.open(QIODevice::WriteOnly);
  dims.open(QIODevice::WriteOnly);
  QString msg;
  EXPECT_FALSE(g.ExportContourAsGerber(256, gbr, dims, msg));
  EXPECT_TRUE(gbr.data().isEmpty());
  EXPECT_TRUE(dims.data().isEmpty());
  // The collector starts only here, so the list below covers the two calls that follow and not the
  // empty contour above.
  ScriptedMessages messages;
  bool pos = false;
  EXPECT_FALSE(g.ExportGerber(1281, gbr, pos, false));
  // The same failure is worded by what was asked for: a layer is told by its name, a file by its
  // number.
  EXPECT_FALSE(g.ExportGerber(12, gbr, pos, true));
  EXPECT_EQ(messages.texts(), QStringList({QStringLiteral("Data for layer Copper bottom not found."),
                                           QStringLiteral("Data for file 12 not found.")}));
}

}  // namespace
