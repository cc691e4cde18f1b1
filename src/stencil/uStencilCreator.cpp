/*
 * Builds and runs the stencil designer's window, with option panels beside a board viewer, all
 * working on one shared CreatorDesigner state. A command copies the widgets into that state with
 * readControls, lets the designer change mode or data, redraws through ShowLayers and ends in
 * syncControls, which writes the state back. The wrapper guarded drops commands during a server
 * call and turns exceptions into messages, while fDisableClick holds handlers off during the
 * code's own changes. The board's ownership passes between designer and viewer through
 * takeBoardFromViewer and handBoardToViewer. Execute shows the window, lets FormShow load it and
 * waits until it closes.
 */
#include "stencil/uStencilCreator.h"

#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmLumethZIV.h"
#include "board/QelData.h"
#include "panel/QelManipulations.h"
#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "product/TQProduct.h"
#include "product/trnProduct.h"
#include "stencil/uStencilFrameStore.h"
#include "stencil/uStencilScript.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelImage.h"
#include "viewer/QelViewer.h"
#include "viewer/ViewerInput.h"
#include "viewer/fraQelImg.h"
#include "viewer/fraQelSidebar.h"
#include "viewer/fraQelVwr.h"
#include "widgets/OpenDocument.h"
#include "widgets/ShellUtils.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/dlgBugReport.h"
#include "widgets/dlgTeamViewer.h"
#include "widgets/dmToolBar.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace {

// The modes that place something of a known size show its outline at the pointer.
bool hasPointerOutline(TGraphicsMode mode) {
  // A mode added here needs its size in pointerOutline too: a mode not named there falls through
  // to the fixed etch size.
  return mode == gmPlaceText || mode == gmMoveFrameText || mode == gmMoveDataIndicatorText ||
         mode == gmEtchThicknessFixed;
}

// FormShow splits this text at the semicolons. The entry is shown with its star, but the item data
// is the bare number: "30*" appears as 30* and is stored as 30, the value SelectThickness later
// compares with.
const QString kThicknesses = QStringLiteral(
    "80;100;110;120;130;150;180;200;30*;40*;50*;60*;75*;90*;125*;160*;170*;190*;250*;300*");
// The online manual's stencil pages; a deployment sets its own host in the configuration.
const QString kManualDefault = QStringLiteral("https://manual.invalid/modules/stencil");

// clang-format off
// A panel without a hint of its own shows its caption as the tool button's tip.
const struct { const char* action; const char* caption; const char* shortcut; const char* button; const char* title; const char* hint; } kPanels[10] = {
    {"InsertFrame",       "Frame",     "Ctrl+F2",  "Frame",     "   Stencil and frame data",    ""},
    {"InsertPlacement",   "Placement", "Ctrl+F3",  "Place",     "   Placement",                 ""},
    {"InsertShape",       "Reduction", "Ctrl+F4",  "Reduce",    "   Shape manipulation",        "Specify shape reduction relative to copper pad size"},
    {"InsertFiducial",    "Fiducials", "Ctrl+F5",  "Fiducials", "   Define fiducials",          "Specify fiducial marks"},
    {"InsertSplit",       "Split",     "Ctrl+F6",  "Split",     "Split or edit openings",       "Split or modify the shape of openings in the stencil"},
    {"InsertText",        "Text",      "Ctrl+F7",  "Text",      "   Text and identification",   ""},
    {"InsertDelete",      "Delete",    "Ctrl+F8",  "Delete",    "   Delete objects",            ""},
    {"InsertEtch",        "Steps",     "Ctrl+F9",  "Steps",     "   Reduced thickness regions", "Define steps (reduced thickness regions) for the stencil"},
    {"InsertCopyToPaste", "Transfer",  "Ctrl+F10", "Transfer",  "   Transfer objects",          ""},
    {"PnpOptions",        "PnP",       "Ctrl+F11", "Footprint", "   Component footprints",      "Specify PnP options"},
};
// clang-format on

// A panel's icon: a tinted square with the panel's number, so the info panel's title shows
// which panel it explains.
QIcon panelIcon(int panel) {
  // The hue moves on by 36 degrees a panel, which gives ten different colours for ten panels. The
  // remainder brings panel 10 from 360 back to 0, because QColor accepts hues up to 359.
  return NumberedTileIcon(QColor::fromHsv((panel * 36) % 360, 140, 190), panel);
}

// The program's main form is the first window it opens: one with no owner while no other main
// window exists. A creator opened from the program's main window is a module window.
bool isApplicationMainForm(const QWidget& form) {
  // The scan leaves out the form itself, which is already among the top-level widgets while its
  // own constructor asks this question.
  if (form.parentWidget()) return false;
  const QWidgetList tops = QApplication::topLevelWidgets();
  return std::none_of(tops.begin(), tops.end(), [&form](const QWidget* w) {
    return w != &form && qobject_cast<const QMainWindow*>(w);
  });
}

// A key that is not set yields an empty text, which the online help entries take as the sign to
// use their built-in address.
QString settingFromIni(const QString& key) {
  return TIniFile(ConfigIniPath()).ReadString(QStringLiteral("Stencil"), key, QString());
}

// The object name is how the rest of the window reaches a widget: readControls and syncControls
// hold no pointers to most of what is built here and look it up by name each time.
template <class W>
W* named(QWidget* parent, const QString& name, W* w) {
  w->setObjectName(name);
  (void)parent;
  return w;
}

}  // namespace

// The tile is painted without an outline and the number in white on top. The font is sized in
// pixels, not points, so that a two-digit number such as 10 takes the same room in the 16-pixel
// square at any font resolution.
QIcon NumberedTileIcon(const QColor& colour, int number) {
  QPixmap p(16, 16);
  // A new QPixmap has undefined content. Filling it with transparency lets the tool bar show
  // through at the rounded corners instead of leftover pixels.
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setBrush(colour);
  g.setPen(Qt::NoPen);
  g.drawRoundedRect(0, 0, 16, 16, 3, 3);
  g.setPen(Qt::white);
  QFont f = g.font();
  f.setPixelSize(10);
  g.setFont(f);
  g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(number));
  return QIcon(p);
}

// --- the designer state's server side -----------------------------------------------------------

void CreatorDesigner::LoadProduct() {
  // These are reset before anything can fail, so an early return below leaves the window with
  // nothing loaded, no files listed and no preparation time to tell.
  loaded = false;
  prepareMs = -1;
  productFiles.clear();  // a download that fails lists nothing of the product before
  if (busyHook) busyHook(true);
  // Ends the busy state on every way out, including the returns after an error and after an empty
  // archive.
  const auto done = qScopeGuard([this] {
    if (busyHook) busyHook(false);
  });
  QByteArray archive;
  QString report, ownerComment;
  try {
    // The server is asked when there is an access object and a positive product id. Otherwise the
    // archiveSource and panelReportSource hooks supply the data, and with neither of them the
    // archive stays empty and nothing is loaded.
    if (access && productId > 0) {
      TdmBrowserZIV browser(*access);
      std::unique_ptr<QBuffer> zip = browser.GetProduct(productId);
      if (zip) archive = zip->data();
      if (allowOffice) {
        // The owner's comment is fetched for office users alone. For the others it goes to
        // LoadProductArchive as an empty text, as it does when the specs have no record.
        MemTable* specs = browser.GetProductSpecs(productId);
        if (specs && specs->RecordCount() > 0)
          ownerComment = specs->FieldByName(QStringLiteral("OwnerCmt")).AsString();
      }
      // The panel report is optional: a null buffer leaves it empty and the load goes on. Latin-1
      // turns each byte into one character, so no content is rejected by the conversion.
      if (std::unique_ptr<QBuffer> rpt =
              browser.GetProductContent(productId, QStringLiteral("PanelReport.txt")))
        report = QString::fromLatin1(rpt->data());
    } else if (archiveSource) {
      archive = archiveSource();
      if (panelReportSource) report = panelReportSource();
    }
  } catch (const Exception& e) {
    // The case of a product without data is recognised by the words of the message, whatever their
    // capitals. It gets a text that names the product number, while other errors are shown as they
    // came.
    if (e.Message().contains(QLatin1String("not found"), Qt::CaseInsensitive))
      questions.tellError(QStringLiteral("Unable to display product ") + productNr +
                          QStringLiteral(" because the product data was not found on the server"));
    else
      questions.tellError(e.Message());
    return;
  }
  // No message here: an empty archive simply means there is nothing to show, and loaded is still
  // false from the top of the function.
  if (archive.isEmpty()) return;
  panelReportText = report;
  loaded = LoadProductArchive(archive, productName, productNr, ownerComment);
}

// --- the main window's command
// --------------------------------------------------------------------

QString CreateStencilCommand::OwnerText(const TTQProduct* prod) {
  // Uses the first share and joins id and name with an equals sign: id 12 with the name Owner
  // gives "12=Owner". A product that is not shared, or has an empty share list, gives an empty
  // text.
  if (!prod || prod->ShareState == 0 || prod->Shares.empty()) return QString();
  const TShareRec& share = prod->Shares.front();
  return QString::number(share.OwnerID) + QLatin1Char('=') + share.Owner;
}

// Null is refused here, so RunCreateStencil can pass the selection on as it comes, even when
// nothing is selected.
bool CreateStencilCommand::Accepts(const TTQProduct* prod) {
  return prod && prod->IsBoard();
}

// A selection that is not a board is dropped, not reported: the window then opens without a
// product, in the mode where the user loads paste files. Execute returns a number after a publish,
// so a window that was merely closed leads to no offer to add to the folder.
void RunCreateStencil(TdmAccessZIV* access,
                      const TTQProduct* selected,
                      const std::function<bool(const QString& ProdNr)>& offerAddToFolder) {
  const TTQProduct* prod = CreateStencilCommand::Accepts(selected) ? selected : nullptr;
  const QString published =
      TfrmStencilCreator::Execute(prod, CreateStencilCommand::OwnerText(prod), QString(), access);
  if (!published.isEmpty() && offerAddToFolder) offerAddToFolder(published);
}

// --- the window ---------------------------------------------------------------------------------

QString TfrmStencilCreator::Execute(const TtrnProduct* prod,
                                    const QString& Owner,
                                    const QString& Script,
                                    TdmAccessZIV* access) {
  // The form lives on the stack, and a local event loop keeps this call waiting until the window
  // closes. Owner and script name are set before FormShow, which carries the script name over its
  // own reset and runs the script at the end.
  TfrmStencilCreator form(prod, access, QApplication::activeWindow());
  form.SetProductOwner(Owner);
  form.SetScriptName(Script);
  form.setWindowModality(Qt::ApplicationModal);
  QEventLoop loop;
  connect(&form, &TfrmStencilCreator::closed, &loop, &QEventLoop::quit);
  form.show();
  // Called after show, so the window is already on the screen while a product is read from the
  // server.
  form.FormShow();
  // FormShow can pass through event loops of its own while it waits for the server. If the window
  // was closed during that time, the closed signal has already gone by, and starting the loop now
  // would wait for a quit that does not come again.
  if (form.isVisible()) loop.exec();
  // Only a publish ends the window with a result; every other way out returns nothing.
  if (!form.fPublished) return QString();
  return form.fDesigner->fMRPProdNr;
}

