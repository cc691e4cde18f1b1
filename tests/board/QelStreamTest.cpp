/*
 * Checks that boards and panels survive being written to the .qel stream and read back, and that
 * the parser takes older versions and refuses damaged data. Input comes from two sides: makeBoard
 * and makePanel build object trees that go through writeBoard and parse, while Bytes and
 * handStream spell out streams byte by byte, so that a mistake shared by writer and reader still
 * shows. Object IDs come from a program-wide counter and some record fields depend on a
 * program-wide current layer, so the order of build, write, reset and parse matters in each test.
 * With the counter reset before parsing, stored IDs come back unchanged; otherwise they are
 * shifted by the counter's value.
 */
#include "board/QelStream.h"

#include "BoardModelCompare.h"
#include "board/QelChangeDef.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeTab.h"
#include "board/QelFeText.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "geometry/QelBase.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// ---------------------------------------------------------------------------------------------
// Streams by hand: the records as the layout gives them, little-endian.

struct Bytes {
  // The bytes gathered so far. The append methods return the object itself, so a record is written
  // as one chain that ends in .b.
  QByteArray b;
  // Takes an int so that enumerators, flags and class numbers pass without a cast; only the low
  // eight bits are kept, so 200 becomes the byte C8.
  Bytes& u8(int v) {
    b.append(char(uint8_t(v)));
    return *this;
  }
  // The byte order is fixed whatever the host uses: 13 is appended as 0D 00 00 00.
  Bytes& i32(int32_t v) {
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
    return *this;
  }
  // Copies the bit pattern instead of converting the number: 90.0f has the bits 42B40000 and is
  // appended as 00 00 B4 42.
  Bytes& f32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return i32(int32_t(u));
  }
  // Eight bytes, low byte first, again from the bit pattern, so the value read back must be
  // exactly the same double.
  Bytes& f64(double v) {
    uint64_t u;
    std::memcpy(&u, &v, 8);
    char c[8];
    qToLittleEndian(u, c);
    b.append(c, 8);
    return *this;
  }
  // The prefix counts bytes, not characters, and no terminator follows. "T1" becomes 04 00 00 00
  // 54 00 31 00, and an empty string is just four zero bytes.
  Bytes& str(const QString& s) {
    i32(int32_t(s.size() * 2));
    for (const QChar ch : s) {
      char c[2];
      qToLittleEndian(ch.unicode(), c);
      b.append(c, 2);
    }
    return *this;
  }
  Bytes& pt(int32_t x, int32_t y) { return i32(x).i32(y); }
  // Adds no length or class number, so it serves both for the header's plain characters and for
  // splicing complete records into a list.
  Bytes& raw(const QByteArray& r) {
    b.append(r);
    return *this;
  }
};

// Runs any writing function against a buffer in memory, so single records and whole boards are
// captured the same way.
QByteArray written(const std::function<void(QIODevice&)>& write) {
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  write(out);
  return out.data();
}

QByteArray writeBoard(const TQelBoard& board) {
  return written([&](QIODevice& s) { board.WriteToStream(s); });
}

// The data has to be set before the buffer is opened, because QBuffer ignores setData on an open
// device. The buffer is read-only, which is enough for plain streams; the product file tests open
// their own buffer for writing too, since the parser changes bytes in it.
std::unique_ptr<TQelBoard> parse(const QByteArray& bytes) {
  QBuffer in;
  in.setData(bytes);
  in.open(QIODevice::ReadOnly);
  return TQelParser::ParseQel(in);
}

// ---------------------------------------------------------------------------------------------
// Boards built by the tests.

// A layer holding every aperture kind and every feature kind the writer produces.
void fillLayer(TQelLayerItem& layer, bool pickPlaceName) {
  // The order of the apertures is part of the tests: they look up entry 0 (this round one), entry
  // 4 (the rectangle) and entry 9 (the user shape) by index. Add new kinds at the end or adjust
  // those lookups.
  auto* round = layer.FShapes.Add(std::make_unique<TQelShBasic>(200000, ShRound, 0.0f));
  auto* brush = layer.FShapes.Add(std::make_unique<TQelShBrush>(150000, ShSquare, 0.0f));
  layer.FShapes.Add(std::make_unique<TQelShDonut>(500000, 250000, ShRound, 0.0f));
  layer.FShapes.Add(std::make_unique<TQelShThermal>(800000, 600000, 100000, 4, ShRound, 45.0f));
  auto* rect = layer.FShapes.Add(std::make_unique<TQelShRect>(600000, 300000, ShRect, 90.0f));
  rect->Purpose = QStringLiteral("SMDPad,CuDef");
  rect->Attr = QStringLiteral("attr");
  layer.FShapes.Add(std::make_unique<TQelShRounded>(700000, 400000, 50000, ShRect, 0.0f, true,
                                                    false, true, false));
  layer.FShapes.Add(
      std::make_unique<TQelShMoire>(2000000, 100000, 200000, 3, 50000, 2200000, 0.0f));
  // Owned by the layer's table; the hole and the slot below only borrow the pointer, as the other
  // features do with their apertures.
  auto* tool = layer.FShapes.Add(
      std::make_unique<TQelShDrillTool>(300000, 305000, DrRouter, 10000, 20000, 0));
  tool->SetName(QStringLiteral("T01"));
  auto polyShape = TQelShPolygonShape::CreateOuterRectangle(400000, 200000);
  layer.FShapes.Add(std::move(polyShape));
  auto user = std::make_unique<TQelShUserShape>();
  // The last argument is the exposure. One primitive is exposed and one is clear, so that a reader
  // that ignored the flag would be noticed.
  user->AddShape(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f), -200000, 0, true);
  user->AddShape(std::make_unique<TQelShRect>(100000, 50000, ShRect, 0.0f), 200000, 0, false);
  layer.FShapes.Add(std::move(user));
  auto* font = layer.FShapes.Add(std::make_unique<TQelShFont>(2000000, FSLEDBold));

  // Features are looked up by index as well: 0 is the full pad, 1 the pad without a shape, 2 the
  // line.
  TQelSetItem* dark = layer.FSets.Add(std::make_unique<TQelSetItem>(0, QStringLiteral("Dark")));
  dark->FAttr = QStringLiteral(".N,GND");
  auto* pad =
      dark->FFeatures.Add(std::make_unique<TQelFePadItem>(TQelPoint{1000000, 2000000}, rect));
  // Pad names are stored on pick-and-place layers only. A name given on another layer would not
  // come back, and the comparison with the source would fail.
  pad->SetName(pickPlaceName ? QStringLiteral("U1-1") : QString());
  pad->SetDes(QStringLiteral("U1"));
  pad->SetNetName(QStringLiteral("GND"));
  pad->SetPinName(QStringLiteral("VSS"));
  pad->SetPinNr(QStringLiteral("1"));
  pad->SetAttr(QStringLiteral("x"));
  // Nonzero on purpose in every layer: the tag must come back on the rout layer and read as 0 on a
  // plain one.
  pad->SetTag(7);
  dark->FFeatures.Add(std::make_unique<TQelFePadItem>(TQelPoint{-5, 5}, nullptr));  // no shape
  auto* line = dark->FFeatures.Add(
      std::make_unique<TQelFeLine>(TQelPoint{0, 0}, TQelPoint{3000000, 0}, round));
  line->SetTag(3);
  dark->FFeatures.Add(std::make_unique<TQelFeArc>(TQelPoint{1000000, 0}, TQelPoint{0, 1000000},
                                                  TQelPoint{0, 0}, false, brush));
  auto region = TQelPolygonAdv::CreateOuterRectangle(5000000, 4000000);
  auto cutout = TQelPolygon::CreateRectangle(TQelPoint{0, 0}, 1000000, 1000000);
  // Gives the region a hole, so the polygon record has to carry a nested outline besides its outer
  // one.
  region->CutOuts().Add(std::move(cutout));
  auto* poly = dark->FFeatures.Add(std::make_unique<TQelFePolygonItem>(std::move(region)));
  poly->SetPurpose(QStringLiteral("Conductor"));
  auto* text = dark->FFeatures.Add(std::make_unique<TQelFeTextItem>(
      TQelPoint{100, 200}, font, QStringLiteral("REV A"), 90.0f, true, false));
  // A text record on a plain layer has no field for a name, so one left here would be lost on
  // reading back.
  text->SetName(QString());

  TQelSetItem* clear =
      layer.FSets.Add(std::make_unique<TQelSetItem>(QelClearColor, QStringLiteral("Clear")));
  clear->FFeatures.Add(std::make_unique<TQelFeHoleItem>(TQelPoint{700, 800}, tool, true));
  auto* slot =
      clear->FFeatures.Add(std::make_unique<TQelFeSlotItem>(TQelBox(0, 0, 2000000, 1000000), tool));
  slot->SetName(QStringLiteral("SlotPlated"));
  slot->SetOriginallyClosed(true);
  // The end point lies 500000 to the right of the centre, so this is an arc of radius 500000, and
  // the slot's path holds a curved segment.
  slot->Segments().AddArc(TQelPoint{2500000, 500000}, TQelPoint{2000000, 500000}, psCCWArc);

  auto comp = std::make_unique<TQelFeComponent>(TQelPoint{4000000, 4000000});
  comp->SetStyle(csIC);
  comp->SetOkBom(true);
  comp->SetPnP(true);
  // This flag and the next are the opposite of what the reader assumes for streams too old to hold
  // them (not DNP, with key), so a flag dropped by the writer or skipped by the reader changes the
  // result.
  comp->SetDNP(true);
  comp->SetHasKey(false);
  comp->SetHeight(1.25f);
  comp->SetRot(270.5);
  comp->SetSldrPass(2);
  comp->SetSldrTemp(245.5f);
  comp->SetSldrTime(30);
  // List texts keep their line breaks inside one string; the CR LF pairs have to come back
  // untouched.
  comp->SetAltList(QStringLiteral("MakerA=PN1\r\nMakerB=PN2\r\n"));
  comp->SetFootprintName(QStringLiteral("SO8"));
  comp->SetLibDescr(QStringLiteral("op amp"));
  comp->SetManufPN(QStringLiteral("LM358"));
  comp->SetSupplierList(QStringLiteral("Dist=123\r\n"));
  comp->SetUID(QStringLiteral("{uid}"));
  comp->SetValue(QStringLiteral("LM358"));
  comp->SetOutline(QStringLiteral("Body"), TQelPolygon::CreateRectangle(2000000, 1000000));
  comp->SetOutline(QStringLiteral("Courtyard"), TQelPolygon::CreateRectangle(3000000, 2000000));
  // Pins are pads of their own inside the component's record, yet they take their aperture from
  // the layer's table, so the reference must also be resolved one level deeper.
  comp->Pins().Add(std::make_unique<TQelFePadItem>(TQelPoint{3000000, 4000000}, rect));
  // Ownership passes to the set here, so comp is empty afterwards and nothing more can be set
  // through it.
  dark->FFeatures.Add(std::move(comp));
}

