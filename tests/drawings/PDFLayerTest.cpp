#include "drawings/PDFLayer.h"

#include "GerbvRender.h"
#include "PdfPeers.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "drawings/PDFUtils.h"
#include "platform/Exception.h"
#include "platform/ScriptedMessages.h"
#include "readers/QelInParser.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

int32_t mm(double v) { return int32_t(std::llround(v * 1e6)); }
TQelPoint mmPt(double x, double y) { return {mm(x), mm(y)}; }

TQelLayerItem* addLayer(TQelStepItem& s, int32_t id) {
  if (TQelLayerItem* l = s.FLayers.GetFirstItemWithLayerID(id)) return l;
  return s.FLayers.GetItem(s.AddLayerItem(std::make_unique<TQelLayerItem>(id), QString::number(id)));
}

template <class S, class... A>
TQelShape* shape(TQelLayerItem* l, A... a) {
  return l->FShapes.Add(std::make_unique<S>(a...));
}

std::unique_ptr<TQelStepItem> plainStep(double w, double h) {
  auto s = std::make_unique<TQelStepItem>(nullptr);
  s->SetName(QStringLiteral("B"));
  s->SetBoundBox({0, 0, mm(w), mm(h)});
  return s;
}

struct DrillTool {
  double dia;
  int n;
  bool plated;
};

// A drill layer of 0.3 mm (40 holes, plated), 0.8 mm (12, plated) and 3.0 mm (4, unplated) unless
// other tools are given.
void addDrills(TQelStepItem& s,
               std::initializer_list<DrillTool> tools = {
                   {3.0, 4, false}, {0.3, 40, true}, {0.8, 12, true}}) {
  TQelLayerItem* d = addLayer(s, 766);
  for (const auto& t : tools) {
    TQelShape* tool = shape<TQelShDrillTool>(d, mm(t.dia), t.plated);
    for (int i = 0; i < t.n; ++i)
      d->AddFeature(std::make_unique<TQelFeHoleItem>(mmPt(5 + (i % 10) * 4, 5 + t.dia * 10 + (i / 10) * 3), tool, t.plated));
  }
}

bool haveImageTools() {
  for (const char* tool : {"gerbv", "pdftoppm"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) return false;
  return true;
}

QString render(const QByteArray& pdf, const QString& base, int dpi) {
  const QString file = pdfpeers::save(pdf, base + QStringLiteral(".pdf"));
  pdfpeers::run(QStringLiteral("pdftoppm"),
                {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), QStringLiteral("-png"),
                 QStringLiteral("-singlefile"), file, base});
  return base + QStringLiteral(".png");
}

// One layer drawn alone on a portrait A4 sheet at full size, rendered; dark() reads the ink at a
// board position in millimetres.
struct DrawnPage {
  QImage image;
  TPointF origin;
  int dpi;
  bool dark(double x, double y) const {
    const double px = (origin.X + x) * dpi / 25.4, py = (297 - origin.Y - y) * dpi / 25.4;
    return qGray(image.pixel(int(px), int(py))) < 128;
  }
};

DrawnPage drawnPage(TQelStepItem& step, TQelLayerItem* l, const QString& name, int dpi) {
  TPdfDoc doc;
  TPdfQel q(&doc, &step);
  q.BeginSheet({0, 0}, 0, 0);
  q.DrawLayer(l, kPdfBlack);
  q.EndSheet();
  return {QImage(render(doc.ToStream(), pdfpeers::scratchPath(name), dpi)), q.FOrigin, dpi};
}

// The pixels that hold ink; empty when there is none.
QRect inkRect(const QImage& grey) {
  int left = grey.width(), right = -1, top = grey.height(), bottom = -1;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* line = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x) {
      if (line[x] >= 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  return right < 0 ? QRect() : QRect(left, top, right - left + 1, bottom - top + 1);
}

// A picture in grey levels cut to its ink, so that a page and gerbv's picture of the same artwork
// line up.
QImage inkOf(const QImage& picture) {
  const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
  const QRect ink = inkRect(grey);
  return ink.isNull() ? QImage() : grey.copy(ink);
}

// Percent of the reference's ink that differs from ours (brought to the reference's size) by more
// than a pixel.
double inkDifference(const QImage& ours, const QImage& reference) {
  if (ours.isNull() || reference.isNull()) return 100;
  const QImage sized =
      ours.size() == reference.size() ? ours : ours.scaled(reference.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return 100 * difference(reference, sized);
}

}  // namespace

// A notes table beside the board widens what fits a landscape sheet; one below it shortens what
// fits a portrait one. Each pair sits on the two sides of a row's edge.
TEST(PdfQelSheet, TableBesideOrBelowTheBoardChangesTheSheet) {
  // clang-format off
  const struct { double w, h, tw, th; const char* sheet; float pageW, pageH; } kCases[] = {
      {246, 100, 20, 0, "A4\r\n1:1", 297, 210}, {247, 100, 20, 0, "A3\r\n1:1", 420, 297},
      {100, 184, 0, 20, "A4\r\n1:1", 210, 297}, {100, 185, 0, 20, "A3\r\n1:1", 297, 420},
      {780, 400, 20, 0, "A3\r\n1:2", 420, 297}, {790, 400, 20, 0, "A1\r\n1:2", 841, 594},
  };
  // clang-format on
  for (const auto& c : kCases) {
    auto step = plainStep(c.w, c.h);
    TPdfDoc doc;
    TPdfQel q(&doc, step.get());
    q.BeginSheet({float(c.tw), float(c.th)}, 0, 0);
    EXPECT_EQ(q.FSheetSize, QLatin1String(c.sheet)) << c.w << "x" << c.h;
    EXPECT_NEAR(doc.Page().Width, c.pageW, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(doc.Page().Height, c.pageH, 1) << c.w << "x" << c.h;
    q.EndSheet();
  }
}

TEST(PdfQelSheet, ChoosesSheetScaleAndOrigin) {
  // clang-format off
  const struct { double w, h; const char* sheet; float pageW, pageH; } kCases[] = {
      {100, 80, "A4\r\n1:1", 210, 297}, {200, 100, "A4\r\n1:1", 297, 210}, {200, 120, "A3\r\n1:1", 297, 420},
      {600, 400, "A3\r\n1:2", 420, 297}, {900, 1200, "A1\r\n1:2", 841, 594},
  };
  // clang-format on
  for (const auto& c : kCases) {
    auto step = plainStep(c.w, c.h);
    TPdfDoc doc;
    TPdfQel q(&doc, step.get());
    q.BeginSheet({0, 0}, 0, 0);
    EXPECT_EQ(q.FSheetSize, QLatin1String(c.sheet)) << c.w << "x" << c.h;
    EXPECT_NEAR(doc.Page().Width, c.pageW, 1) << c.w << "x" << c.h;
    EXPECT_NEAR(doc.Page().Height, c.pageH, 1) << c.w << "x" << c.h;
    q.EndSheet();
  }
  // A 100 x 80 board on A4 portrait sits centred across the drawing area, and centred above the
  // 33 mm title block.
  auto step = plainStep(100, 80);
  TPdfDoc doc;
  TPdfQel q(&doc, step.get());
  q.BeginSheet({0, 0}, 0, 0);
  EXPECT_NEAR(q.FOrigin.X, 20 + (180 - 100) / 2.0, 0.1);
  EXPECT_NEAR(q.FOrigin.Y, 10 + 33 + (277 - 33 - 80) / 2.0, 0.1);
}

TEST(PdfQelShapes, ProblemsAreCollectedAndShownOncePerSheet) {
  auto step = plainStep(50, 50);
  TQelLayerItem* l = addLayer(*step, 1280);
  TQelShape* drill = shape<TQelShDrillTool>(l, mm(1), true);
  TQelShape* diamond = shape<TQelShBasic>(l, mm(1), ShDiamond, 0.0f);
  for (int i = 0; i < 50; ++i) {
    l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(i, 5), drill));
    l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(i, 9), diamond));
  }
  ScriptedMessages messages;
  TPdfDoc doc;
  TPdfQel q(&doc, step.get());
  q.BeginSheet({0, 0}, 0, 0);
  q.DrawLayer(l, kPdfBlack);
  EXPECT_TRUE(messages.texts().isEmpty());  // nothing while drawing
  q.EndSheet();
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(messages.texts().at(0),
            "Undefined shape type ignored: TQelShDrillTool\nInvalid shape style for TQelShBasic");
  EXPECT_THROW(q.DrawLayer(nullptr, kPdfBlack), Exception);
  TPdfDoc other;
  try {
    TPDFLayer::Draw(&other, step.get(), 1281);
    ADD_FAILURE() << "no error for a missing layer";
  } catch (const Exception& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("1281")));
  }
}

