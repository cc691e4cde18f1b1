/*
 * Builds and runs the window in which a board is turned into a panel or given assembly masks. The
 * constructor makes the actions from one table, then the viewer, the side bar and the tool bars,
 * which find those actions by name. After the first show, FormShow sets up the session, applies
 * the user's rights and loads the product. Changes to the board arrive at boardChanged, which
 * clears fIsSaved, the flag FormCloseQuery consults for a panel. RunPanelEditor waits in an event
 * loop for the Closed signal and returns the product number, from which PanelEditorCommands
 * decides whether something was published.
 */
#include "paneleditor/QelMainForm.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "geometry/QelLayers.h"
#include "opening/QelOpenFiles.h"
#include "panel/PanelDrawingHooks.h"
#include "panel/PanelPublishRules.h"
#include "panel/QelManipulations.h"
#include "paneleditor/PanelPagePictures.h"
#include "paneleditor/QelLogin.h"
#include "paneleditor/QelPanelPages.h"
#include "paneleditor/QelPanelPagesUtil.h"
#include "paneleditor/QelRadioGroup.h"
#include "paneleditor/ToolBarMenu.h"
#include "paneleditor/dlgPanelSettings.h"
#include "paneleditor/fraProdChooser.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "product/trnProduct.h"
#include "viewer/QelCommonDrawVisitor.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelViewer.h"
#include "viewer/fraQelVwr.h"
#include "widgets/AboutBox.h"
#include "widgets/OpenDocument.h"
#include "widgets/ShellUtils.h"
#include "widgets/UpDownScrollArea.h"
#include "widgets/dlgTeamViewer.h"
#include "widgets/dmToolBar.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// The AllowOffice right of the last user whose rights a window applied; it outlives the window.
bool IsOfficeUser = false;

// The help panel's texts of pages 1 to 9.
const char* const kHelpTexts[9] = {
    "Specify number of boards in X and Y directions and widths of frame borders on each side of the panel. \r\nSelect a rout width. If desired you may specify additional spacing between the boards. \r\nSelect copper fill and corner style, as desired. Then click on the <b>Panelize</b> button to create a panel.<br><br>\r\nOr click on the <b>Gears</b> button to choose an autopanel script.",
    "Specify the tab width, and (if desired) mousebite hole parameters.<br><br>\r\nSet an auto-place check mark to place tabs at all mid-points and/or corners. \r\n(Auto-placement of tabs works best with rectangular boards).<br><br>\r\nTo manually place tabs, click on the Manual place button (so that it is down) and either draw a \r\nline across the panel, or click at the point where you wish to place a tab.\r\nTabs will be placed at the same location on all board (unless <b>Ctrl</b> is pressed).",
    "Specify layers, size, shape and corners for fiducials. Specify X and Y distance from the corner to the center of the fiducial mark. \r\nThen click on the <b>Place</b> to place the fiducial marks as specified.<br><br>\r\nBy default a fiducial mark is a copper pad with a clear zone (free of solder mask) around it. \r\nIf desired, a fiducial mark may also be added to the paste mask layer(s).",
    "Tooling holes or slots may be added, relative to the panel corners. Specify the hole/slot dimension(s), \r\nselect the corners and specify the X and Y distance from the corner to the center of the hole/slot.<br><br>\r\nBreak-off holes are a row of holes in the panel frame that ease breaking the frame during depanelization. \r\nSpecify the board edges to be in line with the break-off holes and the hole diameter and spacing.<br><br>\r\nOnce all parameters are specified, click on the <b>Place holes</b> button to create the specified holes.",
    "Select a layer for the object to place. Bar codes may only be placed \r\non a legend layer. Annotation fields may not be placed on a copper layer.<br><br>\r\n<b>Text</b> and <b>bar code</b>: Enter a text, specify parameters, click on the\r\n<b>Place</b> button and then click where you wish to place the object.<br><br>\r\n<b>Annotation field</b>: Select a method, click on the <b>Place</b> button \r\nand then either draw a rectangle or click to place the object.<br><br>\r\nObjects may only be placed in the panel frame. Text may also be placed within a board, but only on a legend layer.",
    "Bad marks are used to indicate boards within a panel should be skipped by a Pick and Place machine. \r\nThere is one mark for the entire panel and one mark for each board in the panel. \r\n(If the panel mark is not bad, then the machine will not check the individual board marks.)<br><br>\r\nSpecify the size, shape and layer for all bad marks.<br><br>\r\nSpecify the panel mark location relative to a panel corner. \r\nSpecify the board mark location relative to a board corner.<br><br>\r\nClick on the <b>Place marks</b> button to create all bad marks.",
    "It may be useful to add assembly mask data to a board. This requirement typically arises when there are assembly needs \r\n(such as for peel-off mask) which the board designer is unaware of, and has not included in the original board design.<br><br>\r\nA mask area can be created as a solid rectangle or by duplicating all of the solder mask openings within the rectangle.<br><br>\r\nSelect a layer and a fill mode, and then click on the <b>Place mask</b> button to create the mask. \r\nIf the layer does not already exist in the panel, it will be created.",
    "<b>Registration Control Coupons</b><br>\r\nClick on the <b>Place</b> button to place a registration control coupon along the edge of the panel frame.<br><br>\r\n<b>IPC-2221B type Z Impedance Test Coupons</b><br>\r\nAn impedance coupon may contain up to 12 structures (striplines or microstrips, single-ended or differential), \r\nbut max two structures per layer.<br><br>Select a style, signal layer, trace width and spacing for the structure and \r\nthen click on the <b>Add to coupon</b> button to add it to the coupon.<br><br>Once all desired structures have \r\nbeen added, click on the <b>Place</b> button to place the coupon along the edge of the panel frame.<br><br>\r\nRight-click on the structure list to remove structures from the list.<br><br>\r\nThe frame margin must be at least 9 mm (14.5 mm if two structures use the same layer) plus the Rout Width.",
    "Left-click and draw a circle around the area to which you wish to attach a remark. \r\nThen enter the remark text in the dialog box.<br><br>\r\nClicking on the <b>Delete Remarks</b> button will delete <i>all</i> remarks.",
};

// Entry i - 1 belongs to page i. createSideBar also uses the first eight as the headings of the
// property pages; the ninth has no page and serves the help box alone.
const char* const kHelpTitles[9] = {"Panel properties", "Break-off tabs",    "Fiducial marks",
                                    "Drill holes",      "Text and bar codes", "Bad marks",
                                    "Assembly masks",   "Test coupons",       "Remarks"};

// One row of the action table that createActions turns into a QAction. The name becomes the object
// name and the key for Action(), so it must be unique and match the lists further down.
struct ActionDef {
  const char* name;
  const char* caption;
  // An empty string means no shortcut. It must not be null, because createActions reads its first
  // character.
  const char* shortcut;
  const char* hint;
  // The number of the property page the action opens, 1 to 8, or 0 for an action that opens none.
  // A number other than 0 also makes the action checkable.
  int tag;
};

