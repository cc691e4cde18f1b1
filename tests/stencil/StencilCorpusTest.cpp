// A real board: the solder-mask openings of a published design loaded as paste, a component
// layer and a test-pad layer made from its placement file, then the footprint lists built.
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilFootprintLists.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "TestPaths.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>

namespace {

const QString kDir = QStringLiteral("/gerbv/example/protel-pnp/");

struct Placement {
  QString des;
  TQelPoint centre;
  TQelPoint pin1;
  float rotation;
  // The area the footprint spans: pin 1 and its image through the centre, 20 mil around.
  TQelBox reach() const {
    const TQelPoint o(2 * centre.X - pin1.X, 2 * centre.Y - pin1.Y);
    return TQelBox(std::min(pin1.X, o.X) - 508000, std::min(pin1.Y, o.Y) - 508000, std::max(pin1.X, o.X) + 508000,
                   std::max(pin1.Y, o.Y) + 508000);
  }
  double distance(TQelPoint p) const {
    const TQelBox b = reach();
    const double dx = std::max({0.0, double(b.W) - p.X, double(p.X) - b.E});
    const double dy = std::max({0.0, double(b.S) - p.Y, double(p.Y) - b.N});
    return std::hypot(dx, dy);
  }
};

std::vector<Placement> readPlacements() {
  QFile f(corpusDir() + kDir + QStringLiteral("Pick_Place_for_SE_SG_IF_V2.csv"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<Placement> r;
  const auto mil = [](QString s) { return static_cast<int32_t>(std::lround(s.remove(QStringLiteral("mil")).toDouble() * 25400)); };
  for (const QByteArray& raw : f.readAll().split('\n')) {
    QStringList c = QString::fromLatin1(raw).trimmed().split(QStringLiteral("\",\""));
    if (c.size() < 11 || c[0] == QStringLiteral("\"Designator")) continue;
    r.push_back({c[0].mid(1), TQelPoint(mil(c[2]), mil(c[3])), TQelPoint(mil(c[6]), mil(c[7])), c[9].toFloat()});
  }
  return r;
}

bool load(std::unique_ptr<TQelBoard>& board, const char* file, int32_t id) {
  QFile f(corpusDir() + kDir + QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QBuffer b;
  b.setData(f.readAll());
  QString code;
  return LoadStencilLayer(board, b, id, nullptr, code);
}

// Component features at the placement centres, and one test pad per paste opening named after
// the nearest component (by the area its footprint spans, then by centre), as an imported netlist
// would give them.
void addPlacementLayers(TQelBoard& board, const std::vector<Placement>& places) {
  TQelStepItem& step = *board.Step();
  step.AddLayerItem(std::make_unique<TQelLayerItem>(StLayerComponentsTop), QString());
  TQelLayerItem& comps = *step.LastLayer();
  comps.AddSetItem(0);
  for (const Placement& p : places) {
    auto c = std::make_unique<TQelFeComponent>(p.centre);
    c->SetDes(p.des);
    c->SetRot(p.rotation);
    c->CalculateBoundingBox();
    comps.LastSet()->AddFeature(std::move(c));
  }
  TQelLayerItem* paste = StencilLayer(board, StLayerPasteTop);
  step.AddLayerItem(std::make_unique<TQelLayerItem>(StLayerTestPadsTop), QString());
  TQelLayerItem& pads = *step.LastLayer();
  pads.AddSetItem(0);
  auto* shape = pads.FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  shape->CalculateBoundingBox();
  const TQelListFeature& o = paste->LastSet()->FFeatures;
  for (qsizetype i = 0; i < o.Count(); ++i) {
    const TQelPoint c = o.GetItem(i)->BoundBox.GetCenter();
    const Placement* best = nullptr;
    std::pair<double, int64_t> bestD;
    for (const Placement& p : places)
      if (const std::pair d{p.distance(c), p.centre.SqrDistanceBetween(c)}; !best || d < bestD) {
        best = &p;
        bestD = d;
      }
    auto pad = std::make_unique<TQelFePadItem>(c, shape);
    pad->CalculateBoundingBox();
    pad->SetDes(best->des);
    pad->SetPinNr(QString::number(i));
    pads.LastSet()->AddFeature(std::move(pad));
  }
}

}  // namespace

TEST(StencilCorpus, FootprintListsOfARealBoard) {
  const std::vector<Placement> places = readPlacements();
  if (places.empty()) GTEST_SKIP() << "corpus not present";
  std::unique_ptr<TQelBoard> board;
  ASSERT_TRUE(load(board, "SE_SG_IF_V2.GTS", StLayerPasteTop));
  ASSERT_TRUE(load(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(load(board, "SE_SG_IF_V2.GTL", 1280));
  TQelLayerItem* paste = StencilLayer(*board, StLayerPasteTop);
  ASSERT_NE(paste, nullptr);
  EXPECT_EQ(paste->LastSet()->Name(), QStringLiteral("SolderPasteTop"));
  EXPECT_EQ(paste->LastSet()->Tag(), 1000);
  addPlacementLayers(*board, places);
  const qsizetype testPads = StencilLayer(*board, StLayerTestPadsTop)->FeatureCount();

  NamePasteFromPadLayer(*board);
  TStPnpList top, bottom;
  BuildFootprintLists(*board, top, bottom, false);
  EXPECT_EQ(StencilLayer(*board, StLayerTestPadsTop)->FeatureCount(), testPads);

  const struct {
    const char* des;
    int pads;
    std::set<float> dirs;
    double pitchMm;
  } table[] = {
      {"R260", 2, {90, 270}, 1.9304},   // 0805 at 90 degrees: pads 38 mil below and above the centre
      {"U202", 16, {0, 180}, 1.27},     // SO-16 at 90 degrees: two rows left and right, 50 mil pitch
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.des);
    TStPnpItem* c = top.GetItemByDes(QString::fromLatin1(row.des));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->fLPadLoc.Count(), row.pads);
    const sArray d = c->fLPadLoc.GetDirections(true);
    ASSERT_EQ(d.size(), row.dirs.size());
    auto want = row.dirs.begin();
    for (float got : std::set<float>(d.begin(), d.end())) EXPECT_NEAR(got, *want++, 0.05);  // pads 0.01 degree off axis
    EXPECT_NEAR(c->Pitch() / 1e6, row.pitchMm, 0.01);
    EXPECT_EQ(c->fLUserShList.Count(), 1);
    EXPECT_GE(c->fLNewShList.Count(), 1);
  }
  // A mounting hole's opening is a single round pad: its own component, pitch 0.
  if (TStPnpItem* hole = top.GetItemByDes(QStringLiteral("ZB1"))) {
    EXPECT_EQ(hole->fLPadLoc.Count(), 1);
    EXPECT_EQ(hole->Pitch(), 0);
  }

  // A second build gives the same lists.
  std::vector<std::pair<QString, qsizetype>> first;
  for (qsizetype i = 0; i < top.Count(); ++i) first.emplace_back(top.Items(i)->Designator(), top.Items(i)->fLPadLoc.Count());
  NamePasteFromPadLayer(*board);
  BuildFootprintLists(*board, top, bottom, false);
  std::vector<std::pair<QString, qsizetype>> second;
  for (qsizetype i = 0; i < top.Count(); ++i) second.emplace_back(top.Items(i)->Designator(), top.Items(i)->fLPadLoc.Count());
  EXPECT_EQ(first, second);
  EXPECT_EQ(StencilLayer(*board, StLayerTestPadsTop)->FeatureCount(), testPads);
}
