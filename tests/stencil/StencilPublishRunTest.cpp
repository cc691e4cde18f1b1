// A publishing run on a real board against a scripted server: the design is untouched, the
// packages read back in unzip, a failing side ends the run with the earlier one reported, and a
// package without paste data never reaches the server.
#include "stencil/uStencilPublishRun.h"

#include "stencil/uStencilFrameLibrary.h"

#include "stencil/uStencilLoad.h"
#include "stencil/uStencilPublish.h"
#include "stencil/uStencilTypes.h"

#include "backend/ZivRecords.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "TestPaths.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <tuple>

namespace {

bool loadCorpus(std::unique_ptr<TQelBoard>& board, const char* file, int32_t id) {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/") + QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QBuffer b;
  b.setData(f.readAll());
  QString code;
  return LoadStencilLayer(board, b, id, nullptr, code, QStringLiteral("corpus"));
}

// The native stream without its header and the process-wide next object ID that follows it.
QByteArray nativeBytes(const TQelBoard& Board) {
  QBuffer b;
  b.open(QIODevice::WriteOnly);
  Board.WriteToStream(b);
  return b.data().mid(14);
}

struct ScriptedServer {
  QStringList sent;  // NVPs per call
  int failAt = -1;   // the call (from 0) that raises
  QSet<QString> known;
  int next = 900123;  // the next number of sequence 5
  StencilPublishServer bind() {
    StencilPublishServer s;
    s.numbering = {[this](const QString& Nr) { return known.contains(Nr) ? 1 : 0; },
                   [this] { return next++; }};
    s.publish = [this](const QString& NVPs, int32_t, QIODevice& Zip) {
      if (int(sent.size()) == failAt) throw Exception(QStringLiteral("server refused"));
      EXPECT_FALSE(Zip.readAll().isEmpty());
      sent << NVPs;
      return 77;
    };
    return s;
  }
};

StencilProductFacts facts(bool Top) {
  StencilProductFacts f;
  f.BoardNr = "4711";
  f.Top = Top;
  f.Name = Top ? "Top" : "Bottom";
  f.ThicknessTag = 120;
  f.TypeIndex = 2;
  f.StencilThickness = 120;
  f.SizeXText = f.SizeYText = "584";
  return f;
}

}  // namespace

TEST(PublishRun, BothSidesFromACopyReadBackInUnzip) {
  std::unique_ptr<TQelBoard> board;
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) QEL_CORPUS_MISSING();
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  TStencilSelectionList log;
  for (int i = 0; i < 12; ++i) log.Add(std::make_unique<TStencilSelection>(TQelBox(0, 0, 1000000, 1000000), "L775", 0, smSelect, "Delete"));
  const QByteArray before = nativeBytes(*board);

  StencilPublishInfoFacts info;
  info.BoardNr = "4711";
  ScriptedServer server;
  const StencilRunResult run = PublishStencilRun(*board, log, true, true, facts(true), facts(false), info, true, true, 55, 0, server.bind());
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  EXPECT_EQ(run.published, (QStringList{"4711pt", "4711pb"}));
  EXPECT_EQ(run.lastNumber, "4711pb");
  EXPECT_EQ(run.outcome.Message, "Two new stencil products created: 4711pt and 4711pb.");
  EXPECT_EQ(nativeBytes(*board), before);  // publishing never changes the design
  ASSERT_EQ(server.sent.size(), 2);
  EXPECT_TRUE(server.sent[0].contains("20120"));

  if (QStandardPaths::findExecutable("unzip").isEmpty()) QEL_PEER_MISSING("unzip");
  QTemporaryDir dir;
  const QString zipPath = dir.filePath("pt.zip");
  QFile z(zipPath);
  ASSERT_TRUE(z.open(QIODevice::WriteOnly));
  z.write(run.zips[0]);
  z.close();
  QProcess test;
  test.start("unzip", {"-t", zipPath});
  ASSERT_TRUE(test.waitForFinished(-1));
  EXPECT_EQ(test.exitCode(), 0) << test.readAll().toStdString();
  QProcess info1;
  info1.start("unzip", {"-p", zipPath, "StencilPublishInfo.txt"});
  ASSERT_TRUE(info1.waitForFinished(-1));
  const QByteArray text = info1.readAllStandardOutput();
  EXPECT_TRUE(text.startsWith("Stencil created based on PCB product number: 4711\r\n"));
  EXPECT_TRUE(text.contains("\r\n01 Delete objects box") && text.contains("\r\n12 Delete objects box"));
  EXPECT_TRUE(text.contains("Apertures top side: "));
}

