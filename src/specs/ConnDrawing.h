#pragma once

#include "specs/ConnRules.h"

#include <QImage>

// A connector seen from above with the contacts chosen: pins as squares in a black insulator (gold,
// or silver when tin-plated), screw terminals as grey screw heads in a housing of the colour
// chosen (green when none is). Each contact takes a 24-pixel cell with a
// 16-pixel margin round the body, so a picture of n contacts a row is 24 n + 32 pixels wide. A
// variant without contacts gives a null image.
QImage DrawConnContacts(const ConnContacts& c);
