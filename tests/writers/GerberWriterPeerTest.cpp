// What gerbv draws from our files: exit 0, nothing on stderr, and copper where the layer has it.

#include "PeerRequired.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Clock.h"
#include "readers/QelInParser.h"
#include "writers/QelOutParser.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <array>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int32_t kMm = 1000000;
constexpr double kDpi = 400;
constexpr double kPixelsPerMm = kDpi / 25.4;

struct Probe {
  double x;  // mm
  double y;
  bool dark;
  const char* what;
};

// This gerbv knows no X2 attribute command and says so on stderr for each one; with X2 output
// exactly these lines are allowed, with X1 output (attributes as comments) nothing at all.
QString unexpectedStderr(const QString& err, bool x2) {
  static const QRegularExpression kX2Complaint(QStringLiteral(
      R"(^\*\* \(process:\d+\): CRITICAL \*\*: [\d:.]+: Unknown RS-274X extension found %T[FAOD]% at line \d+ in file ".*"$)"));
  QStringList rest;
  for (const QString& l : err.split(QLatin1Char('\n'))) {
    if (l.trimmed().isEmpty()) continue;
    if (x2 && kX2Complaint.match(l).hasMatch()) continue;
    rest << l;
  }
  return rest.join(QLatin1Char('\n'));
}

// Renders the layer through gerbv onto a 1 inch square window with its origin at (0, 0) mm.
QImage render(TQelLayerItem& layer, bool x2, const QString& keepAs = QString()) {
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) return QImage();
  setClockForTesting([] { return QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone(0)); });
  const std::unique_ptr<QBuffer> out = TQelOutParser::ToStream(
      &layer, opfGerber, 4, x2 ? TParserOptions{opoX2} : TParserOptions{}, 10);
  setClockForTesting({});
  if (!out) {
    ADD_FAILURE() << "nothing written";
    return QImage();
  }
  QTemporaryDir dir;
  const QString gbr = dir.filePath(QStringLiteral("layer.gbr"));
  const QString png = dir.filePath(QStringLiteral("layer.png"));
  {
    QFile file(gbr);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out->data());
  }
  QProcess run;
  run.start(gerbv, {"-x", "png", "-o", png, "-B0", "-O0x0", "-D" + QString::number(kDpi), "-W1x1",
                    "-b#FFFFFF", "-f#000000FF", gbr});
  EXPECT_TRUE(run.waitForFinished(-1));
  EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(unexpectedStderr(QString::fromLocal8Bit(run.readAllStandardError()), x2).toStdString(),
            "");
  if (!keepAs.isEmpty()) {
    QFile::remove(keepAs);
    QFile::copy(png, keepAs);
  }
  return QImage(png);
}

bool isDark(const QImage& image, double xMm, double yMm) {
  const int px = int(std::floor(xMm * kPixelsPerMm));
  const int py = image.height() - 1 - int(std::floor(yMm * kPixelsPerMm));
  return qGray(image.pixel(px, py)) < 128;
}

void checkProbes(TQelLayerItem& layer, const std::vector<Probe>& probes, const char* keepName) {
  QEL_REQUIRE_PEER("gerbv");
  for (const bool x2 : {false, true}) {
    SCOPED_TRACE(x2 ? "X2 attributes" : "attributes as comments");
    const QString keep =
        x2 ? QDir::temp().filePath(QString::fromLatin1(keepName) + ".png") : QString();
    const QImage image = render(layer, x2, keep);
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), int(kDpi));
    for (const Probe& p : probes)
      EXPECT_EQ(isDark(image, p.x, p.y), p.dark) << p.what << " at (" << p.x << ", " << p.y << ")";
  }
}

std::unique_ptr<TQelPolygon> rectangle(double x0, double y0, double x1, double y1, bool ccw) {
  const auto pt = [](double x, double y) { return TQelPoint(int32_t(x * kMm), int32_t(y * kMm)); };
  auto p = std::make_unique<TQelPolygon>(pt(x0, y0));
  const std::vector<TQelPoint> corners =
      ccw ? std::vector<TQelPoint>{pt(x1, y0), pt(x1, y1), pt(x0, y1), pt(x0, y0)}
          : std::vector<TQelPoint>{pt(x0, y1), pt(x1, y1), pt(x1, y0), pt(x0, y0)};
  for (const TQelPoint& q : corners) p->AddSegment(std::make_unique<TQelPolyStepItem>(q));
  return p;
}

