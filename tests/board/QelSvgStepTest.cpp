/*
 * Checks the SVG text written for a board step, and for single layers, against small boards built
 * in memory. The tests fill a Board helper with layers, sets and pads in millimetres, call one of
 * the writers, split its output with svgTextLines and compare lines by their index, so the order
 * of the frame's opening lines is part of what is fixed here. The tests under QEL_SVG_RENDER_TESTS
 * go further: they turn the SVG into a PNG with rsvg-convert and compare pixel colours at known
 * board points. They need that program on the search path.
 */
#include "board/QelSvgStep.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "board/SvgTextLines.h"
#include "geometry/QelBasePolygon.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QStringList>
#include <QXmlStreamReader>
#ifdef QEL_SVG_RENDER_TESTS
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#endif

#include <cmath>
#include <memory>

namespace {

// Board coordinates are whole numbers with 1,000,000 units to the millimetre, so an int32_t
// reaches about 2147 mm.
constexpr int32_t mm = 1000000;

// Rounds instead of truncating, so a product that lands just below a whole number does not lose a
// unit.
TQelPoint at(double x, double y) {
  return {int32_t(std::lround(x * mm)), int32_t(std::lround(y * mm))};
}

// A step built layer by layer; layers are appended as they are, so two may share an ID.
class Board {
public:
  Board() : fStep(nullptr) {}

  // The step takes over the layer, so the returned reference must not be used after the Board is
  // gone.
  TQelLayerItem& layer(int32_t id) {
    return *fStep.FLayers.Add(std::make_unique<TQelLayerItem>(id));
  }
  // Each call adds a set of its own, even for a colour the layer already has; the tests that
  // expect one group per set depend on this.
  static TQelSetItem& set(TQelLayerItem& layer, int32_t color, const QString& name = {}) {
    TQelSetItem& s = *layer.FSets.GetItem(layer.AddSetItem(color));
    s.SetName(name);
    return s;
  }
  // The layer owns the shape and the caller gets a plain pointer to hand to features, so the shape
  // must go into a layer that lives as long as they do.
  static TQelShape* shape(TQelLayerItem& layer, std::unique_ptr<TQelShape> s) {
    return layer.FShapes.GetItem(layer.AddShape(std::move(s)));
  }
  // A rectangle pad, a filled area from (x0, y0) to (x1, y1) mm.
  static void area(
      TQelLayerItem& layer, TQelSetItem& s, double x0, double y0, double x1, double y1) {
    // The shape holds a size and the pad its centre: an area from (42, 20) to (45, 23) becomes a 3
    // x 3 mm rectangle placed at (43.5, 21.5).
    TQelShape* rect = shape(
        layer, std::make_unique<TQelShRect>(int32_t(std::lround((x1 - x0) * mm)),
                                            int32_t(std::lround((y1 - y0) * mm)), ShRect, 0.0f));
    s.AddFeature(std::make_unique<TQelFePadItem>(at((x0 + x1) / 2, (y0 + y1) / 2), rect));
  }
  // The board's extent: a filled contour (drawn) and an outline layer (which alone sets the
  // step's box when present, whatever the other layers hold).
  TQelLayerItem& outline(double w, double h) { return outlineAt(0, 0, w, h); }
  // The outline layer 260 holds a single diagonal from corner to corner, which is enough to span
  // the full width and height. The frames expected below are exactly w by h, with nothing added
  // for the 0.1 mm brush, and layer 260 gets no group in the drawing. The filled contour on layer
  // 256 is what shows up, and that is the layer returned.
  TQelLayerItem& outlineAt(double x0, double y0, double w, double h) {
    TQelLayerItem& boardOutline = layer(260);
    TQelShape* brush = shape(boardOutline, std::make_unique<TQelShBrush>(100000, ShRound, 0.0f));
    set(boardOutline, 0).AddFeature(
        std::make_unique<TQelFeLine>(at(x0, y0), at(x0 + w, y0 + h), brush));
    TQelLayerItem& l = layer(256);
    area(l, set(l, 0), x0, y0, x0 + w, y0 + h);
    return l;
  }