// What the canvas drew, read from the page's pixels: a moiré's rings, a feature tagged -1, slots
// of the scoring tool and of an ordinary one while slots are left out, a region's cut-out and a
// clear set over a dark pad.
TEST(PdfQelShapes, PixelsShowWhatWasDrawn) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 40);
  TQelLayerItem* l = addLayer(*step, 1280);
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(10, 10), shape<TQelShMoire>(l, mm(3), mm(0.2), mm(0.3), 10, 0, 0, 0.0f)));
  // Narrower than three ring widths: its one ring (radius 0.15 mm) is still drawn.
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(20, 5), shape<TQelShMoire>(l, mm(0.5), mm(0.2), mm(0.1), 3, 0, 0, 0.0f)));
  auto hidden = std::make_unique<TQelFePadItem>(mmPt(30, 10), shape<TQelShBasic>(l, mm(2), ShRound, 0.0f));
  hidden->SetTag(-1);
  l->AddFeature(std::move(hidden));
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(30, 20), shape<TQelShDonut>(l, mm(4), mm(2), ShSquare, 0.0f)));
  TQelShape* scoring = shape<TQelShDrillTool>(l, mm(0.5), false);
  scoring->SetTag(95);
  TQelShape* cutter = shape<TQelShDrillTool>(l, mm(0.5), false);
  cutter->SetTag(10);
  l->AddFeature(std::make_unique<TQelFeSlotItem>(TQelBox(mm(5), mm(30), mm(15), mm(35)), scoring));
  l->AddFeature(std::make_unique<TQelFeSlotItem>(TQelBox(mm(25), mm(30), mm(35), mm(35)), cutter));
  // A region with a cut-out, and a dark pad with a clear set's pad over its middle.
  auto region = std::make_unique<TQelPolygonAdv>(TQelPolygon::CreateRectangle(TQelBox(mm(3), mm(14), mm(17), mm(26))));
  region->CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(mm(8), mm(18), mm(12), mm(22))));
  l->AddFeature(std::make_unique<TQelFePolygonItem>(std::move(region)));
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(23, 26), shape<TQelShBasic>(l, mm(4), ShRound, 0.0f)));
  l->AddSetItem(1);
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(23, 26), shape<TQelShBasic>(l, mm(1), ShRound, 0.0f)));
  TPdfDoc doc;
  TPdfQel q(&doc, step.get());
  q.BeginSheet({0, 0}, 0, 0);
  q.FDrawOmitSlots = true;
  q.DrawLayer(l, kPdfBlack);
  q.EndSheet();
  const TPointF origin = q.FOrigin;
  const QImage img(render(doc.ToStream(), pdfpeers::scratchPath(QStringLiteral("qel-shapes")), 400));
  ASSERT_FALSE(img.isNull());
  auto dark = [&](double x, double y) {
    const double px = (origin.X + x) * 400 / 25.4, py = (297 - origin.Y - y) * 400 / 25.4;
    return qGray(img.pixel(int(px), int(py))) < 128;
  };
  const double d = std::sqrt(0.5);
  // clang-format off
  const struct { const char* what; double x, y; bool ink; } kProbes[] = {
      {"moire ring 1.4", 10 + 1.4 * d, 10 + 1.4 * d, true}, {"moire gap 1.15", 10 + 1.15 * d, 10 + 1.15 * d, false},
      {"moire ring 0.9", 10 + 0.9 * d, 10 + 0.9 * d, true}, {"moire gap 0.65", 10 + 0.65 * d, 10 + 0.65 * d, false},
      {"moire ring 0.4", 10 + 0.4 * d, 10 + 0.4 * d, true}, {"moire no ring -0.1", 10 + 0.05, 10 + 0.1, false},
      {"moire outside", 10 + 1.7 * d, 10 + 1.7 * d, false},
      {"narrow moire's ring", 20 + 0.15 * d, 5 + 0.15 * d, true}, {"narrow moire outside", 20 + 0.4 * d, 5 + 0.4 * d, false},
      {"tag -1", 30, 10, false},
      {"square donut ring, centred", 31.5, 21.5, true}, {"square donut hole", 30, 20, false},
      {"square donut ring left", 28.5, 18.5, true},
      {"scoring slot drawn", 10, 30, true}, {"ordinary slot left out", 30, 30, false},
      {"region", 5, 16, true}, {"region's cut-out", 10, 20, false},
      {"dark pad", 24.5, 26, true}, {"clear pad over it", 23, 26, false},
  };
  // clang-format on
  for (const auto& p : kProbes) EXPECT_EQ(dark(p.x, p.y), p.ink) << p.what;
}

