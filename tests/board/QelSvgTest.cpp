/*
 * Pins down the SVG text that board features and aperture shapes produce, then checks the picture
 * this text gives. The text tests build a feature over a shape owned by Shapes, write it into a
 * byte array, split that into lines and compare them with literal elements. With
 * QEL_SVG_RENDER_TESTS defined, the same helpers also feed one large drawing: document wraps the
 * elements in a view box with Y turned upwards, rsvg-convert draws it, and probes given in board
 * millimetres look for dark or light pixels. A shape has to outlive the features that refer to it.
 */
#include "board/QelSvg.h"

#include "board/QelFeItems.h"
#include "board/SvgTextLines.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QStringList>
#ifdef QEL_SVG_RENDER_TESTS
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#endif

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Board coordinates are 32-bit integers with a million units to the millimetre, so they reach
// about 2147 mm either side of zero; the overflow test works at those ends.
constexpr int32_t mm = 1000000;

// Apertures outlive the features that point at them, as in a layer's shape table.
class Shapes {
public:
  // Returns the concrete type, so a caller can go on filling the shape, as with AddShape on a user
  // shape. The pointer survives later additions because the vector moves its unique_ptrs, not the
  // shapes on the heap.
  template <class S, class... Args>
  S* add(Args&&... args) {
    auto shape = std::make_unique<S>(std::forward<Args>(args)...);
    // Taken before the move below, which leaves the local pointer null.
    S* raw = shape.get();
    fShapes.push_back(std::move(shape));
    return raw;
  }
  // Takes over a shape that was built elsewhere, such as a clone or a regular polygon, and hands
  // back a base pointer for pad.
  TQelShape* keep(std::unique_ptr<TQelShape> shape) {
    fShapes.push_back(std::move(shape));
    return fShapes.back().get();
  }

private:
  std::vector<std::unique_ptr<TQelShape>> fShapes;
};

// The lines the feature writes (a path is one element of several lines).
QStringList svgOf(const TQelFeature& feature) {
  QByteArray svg;
  // The writer appends to the array, so starting from an empty one leaves exactly this feature's
  // text.
  feature.WriteToSvg(svg);
  return svgTextLines(svg);
}

// The pad gets a plain pointer and the caller keeps the shape alive, either in Shapes or as a
// local that is declared before the pad.
std::unique_ptr<TQelFePadItem> pad(TQelPoint at, TQelShape* shape) {
  return std::make_unique<TQelFePadItem>(at, shape);
}

