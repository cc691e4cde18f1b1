// Masks mode against the local server over real HTTP: a new peel-off mask is added to the
// seeded product 100001 in place (its file read back by unzip), a change to a layer the product
// already has publishes a new product, and the board on screen keeps its rout widths. A product
// opened from the server becomes the product chooser's key product.

#include "paneleditor/QelPanelPages.h"

#include "backend/LoggedInServerTest.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelShapes.h"
#include "board/QelProdFile.h"
#include "opening/QelOpenFiles.h"
#include "geometry/QelLayers.h"
#include "panel/QelManipulations.h"
#include "paneleditor/QelMainForm.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/AppPaths.h"
#include "platform/ArchivePeers.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"
#include "paneleditor/QelLogin.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class MasksOnServer : public LoggedInServerTest {
protected:
  void SetUp() override {
    QLocale::setDefault(QLocale::c());
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    TFormMain::LoginFactory() = [](TdmAccessZIV& a) { return std::make_unique<TQelLogin>(a, dmBrowserZIV()); };
  }
  void TearDown() override {
    TFormMain::LoginFactory() = nullptr;
    LoggedInServerTest::TearDown();
  }
  // The masks-mode window on 100001 with a rectangle drawn on the chosen mask layer.
  std::unique_ptr<TFormMain> maskOn(int kind, int side) {
    auto form = std::make_unique<TFormMain>(access.get());
    form->resize(1200, 800);
    form->SetMasksMode(true);
    form->SetProdNrProperty(QStringLiteral("100001"));
    form->FormShow();
    EXPECT_NE(form->Board()->Step(), nullptr);
    PanelEditorPages& p = *form->Pages();
    p.RadioGroupMaskLayer->SetItemIndex(kind);
    p.RadioGroupMaskLayerSide->SetItemIndex(side);
    p.RadioGroupMaskMethod->SetItemIndex(1);  // rectangle
    EXPECT_TRUE(p.ButtonPlaceMask->isEnabled());
    p.ButtonPlaceMask->click();
    TQelViewer* v = form->VwrFrame()->Viewer();
    v->DrawStepItem(true);
    const TQelBox b = form->Board()->Step()->BoundBox();
    const TQelPoint c{(b.W + b.E) / 2, (b.S + b.N) / 2};
    p.ImageMouseDown(mbLeft, {ssLeft}, v->StepToScreenCoordinates({c.X - 5000000, c.Y - 2000000}));
    p.ImageMouseUp(mbLeft, {}, v->StepToScreenCoordinates({c.X + 5000000, c.Y + 2000000}));
    return form;
  }
  QByteArray productFile(const QString& nr) {
    std::unique_ptr<QBuffer> f = dmBrowserZIV().GetProductFile(dmBrowserZIV().GetProductId(nr));
    QByteArray bytes = f ? f->data() : QByteArray();
    RestoreZipSignature(bytes);
    return bytes;
  }
};

// The widths of the rout tools of a step's contour layer.
QList<int32_t> routWidths(TQelStepItem& step) {
  QList<int32_t> widths;
  if (TQelLayerItem* contour = step.Layers().GetFirstItemWithLayerID(256))
    for (qsizetype i = 0; i < contour->Shapes().Count(); ++i)
      if (auto* s = dynamic_cast<TQelShDrillTool*>(contour->Shapes().GetItem(i))) widths << s->Width();
  return widths;
}

// The panel page over the same server.
class EditorOnServer : public MasksOnServer {};

// The text above the product chooser's list.
QString chooserTitle(const TFormMain& form) {
  for (const QLabel* label : form.FrameChooser()->findChildren<QLabel*>())
    if (label->text().startsWith(QStringLiteral("  "))) return label->text();
  return {};
}

}  // namespace

TEST_F(EditorOnServer, AnOpenedProductBecomesTheChoosersKeyProduct) {
  ScriptedMessages msgs;
  TFormMain form(access.get());
  form.resize(1200, 800);
  form.FormShow();
  ASSERT_EQ(chooserTitle(form), QStringLiteral("  Product chooser")) << chooserTitle(form).toStdString();
  form.AddProductToPanel(&form, QStringLiteral("100001"), 0, 0);
  ASSERT_NE(form.Board()->Step(), nullptr);
  ASSERT_NE(form.Product(), nullptr);
  EXPECT_EQ(chooserTitle(form).toStdString(), "  Products to panel with 100001");
}

