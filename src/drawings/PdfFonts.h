#pragma once

#include <QFont>
#include <QString>

// The faces our PDF documents use, loaded from their files so that every machine draws and
// measures alike, whatever the user's font substitution says: Times becomes Liberation Serif,
// Helvetica, Arial (and the misspelt "Helvitica" some callers use) Liberation Sans, Courier and
// Courier New Liberation Mono; any other installed family itself (a language set's font for its
// script), and a name not installed Liberation Sans. DejaVu Sans stands behind each of
// them for the glyphs they lack (such as "○"). Hinting is off so widths are design widths.
// Needs a QGuiApplication. The size is in points of a 72 dpi device.
QFont PdfFont(const QString& name, double points, bool bold = false, bool italic = false);
// The family a name maps to ("Liberation Serif", ...).
QString PdfFontFamily(const QString& name);