// The window's actions with their captions, shortcuts and hints.
const ActionDef kActions[] = {
    {"ActionFileNew", "&New", "Ctrl+N", "Clear the module and start a new panel", 0},
    {"FileOpenQel", "&Open...", "Ctrl+Shift+O", "Open an existing Qel file", 0},
    {"FileSaveAs", "Save &As...", "Ctrl+S", "Save the active file with a new name", 0},
    {"FileOpenImportGerber", "Import from Gerber", "Ctrl+I", "Import a Gerber file", 0},
    {"BrowseForFolderExportGerber", "Export as Gerber", "Ctrl+E", "Export the panel as Gerber files", 0},
    {"FileSaveAsExportGerberZipped", "Export as Gerber (Zipped)", "Ctrl+Z", "Export the panel as Gerber files", 0},
    {"ActionLogOut", "Log Out", "", "Log out the current user", 0},
    {"FileClose", "Close", "", "Close the panelization module", 0},
    {"FileExit", "E&xit", "", "Close the panelization module", 0},
    {"ActionInsertPanel", "Panel", "Ctrl+F2", "Specify panel properties", 1},
    {"ActionInsertTabs", "Tabs", "Ctrl+F3", "Specify break-off tab properties and placement", 2},
    {"ActionInsertFiducials", "Fiducials", "Ctrl+F4", "Add fiducial marks", 3},
    {"ActionInsertHoles", "Holes", "Ctrl+F5", "Add tooling holes and/or break-off holes", 4},
    {"ActionInsertText", "Text", "Ctrl+F6", "Add text", 5},
    {"ActionInsertBadMarks", "Bad marks", "Ctrl+F7", "Add bad marks", 6},
    {"ActionInsertSpecialMasks", "Add masks", "Ctrl+F8", "Add assembly masks", 7},
    {"ActionInsertCoupon", "Coupons", "Ctrl+F9", "Add test coupons", 8},
    {"ActionRemarkAdd", "Add remark", "Ctrl+F11", "Add a remark to the panel", 0},
    {"ActionRemarkDel", "Delete remarks", "", "Remove all remarks from the panel", 0},
    {"FileReplaceBoard", "&Replace board in panel...", "Ctrl+Alt+R", "Select a QEL file to replace a board in the panel", 0},
    {"ActionPublish", "Publish to Product Browser...", "Ctrl+Alt+P", "Upload the panel to the Tarnis Repository for use with Tarnis Quorvane", 0},
    {"ActionPanelDrawing", "Panel &drawing", "Ctrl+Alt+D", "A drawing of the panel in PDF format", 0},
    {"ActionPrice", "Price &quotation", "Ctrl+Q", "Get a price quote for the panel", 0},
    {"ActionPanelize", "Panelize", "Ctrl+P", "Panelize board", 0},
    {"ActionUnpanelize", "Unpanelize", "Ctrl+Alt+U", "Unpanelize", 0},
    {"AutopanelSetupAction", "Script manager...", "", "Create or edit autopanel scripts", 0},
    {"ActionSettings", "Options...", "", "Specify module options and settings", 0},
    {"ActionSidePanel", "Operations panel", "Ctrl+L", "Toggle visibility of operations panel", 0},
    {"ActionProdChooser", "Product chooser", "Ctrl+R", "Toggle visibility of product chooser", 0},
    {"ActionHelp", "Quick help", "F1", "Show online help", 0},
    {"ActionManual", "&User manual", "", "Open the PDF user manual", 0},
    {"ActionProblemReport", "Send problem report...", "", "Send a problem report to Tarnis Support", 0},
    {"ActionSupport", "Interactive support...", "", "", 0},
    {"ActionAbout", "&About ...", "", "Show program information", 0},
};

// Toolbar buttons show short captions of their own; menus keep the actions' captions.
const std::pair<const char*, const char*> kButtonCaptions[] = {
    {"ActionInsertFiducials", "Fids"},
    {"ActionInsertSpecialMasks", "Masks"},
    {"ActionInsertBadMarks", "Marks"},
    {"ActionRemarkAdd", "Remark"},
    {"ActionRemarkDel", "Delete"},
    {"ActionPublish", "Publish"},
    {"ActionPanelDrawing", "Dwg"},
    {"ActionPrice", "Quote"},
    {"FileSaveAs", "Save"},
    {"AutopanelSetupAction", "Script mgr"},
    {"ActionSettings", "Options"},
    {"ActionSidePanel", "Ops"},
    {"ActionProdChooser", "Chooser"},
    {"FileClose", "Exit"},
    {"ActionManual", "Manual"},
    {"ActionHelp", "Help"},
    {"ActionSupport", "Support"},
};

// Entry i - 1 opens page i, in the same order as fPages and the tags in kActions. A change of
// order in one place must be made in the others, or the wrong button is checked and the wrong
// page's button is hidden.
const char* const kPageActions[] = {"ActionInsertPanel",     "ActionInsertTabs",
                                    "ActionInsertFiducials", "ActionInsertHoles",
                                    "ActionInsertText",      "ActionInsertBadMarks",
                                    "ActionInsertSpecialMasks", "ActionInsertCoupon"};

}  // namespace

// Reads the flag ApplyUserRights last set, so it is false until a window has applied a user's
// rights, and it goes on answering after that window is gone.
bool PanelEditorIsOfficeUser() { return IsOfficeUser; }

namespace {
// Actions whose commands the window does not carry out itself: the script manager, the remark
// tools and the problem report. Whoever installs a handler says so (SetActionHandled).
const char* const kAwaitingHandlers[] = {"AutopanelSetupAction", "ActionRemarkAdd",
                                         "ActionRemarkDel", "ActionProblemReport"};

// "Price &quotation" is offered once the quotations module has installed its dialog.
bool quoteInstalled() { return bool(panelQuoteDialog()); }
}  // namespace

// Tests the bare file name without regard to case, anywhere in the name: "qelv3.exe" and
// "QelV3_test" both count, "Quorvane.exe" does not. The answer decides between the standalone and
// the embedded behaviour of the window.
bool IsStandaloneExecutable(const QString& exeName) {
  return exeName.contains(QLatin1String("QelV3"), Qt::CaseInsensitive);
}

// Returns a reference to one shared, initially empty function, so a caller installs a factory by
// assigning to the result. FormShow asks it first and falls back to the existing session when it
// is empty.
std::function<std::unique_ptr<TQelLogin>(TdmAccessZIV&)>& TFormMain::LoginFactory() {
  static std::function<std::unique_ptr<TQelLogin>(TdmAccessZIV&)> factory;
  return factory;
}

// The order of the steps matters: the actions exist before the menus and tool bars that list them,
// the board before the manipulator that works on its step, and the pages and bars before
// SetMasksMode, which uses them all. No server session is touched here; that waits for FormShow.
TFormMain::TFormMain(TdmAccessZIV* access, QWidget* parent)
    : QMainWindow(parent), fAccess(access) {
  setObjectName(QStringLiteral("FormMain"));
  setWindowTitle(QStringLiteral("Qelv3 Panelization Module"));
  ResizeWithinScreen(*this, 1507, 841);  // the restored size; it opens maximized
  fIgnoreOuterTool = false;
  fStandAlone = IsStandaloneExecutable(QFileInfo(QCoreApplication::applicationFilePath()).fileName());
  TdmToolBar::SelectFormStyle(fStandAlone);  // the standalone program is its own main form

  createActions();
  fraQelVwr = new TfraQelVwr;
  fraQelVwr->setObjectName(QStringLiteral("fraQelVwr"));
  fraQelVwr->SetFileMode(fmAll);
  fraQelVwr->SetCustomHlp(QStringLiteral(
      "<b>Select and move board(s)</b><br>"
      "&#9675;&nbsp;&nbsp;&nbsp;Select board edges (boards have a white border)<br>"
      "&#9675;&nbsp;&nbsp;&nbsp;Rotate 90&deg;: Space<br>"
      "&#9675;&nbsp;&nbsp;&nbsp;Place: move, then left-click<br>"
      "&#9675;&nbsp;&nbsp;&nbsp;Disable snap: Shift<br>"
      "&#9675;&nbsp;&nbsp;&nbsp;Delete board: Del<br>"
      "&#9675;&nbsp;&nbsp;&nbsp;Abort operation: Esc<br>"
      "<b>Rotate 180&deg; in panel</b><br>"
      "&#9675;&nbsp;&nbsp;&nbsp;With the mouse over a board press Space<br>"
      "<b>Flip board in panel</b><br>"
      "&#9675;&nbsp;&nbsp;&nbsp;With the mouse over a board press Shift+Space<br>"
      "<b>Shorten scoring line</b><br>"
      "&#9675;&nbsp;&nbsp;&nbsp;With the mouse over an end point press Ctrl+V"));
  auto board = std::make_unique<TQelBoard>(true);
  // The viewer becomes the owner of the board. From here on the code reaches it through Board(),
  // never through this local pointer, which the move has emptied.
  fraQelVwr->SetBoard(std::move(board));
  FManip = std::make_unique<TQelManipulator>(fraQelVwr->Board()->Step());
  fraQelVwr->Viewer()->SetQelManipulator(FManip.get());
  // boardChanged uses fFrameChooser, which is created further down, so nothing may be manipulated
  // before the chooser exists.
  FManip->OnManipulated = [this](const void*) { boardChanged(); };

  createSideBar();
  PanelChooser = new QWidget;
  PanelChooser->setObjectName(QStringLiteral("PanelChooser"));
  auto* chooserLayout = new QVBoxLayout(PanelChooser);
  chooserLayout->setContentsMargins(0, 0, 0, 0);
  fFrameChooser = new TfraProdChooser(PanelChooser);
  chooserLayout->addWidget(fFrameChooser);
  fFrameChooser->SetBoard(fraQelVwr->Board());
  const TdmToolBar& styler = TdmToolBar::Instance();
  fFrameChooser->SetColor(0, styler.DockColor());
  fFrameChooser->SetColor(1, styler.Color());
  fFrameChooser->SetColor(2, styler.GradientEnd());
  connect(fFrameChooser, &TfraProdChooser::DblClick, this, [this] {
    const QString nr = fFrameChooser->SelectedProductNr();
    // An empty number means that no product is selected in the chooser, so the double click does
    // nothing.
    if (nr.isEmpty()) return;
    try {
      AddProductToPanel(fFrameChooser, nr, 0, 0);
    } catch (const std::exception& e) {
      // Loading a product can throw, and an exception must not leave a slot, since Qt's event loop
      // does not carry it on. It is therefore shown as a message here; the publish and price
      // actions do the same.
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  });
  PanelChooser->hide();

  auto* splitter = new QSplitter;
  splitter->addWidget(PanelSideBar);
  splitter->addWidget(fraQelVwr);
  splitter->addWidget(PanelChooser);
  // Index 1 is the viewer: it takes the extra width when the window grows, while the side bar and
  // the chooser keep theirs.
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);
  createMenusAndToolBars();
  fPanelPages = std::make_unique<PanelEditorPages>(*this);
  TdmToolBar::StyleForm(*this);
  // The bars keep their short captions under the icons, as they were laid out.
  for (const auto& [name, bar] : fToolBars) bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);

  // Spelt right, as every text people read (the spelling check of shown texts holds them).
  LabelShareNotice = new QLabel(
      QStringLiteral("Note: Your partner has shared this product with you for Quotation purposes "
                     "only.\r\nIn order to publish a panel made from this product, your partner "
                     "must first share it for Ordering."),
      PanelSideBar);
  // The label has the side bar as its parent but is in no layout yet. It stays hidden until
  // ForbidPublishing inserts it above the property pages.
  LabelShareNotice->setObjectName(QStringLiteral("LabelShareNotice"));
  LabelShareNotice->setWordWrap(true);
  LabelShareNotice->hide();

  FillRouteWidths();
  readCustomColors();
  // Needs the actions, bars, pages and fPackAction made above, because it looks them up and uses
  // the results without a null check.
  SetMasksMode(false);
  ActionInsertPanelExecute(1);
}

