// A step's layers exported as Gerber files into a folder or a zip: read back by our reader, by
// unzip and by gerbv.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "opening/QelOpenFiles.h"
#include "board/QelShapes.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/ZipArchive.h"
#include "readers/QelInParser.h"
#include "writers/QelExportException.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>

#include <map>
#include <set>
#include <tuple>
#include <memory>

namespace {

// Builds one small step in a fixture, exports it as Gerber files to a zip buffer, a zip file or a
// folder, and checks what comes out. SetUp freezes the clock and gives the layers known features,
// bounding boxes and tags; the tests then export that step, and some change it first, which stays
// local because gtest makes a new fixture for each test. A zip is compared as a map from member
// name to bytes, geometry as an unordered set of boxes, and the layer tags as a snapshot taken
// before the export. Coordinates are whole numbers, a million to the millimetre.
constexpr int32_t mm = 1000000;

class StepExportTest : public testing::Test {
protected:
  void SetUp() override {
    resetQelUnitStateForTesting();
    // The zip and folder exports run one after the other and are compared byte for byte, so a
    // clock that moved on between them could make equal layers differ.
    setClockForTesting([] { return QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone(0)); });
    // The name has to be set before the first call of layer(), which builds default layer names
    // from it.
    step.SetName(QStringLiteral("B1"));
    TQelLayerItem& top = layer(1280);
    // FShapes takes over the shape and hands back a plain pointer for the features to refer to.
    // The round shape serves both the first pad and the line below.
    TQelShape* round = top.FShapes.Add(std::make_unique<TQelShBasic>(mm, ShRound, 0.0f));
    TQelShape* rect = top.FShapes.Add(std::make_unique<TQelShRect>(2 * mm, mm, ShRect, 0.0f));
    top.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(5 * mm, 5 * mm), round));
    top.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(15 * mm, 5 * mm), rect));
    top.AddFeature(
        std::make_unique<TQelFeLine>(TQelPoint(5 * mm, 5 * mm), TQelPoint(15 * mm, 5 * mm), round));
    TQelLayerItem& mask = layer(768);
    TQelShape* m = mask.FShapes.Add(std::make_unique<TQelShBasic>(1200000, ShRound, 0.0f));
    mask.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(5 * mm, 5 * mm), m));
    TQelLayerItem& legend = layer(769);
    TQelShape* pen = legend.FShapes.Add(std::make_unique<TQelShBasic>(150000, ShRound, 0.0f));
    legend.AddFeature(
        std::make_unique<TQelFeLine>(TQelPoint(2 * mm, 8 * mm), TQelPoint(18 * mm, 8 * mm), pen));
    TQelLayerItem& drill = layer(766, QStringLiteral("B1--0.gbr"));
    // Two plated holes of 0.4 mm and two unplated ones of 3 mm share this layer; the split test
    // counts on finding two of each.
    TQelShape* plated = drill.FShapes.Add(std::make_unique<TQelShDrillTool>(400000, true));
    TQelShape* bare = drill.FShapes.Add(std::make_unique<TQelShDrillTool>(3 * mm, false));
    plated->SetTag(1);
    bare->SetTag(2);
    drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(5 * mm, 5 * mm), plated, true));
    drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(15 * mm, 5 * mm), plated, true));
    drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(2 * mm, 2 * mm), bare, false));
    drill.AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(18 * mm, 2 * mm), bare, false));
    TQelLayerItem& number = layer(4128, QStringLiteral("B1"));
    number.AddFeature(std::make_unique<TQelFeLine>(
        TQelPoint(0, 0), TQelPoint(mm, 0),
        number.FShapes.Add(std::make_unique<TQelShBasic>(mm, ShRound, 0.0f))));
    // The round trip compares against these stored boxes, so they are calculated once all features
    // are in. The tags become 100 to 104, distinct values, so a tag that an export overwrote or
    // moved to another layer shows up.
    for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
      step.FLayers.GetItem(i)->CalculateBoundingBox(true);
      step.FLayers.GetItem(i)->SetTag(int32_t(100 + i));
    }
  }
  // The clock override is set through a free function and would outlive the fixture, so it is
  // taken out again here.
  void TearDown() override {
    setClockForTesting({});
    resetQelUnitStateForTesting();
  }

  // Adds a layer to the step and returns a reference to it; the step keeps ownership. Without a
  // name the layer gets the step's name plus the suffix that belongs to its ID.
  TQelLayerItem& layer(int32_t id, const QString& name = QString()) {
    auto l = std::make_unique<TQelLayerItem>(id);
    l->SetName(name.isEmpty() ? step.Name() + l->FLayerID.FileSuffix(false) : name);
    return *step.FLayers.Add(std::move(l));
  }
  // Reads the whole archive into memory. Two members with the same name would collapse into one
  // entry, so a size check on the result counts distinct names.
  std::map<QString, QByteArray> members(const QBuffer& zip) const {
    std::map<QString, QByteArray> out;
    const ZipArchive a(zip.data());
    for (int i = 0; i < a.Count(); ++i) out[a.Name(i)] = a.Read(i);
    return out;
  }
  // Every feature's box, sorted: the same features whatever order the reader keeps.
  static std::multiset<std::tuple<int32_t, int32_t, int32_t, int32_t>> featureBoxes(
      const TQelLayerItem& l) {
    // A multiset keeps duplicates: two features with equal boxes count twice, so losing one of
    // them still makes the comparison fail.
    std::multiset<std::tuple<int32_t, int32_t, int32_t, int32_t>> out;
    for (qsizetype s = 0; s < l.FSets.Count(); ++s)
      for (qsizetype i = 0; i < l.FSets.GetItem(s)->FeatureCount(); ++i) {
        const TQelBox b = l.FSets.GetItem(s)->FFeatures.GetItem(i)->BoundBox;
        out.insert({b.W, b.S, b.E, b.N});
      }
    return out;
  }
  // Lists the tags in layer order, so comparing two snapshots also notices a layer that was added,
  // removed or moved.
  std::vector<int32_t> tags() const {
    std::vector<int32_t> t;
    for (qsizetype i = 0; i < step.FLayers.Count(); ++i)
      t.push_back(step.FLayers.GetItem(i)->Tag());
    return t;
  }

  TQelStepItem step{nullptr};
};

