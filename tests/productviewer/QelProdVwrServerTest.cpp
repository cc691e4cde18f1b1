// The product viewer window against the local server over real HTTP, on the seeded demo
// products: 100001 a four-layer board, 100003 an assembly over it, 100060 a mechanical part with
// its 3-D model and no board, 100061 an off-the-shelf product with a picture, 610001 a connector.

#include "assembly/fraCompList.h"
#include "backend/LoggedInServerTest.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "paneleditor/fraOptimalPnl.h"
#include "paneleditor/fraPanelCalc.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "platform/ScriptedMessages.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"
#include "productviewer/QelProdVwr.h"
#include "productviewer/fraCompVwr.h"
#include "specs/fraProdSpec.h"
#include "specs/fraStackViewer.h"
#include "viewer/GLSceneCamera.h"
#include "viewer/QelViewer.h"
#include "viewer/fraGLScene.h"
#include "viewer/fraQelVwr.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <optional>

namespace {

// The session's product backend, counting the packages fetched.
class CountingBackend final : public ProductBackend {
public:
  explicit CountingBackend(ProductBackend& real) : fReal(real) {}
  MemTable GetProductSpecs(int32_t prodId) override { return fReal.GetProductSpecs(prodId); }
  QString GetPreviousSites(int32_t prodId) override { return fReal.GetPreviousSites(prodId); }
  int32_t UpdateProduct(const QString& nvps) override { return fReal.UpdateProduct(nvps); }
  int32_t GetProductId(const QString& prodNr) override { return fReal.GetProductId(prodNr); }
  MemTable GetMixData(int32_t mixNo) override { return fReal.GetMixData(mixNo); }
  std::unique_ptr<QBuffer> GetProduct(int32_t prodId) override {
    ++packages;
    return fReal.GetProduct(prodId);
  }
  std::unique_ptr<QBuffer> GetProductFile(int32_t prodId) override {
    return fReal.GetProductFile(prodId);
  }
  int packages = 0;

private:
  ProductBackend& fReal;
};

class ProdVwrOnServer : public LoggedInServerTest {
protected:
  void SetUp() override {
    LoggedInServerTest::SetUp();
    if (HasFatalFailure()) return;
    counting = std::make_unique<CountingBackend>(*products);
    setProductBackend(counting.get());
  }
  void TearDown() override {
    setUserFormatForTesting(std::nullopt);
    TfrmProdVwr::SetRunnerForTesting({});
    setProductBackend(nullptr);
    counting.reset();
    LoggedInServerTest::TearDown();
  }
  // The sheets shown, by caption.
  static QStringList sheets(const TfrmProdVwr& w) {
    QStringList shown;
    for (int i = 0; i < w.pag->count(); ++i)
      if (w.pag->isTabVisible(i)) shown << w.pag->tabText(i);
    return shown;
  }
  const TQelLayerItem* layer(const TfrmProdVwr& w, int32_t id) const {
    return w.Vwr()->Board()->Step()->FLayers.GetFirstItemWithLayerID(id);
  }
  // Publishes a product of the demo company; zip may be empty (no package on the server).
  static QString publish(const QString& nr, int type, QByteArray zip, const QString& extra = {}) {
    QBuffer stream(&zip);
    stream.open(QIODevice::ReadOnly);
    const int32_t id = dmBrowserZIV().PublishProduct(
        QStringLiteral("ProductTypeID=%1\r\nProductNumber=%2\r\nProductName=Published %2")
                .arg(type)
                .arg(nr) +
            extra,
        0, zip.isEmpty() ? nullptr : &stream, {});
    EXPECT_GT(id, 0);
    return nr;
  }

