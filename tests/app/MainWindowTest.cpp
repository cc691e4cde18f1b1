#include "app/MainWindow.h"

#include "geometry/QelBase.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "widgets/DocumentRegistry.h"
#include "widgets/SmokeyQuartzKamri.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QTest>
#include <QUrl>

#include <memory>

namespace {

// The colour the window shows in the middle of a widget, as drawn.
QColor drawnColour(QWidget& widget) {
  const QImage image = widget.grab().toImage();
  return image.pixelColor(image.width() / 2, image.height() / 2);
}

class MainWindowTest : public testing::Test {
protected:
  void SetUp() override {
    savedPalette = QApplication::palette();
    applySmokeyQuartzKamri(*qApp);
  }
  void TearDown() override {
    qApp->setStyleSheet({});
    QApplication::setPalette(savedPalette);
  }
  QPalette savedPalette;
};

}  // namespace

TEST_F(MainWindowTest, CarriesTheProgramTitleAndAnEmptyWorkArea) {
  MainWindow window;
  window.show();
  EXPECT_EQ(window.windowTitle(), "Tarnis Quorvane for Engineers");
  EXPECT_EQ(applicationTitle(), window.windowTitle());
  ASSERT_NE(window.centralWidget(), nullptr);
  EXPECT_TRUE(window.statusBar()->isVisible());
}

TEST_F(MainWindowTest, IsDrawnInTheSmokeyQuartzKamriStyle) {
  EXPECT_EQ(smokeyQuartzKamriName(), "Smokey Quartz Kamri");

  MainWindow window;
  window.show();
  const QPalette palette = smokeyQuartzKamriPalette();
  // The palette reaches the window's widgets...
  EXPECT_EQ(window.palette().color(QPalette::Window), palette.color(QPalette::Window));
  EXPECT_EQ(drawnColour(*window.centralWidget()), palette.color(QPalette::Window));
  // ...and the style sheet too: the status bar lies on the deeper base colour, not the window's.
  EXPECT_EQ(drawnColour(*window.statusBar()), palette.color(QPalette::Base));
  EXPECT_NE(palette.color(QPalette::Base), palette.color(QPalette::Window));

  // A smoky grey-blue: dark, cool, barely saturated; text stays readable on it.
  const QColor surface = palette.color(QPalette::Window);
  EXPECT_LT(surface.lightness(), 110);
  EXPECT_GT(surface.blue(), surface.red());
  EXPECT_LT(surface.hsvSaturation(), 80);
  EXPECT_GT(palette.color(QPalette::WindowText).lightness() - surface.lightness(), 120);
}

TEST(SmokeyQuartzKamri, StyleSheetParsesCleanly) {
  const QString sheet = smokeyQuartzKamriStyleSheet();
  EXPECT_FALSE(sheet.contains('@')) << sheet.toStdString();

  // Qt drops a sheet it cannot parse with no more than a warning; catch that warning.
  static QStringList warnings;
  warnings.clear();
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        if (text.contains(QLatin1String("stylesheet"), Qt::CaseInsensitive)) warnings << text;
      });
  const QPalette savedPalette = QApplication::palette();
  applySmokeyQuartzKamri(*qApp);
  {
    MainWindow window;
    window.show();
    window.grab();
  }
  qApp->setStyleSheet({});
  QApplication::setPalette(savedPalette);
  qInstallMessageHandler(previous);
  EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

// --- documents, recent files, drops, long work and the status bar --------------------------------

