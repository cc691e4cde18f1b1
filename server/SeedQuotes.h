#pragma once

#include <QString>

class QSqlDatabase;

namespace server {

struct ServerOptions;

// What the quotation screens need beyond the first seed: a quick-turn list that refuses boards of
// more than two layers, stencil lists that tie on single stencils, a stencil product of the maker, and users
// who quote in pounds and in zloty. Seeded once, also into older databases.
void SeedQuotationData(QSqlDatabase& db, const ServerOptions& options);

// The text of one of those price lists (27, 31 or 33); empty for any other number.
QString seededQuotePriceList(int listNo);

}  // namespace server
