#include "PdfPeers.h"
#include "TestPaths.h"
#include "geometry/QelBase.h"
#include "panel/PanelTestKit.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

QString saveBoard(TQelBoard& doc, const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  doc.WriteToStream(f);
  return path;
}

int qeltool(const QStringList& args) {
  int code = -1;
  pdfpeers::run(qeltoolPath(), args, &code);
  return code;
}

}  // namespace

// The drawing commands on native files: every PDF they write passes qpdf and says what it shows.
TEST(DrawingCommand, WritesEachKindOfDrawing) {
  if (!pdfpeers::haveTools()) {
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  }
  QTemporaryDir dir;
  dir.setAutoRemove(qEnvironmentVariableIsEmpty("QEL_KEEP_PDFS"));
  auto boardDoc = std::make_unique<TQelBoard>(false);
  auto board = makeBoard(QStringLiteral("B"), 100, 80);
  TQelLayerItem* drill = board->FLayers.GetItem(board->AddLayerItem(std::make_unique<TQelLayerItem>(766), QStringLiteral("drill")));
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(0.8), true));
  for (int i = 0; i < 5; ++i) drill->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(10 + 10 * i, 20), tool, true));
  board->AddLayerItem(std::make_unique<TQelLayerItem>(4240), QStringLiteral("comp"));
  board->CalculateBoundingBox(true);
  boardDoc->SetStep(std::move(board));
  const QString boardFile = saveBoard(*boardDoc, dir.filePath(QStringLiteral("board.qel")));
  auto panelDoc = makePanel(makeBoard(QStringLiteral("B"), 100, 80), 2, 2, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  const QString panelFile = saveBoard(*panelDoc, dir.filePath(QStringLiteral("panel.qel")));
  const QString jobFile = dir.filePath(QStringLiteral("job.txt"));
  {
    QFile job(jobFile);
    ASSERT_TRUE(job.open(QIODevice::WriteOnly));
    job.write("JobNr=J9\r\nThru.En=T\r\nThru.File=b.drl\r\nThru.Depth=1\r\nFQC.En=T\r\n");
  }
  // clang-format off
  const struct { QStringList args; const char* has; } kCases[] = {
      {{"traveller", jobFile, boardFile}, "Job # J9"},
      {{"docset", boardFile}, "Table of Contents"},
      {{"drawing", "template", boardFile, "--layer", "766"}, "Symbol"},
      {{"drawing", "layer", boardFile, "--layer", "1280"}, "1/1"},
      {{"drawing", "assy", boardFile}, "Assembly drawing"},
      {{"drawing", "drills", boardFile}, "Drill Template"},
      {{"drawing", "layout", boardFile}, "Layout drawing"},
      {{"drawing", "panel", panelFile}, "212.0"},
      {{"drawing", "panel", panelFile, "--nodim", "--tabs"}, "Step: X = 102.0, Y = 82.0"},
      {{"drawing", "diagram", panelFile}, "Panel size:"},
      {{"stackup", "--cbd", "1600=P 18 x 18 P", "--depths", "766", "--nr", "1003", "--descr", "Std"}, "STACKUP 1003"},
  };
  // clang-format on
  int n = 0;
  for (const auto& c : kCases) {
    const QString out = dir.filePath(QStringLiteral("out%1.pdf").arg(++n));
    ASSERT_EQ(qeltool(c.args + QStringList{QStringLiteral("-o"), out}), 0) << c.args.join(' ').toStdString();
    pdfpeers::expectQpdfClean(out);
    const QString text = pdfpeers::run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(text.contains(QString::fromUtf8(c.has))) << c.args.join(' ').toStdString() << "\n" << text.toStdString();
  }
  EXPECT_EQ(qeltool({QStringLiteral("drawing"), QStringLiteral("diagram"), boardFile, QStringLiteral("-o"),
                     dir.filePath(QStringLiteral("x.pdf"))}),
            1);  // a board is no panel
  EXPECT_EQ(qeltool({QStringLiteral("drawing"), QStringLiteral("layer"), boardFile, QStringLiteral("-o"),
                     dir.filePath(QStringLiteral("x.pdf"))}),
            2);  // no layer named
}

