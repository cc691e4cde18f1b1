// A publishing run on a real board against a scripted server: the design is untouched, the
// packages read back in unzip, a failing side ends the run with the earlier one reported, and a
// package without paste data never reaches the server.
#include "stencil/uStencilPublishRun.h"

#include "stencil/uStencilLoad.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "platform/Exception.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

bool loadCorpus(std::unique_ptr<TQelBoard>& board, const char* file, int32_t id) {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/") + QString::fromLatin1(file));
  if (!f.open(QIODevice::ReadOnly)) return false;
  QBuffer b;
  b.setData(f.readAll());
  QString code;
  return LoadStencilLayer(board, b, id, nullptr, code);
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
  StencilPublishServer bind() {
    StencilPublishServer s;
    s.numbering = {[this](const QString& Nr) { return known.contains(Nr) ? 1 : 0; }, [] { return 900123; }};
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
  f.Locale = QLocale::c();
  return f;
}

}  // namespace

TEST(PublishRun, BothSidesFromACopyReadBackInUnzip) {
  std::unique_ptr<TQelBoard> board;
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) GTEST_SKIP() << "corpus not present";
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  TStencilSelectionList log;
  for (int i = 0; i < 12; ++i) log.Add(std::make_unique<TStencilSelection>(TQelBox(0, 0, 1000000, 1000000), "L775", 0, smSelect, "Delete"));
  const QByteArray before = nativeBytes(*board);

  StencilPublishInfoFacts info;
  info.BoardNr = "4711";
  info.Locale = QLocale::c();
  ScriptedServer server;
  const StencilRunResult run = PublishStencilRun(*board, log, true, true, facts(true), facts(false), info, true, true, 55, 0, server.bind());
  ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
  EXPECT_EQ(run.published, (QStringList{"4711pt", "4711pb"}));
  EXPECT_EQ(run.lastNumber, "4711pb");
  EXPECT_EQ(run.outcome.Message, "Two new stencil products created: 4711pt and 4711pb.");
  EXPECT_EQ(nativeBytes(*board), before);  // publishing never changes the design
  ASSERT_EQ(server.sent.size(), 2);
  EXPECT_TRUE(server.sent[0].contains("20120"));

  if (QStandardPaths::findExecutable("unzip").isEmpty()) GTEST_SKIP() << "unzip missing";
  QTemporaryDir dir;
  const QString zipPath = dir.filePath("pt.zip");
  QFile z(zipPath);
  ASSERT_TRUE(z.open(QIODevice::WriteOnly));
  z.write(run.zips[0]);
  z.close();
  QProcess test;
  test.start("unzip", {"-t", zipPath});
  ASSERT_TRUE(test.waitForFinished(30000));
  EXPECT_EQ(test.exitCode(), 0) << test.readAll().toStdString();
  QProcess info1;
  info1.start("unzip", {"-p", zipPath, "StencilPublishInfo.txt"});
  ASSERT_TRUE(info1.waitForFinished(30000));
  const QByteArray text = info1.readAllStandardOutput();
  EXPECT_TRUE(text.startsWith("Stencil created based on PCB product number: 4711\r\n"));
  EXPECT_TRUE(text.contains("\r\n01 Delete objects box") && text.contains("\r\n12 Delete objects box"));
  EXPECT_TRUE(text.contains("Apertures top side: "));
}

TEST(PublishRun, PartialFailureAndMissingPaste) {
  std::unique_ptr<TQelBoard> board;
  if (!loadCorpus(board, "SE_SG_IF_V2.GTS", StLayerPasteTop)) GTEST_SKIP() << "corpus not present";
  ASSERT_TRUE(loadCorpus(board, "SE_SG_IF_V2.GBS", StLayerPasteBottom));
  ASSERT_TRUE(MakeFrameOutlineLayer(300000000, 250000000, *board));
  TStencilSelectionList log;
  StencilPublishInfoFacts info;
  info.Locale = QLocale::c();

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