// The order of the steps counts. Product data and hooks are filled in first, then the widgets are
// built, then the viewer is connected and given to the designer. ResetDesigner runs once all of
// these exist, and syncControls shows its result. No product is read here: that waits for
// FormShow.
TfrmStencilCreator::TfrmStencilCreator(const TtrnProduct* prod,
                                       TdmAccessZIV* access,
                                       QWidget* parent)
    : QMainWindow(parent), fDesigner(std::make_unique<CreatorDesigner>()), fAccess(access) {
  setObjectName(QStringLiteral("frmStencilCreator"));
  // As the program's main form the window asks for office style 1; as a module window it keeps
  // the style the shared styler has (made with style 7 when no module used it yet).
  TdmToolBar::SelectFormStyle(isApplicationMainForm(*this));
  InstallStencilOwnerDialog();
  if (prod) {
    fProduct = prod->Clone();  // with what its text form leaves out, the panel state among it
    // Id and number are carried over by hand after the clone, so that the window's own product has
    // them whatever Clone takes along.
    fProduct->SetProdID(prod->ProdID());
  }
  CreatorDesigner& d = *fDesigner;
  d.access = access;
  d.hasProduct = fProduct != nullptr;
  if (fProduct) {
    d.productId = fProduct->ProdID();
    d.productNr = prod->ProdNr();
    d.productName = prod->Name();
    d.productArticle = prod->Article();
    d.productDescription = prod->Description();
    fProduct->SetProdNr(prod->ProdNr());
  }
  d.allowOffice = access && access->AllowOffice();
  d.footprintToolsAccount = QEL_FOOTPRINT_TOOLS_ACCOUNT;
  // No access object counts as no login, and so does offline mode. FormShow still tells the cases
  // apart: without an access object the thickness list is filled, with one that is not logged in
  // it holds just the prompt.
  d.fNoLogin = !access || access->OfflineMode() || !access->LoggedIn();
  d.readSetting = settingFromIni;
  d.writeSetting = [](const QString& key, const QString& value) {
    TIniFile(ConfigIniPath()).WriteString(QStringLiteral("Stencil"), key, value);
  };
  d.questions.ask = [](const QString& caption, const QString& text, const QStringList& buttons) {
    return ShowMsg(text, MsgKind::Confirm, buttons, false, caption);
  };
  d.questions.inform = [](const QString& text) { ShowMsg(text, MsgKind::Information); };
  d.questions.show = [](const MessageRequest& request) { return ShowMsg(request); };
  d.questions.informWithVerification = [](const QString& caption, const QString& title,
                                          const QString& text) {
    return ShowMsgWithVerification(caption, title, text,
                                   QStringLiteral("Do not show this message again"));
  };
  // Qt keeps override cursors on a stack, so each call with true needs exactly one with false. A
  // call without its partner would leave the wait cursor on for the whole application.
  d.busyHook = [this](bool busy) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else
      QApplication::restoreOverrideCursor();
  };
  d.onRedraw = [this](const TQelBox& zoom) { redraw(zoom); };
  if (access) {
    // The access object does not belong to this window, so the hook found there is kept, still
    // called from the new one, and put back by the destructor. The flag set here is what makes
    // guarded turn commands away during a server call.
    fPreviousBusyHook = access->BusyHook;
    access->BusyHook = [this](bool busy) {
      fServerBusy = busy;
      if (fPreviousBusyHook) fPreviousBusyHook(busy);
    };
  }

  ResizeWithinScreen(*this, 1400, 900);
  auto* central = new QSplitter(this);
  auto* left = new QWidget(central);
  left->setObjectName(QStringLiteral("pnlOption"));
  auto* leftLayout = new QVBoxLayout(left);
  leftLayout->setContentsMargins(4, 4, 4, 4);
  labPNo = named(this, QStringLiteral("labPNo"), new QLabel(left));
  leftLayout->addWidget(labPNo);
  pnlOption = new QStackedWidget(left);
  leftLayout->addWidget(pnlOption, 3);
  auto* titleRow = new QHBoxLayout;
  imgHelp = named(this, QStringLiteral("imgHelp"), new QLabel(left));
  titleRow->addWidget(imgHelp);
  labInfoTitle = named(this, QStringLiteral("labInfoTitle"), new QLabel(left));
  // Bold through the font: a style sheet would keep the label out of the styled form's colours.
  QFont bold = labInfoTitle->font();
  bold.setBold(true);
  labInfoTitle->setFont(bold);
  titleRow->addWidget(labInfoTitle, 1);
  leftLayout->addLayout(titleRow);
  htmHelp = named(this, QStringLiteral("htmHelp"), new QTextBrowser(left));
  // Off, so that Qt does not open an external link itself in addition to the OpenDocument call in
  // the handler below.
  htmHelp->setOpenExternalLinks(false);
  connect(htmHelp, &QTextBrowser::anchorClicked, this,
          [](const QUrl& url) { OpenDocument(url.toString()); });
  leftLayout->addWidget(htmHelp, 2);
  auto* pnlViewer = new QWidget(central);
  pnlViewer->setObjectName(QStringLiteral("pnlViewer"));
  auto* viewerLayout = new QVBoxLayout(pnlViewer);
  viewerLayout->setContentsMargins(0, 0, 0, 0);
  fViewer = new TfraQelVwr(pnlViewer);
  viewerLayout->addWidget(fViewer);
  central->addWidget(left);
  central->addWidget(pnlViewer);
  central->setStretchFactor(1, 1);
  // The two widths add up to the 1400 pixels asked for above. With a stretch factor on the viewer
  // alone, a window made wider gives the gain to the picture and not to the options.
  central->setSizes({400, 1000});
  setCentralWidget(central);
  buildPanels();
  buildMenusAndBars();
  TdmToolBar::StyleForm(*this);
  // The styled buttons carry their panel icons beside the captions: on a narrow screen the bars
  // take more rows rather than hide commands.
  TdmToolBar::WrapBars(*this);
  // The internal product search of the "Internal use only" bar.
  connect(findChild<QAction*>(QStringLiteral("btnBvNr")), &QAction::triggered, this,
          [this] { guarded([this] { btnBvNrClick(); }); });
  // A double click searches too (the window's event filter, which sees every event of the
  // application).
  connect(findChild<QLineEdit*>(QStringLiteral("edtBvNr")), &QLineEdit::returnPressed, this,
          [this] { guarded([this] { btnBvNrClick(); }); });
  // The ratio captions link to the manual's pages on ratios and on finishes.
  for (const auto& [name, link] : {std::pair{"labAspect", "RATIOS"}, std::pair{"labArea", "RATIOS"},
                                   std::pair{"labRecMaxThi", "FINISH"}})
    if (auto* caption = findChild<QLabel*>(QString::fromLatin1(name))) {
      // The caption's own text becomes a link whose target is a keyword, "RATIOS" or "FINISH", and
      // not an address. The click handler receives that keyword.
      caption->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromLatin1(link), caption->text()));
      caption->setTextFormat(Qt::RichText);
      connect(caption, &QLabel::linkActivated, this, [this](const QString& l) { labAspectLinkClick(l); });
    }
  connectViewer();
  d.StencilViewer = fViewer;
  // Answers true when the view is upright and unmirrored, or when there is no viewer to ask about,
  // and false when the user declines the reset. The loop turns the view at most four times, so it
  // ends even if the rotation does not come back to zero.
  d.ensureDefaultView = [this] {
    TQelViewer* v = fViewer->Viewer();
    if (!v || (v->ViewRot() == 0 && !v->ViewMir())) return true;
    const int answer = ShowMsg(StencilViewResetText(v->ViewRot() != 0, v->ViewMir()), MsgKind::Confirm,
                               {QStringLiteral("&Reset to default view"), QStringLiteral("&Cancel")}, false,
                               QStringLiteral("Reset viewer?"));
    if (answer != mrFirstCommand) return false;
    // Turned on by the viewer's own step until upright, then unmirrored.
    for (int turns = 0; turns < 4 && v->ViewRot() != 0; ++turns) v->RotateView(true, false);
    if (v->ViewMir()) v->MirrorView(true);
    return true;
  };
  d.ResetDesigner();
  fKeys = std::make_unique<StencilKeys>(d);
  // Installed on the application, so eventFilter also sees the events of other windows. That is
  // why its key and search branches compare the widget's window with this one.
  qApp->installEventFilter(this);
  syncControls();
}

TfrmStencilCreator::~TfrmStencilCreator() {
  // Comes first, because the members and child widgets are about to go and eventFilter reads both.
  // Events sent during the destruction must not reach it any more.
  qApp->removeEventFilter(this);
  // The installed hook captures this window. Left in place, the next server call would write the
  // busy flag into a destroyed object.
  if (fAccess) fAccess->BusyHook = fPreviousBusyHook;
  // The designer's board may be the viewer's: forget it before the viewer goes.
  fDesigner->StencilBoard = nullptr;
  // The manipulator works on the viewer's board. It is released here, while the child widgets and
  // so the viewer and its board still exist.
  fDesigner->StencilManipulator.reset();
}

// Runs a user command and shows what it throws as a message, since exceptions must not travel
// through Qt's event loop. When the server is busy the body does not run and the caller gets no
// sign of it: a handler whose widget has already changed must put that right itself, as the panel
// actions do.
void TfrmStencilCreator::guarded(const std::function<void()>& body) {
  // A server call waits in a local event loop: the user's commands wait for it to end.
  if (fServerBusy) return;
  try {
    body();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {
    ShowMsg(QString::fromLocal8Bit(e.what()), MsgKind::Error);
  }
}

// Panels are numbered from 1, the array from 0. A number outside 1 to 10 gives null, which
// showInfo relies on for help states that belong to no panel.
QAction* TfrmStencilCreator::panelAction(int n) const {
  return n >= 1 && n <= 10 ? fPanelActions[n - 1] : nullptr;
}
QWidget* TfrmStencilCreator::panel(int n) const {
  return n >= 1 && n <= 10 ? pnlOption->widget(n - 1) : nullptr;
}
// Returns null for an unknown name. Several callers use the result at once without a test, so the
// names they pass must stay the same as those the build functions give.
QWidget* TfrmStencilCreator::control(const QString& name) const {
  return findChild<QWidget*>(name);
}
QString TfrmStencilCreator::infoText() const {
  return htmHelp->toHtml();
}

// Each command is one QAction, even where it appears both in a menu and on a bar: enabling, hiding
// or checking it acts in both places. Later code finds the actions again by their object names.
void TfrmStencilCreator::buildMenusAndBars() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  QAction* publish = file->addAction(QStringLiteral("Publish"));
  publish->setObjectName(QStringLiteral("FilePublish"));
  publish->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
  // This is the first setting. FormShow decides again from the same right when the user is logged
  // in.
  publish->setEnabled(fAccess && fAccess->AllowPublish());
  connect(publish, &QAction::triggered, this, [this] { guarded([this] { btnPublishClick(); }); });
  QAction* clear = file->addAction(QStringLiteral("New"));
  clear->setObjectName(QStringLiteral("FileClear"));
  clear->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+N")));
  connect(clear, &QAction::triggered, this, [this] { guarded([this] { btnClearClick(); }); });
  QAction* exitAction = file->addAction(QStringLiteral("&Exit"));
  exitAction->setObjectName(QStringLiteral("FileExit"));
  // Does not go through guarded but asks fDisableClick itself, so the window is not closed while a
  // handler holds that flag, as the loading of a paste file does.
  connect(exitAction, &QAction::triggered, this, [this] {
    if (!fDesigner->fDisableClick) close();
  });
  menuBar()->addMenu(QStringLiteral("&View"));
  QMenu* insert = menuBar()->addMenu(QStringLiteral("&Insert"));
  QToolBar* actions = addToolBar(QStringLiteral("Stencil Design Actions"));
  actions->setObjectName(QStringLiteral("barActions"));
  actions->setToolButtonStyle(Qt::ToolButtonTextOnly);
  auto* scripts = new QToolButton(actions);
  scripts->setText(QStringLiteral("Scripts"));
  scripts->setObjectName(QStringLiteral("btnScripts"));
  scripts->setToolTip(QStringLiteral("Select an autostencil script"));
  scripts->setPopupMode(QToolButton::InstantPopup);
  popAutostencil = new QMenu(scripts);
  popAutostencil->setObjectName(QStringLiteral("popAutostencil"));
  scripts->setMenu(popAutostencil);
  scripts->setEnabled(false);
  actions->addWidget(scripts);
  for (int i = 0; i < 10; ++i) {
    // The tenth panel has a menu text of its own, with an access key. The others take the caption
    // from the table.
    auto* a = new QAction(
        i == 9 ? QStringLiteral("P&nP options") : QString::fromLatin1(kPanels[i].caption), this);
    a->setObjectName(QString::fromLatin1(kPanels[i].action));
    a->setShortcut(QKeySequence(QString::fromLatin1(kPanels[i].shortcut)));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setCheckable(true);
    // Menus show an action's text and tool buttons its icon text, so the third panel reads
    // "Reduction" in the menu and "Reduce" on its button.
    a->setIconText(QString::fromLatin1(kPanels[i].button));
    if (*kPanels[i].hint) a->setToolTip(QString::fromLatin1(kPanels[i].hint));
    a->setIcon(panelIcon(i + 1));
    a->setData(i + 1);  // the image index: the panel's number
    connect(a, &QAction::triggered, this, [this, i] {
      // By the time triggered arrives, Qt has already flipped the check mark. The wrapper guarded
      // would skip the command silently and leave a mark for a panel that was not opened, so the
      // mark is taken off here.
      if (fServerBusy) {
        fPanelActions[i]->setChecked(false);
        return;
      }
      guarded([this, i] { InsertPanelExecute(i + 1); });
    });
    insert->addAction(a);
    actions->addAction(a);
    fPanelActions[i] = a;
  }
  actions->addAction(publish);
  QMenu* autostencil = menuBar()->addMenu(QStringLiteral("&Autostencil"));
  QAction* manager = autostencil->addAction(QStringLiteral("&Script manager..."));
  manager->setObjectName(QStringLiteral("AutoScriptManager"));
  manager->setIconText(QStringLiteral("Script mgr"));
  connect(manager, &QAction::triggered, this, [this] { guarded([this] { AutoScriptManagerExecute(); }); });
  QAction* createScript =
      autostencil->addAction(QStringLiteral("&Create script from current settings..."));
  createScript->setObjectName(QStringLiteral("ActionCreateScriptFromSettings"));
  createScript->setEnabled(false);
  connect(createScript, &QAction::triggered, this, [this] {
    // The menu is rebuilt straight after saving, so the new script is offered without reopening
    // the window.
    guarded([this] {
      SaveSettingsAsScript();
      BuildScriptMenu();
    });
  });
  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  QAction* settings = tools->addAction(QStringLiteral("Options"));
  settings->setObjectName(QStringLiteral("ActionSettings"));
  settings->setToolTip(QStringLiteral("Specify settings for the stencil creator module"));
  connect(settings, &QAction::triggered, this, [this] { guarded([this] { ActionSettingsExecute(); }); });
  QToolBar* configure = addToolBar(QStringLiteral("Configure"));
  configure->setObjectName(QStringLiteral("barConfigure"));
  configure->addAction(manager);
  configure->addAction(settings);
  QAction* pnpList = configure->addAction(QStringLiteral("PnP list"));
  pnpList->setObjectName(QStringLiteral("ActionPnPList"));
  pnpList->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
  pnpList->setToolTip(QStringLiteral("Toggle visibility of the PnP info list"));
  // Stays hidden until syncControls shows it from pnpListVisible, which FormShow sets for the
  // users who have the footprint tools.
  pnpList->setVisible(false);
  pnpList->setCheckable(true);
  connect(pnpList, &QAction::triggered, this, [this](bool on) { guarded([this, on] { ActionPnPListExecute(on); }); });
  QAction* unhighlight = configure->addAction(QStringLiteral("Clear highlights"));
  unhighlight->setObjectName(QStringLiteral("btnUnhighlight"));
  connect(unhighlight, &QAction::triggered, this, [this] {
    guarded([this] {
      // The selection layer is emptied before ShowLayers draws it again, so the marks vanish from
      // the picture. Without a board or a selection layer there is nothing to do.
      TQelLayerItem* selection = fDesigner->StencilBoard ? StencilLayer(*fDesigner->StencilBoard, 4097) : nullptr;
      if (!selection) return;
      selection->Clear();
      fDesigner->ShowLayers({4097}, 2, false, -1);
      syncControls();
    });
  });
  QToolBar* super = addToolBar(QStringLiteral("Internal use only"));
  super->setObjectName(QStringLiteral("barSuper"));
  auto* bvNr = new QLineEdit(super);
  bvNr->setObjectName(QStringLiteral("edtBvNr"));
  bvNr->setMaximumWidth(120);
  super->addWidget(bvNr);
  super->addAction(QStringLiteral("Find"))->setObjectName(QStringLiteral("btnBvNr"));
  // Hidden at the start. syncControls shows the bar when internalToolbarVisible is set and there
  // is a login, and the constructor connects its field and button to the search.
  super->setVisible(false);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  QAction* manual = help->addAction(QStringLiteral("&User manual"));
  manual->setObjectName(QStringLiteral("HelpManual"));
  manual->setShortcut(QKeySequence(QStringLiteral("F1")));
  connect(manual, &QAction::triggered, this, [] {
    // The manual is named after the program file: a program called tool.exe asks for tool.pdf. The
    // name is passed without a folder.
    OpenDocument(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() +
                 QStringLiteral(".pdf"));
  });
  const bool online = fAccess && !fAccess->OfflineMode();
  // Adds one online help entry. The handler outlives this call, so it copies key and suffix and
  // does not refer to the parameters. The visibility is decided once, from the connection as it is
  // when the menus are built.
  const auto web = [&](const QString& caption, const QString& name, const QString& key,
                       std::function<QString()> suffix) {
    QAction* a = help->addAction(caption);
    a->setObjectName(name);
    a->setVisible(online);
    connect(a, &QAction::triggered, this, [this, key, suffix] {
      // Setting and suffix are read at the click, not when the menu is built: a changed address
      // counts at once, and the quick help follows the panel shown at that moment. An empty
      // setting falls back to the default address. A set openLink takes the place of the normal
      // opening.
      const QString base = fDesigner->readSetting ? fDesigner->readSetting(key) : QString();
      const QString url = (base.isEmpty() ? kManualDefault : base) + suffix();
      if (openLink)
        openLink(url);
      else
        OpenDocument(url);
    });
  };
  web(QStringLiteral("Quick help"), QStringLiteral("HelpQuick"), QStringLiteral("ManualUrl"),
      [this] { return StencilHelpSuffix(fDesigner->fHelpState); });
  web(QStringLiteral("&Video guide for stencil creation"),
      QStringLiteral("ActionYoutubeStencilGuide"), QStringLiteral("VideoGuideUrl"),
      [] { return QString(); });
  web(QStringLiteral("&What is new in this release"),
      QStringLiteral("ActionWhatIsNewInThisRelease"), QStringLiteral("ReleaseNotesUrl"),
      [] { return QString(); });
  QAction* report = help->addAction(QStringLiteral("&Send problem report ..."));
  report->setObjectName(QStringLiteral("ActionProblemReport"));
  report->setVisible(online);
  connect(report, &QAction::triggered, this, [this] {
    TBugRec rec;
    rec.Category = QStringLiteral("Stencil");
    rec.TrnID = fAccess ? QString::number(fAccess->UserLicenseID()) : QString();
    rec.DisableFileUpload = true;
    TdlgBugReport::Execute(rec);
  });
  QAction* support = help->addAction(QStringLiteral("Interactive support..."));
  support->setObjectName(QStringLiteral("HelpSupport"));
  // Remote support is offered by two sales offices only.
  support->setVisible(fAccess && (fAccess->UserOfficeID() == 1 || fAccess->UserOfficeID() == 3));
  connect(support, &QAction::triggered, this, [this] { TdlgTeamViewer::Execute(fAccess); });
  help->addAction(QStringLiteral("&About"))->setObjectName(QStringLiteral("HelpAbout"));
}

