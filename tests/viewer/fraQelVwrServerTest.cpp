// The viewer frame and its side bar against the local server over real HTTP, on the seeded demo
// products: 100001 a four-layer board, 100003 an assembly based on it, mix 1001.

#include "viewer/fraQelVwr.h"

#include "backend/LoggedInServerTest.h"
#include "ViewerWidgetsKit.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "widgets/OpenDocument.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelSidebar.h"

#include <QBuffer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUrl>

using namespace viewertest;

namespace {

class FrameOnServer : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    frame = std::make_unique<TfraQelVwr>();
    frame->resize(900, 600);
  }
  void TearDown() override {
    frame.reset();
    LoggedInServerTest::TearDown();
  }
  QStringList listed() const {
    QStringList names;
    QListWidget* files = frame->SideBar()->FilesList();
    for (int i = 0; i < files->count(); ++i) names << files->item(i)->text();
    return names;
  }
  const TQelLayerItem* layer(int32_t id) const {
    return frame->Board()->Step()->FLayers.GetFirstItemWithLayerID(id);
  }

  std::unique_ptr<TfraQelVwr> frame;
};

TEST_F(FrameOnServer, AProductByNumberAnUnknownNumberAndAMissingPackage) {
  frame->SetProdNr("100001");
  ASSERT_TRUE(frame->Board());
  EXPECT_EQ(frame->Board()->Step()->GetCopperLayerCount(), 4);
  EXPECT_EQ(frame->Viewer()->Board(), frame->Board());
  EXPECT_TRUE(frame->Img()->isEnabled());
  EXPECT_EQ(listed(), QStringList{"Assembly notes.pdf"});
  EXPECT_EQ(frame->SideBar()->ProductNr(), "100001");
  EXPECT_GT(frame->LayerList()->count(), 8);
  TQelBoard* shown = frame->Board();

  frame->SetProdNr("999999");  // unknown: no change, no message
  EXPECT_EQ(frame->Board(), shown);

  // A product without a package on the server: the box, and the board stays.
  const int32_t id = dmBrowserZIV().PublishProduct(
      "ProductTypeID=1\r\nProductNumber=100777\r\nProductName=No data", 0, nullptr, {});
  ASSERT_GT(id, 0);
  ScriptedMessages messages;
  frame->SetProdNr("100777");
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(messages.texts()[0],
            "Unable to display product 100777 because the product data was not found on the server");
  EXPECT_EQ(frame->Board(), shown);
  EXPECT_EQ(frame->Viewer()->Board(), shown);
}

TEST_F(FrameOnServer, AnAssemblyOverItsBaseBoardAndItsGerberFiles) {
  frame->SetProdNr("100003");  // an assembly: its component layers on 100001's board
  ASSERT_TRUE(frame->Board());
  EXPECT_EQ(frame->Board()->Step()->GetCopperLayerCount(), 4);
  ASSERT_TRUE(layer(4240) && layer(4241));
  EXPECT_TRUE(layer(4240)->FLayerID.Visible);

  frame->SetProdNr("100001");
  const qsizetype layers = frame->Board()->Step()->FLayers.Count();
  ASSERT_EQ(layer(775), nullptr);
  frame->SetProdNrAssy("100003");
  // The assembly's board stream brought its two component layers; the X2 file became one layer,
  // its older copy and the file without apertures were skipped.
  EXPECT_EQ(frame->Board()->Step()->FLayers.Count(), layers + 3);
  EXPECT_TRUE(layer(4240) && layer(4241));
  ASSERT_TRUE(layer(775));
  EXPECT_EQ(frame->ProdNr(), "100003");
  EXPECT_EQ(frame->ProdNrAssy(), "100003");
  EXPECT_EQ(frame->FileMode(), fmAll);
  // Every Gerber member left the package; the spreadsheet is the one document that stayed.
  ASSERT_TRUE(frame->ZipFiles());
  for (const QString& name : frame->ZipFiles()->Names()) EXPECT_FALSE(name.contains(".gbr")) << name.toStdString();
  EXPECT_TRUE(frame->ZipFiles()->FileExists("Bill of materials.xls"));
  EXPECT_TRUE(listed().contains("Bill of materials.xls"));
  EXPECT_EQ(frame->Board()->Step()->LoadStage(), LSIdle);
}

