/*
 * Checks the drill tab through its public calls and grid cells, with the test playing the owner. A
 * file is added under an ID and a layer first, and its tool list then arrives under the same ID.
 * Cell edits, pasted lists, popup choices and the global buttons come back as callbacks, which the
 * tests collect and compare in order. Sizes are in nanometres, so 1000000 is 1 mm, and
 * manufacturing sizes are rounded to steps of 0.05 mm before they are reported.
 */
#include "camimport/fraTabDrill.h"

#include "board/QelData.h"
#include "fileset/LayerMenus.h"

#include "ImportTabsTestUtil.h"
#include "TestPaths.h"
#include "platform/ScriptedMessages.h"
#include "readers/QelInParser.h"
#include "widgets/OpenDocument.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QUrl>

namespace {
// One OnToolChange call. The defaulted comparison lets a whole vector of calls be checked at once,
// order included.
struct ToolChange {
  int32_t file, tool, size;
  bool plated;
  bool operator==(const ToolChange&) const = default;
};

struct DrillTab : ::testing::Test {
  TfraTabDrill tab;
  std::vector<ToolChange> changes;
  int layersRequests = 0;
  void SetUp() override {
    // The tab asks for the layer count while a file is being added, so the answer has to come from
    // inside the callback.
    tab.OnLayersReq = [this](QObject*) {
      ++layersRequests;
      tab.SetLayers(6);
    };
    tab.OnToolChange = [this](int32_t f, int32_t t, int32_t s, bool p) { changes.push_back({f, t, s, p}); };
  }
  // Takes the row as counted from 1, while the table's own items count from 0; direct calls to
  // item() in the tests use the lower number.
  QString cellText(int row, int col) const { return tab.grdTools->item(row - 1, col)->text(); }
};
}  // namespace

TEST_F(DrillTab, FilesToolsAndRoundedSizesInTheGrids) {
  tab.AddFile(7, 512, "board.drl", 0);
  EXPECT_EQ(layersRequests, 1);
  EXPECT_EQ(tab.grdFiles->rowCount(), 1);
  EXPECT_EQ(tab.grdFiles->item(0, 1)->text(), QStringLiteral("Top to bottom"));
  EXPECT_EQ(tab.grdFiles->item(0, 0)->checkState(), Qt::Checked);
  // Each line reads tool=size;P or U;hole count. Column 2 shows the rounded size: 812500 is 16.25
  // steps of 50000 and becomes 0.8, 825000 is 16.5 steps and goes up to 0.85. Column 3 keeps the
  // size before that rounding. One plated and one unplated tool make the file "Mixed".
  tab.SetToolList(7, "1=812500;P;12\r\n2=825000;U;3\r\n");
  EXPECT_EQ(tab.ActiveFileIdx(), 0);  // the first tool list makes the file active
  EXPECT_EQ(tab.pnlActive->text(), QStringLiteral("Active file: board.drl"));
  EXPECT_EQ(tab.grdTools->rowCount(), 2);
  EXPECT_EQ(cellText(1, 2), loc("0.8"));
  EXPECT_EQ(cellText(1, 3), loc("0.81"));
  EXPECT_EQ(cellText(2, 2), loc("0.85"));
  EXPECT_EQ(tab.grdFiles->item(0, 2)->text(), QStringLiteral("Mixed"));
  // The rounded 800000 is 31.496 mil and shows as 31; the unrounded 812500 would be 31.99 mil.
  tab.cmbUnit->setCurrentIndex(duMil);
  EXPECT_EQ(cellText(1, 2), QStringLiteral("31"));

  tab.AddFile(8, 513, "blind.drl", 736);
  tab.AddFile(8, 513, "blind2.drl", 737);  // the same ID again: one row, updated
  EXPECT_EQ(tab.grdFiles->rowCount(), 2);
  EXPECT_EQ(tab.grdFiles->item(1, 0)->text(), QStringLiteral("blind2.drl"));
  EXPECT_TRUE(tab.grdFiles->item(1, 1)->text().startsWith(QLatin1String("Top to ")));
  // The common part is cut without regard to case, so "BOARD" shortens "board.drl" to ".drl".
  tab.SetCommonName("BOARD");
  EXPECT_EQ(tab.grdFiles->item(0, 0)->text(), QStringLiteral(".drl"));

  std::vector<std::pair<int32_t, bool>> images;
  tab.OnShowDrillImage = [&](int32_t layer, bool vis) { images.push_back({layer, vis}); };
  tab.grdFiles->item(1, 0)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(images, (std::vector<std::pair<int32_t, bool>>{{513, false}}));
  tab.SetVisibility(513, true);  // from the window: no event back
  EXPECT_EQ(images.size(), 1u);

  std::vector<std::tuple<int32_t, int32_t, bool>> shown;
  tab.OnShowTool = [&](int32_t l, int32_t t, bool v) { shown.emplace_back(l, t, v); };
  // Tool events carry the layer, 512, not the file ID 7. Leaving the file sends tool -1, meaning
  // all its tools, so a hidden tool does not stay hidden on the board.
  tab.grdTools->item(1, 0)->setCheckState(Qt::Unchecked);  // tool 2 of the active file hidden
  tab.SelectFileRow(2);  // the layer of the file left shows all its tools again
  EXPECT_EQ(shown, (std::vector<std::tuple<int32_t, int32_t, bool>>{{512, 2, false}, {512, -1, true}}));
  EXPECT_EQ(tab.ActiveFileIdx(), 1);
  // A row beyond the list leaves no file active instead of keeping the last one.
  tab.SelectFileRow(9);
  EXPECT_EQ(tab.ActiveFileIdx(), -1);

  // Both grids keep one blank row when the last file goes, so a row count of 1 does not mean that
  // a file is loaded.
  tab.RemoveFile(7);
  tab.RemoveFile(8);
  EXPECT_EQ(tab.grdFiles->rowCount(), 1);
  EXPECT_EQ(tab.grdTools->rowCount(), 1);
  EXPECT_EQ(tab.ActiveFileIdx(), -1);
  EXPECT_TRUE(tab.pnlActive->text().isEmpty());
}

