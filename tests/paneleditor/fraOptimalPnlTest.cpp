// The panel optimizer offscreen: the board array search with and without rotation, the
// overproduction columns, the frame grids and their numbers, the sheet set and the raw-material
// rows.

#include "paneleditor/fraOptimalPnl.h"

#include "WindowFit.h"
#include "board/QelData.h"
#include "geometry/QelBasePolygon.h"
#include "panel/PanelTestKit.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int32_t kMm = 1000000;

TQelFrame frameOf(const QString& descr, int w, int h, int margin, double route = 2.0, int layers = 2) {
  TQelFrame f;
  f.Descr = descr;
  f.PanelSize = TQelPoint(w * kMm, h * kMm);
  f.PanelFrame = TQelBox(margin * kMm, margin * kMm, margin * kMm, margin * kMm);
  f.RouteDiam = int32_t(route * kMm);
  f.Layers = layers;
  return f;
}

TQelFrameSet framesOf(std::initializer_list<TQelFrame> frames) {
  TQelFrameSet set;
  for (const TQelFrame& f : frames) set.FItems.push_back(f);
  return set;
}

// A w x h mm board with its profile, as a published product has it.
std::unique_ptr<TQelBoard> boardOf(double w, double h) {
  auto doc = std::make_unique<TQelBoard>(true);
  const TQelBox box(0, 0, int32_t(w * kMm), int32_t(h * kMm));
  doc->Step()->FProfile.AddBoundBox(box, TQelPanelCorners());
  doc->Step()->SetBoundBox(box);
  return doc;
}

struct Optimizer : testing::Test {
  QTemporaryDir dir;
  QString ini() const { return dir.filePath("tarnis.ini"); }
};

}  // namespace

TEST(TfraOptimalPnlArrays, MaxBoardsInPanel) {
  const TQelPoint panel(250 * kMm, 200 * kMm), board(100 * kMm, 80 * kMm);
  // Without rotation: 2 x 2 unturned boards, one zone, columns first.
  const TPanelRec plain = TfraOptimalPnl::MaxBoardsInPanel(panel, board, 2 * kMm, false);
  EXPECT_EQ(plain.Qty(), 4);
  EXPECT_EQ(plain.Zones(), 1);
  EXPECT_EQ(plain.Cols1, 2);
  EXPECT_EQ(plain.Rows1, 2);
  EXPECT_TRUE(plain.ColsFirst);
  EXPECT_FALSE(plain.RotateBrd);
  // With rotation: zone 1 empty, three turned boards in zone 2, two unturned above them; the
  // later candidates with 5 boards in two zones do not replace it.
  const TPanelRec turned = TfraOptimalPnl::MaxBoardsInPanel(panel, board, 2 * kMm, true);
  EXPECT_EQ(turned.Qty(), 5);
  EXPECT_EQ(turned.Cols1 * turned.Rows1, 0);
  EXPECT_EQ(turned.Cols2, 3);
  EXPECT_EQ(turned.Rows2, 1);
  EXPECT_EQ(turned.Cols3, 2);
  EXPECT_EQ(turned.Rows3, 1);
  EXPECT_TRUE(turned.ColsFirst);
  EXPECT_FALSE(turned.RotateBrd);
  // A board that fits only turned: the second pass, with or without rotation allowed.
  const TPanelRec tall = TfraOptimalPnl::MaxBoardsInPanel(TQelPoint(100 * kMm, 300 * kMm), TQelPoint(200 * kMm, 50 * kMm), 0, false);
  EXPECT_EQ(tall.Qty(), 2);  // 50 x 200 twice across
  EXPECT_TRUE(tall.RotateBrd);
  EXPECT_EQ(TfraOptimalPnl::MaxBoardsInPanel(panel, TQelPoint(), 0, true).Qty(), 0);  // no board
  // Equal counts: 2 x 2 boards of 100 x 50 in 200 x 100 mm, or one column and two turned boards
  // beside it; the array with fewer zones, found first, stays.
  const TPanelRec tie = TfraOptimalPnl::MaxBoardsInPanel(TQelPoint(200 * kMm, 100 * kMm), TQelPoint(100 * kMm, 50 * kMm), 0, true);
  EXPECT_EQ(tie.Qty(), 4);
  EXPECT_EQ(tie.Zones(), 1);
  EXPECT_EQ(tie.Cols1, 2);
  EXPECT_EQ(tie.Rows1, 2);
  EXPECT_FALSE(tie.RotateBrd);
}