std::unique_ptr<TQelBoard> makeBoard() {
  // With true the board brings its own step, which is why Step() can be used at once; with false
  // it has none until SetStep is called.
  auto board = std::make_unique<TQelBoard>(true);
  board->SetName(QStringLiteral("Board 1"));
  TQelStepItem* step = board->Step();
  step->SetName(QStringLiteral("pcb"));
  // Line to (10000000, 0), a counterclockwise quarter circle about the origin to (0, 10000000),
  // then back to the origin: a closed outline with both straight and curved segments.
  step->FProfile.AddLine(TQelPoint{10000000, 0});
  step->FProfile.AddArc(TQelPoint{0, 10000000}, TQelPoint{0, 0}, psCCWArc);
  step->FProfile.AddLine(TQelPoint{0, 0});
  step->FProfileRoute.AddLine(TQelPoint{-1000, -1000});
  // One layer for each rule of the stream: 1 stores neither pad names nor tags, 4160 stores pad
  // names, 256 stores tags, and the negative ID marks a temporary layer that is not stored. Of
  // these four layers three come back.
  const struct {
    int32_t id;
    const char* name;
  } kLayers[] = {{1, "top"}, {4160, "pnp-top"}, {256, "rout"}, {-7, "temporary"}};
  for (const auto& l : kLayers) {
    auto* layer = step->FLayers.Add(std::make_unique<TQelLayerItem>(l.id));
    layer->SetName(QString::fromLatin1(l.name));
    fillLayer(*layer, l.id == 4160);
  }
  // Apart from their object IDs the two entries differ only in the user, so a list read in the
  // wrong order is caught by that field.
  for (const int32_t user : {42, 7}) {
    auto* change = board->FChanges.Add(std::make_unique<TQelChangeDef>());
    change->SetName(QStringLiteral("change"));
    change->FAppBuild = 1234;
    change->FAppID = 3;
    change->FStyle = csSave;
    change->SetDetail(QStringLiteral("detail"));
    change->SetSummary(QStringLiteral("Saved"));
    // A quarter is exact in binary, so the value can be compared without a tolerance.
    change->FTimeStamp = 46000.25;
    change->FUserID = user;
    change->SetUserName(QStringLiteral("Ann"));
  }
  return board;
}

// Two embedded boards placed twice each, one of them turned and one mirrored copy; the last
// layer of the last embedded board is the rout layer, so the instances' tabs carry tags.
std::unique_ptr<TQelBoard> makePanel() {
  auto board = std::make_unique<TQelBoard>(false);
  // The container needs its board as parent when it is constructed, and the board takes ownership
  // afterwards. The raw pointer stays valid because SetStep moves the owner, not the object.
  auto panelOwned = std::make_unique<TQelStepContainer>(board.get());
  TQelStepContainer* panel = panelOwned.get();
  board->SetStep(std::move(panelOwned));
  panel->SetName(QStringLiteral("Panel"));
  panel->FCorners = TQelPanelCorners(PCSRounded, 3000000);
  auto* frame = panel->FLayers.Add(std::make_unique<TQelLayerItem>(1));
  fillLayer(*frame, false);
  for (int i = 0; i < 2; ++i) {
    auto* step = panel->FEmbeddeds.Add(std::make_unique<TQelStepItem>(panel));
    // The names differ so that a test can tell by name which embedded board an instance was linked
    // to.
    step->SetName(i == 0 ? QStringLiteral("pcb") : QStringLiteral("pcbFlipped"));
    step->FProfile.AddLine(TQelPoint{20000000, 0});
    step->FProfile.AddLine(TQelPoint{0, 0});
    auto* top = step->FLayers.Add(std::make_unique<TQelLayerItem>(1));
    fillLayer(*top, false);
    auto* rout = step->FLayers.Add(std::make_unique<TQelLayerItem>(256));
    fillLayer(*rout, false);
  }
  // Belongs to the panel. The tabs of all instances point at this one aperture, so after reading
  // they must again share the entry in the panel's own table.
  auto* tabShape = panel->FTabShapes.Add(
      std::make_unique<TQelShTab>(3000000, 500000, 800000, 100000, 0, 2000000));
  tabShape->SetName(QStringLiteral("Tab 3mm"));
  const struct {
    // Index into FEmbeddeds, where the loop above has put exactly two boards; any value besides 0
    // and 1 would be out of range.
    int step;
    TQelPoint at;
    float rotation;
    bool mirror;
  } kInstances[] = {{0, {0, 0}, 0, false},
                    {0, {30000000, 0}, 90, false},
                    {1, {0, 30000000}, 0, true},
                    {1, {30000000, 30000000}, 180, true}};
  // The four placements cover unturned, turned by 90 degrees, mirrored, and mirrored with a turn
  // of 180 degrees.
  for (const auto& k : kInstances) {
    auto* instance = panel->FInstances.Add(std::make_unique<TQelInstanceItem>(
        panel->FEmbeddeds.GetItem(k.step), k.at, k.rotation, k.mirror));
    instance->SetName(QStringLiteral("inst"));
    auto* tab = instance->FTabs.Add(
        std::make_unique<TQelFeTabItem>(TQelPoint{10000000, -1000000}, tabShape, 2000000, 0.0f,
                                        false, true, false, TlCenter, 0, 0, false));
    tab->SetName(QStringLiteral("tab"));
    tab->SetTag(11);
  }
  panel->SetBoundBox(TQelBox(-5000000, -5000000, 55000000, 55000000));
  return board;
}

