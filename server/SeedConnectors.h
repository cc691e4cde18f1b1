#pragma once

#include <QString>

class QSqlDatabase;

namespace server {

// The connector catalogue: pin headers and terminal blocks with their variant definitions, price
// rules (RMB per 1000 pieces, markup included) and JPEG pictures.
void seedConnectorCatalogue(QSqlDatabase& db);

// A connector product's text as the server stores it: the price a client sent is never taken;
// the catalogue row named by "StyleID" prices the "ProductName" by its rules, and without a
// price from them the text carries none.
QString trustedConnectorNvps(QSqlDatabase& db, const QString& nvps);

}  // namespace server
