#pragma once

#include <QString>

namespace server {

// The text of a seeded price list (1, 13 or 21); empty for any other number.
QString seededPriceList(int listNo);

}  // namespace server