class QelStreamTest : public testing::Test {
protected:
  // The object ID counter outlives a single test. Without a reset on both sides, the shift applied
  // to stored IDs would depend on which tests had run before.
  void SetUp() override { resetQelUnitStateForTesting(); }
  void TearDown() override { resetQelUnitStateForTesting(); }

  // Writes, reads back at program start (no ID shift), writes again.
  void expectByteIdenticalRoundTrip(const TQelBoard& board, const char* seedName) {
    const QByteArray first = writeBoard(board);
    ASSERT_TRUE(first.startsWith("BINQEL0008"));
    saveSeed(first, seedName);
    // Building the board has advanced the counter. If it were not reset, the reader would shift
    // every ID and the second stream would differ from the first even though nothing was lost.
    resetQelUnitStateForTesting();
    const std::unique_ptr<TQelBoard> read = parse(first);
    ASSERT_TRUE(read);
    const QByteArray second = writeBoard(*read);
    EXPECT_EQ(second.size(), first.size());
    // Compared as a plain truth value so that a failure prints the offset of the first difference
    // and not two whole streams. The mismatch call has an end for both ranges, so streams of
    // unequal length are handled too.
    EXPECT_TRUE(second == first)
        << "first difference at byte "
        << std::mismatch(first.begin(), first.end(), second.begin(), second.end()).first -
               first.begin();
  }
  // Seeds for the stream fuzzer, when asked for.
  static void saveSeed(const QByteArray& bytes, const char* name) {
    // The files are written only when this environment variable names a directory; a normal run
    // leaves nothing on disk. A file that cannot be opened is passed over without failing the
    // test.
    const QByteArray dir = qgetenv("QEL_STREAM_SEED_DIR");
    if (dir.isEmpty()) return;
    QFile f(QDir(QString::fromLocal8Bit(dir)).filePath(QString::fromLatin1(name)));
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
  }
};

// ---------------------------------------------------------------------------------------------
// Round trips.

TEST_F(QelStreamTest, BoardWithEveryRecordKindRoundTripsByteForByte) {
  expectByteIdenticalRoundTrip(*makeBoard(), "board.qel");
}

TEST_F(QelStreamTest, PanelWithEmbeddedStepsAndInstancesRoundTripsByteForByte) {
  expectByteIdenticalRoundTrip(*makePanel(), "panel.qel");
}

// What the stream keeps of a step: temporary layers are left out, and tags are kept only on the
// rout and outline layers.
void keepOnlyWhatIsStored(TQelStepItem& step) {
  // Runs from the back because Delete moves the later layers down; going forward, the layer after
  // a deleted one would be skipped.
  for (qsizetype l = step.FLayers.Count() - 1; l >= 0; --l) {
    TQelLayerItem& layer = *step.FLayers.GetItem(l);
    if (layer.LayerID() < 0) {
      step.FLayers.Delete(l);
      continue;
    }
    // These two layers keep their tags in the stream, so clearing them here would make the
    // expected board differ from the one read.
    if (layer.LayerID() == 256 || layer.LayerID() == 260) continue;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s)
      for (qsizetype f = 0; f < layer.FSets.GetItem(s)->FFeatures.Count(); ++f)
        layer.FSets.GetItem(s)->FFeatures.GetItem(f)->SetTag(0);
  }
  // A panel's embedded boards follow the same rules and may be panels themselves, hence the
  // recursion. Instance tabs are left alone: the panel built here ends with a rout layer, and
  // their tags are stored on account of it.
  if (auto* panel = dynamic_cast<TQelStepContainer*>(&step))
    for (qsizetype i = 0; i < panel->FEmbeddeds.Count(); ++i)
      keepOnlyWhatIsStored(*panel->FEmbeddeds.GetItem(i));
}

// A board read back holds every record it was written with, field by field, at program start
// (stored IDs kept) and later in a run (IDs shifted, references still pointing where they did).
TEST_F(QelStreamTest, BoardsReadBackRecordByRecord) {
  const struct {
    const char* name;
    // A function and not a finished board, so that every pass builds its own after the reset and
    // starts from the same IDs.
    std::unique_ptr<TQelBoard> (*make)();
  } kBoards[] = {{"board", makeBoard}, {"panel", makePanel}};
  for (const auto& k : kBoards) {
    for (const bool laterInRun : {false, true}) {
      SCOPED_TRACE(std::string(k.name) + (laterInRun ? " later in a run" : " at start"));
      resetQelUnitStateForTesting();
      const auto board = k.make();
      const QByteArray bytes = writeBoard(*board);
      // Must come after writing. The stream is made from the full board, which proves that the
      // writer itself leaves out temporary layers and tags; only then is the source cut down to
      // what is expected back.
      keepOnlyWhatIsStored(*board->Step());
      // Sets the counter as if 5000 IDs had already been handed out, so a stored ID of 3 is read
      // as 5003.
      if (laterInRun)
        SetQelNextObjectID(5000);
      else
        resetQelUnitStateForTesting();
      const auto read = parse(bytes);
      // True only for the read at program start, the one case in which the IDs must match those of
      // the source.
      boardmodel::Compare(!laterInRun).Board(*board, *read);
    }
  }
}

TEST_F(QelStreamTest, ReadBoardResolvesReferencesAndKeepsStoredIDsAtStart) {
  const auto board = makeBoard();
  const QByteArray bytes = writeBoard(*board);
  // Taken before the reset. The header stores this counter, and reading at program start must
  // bring it back to the same value, or new objects could receive IDs that the board already uses.
  const int32_t savedNext = QelNextObjectID();
  resetQelUnitStateForTesting();
  const auto read = parse(bytes);
  // Temporary layers are not stored.
  ASSERT_EQ(read->Step()->FLayers.Count(), 3);
  EXPECT_EQ(read->Step()->Parent(), read.get());
  EXPECT_EQ(QelNextObjectID(), savedNext);
  for (qsizetype l = 0; l < 3; ++l) {
    // Index by index works although makeBoard has four layers, because the temporary one is the
    // last and leaves the positions of the others alone.
    const TQelLayerItem* original = board->Step()->FLayers.GetItem(l);
    const TQelLayerItem* layer = read->Step()->FLayers.GetItem(l);
    EXPECT_EQ(layer->ID(), original->ID());
    // Visibility has no field in the layer record, so the reader has to derive it from the layer
    // ID, just as a newly made TQelLayerID does.
    EXPECT_EQ(layer->FLayerID.Visible, TQelLayerID(layer->LayerID()).Visible);
    const TQelFeature* line = layer->FSets.GetItem(0)->FFeatures.GetItem(2);
    ASSERT_NE(line->Shape(), nullptr);
    // Compares pointers, not contents. All layers hold equal apertures, so a reference resolved
    // into another layer's table would look right by value and is found only through the index.
    EXPECT_EQ(layer->FShapes.IndexOf(line->Shape()), 0);  // the layer's own table
    EXPECT_EQ(line->Tag(), layer->LayerID() == 256 ? 3 : 0);
    const TQelFeature* pad = layer->FSets.GetItem(0)->FFeatures.GetItem(0);
    EXPECT_EQ(pad->Name(), layer->LayerID() == 4160 ? QStringLiteral("U1-1") : QString());
    EXPECT_EQ(pad->Des(), QStringLiteral("U1"));
    EXPECT_EQ(layer->FSets.GetItem(0)->FFeatures.GetItem(1)->Shape(), nullptr);
  }
  const auto* user =
      static_cast<const TQelShUserShape*>(read->Step()->FLayers.GetItem(0)->FShapes.GetItem(9));
  // Checked before the elements are accessed, as an index beyond the end of the list would be
  // undefined behaviour.
  ASSERT_EQ(user->Exps().size(), 2u);
  EXPECT_FALSE(user->Exps()[1]);
  EXPECT_EQ(user->Prims().GetItem(1)->Tag(), 1);  // a clear primitive is tagged
}