TEST_F(Optimizer, OverproductionColumnsFollowTheirCaptions) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("A", 300, 200, 10)}), ini());
  opt.Initialize();
  // clang-format off
  const struct { int32_t qty; const char* c2; const char* c3; const char* c4; int32_t extra3; } cases[] = {
      {250, "1% (2)", "2% (5)", "3% (8)", 5},   // 2.5 and 7.5 round to the even neighbour
      {50,  "2% (1)", "4% (2)", "6% (3)", 2},   // below 100 the extra boards are c and the per cent follows
      {0,   "1%",     "2%",     "3%",     0},
  };
  // clang-format on
  for (const auto& c : cases) {
    opt.SetProdQty(c.qty);
    EXPECT_EQ(opt.eltProto->headerItem()->text(2), c.c2) << c.qty;
    EXPECT_EQ(opt.eltProto->headerItem()->text(3), c.c3) << c.qty;
    EXPECT_EQ(opt.eltProto->headerItem()->text(4), c.c4) << c.qty;
    EXPECT_EQ(opt.ColumnExtra(3), c.extra3) << c.qty;
  }
}

TEST_F(Optimizer, FrameGridsCountPanelsUsageAndArea) {
  // Two frames: 300 x 200 mm (client 280 x 180: 6 boards of 80 x 50 at 2 mm) and 500 x 400 mm.
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("Small", 300, 200, 10), frameOf("Large", 500, 400, 10)}), ini());
  opt.Initialize();
  const auto board = boardOf(80, 50);
  opt.SetBoard(board.get());
  opt.SetProdNr("100001");
  opt.SetProdQty(250);
  opt.Optimize();
  ASSERT_EQ(opt.PanelArray().size(), 2u);
  const int32_t perSmall = opt.PanelArray()[0].Qty();
  EXPECT_EQ(perSmall, TfraOptimalPnl::MaxBoardsInPanel(TQelPoint(280 * kMm, 180 * kMm), TQelPoint(80 * kMm, 50 * kMm), 2 * kMm, false).Qty());
  ASSERT_GT(perSmall, 0);
  // The four quantity columns cover 250, 252, 255 and 258 boards: not one quantity four times.
  for (int col = 1; col <= 4; ++col) {
    const int32_t s = 250 + opt.ColumnExtra(col);
    EXPECT_EQ(opt.ProtoPanels(0, col), (s + perSmall - 1) / perSmall) << col;
    EXPECT_NEAR(opt.ProtoPct(0, col), 0.4 * s / (6.0 * opt.ProtoPanels(0, col)) * 100, 0.01) << col;
  }
  EXPECT_NE(opt.ProtoPanels(0, 1), opt.ProtoPanels(0, 4));
  EXPECT_TRUE(opt.eltProto->topLevelItem(0)->text(1).startsWith(QString::number(opt.ProtoPanels(0, 1)) + " panels\n"));

  QTreeWidgetItem* small = opt.eltVol->topLevelItem(0);
  const int32_t n = (250 + perSmall - 1) / perSmall;
  EXPECT_EQ(small->text(1), QString::number(n));
  EXPECT_EQ(small->text(2), QString::number(n * perSmall));
  EXPECT_EQ(small->text(3), QString::number(perSmall));
  EXPECT_TRUE(small->text(5).endsWith(" m²"));  // n x 6 dm² is at least 100 dm²
  // The best usage of the page is marked.
  const bool marked = opt.Highlighted(opt.eltVol->topLevelItem(0), 4) || opt.Highlighted(opt.eltVol->topLevelItem(1), 4);
  EXPECT_TRUE(marked);

  opt.pages->setCurrentIndex(1);
  opt.eltVol->setCurrentItem(small);
  EXPECT_EQ(opt.SelPnlQty(), n);
  EXPECT_EQ(opt.SelBrdQty(), n * perSmall);
  EXPECT_EQ(opt.SelPanelRec(), opt.PanelArray()[0]);
  EXPECT_EQ(opt.SelFrame().Descr, "Small");
}