namespace {

const QByteArray kGerber = "%FSLAX24Y24*%\n%MOIN*%\n%ADD10C,0.010*%\nD10*\nX0Y0D03*\nM02*\n";

class DocumentsTest : public testing::Test {
protected:
  void SetUp() override {
    iniPath = dir.filePath("tarnis.ini");
    registry.RegisterFileOpener(ftXGerber, [this](const QString& path) {
      opened << path;
      auto widget = std::make_unique<QLabel>(path);
      return std::unique_ptr<QWidget>(std::move(widget));
    });
    registry.RegisterProductOpener([this](const QString& prodNr) {
      opened << prodNr;
      return std::unique_ptr<QWidget>(std::make_unique<QLabel>(prodNr));
    });
  }
  QString file(const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
  }
  QStringList tabTitles(const MainWindow& window) const {
    QStringList titles;
    for (int i = 0; i < window.documentTabs()->count(); ++i)
      titles << window.documentTabs()->tabText(i);
    return titles;
  }
  // A window over the test's registry and configuration file.
  std::unique_ptr<MainWindow> newWindow() {
    return std::make_unique<MainWindow>(registry, nullptr, nullptr, iniPath);
  }
  // The test's window, made on first use so that a test registers its panes and hand-offs first.
  MainWindow& mainWindow() {
    if (!fWindow) fWindow = newWindow();
    return *fWindow;
  }
  MainWindow& shownWindow() {
    mainWindow().show();
    return *fWindow;
  }
  // Shown at 1280 x 800 with the layout of a first start (no stored one).
  MainWindow& firstStartWindow() {
    mainWindow().resize(1280, 800);
    fWindow->restoreLayout();
    fWindow->show();
    QApplication::processEvents();
    return *fWindow;
  }
  static QAction* fileCommand(const MainWindow& window, const QString& text) {
    for (QAction* a : window.menuBar()->actions().at(0)->menu()->actions())
      if (a->text() == text) return a;
    return nullptr;
  }

  QTemporaryDir dir;
  QString iniPath;
  DocumentRegistry registry;
  QStringList opened;

private:
  std::unique_ptr<MainWindow> fWindow;  // goes before the registry it reads
};

// The empty work area offers only the ways of opening that modules registered.
TEST(MainWindowHint, NamesOnlyWhatCanBeOpened) {
  QTemporaryDir dir;
  const QString ini = dir.filePath("tarnis.ini");
  const auto noOpen = [](const QString&) { return std::unique_ptr<QWidget>(); };
  const struct {
    bool files, products;
    const char* says;
    const char* never;
  } kCases[] = {
      {false, false, "No module that shows boards or products", "Open"},
      {true, false, "Open a board file", "Open product"},
      {false, true, "Open a product", "board file"},
      {true, true, "Open a board file", "No module"},
  };
  for (const auto& c : kCases) {
    DocumentRegistry registry;
    if (c.files) registry.RegisterFileOpener(ftXGerber, noOpen);
    if (c.products) registry.RegisterProductOpener(noOpen);
    MainWindow window(registry, nullptr, nullptr, ini);
    const QString text = window.findChild<QLabel*>("lblEmptyHint")->text();
    EXPECT_TRUE(text.contains(QLatin1String(c.says))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String(c.never))) << text.toStdString();
  }
}

TEST_F(DocumentsTest, OneTabPerDocumentAndUnknownKindsRefusedByName) {
  MainWindow& window = mainWindow();
  const QString top = file("top.gbr", kGerber);
  const QString bottom = file("bottom.gbr", kGerber);
  const QString notes = file("notes.txt", "just some words\nand more\n");
  window.show();
  QLabel* hint = window.findChild<QLabel*>("lblEmptyHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->isVisible());  // an empty work area says how to fill it
  EXPECT_TRUE(hint->text().contains("File \u2192 Open product...")) << hint->text().toStdString();
  ScriptedMessages messages;
  EXPECT_TRUE(window.openFile(top));
  EXPECT_FALSE(hint->isVisible());
  EXPECT_TRUE(window.openFile(bottom));
  EXPECT_TRUE(window.openProduct("100001"));
  EXPECT_EQ(tabTitles(window), (QStringList{"top.gbr", "bottom.gbr", "100001"}));
  // Open ones are selected again, not opened twice.
  EXPECT_EQ(window.currentProduct(), "100001");  // the product the Modules commands act on
  EXPECT_TRUE(window.openFile(dir.path() + "/./top.gbr"));
  EXPECT_EQ(window.documentTabs()->currentIndex(), 0);
  EXPECT_EQ(window.currentProduct(), "");  // a file's tab: the browser's selection counts
  EXPECT_TRUE(window.openArgument(" 100001"));
  EXPECT_EQ(window.documentTabs()->currentIndex(), 2);
  EXPECT_EQ(window.currentProduct(), "100001");
  EXPECT_EQ(opened, (QStringList{top, bottom, "100001"}));
  EXPECT_TRUE(messages.texts().isEmpty());

  EXPECT_FALSE(window.openFile(notes));
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].contains("notes.txt"));
  EXPECT_TRUE(messages.texts()[0].contains("\"Text\"")) << messages.texts()[0].toStdString();
  EXPECT_FALSE(window.openFile(dir.filePath("missing.gbr")));
  EXPECT_EQ(messages.texts().size(), 2);
  EXPECT_EQ(window.documentTabs()->count(), 3);

  // Tabs close and move.
  EXPECT_TRUE(window.documentTabs()->tabsClosable());
  EXPECT_TRUE(window.documentTabs()->isMovable());
  window.closeTab(1);
  EXPECT_EQ(tabTitles(window), (QStringList{"top.gbr", "100001"}));
  window.closeTab(0);
  window.closeTab(0);
  EXPECT_TRUE(hint->isVisible());
}