// A region from a start point and steps given as (end, centre, kind).
struct Step {
  // Left implicit so that a bare end point in a braced list becomes a line step; kind then keeps
  // its default and centre goes unread.
  Step(TQelPoint e) : end(e) {}
  Step(TQelPoint e, TQelPoint c, TQelPolyStepType k) : end(e), centre(c), kind(k) {}
  TQelPoint end;
  TQelPoint centre;
  TQelPolyStepType kind = psLine;
};
// Adds no closing step of its own: a caller that wants a closed contour repeats the start point as
// its last step.
std::unique_ptr<TQelPolygon> contour(TQelPoint start, std::initializer_list<Step> steps) {
  auto polygon = std::make_unique<TQelPolygon>(start);
  for (const Step& s : steps) {
    if (s.kind == psLine)
      polygon->Segments().AddLine(s.end);
    else
      polygon->Segments().AddArc(s.end, s.centre, s.kind);
  }
  return polygon;
}
// Ownership runs inwards: the contours move into the polygon, and the polygon moves into the
// feature.
std::unique_ptr<TQelFePolygonItem> region(std::unique_ptr<TQelPolygon> outer,
                                          std::unique_ptr<TQelPolygon> cutOut = nullptr) {
  auto adv = std::make_unique<TQelPolygonAdv>(std::move(outer));
  // The null default stands for a region without cut-outs, and a null contour must not reach the
  // list.
  if (cutOut) adv->CutOuts().Add(std::move(cutOut));
  return std::make_unique<TQelFePolygonItem>(std::move(adv));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The text of each element

TEST(QelSvgText, LengthsAreMillimetresWithOneToThreeDecimals) {
  // 1234567 units are 1.234567 mm, and the third decimal rounds up to 1.235.
  EXPECT_EQ(svgLength(1234567), "1.235");
  // Trailing zeros are dropped, so 2.500 becomes 2.5.
  EXPECT_EQ(svgLength(2500000), "2.5");
  // The first decimal stays even when it is zero, hence 0.0 and not 0.
  EXPECT_EQ(svgLength(0), "0.0");
  EXPECT_EQ(svgLength(-1500), "-0.002");  // halves away from zero
  // Fractions of a unit are accepted, as when a size is halved: 0.7500005 rounds to 0.750 and
  // loses its last zero.
  EXPECT_EQ(svgLength(750000.5), "0.75");
}

TEST(QelSvgText, EveryFeatureKindWritesItsElement) {
  // Declared before the table because the lambdas in it capture the shape pointers by reference
  // and run further down.
  Shapes shapes;
  auto* roundBrush = shapes.add<TQelShBrush>(200000, ShRound, 0.0f);
  auto* squareBrush = shapes.add<TQelShBrush>(200000, ShSquare, 0.0f);
  auto* thinBrush = shapes.add<TQelShBrush>(100000, ShRound, 0.0f);
  auto* drill = shapes.add<TQelShDrillTool>(mm, true);

  struct Case {
    const char* name;
    // A factory rather than a finished feature: a vector copies its elements out of a braced list,
    // and a struct holding a unique_ptr could not be copied.
    std::function<std::unique_ptr<TQelFeature>()> make;
    QStringList expected;
  };
  const std::vector<Case> cases = {
      {"line, round brush",
       [&] {
         // The brush size of 200000 units turns into the stroke width 0.2, and the line runs from
         // its start to its end in millimetres.
         return std::make_unique<TQelFeLine>(TQelPoint{0, 0}, TQelPoint{mm, 2 * mm}, roundBrush);
       },
       {R"(<path d="M 0.0 0.0 L 1.0 2.0" stroke-width="0.2" fill="none" stroke-linecap="round" />)"}},
      {"line, square brush: no round caps",
       [&] {
         // The stroke-linecap attribute is left out altogether, and SVG then falls back to its
         // flat butt caps.
         return std::make_unique<TQelFeLine>(TQelPoint{0, 0}, TQelPoint{mm, 2 * mm}, squareBrush);
       },
       {R"(<path d="M 0.0 0.0 L 1.0 2.0" stroke-width="0.2" fill="none" />)"}},
      {"counter-clockwise quarter arc",
       [&] {
         // The last two flags before the end point are large-arc and sweep. From 0 to 90 degrees
         // counter-clockwise is a quarter, so large-arc is 0; sweep is 1, the direction of growing
         // angles, which the upturned Y axis of the picture shows as counter-clockwise.
         return std::make_unique<TQelFeArc>(TQelPoint{mm, 0}, TQelPoint{0, mm}, TQelPoint{0, 0},
                                            false, thinBrush);
       },
       {R"(<path d="M 1.0 0.0 A 1.0 1.0 0 0 1 0.0 1.0" stroke-width="0.1" fill="none" stroke-linecap="round" />)"}},
      {"clockwise arc over three quarters takes the long way",
       [&] {
         // The end points are those of the quarter above, but clockwise from 0 to 90 degrees
         // covers 270 degrees, so large-arc becomes 1 and sweep 0.
         return std::make_unique<TQelFeArc>(TQelPoint{mm, 0}, TQelPoint{0, mm}, TQelPoint{0, 0},
                                            true, thinBrush);
       },
       {R"(<path d="M 1.0 0.0 A 1.0 1.0 0 1 0 0.0 1.0" stroke-width="0.1" fill="none" stroke-linecap="round" />)"}},
      {"full circle goes through its far side",
       [&] {
         // SVG draws nothing for an arc whose ends coincide, so the circle is written as two half
         // circles by way of (-1, 0), the point opposite the start.
         return std::make_unique<TQelFeArc>(TQelPoint{mm, 0}, TQelPoint{mm, 0}, TQelPoint{0, 0},
                                            false, thinBrush);
       },
       {R"(<path d="M 1.0 0.0 A 1.0 1.0 0 0 1 -1.0 0.0 A 1.0 1.0 0 0 1 1.0 0.0" stroke-width="0.1" fill="none" stroke-linecap="round" />)"}},
      {"hole",
       [&] {
         // The radius is half the 1 mm tool. A hole switches its stroke off by name, because the
         // group around the elements sets a black one.
         return std::make_unique<TQelFeHoleItem>(TQelPoint{2500000, -1234567}, drill, true);
       },
       {R"(<circle cx="2.5" cy="-1.235" r="0.5" stroke="none" stroke-width="0" />)"}},
      {"region with a cut-out: outer contour only",
       [&] {
         // The cut-out has to leave no trace in the text. The path is a single element spread over
         // several lines, one for each step, which is why the expected list is longer than for the
         // other kinds.
         return region(contour({0, 0}, {{{3 * mm, 0}},
                                        {{4 * mm, mm}, {3 * mm, mm}, psCCWArc},
                                        {{4 * mm, 3 * mm}},
                                        {{3 * mm, 4 * mm}, {3 * mm, 3 * mm}, psCWArc},
                                        {{0, 0}}}),
                       contour({mm, mm}, {{{2 * mm, mm}}, {{2 * mm, 2 * mm}}, {{mm, mm}}}));
       },
       {R"(<path stroke-width="0")", R"(      d="M 0.0 0.0)", "         L 3.0 0.0",
        "         A 1.0 1.0 0 0 1 4.0 1.0", "         L 4.0 3.0",
        "         A 1.0 1.0 0 0 0 3.0 4.0", "         L 0.0 0.0", R"(" />)"}},
      {"pad of a tool: a circle named after the shape",
       [&] {
         // The same tool as in the hole case, but drawn as a pad it carries a class attribute and
         // has no stroke="none".
         return pad({0, 0}, drill);
       },
       {R"(<circle class="Tool" cx="0.0" cy="0.0" r="0.5" stroke-width="0" />)"}},
  };
  for (const Case& c : cases) {
    // Adds the case's name to a failure message, since all cases fail on the same line.
    SCOPED_TRACE(c.name);
    // The feature is a temporary that lives until the end of the statement, long enough for svgOf
    // to write it.
    EXPECT_EQ(svgOf(*c.make()), c.expected);
  }
}

TEST(QelSvgText, PadsWriteOneElementPerAperture) {
  Shapes shapes;
  // Kept in its concrete type until the contour is complete, because AddSegmentToOuter is called
  // on that type and keep returns the base type.
  auto polygonShape = std::make_unique<TQelShPolygonShape>(TQelPoint{0, 0});
  polygonShape->AddSegmentToOuter(TQelPoint{mm, 0});
  polygonShape->AddSegmentToOuter(TQelPoint{mm, mm});
  // A half circle of radius 0.5 from (1, 1) to (0, 1) about (0.5, 1). Clockwise it runs through
  // (0.5, 0.5), so it bites into the square instead of bulging out of it.
  polygonShape->AddSegmentToOuter(
      std::make_unique<TQelPolyStepItem>(TQelPoint{0, mm}, TQelPoint{mm / 2, mm}, psCWArc));
  TQelShape* polygon = shapes.keep(std::move(polygonShape));

  struct Case {
    const char* name;
    // Points into shapes, or to the polygon kept there, so the table can be copied without owning
    // anything.
    TQelShape* shape;
    TQelPoint at;
    QStringList expected;
  };
  // Shapes are written unturned around the pad's position, and a transform then turns them about
  // that position: the 1 mm square at (1, 0) starts at x = 0.5 and rotates about (1, 0). Half a
  // degree writes no transform, two degrees do. An oval's corner radius is half its shorter side,
  // 1.6 / 2 = 0.8. The donut of 2 mm with a 1 mm hole has its ring from radius 0.5 to 1.0, so a
  // stroke of 0.5 runs at radius 0.75. The polygon's contour starts at (0, 0) and is moved by (2,
  // 3) as a whole.
  const std::vector<Case> cases = {
      {"round",
       shapes.add<TQelShBasic>(mm, ShRound, 0.0f),
       {0, 0},
       {R"(<circle cx="0.0" cy="0.0" r="0.5" stroke-width="0" />)"}},
      {"square turned half a degree: no rotation",
       shapes.add<TQelShBasic>(mm, ShSquare, 0.5f),
       {0, 0},
       {R"(<rect x="-0.5" y="-0.5" rx="0" ry="0" width="1.0" height="1.0" stroke-width="0" />)"}},
      {"square turned two degrees",
       shapes.add<TQelShBasic>(mm, ShSquare, 2.0f),
       {mm, 0},
       {R"x(<rect x="0.5" y="-0.5" rx="0" ry="0" width="1.0" height="1.0" transform="rotate(2.0, 1.0, 0.0)" stroke-width="0" />)x"}},
      {"ellipse",
       shapes.add<TQelShRect>(2 * mm, mm, ShEllipse, 0.0f),
       {0, 0},
       {R"(<ellipse cx="0.0" cy="0.0" rx="1.0" ry="0.5" stroke-width="0" />)"}},
      {"triangle",
       shapes.add<TQelShRect>(2 * mm, mm, ShTriangle, 0.0f),
       {0, 0},
       {R"(<polygon points="-1.0,-0.5 0.0,0.5 1.0,-0.5" stroke-width="0" />)"}},
      {"diamond turned",
       shapes.add<TQelShRect>(2 * mm, mm, ShDiamond, 30.0f),
       {mm, mm},
       {R"x(<polygon points="1.0,0.5 0.0,1.0 1.0,1.5 2.0,1.0" transform="rotate(30.0, 1.0, 1.0)" stroke-width="0" />)x"}},
      {"oval standing up",
       shapes.add<TQelShRect>(3 * mm, 1600000, ShOval, 90.0f),
       {0, 0},
       {R"x(<rect x="-1.5" y="-0.8" rx="0.8" ry="0.8" width="3.0" height="1.6" transform="rotate(90.0, 0.0, 0.0)" stroke-width="0" />)x"}},
      {"rectangle",
       shapes.add<TQelShRect>(2 * mm, mm, ShRect, 0.0f),
       {0, 0},
       {R"(<rect x="-1.0" y="-0.5" rx="0" ry="0" width="2.0" height="1.0" stroke-width="0" />)"}},
      {"rounded rectangle",
       shapes.add<TQelShRounded>(2 * mm, mm, 200000, ShRound, 0.0f, true, true, true, true),
       {0, 0},
       {R"(<rect x="-1.0" y="-0.5" rx="0.2" ry="0.2" width="2.0" height="1.0" stroke-width="0" />)"}},
      {"chamfered rectangle",
       shapes.add<TQelShRounded>(2 * mm, mm, 300000, ShChamfer, 0.0f, true, true, true, true),
       {0, 0},
       {R"(<rect x="-1.0" y="-0.5" rx="0.3" ry="0.3" width="2.0" height="1.0" stroke-width="0" />)"}},
      {"donut: the stroke covers exactly the ring",
       shapes.add<TQelShDonut>(2 * mm, mm, ShRound, 0.0f),
       {0, 0},
       {R"(<circle cx="0.0" cy="0.0" r="0.75" fill="none" stroke-width="0.5" />)"}},
      {"thermal as its outer circle",
       shapes.add<TQelShThermal>(2 * mm, mm, 200000, 4, ShRound, 45.0f),
       {0, 0},
       {R"(<circle cx="0.0" cy="0.0" r="1.0" stroke-width="0" />)"}},
      {"polygon aperture moved to the pad",
       polygon,
       {2 * mm, 3 * mm},
       {R"(<path stroke-width="0")", R"(      d="M 2.0 3.0)", "         L 3.0 3.0",
        "         L 3.0 4.0", "         A 0.5 0.5 0 0 0 2.0 4.0", R"(" />)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The pad exists just for this comparison, while the shape stays in shapes for the whole test.
    EXPECT_EQ(svgOf(*pad(c.at, c.shape)), c.expected);
  }
}

TEST(QelSvgText, UserShapeWritesItsDarkPrimitivesAtTheirOffsets) {
  // Declared ahead of the pad that borrows its address below.
  TQelShUserShape user;
  user.AddShape(std::make_unique<TQelShBasic>(mm, ShRound, 0.0f), 0, 0, true);
  // The last argument is false, so this primitive is not dark. It writes no element, which is why
  // three primitives give two lines.
  user.AddShape(std::make_unique<TQelShBasic>(400000, ShSquare, 0.0f), 0, 0, false);
  // Offset and pad position add up: (2, -1) plus (1, 1) puts the centre at (3, 0), and half of 1
  // by 2 mm taken off gives the corner (2.5, -1).
  user.AddShape(std::make_unique<TQelShRect>(mm, 2 * mm, ShRect, 0.0f), 2 * mm, -mm, true);
  EXPECT_EQ(
      svgOf(*pad({mm, mm}, &user)),
      QStringList(
          {R"(<circle cx="1.0" cy="1.0" r="0.5" stroke-width="0" />)",
           R"(<rect x="2.5" y="-1.0" rx="0" ry="0" width="1.0" height="2.0" stroke-width="0" />)"}));
}

TEST(QelSvgText, CoordinatesBeyondTheIntegerRangeRaise) {
  // With half a width of 2 mm, a centre 1 mm inside the lower limit puts the left edge 1 mm
  // outside it.
  TQelShBasic square(4 * mm, ShSquare, 0.0f);
  TQelShRect triangle(4 * mm, 4 * mm, ShTriangle, 0.0f);
  // The element type is spelled out because the two addresses have different types and the loop
  // could not deduce a common one.
  for (TQelShape* shape : std::initializer_list<TQelShape*>{&square, &triangle}) {
    // Earlier text in the array shows that a failing write restores the length it found, and does
    // not simply clear the array.
    QByteArray svg = "<g>\n";
    EXPECT_THROW(WriteShapeToSvg(svg, *shape, {INT32_MIN + mm, 0}), EIntOverflow);
    EXPECT_EQ(svg, "<g>\n");  // nothing half-written
  }
  // A user shape whose second primitive lies out of range takes its first one out again.
  TQelShUserShape user;
  // This circle fits: its centre lies 1 mm below the upper limit and its radius is 0.5 mm. It is
  // therefore written before the second one fails.
  user.AddShape(std::make_unique<TQelShBasic>(mm, ShRound, 0.0f), 0, 0, true);
  // 2 mm further on the centre is 1 mm past the limit, so the exception comes after text has
  // already been appended.
  user.AddShape(std::make_unique<TQelShBasic>(mm, ShRound, 0.0f), 2 * mm, 0, true);
  QByteArray svg = "<g>\n";
  EXPECT_THROW(pad({INT32_MAX - mm, 0}, &user)->WriteToSvg(svg), EIntOverflow);
  EXPECT_EQ(svg, "<g>\n");
}

TEST(QelSvgText, AttributeValuesAreEscaped) {
  // A bare quote would end the attribute, and a bare < or & would make the XML malformed. The
  // letter outside ASCII stays as it is, since the picture is written as UTF-8.
  EXPECT_EQ(SvgElement("circle")
                .attr("class", R"(a"b<c&)")
                .attr("id", QStringLiteral(u"\u00D8>"))
                .text(),
            QStringLiteral(u"<circle class=\"a&quot;b&lt;c&amp;\" id=\"\u00D8&gt;\" />"));
}

// ---------------------------------------------------------------------------------------------
// The picture, drawn by an independent renderer

#ifdef QEL_SVG_RENDER_TESTS

namespace {

// Makes the image 500 by 450 pixels, so a probe decides over a square of 0.1 mm.
constexpr int kPixelsPerMm = 10;
// Width and height have to agree with the view box and the translation written out in document; if
// they differ, probes look at the wrong pixels.
constexpr double kWidthMm = 50;
constexpr double kHeightMm = 45;

// Wraps elements the way the top view of a step does: view box from 0 0, Y turned upwards, one
// black group at full opacity.
QString document(const QStringList& elements) {
  QStringList lines;
  // The inner scale applies first and the translation second, so board y lands at 45 - y from the
  // top: a point at y = 5 is drawn at 40.
  lines << QStringLiteral(R"(<svg viewBox="0 0 50.0 45.0" xmlns="http://www.w3.org/2000/svg">)")
        << QStringLiteral(R"x(<g transform="translate(0, 45.0)">)x")
        << QStringLiteral(R"x(<g transform="scale(1, -1)">)x")
        << QStringLiteral(R"(<g stroke="black" opacity="100%" fill="black">)")
        << QStringLiteral("<desc>Layer test, Set 0 </desc>");
  lines << elements;
  // Closes the three groups opened above, then the svg element; expectWellFormed would report a
  // missing one.
  lines << QStringLiteral("</g>") << QStringLiteral("</g>") << QStringLiteral("</g>")
        << QStringLiteral("</svg>");
  return lines.join(QLatin1Char('\n'));
}

// One claim about the finished picture. what holds a plain pointer, so it must be given text that
// outlives the probe, such as a literal.
struct Probe {
  const char* what;
  double x;  // millimetres on the board
  double y;
  bool dark;
};

// A point at a distance and direction (degrees) from a centre.
Probe polar(const char* what, double cx, double cy, double r, double deg, bool dark) {
  // The angle counts counter-clockwise from the X axis with Y upwards: 45 degrees at 5 mm from
  // (20, 5) is about (23.54, 8.54).
  const double a = deg * std::numbers::pi / 180;
  return {what, cx + r * std::cos(a), cy + r * std::sin(a), dark};
}

// Each test gets its own fixture and thereby its own temporary folder, so pictures of different
// tests cannot mix.
class QelSvgRender : public testing::Test {
protected:
  void SetUp() override {
    // Gives an empty string when the program is not on the search path.
    fRsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (fRsvg.isEmpty()) QEL_PEER_MISSING("rsvg-convert");
    // The folder may fail to be created, and then neither the input nor the picture would have a
    // place.
    ASSERT_TRUE(fDir.isValid());
  }

  // Goes through files: the SVG is written, the renderer turns it into a PNG, and that is loaded.
  // A second call in the same test overwrites both.
  QImage render(const QString& svg) {
    const QString in = fDir.filePath(QStringLiteral("picture.svg"));
    const QString out = fDir.filePath(QStringLiteral("picture.png"));
    QFile file(in);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg.toUtf8());
    // Closing flushes Qt's buffer; without it the renderer could read a truncated file.
    file.close();
    QProcess rsvg;
    // The size has the same proportions as the view box, so the drawing fills the image at 10
    // pixels per millimetre. The white background matters because an undrawn PNG pixel would
    // otherwise be transparent.
    rsvg.start(fRsvg,
               {QStringLiteral("-w"), QString::number(int(kWidthMm * kPixelsPerMm)),
                QStringLiteral("-h"), QString::number(int(kHeightMm * kPixelsPerMm)),
                QStringLiteral("-b"), QStringLiteral("white"), QStringLiteral("-o"), out, in});
    // -1 waits without a time limit, so a slow machine does not fail the test.
    EXPECT_TRUE(rsvg.waitForFinished(-1));
    EXPECT_EQ(rsvg.exitCode(), 0) << rsvg.readAllStandardError().toStdString();
    // If the picture cannot be loaded the image is null with size 0 by 0, which the size checks in
    // expectPixels catch.
    return QImage(out);
  }

  static void expectPixels(const QImage& image, const std::vector<Probe>& probes) {
    // Stops this helper before a pixel outside a wrongly sized image is read.
    ASSERT_EQ(image.width(), int(kWidthMm * kPixelsPerMm));
    ASSERT_EQ(image.height(), int(kHeightMm * kPixelsPerMm));
    for (const Probe& p : probes) {
      // Example: (8, 5) mm is pixel column 80 and row (45 - 5) * 10 = 400, as image rows count
      // from the top.
      const int px = int(std::floor(p.x * kPixelsPerMm));
      const int py = int(std::floor((kHeightMm - p.y) * kPixelsPerMm));
      const int grey = qGray(image.pixel(px, py));
      // Black is 0 and white 255. The gap between 64 and 192 makes a probe on a blurred edge fail
      // either way, so probes have to keep clear of outlines.
      if (p.dark) {
        EXPECT_LT(grey, 64) << p.what << " at (" << p.x << ", " << p.y << ") mm should be drawn";
      } else {
        EXPECT_GT(grey, 192) << p.what << " at (" << p.x << ", " << p.y << ") mm should be empty";
      }
    }
  }

  // Every line parses as XML and the elements come in the order the features wrote them.
  static void expectWellFormed(const QString& svg, const QStringList& expectedElements) {
    QXmlStreamReader xml(svg);
    QStringList elements;
    // atEnd also turns true after a parse error, so malformed text ends the loop and is reported
    // below.
    while (!xml.atEnd()) {
      if (xml.readNext() == QXmlStreamReader::StartElement) {
        const QString name = xml.name().toString();
        // These names belong to the wrapping written by document, not to a feature.
        if (name != QLatin1String("svg") && name != QLatin1String("g") &&
            name != QLatin1String("desc"))
          elements << name;
      }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    // Joined into one string, so a failure shows the complete order of elements and not just the
    // first difference.
    EXPECT_EQ(elements.join(QLatin1Char(' ')).toStdString(),
              expectedElements.join(QLatin1Char(' ')).toStdString());
  }

  QString fRsvg;
  QTemporaryDir fDir;
};

}  // namespace

TEST_F(QelSvgRender, FeaturesAreDrawnWhereTheirGeometryIs) {
  Shapes shapes;
  // 1 mm wide, which gives the cap of the straight line enough room for a probe on either side of
  // its end.
  auto* wideBrush = shapes.add<TQelShBrush>(mm, ShRound, 0.0f);
  auto* brush = shapes.add<TQelShBrush>(600000, ShRound, 0.0f);
  std::vector<std::unique_ptr<TQelFeature>> features;
  // Each block below adds features together with the probes around them, placed far enough apart
  // that no neighbour darkens a probe meant to be empty.
  std::vector<Probe> probes;
  // The conversion cuts off fractions of a unit, so board positions are best given in values such
  // as 27.5 that come out whole.
  const auto at = [](double x, double y) { return TQelPoint{int32_t(x * mm), int32_t(y * mm)}; };

  // Row 1: strokes.
  features.push_back(std::make_unique<TQelFeLine>(at(3, 5), at(13, 5), wideBrush));
  // The stroke covers y from 4.5 to 5.5, and its round cap reaches from x = 13 to 13.5: 13.3 is
  // dark, 13.7 and y = 6 are not.
  probes.insert(probes.end(), {{"line middle", 8, 5, true},
                               {"line beside", 8, 6, false},
                               {"line round cap", 13.3, 5, true},
                               {"line beyond its cap", 13.7, 5, false}});
  features.push_back(std::make_unique<TQelFeArc>(at(25, 5), at(20, 10), at(20, 5), false, brush));
  // The arc runs from 0 to 90 degrees. The probe at 225 degrees would turn dark if the large-arc
  // flag were set, and the centre if the path were filled.
  probes.insert(probes.end(), {polar("ccw arc on its way", 20, 5, 5, 45, true),
                               polar("ccw arc, the other way round", 20, 5, 5, 225, false),
                               {"ccw arc centre", 20, 5, false}});
  features.push_back(std::make_unique<TQelFeArc>(at(37, 5), at(33, 9), at(33, 5), true, brush));
  // Clockwise from 0 to 90 degrees passes 270 and 225 degrees but not 45, the opposite of what a
  // wrong sweep flag would draw.
  probes.insert(probes.end(),
                {polar("cw arc over three quarters", 33, 5, 4, 225, true),
                 polar("cw arc at its bottom", 33, 5, 4, 270, true),
                 polar("cw arc, the short way it does not take", 33, 5, 4, 45, false)});
  features.push_back(std::make_unique<TQelFeArc>(at(47, 5), at(47, 5), at(44, 5), false, brush));
  // The circle starts at 0 degrees, so 90 and 270 degrees lie on its two halves and 180 degrees is
  // where they meet.
  probes.insert(probes.end(), {polar("full circle left", 44, 5, 3, 180, true),
                               polar("full circle top", 44, 5, 3, 90, true),
                               polar("full circle bottom", 44, 5, 3, 270, true),
                               {"full circle centre", 44, 5, false}});

  // Row 2: hole, region, turned and mirrored rectangles, triangle.
  features.push_back(
      std::make_unique<TQelFeHoleItem>(at(5, 15), shapes.add<TQelShDrillTool>(2 * mm, true), true));
  probes.insert(probes.end(), {{"hole centre", 5, 15, true},
                               {"hole edge", 5.8, 15, true},
                               {"beside hole", 6.3, 15, false}});
  features.push_back(region(contour(at(10, 12), {{at(15, 12)},
                                                 {at(16, 13), at(15, 13), psCCWArc},
                                                 {at(16, 18)},
                                                 {at(10, 18)},
                                                 {at(10, 12)}})));
  // The corner arc has radius 1 about (15, 13). (15.5, 12.5) is 0.71 mm from that centre and
  // inside; (15.9, 12.1) is 1.27 mm away and outside, though within the unrounded rectangle.
  probes.insert(probes.end(), {{"region inside", 13, 15, true},
                               {"region inside its rounded corner", 15.5, 12.5, true},
                               {"region corner cut by the arc", 15.9, 12.1, false},
                               {"left of region", 9.6, 15, false}});
  TQelShRect* turned = shapes.add<TQelShRect>(4 * mm, 2 * mm, ShRect, 30.0f);
  features.push_back(pad(at(25, 15), turned));
  // Half the length is 2 mm, so 1.7 mm along 30 degrees is inside. At 150 degrees the point lies
  // 1.7 * sin(120) = 1.47 mm off the long axis, beyond half the width of 1 mm.
  probes.insert(probes.end(), {polar("turned rect along its length", 25, 15, 1.7, 30, true),
                               polar("turned rect across", 25, 15, 1.7, 150, false)});
  // The mirrored copy of the aperture, as a mirrored clone of a board gets it.
  features.push_back(pad(at(35, 15), shapes.keep(turned->Clone(0, true))));
  // Mirroring in X turns 30 degrees into 180 - 30 = 150, so the two probes of the unmirrored pad
  // swap their results.
  probes.insert(probes.end(), {polar("mirrored rect along its length", 35, 15, 1.7, 150, true),
                               polar("mirrored rect across", 35, 15, 1.7, 30, false)});
  features.push_back(pad(at(45, 15), shapes.add<TQelShRect>(4 * mm, 3 * mm, ShTriangle, 0.0f)));
  // The base lies at y = 13.5 and the apex at 16.5. At y = 16 the triangle is 0.33 mm wide to each
  // side, so x = 43.5 is empty even though the bounding box covers it; an apex pointing down would
  // fail here.
  probes.insert(probes.end(), {{"triangle near its base", 45, 14, true},
                               {"triangle near its apex", 45, 16.2, true},
                               {"beside the triangle's apex", 43.5, 16, false}});

  // Row 3: ellipse, oval, donut, diamond, rounded rectangle, user shape.
  features.push_back(pad(at(5, 27), shapes.add<TQelShRect>(4 * mm, 2 * mm, ShEllipse, 0.0f)));
  // With half axes 2 and 1, the last point gives 0.75² + 0.8² = 1.2, just outside the ellipse but
  // inside its box.
  probes.insert(probes.end(), {{"ellipse along", 6.8, 27, true},
                               {"ellipse up", 5, 27.8, true},
                               {"outside the ellipse", 6.5, 27.8, false}});
  features.push_back(pad(at(12, 27), shapes.add<TQelShRect>(4 * mm, 1600000, ShOval, 90.0f)));
  // Turned by 90 degrees the 4 mm length stands upright, up to y = 29, and the width leaves 0.8 mm
  // to each side.
  probes.insert(probes.end(), {{"standing oval up", 12, 28.6, true},
                               {"beside the standing oval", 13.3, 27, false}});
  features.push_back(pad(at(20, 27), shapes.add<TQelShDonut>(4 * mm, 2 * mm, ShRound, 0.0f)));
  // The ring runs from radius 1 to 2. Probes close to both rims notice a stroke that is too thin
  // or sits at the wrong radius.
  probes.insert(probes.end(), {{"donut hole", 20, 27, false},
                               polar("donut ring near its hole", 20, 27, 1.15, 0, true),
                               polar("donut ring near its rim", 20, 27, 1.85, 90, true),
                               polar("just outside the donut", 20, 27, 2.15, 180, false)});
  features.push_back(pad(at(28, 27), shapes.add<TQelShRect>(4 * mm, 3 * mm, ShDiamond, 0.0f)));
  // Inside means |dx| / 2 + |dy| / 1.5 stays below 1: the first point gives 0.8, the second 0.75 +
  // 0.8 = 1.55.
  probes.insert(probes.end(),
                {{"diamond up", 28, 28.2, true}, {"beside the diamond's side", 29.5, 28.2, false}});
  features.push_back(pad(at(36, 27), shapes.add<TQelShRounded>(4 * mm, 2 * mm, 800000, ShRound,
                                                               0.0f, true, true, true, true)));
  // The corner's circle of 0.8 mm is centred at (37.2, 27.2), and the second point is 1.06 mm away
  // from it, so it is cut off.
  probes.insert(probes.end(),
                {{"rounded rect", 37.8, 27, true}, {"rounded rect's corner", 37.95, 27.95, false}});
  auto* user = shapes.add<TQelShUserShape>();
  user->AddShape(std::make_unique<TQelShBasic>(2 * mm, ShRound, 0.0f), 0, 0, true);
  user->AddShape(std::make_unique<TQelShRect>(mm, mm, ShRect, 0.0f), 2 * mm, 0, true);
  features.push_back(pad(at(45, 27), user));
  // The square is centred at (47, 27), 2 mm right of the pad, which is where its offset puts it.
  probes.insert(probes.end(), {{"user shape circle", 45, 27.8, true},
                               {"user shape square at its offset", 47.3, 27.3, true},
                               {"user shape, nothing there", 45, 29.2, false}});

  // Row 4: polygon aperture, tool pad, turned square, mirrored arc.
  features.push_back(
      pad(at(5, 37), shapes.keep(TQelShPolygonShape::CreateOuterRegularPolygon(2 * mm, 6, 0))));
  // The probe at 1.5 mm has to be dark, so the 2 mm passed to the factory must act as a radius: a
  // hexagon 2 mm wide would not reach that far.
  probes.insert(probes.end(), {{"hexagon centre", 5, 37, true},
                               polar("hexagon inside", 5, 37, 1.5, 60, true),
                               polar("beyond the hexagon", 5, 37, 2.3, 200, false)});
  features.push_back(pad(at(12, 37), shapes.add<TQelShDrillTool>(2 * mm, false)));
  probes.insert(probes.end(),
                {{"tool pad", 12.8, 37, true}, {"beside the tool pad", 13.3, 37, false}});
  features.push_back(pad(at(20, 37), shapes.add<TQelShBasic>(2 * mm, ShSquare, 45.0f)));
  // The turned square is inside where |dx| + |dy| is below 1.41. The second point gives 1.9 and is
  // empty, though an unturned square would cover it.
  probes.insert(probes.end(),
                {{"turned square towards a corner", 21.0, 37, true},
                 {"where the unturned square's corner would be", 20.95, 37.95, false}});
  // Mirrored about X = 27.5 mm, the clockwise quarter about (30, 37) becomes a counter-clockwise
  // one about (25, 37) from (30, 37) to (25, 42).
  auto mirrored = std::make_unique<TQelFeArc>(at(25, 37), at(30, 42), at(30, 37), true, brush);
  // at is used here just to turn 27.5 mm into board units; the mirror line needs X alone.
  mirrored->Mirror(at(27.5, 0).X, true);
  // The start moves to 2 * 27.5 - 25 = 30. Checked before the arc is handed over, since the
  // pointer is null afterwards.
  ASSERT_EQ(mirrored->Location(), at(30, 37));
  features.push_back(std::move(mirrored));
  probes.insert(probes.end(), {polar("mirrored arc", 25, 37, 5, 45, true),
                               polar("mirrored arc's long way round", 25, 37, 5, 225, false)});

  QStringList elements;
  QStringList elementNames;
  for (const auto& f : features) {
    const QStringList lines = svgOf(*f);
    // A feature that writes nothing would otherwise go unnoticed by the comparison of names.
    ASSERT_FALSE(lines.isEmpty());
    elements << lines;
    // Of "<circle cx=..." the part between the bracket and the first blank is kept, so a path of
    // many lines counts as one element.
    for (const QString& line : lines)  // continuation lines of a path begin with a blank or a quote
      if (line.startsWith(QLatin1Char('<')))
        elementNames << line.mid(1).section(QLatin1Char(' '), 0, 0);
  }
  const QString svg = document(elements);
  // Comes before the drawing, so that malformed text is reported with the XML error beside
  // whatever the renderer says.
  expectWellFormed(svg, elementNames);
  expectPixels(render(svg), probes);
}

// The probes can fail: the same picture without its features is white everywhere.
TEST_F(QelSvgRender, AnEmptyGroupLeavesEveryProbeLight) {
  // The three positions are dark in the full drawing, so the darkness there comes from the
  // features and not from the background or the wrapping groups.
  expectPixels(render(document({})), {{"line middle", 8, 5, false},
                                      {"hole centre", 5, 15, false},
                                      {"user shape circle", 45, 27.8, false}});
}

#endif  // QEL_SVG_RENDER_TESTS
