/*
 * Starts the main program and joins its modules to it. RegisterModules fills the document registry
 * with panes, commands and import hand-offs; runProgram then builds the main window on that
 * registry, checks the server, logs in and enters the event loop. Commands that need the current
 * product look it up when they run, through chosenProdNr or chosenProduct, and many hand a product
 * number back for the browser to select. A Session exists only after a successful login, and its
 * backends stay installed until the event loop ends.
 */
#include "app/Startup.h"

#include "assembly/ManufAssemblyLists.h"
#include "assemblyadm/dlgADM.h"
#include "backend/ZivProductBackend.h"
#include "backend/ZivQelSession.h"
#include "backend/dmAccessZIV.h"
#include "camimport/ufrmImport.h"
#include "widgets/OpenDocument.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "board/QelSession.h"
#include "drawings/PDFUtils.h"
#include "drawings/PanelTitleBlockHook.h"
#include "fixtures/FixtureCommands.h"
#include "fixtures/DepanelCommands.h"
#include "fixtures/PalletCommands.h"
#include "fixtures/MechImportCommand.h"
#include "paneleditor/DlgBinPack.h"
#include "orders/CartCommands.h"
#include "orders/OrdersCommands.h"
#include "orders/QuoteCommands.h"
#include "orders/QuoteVwrCommands.h"
#include "orders/fraProdHistory.h"
#include "paneleditor/QelMainForm.h"
#include "platform/AppPaths.h"
#include "platform/Messages.h"
#include "product/ProductBackend.h"
#include "product/TQProduct.h"
#include "app/BoardOpeners.h"
#include "widgets/DocumentRegistry.h"
#include "app/MainWindow.h"
#include "specs/OTSPriceCommand.h"
#include "productviewer/ProdVwrSpecLinks.h"
#include "productviewer/QelProdVwr.h"
#include "widgets/MessageDialog.h"
#include "browser/ProductBrowser.h"
#include "widgets/SecretStore.h"
#include "widgets/ShellUtils.h"
#include "app/SingleInstance.h"
#include "widgets/SmokeyQuartzKamri.h"
#include "widgets/TitleBarRoom.h"
#include "widgets/dlgLogin.h"
#include "widgets/dlgTQOptions.h"
#include "app/ProductDetailPane.h"
#include "specs/dlgConnChooser.h"
#include "stencil/uStencilCreator.h"

#include <QApplication>
#include <QFont>
#include <QLinearGradient>
#include <QLockFile>
#include <QPainter>
#include <QPixmap>
#include <QSplashScreen>

namespace {

QPixmap splashPicture() {
  QPixmap picture(480, 220);
  const QPalette palette = smokeyQuartzKamriPalette();
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, 0, picture.height());
  gradient.setColorAt(0, palette.color(QPalette::Button));
  gradient.setColorAt(1, palette.color(QPalette::Base));
  painter.fillRect(picture.rect(), gradient);
  painter.setPen(palette.color(QPalette::Highlight));
  // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size: shrunk
  // to 479 by 219, the frame ends on the last column and row of the 480 by 220 picture.
  painter.drawRect(picture.rect().adjusted(0, 0, -1, -1));
  painter.setPen(palette.color(QPalette::WindowText));
  QFont font = painter.font();
  font.setPointSize(20);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 50, picture.width(), 50), Qt::AlignCenter,
                   QString::fromLatin1(kProductName));
  font.setPointSize(11);
  font.setBold(false);
  painter.setFont(font);
  painter.drawText(QRect(0, 100, picture.width(), 30), Qt::AlignCenter,
                   QStringLiteral("for Engineers"));
  painter.drawText(QRect(0, 170, picture.width() - 12, 30), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("Build ") + GetBuildNumberText());
  return picture;
}

// The session's objects that the model reaches through its installed interfaces.
struct Session {
  // Members are built in the order of their declaration below, not of this list: browser and
  // office must stay ahead of products, which takes both. The browser module is only referred to;
  // the other three live and die with the Session.
  explicit Session(TdmAccessZIV& access)
      : browser(dmBrowserZIV()), office(access), products(browser, office), qel(access) {}
  TdmBrowserZIV& browser;
  TdmOfficeZIV office;
  ZivProductBackend products;
  ZivQelSession qel;
};

// The product the module commands act on: the one the user chose last, in the browser or by
// its tab.
QString chosenProdNr() {
  // The first main window found decides, even when its answer is empty; the browser's selection
  // counts only when there is no main window.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<MainWindow*>(w)) return window->productToActOn();
  const TTQProduct* p = productBrowser() ? productBrowser()->SelectedProduct() : nullptr;
  return p ? p->ProdNr() : QString();
}