  // WriteStepToSvg picks the top or bottom view itself from the layers present; tests that need a
  // certain view pass fStep to the other writers.
  QStringList svg() {
    QByteArray text;
    WriteStepToSvg(fStep, text);
    return svgTextLines(text);
  }

  // Public so that tests can hand the step straight to those writers.
  TQelStepItem fStep;
};

// The lines of the group that draws one layer: its opening tags, for checks on colours.
QStringList groupTags(const QStringList& lines) {
  // The prefix includes the stroke attribute because the frame opens two groups of its own, which
  // carry a transform instead and must not be counted.
  QStringList tags;
  for (const QString& line : lines)
    if (line.startsWith(QLatin1String("<g stroke="))) tags << line;
  return tags;
}

// Checks XML syntax alone, not whether the elements make sense as SVG. The loop also ends on bad
// input, since atEnd() turns true once the reader has met an error.
bool wellFormed(const QStringList& lines, QString* error = nullptr) {
  QXmlStreamReader xml(lines.join(u'\n'));
  while (!xml.atEnd()) xml.readNext();
  if (error) *error = xml.errorString();
  return !xml.hasError();
}

}  // namespace

TEST(QelSvgStep, TopViewFrame) {
  // German writes a decimal comma, so a writer that formatted numbers with the default locale
  // would give 100,0 here and fail the comparisons.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  Board b;
  b.outline(100, 80);
  b.layer(768);
  const QStringList lines = b.svg();
  // Reset before the first assertion: a failing ASSERT leaves the test at once, and later tests
  // would then run with the German locale.
  QLocale::setDefault(QLocale::c());
  // Guards the fixed indices below, the highest of which is 4.
  ASSERT_GE(lines.size(), 6);
  EXPECT_EQ(lines[0],
            QStringLiteral(R"(<svg viewBox="0 0 100.0 80.0" xmlns="http://www.w3.org/2000/svg">)"));
  // Shift and flip together turn the upward Y axis of the board into the downward one of SVG: y =
  // 80 becomes 80 - 80 = 0, the top of the picture, and y = 0 becomes 80.
  EXPECT_EQ(lines[1], QStringLiteral(R"x(<g transform="translate(0, 80.0)">)x"));
  EXPECT_EQ(lines[2], QStringLiteral(R"x(<g transform="scale(1, -1)">)x"));
  EXPECT_EQ(lines.mid(lines.size() - 3), (QStringList{"</g>", "</g>", "</svg>"}));
  // The mask layer has no sets: it writes nothing, and the contour is drawn as solder mask.
  EXPECT_EQ(groupTags(lines), QStringList{R"(<g stroke="#206A20" opacity="100%" fill="#206A20">)"});
  // The set has no name; the blank before it stays.
  EXPECT_EQ(lines[4],
            QStringLiteral("<desc>Layer %1, Set 0 </desc>").arg(TQelLayerID(256).LayerName()));
  EXPECT_TRUE(wellFormed(lines));
}

// The side layers stay empty, so their presence alone decides. With 768 or 1280 the view is from
// the top; in the cases without either, it is from the bottom, even when there is no side layer at
// all. The contour turns green when the mask layer of the viewed side exists, 768 or 1024, and has
// the laminate colour otherwise.
TEST(QelSvgStep, ViewChosenBySide) {
  // clang-format off
  const struct { const char* name; std::vector<int32_t> layers; bool top; const char* contourColor; } cases[] = {
      {"CopperBottomOnly",  {1281},       false, "#EFE4B0"},
      {"BottomMask",        {1024, 1281}, false, "#206A20"},
      {"TopMaskOnly",       {768},        true,  "#206A20"},
      {"CopperTopOnly",     {1280},       true,  "#EFE4B0"},
      {"NoSideAtAll",       {},           false, "#EFE4B0"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    b.outline(10, 10);
    for (int32_t id : c.layers) b.layer(id);
    const QStringList lines = b.svg();
    // The bottom view also mirrors X: on this 10 mm board x = 0 becomes 10 and x = 10 becomes 0.
    // The shift by the width keeps the mirrored board inside the frame.
    EXPECT_EQ(lines[1], c.top ? QStringLiteral(R"x(<g transform="translate(0, 10.0)">)x")
                              : QStringLiteral(R"x(<g transform="translate(10.0, 10.0)">)x"));
    EXPECT_EQ(lines[2], c.top ? QStringLiteral(R"x(<g transform="scale(1, -1)">)x")
                              : QStringLiteral(R"x(<g transform="scale(-1, -1)">)x"));
    // value(0) gives an empty string if no group was written, so the case fails on the comparison
    // instead of reading past the end.
    EXPECT_EQ(groupTags(lines).value(0),
              QStringLiteral(R"(<g stroke="%1" opacity="100%" fill="%1">)")
                  .arg(QLatin1String(c.contourColor)));
  }
}

// The expected list also shows what is left out: 1281 and 1025 are on the board but get no group,
// as 768 and 1280 make this a top view.
TEST(QelSvgStep, LayersInDrawingOrderWithTheirColours) {
  Board b;
  b.outline(10, 10);
  for (int32_t id : {766, 769, 1280, 768, 1281, 1025}) {  // out of order on purpose
    TQelLayerItem& l = b.layer(id);
    // Each set is named after its layer's ID, so the description in the output tells which layer a
    // group came from.
    Board::area(l, Board::set(l, 0, QString::number(id)), 1, 1, 2, 2);
  }
  QStringList order;
  const QStringList lines = b.svg();
  // Stops one short of the end because the description is read from the line after the group tag.
  // Split at the quotes, the tag has its stroke in piece 1 and its opacity in piece 3. The last
  // word of "... Set 0 768</desc>" cut at "<" gives 768; the unnamed contour set leaves "</desc>",
  // which gives nothing, hence the first entry ending in a slash.
  for (qsizetype i = 0; i + 1 < lines.size(); ++i)
    if (lines[i].startsWith(QLatin1String("<g stroke=")))
      order << lines[i].section(u'"', 1, 1) + QLatin1Char('/') + lines[i].section(u'"', 3, 3) +
                   QLatin1Char('/') + lines[i + 1].section(u' ', -1).section(u'<', 0, 0);
  EXPECT_EQ(order, (QStringList{"#206A20/100%/", "#EFE4B0/100%/768", "#BF7A20/60%/1280",
                                "white/100%/769", "black/100%/766"}));
}

// A clear set hides what lies under it; it must not make the dark sets after it invisible.
TEST(QelSvgStep, ClearSetsDoNotDimLaterDarkSets) {
  // clang-format off
  const struct { const char* name; std::vector<int32_t> colors; int opacity; QStringList opacities; } cases[] = {
      {"DarkClearDark",      {0, QelClearColor, 0},             60,  {"60%", "0%", "60%"}},
      {"TwoClearSets",       {0, QelClearColor, QelClearColor, 0}, 100, {"100%", "0%", "0%", "100%"}},
      {"BlackSetKeepsLevel", {-1, 0},                          40,  {"40%", "40%"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A bare layer is enough, since WriteLayerToSvg writes the layer's groups without a frame.
    TQelLayerItem layer(1280);
    for (int32_t color : c.colors) Board::area(layer, Board::set(layer, color), 0, 0, 1, 1);
    QByteArray linesSvg;
    WriteLayerToSvg(layer, linesSvg, c.opacity, QStringLiteral("#BF7A20"));
    const QStringList lines = svgTextLines(linesSvg);
    QStringList opacities;
    for (const QString& tag : groupTags(lines)) opacities << tag.section(u'"', 3, 3);
    // One entry per set, in order. In the first case, an opacity carried over from the clear set
    // would give 60%, 0%, 0%.
    EXPECT_EQ(opacities, c.opacities);
  }
}

TEST(QelSvgStep, SetColours) {
  TQelLayerItem layer(4096);  // default colour 5F73FC (BBGGRR)
  // A set of colour 0 takes the colour passed to the writer or, when none is passed, the layer's
  // default. A set of colour -1 is black in both cases.
  Board::set(layer, 0);
  Board::set(layer, -1);
  QByteArray ownSvg;
  WriteLayerToSvg(layer, ownSvg, 100, QString());
  const QStringList own = svgTextLines(ownSvg);
  EXPECT_EQ(groupTags(own), (QStringList{R"(<g stroke="#FC735F" opacity="100%" fill="#FC735F">)",
                                         R"(<g stroke="black" opacity="100%" fill="black">)"}));
  QByteArray givenSvg;
  WriteLayerToSvg(layer, givenSvg, 100, QStringLiteral("white"));
  const QStringList given = svgTextLines(givenSvg);
  EXPECT_EQ(groupTags(given).value(1),
            QStringLiteral(R"(<g stroke="black" opacity="100%" fill="black">)"));
  // The red byte is the lowest one, so the bytes swap ends in the text: 0x123456 has red 56, green
  // 34 and blue 12.
  EXPECT_EQ(svgColorText(0x0000FF), QStringLiteral("#FF0000"));
  EXPECT_EQ(svgColorText(0x123456), QStringLiteral("#563412"));
}

// Both layers stay in the step under the same ID; the set names tell which one reached the output.
TEST(QelSvgStep, OnlyTheLastLayerOfAnIdIsDrawn) {
  Board b;
  TQelLayerItem& first = b.layer(768);
  Board::set(first, 0, QStringLiteral("first"));
  TQelLayerItem& second = b.layer(768);
  Board::set(second, 0, QStringLiteral("second"));
  const QString text = b.svg().join(u'\n');
  EXPECT_FALSE(text.contains(QLatin1String("first")));
  EXPECT_TRUE(text.contains(QLatin1String("Set 0 second</desc>")));
}

TEST(QelSvgStep, SlotsOnTheContourLayer) {
  TQelLayerItem contour(256);
  // A tool of 200000 units is 0.2 mm, the stroke width expected in the second half.
  TQelShape* tool = Board::shape(contour, std::make_unique<TQelShDrillTool>(200000, false));
  auto slot = std::make_unique<TQelFeSlotItem>(TQelBox(0, 0, 10 * mm, 10 * mm), tool);
  slot->SetName(QStringLiteral("outer"));
  Board::set(contour, 0).AddFeature(std::move(slot));

  // With a colour given, the slot on the contour layer becomes a path of zero stroke width, with a
  // class made from the slot's name. Without one, it is an ordinary stroke as wide as the tool.
  QByteArray colouredSvg;
  WriteLayerToSvg(contour, colouredSvg, 100, QStringLiteral("#EFE4B0"));
  const QStringList coloured = svgTextLines(colouredSvg);
  ASSERT_GE(coloured.size(), 3);
  // The path's head, after the group and its description.
  EXPECT_EQ(coloured[2],
            QStringLiteral(R"(<path class="QELSlot_outer" stroke-width="0")"));
  QByteArray ownSvg;
  WriteLayerToSvg(contour, ownSvg, 100, QString());
  const QStringList own = svgTextLines(ownSvg);
  EXPECT_TRUE(own[2].startsWith(QLatin1String("<path stroke-width=\"0.2\"")))
      << own[2].toStdString();
}

TEST(QelSvgStep, NamesFromFilesCannotBreakTheDocument) {
  Board b;
  b.outline(10, 10);
  TQelLayerItem& mask = b.layer(768);
  // Written unescaped, this name would close the description early, open an element that is never
  // closed and leave a bare ampersand, so the parser would report an error.
  Board::area(mask, Board::set(mask, 0, QStringLiteral("</desc><script>&")), 1, 1, 2, 2);
  QString error;
  EXPECT_TRUE(wellFormed(b.svg(), &error)) << error.toStdString();
}

TEST(QelSvgStep, SingleLayerFrame) {
  Board b;
  b.outline(20, 5);
  TQelLayerItem& legend = b.layer(769);
  Board::area(legend, Board::set(legend, 0), 1, 1, 2, 2);
  QByteArray linesSvg;
  // Opacity and colour come from the caller here and replace those the layer has in the full view,
  // while the frame still follows the board's outline.
  WriteStepToSvgLayer(b.fStep, linesSvg, 769, 50, QStringLiteral("red"));
  const QStringList lines = svgTextLines(linesSvg);
  EXPECT_EQ(lines[0],
            QStringLiteral(R"(<svg viewBox="0 0 20.0 5.0" xmlns="http://www.w3.org/2000/svg">)"));
  EXPECT_EQ(lines[1], QStringLiteral(R"x(<g transform="translate(0, 5.0)">)x"));
  EXPECT_EQ(groupTags(lines), QStringList{R"(<g stroke="red" opacity="50%" fill="red">)"});
  QByteArray missingSvg;
  // A layer the step lacks is no error: three opening lines and three closing ones remain.
  WriteStepToSvgLayer(b.fStep, missingSvg, 1281, 50, QStringLiteral("red"));
  const QStringList missing = svgTextLines(missingSvg);
  EXPECT_EQ(missing.size(), 6);  // the frame alone
}

#ifdef QEL_SVG_RENDER_TESTS

namespace {

// One pixel covers 0.1 mm, so a sample taken 0.5 mm inside an edge is 5 pixels clear of it.
constexpr int kPixelsPerMm = 10;

class QelSvgStepRender : public testing::Test {
protected:
  void SetUp() override {
    fRsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (fRsvg.isEmpty()) QEL_PEER_MISSING("rsvg-convert");
    // A fatal failure in SetUp keeps the test body from running, so render() never works in a
    // directory that could not be created.
    ASSERT_TRUE(fDir.isValid());
  }

  // Each call overwrites the same two files; the image is already in memory by then, so earlier
  // results stay valid. The checks are EXPECT because ASSERT does not compile in a function that
  // returns a value.
  QImage render(const QStringList& svg, int widthMm, int heightMm) {
    const QString in = fDir.filePath(QStringLiteral("step.svg"));
    const QString out = fDir.filePath(QStringLiteral("step.png"));
    QFile file(in);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg.join(u'\n').toUtf8());
    // Closing flushes the text to disk before the converter opens the file.
    file.close();
    QProcess rsvg;
    // The blue background marks places where nothing was drawn, as no colour used in the boards
    // comes near it.
    rsvg.start(fRsvg,
               {QStringLiteral("-w"), QString::number(widthMm * kPixelsPerMm), QStringLiteral("-h"),
                QString::number(heightMm * kPixelsPerMm), QStringLiteral("-b"),
                QStringLiteral("#0000FF"), QStringLiteral("-o"), out, in});
    // -1 waits without a time limit.
    EXPECT_TRUE(rsvg.waitForFinished(-1));
    EXPECT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    QImage image(out);
    // Also catches a picture that failed to load, since a null image has width 0.
    EXPECT_EQ(image.width(), widthMm * kPixelsPerMm);
    return image;
  }

  // The colour at a point of the board, in millimetres with Y upwards.
  static QRgb colourAt(const QImage& image, double x, double y) {
    // Image rows count from the top: at 200 pixels high, y = 5 reads row 200 - 1 - 50 = 149. Both
    // coordinates must stay below the picture's size in millimetres, as y = 20 would give row -1.
    return image.pixel(int(x * kPixelsPerMm), image.height() - 1 - int(y * kPixelsPerMm));
  }

  QString fRsvg;
  QTemporaryDir fDir;
};

// Within a few steps of the expected colour, after alpha blending over the blue background.
::testing::AssertionResult near(QRgb actual, QRgb expected, const char* what) {
  // Compares the three colour channels and ignores alpha.
  if (std::abs(qRed(actual) - qRed(expected)) <= 8 &&
      std::abs(qGreen(actual) - qGreen(expected)) <= 8 &&
      std::abs(qBlue(actual) - qBlue(expected)) <= 8)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << ": got " << QColor(actual).name().toStdString()
                                       << ", expected " << QColor(expected).name().toStdString();
}

// Laminate #EFE4B0 with 60 % copper #BF7A20 over it.
QRgb copperOnLaminate() {
  // The result is (210, 164, 90). Bare laminate is (239, 228, 176), at least 29 away in each
  // channel, so the tolerance of 8 cannot confuse the two.
  const auto mix = [](int under, int over) { return int(std::lround(under * 0.4 + over * 0.6)); };
  return qRgb(mix(0xEF, 0xBF), mix(0xE4, 0x7A), mix(0xB0, 0x20));
}

}  // namespace

// A 40 x 20 mm board with copper in its lower left quarter and a hole at (30, 15): the picture
// must show each where the board has it, the right way up, and the bottom view mirrored.
TEST_F(QelSvgStepRender, BoardsRenderWhereTheirFeaturesAre) {
  Board b;
  b.outline(40, 20);
  TQelLayerItem& top = b.layer(1280);
  Board::area(top, Board::set(top, 0), 0, 0, 20, 10);
  TQelLayerItem& bottom = b.layer(1281);
  Board::area(bottom, Board::set(bottom, 0), 0, 0, 20, 10);
  TQelLayerItem& drill = b.layer(766);
  drill.AddSetItem(0);
  // Index 0 is the set added just above, the first on this layer.
  drill.FSets.GetItem(0)->AddFeature(std::make_unique<TQelFeHoleItem>(
      at(30, 15), Board::shape(drill, std::make_unique<TQelShDrillTool>(4 * mm, true)), true));

  QByteArray topViewSvg;
  WriteStepToSvgTop(b.fStep, topViewSvg);
  const QStringList topView = svgTextLines(topViewSvg);
  const QImage topImage = render(topView, 40, 20);
  // With no mask layer on the board, the contour is laminate coloured and the copper blends over
  // it.
  EXPECT_TRUE(near(colourAt(topImage, 5, 5), copperOnLaminate(), "copper, lower left"));
  EXPECT_TRUE(
      near(colourAt(topImage, 30, 5), qRgb(0xEF, 0xE4, 0xB0), "bare laminate, lower right"));
  EXPECT_TRUE(near(colourAt(topImage, 5, 15), qRgb(0xEF, 0xE4, 0xB0), "bare laminate, upper left"));
  EXPECT_TRUE(near(colourAt(topImage, 30, 15), qRgb(0, 0, 0), "hole"));

  // From below the lower left copper shows lower right, and the hole upper left.
  QByteArray bottomViewSvg;
  WriteStepToSvgBottom(b.fStep, bottomViewSvg);
  const QStringList bottomView = svgTextLines(bottomViewSvg);
  const QImage bottomImage = render(bottomView, 40, 20);
  // Picture x = 35 shows board x = 40 - 35 = 5, inside the copper; likewise the hole at x = 30
  // appears at x = 10.
  EXPECT_TRUE(
      near(colourAt(bottomImage, 35, 5), copperOnLaminate(), "bottom copper, seen lower right"));
  EXPECT_TRUE(
      near(colourAt(bottomImage, 5, 5), qRgb(0xEF, 0xE4, 0xB0), "bare laminate, lower left"));
  EXPECT_TRUE(near(colourAt(bottomImage, 10, 15), qRgb(0, 0, 0), "hole, seen upper left"));

  // The single layer is drawn without the contour, so the blue background shows wherever it has no
  // copper.
  QByteArray singleSvg;
  WriteStepToSvgLayer(b.fStep, singleSvg, 1280, 100, QStringLiteral("red"));
  const QStringList single = svgTextLines(singleSvg);
  const QImage singleImage = render(single, 40, 20);
  EXPECT_TRUE(near(colourAt(singleImage, 5, 5), qRgb(255, 0, 0), "the layer, lower left"));
  EXPECT_TRUE(near(colourAt(singleImage, 5, 15), qRgb(0, 0, 255), "nothing above it"));
}

// A board whose box lies away from the origin, at (5, 3) to (45, 23) mm: every view shows all of
// it, the copper at its far corners included, and nothing beyond it.
TEST_F(QelSvgStepRender, BoardsAwayFromTheOriginAreShownWhole) {
  Board b;
  b.outlineAt(5, 3, 40, 20);
  TQelLayerItem& top = b.layer(1280);
  Board::area(top, Board::set(top, 0), 42, 20, 45, 23);  // upper right corner
  Board::area(top, Board::set(top, 0), 5, 3, 8, 6);      // lower left corner
  TQelLayerItem& bottom = b.layer(1281);
  Board::area(bottom, Board::set(bottom, 0), 42, 20, 45, 23);

  QByteArray topViewSvg;
  WriteStepToSvgTop(b.fStep, topViewSvg);
  const QStringList topView = svgTextLines(topViewSvg);
  // Flipping about the 20 mm height takes the top edge y = 23 to 20 - 23 = -3 and the bottom edge
  // y = 3 to 17, so the frame has to start at -3.
  EXPECT_TRUE(topView[0].startsWith(QLatin1String(R"(<svg viewBox="5 -3 40.0 20.0")")))
      << topView[0].toStdString();
  const QImage topImage = render(topView, 40, 20);
  // Sample points count from the corner of the picture, not from the board's origin: (39.5, 19.5)
  // is the board point (44.5, 22.5), inside the corner pad.
  EXPECT_TRUE(near(colourAt(topImage, 39.5, 19.5), copperOnLaminate(), "copper, upper right"));
  EXPECT_TRUE(near(colourAt(topImage, 0.5, 0.5), copperOnLaminate(), "copper, lower left"));
  EXPECT_TRUE(
      near(colourAt(topImage, 20, 10), qRgb(0xEF, 0xE4, 0xB0), "bare laminate in the middle"));

  // From below, the upper right corner shows upper left.
  QByteArray bottomViewSvg;
  WriteStepToSvgBottom(b.fStep, bottomViewSvg);
  const QStringList bottomView = svgTextLines(bottomViewSvg);
  const QImage bottomImage = render(bottomView, 40, 20);
  EXPECT_TRUE(near(colourAt(bottomImage, 0.5, 19.5), copperOnLaminate(), "bottom copper"));
  // This is the board point (5.5, 3.5), which has copper on the top layer but not on the bottom
  // one, so it also shows that the top copper stays out of this view.
  EXPECT_TRUE(
      near(colourAt(bottomImage, 39.5, 0.5), qRgb(0xEF, 0xE4, 0xB0), "bare laminate, lower right"));

  QByteArray singleSvg;
  WriteStepToSvgLayer(b.fStep, singleSvg, 1280, 100, QStringLiteral("red"));
  const QStringList single = svgTextLines(singleSvg);
  const QImage singleImage = render(single, 40, 20);
  EXPECT_TRUE(near(colourAt(singleImage, 39.5, 19.5), qRgb(255, 0, 0), "the layer, upper right"));
  EXPECT_TRUE(near(colourAt(singleImage, 20, 10), qRgb(0, 0, 255), "nothing in the middle"));
}

// Copper, a clear cut-out in it, then more copper: the last pad must be visible.
TEST_F(QelSvgStepRender, DarkSetAfterAClearSetIsVisible) {
  Board b;
  // There is no outline layer, so the frame has to come from what the layers hold; the first pad
  // spans the 10 x 10 mm that render() is given.
  TQelLayerItem& top = b.layer(1280);
  Board::area(top, Board::set(top, 0), 0, 0, 10, 10);
  Board::area(top, Board::set(top, QelClearColor), 2, 2, 8, 8);
  Board::area(top, Board::set(top, 0), 4, 4, 6, 6);
  QByteArray singleSvg;
  WriteStepToSvgLayer(b.fStep, singleSvg, 1280, 100, QStringLiteral("red"));
  const QStringList single = svgTextLines(singleSvg);
  const QImage image = render(single, 10, 10);
  // (1, 1) lies in the first pad alone, while (5, 5) lies within all three areas.
  EXPECT_TRUE(near(colourAt(image, 1, 1), qRgb(255, 0, 0), "first dark set"));
  EXPECT_TRUE(near(colourAt(image, 5, 5), qRgb(255, 0, 0), "dark set after the clear one"));
}

#endif