// Takes the window apart in the reverse direction of use: first the pages that refer to the
// window, then the manipulator, login and product. The child widgets, the viewer among them, still
// exist during this body, as QWidget deletes them later.
TFormMain::~TFormMain() {
  fPanelPages.reset();
  // The facade and the board go first; the chooser is told it has no board.
  if (fraQelVwr && fraQelVwr->Viewer()) fraQelVwr->Viewer()->SetQelManipulator(nullptr);
  // The viewer keeps a plain pointer to the manipulator, so that pointer is cleared before the
  // object goes; otherwise the viewer would hold a dangling one until it is deleted itself.
  FManip.reset();
  if (fFrameChooser) fFrameChooser->SetBoard(nullptr);
  fLogin.reset();
  fProduct.reset();
  // An embedded window shares the caller's connection and must give back the AppId that FormShow
  // replaced. fAppIdTaken guards this: if FormShow never got that far, FParentAppId holds nothing
  // worth restoring.
  if (fStandAlone) {
    ClearAppTempFolder();
  } else if (fAppIdTaken && fAccess) {
    fAccess->ConnectionInfo.AppId = FParentAppId;
  }
}

// Makes one QAction for each row of kActions, then sets the starting state and connects the
// commands. The window owns the actions as their parent; fActions only holds pointers to them.
void TFormMain::createActions() {
  for (const ActionDef& d : kActions) {
    auto* a = new QAction(QString::fromUtf8(d.caption), this);
    a->setObjectName(QString::fromLatin1(d.name));
    // Setting an empty key sequence is skipped for rows without a shortcut.
    if (*d.shortcut) a->setShortcut(QKeySequence(QString::fromLatin1(d.shortcut)));
    a->setToolTip(QString::fromUtf8(d.hint));
    a->setStatusTip(QString::fromUtf8(d.hint));
    if (d.tag) {
      a->setCheckable(true);
      // The signal used is triggered, which setChecked does not emit. ActionInsertPanelExecute can
      // therefore set the check marks of the page actions without calling itself again.
      connect(a, &QAction::triggered, this, [this, tag = d.tag] { ActionInsertPanelExecute(tag); });
    }
    fActions[a->objectName()] = a;
  }
  // Names in this list must also be in kActions, since Action() gives null for an unknown one and
  // the result is used directly.
  for (const auto& [name, button] : kButtonCaptions)
    Action(QString::fromLatin1(name))->setIconText(QString::fromLatin1(button));
  // Replaces the tool tip alone; the status tip keeps the hint from the table.
  Action("FileSaveAsExportGerberZipped")->setToolTip(QStringLiteral("Save As"));
  // The page buttons carry the pictures the help panel shows for their pages.
  for (int i = 1; i <= 8; ++i)
    Action(QString::fromLatin1(kPageActions[i - 1]))->setIcon(QPixmap::fromImage(PanelPagePicture(i)));
  // The remark action has tag 0 and is not in kPageActions, so the loop above misses it and its
  // picture, number 9, is set here.
  Action("ActionRemarkAdd")->setIcon(QPixmap::fromImage(PanelPagePicture(9)));
  Action("ActionInsertPanel")->setChecked(true);
  for (const char* n : {"FileSaveAs", "ActionInsertCoupon", "ActionRemarkDel", "ActionPublish",
                        "ActionUnpanelize", "ActionProdChooser"})
    Action(n)->setEnabled(false);
  // Hidden until the situation is known: FormShow shows FileExit for the standalone program and
  // FileClose otherwise, and ApplyUserRights shows FileReplaceBoard to office users.
  for (const char* n : {"FileClose", "FileExit", "FileReplaceBoard"}) Action(n)->setVisible(false);
  // The check mark stands for the visibility of the side bar, which starts out shown. The chooser
  // starts hidden, so its action is made checkable but left unchecked.
  Action("ActionSidePanel")->setCheckable(true);
  Action("ActionSidePanel")->setChecked(true);
  Action("ActionProdChooser")->setCheckable(true);
  Action("ActionRemarkAdd")->setCheckable(true);

  connect(Action("ActionFileNew"), &QAction::triggered, this, [this] { ActionFileNewExecute(); });
  connect(Action("FileClose"), &QAction::triggered, this, [this] {
    if (fMasksMode) fProdNr.clear();  // the caller then sees that nothing was published
    close();
  });
  connect(Action("FileExit"), &QAction::triggered, this, [this] { close(); });
  connect(Action("ActionSettings"), &QAction::triggered, this,
          [this] { TdlgPanelSettings::EditSettings(this); });
  connect(Action("ActionSidePanel"), &QAction::triggered, this, [this] {
    PanelSideBar->setVisible(!PanelSideBar->isVisible());
    // Qt has already flipped the check mark by the time triggered arrives. Setting it from the
    // real visibility keeps the two in step, even if the side bar was shown or hidden in another
    // way.
    Action("ActionSidePanel")->setChecked(PanelSideBar->isVisible());
  });
  connect(Action("ActionProdChooser"), &QAction::triggered, this, [this] {
    // ActionFileNewExecute and ActionUnpanelizeExecute also trigger this action from code, so the
    // handler itself checks that the chooser is on offer.
    if (!Action("ActionProdChooser")->isVisible()) return;
    PanelChooser->setVisible(!PanelChooser->isVisible());
    // Those two methods read this mark to learn whether the chooser is open, so it has to follow
    // the visibility of the pane.
    Action("ActionProdChooser")->setChecked(PanelChooser->isVisible());
  });
  connect(Action("ActionAbout"), &QAction::triggered, this, [this] {
    // The credits, then who is signed in: the account number and the name support asks for.
    QStringList text{
        QStringLiteral("Credits:"),
        QStringLiteral("Panel drawings and reports are written with the PDF engine of Qt "
                       "(QPdfWriter).")};
    if (fAccess && fAccess->LoggedIn()) {
      text << QStringLiteral("Account number: ") + QString::number(fAccess->UserLicenseID());
      text << QStringLiteral("User: ") + fAccess->UserName();
    }
    TAboutBox::Execute(text);
  });
  connectExports();
  connectOpeners();
  connect(Action("FileSaveAs"), &QAction::triggered, this, [this] { FileSaveAsExecute(); });
  connect(Action("ActionPanelDrawing"), &QAction::triggered, this, [this] { ActionPanelDrawingExecute(); });
  connect(Action("ActionPublish"), &QAction::triggered, this, [this] {
    try {
      ActionPublishExecute();
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  });
  connect(Action("ActionPrice"), &QAction::triggered, this, [this] {
    try {
      ActionPriceExecute();
    } catch (const std::exception& e) {
      ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
    }
  });
  connect(Action("ActionManual"), &QAction::triggered, this, [] {
    // The manual is the PDF named like the executable.
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // Only the last suffix is cut off, and the folder stays the same: for "QelV3.exe" the manual
    // is "QelV3.pdf" next to it, and for "QelV3.b.exe" it is "QelV3.b.pdf".
    OpenDocument(exe.dir().filePath(exe.completeBaseName() + QStringLiteral(".pdf")));
  });
  connect(Action("ActionSupport"), &QAction::triggered, this, [this] { TdlgTeamViewer::Execute(fAccess); });
  connect(Action("ActionHelp"), &QAction::triggered, this, [this] {
    // The online manual's address is the program's setting, as for the other modules' pages.
    const QString base =
        TIniFile(ConfigIniPath()).ReadString(QStringLiteral("Connection"), QStringLiteral("ManualURL"), QString()).trimmed();
    // A missing setting reads as an empty string, and trimming makes a setting of blanks count as
    // missing too. The user is then told which setting to fill in.
    if (base.isEmpty()) {
      ShowMsg(QStringLiteral("No address of the online manual is set (setting \"ManualURL\" of section "
                             "\"Connection\")."),
              MsgKind::Information);
      return;
    }
    // fHelpTag is the number ShowHelpPage received last, so the online help opens at the section
    // for the page in view.
    OpenDocument(PanelQuickHelpUrl(base, fHelpTag));
  });
  // The board is cleared before the new sign-in, so the next user does not start with the last
  // one's work. Rights are applied afresh because the next user's may differ; if there is no login
  // object or the sign-in does not succeed, the window closes.
  connect(Action("ActionLogOut"), &QAction::triggered, this, [this] {
    ActionFileNewExecute();
    if (fLogin && fLogin->Login(true) && fAccess && fAccess->LoggedIn()) ApplyUserRights();
    else close();
  });
  connect(Action("ActionPanelize"), &QAction::triggered, this,
          [this] { PanelChange(Action("ActionPanelize")); });
}

// Finds an action by its object name and returns null for an unknown one. Most callers use the
// result unchecked, so a name renamed in kActions must be renamed in them as well.
QAction* TFormMain::Action(const QString& name) const {
  const auto it = fActions.find(name);
  return it == fActions.end() ? nullptr : it->second;
}

// The key is the name a bar was created with, not its window title. SetMasksMode and
// ForbidPublishing change the title of the design bar, and it is still found as "Panel Design
// Actions".
QToolBar* TFormMain::ToolBar(const QString& name) const {
  const auto it = fToolBars.find(name);
  return it == fToolBars.end() ? nullptr : it->second;
}

// Puts the same QAction objects into the menus and the tool bars, so enabling, hiding or checking
// an action once changes it wherever it appears.
void TFormMain::createMenusAndToolBars() {
  // Adds the named actions to a menu or a tool bar in the order given. An empty string stands for
  // a separator, which the two classes add through methods of their own, hence the casts.
  const auto add = [this](QWidget* w, std::initializer_list<const char*> names) {
    for (const char* n : names) {
      if (!*n) {
        if (auto* m = qobject_cast<QMenu*>(w)) m->addSeparator();
        else if (auto* t = qobject_cast<QToolBar*>(w)) t->addSeparator();
      } else {
        w->addAction(Action(QString::fromLatin1(n)));
      }
    }
  };
  fMainMenu[0] = menuBar()->addMenu(QStringLiteral("File"));
  add(fMainMenu[0], {"ActionFileNew", "FileOpenQel", "FileSaveAs", "", "FileOpenImportGerber",
                     "BrowseForFolderExportGerber", "FileSaveAsExportGerberZipped", "",
                     "ActionLogOut", "FileClose", "FileExit"});
  fMainMenu[1] = menuBar()->addMenu(QStringLiteral("Actions"));
  fMainMenu[1]->setToolTip(QStringLiteral("Specify panel properties"));
  add(fMainMenu[1], {"ActionInsertPanel", "ActionInsertTabs", "ActionInsertHoles",
                     "ActionInsertFiducials", "ActionInsertBadMarks", "ActionInsertText",
                     "ActionInsertSpecialMasks", "ActionInsertCoupon", "ActionRemarkAdd",
                     "ActionRemarkDel", "FileReplaceBoard", "", "ActionPublish",
                     "ActionPanelDrawing", "ActionPrice"});
  fMainMenu[2] = menuBar()->addMenu(QStringLiteral("Configure"));
  add(fMainMenu[2], {"AutopanelSetupAction", "ActionSettings", "", "ActionSidePanel",
                     "ActionProdChooser"});
  fMainMenu[3] = menuBar()->addMenu(QStringLiteral("Help"));
  add(fMainMenu[3], {"ActionHelp", "ActionManual", "ActionProblemReport", "ActionSupport", "",
                     "ActionAbout"});

  // Creates a bar and registers it in fToolBars under its name. A bar made without this helper
  // would not be found by ToolBar() and would miss the common button style and menu.
  const auto bar = [this](const QString& name) {
    QToolBar* t = addToolBar(name);
    t->setObjectName(name);
    t->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    OfferToolBarMenu(*this, *t);
    fToolBars[name] = t;
    return t;
  };
  QToolBar* design = bar(QStringLiteral("Panel Design Actions"));
  add(design, {"ActionInsertPanel", "ActionInsertTabs", "ActionInsertFiducials",
               "ActionInsertHoles", "ActionInsertText", "ActionInsertSpecialMasks",
               "ActionInsertBadMarks", "ActionInsertCoupon", "", "ActionRemarkAdd",
               "ActionRemarkDel", ""});
  // A second publish button on the design bar, needed because masks mode hides the product bar
  // that carries ActionPublish. It only triggers ActionPublish, so both share one handler and its
  // error message.
  fBarOtherPublish = design->addAction(QStringLiteral("Publish"));
  fBarOtherPublish->setObjectName(QStringLiteral("barOtherPublish"));
  connect(fBarOtherPublish, &QAction::triggered, Action("ActionPublish"), &QAction::trigger);
  QToolBar* product = bar(QStringLiteral("Product Actions"));
  add(product, {"ActionPublish", "ActionPanelDrawing", "ActionPrice", "FileSaveAs"});
  QToolBar* configure = bar(QStringLiteral("Configure"));
  add(configure, {"AutopanelSetupAction", "ActionSettings", "ActionSidePanel",
                  "ActionProdChooser"});
  QToolBar* help = bar(QStringLiteral("Help"));
  add(help, {"FileClose", "ActionManual", "ActionHelp", "ActionSupport"});
  QToolBar* internal = bar(QStringLiteral("Internal use only"));
  fPackAction = internal->addAction(QStringLiteral("Pack"));
  fPackAction->setObjectName(QStringLiteral("ButtonBinPack"));
  fPackAction->setToolTip(QStringLiteral("Run the bin pack routine"));
  connect(fPackAction, &QAction::triggered, this, [this] { ButtonBinPackClick(); });
  ElSpinEditProductSearch = new TProductSearchBox(QStringLiteral("ElSpinEditProductSearch"));
  // Steps to the neighbouring product in the given direction. The search may run through many
  // numbers, so it is handed a function that asks the box whether the user has cancelled.
  ElSpinEditProductSearch->Next = [this](int value, int direction) {
    return int(TQelOpenFile::NextProduct(value, int8_t(direction),
                                         [this] { return ElSpinEditProductSearch->Cancelled(); }));
  };
  // The product is added first and the owner's comment shown afterwards. If adding throws, the
  // comment is not shown.
  ElSpinEditProductSearch->Accept = [this] {
    const QString nr = QString::number(ElSpinEditProductSearch->value());
    AddProductToPanel(ElSpinEditProductSearch, nr, 0, 0);
    showOwnerComment(nr);
  };
  ElSpinEditProductSearch->setRange(0, 300000);
  ElSpinEditProductSearch->setToolTip(QStringLiteral("Find product"));
  internal->addWidget(new QLabel(QStringLiteral("Find product")));
  internal->addWidget(ElSpinEditProductSearch);
  ElSpinEditMixSearch = new TProductSearchBox(QStringLiteral("ElSpinEditMixSearch"));
  ElSpinEditMixSearch->setRange(0, 50000);
  ElSpinEditMixSearch->setToolTip(QStringLiteral("Find mix"));
  // Works like the product search, but this lookup takes no function for cancelling.
  ElSpinEditMixSearch->Next = [](int value, int direction) {
    return int(TQelOpenFile::NextMix(value, int8_t(direction)));
  };
  ElSpinEditMixSearch->Accept = [this] {
    AddProductToPanel(ElSpinEditMixSearch, QString::number(ElSpinEditMixSearch->value()), 0, 0);
  };
  // A widget in a tool bar is shown and hidden through the QAction that addWidget returns, not
  // through the widget itself. The label and the box each keep theirs so that ApplyUserRights can
  // hide both in masks mode.
  fFindMixLabel = internal->addWidget(new QLabel(QStringLiteral("Find mix")));
  fFindMixAction = internal->addWidget(ElSpinEditMixSearch);
  TdmToolBar::WrapBars(*this);
}

// Turns the number into an id, fetches the product's record by that id and shows its OwnerCmt
// field. It returns silently when there is no session, the program is offline, the id is not
// positive, the record or the field is missing, or the comment is blank.
void TFormMain::showOwnerComment(const QString& prodNr) {
  // Every user sees the owner's comment on a product found by number.
  if (!fBrowser || !fAccess || fAccess->OfflineMode() || !fAccess->LoggedIn()) return;
  const int32_t id = fBrowser->GetProductId(prodNr);
  if (id <= 0) return;
  MemTable* row = fBrowser->GetProductSpecs(id);
  if (!row || row->IsEmpty() || !row->HasField(QStringLiteral("OwnerCmt"))) return;
  row->First();
  const QString comment = row->FieldByName(QStringLiteral("OwnerCmt")).AsString();
  if (!comment.trimmed().isEmpty())
    ShowMsg(QStringLiteral("Customer comment for ") + prodNr + QStringLiteral(":\r\n") + comment,
            MsgKind::Information);
}

// Appends the module path and, for pages 1 to 9, the section of that page. The slashes at the end
// of the base are removed first, so a base ending in "//" does not give a doubled slash. Page 2
// gives the base followed by "/modules/panel/tabs"; page 0 or 12 gives it with "/modules/panel"
// alone.
QString PanelQuickHelpUrl(const QString& base, int page) {
  static const char* const kSections[9] = {"/panel", "/tabs",     "/fiducials", "/holes",  "/text",
                                           "/badmarks", "/masks", "/coupons",   "/remarks"};
  QString url = base;
  while (url.endsWith(u'/')) url.chop(1);
  url += QStringLiteral("/modules/panel");
  if (page >= 1 && page <= 9) url += QString::fromLatin1(kSections[page - 1]);
  return url;
}

// Stacks the help box over a scrolling pane with the eight property pages. The pages share one
// layout, and ActionInsertPanelExecute shows one of them at a time.
void TFormMain::createSideBar() {
  PanelSideBar = new QWidget;
  PanelSideBar->setObjectName(QStringLiteral("PanelSideBar"));
  auto* side = new QVBoxLayout(PanelSideBar);
  // At least 340 pixels wide, and as wide as the widest page needs: a fixed minimum would cut it.
  side->addStrut(340);
  pnlHelp = new QWidget;
  pnlHelp->setObjectName(QStringLiteral("pnlHelp"));
  auto* help = new QVBoxLayout(pnlHelp);
  auto* titleRow = new QHBoxLayout;
  fHelpIcon = new QLabel;
  fHelpTitle = new QLabel(QStringLiteral("   Info"));
  fHelpTitle->setObjectName(QStringLiteral("lblHelpTitle"));
  titleRow->addWidget(fHelpIcon);
  titleRow->addWidget(fHelpTitle, 1);
  help->addLayout(titleRow);
  auto* scroll = new QScrollArea;
  fHelpHtml = new QLabel;
  fHelpHtml->setObjectName(QStringLiteral("lblHelpHtml"));
  fHelpHtml->setWordWrap(true);
  fHelpHtml->setTextFormat(Qt::RichText);
  scroll->setWidget(fHelpHtml);
  // Lets the label take the width of the scroll area, so that its text wraps there and only
  // scrolls up and down.
  scroll->setWidgetResizable(true);
  scroll->setMaximumHeight(180);
  help->addWidget(scroll);
  side->addWidget(pnlHelp);

  PanelProperties = new QWidget;
  PanelProperties->setObjectName(QStringLiteral("PanelProperties"));
  auto* pages = new QVBoxLayout(PanelProperties);
  // Object names of the pages, in page order and parallel to kHelpTitles.
  const char* const names[] = {"PanelPanel", "PanelTabs",     "PanelFiducial", "PanelHoles",
                               "PanelText",  "PanelBadMarks", "PanelMasks",    "PanelCoupons"};
  for (int i = 0; i < 8; ++i) {
    auto* page = new QGroupBox(QString::fromLatin1(kHelpTitles[i]));
    page->setObjectName(QString::fromLatin1(names[i]));
    // Pages count from 1 like the tags of the actions, so the loop fills slots 1 to 8 and slot 0
    // is not used.
    fPages[i + 1] = page;
    pages->addWidget(page);
  }
  // Gives page 1 its layout. hideUnbuiltActions takes the lack of a layout as the sign that a page
  // has no controls, and it checks pages from 2 on.
  createPanelPage(fPages[1]);
  LabelMillimeters = new QLabel(QStringLiteral("All dimensions in millimeters"));
  pages->addWidget(LabelMillimeters);
  pages->addStretch(1);
  // The help stays on top and the page under it, also when the page is hidden (an empty board).
  // The page scrolls on a screen too low for it: the tallest pages need more than 800 pixels.
  auto* pagesScroll = new UpDownScrollArea(PanelProperties);
  // ForbidPublishing and ActionInsertPanelExecute look the pane up by this name, so it must be
  // changed there too.
  pagesScroll->setObjectName(QStringLiteral("PanelPropertiesScroll"));
  side->addWidget(pagesScroll, 1);
  // Limits the help box to the height it asks for; the remaining height of the side bar goes to
  // the pages, which have the stretch.
  pnlHelp->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

// Returns null for a number outside 1 to 8, so slot 0 and the help-only page 9 are never handed
// out.
QWidget* TFormMain::Page(int index) const {
  return index >= 1 && index <= 8 ? fPages[index] : nullptr;
}

// Asks the viewer each time. Don't keep the pointer across ActionFileNewExecute, which gives the
// viewer another board.
TQelBoard* TFormMain::Board() const { return fraQelVwr->Board(); }

// Stores the number and rebuilds the window title. With "/boards/a12.qel" the title ends in
// "Product: a12.qel" while fProdNr keeps the whole path; an empty number leaves the product part
// out. The module name follows fMasksMode as it is at this call.
void TFormMain::SetProdNr(const QString& AProdNr) {
  fProdNr = AProdNr;
  QString caption = QApplication::applicationDisplayName();
  if (caption.isEmpty()) caption = QCoreApplication::applicationName();
  caption += fMasksMode ? QStringLiteral(" Assembly masks module")
                        : QStringLiteral(" Panelization Module");
  // A number may be a path (a file opened from disk): the caption shows its file-name part.
  if (!AProdNr.isEmpty()) caption += QStringLiteral(" - Product: ") + QFileInfo(AProdNr).fileName();
  setWindowTitle(caption);
}

// Switches between making panels and adding assembly masks. It first shows or hides the panel
// commands as a group, then opens the start page of the mode, and finally takes away what has
// nothing behind it.
void TFormMain::SetMasksMode(bool value) {
  fMasksMode = value;
  const bool panelMode = !value;
  for (const char* n : {"ActionFileNew", "ActionLogOut", "ActionPanelDrawing", "ActionPanelize",
                        "ActionUnpanelize", "ActionInsertPanel", "ActionInsertTabs",
                        "ActionInsertHoles", "ActionInsertFiducials", "ActionInsertBadMarks",
                        "ActionInsertText", "ActionInsertCoupon", "ActionProdChooser",
                        "ActionSettings"})
    Action(n)->setVisible(panelMode);
  ToolBar(QStringLiteral("Product Actions"))->setVisible(panelMode);
  ToolBar(QStringLiteral("Configure"))->setVisible(panelMode);
  const bool freePrice = fAccess && fAccess->AllowFreePrice();
  // Three conditions must hold together: panel mode, an office user or one with the free price
  // right, and an installed quotation dialog.
  Action("ActionPrice")->setVisible(panelMode && (IsOfficeUser || freePrice) && quoteInstalled());
  fPackAction->setVisible(IsOfficeUser && panelMode);
  ToolBar(QStringLiteral("Internal use only"))->setVisible(IsOfficeUser);
  // Both are disabled before ActionInsertPanelExecute runs further down. That call ends with
  // RefreshComponentsStatus, so whatever state it sets is the one that remains.
  Action("ActionPublish")->setEnabled(false);
  Action("FileSaveAs")->setEnabled(false);
  QToolBar* design = ToolBar(QStringLiteral("Panel Design Actions"));
  // fPublishForbidden is checked here and in the next condition, so a switch of mode does not
  // bring back the buttons ForbidPublishing has hidden.
  fBarOtherPublish->setVisible(value && !fPublishForbidden);
  if (value && PublishMasks && !fPublishForbidden) Action("ActionPublish")->setVisible(true);
  if (value) {
    design->setWindowTitle(QStringLiteral("Actions"));
    // Page 7 is the assembly mask page. Its action is not in the list hidden above, as it is the
    // one page masks mode works with.
    ActionInsertPanelExecute(7);
    menuBar()->hide();
  } else {
    design->setWindowTitle(QStringLiteral("Panel Design Actions"));
    ActionInsertPanelExecute(1);
    menuBar()->show();
  }
  // Has to come last, because the loop at the top shows actions regardless of what is behind them.
  // ActionInsertTabs, for example, is made visible there and hidden again here if page 2 has no
  // layout.
  hideUnbuiltActions();
}

// Hides both publish buttons and records the ban in fPublishForbidden, which makes it last through
// later calls of SetMasksMode. The title of the design bar depends on fMasksMode, so the mode
// should be set first, as RunPanelEditor does.
void TFormMain::ForbidPublishing() {
  Action("ActionPublish")->setVisible(false);
  fBarOtherPublish->setVisible(false);
  fPublishForbidden = true;
  // The note stands where the property pages begin.
  if (auto* side = qobject_cast<QVBoxLayout*>(PanelSideBar->layout())) {
    const int pages = side->indexOf(findChild<QWidget*>(QStringLiteral("PanelPropertiesScroll")));
    // Inserting at the pane's own index moves the pane down one place, so the note ends up between
    // the help and the pages. If the pane is not found the index is -1, and std::max turns that
    // into 0, the top of the side bar.
    side->insertWidget(std::max(pages, 0), LabelShareNotice);
  }
  LabelShareNotice->show();
  if (!fMasksMode)
    ToolBar(QStringLiteral("Panel Design Actions"))->setWindowTitle(QStringLiteral("Actions"));
}

// Remembers the name as well as showing the action, because hideUnbuiltActions runs again at each
// change of mode or rights and would otherwise hide it once more. An unknown name is stored
// without further effect.
void TFormMain::SetActionHandled(const QString& name) {
  fHandled.insert(name);
  if (QAction* a = Action(name)) a->setVisible(true);
}

// It only hides and never shows, so it belongs after the code that sets visibility, as in
// SetMasksMode and ApplyUserRights. The page loop begins at 2 because createSideBar has already
// built page 1.
void TFormMain::hideUnbuiltActions() {
  // A command offers itself only once something carries it out: an action nobody handles, or a
  // page action whose page has no controls yet, stays out of menus and toolbars.
  for (const char* name : kAwaitingHandlers)
    if (!fHandled.contains(QString::fromLatin1(name))) Action(QString::fromLatin1(name))->setVisible(false);
  for (int i = 2; i <= 8; ++i)
    if (!fPages[i]->layout()) Action(QString::fromLatin1(kPageActions[i - 1]))->setVisible(false);
  if (fMasksMode && !PublishMasks) {
    Action("ActionPublish")->setVisible(false);
    fBarOtherPublish->setVisible(false);
  }
}

// Translates the rights of the signed-in user into what the window shows. It runs from FormShow
// and again after a new sign-in, so it sets both states of an action rather than only switching
// things on. Without fAccess the user counts as offline and without rights. The window is disabled
// meanwhile, so no command can be started halfway.
void TFormMain::ApplyUserRights() {
  setEnabled(false);
  const bool loggedIn = fAccess && fAccess->LoggedIn();
  // Kept outside the window because SetMasksMode and PanelEditorIsOfficeUser read it too, so it is
  // set before anything below depends on it.
  IsOfficeUser = fAccess && fAccess->AllowOffice();
  if (!IsOfficeUser) fraQelVwr->SetFileMode(fmOther);
  for (const char* n : {"BrowseForFolderExportGerber", "FileSaveAsExportGerberZipped"}) {
    Action(n)->setEnabled(IsOfficeUser);
    Action(n)->setVisible(IsOfficeUser);
  }
  for (const char* n : {"ActionFileNew", "FileOpenQel", "FileSaveAs", "FileOpenImportGerber",
                        "FileReplaceBoard"})
    Action(n)->setVisible(IsOfficeUser);
  const bool offline = !fAccess || fAccess->OfflineMode();
  Action("ActionLogOut")->setVisible(fStandAlone);
  Action("ActionHelp")->setVisible(!offline);
  Action("ActionSupport")->setVisible(!offline && fAccess &&
                                      (fAccess->UserOfficeID() == 1 || fAccess->UserOfficeID() == 3));
  Action("ActionPanelDrawing")->setVisible(loggedIn);
  // An office user gets the price action even offline; another user needs both the free price
  // right and a connection. The quotation dialog must be installed for either.
  Action("ActionPrice")->setVisible(
      (IsOfficeUser || (fAccess && fAccess->AllowFreePrice() && !offline)) && quoteInstalled());
  if (!(fAccess && fAccess->AllowPublish())) fraQelVwr->HideBoundAndPos();
  // This action was given the value of loggedIn a few lines up, so editing in the viewer, the mask
  // page and the product chooser all depend on being signed in.
  const bool drawing = Action("ActionPanelDrawing")->isVisible();
  Action("ActionInsertSpecialMasks")->setVisible(drawing);
  Action("ActionProdChooser")->setVisible(drawing);
  fraQelVwr->Viewer()->SetEditMode(drawing);
  fFrameChooser->SetShowPictures(IsOfficeUser);
  Action("ActionLogOut")->setText(QStringLiteral("Log Out ") + (fAccess ? fAccess->UserName() : QString()));
  ToolBar(QStringLiteral("Internal use only"))->setVisible(IsOfficeUser);
  fPackAction->setVisible(IsOfficeUser && !fMasksMode);
  // The lines above decide by rights alone and may have shown commands that don't belong to masks
  // mode, so these are hidden again here.
  if (fMasksMode) {
    fFindMixAction->setVisible(false);
    fFindMixLabel->setVisible(false);
    for (const char* n : {"ActionPanelDrawing", "ActionPrice", "ActionProdChooser"})
      Action(n)->setVisible(false);
  }
  hideUnbuiltActions();
  setEnabled(true);
}

// Shows the property page with the given number and brings the check marks, help and page code in
// line with it. Tag 3, for example, shows page 3, checks ActionInsertFiducials and clears the
// other seven. Each call, even for a mere change of page, clears fIsSaved, so a panel saved before
// it is asked about again on closing.
void TFormMain::ActionInsertPanelExecute(int tag) {
  fIsSaved = false;
  // With this value only fIsSaved changes; the page and the help stay as they are.
  if (tag == 100) return;
  // A negative tag hides all the pages and shows the help on remarks, which has a text but no
  // property page.
  if (tag < 0) {
    for (int i = 1; i <= 8; ++i) fPages[i]->hide();
    LabelMillimeters->hide();
    ShowHelpPage(9);
    return;
  }
  for (int i = 1; i <= 8; ++i) {
    // Clicking the button of the page already open makes Qt uncheck it. Setting the mark from the
    // page number puts it back, so the open page's button stays checked.
    fPages[i]->setVisible(i == tag);
    Action(QString::fromLatin1(kPageActions[i - 1]))->setChecked(i == tag);
  }
  // The note on units is left out on page 8 and shown with the others.
  LabelMillimeters->setVisible(tag != 8);
  // Another page, another width for the pane that holds it.
  if (auto* pane = findChild<QScrollArea*>(QStringLiteral("PanelPropertiesScroll")))
    pane->updateGeometry();
  ShowHelpPage(tag);
  Action("ActionRemarkAdd")->setChecked(false);
  if (fPanelPages) fPanelPages->PageSelected(tag);
  RefreshComponentsStatus();
}

// Fills the help box for pages 1 to 9. From 10 on the box is hidden; 0 or less leaves it visible
// with its last text. The number is stored before the range is checked, so an unusual one makes
// the online help open the module's main page.
void TFormMain::ShowHelpPage(int Index) {
  fHelpTag = Index;
  pnlHelp->setVisible(Index < 10);
  if (Index < 1 || Index > 9) return;
  fHelpTitle->setText(QStringLiteral("   Info: ") + QString::fromLatin1(kHelpTitles[Index - 1]));
  fHelpIcon->setPixmap(QPixmap::fromImage(PanelPagePicture(Index)));
  QString text = QString::fromUtf8(kHelpTexts[Index - 1]);
  // Judged at the moment of the call, so the text does not change by itself when the action is
  // shown or hidden later. FormShow opens page 1 again after applying the rights, which brings the
  // text up to date in panel mode.
  if (Index == 1 && Action("ActionProdChooser")->isVisible())
    text += QStringLiteral("<br><br>To create a multi-product panel, press Ctrl+R or select "
                           "Configure|Product chooser \r\nto open the Product Chooser. Then drag "
                           "and drop additional products into the panel.");
  fHelpHtml->setText(text);
}

// This and the next two methods read back what the labels hold, so they reflect the last call of
// ShowHelpPage that changed the text.
QString TFormMain::HelpTitle() const { return fHelpTitle->text(); }
QString TFormMain::HelpText() const { return fHelpHtml->text(); }
QImage TFormMain::HelpIcon() const { return fHelpIcon->pixmap().toImage(); }

// Hands the lines of the CustomColors section to the viewer's layer colours. A missing or empty
// section returns early, so the viewer keeps the colours it has.
void TFormMain::readCustomColors() {
  const TIniFile ini(ConfigIniPath());
  const QStringList lines = ini.ReadSectionValues(QStringLiteral("CustomColors"));
  if (lines.isEmpty()) return;
  // The viewer keeps its layer colours by name; the section holds Name=Value lines.
  if (TQelLayerColors* colors = fraQelVwr->Viewer()->Visitor()->LayerColors()) colors->Populate(lines);
}

// The session and the product load after the show: the server calls wait in an event loop, which
// inside a show would run deferred deletions of widgets the window is showing.
void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A window gets further show events, for instance when it is shown again after being hidden. The
  // flag keeps the session from being set up and the product from being added a second time.
  if (!fShown) {
    fShown = true;
    // Passing the window as the context object drops the queued call if the window is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        this,
        [this] {
          try {
            FormShow();
          } catch (const std::exception& e) {
            ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
          }
        },
        Qt::QueuedConnection);
  }
}