TEST_F(Optimizer, SheetSetAndRawMaterialRows) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("A", 300, 200, 10)}), ini());
  ASSERT_TRUE(opt.SetSheetSet("Width=1000,1220,0,900\r\nHeight=1200,1000,500\r\n"));
  ASSERT_EQ(opt.eltRaw->topLevelItemCount(), 2);  // the zero pair skipped, 900 has no height
  EXPECT_EQ(opt.eltRaw->topLevelItem(0)->text(0), "1000 x 1200\n(39\" x 47\")");
  EXPECT_EQ(opt.SheetRows()[1].Sheet, TQelPoint(1220 * kMm, 1000 * kMm));

  const auto board = boardOf(100, 80);
  opt.SetBoard(board.get());
  opt.SetProdQty(100);
  opt.OptimizeSheets();
  // 150 mm less twice the 5 mm minimum frame: 2 x 2 boards at 1.6 mm make the array.
  EXPECT_EQ(opt.spinCols->value(), 2);
  EXPECT_EQ(opt.spinRows->value(), 2);
  const auto& row = opt.SheetRows()[0];
  ASSERT_TRUE(row.Computed);
  EXPECT_EQ(row.Total, row.PerSheet * row.Sheets);
  EXPECT_GE(row.Total * 4, 100);  // the panels cover the quantity
  EXPECT_GE(row.FrameX, 5);
  EXPECT_LE(row.FrameX, 10);
  // The sheet can take no more panels of that array than its area allows.
  const double panelArea = (201.6 + 2 * row.FrameX) * (161.6 + 2 * row.FrameY);
  EXPECT_LE(row.PerSheet * panelArea, 1000.0 * 1200.0);
}

TEST_F(Optimizer, NoSheetSetRecordIsTold) {
  TfraOptimalPnl opt(nullptr, framesOf({}), ini());
  ScriptedMessages messages;
  opt.LoadSheetSet();  // no server in this test: no template record
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(messages.texts()[0], "Failed to download raw material sheet set");
}

TEST_F(Optimizer, SettingsPersist) {
  {
    TfraOptimalPnl opt(nullptr, framesOf({}), ini());
    EXPECT_EQ(opt.pages->currentIndex(), 1);
    EXPECT_EQ(opt.spinMin->value(), 5);
    EXPECT_EQ(opt.spinMax->value(), 10);
    EXPECT_EQ(opt.edtMinSize->value(), 150);
    EXPECT_DOUBLE_EQ(opt.edtSpacing->value(), 1.6);
    opt.pages->setCurrentIndex(2);
    opt.chkRotate->setChecked(true);
  }
  const TIniFile file(ini());
  EXPECT_EQ(file.ReadInteger("Optimizer", "Mode", -1), 2);
  TfraOptimalPnl again(nullptr, framesOf({}), ini());
  EXPECT_EQ(again.pages->currentIndex(), 2);  // opens on the raw-material page
  EXPECT_TRUE(again.chkRotate->isChecked());
}

TEST_F(Optimizer, ShowPanelLaysOutEveryZoneCentred) {
  // The 100 x 80 board in a 250 x 200 client at 2 mm: zone 1 empty, three turned boards in
  // zone 2, two unturned above them.
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("Frame", 270, 220, 10)}), ini());
  opt.Initialize();
  opt.chkRotate->setChecked(true);
  auto doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(makeBoard(QStringLiteral("B"), 100, 80, 2.0));
  opt.SetBoard(doc.get());
  opt.SetProdQty(10);
  opt.Optimize();
  ASSERT_EQ(opt.PanelArray()[0].Qty(), 5);
  opt.pages->setCurrentIndex(1);
  opt.eltVol->setCurrentItem(opt.eltVol->topLevelItem(0));
  opt.ShowPanel(*doc);
  auto* panel = dynamic_cast<TQelStepContainer*>(doc->Step());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->BoundBox(), TQelBox(0, 0, 270 * kMm, 220 * kMm));
  ASSERT_EQ(panel->FInstances.Count(), 5);
  int turned = 0;
  std::vector<TQelBox> boxes;
  for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) {
    const TQelInstanceItem* inst = panel->FInstances.GetItem(i);
    turned += inst->Rotation() == 90;
    const TQelBox a = inst->BoundBox();
    EXPECT_TRUE(a.W >= 10 * kMm && a.S >= 10 * kMm && a.E <= 260 * kMm && a.N <= 210 * kMm) << i;
    for (const TQelBox& o : boxes) EXPECT_FALSE(a.W < o.E && o.W < a.E && a.S < o.N && o.S < a.N) << i;
    boxes.push_back(a);
  }
  EXPECT_EQ(turned, 3);
  // Centred: the margins left and right of the boards are equal, and so are those below and above.
  const TQelBox all = panel->FInstances.BoundBox();
  EXPECT_NEAR(all.W - 10 * kMm, 260 * kMm - all.E, 1);
  EXPECT_NEAR(all.S - 10 * kMm, 210 * kMm - all.N, 1);
}

