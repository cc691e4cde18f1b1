// The file list frame's grid and context menu, offscreen, over small sets made in the test.

#include "FileGridKit.h"
#include "TestPaths.h"
#include "fileset/FileGridDisplay.h"
#include "fileset/LayerMenus.h"
#include "fileset/LinkFilters.h"
#include "fileset/dlgTxtVwr.h"
#include "fileset/fraFileGrid.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "widgets/OpenDocument.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace filegridkit;

namespace {

// Drives a TfraFileGrid through its tree, its menu handlers and its TFileGrid model, and checks
// the cells, selection, help properties, messages and owner calls that result. Most tests start
// from Fixture, whose files sit at indexes 0 Gerber, 1 drill and 2 text; while nothing is filtered
// or sorted, a grid row and a file index are the same number. A change made straight on the model
// is normally followed by UpdateGrid before the cells are read. Lambdas play the owner and answer
// through reference parameters, and ScriptedMessages or ScriptedInputs must be in scope when a
// handler that asks something is called.
const QByteArray kText = "Board notes\r\nsix layers\r\n";

// Reads the grid rather than the model and skips hidden rows, so a position in the result is a
// visible row and not a file index. After HideAllBut(2, 0), for example, entry 1 is the text of
// file 2.
QStringList column(const TfraFileGrid& frame, int c) {
  QStringList out;
  for (int r = 0; r < frame.elxGrid->topLevelItemCount(); ++r)
    if (!frame.elxGrid->topLevelItem(r)->isHidden()) out << frame.elxGrid->topLevelItem(r)->text(c);
  return out;
}

// A frame inside a parent panel, with a Gerber file, a drill file and a text file.
struct Fixture {
  // Declared before frame because frame's initializer takes its address. As the Qt parent it also
  // owns and deletes the frame, and it is the widget on which the tests read the helpContext and
  // helpKeyword properties.
  QWidget parent;
  TfraFileGrid* frame = new TfraFileGrid(&parent);
  Fixture() {
    parent.resize(420, 300);
    frame->resize(420, 300);
    // The order of these three calls fixes the indexes 0, 1 and 2 that the tests use as plain
    // numbers, so a further file belongs after them.
    frame->Grid().AddFile(u"board-top.gbr"_s, buffer(kGerberX));
    frame->Grid().AddFile(u"board.drl"_s, buffer(kDrill));
    frame->Grid().AddFile(u"notes.txt"_s, buffer(kText));
  }
  // Looks the file up afresh on each call, by its index in the model; deleting a file shifts the
  // indexes after it.
  TImportFile& file(qsizetype i) { return *frame->Grid().Files(i); }
  // Writes the layer directly into the file instead of running a linking pass, so neither names
  // nor filters play a part, and then redraws. A positive ID counts as linked here, and zero or
  // less as unlinked.
  void link(qsizetype i, int32_t layer) {
    file(i).SetLayer(TQelLayerID(layer));
    frame->UpdateGrid();
  }
  // Gives a point 5 pixels inside the column's left edge, at half the row's height. It is in
  // viewport coordinates, so mouse events must be sent to the viewport and not to the tree, whose
  // area also holds the header.
  QPoint cell(int row, int col) const {
    const QRect r = frame->elxGrid->visualItemRect(frame->elxGrid->topLevelItem(row));
    return {frame->elxGrid->columnViewportPosition(col) + 5, r.center().y()};
  }
};

// With the program's style and a desktop font, names linking (all five columns): every caption is
// whole ("File type", not "File typ"), no layer name is clipped, and every column is
// in view without scrolling sideways, the frame holding out for the room that takes.
TEST(FileGridFrame, ColumnsFitTheirContentAndThePane) {
  QWidget parent;
  // Style sheet and font are set on the parent before the frame is made, so the frame inherits
  // both and its column widths are measured with them.
  parent.setStyleSheet(smokeyQuartzKamriStyleSheet());
  parent.setFont(QFont(u"DejaVu Sans"_s, 10));
  auto* frame = new TfraFileGrid(&parent);
  parent.resize(425, 300);
  frame->resize(425, 300);
  frame->Grid().AddFile(u"hellboard-copper-bottom-layer.gbl"_s, buffer(kGerberX));
  frame->Grid().AddFile(u"board.drl"_s, buffer(kDrill));
  // This layer's caption is "Copper bottom", a long text for the last column, which makes the
  // clipping check below worth something.
  frame->Grid().Files(0)->SetLayer(TQelLayerID(1281));
  frame->Grid().SetNameLinking(true);  // side and style shown too
  frame->UpdateGrid();
  parent.show();
  // Lets the pending show, resize and layout events run; sizes read before this would not be the
  // final ones.
  QApplication::processEvents();
  QTreeWidget* grid = frame->elxGrid;
  QHeaderView* header = grid->header();
  ASSERT_EQ(grid->topLevelItem(0)->text(4), u"Copper bottom"_s);
  ASSERT_FALSE(header->isSectionHidden(2));
  int total = 0;
  for (int c = 0; c < header->count(); ++c) {
    if (header->isSectionHidden(c)) continue;
    total += header->sectionSize(c);
    const std::string caption = grid->headerItem()->text(c).toStdString();
    // The section size hint is the width the header needs for its caption, so a smaller section
    // would cut the caption off.
    EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption;
    if (c == 0) continue;  // the name takes the rest
    for (int r = 0; r < grid->topLevelItemCount(); ++r) {
      const QTreeWidgetItem* item = grid->topLevelItem(r);
      // Strictly greater, because a cell needs some margin besides the bare width of its text.
      EXPECT_GT(header->sectionSize(c), QFontMetrics(item->font(c)).horizontalAdvance(item->text(c)))
          << caption << ": " << item->text(c).toStdString();
    }
  }
  // The viewport leaves out the tree's border and any vertical scroll bar, so this measures the
  // room that the columns really have. Hidden columns were not added to the total.
  EXPECT_LE(total, grid->viewport()->width());
  EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
}

TEST(GridDisplay, NamesSidesStylesAndMenuTypes) {
  // Each row is the stored name, the common part, a flag and the expected display name. With the
  // flag set, the first folder goes, so "a/b/top.gbr" becomes "b/top.gbr"; with it clear the path
  // stays whole. The common part is cut out wherever the flag stands.
  const std::tuple<const char*, const char*, bool, const char*> names[] = {
      {"gerber/top.gbr", "", true, "top.gbr"},
      {"a/b/top.gbr", "", true, "b/top.gbr"},
      {"a/b/top.gbr", "", false, "a/b/top.gbr"},
      {"BOARD-top.gbr", "BOARD-", false, "top.gbr"},
      {"board-top.gbr", "BOARD-", false, "board-top.gbr"},  // case-sensitive
      {"x-y-x-y.gbr", "x-y", false, "-x-y.gbr"},            // the first occurrence only
  };
  for (const auto& [name, common, zip, shown] : names)
    EXPECT_EQ(GridFileName(QString::fromLatin1(name), QString::fromLatin1(common), zip), QString::fromLatin1(shown));
  // Four calls give only three letters: lsNA must add nothing, since a file without a side shows
  // an empty cell.
  EXPECT_EQ(GridSideText(lsTop) + GridSideText(lsBottom) + GridSideText(lsInner) + GridSideText(lsNA), u"TBI"_s);
  // clang-format off
  const std::pair<TLayerStyle, const char*> styles[] = {
      {lyCopper, "Cu"},     {lyOuter, "Cu out"},  {lyInner, "Cu in"},     {lyInnerNeg, "Cu in/neg"},
      {lySolder, "SM"},     {lyNotation, "No"},   {lyPaste, "PM"},        {lyGlue, "Glue"},
      {lyGold, "Gold"},     {lyPeelOff, "PeelOff"}, {lyDrill, "PLT"},     {lyNPDrill, "NPT"},
      {lyDrillDepth, "B/B"}, {lyRoute, "Rou"},    {lyScoring, "v-cut"},   {lyDrawing, "Drw"},
      {lyMech, "Mech"},     {lyAssembly, "Assy"}, {lyCore, ""},           {lyNone, ""},
  };
  // clang-format on
  for (const auto& [style, text] : styles)
    EXPECT_EQ(GridStyleText(style), QString::fromLatin1(text)) << text;
  // These tags are the numbers that popChangeFileType takes, so the calls with 0, 1, 2 and 3 in
  // the type test below mean Unused, Gerber, drill and text.
  const std::pair<int, TFileType> tags[] = {{0, ftUnused}, {1, ftXGerber}, {2, ftDrill}, {3, ftText},
                                            {4, ftPDF}, {5, ftZip}, {6, ftExcellon}, {7, ftHpgl},
                                            {8, ft356}, {9, ftOther}};
  for (const auto& [tag, ft] : tags) EXPECT_EQ(FileTypeOfMenuTag(tag), ft) << tag;
}

TEST(FileGridFrame, HelpTextOfEveryState) {
  // Rebuilds the markup around title and hint. The comparison is on the whole string, so a changed
  // word or tag in the help text has to be changed here as well.
  const auto html = [](const char* title, const char* hint) {
    return u"<p><font color=\"link\">"_s + QString::fromUtf8(title) + u"</font> "_s + QString::fromUtf8(hint) + u"</p>"_s;
  };
  // clang-format off
  const std::pair<int32_t, QString> states[] = {
      {7000, html("No files input.", "Use File|Add File(s) menu item to open input files.")},
      {7005, html("Files Input. No gerber or drill files input.",
                  "Right-click on a file to change it's file type or choose File|Add File(s) to open additional files.")},
      {7010, html("Files Input. None linked.",
                  "Click (with left mouse-button) on the \"Layer\" column to link a file to a layer in the stackup.")},
      {7020, html("Files input. Some linked.",
                  "Continue linking until all files are linked to layers or marked as unused. You can hide linked files "
                  "by checking the \"Hide linked files\" check box.")},
      {7030, html("Files Input. All Linked.",
                  "All files are linked. Go to the \"Drill tools\" tab to check/specify drill tool sizes.")},
  };
  // clang-format on
  for (const auto& [state, text] : states) EXPECT_EQ(GridHelpHtml(state), text) << state;
}

TEST(FileGridFrame, RowsCellsAndHelpStatesFollowTheLinks) {
  Fixture f;
  int helpCalls = 0;
  // Set before the first UpdateGrid so that the first state is counted too. The sender must be the
  // frame itself, not the parent that carries the properties.
  f.frame->OnHelpChanged = [&](QWidget* sender) {
    EXPECT_EQ(sender, f.frame);
    ++helpCalls;
  };
  f.frame->UpdateGrid();
  QTreeWidget* grid = f.frame->elxGrid;
  EXPECT_EQ(grid->headerItem()->text(0), u"File name"_s);
  EXPECT_EQ(grid->header()->height(), 19);
  EXPECT_TRUE(grid->isColumnHidden(2));  // side and style only while names link
  EXPECT_EQ(column(*f.frame, 0), (QStringList{u"board-top.gbr"_s, u"board.drl"_s, u"notes.txt"_s}));
  // The text file shows "N/A" because it is not offered for linking; the other two wait for a
  // layer.
  EXPECT_EQ(column(*f.frame, 4), (QStringList{u"Not selected"_s, u"Not selected"_s, u"N/A"_s}));
  // An unlinked layer cell is drawn like a hyperlink, underlined and blue, as a click there opens
  // the layer menu.
  EXPECT_TRUE(grid->topLevelItem(0)->font(4).underline());
  EXPECT_EQ(grid->topLevelItem(0)->foreground(4).color(), QColor(Qt::blue));
  // The frame publishes its help state as dynamic properties of its parent: 7010 with nothing
  // linked, 7020 with some files linked and 7030 with all.
  EXPECT_EQ(f.parent.property("helpContext").toInt(), 7010);

  f.link(0, 1280);
  EXPECT_EQ(column(*f.frame, 4)[0], TQelLayerID(1280).LayerName());
  EXPECT_EQ(grid->topLevelItem(0)->background(4).color(), goodGroundColour(grid->palette()));  // linked
  EXPECT_EQ(grid->topLevelItem(1)->background(4).style(), Qt::NoBrush);
  EXPECT_EQ(f.parent.property("helpContext").toInt(), 7020);
  f.link(1, 768);
  // The state is 7030 although notes.txt has no layer: only the Gerber and the drill file count
  // towards "all linked".
  EXPECT_EQ(f.parent.property("helpContext").toInt(), 7030);
  EXPECT_EQ(f.parent.property("helpKeyword").toString(),
            u"<p><font color=\"link\">Files Input. All Linked.</font> All files are linked. Go to the "
            "\"Drill tools\" tab to check/specify drill tool sizes.</p>"_s);
  // The count so far is remembered instead of a fixed number, so the check concerns only whether a
  // redraw without a change of state stays silent.
  const int calls = helpCalls;
  f.frame->UpdateGrid();
  EXPECT_EQ(helpCalls, calls);  // told only when the state changes

  // Only text files: 7005; none: 7000.
  f.frame->Grid().ImportFiles().Delete(1);
  // The higher index was deleted first. Had 0 gone first, the drill file would have moved to 0 and
  // the text file to 1, and the second Delete would have taken the text file.
  f.frame->Grid().ImportFiles().Delete(0);
  f.frame->UpdateGrid();
  EXPECT_EQ(f.parent.property("helpContext").toInt(), 7005);
  // No UpdateGrid follows, so the handler has to empty the list, redraw and publish the new state
  // by itself.
  f.frame->mnuContextClearClick();
  EXPECT_EQ(f.parent.property("helpContext").toInt(), 7000);
  EXPECT_EQ(grid->topLevelItemCount(), 0);
}

TEST(FileGridFrame, DisplayOptionsAndHideAllBut) {
  Fixture f;
  f.frame->Grid().SetNameLinking(true);
  f.file(0).Side = lsTop;
  f.file(0).Style = lyCopper;
  f.frame->UpdateGrid();
  EXPECT_FALSE(f.frame->elxGrid->isColumnHidden(2));
  EXPECT_EQ(column(*f.frame, 2)[0] + column(*f.frame, 3)[0], u"TCu"_s);

  // The selected file, once linked, leaves the grid with HideLinked; nothing is selected then.
  f.frame->Grid().SetHideLinked(true);
  // Selected while still visible. link() then redraws with HideLinked on, the row leaves the grid,
  // and the selection must become -1 instead of passing to the row that moves up.
  f.frame->SelectIndex(0);
  f.link(0, 1280);
  EXPECT_EQ(column(*f.frame, 0), (QStringList{u"board.drl"_s, u"notes.txt"_s}));
  EXPECT_EQ(f.frame->SelectedIndex(), -1);
  f.frame->Grid().SetHideLinked(false);
  f.frame->Grid().SetHideNonImg(true);
  f.frame->UpdateGrid();
  // The linked Gerber file is back and the text file is gone, so the two filters work
  // independently of each other.
  EXPECT_EQ(column(*f.frame, 0), (QStringList{u"board-top.gbr"_s, u"board.drl"_s}));
  f.frame->Grid().SetHideNonImg(false);
  f.frame->Grid().SetHideCommon(true);
  f.frame->UpdateGrid();
  const QString common = f.frame->Grid().ImportFiles().CommonPart();
  // With an empty common part the shortened name would equal the full one, and the comparison
  // below would prove nothing.
  ASSERT_FALSE(common.isEmpty());
  EXPECT_EQ(column(*f.frame, 0)[0], GridFileName(u"board-top.gbr"_s, common, false));
  f.frame->Grid().SetHideCommon(false);

  // The order of the two arguments does not set the order of the rows: file 0 still stands above
  // file 2. The first argument is the one that becomes selected.
  f.frame->HideAllBut(2, 0);
  EXPECT_EQ(column(*f.frame, 0), (QStringList{u"board-top.gbr"_s, u"notes.txt"_s}));
  EXPECT_EQ(f.frame->SelectedIndex(), 2);
  // Passing -1 for both takes the restriction away and shows the three rows again.
  f.frame->HideAllBut(-1, -1);
  EXPECT_EQ(column(*f.frame, 0).size(), 3);

  // A header sort survives the redraw.
  f.frame->elxGrid->sortByColumn(0, Qt::DescendingOrder);
  f.frame->UpdateGrid();
  EXPECT_EQ(column(*f.frame, 0), (QStringList{u"notes.txt"_s, u"board.drl"_s, u"board-top.gbr"_s}));
}

TEST(FileGridFrame, ClicksShowFilesAndOpenTheFittingPopup) {
  Fixture f;
  f.frame->UpdateGrid();
  // The grid must be shown and laid out before the clicks, because their positions come from the
  // rows' real rectangles.
  f.parent.show();
  QStringList shown;
  int cleared = 0;
  // Setting viewed to true is the owner's answer that the file could be drawn; the frame carries
  // it over into the file's Viewed flag, which is checked after the first click.
  f.frame->Grid().OnShowImage = [&](QBuffer&, const QString& name, int32_t, TFileType, bool& viewed) {
    shown << name;
    viewed = true;
  };
  f.frame->Grid().OnShowText = [&](QIODevice& s) { shown << QString::fromLatin1(s.readAll()); };
  f.frame->Grid().OnClearImage = [&] { ++cleared; };
  QWidget* vp = f.frame->elxGrid->viewport();

  QTest::mouseClick(vp, Qt::LeftButton, {}, f.cell(0, 0));
  EXPECT_EQ(shown, QStringList{u"board-top.gbr"_s});
  EXPECT_TRUE(f.file(0).Viewed);
  // A click on the name column shows the file but opens no layer menu; only the layer column does
  // that.
  EXPECT_EQ(f.frame->popLayerOpened, nullptr);
  QTest::mouseClick(vp, Qt::LeftButton, {}, f.cell(2, 0));
  EXPECT_EQ(shown.last(), QString::fromLatin1(kText));
  // Three pixels above the bottom edge lies below the last of the three rows, so this click hits
  // no file and the owner is told to clear the picture.
  QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(5, vp->height() - 3));
  EXPECT_EQ(cleared, 1);

