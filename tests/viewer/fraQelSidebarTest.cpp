/*
 * Drives the viewer's side bar with key presses, row checks, menu clicks and package streams, then
 * reads back layer visibility, list rows, stored settings, messages and files on disk. Most tests
 * start from one rig that puts a board in a viewer, hands the viewer to the bar and fills the
 * layer list, with the configuration file under a temporary folder. Visibility lives in the
 * board's layer items, and the list rows point at those items, so a test that adds layers later
 * must fill the list again. The paths root, document launcher and colour dialog are replaced
 * through global hooks, so a test that replaces one restores it before it ends.
 */
#include "viewer/fraQelSidebar.h"

#include "ViewerWidgetsKit.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "widgets/OpenDocument.h"
#include "widgets/OpenDocumentCopy.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

using namespace viewertest;

namespace {

// A viewer showing a board of the given layers, and a side bar on it; the configuration file in
// a scratch folder.
struct SidebarRig {
  // The order of these members matters: they are destroyed in reverse, so the bar goes before the
  // viewer it was given, the viewer before its image and board, and the folder last.
  QTemporaryDir root;
  Board b;
  TQelImage image;
  std::unique_ptr<TQelViewer> viewer;
  TfraQelSidebar bar;

  // Sets the scratch root before the viewer is made and the list is filled, so configuration paths
  // asked for from here on lie below it.
  explicit SidebarRig(std::initializer_list<int32_t> ids) {
    setAppPathsRootForTesting(root.path());
    for (int32_t id : ids) {
      // The false starts the layer hidden, so a layer that visible() reports later was switched on
      // by the test itself.
      TQelLayerItem& l = b.layer(id, false);
      pad(set(l), shape<TQelShBasic>(l, 1 * kMm, ShRound, 0.f), mm(5, 5));
    }
    // Has to follow the pads, because the box is computed from the features present at this
    // moment.
    b.step().CalculateBoundingBox(true);
    image.resize(200, 200);
    viewer = std::make_unique<TQelViewer>(&image);
    viewer->SetBoard(b.board.get());
    bar.SetViewer(viewer.get());
    bar.PopulateLayerList();
  }
  // A destructor's body runs before the members are destroyed, so the override is lifted before
  // the folder it names is deleted.
  ~SidebarRig() { setAppPathsRootForTesting({}); }