TEST_F(DrillTab, EditsPasteAndBadDiameters) {
  tab.AddFile(1, 512, "a.drl", 766);
  tab.SetToolList(1, "2=1000000;P;4\r\n4=500000;P;1\r\n");
  // The T prefix and the plating word are optional: tool 4 keeps its plating. T9 is not in the
  // file and the last line is no tool, so neither raises a change. 35 mil is 889000, reported
  // rounded as 900000, while the tool stores the exact value.
  tab.PasteTools("T2\t0.9mm\tNPTH\r\n4 35mil\r\nT9 1.0mm\r\ngarbage");
  EXPECT_EQ(changes, (std::vector<ToolChange>{{1, 2, 900000, false}, {1, 4, 900000, true}}));
  EXPECT_EQ(tab.ActiveFile()->TNums(4)->StoredManufSize(), 889000);
  EXPECT_EQ(cellText(2, 2), loc("0.9"));
  EXPECT_EQ(tab.grdTools->item(0, 1)->checkState(), Qt::Unchecked);

  changes.clear();
  {
    ScriptedMessages messages;
    tab.grdTools->item(0, 2)->setText("0,x");
    EXPECT_EQ(messages.texts(), QStringList{"0,x is not a valid floating point value"});
  }
  EXPECT_EQ(cellText(1, 2), loc("0.9"));  // re-shown from the tool
  EXPECT_EQ(changes, (std::vector<ToolChange>{{1, 2, 900000, false}}));
  // 1.025 mm is 20.5 steps of 0.05 mm, and the half goes up to 1.05 mm.
  tab.grdTools->item(0, 2)->setText(loc("1.025"));
  EXPECT_EQ(changes.back(), (ToolChange{1, 2, 1050000, false}));
  tab.grdTools->item(1, 1)->setCheckState(Qt::Unchecked);
  EXPECT_EQ(changes.back(), (ToolChange{1, 4, 900000, false}));
  EXPECT_EQ(tab.grdFiles->item(0, 2)->text(), QStringLiteral("Unplated"));
}