TEST_F(Optimizer, ShowSheetDrawsThePanelsOfTheSheet) {
  TfraOptimalPnl opt(nullptr, framesOf({}), ini());
  ASSERT_TRUE(opt.SetSheetSet("Width=1000\r\nHeight=1200"));
  auto doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(makeBoard(QStringLiteral("B"), 100, 80, 2.0));
  opt.SetBoard(doc.get());
  opt.SetProdQty(100);
  opt.OptimizeSheets();
  QImage empty(5, 5, QImage::Format_RGB32);
  opt.ShowSheet(doc.get(), &empty);  // no focused row: only cleared
  EXPECT_EQ(empty.pixelColor(2, 2), QColor(Qt::white));
  opt.pages->setCurrentIndex(2);
  opt.eltRaw->setCurrentItem(opt.eltRaw->topLevelItem(0));
  QImage img;
  opt.ShowSheet(doc.get(), &img);
  EXPECT_EQ(img.size(), QSize(1020, 1220));
  EXPECT_EQ(img.pixelColor(10, 600), QColor(Qt::red));  // the sheet's outline
  const auto& row = opt.SheetRows()[0];
  EXPECT_EQ(img.pixelColor(10 + row.FrameX + 5, 10 + row.FrameY + 5), QColor(Qt::lightGray));  // a board
  auto* panel = dynamic_cast<TQelStepContainer*>(doc->Step());
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->FInstances.Count(), opt.spinCols->value() * opt.spinRows->value());
}

TEST_F(Optimizer, RawMaterialFrameIsAskedForAmongFramesOfTheBoardsLayers) {
  TQelFrame first = frameOf("A", 300, 200, 10);
  first.Prefix = QStringLiteral("QX");
  first.OuterFill = true;
  first.BackoffO = 700000;
  first.Add(TQelFrameObject());
  TfraOptimalPnl opt(nullptr, framesOf({first, frameOf("B", 400, 300, 10), frameOf("C", 500, 400, 10)}), ini());
  auto doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(makeBoard(QStringLiteral("B"), 100, 80, 2.0));  // two copper layers
  ASSERT_TRUE(opt.SetSheetSet("Width=1000\r\nHeight=1200"));
  opt.SetBoard(doc.get());
  opt.SetProdQty(100);
  opt.OptimizeSheets();
  opt.pages->setCurrentIndex(2);
  opt.eltRaw->setCurrentItem(opt.eltRaw->topLevelItem(0));
  opt.SetFrameIdx(-1);
  {
    ScriptedMessages messages{mrFirstCommand + 1};  // the second candidate
    TQelFrame f = opt.SelFrame();
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].caption, "Select frame");
    EXPECT_EQ(messages.requests()[0].text,
              "Select a frame definition for the panel.\n\nThe published panel will include frame "
              "objects from the "
              "selected frame but the panel size will be as specified by the panel optimizer");
    EXPECT_EQ(messages.requests()[0].buttons, (QStringList{"A", "B", "C", "Empty frame"}));
    EXPECT_EQ(f.Descr, "1000 x 1200, (39\" x 47\")");
    EXPECT_EQ(f.PanelFrame.W, opt.SheetRows()[0].FrameX * kMm);
    EXPECT_EQ(f.RouteDiam, 1600000);
    opt.SelFrame();  // chosen once: no second question
    EXPECT_EQ(messages.requests().size(), 1u);
  }
  opt.SetFrameIdx(-1);
  ScriptedMessages dismissed{mrCancel};
  // Dismissed: the first definition without its frame objects.
  const TQelFrame none = opt.SelFrame();
  EXPECT_EQ(none.GetCount(), 0);
  EXPECT_EQ(none.Prefix, QStringLiteral("QX"));
  EXPECT_TRUE(none.OuterFill);
  EXPECT_EQ(none.BackoffO, 700000);
  EXPECT_EQ(none.Layers, 2);
  EXPECT_EQ(none.PanelFrame.W, opt.SheetRows()[0].FrameX * kMm);  // the row's margins all the same
}

