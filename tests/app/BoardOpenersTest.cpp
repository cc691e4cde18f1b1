/*
 * Exercises opening boards in the main window by three routes: a file path, a program argument and
 * a product number. The fixture registers the board openers in a fresh registry, and a test hands
 * that registry to a MainWindow, asks it to open something, then inspects the current tab's viewer
 * frame and the messages recorded meanwhile. Input files are written into a temporary directory
 * that also serves as the application's path root. The product test additionally needs a running
 * server, a login and an installed product backend before its window is created.
 */
#include "app/BoardOpeners.h"

#include "TestPaths.h"
#include "app/MainWindow.h"
#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "platform/ScriptedMessages.h"
#include "product/ProductBackend.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelSidebar.h"
#include "viewer/fraQelVwr.h"
#include "widgets/DocumentRegistry.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QListWidget>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Builds the smallest useful board in memory, one layer holding one round pad, and returns it
// serialised, so the tests need no stored sample.
QByteArray boardStream() {
  TQelBoard board(true);
  auto l = std::make_unique<TQelLayerItem>(1280);
  // Taken before the move below, which leaves l null; the layer itself stays at the same address
  // under its new owner.
  TQelLayerItem& layer = *l;
  board.Step()->FLayers.Add(std::move(l));
  // AddShape returns an index, which is used to fetch the stored shape again because the pad
  // refers to it by pointer.
  const qsizetype s = layer.AddShape(std::make_unique<TQelShBasic>(1000000, ShRound, 0.f));
  layer.AddFeature(std::make_unique<TQelFePadItem>(TQelPoint(5000000, 5000000),
                                                   static_cast<TQelShape*>(layer.FShapes.GetItem(s))));
  board.Step()->CalculateBoundingBox(true);
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  board.WriteToStream(out);
  return out.data();
}

class BoardOpenersTest : public testing::Test {
protected:
  void SetUp() override {
    setAppPathsRootForTesting(dir.path());
    RegisterBoardOpeners(registry);
  }
  // Runs before the members are destroyed, so the root is reset while the temporary directory
  // still exists.
  void TearDown() override { setAppPathsRootForTesting({}); }
  // The file is closed when f goes out of scope, so the content is on disk by the time the caller
  // uses the returned path.
  QString file(const QString& name, const QByteArray& content) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return f.fileName();
  }
  // Gives null when there is no tab or the tab holds another kind of widget, hence the assertions
  // at the callers.
  TfraQelVwr* current(MainWindow& window) {
    return qobject_cast<TfraQelVwr*>(window.documentTabs()->currentWidget());
  }
  QTemporaryDir dir;
  DocumentRegistry registry;
};

TEST_F(BoardOpenersTest, BoardFilesOpenInViewerTabs) {
  MainWindow window(registry, nullptr, nullptr, dir.filePath("tarnis.ini"));
  ProdFileTexts texts;
  texts.BoardSpecs = "ProductTypeID=1\r\n";
  texts.FileList = "notes.pdf";
  const QByteArray product = WriteProdFile(boardStream(), texts)->data();
  // clang-format off
  const struct { const char* name; QString path; int layers; } cases[] = {
      {"NativeStream", file("board.qel", boardStream()), 1},
      {"ProductFile",  file("100001.tgz", product),      1},
      {"Gerber",       file("top.gtl", "G04 top*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nM02*\n"), 1},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    ASSERT_TRUE(window.openFile(c.path)) << messages.texts().join('\n').toStdString();
    TfraQelVwr* frame = current(window);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(frame->Board());
    // The layer count is a lower bound: a reader may produce more layers than the case lists.
    EXPECT_GE(frame->Board()->Step()->FLayers.Count(), c.layers);
    EXPECT_EQ(frame->Viewer()->Board(), frame->Board());
    EXPECT_TRUE(messages.texts().isEmpty());
  }
  // The window is shared by the three cases, so their tabs add up.
  EXPECT_EQ(window.documentTabs()->count(), 3);

  ScriptedMessages messages;  // unknown binary data is refused with a reason, no tab
  EXPECT_FALSE(window.openFile(file("junk.bin", QByteArray("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9))));
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].contains("is not a file this program reads"));
  EXPECT_EQ(window.documentTabs()->count(), 3);
}

// A Gerber file cut in half opens as far as it goes, and the user is told which file and what:
// File > Open passes the readers' report on as the opener hands it back.
TEST_F(BoardOpenersTest, ADamagedFileOpensWithAWarning) {
  MainWindow window(registry, nullptr, nullptr, dir.filePath("tarnis.ini"));
  QFile whole(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/SE_SG_IF_V2.GTO"));
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  // Searches backwards from the middle for a line end and cuts just after it, so no line is split.
  // With 100 bytes and a newline at index 47, the first 48 bytes are kept.
  const QString half = file("half.gto", bytes.left(bytes.lastIndexOf('\n', bytes.size() / 2) + 1));
  ScriptedMessages messages;
  ASSERT_TRUE(window.openFile(half));
  ASSERT_EQ(messages.requests().size(), 1u) << messages.texts().join('\n').toStdString();
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Warning);
  EXPECT_TRUE(messages.texts()[0].contains(
      "half.gto: End of file encountered without a stop command (M02)"))
      << messages.texts()[0].toStdString();
  TfraQelVwr* frame = current(window);
  ASSERT_TRUE(frame && frame->Board());
  EXPECT_GT(frame->Board()->Step()->FLayers.GetItem(0)->FeatureCount(), 0);  // what could be read
}

// Products by number against the local server.
TEST_F(BoardOpenersTest, ProductsOpenByNumber) {
  ServerProcess server;
  ASSERT_TRUE(server.Started()) << server.Error().toStdString();
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.SetTimeoutMs(20000);
  access.Login("demo", kDemoPassword);
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  // Installs a pointer to a local object, so it has to be withdrawn before products goes out of
  // scope.
  setProductBackend(&products);
  {
    // The inner block destroys the window before the backend is withdrawn.
    MainWindow window(registry, nullptr, nullptr, dir.filePath("tarnis.ini"));
    ASSERT_TRUE(window.openArgument("100001"));  // as from the command line
    TfraQelVwr* frame = current(window);
    ASSERT_TRUE(frame && frame->Board());
    EXPECT_EQ(window.documentTabs()->tabText(0), "100001");
    EXPECT_EQ(frame->Board()->Step()->GetCopperLayerCount(), 4);
    EXPECT_EQ(frame->SideBar()->FilesList()->count(), 1);

    // Created after the successful open, so the single message counted below belongs to the
    // refused number.
    ScriptedMessages messages;
    EXPECT_FALSE(window.openProduct("999999"));
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], "There is no product with the number 999999");
    EXPECT_EQ(window.documentTabs()->count(), 1);
  }
  setProductBackend(nullptr);
}

}  // namespace