// Rounded corners bulge past where chamfered ones cut across; a text turned a quarter leaves the
// line it would run along unturned.
TEST(PdfQelShapes, RoundedCornersAndTurnedText) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(60, 50);
  TQelLayerItem* l = addLayer(*step, 1280);
  l->AddFeature(std::make_unique<TQelFePadItem>(
      mmPt(10, 10), shape<TQelShRounded>(l, mm(10), mm(10), mm(4), ShRound, 0.0f, true, true, true, true)));
  l->AddFeature(std::make_unique<TQelFePadItem>(
      mmPt(30, 10), shape<TQelShRounded>(l, mm(10), mm(10), mm(4), ShChamfer, 0.0f, true, true, true, true)));
  auto* font = static_cast<TQelShFont*>(shape<TQelShFont>(l, mm(4), FSNormal));
  l->AddFeature(std::make_unique<TQelFeTextItem>(mmPt(30, 30), font, QStringLiteral("MMMMMM"), 90.0f, false, false));
  const DrawnPage page = drawnPage(*step, l, QStringLiteral("qel-rounded"), 200);
  ASSERT_FALSE(page.image.isNull());
  auto dark = [&](double x, double y) { return page.dark(x, y); };
  auto inkIn = [&](double x0, double y0, double x1, double y1) {
    int n = 0;
    for (double y = y0; y < y1; y += 0.1)
      for (double x = x0; x < x1; x += 0.1) n += dark(x, y);
    return n;
  };
  // 3.5 mm out along each diagonal: inside a corner of radius 4 (centre 1 mm out), outside a
  // chamfer from 1 mm to 5 mm.
  for (const double sx : {-1.0, 1.0})
    for (const double sy : {-1.0, 1.0}) {
      EXPECT_TRUE(dark(10 + 3.5 * sx, 10 + 3.5 * sy)) << "rounded " << sx << " " << sy;
      EXPECT_FALSE(dark(30 + 3.5 * sx, 10 + 3.5 * sy)) << "chamfered " << sx << " " << sy;
      EXPECT_TRUE(dark(10 + 2.5 * sx, 10 + 2.5 * sy)) << "rounded inside " << sx << " " << sy;
      EXPECT_TRUE(dark(30 + 2.5 * sx, 10 + 2.5 * sy)) << "chamfered inside " << sx << " " << sy;
    }
  // Six 4 mm letters run some 10 mm or more from their corner: not along x when turned.
  EXPECT_EQ(inkIn(34, 26, 44, 34), 0);
  EXPECT_GT(inkIn(25, 33, 35, 45) + inkIn(25, 15, 35, 27), 100);
}

// A hexagonal or octagonal thermal's spoke gaps are cut at the ring's flat side (a·cos 30°,
// a·cos 22.5° for a ring line at a = 4 mm, 2 mm thick), so the mitred corner's tip beyond them
// stays.
TEST(PdfQelShapes, ThermalSpokesCutAtTheFlatSide) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 30);
  TQelLayerItem* l = addLayer(*step, 1280);
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(10, 15), shape<TQelShThermal>(l, mm(10), mm(6), mm(1), 4, ShHexagon, 0.0f)));
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(30, 15), shape<TQelShThermal>(l, mm(10), mm(6), mm(1), 4, ShOctagon, 0.0f)));
  const DrawnPage page = drawnPage(*step, l, QStringLiteral("qel-thermals"), 400);
  ASSERT_FALSE(page.image.isNull());
  // clang-format off
  const struct { const char* what; double x, y; bool ink; } kProbes[] = {
      {"hexagon gap", 13.5, 15, false}, {"hexagon corner tip", 14.85, 15, true}, {"hexagon ring", 13, 16.73, true},
      {"octagon gap", 33.7, 15, false}, {"octagon corner tip", 34.85, 15, true},
  };
  // clang-format on
  for (const auto& p : kProbes) EXPECT_EQ(page.dark(p.x, p.y), p.ink) << p.what;
}

// A component: its designator centred on its location, its baseline FontHeight·0.83 points below
// it, and a diamond on pin 1 when it has a key.
TEST(PdfQelShapes, ComponentShowsItsDesignatorAndPinOne) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 40);
  TQelLayerItem* l = addLayer(*step, 1280);
  auto comp = std::make_unique<TQelFeComponent>(mmPt(20, 20));
  comp->SetDes(QStringLiteral("U7"));
  comp->SetHasKey(true);
  comp->Pins().Add(std::make_unique<TQelFePadItem>(mmPt(6, 4), shape<TQelShBasic>(l, mm(0.1), ShRound, 0.0f)));
  l->AddFeature(std::move(comp));
  TPdfDoc doc;
  TPdfQel q(&doc, step.get());
  q.BeginSheet({0, 0}, 0, 0);
  q.DrawLayer(l, kPdfBlack);
  q.EndSheet();
  const TPointF origin = q.FOrigin;
  const QString base = pdfpeers::scratchPath(QStringLiteral("qel-component"));
  const QString path = pdfpeers::save(doc.ToStream(), base + QStringLiteral(".pdf"));
  const auto des = pdfpeers::find(pdfpeers::words(path), QStringLiteral("U7"));
  ASSERT_EQ(des.size(), 1);
  EXPECT_NEAR((des.first().xMin + des.first().xMax) / 2, (origin.X + 20) * kPdfK, 1);
  // The letters stand across the location: the baseline 0.62 pt below it, the word's box
  // (ascent and descent) about level with it; 0.62 mm would put the word wholly below.
  const double at = (297 - origin.Y - 20) * kPdfK;
  EXPECT_GT(des.first().yMax, at);
  EXPECT_LT(des.first().yMin, at);
  EXPECT_NEAR((des.first().yMin + des.first().yMax) / 2, at, 0.5);
  const QImage img(render(doc.ToStream(), base, 400));
  ASSERT_FALSE(img.isNull());
  const auto dark = [&](double x, double y) {
    return qGray(img.pixel(int((origin.X + x) * 400 / 25.4), int((297 - origin.Y - y) * 400 / 25.4))) < 128;
  };
  EXPECT_TRUE(dark(26, 24));   // the diamond on pin 1
  EXPECT_FALSE(dark(26.5, 24.5));  // its corner reaches 0.3 mm along an axis only
}

