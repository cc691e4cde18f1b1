#pragma once

#include <QObject>
#include <QString>

class QEvent;
class QWidget;

// The title as the window manager shows it: the platform adds the program's display name after a
// dash ("Select product owner — Tarnis Quorvane for Engineers") unless the title ends with it.
QString titleBarText(const QWidget& window);
// The width a window needs to show that title whole: the text in the title bar's bold font, and
// the icon and three buttons beside it.
int titleBarWidth(const QWidget& window);

// While it lives, every window the program shows, and every title it gets while shown, is made at
// least as wide as its title needs, up to the screen's width: a dialog sized to its controls alone
// would show "Log in - Engineers — Ta…neers". A dialog widened as it opens stays centred where it
// was placed. Every window it sees opening is also kept whole on its screen, frame included
// (KeepOnScreen): a dialog sized for a larger desktop would hide its buttons past the edge. Once a
// window manager has framed it, it is kept on the screen again with the real frame.
class TitleBarRoom final : public QObject {
public:
  TitleBarRoom();  // watches the application
  ~TitleBarRoom() override;

  // Widens one window for its title now; nothing when it is wide enough, maximised or full screen.
  static void makeRoom(QWidget& window, bool centred = false);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};
