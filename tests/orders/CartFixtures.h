#pragma once

#include "pricing/trnPriceRecords.h"

// A valid quote of the Oslo site as the quotation sheet hands it to the cart: a retail base and a
// one-time cost, nothing else.
inline TtrnPriceQuote cartQuote(int32_t days, int32_t qty, double rbase, double rstart) {
  TtrnPriceQuote q;
  q.Clear();
  q.Valid = true;
  q.Days = days;
  q.Qty = qty;
  q.ListNo = 1;
  q.SiteID = 1;
  q.RBase = Amount::fromValue(rbase);
  q.RStart = Amount::fromValue(rstart);
  return q;
}
