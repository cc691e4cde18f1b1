#pragma once
#include "low/LowKit.h"