TEST(PublishRun, PartialFailureAndMissingPaste) {
  std::unique_ptr<TQelBoard> board;
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) QEL_CORPUS_MISSING();
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  TStencilSelectionList log;
  StencilPublishInfoFacts info;

  ScriptedServer server;
  server.failAt = 1;
  server.known = {"4711pt"};
  const StencilRunResult run = PublishStencilRun(*board, log, true, true, facts(true), facts(false), info, true, true, 55, 0, server.bind());
  EXPECT_EQ(run.published, QStringList{"900123pt"});
  EXPECT_EQ(run.lastNumber, "900123pt");  // what Execute returns after the bottom failed
  EXPECT_EQ(run.error, "Error publishing stencil: server refused");
  EXPECT_TRUE(run.outcome.Message.isEmpty());

  // No paste layer at all: refused before the server is called.
  std::unique_ptr<TQelBoard> empty = std::make_unique<TQelBoard>(true);
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *empty));
  ScriptedServer none;
  const StencilRunResult refused = PublishStencilRun(*empty, log, true, false, facts(true), facts(false), info, true, false, 55, 0, none.bind());
  EXPECT_TRUE(none.sent.isEmpty());
  EXPECT_TRUE(refused.published.isEmpty());
  EXPECT_EQ(refused.error, "No data is found for top stencil.");
}

// Two sides that both need a number from sequence 5 (in file mode, or when both board numbers are
// taken) draw one each: two products, each record and each frame text with its own number.
TEST(PublishRun, EachSideDrawsItsOwnSequenceNumber) {
  std::unique_ptr<TQelBoard> board;
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) QEL_CORPUS_MISSING();
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  const struct {
    const char* name;
    bool productMode;
    QSet<QString> known;
    QString basedOn;
  } kCases[] = {{"FileMode", false, {}, QString()},
                {"BothBoardNumbersTaken", true, {"4711pt", "4711pb"}, "4711"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ScriptedServer server;
    server.known = c.known;
    StencilPublishServer bound = server.bind();
    QStringList printed;
    bound.frameTexts = [&printed](TQelBoard&, bool, const QString& Number) { printed << Number; };
    StencilProductFacts top = facts(true), bottom = facts(false);
    top.ProductMode = bottom.ProductMode = c.productMode;
    StencilPublishInfoFacts info;
    info.ProductMode = c.productMode;
    info.BoardNr = c.productMode ? "4711" : "";
    const StencilRunResult run = PublishStencilRun(*board, TStencilSelectionList(), true, true, top,
                                                   bottom, info, true, true, 55, 0, bound);
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    const QStringList expected{"900123pt", "900124pb"};
    EXPECT_EQ(run.published, expected);
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(run.outcome.Message, "Two new stencil products created: 900123pt and 900124pb.");
    ASSERT_EQ(run.zips.size(), 2);
    for (int i = 0; i < 2; ++i) {
      const TtrnProduct back(
          Codec1252::decode(ZipArchive(run.zips[i]).Read(QStringLiteral("StencilSpecs.txt"))));
      EXPECT_EQ(back.ProdNr(), expected[i]);
      EXPECT_EQ(back.BasedOn(), c.basedOn);
    }
  }
}