// The assembly's Gerber file cut short on its way (the stop command lost): it still becomes a
// layer, and the user is told which file may be incomplete.
TEST_F(FrameOnServer, ADamagedGerberFileOfAnAssemblyIsTold) {
  QByteArray seeded = dmBrowserZIV().GetProduct(dmBrowserZIV().GetProductId("100003"))->data();
  RestoreZipSignature(seeded);
  const QByteArray x2 = ZipArchive(seeded).Read(QStringLiteral("paste-top.gbr"));
  ASSERT_TRUE(x2.contains("%TF.") && x2.contains("M02*"));
  ZipArchive damaged(QByteArray(), ZipArchive::Mode::ReadWrite);
  damaged.Add(QStringLiteral("paste-top.gbr"), x2.left(x2.indexOf("M02*") - 40));
  damaged.Add(QStringLiteral("notes.txt"), "assembly notes\r\n");
  QByteArray zip = damaged.Commit();
  QBuffer stream(&zip);
  stream.open(QIODevice::ReadOnly);
  ASSERT_GT(
      dmBrowserZIV().PublishProduct(
          "ProductTypeID=18\r\nProductNumber=100778\r\nProductName=Cut short", 0, &stream, {}),
      0);

  frame->SetProdNr("100001");
  ScriptedMessages messages;
  frame->SetProdNrAssy("100778");
  ASSERT_TRUE(layer(775));  // what was read is shown
  ASSERT_EQ(messages.texts().size(), 1);
  const QString told = messages.texts()[0];
  EXPECT_TRUE(told.startsWith("Opened 100778, but some of its data may be missing or wrong:"))
      << told.toStdString();
  EXPECT_TRUE(told.contains("paste-top.gbr: End of file encountered without a stop command (M02)"))
      << told.toStdString();

  // The whole file read again: nothing to tell.
  frame->SetProdNr("100001");
  ScriptedMessages none;
  frame->SetProdNrAssy("100003");
  EXPECT_TRUE(none.texts().isEmpty());
}

TEST_F(FrameOnServer, APanelIsFlattenedOnLoadWhenAsked) {
  frame->SetProdNr("100002");
  auto* panel = dynamic_cast<TQelStepContainer*>(frame->Board()->Step());
  ASSERT_TRUE(panel);
  // The first view holds the whole 206 x 103 mm panel, not an empty spot at its origin.
  const TQelBox view = frame->Viewer()->ZoomBox();
  EXPECT_LE(view.W, 0);
  EXPECT_LE(view.S, 0);
  EXPECT_GE(view.E, 206 * kMm);
  EXPECT_GE(view.N, 103 * kMm);
  const qsizetype boards = panel->FInstances.Count();
  const TQelLayerItem& boardCopper = *panel->FEmbeddeds.First()->FLayers.GetFirstItemWithLayerID(1280);
  const qsizetype pads = boardCopper.FeatureCount();
  const int64_t area = boardCopper.FeatureArea();
  frame->SetFlattenOnLoad(true);
  frame->SetProdNr("100001");
  frame->SetProdNr("100002");
  ASSERT_TRUE(frame->Board());
  EXPECT_EQ(dynamic_cast<TQelStepContainer*>(frame->Board()->Step()), nullptr);
  ASSERT_TRUE(layer(1280));
  // Every board's copper, in one step, beside the panel's emptied frame fill (it keeps its
  // openings for a later fill and covers nothing).
  qsizetype copper = 0;
  for (qsizetype s = 0; s < layer(1280)->SetCount(); ++s)
    for (qsizetype i = 0; i < layer(1280)->FSets.GetItem(s)->FeatureCount(); ++i)
      copper += layer(1280)->FSets.GetItem(s)->FFeatures.GetItem(i)->Area() > 0;
  EXPECT_EQ(copper, boards * pads);
  EXPECT_EQ(layer(1280)->FeatureArea(), boards * area);
  EXPECT_EQ(frame->Viewer()->Board(), frame->Board());
  frame->Viewer()->DrawStepItem(true);
}

TEST_F(FrameOnServer, AMixOpens) {
  frame->SetMixNr("1001");
  EXPECT_EQ(frame->MixNr(), "1001");
  ASSERT_TRUE(frame->Board());
  EXPECT_EQ(frame->Viewer()->Board(), frame->Board());
  EXPECT_EQ(frame->SideBar()->ProdTypeID(), 14);
}