// Runs once, after the first show. It prepares login and browser, sets the program's id on the
// connection, applies the rights, reads the settings and loads the product, and last takes a
// snapshot of the board. Later steps rely on earlier ones: loading comes after the rights, and the
// snapshot after loading.
void TFormMain::FormShow() {
  fIsSaved = false;
  if (!fLogin && fAccess) {
    if (LoginFactory()) {
      // An installed factory takes precedence. Without one a login is built only on a session
      // already signed in; otherwise fLogin stays empty.
      fLogin = LoginFactory()(*fAccess);
    } else if (fAccess->LoggedIn()) {
      // The session's connection is borrowed; the bridge and its module are the window's.
      fBrowser = std::make_unique<TdmBrowserZIV>(*fAccess);
      fLogin = std::make_unique<TQelLogin>(*fAccess, *fBrowser);
    }
  }
  // Covers the ways that made no browser above, such as a login from the factory, so that the
  // lookups by product number have one whenever there is a connection.
  if (fAccess && !fBrowser) fBrowser = std::make_unique<TdmBrowserZIV>(*fAccess);
  if (fStandAlone) {
    // Standalone, only users who may publish work here; others see the window close.
    if (!(fAccess && fAccess->AllowPublish())) {
      // The close is queued so that FormShow returns first, and it then goes through closeEvent,
      // which emits Closed.
      QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
      return;
    }
    Action("FileExit")->setVisible(true);
  } else if (fAccess) {
    // The caller's id must be read before it is overwritten in the next line; the destructor puts
    // it back.
    FParentAppId = fAccess->ConnectionInfo.AppId;
    fAccess->ConnectionInfo.AppId = AIPANEL;  // every call the window makes
    fAppIdTaken = true;
    Action("FileClose")->setVisible(true);
  } else {
    Action("FileClose")->setVisible(true);
  }
  fLoggedInAtShow = fAccess && fAccess->LoggedIn();
  // Without a session the window stays open as the constructor left it: no rights applied, no
  // settings read and no product loaded.
  if (!fLoggedInAtShow) return;
  ApplyUserRights();
  readSettings();
  if (fPanelPages) fPanelPages->FormShow();
  Action("ActionSupport")->setVisible(fAccess->UserOfficeID() == 1 || fAccess->UserOfficeID() == 3);
  // An embedded window loads the product whose number was set before the show. The standalone
  // program starts with an empty board.
  if (!fStandAlone && !fProdNr.isEmpty()) AddProductToPanel(this, fProdNr, 0, 0);
  // Comes after the product is loaded, because only then does isPanel tell whether there is a
  // panel to replace a board in.
  Action("FileReplaceBoard")->setEnabled(Action("FileReplaceBoard")->isVisible() && isPanel());
  if (!fMasksMode) ActionInsertPanelExecute(1);
  // The state FormCloseQuery compares with in masks mode. It must be taken after the product is
  // added, or the loaded product itself would look like an unsaved change.
  fOpenedStream = boardStream();
}