// The frame's outline (and texts) join the paste layer for cutting; the record's hole count and
// the information's aperture line count the openings alone.
TEST(PublishRun, HolesAndAperturesCountTheOpeningsOnly) {
  std::unique_ptr<TQelBoard> board;
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) {
    QEL_CORPUS_MISSING();
  }
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  ASSERT_GT(StencilLayer(*board, StLayerFrame)->FeatureCount(), 0);
  const qsizetype top = StencilLayer(*board, StLayerPasteTop)->FeatureCount();
  const qsizetype bottom = StencilLayer(*board, StLayerPasteBottom)->FeatureCount();
  ASSERT_GT(top, 0);
  ASSERT_GT(bottom, 0);
  const auto holes = [](const QString& nvps) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\bHoles=(\\d+)")).match(nvps);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
  };
  const auto apertures = [](const QByteArray& zip) {
    return QString::fromLatin1(ZipArchive(zip).Read(QStringLiteral("StencilPublishInfo.txt")));
  };
  TStencilSelectionList log;
  StencilPublishInfoFacts info;

  ScriptedServer sides;
  const StencilRunResult run = PublishStencilRun(*board, log, true, true, facts(true), facts(false), info, true, true, 55, 0, sides.bind());
  ASSERT_EQ(sides.sent.size(), 2) << run.error.toStdString();
  EXPECT_EQ(holes(sides.sent[0]), top);
  EXPECT_EQ(holes(sides.sent[1]), bottom);
  EXPECT_TRUE(apertures(run.zips[0]).contains(QStringLiteral("\r\nApertures top side: %1\r\n").arg(top)));
  EXPECT_TRUE(apertures(run.zips[1]).contains(QStringLiteral("\r\nApertures bottom side: %1\r\n").arg(bottom)));

  // Both sides on one stencil: the openings of both, still without the frame.
  StencilProductFacts joined = facts(true);
  joined.Joined = true;
  ScriptedServer one;
  const StencilRunResult both = PublishStencilRun(*board, log, true, false, joined, facts(false), info, true, true, 55, 0, one.bind());
  ASSERT_EQ(one.sent.size(), 1) << both.error.toStdString();
  EXPECT_EQ(holes(one.sent[0]), top + bottom);
}

namespace {

// A layer with one set holding a pad per given aperture tag (0: a pad without aperture).
TQelLayerItem& layerWithPads(TQelBoard& Board, int32_t Id, std::initializer_list<int32_t> Tags) {
  Board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(Id), QString());
  TQelLayerItem& l = *Board.Step()->LastLayer();
  l.AddSetItem(0);
  int32_t x = 0;
  for (const int32_t tag : Tags) {
    TQelShape* shape = nullptr;
    if (tag > 0) {
      auto s = std::make_unique<TQelShBasic>(500000 + tag, ShRound, 0.0f);
      s->SetTag(tag);
      s->CalculateBoundingBox();
      shape = l.FShapes.Add(std::move(s));
    }
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(x += 2000000, 0), shape);
    pad->CalculateBoundingBox();
    l.LastSet()->AddFeature(std::move(pad));
  }
  return l;
}

}  // namespace

// Openings marked as text are cut with the paste but are no openings: four pads with one in a
// "TextTop" set publish three holes and three apertures. A product's paste keeps its board's set
// names when it had no copper reference to be prepared against: those openings count as well.
TEST(PublishRun, OpeningsMarkedAsTextAreNotCounted) {
  for (const QString& openings :
       {QStringLiteral("SolderPasteTop"), QString(), QStringLiteral("L775")}) {
    SCOPED_TRACE(openings.toStdString());
    auto board = std::make_unique<TQelBoard>(true);
    TQelLayerItem& paste = layerWithPads(*board, StLayerPasteTop, {11, 11, 11});
    paste.LastSet()->SetName(openings);
    paste.AddSetItem(0);
    paste.LastSet()->SetName(QStringLiteral("TextTop"));
    auto text = std::make_unique<TQelFePadItem>(TQelPoint(9000000, 0), paste.FShapes.GetItem(0));
    text->CalculateBoundingBox();
    paste.LastSet()->AddFeature(std::move(text));
    ASSERT_EQ(paste.FeatureCount(), 4);
    TStencilSelectionList log;
    StencilPublishInfoFacts info;
      ScriptedServer server;
    QString base;
    const StencilSideResult r =
        PublishStencilSide(*board, log, facts(true), info, 55, 0, base, server.bind());
    ASSERT_TRUE(r.published) << r.error.toStdString();
    ASSERT_EQ(server.sent.size(), 1);
    EXPECT_TRUE(server.sent[0].contains(QRegularExpression(QStringLiteral("\\bHoles=3\\b"))))
        << server.sent[0].toStdString();
    EXPECT_TRUE(
        QString::fromLatin1(ZipArchive(r.zip).Read(QStringLiteral("StencilPublishInfo.txt")))
            .contains(QStringLiteral("\r\nApertures top side: 3\r\n")));
  }
}

