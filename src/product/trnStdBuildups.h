#pragma once

#include "platform/Dataset.h"

#include <QString>

#include <cstdint>

class QIODevice;

// The catalogue of standard build-ups. An id is copper layers x 1000 + variant: 1 to 99 FR-4
// builds (1 the standard 1.6 mm build, 21 the custom build-up of that layer count), 101 to 199
// the same build in High-Tg material, 201 to 299 in Mid-Tg material, and a few special families.

// The build text of the id; empty for an id the catalogue does not hold or that has only a
// description.
QString StdBuildupCBD(int32_t id);
// "4001: Standard 1.6mm 1oz"; for an id outside the catalogue ending in 21 "<id>: Custom
// buildup"; empty otherwise.
QString StdBuildupDescr(int32_t id);
// The standard id for a nominal thickness (µm), a copper layer count and a Tg (°C). The result
// may name an id the catalogue has no row for.
int32_t StdBuildupID(int32_t thickness, int32_t layers, int32_t Tg);
// A short name of an id, such as "4101: 1.6mm 1oz High-Tg".
QString BuildupName(int32_t id, int32_t thickness);
// The nominal thickness in µm of a thickness given in mm.
int32_t NominalThickness(double mm);

// The production mix record of a mix number from the application server ("NVPs", "Frame", ...);
// a table without rows when the mix does not exist. Raises the backend's error when the call fails.
MemTable GetMixData(int32_t mixNo);

// The built-in catalogue holds the rows published with the program and the regular builds of the
// stack-up selector's rows; data may replace or add rows. Each line of the text is "id<TAB>build text<TAB>description" (the
// description without the "id: " prefix); a row replaces a built-in one of the same id. Lines
// that do not read are skipped; returns the number of rows taken.
int32_t LoadStdBuildups(QIODevice& source);
// Forgets every loaded row (tests).
void ResetStdBuildups();
