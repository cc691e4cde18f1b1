#pragma once

#include <QString>

// A file name that came from someone else (an archive member, a server, a customer's layer name)
// made into a plain base name that can only land inside the folder it is written to: folders,
// drive letters, separators ('/' and '\\') and control characters are dropped, and a name that is
// only dots ("." or "..") counts as nothing. An empty result means the name is refused: callers
// skip the file and say so rather than invent a name.
QString SafeFileName(const QString& AName);