TEST(PublishRun, BottomStepsJoinTheTopOnesAndFiducialCodesAreListed) {
  auto board = std::make_unique<TQelBoard>(true);
  layerWithPads(*board, 794, {11});   // top step, 10 um
  layerWithPads(*board, 1050, {12});  // bottom step of the same thickness: merged
  layerWithPads(*board, 1060, {13});  // bottom step without a top one: becomes 804
  EXPECT_EQ(JoinBottomStepLayers(*board), 2);
  EXPECT_EQ(StencilLayer(*board, 1050), nullptr);
  EXPECT_EQ(StencilLayer(*board, 1060), nullptr);
  EXPECT_EQ(StencilLayer(*board, 794)->FeatureCount(), 2);
  ASSERT_NE(StencilLayer(*board, 804), nullptr);
  EXPECT_EQ(StencilLayer(*board, 804)->FeatureCount(), 1);

  // Tags sorted, duplicates once, "Polygon" once for pads without an aperture; an unused
  // aperture is dropped first and so never listed.
  TQelLayerItem& fids = layerWithPads(*board, StLayerFiducialsTop, {11, 0, 10, 0, 11});
  auto unused = std::make_unique<TQelShBasic>(900000, ShRound, 0.0f);
  unused->SetTag(99);
  fids.FShapes.Add(std::move(unused));
  EXPECT_EQ(StencilFiducialDCodes(*board, true), "10,11,Polygon");
  EXPECT_EQ(StencilFiducialDCodes(*board, false), "");
}

// Publishing works on a copy of only the layers a package is made of; the packages are the
// ones a copy of the whole board gives, member for member, while the layers publishing never
// reads (test pads, references, work layers) are not copied at all.
TEST(PublishRun, TheTrimmedCopyPackagesLikeTheWholeBoard) {
  std::unique_ptr<TQelBoard> board;
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) QEL_CORPUS_MISSING();
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GTL", 1280));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  for (const int32_t id : {StLayerFiducialsTop, StLayerFiducialsBottom, 794, 1050, 289, 4168, 291, 2054})
    layerWithPads(*board, id, {11, 12});
  StencilLayer(*board, 1280)->SetName(QStringLiteral("SE_SG_IF_V2.GTL"));

  const std::unique_ptr<TQelBoard> trimmed = StencilPublishCopy(*board, true, false);
  for (const int32_t id : {4168, 291, 2054, StLayerPasteBottom, 1050}) EXPECT_EQ(StencilLayer(*trimmed, id), nullptr) << id;
  EXPECT_EQ(StencilLayer(*trimmed, 1280)->Name(), QStringLiteral("SE_SG_IF_V2.GTL"));

  const struct {
    bool top, joined;
  } sides[] = {{true, false}, {false, false}, {true, true}};
  for (const auto& side : sides) {
    SCOPED_TRACE(side.top + 2 * side.joined);
    QList<QPair<QString, QByteArray>> packages[2];
    for (int which = 0; which < 2; ++which) {
      std::unique_ptr<TQelBoard> copy =
          which == 0 ? StencilBoardCopy(*board) : StencilPublishCopy(*board, side.top, side.joined);
      PrepareStencilForPublish(*copy, side.top, side.joined, 0);
      if (side.joined) JoinBottomStepLayers(*copy);
      QBuffer out;
      ASSERT_TRUE(BuildStencilPublishZip(*copy, out, QStringLiteral("123"), QStringLiteral("info"), side.top,
                                         side.joined, nullptr)
                      .Written);
      const ZipArchive zip(out.data());
      for (int i = 0; i < zip.Count(); ++i) {
        packages[which].append({zip.Name(i), zip.Read(i)});
      }
    }
    ASSERT_GE(packages[0].size(), 4);
    ASSERT_EQ(packages[1].size(), packages[0].size());
    for (qsizetype i = 0; i < packages[0].size(); ++i) {
      EXPECT_EQ(packages[1][i].first, packages[0][i].first);
      const QList<QByteArray> a = packages[0][i].second.split('\n'), b = packages[1][i].second.split('\n');
      EXPECT_EQ(b.size(), a.size()) << packages[0][i].first.toStdString();
      for (qsizetype l = 0; l < std::min(a.size(), b.size()); ++l)
        // The creation time may tick between the two packages.
        if (a[l] != b[l] && !a[l].startsWith("%TF.CreationDate")) {
          ADD_FAILURE() << packages[0][i].first.toStdString() << " line " << l << ": " << a[l].toStdString() << " | "
                        << b[l].toStdString();
          break;
        }
    }
  }
}