TEST_F(Optimizer, WithoutABoardTheProductsSizeCounts) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("Frame", 270, 220, 10)}), ini());
  opt.Initialize();
  TtrnProduct prod;
  prod.SetSizeX(100);
  prod.SetSizeY(80);
  opt.SetProd(&prod);
  opt.SetProdQty(40);
  opt.Optimize();
  EXPECT_EQ(opt.PanelArray()[0].Qty(), 4);  // 2 x 2 of 100 x 80 mm in 250 x 200 at 2 mm
  EXPECT_EQ(opt.eltVol->topLevelItem(0)->text(1), "10");
  EXPECT_EQ(opt.eltVol->topLevelItem(0)->text(4), "53.9%");  // 4 x 0.8 dm² of 5.94 dm²
  ASSERT_FALSE(opt.actions().isEmpty());
  EXPECT_EQ(opt.actions()[0]->text(), "&Recalculate");
}

// After the manager closes, the optimizer computes with the stored set, loaded again, not with
// the set it showed in the manager.
TEST_F(Optimizer, ConfigureOpensTheFrameManagerAndRecomputes) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("A", 300, 200, 10), frameOf("B", 400, 300, 10)}), ini());
  int loads = 0;
  opt.LoadStoredFrameSet = [&loads] {
    ++loads;
    return framesOf({frameOf("Stored", 350, 250, 10)});
  };
  opt.Initialize();
  ASSERT_EQ(opt.eltVol->topLevelItemCount(), 2);
  QAction* configure = nullptr;
  for (QAction* a : opt.actions())
    if (a->text() == "&Configure...") configure = a;
  ASSERT_TRUE(configure);
  QString title;
  QTimer::singleShot(0, [&] {
    if (QWidget* dlg = QApplication::activeModalWidget()) {
      title = dlg->windowTitle();
      dlg->close();
    }
  });
  configure->trigger();
  EXPECT_EQ(title, "Panel setup");
  EXPECT_EQ(loads, 1);
  ASSERT_EQ(opt.eltVol->topLevelItemCount(), 1);
  EXPECT_EQ(opt.PanelArray().size(), 1u);
  EXPECT_EQ(opt.eltVol->topLevelItem(0)->text(0), "Stored");
}

// The optimizer on a 1280 x 800 screen: all of it fits, every control in reach.
TEST_F(Optimizer, FitsA1280x800Screen) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("A", 300, 200, 10)}), ini());
  const QStringList cut = unreachableOnSmallScreen(opt);
  EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
}

