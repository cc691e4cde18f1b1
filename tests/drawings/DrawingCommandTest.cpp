#include "PdfPeers.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "geometry/QelBase.h"
#include "opening/QelOpenFiles.h"
#include "panel/PanelTestKit.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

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

QString pdfText(const QString& pdf) {
  return pdfpeers::run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();
}

// A board package as a KiCad user sends it: a 104.14 x 106.68 mm outline, copper, the plated
// holes (two of 0.8 mm) in board-PTH.drl and the unplated ones (three of 1/8 inch) in
// board-NPTH.drl. KiCad 5 names the drill files' plating only in their names, KiCad 7 also in
// their attributes: the opener links the first as an NP drill, the second as the unplated
// through drill.
QByteArray kicadPackage(bool attributes) {
  const auto gerber = [](const char* function, const QByteArray& body) {
    return QByteArray(
               "G04 #@! TF.GenerationSoftware,KiCad,Pcbnew,7.0.5*\nG04 #@! TF.FileFunction,") +
           function + "*\n%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n" + body + "M02*\n";
  };
  const auto drill = [&](const char* function, const char* tool, const char* holes) {
    return QByteArray("M48\n; DRILL file {KiCad 7.0.5}\n") +
           (attributes ? QByteArray("; #@! TF.FileFunction,") + function + "\n" : QByteArray()) +
           "FMAT,2\nMETRIC,TZ\nT1C" + tool + "\n%\nG90\nG05\nT1\n" + holes + "T0\nM30\n";
  };
  const QByteArray pads =
      "%ADD10C,1.600000*%\nD10*\nX10000000Y20000000D03*\nX20000000Y20000000D03*\n";
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("board-Edge_Cuts.gm1"),
          gerber("Profile,NP",
                 "%ADD10C,0.050000*%\nD10*\nX0Y0D02*\nX104140000Y0D01*\nX104140000Y106680000D01*\n"
                 "X0Y106680000D01*\nX0Y0D01*\n"));
  zip.Add(QStringLiteral("board-F_Cu.gtl"), gerber("Copper,L1,Top", pads));
  zip.Add(QStringLiteral("board-B_Cu.gbl"), gerber("Copper,L2,Bot", pads));
  zip.Add(QStringLiteral("board-PTH.drl"),
          drill("Plated,1,2,PTH", "0.800", "X10.0Y20.0\nX20.0Y20.0\n"));
  zip.Add(QStringLiteral("board-NPTH.drl"),
          drill("NonPlated,1,2,NPTH", "3.175", "X5.0Y5.0\nX99.0Y5.0\nX5.0Y101.0\n"));
  return zip.Commit();
}

// The package opened as the program opens a customer's archive, saved as a native board file.
QString packageBoard(const QByteArray& package, const QString& path) {
  QBuffer stream;
  stream.setData(package);
  stream.open(QIODevice::ReadWrite);
  std::unique_ptr<TQelBoard> board;
  static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("board.zip"), stream, false,
                                             QString(), fpNonGraphic, QString(), 0));
  EXPECT_TRUE(board && board->Step());
  if (!board || !board->Step()) return path;
  board->CalculateGlobalBoundingBox();
  return saveBoard(*board, path);
}

void writeText(const QString& path, const QByteArray& text) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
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

