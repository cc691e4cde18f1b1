// Windows open wide enough for their titles as the title bar shows them, the program's name
// included, and never wider than the screen.
#include "widgets/TitleBarRoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kProgram = QStringLiteral("Tarnis Quorvane for Engineers");

void letEventsRun() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

}  // namespace

TEST(TitleBarRoom, TitleAsTheTitleBarShowsIt) {
  QApplication::setApplicationDisplayName(kProgram);
  const auto restore = qScopeGuard([] { QApplication::setApplicationDisplayName({}); });
  // clang-format off
  const struct { const char* title; QString shown; } cases[] = {
      {"Select product owner",          QStringLiteral("Select product owner \u2014 ") + kProgram},
      {"Tarnis Quorvane for Engineers", kProgram},  // the main window: no second name
      {"Board.qel[*]",                  QStringLiteral("Board.qel \u2014 ") + kProgram},
      {"",                              QString()},
  };
  // clang-format on
  for (const auto& c : cases) {
    QWidget w;
    w.setWindowTitle(QString::fromLatin1(c.title));
    EXPECT_EQ(titleBarText(w), c.shown) << c.title;
  }
}

TEST(TitleBarRoom, WindowsOpenWideEnoughForTheirTitles) {
  QApplication::setApplicationDisplayName(kProgram);
  const auto restore = qScopeGuard([] { QApplication::setApplicationDisplayName({}); });
  const struct {
    const char* name;
    std::function<void(QWidget&)> shape;
  } kShapes[] = {
      {"sized by its layout",
       [](QWidget& w) {
         auto* v = new QVBoxLayout(&w);
         v->addWidget(new QLabel(QStringLiteral("Owner:"), &w));
       }},
      {"resized by its code", [](QWidget& w) { w.resize(220, 120); }},
      {"of a fixed size", [](QWidget& w) { w.setFixedSize(220, 120); }},
  };
  for (const auto& k : kShapes) {
    SCOPED_TRACE(k.name);
    for (const bool room : {false, true}) {
      std::unique_ptr<TitleBarRoom> watch = room ? std::make_unique<TitleBarRoom>() : nullptr;
      QDialog dialog;
      dialog.setWindowTitle(QStringLiteral("Select product owner"));
      k.shape(dialog);
      dialog.show();
      letEventsRun();
      // Without the room the dialog keeps the width of its controls, too narrow for the title.
      EXPECT_EQ(dialog.width() >= titleBarWidth(dialog), room) << dialog.width();
    }
  }
  // A title given while the window shows widens it too; one longer than the screen is cut at the
  // screen's width, and a main window is treated alike.
  const TitleBarRoom watch;
  QMainWindow window;
  window.resize(300, 200);
  window.setWindowTitle(QStringLiteral("Board"));
  window.show();
  letEventsRun();
  EXPECT_EQ(window.width(), std::max(300, titleBarWidth(window)));
  window.setWindowTitle(
      QStringLiteral("Tarnis Product Import - 161226-0553-51964 (modified for quote)"));
  letEventsRun();
  EXPECT_GE(window.width(), titleBarWidth(window));
  window.setWindowTitle(QString(400, u'W'));
  letEventsRun();
  const QRect free = window.screen()->availableGeometry();
  EXPECT_EQ(window.frameGeometry().width(), free.width());
  EXPECT_TRUE(free.contains(window.frameGeometry())) << window.frameGeometry().x();
}

// Every window opens with its whole frame on the screen's free area, however large it asked to be
// and wherever it was placed; the same windows opened without the watch show the fault.
TEST(TitleBarRoom, WindowsOpenWholeOnTheScreen) {
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  const struct {
    const char* name;
    QSize size;
    QPoint at;
  } kCases[] = {
      {"larger than the screen", free.size() + QSize(60, 60), free.topLeft()},
      {"as large as the screen, frame left out", free.size(), free.topLeft()},
      {"placed above and left of it", QSize(300, 200), free.topLeft() - QPoint(100, 40)},
      {"placed past its foot", QSize(300, 200), free.bottomRight() - QPoint(150, 100)},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const bool room : {false, true}) {
      std::unique_ptr<TitleBarRoom> watch = room ? std::make_unique<TitleBarRoom>() : nullptr;
      for (const bool dialog : {false, true}) {
        std::unique_ptr<QWidget> w = dialog ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        w->setWindowTitle(QStringLiteral("Product layer buildup"));
        w->resize(c.size);
        w->move(c.at);
        w->show();
        letEventsRun();
        EXPECT_EQ(free.contains(w->frameGeometry()), room)
            << (dialog ? "dialog " : "window ") << w->frameGeometry().x() << "," << w->frameGeometry().y()
            << " " << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        if (room && c.size.width() < free.width() - 100) {
          EXPECT_EQ(w->size(), c.size);  // moved, not shrunk
        }
      }
    }
  }
}

// A window manager may frame a window only after it is shown and set the window's own area where
// its frame was asked to go, pushing the title bar above the screen's top: once framed, the window
// is pulled back whole, once per showing; a later move is the user's and stays.
TEST(TitleBarRoom, AWindowFramedAfterShowingIsPulledBackOnce) {
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  for (const bool room : {false, true}) {
    SCOPED_TRACE(room ? "watched" : "not watched");
    std::unique_ptr<TitleBarRoom> watch = room ? std::make_unique<TitleBarRoom>() : nullptr;
    QDialog w;
    w.setWindowTitle(QStringLiteral("Options"));
    w.resize(300, 200);
    w.move(free.topLeft() + QPoint(200, 100));
    w.show();
    // The window manager's placement arrives before anything else from the screen.
    w.move(free.left() + 200, free.top() - 12);
    letEventsRun();
    ASSERT_NE(w.frameGeometry(), w.geometry());  // framed
    EXPECT_EQ(free.contains(w.frameGeometry()), room)
        << w.frameGeometry().x() << "," << w.frameGeometry().y();
    w.move(free.left() + 200, free.top() - 12);  // the user's own move
    letEventsRun();
    EXPECT_LT(w.frameGeometry().top(), free.top());
  }
}