// The same product as the browser's record, which the commands that edit it take; the browser
// follows the tab so that what it shows is what the command changes.
TTQProduct* chosenProduct() {
  ProductBrowser* browser = productBrowser();
  if (!browser) return nullptr;
  const QString number = chosenProdNr();
  // Case is ignored, so "ab12" in a tab and "AB12" in the browser cause no refresh. Otherwise the
  // selection moves, which can invalidate a record pointer taken earlier; callers fetch the record
  // anew.
  if (!number.isEmpty() && browser->SelectedProdNr().compare(number, Qt::CaseInsensitive) != 0)
    browser->SelectAndRefresh(number);
  return browser->SelectedProduct();
}

}  // namespace

void RegisterProductBrowser(DocumentRegistry& registry, TdmAccessZIV& access) {
  registry.RegisterPane({QStringLiteral("ProductBrowser"), QStringLiteral("Product browser"), Qt::LeftDockWidgetArea,
                         [&access](QWidget* parent) -> QWidget* {
                           auto* browser = new ProductBrowser(access, parent);
                           // Outside a main window the browser is made without these two links.
                           // The captured window is the one that contains the browser's parent.
                           if (auto* window =
                                   qobject_cast<MainWindow*>(parent ? parent->window() : nullptr)) {
                             browser->OpenProduct = [window](const QString& number) { window->openProduct(number); };
                             QObject::connect(browser, &ProductBrowser::productChosen, window,
                                              &MainWindow::productChosen);
                           }
                           return browser;
                         }});
}

// Asks until the server answers or the user gives up. Settings goes round the loop, so a changed
// address is tested before anything else happens; Offline switches the connection itself before
// returning, so the caller need not.
ServerChoice ensureServerAvailable(TdmAccessZIV& access, const std::function<void()>& showOptions) {
  while (!access.ServerAvailable()) {
    const int answer = ShowMsg(
        QStringLiteral("The application server at %1 does not answer.").arg(access.ServerUrl()),
        MsgKind::Warning,
        {QStringLiteral("&Settings\r\nChange the server's address or the proxy and try again"),
         QStringLiteral("&Offline\r\nWork without the server"),
         QStringLiteral("&Quit\r\nEnd the program")},
        false, QStringLiteral("Server not available"));
    // Answers count up from mrFirstCommand in the order of the buttons: Settings is +0, Offline
    // +1. Quit and any other result fall through to ServerChoice::Quit.
    if (answer == mrFirstCommand) {
      showOptions();  // applies what the user saved to the connection
      continue;
    }
    if (answer == mrFirstCommand + 1) {
      access.SetOfflineMode(true);
      return ServerChoice::Offline;
    }
    return ServerChoice::Quit;
  }
  return ServerChoice::Online;
}

