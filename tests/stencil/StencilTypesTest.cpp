/*
 * Exercises the stencil data types and layer routines on small boards built in memory, from frame
 * records and fiducial lists to a frame outline exported as Gerber. The tests share no state;
 * those that need layers build them with addLayer, then add shapes with addRound and pads that
 * point to those shapes. Several tests run a sequence on one object, so a later expectation
 * depends on the calls before it. The last test passes its result to gerbv and counts dark pixels,
 * which checks the export with a separate reader.
 */
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "TestPaths.h"
#include "PeerRequired.h"
#include "ScopedUserFormat.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr int32_t kMm = 1000000;

// Keeps what is added to the combo in memory, captions and tags at matching indexes. Count must
// report the real number of entries, as a second fill is expected to leave a filled combo alone.
struct ComboRecorder : TStComboItems {
  QStringList captions;
  QList<int32_t> tags;
  int Count() const override { return static_cast<int>(captions.size()); }
  void AddItem(const QString& c, int32_t t) override { captions << c; tags << t; }
};

// The set is added at once because the tests put features in through LastSet(). The board owns the
// layer, so the reference is good only while the layer stays on the board.
TQelLayerItem& addLayer(TQelBoard& board, int32_t id) {
  board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
  TQelLayerItem& l = *board.Step()->LastLayer();
  l.AddSetItem(0);
  return l;
}

// Uses Add and not GetOrAddShape, so that shapes of equal diameter stay separate and each keeps
// its own tag.
TQelShape* addRound(TQelLayerItem& l, int32_t d, int32_t tag) {
  TQelShape* s = l.FShapes.Add(std::make_unique<TQelShBasic>(d, ShRound, 0.0f));
  s->SetTag(tag);
  return s;
}

}  // namespace

TEST(StencilFrameRecord, GenericAndCampaignFrames) {
  // Either value can make a frame generic: ID 55 is generic with type 7 but not with type 3, while
  // IDs 2 and 10782 are generic even with type 3.
  const struct {
    int32_t id, type;
    bool generic, campaign;
  } cases[] = {{2, 3, true, false}, {1, 0, true, false}, {10782, 3, true, true}, {55, 7, true, false}, {55, 3, false, false}};
  for (const auto& c : cases) {
    const TStencilFrame f(c.id, 1, 120, -1, c.type, 500, 400, QStringLiteral("F"), QStringLiteral("Co"), true, false, false);
    EXPECT_EQ(f.Genric(), c.generic) << c.id << "/" << c.type;
    EXPECT_EQ(f.Campaign(), c.campaign) << c.id;
    EXPECT_FALSE(f.AllowRounding());
  }
}

TEST(StencilFrameRecord, AdjustmentsAndFiducials) {
  TStencilAdjustments a;
  a.AddAdjust(true, false, -10, false);
  // An exact repeat is dropped; the next call differs only in the last flag, fIsLocal, and counts
  // as a new adjustment.
  a.AddAdjust(true, false, -10, false);
  EXPECT_EQ(a.Length(), 1);
  a.AddAdjust(true, false, -10, true);
  EXPECT_EQ(a.Length(), 2);
  EXPECT_TRUE(a.GetItem(1)->fIsLocal);

  TStFiducialList l;
  EXPECT_EQ(l.GetItemByID(7), nullptr);
  for (int i = 0; i < 3; ++i) l.Add(std::make_unique<TStFiducialItem>(TQelPoint(i * kMm, kMm), 10 + i, true, 1, kMm));
  l.Add(std::make_unique<TStFiducialItem>(TQelPoint(2 * kMm, 3 * kMm), 20, false, 1, kMm));
  l.SetPositionAsSelected(true, TQelPoint(kMm + 1, kMm));  // 1 nm away: nothing
  EXPECT_EQ(l.CountSide(true), 3);
  // CountSide counts the fiducials not yet selected, so selecting one of three leaves 2. The
  // position must match to the nanometre.
  l.SetPositionAsSelected(true, TQelPoint(kMm, kMm));
  EXPECT_EQ(l.CountSide(true), 2);
  EXPECT_EQ(l.GetItem(4), nullptr);
  EXPECT_EQ(l.GetItemByID(20), l.GetItem(3));

  // Mirroring turns the bottom fiducial's x from 2 to -2 mm and the offset brings it to 8 mm. Both
  // calls leave the top side where it is.
  l.MirrorBottomSide(true);
  l.Offset(TQelPoint(10 * kMm, 0));
  EXPECT_EQ(l.GetItem(3)->Location(), TQelPoint(8 * kMm, 3 * kMm));
  EXPECT_EQ(l.GetItem(0)->Location(), TQelPoint(0, kMm));  // top untouched
  EXPECT_EQ(l.Print().split(QStringLiteral("\r\n")).value(1), QStringLiteral("X:1 Y:1 Top Sel"));
  EXPECT_EQ(l.Print().split(QStringLiteral("\r\n")).value(3), QStringLiteral("X:8 Y:3 Bot Not sel"));
  // Clearing a side removes its selected fiducials too: all three top ones go and the bottom one
  // remains.
  l.ClearSide(true);
  EXPECT_EQ(l.Count(), 1);
}

