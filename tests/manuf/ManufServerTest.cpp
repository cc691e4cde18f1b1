// Manufacturing packages and checks over HTTP against the local server; packages are read back
// by unzip, zipinfo, bsdtar, gerbv, qpdf and Python's json module.
#include "GerbvRender.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "backend/BackendFixture.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelProdFile.h"
#include "manuf/Manuf.h"
#include "manuf/ManufProduct.h"
#include "opening/QelOpenFiles.h"
#include "panel/PanelTestKit.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/Messages.h"
#include "platform/ZipArchive.h"
#include "server/ServerDb.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

const QByteArray kOutline =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD61C,2.0*%\n%ADD71C,2.0*%\n%ADD95C,0.5*%\nD10*\n"
    "X0Y0D02*\nX60000000Y0D01*\nX60000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\n"
    "D61*\nX10000000Y20000000D02*\nX14000000Y20000000D01*\n"
    "D71*\nX20000000Y20000000D02*\nX24000000Y20000000D01*\n"
    "D95*\nX0Y30000000D02*\nX60000000Y30000000D01*\nM02*\n";
// Copper with component attributes.
const QByteArray kComponents =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\n%TO.C,R1*%\nD10*\nX10000000Y10000000D03*\n%TD*%\nM02*\n";
const QByteArray kCopper =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1X2*%\nD10*\n"
    "X10000000Y10000000D02*\nX50000000Y10000000D01*\nD11*\nX20000000Y20000000D03*\nM02*\n";

struct Tool {
  int exitCode = -1;
  QString out, err;
};

Tool run(const QString& program, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  p.start(program, args);
  if (!p.waitForFinished(-1)) return {};
  return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class ManufServerTest : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    access->Login(QStringLiteral("demo"), kDemoPassword);
    fBrowser = std::make_unique<TdmBrowserZIV>(*access);
    fOffice = std::make_unique<TdmOfficeZIV>(*access);
    fBackend = std::make_unique<ZivProductBackend>(*fBrowser, *fOffice);
    fPrevious = setProductBackend(fBackend.get());
    fHandler = setMessageHandler([this](const MessageRequest& r) {
      fBoxes << r.text;
      return fAnswer;
    });
  }
  void TearDown() override {
    setMessageHandler(fHandler);
    setProductBackend(fPrevious);
  }

  // A board product with an outline and a top copper layer, and further files in its archive;
  // with a file list the product file holds it as its "files.txt", as a product with documents
  // does.
  int publishBoard(const QString& number,
                   const QMap<QString, QByteArray>& extra,
                   const QString& fileList = {},
                   const QByteArray& outline = kOutline,
                   const QString& properties = {}) {
    QByteArray zip;
    {
      ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
      archive.Add(number + QStringLiteral("---.gbr"), outline);
      archive.Add(number + QStringLiteral("-02.gbr"), kCopper);
      zip = archive.Commit();
    }
    QBuffer stream(&zip);
    stream.open(QIODevice::ReadWrite);
    std::unique_ptr<TQelBoard> board;
    static_cast<void>(TQelOpenFile::OpenStream(board, QStringLiteral("board.zip"), stream, false,
                                               QString(), fpNonGraphic, QString(), 0));
    const QString nvps = QStringLiteral("ProductNumber=") + number +
                         QStringLiteral("\r\nProductName=Manufactured\r\nProductTypeID=1\r\nSizeX=60\r\nSizeY=40") +
                         properties;
    const std::unique_ptr<QBuffer> product =
        WriteToZipArchive(*board, csSave, nvps, QString(), QString(), fileList);
    const int id = fBrowser->PublishProduct(nvps, 0, product.get(), {});
    for (auto it = extra.begin(); it != extra.end(); ++it) {
      QByteArray bytes = it.value();
      QBuffer b(&bytes);
      b.open(QIODevice::ReadOnly);
      fBrowser->AddFileToProductFile(id, it.key(), b);
    }
    return id;
  }

  void sql(const QString& statement) { serverDb(server->DbPath(), statement); }

  // Writes the package and its members to a folder and checks them with the peers.
  void checkPackage(const QByteArray& package, const QString& folder) {
    const QString zipPath = folder + QStringLiteral("/package.zip");
    QFile f(zipPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(package);
    f.close();
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), zipPath}).exitCode, 0);
    EXPECT_EQ(run(QStringLiteral("zipinfo"), {QStringLiteral("-v"), zipPath}).exitCode, 0);
    EXPECT_EQ(run(QStringLiteral("bsdtar"), {QStringLiteral("-tvf"), zipPath}).exitCode, 0);
    ZipArchive zip(package);
    // Copied members are the customer's bytes; the peers judge only what we generate.
    static const QStringList kGenerated = {QStringLiteral("Specifications.txt"), QStringLiteral("Description.txt"),
                                           QStringLiteral("Identification.txt"), QStringLiteral("X3.txt"),
                                           QStringLiteral("StackupDrawing.pdf"), QStringLiteral("AssemblyDrawing.pdf")};
    for (const QString& name : zip.Names()) {
      const QString path = folder + QLatin1Char('/') + name;
      QFile m(path);
      ASSERT_TRUE(m.open(QIODevice::WriteOnly)) << name.toStdString();
      m.write(zip.Read(name));
      m.close();
      if (name.endsWith(QStringLiteral(".gbr"))) {
        const Tool g = run(QStringLiteral("gerbv"), {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"),
                                                     path + QStringLiteral(".png"), path});
        QString err = g.err;
        err.remove(QRegularExpression(QStringLiteral("[^\\n]*Unknown RS-274X extension[^\\n]*\\n?")));
        EXPECT_EQ(g.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(err.trimmed().isEmpty()) << name.toStdString() << ": " << err.toStdString();
      } else if (!kGenerated.contains(name)) {
        continue;
      } else if (name.endsWith(QStringLiteral(".pdf"))) {
        EXPECT_EQ(run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path}).exitCode, 0) << name.toStdString();
      } else if (name.endsWith(QStringLiteral(".gbrjob"))) {
        const Tool py = run(QStringLiteral("python3"),
                            {QStringLiteral("-c"),
                             QStringLiteral("import json,sys\nj=json.load(open(sys.argv[1]))\n"
                                            "print('\\n'.join(sorted(f['Path'] for f in j.get('FilesAttributes',[]))))"),
                             path});
        EXPECT_EQ(py.exitCode, 0) << py.err.toStdString();
      } else if (name.endsWith(QStringLiteral(".txt"))) {
        const QByteArray text = zip.Read(name);
        EXPECT_TRUE(text.endsWith("\r\n")) << name.toStdString();
        EXPECT_FALSE(text.contains("\n") && text.count("\n") != text.count("\r\n")) << name.toStdString();
        EXPECT_EQ(run(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("WINDOWS-1252"),
                                                QStringLiteral("-t"), QStringLiteral("UTF-8"), path})
                      .exitCode,
                  0);
      }
    }
  }

  std::unique_ptr<TdmBrowserZIV> fBrowser;
  std::unique_ptr<TdmOfficeZIV> fOffice;
  std::unique_ptr<ZivProductBackend> fBackend;
  ProductBackend* fPrevious = nullptr;
  MessageHandler fHandler;
  QStringList fBoxes;
  int fAnswer = mrOk;
};

