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

// Text that asks for care (a ratio near its limit): an amber that reads on the palette's surfaces.
QColor cautionTextColour(const QPalette& palette);

// Rich text that model code writes names its colours by meaning: color="warning", "caution",
// "good" or "link". The window that shows it gives them the palette's colours; a meaning it leaves
// unnamed shows in the palette's own text colour.
QString withStyleColours(QString html, const QPalette& palette);

// The ground of a cell marked as good (a linked file, the best choice), under text in the palette's
// Text and Link colours: the palette's Base tinted towards the good-news green.
QColor goodGroundColour(const QPalette& palette);

// A style sheet that gives a label, button or edit warning text; `more` adds other properties
// ("font-weight: bold;"). A style sheet, not a palette: the application's style sheet colours some
// widgets' text and would hide a palette colour.
QString warningStyleSheet(const QPalette& palette, const QString& more = {});

// Sets style, palette and style sheet on the whole application; call before creating windows.
void applySmokeyQuartzKamri(QApplication& app);