// Writes the board to memory in its stream format, so that two states can be compared byte by
// byte. A missing or empty board gives an empty array.
QByteArray TFormMain::boardStream() const {
  if (!Board() || Board()->StepIsEmpty()) return {};
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  Board()->WriteToStream(out);
  return out.data();
}

// Returns true if the window may close. For a panel only fIsSaved counts; for a single board only
// masks mode can raise the question, when the stream differs from the snapshot. A board opened in
// masks mode and left untouched gives equal streams and closes at once; with one mask added the
// user is asked.
bool TFormMain::FormCloseQuery() {
  const bool panelNow = isPanel();
  bool ok = true;
  // The window runs modally and however it is closed its result is Cancel: a board that is not
  // a panel then closes without a question, as its product is unchanged on the server. Masks
  // placed on a board are the exception: they exist nowhere else until they are published. A
  // panel not saved always asks, also the one made of the product the window opened on.
  const bool masksPlaced =
      fMasksMode && !(!fOpenedStream.isEmpty() && boardStream() == fOpenedStream);
  const bool unsaved = panelNow ? !fIsSaved : masksPlaced;
  // The standalone program and an empty board close without a question, whatever the flags say.
  if (unsaved && !fStandAlone && !Board()->StepIsEmpty())
    ok = AskYesNo(QStringLiteral("Are you sure you wish to exit without saving data?"));
  // The script name survives only when a saved panel is left behind. If the user chooses to stay,
  // it is not touched.
  if (ok && (!panelNow || !fIsSaved)) fScriptName.clear();
  return ok;
}