  std::unique_ptr<CountingBackend> counting;
};

TEST_F(ProdVwrOnServer, ABoardWithItsSheetsToolsStackupAndPanelOptimizer) {
  // The user writes a decimal comma, whatever the system's locale: every size below reads it.
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  TfrmProdVwr w;
  w.SetProdNr("100001");
  EXPECT_EQ(w.windowTitle(), "Tarnis Product Viewer - 100001");
  EXPECT_EQ(sheets(w), (QStringList{"Product view", "Stackup view", "Product specifications",
                                    "Panel optimizer"}));
  ASSERT_TRUE(w.Vwr()->Board());
  EXPECT_EQ(w.Vwr()->Board()->Step()->GetCopperLayerCount(), 4);
  EXPECT_EQ(w.spec->pnlBottom->isVisibleTo(&w), false);
  EXPECT_EQ(w.stack->Title(), "4001: Standard 1.6mm 1oz");
  EXPECT_EQ(w.stack->ProdNr(), "100001");
  EXPECT_EQ(w.stack->ProdName(), "Demo controller board");
  EXPECT_EQ(w.stack->Buildup(), TCompactBuild(QStringLiteral("1600=P 18 x 35 x 35 x 18 P")).fCBD);
  EXPECT_EQ(w.fraStlVwr, nullptr);
  EXPECT_FALSE(w.img->isVisibleTo(w.tabSpecs));

  // The tool tree: the report's headings as roots, each drill tool a child in mm.
  ASSERT_TRUE(w.eltTools->isVisibleTo(w.tabSpecs));
  ASSERT_GT(w.eltTools->topLevelItemCount(), 0);
  QTreeWidgetItem* header = w.eltTools->headerItem();
  EXPECT_EQ(QStringList({header->text(0), header->text(1), header->text(2)}),
            QStringList({"Diameter", "Quantity", ""}));
  int tools = 0;
  for (int r = 0; r < w.eltTools->topLevelItemCount(); ++r) {
    QTreeWidgetItem* root = w.eltTools->topLevelItem(r);
    EXPECT_TRUE(root->isExpanded());
    for (int c = 0; c < root->childCount(); ++c, ++tools) {
      bool number = false;
      root->child(c)->text(1).toInt(&number);
      EXPECT_TRUE(number) << root->child(c)->text(1).toStdString();
      EXPECT_TRUE(root->child(c)->text(0).contains(',')) << root->child(c)->text(0).toStdString();
      EXPECT_TRUE(root->child(c)->text(2).isEmpty() || root->child(c)->text(2) == "Unplated")
          << root->child(c)->text(2).toStdString();
    }
  }
  EXPECT_GT(tools, 0);

  // Beside the board: the optimizer with the board's size, the calculator following its rows.
  ASSERT_TRUE(w.fraOptimal && w.fraCalc);
  EXPECT_EQ(w.fraOptimal->lblBoard->text(), "62,4 x 42,4 mm");
  ASSERT_GT(w.fraOptimal->eltProto->topLevelItemCount(), 0);
  w.fraOptimal->pages->setCurrentIndex(0);
  w.fraOptimal->eltProto->setCurrentItem(w.fraOptimal->eltProto->topLevelItem(0));
  EXPECT_EQ(w.fraCalc->BrdsPerPnl(), w.fraOptimal->SelPanelRec().Qty());
  EXPECT_GT(w.fraCalc->BrdsPerPnl(), 0);
  // The area in square metres: the panel's sides in millimetres, their product over a million.
  const TQelPoint panel = w.fraOptimal->SelFrame().PanelSize;
  ASSERT_GT(panel.X, 50'000'000);
  ASSERT_GT(panel.Y, 50'000'000);
  EXPECT_FLOAT_EQ(w.fraCalc->PanelArea(), float((panel.X / 1e6) * (panel.Y / 1e6) / 1e6));
  EXPECT_GT(w.fraCalc->PanelArea(), 0.0025f);
  EXPECT_LT(w.fraCalc->PanelArea(), 1.f);
  EXPECT_EQ(w.fraCalc->Panels(), w.fraOptimal->SelPnlQty());
  EXPECT_FALSE(w.fraOptimal->eltProto->topLevelItem(0)->text(1).contains(
      "\n0,0%"));  // the board's area counts
  // No row chosen: the calculator prices no panel, no area and no boards.
  w.fraOptimal->eltProto->setCurrentItem(nullptr);
  EXPECT_EQ(w.fraCalc->BrdsPerPnl(), 0);
  EXPECT_EQ(w.fraCalc->PanelArea(), 0.f);
  EXPECT_EQ(w.fraCalc->Panels(), 0);

  w.FormShow();
  EXPECT_EQ(w.pag->currentIndex(), 0);
}

// The tool tree reads the step's drill tool report: a layer's line is a root, each tool under it
// its diameter in mm ("0.0#"), its count and "Unplated" only where its holes are not plated (a
// plated tool's cell stays blank); a line that is no tool starts a new root.
TEST(ProdVwrTools, TheReportBecomesATreeOfLayersAndTools) {
  QTreeWidget tree;
  TfrmProdVwr::FillTools(tree,
                         QStringLiteral("Drill 1-4\r\n300000,12,\r\n350000,3,NP\r\n"
                                        "1000000,4,\r\nRout\r\n2000000,1,NP\r\n125500,7,\r\n"));
  const QString sep = userFormat().DecimalSeparator;
  const auto num = [&](const char* s) { return QString::fromLatin1(s).replace(u'.', sep); };
  // clang-format off
  const struct { int root, row; const char* diameter; const char* quantity; const char* plating; } kRows[] = {
      {0, 0, "0.3",  "12", ""},
      {0, 1, "0.35", "3",  "Unplated"},
      {0, 2, "1.0",  "4",  ""},
      {1, 0, "2.0",  "1",  "Unplated"},
      {1, 1, "0.13", "7",  ""},
  };
  // clang-format on
  ASSERT_EQ(tree.topLevelItemCount(), 2);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), "Drill 1-4");
  EXPECT_EQ(tree.topLevelItem(1)->text(0), "Rout");
  EXPECT_EQ(tree.topLevelItem(0)->childCount(), 3);
  EXPECT_EQ(tree.topLevelItem(1)->childCount(), 2);
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.diameter);
    QTreeWidgetItem* root = tree.topLevelItem(r.root);
    EXPECT_TRUE(root->isExpanded());
    QTreeWidgetItem* tool = root->child(r.row);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->text(0), num(r.diameter));
    EXPECT_EQ(tool->text(1), r.quantity);
    EXPECT_EQ(tool->text(2), r.plating);
  }
}

