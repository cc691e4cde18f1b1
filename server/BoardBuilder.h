#pragma once

#include "CamArchiveBoard.h"

#include <QByteArray>
#include <QString>

namespace server {

// Bounds of building a published board: a hostile archive of a few MB can unpack to CAM text
// that grows a board of many GB, so the board is built in a process of its own whose memory and
// time are limited, and the server only reads its answer.
struct BoardBuildLimits {
  QString program;  // qelserver, run with --build-board; empty: built here without the bounds
  qint64 memoryBytes = 1024ll * 1024 * 1024;
  int timeoutMs = 120000;
};

// The package a board product is stored with (WithBoardOfMembers), built within the limits, with
// the warnings of reading its members. Raises HttpError 422 when the board needs more memory or
// time than they allow. Meant for a worker thread: it touches nothing of the server's.
PackageAndWarnings PackageWithBoard(const QByteArray& package,
                                    const QString& number,
                                    const BoardBuildLimits& limits);

// The builder's side (`qelserver --build-board NUMBER`): the package from standard input; to
// standard output the length of the warnings' UTF-8 in decimal and a line feed, the warnings,
// then the package with its board. Returns the process's exit code.
int BuildBoardProcess(const QString& number);

}  // namespace server