  const std::pair<int, QMenu*> popups[] = {{0, f.frame->popLayerGerber},
                                           {1, f.frame->popLayerDrill},
                                           {2, f.frame->popLayerOther}};
  for (const auto& [row, menu] : popups) {
    QTest::mouseClick(vp, Qt::LeftButton, {}, f.cell(row, 4));
    EXPECT_EQ(f.frame->popLayerOpened, menu) << row;
    // An open popup would take the next mouse click for itself, so each one is closed before the
    // next row is tried.
    if (menu) menu->hide();
  }
  // Releasing a key shows the focused file again.
  shown.clear();
  f.frame->SelectIndex(1);
  // Sent to the tree and not to its viewport, since the tree has the keyboard focus. Selecting and
  // releasing together must show the file exactly once.
  QTest::keyRelease(f.frame->elxGrid, Qt::Key_Up);
  EXPECT_EQ(shown, QStringList{u"board.drl"_s});

  // The right button: the view entry's caption and the report entry fit the file.
  QTest::mouseClick(vp, Qt::RightButton, {}, f.cell(2, 0));
  EXPECT_EQ(f.frame->mnuContextView->text(), u"View file"_s);
  EXPECT_FALSE(f.frame->mnuContextReport->isEnabled());
  f.frame->popContext->hide();
  QTest::mouseClick(vp, Qt::RightButton, {}, f.cell(0, 0));
  EXPECT_EQ(f.frame->mnuContextView->text(), u"View file as text"_s);
  EXPECT_TRUE(f.frame->mnuContextReport->isEnabled());
  // The report entry carries the ID of the file under the pointer, not its row, so sorting or
  // filtering does not change which file is meant.
  EXPECT_EQ(f.frame->mnuContextReport->data().toInt(), f.file(0).ID());
  f.frame->popContext->hide();
  // The blanks and the line end around the text must be trimmed before the message is shown.
  f.file(0).Report = u"  Undefined D-code: D12 \r\n"_s;
  ScriptedMessages messages;
  f.frame->mnuContextReportClick();
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].text, u"Undefined D-code: D12"_s);
  EXPECT_EQ(messages.requests()[0].caption, u"Parsing report for board-top.gbr"_s);
  // A report of blanks only still answers, with its own text.
  f.file(0).Report = u" \r\n"_s;
  // A second recorder starts with an empty list, so its single entry can only come from the second
  // click.
  ScriptedMessages empty;
  f.frame->mnuContextReportClick();
  ASSERT_EQ(empty.requests().size(), 1u);
  EXPECT_EQ(empty.requests()[0].text, u"Nothing to report"_s);
  EXPECT_EQ(empty.requests()[0].caption, u"Parsing report for board-top.gbr"_s);
}