// Makes the row of selection buttons that the panels share in form but not in state: each call
// gives its own buttons and group, kept in fSelectRows under the row's name. The group ids 0 to 4
// index kByTag below and are compared with the current mode in syncControls, so the three must
// stay in step. The row starts hidden, and syncControls shows it when the mode wants it.
QWidget* TfrmStencilCreator::selectRow(const QString& name, bool withSelectOne) {
  auto* row = new QWidget;
  row->setObjectName(name);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(row);
  // An exclusive group would not let the user release the pressed button again, and releasing it
  // is how the selection mode is switched off.
  group->setExclusive(false);
  // clang-format off
  const struct { const char* hint; int tag; } kButtons[] = {
      {"Select", 0}, {"Select similar objects", 1}, {"Selection Add", 2}, {"Select subtract", 3}, {"Select one object", 4}};
  // clang-format on
  for (const auto& b : kButtons) {
    if (b.tag == 4 && !withSelectOne) continue;
    auto* button = new QToolButton(row);
    button->setCheckable(true);
    // Keeps the first two words of the hint as the caption: "Select similar objects" becomes
    // "Select similar", and the single word "Select" stays as it is.
    button->setText(QString::fromLatin1(b.hint).section(QLatin1Char(' '), 0, 1));
    button->setToolTip(QString::fromLatin1(b.hint));
    button->setObjectName(name + QString::number(b.tag));
    group->addButton(button, b.tag);
    layout->addWidget(button);
  }
  auto* clear = new QToolButton(row);
  clear->setText(QStringLiteral("Clear"));
  clear->setToolTip(QStringLiteral("Selection Clear"));
  layout->addWidget(clear);
  connect(clear, &QToolButton::clicked, this, [this] {
    TQelStepItem* step = fDesigner->StencilBoard ? fDesigner->StencilBoard->Step() : nullptr;
    if (TQelLayerItem* sel = step ? step->FLayers.GetFirstItemWithLayerID(4097) : nullptr)
      sel->Clear();
    fDesigner->ShowLayers({}, 1, false, -1);
  });
  // The signal idClicked comes from clicks, not from setChecked. The loop below and syncControls
  // can therefore change the buttons without bringing this handler up again.
  connect(group, &QButtonGroup::idClicked, this, [this, group](int id) {
    if (fDesigner->fDisableClick) return;
    // One button of a row is down at a time; all may be up.
    for (QAbstractButton* b : group->buttons())
      if (group->id(b) != id) b->setChecked(false);
    // Read after the others were released: the clicked button keeps the state Qt gave it, so a
    // second click on the same one leaves it up and sets the mode to smNone.
    const bool down = group->button(id)->isChecked();
    // clang-format off
    const TSelectMode kByTag[] = {smSelect, smSelectSimilar, smSelectAdd, smSelectSub, smSelectOne};
    // clang-format on
    fDesigner->FSelectMode = down ? kByTag[id] : smNone;
    // A focused adjustment row's highlight gives way to the selection about to be made.
    if (trAdjustments->currentItem()) {
      if (TQelLayerItem* sel = fDesigner->StencilBoard ? StencilLayer(*fDesigner->StencilBoard, 4097) : nullptr)
        sel->Clear();
      fDesigner->ShowLayers({}, 1, false, -1);
      // With the tree's signals blocked, dropping the current row is not taken for the user's
      // choice of another one.
      const QSignalBlocker hold(trAdjustments);
      trAdjustments->setCurrentItem(nullptr);
      trAdjustments->clearSelection();
    }
    fDesigner->guidanceText = UpdateGuidance(fDesigner->guidanceInputs());
    showInfo();
  });
  fSelectRows[name] = group;
  row->setVisible(false);
  return row;
}

namespace {

// Hands the layout back through the reference, so the caller passes a pointer it has not set yet.
// The page has no parent until buildPanels puts it into the stack. The title bar takes its colours
// from the palette and so follows the desktop's scheme.
QWidget* page(const QString& name, const QString& title, QVBoxLayout*& layout) {
  auto* w = new QWidget;
  w->setObjectName(name);
  layout = new QVBoxLayout(w);
  auto* bar = new QLabel(title, w);
  bar->setObjectName(name + QStringLiteral("Title"));
  bar->setStyleSheet(QStringLiteral(
      "background: palette(highlight); color: palette(highlighted-text); padding: 3px"));
  layout->addWidget(bar);
  return w;
}

// The widget is created without a parent and gets one from the layout, as soon as that layout
// belongs to a widget. From then on findChild can reach it by name. The exact type is returned, so
// calls can be chained to the result.
template <class W>
W* add(QLayout* layout, const QString& name, W* w) {
  w->setObjectName(name);
  layout->addWidget(w);
  return w;
}

// Radio buttons with the same parent widget exclude one another. The layout passed in therefore
// also decides which buttons form one choice.
QRadioButton* radio(QLayout* l, const QString& name, const QString& caption) {
  return add(l, name, new QRadioButton(caption));
}
QCheckBox* check(QLayout* l, const QString& name, const QString& caption) {
  return add(l, name, new QCheckBox(caption));
}
QPushButton* button(QLayout* l, const QString& name, const QString& caption) {
  return add(l, name, new QPushButton(caption));
}

// Two side radios in a row of their own, so each pair is exclusive apart from the others.
QWidget* sidePair(QLayout* l,
                  const QString& top,
                  const QString& topCaption,
                  const QString& bottom,
                  const QString& bottomCaption) {
  // The row is returned so that a caller can reach its two radios, to tag or connect them.
  auto* row = new QWidget;
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  radio(h, top, topCaption);
  radio(h, bottom, bottomCaption);
  l->addWidget(row);
  return row;
}

}  // namespace

// The order of this list is the numbering of the panels. panel and syncControls use index n - 1,
// and kPanels and fPanelActions follow the same order, so a panel added or moved here has to be
// added or moved there as well.
void TfrmStencilCreator::buildPanels() {
  for (QWidget* w : {buildFramePanel(), buildPlacementPanel(), buildShapesPanel(),
                     buildFiducialPanel(), buildSplitPanel(), buildTextPanel(), buildDeletePanel(),
                     buildStepsPanel(), buildTransferPanel(), buildPnpPanel()})
    pnlOption->addWidget(w);
}

