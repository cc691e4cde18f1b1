#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

// Aperture lists of RS-274-D data. Such data carries no aperture definitions: the CAD system that
// made it writes them into a separate report in a layout of its own. These turn a report into
// RS-274X definitions ("%ADD...*%", one per line, CR LF after each) that the main reader reads
// ahead of the data. An aperture that cannot be defined gives
// "%ADD<n>--INVALIDAPERTUREDEFINITION*%", which the import dialog looks for; nothing is raised to
// the caller.

// One report layout: the name users pick, the tag AptListToGerber takes, and the column order
// shown beside it.
struct TAptListLayout {
  QString Name;
  int32_t Tag = 0;
  QString Hint;
};

// The 29 layouts in the order they are listed (alphabetical, case ignored).
QList<TAptListLayout> AptListLayouts();
// The tag of the layout with this name; -1 when there is none.
int32_t AptListLayoutTag(const QString& name);

// The definitions for the report Text read with the layout of Tag; "" for any other tag. FileName
// picks a variant of some layouts. A line that cannot be converted is shown to the user ("Unable
// to parse as an aperture: ") and dropped.
QString AptListToGerber(int32_t Tag, const QString& Text, const QString& FileName);
// The same for the bytes of a report file: these reports are Windows-1252 text, and their DOS
// line-drawing bytes only match the layouts' markers when decoded so.
QString AptListToGerber(int32_t Tag, const QByteArray& Report, const QString& FileName);

// The built-in wheels, in inches or, with Metric, in millimetres.
QString Nor01ApertureTable(bool Metric);
QString Perfag10aApertureTable(bool Metric);
