#pragma once

#include <QImage>

class TBevelGeometry;

// The cross-section of a bevelled edge to scale, the board thickness drawn as 150 pixels:
// a 450 x 150 white picture with a green frame and the board in silver with a black outline,
// plus the angle's arc when the bevel leaves room for it.
QImage DrawBevelSection(const TBevelGeometry& g);