// The grid's five columns and the context menu as the user sees it: its entries in order, the
// "Change File Type" entries each giving its own type, and the entries the window never shows.
TEST(FileGridFrame, ColumnsAndContextMenuEntries) {
  Fixture f;
  f.frame->UpdateGrid();
  QStringList captions;
  for (int c = 0; c < f.frame->elxGrid->columnCount(); ++c) captions << f.frame->elxGrid->headerItem()->text(c);
  EXPECT_EQ(captions, (QStringList{u"File name"_s, u"File type"_s, u"Side"_s, u"Style"_s, u"Layer"_s}));

  struct Entry {
    QString text;
    bool visible, enabled;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> entries;
  for (QAction* a : f.frame->popContext->actions()) {
    const bool visible = a->isVisible();
    a->setVisible(true);  // a hidden action reads as disabled: its own flag shows once it is visible
    // Separators have no caption and are recorded as "-". They keep their places in the list, the
    // hidden ones included, so the order of the groups is checked too.
    entries.push_back({a->isSeparator() ? u"-"_s : a->text(), visible, a->isEnabled()});
    a->setVisible(visible);
  }
  const std::vector<Entry> expected{
      {u"&View file as text"_s, true, true},
      {u"View file's &import report"_s, true, true},
      {u"Change File &Type"_s, true, true},
      {u"Du&plicate file"_s, true, true},
      {u"&Replace file"_s, true, true},
      {u"-"_s, true, true},
      {u"&Unlink all files"_s, true, true},
      {u"Re-&link files"_s, true, true},
      {u"-"_s, false, true},
      {u"&Delete File"_s, false, true},
      {u"&Clear File List"_s, false, true},
      {u"-"_s, false, true},
      {u"Choose &Filter"_s, false, false},
      {u"R&e-load drill files (to choose a different zero suppression)"_s, false, false},
      {u"-"_s, false, true},
      {u"File linking as JSON"_s, false, true},
      {u"File linking as NVPs"_s, false, true},
  };
  // Stops here on a different length, because the loop below indexes both lists with the same
  // counter.
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].text, expected[i].text) << i;
    EXPECT_EQ(entries[i].visible, expected[i].visible) << expected[i].text.toStdString();
    EXPECT_EQ(entries[i].enabled, expected[i].enabled) << expected[i].text.toStdString();
  }

  // Each type entry, chosen from the menu on the unlinked text file, makes the file of its type.
  f.frame->Grid().OnShowImage = [](QBuffer&, const QString&, int32_t, TFileType, bool& viewed) { viewed = true; };
  const std::pair<QString, TFileType> types[] = {
      {u"&Gerber"_s, ftXGerber}, {u"&Drill"_s, ftDrill}, {u"&Excellon (with routing)"_s, ftExcellon},
      {u"&Text"_s, ftText},      {u"&HP-GL"_s, ftHpgl},  {u"IPC-D-356"_s, ft356},
      {u"&Unused"_s, ftUnused}};
  // Seven entries against ten menu tags: PDF, ZIP and Other have a tag but cannot be chosen from
  // this menu.
  const QList<QAction*> typeEntries = f.frame->mnuChangeType->actions();
  ASSERT_EQ(typeEntries.size(), std::size(types));
  for (qsizetype i = 0; i < typeEntries.size(); ++i) {
    SCOPED_TRACE(types[i].first.toStdString());
    EXPECT_EQ(typeEntries[i]->text(), types[i].first);
    // Selected anew on each pass, so the target stays file 2 whatever the redraw after the
    // previous change did to the selection.
    f.frame->SelectIndex(2);
    typeEntries[i]->trigger();
    EXPECT_EQ(f.file(2).FileType(), types[i].second);
  }
}

