#pragma once

// The two pop-up menus of the frame manager's content field: text variables that frame objects
// expand when placed, and aperture macros for user shapes. Kept apart from the dialog so the
// macro texts can be checked against a real Gerber viewer.

#include <QList>
#include <QString>

struct FrameMenuEntry {
  QString Caption;  // what the menu shows
  QString Text;     // what choosing it inserts: a variable, or a whole macro definition
};

// The text variables in menu order; each entry inserts its variable at the caret.
const QList<FrameMenuEntry>& FrameTextVariables();

// The aperture macros in menu order; each entry replaces the whole content by one definition in
// RS-274X form, "%AM<name>*<primitive>*...*%", sizes in millimetres.
const QList<FrameMenuEntry>& FrameMacros();