TEST_F(ManufServerTest, CustomerPackageIsReadByThePeers) {
  const int id = publishBoard(QStringLiteral("730100"),
                              {{QStringLiteral("730100-Notes.pdf"), QByteArray("%PDF-1.4 not really")},
                               {QStringLiteral("drawing.bin"), QByteArray("\x01\x02", 2)},
                               {QStringLiteral("730100.v2"), QByteArray("saved by the CAM tool")},
                               {QStringLiteral("fresedim.txt"), QByteArray("61=2.0\r\n71=2.0\r\n")}});
  ASSERT_GT(id, 0);
  sql(QStringLiteral("UPDATE products SET camname='Anna Berg' WHERE prodno='730100'"));
  QString rpt;
  std::unique_ptr<QBuffer> ms;
  ASSERT_TRUE(TManuf::DownloadProd(QStringLiteral("730100"), rpt, ms, false, false, true)) << fBoxes.join("\n").toStdString() << rpt.toStdString();
  ASSERT_TRUE(ms);
  ZipArchive zip(ms->data());
  const QStringList names = zip.Names();
  for (const char* n : {"Specifications.txt", "730100.gbrjob", "fresedim.txt", "StackupDrawing.pdf", "730100-Notes.pdf",
                        "drawing.bin", "Description.txt"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(n))) << n << " in " << names.join(",").toStdString();
  const QString descr = QString::fromLatin1(zip.Read(QStringLiteral("Description.txt")));
  EXPECT_FALSE(names.contains(QStringLiteral("730100.v2"))) << "the CAM tool's own files stay in the house";
  EXPECT_TRUE(descr.contains(QStringLiteral("drawing.bin\tBinary file\r\n")));
  EXPECT_TRUE(descr.contains(QStringLiteral("Description.txt\tThis file\r\n")));
  EXPECT_TRUE(descr.contains(QStringLiteral("fresedim.txt\tDimension used for the routing file (diameters in mm)")));
  QStringList lines = descr.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  QStringList sorted = lines;
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  EXPECT_EQ(lines, sorted);
  EXPECT_GE(names.filter(QRegularExpression(QStringLiteral("\\.gbr$"))).size(), 2) << names.join(",").toStdString();
  // The plated, unplated and scoring routing layers split from the rout layer (gerbv renders them below).
  for (int32_t id : {257, 258, 259})
    EXPECT_TRUE(names.contains(QStringLiteral("730100") + TQelLayerID(id).FileSuffix(false))) << id << names.join(",").toStdString();
  QTemporaryDir dir;
  checkPackage(ms->data(), dir.path());
}

TEST_F(ManufServerTest, ManufacturerDownloadNeedsTheCAMSignature) {
  ASSERT_GT(publishBoard(QStringLiteral("730200"), {{QStringLiteral("730200-Notes.pdf"), QByteArray("notes")},
                                                    {QStringLiteral("drawing.bin"), QByteArray("x")}}),
            0);
  QString rpt;
  std::unique_ptr<QBuffer> ms;
  EXPECT_FALSE(TManuf::DownloadProd(QStringLiteral("730200"), rpt, ms, false, false, false));
  EXPECT_EQ(fBoxes.value(0), QStringLiteral("Download forbidden. There are one or more errors in the data which must be "
                                            "corrected by a CAM engineer."));
  EXPECT_FALSE(ms);

  sql(QStringLiteral("UPDATE products SET camname='Anna Berg' WHERE prodno='730200'"));
  fBoxes.clear();
  ASSERT_TRUE(TManuf::DownloadProd(QStringLiteral("730200"), rpt, ms, true, false, false)) << fBoxes.join("\n").toStdString();
  ZipArchive zip(ms->data());
  EXPECT_TRUE(zip.IndexOf(QStringLiteral("730200-Notes.pdf")) >= 0);
  EXPECT_LT(zip.IndexOf(QStringLiteral("drawing.bin")), 0);  // not the product's own file
  EXPECT_LT(zip.IndexOf(QStringLiteral("fresedim.txt")), 0);
  QTemporaryDir dir;
  checkPackage(ms->data(), dir.path());

  sql(QStringLiteral("UPDATE products SET waste=1 WHERE prodno='730200'"));
  fBoxes.clear();
  EXPECT_FALSE(TManuf::DownloadProd(QStringLiteral("730200"), rpt, ms, false, false, false));
}

TEST_F(ManufServerTest, ChecksAndRefusals) {
  ASSERT_GT(publishBoard(QStringLiteral("730300"),
                         {{QStringLiteral("MessageToCAM.txt"), QByteArray("look here\r\nand here")},
                          {QStringLiteral("specs-from-customer.doc"), QByteArray("x")},
                          {QStringLiteral("old-board.gbr"), kCopper},
                          {QStringLiteral("730300.v1"), QByteArray("saved by the CAM tool")},
                          {QStringLiteral("730300-parts.gbr"), kComponents},
                          {QStringLiteral("fresedim.txt"), QByteArray("70=3.5\r\n61=0,35\r\n")}},
                         QStringLiteral("specs-from-customer.doc\r\nMessageToCAM.txt\r\n")),
            0);
  ASSERT_TRUE(fBrowser->GetProductFileList(fBrowser->GetProductId(QStringLiteral("730300")))
                  .split(QStringLiteral("\r\n"))
                  .contains(QStringLiteral("files.txt")));
  // Loading runs before CAM mode is set: no message-file or range lines here, the foreign files
  // and the malformed diameter all the same.
  const QString log = TManuf::CheckCAMMessages(QStringLiteral("730300"), {}, false);
  EXPECT_TRUE(log.contains(QStringLiteral("Warning: The file specs-from-customer.doc might contain important "
                                          "specifications. Please check.")));
  EXPECT_TRUE(log.contains(QStringLiteral("Warning: File name old-board.gbr does not seem to belong to product 730300. "
                                          "Please check.")));
  // The product file's own members are no foreign files.
  EXPECT_FALSE(log.contains(QStringLiteral("board.qel")));
  EXPECT_FALSE(log.contains(QStringLiteral("files.txt")));
  EXPECT_TRUE(log.contains(QStringLiteral("Error: Invalid Diameter in fresedim.txt: 61=0,35")));
  EXPECT_FALSE(log.contains(QStringLiteral("Out of range")));
  EXPECT_EQ(fBoxes.value(0), QStringLiteral("There are errors on product 730300.\r\nIt is not ready for download to the "
                                            "manufacturer."));

  fBoxes.clear();
  std::unique_ptr<QBuffer> ms;
  EXPECT_FALSE(TManuf::DownloadPaste(QStringLiteral("730300"), ms, false));
  // The number stands apart from the word before it, as in every shown text.
  EXPECT_EQ(fBoxes.value(0), QStringLiteral("No stencil data found in product 730300."));
  ASSERT_GT(fBrowser->PublishProduct(
                QStringLiteral("ProductNumber=730301\r\nProductName=Bracket\r\nProductTypeID=25"),
                0, nullptr, {}),
            0);
  fBoxes.clear();
  EXPECT_FALSE(TManuf::DownloadPaste(QStringLiteral("730301"), ms, false));
  EXPECT_EQ(
      fBoxes,
      QStringList{QStringLiteral("Paste mask data may only be exported from a PCB product.")});
  EXPECT_FALSE(ms);

  fBoxes.clear();
  EXPECT_FALSE(TManuf::DownloadPaste(QStringLiteral("../730300"), ms, false));
  EXPECT_EQ(fBoxes.value(0), QStringLiteral("Invalid product number: ../730300"));
  fBoxes.clear();
  EXPECT_FALSE(TManuf::DownloadPaste(QStringLiteral("799999"), ms, false));
  EXPECT_EQ(fBoxes.value(0), QStringLiteral("Invalid product number: 799999"));

  // A CAM package is built in spite of errors; the upload check reads it back.
  fBoxes.clear();
  QString camLog;
  std::unique_ptr<QBuffer> cam = TManuf::DownloadForCAM(QStringLiteral("730300"), camLog, false, {});
  ASSERT_TRUE(cam);
  EXPECT_EQ(fBoxes.value(0), QStringLiteral("730300 has errors which must be addressed."));
  QTemporaryDir dir;
  checkPackage(cam->data(), dir.path());
  EXPECT_TRUE(ZipArchive(cam->data()).IndexOf(QStringLiteral("fresedim.txt")) >= 0);
  // The CAM package carries the CAM tool's own files, and names the files with component
  // attributes, which a tool without them would lose.
  EXPECT_TRUE(ZipArchive(cam->data()).IndexOf(QStringLiteral("730300.v1")) >= 0);
  EXPECT_EQ(ZipArchive(cam->data()).Read(QStringLiteral("X3.txt")), QByteArray("730300-parts.gbr\r\n"));
  EXPECT_TRUE(ZipArchive(cam->data())
                  .Read(QStringLiteral("Description.txt"))
                  .contains("X3.txt\tList of filenames in Gerber X3 format. WARNING: Data will be lost if opened in a CAD "
                            "tool which doesn't support Gerber X3!\r\n"));
  EXPECT_TRUE(camLog.contains(QStringLiteral("Warning: The following files are in Gerber X3 format. Data will be lost if "
                                             "opened in a CAD tool which doesn't support Gerber X3: 730300-parts.gbr")))
      << camLog.toStdString();
  const QString upload = TManuf::CheckForCAMUpload(QStringLiteral("730300"), *cam);
  EXPECT_TRUE(upload.contains(QStringLiteral("Warning: This product has not been signed for CAM. Please do so (if CAM "
                                             "is completed).")))
      << upload.toStdString();
  EXPECT_TRUE(upload.contains(QStringLiteral("Warning: MessageToCam.txt found in package with the following message: \r\n"
                                             "         look here\r\n         and here\r\n")));
  EXPECT_TRUE(upload.contains(QStringLiteral("Warning: Out of range (0.4 to 3.0) diameter in fresedim.txt: 70=3.5")));
}