// A shape turns clockwise on the page by its rotation; a component without a key marks pin 1 with
// a small cross 0.325 mm left of and above its location, turned with the component; so does a
// keyed one without pins.
TEST(PdfQelShapes, TurnedPadsAndTheCrossOfAKeylessComponent) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 40);
  TQelLayerItem* l = addLayer(*step, 1280);
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(10, 10), shape<TQelShRect>(l, mm(4), mm(1), ShRect, 30.0f)));
  for (const auto& [x, rot] : {std::pair{20, 0.0f}, {30, 90.0f}}) {
    auto comp = std::make_unique<TQelFeComponent>(mmPt(x, 20));
    comp->SetRot(rot);
    l->AddFeature(std::move(comp));
  }
  auto keyedWithoutPins = std::make_unique<TQelFeComponent>(mmPt(15, 20));  // has no pin 1 to mark
  keyedWithoutPins->SetHasKey(true);
  l->AddFeature(std::move(keyedWithoutPins));
  const DrawnPage page = drawnPage(*step, l, QStringLiteral("qel-turned"), 400);
  ASSERT_FALSE(page.image.isNull());
  const double c = 1.8 * std::cos(30 * M_PI / 180), s = 1.8 * std::sin(30 * M_PI / 180);
  // clang-format off
  const struct { const char* what; double x, y; bool ink; } kProbes[] = {
      {"long axis, turned clockwise", 10 + c, 10 - s, true}, {"long axis, other end", 10 - c, 10 + s, true},
      {"where a counter-clockwise turn puts it", 10 + c, 10 + s, false},
  };
  // clang-format on
  for (const auto& p : kProbes) EXPECT_EQ(page.dark(p.x, p.y), p.ink) << p.what;

  // The cross's strokes are a pixel wide: look for ink within two pixels of its outer arm ends,
  // which lie beyond the reach of the component's dot.
  const double px = 25.4 / page.dpi;
  const auto inkNear = [&](double x, double y) {
    for (int dx = -2; dx <= 2; ++dx)
      for (int dy = -2; dy <= 2; ++dy)
        if (page.dark(x + dx * px, y + dy * px)) return true;
    return false;
  };
  const auto crossOf = [&](double cx, double x, double y) {
    return inkNear(cx + x + (x < 0 ? -0.08 : 0.08), 20 + y) && inkNear(cx + x, 20 + y + (y < 0 ? -0.08 : 0.08));
  };
  EXPECT_TRUE(crossOf(20, -0.325, 0.325));
  EXPECT_FALSE(crossOf(20, 0.325, 0.325));
  EXPECT_TRUE(crossOf(30, -0.325, -0.325));  // turned a quarter counter-clockwise
  EXPECT_FALSE(crossOf(30, -0.325, 0.325));
  EXPECT_TRUE(crossOf(15, -0.325, 0.325));
}

// The rectangle class's other outlines: a diamond between the side midpoints, an oval with
// half-round ends, a triangle on its base; a style the class does not know draws nothing and says
// so once the sheet is done.
TEST(PdfQelShapes, DiamondOvalAndTriangleOutlines) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 40);
  TQelLayerItem* l = addLayer(*step, 1280);
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(10, 10), shape<TQelShRect>(l, mm(6), mm(4), ShDiamond, 0.0f)));
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(30, 10), shape<TQelShRect>(l, mm(8), mm(4), ShOval, 0.0f)));
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(10, 25), shape<TQelShRect>(l, mm(6), mm(4), ShTriangle, 0.0f)));
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(30, 25), shape<TQelShRect>(l, mm(4), mm(4), ShRound, 0.0f)));
  ScriptedMessages messages;
  const DrawnPage page = drawnPage(*step, l, QStringLiteral("qel-rect-styles"), 400);
  ASSERT_FALSE(page.image.isNull());
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Invalid shape style for TQelShRect; shape ignored")});
  // clang-format off
  const struct { const char* what; double x, y; bool ink; } kProbes[] = {
      {"diamond centre", 10, 10, true}, {"diamond towards its side tip", 12.5, 10, true},
      {"diamond towards its top tip", 10, 11.6, true}, {"diamond: the box's corner", 12.5, 11.5, false},
      {"oval flat side", 32, 11.8, true}, {"oval end", 33.8, 10, true},
      {"oval: the box's corner", 33.8, 11.5, false}, {"oval: below the corner", 33.8, 8.5, false},
      {"triangle apex", 10, 26.5, true}, {"triangle base corner", 12.5, 23.2, true},
      {"triangle: the box's top corner", 12.5, 26.5, false}, {"triangle: other top corner", 7.5, 26.5, false},
      {"unknown style", 30, 25, false},
  };
  // clang-format on
  for (const auto& p : kProbes) EXPECT_EQ(page.dark(p.x, p.y), p.ink) << p.what;
}

// Apertures built of parts: a user shape draws each primitive at its own offset, a clear one
// (tag 1) in white over those before it; a polygon shape fills its contour and clears its
// cut-outs. A component's outline is moved to the component and stroked, not filled.
TEST(PdfQelShapes, UserAndPolygonShapesAndComponentOutlines) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 40);
  TQelLayerItem* l = addLayer(*step, 1280);
  auto user = std::make_unique<TQelShUserShape>();
  user->AddShape(std::make_unique<TQelShBasic>(mm(4), ShSquare, 0.0f), 0, 0, true);
  user->AddShape(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f), mm(1), 0, false);
  user->AddShape(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f), mm(4), mm(4), true);
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(10, 10), l->FShapes.Add(std::move(user))));
  auto poly = std::make_unique<TQelShPolygonShape>(TQelPolygon::CreateRectangle(TQelBox(0, 0, mm(4), mm(2))));
  poly->Polygon().CutOuts().Add(TQelPolygon::CreateRectangle(TQelBox(mm(2.5), mm(0.5), mm(3.5), mm(1.5))));
  l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(30, 10), l->FShapes.Add(std::move(poly))));
  auto comp = std::make_unique<TQelFeComponent>(mmPt(20, 28));
  comp->SetOutline(QStringLiteral("C"), TQelPolygon::CreateRectangle(TQelBox(mm(-3), mm(-2), mm(5), mm(2))));
  l->AddFeature(std::move(comp));
  const DrawnPage page = drawnPage(*step, l, QStringLiteral("qel-parts"), 400);
  ASSERT_FALSE(page.image.isNull());
  // Ink within two pixels of a point: a stroked line is thinner than a probe can hit reliably.
  const auto inkNear = [&](double x, double y) {
    for (const double dx : {-0.1, 0.0, 0.1})
      for (const double dy : {-0.1, 0.0, 0.1})
        if (page.dark(x + dx, y + dy)) return true;
    return false;
  };
  // clang-format off
  const struct { const char* what; double x, y; bool ink; } kProbes[] = {
      {"user square", 8.5, 10, true}, {"user square corner", 11.7, 11.7, true},
      {"user clear circle at its offset", 11, 10, false}, {"user square left of the clear circle", 10, 10, true},
      {"user circle at (4, 4)", 14, 14, true}, {"between square and circle", 13, 13, false},
      {"polygon", 31, 11, true}, {"polygon's cut-out", 33, 11, false}, {"polygon beside its cut-out", 33.8, 11, true},
      {"left of the polygon", 29.5, 11, false}, {"above the polygon", 33, 12.5, false},
      {"outline inside, not filled", 19, 28, false}, {"dot at the location", 20, 28, true},
  };
  // clang-format on
  for (const auto& p : kProbes) EXPECT_EQ(page.dark(p.x, p.y), p.ink) << p.what;
  // The outline's four sides, at the component's place; none where the unmoved outline lies.
  for (const auto& [x, y] : {std::pair{17.0, 28.0}, {25.0, 28.0}, {22.0, 26.0}, {22.0, 30.0}})
    EXPECT_TRUE(inkNear(x, y)) << x << "," << y;
  EXPECT_FALSE(inkNear(5, 0)) << "the outline where it was drawn unmoved";
}