namespace {

// A flash of a published member as a reader meets it: place and aperture width, in nm.
struct Flash {
  int32_t x, y, width;
  bool operator==(const Flash&) const = default;
  bool operator<(const Flash& o) const { return std::tie(x, y, width) < std::tie(o.x, o.y, o.width); }
};
void PrintTo(const Flash& f, std::ostream* os) { *os << "(" << f.x << ", " << f.y << " w " << f.width << ")"; }

constexpr int32_t mm(double v) { return static_cast<int32_t>(v * 1000000); }

// Round pads of one width on a set of the given name, each pad with a shape of its own tag 100.
void addPads(TQelBoard& Board, int32_t Id, const QString& Set, int32_t Width, std::initializer_list<TQelPoint> At) {
  TQelLayerItem* l = StencilLayer(Board, Id);
  if (!l) {
    Board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(Id), QString());
    l = Board.Step()->LastLayer();
  }
  auto s = std::make_unique<TQelShBasic>(Width, ShRound, 0.0f);
  s->SetTag(100);
  s->CalculateBoundingBox();
  TQelShape* shape = l->FShapes.Add(std::move(s));
  l->AddSetItem(0);
  l->LastSet()->SetName(Set);
  for (const TQelPoint p : At) {
    auto pad = std::make_unique<TQelFePadItem>(p, shape);
    pad->CalculateBoundingBox();
    l->LastSet()->AddFeature(std::move(pad));
  }
}

// Top openings, bottom openings of another width, a fiducial mark on either side, openings each
// side marked as text, and a frame with a text of its own.
std::unique_ptr<TQelBoard> twoSidedBoard() {
  auto board = std::make_unique<TQelBoard>(true);
  addPads(*board, StLayerPasteTop, "SolderPasteTop", mm(0.5), {{mm(10), mm(10)}, {mm(20), mm(10)}});
  addPads(*board, StLayerPasteTop, "TextTop", mm(0.3), {{mm(40), mm(10)}});
  addPads(*board, StLayerPasteBottom, "SolderPasteTop", mm(0.7), {{mm(15), mm(30)}, {mm(25), mm(30)}, {mm(35), mm(30)}});
  addPads(*board, StLayerPasteBottom, "TextBot", mm(0.35), {{mm(45), mm(30)}});
  addPads(*board, StLayerFiducialsTop, "SolderPasteTop", mm(1.0), {{mm(5), mm(5)}});
  addPads(*board, StLayerFiducialsBottom, "SolderPasteTop", mm(1.2), {{mm(60), mm(60)}});
  EXPECT_TRUE(MakeFrameOutlineLayer(mm(100), mm(80), *board));
  addPads(*board, StLayerFrame, "TextBottom", mm(0.2), {{mm(70), mm(5)}});
  return board;
}

const QByteArray* member(const QList<QPair<QString, QByteArray>>& Zip, int32_t Id) {
  for (const auto& m : Zip)
    if (m.first.endsWith(TQelLayerID(Id).FileSuffix(false))) return &m.second;
  return nullptr;
}