std::unique_ptr<TQelFePolygonItem> holedRegion(double x0, double y0, double side, double hole) {
  auto adv = std::make_unique<TQelPolygonAdv>(rectangle(x0, y0, x0 + side, y0 + side, true));
  const double h0 = (side - hole) / 2;
  adv->CutOuts().Add(rectangle(x0 + h0, y0 + h0, x0 + h0 + hole, y0 + h0 + hole, false));
  return std::make_unique<TQelFePolygonItem>(std::move(adv));
}

TQelSetItem& addSet(TQelLayerItem& l, int32_t color) {
  return *l.FSets.GetItem(l.AddSetItem(color));
}
TQelShape* addShape(TQelLayerItem& l, std::unique_ptr<TQelShape> s) {
  return l.FShapes.GetItem(l.AddShape(std::move(s)));
}

}  // namespace

// A region's cut-out touches nothing but the region: a pad drawn earlier inside it stays, and a
// clear region adds no copper in its hole.
TEST(GerberWriterPeer, CutOutsTouchNothingElse) {
  TQelLayerItem layer(1280);
  layer.SetName(QStringLiteral("cut-outs"));
  TQelShape* pad = addShape(layer, std::make_unique<TQelShBasic>(2 * kMm, ShRound, 0.0f));
  TQelSetItem& dark = addSet(layer, 0);
  dark.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(5 * kMm, 5 * kMm), pad));
  dark.AddFeature(holedRegion(0, 0, 10, 4));
  // Round holes of either sense: arcs walked backwards keep their circle.
  for (const bool reversed : {false, true}) {
    auto adv = std::make_unique<TQelPolygonAdv>(
        rectangle(reversed ? 12 : 0, 12, reversed ? 22 : 10, 22, true));
    std::unique_ptr<TQelPolygon> circle =
        TQelPolygon::CreateCircle(TQelPoint((reversed ? 17 : 5) * kMm, 17 * kMm), 2 * kMm);
    if (reversed) circle->ReverseDirection();
    adv->CutOuts().Add(std::move(circle));
    dark.AddFeature(std::make_unique<TQelFePolygonItem>(std::move(adv)));
  }
  addSet(layer, QelClearColor).AddFeature(holedRegion(12, 0, 10, 4));
  checkProbes(layer,
              {{5, 17, false, "round hole"},
               {6.8, 17, false, "round hole's edge"},
               {7.3, 17, true, "beside the round hole"},
               {17, 17, false, "reversed round hole"},
               {15.2, 17, false, "reversed round hole's edge"},
               {14.7, 17, true, "beside the reversed round hole"},
               {5, 5, true, "earlier pad inside the cut-out"},
               {3.5, 3.5, false, "cut-out beside the pad"},
               {1, 1, true, "dark region's ring"},
               {11, 5, false, "between the regions"},
               {17, 5, false, "hole of the clear region"},
               {13, 1, false, "clear region's ring"},
               {5, 12, false, "above"}},
              "gerberwriter-cutouts");
}

// Cut-outs that overlap one another open their union: walked one by one, the overlap would wind
// back to copper. A ring of four overlapping cut-outs leaves the island it encloses.
TEST(GerberWriterPeer, OverlappingCutOutsOpenTheirUnion) {
  TQelLayerItem layer(1280);
  layer.SetName(QStringLiteral("overlapping cut-outs"));
  auto adv = std::make_unique<TQelPolygonAdv>(rectangle(0, 0, 24, 24, true));
  adv->CutOuts().Add(rectangle(2, 2, 7, 7, false));
  adv->CutOuts().Add(rectangle(5, 5, 10, 10, true));  // either sense
  for (const auto& [x0, y0, x1, y1] : std::vector<std::array<double, 4>>{
           {12, 12, 22, 14}, {20, 12, 22, 22}, {12, 20, 22, 22}, {12, 12, 14, 22}})
    adv->CutOuts().Add(rectangle(x0, y0, x1, y1, false));
  adv->CutOuts().Add(TQelPolygon::CreateCircle(TQelPoint(4 * kMm, 19 * kMm), 2 * kMm));
  addSet(layer, 0).AddFeature(std::make_unique<TQelFePolygonItem>(std::move(adv)));
  checkProbes(layer,
              {{3, 3, false, "first cut-out"},
               {6, 6, false, "where the two overlap"},
               {9, 9, false, "second cut-out"},
               {3, 9, true, "beside the pair"},
               {13, 13, false, "corner of the ring"},
               {21, 17, false, "side of the ring"},
               {17, 17, true, "island inside the ring"},
               {4, 19, false, "round cut-out on its own"},
               {1, 23, true, "the region"}},
              "gerberwriter-overlapping-cutouts");
}

