#pragma once

#include <QString>

namespace server {

// The text of a seeded price list (1, 13 or 21); empty for any other number.
QString seededPriceList(int listNo);

// A list's text with the lead-time factor the seeded board lists share in place of "%LEADTIME%".
QString withLeadTime(QString list);

}  // namespace server
