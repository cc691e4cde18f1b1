/*
 * Checks the route tab by clicking its controls and listening to its callbacks. An add button only
 * checks the settings and raises OnAddRoutes; rows appear when the owner calls AddRoutes with the
 * resulting IDs, so the tests make both calls themselves. Deleting and highlighting likewise
 * report route IDs to the owner. Callbacks and AddRoutes use nanometres, while the row data,
 * MaxDepth and MinDia use micrometres. The last test also covers the cutter setting read from the
 * ini file.
 */
#include "camimport/fraTabRoute.h"

#include "ImportTabsTestUtil.h"
#include "camimport/RouteRules.h"
#include "geometry/QelLayers.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {
// One OnAddRoutes call. The depth is 0 for a route right through and negative when measured from
// the bottom.
struct Added {
  int mode;
  int32_t dia;
  bool plated;
  int32_t depth;
  bool operator==(const Added&) const = default;
};
}  // namespace

TEST(RouteTab, AddButtonsRaiseCheckedRoutesOrRefuse) {
  TfraTabRoute tab;
  std::vector<Added> added;
  tab.OnAddRoutes = [&](QObject*, int m, int32_t d, bool p, int32_t depth) { added.push_back({m, d, p, depth}); };
  std::vector<int> help;
  tab.OnHelp = [&](int h) { help.push_back(h); };
  TChainTypes ct;
  // A closed single chain allows an outer route or a track but no scoring. Enabling the buttons
  // also raises the help number for them.
  ct.set(ctClosed).set(ctSingle);
  tab.EnableRouteButtons(ct);
  EXPECT_TRUE(tab.btnOuter->isEnabled());
  EXPECT_TRUE(tab.btnTrack->isEnabled());
  EXPECT_FALSE(tab.btnScore->isEnabled());
  EXPECT_EQ(help, std::vector<int>{5100});

  // The typed 1.3 mm is not raised as it stands: the outer route comes back with a 1.0 mm cutter.
  tab.cmbCutDia->setEditText("1.3mm");
  tab.btnOuter->click();
  EXPECT_EQ(added, (std::vector<Added>{{rmOuter, 1000000, false, 0}}));
  EXPECT_FALSE(tab.btnOuter->isEnabled());  // until the next selection

  tab.rbBot->click();
  tab.edtDepth->setText(loc("0.5"));
  tab.cmbCutDia->setEditText("2.0mm");
  tab.AddClicked(rmInner);
  EXPECT_EQ(added.back(), (Added{rmInner, 2000000, false, -500000}));
  // The two clicks above made no rows; this call makes one for each "id=text" line. The depth of
  // -500000 nm is kept in the row as -500, and MaxDepth gives it without its sign.
  tab.AddRoutes(rmInner, 2000000, false, "12=a\r\n13=b", -500000);
  ASSERT_EQ(tab.Count(), 2);
  QTreeWidgetItem* item = tab.eltcontour->topLevelItem(0);
  EXPECT_EQ(item->text(0), "Inner " + loc("-0.5") + " from bottom");
  EXPECT_EQ(item->data(1, Qt::UserRole).toInt(), -500);
  EXPECT_EQ(item->text(2), loc("2.0"));
  EXPECT_EQ(item->data(0, Qt::UserRole).toInt(), 12);
  EXPECT_EQ(tab.MaxDepth(), 500);
  EXPECT_EQ(tab.MinDia(), 2000);
  EXPECT_TRUE(tab.CouldBePanel());

  ScriptedMessages messages;
  // Both refusals show a message and raise nothing, so the count of added routes stays at 2.
  tab.cmbCutDia->setCurrentIndex(5);  // Laser
  tab.rbThru->click();
  tab.AddClicked(rmTrack);
  tab.chkPlated->setChecked(true);
  tab.cmbCutDia->setEditText("2.0mm");
  tab.AddClicked(rmOuter);
  EXPECT_EQ(messages.texts(), (QStringList{"Laser cutting is not valid for track routing",
                                           "Outer contours and scoring may not be plated"}));
  EXPECT_EQ(added.size(), 2u);
  EXPECT_EQ(tab.lblCutDia->text(), QStringLiteral("Finished slot width"));
  // A route from one side cannot be plated here, so the box is cleared as well as disabled; a tick
  // left behind would still count in the next click.
  tab.rbTop->click();
  EXPECT_FALSE(tab.chkPlated->isChecked());
  EXPECT_FALSE(tab.chkPlated->isEnabled());
}

