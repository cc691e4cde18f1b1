#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>

class DocumentRegistry;
class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedWidget;
class QTabWidget;
class QTimer;
class QToolBar;
class SecretStore;
class TdmAccessZIV;

// "Tarnis Quorvane for Engineers": the program's title and its main window's caption.
QString applicationTitle();

// The main window: menus, a tool bar, the document tabs (one per board file or product; an open
// one is selected again), the modules' commands and panes from the registry, and a status bar
// with the session, the server and the progress of long work.
class MainWindow final : public QMainWindow {
  Q_OBJECT
public:
  // Without a connection the window is offline for good (tests, tools). The INI file holds the
  // window layout and the recent files.
  MainWindow(DocumentRegistry& registry,
             TdmAccessZIV* access,
             SecretStore* store,
             const QString& iniPath,
             QWidget* parent = nullptr);
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  // Opens a board file in a tab (or selects its tab); false when it is refused or fails, after
  // telling the user why.
  bool openFile(const QString& path);
  // Opens a product by its number in a tab (or selects its tab).
  bool openProduct(const QString& prodNr);
  // The number of the product whose tab is in front; empty when a file's tab or none is.
  QString currentProduct() const;
  // The product the modules act on: the one the user chose last, by selecting it in the browser
  // (productChosen) or by bringing its tab to the front; before any choice the tab in front, else
  // the browser's selection.
  QString productToActOn() const;
  // The user chose prodNr in the browser (empty chooses nothing).
  void productChosen(const QString& prodNr);
  // A command-line argument: an existing file, else a product number.
  bool openArgument(const QString& argument);
  // Closes a tab, now or, while long work runs, when it ends.
  void closeTab(int index);

  // The session changed (login, logout, offline): status bar, Log in…, module commands.
  void updateSession();
  // Long work that processes events runs between these; closing a tab or the window meanwhile
  // takes effect at the end. They nest.
  void beginLongWork();
  void endLongWork();
  bool longWorkRunning() const { return fLongWork > 0; }

  // The backend's busy hook: the wait cursor and "Waiting for the server…" while a call runs.
  void setServerBusy(bool busy);
  // Reads the shared progress record into the status bar (a timer calls it).
  void showProgress();

  // Window layout in the INI file.
  void restoreLayout();
  void saveLayout() const;

  // Parts the tests drive.
  QTabWidget* documentTabs() const { return fTabs; }
  QMenu* recentFilesMenu() const { return fRecentMenu; }
  QMenu* modulesMenu() const { return fModulesMenu; }
  const QList<QAction*>& toolActions() const { return fToolActions; }
  QAction* loginAction() const { return fLoginAction; }
  QLabel* userLabel() const { return fUserLabel; }
  QLabel* serverLabel() const { return fServerLabel; }
  QProgressBar* progressBar() const { return fProgress; }
  QStringList recentFiles() const;
  // Re-runs the recent-file entry of that path, as the menu does.
  void openRecent(const QString& path);
  // The command behind the Options… entry; tests replace it.
  std::function<void()> showOptions;
  // The command behind Log in…; the program sets it.
  std::function<void()> logIn;
  // The number of the product the user chose (the browser's selection); File → Open product
  // offers it. The program sets it.
  std::function<QString()> chosenProduct;

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  static QString emptyAreaHint(const DocumentRegistry& registry);
  void buildMenus();
  void buildStatusBar();
  void rebuildRecentMenu();
  void rebuildModules();
  void buildPanes();
  // The side panes at a fifth of the window each, or what they need up to two fifths.
  void fitPanes();
  bool addDocument(const QString& key, const QString& title, const QString& tip, QWidget* widget);
  int tabOfKey(const QString& key) const;
  void askOpenFile();
  void askOpenProduct();

  DocumentRegistry& fRegistry;
  TdmAccessZIV* fAccess;  // the session's connection, owned by the program; may be null
  SecretStore* fStore;    // the program's; may be null
  QString fIniPath;
  QTabWidget* fTabs;
  QStackedWidget* fStack = nullptr;  // the empty-area hint or the tabs
  QToolBar* fToolBar = nullptr;
  QMenu* fRecentMenu = nullptr;
  QMenu* fModulesMenu = nullptr;
  QAction* fLoginAction = nullptr;
  QLabel* fUserLabel = nullptr;
  QLabel* fServerLabel = nullptr;
  QProgressBar* fProgress = nullptr;
  QTimer* fProgressTimer = nullptr;
  QList<QAction*> fModuleActions;
  QList<QAction*> fToolActions;  // the registry's tools, in its order
  int fLongWork = 0;
  QList<QWidget*> fPendingTabCloses;  // tabs' widgets to close when the long work ends
  bool fPendingWindowClose = false;
  bool fServerBusy = false;
  QString fLastChosen;  // the product the user chose last
};