TEST_F(ProdVwrOnServer, AnUnknownNumberShowsOnlyTheSpecification) {
  TfrmProdVwr w;
  w.SetProdNr("999999");
  EXPECT_EQ(sheets(w), QStringList{"Product specifications"});
  EXPECT_EQ(counting->packages, 0);
  ASSERT_TRUE(w.Product());
  EXPECT_EQ(w.Product()->ProdTypeID(), 0);
  EXPECT_FALSE(w.eltTools->isVisibleTo(w.tabSpecs));
  w.FormShow();
  EXPECT_EQ(w.pag->currentIndex(), 2);
}

TEST_F(ProdVwrOnServer, ConnectorsAndOffTheShelfProductsFetchNoPackageAndShowTheirPicture) {
  const QString connector = publish("100963", 35, {});  // no package on the server, no picture
  // clang-format off
  const struct { QString nr; bool picture; } cases[] = {
      {connector, false},
      {"100061",  true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nr.toStdString());
    counting->packages = 0;
    TfrmProdVwr w;
    w.SetProdNr(c.nr);
    EXPECT_EQ(counting->packages, 0);
    EXPECT_EQ(sheets(w), QStringList{"Product specifications"});
    EXPECT_EQ(w.img->isVisibleTo(w.tabSpecs), c.picture);
    EXPECT_EQ(w.Picture().size(), c.picture ? QSize(240, 160) : QSize(0, 0));
  }
}

