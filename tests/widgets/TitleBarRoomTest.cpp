// Windows open wide enough for their titles as the title bar shows them, the program's name
// included, and never wider than the screen.
#include "widgets/TitleBarRoom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMainWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString kProgram = QStringLiteral("Tarnis Quorvane for Engineers");

void settle() {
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
      settle();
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
  settle();
  EXPECT_EQ(window.width(), std::max(300, titleBarWidth(window)));
  window.setWindowTitle(
      QStringLiteral("Tarnis Product Import - 161226-0553-51964 (modified for quote)"));
  settle();
  EXPECT_GE(window.width(), titleBarWidth(window));
  window.setWindowTitle(QString(400, u'W'));
  settle();
  EXPECT_EQ(window.width(), window.screen()->availableGeometry().width());
}