TEST(RouteTab, OdbContourIsProtectedAndDeletesReportTheirIds) {
  TfraTabRoute tab;
  std::vector<std::pair<QString, bool>> deleted;
  tab.OnDeleteRoutes = [&](QObject*, const QString& ids, bool empty) { deleted.push_back({ids, empty}); };
  // The text "ODB" after the ID marks a contour that came with the job. A selection that includes
  // it is refused as a whole, so the track selected with it stays too.
  tab.AddRoutes(rmOuter, 2000000, false, "1=ODB", 0);
  tab.AddRoutes(rmTrack, 1000000, true, "5=x1,x2", 0);
  tab.RefreshPopup();
  EXPECT_FALSE(tab.mnuClearAll->isEnabled());
  tab.eltcontour->topLevelItem(0)->setSelected(true);
  tab.eltcontour->topLevelItem(1)->setSelected(true);
  {
    ScriptedMessages messages;
    tab.ClearClicked();
    EXPECT_EQ(messages.texts(), QStringList{"You may not delete the outer contour"});
  }
  tab.ClearAllClicked();
  EXPECT_EQ(tab.Count(), 2);
  tab.eltcontour->topLevelItem(0)->setSelected(false);
  tab.ClearClicked();
  EXPECT_EQ(deleted, (std::vector<std::pair<QString, bool>>{{"5=x1,x2\r\n", false}}));

  TfraTabRoute plain;
  // The copied callback still refers to the same list. Deleting everything reports "-1" instead of
  // single IDs, with the flag for an empty list set.
  plain.OnDeleteRoutes = tab.OnDeleteRoutes;
  plain.AddRoutes(rmInner, 1000000, false, "3=a", 0);
  plain.ClearAllClicked();
  EXPECT_EQ(deleted.back(), (std::pair<QString, bool>{"-1", true}));
  // With no routes the minimum stays at its starting value, the largest int32, so callers must
  // expect it.
  EXPECT_EQ(plain.MinDia(), std::numeric_limits<int32_t>::max());
}

TEST(RouteTab, ActiveLayerBoxFiltersAndCutterWrites) {
  TfraTabRoute tab;
  // Only three of these seven layers are offered.
  tab.OnLayersReq = [](QObject*, QString& csv) { csv = "1280,1536,256,512,260,4160,769"; };
  std::vector<int32_t> selected;
  tab.OnActiveLayerSelect = [&](QObject*, int32_t id) { selected.push_back(id); };
  tab.ShowFrame();
  EXPECT_EQ(tab.ComboBox1->count(), 3);
  EXPECT_EQ(selected, std::vector<int32_t>{260});
  tab.ComboBox1->setCurrentIndex(-1);
  EXPECT_EQ(selected.back(), 0);
  EXPECT_TRUE(tab.ElLabel1->font().bold());

  tab.SetCutterDia(1590000);
  // 1.59 mm is shown as the listed 1.6mm. 1.3 mm matches no entry and is written as text with the
  // locale's decimal sign, and it reads back exactly.
  EXPECT_EQ(tab.cmbCutDia->currentText(), QStringLiteral("1.6mm"));
  tab.SetCutterDia(1300000);
  EXPECT_EQ(tab.cmbCutDia->currentText(), loc("1.3") + "mm");
  EXPECT_EQ(tab.CutterDia(), 1300000);
}

// The box keeps the user's layer across refills while it is offered, else falls back to the board
// outline, else to the first layer.
TEST(RouteTab, ActiveLayerRefillKeepsTheChosenLayer) {
  TfraTabRoute tab;
  QString csv = "1280,260,1281";
  tab.OnLayersReq = [&](QObject*, QString& out) { out = csv; };
  std::vector<int32_t> selected;
  tab.OnActiveLayerSelect = [&](QObject*, int32_t id) { selected.push_back(id); };
  tab.ShowFrame();
  tab.ComboBox1->setCurrentIndex(2);
  tab.ShowFrame();
  EXPECT_EQ(tab.ComboBox1->currentText(), TQelLayerID(1281).LayerName());
  EXPECT_EQ(selected.back(), 1281);
  // The chosen 1281 is no longer offered, so 260 is taken. The next list lacks 260 as well, and
  // its first entry, 1281, wins.
  csv = "1280,260";
  tab.ShowFrame();
  EXPECT_EQ(selected.back(), 260);
  csv = "1281,1280";
  tab.ShowFrame();
  EXPECT_EQ(selected.back(), 1281);
}

// Selected routes are highlighted by their IDs, in list order.
TEST(RouteTab, SelectedRoutesAreHighlighted) {
  TfraTabRoute tab;
  std::vector<QString> highlighted;
  tab.OnHighlightRoutes = [&](QObject*, const QString& ids, bool on) {
    EXPECT_TRUE(on);
    highlighted.push_back(ids);
  };
  tab.AddRoutes(rmInner, 1000000, false, "4=a\r\n7=b\r\n9=c", 0);
  // Row 9 is selected before row 4, yet the IDs come out as 4,9.
  tab.eltcontour->topLevelItem(2)->setSelected(true);
  tab.eltcontour->topLevelItem(0)->setSelected(true);
  EXPECT_EQ(highlighted.back(), QStringLiteral("4,9"));
  const size_t raised = highlighted.size();
  tab.ClearSelection();
  EXPECT_EQ(highlighted.size(), raised);  // nothing selected: nothing to highlight
}

// A cleared tab offers the user's default contour cutter.
TEST(RouteTab, ClearTakesTheDefaultCutter) {
  QTemporaryDir root;
  // The redirect comes before the tab is built, because the constructor already shows a default
  // cutter. It is undone before the check so that later tests do not use the temporary folder.
  setAppPathsRootForTesting(root.path());
  TfraTabRoute tab;
  EXPECT_EQ(tab.cmbCutDia->currentText(), QStringLiteral("1.6mm"));  // no setting
  // The setting is a position in the cutter list, not a size: 3 selects 1.0mm.
  TIniFile(ConfigIniPath())
      .WriteInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), 3);
  tab.Clear();
  setAppPathsRootForTesting({});
  EXPECT_EQ(tab.cmbCutDia->currentText(), QStringLiteral("1.0mm"));
}
