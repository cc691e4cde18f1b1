// The cut-text measure finds a planted fault of each kind it looks for, and nothing where every
// text has room.
#include "CutTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace {

const QString kLong = QStringLiteral("Thickness of the finished board [µm]");

// A window holding one widget at a fixed width; what the measure finds in it.
QStringList cutIn(const std::function<QWidget*(QWidget*)>& make, int width) {
  QWidget window;
  window.setWindowTitle(QStringLiteral("T"));
  auto* row = new QHBoxLayout(&window);
  QWidget* w = make(&window);
  w->setFixedWidth(width);
  row->addWidget(w);
  row->addStretch(1);
  window.resize(900, 400);
  window.show();
  settle();
  return cutTexts(window);
}

}  // namespace

TEST(CutTexts, FindsEachKindAndPassesWhatFits) {
  const struct {
    const char* what;
    std::function<QWidget*(QWidget*)> make;
  } kKinds[] = {
      {"label", [](QWidget* p) { return new QLabel(kLong, p); }},
      {"combo box",
       [](QWidget* p) {
         auto* c = new QComboBox(p);
         c->addItems({kLong, QStringLiteral("x")});
         return c;
       }},
      {"spin box",
       [](QWidget* p) {
         auto* s = new QSpinBox(p);
         s->setRange(0, 999999);
         s->setValue(123456);
         s->setSuffix(QStringLiteral(" µm of copper"));
         return s;
       }},
      {"tab",
       [](QWidget* p) {
         auto* t = new QTabWidget(p);
         t->addTab(new QWidget, kLong);
         t->addTab(new QWidget, QStringLiteral("Statistics"));
         return t;
       }},
      {"cell",
       [](QWidget* p) {
         auto* t = new QTableWidget(1, 1, p);
         t->setHorizontalHeaderLabels({QStringLiteral("No.")});
         t->setItem(0, 0,
                    new QTableWidgetItem(QStringLiteral("161226-0553-51964 (modified for quote)")));
         t->horizontalHeader()->setStretchLastSection(true);
         return t;
       }},
      // A row whose size the program set: measured by its text, not by that size.
      {"cell",
       [](QWidget* p) {
         auto* l = new QListWidget(p);
         auto* row = new QListWidgetItem(QStringLiteral("Paste mask bottom (orig.)"), l);
         row->setSizeHint(QSize(0, 18));
         row->setCheckState(Qt::Checked);
         return l;
       }},
      {"column header",
       [](QWidget* p) {
         auto* t = new QTreeWidget(p);
         t->setHeaderLabels({kLong, QStringLiteral("Lead time(s)")});
         t->header()->setStretchLastSection(false);
         t->header()->resizeSection(0, 60);
         t->header()->resizeSection(1, 60);
         return t;
       }},
  };
  // Kinds a window's layout makes, each planted once and once with room: a window of 400 px.
  const struct {
    const char* what;
    std::function<void(QWidget&, bool)> make;  // the window, and whether to plant the fault
  } kLayouts[] = {
      // A label set beside a row but never placed in the layout: drawn over the row's first text.
      {"overlap",
       [](QWidget& w, bool fault) {
         auto* grid = new QGridLayout(&w);
         grid->addWidget(new QLabel(QStringLiteral("Board size:"), &w), 0, 0);
         auto* count = new QLabel(QStringLiteral("= 12"), &w);
         if (!fault) grid->addWidget(count, 0, 1);
       }},
      // More tabs than the bar holds: the last captions hide behind its scroll arrows.
      {"tab",
       [](QWidget& w, bool fault) {
         auto* row = new QHBoxLayout(&w);
         auto* bar = new QTabBar(&w);
         bar->setExpanding(false);
         for (const char* c : {"General", "Specifications", "Statistics", "Options"})
           bar->addTab(QString::fromLatin1(c));
         bar->setUsesScrollButtons(fault);
         if (fault) bar->setMaximumWidth(250);
         row->addWidget(bar);
         row->addStretch(1);
       }},
      // A pane that scrolls up and down holds a row narrower than its text.
      {"label",
       [](QWidget& w, bool fault) {
         auto* row = new QHBoxLayout(&w);
         auto* area = new QScrollArea(&w);
         area->setWidgetResizable(true);
         area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
         auto* inner = new QWidget;
         auto* v = new QVBoxLayout(inner);
         auto* label = new QLabel(kLong, inner);
         if (fault) label->setMaximumWidth(90);
         v->addWidget(label);
         v->addSpacing(2000);  // so the pane scrolls up and down
         area->setWidget(inner);
         row->addWidget(area);
       }},
      // A list wider than its view: its last column is out of sight until the user scrolls.
      {"column header 2 of",
       [](QWidget& w, bool fault) {
         auto* row = new QHBoxLayout(&w);
         auto* tree = new QTreeWidget(&w);
         tree->setHeaderLabels(
             {QStringLiteral("No."), QStringLiteral("Name"), QStringLiteral("Line price")});
         for (int c = 0; c < 3; ++c) tree->header()->resizeSection(c, fault ? 170 : 100);
         tree->header()->setStretchLastSection(false);
         row->addWidget(tree);
       }},
      // A tree's branch, closed as the window opens: the child line's part number, read once
      // the user opens it, is wider than its column.
      {"cell (0 under \"U7\", 0)",
       [](QWidget& w, bool fault) {
         auto* row = new QHBoxLayout(&w);
         auto* tree = new QTreeWidget(&w);
         tree->setHeaderLabels({QStringLiteral("Part"), QStringLiteral("Qty")});
         auto* parent = new QTreeWidgetItem(tree, {QStringLiteral("U7"), QStringLiteral("1")});
         new QTreeWidgetItem(parent,
                             {QStringLiteral("STM32F407VGT6-TR-REEL-2500"), QStringLiteral("1")});
         tree->header()->setStretchLastSection(false);
         tree->header()->resizeSection(0, fault ? 120 : 330);
         tree->header()->resizeSection(1, 40);
         row->addWidget(tree);
       }},
      // A tool bar shorter than its buttons: the last ones hide behind its "»".
      {"tool bar",
       [](QWidget& w, bool fault) {
         auto* row = new QHBoxLayout(&w);
         auto* bar = new QToolBar(QStringLiteral("Panel tools"), &w);
         for (const char* c : {"Add board", "Add frame", "Mirror", "Rotate", "Publish"})
           bar->addAction(QString::fromLatin1(c));
         bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
         if (fault) bar->setMaximumWidth(150);
         row->addWidget(bar);
         row->addStretch(1);
       }},
  };
  for (const auto& k : kLayouts) {
    SCOPED_TRACE(k.what);
    for (const bool fault : {true, false}) {
      QWidget window;
      window.setWindowTitle(QStringLiteral("T"));
      k.make(window, fault);
      window.resize(400, 300);
      window.show();
      settle();
      const QString found = cutTexts(window).join(u'\n');
      EXPECT_EQ(found.contains(QLatin1String(k.what)), fault) << found.toStdString();
    }
  }
  // A message box as narrow as its text, under a title that the title bar cuts.
  {
    QWidget box;
    box.setWindowTitle(QStringLiteral("Information \u2014 Tarnis Quorvane for Engineers"));
    box.resize(180, 80);
    box.show();
    settle();
    EXPECT_TRUE(cutTexts(box).join(u'\n').contains(QLatin1String("window title"))) << cutTexts(box).join(u'\n').toStdString();
    box.resize(600, 80);
    settle();
    EXPECT_TRUE(cutTexts(box).isEmpty()) << cutTexts(box).join(u'\n').toStdString();
  }
  for (const auto& k : kKinds) {
    SCOPED_TRACE(k.what);
    const QStringList narrow = cutIn(k.make, 70);
    EXPECT_FALSE(narrow.isEmpty());
    EXPECT_TRUE(narrow.join(u'\n').contains(QLatin1String(k.what)))
        << narrow.join(u'\n').toStdString();
    if (QLatin1String(k.what) !=
        QLatin1String("column header")) {  // its sections keep their widths
      EXPECT_TRUE(cutIn(k.make, 600).isEmpty()) << cutIn(k.make, 600).join(u'\n').toStdString();
    }
  }
}