QWidget* TfrmStencilCreator::buildFramePanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlDataFrame"), QString::fromLatin1(kPanels[0].title), l);
  auto* load = new QGridLayout;
  l->addLayout(load);
  auto* top = new QCheckBox(QStringLiteral("Load gerber->"));
  top->setObjectName(QStringLiteral("cbStencilTop"));
  auto* bot = new QCheckBox(QStringLiteral("Load gerber->"));
  bot->setObjectName(QStringLiteral("cbStencilBot"));
  auto* loadTop = new QPushButton(QStringLiteral("Load top"));
  loadTop->setObjectName(QStringLiteral("btnLoadGerberTop"));
  auto* loadBot = new QPushButton(QStringLiteral("Load bottom"));
  loadBot->setObjectName(QStringLiteral("btnLoadGerberBottom"));
  auto* outlineLabel = new QLabel(QStringLiteral("Load board outline->"));
  outlineLabel->setObjectName(QStringLiteral("labLoadOutline"));
  auto* loadOutline = new QPushButton(QStringLiteral("Load outline"));
  loadOutline->setObjectName(QStringLiteral("btnLoadBoardOutline"));
  load->addWidget(new QLabel(QStringLiteral("Top stencil")), 0, 0);
  load->addWidget(top, 0, 1);
  load->addWidget(loadTop, 0, 2);
  load->addWidget(new QLabel(QStringLiteral("Bottom stencil")), 1, 0);
  load->addWidget(bot, 1, 1);
  load->addWidget(loadBot, 1, 2);
  load->addWidget(outlineLabel, 2, 1);
  load->addWidget(loadOutline, 2, 2);
  connect(loadTop, &QPushButton::clicked, this, [this] { guarded([this] { loadGerber(true); }); });
  connect(loadBot, &QPushButton::clicked, this, [this] { guarded([this] { loadGerber(false); }); });
  connect(loadOutline, &QPushButton::clicked, this, [this] { guarded([this] { this->loadOutline(); }); });

  auto* frame =
      add(l, QStringLiteral("gbSpecifyFrame"), new QGroupBox(QStringLiteral("Select frame")));
  auto* fl = new QVBoxLayout(frame);
  auto* fromList =
      radio(fl, QStringLiteral("rbFrameSelectList"), QStringLiteral("Select from list"));
  fromList->setChecked(true);
  radio(fl, QStringLiteral("rbFrameSelectData"), QStringLiteral("Select from data"));
  // The list's panel: the tree here, its buttons added with the frame tools.
  auto* listPanel = add(fl, QStringLiteral("pnlSelectFrameList"), new QWidget);
  auto* listLayout = new QVBoxLayout(listPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  trFrames = add(listLayout, QStringLiteral("trFrames"), new QTreeWidget);
  trFrames->setHeaderLabels({QStringLiteral("Frame"), QStringLiteral("Size"),
                             QStringLiteral("Thickness"), QStringLiteral("Reduction"),
                             QStringLiteral("Owner")});
  // Column 4 holds the owner. FormShow shows it to office users.
  trFrames->setColumnHidden(4, true);
  trFrames->setRootIsDecorated(false);  // a flat list: no room lost to the tree's indent
  auto* filter = new QAction(trFrames);
  filter->setShortcut(QKeySequence(QStringLiteral("Alt+F")));
  filter->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  trFrames->addAction(filter);
  connect(filter, &QAction::triggered, this, [this] { guarded([this] { FilterFrameTree(); }); });
  auto* sizes = new QHBoxLayout;
  fl->addLayout(sizes);
  for (const char* n : {"edtSizeX", "edtSizeY"}) {
    auto* e = add(sizes, QString::fromLatin1(n), new QLineEdit);
    e->setReadOnly(true);
  }
  check(sizes, QStringLiteral("cbFrameRoundCorners"), QStringLiteral("Round"))->setEnabled(false);
  buildFrameTools(fl);

  auto* thick = new QFormLayout;
  l->addLayout(thick);
  cbThickness = new QComboBox;
  cbThickness->setObjectName(QStringLiteral("cbThickness"));
  thick->addRow(QStringLiteral("Thickness"), cbThickness);
  // The signal activated comes from the user's picks and not from setCurrentIndex, so
  // SelectThickness can move the list itself without being called a second time.
  connect(cbThickness, &QComboBox::activated, this,
          [this](int i) { SelectThickness(cbThickness->itemData(i).toInt()); });
  auto* type = new QComboBox;
  type->setObjectName(QStringLiteral("cbType"));
  thick->addRow(QStringLiteral("Type"), type);
  // The choice is kept in the panel's state, which every refresh of the controls shows again.
  connect(type, &QComboBox::activated, this,
          [this, type](int i) { fDesigner->framePanel.stencilType = type->itemData(i).toInt(); });
  // clang-format off
  const struct { const char* name; const char* caption; const char* hint; } kOptions[] = {
      {"cbCoated", "Coated*", "Advanced method to improve the hole wall smoothness and paste release (e.g. nano-coating)."},
      {"cbPolish", "Polish*", "The walls of stencil openings should be electro-polished, to improve smoothness."},
      {"cbProtect", "Protect frame*", "Frame edges are to be protected (to avoid operator injury). Typically by folding the frame edges back. For some stencil types there are more advanced protection methods, such as the LPKF Protect System."},
  };
  // clang-format on
  for (const auto& o : kOptions)
    check(l, QString::fromLatin1(o.name), QString::fromLatin1(o.caption))
        ->setToolTip(QString::fromLatin1(o.hint));
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildPlacementPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlPosition"), QString::fromLatin1(kPanels[1].title), l);
  auto* centre = add(l, QStringLiteral("gbCenter"), new QGroupBox(QStringLiteral("Center on")));
  auto* cl = new QHBoxLayout(centre);
  radio(cl, QStringLiteral("rbPaste"), QStringLiteral("Paste data"));
  radio(cl, QStringLiteral("rbBoard"), QStringLiteral("Board outline"));
  // The spacing belongs to the centre group: shown with it, its label greyed with the field.
  auto* spacing = add(l, QStringLiteral("pnlDistance"), new QWidget);
  auto* sl = new QFormLayout(spacing);
  sl->setContentsMargins(0, 0, 0, 0);
  // The same name is used by readControls and syncControls to carry the spacing to and from the
  // state.
  auto* seDistance = new QSpinBox;
  seDistance->setObjectName(QStringLiteral("seDistance"));
  seDistance->setSuffix(QStringLiteral(" mm"));
  auto* labDistance = new QLabel(QStringLiteral("Spacing between boards"));
  labDistance->setObjectName(QStringLiteral("labDistance"));
  sl->addRow(labDistance, seDistance);
  auto* location = new QGroupBox(QStringLiteral("Location"));
  l->addWidget(location);
  auto* ll = new QHBoxLayout(location);
  radio(ll, QStringLiteral("rbPosSameLoc"), QStringLiteral("Same location"));
  radio(ll, QStringLiteral("rbPosIndividualLoc"), QStringLiteral("Individual location"));
  check(l, QStringLiteral("cbFlipPlacement"), QStringLiteral("Swap left/right data position"));
  check(l, QStringLiteral("cb2On1"), QStringLiteral("Place top and bottom data on one stencil"));
  auto* dual = new QGroupBox(QStringLiteral("Top and bottom beside each other"));
  l->addWidget(dual);
  auto* dl = new QHBoxLayout(dual);
  radio(dl, QStringLiteral("rbDualHorz"), QStringLiteral("Horizontally"));
  radio(dl, QStringLiteral("rbDualVert"), QStringLiteral("Vertically"));
  check(l, QStringLiteral("cbAddTopBotIndicator"), QStringLiteral("Add top/bottom indicators"));
  button(l, QStringLiteral("btnMoveDataIndicatorText"), QStringLiteral("Move text"));
  auto* mirror = new QGroupBox;
  l->addWidget(mirror);
  auto* ml = new QHBoxLayout(mirror);
  check(ml, QStringLiteral("cbMirrorBottom"), QStringLiteral("Mirror bottom data"));
  radio(ml, QStringLiteral("rbMirrorHorizontally"), QStringLiteral("Horizontally"));
  radio(ml, QStringLiteral("rbMirrorVertically"), QStringLiteral("Vertically"));
  for (QAbstractButton* b : mirror->findChildren<QAbstractButton*>())
    connect(b, &QAbstractButton::clicked, this, [this, b](bool checked) {
      // The check box has its own routine. The two direction radios take effect at once: the
      // controls are read first, as the mirroring works from the state, and the picture is drawn
      // again when ApplyBottomMirroring returns true.
      guarded([&] {
        if (fDesigner->fDisableClick) return;
        if (b->objectName() == QLatin1String("cbMirrorBottom")) return cbMirrorBottomClick(checked);
        readControls();
        if (fDesigner->ApplyBottomMirroring(false)) fDesigner->ShowLayers({}, 1, false, -1);
        syncControls();
      });
    });
  buildPlacementTools(l);
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildShapesPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlShapes"), QString::fromLatin1(kPanels[2].title), l);
  auto* adjust = new QHBoxLayout;
  l->addLayout(adjust);
  seAdjust = add(adjust, QStringLiteral("seAdjust"), new QSpinBox);
  // The value is a change of area in percent: -10 leaves 90 % of an opening and 10 gives 110 %. At
  // -100 nothing would be left, and the range stops just short of it.
  seAdjust->setRange(-99, 99);
  adjust->addWidget(new QLabel(QStringLiteral("% (of area)")));
  l->addWidget(new QLabel(QStringLiteral("(Use a negative value to reduce the opening size)")));
  QCheckBox* adjustAll = check(l, QStringLiteral("cbAdjustAll"), QStringLiteral("Adjust all"));
  check(l, QStringLiteral("cbAdjSelTop"), QStringLiteral("Adjust selected top"));
  check(l, QStringLiteral("cbAdjSelBot"), QStringLiteral("Adjust selected bottom"));
  l->addWidget(selectRow(QStringLiteral("rowReduction"), false));
  auto* apply = button(l, QStringLiteral("btnApply"), QStringLiteral("Apply "));
  connect(apply, &QPushButton::clicked, this, [this] { guarded([this] { applyAdjust(); }); });
  auto* radius = new QHBoxLayout;
  l->addLayout(radius);
  radius->addWidget(new QLabel(QStringLiteral("Corner radius")));
  seCornerRadius = add(radius, QStringLiteral("seCornerRadius"), new QSpinBox);
  seCornerRadius->setRange(0, 1000);
  radius->addWidget(new QLabel(QStringLiteral("µm")));
  auto* ref = new QGroupBox(QStringLiteral("Reference"));
  l->addWidget(ref);
  auto* rl = new QVBoxLayout(ref);
  radio(rl, QStringLiteral("rbCopperRef"), QStringLiteral("Copper as reference"));
  radio(rl, QStringLiteral("rbOrigRef"), QStringLiteral("Original stencil as reference"));
  // Hovering a reference tells in the info panel what the openings are rebuilt from.
  for (const auto& [name, hint] :
       {std::pair{"rbCopperRef", "Each adjusted opening is rebuilt from the matching pad of the copper data."},
        std::pair{"rbOrigRef", "Each adjusted opening is rebuilt from the opening as the paste data was loaded."}})
    if (auto* rb = ref->findChild<QRadioButton*>(QString::fromLatin1(name))) {
      rb->setToolTip(QString::fromLatin1(hint));
      // The property marks the radio for eventFilter, which shows the tool tip's text in the info
      // panel while the pointer is over the button and brings the guidance back when it leaves.
      rb->setProperty("infoHint", true);
      rb->installEventFilter(this);
    }
  // Connected to clicked and not to toggled, because syncControls also sets this box and must not
  // enter the mode again. The flag applyEnabled is set before enterMode, whose closing
  // syncControls updates the Apply button.
  connect(adjustAll, &QCheckBox::clicked, this, [this](bool down) {
    fDesigner->controls.applyEnabled = down;
    enterMode(down ? gmAdjustAll : gmNone);
  });
  button(l, QStringLiteral("btnErrorsTop"), QStringLiteral("Potential errors top"));
  button(l, QStringLiteral("btnErrorsBot"), QStringLiteral("Potential errors bot"));
  buildReductionTools(l);
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildFiducialPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlFiducial"), QString::fromLatin1(kPanels[3].title), l);
  auto* grid = new QGridLayout;
  l->addLayout(grid);
  // clang-format off
  const struct { const char* name; const char* caption; int tag, r, c; } kRadios[] = {
      {"rbPasteTopFid", "Paste mask top", 1, 0, 0}, {"rbPasteBotFid", "Paste mask bottom", 12, 0, 1},
      {"rbCuTopFid", "Copper top", 2, 1, 0},        {"rbCuBotFid", "Copper bottom", 11, 1, 1}};
  // clang-format on
  for (const auto& r : kRadios) {
    auto* rb = new QRadioButton(QString::fromLatin1(r.caption));
    rb->setObjectName(QString::fromLatin1(r.name));
    rb->setProperty("tag", r.tag);
    grid->addWidget(rb, r.r, r.c);
    // Turns the radio's tag into the layer handed to rbFidClick: tag 1 gives 775, 2 gives 1280, 11
    // gives 1281, and the remaining tag 12 gives 1031.
    const int32_t layer = r.tag == 1 ? 775 : r.tag == 2 ? 1280 : r.tag == 11 ? 1281 : 1031;
    connect(rb, &QRadioButton::clicked, this, [this, layer] { guarded([&] { rbFidClick(layer); }); });
  }
  auto* select =
      button(l, QStringLiteral("btnSelectFiducials"), QStringLiteral("Select/view fiducials"));
  select->setCheckable(true);
  connect(select, &QPushButton::clicked, this,
          [this](bool down) { enterMode(down ? gmSelectFiducials : gmNone); });
  l->addWidget(selectRow(QStringLiteral("rowFiducial"), false));
  button(l, QStringLiteral("btnDeleteFiducials"), QStringLiteral("Unselect all fiducials"));
  button(l, QStringLiteral("btnShowAssumedFiducialsTop"), QStringLiteral("Show inferred fiducials top side"))
      ->setCheckable(true);
  button(l, QStringLiteral("btnShowAssumedFiducialsBot"), QStringLiteral("Show inferred fiducials bottom side"))
      ->setCheckable(true);
  button(l, QStringLiteral("btnFidsSetPanelFidsTop"),
         QStringLiteral("Show top fiducials in panel frame"));
  button(l, QStringLiteral("btnFidsSetPanelFidsBot"),
         QStringLiteral("Show bottom fiducials in panel frame"));
  buildFiducialTools(l);
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildSplitPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlSplitOpening"), QString::fromLatin1(kPanels[4].title), l);
  sidePair(l, QStringLiteral("rbSplitFeatTop"), QStringLiteral("Paste mask top"),
           QStringLiteral("rbSplitFeatBot"), QStringLiteral("Paste mask bottom"));
  button(l, QStringLiteral("btnSelectSplit"), QStringLiteral("Select opening"))->setCheckable(true);
  l->addWidget(selectRow(QStringLiteral("rowSplit"), true));
  button(l, QStringLiteral("btnSplitOpenings"), QStringLiteral("Split or edit\nopenings"));
  auto* pads = new QHBoxLayout;
  l->addLayout(pads);
  radio(pads, QStringLiteral("rbPossibleCoolingTop"), QStringLiteral("Top"));
  button(pads, QStringLiteral("btnShowPosCooling"), QStringLiteral("Show large pads"))
      ->setCheckable(true);
  button(pads, QStringLiteral("btnShowSmallPads"), QStringLiteral("Show small pads"))
      ->setCheckable(true);
  auto* wh = new QGroupBox(QStringLiteral("Edit shapes height/width"));
  l->addWidget(wh);
  auto* whl = new QVBoxLayout(wh);
  sidePair(whl, QStringLiteral("rbWHTop"), QStringLiteral("Paste mask top"),
           QStringLiteral("rbWHBot"), QStringLiteral("Paste mask bottom"));
  button(whl, QStringLiteral("btnWHSelect"), QStringLiteral("Select opening"))->setCheckable(true);
  whl->addWidget(selectRow(QStringLiteral("rowWidthHeight"), false));
  auto* sizes = new QFormLayout;
  whl->addLayout(sizes);
  // Adds one labelled percent field to the form. The layout pointer is captured by value, and the
  // name passed in is what later code finds the field by.
  auto percentRow = [sizes](const QString& name, const QString& label, const QString& unit,
                            int value) {
    auto* row = new QHBoxLayout;
    auto* edit = new QSpinBox;
    edit->setObjectName(name);
    edit->setRange(-100, 100);
    edit->setValue(value);
    row->addWidget(edit);
    row->addWidget(new QLabel(unit));
    sizes->addRow(label, row);
  };
  percentRow(QStringLiteral("seHeight"), QStringLiteral("Height*"), QStringLiteral("% (of height)"),
             -1);
  percentRow(QStringLiteral("seWidth"), QStringLiteral("Width*"), QStringLiteral("% (of width)"),
             0);
  auto* negative = new QLabel(QStringLiteral("(Use a negative value to reduce the opening size)"));
  // The colour goes into a copy of the label's own palette, so the other colours stay as they are.
  // The warning colour is worked out from that palette to suit its ground.
  QPalette warning = negative->palette();
  warning.setColor(QPalette::WindowText, warningTextColour(warning));
  negative->setPalette(warning);
  whl->addWidget(negative);
  whl->addWidget(new QLabel(QStringLiteral("* Height is always defined as the shortest side")));
  button(whl, QStringLiteral("btnWHApply"), QStringLiteral("Apply"))->setEnabled(false);
  buildSplitTools(l);
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildTextPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlText"), QString::fromLatin1(kPanels[5].title), l);
  sidePair(l, QStringLiteral("rbMarkTextTop"), QStringLiteral("Paste top"),
           QStringLiteral("rbMarkTextBottom"), QStringLiteral("Paste bottom"));
  auto* marks = new QHBoxLayout;
  l->addLayout(marks);
  button(marks, QStringLiteral("btnMark"), QStringLiteral("Mark"))->setCheckable(true);
  button(marks, QStringLiteral("btnUnmark"), QStringLiteral("Unmark"))->setCheckable(true);
  auto* free = new QHBoxLayout;
  l->addLayout(free);
  add(free, QStringLiteral("edtFreeText"), new QLineEdit);
  button(free, QStringLiteral("btnPlaceText"), QStringLiteral("Place text"))->setCheckable(true);
  button(free, QStringLiteral("btnClearFreeText"), QStringLiteral("Clear free text"));
  for (const bool top : {true, false}) {
    auto* g = new QGroupBox(top ? QStringLiteral("Stencil top identification")
                                : QStringLiteral("Stencil bottom identification"));
    g->setObjectName(top ? QStringLiteral("gbIdTop") : QStringLiteral("gbIdBot"));
    l->addWidget(g);
    auto* f = new QFormLayout(g);
    const QString side = top ? QStringLiteral("Top") : QStringLiteral("Bot");
    for (const char* field : {"Name", "Article", "Description"}) {
      auto* e = new QLineEdit;
      // Puts together names such as edtIdTopName and edtIdBotArticle. readControls and
      // syncControls spell the same names out in full, so a changed word here cuts the field off
      // from the state without any error from the compiler.
      e->setObjectName(QStringLiteral("edtId") + side + QString::fromLatin1(field));
      f->addRow(QString::fromLatin1(field), e);
    }
  }
  buildTextTools(l);
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildDeletePanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlDelete"), QString::fromLatin1(kPanels[6].title), l);
  QWidget* sides =
      sidePair(l, QStringLiteral("rbDelTop"), QStringLiteral("Delete from top stencil"),
               QStringLiteral("rbDelBot"), QStringLiteral("Delete from bottom stencil"));
  // The side is worked out once, when the radio is connected, and travels in the handler. Later
  // clicks do not look at the name again.
  for (QRadioButton* rb : sides->findChildren<QRadioButton*>())
    connect(rb, &QRadioButton::clicked, this,
            [this, top = rb->objectName() == QLatin1String("rbDelTop")] { enterSideMode(gmDeleteObjects, top); });
  l->addWidget(selectRow(QStringLiteral("rowDelete"), false));
  button(l, QStringLiteral("btnDeleteSelected"), QStringLiteral("Delete selected"));
  button(l, QStringLiteral("btnUndelete"), QStringLiteral("Undelete objects"));
  l->addStretch();
  buildDeleteTools(w);
  return w;
}

QWidget* TfrmStencilCreator::buildStepsPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlEtchThickness"), QString::fromLatin1(kPanels[7].title), l);
  QWidget* sides = sidePair(l, QStringLiteral("rbEtchTop"), QStringLiteral("Top"),
                            QStringLiteral("rbEtchBot"), QStringLiteral("Bottom"));
  // The tags are the same two numbers the fiducial panel uses for its paste mask top and bottom
  // radios.
  sides->findChild<QRadioButton*>(QStringLiteral("rbEtchTop"))->setProperty("tag", 775);
  sides->findChild<QRadioButton*>(QStringLiteral("rbEtchBot"))->setProperty("tag", 1031);
  // The stencil's thickness repeated here: a region must be thinner than the stencil, and the
  // frame panel is where it is chosen.
  auto* stencilThickness = new QFormLayout;
  l->addLayout(stencilThickness);
  auto* repeat = new QLabel(QStringLiteral("SELECT STENCIL THICKNESS"));
  repeat->setObjectName(QStringLiteral("labThicknessEtchRepeat"));
  stencilThickness->addRow(QStringLiteral("Stencil thickness"), repeat);
  add(l, QStringLiteral("cbThicknessEtch"), new QComboBox);
  auto* regions = new QHBoxLayout;
  l->addLayout(regions);
  button(regions, QStringLiteral("btnEtchMark"), QStringLiteral("Create region"))
      ->setCheckable(true);
  button(regions, QStringLiteral("btnEtchDelete"), QStringLiteral("Remove region"))
      ->setCheckable(true);
  buildStepsTools(l);
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildTransferPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlMoveObjects"), QString::fromLatin1(kPanels[8].title), l);
  sidePair(l, QStringLiteral("rbTransTop"), QStringLiteral("Top"), QStringLiteral("rbTransBot"),
           QStringLiteral("Bottom"));
  auto* size = new QGroupBox(QStringLiteral("Size"));
  l->addWidget(size);
  auto* sl = new QHBoxLayout(size);
  radio(sl, QStringLiteral("rbTrans1to1"), QStringLiteral("1:1"));
  radio(sl, QStringLiteral("rbTransOversize"), QStringLiteral("Oversize"));
  radio(sl, QStringLiteral("rbTransScale"), QStringLiteral("Scale"));
  auto* layers = add(l, QStringLiteral("cmbActiveLayer"), new QComboBox);
  // The list is empty when it is built. The property tells eventFilter to fill it at the mouse
  // press, from the layers the board has at that moment.
  layers->setProperty("sourceLayers", true);
  layers->installEventFilter(this);
  connect(layers, &QComboBox::activated, this, [this, layers](int index) {
    guarded([&] {
      // The chosen source layer is shown, zoomed to all data.
      fDesigner->fSelectedLayerID = index < 0 ? -1 : layers->itemData(index).toInt();
      if (fDesigner->fSelectedLayerID >= 0) fDesigner->ShowLayers({fDesigner->fSelectedLayerID}, 1, true, -1);
    });
  });
  l->addWidget(selectRow(QStringLiteral("rowTransfer"), false));
  button(l, QStringLiteral("btnUndoTransfers"), QStringLiteral("Undo transfers"));
  buildTransferTools(l);
  l->addStretch();
  return w;
}

