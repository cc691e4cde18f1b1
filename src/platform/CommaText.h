#pragma once

#include <QString>
#include <QStringList>

// Comma text as the run-time library's string lists read and write it. Items are separated by a
// comma or by an unquoted blank (any character up to the space); a run of blanks beside a comma
// counts once; an item in double quotes may hold commas, blanks and doubled quotes. Price lists,
// option lists and holiday texts stored on the server use this form, so the rules are kept
// exactly, odd corners included: "a,,b" has an empty middle item and "a," an empty last one.
QStringList splitCommaText(const QString& text);

// The inverse: items holding a blank, a comma, a double quote or a control character are quoted
// (inner quotes doubled); a list of one empty item is written as two quotes.
QString joinCommaText(const QStringList& items);