// A board without findings: the check's box says who performed CAM and that it is ready. An upload
// check that cannot start answers with the failure instead of a log, and shows no box.
TEST_F(ManufServerTest, ACleanBoardIsReadyAndAFailedUploadCheckSaysWhy) {
  const QByteArray outline = "%FSLAX46Y46*%\n%MOMM*%\n%ADD70C,2.4*%\nD70*\n"
                             "X1200000Y1200000D02*\nX58800000Y1200000D01*\nX58800000Y38800000D01*\nX1200000Y38800000D01*\n"
                             "X1200000Y1200000D01*\nM02*\n";
  ASSERT_GT(publishBoard(QStringLiteral("730700"), {{QStringLiteral("fresedim.txt"), QByteArray("70=2.4\r\n")}}, {}, outline,
                         QStringLiteral("\r\nLayers=1\r\nMinimumHole=10000\r\nStyleID=21\r\nSolderTopID=2\r\nSolderBotID=2"
                                        "\r\nLegendTopID=2\r\nLegendBotID=2")),
            0);
  sql(QStringLiteral("UPDATE products SET camname='Anna Berg' WHERE prodno='730700'"));
  const QString log = TManuf::CheckCAMMessages(QStringLiteral("730700"), {}, false);
  EXPECT_EQ(fBoxes, QStringList{QStringLiteral("CAM was performed by: Anna Berg\r\nNo warnings found on this product. Ready "
                                               "for production!")})
      << log.toStdString();

  fBoxes.clear();
  QByteArray bytes("not a package");
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  EXPECT_EQ(TManuf::CheckForCAMUpload(QStringLiteral("799999"), stream), QStringLiteral("Exception: Invalid product number: 799999"));
  EXPECT_TRUE(fBoxes.isEmpty()) << fBoxes.join(QLatin1Char('\n')).toStdString();
}

// A depanel fixture checked by CAM: the text to engrave names the board it is based on, the
// fixture, its owner and the program's today as ISO week and two-digit year.
TEST_F(ManufServerTest, DepanelFixtureTextNamesTheBoardAndTheWeek) {
  ASSERT_GT(publishBoard(QStringLiteral("730600"), {}), 0);
  setClockForTesting([] { return QDateTime(QDate(2025, 3, 5), QTime(9, 0)); });  // week 10
  TManuf m;
  m.fIsCAM = true;
  m.fProd = std::make_unique<TManufProduct>(QStringLiteral(
      "ProductNumber=730601\r\nProductName=Depanel tool\r\nProductTypeID=26\r\nBasedOnProd=730600"));
  m.fProd->SetOwnerName(QStringLiteral("Demo"));  // from the server's specification rows
  m.CheckDepanel();
  setClockForTesting({});
  ASSERT_FALSE(m.fMsgs.isEmpty());
  EXPECT_EQ(m.fMsgs.last().toStdString(),
            QStringLiteral("Warning: Add the following text to the Depanel fixture in Solidworks: "
                           "BV:730600. Depanel tool Demo 10/25")
                .toStdString());
}

// The status texts a caller's tray shows, in the order the work sends them: the loading texts
// to a notifier assigned before loading, the checks' texts and the summary's to a check-only run,
// the checks' and the package's texts to a CAM download.
TEST_F(ManufServerTest, TrayTextsFollowTheWork) {
  ASSERT_GT(publishBoard(QStringLiteral("730800"),
                         {{QStringLiteral("fresedim.txt"), QByteArray("61=2.0\r\n71=2.0\r\n")}}),
            0);
  QStringList texts;
  const TOnManufTray tray = [&texts](const QString& s) { texts << s; };
  {
    TManuf m;
    m.fProdID = fBrowser->GetProductId(QStringLiteral("730800"));
    m.fOnTray = tray;
    m.LoadProduct();
    EXPECT_EQ(texts.join(" | ").toStdString(), "blue | yellow");
  }
  texts.clear();
  TManuf::CheckCAMMessages(QStringLiteral("730800"), tray, true);
  EXPECT_EQ(texts.join(" | ").toStdString(),
            "yellow: Checking files... | yellow: Checking SM openings... | red flash");
  texts.clear();
  QString log;
  ASSERT_TRUE(TManuf::DownloadForCAM(QStringLiteral("730800"), log, false, tray))
      << fBoxes.join("\n").toStdString();
  EXPECT_EQ(texts.join(" | ").toStdString(),
            "yellow: Checking files... | yellow: Checking SM openings... | yellow: Generating "
            "documents... | "
            "yellow: Exporting Gerber files... | yellow: Copying files from product zip... | "
            "yellow: Finalizing export...");
}