TEST_F(MasksOnServer, ANewPeelOffMaskUpdatesTheProductInPlace) {
  ScriptedMessages msgs;
  auto form = maskOn(0, 0);
  const TQelLayerItem* peel = form->Board()->Step()->Layers().GetFirstItemWithLayerID(772);
  ASSERT_NE(peel, nullptr);
  ASSERT_GT(peel->FeatureCount(), 0);
  EXPECT_FALSE(form->Pages()->MustPublish());
  msgs.add(mrYes);  // the window closes after publishing and asks as every close of a board does
  form->Pages()->PublishMasks();
  EXPECT_EQ(form->ProdNr(), QStringLiteral("100001"));  // the same number
  EXPECT_TRUE(msgs.texts().contains(QStringLiteral("100001 has been updated with the new assembly mask data")));

  const QByteArray bytes = productFile(QStringLiteral("100001"));
  const QString entry = QStringLiteral("100001") + TQelLayerID(772).FileSuffix(false);
  ZipArchive zip(bytes);
  EXPECT_TRUE(zip.Names().contains(entry));
  const QStringList info = QString::fromUtf8(zip.Read(QStringLiteral("PublishInfo.txt"))).split(QStringLiteral("\r\n"));
  ASSERT_GE(info.size(), 2);
  const QStringList added = info.mid(info.indexOf(QRegularExpression(QStringLiteral("^Masks added on .*"))));
  ASSERT_GE(added.size(), 2) << info.join('|').toStdString();
  EXPECT_TRUE(added[0].contains(QStringLiteral(" by ")));
  EXPECT_TRUE(added.contains(QString::number(peel->FeatureCount()) + QStringLiteral(" features added to ") +
                            TQelLayerID(772).LayerName()))
      << added.join('|').toStdString();
  if (usePeer(QStringLiteral("unzip"))) {
    const QString path = QDir(root.path()).filePath(QStringLiteral("100001.zip"));
    writeTestFile(path, bytes);
    const PeerResult r = runPeer(QStringLiteral("unzip"), {QStringLiteral("-l"), path});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.out.contains(entry.toUtf8())) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("PublishInfo.txt"));
  }
  TQelLogin login(*access, dmBrowserZIV());
  TQelStepItem step(nullptr);
  ASSERT_TRUE(login.PopulateProduct(step, QStringLiteral("100001")));
  EXPECT_TRUE(login.FProduct->PeelOffTop());
  // The mask as the factory reads it: its Gerber member read on its own holds the rectangle drawn
  // (10 x 4 mm about the board's centre, to the screen's pixels).
  ZipArchive single(QByteArray(), ZipArchive::Mode::ReadWrite);
  single.Add(entry, zip.Read(entry));
  QBuffer stream;
  stream.setData(single.Commit());
  stream.open(QIODevice::ReadWrite);
  std::unique_ptr<TQelBoard> mask;
  static_cast<void>(TQelOpenFile::OpenStream(mask, QStringLiteral("mask.zip"), stream, false, QString(),
                                             fpNonGraphic, QString(), 0));
  ASSERT_TRUE(mask && mask->Step());
  ASSERT_EQ(mask->Step()->Layers().Count(), 1);
  const TQelBox read = mask->Step()->Layers().GetItem(0)->CalculateBoundingBox(true);
  const TQelBox drawn = const_cast<TQelLayerItem*>(peel)->CalculateBoundingBox(true);
  ASSERT_NEAR(drawn.GetWidth(), 10000000, 500000);
  ASSERT_NEAR(drawn.GetHeight(), 4000000, 500000);
  EXPECT_NEAR(read.W, drawn.W, 2000);
  EXPECT_NEAR(read.S, drawn.S, 2000);
  EXPECT_NEAR(read.E, drawn.E, 2000);
  EXPECT_NEAR(read.N, drawn.N, 2000);
}

TEST_F(MasksOnServer, AChangedExistingLayerPublishesANewProductFromACopy) {
  ScriptedMessages msgs;
  auto f = maskOn(7, 0);  // solder top: the product has it
  PanelEditorPages& p = *f->Pages();
  EXPECT_TRUE(p.MaskExists());
  EXPECT_TRUE(p.MustPublish());
  const QStringList texts = msgs.texts();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString& t) {
    return t.startsWith(QStringLiteral("This product already contains data on the Solder mask top layer."));
  }));
  // The board on screen keeps its rout tools whatever the published copy gets.
  const QList<int32_t> widths = routWidths(*f->Board()->Step());
  ASSERT_EQ(widths, QList<int32_t>{2400000});
  // A description with a part after "||" offers the first part alone and keeps the rest.
  {
    TQelLogin login(*access, dmBrowserZIV());
    TQelStepItem step(nullptr);
    ASSERT_TRUE(login.PopulateProduct(step, QStringLiteral("100001")));
    login.FProduct->SetDescription(QStringLiteral("Controller||internal note"));
    ASSERT_EQ(dmBrowserZIV().UpdateProduct(login.FProduct->GetNVPs()), 1);
  }
  QString offered;
  p.AskPublishIdentity = [&offered](QString& name, QString&, QString& descr) {
    offered = descr;
    name = QStringLiteral("Controller with mask");
    descr = QStringLiteral("edited");
    return true;
  };
  msgs.add(mrYes);
  p.PublishMasks();
  EXPECT_NE(f->ProdNr(), QStringLiteral("100001"));
  EXPECT_FALSE(f->ProdNr().isEmpty());
  EXPECT_EQ(offered, QStringLiteral("Controller"));
  {
    TQelLogin login(*access, dmBrowserZIV());
    TQelStepItem step(nullptr);
    ASSERT_TRUE(login.PopulateProduct(step, f->ProdNr()));
    EXPECT_EQ(login.FProduct->Description(), QStringLiteral("edited||internal note"));
  }
  EXPECT_EQ(routWidths(*f->Board()->Step()), widths);
  // The published contour is cut with 0.1 mm rout tools.
  QByteArray bytes = productFile(f->ProdNr());
  QBuffer prod(&bytes);
  prod.open(QIODevice::ReadWrite);
  const std::unique_ptr<TQelBoard> published = CreateFromProdFile(prod);
  ASSERT_TRUE(published && published->Step());
  const TQelLayerItem* contour = published->Step()->Layers().GetFirstItemWithLayerID(256);
  ASSERT_NE(contour, nullptr);
  ZipArchive zip(bytes);
  QByteArray gerber;
  for (const QString& member : zip.Names())  // the layer is named after its member
    if (member.endsWith(QStringLiteral(".gbr")) && contour->Name().startsWith(member)) gerber = zip.Read(member);
  EXPECT_TRUE(gerber.contains("%ADD90C,0.1*%")) << gerber.left(300).toStdString();
  EXPECT_FALSE(gerber.contains("%ADD90C,2.4*%"));
}

