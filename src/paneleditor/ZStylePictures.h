#pragma once

#include <QImage>

// The coupon page's pictures of the seven impedance structures, drawn as a cross-section: copper
// (reference planes across the whole width, traces short) in the dielectric between them. Style 0
// single-ended microstrip above its plane, 1 below it, 2 single-ended stripline, 3 and 4 the
// differential microstrips, 5 the edge-coupled and 6 the broadside-coupled differential
// stripline. Any other style gives an empty picture.
QImage ZStylePicture(int style);

// The picture's copper colour, for whoever reads a picture back.
inline constexpr QRgb ZStylePictureCopper = 0xffc87533;