TEST(GerberWriterPeer, PadsLinesArcsAndTexts) {
  TQelLayerItem layer(1280);
  layer.SetName(QStringLiteral("mixed *%"));  // must not break the comment
  TQelShape* round = addShape(layer, std::make_unique<TQelShBasic>(1500000, ShRound, 0.0f));
  TQelShape* rect = addShape(layer, std::make_unique<TQelShRect>(3 * kMm, 1500000, ShRect, 0.0f));
  TQelShape* brush = addShape(layer, std::make_unique<TQelShBrush>(500000, ShRound, 0.0f));
  auto* font =
      static_cast<TQelShFont*>(addShape(layer, std::make_unique<TQelShFont>(5 * kMm, FSNormal)));
  TQelSetItem& s = addSet(layer, 0);
  s.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(3 * kMm, 3 * kMm), round));
  s.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(8 * kMm, 3 * kMm), rect));
  s.AddFeature(std::make_unique<TQelFeLine>(TQelPoint(2 * kMm, 10 * kMm),
                                            TQelPoint(12 * kMm, 10 * kMm), brush));
  s.AddFeature(std::make_unique<TQelFeArc>(TQelPoint(21 * kMm, 6 * kMm),
                                           TQelPoint(21 * kMm, 6 * kMm),
                                           TQelPoint(18 * kMm, 6 * kMm), false, brush));
  s.AddFeature(std::make_unique<TQelFeTextItem>(TQelPoint(2 * kMm, 14 * kMm), font,
                                                QStringLiteral("HH"), 0.0f, false, false));
  checkProbes(layer,
              {{3, 3, true, "round pad"},
               {3.9, 3, false, "beside the round pad"},
               {9.4, 3.6, true, "rectangle's corner"},
               {8, 3.9, false, "above the rectangle"},
               {7, 10, true, "line"},
               {7, 10.4, false, "beside the line"},
               {15, 6, true, "circle's west"},
               {18, 9, true, "circle's north"},
               {18, 6, false, "circle's centre"},
               {2, 12, false, "below the text"},
               {12, 5, false, "empty"}},
              "gerberwriter-mixed");
  // The text is strokes: some copper in its cells, none beyond them.
  const QImage image = render(layer, false);
  int inText = 0;
  for (double x = 2; x < 8; x += 0.05)
    for (double y = 14; y < 19; y += 0.05) inText += isDark(image, x, y) ? 1 : 0;
  EXPECT_GT(inText, 100);
}

TEST(GerberWriterPeer, ComponentLayer) {
  TQelLayerItem layer(4240);
  ASSERT_TRUE(layer.FLayerID.IsComponent());
  layer.SetName(QStringLiteral("components"));
  auto comp = std::make_unique<TQelFeComponent>(TQelPoint(10 * kMm, 10 * kMm));
  comp->SetDes(QStringLiteral("R1"));
  comp->SetValue(QStringLiteral("10k, 1%"));
  comp->SetHasKey(true);
  comp->SetOutline(QStringLiteral("Body"), rectangle(-3, -2, 3, 2, true));
  for (const int x : {-2, 2}) {
    auto pin = std::make_unique<TQelFePadItem>(TQelPoint(x * kMm, 0), nullptr);
    pin->SetPinNr(QString::number(x < 0 ? 1 : 2));
    comp->Pins().Add(std::move(pin));
  }
  addSet(layer, 0).AddFeature(std::move(comp));
  checkProbes(layer,
              {{10, 10, true, "component's centre"},
               {8, 10, true, "pin 1"},
               {7, 10, true, "body's west edge"},
               {10, 12, true, "body's north edge"},
               {9, 11, false, "inside the body"},
               {14, 10, false, "outside"}},
              "gerberwriter-components");
}

// A plated drill file as gerbv draws it: plated holes round, unplated ones square, also where one
// tool drills both kinds and is split for the file.
TEST(GerberWriterPeer, PlatedDrillLayerShowsUnplatedHolesSquare) {
  TQelLayerItem layer(512);
  ASSERT_TRUE(layer.FLayerID.IsDrillPlt());
  layer.SetName(QStringLiteral("plated drill"));
  TQelShape* mixed = addShape(layer, std::make_unique<TQelShDrillTool>(3 * kMm, true));
  TQelShape* unplated = addShape(layer, std::make_unique<TQelShDrillTool>(3 * kMm, false));
  TQelSetItem& s = addSet(layer, 0);
  s.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(6 * kMm, 6 * kMm), mixed, true));
  s.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(16 * kMm, 6 * kMm), mixed, false));
  s.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(16 * kMm, 16 * kMm), unplated, false));
  checkProbes(layer,
              {{6, 6, true, "plated hole"},
               {7.3, 7.3, false, "beside the plated hole, inside a square's corner"},
               {16, 6, true, "unplated hole of the split tool"},
               {17.3, 7.3, true, "corner of that unplated hole"},
               {16, 16, true, "hole of the unplated tool"},
               {14.7, 14.7, true, "corner of that hole"},
               {17.8, 17.8, false, "beside it"}},
              "gerberwriter-plated-drill");
}