TEST(FileGridFrame, ChangeTypeRefusesLinkedFilesAndAsksOnlyToDraw) {
  Fixture f;
  f.frame->UpdateGrid();
  int asked = 0;
  bool answer = false;
  // Captures answer by reference, so one callback can first refuse and later agree, while asked
  // counts how often the owner was consulted at all.
  f.frame->Grid().OnShowImage = [&](QBuffer&, const QString&, int32_t, TFileType, bool& viewed) {
    ++asked;
    viewed = answer;
  };
  f.link(0, 1280);
  f.frame->SelectIndex(0);
  {
    ScriptedMessages messages;
    f.frame->popChangeFileType(2);
    EXPECT_EQ(messages.texts(), QStringList{u"The file type of a linked file may not be changed. Please "
                                            "unlink the file and try again."_s});
  }
  EXPECT_EQ(f.file(0).FileType(), ftXGerber);
  // The refusal for a linked file comes before the owner is asked to draw, so the count is still
  // zero.
  EXPECT_EQ(asked, 0);

  // Drawable: changed only when the owner could draw it.
  f.frame->SelectIndex(2);
  f.frame->popChangeFileType(1);
  // The owner was asked but left viewed false, so the file keeps its text type.
  EXPECT_EQ(f.file(2).FileType(), ftText);
  EXPECT_EQ(asked, 1);
  answer = true;
  f.frame->popChangeFileType(1);
  EXPECT_EQ(f.file(2).FileType(), ftXGerber);
  EXPECT_TRUE(f.file(2).Viewed);
  // Text and Unused change at once, unviewed, without asking.
  f.frame->SelectIndex(1);
  f.frame->popChangeFileType(3);
  EXPECT_EQ(f.file(1).FileType(), ftText);
  EXPECT_FALSE(f.file(1).Viewed);
  f.frame->popChangeFileType(0);
  EXPECT_EQ(f.file(1).FileType(), ftUnused);
  // Still the two questions for the Gerber type, one refused and one granted; the changes to text
  // and Unused added none.
  EXPECT_EQ(asked, 2);
  // Read without an UpdateGrid call, so the type change itself must have redrawn the row.
  EXPECT_EQ(column(*f.frame, 1)[1], FileTypeName(ftUnused));
}

