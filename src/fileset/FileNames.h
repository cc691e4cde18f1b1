#pragma once

#include <QString>

// The parts of a file name as the import set sees them: both '/' and '\' separate folders, since
// names come from archives made on any system.
namespace filenames {

// The name after the last folder separator.
QString NamePart(const QString& AName);
// The folders with the trailing separator; empty for a bare name.
QString PathPart(const QString& AName);
// The extension with its dot, as written; empty when the name part has no dot.
QString ExtPart(const QString& AName);
// The name without its extension (folders kept).
QString WithoutExt(const QString& AName);

}  // namespace filenames