// A 100 x 100 mm board, 3 ordered: "Exact" (224 x 224 mm, 2 x 2 boards) needs one panel of
// 5.0 dm² and 4 boards; "Big" (430 x 224 mm, 4 x 2) one of 9.6 dm² and 8 boards. Big uses its
// panel better (8 dm² of 9.632), Exact has the smaller area: each is marked for its own column.
TEST_F(Optimizer, ProductionRowsTellOverproductionAndMarkTheirBest) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("Exact", 224, 224, 10), frameOf("Big", 430, 224, 10)}), ini());
  opt.Initialize();
  const auto board = boardOf(100, 100);
  opt.SetBoard(board.get());
  opt.SetProdQty(3);
  opt.Optimize();
  // clang-format off
  const struct { const char* pnls; const char* brds; const char* bp; const char* usage; const char* area;
                 const char* ovp; bool usageMarked, areaMarked; } rows[] = {
      {"1", "4", "4", "79.7%", "5.0 dm²", "33.3%", false, true},
      {"1", "8", "8", "83.1%", "9.6 dm²", "167%",  true,  false},  // 166.7 % written whole
  };
  // clang-format on
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const QTreeWidgetItem* item = opt.eltVol->topLevelItem(r);
    EXPECT_EQ(item->text(1), QString::fromUtf8(rows[r].pnls));
    EXPECT_EQ(item->text(2), QString::fromUtf8(rows[r].brds));
    EXPECT_EQ(item->text(3), QString::fromUtf8(rows[r].bp));
    EXPECT_EQ(item->text(4), QString::fromUtf8(rows[r].usage));
    EXPECT_EQ(item->text(5), QString::fromUtf8(rows[r].area));
    EXPECT_EQ(item->text(6), QString::fromUtf8(rows[r].ovp));
    EXPECT_EQ(opt.Highlighted(item, 4), rows[r].usageMarked);
    EXPECT_EQ(opt.Highlighted(item, 5), rows[r].areaMarked);
  }
  // "Small series": the smallest area (Exact's single panel) is marked, Big's first cell, with
  // less usage and more area, is not.
  EXPECT_TRUE(opt.eltProto->topLevelItem(0)->text(1).startsWith("1 panels\n59.8%\n5.0 dm²"))
      << opt.eltProto->topLevelItem(0)->text(1).toStdString();
  EXPECT_TRUE(opt.Highlighted(opt.eltProto->topLevelItem(0), 1));
  EXPECT_FALSE(opt.Highlighted(opt.eltProto->topLevelItem(1), 1));

  // Nothing ordered: the cells computed before are emptied and unmarked, none shows panels.
  opt.SetProdQty(0);
  opt.Optimize();
  for (QTreeWidget* g : {opt.eltProto, opt.eltVol})
    for (int r = 0; r < 2; ++r)
      for (int c = 1; c < g->columnCount(); ++c) {
        EXPECT_EQ(g->topLevelItem(r)->text(c), "") << r << "," << c;
        EXPECT_FALSE(opt.Highlighted(g->topLevelItem(r), c)) << r << "," << c;
      }
  EXPECT_EQ(opt.ProtoPanels(0, 1), 0);
}

// A board named "FCurrBin" is a bin already filled: its tag, not the order, is the quantity both
// frame grids cover, and though its step is a panel it is laid out on a panel and on a sheet.
TEST_F(Optimizer, AFilledBinCoversItsTagAndIsLaidOutThoughAPanel) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("Frame", 270, 220, 10)}), ini());
  opt.Initialize();
  ASSERT_TRUE(opt.SetSheetSet("Width=1000\r\nHeight=1200"));
  // Two 50 x 80 mm boards side by side: a 100 x 80 mm bin, 2 x 2 of them in the 250 x 200 client.
  std::unique_ptr<TQelBoard> bin =
      makePanel(makeBoard(QStringLiteral("B"), 50, 80, 2.0), 2, 1, TQelBox(), TQelPoint());
  ASSERT_TRUE(dynamic_cast<TQelStepContainer*>(bin->Step()));
  ASSERT_EQ(bin->Step()->BoundBox().GetWidth(), 100 * kMm);
  bin->SetName(QStringLiteral("FCurrBin"));
  bin->SetTag(7);
  opt.SetBoard(bin.get());
  opt.SetProdQty(100);
  opt.Optimize();
  ASSERT_EQ(opt.PanelArray()[0].Qty(), 4);
  EXPECT_EQ(opt.eltVol->topLevelItem(0)->text(1), "2");  // 7 boards, not the 100 ordered
  EXPECT_EQ(opt.eltVol->topLevelItem(0)->text(2), "8");
  for (int c = 1; c <= 4; ++c) EXPECT_EQ(opt.ProtoPanels(0, c), 2) << c;

  opt.pages->setCurrentIndex(1);
  opt.eltVol->setCurrentItem(opt.eltVol->topLevelItem(0));
  TQelStepItem* const binStep = bin->Step();
  opt.ShowPanel(*bin);
  auto* panel = dynamic_cast<TQelStepContainer*>(bin->Step());
  ASSERT_TRUE(panel);
  ASSERT_NE(panel, binStep);
  EXPECT_EQ(panel->FEmbeddeds.First(), binStep);
  EXPECT_EQ(panel->FInstances.Count(), 4);

  // On a sheet: the bin again embedded, cols x rows times.
  std::unique_ptr<TQelBoard> sheetBin =
      makePanel(makeBoard(QStringLiteral("S"), 50, 80, 2.0), 2, 1, TQelBox(), TQelPoint());
  sheetBin->SetName(QStringLiteral("FCurrBin"));
  opt.SetBoard(sheetBin.get());
  opt.OptimizeSheets();
  opt.pages->setCurrentIndex(2);
  opt.eltRaw->setCurrentItem(opt.eltRaw->topLevelItem(0));
  TQelStepItem* const sheetStep = sheetBin->Step();
  opt.ShowSheet(sheetBin.get(), nullptr);
  auto* onSheet = dynamic_cast<TQelStepContainer*>(sheetBin->Step());
  ASSERT_TRUE(onSheet);
  EXPECT_EQ(onSheet->FEmbeddeds.First(), sheetStep);
  EXPECT_EQ(onSheet->FInstances.Count(), opt.spinCols->value() * opt.spinRows->value());

  // Any other board whose step is a panel is left alone.
  std::unique_ptr<TQelBoard> other =
      makePanel(makeBoard(QStringLiteral("O"), 50, 80, 2.0), 2, 1, TQelBox(), TQelPoint());
  TQelStepItem* const otherStep = other->Step();
  opt.ShowSheet(other.get(), nullptr);
  opt.pages->setCurrentIndex(1);
  opt.ShowPanel(*other);
  EXPECT_EQ(other->Step(), otherStep);
}