// The native package, reopened by our own reader: the board with its prepared layers, whole, and
// the product's Name=Value specification, without the publish information, panel report or file
// list of the product file on the server.
TEST_F(ManufServerTest, NativePackageReopensWithTheBoardAndTheSpecification) {
  ASSERT_GT(publishBoard(QStringLiteral("730900"),
                         {{QStringLiteral("fresedim.txt"), QByteArray("61=2.0\r\n71=2.0\r\n")}},
                         QStringLiteral("730900-Notes.pdf\r\n"), kOutline,
                         QStringLiteral("\r\nLayers=1\r\nStyleID=21")),
            0);
  sql(QStringLiteral("UPDATE products SET camname='Anna Berg' WHERE prodno='730900'"));
  QString rpt;
  std::unique_ptr<QBuffer> ms;
  ASSERT_TRUE(TManuf::DownloadProd(QStringLiteral("730900"), rpt, ms, false, true, false))
      << fBoxes.join("\n").toStdString();
  ASSERT_TRUE(ms);
  EXPECT_TRUE(ms->data().startsWith("QEL")) << "marked as a product file";
  QString reason;
  const std::unique_ptr<TQelBoard> board = CreateFromProdFile(*ms, &reason);
  ASSERT_TRUE(board && board->Step()) << reason.toStdString();
  const TQelListLayer& layers = board->Step()->Layers();
  QStringList names;
  for (qsizetype i = 0; i < layers.Count(); ++i)
    names << QString::number(layers.GetItem(i)->LayerID()) + QLatin1Char('=') +
                 layers.GetItem(i)->Name();
  names.sort();
  // The copper as published; the rout layer named as the delivered contour, with the plated,
  // unplated and scoring routing layers the checks split from it.
  TQelLayerItem* copper = layers.GetFirstItemWithLayerID(1280);
  ASSERT_TRUE(copper) << names.join(' ').toStdString();
  EXPECT_EQ(copper->Name().toStdString(), "730900-02.gbr");
  EXPECT_EQ(copper->FeatureCount(), 2);
  EXPECT_EQ(copper->CalculateBoundingBox(true), mmBox(10 - 0.25, 10 - 0.25, 50 + 0.25, 20 + 1));
  const TQelLayerItem* contour = layers.GetFirstItemWithLayerID(256);
  ASSERT_TRUE(contour) << names.join(' ').toStdString();
  EXPECT_EQ(contour->Name().toStdString(), "730900---.gbr");
  for (int32_t id : {257, 258, 259})
    EXPECT_TRUE(layers.GetFirstItemWithLayerID(id)) << id << ": " << names.join(' ').toStdString();

  ZipArchive zip(ms->data());
  QStringList members = zip.Names();
  members.sort();
  EXPECT_EQ(members.join(' ').toStdString(), "BoardSpecs.txt board.qel");
  const TManufProduct specs(QString::fromLatin1(zip.Read(QStringLiteral("BoardSpecs.txt"))));
  EXPECT_EQ(specs.ProdNr().toStdString(), "730900");
  EXPECT_EQ(specs.Name().toStdString(), "Manufactured");
  EXPECT_EQ(specs.ProdTypeID(), 1);
  EXPECT_EQ(specs.SizeX(), 60.0f);
  EXPECT_EQ(specs.SizeY(), 40.0f);
  EXPECT_EQ(specs.StyleID(), 21);
}

TEST_F(ManufServerTest, RequestForQuotationWarnsAndMarksTheSpecification) {
  ASSERT_GT(publishBoard(QStringLiteral("730400"), {}), 0);
  std::unique_ptr<QBuffer> ms;
  ASSERT_TRUE(TManuf::DownloadRFQ(QStringLiteral("730400"), 1, ms, false)) << fBoxes.join("\n").toStdString();
  ZipArchive zip(ms->data());
  const QByteArray spec = zip.Read(QStringLiteral("Specifications.txt"));
  EXPECT_TRUE(spec.contains("THE CONTENTS OF THIS ZIP FILE ARE ONLY FOR USE IN PREPARING A QUOTATION.\r\n"));
}

// An assembly whose user takes its linked panel: the board document is the base board's, the
// panel comes as the panel's own document, and the panel is the bare-board product.
TEST_F(ManufServerTest, AnAssemblyOnItsPanelLoadsBoardAndPanel) {
  ASSERT_GT(publishBoard(QStringLiteral("730410"), {}), 0);
  {
    const std::unique_ptr<TQelBoard> panel =
        makePanel(makeBoard(QStringLiteral("730410"), 20, 10), 2, 1, mmBox(0, 0, 60, 30), mmPoint(5, 5));
    const QString nvps = QStringLiteral("ProductNumber=730411\r\nProductName=Panel\r\nProductTypeID=1\r\nSizeX=60\r\nSizeY=30");
    const std::unique_ptr<QBuffer> zip = WriteToZipArchive(*panel, csSave, nvps, QString(), QString(), QString());
    ASSERT_GT(fBrowser->PublishProduct(nvps, 0, zip.get(), {}), 0);
  }
  const QString assyNvps = QStringLiteral("ProductNumber=730412\r\nProductName=Assembled\r\nProductTypeID=18\r\n"
                                          "BasedOnProd=730410\r\nAssyPanel=730411");
  {
    ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
    archive.Add(QStringLiteral("730412-notes.txt"), QByteArray("hand soldered\r\n"));
    QByteArray bytes = archive.Commit();
    QBuffer zip(&bytes);
    zip.open(QIODevice::ReadOnly);
    ASSERT_GT(fBrowser->PublishProduct(assyNvps, 0, &zip, {}), 0);
  }
  fAnswer = mrYes;
  TManuf m;
  m.fProdID = fBrowser->GetProductId(QStringLiteral("730412"));
  m.fTarget = mtManuf;
  m.LoadProduct();
  EXPECT_EQ(fBoxes.value(0), QStringLiteral("There is a panel linked to this PCBA product. Do you wish to download data "
                                            "for the panel rather than for the single board PCB?"));
  EXPECT_FALSE(m.HasMessages(0)) << m.LogText().toStdString();
  EXPECT_EQ(m.fProdB->ProdNr(), QStringLiteral("730411"));
  ASSERT_TRUE(m.fBoard && m.fBoard->Step());
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(m.fBoard->Step()), nullptr);  // the single board
  EXPECT_TRUE(m.fBoard->Step()->Layers().GetFirstItemWithLayerID(1280));
  ASSERT_TRUE(m.fPanel && m.fPanel->Step());
  auto* panel = dynamic_cast<TQelStepContainer*>(m.fPanel->Step());
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->FInstances.Count(), 2);
}

