// A real board: the solder-mask openings of a published design loaded as paste, a component
// layer and a test-pad layer made from its placement file, then the footprint lists built.
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilFootprintLists.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "StencilCreatorTestKit.h"
#include "TestPaths.h"
#include "platform/Messages.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <set>

using namespace stenciltest;

namespace {


bool load(std::unique_ptr<TQelBoard>& board, const char* file, int32_t id) {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/") + QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QBuffer b;
  b.setData(f.readAll());
  QString code;
  return LoadStencilLayer(board, b, id, nullptr, code, QStringLiteral("corpus"));
}

}  // namespace

TEST(StencilCorpus, FootprintListsOfARealBoard) {
  const std::vector<Placement> places = readPlacements();
  if (places.empty()) QEL_CORPUS_MISSING();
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
