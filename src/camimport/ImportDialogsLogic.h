#pragma once

// What the small dialogs of the import compute: coordinates typed in mm or inch, and the address of
// the terms of sale.

#include "geometry/QelBase.h"

#include <QString>

// A coordinate field in nanometres, or false when the text is no number or out of range.
bool CoordFieldToNm(const QString& text, bool inch, int32_t& nm);
// The point a cancelled coordinate entry returns.
TQelPoint NoCoordPoint();

// The terms page of the user's office: https only, and only a host name (with an optional port)
// taken from the office record's "url"; anything else gives the default page.
QString TermsUrl(const QString& officeUrl, const QString& defaultUrl);

// Deployment settings of the import, in the [Import] section of the configuration file:
// "ViaManualPage" (the online page about via protection) and "DefaultTermsPage" (the terms of sale
// when the office record has no address).
QString ViaManualPage();
QString DefaultTermsPage();