// An assembly's own Gerber layer cut short (its stop command lost): it is still read, and the log
// names the file and what is wrong with it; the whole files of the base board add nothing.
TEST_F(ManufServerTest, AnAssemblyLayerCutShortIsLogged) {
  ASSERT_GT(publishBoard(QStringLiteral("730420"), {}), 0);
  const QString nvps = QStringLiteral(
      "ProductNumber=730422\r\nProductName=Assembled\r\nProductTypeID=18\r\n"
      "BasedOnProd=730420");
  {
    ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
    archive.Add(QStringLiteral("730422-glue.gbr"), kCopper.left(kCopper.indexOf("M02*")));
    QByteArray bytes = archive.Commit();
    QBuffer zip(&bytes);
    zip.open(QIODevice::ReadOnly);
    ASSERT_GT(fBrowser->PublishProduct(nvps, 0, &zip, {}), 0);
  }
  TManuf m;
  m.fProdID = fBrowser->GetProductId(QStringLiteral("730422"));
  m.fTarget = mtManuf;
  m.LoadProduct();
  EXPECT_FALSE(m.HasMessages(0)) << m.LogText().toStdString();
  const QStringList warnings =
      m.fMsgs.filter(QRegularExpression(QStringLiteral("^Warning: .*\\.gbr: ")));
  ASSERT_EQ(warnings.size(), 1) << m.LogText().toStdString();
  EXPECT_EQ(
      warnings[0],
      QStringLiteral("Warning: 730422-glue.gbr: End of file encountered without a stop command "
                     "(M02). The file may be incomplete."));
}

// A product whose file cannot be read: the reader's failure and the load's own line go into the
// log, the downloads refuse with their texts, and the application's temporary files of the product
// are gone. An assembly's panel that cannot be read stops the load with a line of its own.
TEST_F(ManufServerTest, LoadFailuresStopTheLoadAndTheDownloadsRefuse) {
  const QString kProductFailed = QStringLiteral(
      "Error: Unable to load product file. Please contact your local sales office/agent for "
      "assistance.");
  const QString kPanelFailed = QStringLiteral(
      "Error: Unable to load panel file. Please contact your local sales office/agent for "
      "assistance.");
  const auto publishRaw = [this](const QString& nvps, QByteArray bytes) {
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    return fBrowser->PublishProduct(nvps, 0, &stream, {});
  };
  const auto zipOf = [](const QMap<QString, QByteArray>& members) {
    ZipArchive archive(QByteArray(), ZipArchive::Mode::ReadWrite);
    for (auto it = members.begin(); it != members.end(); ++it) archive.Add(it.key(), it.value());
    return archive.Commit();
  };
  // Marked as a product file, as the program leaves every product file it writes.
  const auto productFile = [&zipOf](const QMap<QString, QByteArray>& members) {
    return zipOf(members).replace(0, 3, "QEL");
  };
  const int damaged =
      publishRaw(QStringLiteral("ProductNumber=730430\r\nProductName=Damaged\r\nProductTypeID=1"),
                 productFile({{QStringLiteral("board.qel"), QByteArray("no board at all")}}));
  ASSERT_GT(damaged, 0);

  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  const QString temp = GetAppTempFolder();
  for (const QString& name :
       {QStringLiteral("old.%1").arg(damaged), QStringLiteral("other.%1").arg(damaged + 1)}) {
    QFile f(temp + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  {
    TManuf m;
    m.fProdID = damaged;
    m.LoadProduct();
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("old.%1").arg(damaged)));
    EXPECT_TRUE(QFile::exists(temp + QStringLiteral("other.%1").arg(damaged + 1)));
    ASSERT_EQ(m.fMsgs.size(), 2) << m.LogText().toStdString();
    EXPECT_TRUE(m.fMsgs[0].startsWith(QStringLiteral("Error: Unknown exception encountered: ")))
        << m.fMsgs[0].toStdString();
    EXPECT_EQ(m.fMsgs[1].toStdString(), kProductFailed.toStdString());
    EXPECT_EQ(m.fLayers, nullptr);
  }
  setAppPathsRootForTesting({});

  sql(QStringLiteral("UPDATE products SET camname='Anna Berg' WHERE prodno='730430'"));
  QString rpt;
  std::unique_ptr<QBuffer> ms;
  EXPECT_FALSE(TManuf::DownloadProd(QStringLiteral("730430"), rpt, ms, false, false, false));
  EXPECT_EQ(fBoxes, QStringList{QStringLiteral(
                        "Download forbidden. There are one or more errors in the data which "
                        "must be corrected by a CAM engineer.")});
  EXPECT_FALSE(ms);
  fBoxes.clear();
  EXPECT_FALSE(TManuf::DownloadRFQ(QStringLiteral("730430"), 1, ms, false));
  ASSERT_EQ(fBoxes.size(), 1);
  const QString rfqHead = QStringLiteral(
      "Can not download product 730430 due to the following error(s):\r\n"
      "Error: Unknown exception encountered: ");
  // The error lines as the log holds them, the checks' own after the load's.
  EXPECT_TRUE(fBoxes[0].startsWith(rfqHead)) << fBoxes[0].toStdString();
  EXPECT_EQ(fBoxes[0].split(QStringLiteral("\r\n")).value(2), kProductFailed)
      << fBoxes[0].toStdString();
  EXPECT_TRUE(fBoxes[0].endsWith(QStringLiteral("\r\n"))) << fBoxes[0].toStdString();
  EXPECT_FALSE(ms);

  // An assembly on its panel, whose file cannot be read.
  ASSERT_GT(publishBoard(QStringLiteral("730440"), {}), 0);
  ASSERT_GT(
      publishRaw(QStringLiteral("ProductNumber=730441\r\nProductName=Panel\r\nProductTypeID=1"),
                 productFile({{QStringLiteral("board.qel"), QByteArray("no panel at all")}})),
      0);
  ASSERT_GT(publishRaw(QStringLiteral(
                           "ProductNumber=730443\r\nProductName=Assembled\r\nProductTypeID=18\r\n"
                           "BasedOnProd=730440\r\nAssyPanel=730441"),
                       zipOf({{QStringLiteral("730443-notes.txt"), QByteArray("by hand\r\n")}})),
            0);
  fAnswer = mrYes;
  {
    TManuf m;
    m.fProdID = fBrowser->GetProductId(QStringLiteral("730443"));
    m.fTarget = mtManuf;
    m.LoadProduct();
    EXPECT_EQ(m.fProdB->ProdNr(), QStringLiteral("730441"));
    ASSERT_FALSE(m.fMsgs.isEmpty());
    EXPECT_EQ(m.fMsgs.last().toStdString(), kPanelFailed.toStdString())
        << m.LogText().toStdString();
    EXPECT_TRUE(m.fMsgs[m.fMsgs.size() - 2].startsWith(
        QStringLiteral("Error: Unknown exception encountered: ")))
        << m.LogText().toStdString();
  }
  fAnswer = mrOk;

  // CAM work on an assembly is refused before its board is read.
  fBoxes.clear();
  QByteArray package = zipOf({{QStringLiteral("730443-notes.txt"), QByteArray("x")}});
  QBuffer upload(&package);
  upload.open(QIODevice::ReadOnly);
  EXPECT_EQ(TManuf::CheckForCAMUpload(QStringLiteral("730443"), upload),
            QStringLiteral("Exception: CAM Download/Upload of PCBA products is not supported. The "
                           "ADM must be used to "
                           "modify a PCBA product."));
  EXPECT_TRUE(fBoxes.isEmpty()) << fBoxes.join(QLatin1Char('\n')).toStdString();
}