TEST_F(QelStreamTest, ReadPanelLinksInstancesToItsEmbeddedSteps) {
  const QByteArray bytes = writeBoard(*makePanel());
  resetQelUnitStateForTesting();
  const auto read = parse(bytes);
  // The cast succeeds only if the reader built a container for the step; a plain step gives null
  // and ends the test at the next line.
  auto* panel = dynamic_cast<TQelStepContainer*>(read->Step());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FCorners, TQelPanelCorners(PCSRounded, 3000000));
  EXPECT_EQ(panel->BoundBox(), TQelBox(-5000000, -5000000, 55000000, 55000000));
  ASSERT_EQ(panel->FEmbeddeds.Count(), 2);
  ASSERT_EQ(panel->FInstances.Count(), 4);
  for (qsizetype i = 0; i < 2; ++i) EXPECT_EQ(panel->FEmbeddeds.GetItem(i)->Parent(), panel);
  // The same sequence as the step column in makePanel: two placements of the first board, then two
  // of the second.
  const int expectedStep[] = {0, 0, 1, 1};
  for (qsizetype i = 0; i < 4; ++i) {
    const TQelInstanceItem* inst = panel->FInstances.GetItem(i);
    EXPECT_EQ(inst->Step(), panel->FEmbeddeds.GetItem(expectedStep[i]));
    ASSERT_EQ(inst->FTabs.Count(), 1);
    EXPECT_EQ(inst->FTabs.GetItem(0)->Shape(), panel->FTabShapes.GetItem(0));
    EXPECT_EQ(inst->FTabs.GetItem(0)->Tag(), 11);  // the last layer written was the rout layer
  }
  EXPECT_EQ(panel->FInstances.GetItem(3)->Rotation(), 180.0f);
  EXPECT_TRUE(panel->FInstances.GetItem(3)->Mirror());
}

TEST_F(QelStreamTest, ReadingLaterInARunShiftsEveryIDConsistently) {
  // Kept alive, unlike in the previous test, because its IDs are needed below to work out the
  // shifted ones.
  const auto board = makePanel();
  const QByteArray bytes = writeBoard(*board);
  SetQelNextObjectID(5000);
  const auto read = parse(bytes);
  auto* panel = static_cast<TQelStepContainer*>(read->Step());
  // The shift is exactly the counter's value at the moment of reading, and it is the same for the
  // board, its embedded steps and everything that refers to them.
  EXPECT_EQ(read->ID(), board->ID() + 5000);
  EXPECT_EQ(panel->FEmbeddeds.GetItem(1)->ID(),
            static_cast<TQelStepContainer*>(board->Step())->FEmbeddeds.GetItem(1)->ID() + 5000);
  EXPECT_EQ(panel->FInstances.GetItem(2)->Step(), panel->FEmbeddeds.GetItem(1));
  const TQelLayerItem* frame = panel->FLayers.GetItem(0);
  // Entry 4 is the rectangle that fillLayer gives to its first pad. The reference still finds it
  // only if apertures and references were shifted by the same amount.
  EXPECT_EQ(frame->FSets.GetItem(0)->FFeatures.GetItem(0)->Shape(), frame->FShapes.GetItem(4));
}

TEST_F(QelStreamTest, WriteClearsHighlightMarks) {
  auto board = makeBoard();
  TQelFeature* pad = board->Step()->FLayers.GetItem(0)->FSets.GetItem(0)->FFeatures.GetItem(0);
  pad->SetTempStr(QStringLiteral("HIGHLIGHTME!"));
  // The stream is thrown away, as only the side effect counts: writing changes the features of the
  // board although it is passed as const.
  writeBoard(*board);
  EXPECT_FALSE(pad->TempStr().contains(QStringLiteral("HIGHLIGHTME!")));
}

// ---------------------------------------------------------------------------------------------
// Record bytes against the layout.

TEST_F(QelStreamTest, RecordsHaveTheLayoutsBytes) {
  TQelShBasic round(200000, ShRound, 0.0f);
  // Fixed IDs from 9 to 16 replace those drawn from the counter, so the expected bytes can be
  // written down as numbers.
  round.SetID(9);
  round.SetTag(4);
  TQelShDrillTool tool(300000, 305000, DrLaser, 1, 2, 3);
  tool.SetID(10);
  tool.SetName(QStringLiteral("T1"));
  TQelFePadItem pad(TQelPoint{5, -6}, &round);
  pad.SetID(11);
  pad.SetName(QStringLiteral("P"));
  pad.SetTag(8);
  TQelFeHoleItem hole(TQelPoint{1, 2}, &tool, true);
  hole.SetID(12);
  TQelSetItem set(QelClearColor, QStringLiteral("S"));
  set.SetID(13);
  set.FAttr = QStringLiteral("A");
  TQelLayerItem negative(-3);
  negative.SetID(14);
  TQelListLayer layers;
  layers.Add(std::make_unique<TQelLayerItem>(-3));
  // Never written itself; it is here to lend its ID, 15, to the instance's reference.
  TQelStepItem embedded(nullptr);
  embedded.SetID(15);
  TQelInstanceItem instance(&embedded, TQelPoint{7, 8}, 90.0f, true);
  instance.SetID(16);
  instance.SetName(QStringLiteral("I"));
  // clang-format off
  const struct {
    const char* name;
    int32_t layer;  // the layer being written
    const TQelObject* object;
    // Each record opens with its class number and its ID. The same pad then yields three layouts:
    // on layer 1 neither name nor tag, on 4161 the name "P" right after the ID, on 260 the tag 8
    // in that place. References follow as the ID of the object they name, here 9 for the aperture.
    QByteArray expected;
  } kCases[] = {
      {"PrimitiveOnPlainLayer", 1, &round,
       Bytes().u8(13).i32(9).str("").str("").i32(200000).f32(0).u8(ShRound).b},
      {"PrimitiveTaggedOnRoutLayer", 256, &round,
       Bytes().u8(13).i32(9).i32(4).str("").str("").i32(200000).f32(0).u8(ShRound).b},
      {"DrillToolNamed", 1, &tool,
       Bytes().u8(21).i32(10).str("T1").str("").str("").i32(300000).i32(305000).u8(DrLaser)
           .i32(1).i32(2).i32(3).b},
      {"PadUnnamedOnCopper", 1, &pad,
       Bytes().u8(28).i32(11).i32(9).pt(5, -6).str("").str("").str("").str("").str("").b},
      {"PadNamedOnPickPlace", 4161, &pad,
       Bytes().u8(28).i32(11).str("P").i32(9).pt(5, -6).str("").str("").str("").str("").str("").b},
      {"PadTaggedOnOutline", 260, &pad,
       Bytes().u8(28).i32(11).i32(8).i32(9).pt(5, -6).str("").str("").str("").str("").str("").b},
      {"Hole", 1, &hole,
       Bytes().u8(36).i32(12).i32(10).pt(1, 2).str("").str("").str("").str("").str("").u8(1).b},
      {"EmptyClearSet", 1, &set,
       Bytes().u8(59).i32(13).str("S").i32(0xFFFFFF).str("A").u8(51).i32(0).b},
      {"Instance", 1, &instance,
       Bytes().u8(57).i32(16).str("I").pt(7, 8).f32(90).u8(1).i32(15).u8(51).i32(0).b},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // A record does not know its layer; the writer consults this program-wide value to decide on
    // names and tags. It has to be set for each case, or the layer of the previous one would still
    // apply.
    SetQelStreamLayerID(c.layer);
    // Compared as hex text so that a failure shows the bytes side by side.
    EXPECT_EQ(written([&](QIODevice& s) { c.object->WriteToStream(s); }).toHex(' '),
              c.expected.toHex(' '));
  }
  // Temporary layers are neither written nor counted.
  EXPECT_EQ(written([&](QIODevice& s) { layers.WriteToStream(s); }), Bytes().u8(47).i32(0).b);
}

