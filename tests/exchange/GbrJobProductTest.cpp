#include "exchange/GbrJob.h"