// The first column of every grid is drawn as a row header: raised (light above and left, dark
// below and right) and in the header's colour, not the cells'.
TEST_F(Optimizer, FirstColumnIsDrawnAsARowHeader) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("A", 300, 200, 10)}), ini());
  opt.Initialize();
  ASSERT_TRUE(opt.SetSheetSet("Width=1000\r\nHeight=1200"));
  QPalette pal;
  pal.setColor(QPalette::Button, QColor(10, 200, 30));
  pal.setColor(QPalette::Light, QColor(250, 250, 0));
  pal.setColor(QPalette::Dark, QColor(0, 0, 90));
  pal.setColor(QPalette::Base, Qt::white);
  for (QTreeWidget* g : {opt.eltProto, opt.eltVol, opt.eltRaw}) {
    SCOPED_TRACE(g->headerItem()->text(0).toStdString());
    g->topLevelItem(0)->setText(0, "");  // a plain cell to read the colours from
    QImage shot(200, 40, QImage::Format_RGB32);
    shot.fill(Qt::white);
    QStyleOptionViewItem option;
    option.rect = shot.rect();
    option.palette = pal;
    option.state = QStyle::State_Enabled | QStyle::State_Selected;
    ASSERT_NE(g->itemDelegateForColumn(0), nullptr);
    {
      QPainter p(&shot);
      g->itemDelegateForColumn(0)->paint(&p, option, g->model()->index(0, 0));
    }
    EXPECT_EQ(shot.pixelColor(100, 20), QColor(10, 200, 30));
    EXPECT_EQ(shot.pixelColor(0, 20), QColor(250, 250, 0));
    EXPECT_EQ(shot.pixelColor(199, 20), QColor(0, 0, 90));
    EXPECT_EQ(g->itemDelegateForColumn(1), nullptr);  // the other cells as the grid draws them
  }
}