TEST(FileGridFrame, UnlinkAllKeepsDrillLinksAndDeleteAsks) {
  Fixture f;
  // Becomes index 3, giving two linked Gerber files besides the drill file.
  f.frame->Grid().AddFile(u"board-bot.gbr"_s, buffer(kGerberX));
  // The owner's answer to a link change comes back through success. It is true here, so a refusal
  // cannot be the reason why a file stays linked.
  f.frame->Grid().OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                                  bool& success, int32_t&) { success = true; };
  f.link(0, 1280);
  f.link(3, 1281);
  f.link(1, 768);
  f.frame->SelectIndex(0);
  f.frame->mnuContextUnlinkAllClick();
  // Both Gerber files lose their layers although only file 0 is selected, while the drill file
  // keeps 768. The check allows zero or less, as either means unlinked.
  EXPECT_LE(f.file(0).Layer().ID, 0);
  EXPECT_LE(f.file(3).Layer().ID, 0);
  EXPECT_EQ(f.file(1).Layer().ID, 768);

  // Duplicate: same bytes, type and name, a new ID, unlinked.
  f.frame->SelectIndex(1);
  f.frame->mnuContextDuplicateClick();
  ASSERT_EQ(f.frame->Grid().FileCount(), 5);
  EXPECT_EQ(f.file(4).Stream().data(), f.file(1).Stream().data());
  EXPECT_EQ(f.file(4).FileType(), f.file(1).FileType());
  EXPECT_NE(f.file(4).ID(), f.file(1).ID());
  // The copy must not inherit the layer of its linked source, or two files would claim layer 768.
  EXPECT_LT(f.file(4).Layer().ID, 0);

  // Delete asks with the name; Cancel keeps the file, Yes unlinks and removes it.
  {
    // The answers are used up in order: the first click gets Cancel, the second gets Yes.
    ScriptedMessages messages{mrCancel, mrYes};
    f.frame->SelectIndex(1);
    f.frame->mnuContextDeleteClick();
    EXPECT_EQ(f.frame->Grid().FileCount(), 5);
    f.frame->SelectIndex(1);
    f.frame->mnuContextDeleteClick();
    EXPECT_EQ(messages.texts()[0], u"Delete \"board.drl\" ?"_s);
  }
  EXPECT_EQ(f.frame->Grid().FileCount(), 4);
  EXPECT_EQ(f.frame->SelectedIndex(), -1);
  // Deleting the file also frees its layer. The duplicate has the same name but was never linked,
  // so nothing holds 768 any more.
  EXPECT_FALSE(f.frame->Grid().ImportFiles().IsLinked(768));

  // The hidden entries exist but are not shown.
  EXPECT_FALSE(f.frame->mnuContextDelete->isVisible());
  EXPECT_FALSE(f.frame->mnuJson->isVisible());
  ScriptedMessages messages;
  // The entry is hidden in the menu, but its handler still works and puts the file names into a
  // message.
  f.frame->mnuNVPsClick(true);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].contains(u"board-top.gbr"_s)) << messages.texts()[0].toStdString();
}

