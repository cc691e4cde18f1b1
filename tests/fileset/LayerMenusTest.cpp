// The layer popups and the frame's menu handlers, offscreen.

#include "fileset/LayerMenus.h"

#include "FileGridKit.h"
#include "TestPaths.h"
#include "fileset/fraFileGrid.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace filegridkit;

namespace {

QList<int> tagsOf(const QList<QAction*>& actions, bool withSeparators = false) {
  QList<int> tags;
  for (QAction* a : actions)
    if (withSeparators || (!a->isSeparator() && !a->menu())) tags << a->data().toInt();
  return tags;
}

QAction* byTag(const QMenu* menu, int tag) {
  for (QAction* a : AllMenuActions(menu))
    if (!a->isSeparator() && !a->menu() && a->data().toInt() == tag) return a;
  return nullptr;
}

// A menu's entries as one line: a layer by its tag, "|" for a separator, a submenu or a command by
// its caption.
QString layoutOf(const QMenu* menu) {
  QStringList items;
  for (QAction* a : menu->actions())
    items << (a->isSeparator()                      ? u"|"_s
              : a->menu() || a->data().toInt() == 0 ? a->text()
                                                    : QString::number(a->data().toInt()));
  return items.join(u' ');
}

QList<int> range(int from, int to) {
  QList<int> r;
  for (int i = from; i <= to; ++i) r << i;
  return r;
}

TEST(LayerMenus, GerberMenuEntriesAndGrowthTo30CopperLayers) {
  QWidget owner;
  TGerberMenu menu(&owner, {}, {});
  EXPECT_EQ(tagsOf(menu.actions()), QList<int>({260, 769, 768, 1280, 1281, 1024, 1025, 0}));
  EXPECT_EQ(tagsOf(menu.Inner()->actions()), range(1282, 1287) << 0);
  EXPECT_EQ(tagsOf(menu.Neg()->actions()), QList<int>({1536, 1538, 1539, 1540, 1541, 1542, 1543, 1537}));
  EXPECT_EQ(layoutOf(&menu),
            u"260 769 768 1280 Inner layers Negative layers 1281 1024 1025 "
            "Additional Layers Not Used (unlink)"_s);
  const QMenu* additional = menu.actions()[9]->menu();
  ASSERT_NE(additional, nullptr);
  EXPECT_EQ(layoutOf(additional),
            u"770 1026 771 1027 772 1028 773 1029 774 1030 775 1031 776 1032 777 1033 | 512 528 | "
            "369 371 373 375 About plugged and filled vias 380 381 382 281 | 384 385 392 393 394 | "
            "4240 4241 | 1792 150 151 152"_s);
  EXPECT_EQ(menu.CopperCount(), 8);
  for (QAction* a : AllMenuActions(&menu)) EXPECT_FALSE(a->text().contains(u"k&P"_s));
  EXPECT_EQ(byTag(&menu, 1792)->text(), u"User layer"_s);

  for (int i = 0; i < 20; ++i) menu.More();
  EXPECT_EQ(menu.CopperCount(), 30);
  EXPECT_FALSE(menu.MoreEntry()->isEnabled());
  EXPECT_EQ(tagsOf(menu.Inner()->actions()), range(1282, 1309) << 0);
  const QList<int> neg = tagsOf(menu.Neg()->actions());
  EXPECT_EQ(neg.size(), 30);
  EXPECT_EQ(neg.mid(neg.size() - 3), QList<int>({1564, 1565, 1537}));
}

// Entry colours come from the action through the menu's style, and unlinked layers are bold.
TEST(LayerMenus, GerberEntriesDrawInTheirLayersColours) {
  TfraFileGrid frame;
  TFileGrid& grid = frame.Grid();
  grid.AddFile(u"top.gbr"_s, buffer(kGerberX));
  grid.Files(0)->SetLayer(TQelLayerID(768));
  TGerberMenu* menu = frame.popLayerGerber;
  menu->popup(QPoint(10, 10));
  QApplication::processEvents();
  const QImage image = menu->grab().toImage();
  // clang-format off
  const struct { int tag; QColor background; bool bold; } cases[] = {
      {1280, QColor(255, 128, 64), true},
      {768,  QColor(0, 128, 0),    false},  // a file is linked to it
      {260,  QColor(192, 220, 192), true},
      {769,  QColor(255, 255, 255), true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    QAction* a = byTag(menu, c.tag);
    ASSERT_TRUE(a);
    const QRect r = menu->actionGeometry(a);
    EXPECT_EQ(image.pixelColor(r.right() - 3, r.center().y()), c.background);
    EXPECT_EQ(a->font().bold(), c.bold);
  }
  // An entry without colours keeps the menu's.
  const QRect plain = menu->actionGeometry(byTag(menu, 1281));
  EXPECT_EQ(image.pixelColor(plain.right() - 3, plain.center().y()), QColor(255, 128, 64));
  const QRect other = menu->actionGeometry(byTag(menu, 1024));
  EXPECT_EQ(image.pixelColor(other.right() - 3, other.center().y()), QColor(0, 128, 0));
  image.save(testOutputDir() + u"/gerber-popup.png"_s);
  menu->hide();
}

TEST(LayerMenus, DrillMenuGroupsForFourAndNineLayers) {
  QWidget owner;
  TDrillMenu menu(&owner, {});
  menu.ShowPopup(4, 0, true, true, -1);
  // Four layers: the groups follow separators in the menu itself.
  EXPECT_EQ(tagsOf(menu.actions()),
            QList<int>({766, 765, 736, 737, 720, 721, 4609, 704, 705, 688, 689, 0, -1, -2}));
  EXPECT_EQ(byTag(&menu, 4609)->text(), u"Drill Buried Via Inner 1 to Inner 2"_s);
  EXPECT_EQ(byTag(&menu, 720)->text(), u"Drill Blind Via Bottom to Inner 2"_s);
  EXPECT_EQ(byTag(&menu, 689)->text(), u"Backdrill from Bottom to Inner 1"_s);

  // Nine layers: each group is a submenu; the buried group has every pair of inner layers.
  menu.ShowPopup(9, 0, true, true, -1);
  QStringList submenus;
  for (QAction* a : menu.actions())
    if (a->menu()) submenus << a->text();
  EXPECT_EQ(submenus, QStringList({u"Blind Via Top"_s, u"Blind Via Bottom"_s, u"Buried Via"_s,
                                   u"Backdrill from Top"_s, u"Backdrill from Bottom"_s}));
  EXPECT_EQ(tagsOf(menu.actions()), QList<int>({766, 765, 0, -1, -2}));
  EXPECT_EQ(tagsOf(menu.actions()[4]->menu()->actions()).size(), 21);
  // Twenty layers split the buried group and number spans past inner 16 in their own range.
  menu.ShowPopup(20, 0, true, true, -1);
  submenus.clear();
  for (QAction* a : menu.actions())
    if (a->menu()) submenus << a->text();
  EXPECT_EQ(submenus.at(2), u"Buried Via from Inner 1"_s);
  EXPECT_TRUE(submenus.contains(u"Buried Via from Inner 3"_s)) << submenus.join(u',').toStdString();
  EXPECT_TRUE(byTag(&menu, 4864));       // inner 1 to inner 17
  EXPECT_TRUE(byTag(&menu, 5121));       // inner 17 to inner 18
}

TEST(LayerMenus, DrillMenuEnablingFollowsTheFilesDepth) {
  QWidget owner;
  TDrillMenu menu(&owner, {});
  // clang-format off
  const struct { int sel; bool through766, through765, unlink; } cases[] = {
      {512, false, true,  true},   // plated drill layer: already through plated
      {530, true,  false, true},   // unplated drill layer
      {766, true,  true,  true},   // a through depth leaves both
      {765, true,  true,  true},
      {0,   true,  true,  false},  // no drill layer: nothing to unlink
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sel);
    menu.ShowPopup(4, c.sel, true, true, -1);
    EXPECT_EQ(byTag(&menu, 766)->isEnabled(), c.through766);
    EXPECT_EQ(byTag(&menu, 765)->isEnabled(), c.through765);
    EXPECT_EQ(byTag(&menu, 0)->isEnabled(), c.unlink);
  }
  menu.ShowPopup(4, 736, false, false, 1);
  EXPECT_FALSE(byTag(&menu, 736)->isEnabled());
  EXPECT_TRUE(byTag(&menu, 737)->isEnabled());
  EXPECT_FALSE(byTag(&menu, 765)->isVisible());
  EXPECT_FALSE(byTag(&menu, 0)->isVisible());
  EXPECT_TRUE(byTag(&menu, -1)->isVisible());
  EXPECT_FALSE(byTag(&menu, -2)->isVisible());
  // The "Make all" entries by ShowChange: -1 neither, 0 non-plated, 1 plated, 2 both.
  const struct { int32_t change; bool plated, nonPlated; } changes[] = {
      {-1, false, false}, {0, false, true}, {1, true, false}, {2, true, true}};
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    menu.ShowPopup(4, 736, false, false, c.change);
    EXPECT_EQ(byTag(&menu, -1)->isVisible(), c.plated);
    EXPECT_EQ(byTag(&menu, -2)->isVisible(), c.nonPlated);
  }
}

