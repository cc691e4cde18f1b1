#pragma once

#include <QString>
#include <QStringList>

// The lines a string list takes from a text: CR LF, LF or a lone CR ends a line, and a break at
// the very end opens no further line ("a\r\n" is one line, "a\r\n\r\n" two, "" none). Texts
// written line by line end with a break, so reading them back must not gain an empty last line.
QStringList textLines(const QString& text);