TEST_F(QelStreamTest, StreamBeginsWithHeaderAndBoardRecord) {
  // The smallest board that can be written: one step with nothing in it. What remains is the frame
  // of every stream, namely the header, the board, the step, two empty outlines and an empty layer
  // list. As there are no changes, no change list follows.
  TQelBoard board(true);
  board.SetName(QStringLiteral("B"));
  board.Step()->SetName(QStringLiteral("s"));
  SetQelStreamLayerID(256);  // left over from an earlier write: must not leak into this one
  const QByteArray bytes = writeBoard(board);
  // The counter is read after writing and still has to equal the one in the header, so this also
  // checks that writing uses up no IDs.
  const QByteArray expected = Bytes()
                                  .raw("BINQEL0008")
                                  .i32(QelNextObjectID())
                                  .u8(0)
                                  .u8(54)
                                  .i32(board.ID())
                                  .str("B")
                                  .u8(55)
                                  .i32(board.Step()->ID())
                                  .str("s")
                                  .u8(9)
                                  .i32(0)
                                  .u8(9)
                                  .i32(0)
                                  .u8(47)
                                  .i32(0)
                                  .b;
  EXPECT_EQ(bytes.toHex(' '), expected.toHex(' '));
  TQelBoard stepless(false);
  // A board without a step has no valid stream, so writing stops with an assertion and does not
  // produce a file that could not be read.
  EXPECT_THROW(writeBoard(stepless), EAssertionFailed);
}

// ---------------------------------------------------------------------------------------------
// Hand-made streams of older versions and of every hostile kind.

// A stream of one board, one step, one layer with the given shape records and one set with the
// given feature records (each a complete record).
QByteArray handStream(int version,
                      int32_t layerID,
                      const QList<QByteArray>& shapes,
                      const QList<QByteArray>& features,
                      bool attrFlag = false) {
  Bytes s;
  // A negative version stands for the oldest form, which has neither magic nor attribute flag and
  // starts directly with the counter. Otherwise the number is padded to four digits, so 8 gives
  // BINQEL0008.
  if (version >= 0) s.raw("BINQEL").raw(QByteArray::number(version).rightJustified(4, '0'));
  // The stored counter, larger than all IDs used in these hand-made records.
  s.i32(500);
  if (version >= 0) s.u8(attrFlag);
  // Up to version 4 a set flag means that board, step, layer and set each carry one more string
  // after their name. The reader has to step over it, or everything behind it would be read out of
  // place.
  auto oldAttr = [&] {
    if (version <= 4 && attrFlag) s.str("discarded");
  };
  s.u8(54).i32(1).str("board");
  oldAttr();
  s.u8(55).i32(2).str("step");
  oldAttr();
  // Two empty outlines, then a layer list that announces one entry.
  s.u8(9).i32(0).u8(9).i32(0).u8(47).i32(1);
  s.u8(58).i32(3).str("layer");
  oldAttr();
  s.i32(layerID).u8(50).i32(int32_t(shapes.size()));
  for (const QByteArray& r : shapes) s.raw(r);
  s.u8(49).i32(1).u8(59).i32(4).str("set");
  oldAttr();
  s.i32(0);
  // From version 5 on the set has its own attribute text after the colour, whatever the flag says.
  if (version >= 5) s.str("");
  // With no features this count is the last four bytes of the stream. The tests for bad counts
  // rely on that and overwrite exactly those bytes.
  s.u8(51).i32(int32_t(features.size()));
  for (const QByteArray& r : features) s.raw(r);
  return s.b;
}

// The style is the last byte of the record in every version, which lets a test swap in a bad one
// by cutting off a single byte. The two texts before the width exist from version 5 on.
QByteArray roundShapeRecord(int version, int32_t id, int32_t width) {
  Bytes s;
  s.u8(13).i32(id);
  if (version >= 5) s.str("").str("");
  return s.i32(width).f32(0).u8(ShRound).b;
}

// The shape ID is written as given and need not name an existing aperture. From version 5 on, five
// empty texts follow the location.
QByteArray padRecord(int version, int32_t id, int32_t shapeID, int32_t x, int32_t y) {
  Bytes s;
  s.u8(28).i32(id).i32(shapeID).pt(x, y);
  if (version >= 5) s.str("").str("").str("").str("").str("");
  return s.b;
}

// Needs at least one layer, one set and one feature. The result belongs to the board and must not
// be used after the board is gone.
const TQelFeature* firstFeature(const TQelBoard& b) {
  return b.Step()->FLayers.GetItem(0)->FSets.GetItem(0)->FFeatures.GetItem(0);
}

TEST_F(QelStreamTest, OlderVersionsReadAsTheyWereWritten) {
  // Version 6 stores units of 100 nm, version 7 nanometres.
  for (const int version : {6, 7}) {
    SCOPED_TRACE(version);
    const auto b = parse(handStream(version, 1, {roundShapeRecord(version, 10, 2000)},
                                    {padRecord(version, 11, 10, 12345, -678)}));
    // Stored numbers are multiplied by this factor: 12345 is read as 1234500 in version 6 and as
    // 12345 in version 7. Apertures follow the same rule, so a width of 2000 becomes 200000 in
    // version 6.
    const int32_t f = version == 6 ? 100 : 1;
    EXPECT_EQ(firstFeature(*b)->Location(), (TQelPoint{12345 * f, -678 * f}));
    EXPECT_EQ(static_cast<const TQelShBasic*>(firstFeature(*b)->Shape())->Width(), 2000 * f);
  }
  // Without a header: version -1, factor 100, no attribute flag, user shapes without exposures.
  const QByteArray user = Bytes()
                              .u8(23)
                              .i32(10)
                              .u8(50)
                              .i32(1)
                              .raw(roundShapeRecord(-1, 12, 10))
                              .u8(7)
                              .i32(1)
                              .pt(1, 2)
                              .b;
  const auto headerless = parse(handStream(-1, 1, {user}, {padRecord(-1, 11, 10, 1, 1)}));
  const auto* shape = static_cast<const TQelShUserShape*>(firstFeature(*headerless)->Shape());
  ASSERT_EQ(shape->Exps().size(), 1u);
  // The old record says nothing about exposure, so its primitive has to count as exposed. The
  // location shows that the factor of 100 also applies inside a user shape.
  EXPECT_TRUE(shape->Exps()[0]);
  EXPECT_EQ(shape->Locs().GetPoint(0), (TQelPoint{100, 200}));
  // Version 4 with the attribute flag: one attribute string in place of the texts.
  const QByteArray v4Shape = Bytes().u8(13).i32(10).str("shape attr").i32(5).f32(0).u8(0).b;
  // The attribute stands between the pad's own ID and its shape ID, where later versions have
  // nothing; there the texts come after the location.
  const QByteArray v4Pad = Bytes().u8(28).i32(11).str("pad attr").i32(10).pt(1, 1).b;
  const auto v4 = parse(handStream(4, 1, {v4Shape}, {v4Pad}, true));
  EXPECT_EQ(firstFeature(*v4)->Attr(), QStringLiteral("pad attr"));
  EXPECT_EQ(firstFeature(*v4)->Shape()->Attr, QStringLiteral("shape attr"));
  // Version 0 fonts have no style byte; version 1 pads on pick-and-place layers no name.
  const QByteArray font0 = Bytes().u8(24).i32(10).i32(20000).b;
  // The aperture is the font with ID 10 from the record above. Both records lack the style byte
  // and the texts of later versions, so a reader expecting them would run out of step.
  const QByteArray text0 = Bytes().u8(39).i32(11).i32(10).pt(0, 0).u8(0).f32(0).str("T").b;
  const auto v0 = parse(handStream(0, 1, {font0}, {text0}));
  EXPECT_EQ(static_cast<const TQelShFont*>(firstFeature(*v0)->Shape())->Style(), FSNormal);
  const auto v1 =
      parse(handStream(1, 4160, {roundShapeRecord(1, 10, 5)}, {padRecord(1, 11, 10, 1, 1)}));
  // Also shows that no name was looked for: a reader expecting one would take the shape ID 10 for
  // the byte count of a string and miss the location.
  EXPECT_EQ(firstFeature(*v1)->Location(), (TQelPoint{100, 100}));
}