// Lengths read in the user's number format: a fixed decimal comma, then the system's own (ctest
// runs this again under a German locale).
TEST(StencilLengthFormat, LengthsInTheUsersNumberFormat) {
  // Exactly 1 mm is still written in um and larger values in mm with up to three decimals, so
  // 1234567 becomes 1.235mm. A negative length gives an empty text.
  const struct {
    int64_t nm;
    const char* text;
  } lengths[] = {{150000, "150um"}, {1000000, "1000um"}, {1500000, "1.5mm"}, {1234567, "1.235mm"}, {0, "0um"}, {-1, ""}};
  inCommaAndSystemFormats([&] {
    for (const auto& c : lengths)
      EXPECT_EQ(FormatStencilLength(c.nm), ScopedUserFormat::inUserFormat(QString::fromLatin1(c.text))) << c.nm;
  });
}

TEST(StencilLengthFormat, ThicknessesAndSides) {
  ComboRecorder combo;
  QStringList list;
  // The asterisk stays in the caption and in the list's name but is cut from the number: "127*"
  // gets tag 127. The prompt with tag -1 goes into the combo only, so the combo has five entries
  // and the list four.
  FillThicknessCombo(combo, list, QStringLiteral("80;100;127*;30*"), false);
  EXPECT_EQ(list, (QStringList{QStringLiteral("80=80"), QStringLiteral("100=100"), QStringLiteral("127*=127"), QStringLiteral("30*=30")}));
  EXPECT_EQ(combo.captions.value(0), QStringLiteral("Choose stencil thickness"));
  EXPECT_EQ(combo.captions.value(3), QStringLiteral("127*"));
  EXPECT_EQ(combo.tags, (QList<int32_t>{-1, 80, 100, 127, 30}));
  FillThicknessCombo(combo, list, QStringLiteral("1;2"), true);  // a filled combo stays
  EXPECT_EQ(combo.Count(), 5);

  const struct {
    bool t, b, both;
    const char* text;
  } sides[] = {{true, false, false, "Top"}, {false, true, false, "Bottom"}, {true, true, false, "Top/Bottom"},
               {false, false, true, "Top and Bottom"}, {false, false, false, "keep"}};
  for (const auto& c : sides) {
    // Seeded so that the last case can show that the text is left untouched when no side is given.
    QString text = QStringLiteral("keep");
    StencilSideText(c.t, c.b, c.both, text);
    EXPECT_EQ(text, QString::fromLatin1(c.text));
  }
}

TEST(StencilLengthFormat, TagRanges) {
  // A replaced tag becomes 100 plus the shape's index, not the next free number: 10000 at index 1
  // becomes 101. The result is true only when no tag had to change.
  const struct {
    QList<int32_t> tags, expected;
    bool result;
  } cases[] = {{{10, 11, 12}, {10, 11, 12}, true},
               {{1, 2, 150}, {100, 101, 102}, false},
               {{5, 50, 90}, {100, 50, 90}, false},  // frame marks keep their tags
               {{12, 10000}, {12, 101}, false}};
  for (const auto& c : cases) {
    TQelBoard board(true);
    TQelLayerItem& l = addLayer(board, StLayerPasteTop);
    for (int32_t t : c.tags) l.LastSet()->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(), addRound(l, kMm, t)));
    EXPECT_EQ(RetagLayerShapes(&l), c.result);
    QList<int32_t> got;
    for (qsizetype i = 0; i < l.FShapes.Count(); ++i) got << l.FShapes.GetItem(i)->Tag();
    EXPECT_EQ(got, c.expected);
  }
  // A null layer counts as having nothing to change.
  EXPECT_TRUE(RetagLayerShapes(nullptr));

  // A board's paste layers are brought into range on either side.
  TQelBoard board(true);
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom}) {
    TQelLayerItem& l = addLayer(board, id);
    for (int32_t t : {1, 20000}) l.LastSet()->AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(), addRound(l, kMm, t)));
  }
  RetagPasteLayers(board);
  // Numbering starts again at 100 on each layer, so both sides end up with the same tags.
  for (const int32_t id : {StLayerPasteTop, StLayerPasteBottom}) {
    const TQelLayerItem& l = *StencilLayer(board, id);
    EXPECT_EQ(l.FShapes.GetItem(0)->Tag(), 100) << id;
    EXPECT_EQ(l.FShapes.GetItem(1)->Tag(), 101) << id;
  }
}