// A window larger than the screen with its frame, or placed so that its frame runs past the
// screen's edge, and buttons that no one can reach: beyond the screen's edge or cut off by a pane
// that does not scroll. A button below a scrolling pane's fold is reached.
TEST(CutTexts, OffScreenFindsWhatTheScreenCannotShow) {
  const QSize screen(1280, 800);
  QWidget window;
  window.setWindowTitle(QStringLiteral("T"));
  auto* pane = new QWidget(&window);
  pane->setGeometry(10, 10, 200, 40);
  auto* clipped = new QPushButton(QStringLiteral("Clipped"), pane);
  clipped->setGeometry(0, 60, 80, 30);  // below the pane's own height
  auto* area = new QScrollArea(&window);
  area->setGeometry(10, 60, 200, 100);
  auto* inner = new QWidget;
  inner->resize(180, 600);
  auto* scrolled = new QPushButton(QStringLiteral("Below the fold"), inner);
  scrolled->setGeometry(0, 500, 120, 30);
  area->setWidget(inner);
  auto* far = new QPushButton(QStringLiteral("Far right"), &window);
  far->setGeometry(1300, 10, 80, 30);
  auto* disabled = new QPushButton(QStringLiteral("Disabled"), &window);
  disabled->setGeometry(1300, 60, 80, 30);
  disabled->setEnabled(false);
  window.resize(1400, 300);
  window.move(0, 0);
  window.show();
  settle();
  const QString found = offScreen(window, screen).join(u'\n');
  EXPECT_TRUE(found.contains(QLatin1String("with its frame is 1408 x 332 px, more than the screen")))
      << found.toStdString();
  EXPECT_TRUE(found.contains(QLatin1String("\"Clipped\" is out of reach"))) << found.toStdString();
  EXPECT_TRUE(found.contains(QLatin1String("\"Far right\" is out of reach")))
      << found.toStdString();
  EXPECT_FALSE(found.contains(QLatin1String("Below the fold"))) << found.toStdString();
  EXPECT_FALSE(found.contains(QLatin1String("Disabled"))) << found.toStdString();
  far->move(1100, 10);
  clipped->move(0, 0);
  window.resize(1270, 300);
  settle();
  EXPECT_TRUE(offScreen(window, screen).isEmpty())
      << offScreen(window, screen).join(u'\n').toStdString();
  // Its own area fits the screen, not with the title bar and borders a window manager adds.
  window.resize(screen);
  settle();
  EXPECT_TRUE(offScreen(window, screen).join(u'\n').contains(QLatin1String("1288 x 832 px")))
      << offScreen(window, screen).join(u'\n').toStdString();
  // Small enough, but placed where its frame runs past the right and bottom edges.
  window.resize(1000, 600);
  window.move(400, 300);
  far->move(900, 10);  // inside the window, past the screen's right edge
  settle();
  const QString placed = offScreen(window, screen).join(u'\n');
  EXPECT_TRUE(
      placed.contains(QLatin1String("lies past the screen's edge: 1004 x 604 px at 400, 300")))
      << placed.toStdString();
  EXPECT_TRUE(placed.contains(QLatin1String("\"Far right\" is out of reach")))
      << placed.toStdString();
  window.move(0, 0);
  settle();
  EXPECT_TRUE(offScreen(window, screen).isEmpty())
      << offScreen(window, screen).join(u'\n').toStdString();
}