// Hollow slots keep an outline: the slot is drawn again in white, 6W (2.1 points) narrower than
// the tool, or a third of it for a thin tool. A 2 mm slot keeps 0.37 mm of ink on each side.
TEST(PdfQelShapes, HollowSlotsLeaveAnOutline) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 40);
  TQelLayerItem* l = addLayer(*step, 256);
  const auto addSlot = [&](double dia, double y, int32_t tag) {
    TQelShape* tool = shape<TQelShDrillTool>(l, mm(dia), false);
    tool->SetTag(tag);
    auto slot = std::make_unique<TQelFeSlotItem>(mmPt(10, y), tool, false);
    slot->AddSegment(std::make_unique<TQelPolyStepItem>(mmPt(30, y)));
    l->AddFeature(std::move(slot));
  };
  addSlot(2.0, 10, 0);
  addSlot(0.5, 25, 0);
  // Inner and outer rout and scoring tools (80 to 95) stay solid.
  for (const auto& [y, tag] : {std::pair{30.0, 79}, {33.0, 80}, {36.0, 95}, {39.0, 96}}) addSlot(1.0, y, tag);
  TPdfDoc doc;
  TPdfQel q(&doc, step.get());
  q.BeginSheet({0, 0}, 0, 0);
  q.DrawLayer(l, kPdfBlack);
  q.DrawHollowSlots(l);
  q.EndSheet();
  const DrawnPage page{QImage(render(doc.ToStream(), pdfpeers::scratchPath(QStringLiteral("qel-hollow")), 400)),
                       q.FOrigin, 400};
  ASSERT_FALSE(page.image.isNull());
  // Across the slots' middles: the white line is 1.26 mm wide for the 2 mm tool
  // (5.67 - 2.1 points), 0.17 mm for the 0.5 mm one (1.42 / 3 points).
  // clang-format off
  const struct { const char* what; double y; bool ink; } kProbes[] = {
      {"2 mm: centre", 10, false}, {"2 mm: inside the white", 10.55, false}, {"2 mm: other side", 9.45, false},
      {"2 mm: outline", 10.8, true}, {"2 mm: outline below", 9.2, true}, {"2 mm: outside", 11.15, false},
      {"0.5 mm: centre", 25, false}, {"0.5 mm: outline", 25.19, true}, {"0.5 mm: outline below", 24.81, true},
      {"tag 79: hollow", 30, false}, {"tag 80: solid", 33, true}, {"tag 95: solid", 36, true},
      {"tag 96: hollow", 39, false},
  };
  // clang-format on
  for (const auto& p : kProbes) EXPECT_EQ(page.dark(20, p.y), p.ink) << p.what;
}

// Dark pixels of a page rendered at 100 dpi.
qint64 darkPixels(TPdfDoc& doc, const QString& name) {
  const QImage img = QImage(render(doc.ToStream(), pdfpeers::scratchPath(name), 100))
                         .convertToFormat(QImage::Format_Grayscale8);
  qint64 dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
  return dark;
}

// The outline leaves out the features whose tool is tagged 40 to 59 on every page, and the scoring
// tool (95) where slots are left out; a drill layer's page and a template keep the other slots.
TEST(PDFLayerPage, OutlineLeavesOutTaggedTools) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  enum Kind { Layer1280, Layer766, List1280, Template766 };
  const auto inkOfPage = [](Kind kind, int32_t tag) {
    auto step = plainStep(100, 80);
    TQelLayerItem* outline = addLayer(*step, 256);
    addLayer(*step, 1280);
    addLayer(*step, 766);
    if (tag >= 0) {
      TQelShape* cutter = shape<TQelShDrillTool>(outline, mm(2), false);
      cutter->SetTag(tag);
      outline->AddFeature(
          std::make_unique<TQelFeSlotItem>(TQelBox(mm(20), mm(30), mm(80), mm(50)), cutter));
    }
    TPdfDoc doc;
    if (kind == Layer1280) TPDFLayer::Draw(&doc, step.get(), 1280);
    if (kind == Layer766) TPDFLayer::Draw(&doc, step.get(), 766);
    if (kind == List1280) TPDFLayer::Draw(&doc, step.get(), QStringLiteral("1280"), false);
    if (kind == Template766) TPDFTemplate::DrawTemplate(&doc, step.get(), 766);
    return darkPixels(doc, QStringLiteral("outline-%1-%2").arg(int(kind)).arg(tag));
  };
  // clang-format off
  const struct { Kind kind; int32_t tag; bool drawn; } kCases[] = {
      {Layer766, 39, true}, {Layer766, 40, false}, {Layer766, 59, false}, {Layer766, 60, true}, {Layer766, 95, true},
      {Layer1280, 45, false}, {Layer1280, 95, false}, {Layer1280, 90, true},
      {List1280, 95, false}, {List1280, 90, true},
      {Template766, 45, false}, {Template766, 95, true},
  };
  // clang-format on
  std::map<Kind, qint64> without;
  for (const auto& c : kCases) {
    if (!without.count(c.kind)) without[c.kind] = inkOfPage(c.kind, -1);
    // A 2 mm tool round a 60 x 20 mm box at 100 dpi: some 5000 pixels.
    const qint64 added = inkOfPage(c.kind, c.tag) - without[c.kind];
    if (c.drawn) {
      EXPECT_GT(added, 2500) << int(c.kind) << " tag " << c.tag;
    } else {
      EXPECT_LT(added, 50) << int(c.kind) << " tag " << c.tag;
    }
  }
}