// Every member is a layer our reader gives back with the same features, unzip finds the archive
// sound, and the folder export writes the very same bytes.
TEST_F(StepExportTest, ZipRoundTripsAndEqualsTheFolderExport) {
  const std::vector<int32_t> before = tags();
  std::unique_ptr<QBuffer> zip;
  // The pointer goes in null, and the export has to create the buffer itself.
  step.ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1);
  ASSERT_TRUE(zip);
  EXPECT_EQ(tags(), before);
  const std::map<QString, QByteArray> got = members(*zip);
  ASSERT_EQ(got.size(), 5u);  // the product-number layer too: only the folder leaves it out

  for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
    const TQelLayerItem& original = *step.FLayers.GetItem(i);
    const QString name = original.GetFileNameForExportToGerber();
    SCOPED_TRACE(name.toStdString());
    // Stops here if the member is absent, because got.at() below would throw instead of naming the
    // layer.
    ASSERT_EQ(got.count(name), 1u);
    QBuffer in;
    in.setData(got.at(name));
    in.open(QIODevice::ReadOnly);
    QString report;
    // The parser is handed the original's layer ID, so this loop tests the geometry only. That the
    // ID can be recovered from the file is left to the test that opens the zip again.
    std::unique_ptr<TQelLayerItem> back = TQelInParser::Parse(in, name, original.LayerID(), report);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FeatureCount(), original.FeatureCount());
    EXPECT_EQ(back->CalculateBoundingBox(true), original.BoundBox());
    EXPECT_EQ(featureBoxes(*back), featureBoxes(original));
  }

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  std::unique_ptr<QBuffer> none;
  // An empty list means that there was nothing to report. The null buffer says that no zip members
  // are to be written along with the layers.
  EXPECT_TRUE(step.ExportToGerberFiles(none, dir.path(), false, QString(), 1).isEmpty());
  EXPECT_EQ(tags(), before);
  // The listing is taken before out.zip and the PNG files go into the same folder, so the loops
  // over it meet only exported layers.
  const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  // Five layers less the product-number layer, whose B1.gbr must not be there.
  EXPECT_EQ(files.size(), 4);
  for (const QString& f : files) {
    QFile file(QDir(dir.path()).filePath(f));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_EQ(got.count(f), 1u) << f.toStdString();
    EXPECT_EQ(file.readAll(), got.at(f)) << f.toStdString();
  }
  EXPECT_FALSE(files.contains(QStringLiteral("B1.gbr")));

  // The saved zip: unzip tests every member, gerbv draws each one.
  const QString zipFile = dir.filePath(QStringLiteral("out.zip"));
  step.ExportToGerberFilesZipped(zip, zipFile, false, QString(), 1);
  // Without unzip on the path this check is passed over quietly, while an absent gerbv goes
  // through QEL_PEER_MISSING.
  const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
  if (!unzip.isEmpty()) {
    QProcess p;
    p.start(unzip, {QStringLiteral("-t"), zipFile});
    // Waits without a time limit. It returns false if the program could not be started, and the
    // assertion then stops before a meaningless exit code is read.
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
  }
  const QString gerbv = QStandardPaths::findExecutable(QStringLiteral("gerbv"));
  if (gerbv.isEmpty()) QEL_PEER_MISSING("gerbv");
  for (const QString& f : files) {
    const QString png = dir.filePath(f + QStringLiteral(".png"));
    QProcess p;
    // A window of one inch from the origin: fitted to a thin line alone gerbv draws nothing.
    p.start(gerbv, {"-x", "png", "-o", png, "-B0", "-O0x0", "-D200", "-W1x1", "-b#FFFFFF",
                    "-f#000000FF", QDir(dir.path()).filePath(f)});
    // One inch is 25.4 mm and the features end short of 20 mm, so every exported layer falls
    // inside the window. At 200 dots per inch the picture is 200 by 200 pixels.
    ASSERT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitCode(), 0) << f.toStdString();
    // QFileInfo gives size 0 for a file that does not exist, so this catches both an empty picture
    // and none at all.
    EXPECT_GT(QFileInfo(png).size(), 0)
        << f.toStdString() << p.readAllStandardError().toStdString();
  }
}