// A kind another window reads (the CAM import reads netlists) is not refused as unknown: the
// message names that window and hands the file over when the user agrees.
TEST_F(DocumentsTest, KindsAnotherWindowReadsAreOfferedToIt) {
  QStringList handed;
  registry.RegisterHandOff(ft356, {QStringLiteral("Import PCB"), [&](const QString& path) { handed << path; }});
  MainWindow& window = mainWindow();
  const QString netlist = file("board.ipc", "C  netlist\nP  JOB   board\nP  UNITS CUST 0\n327N1 R1 -1 D0300PA00X 000"
                                            "1000Y 0002000X0600Y0600R000 S0\n999\n");
  ScriptedMessages messages{mrNo, mrYes};
  EXPECT_FALSE(window.openFile(netlist));
  EXPECT_TRUE(handed.isEmpty());
  EXPECT_TRUE(window.openFile(netlist));
  EXPECT_EQ(handed, QStringList{netlist});
  ASSERT_EQ(messages.texts().size(), 2);
  EXPECT_TRUE(messages.texts()[0].contains("\"Import PCB\"")) << messages.texts()[0].toStdString();
  EXPECT_FALSE(messages.texts()[0].contains("no module")) << messages.texts()[0].toStdString();
  EXPECT_EQ(window.documentTabs()->count(), 0);  // the other window has it, not a tab
}

TEST_F(DocumentsTest, ProductsWithoutAnOpenerAreRefused) {
  DocumentRegistry empty;
  MainWindow window(empty, nullptr, nullptr, iniPath);
  ScriptedMessages messages;
  EXPECT_FALSE(window.openProduct("100001"));
  EXPECT_FALSE(window.openFile(file("a.gbr", kGerber)));
  EXPECT_EQ(messages.texts().size(), 2);
  EXPECT_EQ(window.documentTabs()->count(), 0);
}

TEST_F(DocumentsTest, RecentFilesKeepTenAndDropVanishedOnes) {
  MainWindow& window = mainWindow();
  QStringList paths;
  for (int i = 0; i < 12; ++i) paths << file(QStringLiteral("f%1.gbr").arg(i), kGerber);
  for (const QString& p : paths) window.openFile(p);
  window.openFile(paths[5]);  // already open: its tab is selected, the list stays
  QStringList expected;
  for (int i = 11; i >= 2; --i) expected << paths[i];
  EXPECT_EQ(window.recentFiles(), expected);
  EXPECT_EQ(TIniFile(iniPath).ReadString("RecentFiles", "File1", ""), paths[11]);
  EXPECT_EQ(TIniFile(iniPath).ReadString("RecentFiles", "File10", ""), paths[2]);

  // The menu lists them; a vanished file is dropped with a message.
  emit window.recentFilesMenu()->aboutToShow();
  EXPECT_EQ(window.recentFilesMenu()->actions().size(), 10);
  QFile::remove(paths[7]);
  ScriptedMessages messages;
  window.openRecent(paths[7]);
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_TRUE(messages.texts()[0].contains(paths[7]));
  EXPECT_FALSE(window.recentFiles().contains(paths[7]));
  EXPECT_EQ(window.recentFiles().size(), 9);
  // A new window reads the same list.
  EXPECT_EQ(newWindow()->recentFiles(), window.recentFiles());
}

TEST_F(DocumentsTest, DroppedFilesOpen) {
  MainWindow& window = shownWindow();
  const QString a = file("a.gbr", kGerber);
  const QString b = file("b.gbr", kGerber);
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b), QUrl("https://example.com/x.gbr")});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&window, &drop);
  EXPECT_EQ(tabTitles(window), (QStringList{"a.gbr", "b.gbr"}));
}