// Holes of a clear set are crossed in white: two holes of one tool, none, one or both of them in
// clear sets, leave two, one or no crosses on the page.
TEST(PDFTemplate, ClearSetsCrossTheirHolesInWhite) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const auto inkOfPage = [](int clear) {
    auto step = plainStep(60, 40);
    TQelLayerItem* d = addLayer(*step, 766);
    TQelShape* tool = shape<TQelShDrillTool>(d, mm(8), true);
    const TQelPoint at[] = {mmPt(15, 20), mmPt(45, 20)};
    for (int i = 0; i < 2; ++i) {
      auto hole = std::make_unique<TQelFeHoleItem>(at[i], tool, true);
      if (i < 2 - clear) {
        d->AddFeature(std::move(hole));
      } else {
        d->FSets.GetItem(d->AddSetItem(1))->AddFeature(std::move(hole));
      }
    }
    TPdfDoc doc;
    TPDFTemplate::DrawTemplate(&doc, step.get(), 766);
    return darkPixels(doc, QStringLiteral("clear-%1").arg(clear));
  };
  const qint64 two = inkOfPage(0), one = inkOfPage(1), none = inkOfPage(2);
  // An 8 mm cross at 100 dpi: two strokes of some 31 pixels.
  EXPECT_GT(two - one, 30);
  EXPECT_GT(one - none, 30);
  EXPECT_NEAR(double(two - one), double(one - none), 10);
}

// Every drill document rounds a diameter from its nanometres, halves away from zero: a 1/8 inch
// hole (3.175 mm) is "3.18" wherever it is listed, not "3.17" where a float held it.
TEST(PDFTemplate, DiametersRoundOneWayEverywhere) {
  const struct { int32_t nm; int minDecimals, maxDecimals; const char* text; } kCases[] = {
      {3175000, 1, 2, "3.18"}, {3175000, 2, 2, "3.18"}, {3174999, 1, 2, "3.17"},
      {300000, 1, 2, "0.3"},   {300000, 2, 2, "0.30"},  {1099800, 2, 2, "1.10"}, {0, 2, 2, "0.00"}};
  for (const auto& c : kCases)
    EXPECT_EQ(TDrlRepRec::DiameterText(c.nm, c.minDecimals, c.maxDecimals), QLatin1String(c.text)) << c.nm;
  TDrlRepRec eighth = TDrlRepRec::Create(QStringLiteral("3175000,2,NP"));
  eighth.sym = QStringLiteral("C");
  EXPECT_EQ(eighth.AsText(), QStringLiteral("C|3.18|2|No"));
}

TEST(PDFTemplate, ToolTableInOrderUnderItsHeader) {
  const struct { const char* line; int32_t dia; int qty; bool plt; } kRows[] = {
      {"300000,40,", 300000, 40, true}, {"3000000,4,NP", 3000000, 4, false}, {"abc,5,", 0, 5, true}, {"800000", 800000, 0, false}};
  for (const auto& r : kRows) {
    const TDrlRepRec rec = TDrlRepRec::Create(QLatin1String(r.line));
    EXPECT_EQ(rec.dia, r.dia) << r.line;
    EXPECT_EQ(rec.qty, r.qty) << r.line;
    EXPECT_EQ(rec.plt, r.plt) << r.line;
  }
  auto step = plainStep(50, 50);
  addDrills(*step);
  TPdfDoc doc;
  TPDFTemplate::DrawTemplate(&doc, step.get(), 766);
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const QString file = pdfpeers::save(doc.ToStream(), pdfpeers::scratchPath(QStringLiteral("template.pdf")));
  pdfpeers::expectQpdfClean(file);
  QStringList rows;
  for (const QString& line : pdfpeers::layoutText(file).split(QLatin1Char('\n'))) {
    const QString s = line.simplified();
    if (s.startsWith(QLatin1String("Symbol")) || s.endsWith(QLatin1String(" Yes")) || s.endsWith(QLatin1String(" No")))
      rows << s;
  }
  EXPECT_EQ(rows, (QStringList{"Symbol Diameter Qty Plated", "0.3 40 Yes", "A 0.8 12 Yes", "B 3.0 4 No"}));
  // Each hole's cross carries its tool's letter (the table's row has one more); the board's width
  // and height are dimensioned.
  const auto words = pdfpeers::words(file);
  EXPECT_EQ(pdfpeers::find(words, QStringLiteral("A")).size(), 12 + 1);
  EXPECT_EQ(pdfpeers::find(words, QStringLiteral("B")).size(), 4 + 1);
  EXPECT_EQ(pdfpeers::find(words, QStringLiteral("50.0")).size(), 2);

  // Two tools share the largest quantity: only the first in order, the smaller plated one, is
  // blank.
  auto tie = plainStep(50, 50);
  addDrills(*tie, {{1.0, 10, true}, {2.0, 10, false}, {0.5, 10, true}});
  TPdfDoc tieDoc;
  TPDFTemplate::DrawTemplate(&tieDoc, tie.get(), 766);
  const QString tieFile =
      pdfpeers::save(tieDoc.ToStream(), pdfpeers::scratchPath(QStringLiteral("template-tie.pdf")));
  QStringList tieRows;
  for (const QString& line : pdfpeers::layoutText(tieFile).split(QLatin1Char('\n'))) {
    const QString s = line.simplified();
    if (s.endsWith(QLatin1String(" Yes")) || s.endsWith(QLatin1String(" No"))) tieRows << s;
  }
  EXPECT_EQ(tieRows, (QStringList{"0.5 10 Yes", "A 1.0 10 Yes", "B 2.0 10 No"}));
}