// ---------------------------------------------------------------------------------------------
// Real files: read, write, read again. The second reading gives the same features, apertures and
// bound box, and gerbv draws the rewrite like the original.

namespace {

struct CorpusCase {
  const char* name;
  const char* path;       // below the corpus
  bool ownData = false;   // below tests/data instead
  int dpi = 200;          // finer for thin rings, whose edges would outweigh their area
};

// Draws a file through gerbv onto the window (origin and size in mm) at dpi.
QImage renderFile(const QString& file, TQelBox box, int dpi, QString& err) {
  const auto inch = [](int64_t nm) { return QString::number(double(nm) / 25.4e6, 'f', 4); };
  QTemporaryDir dir;
  const QString png = dir.filePath(QStringLiteral("out.png"));
  QProcess run;
  run.start(QStandardPaths::findExecutable(QStringLiteral("gerbv")),
            {"-x", "png", "-o", png, "-B0", "-D" + QString::number(dpi), "-O" + inch(box.W) + "x" + inch(box.S),
             "-W" + inch(int64_t(box.E) - box.W) + "x" + inch(int64_t(box.N) - box.S), "-b#FFFFFF",
             "-f#000000FF", file});
  run.waitForFinished(-1);
  err = QString::fromLocal8Bit(run.readAllStandardError());
  if (run.exitCode() != 0) err += QStringLiteral("exit code %1").arg(run.exitCode());
  return QImage(png);
}

qsizetype usedApertures(const TQelLayerItem& layer) {
  QSet<const TQelShape*> used;
  for (qsizetype s = 0; s < layer.SetCount(); ++s) {
    const TQelListFeature& f = layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < f.Count(); ++i) {
      if (f.GetItem(i)->Shape()) used.insert(f.GetItem(i)->Shape());
    }
  }
  return used.size();
}

struct Difference {
  int64_t differ = 0;  // pixels dark in one picture only
  int64_t solid = 0;   // of those, the ones whose four neighbours differ too: not an edge's shading
  int64_t dark = 0;    // dark pixels of the first picture
};

Difference compare(const QImage& a, const QImage& b) {
  const auto differs = [&](int x, int y) {
    return (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
  };
  Difference d;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      d.dark += qGray(a.pixel(x, y)) < 128 ? 1 : 0;
      if (!differs(x, y)) continue;
      ++d.differ;
      if (x > 0 && y > 0 && x + 1 < a.width() && y + 1 < a.height() && differs(x - 1, y) &&
          differs(x + 1, y) && differs(x, y - 1) && differs(x, y + 1))
        ++d.solid;
    }
  }
  return d;
}

class GerberWriterCorpus : public testing::TestWithParam<CorpusCase> {};

}  // namespace