// Opened again as a customer's archive, the zip gives back the layers with their IDs (from the
// X2 file functions the writer puts in) and their features.
TEST_F(StepExportTest, OpenedAgainTheZipGivesBackTheLayers) {
  std::unique_ptr<QBuffer> zip;
  step.ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1);
  QBuffer copy;
  copy.setData(zip->data());
  copy.open(QIODevice::ReadWrite);
  std::unique_ptr<TQelBoard> board;
  // Only the archive's name and bytes go in, no layer IDs. The returned value is dropped because
  // the board itself is checked next.
  static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("B1.zip"), copy, false,
                                             QString(), fpAll, QString(), 0));
  ASSERT_TRUE(board && board->Step());
  for (int32_t id : {1280, 768, 769, 766}) {
    SCOPED_TRACE(id);
    const TQelLayerItem* original = step.FLayers.GetFirstItemWithLayerID(id);
    const TQelLayerItem* opened = board->Step()->FLayers.GetFirstItemWithLayerID(id);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FeatureCount(), original->FeatureCount());
    EXPECT_EQ(featureBoxes(*opened), featureBoxes(*original));
  }
}

// With the fifth argument true the unplated holes move to a layer of their own, and the step
// itself is changed: four holes in layer 766 become two there and two in the new layer.
TEST_F(StepExportTest, SplitLeavesTheUnplatedLayerInTheStep) {
  std::unique_ptr<QBuffer> zip;
  step.ExportToGerberStreamZipped(zip, false, QString(), QString(), true, 1);
  const TQelLayerItem* np = step.FLayers.GetItemByName(QStringLiteral("NOSQUARE"));
  ASSERT_NE(np, nullptr);
  EXPECT_EQ(np->FeatureCount(), 2);
  EXPECT_EQ(step.FLayers.GetFirstItemWithLayerID(766)->FeatureCount(), 2);
  const std::map<QString, QByteArray> got = members(*zip);
  // The new layer is called NOSQUARE inside the step, but its member is named B1-np.gbr; the
  // layer's own name must not turn up in the archive.
  ASSERT_EQ(got.count(QStringLiteral("B1-np.gbr")), 1u);
  ASSERT_EQ(got.count(QStringLiteral("B1--0.gbr")), 1u);
  EXPECT_EQ(got.count(QStringLiteral("NOSQUARE.gbr")), 0u);
  QBuffer in;
  in.setData(got.at(QStringLiteral("B1-np.gbr")));
  in.open(QIODevice::ReadOnly);
  QString report;
  EXPECT_EQ(TQelInParser::Parse(in, "np.gbr", 765, report)->FeatureCount(), 2);

  // A through drill named otherwise keeps its member: the unplated holes go beside it.
  TQelStepItem other(nullptr);
  auto drill = std::make_unique<TQelLayerItem>(766);
  drill->SetName(QStringLiteral("drill.gbr"));
  // Here the unplated tool comes first and neither tool has a tag, the reverse of the fixture's
  // drill layer, so the split cannot lean on that order or on those tags.
  TQelShape* bare = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(3 * mm, false));
  TQelShape* plated = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm, true));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(0, 0), bare, false));
  drill->AddFeature(std::make_unique<TQelFeHoleItem>(TQelPoint(mm, 0), plated, true));
  other.FLayers.Add(std::move(drill));
  std::unique_ptr<QBuffer> otherZip;
  other.ExportToGerberStreamZipped(otherZip, false, QString(), QString(), true, 1);
  const std::map<QString, QByteArray> both = members(*otherZip);
  EXPECT_EQ(both.size(), 2u);
  EXPECT_EQ(both.count(QStringLiteral("drill-np.gbr")), 1u);
}