// "Unlink all" goes over the grid's rows: rows hidden while a linking conflict is shown are
// unlinked as well, files that the display options leave out of the grid are not.
TEST(FileGridFrame, UnlinkAllVisitsTheGridsRows) {
  for (const bool hideLinked : {false, true}) {
    SCOPED_TRACE(hideLinked);
    Fixture f;
    f.frame->Grid().AddFile(u"board-bot.gbr"_s, buffer(kGerberX));
    f.frame->Grid().OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                                    bool& success, int32_t&) { success = true; };
    f.link(0, 1280);
    f.link(3, 1281);
    f.frame->Grid().SetHideLinked(hideLinked);
    f.frame->UpdateGrid();
    f.frame->HideAllBut(1, -1);  // a conflict on the drill file: only its row is shown
    f.frame->mnuContextUnlinkAllClick();
    // The flag itself is the expected value. When false, both rows are merely hidden by
    // HideAllBut, are still in the grid and get unlinked. When true, HideLinked has kept the files
    // out of the grid, so the loop over the rows never meets them and they stay linked.
    EXPECT_EQ(f.file(0).Layer().ID > 0, hideLinked);
    EXPECT_EQ(f.file(3).Layer().ID > 0, hideLinked);
  }
}

TEST(FileGridFrame, ReplaceTakesTheChosenFilesBytesAndTellsTheOwner) {
  Fixture f;
  f.frame->UpdateGrid();
  Folder dir;
  // The extra attribute line makes these bytes differ from those already in file 0, so finding it
  // at the end of the data proves that the new content was handed over. The subfolder gives the
  // remembered path a value of its own.
  const QString chosen = dir.write(u"new/top-v2.gbr"_s, kGerberX + "%TF.Part,Single*%\r\n");
  f.link(0, 1280);
  // Each entry holds the name, the new layer, the previous layer and the bytes passed to the
  // owner.
  std::vector<std::tuple<QString, int32_t, int32_t, QByteArray>> told;
  f.frame->Grid().OnReplaceFile = [&](QBuffer& s, const QString& name, int32_t, int32_t now, int32_t prev,
                                      TFileType, bool& success, int32_t&) {
    told.emplace_back(name, now, prev, s.data());
    success = true;
  };
  {
    // The empty string stands for a cancelled file dialog. The second click works without
    // selecting again, so a cancelled dialog must leave the selection alone.
    ScriptedInputs inputs({}, {QString(), chosen});  // cancelled once, then the file
    f.frame->SelectIndex(0);
    f.frame->mnuContextReplaceClick();
    EXPECT_TRUE(told.empty());
    f.frame->mnuContextReplaceClick();
  }
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(std::get<0>(told[0]), f.file(0).FullName());  // the name and type stay
  // New and previous layer are both 1280: replacing the content is reported as a change of file on
  // the same layer, not as an unlinking.
  EXPECT_EQ(std::get<1>(told[0]), 1280);
  EXPECT_EQ(std::get<2>(told[0]), 1280);
  EXPECT_TRUE(std::get<3>(told[0]).endsWith("%TF.Part,Single*%\r\n"));
  EXPECT_EQ(f.frame->Grid().MRUPath(), QFileInfo(chosen).absolutePath());

  // Re-link runs the linking again over the set.
  int linked = 0;
  f.frame->Grid().OnLinkFile = [&](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                                   bool& success, int32_t&) { success = true; ++linked; };
  // Unlinked first, so that the linking run has a file left to place.
  f.file(0).SetLayer(TQelLayerID(-1));
  f.frame->Grid().SetNameLinking(true);
  ScriptedMessages quiet;  // nothing is asked for this small set
  f.frame->mnuContextRelinkClick();
  EXPECT_GT(linked, 0);
}