TEST_F(ProdVwrOnServer, TheMechanicalPartShowsItsModelFirst) {
  TfrmProdVwr w;
  w.SetProdNr("100060");
  EXPECT_EQ(counting->packages, 1);
  EXPECT_EQ(sheets(w), QStringList{"Product specifications"});
  ASSERT_TRUE(w.fraStlVwr);
  EXPECT_TRUE(w.fraStlVwr->isVisibleTo(w.tabSpecs));
  float width = 0, height = 0, depth = 0;
  w.fraStlVwr->Extents(width, height, depth);
  EXPECT_FLOAT_EQ(width, 40);
  EXPECT_FLOAT_EQ(height, 30);
  EXPECT_FLOAT_EQ(depth, 20);
  EXPECT_NEAR(w.fraStlVwr->Volume(), (40 * 5 + 5 * 25) * 20, 1e-3);
  EXPECT_EQ(w.fraStlVwr->Color(), QColor(0x30, 0x70, 0xC0));  // the part's paint, $00C07030
  w.FormShow();
  EXPECT_EQ(w.pag->currentIndex(), 2);

  // The arrow keys reach the model from any control of the window; other keys do not.
  const QVector3D before = w.fraStlVwr->Camera().Target();
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  EXPECT_TRUE(QApplication::sendEvent(w.spec, &left));
  const QVector3D moved = w.fraStlVwr->Camera().Target();
  EXPECT_NE(moved, before);
  QKeyEvent letter(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier);
  QApplication::sendEvent(w.spec, &letter);
  EXPECT_EQ(w.fraStlVwr->Camera().Target(), moved);
}

TEST_F(ProdVwrOnServer, AProductWithoutDataOnTheServerClosesTheWindow) {
  const QString nr = publish("100960", 1, {});
  ScriptedMessages messages;
  int shown = 0;
  TfrmProdVwr::SetRunnerForTesting([&](TfrmProdVwr*) { return ++shown, 0; });
  TfrmProdVwr::ShowProduct(nr, false, vmProd);
  EXPECT_EQ(
      messages.texts(),
      QStringList{
          "Unable to display product 100960 because the product data was not found on the server"});
  EXPECT_EQ(shown, 0);
}

// The assembly view keeps outer copper, masks, marks and components; it takes away drills, inner
// copper, the via-protection, press-fit and countersink layers, and the symbol layers.
TEST(ProdVwrAssemblyView, LeavesOutDrillsInnerCopperAndTheManufacturingLayers) {
  const QList<int32_t> kept{128, 260, 367, 384, 768, 1280, 1281, 4096, 4098, 4117, 4240, 4241};
  const QList<int32_t> hidden{766, 512, 1282, 368, 375, 383, 4099, 4113, 4116};
  TQelBoard board(true);
  for (const int32_t id : kept + hidden) board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
  RemoveAssemblyHiddenLayers(*board.Step());
  QList<int32_t> left;
  for (qsizetype i = 0; i < board.Step()->FLayers.Count(); ++i) left << board.Step()->FLayers.GetItem(i)->LayerID();
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, kept);
}

