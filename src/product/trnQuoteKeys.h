#pragma once

#include <QString>

#include <cstdint>

// Colour and finish names of the quote keys turned back into the ids of the code tables: each
// name is tested for words it contains, in a fixed order, without regard to case.
int32_t ColorNameToID(const QString& name, bool legend);
int32_t FinishNameToID(const QString& name);