TEST_F(Optimizer, RawMaterialRowsWriteTheirCountsAndAreasAndMarkTheLeast) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("A", 300, 200, 10)}), ini());
  ASSERT_TRUE(opt.SetSheetSet("Width=300,500,1000\r\nHeight=250,300,1200"));
  opt.spinMin->setValue(5);
  opt.spinMax->setValue(5);
  const auto board = boardOf(100, 80);
  opt.SetBoard(board.get());
  opt.SetProdQty(4);
  opt.OptimizeSheets();
  ASSERT_EQ(opt.spinCols->value() * opt.spinRows->value(), 4);
  // clang-format off
  const struct { const char* size; const char* perSheet; const char* total; const char* area; const char* scrap;
                 bool totalMarked, areaMarked, scrapMarked; } rows[] = {
      {"212x172", "1\n(4)", "1 / 1\n(4)", "7.5 dm²", "3.9 dm²\n51.6%", true, true, true},
      {"212x172", "2\n(8)", "1 / 2\n(8)", "15 dm²", "7.7 dm²\n51.6%", true, true, false},
  };
  // clang-format on
  for (int r = 0; r < 2; ++r) {
    SCOPED_TRACE(r);
    const QTreeWidgetItem* item = opt.eltRaw->topLevelItem(r);
    EXPECT_EQ(item->text(1), QString::fromUtf8(rows[r].size));
    EXPECT_EQ(item->text(2), QString::fromUtf8(rows[r].perSheet));
    EXPECT_EQ(item->text(3), QString::fromUtf8(rows[r].total));
    EXPECT_EQ(item->text(4), QString::fromUtf8(rows[r].area));
    EXPECT_EQ(item->text(5), QString::fromUtf8(rows[r].scrap));
    EXPECT_EQ(item->text(6), "5");
    EXPECT_EQ(opt.Highlighted(item, 3), rows[r].totalMarked);
    EXPECT_EQ(opt.Highlighted(item, 4), rows[r].areaMarked);
    EXPECT_EQ(opt.Highlighted(item, 5), rows[r].scrapMarked);
  }
  const QTreeWidgetItem* large = opt.eltRaw->topLevelItem(2);
  EXPECT_EQ(large->text(4), "1.20 m²");  // 120 dm²
  for (int c : {3, 4, 5}) EXPECT_FALSE(opt.Highlighted(large, c)) << c;

  // 50 mm borders: a 301.6 x 261.6 mm panel fits no 300 x 250 sheet, whose row keeps its texts;
  // the others are computed anew.
  opt.spinMin->setValue(50);  // (above the maximum for a moment: no border tried, nothing changes)
  opt.spinMax->setValue(50);
  EXPECT_EQ(opt.eltRaw->topLevelItem(0)->text(1), "212x172");
  EXPECT_EQ(opt.eltRaw->topLevelItem(0)->text(3), "1 / 1\n(4)");
  EXPECT_EQ(opt.eltRaw->topLevelItem(0)->text(6), "5");
  EXPECT_EQ(opt.eltRaw->topLevelItem(2)->text(1), "302x262");
  EXPECT_EQ(opt.eltRaw->topLevelItem(2)->text(6), "50");
}

// The owner hears of a page change with no grid (and every grid loses its row), of a focused row
// with its grid, and of a change of the raw-material inputs, which derive the array again.
TEST_F(Optimizer, TheOwnerIsToldOfPagesRowsAndRawMaterialInputs) {
  TfraOptimalPnl opt(nullptr, framesOf({frameOf("A", 300, 200, 10)}), ini());
  opt.Initialize();
  ASSERT_TRUE(opt.SetSheetSet("Width=1000\r\nHeight=1200"));
  const auto board = boardOf(100, 80);
  opt.SetBoard(board.get());
  opt.SetProdQty(100);
  opt.Optimize();
  opt.pages->setCurrentIndex(0);
  QList<QObject*> told;
  opt.OnClick = [&told](QObject* sender) { told << sender; };
  opt.SetProdNr("100001");
  opt.pages->setCurrentIndex(1);
  opt.eltVol->setCurrentItem(opt.eltVol->topLevelItem(0));
  opt.pages->setCurrentIndex(2);
  EXPECT_EQ(opt.eltVol->currentItem(), nullptr);
  opt.eltRaw->setCurrentItem(opt.eltRaw->topLevelItem(0));
  // (The row the page change clears is told as well, with no grid.)
  ASSERT_GE(told.size(), 4);
  EXPECT_EQ(told[0], nullptr);
  EXPECT_EQ(told[1], opt.eltVol);
  for (qsizetype i = 2; i < told.size() - 1; ++i) EXPECT_EQ(told[i], nullptr) << i;
  EXPECT_EQ(told.back(), opt.eltRaw);
  // A new minimum panel size derives the array again: 260 mm less twice 5 mm takes 3 boards of
  // 100 mm across and 4 of 80 mm up.
  told.clear();
  opt.spinCols->setValue(1);
  opt.edtMinSize->setValue(260);
  EXPECT_EQ(opt.spinCols->value(), 3);
  EXPECT_EQ(opt.spinRows->value(), 4);
  ASSERT_FALSE(told.isEmpty());
  EXPECT_EQ(told.back(), opt.eltRaw);
}
