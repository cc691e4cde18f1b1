#pragma once

#include <QString>

class QSqlDatabase;

namespace server {

// A real board as a product of the demo company: the CAM files of a folder (Gerber and drill
// files, opened as a customer's archive is, the outline found by the file mapper) become the
// board of a product file. Seeded once, under the number "100010", when the folder is given and
// the database has no such product yet; the demo products stay as they are. A folder that cannot
// be made a product (missing, no CAM files, no outline found) raises HttpError with the reason.
void SeedCorpusBoard(QSqlDatabase& db, const QString& folder);

}  // namespace server