  // Reads the board's own layer items and not the check list, so a result shows what the viewer
  // would draw. Sorting lets the expected ids be written in ascending order whatever order the
  // board holds: 1280, 1282, 1283, 1281 comes back as 1280, 1281, 1282, 1283.
  std::vector<int32_t> visible() {
    std::vector<int32_t> ids;
    for (qsizetype i = 0; i < b.step().FLayers.Count(); ++i)
      if (b.step().FLayers.GetItem(i)->FLayerID.Visible)
        ids.push_back(b.step().FLayers.GetItem(i)->LayerID());
    std::sort(ids.begin(), ids.end());
    return ids;
  }
  // Calls the handler directly, so neither keyboard focus nor a shown window is needed.
  void key(uint16_t k, TShiftState s) { bar.KeyDown(k, s); }
  // Opens the file anew for each call, so the caller looks at what was stored and not at a state
  // kept in the bar.
  TIniFile ini() { return TIniFile(ConfigIniPath()); }
};

const TShiftState kCtrl{ssCtrl};
const TShiftState kShift{ssShift};

// A row carries its layer's address as an integer in the user data. A row without that data
// converts to 0 and so gives a null pointer, which callers must check. The board owns the layer,
// so the pointer holds only while the board keeps it.
TQelLayerItem* rowLayer(QListWidget* list, int row) {
  return reinterpret_cast<TQelLayerItem*>(list->item(row)->data(Qt::UserRole).value<quintptr>());
}

// Gives the first row showing the layer with this id, passing over rows that carry no layer, or -1
// when there is none.
int rowOf(QListWidget* list, int32_t id) {
  for (int i = 0; i < list->count(); ++i)
    if (const TQelLayerItem* l = rowLayer(list, i); l && l->LayerID() == id) return i;
  return -1;
}

TEST(TfraQelSidebar, CopperMenusFollowTheBoardsLayers) {
  // clang-format off
  const struct {
    // Here shown is the number of copper entries expected. A negative variant has its positive's
    // id plus 256, and the two share one entry: FourLayersCtrl4 has five ids but four entries, as
    // 1537 belongs to 1281. NegativeInner still counts three, because 1538 stands for an inner
    // layer whose positive 1282 is absent.
    const char* name; std::vector<int32_t> ids; int shown; uint16_t key; std::vector<int32_t> after;
  } cases[] = {
      // "View layer 4" stands for the bottom; Ctrl+4 shows it with its negative variant.
      {"FourLayersCtrl4", {1280, 1282, 1283, 1281, 1537}, 4, '4', {1281, 1537}},
      {"FourLayersCtrl5", {1280, 1282, 1283, 1281},       4, '5', {}},  // hidden: nothing
      {"TwoLayersCtrl2",  {1280, 1281},                   2, '2', {1281}},
      {"NegativeInner",   {1280, 1538, 1281},             3, '2', {1538}},
      {"NoBottom",        {1280, 1282},                   2, '3', {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SidebarRig rig({});
    for (int32_t id : c.ids) rig.b.layer(id, false);
    // The rig's constructor filled the list from an empty board, so it is filled again now that
    // the case's layers exist; the copper entries are expected to follow.
    rig.bar.PopulateLayerList();
    // Index i belongs to copper entry i + 1, so with shown at 4 the entries 0 to 3 must be visible
    // and 4 to 9 hidden.
    for (int i = 0; i < 10; ++i) {
      EXPECT_EQ(rig.bar.mnuView[i]->isVisible(), i < c.shown) << i;
      EXPECT_EQ(rig.bar.mnuToggle[i]->isVisible(), i < c.shown) << i;
    }
    rig.key(c.key, kCtrl);
    EXPECT_EQ(rig.visible(), c.after);
  }
}

// The steps build on each other: Ctrl replaces what is shown, Shift changes it, and each
// expectation is the starting point of the next key. A step inserted in the middle shifts the
// results after it.
TEST(TfraQelSidebar, ViewAndToggleKeys) {
  SidebarRig rig({256, 600, 1280, 1281, 1536});
  rig.key('A', kCtrl);
  EXPECT_EQ(rig.visible(), (std::vector<int32_t>{256, 600, 1280, 1281, 1536}));
  rig.key('H', kCtrl);
  EXPECT_TRUE(rig.visible().empty());
  rig.key('D', kCtrl);
  EXPECT_EQ(rig.visible(), std::vector<int32_t>{600});
  rig.key('O', kShift);  // toggle the contour in addition
  EXPECT_EQ(rig.visible(), (std::vector<int32_t>{256, 600}));
  rig.key('1', kShift);  // copper 1 and its negative variant
  EXPECT_EQ(rig.visible(), (std::vector<int32_t>{256, 600, 1280, 1536}));
  // Of the five layers only 1281 is hidden at this point, so the inversion leaves just that one.
  rig.key('A', kShift);  // every layer inverted
  EXPECT_EQ(rig.visible(), std::vector<int32_t>{1281});
  rig.key('O', kCtrl);
  EXPECT_EQ(rig.visible(), std::vector<int32_t>{256});
  // Were Alt ignored, this would act as Ctrl+1 and show 1280 and 1536 in place of the contour.
  rig.key('1', TShiftState{ssCtrl, ssAlt});  // not exactly Ctrl: nothing
  EXPECT_EQ(rig.visible(), std::vector<int32_t>{256});
  // The check list shows what the keys did.
  for (int i = 0; i < rig.bar.LayerList()->count(); ++i) {
    QListWidgetItem* item = rig.bar.LayerList()->item(i);
    const auto* layer = reinterpret_cast<TQelLayerItem*>(item->data(Qt::UserRole).value<quintptr>());
    // A row may carry no layer, and then there is no visibility to compare its check mark with.
    if (layer) {
      EXPECT_EQ(item->checkState() == Qt::Checked, layer->FLayerID.Visible);
    }
  }
}

// Ctrl+T and Ctrl+B (and ShowSide 0 and 1, as the viewer frame calls it) show one side as the
// viewer draws it: with the stencil layers in stencil mode, the component layers when shown.
TEST(TfraQelSidebar, SidesFollowTheViewersStencilAndComponentModes) {
  // clang-format off
  const struct {
    // The nine layers exist in each run, so an id missing from after is one the bar must leave
    // hidden. TopStencil expects 256, 297 and 1280, which leaves out the bottom side as well as
    // 768 and 4240.
    const char* name; bool stencil, comps; int side; std::vector<int32_t> after;
  } cases[] = {
      {"TopWithComponents",  false, true,  0, {256, 768, 1280, 4240}},
      {"BottomWithComps",    false, true,  1, {256, 1024, 1281, 4241}},
      {"TopStencil",         true,  false, 0, {256, 297, 1280}},
      {"BottomStencil",      true,  false, 1, {256, 298, 1281}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both ways in must give the same layers. A new rig for each pass keeps the second from
    // inheriting what the first one showed.
    for (bool byKey : {true, false}) {
      SidebarRig rig({256, 297, 298, 768, 1024, 1280, 1281, 4240, 4241});
      rig.viewer->SetStencilMode(c.stencil);
      rig.viewer->SetShowComps(c.comps);
      // Starts from nothing shown, so the layers found afterwards come from the side request
      // alone.
      rig.key('H', kCtrl);
      if (byKey)
        rig.key(c.side == 0 ? 'T' : 'B', kCtrl);
      else
        rig.bar.ShowSide(c.side);
      EXPECT_EQ(rig.visible(), c.after) << byKey;
      // The check list shows the side.
      QListWidget* list = rig.bar.LayerList();
      const int top = rowOf(list, c.side == 0 ? 1280 : 1281);
      // Must stop the test here: for -1 the list returns a null item, which the next line would
      // dereference.
      ASSERT_GE(top, 0);
      EXPECT_EQ(list->item(top)->checkState(), Qt::Checked);
    }
  }
}

// "View with etch compensation" is offered only when allowed, with more than two rows and a
// copper row selected; it tells the host.
TEST(TfraQelSidebar, EtchCompensationEntry) {
  // clang-format off
  const struct {
    // A selected value of -1 leaves the list without a current row. Each refused case breaks one
    // condition: NotAllowed the permission, MaskRow the copper row, TwoRows the number of rows,
    // although its copper row is selected and the permission is given.
    const char* name; std::vector<int32_t> ids; bool enable; int32_t selected; bool offered;
  } cases[] = {
      {"CopperRow",       {1280, 1281, 768}, true,  1281, true},
      {"NotAllowed",      {1280, 1281, 768}, false, 1281, false},
      {"MaskRow",         {1280, 1281, 768}, true,  768,  false},
      {"NoRowSelected",   {1280, 1281, 768}, true,  -1,   false},
      {"TwoRows",         {1280, 1281},      true,  1280, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SidebarRig rig({});
    for (int32_t id : c.ids) rig.b.layer(id, true);
    rig.bar.PopulateLayerList();
    rig.bar.SetEnableComp(c.enable);
    int asked = 0;
    rig.bar.OnViewCompensate = [&] { ++asked; };
    if (c.selected > 0) {
      rig.bar.LayerList()->setCurrentRow(rowOf(rig.bar.LayerList(), c.selected));
      ASSERT_EQ(rig.bar.SelectedLayerID(), c.selected);
    }
    // Comes after the permission and the selection are set, since the entries' state checked below
    // depends on both.
    rig.bar.popLayersPopup();
    EXPECT_EQ(rig.bar.mnuCompensate->isVisible(), c.offered);
    // The colour entry needs a selected row but not a copper one: it is enabled for MaskRow, where
    // compensation is not offered.
    EXPECT_EQ(rig.bar.mnuColor->isEnabled(), c.selected > 0);
    if (c.offered) {
      rig.bar.mnuCompensate->trigger();
      EXPECT_EQ(asked, 1);
    }
  }
}

// On a panel the boards it holds show what the panel shows: the list copies each layer's
// visibility to them when it fills, and again when a row is checked or unchecked.
TEST(TfraQelSidebar, PanelVisibilityReachesItsBoards) {
  // Builds the panel by hand, because the rig's board holds a single step and not a container with
  // boards in it.
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  auto board = std::make_unique<TQelBoard>(false);
  auto owned = std::make_unique<TQelStepContainer>(board.get());
  // Kept as a plain pointer because the next line moves ownership to the board, which leaves owned
  // empty.
  TQelStepContainer* panel = owned.get();
  board->SetStep(std::move(owned));
  // The layer is given its visibility and pad while l still owns it; after the move into the step
  // l is null.
  const auto add = [](TQelStepItem& step, int32_t id, bool visible) {
    auto l = std::make_unique<TQelLayerItem>(id);
    l->FLayerID.SetVisible(visible);
    pad(set(*l), shape<TQelShBasic>(*l, kMm, ShRound, 0.f), mm(5, 5));
    step.FLayers.Add(std::move(l));
  };
  add(*panel, 1280, true);
  add(*panel, 1281, false);
  auto pcb = std::make_unique<TQelStepItem>(panel);
  // The embedded board starts with the opposite of the panel, 1280 hidden and 1281 shown, so the
  // checks after the list fills can pass only if the panel's visibility was copied over.
  add(*pcb, 1280, false);
  add(*pcb, 1281, true);
  pcb->CalculateBoundingBox(true);
  // AddStepItem takes the board over and returns its index among the embedded ones. Only this
  // reference is used from here on, as pcb is empty after the move.
  TQelStepItem& inner = *panel->FEmbeddeds.GetItem(panel->AddStepItem(std::move(pcb)));
  const auto shown = [&](int32_t id) {
    return inner.FLayers.GetFirstItemWithLayerID(id)->FLayerID.Visible;
  };
  {
    // The enclosing block destroys the bar, the viewer and the image while the board they use
    // still exists, and before the path override is lifted.
    TQelImage image;
    image.resize(200, 200);
    TQelViewer viewer(&image);
    viewer.SetBoard(board.get());
    TfraQelSidebar bar;
    bar.SetViewer(&viewer);
    bar.PopulateLayerList();
    EXPECT_TRUE(shown(1280));
    EXPECT_FALSE(shown(1281));
    QListWidget* list = bar.LayerList();
    // Changing the check state from code raises the same item signal as a click, so no mouse event
    // is needed.
    list->item(rowOf(list, 1280))->setCheckState(Qt::Unchecked);
    list->item(rowOf(list, 1281))->setCheckState(Qt::Checked);
    EXPECT_FALSE(shown(1280));
    EXPECT_TRUE(shown(1281));
  }
  setAppPathsRootForTesting({});
}

TEST(TfraQelSidebar, NextLayerCyclesThroughTheRows) {
  SidebarRig rig({256, 1280, 1281});
  const int rows = rig.bar.LayerList()->count();
  ASSERT_GE(rows, 3);
  std::vector<std::vector<int32_t>> seen;
  // Presses once more than there are rows: with 3 rows there are four presses, and the fourth must
  // show the same layer as the first.
  for (int press = 0; press <= rows; ++press) {
    rig.key('X', kCtrl);
    seen.push_back(rig.visible());
    EXPECT_EQ(rig.visible().size(), 1u) << press;
  }
  EXPECT_EQ(seen.front(), seen.back());  // wrapped to the first row
  EXPECT_NE(seen[0], seen[1]);
  EXPECT_NE(seen[1], seen[2]);
  // Shift+X shows the next row's layer as well, leaving the others.
  rig.key('X', kShift);
  // The loop left one layer shown, so adding the next row's makes two.
  EXPECT_EQ(rig.visible().size(), 2u);
}

TEST(TfraQelSidebar, CheckingARowShowsTheLayerAndTellsTheHost) {
  SidebarRig rig({1280, 1281});
  int changes = 0;
  rig.bar.OnVisChange = [&] { ++changes; };
  QListWidget* list = rig.bar.LayerList();
  QListWidgetItem* row = nullptr;
  // Without a break this ends on the last unchecked row. There is one, since the rig's layers
  // start hidden.
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Unchecked) row = list->item(i);
  ASSERT_TRUE(row);
  row->setCheckState(Qt::Checked);
  // Exactly one: checking a row changes the layer too, and that must not come back as a second
  // notice.
  EXPECT_EQ(changes, 1);
  list->setCurrentItem(row);
  EXPECT_GT(rig.bar.SelectedLayerID(), 0);
  EXPECT_FALSE(list->toolTip().isEmpty());
  rig.bar.ClearLayerSelection();
  EXPECT_EQ(rig.bar.SelectedLayerID(), -1);
}

TEST(TfraQelSidebar, ColoursAreStoredAndRestored) {
  SidebarRig rig({1280, 1281, 768});
  TQelLayerColors* colors = rig.viewer->Visitor()->LayerColors();
  // Set directly in the viewer's colour table, from which the bar derives both the custom colours
  // and the dialog's initial value.
  colors->SetItem(1280, 0x123456);  // not a basic colour: offered as a custom one
  colors->SetItem(1281, 0x0000FF);  // a basic colour: not offered
  const QStringList custom = rig.bar.LayerCustomColors();
  ASSERT_FALSE(custom.isEmpty());
  EXPECT_EQ(custom[0], "ColorA=123456");
  EXPECT_FALSE(custom.join(',').contains("0000ff"));

  QStringList offered;
  // Stands in for the colour dialog: it checks that the layer's current colour is passed in,
  // records the custom colours offered and answers with 0x00FF00. The earlier hook is kept so that
  // it can be put back.
  const LayerColorDialogHook old = setLayerColorDialogHook(
      [&](int32_t initial, const QStringList& c) -> std::optional<int32_t> {
        EXPECT_EQ(initial, 0x123456);
        offered = c;
        return 0x00FF00;
      });
  QListWidget* list = rig.bar.LayerList();
  for (int i = 0; i < list->count(); ++i)
    if (auto* l = reinterpret_cast<TQelLayerItem*>(list->item(i)->data(Qt::UserRole).value<quintptr>());
        l && l->LayerID() == 1280)
      list->setCurrentRow(i);
  ASSERT_EQ(rig.bar.SelectedLayerID(), 1280) << "the first row is not top copper";
  // Works on the selected row, hence the selection above. The answer must reach both the viewer's
  // colour table and the configuration, where the layer id is the key.
  rig.bar.mnuColorClick();
  setLayerColorDialogHook(old);
  EXPECT_EQ(offered, custom);
  EXPECT_EQ(colors->GetItem(1280), 0x00FF00);
  EXPECT_EQ(rig.ini().ReadInteger("CustomColors", "1280", -1), 0x00FF00);

  // With true the section stays, holding 14 entries, and 1280 returns to its classic colour; with
  // false the section is removed and the colour table emptied.
  rig.bar.mnuResetClick(true);
  EXPECT_EQ(rig.ini().ReadSection("CustomColors").size(), 14);
  EXPECT_EQ(colors->GetItem(1280), TQelLayerID(1280).ClassicColor());
  rig.bar.mnuResetClick(false);
  EXPECT_FALSE(rig.ini().SectionExists("CustomColors"));
  EXPECT_EQ(colors->Count(), 0);
}

// Listing depends on name, type, mode and product type together. The same fixture.stl is left out
// in fmOther but listed in fmGraphic for product type 24, while case.stl with type 1 is listed in
// fmOther. A version ending such as .v0 keeps a file out even in fmAll.
TEST(TfraQelSidebar, FileModes) {
  // clang-format off
  const struct { const char* name; QString file; TFileType type; int prod; TFileMode mode; bool listed; } cases[] = {
      {"PanelGerberInPanel",     "board-pt.gbr",          ftXGerber, 1,  fmPanel,    true},
      {"PanelGerberHidden",      "board-pt.gbr",          ftXGerber, 1,  fmHideAssy, false},
      {"BomInAssy",              "Bill of materials.xls", ftOther,   1,  fmAssy,     true},
      {"BomHidden",              "Bill of materials.xls", ftOther,   1,  fmHideAssy, false},
      {"FixtureModelOther",      "fixture.stl",           ftOther,   24, fmOther,    false},
      {"FixtureModelGraphic",    "fixture.stl",           ftOther,   24, fmGraphic,  true},
      {"BoardStlIsADocument",    "case.stl",              ftOther,   1,  fmOther,    true},
      {"VersionedNeverListed",   "top.gbr.v0",            ftXGerber, 1,  fmAll,      false},
      {"OldTextNeverListed",     "notes.txt.v2",          ftText,    1,  fmAll,      false},
      {"CamNotADocument",        "top.gbr",               ftXGerber, 1,  fmOther,    false},
      {"CamInNoAssy",            "top.gbr",               ftXGerber, 1,  fmNoAssy,   true},
      {"AssyCamNotInNoAssy",     "top-cm.gbr",            ftXGerber, 1,  fmNoAssy,   false},
      {"InternalHidden",         "BoardSpecs.txt",        ftText,    1,  fmGraphic,  false},
      {"StackupDrawingListed",   "StackupDrawing.pdf",    ftPDF,     1,  fmHideAssy, true},
      {"TestCircuitryAlways",    "Test Circuitry PCB.gbr",ftXGerber, 1,  fmHideAssy, true},
      {"NothingInNone",          "layout.pdf",            ftPDF,     1,  fmNone,     false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A static call, so no bar is built. Mind the order: the mode comes before the product type
    // here, but after it in the table.
    EXPECT_EQ(TfraQelSidebar::ShowFileInList(c.file, c.type, c.mode, c.prod), c.listed);
  }
}

TEST(TfraQelSidebar, ListsAPackageByItsModeAndProductType) {
  SidebarRig rig({1280});
  // The product type is not passed in: the bar has to take the 24 from the BoardSpecs.txt inside
  // the package.
  const QByteArray zip = package({{"BoardSpecs.txt", "Name=x\r\nProductTypeID=24\r\n"},
                                  {"fixture.stl", "solid x\nendsolid x\n"},
                                  {"layout.pdf", "%PDF-1.4\n"},
                                  {"top.gbr", "G04 top*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nM02*\n"}});
  QBuffer stream;
  stream.setData(zip);
  stream.open(QIODevice::ReadOnly);
  // Keeps the order of the rows, so the comparisons below check the order as well as the names.
  const auto listed = [&] {
    QStringList names;
    for (int i = 0; i < rig.bar.FilesList()->count(); ++i) names << rig.bar.FilesList()->item(i)->text();
    return names;
  };
  rig.bar.SetFileMode(fmOther);
  rig.bar.SetZipStream(&stream);
  EXPECT_EQ(rig.bar.ProdTypeID(), 24);
  // Of four members one remains: the specification is internal, the model of product type 24 is
  // not shown in this mode, and the Gerber file is no document.
  EXPECT_EQ(listed(), QStringList{"layout.pdf"});
  rig.bar.SetFileMode(fmGraphic);
  // The stream is set again after the mode changes, so the list is filled under the new mode.
  rig.bar.SetZipStream(&stream);
  EXPECT_EQ(listed(), (QStringList{"fixture.stl", "layout.pdf", "top.gbr"}));
  ASSERT_TRUE(rig.bar.ZipFiles());
  // Counts the package's members and not the rows: BoardSpecs.txt is among the four though it is
  // not listed.
  EXPECT_EQ(rig.bar.ZipFiles()->Count(), 4);

  QBuffer tiny;  // 64 bytes or less is no package
  tiny.setData(zip.left(64));
  tiny.open(QIODevice::ReadOnly);
  rig.bar.SetZipStream(&tiny);
  // A refused stream also drops the package before it, so no rows are left that point into the old
  // one.
  EXPECT_EQ(rig.bar.ZipFiles(), nullptr);
  EXPECT_TRUE(listed().isEmpty());

  QBuffer files;
  files.setData("a.pdf\r\nb.xls\r\n");
  files.open(QIODevice::ReadOnly);
  // Fills the list from plain names, one on a line, with no package behind them; the product type
  // then comes from the caller.
  rig.bar.PopulateFilesList(&files, 7);
  EXPECT_EQ(listed(), (QStringList{"a.pdf", "b.xls"}));
  EXPECT_EQ(rig.bar.ProdTypeID(), 7);
}

TEST(TfraQelSidebar, OpensMembersFromACopyAndDeletesOnlyItsOwnCopies) {
  const QByteArray kCam =
      "G04 top*\n%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.0100*%\nD10*\nX0Y0D02*\nX1000Y0D01*\nM02*\n";
  SidebarRig rig({1280});
  std::vector<QString> launched;
  // Records the path and reports success, so the test sees what would be opened without starting a
  // program.
  const DocumentLauncher old = setDocumentLauncher([&](const QUrl& url) {
    launched.push_back(url.toLocalFile());
    return true;
  });
  // Lies in the copy folder under the name of a package member that is not opened. Deleting by
  // member name would remove it; deleting only the copies written leaves it.
  const QString bystander = documentCopyFolder() + "x.txt";  // not the side bar's
  {
    QFile f(bystander);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  QBuffer stream;
  stream.setData(package({{"../x.pdf", "%PDF-1.4\n%%EOF\n"},
                          {"x.txt", "other"},
                          {"install.sh", "#!/bin/sh\nrm -rf ~\n"},
                          {"setup.exe", QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8) + QByteArray(256, 0)},
                          {"top.gbr", kCam}}));
  stream.open(QIODevice::ReadOnly);
  rig.bar.SetFileMode(fmAll);
  rig.bar.SetZipStream(&stream);
  // The rows follow the package's order, which gives the indexes used below: 0 the PDF, 2 the
  // script, 3 the program, 4 the Gerber file.
  ASSERT_EQ(rig.bar.FilesList()->count(), 5);

  rig.bar.FileOpen(0);
  ASSERT_EQ(launched.size(), 1u);
  // The member is named ../x.pdf; its folder part is dropped, so the copy stays inside the copy
  // folder.
  EXPECT_EQ(launched[0], documentCopyFolder() + "x.pdf");
  {
    // A script is never run: it is shown as text. A program is offered for saving only.
    ScriptedMessages messages{mrNo};
    rig.bar.FileOpen(2);
    EXPECT_TRUE(messages.texts().isEmpty());
    rig.bar.FileOpen(3);
    // Covers both calls above: neither the script nor the program reached the launcher.
    EXPECT_EQ(launched.size(), 1u);
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].startsWith("setup.exe cannot be opened here"));
  }
  // CAM data goes to the desktop as a text file.
  rig.bar.FileOpen(4);
  ASSERT_EQ(launched.size(), 2u);
  EXPECT_EQ(launched[1], documentCopyFolder() + "TQData.txt");
  {
    QFile copy(launched[1]);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), kCam);
  }
  rig.bar.SetZipStream(nullptr);  // releasing the package deletes the copies it wrote
  EXPECT_FALSE(QFile::exists(documentCopyFolder() + "x.pdf"));
  EXPECT_FALSE(QFile::exists(documentCopyFolder() + "TQData.txt"));
  EXPECT_TRUE(QFile::exists(bystander));
  QFile::remove(bystander);
  setDocumentLauncher(old);
}

TEST(TfraQelSidebar, AddFileRefusalsAndQuestionsComeBeforeAnyUpload) {
  SidebarRig rig({1280});
  QTemporaryDir dir;
  // Makes a file of the given length by resizing it, with no content written, so the case one byte
  // over the limit needs no large buffer.
  const auto file = [&](const QString& name, qint64 size) {
    QFile f(dir.filePath(name));
    f.open(QIODevice::WriteOnly);
    f.resize(size);
    return f.fileName();
  };
  QBuffer files;
  // Puts spec.pdf in the list beforehand, which is what makes the Duplicate case ask about
  // replacing it.
  files.setData("spec.pdf\r\n");
  files.open(QIODevice::ReadOnly);
  rig.bar.PopulateFilesList(&files, 1);
  // No connection exists in this test: reaching the upload would raise "no connection".
  // clang-format off
  const struct { const char* name; QString path; std::vector<int> answers; QString message; } cases[] = {
      {"Gerber",     file("top.GBR", 10),          {},     "Files with filetype .GBR may not be added to a product"},
      {"Internal",   file("BoardSpecs.txt", 10),   {},     "BoardSpecs.txt may not be added to a product"},
      {"XyrDeclined",file("board-AT.XYR", 10),     {mrNo}, "WARNING: board-AT.XYR must be in Tarnis QELv3 XYR format for proper operation. Do you wish to continue?"},
      {"Duplicate",  file("spec.pdf", 10),         {mrNo}, "Do you wish to replace spec.pdf?"},
      {"TooLarge",   file("big.pdf", kMaxAddFileBytes + 1), {}, "big.pdf is too large to be added to a product: the server takes files of at most 20 MB."},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    for (int a : c.answers) messages.add(a);
    // The second list supplies the chosen path in place of a file dialog.
    ScriptedInputs inputs({}, {c.path});
    rig.bar.mnuFileAddClick();
    // One message exactly: a refusal ends the attempt, and so does mrNo to a question. Going on to
    // the upload would bring a further one.
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_EQ(messages.texts()[0], c.message);
  }
  // The folder is remembered although none of the five files was accepted.
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadString("Paths", "LoadPath", ""), dir.path());
}