TEST_P(GerberWriterCorpus, ReadWriteReadKeepsTheLayer) {
  QEL_REQUIRE_PEER("gerbv");
  const QString original = (GetParam().ownData ? testDataDir() : corpusDir()) +
                           QStringLiteral("/") + QString::fromLatin1(GetParam().path);
  QString report;
  std::unique_ptr<TQelLayerItem> first = TQelInParser::Parse(original, report, 1280);
  ASSERT_TRUE(first) << report.toStdString();
  const qsizetype features = first->FeatureCount();
  const qsizetype shapes = usedApertures(*first);  // apertures no feature uses are not written
  const TQelBox box = first->CalculateBoundingBox(true);
  ASSERT_GT(features, 0);

  const std::unique_ptr<QBuffer> out = TQelOutParser::ToStream(first.get(), opfGerber, 2, {}, 10);
  ASSERT_TRUE(out);
  QString report2;
  std::unique_ptr<TQelLayerItem> second = TQelInParser::Parse(*out, "rewrite.gbr", 1280, report2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->FeatureCount(), features) << report2.toStdString();
  EXPECT_EQ(usedApertures(*second), shapes);
  // Macros hold lengths to 0.1 um, so an outline's corner may move by half of that.
  const TQelBox again = second->CalculateBoundingBox(true);
  for (const auto& [edge, was] : {std::pair{again.W, box.W}, std::pair{again.S, box.S},
                                  std::pair{again.E, box.E}, std::pair{again.N, box.N}})
    EXPECT_LE(std::abs(int64_t(edge) - was), 50) << edge << " was " << was;

  QTemporaryDir dir;
  const QString rewrite = dir.filePath(QStringLiteral("rewrite.gbr"));
  {
    QFile file(rewrite);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out->data());
  }
  TQelBox window = box;
  window.Expand(500000);
  QString errOriginal, errRewrite;
  const QImage a = renderFile(original, window, GetParam().dpi, errOriginal);
  const QImage b = renderFile(rewrite, window, GetParam().dpi, errRewrite);
  EXPECT_EQ(errRewrite.toStdString(), "");
  ASSERT_FALSE(a.isNull()) << errOriginal.toStdString();
  ASSERT_FALSE(b.isNull());
  ASSERT_EQ(a.size(), b.size());
  const Difference d = compare(a, b);
  EXPECT_GT(d.dark, 0);  // the comparison saw copper
  EXPECT_LE(double(d.differ), 0.005 * a.width() * a.height())
      << d.differ << " of " << a.width() * a.height() << " pixels differ";
  // Edges may shade differently; an area drawn in one picture only (a hole filled, a corner
  // turned away) may not. Finer pictures resolve the rounding of curves into a few such pixels:
  // together they may cover no more than one pixel at 200 dpi (a lost hole covers dozens).
  const int64_t perCoarsePixel = int64_t(GetParam().dpi / 200) * (GetParam().dpi / 200);
  EXPECT_LE(d.solid, perCoarsePixel - 1) << d.solid << " pixels differ inside an area";
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(, GerberWriterCorpus, testing::Values(
    CorpusCase{"Circle",              "tracespace-gerbers/pads/circle.gbr"},
    CorpusCase{"CircleWithHole",      "tracespace-gerbers/pads/circle-with-hole.gbr"},
    CorpusCase{"RegionWithArcs",      "tracespace-gerbers/regions/region-with-arcs.gbr"},
    CorpusCase{"RegionWithLines",     "tracespace-gerbers/regions/region-with-lines.gbr"},
    CorpusCase{"RegionWithCutIn",     "tracespace-gerbers/regions/region-with-cut-in-line.gbr"},
    CorpusCase{"RegionWithArcCutIn",  "tracespace-gerbers/regions/region-with-arc-cut-in.gbr"},
    CorpusCase{"StrokesRect",         "tracespace-gerbers/strokes/rect-tool-multi-segment.gbr"},
    CorpusCase{"StrokesCircle",       "tracespace-gerbers/strokes/circle-tool-multi-segment.gbr"},
    CorpusCase{"ArcFullCircle",       "tracespace-gerbers/arc-strokes/full-circle.gbr"},
    CorpusCase{"ArcIIIToI",           "tracespace-gerbers/arc-strokes/multi-quadrant-III-to-I.gbr"},
    CorpusCase{"StepRepeat",          "tracespace-gerbers/step-repeats/one-polarity.gbr"},
    CorpusCase{"HellboardBack",       "gerbv/example/hellboard/hellboard.back.gbr"},
    // Polygon apertures of every vertex count, turned and holed: a turn lost or added shows.
    CorpusCase{"PolygonCounts",       "tracespace-gerbers/pads/polygon.gbr"},
    CorpusCase{"PolygonRotated",      "tracespace-gerbers/pads/polygon-rotated.gbr"},
    CorpusCase{"PolygonWithHole",     "tracespace-gerbers/pads/polygon-with-hole.gbr"},
    CorpusCase{"PolygonsTurned",      "writers/polygon-apertures-turned.gbr", true},
    // Rectangular holes, written as clear primitives inside a macro.
    CorpusCase{"PolygonWithRectHole", "tracespace-gerbers/pads/polygon-with-rect-hole.gbr"},
    CorpusCase{"CircleWithRectHole",  "tracespace-gerbers/pads/circle-with-rect-hole.gbr"},
    CorpusCase{"ObroundWithRectHole", "tracespace-gerbers/pads/obround-with-rect-hole.gbr"},
    CorpusCase{"RectWithRectHole",    "tracespace-gerbers/pads/rectangle-with-rect-hole.gbr"},
    // Moire targets written as circles: ring width and gap are radial, and the ring count stops
    // the rings (the first target) before they run out (the second).
    CorpusCase{"Moire",               "tracespace-gerbers/macro-primitives/moire-primitive.gbr", false, 1000},
    CorpusCase{"MoireRotated",        "tracespace-gerbers/macro-primitives/rotated-moire-primitive.gbr", false, 1000}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on