TEST_F(ProdVwrOnServer, AssemblyModes) {
  // An assembly whose board has no component layers: 100001's package republished as one.
  std::unique_ptr<QBuffer> bare = dmBrowserZIV().GetProduct(1);
  const QString noComps = publish("100961", 18, bare->data(), "\r\nBasedOnProd=100001");
  const QString noBoard =
      publish("100962", 24, dmBrowserZIV().GetProduct(4)->data());  // a fixture without a board

  // clang-format off
  const struct { const char* name; QString nr; TVwrMode mode; QString error; } refused[] = {
      {"NoComponentLayers", noComps, vmAssy, "Component layers for PCBA product 100961 missing"},
      {"EvenForTheProduct", noComps, vmProd, "Component layers for PCBA product 100961 missing"},
      {"NoBoard",           noBoard, vmDual, "Board data for product 100962 missing"},
  };
  // clang-format on
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    std::vector<TfrmProdVwr*> shown;
    TfrmProdVwr::SetRunnerForTesting([&](TfrmProdVwr* w) { return shown.push_back(w), 0; });
    TfrmProdVwr::ShowProduct(c.nr, false, c.mode);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text, c.error);
    EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
    EXPECT_EQ(shown, std::vector<TfrmProdVwr*>{nullptr});
  }

  // 100003 in the assembly view: no drills, no inner copper; the component list beside the specifications.
  struct Seen {
    bool drills = false, inner = false, components = false, tools = false;
    int rows = 0;
    QString prodNr;
  };
  const auto open = [&](TVwrMode mode) {
    Seen seen;
    TfrmProdVwr::SetRunnerForTesting([&](TfrmProdVwr* w) {
      const TQelListLayer& layers = w->Vwr()->Board()->Step()->FLayers;
      for (qsizetype i = 0; i < layers.Count(); ++i) {
        seen.drills |= layers.GetItem(i)->FLayerID.IsDrill();
        seen.inner |= layers.GetItem(i)->FLayerID.IsCopperInner();
        seen.components |= layers.GetItem(i)->LayerID() == 4240;
      }
      seen.tools = w->eltTools->isVisibleTo(w->tabSpecs);
      if (w->cvwr) {
        seen.rows = w->cvwr->fList->Count();
        seen.prodNr = w->cvwr->fProdNr;
        EXPECT_TRUE(w->cvwr->fAllow);
        EXPECT_TRUE(w->cpnl->isVisibleTo(w->tabSpecs));
      }
      return 0;
    });
    TfrmProdVwr::ShowProduct("100003", false, mode);
    return seen;
  };
  const Seen assy = open(vmAssy);
  EXPECT_FALSE(assy.drills);
  EXPECT_FALSE(assy.inner);
  EXPECT_TRUE(assy.components);
  EXPECT_FALSE(assy.tools);
  EXPECT_GT(assy.rows, 0);
  EXPECT_EQ(assy.prodNr, "100003");
  const Seen dual = open(vmDual);
  EXPECT_TRUE(dual.drills);
  EXPECT_TRUE(dual.inner);
  EXPECT_EQ(dual.rows, assy.rows);
  const Seen prod = open(vmProd);
  EXPECT_TRUE(prod.drills);
  EXPECT_EQ(prod.rows, 0);
}

TEST_F(ProdVwrOnServer, TheSuperUserSeesAllFilesAndCopiesTheProductInfo) {
  TfrmProdVwr w;
  w.SetSuperUser(true);
  w.SetProdNr("100001");
  EXPECT_EQ(w.Vwr()->FileMode(), fmAll);
  EXPECT_EQ(w.spec->contextMenuPolicy(), Qt::CustomContextMenu);
  QApplication::clipboard()->clear();
  w.mnuCopyInfo->trigger();
  const QString info = QApplication::clipboard()->text();
  EXPECT_EQ(info, w.Product()->GetProductInfo(0));
  EXPECT_TRUE(info.contains("Demo controller board")) << info.toStdString();
  w.SetSuperUser(false);
  EXPECT_EQ(w.Vwr()->FileMode(), fmOther);
  EXPECT_NE(w.spec->contextMenuPolicy(), Qt::CustomContextMenu);
}

}  // namespace