// Lambdas stored in the registry hold access by reference, so it must outlive the last command run
// from there. runProgram fills the registry before it builds the window.
void RegisterModules(DocumentRegistry& registry, TdmAccessZIV& access) {
  RegisterBoardOpeners(registry);
  // Panel exports carry their drawings, and the user adjusts their title blocks first.
  installPanelDrawings();
  installPanelTitleBlockEditor();
  installBinPackDialog();  // batches of products in the viewer frame are packed by the dialog
  installManufAssemblyLists();  // assembly packages carry the placement and item lists
  const QString importCaption = QStringLiteral("Import PCB");
  // Shared by the menu command and the file hand-offs, and copied into each, because the registry
  // keeps them after this function returns. An empty number leaves the browser's selection alone.
  const auto runImport = [&access](const QStringList& files) {
    ImportWindowServices services;
    services.access = &access;
    services.commandLine = files;
    services.openDocument = [](const QString& target) { OpenDocument(target); };
    const QString number = TfrmImport::Execute(services);
    if (ProductBrowser* browser = productBrowser(); browser && !number.isEmpty())
      browser->SelectAndRefresh(number);
  };
  // The command passes on the program's own arguments without its name: started with "a.zip
  // b.zip", the import gets both files. A hand-off passes just the one path it is given.
  registry.RegisterModule(
      {importCaption, {}, QStringLiteral("Import a board's manufacturing files as a new product"), 0, false,
       [runImport] { runImport(QCoreApplication::arguments().mid(1)); }});
  // Kinds the import reads but the work area does not show: File > Open offers them to it.
  for (TFileType kind : {ft356, ftODB, ft2581, ftDXF, ftHpgl, ftExcellon, ftSiebMeyer, ftPnP, ftBOM, ftRar,
                         ftTar, ftGzip, ftGerberJob})
    registry.RegisterHandOff(kind, {importCaption, [runImport](const QString& path) { runImport({path}); }});
  RegisterProductBrowser(registry, access);
  RegisterOrdersCommands(registry);
  // The product viewer: the detail page of the browser's selected product.
  registry.RegisterPane({QStringLiteral("ProductDetails"), QStringLiteral("Product viewer"),
                                   Qt::RightDockWidgetArea, [](QWidget* parent) -> QWidget* {
                                     auto* pane = new ProductDetailPane(parent);
                                     // The browser is looked up once, when the pane is made:
                                     // without one at that moment the pane is left unconnected, so
                                     // the browser's pane has to be created first.
                                     if (ProductBrowser* browser = productBrowser()) pane->Follow(*browser);
                                     return pane;
                                   }});
  TfrmProdVwr::SetHistoryTabHook(NewProductHistoryTab);  // the viewer's "History" sheet
  TfrmProdVwr::SetQuoteTabHook(NewProductQuoteTab);      // and its "Quotation" sheet
  RegisterQuoteCommands(registry);
  RegisterCartCommands(registry);
  RegisterQuoteVwrCommands(registry);
  // chosenProdNr is handed over as a function, not called here, so the product can be asked for
  // when a command runs instead of being fixed at registration.
  for (DocumentRegistry::ModuleCommand& command : PanelEditorCommands(
           access,
           chosenProdNr,
           [] {
             if (ProductBrowser* browser = productBrowser()) browser->Refresh();
           },
           [](const QString& prodNr) {
             // A product shared with the user for quotation only opens without its publish buttons.
             const TTQProduct* p = chosenProduct();
             // chosenProduct may give no product, or another one when the number cannot be
             // selected, so the sharing flag counts only if the numbers match, ignoring case.
             // Without a match the answer is false.
             return p && p->ProdNr().compare(prodNr, Qt::CaseInsensitive) == 0 && p->SharedQuoteOnly();
           }))
    registry.RegisterModule(std::move(command));
  for (DocumentRegistry::ModuleCommand& command : FixtureDesignerCommands(
           access,
           chosenProdNr,
           [](const QString& prodNr) {
             if (ProductBrowser* browser = productBrowser()) browser->SelectAndRefresh(prodNr);
           }))
    registry.RegisterModule(std::move(command));
  for (DocumentRegistry::ModuleCommand& command : PalletDesignerCommands(
           chosenProdNr,
           [](const QString& prodNr) {
             if (ProductBrowser* browser = productBrowser()) browser->SelectAndRefresh(prodNr);
           }))
    registry.RegisterModule(std::move(command));
  for (DocumentRegistry::ModuleCommand& command : DepanelEditorCommands(
           chosenProdNr,
           [](const QString& prodNr) {
             if (ProductBrowser* browser = productBrowser()) browser->SelectAndRefresh(prodNr);
           }))
    registry.RegisterModule(std::move(command));
  registry.RegisterModule(MechImportCommand(access, [](const QString& prodNr) {
    if (ProductBrowser* browser = productBrowser()) browser->SelectAndRefresh(prodNr);
  }));
  registry.RegisterModule(ViewProductCommand(access, chosenProdNr));
  registry.RegisterModule(OTSPriceCommand(
      chosenProdNr,
      [](const QString& prodNr) {
        if (ProductBrowser* browser = productBrowser()) browser->SelectAndRefresh(prodNr);
      }));
  // "Connectors": the connector chooser; a connector bought becomes the browser's product.
  registry.RegisterModule({QStringLiteral("&Connectors"), {}, QStringLiteral("Choose, price and buy connectors"),
                                     0, true, [] {
                                       const QString prodNr = TdlgConnChooser::SelectConn();
                                       if (ProductBrowser* browser = productBrowser(); browser && !prodNr.isEmpty())
                                         browser->SelectAndRefresh(prodNr);
                                     }});
  InstallProdVwrSpecLinks();  // assembly links open the viewer; the 3-D help beside a model
  {
    CreateStencilCommand stencil;
    registry.RegisterModule(
        {stencil.caption, {}, stencil.hint, 1, true, [&access] {
           ProductBrowser* browser = productBrowser();
           RunCreateStencil(&access, chosenProduct(),
                            [browser](const QString& prodNr) {
                              return browser && browser->OfferAddToFolder(prodNr);
                            });
         }});
  }
  registry.RegisterModule(
      {QStringLiteral("Assy Data Mgr"), {}, QStringLiteral("Manage the assembly data of the selected product"), 0, true, [] {
         TTQProduct* p = chosenProduct();
         if (!p) {
           ShowMsg(QStringLiteral("The assembly data manager works on one product: select it in the product browser "
                                  "or open it in a tab first."),
                   MsgKind::Information);
           return;
         }
         ProductBrowser* browser = productBrowser();
         // The number is copied first: p belongs to the browser, whose refresh may replace its
         // records. The browser needs no null check below, because p came from it.
         const QString number = p->ProdNr();
         if (TdlgADM::Execute(p, TdlgADM::ShareModeOf(*p), QString())) browser->SelectAndRefresh(number);
       }});
}