// A CAM download with warnings and no error tells so, and builds the package all the same.
TEST_F(ManufServerTest, CamDownloadWithWarningsOnlySaysSo) {
  ASSERT_GT(publishBoard(QStringLiteral("730450"),
                         {{QStringLiteral("fresedim.txt"), QByteArray("61=2.0\r\n71=2.0\r\n")},
                          {QStringLiteral("specs-from-customer.doc"), QByteArray("x")}},
                         QStringLiteral("specs-from-customer.doc\r\n")),
            0);
  sql(QStringLiteral("UPDATE products SET camname='Anna Berg' WHERE prodno='730450'"));
  QString log;
  const std::unique_ptr<QBuffer> cam =
      TManuf::DownloadForCAM(QStringLiteral("730450"), log, false, {});
  ASSERT_TRUE(cam);
  EXPECT_FALSE(log.contains(QStringLiteral("Error: "))) << log.toStdString();
  EXPECT_TRUE(log.contains(
      QStringLiteral("Warning: The file specs-from-customer.doc might contain important "
                     "specifications. Please check.")))
      << log.toStdString();
  EXPECT_EQ(fBoxes,
            QStringList{QStringLiteral("730450 has warnings which may need to be addressed.")});
  EXPECT_TRUE(ZipArchive(cam->data()).IndexOf(QStringLiteral("specs-from-customer.doc")) >= 0);
}

TEST_F(ManufServerTest, CommandLinePackageAndCheck) {
  ASSERT_GT(publishBoard(QStringLiteral("730500"), {{QStringLiteral("fresedim.txt"), QByteArray("61=2.0\r\n71=2.0\r\n")}}), 0);
  ASSERT_GT(publishBoard(QStringLiteral("730501"), {{QStringLiteral("fresedim.txt"), QByteArray("95=2.0\r\n")}}), 0);
  sql(QStringLiteral("UPDATE products SET camname='Anna Berg' WHERE prodno='730500'"));
  QTemporaryDir dir;
  const QString out = dir.filePath(QStringLiteral("p.zip"));
  QProcess tool;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_PASSWORD"), kDemoPassword);
  tool.setProcessEnvironment(env);
  const QStringList login = {QStringLiteral("--server"), server->Url(), QStringLiteral("--user"), QStringLiteral("demo")};
  tool.start(qeltoolPath(), QStringList{QStringLiteral("package")} + login +
                                QStringList{QStringLiteral("730500"), QStringLiteral("cust"), out});
  ASSERT_TRUE(tool.waitForFinished(-1));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), out}).exitCode, 0);
  // The product file itself, asked for under a zip's name: a zip archive that holds the board.
  const QString native = out + QStringLiteral("-native.zip");
  tool.start(qeltoolPath(), QStringList{QStringLiteral("package")} + login +
                                QStringList{QStringLiteral("730500"), QStringLiteral("native"), native});
  ASSERT_TRUE(tool.waitForFinished(-1));
  EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-t"), native}).exitCode, 0);
  EXPECT_TRUE(run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), native}).out.split(QLatin1Char('\n')).contains(QStringLiteral("board.qel")));
  tool.start(qeltoolPath(), QStringList{QStringLiteral("package")} + login +
                                QStringList{QStringLiteral("730501"), QStringLiteral("cust"), out + QStringLiteral("2")});
  ASSERT_TRUE(tool.waitForFinished(-1));
  EXPECT_EQ(tool.exitCode(), 1);
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("2")));
  tool.start(qeltoolPath(), QStringList{QStringLiteral("camcheck")} + login + QStringList{QStringLiteral("730501")});
  ASSERT_TRUE(tool.waitForFinished(-1));
  EXPECT_EQ(tool.exitCode(), 1);
  EXPECT_TRUE(QString::fromUtf8(tool.readAllStandardOutput())
                  .contains(QStringLiteral("Error: Invalid D-Code in fresedim.txt: 95=2.0")));
}

// ---------------------------------------------------------------------------------------------
// A real board seeded on the server from its customer's files, packaged as each kind the
// command line builds. What the fabricator images must all arrive: every Gerber member renders
// in gerbv like the file it came from, and the job file names members only.

// A real two-sided board: its copper, masks and legends (draws and flashes) and its drill file;
// its top mask stands in for the top paste. Its mechanical layers hold no outline around all of
// its artwork: the outline is a rectangle around it. A few unplated holes come in a file of their
// own.
const QByteArray kOutlineAround =
    "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX-11000000Y0D02*\nX105500000Y0D01*\n"
    "X105500000Y164000000D01*\nX-11000000Y164000000D01*\nX-11000000Y0D01*\nM02*\n";
const QByteArray kUnplatedDrill =
    "M48\nMETRIC\nT1C3.2\nT2C2.1\n%\nT1\nX5.0Y5.0\nX95.0Y5.0\nX95.0Y155.0\nT2\nX5.0Y155.0\nM30\n";
const struct {
  const char* suffix;  // after the product number; the name gives the layer
  const char* file;    // below the corpus
} kSeededFiles[] = {
    {"-02.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.GTL"},
    {"-20.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.GBL"},
    {"-01.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.GTS"},
    {"-21.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.GBS"},
    {"-00.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.GTO"},
    {"-22.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.GBO"},
    {"-pt.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.GTS"},
    {"--0.gbr", "gerbv/example/protel-pnp/SE_SG_IF_V2.TXT"},
};