// ---- the frame's handlers -----------------------------------------------------------------------

TEST(FileGridFrame, PopupsFitTheFileAndLinkThroughTheModel) {
  TfraFileGrid frame;
  TFileGrid& grid = frame.Grid();
  LinkRecorder owner;
  owner.attach(grid);
  int layersReq = 0;
  grid.OnLayersReq = [&] { ++layersReq; };
  grid.AddFile(u"top.gbr"_s, buffer(kGerberX));
  grid.AddFile(u"bot.gbr"_s, buffer(kGerberX));
  grid.AddFile(u"drill.drl"_s, buffer(kDrill));
  grid.AddFile(u"notes.txt"_s, buffer("hello\r\n"));
  EXPECT_EQ(frame.elxGrid->topLevelItemCount(), 4);
  EXPECT_EQ(frame.LayerPopupFor(0), frame.popLayerGerber);
  EXPECT_EQ(frame.LayerPopupFor(2), frame.popLayerDrill);
  EXPECT_EQ(frame.LayerPopupFor(3), frame.popLayerOther);

  frame.SelectIndex(0);
  frame.popLayerListClick(byTag(frame.popLayerGerber, 1280));
  frame.SelectIndex(1);
  {
    // The second file wants the same layer: the conflict is answered by script (Replace).
    ScriptedMessages messages{mrFirstCommand + 1};
    frame.popLayerListClick(byTag(frame.popLayerGerber, 1280));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].caption, u"Resolve layer linking conflict"_s);
  }
  EXPECT_EQ(grid.Files(0)->Layer().ID, -1);
  EXPECT_EQ(grid.Files(1)->Layer().ID, 1280);
  EXPECT_EQ(frame.elxGrid->topLevelItem(1)->text(4), TQelLayerID(1280).LayerName());

  // Through unplated for an unlinked drill file: the first free plated drill layer, depth 765.
  frame.SelectIndex(2);
  emit frame.popLayerDrill->aboutToShow();
  EXPECT_EQ(layersReq, 1);
  frame.popLayerListClick(byTag(frame.popLayerDrill, 765));
  EXPECT_EQ(grid.Files(2)->Layer().ID, 512);
  EXPECT_EQ(grid.Files(2)->DrillDepth, 765);
  // Another kind for a drill file that has a depth goes to the owner as a depth change.
  QList<std::pair<int32_t, int32_t>> depths;
  grid.OnDepthChange = [&](int32_t id, int32_t depth) { depths.append({id, depth}); };
  frame.popLayerListClick(byTag(frame.popLayerDrill, 766));
  EXPECT_EQ(depths, (QList<std::pair<int32_t, int32_t>>{{3, 766}}));

  // A text file: documentation and the assembly targets while unlinked.
  frame.SelectIndex(3);
  emit frame.popLayerOther->aboutToShow();
  const QList<QAction*> other = frame.popLayerOther->actions();
  EXPECT_EQ(other[0]->text(), u"Documentation"_s);
  EXPECT_EQ(other[0]->data().toInt(), 128);
  EXPECT_TRUE(other[7]->isEnabled());    // IPC-D-356 netlist: a text file may be one
  EXPECT_FALSE(other[8]->isEnabled());   // not linked: nothing to unlink
  frame.popLayerOtherClick(other[5]);    // pick and place, top or both
  EXPECT_EQ(grid.Files(3)->Layer().ID, 148);
  EXPECT_EQ(grid.Files(3)->FileType(), ftPnP);
  EXPECT_TRUE(owner.calls.contains(u"notes.txt:4240<--1"_s)) << owner.calls.join(u' ').toStdString();
  emit frame.popLayerOther->aboutToShow();
  EXPECT_EQ(other[0]->text(), u"User layer"_s);
  EXPECT_TRUE(other[8]->isEnabled());

  // An IPC-D-356 netlist is an image file, yet it takes the popup of the non-image targets.
  grid.AddFile(u"board.ipc"_s, buffer("C  test\r\nP  JOB   board\r\nP  UNITS CUST 1\r\n999\r\n"));
  ASSERT_EQ(grid.Files(4)->FileType(), ft356);
  ASSERT_TRUE(grid.Files(4)->IsImage());
  EXPECT_EQ(frame.LayerPopupFor(4), frame.popLayerOther);
  frame.SelectIndex(4);
  emit frame.popLayerOther->aboutToShow();
  ASSERT_EQ(other[7]->data().toInt(), 4168);
  EXPECT_TRUE(other[7]->isEnabled());
  frame.popLayerOtherClick(other[7]);
  EXPECT_EQ(grid.Files(4)->Layer().ID, 4168);

  grid.SetCopperLayers(4);  // the popup is built for the board's copper count as it opens
  frame.popLayerDrill->popup(QPoint(10, 10));
  QApplication::processEvents();
  frame.popLayerDrill->grab().save(testOutputDir() + u"/drill-popup.png"_s);
  frame.popLayerDrill->hide();
}

// A board with more copper layers than the Gerber popup offers grows it, two inner layers at a
// time, up to its 30 layers; it never shrinks.
TEST(FileGridFrame, CopperLayersGrowTheGerberPopup) {
  TfraFileGrid frame;
  TFileGrid& grid = frame.Grid();
  TGerberMenu& menu = *frame.popLayerGerber;
  // clang-format off
  const struct { int32_t copper; int offered; int lastInner; bool more; } kCases[] = {
      {4,  8,  1287, true},
      {12, 12, 1291, true},
      {13, 14, 1293, true},
      {40, 30, 1309, false},
      {6,  30, 1309, false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.copper);
    grid.SetCopperLayers(c.copper);
    EXPECT_EQ(grid.CopperLayers(), c.copper);
    EXPECT_EQ(menu.CopperCount(), c.offered);
    EXPECT_EQ(tagsOf(menu.Inner()->actions()), range(1282, c.lastInner) << 0);
    const QList<int> neg = tagsOf(menu.Neg()->actions());
    EXPECT_EQ(neg.mid(neg.size() - 2), QList<int>({c.lastInner + 256, 1537}));
    EXPECT_EQ(menu.MoreEntry()->isEnabled(), c.more);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