// Streams of version 1 and older kept solder paste on the tape layers: read, a board with tape and
// no paste layer has them as paste layers; from version 2 on the tape layers are what they say.
TEST_F(QelStreamTest, TapeLayersOfOldStreamsReadAsPaste) {
  const struct {
    // Up to version 1 the ID goes up by one, 774 to 775 and 1030 to 1031. Version 2 marks the
    // first stream where 774 stays as it is, and the last case shows that a layer already stored
    // as 775 is not moved again.
    int version;
    int32_t stored;
    int32_t read;
  } kCases[] = {{-1, 774, 775}, {1, 774, 775}, {1, 1030, 1031}, {2, 774, 774}, {1, 775, 775}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(std::to_string(k.version) + " " + std::to_string(k.stored));
    const auto b = parse(handStream(k.version, k.stored, {roundShapeRecord(k.version, 10, 5)},
                                    {padRecord(k.version, 11, 10, 1, 1)}));
    ASSERT_EQ(b->Step()->FLayers.Count(), 1);
    EXPECT_EQ(b->Step()->FLayers.GetItem(0)->LayerID(), k.read);
  }
}

TEST_F(QelStreamTest, OlderComponentsTakeDefaultFlags) {
  // Builds a component record without pins whose length depends on the version. The two flags
  // carry the opposite of their defaults, DNP set and HasKey clear, so the test can tell a value
  // that was read from one that was assumed.
  auto component = [](int version) {
    Bytes s;
    s.u8(82).i32(20).i32(-1).pt(0, 0).str("").str("").str("").str("").str("");
    s.u8(csRes).u8(1).u8(1).u8(0);
    if (version >= 6) s.u8(1);  // DNP
    if (version >= 8) s.u8(0);  // HasKey
    s.f32(1).f32(90).i32(1).f32(250).i32(20).str("");
    for (int i = 0; i < 9; ++i) s.str("");
    s.str("").str("").str("");
    s.u8(0).u8(0).u8(0).u8(0).u8(51).i32(0);
    return s.b;
  };
  // Version 5 lies before both flags were stored and version 8 has both, so each flag is checked
  // once as a default and once as a stored value.
  for (const int version : {5, 8}) {
    SCOPED_TRACE(version);
    const auto b = parse(handStream(version, 1, {}, {component(version)}));
    const auto* c = static_cast<const TQelFeComponent*>(firstFeature(*b));
    EXPECT_EQ(c->DNP(), version == 8);
    EXPECT_EQ(c->HasKey(), version == 5);
    // The rotation comes after the optional flags. It is right only if the reader consumed exactly
    // as many flag bytes as the version holds.
    EXPECT_EQ(c->Rot(), 90.0f);
  }
}

TEST_F(QelStreamTest, PanelsBeforeVersion3HaveNoCornerRecord) {
  for (const int version : {2, 3}) {
    SCOPED_TRACE(version);
    Bytes s;
    s.raw("BINQEL").raw(QByteArray::number(version).rightJustified(4, '0')).i32(50).u8(0);
    s.u8(54).i32(1).str("").u8(56).i32(2).str("p").u8(9).i32(0).u8(9).i32(0).u8(47).i32(0);
    // Size first, then style. These five bytes sit between the layer list and the embedded boards,
    // so a reader that expected them in version 2, or skipped them in version 3, would misread
    // every list after them.
    if (version >= 3) s.i32(30).u8(PCSChamferedTop);
    s.u8(46).i32(0).u8(50).i32(0).u8(48).i32(0).i32(-1).i32(-2).i32(3).i32(4);
    const auto b = parse(s.b);
    const auto* panel = dynamic_cast<const TQelStepContainer*>(b->Step());
    ASSERT_NE(panel, nullptr);
    // The corner size is a length like any other and is scaled too: 30 becomes 3000 in version 3,
    // while version 2 yields the default corners.
    EXPECT_EQ(panel->FCorners,
              version >= 3 ? TQelPanelCorners(PCSChamferedTop, 3000) : TQelPanelCorners());
    // The bounding box ends the panel's record, so its four values also prove that all fields
    // before it were read at their proper length.
    EXPECT_EQ(panel->BoundBox(), TQelBox(-100, -200, 300, 400));
  }
}

TEST_F(QelStreamTest, ChangeListAfterTheStepIsReadFromVersion4On) {
  const QByteArray changes = Bytes()
                                 .u8(77)
                                 .i32(1)
                                 .u8(74)
                                 .i32(30)
                                 .str("entry")
                                 .i32(1234)
                                 .i32(2)
                                 .u8(5)
                                 .str("detail")
                                 .str(" saved ")
                                 .f64(46000.5)
                                 .i32(42)
                                 .str(" Ann ")
                                 .b;
  // Version 8: the list is read to its end; a list cut short is a read error.
  const QByteArray v8 = handStream(8, 1, {}, {}) + changes;
  const auto read = parse(v8);
  ASSERT_EQ(read->FChanges.Count(), 1);
  const TQelChangeDef* change = read->FChanges.GetItem(0);
  // Unshifted, because this is the first parse since the counter was reset.
  EXPECT_EQ(change->ID(), 30);
  EXPECT_EQ(change->Name(), QStringLiteral("entry"));
  EXPECT_EQ(change->AppBuild(), 1234);
  EXPECT_EQ(change->Style(), csSave);
  EXPECT_EQ(change->Detail(), QStringLiteral("detail"));
  EXPECT_EQ(change->FSummary, QStringLiteral("saved"));  // blanks trimmed
  EXPECT_EQ(change->TimeStamp(), 46000.5);
  EXPECT_EQ(change->UserID(), 42);
  EXPECT_EQ(change->FUserName, QStringLiteral("Ann"));
  // Cuts into the user name at the end: its byte count still announces the full text, so the
  // reader asks for more than is left.
  EXPECT_THROW(parse(v8.chopped(3)), EReadError);
  // Version 3 has no change list: whatever follows the step is not read.
  EXPECT_EQ(parse(handStream(3, 1, {}, {}) + changes)->FChanges.Count(), 0);
}

TEST_F(QelStreamTest, NewerVersionIsRefusedWithTheUpgradeMessage) {
  // The exception is caught by hand because the full wording is checked, not only the type.
  try {
    parse(handStream(9, 1, {}, {}));
    FAIL() << "version 9 was read";
  } catch (const EQelParserException& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral(".qel file was generated with a newer version of this software. An "
                             "upgrade is required to read this file."));
  }
}

