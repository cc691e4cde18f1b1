#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class TQelBoard;

namespace server {

// The board the program makes of an archive of CAM files (Gerber and drill members, typed and
// linked by the file mapper as a customer's archive is), its step named by the product number
// and its bound box calculated. nullptr when its members cannot be read or give no layer, and
// then AReason says why. A product file's signature is restored on the copy read, so its CAM
// members are opened, not its board stream. AWarnings receives what the opener says the user
// must hear (damaged members, members that could not have their layer); empty when nothing.
std::unique_ptr<TQelBoard> BoardOfCamArchive(const QByteArray& AArchive,
                                             const QString& AFileName,
                                             const QString& ANumber,
                                             QString& AReason,
                                             QString& AWarnings);

// A package as it is to be stored, and what reading its CAM members found damaged: a board
// built of a damaged file looks whole, so the warnings go back to whoever published it.
struct [[nodiscard]] PackageAndWarnings {
  QByteArray package;
  QString warnings;  // empty when every member read whole, or no board was built
};

// The package a board product is published with, as the server stores it: one that holds CAM
// members and no board stream gets "board.qel" made of those members and is marked as a
// product file, as the seeded products are, so that every module opens it as it opens them.
// Here the server stands in for the business's own CAM step after the CAM import, which
// publishes the customer's layers only. Any other package, and one whose members give no
// board, comes back unchanged.
PackageAndWarnings WithBoardOfMembers(const QByteArray& APackage, const QString& ANumber);

}  // namespace server