TEST_F(FrameOnServer, BatchesOfProducts) {
  struct Call {
    qsizetype instances, embedded;
    TQelBox frame;
  };
  std::vector<Call> calls;
  const auto old = TfraQelVwr::setBatchPacker(
      [&](TQelStepContainer& panel, const TQelBox& frameOffset, TQelViewer&) {
        calls.push_back({panel.FInstances.Count(), panel.FEmbeddeds.Count(), frameOffset});
        return true;
      });
  const TQelBox offset(5 * kMm, 5 * kMm, 5 * kMm, 5 * kMm);
  EXPECT_TRUE(frame->SetBatch("100001=2\r\n100005=1\r\n", TQelPoint(300 * kMm, 200 * kMm), offset, 0, 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].instances, 3);
  EXPECT_EQ(calls[0].embedded, 2);
  auto* panel = dynamic_cast<TQelStepContainer*>(frame->Board()->Step());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->BoundBox(), TQelBox(0, 0, 300 * kMm, 200 * kMm));
  EXPECT_EQ(frame->Viewer()->PanelFrame(), offset);

  calls.clear();  // no lines: an empty panel, no packing
  EXPECT_TRUE(frame->SetBatch("", TQelPoint(100 * kMm, 80 * kMm), offset, 0, 0));
  EXPECT_TRUE(calls.empty());
  panel = dynamic_cast<TQelStepContainer*>(frame->Board()->Step());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->FInstances.Count(), 0);

  {
    // A count that is no integer goes to the caller, after the cursor and an empty package
    // are back; the board read before it stays on the panel and in the viewer.
    ScriptedMessages messages;
    EXPECT_THROW(frame->SetBatch("100001=1\r\n100005=two", TQelPoint(100 * kMm, 80 * kMm), offset, 0, 0),
                 EConvertError);
    EXPECT_TRUE(messages.texts().isEmpty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(frame->ProdMS()->size(), 0);
    EXPECT_EQ(frame->ZipStream(), nullptr);
    EXPECT_EQ(frame->Viewer()->Board(), frame->Board());
    panel = dynamic_cast<TQelStepContainer*>(frame->Board()->Step());
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->FInstances.Count(), 1);
  }
  TfraQelVwr::setBatchPacker(old);
  {
    ScriptedMessages messages;  // without a packing hook the user is told
    EXPECT_FALSE(frame->SetBatch("100001=1", TQelPoint(100 * kMm, 80 * kMm), offset, 0, 0));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains("packing is not available"));
  }
}

TEST_F(FrameOnServer, AddedFilesReachTheServerAndOpenFromIt) {
  frame->SetProdNr("100001");
  QTemporaryDir dir;
  const QByteArray bytes = "%PDF-1.4\n% added by the side bar\n%%EOF\n";
  {
    QFile f(dir.filePath("Test report.pdf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  {
    ScriptedInputs inputs({}, {dir.filePath("Test report.pdf")});
    frame->SideBar()->mnuFileAddClick();
  }
  EXPECT_TRUE(listed().contains("Test report.pdf"));
  const int32_t id = dmBrowserZIV().GetProductId("100001");
  std::unique_ptr<QBuffer> back = dmBrowserZIV().GetProductContent(id, "Test report.pdf");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->data(), bytes);

  std::vector<QString> launched;
  const DocumentLauncher old = setDocumentLauncher([&](const QUrl& url) {
    launched.push_back(url.toLocalFile());
    return true;
  });
  frame->SideBar()->FileOpen(int(listed().indexOf("Test report.pdf")));
  setDocumentLauncher(old);
  ASSERT_EQ(launched.size(), 1u);
  QFile copy(launched[0]);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), bytes);
}

}  // namespace