// Counts the embedded boards while the board still exists, for RunPanelEditor to return, and
// writes the settings. A single board counts as 0, and without a session nothing is done.
void TFormMain::FormClose() {
  if (!(fAccess && fAccess->LoggedIn())) return;
  TQelStepContainer* p = panel();
  fEmbeddedCnt = p ? int(p->Embeddeds().Count()) : 0;
  writeSettings();
}

// A refused event keeps the window open. Once the user has agreed, an error in FormClose is only
// reported and the window closes all the same. Closed is emitted in each case of closing, because
// the event loop in RunPanelEditor ends on nothing else.
void TFormMain::closeEvent(QCloseEvent* event) {
  if (!FormCloseQuery()) {
    event->ignore();
    return;
  }
  try {
    FormClose();
  } catch (const std::exception& e) {
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
  }
  event->accept();
  emit Closed();
}

// Replaces the board with an empty one and resets the states tied to the old one. It asks no
// question itself, so a caller that wants one must ask beforehand.
void TFormMain::ActionFileNewExecute() {
  // Starting over leaves nothing of the last board behind: protection on, the panel page, no
  // product stream, no marks, no product number.
  ElCheckBoxScoringProtectX->setChecked(true);
  ElCheckBoxScoringProtectY->setChecked(true);
  fIgnoreOuterTool = false;
  ActionInsertPanelExecute(1);
  Action("ActionRemarkAdd")->setChecked(false);
  fProductStream.clear();
  // The selection refers to the step of the old board, so it is cleared while that board is still
  // in place.
  FManip->ClearSelectedInstances(true);
  FManip->SetMove(false);
  // Takes the manipulator away from the viewer while the boards are exchanged. It is given back
  // below, after SetStep and Initialize have pointed it at the new step.
  fraQelVwr->Viewer()->SetQelManipulator(nullptr);
  auto fresh = std::make_unique<TQelBoard>(true);
  fraQelVwr->SetBoard(std::move(fresh));
  FManip->SetStep(Board()->Step());
  FManip->Initialize(Board()->Step());
  fraQelVwr->Viewer()->SetQelManipulator(FManip.get());
  fraQelVwr->PopulateLayerList();
  fraQelVwr->Viewer()->SetPanelFrame({});
  fFrameChooser->SetBoard(Board());
  Action("ActionUnpanelize")->setEnabled(false);
  SetProdNr(QString());
  fraQelVwr->SetULLayer({});
  fraQelVwr->Viewer()->DrawStepItem(true);
  // Going through the action closes the chooser by its own handler, which keeps the check mark
  // right.
  if (Action("ActionProdChooser")->isChecked()) Action("ActionProdChooser")->trigger();
  UpdateOuterDimensions();
  boardChanged();
}