QWidget* TfrmStencilCreator::buildPnpPanel() {
  QVBoxLayout* l;
  QWidget* w = page(QStringLiteral("pnlPnpOptions"), QString::fromLatin1(kPanels[9].title), l);
  QWidget* sides = sidePair(l, QStringLiteral("rbPnpTopSideActive"), QStringLiteral("Top"),
                            QStringLiteral("rbPnpBottomSideActive"), QStringLiteral("Bottom"));
  sides->findChild<QRadioButton*>(QStringLiteral("rbPnpTopSideActive"))->setProperty("tag", 4168);
  sides->findChild<QRadioButton*>(QStringLiteral("rbPnpBottomSideActive"))
      ->setProperty("tag", 4169);
  check(l, QStringLiteral("cbPnpShowComponentList"), QStringLiteral("Show component list"));
  add(l, QStringLiteral("edtPnpFilter"), new QLineEdit)
      ->setPlaceholderText(QStringLiteral("Filter"));
  buildPnpTools(l);
  return w;
}

// Connects the image's mouse events with the designer: the press stores the start point, the move
// draws, and the release runs the action of the current mode. Press, move and release do nothing
// until fIsFormActivated is set near the end of FormShow, so a click during the loading has no
// effect.
void TfrmStencilCreator::connectViewer() {
  TfraQelImg* img = fViewer->Img();
  if (!img) return;
  img->OnImgMouseDown = [this](QMouseEvent* e) {
    TQelViewer* v = fViewer->Viewer();
    if (!fDesigner->fIsFormActivated || !v) return;
    fMouseButtonDown = e->button();
    // The press is kept twice: here in screen pixels, to tell a click from a drag, and below in
    // step coordinates, as one corner of the drawn box.
    fPressAt = e->position().toPoint();
    guarded([&] {
      v->MouseDown(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()),
                   e->position().toPoint());
    });
    fDesigner->fPMouseDown = v->ScreenToStepCoordinates(e->position().toPoint());
  };
  img->OnImgMouseMove = [this](QMouseEvent* e) {
    TQelViewer* v = fViewer->Viewer();
    const StencilDesigner& d = *fDesigner;
    if (!d.fIsFormActivated || !v || !v->Board() || !v->Board()->Step()) return;
    // A copy of the flags, so the middle flag added below changes what the viewer is told and not
    // the event. Logged-in users without the right to publish get the rubber band in every mode,
    // in keeping with FormShow, which gives them no measuring aid.
    TShiftState shift = shiftStateOf(e->modifiers(), e->buttons());
    // The middle flag makes the viewer draw a rubber band from the press instead of its
    // measuring line: the left button draws selection boxes in every selecting mode.
    const bool selecting = d.FGMode != gmNone && d.FGMode != gmAdjustAll && d.FGMode != gmShowPossCooling;
    // Only while a button is held: the middle flag alone makes the viewer pan.
    if (shift.Contains(ssLeft) && ((selecting && fMouseButtonDown == Qt::LeftButton) ||
                                   (!d.fNoLogin && fAccess && !fAccess->AllowPublish())))
      shift.Include(ssMiddle);
    // Drawn before the viewer takes the move: it erases the outline at the viewer's last position.
    if (const std::optional<TQelPoint> size = pointerOutline()) {
      const QPoint at = e->position().toPoint();
      guarded([&] { v->DrawMovingRectangle(at.x(), at.y(), *size, false, false, false); });
    }
    guarded([&] { v->MouseMove(shift, e->position().toPoint()); });
  };
  img->OnImgMouseUp = [this](QMouseEvent* e) {
    TQelViewer* v = fViewer->Viewer();
    if (!fDesigner->fIsFormActivated || !v || !v->Board()) return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    // In a turned view the release goes to the viewer alone, and no selection or mode action
    // follows from it.
    if (v->ViewRot() != 0) {
      guarded([&] {
        v->MouseUp(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()),
                   e->position().toPoint());
      });
      return;
    }
    const TQelPoint up = v->ScreenToStepCoordinates(e->position().toPoint());
    switch (e->button()) {
      case Qt::LeftButton: {
        // A hand that moves a pixel or two between press and release still clicks; a click
        // takes what lies within a few pixels of it.
        const QPoint at = e->position().toPoint();
        // The length is the sum of both distances: a move of 2 pixels sideways, or of 1 sideways
        // and 1 down, still counts as a click, while 2 and 1 make a drag.
        const bool click = (at - fPressAt).manhattanLength() <= 2;
        // Three screen pixels expressed in step units, so the slack grows when the view is zoomed
        // out and always looks the same size on the screen. The absolute value is needed because
        // in a mirrored view X falls towards the right.
        fDesigner->fClickSlack = std::abs(v->ScreenToStepCoordinates(at + QPoint(3, 0)).X -
                                          v->ScreenToStepCoordinates(at).X);
        // For a click the press point is passed as both corners, so a pixel of hand movement does
        // not turn into a tiny selection box.
        guarded([&] {
          releaseLeft(fDesigner->fPMouseDown, click ? fDesigner->fPMouseDown : up, e->modifiers(),
                      at);
        });
        // The action drew the picture afresh: the next move has no outline to erase.
        if (hasPointerOutline(fDesigner->FGMode)) v->SetMouseMovePos(QPoint(0, 0));
        break;
      }
      case Qt::RightButton:
        // Stored before releaseRight runs, because that function reads the direction of the drag
        // from the stored press and release points.
        fDesigner->fPMouseUp = up;
        guarded([&] { releaseRight(e); });
        break;
      case Qt::MiddleButton:
        // A cleared box makes redraw keep the present zoom, so the middle button just draws the
        // picture afresh.
        guarded([&] { redraw(TQelBox::Cleared()); });
        break;
      default:
        break;
    }
  };
  img->OnImgMouseEnter = [this] {
    CreatorDesigner& d = *fDesigner;
    // This flag lets eventFilter pass the wheel to the viewer. While the form is still being
    // filled it stays false even with the pointer over the image.
    d.fMouseOverViewer = d.fIsFormActivated;
    if (!d.fIsFormActivated) return;
    // The wheel goes to the widget with the focus: a list beside the image must let it go.
    if (trFrames && trFrames->hasFocus()) fViewer->setFocus();
    TQelViewer* v = fViewer->Viewer();
    if (!v || !hasPointerOutline(d.FGMode)) return;
    v->SetMouseMovePos(QPoint(0, 0));  // nothing drawn yet to erase
    // The free text may have changed since the pointer was last here, so its size is worked out
    // again on entry, for the view's present rotation and mirroring. pointerOutline then reads the
    // result from the manipulator.
    if (d.FGMode == gmPlaceText && d.StencilManipulator) {
      const auto* edit = findChild<QLineEdit*>(QStringLiteral("edtFreeText"));
      guarded([&] {
        d.StencilManipulator->CalculateTextDimensions(edit ? edit->text() : QString(), 4000000, 0,
                                                      TQelLayerID(0), v->ViewRot(), v->ViewMir());
      });
    }
  };
  img->OnImgMouseLeave = [this] {
    fDesigner->fMouseOverViewer = false;
    // A last position of (0, 0) is the mark for "no outline drawn". In that case there is nothing
    // to take off the picture when the pointer leaves.
    TQelViewer* v = fViewer->Viewer();
    const std::optional<TQelPoint> size = pointerOutline();
    if (v && size && v->MouseMovePos() != QPoint(0, 0))
      guarded([&] { v->DrawMovingRectangle(0, 0, *size, true, false, false); });
  };
  img->img->installEventFilter(this);
}

// Gives the size of the outline for the current mode, or nothing while the form is loading, in a
// mode without an outline, or when the size is still zero. Callers can therefore draw whenever
// they get a value. In text mode the size is what the manipulator last calculated.
std::optional<TQelPoint> TfrmStencilCreator::pointerOutline() const {
  const CreatorDesigner& d = *fDesigner;
  if (!d.fIsFormActivated || !hasPointerOutline(d.FGMode)) return std::nullopt;
  const TQelPoint size =
      d.FGMode == gmPlaceText
          ? (d.StencilManipulator ? d.StencilManipulator->TextDimensions() : TQelPoint())
      : d.FGMode == gmMoveFrameText         ? d.fFixedTextSize
      : d.FGMode == gmMoveDataIndicatorText ? d.fIndicatorSize
                                            : fFixedEtchSize;
  if (size == TQelPoint(0, 0)) return std::nullopt;
  return size;
}

// Right-button gestures, told apart by the direction of the drag. Up and left zooms to the board
// contour with a margin. Down and right goes to the viewer first and is then followed by the whole
// data, the frame layer, or the first mark when reduction errors are shown. The other directions
// and plain clicks are left to the viewer.
void TfrmStencilCreator::releaseRight(QMouseEvent* e) {
  CreatorDesigner& d = *fDesigner;
  TQelViewer* v = fViewer->Viewer();
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  if (!v || !step) return;
  const auto forward = [&] {
    v->MouseUp(mouseButtonOf(e->button()), shiftStateOf(e->modifiers(), e->buttons()),
               e->position().toPoint());
  };
  // A pan drag is the viewer's alone.
  if (v->ZoomMode() == ZMPan) {
    forward();
    d.fManualZoom = true;
    return;
  }
  // The drag's direction in step coordinates (north is up); a click counts as north and east.
  const bool flat = d.fPMouseDown.X == d.fPMouseUp.X || d.fPMouseDown.Y == d.fPMouseUp.Y;
  // A drag straight along one axis counts as flat just like a click, so it starts neither of the
  // two diagonal gestures. From (10, 10) to (4, 16) is north and not east, which is the zoom to
  // the board.
  const bool north = flat || d.fPMouseUp.Y > d.fPMouseDown.Y;
  const bool east = flat || d.fPMouseUp.X > d.fPMouseDown.X;
  constexpr int32_t kMargin = 5000000;
  if (!east && north) {
    TQelBox box = TQelBox::Cleared();
    if (TQelLayerItem* contour = step->FLayers.GetFirstItemWithLayerID(StLayerContour);
        contour && contour->FeatureCount() > 0)
      box = contour->CalculateBoundingBox(true);
    // Without a contour, or with one of no extent, the box around all the data takes its place.
    if (box == TQelBox::Cleared() || box.ZeroExtent()) box = step->CalculateGlobalBoundingBox();
    box.Expand(kMargin);
    v->SetZoomBox(box);
    v->SetCrossCursor();
    v->DrawStepItem(true);
    d.fManualZoom = true;
    return;
  }
  // The viewer takes the release before the down-and-right gesture is handled, so that what this
  // function shows afterwards replaces the viewer's own zoom.
  forward();
  if (!(east && !north)) {
    d.fManualZoom = true;
    return;
  }
  if (d.FGMode == gmShowReductionBugs) {
    TQelLayerItem* marks = step->FLayers.GetFirstItemWithLayerID(4097);
    // Zooms to the first feature of the first set on the selection layer. Without any mark the
    // zoom stays as the viewer left it, and the layer is still shown.
    if (marks && marks->SetCount() > 0 && marks->FSets.GetItem(0)->FFeatures.Count() > 0) {
      TQelBox box = marks->FSets.GetItem(0)->FFeatures.GetItem(0)->BoundBox;
      box.Expand(v->ZoomMargin());
      v->SetZoomBox(box);
    }
    d.ShowLayers({4097}, 1, false, -1);
    return;
  }
  if (!d.fisFrame) {
    d.ShowLayers({}, 1, true, -1);
    d.fManualZoom = true;
  } else if (step->FLayers.GetFirstItemWithLayerID(261)) {
    d.ShowLayers({261}, 1, true, -1);
    d.fManualZoom = true;
  }
}

// Zooms the viewer by the wheel. The footprint list gives up the focus first, so that it does not
// keep receiving the wheel in place of the image.
void TfrmStencilCreator::imageWheel(QWheelEvent* e) {
  TQelViewer* v = fViewer->Viewer();
  if (!v) return;
  if (QWidget* focused = QApplication::focusWidget(); focused && focused->objectName() == QLatin1String("trPnp"))
    focused->clearFocus();
  TQelImage* image = fViewer->Img()->img;
  guarded([&] {
    // The position is taken from the global one and mapped to the image widget, whose coordinates
    // the viewer works in.
    v->MouseWheel(e->angleDelta().y(), shiftStateOf(e->modifiers(), e->buttons()),
                  image->mapFromGlobal(e->globalPosition().toPoint()));
  });
  // After the zoom the pointer is moved to the middle of the image, so the next turn of the wheel
  // starts from there.
  QCursor::setPos(image->mapToGlobal(QPoint(image->width() / 2, image->height() / 2)));
  update();
}

// Sees the events of the whole application before their receivers do. A branch that returns true
// keeps the event from its widget, and one that returns false has just watched or prepared
// something. What no branch handles goes on to QMainWindow.
bool TfrmStencilCreator::eventFilter(QObject* watched, QEvent* event) {
  if ((event->type() == QEvent::Enter || event->type() == QEvent::Leave) && watched->property("infoHint").toBool()) {
    if (event->type() == QEvent::Enter) {
      labInfoTitle->setVisible(true);
      htmHelp->setVisible(true);
      htmHelp->setHtml(static_cast<QWidget*>(watched)->toolTip());
    } else {
      showInfo();
    }
    return false;
  }
  // The window previews every key of its own widgets, as the viewer's keys work wherever the
  // focus is; its Alt and Ctrl+Alt commands win over menu mnemonics.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* w = qobject_cast<QWidget*>(watched);
    // Qt offers an ignored key to the focused widget's parents in turn, and the filter sees each
    // of these attempts. Acting just for the focused widget makes one key press count once. When
    // nothing has the focus, the window itself stands in.
    if (w && w->window() == this && (w == QApplication::focusWidget() || (!QApplication::focusWidget() && w == this))) {
      auto* k = static_cast<QKeyEvent*>(event);
      const StencilKeyPress key{k->key(), bool(k->modifiers() & Qt::ShiftModifier),
                                bool(k->modifiers() & Qt::ControlModifier), bool(k->modifiers() & Qt::AltModifier)};
      // These are Alt with a digit, Alt with F, and the key combinations that ReferenceFileFor
      // assigns a layer to. They are the ones claimed in the next step.
      const bool command = key.alt && ((key.key >= Qt::Key_0 && key.key <= Qt::Key_9) || key.key == Qt::Key_F ||
                                       ReferenceFileFor(key).layer != -1);
      if (event->type() == QEvent::ShortcutOverride) {
        if (command) {
          // Accepting the ShortcutOverride tells Qt not to run a menu mnemonic or shortcut for
          // this key. It then arrives as an ordinary KeyPress, comes through this filter again and
          // reaches FormKeyDown.
          event->accept();
          return true;
        }
        return QMainWindow::eventFilter(watched, event);
      }
      // The result decides who gets the key: true ends it here, false lets the focused widget,
      // such as a text field, have it.
      return FormKeyDown(key, w);
    }
  }
  if (event->type() == QEvent::Wheel && fViewer->Img() && watched == fViewer->Img()->img) {
    if (!fDesigner->fMouseOverViewer) return false;
    imageWheel(static_cast<QWheelEvent*>(event));
    event->accept();
    return true;
  }
  if (auto* edit = qobject_cast<QLineEdit*>(watched);
      edit && event->type() == QEvent::MouseButtonDblClick &&
      edit->objectName() == QLatin1String("edtBvNr") && edit->window() == this) {
    guarded([this] { btnBvNrClick(); });
    // Returning false lets the field still treat the double click in its own way and select the
    // word under the pointer.
    return false;
  }
  // The source-layer list is refilled each time it drops down.
  if (auto* combo = qobject_cast<QComboBox*>(watched);
      combo && event->type() == QEvent::MouseButtonPress && combo->property("sourceLayers").toBool()) {
    // The filter runs before the combo box gets the press, so the list is already filled when it
    // opens. Each entry carries its layer id as data, which the handler in buildTransferPanel
    // reads.
    combo->clear();
    const bool transfer = combo->objectName() == QLatin1String("cmbActiveLayer");
    for (const TQelLayerItem* l : fDesigner->SourceLayers(transfer)) combo->addItem(l->FLayerID.LayerName(), l->LayerID());
  }
  return QMainWindow::eventFilter(watched, event);
}

