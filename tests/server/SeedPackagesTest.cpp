/*
 * Builds the seeded demo products in memory and checks that their packages can be read back, by
 * the project's own readers and by outside programs. Most tests start with plainZip, which turns a
 * product file into an ordinary zip; boardOf and typeOf then parse its board or recognise a
 * member. The tests with unzip, gerbv and admesh write the bytes to a temporary folder first,
 * since those programs read from disk. No server runs and the tests share no state.
 */
#include "SeedPackages.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "readers/Recognizer.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace {

// The zip signature is restored in the local copy, because ZipArchive and unzip are handed a plain
// zip here. The check on the mark is non-fatal, so a wrong start fails the test but the bytes are
// still returned.
QByteArray plainZip(const QString& prodNo, const QString& nvps = "ProductTypeID=1\r\n") {
  QByteArray bytes = server::seedProductFile(prodNo, nvps);
  EXPECT_TRUE(bytes.startsWith("QEL"));  // a product file, marked
  RestoreZipSignature(bytes);
  return bytes;
}

// The buffer carries no file name, so the type has to come from the content.
TFileType typeOf(const QByteArray& bytes) {
  QBuffer b;
  b.setData(bytes);
  b.open(QIODevice::ReadOnly);
  return RecognizeFileType(b, false);
}

// The buffer ends with this call, so the returned board must not depend on the stream it was
// parsed from.
std::unique_ptr<TQelBoard> boardOf(const ZipArchive& zip) {
  QBuffer b;
  b.setData(zip.Read(QStringLiteral("board.qel")));
  b.open(QIODevice::ReadOnly);
  return TQelParser::ParseQel(b);
}

TEST(SeedPackages, TheDemoBoardItsPanelAndTheAssemblyReadBack) {
  const ZipArchive board(plainZip("100001"));
  EXPECT_EQ(board.Read(QStringLiteral("files.txt")), "Assembly notes.pdf\r\n");
  EXPECT_EQ(typeOf(board.Read(QStringLiteral("Assembly notes.pdf"))), ftPDF);
  const std::unique_ptr<TQelBoard> demo = boardOf(board);
  EXPECT_EQ(demo->Step()->GetCopperLayerCount(), 4);
  EXPECT_EQ(demo->Step()->FLayers.GetFirstItemWithLayerID(512)->FeatureCount(), 16 + 6 + 2);

  const std::unique_ptr<TQelBoard> panel = boardOf(ZipArchive(plainZip("100002")));
  // The cast gives null when the panel's step is a plain one, so the assertion has to come before
  // the container is used.
  auto* container = dynamic_cast<TQelStepContainer*>(panel->Step());
  ASSERT_TRUE(container);
  // Six placements share one embedded step: the board is stored once, not six times.
  EXPECT_EQ(container->FInstances.Count(), 6);
  EXPECT_EQ(container->FEmbeddeds.Count(), 1);
  // The boards are routed out with the 2.4 mm cutter the panel was made with.
  const TQelLayerItem* rout = container->FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(256);
  ASSERT_TRUE(rout);
  // Keeps the widest drill tool on the layer. It stays 0 if there is none, which fails the check
  // below; 2400000 for 2.4 mm means widths are in nanometres.
  int32_t cutter = 0;
  for (qsizetype i = 0; i < rout->FShapes.Count(); ++i)
    if (auto* t = dynamic_cast<const TQelShDrillTool*>(rout->FShapes.GetItem(i))) cutter = std::max(cutter, t->Width());
  EXPECT_EQ(cutter, 2400000);

  const ZipArchive assy(plainZip("100003"));
  const std::unique_ptr<TQelBoard> parts = boardOf(assy);
  EXPECT_TRUE(parts->Step()->FLayers.GetFirstItemWithLayerID(4240));
  EXPECT_TRUE(parts->Step()->FLayers.GetFirstItemWithLayerID(4241));
  EXPECT_EQ(typeOf(assy.Read(QStringLiteral("paste-top.gbr"))), ftXGerber);
  EXPECT_TRUE(assy.Read(QStringLiteral("paste-top.gbr")).contains("%TF.FileFunction,"));
  EXPECT_EQ(typeOf(assy.Read(QStringLiteral("paste-top.gbr.v0"))), ftXGerber);
  EXPECT_EQ(typeOf(assy.Read(QStringLiteral("silkscreen-old.gbr"))), ftGerber);
  // IndexOf is negative for a missing member, so this asserts presence and the check on 100004
  // below asserts absence.
  EXPECT_GE(assy.IndexOf(QStringLiteral("Bill of materials.xls")), 0);

  EXPECT_LT(ZipArchive(plainZip("100004")).IndexOf(QStringLiteral("board.qel")), 0);
}

