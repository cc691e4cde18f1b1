// Bar codes placed on the top legend, written as Gerber, drawn by gerbv and read back by zbarimg
// and dmtxread: what they decode is what was typed.

#include "GraphicFixture.h"
#include "platform/ScriptedMessages.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString tool(const char* name) { return QStandardPaths::findExecutable(QString::fromLatin1(name)); }

QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  EXPECT_TRUE(p.waitForFinished(-1));
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(PlaceMarksPeer, BarCodesOnTheLegendDecodeToTheirTexts) {
  for (const char* t : {"gerbv", "zbarimg", "dmtxread"})
    if (tool(t).isEmpty()) QEL_PEER_MISSING(t);
  TMainGraphic g;
  g.LoadImage(1, 769, brushLayer(769));
  ScriptedMessages none;
  g.SetGraphicMode(gmPlaceBarCode);
  g.Symbols.Text = QStringLiteral("TQ-2025-0042");
  ASSERT_TRUE(g.PlaceBarCode(mm(10, 10)));
  g.SetGraphicMode(gmPlaceDataMatrix);
  g.Symbols.Text = QStringLiteral("Lot 42/7");
  ASSERT_TRUE(g.PlaceDataMatrix(mm(20, 40)));

  QTemporaryDir dir;
  QFile gbr(dir.filePath(QStringLiteral("legend.gbr")));
  ASSERT_TRUE(gbr.open(QIODevice::WriteOnly));
  bool pos = true;
  ASSERT_TRUE(g.ExportGerber(769, gbr, pos, false));
  gbr.close();
  const QString png = dir.filePath(QStringLiteral("legend.png"));
  // Legend ink is drawn white on a black board, as it is printed.
  run(tool("gerbv"), {"-x", "png", "-D", "500", "-B0.1", "-b#000000", "-f#FFFFFFFF", "-o", png,
                      gbr.fileName()});
  ASSERT_TRUE(QFile::exists(png));
  EXPECT_EQ(run(tool("zbarimg"), {"--raw", "-q", "-Sdisable", "-Scode128.enable", png}),
            QStringLiteral("TQ-2025-0042"));
  EXPECT_EQ(run(tool("dmtxread"), {"-n", "-N1", png}), QStringLiteral("Lot 42/7"));
}

}  // namespace