// Turns the panel back into a single board and does nothing if there is no panel. The frame, layer
// list and drawing are renewed after UnPanelize, since they described the panel.
void TFormMain::ActionUnpanelizeExecute() {
  if (!isPanel()) return;
  WaitCursor wait;
  if (Action("ActionProdChooser")->isChecked()) Action("ActionProdChooser")->trigger();
  FManip->ClearSelectedInstances(true);
  FManip->Initialize(Board()->Step());
  FManip->UnPanelize();
  fraQelVwr->Viewer()->SetPanelFrame({});
  fraQelVwr->Viewer()->Initialize(false);
  fraQelVwr->PopulateLayerList();
  fraQelVwr->Viewer()->DrawStepItem(true);
  // These three commands need a panel, which is gone now: there is nothing left to take apart or
  // to attach remarks to.
  Action("ActionUnpanelize")->setEnabled(false);
  Action("ActionRemarkAdd")->setEnabled(false);
  Action("ActionRemarkDel")->setEnabled(false);
  boardChanged();
  UpdateSingleProductState();
  // A script made the panel; the board on its own is no longer its result.
  fScriptName.clear();
  UpdateOuterDimensions();
  RefreshComponentsStatus();
}

// The common end of a change to the board, also reached through the manipulator's OnManipulated.
// Code that changes the board in another way should call it, or FormCloseQuery may take the panel
// for saved and the chooser may show old counts.
void TFormMain::boardChanged() {
  fIsSaved = false;
  fraQelVwr->ShowBound();
  // The chooser is given the current board before its counts are renewed, because the board may
  // have been exchanged since the last call.
  fFrameChooser->SetBoard(Board());
  fFrameChooser->UpdateCounts();
  RefreshComponentsStatus();
}