// The flashes of a Gerber member, read back by the Gerber reader.
std::vector<Flash> flashes(const QByteArray& Gerber) {
  std::unique_ptr<TQelBoard> read;
  QBuffer b;
  b.setData(Gerber);
  QString code;
  std::vector<Flash> out;
  if (!LoadStencilLayer(read, b, 1280, nullptr, code, QStringLiteral("member"))) return out;
  const TQelLayerItem* l = StencilLayer(*read, 1280);
  for (qsizetype s = 0; l && s < l->FSets.Count(); ++s) {
    const TQelListFeature& fs = l->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (const auto* pad = dynamic_cast<const TQelFePadItem*>(fs.GetItem(i))) {
        const TQelBox box = pad->BoundBox;
        out.push_back({pad->Location().X, pad->Location().Y, box.E - box.W});
      }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The flashes (D03) under each set name ("G04 LN" comment) of a Gerber member.
QMap<QString, int> flashesBySet(const QByteArray& Gerber) {
  QMap<QString, int> out;
  QString set;
  for (const QByteArray& line : Gerber.split('\n')) {
    const QByteArray l = line.trimmed();
    if (l.startsWith("G04 LN")) set = QString::fromLatin1(l.mid(6).chopped(1));
    else if (l.endsWith("D03*")) ++out[set];
  }
  return out;
}

}  // namespace

// The packages as the cutting house receives them: a top, a bottom and a joined stencil of one
// board, each member read back. The joined stencil cuts the bottom openings with the top ones
// from one paste file and marks the fiducials of both sides; each side's own stencil carries
// only its own.
TEST(PublishRun, PackagesCarryTheirSidesOpeningsAndFiducialMarks) {
  const std::unique_ptr<TQelBoard> board = twoSidedBoard();
  const std::vector<Flash> topOpenings{{mm(10), mm(10), mm(0.5)}, {mm(20), mm(10), mm(0.5)}, {mm(40), mm(10), mm(0.3)}};
  const std::vector<Flash> bottomOpenings{
      {mm(15), mm(30), mm(0.7)}, {mm(25), mm(30), mm(0.7)}, {mm(35), mm(30), mm(0.7)}, {mm(45), mm(30), mm(0.35)}};
  const Flash frameText{mm(70), mm(5), mm(0.2)}, topFid{mm(5), mm(5), mm(1.0)}, bottomFid{mm(60), mm(60), mm(1.2)};
  const auto joinedOf = [](std::vector<Flash> a, const std::vector<Flash>& b, Flash c) {
    a.insert(a.end(), b.begin(), b.end());
    a.push_back(c);
    std::sort(a.begin(), a.end());
    return a;
  };
  const struct {
    const char* name;
    bool top, joined;
    int32_t paste;
    std::vector<Flash> openings, fiducials;
    int texts;  // the frame's text and the openings marked as text, cut as the frame's texts
  } cases[] = {
      {"top", true, false, StLayerPasteTop, joinedOf(topOpenings, {}, frameText), {topFid}, 2},
      {"bottom", false, false, StLayerPasteBottom, joinedOf(bottomOpenings, {}, frameText), {bottomFid}, 2},
      {"joined", true, true, StLayerPasteTop, joinedOf(topOpenings, bottomOpenings, frameText), {topFid, bottomFid}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StencilProductFacts f = facts(c.top);
    f.Joined = c.joined;
    ScriptedServer server;
    QString base;
    const StencilSideResult r = PublishStencilSide(*board, TStencilSelectionList(), f, StencilPublishInfoFacts(), 55, 0, base, server.bind());
    ASSERT_TRUE(r.published) << r.error.toStdString();
    const ZipArchive zip(r.zip);
    QList<QPair<QString, QByteArray>> members;
    for (int i = 0; i < zip.Count(); ++i) members.append({zip.Name(i), zip.Read(i)});

    const QByteArray* paste = member(members, c.paste);
    ASSERT_NE(paste, nullptr) << zip.Names().join(' ').toStdString();
    EXPECT_EQ(flashes(*paste), c.openings);
    const QMap<QString, int> sets = flashesBySet(*paste);
    EXPECT_EQ(sets.value("TextBottom"), c.texts);
    EXPECT_FALSE(sets.contains("TextTop") || sets.contains("TextBot")) << QStringList(sets.keys()).join(' ').toStdString();
    // The joined stencil's bottom openings are on its one paste file, not sent a second time.
    if (c.joined) {
      EXPECT_EQ(member(members, StLayerPasteBottom), nullptr) << zip.Names().join(' ').toStdString();
    }
    const QByteArray* fids = member(members, StLayerFiducials);
    ASSERT_NE(fids, nullptr) << zip.Names().join(' ').toStdString();
    EXPECT_EQ(flashes(*fids), c.fiducials);
  }
}

// Frame 10646 carries marks that are not to be cut: they leave its stencils when published,
// and other frames' features of that name are cut as drawn.
TEST(PublishRun, TheMarksFrame10646LeavesOutAreCutOnOtherFrames) {
  const std::unique_ptr<TQelBoard> board = twoSidedBoard();
  addPads(*board, StLayerFrame, "Marks", mm(0.25), {{mm(80), mm(60)}, {mm(80), mm(70)}});
  addPads(*board, StLayerFrame, "MarksOnly", mm(0.25), {{mm(90), mm(70)}});
  TQelLayerItem& frame = *StencilLayer(*board, StLayerFrame);
  frame.FSets.GetItem(frame.FSets.Count() - 2)->FFeatures.GetItem(1)->SetName("DeleteOnPublish");
  frame.LastSet()->FFeatures.GetItem(0)->SetName("DeleteOnPublish");
  const Flash kept{mm(80), mm(60), mm(0.25)}, marked{mm(80), mm(70), mm(0.25)}, alone{mm(90), mm(70), mm(0.25)};
  for (const int32_t frameId : {10646, 55}) {
    SCOPED_TRACE(frameId);
    ScriptedServer server;
    QString base;
    const StencilSideResult r =
        PublishStencilSide(*board, TStencilSelectionList(), facts(true), StencilPublishInfoFacts(), frameId, 0, base, server.bind());
    ASSERT_TRUE(r.published) << r.error.toStdString();
    const ZipArchive zip(r.zip);
    const std::vector<Flash> cut = flashes(zip.Read(zip.Names().filter(TQelLayerID(StLayerPasteTop).FileSuffix(false)).value(0)));
    const auto has = [&cut](Flash f) { return std::find(cut.begin(), cut.end(), f) != cut.end(); };
    EXPECT_TRUE(has(kept));
    EXPECT_EQ(has(marked), frameId != 10646);
    EXPECT_EQ(has(alone), frameId != 10646);
  }
}

// A panel is published as one flat drawing: every board's openings where its instance puts
// them, cut with the frame's own text.
TEST(PublishRun, APanelIsCutWithTheOpeningsOfEveryBoard) {
  auto board = std::make_unique<TQelBoard>(true);
  board->Step()->SetName(QStringLiteral("B"));
  addPads(*board, StLayerPasteTop, "SolderPasteTop", mm(0.5), {{mm(10), mm(10)}, {mm(20), mm(10)}});
  board->CalculateBoundingBox(true);
  board->EmbedStep(2, 2, 0, TQelBox(mm(5), mm(5), mm(5), mm(5)), TQelPoint(mm(2), mm(2)), false,
                   false, false, false, PCSNormal);
  auto* panel = dynamic_cast<TQelStepContainer*>(board->Step());
  ASSERT_NE(panel, nullptr);
  ASSERT_GE(panel->FInstances.Count(), 2);
  ASSERT_TRUE(MakeFrameOutlineLayer(mm(100), mm(80), *board));
  addPads(*board, StLayerFrame, "TextBottom", mm(0.2), {{mm(70), mm(5)}});
  // An instance places the board's lower left corner, the edge of its first opening.
  const int32_t corner = mm(10) - mm(0.25);
  std::vector<Flash> expected{{mm(70), mm(5), mm(0.2)}};
  for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
    const TQelPoint at = panel->FInstances.GetItem(i)->Location();
    for (const int32_t x : {mm(10), mm(20)})
      expected.push_back({at.X + x - corner, at.Y + mm(10) - corner, mm(0.5)});
  }
  std::sort(expected.begin(), expected.end());
  ASSERT_EQ(std::unique(expected.begin(), expected.end()), expected.end())
      << "the boards lie apart";

  ASSERT_TRUE(PrepareStencilForPublish(*board, true, false, 55));
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(board->Step()), nullptr);
  QBuffer out;
  ASSERT_TRUE(
      BuildStencilPublishZip(*board, out, QStringLiteral("7"), QString(), true, false, nullptr)
          .Written);
  const ZipArchive zip(out.data());
  QList<QPair<QString, QByteArray>> members;
  for (int i = 0; i < zip.Count(); ++i) members.append({zip.Name(i), zip.Read(i)});
  const QByteArray* paste = member(members, StLayerPasteTop);
  ASSERT_NE(paste, nullptr) << zip.Names().join(' ').toStdString();
  EXPECT_EQ(flashes(*paste), expected);
}