TEST(TfraQelSidebar, ULMarksReadBackFromTheirText) {
  TfraQelSidebar bar;
  EXPECT_TRUE(bar.pnlUL->isHidden());
  bar.SetULLayer({43, 40, 41});
  EXPECT_EQ(bar.ULText(), "UL-mark on: NT, SMT, SMB");
  EXPECT_EQ(bar.pnlUL->toolTip(),
            "UL mark on layers: Notation Top, Solder Mask Top, Solder Mask Bottom");
  EXPECT_FALSE(bar.pnlUL->isHidden());
  // The numbers come back in ascending order, not in the order 43, 40, 41 in which they were set.
  EXPECT_EQ(bar.ULLayer(), (QList<int>{40, 41, 43}));
  bar.SetULLayer({42});
  EXPECT_EQ(bar.pnlUL->toolTip(), "UL mark on layers: Notation Bottom");
  bar.SetULLayer({});
  EXPECT_TRUE(bar.ULText().isEmpty());
  EXPECT_TRUE(bar.pnlUL->toolTip().isEmpty());
  EXPECT_TRUE(bar.pnlUL->isHidden());
  bar.SetMsgText("Downloading 100001");
  EXPECT_EQ(bar.MsgText(), "Downloading 100001");
  // The host's text is appended: the built-in help must still stand at the start.
  bar.SetCustomHlp("<br>Extra");
  EXPECT_TRUE(bar.pnlHelp->text().endsWith("<br>Extra"));
  EXPECT_TRUE(bar.pnlHelp->text().startsWith("<b>Zoom in</b>"));
}

