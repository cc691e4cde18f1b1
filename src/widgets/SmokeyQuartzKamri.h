#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

// The program's window style: smoky grey-blue surfaces, quartz-blue highlights. It is a palette
// (read by every widget, and by code that paints with palette roles) plus a style sheet for the
// shapes a palette cannot give (rounded buttons, flat bars), on top of the Fusion style, which
// honours both on every platform.

// "Smokey Quartz Kamri"
QString smokeyQuartzKamriName();
QPalette smokeyQuartzKamriPalette();
QString smokeyQuartzKamriStyleSheet();

// Text that warns (a charge, a date moved by holidays, a note on extra costs): a red that reads on
// the palette's surfaces, light on a dark palette and dark on a light one. Links take the
// palette's Link colour.
QColor warningTextColour(const QPalette& palette);
// Text that brings good news (a discount, a complete group): a green that reads on the palette's
// surfaces the same way.
QColor goodTextColour(const QPalette& palette);

// Sets style, palette and style sheet on the whole application; call before creating windows.
void applySmokeyQuartzKamri(QApplication& app);