TEST_F(DocumentsTest, ClosingDuringLongWorkWaitsForItsEnd) {
  MainWindow& window = shownWindow();
  window.openFile(file("a.gbr", kGerber));
  window.openFile(file("b.gbr", kGerber));
  QPointer<QWidget> first = window.documentTabs()->widget(0);
  window.beginLongWork();
  window.beginLongWork();  // nested work
  window.closeTab(0);
  window.close();
  QApplication::processEvents();
  EXPECT_EQ(window.documentTabs()->count(), 2);  // the work may still use the document
  EXPECT_TRUE(window.isVisible());
  window.endLongWork();
  EXPECT_EQ(window.documentTabs()->count(), 2);
  window.endLongWork();
  EXPECT_EQ(tabTitles(window), QStringList{"b.gbr"});
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull());
  QApplication::processEvents();
  EXPECT_FALSE(window.isVisible());  // the close asked for meanwhile happens now
}

TEST_F(DocumentsTest, LayoutIsKeptInTheIniFile) {
  {
    const auto window = newWindow();
    window->resize(900, 600);
    window->show();
    window->close();
  }
  EXPECT_FALSE(TIniFile(iniPath).ReadString("MainWindow", "Geometry", "").isEmpty());
  const auto again = newWindow();
  again->restoreLayout();
  EXPECT_EQ(again->size(), QSize(900, 600));
}

TEST_F(DocumentsTest, RegisteredPanesDockAndKeepTheirPlace) {
  registry.RegisterPane(
      {"fraCart", "Cart", 2, [](QWidget* parent) { return new QLabel("cart", parent); }});
  registry.RegisterPane({"fraProdViewer", "Product viewer", 8,
                         [](QWidget* parent) { return new QLabel("viewer", parent); }});
  {
    const auto window = newWindow();
    window->show();
    auto* cart = window->findChild<QDockWidget*>("fraCart");
    auto* viewer = window->findChild<QDockWidget*>("fraProdViewer");
    ASSERT_NE(cart, nullptr);
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(cart->windowTitle(), "Cart");
    EXPECT_EQ(window->dockWidgetArea(cart), Qt::RightDockWidgetArea);
    EXPECT_EQ(window->dockWidgetArea(viewer), Qt::BottomDockWidgetArea);
    window->addDockWidget(Qt::LeftDockWidgetArea, cart);  // the user moves the cart
    window->close();
  }
  const auto again = newWindow();
  again->restoreLayout();
  EXPECT_EQ(again->dockWidgetArea(again->findChild<QDockWidget*>("fraCart")), Qt::LeftDockWidgetArea);
}

// Without a stored layout the side panes start narrow and the documents keep the most room; a
// pane too wide to be asked for that keeps its own least width.
TEST_F(DocumentsTest, FirstStartLeavesTheDocumentsTheRoom) {
  // A browser asks for much more than it needs, as a tree and a table of many columns do.
  struct WideAsking : QWidget {
    using QWidget::QWidget;
    QSize sizeHint() const override { return {560, 400}; }
  };
  registry.RegisterPane({"fraBrowser", "Product browser", 1, [](QWidget* parent) {
                           auto* w = new WideAsking(parent);
                           w->setMinimumWidth(120);
                           return w;
                         }});
  registry.RegisterPane({"fraPage", "Product viewer", 2, [](QWidget* parent) {
                           auto* w = new QLabel("page", parent);
                           w->setMinimumWidth(300);
                           return w;
                         }});
  MainWindow& window = firstStartWindow();
  auto* browser = window.findChild<QDockWidget*>("fraBrowser");
  auto* page = window.findChild<QDockWidget*>("fraPage");
  ASSERT_TRUE(browser && page);
  EXPECT_LE(browser->width(), 1280 / 5 + 20);
  EXPECT_GE(page->width(), 300);
  EXPECT_LE(page->width(), 1280 / 5 + 20 + 100);
  EXPECT_GE(window.centralWidget()->width(), 1280 / 2);
}

// A page whose frames stand side by side needs more than half the window: it scrolls in a pane
// of a third, and the open board keeps the room.
TEST_F(DocumentsTest, AWidePaneScrollsAndLeavesTheBoardTheRoom) {
  registry.RegisterPane({"fraPage", "Product viewer", 2, [](QWidget* parent) {
                           auto* w = new QLabel("page", parent);
                           w->setObjectName("widePage");
                           w->setMinimumWidth(900);
                           return w;
                         }});
  MainWindow& window = firstStartWindow();
  auto* page = window.findChild<QDockWidget*>("fraPage");
  ASSERT_NE(page, nullptr);
  EXPECT_LE(page->width(), 2 * 1280 / 5 + 20);  // at most two fifths; the rest scrolls
  EXPECT_GE(window.centralWidget()->width(), 1280 / 2);
  EXPECT_TRUE(page->isAncestorOf(window.findChild<QLabel*>("widePage")));
}

