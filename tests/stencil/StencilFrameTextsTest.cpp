/*
 * Follows the identifying texts of a stencil frame through placement at fixed spots, placement on
 * marks already in the frame, and conversion back to marks. The helpers build a board with one
 * frame layer, add tagged pads to it and collect the text strings found there. PlaceFrameTexts
 * records place, tag and pad size in a list, and PlaceFixedFrameTexts needs that same list
 * afterwards to restore the marks.
 */
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

namespace {

// Board units per millimetre, so coordinates are in nanometres; an int32_t therefore reaches only
// about 2147 mm.
constexpr int32_t kMm = 1000000;

// The layer is handed over to the board, so the returned reference is valid only while the board
// lives. The set is added because addMark puts its pads in the last one.
TQelLayerItem& frameLayer(TQelBoard& board) {
  board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(StLayerFrame), QString());
  TQelLayerItem& f = *board.Step()->LastLayer();
  f.AddSetItem(0);
  return f;
}

// Marks with the same tag share one shape: a second call with a known tag ignores its width.
void addMark(TQelLayerItem& f, int32_t tag, int32_t width, TQelPoint at) {
  TQelShape* s = f.FShapes.GetItemByTag(tag);
  if (!s) {
    s = f.FShapes.Add(std::make_unique<TQelShBasic>(width, ShRound, 0.0f));
    s->SetTag(tag);
    s->CalculateBoundingBox();
  }
  auto p = std::make_unique<TQelFePadItem>(at, s);
  p->CalculateBoundingBox();
  f.LastSet()->AddFeature(std::move(p));
}

QStringList texts(const TQelLayerItem& f) {
  QStringList r;
  for (qsizetype s = 0; s < f.FSets.Count(); ++s) {
    const TQelListFeature& fs = f.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* t = dynamic_cast<const TQelFeTextItem*>(fs.GetItem(i))) r << t->Text();
  }
  return r;
}

}  // namespace

TEST(FrameTexts, FixedPlacesAndCutTexts) {
  TQelBoard board(true);
  TQelLayerItem& f = frameLayer(board);
  // Text placement needs a shape on the layer; with none it only reports a message, as the last
  // test shows.
  f.FShapes.Add(std::make_unique<TQelShBrush>(10000, ShRound, 0.0f))->SetTag(90);
  StencilFrameTextValues v;
  // Both values are 45 characters long, five more than are kept. The leading A of the article
  // shows that the end is cut off, leaving A and 39 letters.
  v.ProductName = QString(45, QLatin1Char('N'));
  v.Article = QStringLiteral("A") + QString(44, QLatin1Char('a'));
  v.Number = QStringLiteral("123");
  TStencilTextList list;
  bool placed = false;
  TQelPoint size;
  PlaceFrameTexts(2, board, v, placed, 0, 0, list, size);
  EXPECT_TRUE(placed);
  ASSERT_EQ(list.Count(), 4);
  // Tags from the lowest text upwards: 50 at 5 mm, 54 at 10, 52 at 15 and 56 at 20.
  const int32_t tags[] = {50, 54, 52, 56};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(list.Items(i)->fPoint, TQelPoint(5 * kMm, (5 + 5 * i) * kMm));
    EXPECT_EQ(list.Items(i)->fDCode, tags[i]);
    EXPECT_EQ(list.Items(i)->fPadSize, 5 * kMm);
  }
  const QStringList placedTexts = texts(f);
  EXPECT_TRUE(placedTexts.contains(QString(40, QLatin1Char('N'))));
  EXPECT_TRUE(placedTexts.contains(QStringLiteral("A") + QString(39, QLatin1Char('a'))));
  // No company name was given, so a quoted placeholder takes the fourth place.
  EXPECT_TRUE(placedTexts.contains(QStringLiteral("\"Company name\"")));
  EXPECT_EQ(f.LastSet()->Name(), QStringLiteral("TextBottom"));
  // The size is the outline drawn while the block is moved: its width and, downwards from the
  // pointer on screen, its negative height; the four texts stand 20 mm and more tall together.
  const TQelBox block = f.LastSet()->CalculateBoundingBox(true);
  EXPECT_EQ(size, TQelPoint(block.GetWidth(), -block.GetHeight()));
  EXPECT_LE(size.Y, -20 * kMm);

  // Mode 1 at a given place: the number only.
  TStencilTextList one;
  EXPECT_TRUE(PlaceFrameTexts(1, board, v, one));
  EXPECT_EQ(one.Count(), 1);
}

TEST(FrameTexts, MarksBecomeTextsAndBackAgain) {
  TQelBoard board(true);
  TQelLayerItem& f = frameLayer(board);
  // The widths of 1 and 12 mm are deliberately extreme: the list reports them as 2 and 9 mm.
  addMark(f, 50, 1 * kMm, TQelPoint(10 * kMm, 10 * kMm));
  addMark(f, 56, 12 * kMm, TQelPoint(10 * kMm, 40 * kMm));
  addMark(f, 53, 3 * kMm, TQelPoint(10 * kMm, 60 * kMm));  // a mark without a text
  StencilFrameTextValues v;
  v.Number = QStringLiteral("4711");
  TStencilTextList list;
  bool placed = false;
  TQelPoint size;
  PlaceFrameTexts(0, board, v, placed, list, size);
  EXPECT_TRUE(placed);
  // Three marks went in, but tag 53 leaves no entry, although its pad is removed too.
  ASSERT_EQ(list.Count(), 2);
  // Visited from the last feature: the company first.
  EXPECT_EQ(list.Items(0)->fDCode, 56);
  EXPECT_EQ(list.Items(0)->fPadSize, 9 * kMm);
  EXPECT_EQ(list.Items(1)->fPadSize, 2 * kMm);
  EXPECT_TRUE(texts(f).contains(QStringLiteral("4711")));
  qsizetype pads = 0;
  for (qsizetype s = 0; s < f.FSets.Count(); ++s)
    for (qsizetype i = 0; i < f.FSets.GetItem(s)->FeatureCount(); ++i)
      pads += dynamic_cast<TQelFePadItem*>(f.FSets.GetItem(s)->FFeatures.GetItem(i)) != nullptr;
  EXPECT_EQ(pads, 0);  // every mark is gone

  list.Items(1)->fPoint = TQelPoint(20 * kMm, 10 * kMm);  // the user moved the number
  EXPECT_TRUE(PlaceFixedFrameTexts(board, list, kMm, 0));
  EXPECT_TRUE(texts(f).isEmpty());
  EXPECT_TRUE(FrameHasNumberMark(board));
  const TQelFeature* mark = f.LastSet()->FFeatures.Last();
  // The shift of 1 mm in X is added to the moved place, 20 + 1 = 21, and the restored pad takes
  // its 2 mm from the list, not the original 1 mm.
  EXPECT_EQ(mark->Location(), TQelPoint(21 * kMm, 10 * kMm));
  EXPECT_EQ(static_cast<const TQelShPrimitive*>(mark->Shape())->Width(), 2 * kMm);
}

TEST(FrameTexts, FrameWithoutAperturesGetsNoTexts) {
  TQelBoard board(true);
  TQelLayerItem& f = frameLayer(board);
  ScriptedMessages messages;
  TStencilTextList list;
  // The result is true even though nothing was placed, so it cannot be used to tell whether the
  // frame got its texts.
  EXPECT_TRUE(PlaceFrameTexts(1, board, {}, list));
  EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("No Shapes in ")});
  EXPECT_EQ(f.FeatureCount(), 0);
}