TEST(FileGridFrame, RelinkChoosesTheFilterForTheNamesFirst) {
  // Starts without settings that another test may have left behind, so Protel is the one filter
  // chosen by this test.
  QFile::remove(ConfigIniPath());
  TIniFile(ConfigIniPath()).WriteBool(u"ImportFilters"_s, u"Tarnis_Protel"_s, true);
  TfraFileGrid frame;
  TFileGrid& grid = frame.Grid();
  LinkRecorder owner;
  owner.attach(grid);
  grid.SetNameLinking(true);
  // The three files have identical bytes, so only their extensions can tell the layers apart.
  for (const QString& name : {u"b.GTL"_s, u"b.GBL"_s, u"b.GTS"_s}) grid.AddFile(name, buffer(kGerberX));
  grid.RefreshFilters();  // offline: the built-in list with Protel chosen
  // The list has been read into memory by now, so the settings can go, and tests that run later do
  // not find them.
  QFile::remove(ConfigIniPath());
  // Left over from an earlier set: a filter under which the names are never read.
  grid.Filters()->SelectFilter(u"Brenvik"_s);
  ASSERT_EQ(grid.FilterName(), u"Brenvik"_s);
  ScriptedMessages messages;
  frame.mnuContextRelinkClick();
  EXPECT_EQ(grid.FilterName(), u"Protel"_s);
  EXPECT_GE(grid.LastPass(), 0);
  QList<int32_t> layers;
  for (qsizetype i = 0; i < grid.FileCount(); ++i) layers << grid.Files(i)->Layer().ID;
  // In the order the files were added: GTL goes to 1280, GBL to 1281 and GTS to 768. That result
  // needs the Protel filter to be in force before the names are read.
  EXPECT_EQ(layers, (QList<int32_t>{1280, 1281, 768}));
}