// Draws the board and brings the layer list up to date afterwards. Without a viewer it does
// nothing, so it can serve as the designer's redraw hook at any time.
void TfrmStencilCreator::redraw(const TQelBox& zoom) {
  TQelViewer* v = fViewer->Viewer();
  if (!v) return;
  if (!zoom.ZeroExtent()) v->SetZoomBox(zoom);  // an empty box keeps the view where it is
  v->DrawStepItem(true);
  fViewer->PopulateLayerList();
}

void TfrmStencilCreator::showInfo() {
  // The info panel shows only while there is guidance to read.
  const bool shown = !fDesigner->guidanceText.trimmed().isEmpty();
  labInfoTitle->setVisible(shown);
  htmHelp->setVisible(shown);
  labInfoTitle->setText(StencilInfoTitle(fDesigner->fHelpState));
  // The shown panel's toolbar icon beside its title; none outside the panels.
  const QAction* panel = panelAction(fDesigner->fHelpState);
  imgHelp->setVisible(shown && panel);
  imgHelp->setPixmap(panel ? panel->icon().pixmap(16, 16) : QPixmap());
  htmHelp->setHtml(withStyleColours(fDesigner->guidanceText, htmHelp->palette()));
}

// Passes a board the designer holds to the viewer. It may be called again when the viewer already
// has the board: ownedBoard is then empty, and just the colours and the file list are set once
// more.
void TfrmStencilCreator::handBoardToViewer() {
  CreatorDesigner& d = *fDesigner;
  if (d.ownedBoard) {
    // The viewer owns the board it shows; the designer keeps a pointer to it.
    TQelBoard* board = d.ownedBoard.get();
    // The plain pointer was taken before this move, because ownedBoard is empty afterwards. From
    // here on the viewer decides how long the board lives.
    fViewer->SetBoard(std::move(d.ownedBoard));
    d.StencilBoard = board;
  }
  if (TQelViewer* v = fViewer->Viewer()) {
    v->SetStencilMode(true);
    // The two stencil sides in orange and orange-red (colour values as blue-green-red).
    v->Visitor()->LayerColors()->SetItem(StLayerPasteTop, 36095);
    // 17919 is 0045FF in hexadecimal: no blue, green 69 and red 255.
    v->Visitor()->LayerColors()->SetItem(StLayerPasteBottom, 17919);
  }
  if (d.hasProduct && fProduct) showProductFiles();
}

// The counterpart of handBoardToViewer, called before a file is loaded so that the designer owns
// the board while data is added to it. There is nothing to do without a board or when the designer
// holds it already.
void TfrmStencilCreator::takeBoardFromViewer() {
  CreatorDesigner& d = *fDesigner;
  if (!d.StencilBoard || d.ownedBoard) return;
  // The viewer frees a board it lets go of unless told to hand it back: the data loaded so far
  // (and the frame) would go with it.
  const bool handsBack = fViewer->DontFreeOldBoardOnAssign();
  fViewer->SetDontFreeOldBoardOnAssign(true);
  d.ownedBoard = fViewer->SetBoard(nullptr);
  // The viewer's earlier setting is put back, so boards exchanged later are treated as before.
  fViewer->SetDontFreeOldBoardOnAssign(handsBack);
  // What the viewer returns is kept when it is the very board the designer points to. Any other
  // board is released here.
  if (d.ownedBoard.get() != d.StencilBoard) d.ownedBoard.reset();
}

void TfrmStencilCreator::showProductFiles() {
  // Which of the product's files the side bar offers follows the user's rights and the product.
  const bool graphics = fAccess && fAccess->AllowDownload() && fAccess->AllowPlus();
  // The first match decides: office users get everything, then the rights to download and
  // AllowPlus together give the graphic files, then a board with a panel state above 1 gives the
  // panel files, and what remains gets the smallest choice, fmOther.
  fViewer->SetFileMode(fDesigner->allowOffice ? fmAll
                       : graphics             ? fmGraphic
                       : fProduct->IsBoard() && fProduct->PanelState() > 1 ? fmPanel
                                                                            : fmOther);
  QBuffer files(&fDesigner->productFiles);
  files.open(QIODevice::ReadOnly);
  fViewer->SideBar()->PopulateFilesList(fDesigner->productFiles.isEmpty() ? nullptr : &files, fProduct->ProdTypeID());
}

// Brings the window into its working state after Execute has shown it: reset, fill the lists, read
// the frame library, load the product, apply the options, run the start script. The mouse handlers
// stay idle until fIsFormActivated is set after all of that.
void TfrmStencilCreator::FormShow() {
  CreatorDesigner& d = *fDesigner;
  d.fDisableClick = true;
  d.ScriptDisableUpdate = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
  // The reset empties every text field, the start script's name too: it is run at the end.
  const QString script = d.fScriptName;
  d.FreeDesignData();
  d.ResetDesigner();
  // The viewer pointer and the script name are set again here, because the reset above starts the
  // designer's state afresh.
  d.StencilViewer = fViewer;
  d.fScriptName = script;
  const bool fileMode = !fProduct;
  d.controls.loadTop.visible = d.controls.loadBottom.visible = d.controls.loadOutline.visible =
      fileMode;
  cbThickness->clear();
  cbThickness->addItem(QStringLiteral("Choose stencil thickness"), 0);
  if (!d.fNoLogin || !fAccess) {
    for (const QString& t : kThicknesses.split(QLatin1Char(';')))
      cbThickness->addItem(t, QString(t).remove(QLatin1Char('*')).toInt());
    FillStencilTypes();
  }
  cbThickness->setCurrentIndex(0);
  control(QStringLiteral("btnSortFrames"))->setVisible(fAccess && !d.fNoLogin && d.allowOffice);
  if (fAccess && !d.fNoLogin) {
    // The frame library of this connection's server.
    TdmLumethZIV lumeth(*fAccess);
    // Has to come before LoadStencilFrames, which fills fFList from the table this request belongs
    // to.
    lumeth.GetStencilFrames();
    LoadStencilFrames(fFList, lumeth.FDMTStencilFrames);
    trFrames->setColumnHidden(4, !d.allowOffice);
    // Office users get a fifth column, the owner: the others share its room.
    constexpr std::array<int, 4> kOfficeWidths{75, 45, 30, 30}, kUserWidths{100, 55, 40, 40};
    // The four office widths add up to 180 pixels and the others to 235, which leaves 55 pixels
    // for the owner column. FillFrameTree, called further down, treats these widths as minimums.
    const std::array<int, 4>& widths = d.allowOffice ? kOfficeWidths : kUserWidths;
    for (int column = 0; column < 4; ++column) trFrames->setColumnWidth(column, widths[size_t(column)]);
    findChild<QAction*>(QStringLiteral("FilePublish"))->setEnabled(fAccess->AllowPublish());
    // Who may not publish gets no measuring aid either.
    if (!fAccess->AllowPublish()) fViewer->HideBoundAndPos();
    d.fCompName = fAccess->UserTrnCoName();
    // The footprint tools: office users, and the one account the deployment names.
    const bool footprints = d.allowOffice || (d.footprintToolsAccount != 0 &&
                                              fAccess->UserLicenseID() == d.footprintToolsAccount);
    // The panel's button and the "PnP list" command are shown or hidden together. An account
    // number of 0 means the deployment names none and matches nobody, not even a user whose
    // licence id is 0.
    fPanelActions[9]->setVisible(footprints);
    d.controls.pnpListVisible = footprints;  // "PnP list" goes with the footprint panel
  }
  FillFrameTree(false);
  if (fProduct && !d.productNr.isEmpty()) {
    d.fDisableClick = false;
    d.LoadProduct();
    // Called after a failed load as well: with no board to pass on, it still refreshes the side
    // bar's file list, which then shows nothing of an earlier product.
    handBoardToViewer();
    d.fDisableClick = true;
  }
  d.fDisableClick = false;
  // Zooms to the board's contour layer when there is one. The value -1 names no layer to zoom to.
  d.ShowLayers(d.visibleLayers, 0, true,
               d.StencilBoard && d.StencilBoard->Step() &&
                       d.StencilBoard->Step()->FLayers.GetFirstItemWithLayerID(StLayerContour)
                   ? StLayerContour
                   : -1);
  ApplyStencilOptions();
  MakeDemoScript(StencilScriptsFolder());
  BuildScriptMenu();
  const bool scripted = !d.fScriptName.isEmpty();
  // The script runs after the stored options were applied, so what it sets stands over them. The
  // name is cleared next, so a start script is run once.
  if (scripted) RunScriptFile(d.fScriptName);
  d.fScriptName.clear();
  d.fIsFormActivated = true;
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
  // What opening did (the product read, the options applied) comes back with the next opening:
  // closing at once loses nothing. A start script's result is work.
  if (!scripted) d.SetProductChanged(false);
  tellPrepareTime();
}

// Builds the frame list anew from fFList. StencilFrameTreeRows decides which frames this user sees
// and in what form, and its flag own is passed back to the caller. Without an access object the
// office id is 0.
bool TfrmStencilCreator::FillFrameTree(bool ShowAll) {
  FrameTreeUser user;
  user.allowOffice = fDesigner->allowOffice;
  user.officeId = fAccess ? fAccess->UserOfficeID() : 0;
  bool own = false;
  const std::vector<FrameTreeRow> rows = StencilFrameTreeRows(fFList, user, ShowAll, own);
  trFrames->setUpdatesEnabled(false);
  // The note of the chosen frame goes with the old rows, so a click on the same frame after a
  // refill counts as a new choice.
  trFrames->setProperty("chosen", QVariant());
  trFrames->clear();
  for (const FrameTreeRow& r : rows) {
    auto* item =
        new QTreeWidgetItem(trFrames, {r.caption, r.size, r.thickness, r.reduction, r.owner});
    item->setData(0, Qt::UserRole, r.frame ? r.id : -1);  // -1: "Define a frame"
    item->setToolTip(0, r.hint);
    if (r.red) item->setForeground(0, warningTextColour(palette()));
  }
  // The set widths are the least: a column grows to its widest entry or caption in the
  // desktop's font, so that names, sizes and the header are not cut.
  for (int column = 0; column < trFrames->columnCount(); ++column) {
    // A hidden column reports a width of 0, which is no minimum to hold it to.
    if (trFrames->isColumnHidden(column)) continue;
    const int least = trFrames->columnWidth(column);
    trFrames->resizeColumnToContents(column);  // entries and caption
    // With a minimum of 45, entries needing 38 bring the column back to 45, while entries needing
    // 62 leave it at 62.
    if (trFrames->columnWidth(column) < least) trFrames->setColumnWidth(column, least);
  }
  trFrames->setUpdatesEnabled(true);
  return own;
}

// Hides the rows that do not match and deletes none, so the next search looks through the full
// list again. Cancelling the question leaves the rows as they are.
void TfrmStencilCreator::FilterFrameTree() {
  QString text;
  TextRequest request;
  request.caption = QStringLiteral("Find customer");
  request.prompt = QStringLiteral("Type frame/customer name or frame id:");
  if (!InputQuery(request, text)) return;
  trFrames->setUpdatesEnabled(false);
  for (int i = 0; i < trFrames->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = trFrames->topLevelItem(i);
    // The row record is put together again from the visible columns and the tool tip.
    // FrameTreeRowMatches sees just caption, owner and hint: a field it is to test in addition
    // must be filled in here too.
    FrameTreeRow row;
    row.caption = item->text(0);
    row.owner = item->text(4);
    row.hint = item->toolTip(0);
    item->setHidden(!FrameTreeRowMatches(row, text));
  }
  trFrames->setUpdatesEnabled(true);
}

// Changes to panel n. The state is read from the widgets, the running mode, selection kind and
// source layer are dropped, InsertPanel sets up the new panel, and the last steps clean up the
// highlights. A click that comes while fDisableClick is held takes its check mark off and does
// nothing more.
void TfrmStencilCreator::InsertPanelExecute(int n) {
  CreatorDesigner& d = *fDesigner;
  QAction* action = panelAction(n);
  if (!action) return;
  if (d.fDisableClick) {
    action->setChecked(false);
    return;
  }
  readControls();
  // Held just around the change of mode, so that clicks raised by it are not taken for the user's.
  // InsertPanel runs after the release.
  d.fDisableClick = true;
  d.SetGMode(gmNone);
  showInstanceLayerForMode();
  d.FSelectMode = smNone;
  d.fSelectedLayerID = -1;
  fViewer->ClearLayerSelection();
  d.fDisableClick = false;
  d.InsertPanel(n);
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  auto* showList = findChild<QCheckBox*>(QStringLiteral("cbPnpShowComponentList"));
  if (n != 10 && showList) showList->setChecked(false);
  if (n == 10) {
    // Without test-pad data the panel can do nothing: say so where it cannot be missed.
    if (!d.guidanceInputs().footprintSidesEnabled)
      ShowMsg(StencilNoTestPadsNotice(), MsgKind::Warning);
    ensureFootprintLists();
    const auto checked = [this](const char* name) {
      const auto* rb = findChild<QRadioButton*>(QString::fromLatin1(name));
      return rb && rb->isChecked();
    };
    // With a side chosen the list comes up filled for it.
    if (showList && (checked("rbPnpTopSideActive") || checked("rbPnpBottomSideActive"))) {
      showList->setChecked(false);
      // The box is unchecked first, so that click ends with it checked and also sends the clicked
      // signal. Setting the check mark directly would not send it.
      showList->click();
    }
  }
  TQelStepItem* step = d.StencilBoard ? d.StencilBoard->Step() : nullptr;
  TQelLayerItem* selection = step ? step->FLayers.GetFirstItemWithLayerID(4097) : nullptr;
  // Marks on a selection layer that is out of sight are brought into view. Otherwise the layer is
  // emptied, so that marks made in the panel before do not stay in the picture.
  if (selection && !selection->FLayerID.Visible && selection->FeatureCount() > 0)
    d.ShowLayers({4097}, 1, false, -1);
  else if (selection) {
    selection->Clear();
    d.ShowLayers({}, 1, false, -1);
  }
  if (d.FGMode == gmNone && d.instanceHighlightVisible()) d.ShowLayers({4129}, 2, false, -1);
  // A focused adjustment row's highlight ends with its panel.
  if (trAdjustments->currentItem()) {
    if (selection) selection->Clear();
    d.ShowLayers({4097}, 1, false, -1);
    const QSignalBlocker hold(trAdjustments);
    trAdjustments->setCurrentItem(nullptr);
    trAdjustments->clearSelection();
  }
  syncControls();
}

