#pragma once

#include <QMargins>
#include <QSize>
#include <QString>
#include <QStringList>

class QWidget;

// The texts of a shown window that a reader sees cut short: a label, button, line edit's value or
// hint, combo box's choice, spin box's value, group or dock title wider than its widget or
// clipped by its parents (a pane that scrolls only up and down cuts at its sides); a tab caption
// that its tab, its bar's end or the bar's scroll arrows cut; a column header or a cell of a list,
// tree or table narrower than its text or reaching past the view's edge; two texts drawn over each
// other; the window's own title wider than the window's title bar can show. One line per text,
// naming it and the pixels it needs and has.
QStringList cutTexts(QWidget& window);

// The room a window manager's title bar and borders take around a window, as margins: the real
// frame once a window manager has framed it. Where none runs (offscreen), or before it frames the
// window, a fixed allowance of a 24 px title bar and 4 px borders (kTitleBarAllowance,
// kBorderAllowance): the style's own window frame, larger than a plain window manager's (openbox
// draws a 24 px title bar and 1 px borders). None for a child, a frameless window or a maximized
// or full-screen one without a frame (a window manager fits those to the screen).
QMargins windowFrame(const QWidget& window);

// What a screen of that size, its top left corner at 0, 0, cannot show of a window on it: the
// window with its frame when it is larger, or, where a window manager placed it, when its frame
// lies past the screen's edge; and each enabled button lying outside the part of the window on the
// screen or cut off by its parents (a pane too small for it that does not scroll). A window no
// window manager placed is taken with its frame where the program put it. One line each.
QStringList offScreen(QWidget& window, QSize screen);

// Lets pending layouts and posted events run, as they have before a reader looks.
void settle();