bool havePeers(QString& missing) {
  for (const char* tool : {"gerbv", "unzip"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) missing += QString::fromLatin1(tool) + ' ';
  return missing.isEmpty();
}

// gerbv's picture of files drawn over each other, the first on top, in the board's window.
struct Picture {
  QStringList layers;  // a colour option, then its file, for each file
  QString png;
};

// Draws the pictures, as many gerbv processes side by side as there are cores; the failures' texts.
QString drawAll(const QList<Picture>& pictures) {
  // The window holds the outline with a millimetre to spare, so that all pictures share one grid.
  const auto inch = [](double mm) { return QString::number(mm / 25.4, 'f', 4); };
  const QStringList common = {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-B0"),
                              QStringLiteral("-D200"), QStringLiteral("-O") + inch(-12) + 'x' + inch(-1),
                              QStringLiteral("-W") + inch(118.5) + 'x' + inch(166), QStringLiteral("-b#FFFFFF")};
  const qsizetype lanes = std::max(2, QThread::idealThreadCount());
  QString failures;
  for (qsizetype first = 0; first < pictures.size(); first += lanes) {
    std::vector<std::unique_ptr<QProcess>> running;
    for (qsizetype i = first; i < std::min(pictures.size(), first + lanes); ++i) {
      running.push_back(std::make_unique<QProcess>());
      running.back()->start(QStringLiteral("gerbv"),
                            common + QStringList{QStringLiteral("-o"), pictures[i].png} + pictures[i].layers);
    }
    for (size_t k = 0; k < running.size(); ++k) {
      QProcess& p = *running[k];
      if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        failures += pictures[first + qsizetype(k)].layers.join(' ') + QStringLiteral(": ") +
                    QString::fromLocal8Bit(p.readAllStandardError()) + '\n';
    }
  }
  return failures;
}

// What the fabricator must receive of an original file, as files for gerbv. The legends lose what
// their masks open (the scratch data every package but the stencil's carries); this gerbv reads
// the format comment of a Protel drill file with leading zeros as if the zeros were left out, so
// the drill file is given to it without that comment, and its coordinates then read as written.
QStringList expectedLayers(const QString& folder, const QString& name) {
  static const QString kInk = QStringLiteral("-f#000000FF"), kCleared = QStringLiteral("-f#FFFFFFFF");
  const QString path = folder + QLatin1Char('/') + name;
  for (const auto& [legend, mask] : {std::pair{"-00.gbr", "-01.gbr"}, std::pair{"-22.gbr", "-21.gbr"}})
    if (name.endsWith(QLatin1String(legend)))
      return {kCleared, QString(path).replace(QLatin1String(legend), QLatin1String(mask)), kInk, path};
  if (name.endsWith(QLatin1String("--0.gbr"))) {
    QFile in(path), out(path + QStringLiteral(".for-gerbv"));
    if (in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
      for (const QByteArray& line : in.readAll().split('\n'))
        if (!line.startsWith(";FILE_FORMAT")) out.write(line + '\n');
    return {kInk, out.fileName()};
  }
  return {kInk, path};
}

TEST(ManufSeededBoard, EveryPackageKindKeepsTheArtworkAndNamesOnlyItsMembers) {
  QString missing;
  if (!havePeers(missing)) {
    QEL_PEER_MISSING("gerbv", "unzip");
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("protelboard"));
  ASSERT_TRUE(QDir().mkpath(folder));
  QStringList originals;
  for (const auto& f : kSeededFiles) {
    const QString name = QStringLiteral("100010") + QString::fromLatin1(f.suffix);
    ASSERT_TRUE(QFile::copy(corpusDir() + QLatin1Char('/') + QString::fromLatin1(f.file), folder + QLatin1Char('/') + name))
        << f.file;
    originals << name;
  }
  for (const auto& [suffix, bytes] : {std::pair{"---.gbr", kOutlineAround}, std::pair{"-np.gbr", kUnplatedDrill}}) {
    QFile file(folder + QStringLiteral("/100010") + QLatin1String(suffix));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    originals << QFileInfo(file).fileName();
  }
  ServerProcess seeded({QStringLiteral("--seed-board"), folder});
  ASSERT_TRUE(seeded.Started()) << seeded.Error().toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_PASSWORD"), kDemoPassword);

  // Each package is built once; each distinct member and each original is drawn once, all
  // drawings side by side.
  QList<Picture> pictures;
  QHash<QByteArray, QString> drawn;  // what is drawn (member bytes, reference files) -> picture
  const auto pictureOf = [&](const QByteArray& key, const QStringList& layers) {
    auto it = drawn.constFind(key);
    if (it != drawn.constEnd()) return *it;
    const QString png = dir.filePath(QStringLiteral("picture%1.png").arg(pictures.size()));
    pictures.append({layers, png});
    return *drawn.insert(key, png);
  };
  struct Comparison {
    QString kind, name, expected, member;  // pictures
    bool mustDiffer = false;
  };
  std::vector<Comparison> comparisons;
  static const QRegularExpression kCreationDate(QStringLiteral("%TF\\.CreationDate[^%]*%"));
  for (const char* kind : {"cust", "manuf", "rfq", "paste"}) {
    SCOPED_TRACE(kind);
    const QString out = dir.filePath(QString::fromLatin1(kind));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString zipPath = out + QStringLiteral("/package.zip");
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(qeltoolPath(), {QStringLiteral("package"), QStringLiteral("--server"), seeded.Url(), QStringLiteral("--user"),
                               QStringLiteral("demo"), QStringLiteral("100010"), QString::fromLatin1(kind), zipPath});
    ASSERT_TRUE(tool.waitForFinished(-1));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const Tool listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zipPath});
    ASSERT_EQ(listing.exitCode, 0);
    const QStringList members = listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-o"), zipPath, QStringLiteral("-d"), out}).exitCode, 0);

    const QStringList jobs = members.filter(QRegularExpression(QStringLiteral("\\.gbrjob$")));
    for (const QString& job : jobs) {
      QFile f(out + QLatin1Char('/') + job);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QJsonArray files = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("FilesAttributes")).toArray();
      EXPECT_FALSE(files.isEmpty()) << job.toStdString();
      for (const QJsonValue& v : files) {
        const QString path = v.toObject().value(QStringLiteral("Path")).toString();
        EXPECT_TRUE(members.contains(path)) << path.toStdString() << " is no member of " << members.join(' ').toStdString();
      }
    }
    if (strcmp(kind, "paste") != 0) {
      EXPECT_EQ(jobs.size(), 1) << members.join(' ').toStdString();
    }

    int compared = 0;
    for (const QString& name : originals) {
      if (!members.contains(name)) continue;
      QFile member(out + QLatin1Char('/') + name);
      ASSERT_TRUE(member.open(QIODevice::ReadOnly)) << name.toStdString();
      const QByteArray bytes = QString::fromLatin1(member.readAll()).remove(kCreationDate).toLatin1();
      const QStringList expected = expectedLayers(folder, name);
      const QString picture = pictureOf(bytes, {QStringLiteral("-f#000000FF"), member.fileName()});
      comparisons.push_back({QString::fromLatin1(kind), name, pictureOf(expected.join('\n').toUtf8(), expected), picture});
      ++compared;
      // The comparison sees what the scratch data takes off a legend.
      if (name.endsWith(QLatin1String("-22.gbr"))) {
        const QStringList plain = {QStringLiteral("-f#000000FF"), folder + QLatin1Char('/') + name};
        comparisons.push_back({QString::fromLatin1(kind), name, pictureOf(plain.join('\n').toUtf8(), plain), picture, true});
      }
    }
    // The customer's package holds every layer; the others at least the legend and the paste.
    if (strcmp(kind, "cust") == 0) {
      EXPECT_EQ(compared, originals.size()) << members.join(' ').toStdString();
    }
    EXPECT_TRUE(strcmp(kind, "paste") == 0 || members.contains(QStringLiteral("100010-00.gbr"))) << members.join(' ').toStdString();
    // The customer's and the stencil packages hold the paste (the fabricator's, production layers).
    EXPECT_TRUE(strcmp(kind, "manuf") == 0 || strcmp(kind, "rfq") == 0 || members.contains(QStringLiteral("100010-pt.gbr")))
        << members.join(' ').toStdString();
  }

  const QString failures = drawAll(pictures);
  ASSERT_TRUE(failures.isEmpty()) << failures.toStdString();
  for (const Comparison& c : comparisons) {
    const QImage expected = QImage(c.expected).convertToFormat(QImage::Format_Grayscale8);
    const QImage member = QImage(c.member).convertToFormat(QImage::Format_Grayscale8);
    const double percent = 100 * difference(expected, member);
    if (c.mustDiffer) {
      EXPECT_GT(percent, 0.5) << c.kind.toStdString() << ": " << c.name.toStdString() << " kept what its mask opens";
    } else {
      EXPECT_LT(percent, 0.2) << c.kind.toStdString() << ": " << c.name.toStdString() << " differs from its original: "
                              << percent << " %";
    }
  }
}

}  // namespace

// Packages embed drawings, whose fonts need a GUI application; no display is needed.
int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