// A class that does not belong where it stands is refused in its own fixed words; the program's
// other refusals of damaged data say where the damage lies.
TEST_F(QelStreamTest, HostileStreamsFailWithTheirPosition) {
  const int v = 8;
  // Valid records to start from. The cases with a wrong class take mid(5), which drops the class
  // byte and the four-byte ID, so that only the class is wrong and the body behind it is still in
  // order.
  const QByteArray pad = padRecord(v, 11, 10, 1, 1);
  const QByteArray shape = roundShapeRecord(v, 10, 5);
  // clang-format off
  const struct {
    const char* name;
    QByteArray stream;
    const char* message;  // the whole message, or what it starts with before its position
  } kCases[] = {
      {"FeatureBaseClass", handStream(v, 1, {shape}, {Bytes().u8(26).i32(1).raw(pad.mid(5)).b}),
       "Unexpected Class ID encountered: CTQelFeature"},
      {"ShapeClass12", handStream(v, 1, {Bytes().u8(12).i32(1).raw(shape.mid(5)).b}, {}),
       "Unexpected Class ID encountered: CTQelShPrimitive"},
      {"ShapeClass15", handStream(v, 1, {Bytes().u8(15).i32(1).raw(shape.mid(5)).b}, {}),
       "Unexpected Class ID encountered: CTQelShButterfly"},
      {"ClassBeyondTheEnumeration", handStream(v, 1, {shape}, {Bytes().u8(200).i32(1).b}),
       "Unexpected Class ID encountered: 200"},
      {"CountBeyondTheData", handStream(v, 1, {}, {}).replace(
       handStream(v, 1, {}, {}).size() - 4, 4, Bytes().i32(0x7fffffff).b),
       "List count 2147483647 exceeds the data"},
      {"NegativeCount", handStream(v, 1, {}, {}).replace(
       handStream(v, 1, {}, {}).size() - 4, 4, Bytes().i32(-1).b),
       "List count -1 exceeds the data"},
      {"BadShapeStyle", handStream(v, 1, {Bytes().raw(shape.chopped(1)).u8(99).b}, {}),
       "Invalid aperture style 99"},
      {"NegativeID", handStream(v, 1, {roundShapeRecord(v, -5, 1)}, {}),
       "Negative object ID -5"},
      {"VersionNotANumber", QByteArray("BINQELx008").append(20, '\0'), "Invalid stream version"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    try {
      parse(c.stream);
      // Records the failure and goes on, so one case that is read by mistake does not hide the
      // results of the others.
      ADD_FAILURE() << "read without error";
    } catch (const EQelParserException& e) {
      // Messages about a class carry no position and are compared in full; the others end in a
      // byte offset that would change with the layout, so only their beginning and the presence of
      // an offset are checked.
      if (e.Message().startsWith(QLatin1String("Unexpected Class ID"))) {
        EXPECT_EQ(e.Message(), QLatin1String(c.message));
      } else {
        EXPECT_TRUE(e.Message().startsWith(QLatin1String(c.message))) << e.what();
        EXPECT_TRUE(e.Message().contains(QLatin1String("(at byte "))) << e.what();
      }
    }
  }
}

// An ID that names nothing leaves the reference empty and reading goes on: a pad whose aperture
// is missing comes back without one between two pads that keep theirs.
TEST_F(QelStreamTest, UnresolvableShapeLeavesTheFeatureWithoutOne) {
  const int v = 8;
  const auto b = parse(handStream(
      v, 1, {roundShapeRecord(v, 10, 5)},
      {padRecord(v, 11, 10, 1, 1), padRecord(v, 12, 99, 2, 2), padRecord(v, 13, 10, 3, 3)}));
  const TQelLayerItem* layer = b->Step()->FLayers.GetItem(0);
  const TQelListFeature& pads = layer->FSets.GetItem(0)->FFeatures;
  // Three pads, and not two, show that the one with the unknown shape ID 99 was kept and not
  // dropped from the list.
  ASSERT_EQ(pads.Count(), 3);
  EXPECT_EQ(pads.GetItem(0)->Shape(), layer->FShapes.GetItem(0));
  EXPECT_EQ(pads.GetItem(1)->Shape(), nullptr);
  EXPECT_EQ(pads.GetItem(1)->Location(), TQelPoint(2, 2));
  EXPECT_EQ(pads.GetItem(2)->Shape(), layer->FShapes.GetItem(0));
}

// Holes and slots on apertures other than drill tools (as CAM readers make them for square and
// oblong drill symbols) are saved and reopen with their apertures; a text whose ID names an
// aperture that is no font reads without one, and the features after it read on.
TEST_F(QelStreamTest, AperturesOfAnotherKindAreKeptOrLeftEmptyNotRefused) {
  auto board = std::make_unique<TQelBoard>(true);
  auto* drill = board->Step()->FLayers.Add(std::make_unique<TQelLayerItem>(766));
  // An ordinary basic aperture where a hole usually has a drill tool; the reader must not insist
  // on the tool class.
  auto* square = drill->FShapes.Add(std::make_unique<TQelShBasic>(800000, ShSquare, 0.0f));
  auto* oblong = drill->FShapes.Add(std::make_unique<TQelShRect>(900000, 500000, ShRect, 0.0f));
  auto* set = drill->FSets.Add(std::make_unique<TQelSetItem>(0, QStringLiteral("holes")));
  set->FFeatures.Add(std::make_unique<TQelFeHoleItem>(TQelPoint{1000000, 2000000}, square, true));
  auto* slot = set->FFeatures.Add(std::make_unique<TQelFeSlotItem>(TQelPoint{0, 0}, oblong, false));
  slot->Segments().AddLine(TQelPoint{3000000, 0});
  const QByteArray bytes = writeBoard(*board);
  // Keeps the stored IDs, which the strict comparison two lines below asks for.
  resetQelUnitStateForTesting();
  const auto read = parse(bytes);
  boardmodel::Compare(true).Board(*board, *read);

  const int v = 8;
  const QByteArray text = Bytes()
                              .u8(39)
                              .i32(11)
                              .i32(10)
                              .pt(5, 6)
                              .str("")
                              .str("")
                              .str("")
                              .str("")
                              .str("")
                              .u8(0)
                              .f32(0)
                              .str("REV")
                              .b;
  // The text names ID 10, which exists but is the round aperture. The pad behind it names the same
  // ID with good reason, so the two must be resolved differently.
  const auto b =
      parse(handStream(v, 1, {roundShapeRecord(v, 10, 5)}, {text, padRecord(v, 12, 10, 1, 1)}));
  const TQelListFeature& features = b->Step()->FLayers.GetItem(0)->FSets.GetItem(0)->FFeatures;
  ASSERT_EQ(features.Count(), 2);
  // Ends the test if the text was replaced by something else, before its own members are used.
  const auto* readText = dynamic_cast<const TQelFeTextItem*>(features.GetItem(0));
  ASSERT_NE(readText, nullptr);
  EXPECT_EQ(readText->Shape(), nullptr);
  EXPECT_EQ(readText->Text(), QStringLiteral("REV"));
  EXPECT_EQ(readText->Location(), TQelPoint(5, 6));
  EXPECT_EQ(features.GetItem(1)->Shape(), b->Step()->FLayers.GetItem(0)->FShapes.GetItem(0));
}

// A copy whose board the panel does not hold (written with -1, as a copy without a board is, or
// naming a board that is gone) is read past: the panel comes back with every other copy, each on
// its own board at its own place, and is written again as read.
TEST_F(QelStreamTest, CopyWithoutItsBoardIsLeftOutAndThePanelReadOn) {
  for (const bool strangerStep : {false, true}) {
    SCOPED_TRACE(strangerStep ? "a board the panel does not hold" : "no board (-1)");
    auto board = makePanel();
    auto* panel = static_cast<TQelStepContainer*>(board->Step());
    // A step outside the panel's embedded boards, so the ID written for it matches nothing in the
    // stream.
    TQelStepItem stranger(nullptr);
    panel->FInstances.GetItem(1)->FStep = strangerStep ? &stranger : nullptr;
    const QByteArray bytes = writeBoard(*board);
    // Put back once the bytes are made: the stranger is destroyed before the board, and the panel
    // must not be left with a pointer to it.
    panel->FInstances.GetItem(1)->FStep = panel->FEmbeddeds.GetItem(0);
    resetQelUnitStateForTesting();
    const auto read = parse(bytes);
    auto* readPanel = dynamic_cast<TQelStepContainer*>(read->Step());
    ASSERT_NE(readPanel, nullptr);
    ASSERT_EQ(readPanel->FInstances.Count(), 3);
    const struct {
      qsizetype source;
      const char* step;
    } kKept[] = {{0, "pcb"}, {2, "pcbFlipped"}, {3, "pcbFlipped"}};
    for (qsizetype i = 0; i < 3; ++i) {
      const TQelInstanceItem& inst = *readPanel->FInstances.GetItem(i);
      const TQelInstanceItem& source = *panel->FInstances.GetItem(kKept[i].source);
      ASSERT_NE(inst.Step(), nullptr);
      EXPECT_EQ(inst.Step()->Name(), QString::fromLatin1(kKept[i].step));
      EXPECT_EQ(inst.Location(), source.Location());
      EXPECT_EQ(inst.Rotation(), source.Rotation());
      // The tabs of the dropped copy have to be consumed along with it; they must not end up on
      // one of its neighbours.
      EXPECT_EQ(inst.FTabs.Count(), 1);
    }
    // Whatever the program reads it writes again, and reads that again the same.
    const QByteArray again = writeBoard(*read);
    resetQelUnitStateForTesting();
    // The counter was reset just before, so the IDs stay as stored and the two streams can be
    // compared byte by byte.
    EXPECT_EQ(writeBoard(*parse(again)), again);
  }
}

TEST_F(QelStreamTest, DeepNestingIsRefusedNotRecursedInto) {
  // Panels holding panels, far deeper than any real board.
  Bytes s;
  s.raw("BINQEL0008").i32(1).u8(0).u8(54).i32(1).str("");
  // Every round opens a panel whose list of embedded boards announces one entry, and the next
  // round supplies it. A parser without a limit would go one call level deeper each time, 5000 in
  // all, and could exhaust the stack.
  for (int i = 0; i < 5000; ++i)
    s.u8(56).i32(i).str("").u8(9).i32(0).u8(9).i32(0).u8(47).i32(0).i32(0).u8(0).u8(46).i32(1);
  EXPECT_THROW(parse(s.b), EQelParserException);
}

TEST_F(QelStreamTest, EveryTruncationIsAReadErrorOrRefusal) {
  // The panel suits this test because it has no changes. Since the change list may be absent, a
  // stream cut exactly between the step and its changes would be a valid board and not an error.
  const QByteArray bytes = writeBoard(*makePanel());
  // From the empty stream up to one byte short of the whole, so the end falls once at every field
  // and inside every number.
  for (qsizetype n = 0; n < bytes.size(); ++n) {
    resetQelUnitStateForTesting();
    try {
      parse(bytes.left(n));
      ADD_FAILURE() << "a stream cut at " << n << " was read";
      // Stops at the first failure, as one fault would otherwise be reported for thousands of
      // lengths.
      return;
    } catch (const EReadError& e) {
      if (!e.Message().startsWith(QLatin1String("Stream read error at byte "))) {
        ADD_FAILURE() << e.what();
        return;
      }
    } catch (const EQelParserException&) {  // a count checked against the rest of the data
    }
  }
}

TEST_F(QelStreamTest, StringsRunningPastTheEndAreReadErrors) {
  QByteArray stream = handStream(8, 1, {}, {});
  // The layer name's byte count, made larger than the stream.
  const qsizetype at = stream.indexOf(Bytes().str("layer").b);
  // The search covers the byte count together with the text, so the position found is that of the
  // count, and a hit at 0 or below would mean the name was not located.
  ASSERT_GT(at, 0);
  // The count was 10 for five characters. It now claims 1000000 bytes, far more than follow, while
  // the rest of the stream is unchanged.
  stream.replace(at, 4, Bytes().i32(1000000).b);
  EXPECT_THROW(parse(stream), EReadError);
}

// The reader's own check of a product file's magic: the fourth byte tells the zip signature; a
// fourth byte of none keeps the "L", so no signature is made up and the zip layer refuses.
TEST_F(QelStreamTest, ProductMagicWithAnUnknownFourthByteIsNoZip) {
  QByteArray product = QByteArray("QEL\x09", 4) + QByteArray(40, '\0');
  QBuffer caller;
  caller.setData(product);
  // Writable, because the parser puts the zip signature back into the caller's own data.
  caller.open(QIODevice::ReadWrite);
  EXPECT_THROW(TQelParser::ParseQel(caller), Exception);
  // The first two bytes are already changed when the refusal comes, so the caller's data is not
  // left as it was passed in.
  EXPECT_TRUE(caller.data().startsWith(QByteArray("PKL\x09", 4)));
}

TEST_F(QelStreamTest, ProductFileIsReadAndItsSignatureRestoredInTheCallersStream) {
  const QByteArray board = writeBoard(*makeBoard());
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("board.qel"), board);
  zip.Add(QStringLiteral("files.txt"), "a\r\n");
  QByteArray product = zip.Commit();
  ASSERT_TRUE(product.startsWith("PK\x03\x04"));
  // Turns PK 03 04 into QEL 04. The fourth byte survives, and from it the parser can tell which
  // signature to restore.
  product.replace(0, 3, "QEL");
  QBuffer caller;
  caller.setData(product);
  caller.open(QIODevice::ReadWrite);
  // Building the board has moved the counter; the byte comparison at the end needs the stored IDs
  // unshifted.
  resetQelUnitStateForTesting();
  const auto read = TQelParser::ParseQel(caller);
  EXPECT_EQ(read->Step()->FLayers.Count(), 3);
  EXPECT_TRUE(caller.data().startsWith("PK\x03\x04"));
  // The board taken out of the archive gives the same bytes as the one put in, so neither packing
  // nor the altered signature touched it.
  EXPECT_EQ(writeBoard(*read), board);
}