// Filling the layers makes the side bar hear the board's load stages: each change shows in the
// message line, which hides again once the board is idle.
TEST(TfraQelSidebar, TheMessageLineFollowsTheBoardsLoadStage) {
  SidebarRig rig({1280});
  EXPECT_TRUE(rig.bar.pnlMsg->isHidden());
  // The rig has already filled the list, so the bar is listening to this step.
  rig.b.step().SetLoadStage(LSParsing);
  EXPECT_EQ(rig.bar.MsgText(), "Parsing..");
  EXPECT_FALSE(rig.bar.pnlMsg->isHidden());
  rig.b.step().SetLoadStageInfo("layer 3 of 8");
  EXPECT_EQ(rig.bar.MsgText(), "Parsing: layer 3 of 8");
  // A new stage drops the detail of the one before: the line reads "Drawing.." and no longer
  // mentions layer 3 of 8.
  rig.b.step().SetLoadStage(LSDrawing);
  EXPECT_EQ(rig.bar.MsgText(), "Drawing..");
  rig.b.step().SetLoadStage(LSIdle);
  EXPECT_TRUE(rig.bar.MsgText().isEmpty());
  EXPECT_TRUE(rig.bar.pnlMsg->isHidden());
}

// "Viewer help" shows the help in place of the layers and files, "Contents" brings them back;
// the host hears of each change.
TEST(TfraQelSidebar, TabsSwapTheContentsAndTheHelp) {
  TfraQelSidebar bar;
  // Needed because isVisible is true only for widgets whose parents are shown too; without it the
  // checks for visible contents would fail.
  bar.show();
  int told = 0;
  bar.OnTabChange = [&] { ++told; };
  // The switches below go by index, so the order of the tabs is settled first.
  ASSERT_EQ(bar.tab->tabText(0), "Contents");
  ASSERT_EQ(bar.tab->tabText(1), "Viewer help");
  EXPECT_TRUE(bar.pnlContent->isVisible());
  EXPECT_FALSE(bar.scroll->isVisible());
  bar.tab->setCurrentIndex(1);
  EXPECT_FALSE(bar.pnlContent->isVisible());
  EXPECT_TRUE(bar.scroll->isVisible());
  EXPECT_EQ(told, 1);
  bar.tab->setCurrentIndex(0);
  EXPECT_TRUE(bar.pnlContent->isVisible());
  EXPECT_FALSE(bar.scroll->isVisible());
  EXPECT_EQ(told, 2);
}

}  // namespace