TEST(StencilLayerRoutines, NamedFeaturesAndUnusedShapes) {
  TQelBoard board(true);
  TQelLayerItem& frame = addLayer(board, StLayerFrame);
  TQelShape* used = addRound(frame, kMm, 50);
  addRound(frame, 2 * kMm, 51);
  auto pad = std::make_unique<TQelFePadItem>(TQelPoint(), used);
  pad->SetName(QStringLiteral("Fixed"));
  frame.LastSet()->AddFeature(std::move(pad));
  // The second pad goes into a set of its own, so that deleting the first pad empties a whole set.
  frame.AddSetItem(0);
  auto keep = std::make_unique<TQelFePadItem>(TQelPoint(kMm, 0), used);
  keep->SetName(QStringLiteral("Fixed text"));  // not the same name: stays
  frame.LastSet()->AddFeature(std::move(keep));

  EXPECT_TRUE(FrameHasNumberMark(board));
  // Only the 2 mm shape goes, as no pad uses it; both pads share the one with tag 50.
  EXPECT_TRUE(PurgeUnusedShapes(frame));
  ASSERT_EQ(frame.FShapes.Count(), 1);
  EXPECT_EQ(frame.FShapes.GetItem(0)->Tag(), 50);
  EXPECT_TRUE(DeleteNamedFeatures(board, QStringLiteral("Fixed"), StLayerFrame));
  ASSERT_EQ(frame.SetCount(), 1);  // the emptied first set is gone
  EXPECT_EQ(frame.FeatureCount(), 1);
  // A layer the board does not have is no failure: there is nothing to delete.
  EXPECT_TRUE(DeleteNamedFeatures(board, QStringLiteral("Fixed"), 4000));

  // Unlike RetagLayerShapes, which keeps a tag of 50, this renumbers from 100 regardless.
  RenumberShapeTags(&frame);
  EXPECT_EQ(frame.FShapes.GetItem(0)->Tag(), 100);
}

TEST(MakeFrameOutline, LayerAndGerberThatGerbvRenders) {
  TQelBoard board(true);
  addLayer(board, StLayerFrame);  // an old frame is replaced
  ASSERT_TRUE(MakeFrameOutlineLayer(50 * kMm, 40 * kMm, board));
  ASSERT_EQ(board.Step()->FLayers.Count(), 1);
  // Fetched from the board after the call, because the layer added above has been replaced.
  TQelLayerItem* frame = StencilLayer(board, StLayerFrame);
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->Name(), QStringLiteral("100000-pf.gbr"));
  ASSERT_EQ(frame->FShapes.Count(), 1);
  EXPECT_EQ(frame->FShapes.GetItem(0)->Tag(), 90);
  EXPECT_EQ(static_cast<TQelShPrimitive*>(frame->FShapes.GetItem(0))->Width(), 10000);
  EXPECT_EQ(frame->LastSet()->Name(), QStringLiteral("CuttingOutside"));
  EXPECT_EQ(frame->FeatureCount(), 4);
  // The box is exactly the frame size: the 10000 nm stroke must not widen it by its half, 5000 nm.
  EXPECT_EQ(frame->CalculateBoundingBox(false), TQelBox(0, 0, 50 * kMm, 40 * kMm));

  const std::unique_ptr<QBuffer> out = ExportStencilFrameGerber(*frame);
  ASSERT_TRUE(out);
  // The shape's tag becomes the aperture number in the Gerber file, so tag 90 has to appear as
  // D90.
  EXPECT_TRUE(out->data().contains("%ADD90")) << out->data().left(400).toStdString();
  if (QStandardPaths::findExecutable(QStringLiteral("gerbv")).isEmpty()) QEL_PEER_MISSING("gerbv");
  QTemporaryDir dir;
  const QString gbr = dir.filePath(QStringLiteral("frame.gbr"));
  const QString png = dir.filePath(QStringLiteral("frame.png"));
  QFile f(gbr);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(out->data());
  // Closing writes out buffered bytes; gerbv could otherwise read an incomplete file.
  f.close();
  QProcess gerbv;
  gerbv.start(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-D"), QStringLiteral("100"),
                                        QStringLiteral("-b"), QStringLiteral("#ffffff"), QStringLiteral("-f"), QStringLiteral("#000000"),
                                        QStringLiteral("-o"), png, gbr});
  ASSERT_TRUE(gerbv.waitForFinished(-1));
  EXPECT_EQ(gerbv.exitCode(), 0) << gerbv.readAllStandardError().toStdString();
  const QImage img(png);
  ASSERT_FALSE(img.isNull());
  // At 100 dpi the 180 mm outline is about 700 pixels long, so a limit of 100 leaves room for thin
  // rendering, while a blank white picture gives 0.
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
  EXPECT_GT(dark, 100);  // the outline is drawn
}
