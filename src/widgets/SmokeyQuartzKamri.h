#pragma once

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

// Sets style, palette and style sheet on the whole application; call before creating windows.
void applySmokeyQuartzKamri(QApplication& app);