TEST(AddFrameToLibrary, CancelStoresTheProposedNameANameStoresTheFrameFile) {
  auto board = std::make_unique<TQelBoard>(true);
  ASSERT_TRUE(MakeFrameOutlineLayer(584000000, 584000000, *board));
  TStencilTextList texts;
  StencilFrameTextValues values;
  values.Number = "4711";
  values.ProductName = "Name";
  PlaceFrameTexts(2, *board, values, texts);
  ASSERT_GT(texts.Count(), 0);
  const QByteArray before = nativeBytes(*board);
  StencilFrameLibraryFacts facts;
  facts.SizeXText = facts.SizeYText = "584";
  facts.OwnerId = 42;
  facts.Adjustment = -10;
  facts.ThicknessText = "120";

  int posted = 0;
  TZivStencilFrame record;
  QByteArray gerber;
  const StencilFramePost post = [&](const TZivStencilFrame& R, QIODevice& G) {
    ++posted;
    record = R;
    gerber = G.readAll();
    return 900;
  };
  EXPECT_EQ(AddStencilFrameToLibrary(
                *board, texts, facts,
                [](QString& Name) {
                  Name = "typed, then cancelled";
                  return false;
                },
                post),
            900);
  ASSERT_EQ(posted, 1);
  EXPECT_EQ(record.Name, "My Frame") << "a cancelled name stores the frame under the proposed one";

  EXPECT_EQ(AddStencilFrameToLibrary(*board, texts, facts,
                                     [](QString& Name) {
                                       EXPECT_EQ(Name, "My Frame");
                                       Name = "  Line 3  ";
                                       return true;
                                     },
                                     post),
            900);
  ASSERT_EQ(posted, 2);
  EXPECT_EQ(record.Name, "Line 3");
  EXPECT_EQ(record.OwnerId, 42);
  EXPECT_EQ(record.SizeX, 58400.0f) << "hundredths of a millimetre";
  EXPECT_EQ(record.DefThickness, 120);
  EXPECT_EQ(record.DefReduction, -10);
  EXPECT_EQ(nativeBytes(*board), before) << "the design keeps its frame as it was";

  // "30*" and no adjustment store no defaults.
  facts.ThicknessText = "30*";
  facts.Adjustment = 0;
  AddStencilFrameToLibrary(*board, texts, facts, [](QString&) { return true; }, post);
  EXPECT_EQ(record.DefThickness, -1);
  EXPECT_EQ(record.DefReduction, -1);

  // A size taken from the data has decimals; it is stored in whole millimetres.
  facts.SizeXText = "584.40";
  facts.SizeYText = "399,6";
  AddStencilFrameToLibrary(
      *board, texts, facts, [](QString&) { return true; }, post);
  EXPECT_EQ(record.SizeX, 58400.0f);
  EXPECT_EQ(record.SizeY, 40000.0f);

  if (QStandardPaths::findExecutable("gerbv").isEmpty()) QEL_PEER_MISSING("gerbv");
  QTemporaryDir dir;
  QFile f(dir.filePath("frame.gbr"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(gerber);
  f.close();
  QProcess gerbv;
  gerbv.start("gerbv", {"-x", "png", "-o", dir.filePath("frame.png"), dir.filePath("frame.gbr")});
  ASSERT_TRUE(gerbv.waitForFinished(-1));
  EXPECT_EQ(gerbv.exitCode(), 0) << gerbv.readAllStandardError().toStdString();
  EXPECT_GT(QFileInfo(dir.filePath("frame.png")).size(), 0);
  EXPECT_TRUE(gerber.contains("%TF")) << "a Gerber X2 file";
}