// A drill file linked as the non-plated drill: its holes were read with the plating their tool
// names gave (none says "NP"), and its template lists them unplated all the same.
TEST(DrawingCommand, TemplateOfTheNonPlatedDrillListsItsToolsUnplated) {
  if (!pdfpeers::haveTools()) {
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  }
  QTemporaryDir dir;
  auto boardDoc = std::make_unique<TQelBoard>(false);
  auto board = makeBoard(QStringLiteral("B"), 100, 80);
  for (const int32_t id : {766, 765}) {
    TQelLayerItem* drill = board->FLayers.GetItem(board->AddLayerItem(std::make_unique<TQelLayerItem>(id), QStringLiteral("drill")));
    TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(id == 765 ? 3.2 : 0.8), true));
    for (int i = 0; i < 3; ++i) drill->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(10 + 10 * i, id == 765 ? 60 : 20), tool, true));
  }
  board->CalculateBoundingBox(true);
  boardDoc->SetStep(std::move(board));
  const QString boardFile = saveBoard(*boardDoc, dir.filePath(QStringLiteral("board.qel")));
  for (const auto& [layer, plated] : {std::pair{"766", "Yes"}, std::pair{"765", "No"}}) {
    SCOPED_TRACE(layer);
    const QString out = dir.filePath(QStringLiteral("template-%1.pdf").arg(QLatin1String(layer)));
    ASSERT_EQ(qeltool({"drawing", "template", boardFile, "--layer", layer, "-o", out}), 0);
    const QString text = pdfpeers::run(QStringLiteral("pdftotext"), {out, QStringLiteral("-")}).simplified();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("\\b3 %1\\b").arg(QLatin1String(plated)))))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String(plated == QLatin1String("Yes") ? " No" : " Yes"))) << text.toStdString();
  }
}

// A board's native stream, as a package's board.qel holds it: open lists its layers, and
// roundtrip writes it back twice alike in one process.
TEST(DrawingCommand, NativeBoardFileOpensAndRoundTrips) {
  QTemporaryDir dir;
  auto boardDoc = std::make_unique<TQelBoard>(false);
  auto board = makeBoard(QStringLiteral("B"), 100, 80);
  TQelLayerItem* drill = board->FLayers.GetItem(board->AddLayerItem(std::make_unique<TQelLayerItem>(766), QStringLiteral("drill")));
  TQelShape* tool = drill->FShapes.Add(std::make_unique<TQelShDrillTool>(mm(0.8), true));
  for (int i = 0; i < 3; ++i) drill->AddFeature(std::make_unique<TQelFeHoleItem>(mmPoint(10 + 10 * i, 20), tool, true));
  board->CalculateBoundingBox(true);
  boardDoc->SetStep(std::move(board));
  // Written by a program that had made many objects: the header's next object ID is high.
  SetQelNextObjectID(500000);
  const QString boardFile = saveBoard(*boardDoc, dir.filePath(QStringLiteral("board.qel")));
  int code = -1;
  const QString listing = pdfpeers::run(qeltoolPath(), {QStringLiteral("open"), boardFile}, &code);
  EXPECT_EQ(code, 0) << listing.toStdString();
  EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("\\n  766\\t[^\\n]*features 3\\t")))) << listing.toStdString();
  const QString again = pdfpeers::run(qeltoolPath(), {QStringLiteral("roundtrip"), boardFile}, &code);
  EXPECT_EQ(code, 0) << again.toStdString();
  EXPECT_TRUE(again.contains(QStringLiteral("second rewrite: identical"))) << again.toStdString();
}

TEST(DrawingCommand, PanelReportDump) {
  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("PanelReport.txt"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("PANEL WIDTH=100\r\nPANEL HEIGHT=50\r\nINST.1 B=X0 Y0\r\nINST.2 B=X50 Y0\r\n");
  f.close();
  int code = -1;
  const QString out = pdfpeers::run(qeltoolPath(), {QStringLiteral("panelreport"), file}, &code);
  EXPECT_EQ(code, 0);
  for (const char* line : {"Active=1", "Size=100000000 50000000", "InstCnt=2 1", "Step=50000000 0", "IsArray=1",
                           "Embedded=B 49000000 50000000"})
    EXPECT_TRUE(out.contains(QLatin1String(line))) << line << "\n" << out.toStdString();
}