// The common way in for a thickness, whether picked from the list or set by a frame or a script.
// Zero or less, such as the 0 behind the prompt entry, puts the list back on the prompt and ends
// there.
void TfrmStencilCreator::SelectThickness(int Thickness) {
  CreatorDesigner& d = *fDesigner;
  if (Thickness <= 0) {
    cbThickness->setCurrentIndex(0);
    return;
  }
  d.fStencilThickness = Thickness;
  d.controls.thicknessEtchRepeat = QString::number(Thickness);
  // Starts at 1 because entry 0 is the prompt. A thickness that is not in the list leaves the list
  // where it was, while fStencilThickness has already taken the value.
  for (int i = 1; i < cbThickness->count(); ++i)
    if (cbThickness->itemData(i).toInt() == Thickness) cbThickness->setCurrentIndex(i);
  if (auto* etch = findChild<QComboBox*>(QStringLiteral("cbThicknessEtch"))) etch->setEnabled(true);
  d.controls.thicknessIndex = cbThickness->currentIndex();
  d.UpdateRatios();  // the ratios panel follows every thickness chosen, a frame's or a script's too
  syncControls();
}

// The designer may correct the radius while applying it, so the field is set from the state
// afterwards and shows the value really used.
void TfrmStencilCreator::ApplyCornerRadius() {
  fDesigner->controls.cornerRadiusUm = seCornerRadius->value();
  fDesigner->ApplyCornerRadius();
  seCornerRadius->setValue(fDesigner->controls.cornerRadiusUm);
}

void TfrmStencilCreator::btnClearClick() {
  if (fDesigner->fDisableClick) return;
  const int answer =
      ShowMsg(QStringLiteral("This will remove all data. If you wish to create stencil products "
                             "based on an existing board product, "
                             "you must close the Tarnis Stencil Creator, select the desired board "
                             "product, and click on the Stencil button."),
              MsgKind::Confirm,
              {QStringLiteral("&Clear all\r\nIf you have created a stencil based on an existing "
                              "board product, the product will be "
                              "loaded again, but all other progress will be lost."),
               QStringLiteral("C&ancel\r\nDo nothing")},
              false, QStringLiteral("Clear all"));
  // Anything but the first button counts as cancel, so closing the box does not clear the work.
  if (answer != mrFirstCommand) return;
  // The editing facade goes before the viewer's board it works on; the next load brings both.
  fDesigner->StencilManipulator.reset();
  fDesigner->StencilBoard = nullptr;
  fViewer->SetBoard(nullptr);
  // Runs after the viewer has let its board go. With a product open, the message above promises
  // that it is loaded again, and handBoardToViewer further down passes on the board that comes
  // back.
  fDesigner->ClearAll();
  // The reset chose no frame: the list shows none either, and a click on the frame chosen
  // before chooses it again.
  fFillingTools = true;
  trFrames->setCurrentItem(nullptr);
  trFrames->clearSelection();
  trFrames->setProperty("chosen", QVariant());
  fFillingTools = false;
  fDesigner->StencilViewer = fViewer;
  handBoardToViewer();
  fDesigner->ShowLayers(fDesigner->visibleLayers, 0, true, -1);
  syncControls();
  tellPrepareTime();
}

// The controls are read before the mode changes because syncControls writes the whole state back
// at the end. Without that step, a value just typed would be overwritten by the older one in the
// state.
void TfrmStencilCreator::enterMode(TGraphicsMode mode) {
  guarded([&] {
    if (fDesigner->fDisableClick) return;
    readControls();
    CreatorDesigner& d = *fDesigner;
    d.SetGMode(mode);
    showInstanceLayerForMode();
    syncControls();
  });
}

// Enters a mode for one side of the stencil and shows what belongs to that side: contour, copper,
// paste and the selection. Without a board it does nothing.
void TfrmStencilCreator::enterSideMode(TGraphicsMode mode, bool top) {
  guarded([&] {
    CreatorDesigner& d = *fDesigner;
    if (d.fDisableClick || !d.StencilBoard) return;
    readControls();
    if (mode != gmDeleteObjects) {
      // The focus leaves the adjustment tree, and clicks the mode change raises are not the user's.
      trAdjustments->clearFocus();
      d.fDisableClick = true;
      const auto release = qScopeGuard([&d] { d.fDisableClick = false; });
      d.SetGMode(mode);
    } else {
      d.SetGMode(mode);
    }
    // SetGMode need not end in the mode asked for. In that case the picture stays as it is, and
    // syncControls puts the buttons in line with the mode that is really active.
    if (d.FGMode != mode) {
      syncControls();
      return;
    }
    if (mode == gmSplitFeatures) {
      // A split takes one opening kind at a time; the pad-size view follows the side.
      if (d.FSelectMode == smSelect || d.FSelectMode == smSelectAdd || d.FSelectMode == smSelectSub)
        d.FSelectMode = smSelectOne;
      d.controls.largePadsTopChecked = top;
    }
    const int32_t paste = top ? StLayerPasteTop : StLayerPasteBottom;
    // The layer to zoom to is worked out before ShowLayers changes what is visible.
    const int32_t zoom = zoomLayerIfNeeded(paste);
    d.ShowLayers({StLayerContour, top ? 1280 : 1281, paste, 4097}, 0, false, zoom);
    showInstanceLayerForMode();
    d.guidanceText = UpdateGuidance(d.guidanceInputs());
    syncControls();
  });
}

// Carries the widgets into the state, the opposite way to syncControls. Commands call it first. A
// widget that syncControls sets but that is read neither here nor in readPanels falls back to its
// old value at the next synchronisation. A button that is not found reads as unchecked.
void TfrmStencilCreator::readControls() {
  StencilDesignerControls& c = fDesigner->controls;
  const auto on = [this](const char* name) {
    auto* b = findChild<QAbstractButton*>(QString::fromLatin1(name));
    return b && b->isChecked();
  };
  // Both halves may be false: before a side is chosen, neither radio of a pair is down.
  const auto pair = [&](SidePair& p, const char* top, const char* bottom) {
    p.top = on(top);
    p.bottom = on(bottom);
  };
  c.adjustValue = seAdjust->value();
  c.cornerRadiusUm = seCornerRadius->value();
  c.adjustAllChecked = on("cbAdjustAll");
  c.copperAsReference = on("rbCopperRef");
  c.pasteDataChecked = on("rbPaste");
  c.sameLocation = on("rbPosSameLoc");
  fDesigner->individualLocation = !c.sameLocation;
  c.swapChecked = on("cbFlipPlacement");
  c.joinTopBottom = on("cb2On1");
  c.dualHorizontal = on("rbDualHorz");
  c.mirrorBottomChecked = on("cbMirrorBottom");
  c.mirrorHorizontal = on("rbMirrorHorizontally");
  c.polishChecked = on("cbPolish");
  c.transferOneToOne = on("rbTrans1to1");
  if (auto* spacing = findChild<QSpinBox*>(QStringLiteral("seDistance")))
    c.spacingMm = spacing->value();
  pair(c.fiducialPaste.checked, "rbPasteTopFid", "rbPasteBotFid");
  pair(c.fiducialCopper.checked, "rbCuTopFid", "rbCuBotFid");
  pair(c.adjustSelected.checked, "cbAdjSelTop", "cbAdjSelBot");
  pair(c.deleteSide.checked, "rbDelTop", "rbDelBot");
  pair(c.splitSide.checked, "rbSplitFeatTop", "rbSplitFeatBot");
  pair(c.widthHeightSide.checked, "rbWHTop", "rbWHBot");
  pair(c.textPaste.checked, "rbMarkTextTop", "rbMarkTextBottom");
  pair(c.stepSide.checked, "rbEtchTop", "rbEtchBot");
  pair(c.transferSide.checked, "rbTransTop", "rbTransBot");
  pair(c.footprintSide.checked, "rbPnpTopSideActive", "rbPnpBottomSideActive");
  // The table pairs each field with the address of its place in the state, so the loop writes
  // straight into the controls.
  for (const auto& [name, text] :
       {std::pair{"edtIdTopName", &c.idTopName}, std::pair{"edtIdBotName", &c.idBotName},
        std::pair{"edtIdTopArticle", &c.idTopArticle},
        std::pair{"edtIdBotArticle", &c.idBotArticle},
        std::pair{"edtIdTopDescription", &c.idTopDescription},
        std::pair{"edtIdBotDescription", &c.idBotDescription}})
    if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(name))) *text = e->text();
  readPanels();
}

// Carries out a left-button release in the current mode. Down and Up are step coordinates, while
// ScreenPoint is in pixels and serves the object report. Modes handled by releaseGeometryMode end
// there. The selecting modes put their hits on the selection layer, which is then shown, and the
// guidance is renewed.
void TfrmStencilCreator::releaseLeft(TQelPoint Down, TQelPoint Up, Qt::KeyboardModifiers Modifiers, QPoint ScreenPoint) {
  CreatorDesigner& d = *fDesigner;
  if (!d.fIsFormActivated || d.fDisableClick || !d.StencilBoard) return;
  readControls();
  d.fPMouseDown = Down;
  d.fPMouseUp = Up;
  // DrawnBox works from the two points stored just above, so they have to be set first.
  const TQelBox box = d.DrawnBox();
  // Notes whether the drag lies wholly inside the first instance of the panel. A box that crosses
  // the edge of that instance does not count as inside.
  if (d.instanceHighlightVisible())
    d.fInsideInstanceOne = d.fPanelReport.FirstInstanceBox().Check(box) == crSurrounds;
  if (releaseGeometryMode(box)) {
    syncControls();
    return;
  }
  int count = 0;
  switch (d.FGMode) {
    case gmSelectFiducials:
    case gmSelctiveAdjust:
    case gmDeleteObjects:
    case gmShowPossFiducialsTop:
    case gmShowPossFiducialsBottom:
    case gmEditWidthHeight:
      count = d.ReleaseSelection(box);
      break;
    case gmSplitFeatures:
      count = d.ReleaseSelection(box);
      // A single opening picked goes straight to the dialog; the pick is used up by it.
      if (count == 1) {
        syncControls();
        // The buttons are brought up to date before the dialog opens over them. Afterwards the
        // selection is cleared whatever the dialog did, so the next click starts with a fresh
        // pick.
        OpenShapeSplitter(nullptr);
        if (TQelLayerItem* sel = d.StencilBoard ? StencilLayer(*d.StencilBoard, 4097) : nullptr)
          sel->Clear();
        d.modeControls.splitOpeningsEnabled = false;
        d.ShowLayers({}, 1, false, -1);
        syncControls();
        return;
      }
      break;
    case gmTransfereObjects:
      count = d.TransferSelect(box);
      showTransferWarnings();
      break;
    default:
      // Shift and Alt held: the viewer's report of the objects at the point.
      if (Modifiers.testFlags(Qt::ShiftModifier | Qt::AltModifier))
        if (TQelViewer* v = fViewer->Viewer()) {
          v->ShowObjectReport(ScreenPoint);
          redraw(TQelBox::Cleared());
        }
      return;
  }
  (void)count;
  d.ShowLayers({4097}, 1, false, -1);
  d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncControls();
}

// One button per side serves for both loading and deleting: with paste data on that side it
// deletes, otherwise it asks for a file. The state flags fisPT and fisPB decide, not the button's
// caption.
void TfrmStencilCreator::loadGerber(bool top) {
  CreatorDesigner& d = *fDesigner;
  QString loadedFrom;  // a file that started a new board
  if (d.fDisableClick) return;
  readControls();
  const bool deleting = top ? d.fisPT : d.fisPB;
  d.fDisableClick = true;
  // Releases the flag on the early returns and after an exception. On the normal way finish has
  // already released it before drawing, and setting it to false twice does no harm.
  const auto restore = qScopeGuard([&d] { d.fDisableClick = false; });
  // After a load or delete, and after a cancelled dialog: the scripts follow whether there is
  // data to run them on, the frame and its indicator texts follow the data, and the view shows
  // all of it.
  const auto finish = [&] {
    BuildScriptMenu();
    d.PlaceFrame();
    d.PlaceDataIndicators(0, 0);
    d.fDisableClick = false;
    d.ShowLayers({256, 260, 775, 1031, 261}, 1, true, -1);
    syncControls();
    if (!loadedFrom.isEmpty()) showSideMessage(QStringLiteral("Files loaded from: ") + loadedFrom);
  };
  if (deleting) {
    // The question is asked just when there is unsaved work. The value mrFirstCommand + 1 stands
    // for the second button, which keeps the file.
    if (d.fIsProductChange &&
        ShowMsg(
            QStringLiteral("Are you sure you want to delete the file \"") +
                (top ? d.fTopPasteFN : d.fBotPasteFN) + QStringLiteral("\".?"),
            MsgKind::Confirm,
            {QStringLiteral("&Yes\r\nDelete the file."), QStringLiteral("&No\r\nKeep the file.")},
            false, QStringLiteral("Delete file?")) == mrFirstCommand + 1)
      return;
    d.DeletePasteData(top);
  } else {
    // A paste file brings no copper: its openings are adjusted against the original paste, and
    // the published information must say so.
    d.controls.copperAsReference = false;
    const QString name =
        AskOpenFileName(top ? QStringLiteral("Open file for paste top.")
                            : QStringLiteral("Open file for paste bottom."),
                        QStringLiteral("Gerber files (*.gbr *.gbx *.spt *.spb *.gtp *.gbp);;DXF "
                                       "files (*.dxf);;All files (*)"),
                        QString(), d.OpenFolder());
    if (name.isEmpty()) return finish();
    d.RememberOpenedFile(name);
    if (name == (top ? d.fBotPasteFN : d.fTopPasteFN) &&
        ShowMsg(QStringLiteral("Same file loaded for top and bottom stencil."), MsgKind::Confirm,
                {QStringLiteral("&Continue\r\nAccept to use the same file for top and bottom."),
                 QStringLiteral("&Cancel\r\nDon`t load the file this time.")},
                false, QStringLiteral("Same file loaded twice")) == mrFirstCommand + 1)
      return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return;
    QBuffer data;
    // The file is read whole into memory, and the loader gets a buffer it can move about in.
    data.setData(file.readAll());
    data.open(QIODevice::ReadOnly);
    // The designer must own the board while LoadPasteFile adds to it. The board goes back to the
    // viewer right after the load, also when the load failed, so data from earlier files stays in
    // view.
    takeBoardFromViewer();
    // Noted before the load, which can create the board. The message about where the files came
    // from is shown just for a file that started a new one.
    const bool newBoard = !d.StencilBoard;
    const bool loaded = d.LoadPasteFile(top, name, data);
    if (loaded && newBoard) loadedFrom = name;
    handBoardToViewer();
    // A chosen frame's default reduction applies to the new data too.
    if (const TStencilFrame* frame = loaded ? focusedFrame() : nullptr; frame && frame->DefRed() != -1) {
      // A frame states its reduction as a positive number and the adjustment has the opposite
      // sign: a default reduction of 10 becomes -10, which leaves 90 % of the area. A value of -1
      // means the frame gives no default.
      d.AdoptDefaultAdjustment(-frame->DefRed());
    }
  }
  finish();
}