// Returns 1 when the instance lock is refused, 0 when the user quits or cancels the login, else
// the event loop's result. The locals are destroyed in reverse order, so the session goes before
// the window, and the window before the connection.
int runProgram(QApplication& app) {
  applySmokeyQuartzKamri(app);
  QApplication::setApplicationDisplayName(applicationTitle());
  installMessageDialog();
  const TitleBarRoom titleBarRoom;  // every window wide enough for its title
  const std::unique_ptr<QLockFile> instanceLock =
      acquireInstanceLock(instanceLockPath(QStringLiteral("TarnisQuorvane")));
  if (!instanceLock) return 1;

  QSplashScreen splash(splashPicture());
  splash.show();
  // The event loop does not run yet, so the splash is painted only if its events are handled by
  // hand.
  app.processEvents();

  const QString iniPath = ConfigIniPath();
  std::unique_ptr<SecretStore> store = makeDesktopSecretStore();
  TdmAccessZIV access;
  // Runs at the start and again after the options are accepted, so that Settings in
  // ensureServerAvailable tries the new address.
  const auto applySettings = [&] {
    access.ApplyConfiguration();
    access.ApplySettings(
        loadConnectionSettings(iniPath, store.get()));  // with the proxy's password
  };
  applySettings();

  RegisterModules(documentRegistry(), access);
  MainWindow window(documentRegistry(), &access, store.get(), iniPath);
  window.restoreLayout();
  access.BusyHook = [&window](bool busy) { window.setServerBusy(busy); };
  window.showOptions = [&] {
    if (TdlgTQOptions::Execute(iniPath, store.get())) applySettings();
  };
  splash.close();  // the questions and the login window come next; the main window after them
  WarnAdminNetworkPaths();

  std::unique_ptr<Session> session;
  // Both interfaces get plain pointers into the Session, so it must stay alive while they are
  // installed. The browser refreshes only after that.
  const auto startSession = [&] {
    session = std::make_unique<Session>(access);
    setProductBackend(&session->products);
    setQelSession(&session->qel);
    if (ProductBrowser* browser = productBrowser()) browser->Refresh();
  };
  const ServerChoice choice = ensureServerAvailable(access, window.showOptions);
  // Leaving here or at a cancelled login needs no clean-up: no Session has been made and no
  // backend installed.
  if (choice == ServerChoice::Quit) return 0;
  if (choice == ServerChoice::Online) {
    const TdlgLogin::Outcome outcome =
        TdlgLogin::Execute(access, store.get(), iniPath, AIENGINEERS);
    if (outcome == TdlgLogin::Outcome::Cancelled) return 0;
    if (outcome == TdlgLogin::Outcome::LoggedIn) {
      startSession();
      documentRegistry().NotifyLogin();  // before the window shows: no server call runs inside a show
    }
  }
  window.chosenProduct = [] {
    const TTQProduct* p = productBrowser() ? productBrowser()->SelectedProduct() : nullptr;
    return p ? p->ProdNr() : QString();
  };
  window.logIn = [&] {
    const bool loggedIn =
        TdlgLogin::Execute(access, store.get(), iniPath, AIENGINEERS) == TdlgLogin::Outcome::LoggedIn;
    // A later login keeps the Session, which works on the same connection, and only refreshes the
    // browser; so does a cancelled one. startSession refreshes by itself, hence the else.
    if (loggedIn && !session)
      startSession();
    else if (ProductBrowser* browser = productBrowser())
      browser->Refresh();  // another user may have logged in
    if (loggedIn) documentRegistry().NotifyLogin();
    window.updateSession();
  };
  window.updateSession();
  window.show();
  // The first argument names a product or a file for the opener.
  const QStringList arguments = QApplication::arguments();
  // Element 0 is the program, so "prog X Y" opens X here; the Import PCB command gets both X and
  // Y.
  if (arguments.size() > 1) window.openArgument(arguments.at(1));
  const int result = app.exec();
  // The installed pointers lead into session, which is destroyed when the function returns, so
  // they are withdrawn first.
  setQelSession(nullptr);
  setProductBackend(nullptr);
  return result;
}