// A pane widened on the way (as the cart widens its side) leaves a document opened later the room
// of a first start: the pane goes back to its share and scrolls.
TEST_F(DocumentsTest, ADocumentOpenedBesideAWidenedPaneGetsItsRoom) {
  registry.RegisterPane({"fraPage", "Product viewer", 2, [](QWidget* parent) {
                           auto* w = new QLabel("page", parent);
                           w->setMinimumWidth(300);
                           return w;
                         }});
  MainWindow& window = firstStartWindow();
  auto* page = window.findChild<QDockWidget*>("fraPage");
  ASSERT_NE(page, nullptr);
  window.resizeDocks({page}, {760}, Qt::Horizontal);
  QApplication::processEvents();
  ASSERT_GT(page->width(), 1280 / 2);
  ASSERT_TRUE(window.openFile(file("top.gbr", kGerber)));
  QApplication::processEvents();
  EXPECT_GE(page->width(), 300);
  EXPECT_LE(page->width(), 2 * 1280 / 5 + 20);
  EXPECT_GE(window.centralWidget()->width(), 1280 / 2);
}

// The main window opens within its screen's free area.
TEST_F(DocumentsTest, TheMainWindowFitsItsScreen) {
  MainWindow& window = mainWindow();
  const QSize free = window.screen()->availableGeometry().size();
  EXPECT_LE(window.width(), free.width());
  EXPECT_LE(window.height(), free.height());
}

TEST_F(DocumentsTest, StatusBarFollowsProgressAndTheServer) {
  MainWindow& window = shownWindow();
  EXPECT_EQ(window.userLabel()->text(), "Offline");
  resetQelUnitStateForTesting();
  window.showProgress();
  EXPECT_FALSE(window.progressBar()->isVisible());
  QelProgress().Init(4);
  QelProgress().Advance(1);
  QelProgress().SetFraction(0.5f);
  window.showProgress();
  EXPECT_TRUE(window.progressBar()->isVisible());
  EXPECT_EQ(window.progressBar()->value(), QelProgress().Percent());
  EXPECT_GT(window.progressBar()->value(), 0);
  // The timer reads the record whenever the work lets events through.
  QelProgress().Advance(1);
  QDeadlineTimer patience(30000);  // a busy machine delays the timer, never skips it
  while (window.progressBar()->value() != QelProgress().Percent() && !patience.hasExpired())
    QTest::qWait(10);
  EXPECT_EQ(window.progressBar()->value(), QelProgress().Percent());
  resetQelUnitStateForTesting();

  window.setServerBusy(true);
  EXPECT_EQ(window.statusBar()->currentMessage(), "Waiting for the server…");
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  window.setServerBusy(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty());
}

TEST_F(DocumentsTest, MenusAndOpenShortcut) {
  MainWindow& window = mainWindow();
  QStringList menus;
  for (QAction* a : window.menuBar()->actions())
    if (a->isVisible()) menus << a->text();
  EXPECT_EQ(menus,
            (QStringList{"&File", "&Tools", "&Help"}));  // Modules shows once it has commands
  QAction* open = fileCommand(window, "&Open...");
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+Shift+O"));
  ScriptedInputs inputs({}, {file("c.gbr", kGerber)});
  open->trigger();
  EXPECT_EQ(tabTitles(window), QStringList{"c.gbr"});
}

// File → Open product offers the number of the product the user chose.
TEST_F(DocumentsTest, OpenProductOffersTheChosenNumber) {
  MainWindow& window = mainWindow();
  window.chosenProduct = [] { return QStringLiteral("100101"); };
  QAction* openProduct = fileCommand(window, "Open &product...");
  ASSERT_NE(openProduct, nullptr);
  ScriptedInputs inputs({std::nullopt});  // cancelled
  openProduct->trigger();
  ASSERT_EQ(inputs.textRequests().size(), 1u);
  EXPECT_EQ(inputs.textRequests()[0].value, QStringLiteral("100101"));
}

}  // namespace