// The viewer's side bar says where a new board's data came from, or how long preparing it took.
void TfrmStencilCreator::showSideMessage(const QString& text) {
  if (TfraQelSidebar* side = fViewer ? fViewer->SideBar() : nullptr) side->SetMsgText(text);
}

// A product load tells once how long preparing its paste layers took. Told after the view is
// drawn: the drawing's own stage texts would replace it.
void TfrmStencilCreator::tellPrepareTime() {
  CreatorDesigner& d = *fDesigner;
  // A negative time means there is nothing to tell. LoadProduct starts with -1, and the value is
  // set back to it below, so later calls stay silent until another load has measured a time.
  if (d.prepareMs < 0) return;
  showSideMessage(QStringLiteral("GetRoundRects: ") + QString::number(d.prepareMs));
  d.prepareMs = -1;
}

void TfrmStencilCreator::loadOutline() {
  CreatorDesigner& d = *fDesigner;
  QString loadedFrom;  // a file that started a new board
  if (d.fDisableClick) return;
  readControls();
  d.fDisableClick = true;
  const auto restore = qScopeGuard([&d] { d.fDisableClick = false; });
  // The tag on the state's outline button tells what a click does: 11 deletes the outline, and any
  // other value asks for a file.
  if (d.controls.loadOutline.tag == 11) {
    d.DeleteOutlineData();
  } else {
    const QString name = AskOpenFileName(QStringLiteral("Open file for board outline."), QString(), QString(), d.OpenFolder());
    if (name.isEmpty()) return;
    d.RememberOpenedFile(name);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return;
    QBuffer data;
    data.setData(file.readAll());
    data.open(QIODevice::ReadOnly);
    takeBoardFromViewer();
    const bool newBoard = !d.StencilBoard;
    const bool loaded = d.LoadOutlineFile(name, data);
    // The board is handed back before the result is tested, so a file that could not be loaded
    // does not leave the viewer empty.
    handBoardToViewer();
    if (!loaded) return;
    if (newBoard) loadedFrom = name;
  }
  // Released before drawing and synchronising, as loadGerber does in its finish step. The guard
  // above covers the other ways out.
  d.fDisableClick = false;
  d.ShowLayers({260, 256, 775, 1031, 261}, 0, true, -1);
  syncControls();
  if (!loadedFrom.isEmpty()) showSideMessage(QStringLiteral("Files loaded from: ") + loadedFrom);
}

// Asks before unsaved work is lost. Any answer but the first button keeps the window open.
void TfrmStencilCreator::closeEvent(QCloseEvent* event) {
  if (fDesigner->fIsProductChange &&
      ShowMsg(
          QStringLiteral("You have unsaved work in the stencil module"), MsgKind::Confirm,
          {QStringLiteral("&Discard and close\r\nDiscard your work and close the stencil module"),
           QStringLiteral("&Cancel\r\nDo not close the stencil module")},
          false, QStringLiteral("Close stencil module without saving?")) != mrFirstCommand) {
    event->ignore();
    return;
  }
  event->accept();
  // Ends the event loop in Execute. It is sent after the close was accepted, so a cancelled close
  // does not let Execute return.
  emit closed();
}

// Writes the whole state into the widgets and is the last step of nearly any command. It changes
// the widgets as a click or typing would, so fSyncing is raised for its duration and lets handlers
// tell these changes from the user's. The guard lowers it again however the function ends.
void TfrmStencilCreator::syncControls() {
  CreatorDesigner& d = *fDesigner;
  const StencilDesignerControls& c = d.controls;
  const ModeControls& m = d.modeControls;
  fSyncing = true;
  const auto synced = qScopeGuard([this] { fSyncing = false; });
  setWindowTitle(c.caption.isEmpty() ? QStringLiteral("Tarnis Stencil Creator") : c.caption);
  labPNo->setText(c.productLabel);
  // Looks a button up by name and applies the change if it exists. An unknown name is passed over,
  // so a misspelt one shows up as a button that does not follow the state.
  const auto set = [this](const char* name, auto&& apply) {
    if (auto* w = findChild<QAbstractButton*>(QString::fromLatin1(name))) apply(w);
  };
  const auto state = [&](const char* name, bool enabled, bool checkedState) {
    set(name, [&](QAbstractButton* b) {
      b->setEnabled(enabled);
      b->setChecked(checkedState);
    });
  };
  const auto enable = [&](const char* name, bool enabled) {
    set(name, [&](QAbstractButton* b) { b->setEnabled(enabled); });
  };
  const auto caption = [&](const char* name, const QString& text) {
    set(name, [&](QAbstractButton* b) { b->setText(text); });
  };
  // Sets a pair of side radios from one record, enabled state and check mark together, top before
  // bottom.
  const auto side = [&](const char* top, const char* bottom, const SideRadios& r) {
    state(top, r.enabled.top, r.checked.top);
    state(bottom, r.enabled.bottom, r.checked.bottom);
  };
  // Frame panel.
  state("cbStencilTop", c.stencilTopEnabled, c.stencilTopChecked);
  state("cbStencilBot", c.stencilBotEnabled, c.stencilBotChecked);
  caption("cbStencilTop",
          c.stencilTopCaption.isEmpty() ? QStringLiteral("Load gerber->") : c.stencilTopCaption);
  caption("cbStencilBot",
          c.stencilBotCaption.isEmpty() ? QStringLiteral("Load gerber->") : c.stencilBotCaption);
  for (const auto& [name, red] :
       {std::pair{"cbStencilTop", c.stencilTopRed}, std::pair{"cbStencilBot", c.stencilBotRed}})
    set(name, [this, red = red](QAbstractButton* b) {
      // The window's ground: the box's own palette is the application's once it has a sheet.
      b->setStyleSheet(red ? warningStyleSheet(palette()) : QString());
    });
  const bool fileMode = !fProduct;
  for (const auto& [name, b] :
       {std::pair{"btnLoadGerberTop", &c.loadTop}, std::pair{"btnLoadGerberBottom", &c.loadBottom},
        std::pair{"btnLoadBoardOutline", &c.loadOutline}})
    set(name, [&, b = b](QAbstractButton* w) {
      w->setVisible(fileMode);
      if (!b->caption.isEmpty()) w->setText(b->caption);
      w->setProperty("tag", b->tag);
    });
  control(QStringLiteral("labLoadOutline"))->setVisible(fileMode);
  state("rbFrameSelectList", true, c.selectFromListChecked);
  enable("rbFrameSelectData", c.selectFromDataEnabled);
  control(QStringLiteral("gbSpecifyFrame"))->setEnabled(c.selectFrameEnabled);
  // The lookup returns a plain QWidget, so the label's text is set through its Qt property, which
  // needs no cast.
  control(QStringLiteral("labThicknessEtchRepeat"))
      ->setProperty("text", c.thicknessEtchRepeat.isEmpty()
                                ? QStringLiteral("SELECT STENCIL THICKNESS")
                                : c.thicknessEtchRepeat);
  set("cbPolish", [&](QAbstractButton* b) { b->setChecked(c.polishChecked); });
  // Placement panel.
  state("rbPaste", c.pasteDataEnabled, c.pasteDataChecked);
  state("rbBoard", c.boardOutlineEnabled, !c.pasteDataChecked);
  state("rbPosSameLoc", true, c.sameLocation);
  state("rbPosIndividualLoc", true, !c.sameLocation);
  state("cbFlipPlacement", true, c.swapChecked);
  caption("cbFlipPlacement", c.dualHorizontal ? QStringLiteral("Swap left/right data position")
                                              : QStringLiteral("Swap top/bottom data position"));
  state("cb2On1", true, c.joinTopBottom);
  state("rbDualHorz", true, c.dualHorizontal);
  state("rbDualVert", true, !c.dualHorizontal);
  enable("cbAddTopBotIndicator", c.addIndicatorsEnabled);
  enable("btnMoveDataIndicatorText", c.moveTextEnabled);
  state("cbMirrorBottom", c.mirrorBottomEnabled, c.mirrorBottomChecked);
  state("rbMirrorHorizontally", c.mirrorDirectionsEnabled, c.mirrorHorizontal);
  state("rbMirrorVertically", c.mirrorDirectionsEnabled, !c.mirrorHorizontal);
  if (auto* spacing = findChild<QSpinBox*>(QStringLiteral("seDistance")))
    spacing->setValue(c.spacingMm);
  // Shapes panel.
  seAdjust->setValue(c.adjustValue);
  seAdjust->setEnabled(c.adjustEnabled);
  // Down when either the stored control state or the mode asks for it, so entering the mode by
  // another way also shows the box checked.
  state("cbAdjustAll", c.adjustAllEnabled, c.adjustAllChecked || m.adjustAllChecked);
  side("cbAdjSelTop", "cbAdjSelBot", c.adjustSelected);
  enable("btnApply", d.ApplyAdjustEnabled());
  {
    // The model's radius shown, not typed: the typing timer would apply it again and count it
    // as the user's change.
    const QSignalBlocker quiet(seCornerRadius);
    seCornerRadius->setValue(c.cornerRadiusUm);
  }
  seCornerRadius->setEnabled(c.cornerRadiusEnabled || c.eitherSideControlsEnabled);
  state("rbCopperRef", c.copperAsReferenceEnabled, c.copperAsReference);
  state("rbOrigRef", true, !c.copperAsReference);
  enable("btnErrorsTop", c.errorsTopEnabled);
  enable("btnErrorsBot", c.errorsBotEnabled);
  // The side radios of the other panels.
  side("rbPasteTopFid", "rbPasteBotFid", c.fiducialPaste);
  side("rbCuTopFid", "rbCuBotFid", c.fiducialCopper);
  side("rbDelTop", "rbDelBot", c.deleteSide);
  side("rbSplitFeatTop", "rbSplitFeatBot", c.splitSide);
  side("rbWHTop", "rbWHBot", c.widthHeightSide);
  side("rbMarkTextTop", "rbMarkTextBottom", c.textPaste);
  side("rbEtchTop", "rbEtchBot", c.stepSide);
  side("rbTransTop", "rbTransBot", c.transferSide);
  side("rbPnpTopSideActive", "rbPnpBottomSideActive", c.footprintSide);
  {
    // The pad-size sides follow the mode and the paste data as they are now, not as the last mode
    // change found them. The bottom is set second: unchecking one of two exclusive radios alone
    // does nothing.
    const SidePair pads = UpdateModeControls(d.modeInputs()).largeSmallSideEnabled;
    state("rbPossibleCoolingTop", pads.top, c.largePadsTopChecked);
    state("rbPossibleCoolingBot", pads.bottom, !c.largePadsTopChecked && d.fisPB);
  }
  for (const char* n : {"btnSelectFiducials", "btnShowPosCooling", "btnShowSmallPads", "btnMark"})
    enable(n, c.eitherSideControlsEnabled);
  state("rbTrans1to1", true, c.transferOneToOne);
  for (const auto& [box, on] :
       {std::pair{"gbIdTop", c.idTopEnabled}, std::pair{"gbIdBot", c.idBotEnabled}})
    control(QString::fromLatin1(box))->setEnabled(on);
  for (const auto& [name, text] :
       {std::pair{"edtIdTopName", c.idTopName}, std::pair{"edtIdBotName", c.idBotName},
        std::pair{"edtIdTopArticle", c.idTopArticle}, std::pair{"edtIdBotArticle", c.idBotArticle},
        std::pair{"edtIdTopDescription", c.idTopDescription},
        std::pair{"edtIdBotDescription", c.idBotDescription}})
    if (auto* e = findChild<QLineEdit*>(QString::fromLatin1(name))) e->setText(text);
  // The mode's buttons and rows.
  state("btnSelectFiducials", c.eitherSideControlsEnabled || m.fiducialSelectEnabled,
        m.fiducialSelectDown);
  // The selection rows follow the mode: each has its own flag, worked out by the designer with the
  // mode's other controls.
  control(QStringLiteral("rowFiducial"))->setVisible(m.fiducialRowVisible);
  control(QStringLiteral("rowReduction"))->setVisible(m.reductionRowVisible);
  control(QStringLiteral("rowDelete"))->setVisible(m.deleteRowVisible);
  control(QStringLiteral("rowSplit"))->setVisible(m.splitRowVisible);
  control(QStringLiteral("rowTransfer"))->setVisible(m.transferRowVisible);
  control(QStringLiteral("rowWidthHeight"))->setVisible(m.widthHeightRowVisible);
  enable("btnDeleteSelected", m.deleteSelectedEnabled);
  enable("btnUndelete", m.undeleteEnabled);
  enable("btnUndoTransfers", m.undoTransfersEnabled);
  set("btnPlaceText", [&](QAbstractButton* b) { b->setChecked(m.placeTextDown); });
  set("btnMark", [&](QAbstractButton* b) { b->setChecked(m.markDown); });
  set("btnUnmark", [&](QAbstractButton* b) { b->setChecked(m.unmarkDown); });
  // A preselected select mode shows its button down.
  const int tag = d.FSelectMode == smSelect          ? 0
                  : d.FSelectMode == smSelectSimilar ? 1
                  : d.FSelectMode == smSelectAdd     ? 2
                  : d.FSelectMode == smSelectSub     ? 3
                  : d.FSelectMode == smSelectOne     ? 4
                                                     : -1;
  // The group ids run from 0 to 4, so a tag of -1 matches no button and all of them come up.
  // isVisibleTo asks whether the row would be seen with the window on the screen, so the answer
  // does not need the window to be shown yet.
  for (auto& [name, group] : fSelectRows)
    for (QAbstractButton* b : group->buttons())
      b->setChecked(group->id(b) == tag && control(name)->isVisibleTo(this));
  findChild<QToolBar*>(QStringLiteral("barSuper"))
      ->setVisible(c.internalToolbarVisible && !d.fNoLogin);
  findChild<QAction*>(QStringLiteral("ActionCreateScriptFromSettings"))
      ->setEnabled(c.createScriptEnabled);
  // A script needs paste data: the Scripts menu follows the sides loaded since it was built.
  for (QAction* script : popAutostencil->actions()) script->setEnabled(d.fisPT || d.fisPB);
  findChild<QAction*>(QStringLiteral("ActionPnPList"))->setVisible(c.pnpListVisible);
  // The shown panel.
  pnlOption->setCurrentIndex(std::clamp(c.shownPanel, 1, 10) - 1);
  // Setting the check mark does not send triggered, so marking the action does not open its panel
  // again. A shownPanel of 0 marks no action, while the clamp above keeps the first page in view.
  for (int i = 0; i < 10; ++i) fPanelActions[i]->setChecked(i + 1 == c.shownPanel);
  // The guidance is worked out here just when there is none. A handler that changes what the
  // guidance depends on has to renew the text itself before it calls this function.
  if (d.guidanceText.isEmpty()) d.guidanceText = UpdateGuidance(d.guidanceInputs());
  syncTools();
  syncPanels();
  // Comes last, because the info panel shows the guidance text that may have been filled in just
  // above.
  showInfo();
}

#include "moc_uStencilCreator.cpp"