TEST(PDFUtilsPages, AssemblyLayoutAndTemplateSets) {
  auto step = plainStep(100, 60);
  addDrills(*step);
  TQelLayerItem* cu = addLayer(*step, 1280);
  cu->AddFeature(std::make_unique<TQelFePadItem>(mmPt(50, 30), shape<TQelShBasic>(cu, mm(20), ShSquare, 0.0f)));
  addLayer(*step, 768);
  TTitleRec info;
  info.Title = QStringLiteral("Board 7 ");
  EXPECT_EQ(TPDFUtils::AssyDrawing(step.get(), info), nullptr);  // no component layers
  addLayer(*step, 4240);
  addLayer(*step, 4241);
  const auto assy = TPDFUtils::AssyDrawing(step.get(), info);
  const auto layout = TPDFUtils::LayoutDrawing(step.get(), info);
  const auto drills = TPDFUtils::DrillTemplateDrawing(step.get(), info);
  ASSERT_NE(assy, nullptr);
  ASSERT_NE(layout, nullptr);
  ASSERT_NE(drills, nullptr);
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto check = [](const QByteArray& pdf, const QString& name, int pages, const QStringList& has) {
    const QString file = pdfpeers::save(pdf, pdfpeers::scratchPath(name));
    pdfpeers::expectQpdfClean(file);
    const QString info = pdfpeers::run(QStringLiteral("pdfinfo"), {file});
    EXPECT_EQ(pdfpeers::infoValue(info, QStringLiteral("Pages")).toInt(), pages) << name.toStdString();
    const QString text = pdfpeers::run(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}).simplified();
    for (const QString& w : has) EXPECT_TRUE(text.contains(w)) << name.toStdString() << ": " << w.toStdString();
  };
  check(assy->data(), QStringLiteral("assy.pdf"), 2,
        {"Board 7 Assembly drawing (top side)", "1/2", "Board 7 Assembly drawing (bottom side)", "2/2"});
  check(drills->data(), QStringLiteral("drills.pdf"), 1, {"Drill Template", "1/1", "Symbol"});
  // Copper and mask get layer pages; the drill layer keeps its template.
  check(layout->data(), QStringLiteral("layout.pdf"), 3, {"Layout drawing", "Drill Template", "1/3", "3/3"});
  // A customer's own assembly layer for the top side takes that side's page.
  addLayer(*step, 150);
  const auto customer = TPDFUtils::AssyDrawing(step.get(), info);
  ASSERT_NE(customer, nullptr);
  check(customer->data(), QStringLiteral("assy-customer.pdf"), 2,
        {"Board 7 Customer assembly drawing (top side)", "Board 7 Assembly drawing (bottom side)"});
}

// A legend page draws the solder mask under it in green; the mask on its own page is black.
TEST(PDFLayerPage, MaskUnderTheLegendIsGreen) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto step = plainStep(40, 30);
  TQelLayerItem* mask = addLayer(*step, 768);
  mask->AddFeature(std::make_unique<TQelFePadItem>(mmPt(20, 15), shape<TQelShBasic>(mask, mm(10), ShSquare, 0.0f)));
  addLayer(*step, 769);
  // clang-format off
  const struct { const char* ids; bool green; } kCases[] = {{"769,768", true}, {"768", false}, {"768,769", false}};
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ids);
    TPdfDoc doc;
    TPDFLayer::Draw(&doc, step.get(), QLatin1String(c.ids), false);
    const QImage img(render(doc.ToStream(), pdfpeers::scratchPath(QStringLiteral("mask-") + QString::fromLatin1(c.ids).replace(u',', u'-')), 50));
    ASSERT_FALSE(img.isNull());
    // Rendered in grey: the green (0, 204, 0) reads as a middle grey.
    int green = 0, black = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const int g = qGray(img.pixel(x, y));
        green += g > 90 && g < 170;
        black += g < 60;
      }
    // The 10 mm pad is some 400 pixels at 50 dpi.
    EXPECT_EQ(green > 200, c.green) << green;
    EXPECT_EQ(black > 200, !c.green) << black;
  }
}

TEST(PDFLayerPage, CallersStepKeepsItsTags) {
  auto step = plainStep(60, 40);
  TQelLayerItem* rout = addLayer(*step, 256);
  TQelShape* tab = shape<TQelShDrillTool>(rout, mm(2), false);
  tab->SetTag(45);
  auto slot = std::make_unique<TQelFeSlotItem>(TQelBox(0, 0, mm(60), mm(40)), tab);
  slot->SetTag(7);
  TQelFeature* kept = slot.get();
  rout->AddFeature(std::move(slot));
  addLayer(*step, 1280);
  TPdfDoc doc;
  TPDFLayer::Draw(&doc, step.get(), 1280);
  TPDFLayer::Draw(&doc, step.get(), QStringLiteral("769,768"), true);
  EXPECT_EQ(kept->Tag(), 7);
  EXPECT_EQ(step->FLayers.Count(), 2);
  EXPECT_THROW(TPDFLayer::Draw(&doc, step.get(), QStringLiteral("769,x"), false), EConvertError);
}

// A fixture layer's page is fitted to that layer, not to the board around it: a 600 x 400 mm board
// needs A3 at half size, its 44 mm fixture layer fits A4 at full size.
TEST(PDFLayerPage, FixtureLayerPagesFitThatLayer) {
  auto step = plainStep(600, 400);
  addLayer(*step, 1280);
  for (const int32_t id : {4182, 4183}) {
    TQelLayerItem* fixture = addLayer(*step, id);
    TQelShape* pin = shape<TQelShBasic>(fixture, mm(4), ShRound, 0.0f);
    fixture->AddFeature(std::make_unique<TQelFePadItem>(mmPt(300, 200), pin));
    fixture->AddFeature(std::make_unique<TQelFePadItem>(mmPt(340, 240), pin));
    fixture->CalculateBoundingBox(true);
  }
  // clang-format off
  const struct { const char* ids; const char* sheet; } kCases[] = {
      {"1280", "A3\r\n1:2"}, {"4182", "A4\r\n1:1"}, {"4183", "A4\r\n1:1"}, {"1280,4182", "A4\r\n1:1"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    const QString ids = QLatin1String(c.ids);
    TPdfDoc a, b;
    if (!ids.contains(u',')) {
      EXPECT_EQ(TPDFLayer::Draw(&a, step.get(), ids.toInt()), QLatin1String(c.sheet)) << c.ids;
    }
    EXPECT_EQ(TPDFLayer::Draw(&b, step.get(), ids, false), QLatin1String(c.sheet)) << c.ids;
  }
}

// A fitted fixture layer sits centred on its A4 sheet wherever the board lies: its 44 mm square
// spans 88 to 132 mm across the 180 mm drawing area (left margin 20 mm) and 143 to 187 mm up the
// band of 244 mm above the title block (bottom margin 10 mm).
TEST(PDFLayerPage, AFittedLayerIsCentredWhereverTheBoardLies) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  const int dpi = 100;
  for (const double at : {0.0, 50.0, 150.0, -200.0}) {
    SCOPED_TRACE(at);
    auto step = plainStep(600, 400);
    step->SetBoundBox({mm(at), mm(at), mm(at + 600), mm(at + 400)});
    TQelLayerItem* fixture = addLayer(*step, 4182);
    TQelShape* pin = shape<TQelShBasic>(fixture, mm(4), ShRound, 0.0f);
    fixture->AddFeature(std::make_unique<TQelFePadItem>(mmPt(at + 300, at + 200), pin));
    fixture->AddFeature(std::make_unique<TQelFePadItem>(mmPt(at + 340, at + 240), pin));
    fixture->CalculateBoundingBox(true);
    TPdfDoc doc;
    ASSERT_EQ(TPDFLayer::Draw(&doc, step.get(), 4182), QLatin1String("A4\r\n1:1"));
    const QImage page(render(doc.ToStream(), pdfpeers::scratchPath(QStringLiteral("fitted-%1").arg(at)), dpi));
    ASSERT_FALSE(page.isNull());
    const QRect ink = inkRect(page.convertToFormat(QImage::Format_Grayscale8));
    ASSERT_FALSE(ink.isNull());
    const double px = 25.4 / dpi;
    EXPECT_NEAR(ink.left() * px, 88, 1);
    EXPECT_NEAR((ink.right() + 1) * px, 132, 1);
    EXPECT_NEAR(297 - (ink.bottom() + 1) * px, 143, 1);
    EXPECT_NEAR(297 - ink.top() * px, 187, 1);
  }
}