TEST_F(DrillTab, ViaTreatmentsDepthPopupAndGlobalButtons) {
  tab.AddFile(1, 512, "a.drl", 766);
  tab.SetToolList(1, "1=300000;P;40\r\n2=1000000;U;4\r\n");
  std::vector<std::tuple<int32_t, int32_t, int32_t, bool>> plugs;
  tab.OnPlugTool = [&](int32_t d, int32_t t, int32_t l, bool r) { plugs.emplace_back(d, t, l, r); };
  tab.ChooseViaItem(1, 373);
  // The second choice is ignored, so removing the treatment reports 373, the first one, with the
  // last argument true.
  tab.ChooseViaItem(1, 369);  // the row already has a treatment
  EXPECT_EQ(cellText(1, 5), QStringLiteral("Filled"));
  tab.RemoveViaItem(1);
  EXPECT_EQ(cellText(1, 5), QString());
  EXPECT_EQ(plugs, (std::vector<std::tuple<int32_t, int32_t, int32_t, bool>>{{512, 1, 373, false}, {512, 1, 373, true}}));

  tab.PreparePopLayerDrill();
  EXPECT_EQ(tab.popLayerDrill->Layers(), 6);
  std::vector<std::pair<int32_t, int32_t>> depths;
  tab.OnDepthChange = [&](int32_t f, int32_t d) { depths.push_back({f, d}); };
  // Tool 1 is plated already, so only tool 2 raises a change.
  tab.DrillLayerChosen(-1);  // all plated
  EXPECT_EQ(changes, (std::vector<ToolChange>{{1, 2, 1000000, true}}));
  tab.DrillLayerChosen(737);
  EXPECT_EQ(depths, (std::vector<std::pair<int32_t, int32_t>>{{1, 737}}));
  tab.DrillLayerChosen(-2);  // only for through files
  EXPECT_EQ(changes.size(), 1u);
  // With depth 737 the 40 and 4 holes count as blind from the top, 44 in all.
  EXPECT_EQ(tab.Files().HolesBlindTop(), 44);

  std::vector<QString> pressed;
  tab.OnDrillScale = [&](QObject* s) { pressed.push_back(s->objectName()); };
  tab.GlobalButton(10);
  tab.GlobalButton(90);
  tab.GlobalButton(180);
  EXPECT_EQ(pressed, (std::vector<QString>{"btnIncreaseFormat", "btnRotate", "btnMirror"}));
  EXPECT_DOUBLE_EQ(tab.Files().HistoryScale, 10.0);
  EXPECT_EQ(tab.Files().HistoryRotate, 1);
  tab.Clear();
  EXPECT_DOUBLE_EQ(tab.Files().HistoryScale, 1.0);
  EXPECT_EQ(tab.Layers(), 0);
}

TEST_F(DrillTab, UnplateAllAndTheViaPage) {
  tab.AddFile(1, 512, "thru.drl", 766);
  tab.AddFile(2, 513, "blind.drl", 736);
  tab.SetToolList(2, "1=300000;P;4\r\n");
  tab.SetToolList(1, "1=300000;P;4\r\n2=400000;P;4\r\n");
  // The blind file is the active one, as it got its tool list first. Still only the tools of the
  // through file change, so neither the active file nor its tools decide here.
  tab.UnplateAll();
  EXPECT_EQ(changes, (std::vector<ToolChange>{{1, 1, 300000, false}, {1, 2, 400000, false}}));
  EXPECT_EQ(tab.Files().DrillMap(), QStringLiteral("765=512\r\n736=513\r\n"));

  std::vector<QUrl> opened;
  // The launcher is global and the lambda refers to a local list, so the previous one goes back
  // before the test can return.
  const DocumentLauncher previous = setDocumentLauncher([&](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  tab.mnuAboutVia->trigger();
  setDocumentLauncher(previous);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
  EXPECT_EQ(opened[0].toString(), TfraTabDrill::ViaManualUrl());
}

TEST_F(DrillTab, ToolsOfARealExcellonFile) {
  QString report;
  const auto layer = TQelInParser::Parse(corpusDir() + "/gerbv/example/protel-pnp/SE_SG_IF_V2.TXT", report, 512);
  ASSERT_TRUE(layer);
  tab.AddFile(1, 512, "SE_SG_IF_V2.TXT", 766);
  tab.SetToolList(1, layer->ToolList());
  ASSERT_EQ(tab.grdTools->rowCount(), 10);
  // 0.012 inch is 304800 nm and 0.126 inch is 3200400 nm; two decimals of a millimetre give 0.3
  // and 3.2.
  EXPECT_EQ(cellText(1, 3), loc("0.3"));   // 0.012 inch
  EXPECT_EQ(cellText(10, 3), loc("3.2"));  // 0.126 inch
  tab.cmbUnit->setCurrentIndex(duInch);
  EXPECT_EQ(cellText(10, 3), loc("0.126"));
  EXPECT_GT(tab.Files().HolesPlated(), 0);
}