// A copy of a board or panel holds every record of its source, its instances on the copied
// boards and every aperture in the copy's own tables; saved, it reopens the same.
TEST_F(QelStreamTest, StepCopiesHoldEveryRecordAndReopenWhole) {
  for (const auto make : {makeBoard, makePanel}) {
    auto source = make();
    keepOnlyWhatIsStored(*source->Step());
    // What a step holds in memory only, set apart from what the boxes would give.
    TQelStepItem& step = *source->Step();
    // Each box has values of its own, unlike the panel's bounding box, so a copy that recomputed
    // them or mixed them up would be noticed.
    step.FKeepOutBox = TQelBox(-7000000, -6000000, 61000000, 62000000);
    step.FRouteBox = TQelBox(-6000000, -5500000, 58000000, 59000000);
    step.SetLoadStage(LSCaching);
    // Emptied first, so that the outline holds exactly the two lines added here.
    step.FProfileKeepOut.Clear();
    step.FProfileKeepOut.AddLine(TQelPoint{-1000000, -2000000});
    step.FProfileKeepOut.AddLine(TQelPoint{21000000, -2000000});
    TQelBoard copy(false);
    // The clone passes straight into a board of its own, which takes ownership of it and is the
    // one written below.
    copy.SetStep(source->Step()->Clone());
    // Has to happen while the source still exists; after the reset further down, the step
    // reference above is no longer valid either.
    boardmodel::Compare(false, boardmodel::Compare::Copy)
        .Step(*source->Step(), *copy.Step(), "copy");
    const QByteArray bytes = writeBoard(copy);
    source.reset();  // the copy leans on nothing of its source
    // Read without resetting the counter, so the IDs are shifted and the comparison does not ask
    // for equal ones.
    const auto read = parse(bytes);
    // The copy's working tags and aperture names are no part of what a board stores.
    boardmodel::Compare(false, boardmodel::Compare::CopyReadBack)
        .Step(*copy.Step(), *read->Step(), "copy read back");
  }
}

}  // namespace