namespace {

TEST_F(ProdVwrOnServer, TheMainWindowCommandOpensTheSelectedOrATypedNumber) {
  const DocumentRegistry::ModuleCommand command =
      ViewProductCommand(*access, [] { return QStringLiteral("100001"); });
  EXPECT_EQ(command.caption, QString::fromUtf8("&View product…"));
  QStringList proposed;
  std::optional<QString> typed;
  const TextHandler oldText = setTextHandler([&](const TextRequest& r) {
    proposed << r.value;
    return typed;
  });
  QStringList opened;
  bool super = false;
  TfrmProdVwr::SetRunnerForTesting([&](TfrmProdVwr* w) {
    opened << w->ProdNr();
    super = w->SuperUser();
    return 0;
  });
  command.run();  // cancelled: nothing opens
  typed = QStringLiteral(" 100060 ");
  command.run();
  typed = QStringLiteral("100001");
  command.run();
  setTextHandler(oldText);
  EXPECT_EQ(proposed, (QStringList{"100001", "100001", "100001"}));
  EXPECT_EQ(opened, (QStringList{"100060", "100001"}));
  EXPECT_EQ(super, access->GetAllow(10));
}

}  // namespace

namespace {

// Key preview: on the product sheet every key of the window goes to the viewer frame; on the
// specification sheet the controls keep theirs.
TEST_F(ProdVwrOnServer, TheProductSheetPreviewsTheWindowsKeys) {
  TfrmProdVwr w;
  w.SetProdNr("100001");
  w.FormShow();
  ASSERT_EQ(w.pag->currentIndex(), 0);
  QList<int> down, up;
  w.Vwr()->OnKeyDown = [&](uint16_t& key, TShiftState) { down << key; };
  w.Vwr()->OnKeyUp = [&](uint16_t& key, TShiftState) { up << key; };
  const auto press = [&](QEvent::Type type) {
    QKeyEvent e(type, Qt::Key_C, Qt::NoModifier, "c");
    return QApplication::sendEvent(w.spec->edtName, &e);
  };
  EXPECT_TRUE(press(QEvent::KeyPress));
  EXPECT_TRUE(press(QEvent::KeyRelease));
  w.pag->setCurrentIndex(2);
  press(QEvent::KeyPress);
  w.pag->setCurrentIndex(0);
  press(QEvent::KeyPress);
  EXPECT_EQ(down, (QList<int>{'C', 'C'}));
  EXPECT_EQ(up, QList<int>{'C'});
}

}  // namespace

namespace {

// "Estimate prices" on the seeded assembly: its parts as the estimator's lines, with the product's
// ID from the server; R3 has no UID, R4 is not placed.
TEST_F(ProdVwrOnServer, TheAssemblysPartsGoToTheEstimator) {
  QString input, qtys = "unset";
  int32_t id = 0;
  const auto old = TfraCompVwr::SetEstimatorOpenerForTesting(
      [&](const QString& s, int32_t prodId, QString&, const QString& q) {
        input = s, id = prodId, qtys = q;
      });
  TfrmProdVwr::SetRunnerForTesting([&](TfrmProdVwr* w) {
    int row = -1;
    for (int i = 0; i < w->cvwr->fList->Count(); ++i)
      if (w->cvwr->fList->Comp(i, 1) && w->cvwr->fList->Comp(i, 1)->ManufPN() == u"RC0603FR-074K7L")
        row = i;
    EXPECT_GE(row, 0);
    w->cvwr->btnPrice->click();
    QStringList lines = input.split("\r\n");
    lines.sort();
    EXPECT_EQ(lines,
              (QStringList{
                  QStringLiteral("NoUID-%1=Yageo RC0603FR-074K7L|1").arg(row, 4, 10, QChar('0')),
                  "uid-grm155-100n=Murata GRM155R71C104KA88D|2",
                  "uid-rc0603-10k=Yageo RC0603FR-0710KL|2", "uid-stm32f030=ST STM32F030F4P6|1"}));
    return 0;
  });
  TfrmProdVwr::ShowProduct("100003", false, vmDual);
  TfraCompVwr::SetEstimatorOpenerForTesting(old);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(qtys, QString());
}

}  // namespace