TEST(SeedPackages, UnzipAndGerbvReadThem) {
  const QString unzip = QStandardPaths::findExecutable("unzip");
  const QString gerbv = QStandardPaths::findExecutable("gerbv");
  if (unzip.isEmpty() || gerbv.isEmpty()) QEL_PEER_MISSING("unzip", "gerbv");
  QTemporaryDir dir;
  const QByteArray bytes = plainZip("100003");
  QFile f(dir.filePath("p.zip"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
  // Closing flushes the data, so that unzip, a separate process, sees the whole file.
  f.close();
  QProcess p;
  // With -t unzip extracts nothing but tests each member against its stored checksum.
  p.start(unzip, {"-t", "-q", f.fileName()});
  ASSERT_TRUE(p.waitForFinished(-1));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
  p.start(unzip, {"-q", "-d", dir.path(), f.fileName(), "paste-top.gbr"});
  ASSERT_TRUE(p.waitForFinished(-1));
  p.start(gerbv, {"-x", "png", "-o", dir.filePath("top.png"), dir.filePath("paste-top.gbr")});
  ASSERT_TRUE(p.waitForFinished(-1));
  const QByteArray err = p.readAllStandardError();
  EXPECT_EQ(p.exitCode(), 0);
  // Leaving out the first letter matches both "Error" and "error".
  EXPECT_FALSE(err.contains("rror")) << err.toStdString();
  EXPECT_TRUE(QFile::exists(dir.filePath("top.png")));
}

}  // namespace

namespace {

// The mechanical part's model as another reader sees it: admesh finds a closed mesh of the
// bracket's volume (325 mm² profile × 20 mm) that needs no repair.
TEST(SeedPackages, TheBracketModelIsAClosedMeshForAdmesh) {
  const ZipArchive part(plainZip("100060", "ProductTypeID=25\r\n"));
  EXPECT_LT(part.IndexOf(QStringLiteral("board.qel")), 0);
  const QByteArray stl = part.Read(QStringLiteral("image.stl"));
  EXPECT_EQ(stl, server::seedStlModel());
  const QString admesh = QStandardPaths::findExecutable("admesh");
  if (admesh.isEmpty()) QEL_PEER_MISSING("admesh");
  QTemporaryDir dir;
  QFile f(dir.filePath("bracket.stl"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(stl);
  f.close();
  QProcess p;
  // Merging stderr into stdout puts admesh's complaints into the report that failures print.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(admesh, {f.fileName()});
  ASSERT_TRUE(p.waitForFinished(-1));
  const QString report = QString::fromUtf8(p.readAll());
  ASSERT_EQ(p.exitCode(), 0) << report.toStdString();
  // admesh prints two columns, before and after its repairs; both must be 0, so a mesh it had to
  // close fails.
  EXPECT_TRUE(report.contains(QRegularExpression("Total disconnected facets\\s*:\\s*0\\s+0"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QRegularExpression("Edges fixed\\s*:\\s*0"))) << report.toStdString();
  const QRegularExpressionMatch volume = QRegularExpression("Volume\\s*:\\s*(\\S+)").match(report);
  ASSERT_TRUE(volume.hasMatch()) << report.toStdString();
  // 325 × 20 = 6500 mm³. A capture that is no number converts to 0 and fails here too.
  EXPECT_NEAR(volume.captured(1).toDouble(), 6500, 0.01);
}

// The off-the-shelf product's picture is a JPEG that Qt reads back.
TEST(SeedPackages, TheProductPictureIsAJpeg) {
  const QByteArray jpeg = server::seedProductPicture();
  // These three bytes open a JPEG stream; checking them shows the format before Qt decodes it.
  ASSERT_TRUE(jpeg.startsWith("\xff\xd8\xff"));
  QImage image;
  ASSERT_TRUE(image.loadFromData(jpeg, "JPEG"));
  EXPECT_EQ(image.size(), QSize(240, 160));
}

}  // namespace