// Members of an earlier export go; whatever else the archive holds stays.
TEST_F(StepExportTest, AnEarlierExportIsReplaced) {
  // The buffer must be open for reading and writing before the archive is built on it. The inner
  // block ends the archive's life after Commit, before the export works on the same buffer.
  auto zip = std::make_unique<QBuffer>();
  zip->open(QIODevice::ReadWrite);
  {
    ZipArchive a(*zip, ZipArchive::Mode::ReadWrite);
    a.Add(QStringLiteral("boardspecs.TXT"), "specs");
    a.Add(QStringLiteral("old.GBR"), "G04*");
    a.Add(QStringLiteral("drawing.pdf"), "%PDF");
    // Uses the very name the export will write, so the old bytes have to be replaced and not kept
    // beside the new ones.
    a.Add(step.FLayers.GetFirstItemWithLayerID(1280)->GetFileNameForExportToGerber(), "stale");
    a.Commit();
  }
  step.ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1);
  const std::map<QString, QByteArray> got = members(*zip);
  EXPECT_EQ(got.count(QStringLiteral("boardspecs.TXT")), 0u);
  EXPECT_EQ(got.count(QStringLiteral("old.GBR")), 0u);
  EXPECT_EQ(got.count(QStringLiteral("drawing.pdf")), 1u);
  EXPECT_NE(got.at(step.FLayers.GetFirstItemWithLayerID(1280)->GetFileNameForExportToGerber()),
            QByteArray("stale"));
  // Five fresh layers plus drawing.pdf; the other three old entries are gone or overwritten.
  EXPECT_EQ(got.size(), 6u);
}