// Takes ownership; the product held until now is deleted by the assignment.
void TFormMain::SetProduct(std::unique_ptr<TtrnProduct> product) { fProduct = std::move(product); }

bool TFormMain::isPanel() const { return panel() != nullptr; }

// A board is a panel when its step is a TQelStepContainer, so the type decides and no flag has to
// be kept up to date. The result is null for a single board or none, and should be fetched again
// after the board is replaced or taken apart.
TQelStepContainer* TFormMain::panel() const {
  return Board() ? dynamic_cast<TQelStepContainer*>(Board()->Step()) : nullptr;
}

// Shows the window and returns only when it has closed. The number is set before the show because
// FormShow loads it, and the mode before ForbidPublishing, which reads it.
PanelEditorRun RunPanelEditor(
    TdmAccessZIV* access, const QString& prodNr, bool masksMode, QWidget* parent, bool quoteOnly) {
  TFormMain form(access, parent);
  form.setWindowFlag(Qt::Window);
  form.SetProdNrProperty(prodNr);
  if (masksMode) form.SetMasksMode(true);
  if (quoteOnly) form.ForbidPublishing();
  form.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  // Connected before the loop starts, since Closed is the only thing that ends it.
  QObject::connect(&form, &TFormMain::Closed, &loop, &QEventLoop::quit);
  form.showMaximized();
  loop.exec();
  // Read while the window still exists, as it is a local object destroyed on return. The number is
  // the one the window held at closing, which may differ from prodNr.
  return {form.ProdNr(), form.EmbeddedCnt()};
}

namespace {
// Holds the replacement for RunPanelEditor. As a local static it is created at first use, so it
// does not depend on the order in which other static objects are set up.
PanelEditorRunner& panelEditorRunner() {
  static PanelEditorRunner runner;
  return runner;
}
}  // namespace

// Returns the former runner so that a caller can put it back later. Installing an empty one makes
// the commands use RunPanelEditor again.
PanelEditorRunner setPanelEditorRunner(PanelEditorRunner runner) {
  PanelEditorRunner previous = std::move(panelEditorRunner());
  panelEditorRunner() = std::move(runner);
  return previous;
}

// Builds the two menu commands, which differ only in the masks flag. The access object is captured
// by reference and must outlive the commands; the three functions are copied into them, and each
// may be empty.
std::vector<DocumentRegistry::ModuleCommand> PanelEditorCommands(
    TdmAccessZIV& access,
    std::function<QString()> selected,
    std::function<void()> published,
    std::function<bool(const QString&)> sharedForQuotationOnly) {
  const auto run = [&access, selected, published, sharedForQuotationOnly](bool masks) {
    // The selection is read when the command runs, not when it is built, and is kept for the
    // comparison after the window closes.
    const QString before = selected ? selected() : QString();
    const bool quoteOnly =
        !before.isEmpty() && sharedForQuotationOnly && sharedForQuotationOnly(before);
    // Looked up at each run, so a runner installed after the commands were made still takes
    // effect.
    const PanelEditorRunner& runner = panelEditorRunner();
    const PanelEditorRun r = (runner ? runner : RunPanelEditor)(
        &access, before, masks, QApplication::activeWindow(), quoteOnly);
    // Only a new number means that something was published. Starting from "1200", a result of
    // "1201" calls published, while "1200" or an empty result does not; closing in masks mode
    // through FileClose gives the empty one.
    if (published && !r.ProdNr.isEmpty() && r.ProdNr != before) published();
  };
  return {{QStringLiteral("&Panelize PCB"), {}, QStringLiteral("Make a production panel"), 1, true,
           [run] { run(false); }},
          {QStringLiteral("Add &Mask to PCB"), {}, QStringLiteral("Add assembly masks to a board"), 1,
           true, [run] { run(true); }}};
}

#include "moc_QelMainForm.cpp"