// Every seeded product can be packaged, as a new user tries first: the demo boards, their panel,
// the assembly and a board seeded from a customer's folder that brings no rout file and drill
// programs named ".txt" and ".drd". Each package is read back by unzip; the folder's board keeps
// both drill programs and gets the rout layer and route table publishing would give it.
TEST(ManufSeededProducts, EverySeededProductPackagesInEveryKind) {
  if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
    QEL_PEER_MISSING("unzip");
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString folder = dir.filePath(QStringLiteral("sensor"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto write = [&](const char* name, const QByteArray& bytes) {
    writeTestFile(folder + QLatin1Char('/') + QLatin1String(name), bytes);
  };
  // The fabrication drawing draws the 50 x 40 mm edge; there is no outline or rout file.
  write("sensor.fab.gbr",
        "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.2*%\nD10*\nX0Y0D02*\nX50000000Y0D01*\n"
        "X50000000Y40000000D01*\nX0Y40000000D01*\nX0Y0D01*\nM02*\n");
  write("sensor.front.gbr", kCopper);
  write("sensor.back.gbr", kCopper);
  write("sensor.plated-drill.txt", "M48\nMETRIC\nT1C0.8\n%\nT1\nX10.0Y10.0\nX20.0Y10.0\nM30\n");
  write("sensor.unplated.drd",
        "M48\nMETRIC\nT1C3.2\n%\nT1\nX5.0Y5.0\nX45.0Y5.0\nX45.0Y35.0\nM30\n");
  ServerProcess server({QStringLiteral("--seed-board"), folder});
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_PASSWORD"), kDemoPassword);
  for (const char* product : {"100001", "100002", "100003", "100005", "100010"}) {
    for (const char* kind : {"native", "cust", "manuf"}) {
      SCOPED_TRACE(std::string(product) + " " + kind);
      const QString zipPath = dir.filePath(
          QStringLiteral("%1-%2.zip").arg(QLatin1String(product), QLatin1String(kind)));
      QProcess tool;
      tool.setProcessEnvironment(env);
      tool.start(qeltoolPath(), {QStringLiteral("package"), QStringLiteral("--server"),
                                 server.Url(), QStringLiteral("--user"), QStringLiteral("demo"),
                                 QLatin1String(product), QLatin1String(kind), zipPath});
      ASSERT_TRUE(tool.waitForFinished(-1));
      EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
      const Tool listing = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), zipPath});
      ASSERT_EQ(listing.exitCode, 0) << listing.err.toStdString();
      const QStringList members = listing.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
      // The native package is the board document; the others hold the rout file and, for the
      // customer's folder, both drill programs as they came.
      if (strcmp(kind, "native") == 0) {
        EXPECT_TRUE(members.contains(QStringLiteral("board.qel")))
            << members.join(' ').toStdString();
        continue;
      }
      EXPECT_EQ(members.filter(QRegularExpression(QStringLiteral("^\\d+---\\.gbr$"))).size(), 1)
          << members.join(' ').toStdString();
      if (strcmp(product, "100010") == 0) {
        for (const char* member : {"sensor.plated-drill.txt", "sensor.unplated.drd"})
          EXPECT_TRUE(members.contains(QLatin1String(member)))
              << member << ": " << members.join(' ').toStdString();
      }
    }
  }
}

// The CAM pre-checks of every seeded product, as a new user's first package meets them: no error,
// and no warning that the product's record and its files disagree (hole counts, the smallest
// hole, the rout's place, layers, build-up, legends, track and space, solder-mask openings). What
// remains are the notices that ask someone to read the documents a product carries.
TEST(ManufSeededProducts, EverySeededProductPassesTheChecks) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_PASSWORD"), kDemoPassword);
  static const QRegularExpression kDocumentNotice(
      QStringLiteral("might contain important specifications|does not seem to belong to product"));
  for (const char* product : {"100001", "100002", "100003", "100005"}) {
    SCOPED_TRACE(product);
    QProcess tool;
    tool.setProcessEnvironment(env);
    tool.start(qeltoolPath(),
               {QStringLiteral("camcheck"), QStringLiteral("--server"), server.Url(),
                QStringLiteral("--user"), QStringLiteral("demo"), QLatin1String(product)});
    ASSERT_TRUE(tool.waitForFinished(-1));
    const QString log = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_EQ(tool.exitCode(), 0) << log.toStdString();
    QStringList findings;
    for (const QString& line : log.split(QLatin1Char('\n')))
      if ((line.startsWith(QLatin1String("Warning: ")) ||
           line.startsWith(QLatin1String("Error: "))) &&
          !kDocumentNotice.match(line).hasMatch())
        findings << line;
    EXPECT_TRUE(findings.isEmpty()) << findings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("Comment: ")))
        << "the checks ran: " << log.toStdString();
  }
}

// The seeded test fixture's manufacturer package: the legend's names (its owner, then its name
// above) are read by gerbv as lines of their own, each as tall as one line of text, the name
// above the owner's.
TEST(ManufSeededProducts, TestFixtureLegendLinesStandApart) {
  QEL_REQUIRE_PEER("gerbv");
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  QTemporaryDir dir;
  const QString zipPath = dir.filePath(QStringLiteral("100004-manuf.zip"));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QEL_PASSWORD"), kDemoPassword);
  QProcess tool;
  tool.setProcessEnvironment(env);
  tool.start(qeltoolPath(), {QStringLiteral("package"), QStringLiteral("--server"), server.Url(),
                             QStringLiteral("--user"), QStringLiteral("demo"),
                             QStringLiteral("100004"), QStringLiteral("manuf"), zipPath});
  ASSERT_TRUE(tool.waitForFinished(-1));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  QFile zipFile(zipPath);
  ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
  const ZipArchive zip(zipFile.readAll());
  ASSERT_GE(zip.IndexOf(QStringLiteral("100004-tfn.gbr")), 0)
      << zip.Names().join(' ').toStdString();
  const QString gbr = dir.filePath(QStringLiteral("100004-tfn.gbr"));
  const QString png = dir.filePath(QStringLiteral("tfn.png"));
  QFile out(gbr);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(zip.Read(QStringLiteral("100004-tfn.gbr")));
  out.close();
  const Tool g = run(
      QStringLiteral("gerbv"),
      {QStringLiteral("-x"), QStringLiteral("png"), QStringLiteral("-o"), png,
       QStringLiteral("-D300"), QStringLiteral("-b#FFFFFF"), QStringLiteral("-f#000000FF"), gbr});
  ASSERT_EQ(g.exitCode, 0) << g.err.toStdString();
  const QImage image = QImage(png).convertToFormat(QImage::Format_Grayscale8);
  ASSERT_FALSE(image.isNull());
  // Bands of rows with ink, top to bottom, with their height and the width their ink spans.
  struct Band {
    int height = 0, left = INT_MAX, right = -1;
  };
  std::vector<Band> bands;
  bool inBand = false;
  for (int y = 0; y < image.height(); ++y) {
    int left = INT_MAX, right = -1;
    for (int x = 0; x < image.width(); ++x)
      if (image.constScanLine(y)[x] < 128) {
        left = std::min(left, x);
        right = x;
      }
    if (right < 0) {
      inBand = false;
      continue;
    }
    if (!inBand) bands.push_back({});
    inBand = true;
    Band& b = bands.back();
    ++b.height;
    b.left = std::min(b.left, left);
    b.right = std::max(b.right, right);
  }
  // "Demo test fixture" above "Demo Electronics AS"; the fixture is based on no product.
  ASSERT_EQ(bands.size(), 2u) << "the names overlap";
  EXPECT_LT(bands[0].right - bands[0].left, bands[1].right - bands[1].left);
  // A line of text at 4 mm at most, 300 dots an inch: no two lines run into one band.
  for (const Band& b : bands) EXPECT_LE(b.height, 4.0 / 25.4 * 300) << b.height;
}
