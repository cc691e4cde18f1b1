#pragma once

// ODB++ symbols: a symbol-table line ("$n name [M|I]") to a shape of the board model, and user
// symbols (a job's symbols folder, one features file each) to named shapes.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class TQelListShape;
class TQelShape;

// The shape of a symbol-table line, tagged with its number: a copy of the user symbol of that name
// when there is one, else the standard symbol its name describes. mechanical gives drill tools for
// round symbols. Unsupported and unknown names raise EODBException naming the line.
std::unique_ptr<TQelShape> odbParseSymbol(const QString& line,
                                          bool metric,
                                          bool mechanical,
                                          const TQelListShape* userSymbols);

// Reads one user symbol's features text into userSymbols (nothing when it holds no element).
// Warning lines are appended to warnings.
void odbReadUserSymbol(const QString& name, const QByteArray& text, TQelListShape& userSymbols, QStringList& warnings);

// The symbol name of a member path ".../symbols/<name>/features[.Z]", found ignoring case; empty
// when the path is no user symbol file.
QString odbUserSymbolName(const QString& memberPath);