// Adds an elliptical pad, which the writer refuses with an exception, and runs the zip and the
// folder export in turn. The tags must be back at 100 to 104 after each, so the second run starts
// from the same state as the first.
TEST_F(StepExportTest, TagsComeBackWhenAWriterFails) {
  const std::vector<int32_t> before = tags();
  TQelLayerItem& top = *step.FLayers.GetFirstItemWithLayerID(1280);
  TQelShape* ellipse = top.FShapes.Add(std::make_unique<TQelShRect>(2 * mm, mm, ShEllipse, 0.0f));
  top.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(9 * mm, 9 * mm), ellipse));
  std::unique_ptr<QBuffer> zip;
  EXPECT_THROW(step.ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1),
               EQelExportException);
  EXPECT_EQ(tags(), before);
  QTemporaryDir dir;
  std::unique_ptr<QBuffer> none;
  EXPECT_THROW(step.ExportToGerberFiles(none, dir.path(), false, QString(), 1),
               EQelExportException);
  EXPECT_EQ(tags(), before);
}

// The members of a zip handed in are written into the folder under plain names only.
TEST_F(StepExportTest, ZipMembersNeverLandOutsideTheFolder) {
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  // The target lies two levels down and does not exist yet, so the export has to create it. Taken
  // literally, ../evil.gbr would land in a and ../../abs.gbr in root, both inside the temporary
  // folder, where the listings below would find them.
  const QString target = root.filePath(QStringLiteral("a/b"));
  auto zip = std::make_unique<QBuffer>();
  zip->open(QIODevice::ReadWrite);
  {
    ZipArchive a(*zip, ZipArchive::Mode::ReadWrite);
    a.Add(QStringLiteral("../evil.gbr"), "evil");
    a.Add(QStringLiteral("../../abs.gbr"), "abs");
    a.Add(QStringLiteral("/root.gbr"), "root");
    a.Add(QStringLiteral("C:\\temp\\win.gbr"), "win");
    // The last part of this name is "..", which leaves no file name to write under, so the member
    // is skipped and reported.
    a.Add(QStringLiteral("sub/.."), "dots");
    a.Add(QStringLiteral("readme.txt"), "plain");
    a.Commit();
  }
  // The report follows the order of the archive and names only members that were renamed or
  // skipped; readme.txt keeps its name and gets no line.
  const QStringList report = step.ExportToGerberFiles(zip, target, false, QString(), 1);
  // clang-format off
  EXPECT_EQ(report, (QStringList{"../evil.gbr: written as evil.gbr",
                                 "../../abs.gbr: written as abs.gbr",
                                 "/root.gbr: written as root.gbr",
                                 "C:\\temp\\win.gbr: written as win.gbr",
                                 "sub/..: skipped, no file name"}));
  // clang-format on
  EXPECT_TRUE(QDir(root.path()).entryList(QDir::Files).isEmpty());
  EXPECT_TRUE(QDir(root.filePath("a")).entryList(QDir::Files).isEmpty());
  const QDir t(target);
  for (const char* f : {"evil.gbr", "abs.gbr", "root.gbr", "win.gbr", "readme.txt"})
    EXPECT_TRUE(t.exists(f)) << f;
  QFile evil(t.filePath("evil.gbr"));
  ASSERT_TRUE(evil.open(QIODevice::ReadOnly));
  EXPECT_EQ(evil.readAll(), "evil");
}

// Both objects are empty, yet they behave differently: the plain step returns quietly and leaves
// the pointer null, while the container throws. The refusal therefore comes from the type and not
// from having no layers.
TEST_F(StepExportTest, NothingWithoutLayersAndPanelsAreRefused) {
  TQelStepItem empty(nullptr);
  std::unique_ptr<QBuffer> zip;
  empty.ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1);
  EXPECT_FALSE(zip);
  TQelStepContainer panel(nullptr);
  EXPECT_THROW(panel.ExportToGerberStreamZipped(zip, false, QString(), QString(), false, 1),
               EAssertionFailed);
}

}  // namespace
