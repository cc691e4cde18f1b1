// The specification frames inside the product viewer window, against the local server's seed:
// 100003 an assembly on board 100001, 100060 a mechanical part with its model "image.stl".
#include "productviewer/ProdVwrSpecLinks.h"

#include "backend/LoggedInServerTest.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "platform/ZipArchive.h"
#include "specs/fraProdSpec.h"
#include "specs/fraProdSpecAssy.h"
#include "specs/fraProdSpecMech.h"
#include "productviewer/QelProdVwr.h"
#include "viewer/fraGLScene.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include <memory>

namespace {

// The hooks cleared in TearDown are static members of the window and frame classes, so they
// outlive a single test. A runner left in place would still refer to the locals it captured by
// reference.
class ProdVwrSpecLinks : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    InstallProdVwrSpecLinks();
  }
  void TearDown() override {
    TfrmProdVwr::SetRunnerForTesting({});
    TfrmProdVwr::SetMechFrameHook({});
    TfraProdSpecAssy::SetShowProduct({});
    LoggedInServerTest::TearDown();
  }
};

}  // namespace

TEST_F(ProdVwrSpecLinks, TheMechanicalFramesHelpShowsExactlyWithTheModel) {
  TfrmProdVwr withModel;
  withModel.SetProdNr("100060");
  ASSERT_TRUE(withModel.fraStlVwr);
  EXPECT_TRUE(withModel.spec->TabShown(stMech));
  // The window is never shown, so isVisible() would be false whatever the frame did; isVisibleTo()
  // tells whether the panel would show along with its frame.
  EXPECT_TRUE(withModel.spec->FrameMech()->pnlVwrHelp->isVisibleTo(withModel.spec->FrameMech()));

  // The same kind without a model: no help.
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  // files.txt names only a drawing, so the package carries no model for the window to load.
  zip.Add("files.txt", "drawing.pdf\r\n");
  zip.Add("drawing.pdf", "%PDF-1.4\n%%EOF\n");
  QByteArray bytes = zip.Commit();
  // QBuffer works on bytes without copying it, so the array has to outlive the stream.
  QBuffer stream(&bytes);
  stream.open(QIODevice::ReadOnly);
  ASSERT_GT(
      dmBrowserZIV().PublishProduct(
          "ProductTypeID=25\r\nProductNumber=M61001\r\nProductName=Plain bracket", 0, &stream, {}),
      0);
  TfrmProdVwr without;
  without.SetProdNr("M61001");
  EXPECT_FALSE(without.fraStlVwr && without.fraStlVwr->isVisibleTo(without.tabSpecs));
  EXPECT_FALSE(without.spec->FrameMech()->pnlVwrHelp->isVisibleTo(without.spec->FrameMech()));
}

TEST_F(ProdVwrSpecLinks, AssemblyLinksOpenTheViewerOnTheLinkedProduct) {
  TfrmProdVwr assembly;
  assembly.SetProdNr("100003");
  TfraProdSpecAssy* frame = assembly.spec->FrameAssy();
  ASSERT_TRUE(assembly.spec->TabShown(stAssy));
  EXPECT_EQ(frame->edtPcb->text(), "100001");
  QStringList opened;
  TfrmProdVwr::SetRunnerForTesting([&](TfrmProdVwr* shown) {
    // The runner is also called with null when a product is refused.
    if (shown)
      opened << shown->ProdNr() + (shown->SuperUser() ? "/super" : "") + "/" +
                    QString::number(shown->VMode());
    return 0;
  });
  frame->lblPcbAnchorClick("PCB");
  frame->lblPcbAnchorClick("ST");  // no stencil linked: nothing opens
  // One entry covers both clicks: product 100001, no "/super", view mode 0, and nothing added by
  // "ST".
  EXPECT_EQ(opened, QStringList{"100001/0"});
}
