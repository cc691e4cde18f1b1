#pragma once

// The pricing unit as one include: records and amounts, parameters, curves, elements, price
// lists, the quote grid, offices and holidays.
#include "pricing/trnPriceCalendar.h"
#include "pricing/trnPriceElements.h"
#include "pricing/trnPriceList.h"
#include "pricing/trnPriceParam.h"
#include "pricing/trnPriceRecords.h"
#include "pricing/trnPriceSegments.h"
