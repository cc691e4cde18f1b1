#pragma once

#include <QString>
#include <QStringList>

// Name=Value string lists as the run-time library's string lists treat them: the name is the text
// before the first '=', names compare without regard to case, the first match wins.
namespace NameValue {
qsizetype IndexOfName(const QStringList& list, const QString& name);
QString Value(const QStringList& list, const QString& name);  // "" when absent
// Replaces the value of the first line with that name, or appends "name=value"; an empty value
// deletes the line, as the run-time library does.
void SetValue(QStringList& list, const QString& name, const QString& value);
QString NameOf(const QString& line);
QString ValueOf(const QString& line);
}  // namespace NameValue