// Slots of an ordinary tool stay on the page of a drill layer and are left out of other pages.
TEST(PDFLayerPage, DrillLayerPagesKeepTheirSlots) {
  if (!pdfpeers::haveTools()) QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  auto inkOfPage = [](int32_t id, bool withSlot) {
    auto step = plainStep(100, 80);
    TQelLayerItem* l = addLayer(*step, id);
    if (withSlot) {
      TQelShape* cutter = shape<TQelShDrillTool>(l, mm(2), false);
      cutter->SetTag(10);
      l->AddFeature(std::make_unique<TQelFeSlotItem>(TQelBox(mm(20), mm(30), mm(80), mm(50)), cutter));
    }
    TPdfDoc doc;
    TPDFLayer::Draw(&doc, step.get(), id);
    const QImage img = QImage(render(doc.ToStream(), pdfpeers::scratchPath(QStringLiteral("slot-%1-%2").arg(id).arg(withSlot)), 100))
                           .convertToFormat(QImage::Format_Grayscale8);
    qint64 dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    return dark;
  };
  // A 2 mm tool round a 60 x 20 mm box at 100 dpi: some 5000 pixels.
  const struct { int32_t id; bool kept; } kCases[] = {{765, true}, {766, true}, {1280, false}};
  for (const auto& c : kCases) {
    const qint64 added = inkOfPage(c.id, true) - inkOfPage(c.id, false);
    if (c.kept) {
      EXPECT_GT(added, 2500) << c.id;
    } else {
      EXPECT_LT(added, 50) << c.id;
    }
  }
}

// Real copper layers on a layer page against gerbv's pictures of the same files; the mirrored
// view of an asymmetric board must not match, and a component-bottom page is the unmirrored page
// flopped.
TEST(PDFLayerPage, RealCopperMatchesGerbv) {
  if (!haveImageTools()) {
    QEL_PEER_MISSING("gerbv", "pdftoppm");
  }
  QTemporaryDir dir;
  const int dpi = 300;
  auto page = [&](TQelStepItem* s, const QString& ids, bool mirrored, const QString& name) {
    TPdfDoc doc;
    TPDFLayer::Draw(&doc, s, ids, mirrored);
    return inkOf(QImage(render(doc.ToStream(), dir.filePath(name), dpi)));
  };
  // clang-format off
  const struct { const char* name; const char* file; bool mirrored; bool matches; } kCases[] = {
      {"hellboard", "gerbv/example/hellboard/hellboard.front.gbr", false, true},
      {"eagle", "gerbv/example/eaglecad1/top-cop.gbx", false, true},
      {"eagleMirrored", "gerbv/example/eaglecad1/top-cop.gbx", true, false},  // must mismatch
  };
  // clang-format on
  for (const auto& c : kCases) {
    const QString gbr = corpusDir() + QLatin1Char('/') + QLatin1String(c.file);
    QString report;
    auto layer = TQelInParser::Parse(gbr, report, 1280);
    ASSERT_GT(layer->FeatureCount(), 0) << c.name;
    const TQelBox box = layer->CalculateBoundingBox(true);
    auto step = std::make_unique<TQelStepItem>(nullptr);
    step->AddLayerItem(std::move(layer), QStringLiteral("front"));
    step->SetBoundBox(box);
    const QString ref = dir.filePath(QLatin1String(c.name) + QStringLiteral("-gerbv.png"));
    auto inch = [](double nm) { return QString::number(nm / 25.4e6, 'f', 6); };
    // gerbv reads its window in the C locale's numbers, whatever the test runs under.
    pdfpeers::run(QStringLiteral("env"),
                  {QStringLiteral("LC_ALL=C"), QStringLiteral("gerbv"), QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QString::number(dpi), QStringLiteral("-O"),
                   inch(box.W) + QLatin1Char('x') + inch(box.S), QStringLiteral("-W"),
                   inch(double(box.E) - box.W) + QLatin1Char('x') + inch(double(box.N) - box.S), QStringLiteral("-b"),
                   QStringLiteral("#ffffff"), QStringLiteral("-f"), QStringLiteral("#000000ff"), QStringLiteral("-o"), ref, gbr});
    const QImage ours = page(step.get(), QStringLiteral("1280"), c.mirrored, QLatin1String(c.name));
    const double diff = inkDifference(ours, inkOf(QImage(ref)));
    if (c.matches) {
      EXPECT_LE(diff, 1.0) << c.name;
    } else {
      EXPECT_GT(diff, 1.0) << c.name;
    }
    if (QLatin1String(c.name) == QLatin1String("hellboard"))
      ours.scaled(900, 900, Qt::KeepAspectRatio, Qt::SmoothTransformation)
          .save(testOutputDir() + QStringLiteral("/drawings-layer-page.png"));
    if (QLatin1String(c.name) != QLatin1String("eagle")) continue;
    // The same copper as component bottom: drawn as seen from below.
    step->FLayers.GetItem(0)->FLayerID.SetID(4241);
    TPdfDoc doc;
    TPDFLayer::Draw(&doc, step.get(), 4241);
    const QImage seenFromBelow = inkOf(QImage(render(doc.ToStream(), dir.filePath(QStringLiteral("bottom")), dpi)));
    EXPECT_LE(inkDifference(seenFromBelow, ours.mirrored(true, false)), 0.5);
    EXPECT_GT(inkDifference(seenFromBelow, ours), 1.0);
  }
}

TEST(PdfQelShapes, LargeLayersAdvanceTheProgressRecord) {
  auto step = plainStep(100, 100);
  TQelLayerItem* l = addLayer(*step, 1280);
  TQelShape* pad = shape<TQelShBasic>(l, mm(0.2), ShRound, 0.0f);
  for (int i = 0; i < 30000; ++i) l->AddFeature(std::make_unique<TQelFePadItem>(mmPt(i % 100, i / 300), pad));
  QelProgress().SetFraction(0);
  TPdfDoc doc;
  TPDFLayer::Draw(&doc, step.get(), 1280);
  EXPECT_GT(QelProgress().Fraction, 0.5f);
  QelProgress().SetFraction(0);
}