// A panel reopened from its file, which keeps no box for the boards placed on it: each board's
// name still stands in the middle of that board, not on its lower-left corner.
TEST(DrawingCommand, PanelFromAFileNamesEachBoardInItsMiddle) {
  if (!pdfpeers::haveTools())
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  QTemporaryDir dir;
  auto panelDoc =
      makePanel(makeBoard(QStringLiteral("Brd"), 100, 80), 2, 2, mmBox(5, 5, 5, 5), mmPoint(2, 2));
  // The sheet is drawn at 1:1: half the board's width in points.
  const double halfWidth =
      panelOf(*panelDoc).FEmbeddeds.GetItem(0)->BoundBox().GetWidth() / 2e6 * 72 / 25.4;
  const QString panelFile = saveBoard(*panelDoc, dir.filePath(QStringLiteral("panel.qel")));
  const QString out = dir.filePath(QStringLiteral("panel.pdf"));
  ASSERT_EQ(qeltool({QStringLiteral("drawing"), QStringLiteral("panel"), panelFile,
                     QStringLiteral("-o"), out}),
            0);
  const QList<pdfpeers::Word> all = pdfpeers::words(out);
  const QList<pdfpeers::Word> names = pdfpeers::find(all, QStringLiteral("Brd"));
  const QList<pdfpeers::Word> places =
      pdfpeers::find(all, QStringLiteral("X:"));  // each board's lower left
  ASSERT_EQ(places.size(), 4);
  for (const pdfpeers::Word& p : places) {
    int centred = 0;
    for (const pdfpeers::Word& n : names)
      if (std::fabs((n.xMin + n.xMax) / 2 - (p.xMin + halfWidth)) < 6 && p.yMin - n.yMax > 40 &&
          p.yMin - n.yMax < 180)  // above the label, below the next board's
        ++centred;
    EXPECT_EQ(centred, 1) << "board placed at " << p.xMin << ", " << p.yMin;
  }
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

// The drill documents of a board whose unplated holes come in a drill file of their own, linked
// as an NP drill (KiCad 5) or as the unplated through drill (KiCad 7): the traveller heads each
// tool list with the file it drills (the job's name for the plated program and, with "-NP", for
// the unplated file, never a "-1" second plated file) and marks the unplated tools N; the
// document set counts the holes its pages list; the NP drill's template lists them unplated.
TEST(DrawingCommand, KiCadPackageDrillDocumentsAgree) {
  if (!pdfpeers::haveTools()) {
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  }
  QTemporaryDir dir;
  const QString jobFile = dir.filePath(QStringLiteral("job.txt"));
  writeText(jobFile, "JobNr=J106\r\nThru.En=T\r\nThru.File=board.drl\r\nThru.Depth=1\r\n");
  // clang-format off
  const struct { const char* name; bool attributes; const char* npLayer; } kCases[] = {
      {"KiCad 5, plating in the names only", false, "528"},
      {"KiCad 7, plating in the attributes", true,  "765"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString board =
        packageBoard(kicadPackage(c.attributes), dir.filePath(QStringLiteral("board.qel")));
    int code = -1;
    const QString listing = pdfpeers::run(qeltoolPath(), {QStringLiteral("open"), board}, &code);
    ASSERT_TRUE(listing.contains(QStringLiteral("\n  %1\t").arg(QLatin1String(c.npLayer))))
        << listing.toStdString();

    const QString traveller = dir.filePath(QStringLiteral("traveller.pdf"));
    ASSERT_EQ(
        qeltool({QStringLiteral("traveller"), jobFile, board, QStringLiteral("-o"), traveller}), 0);
    const QString lists = pdfpeers::layoutText(traveller);
    EXPECT_FALSE(lists.contains(QStringLiteral("board-1.drl"))) << lists.toStdString();
    // Each list's title, then its one tool a few lines below: the plated file's 0.8 mm tool, the
    // NP file's 1/8 inch one.
    const auto listed = [&](const char* title, const char* row) {
      return lists.contains(QRegularExpression(
          QLatin1String(title) + QStringLiteral("[^\\n]*\\n(?:[^\\n]*\\n){0,3}[^\\n]*") +
          QLatin1String(row)));
    };
    EXPECT_TRUE(listed("board\\.drl", "T1\\s+0\\.80\\s+0\\.80\\s+2\\s+Y\\b"))
        << lists.toStdString();
    EXPECT_TRUE(listed("board-NP\\.drl", "T1\\s+3\\.18\\s+3\\.18\\s+3\\s+N\\b"))
        << lists.toStdString();
    EXPECT_FALSE(listed("board\\.drl", "T1\\s+3\\.18")) << lists.toStdString();

    const QString docset = dir.filePath(QStringLiteral("docset.pdf"));
    ASSERT_EQ(qeltool({QStringLiteral("docset"), board, QStringLiteral("-o"), docset}), 0);
    const QString set = pdfText(docset);
    for (const char* line : {"Plated thru holes: 2", "Plated thru tools: 1",
                             "Unplated thru holes: 3", "Unplated thru tools: 1"})
      EXPECT_TRUE(set.contains(QLatin1String(line))) << line << "\n" << set.toStdString();

    const QString npTemplate = dir.filePath(QStringLiteral("template.pdf"));
    ASSERT_EQ(qeltool({QStringLiteral("drawing"), QStringLiteral("template"), board,
                       QStringLiteral("--layer"), QLatin1String(c.npLayer), QStringLiteral("-o"),
                       npTemplate}),
              0);
    const QString np = pdfText(npTemplate);
    EXPECT_TRUE(np.contains(QRegularExpression(QStringLiteral("3\\.18 3 No\\b"))))
        << np.toStdString();
    EXPECT_FALSE(np.contains(QStringLiteral("Yes"))) << np.toStdString();
  }
}

// The traveller of a job for a board: page 1's panel, the material block's panel and the cut plan
// are the job's one panel (not the board's box), the panel count is what the plan cuts from the
// sheets, and the usage is the plan's. A job without a plan states no count and no usage rather
// than 0 and 0.0%.
TEST(DrawingCommand, TravellerPanelAgreesWithItsCutPlan) {
  if (!pdfpeers::haveTools()) {
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  }
  QTemporaryDir dir;
  const QString board =
      packageBoard(kicadPackage(false), dir.filePath(QStringLiteral("board.qel")));
  const QByteArray job =
      "JobNr=J106\r\nPnl.X=230000000\r\nPnl.Y=240000000\r\nSht.X=610000000\r\nSht.Y=510000000\r\n"
      "MatlQty=3\r\nRaw.En=T\r\n";
  // clang-format off
  const struct { const char* name; QByteArray plan; const char* panels; const char* usage; } kCases[] = {
      // 2 x 2 panels of 230 x 240 mm on each of 3 sheets of 610 x 510 mm
      {"a plan of four panels", "RawPnl.C1=2\r\nRawPnl.R1=2\r\n", "12", "71.0%"},
      {"no plan",               "",                                 "",   ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const QString jobFile = dir.filePath(QStringLiteral("job.txt"));
    writeText(jobFile, job + c.plan);
    const QString out = dir.filePath(QStringLiteral("traveller.pdf"));
    ASSERT_EQ(qeltool({QStringLiteral("traveller"), jobFile, board, QStringLiteral("-o"), out}), 0);
    const QString text = pdfpeers::layoutText(out);
    const auto shows = [&](const QString& pattern) {
      return text.contains(QRegularExpression(pattern));
    };
    EXPECT_TRUE(text.contains(QStringLiteral("230x240 mm"))) << text.toStdString();  // page 1
    EXPECT_TRUE(text.contains(QStringLiteral("230*240 mm")))
        << text.toStdString();  // the material block
    EXPECT_FALSE(text.contains(QStringLiteral("104*107")))
        << text.toStdString();  // the board's box
    if (*c.panels) {
      EXPECT_TRUE(shows(QStringLiteral("Panel qty +%1\\b").arg(QLatin1String(c.panels))))
          << text.toStdString();
      EXPECT_TRUE(shows(QStringLiteral("Material usage +%1")
                            .arg(QRegularExpression::escape(QLatin1String(c.usage)))))
          << text.toStdString();
    } else {
      EXPECT_FALSE(shows(QStringLiteral("Panel qty +0\\s")))
          << text.toStdString();  // not the diagram's 0.0
      EXPECT_FALSE(text.contains(QStringLiteral("0.0%"))) << text.toStdString();
    }
  }
}

// The traveller's first page and the document set of a KiCad package, with a job text that gives
// the job number, the quantity and the panel only: the board's size and smallest hole are the
// board's, the counts the job does not give are blank (not 0), the unplated list is headed with
// the package's own file name, and the set (no specification given) states the board's size and
// copper count and no rule without its value.
TEST(DrawingCommand, TravellerAndDocumentSetTakeTheBoardsFigures) {
  if (!pdfpeers::haveTools()) {
    QEL_PEER_MISSING("pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf");
  }
  QTemporaryDir dir;
  dir.setAutoRemove(qEnvironmentVariableIsEmpty("QEL_KEEP_PDFS"));
  const QString board =
      packageBoard(kicadPackage(false), dir.filePath(QStringLiteral("board.qel")));
  const QString jobFile = dir.filePath(QStringLiteral("job.txt"));
  writeText(jobFile,
            "JobNr=J9042\r\nQty=250\r\nPnl.X=230000000\r\nPnl.Y=240000000\r\nThru.En=T\r\n");
  const QString traveller = dir.filePath(QStringLiteral("traveller.pdf"));
  ASSERT_EQ(qeltool({QStringLiteral("traveller"), jobFile, board, QStringLiteral("-o"), traveller}),
            0);
  const QString text = pdfpeers::layoutText(traveller);
  const auto shows = [&](const QString& pattern) {
    return text.contains(QRegularExpression(pattern));
  };
  EXPECT_TRUE(text.contains(QStringLiteral("104.1x106.7")))
      << text.toStdString();  // its cell wraps "mm"
  EXPECT_FALSE(text.contains(QStringLiteral("0.0x0.0"))) << text.toStdString();
  EXPECT_TRUE(shows(QStringLiteral("Order quantity +250\\b"))) << text.toStdString();
  EXPECT_TRUE(shows(QStringLiteral("Raw matl qty +Panel size"))) << text.toStdString();  // blank
  EXPECT_TRUE(shows(QStringLiteral("Min\\. hole: +0\\.8 mm"))) << text.toStdString();
  EXPECT_FALSE(shows(QStringLiteral("Min\\. hole: +0\\.0 mm"))) << text.toStdString();
  // The programs by the names the package gives them: the plated one (the job names none) and
  // the unplated one, in the process table and over the tool lists.
  EXPECT_TRUE(shows(QStringLiteral("Filename:\\s*board-PTH\\.drl"))) << text.toStdString();
  EXPECT_GE(text.count(QStringLiteral("board-NPTH.drl")), 2) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("-NP.drl"))) << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("NPTH-NP"))) << text.toStdString();
  // No specification was given: no build-up, so no stack-up page, and the job table's thickness,
  // copper and material cells are blank rather than the default build's.
  for (const char* foreign : {"Stackup", "FR-4", "1.6 mm", "None"})
    EXPECT_FALSE(text.contains(QLatin1String(foreign), Qt::CaseInsensitive))
        << foreign << "\n" << text.toStdString();
  EXPECT_TRUE(shows(QStringLiteral("Board thickness *\n"))) << text.toStdString();
  EXPECT_TRUE(shows(QStringLiteral("Page 1 of 4\\b"))) << text.toStdString();  // tool lists, 2 templates
  EXPECT_TRUE(shows(QStringLiteral("Drill Template"))) << text.toStdString();

  const QString docset = dir.filePath(QStringLiteral("docset.pdf"));
  ASSERT_EQ(qeltool({QStringLiteral("docset"), board, QStringLiteral("-o"), docset}), 0);
  const QString set = pdfText(docset);
  EXPECT_TRUE(set.contains(QStringLiteral("Board size: 104.14 x 106.68 mm"))) << set.toStdString();
  EXPECT_TRUE(set.contains(QStringLiteral("Conductive layers: 2"))) << set.toStdString();
  EXPECT_FALSE(set.contains(QStringLiteral("inner"))) << set.toStdString();
  EXPECT_FALSE(set.contains(QRegularExpression(QStringLiteral(": mm\\b")))) << set.toStdString();
  // No specification was given: nothing of the default one is stated as the board's.
  for (const char* foreign : {"Default board specification", "Minimum track", "Solder mask"})
    EXPECT_FALSE(set.contains(QLatin1String(foreign))) << foreign << "\n" << set.toStdString();
  // Nor a stack-up page: the board gives no build-up. Its drill templates are still drawn.
  EXPECT_FALSE(set.contains(QStringLiteral("Stackup"), Qt::CaseInsensitive)) << set.toStdString();
  EXPECT_FALSE(set.contains(QStringLiteral("Dielectric"))) << set.toStdString();
  EXPECT_GE(set.count(QStringLiteral("Drill Template")), 2) << set.toStdString();

  // The layout drawing's drill pages count the board's holes per tool, plated and unplated.
  const QString layout = dir.filePath(QStringLiteral("layout.pdf"));
  ASSERT_EQ(qeltool({QStringLiteral("drawing"), QStringLiteral("layout"), board,
                     QStringLiteral("-o"), layout}),
            0);
  const QString drawn = pdfText(layout);
  EXPECT_TRUE(drawn.contains(QRegularExpression(QStringLiteral("0\\.8\\d? 2 Yes\\b"))))
      << drawn.toStdString();
  EXPECT_TRUE(drawn.contains(QRegularExpression(QStringLiteral("3\\.18 3 No\\b"))))
      << drawn.toStdString();
}