TEST(FileGridFrame, ViewRunsNothing) {
  Fixture f;
  f.frame->Grid().AddFile(u"datasheet.pdf"_s, buffer("%PDF-1.4\n1 0 obj\n<<>>\nendobj\ntrailer\n<<>>\n%%EOF\n"));
  // The length 8 is given because the header contains zero bytes, at which a plain C string would
  // end. "MZ" is the start of a DOS or Windows program, and the padding brings the file to 272
  // bytes.
  f.frame->Grid().AddFile(u"tool.exe"_s, buffer(QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) + QByteArray(200, '\0') + QByteArray(64, '\xff')));
  f.frame->UpdateGrid();
  QList<QUrl> launched;
  // Swaps the program-wide launcher for one that only records the URL and reports success, so no
  // desktop program starts during the test.
  const DocumentLauncher previous = setDocumentLauncher([&](const QUrl& u) { launched << u; return true; });
  // Counts the visible text viewers among all top-level windows; the cast yields null for windows
  // of other classes.
  auto viewers = [] {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) n += qobject_cast<TdlgTxtVwr*>(w) && w->isVisible();
    return n;
  };
  // Taken beforehand so that viewers left open by other tests do not disturb the counts, which are
  // checked as differences.
  const int before = viewers();
  f.frame->SelectIndex(0);  // Gerber: the text viewer
  f.frame->mnuContextViewClick();
  EXPECT_EQ(viewers(), before + 1);
  f.frame->SelectIndex(3);  // a document: a private copy opened by the desktop
  f.frame->mnuContextViewClick();
  ASSERT_EQ(launched.size(), 1);
  EXPECT_TRUE(launched[0].toLocalFile().endsWith(u".pdf"_s));
  ASSERT_EQ(f.frame->Grid().FileCount(), 5);
  f.frame->SelectIndex(4);  // a program: never run, only shown as text
  ASSERT_EQ(f.frame->SelectedIndex(), 4);
  // Makes sure that the file really was classed as something other than a document or text;
  // otherwise the check that it is not launched would say little.
  ASSERT_EQ(f.file(4).FileType(), ftOther);
  f.frame->mnuContextViewClick();
  EXPECT_EQ(launched.size(), 1);
  // One viewer for the Gerber file and one for the program; the PDF went to the launcher and
  // opened none.
  EXPECT_EQ(viewers(), before + 2);
  setDocumentLauncher(previous);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TdlgTxtVwr*>(w)) w->close();
}

// A real customer set: added from disk, linked by the model, shown in the grid.
TEST(FileGridFrame, CorpusProtelSetAddedAndLinked) {
  const QDir dir(corpusDir() + u"/gerbv/example/protel-pnp"_s);
  if (!dir.exists()) QEL_CORPUS_MISSING();
  QStringList paths;
  // Sorted by name, so the files are added in the same order on each file system.
  for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) paths << dir.filePath(name);
  QWidget parent;
  parent.resize(440, 560);
  auto* frame = new TfraFileGrid(&parent);
  frame->setGeometry(0, 0, 440, 560);
  frame->Grid().OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                                bool& success, int32_t&) { success = true; };
  TIniFile(ConfigIniPath()).WriteBool(u"ImportFilters"_s, u"Tarnis_Protel"_s, true);
  frame->Grid().RefreshFilters();  // offline: the built-in filters
  // The names link more than half of the set (the drill drawing and guide on user layers), so
  // nothing is asked and no filter is tried.
  ScriptedMessages messages;
  frame->Grid().SetNameLinking(true);
  frame->Grid().AddFiles(paths);
  frame->Grid().PerformLinking(true);
  frame->UpdateGrid();
  ASSERT_GE(frame->elxGrid->topLevelItemCount(), 20);
  QStringList linked;
  for (int r = 0; r < frame->elxGrid->topLevelItemCount(); ++r) {
    const QTreeWidgetItem* item = frame->elxGrid->topLevelItem(r);
    // The linked rows are recognised by the background of the layer cell, as a user would see
    // them, and not by asking the model.
    if (item->background(4).color() == goodGroundColour(frame->elxGrid->palette())) linked << item->text(0);
  }
  EXPECT_TRUE(linked.contains(u"SE_SG_IF_V2.GTL"_s)) << linked.join(u' ').toStdString();
  EXPECT_TRUE(linked.contains(u"SE_SG_IF_V2.GBL"_s));
  const int help = parent.property("helpContext").toInt();
  // Both states are accepted, since the set may hold files that the names do not link; what
  // matters is that some were.
  EXPECT_TRUE(help == 7020 || help == 7030) << help;

  const QString shots = qEnvironmentVariable("QEL_SCREENSHOT_DIR");  // a picture for a reviewer, when asked for
  if (!shots.isEmpty()) {
    parent.show();
    // Gives the window 50 milliseconds of running event loop to show and paint before it is
    // captured.
    QTest::qWait(50);
    EXPECT_TRUE(parent.grab().save(shots + u"/filegrid-protel-pnp.png"_s));
  }
}

}  // namespace
