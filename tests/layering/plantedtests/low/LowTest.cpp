#include "HighKit.h"
#include "LowKit.h"
#include "Shared.h"
#include "high/HighKit.h"