namespace {

// An assembly's document replaced through "Add file...": a double-click opens the server's new
// copy, not the one the package read before held.
TEST_F(FrameOnServer, AReplacedDocumentOpensAsTheServerHoldsIt) {
  frame->SetProdNr("100001");
  frame->SetProdNrAssy("100003");
  const QString name = QStringLiteral("Bill of materials.xls");
  ASSERT_TRUE(listed().contains(name));
  const QByteArray before = frame->ZipFiles()->FilesByName(name)->data();
  QTemporaryDir dir;
  const QByteArray now = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(504, 'n');
  ASSERT_NE(now, before);
  {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(now);
  }
  {
    ScriptedMessages messages{mrYes};  // "Do you wish to replace …?"
    ScriptedInputs inputs({}, {dir.filePath(name)});
    frame->SideBar()->mnuFileAddClick();
  }
  std::vector<QString> launched;
  const DocumentLauncher old = setDocumentLauncher([&](const QUrl& url) {
    launched.push_back(url.toLocalFile());
    return true;
  });
  frame->SideBar()->FileOpen(int(listed().indexOf(name)));
  setDocumentLauncher(old);
  ASSERT_EQ(launched.size(), 1u);
  QFile copy(launched[0]);
  ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
  EXPECT_EQ(copy.readAll(), now);
}

// "Save as..." writes the server's copy of the member to the chosen file; the dialog opens in
// [Paths] DocPath, or SavePath when that is empty, and proposes the name with the product number
// in front unless the name holds it already.
TEST_F(FrameOnServer, SaveAsWritesTheServersCopy) {
  const QByteArray notes = "%PDF-1.4\n% notes on the server\n%%EOF\n";
  const QByteArray report = "%PDF-1.4\n% numbered report\n%%EOF\n";
  QByteArray zip = package({{QStringLiteral("Assembly notes.pdf"), notes},
                            {QStringLiteral("100779 report.pdf"), report}});
  QBuffer published(&zip);
  published.open(QIODevice::ReadOnly);
  ASSERT_GT(dmBrowserZIV().PublishProduct(
                "ProductTypeID=1\r\nProductNumber=100779\r\nProductName=Documents", 0, &published, {}),
            0);
  TfraQelSidebar bar;
  bar.SetProductNr("100779");
  QBuffer list;
  list.setData("Assembly notes.pdf\r\n100779 report.pdf\r\n");
  list.open(QIODevice::ReadOnly);
  bar.PopulateFilesList(&list, 1);
  ASSERT_EQ(bar.FilesList()->count(), 2);

  QTemporaryDir dir;
  const QString doc = dir.filePath("doc"), save = dir.filePath("save");
  // clang-format off
  const struct { const char* name; QString docPath; int row; QString proposed; QByteArray bytes; } cases[] = {
      {"SavePath", "",  0, "100779-Assembly notes.pdf", notes},
      {"DocPath",  doc, 0, "100779-Assembly notes.pdf", notes},
      {"Numbered", "",  1, "100779 report.pdf",         report},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TIniFile ini(ConfigIniPath());
    ini.WriteString("Paths", "DocPath", c.docPath);
    ini.WriteString("Paths", "SavePath", save);
    bar.FilesList()->setCurrentRow(c.row);
    const QString target = dir.filePath(QStringLiteral("%1.pdf").arg(c.name));
    ScriptedInputs inputs({}, {target});
    bar.mnuFileSaveClick();
    ASSERT_EQ(inputs.fileRequests().size(), 1u);
    const FileNameRequest& asked = inputs.fileRequests()[0];
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.title, "Save file as...");
    EXPECT_EQ(asked.folder, c.docPath.isEmpty() ? save : doc);
    EXPECT_EQ(asked.fileName, c.proposed);
    QFile written(target);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), c.bytes);
  }
}

// A product's member the server does not hold opens nothing, silently, even when the package the
// side bar was given still holds a copy.
TEST_F(FrameOnServer, AMemberTheServerLacksOpensNothing) {
  TfraQelSidebar bar;
  QByteArray zip =
      package({{QStringLiteral("Only here.pdf"), "%PDF-1.4\n% only in the package\n%%EOF\n"},
               {QStringLiteral("readme.txt"),
                "padding so that the package is more than 64 bytes long\r\n"}});
  QBuffer stream(&zip);
  stream.open(QIODevice::ReadOnly);
  bar.SetFileMode(fmAll);
  bar.SetZipStream(&stream);
  bar.SetProductNr("100001");
  ASSERT_EQ(bar.FilesList()->item(0)->text(), "Only here.pdf");
  std::vector<QString> launched;
  const DocumentLauncher old = setDocumentLauncher([&](const QUrl& url) {
    launched.push_back(url.toLocalFile());
    return true;
  });
  ScriptedMessages messages;
  bar.FileOpen(0);
  setDocumentLauncher(old);
  EXPECT_TRUE(launched.empty());
  EXPECT_TRUE(messages.texts().isEmpty());
}

}  // namespace
