#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The supplier's answer grid of a request for quotation, without widgets: lead-time headers
// ("10 days", or "MLT+5 days": five working days after the product's minimum lead time), the
// price-per-area hint and the selected lead time.

// True when a header of the row holds "MLT+" (any case).
bool HasMinLeadTimeHeaders(const QStringList& headers);
// The headers with every "MLT+n days" made m + n days; others stay as they are.
QStringList ApplyMinLeadTime(const QStringList& headers, int32_t minLeadTime);
// The lead time of a header: the text before its first blank as an integer; 1 when none.
int32_t LeadTimeOfHeader(const QString& header);
// "200.00/dm²": the price per dm² of board for a cell; "" for an empty or non-positive cell, or
// when the product's area or the quantity is 0.
QString PricePerAreaHint(const QString& cell, double areaDm2, const QString& qty);
