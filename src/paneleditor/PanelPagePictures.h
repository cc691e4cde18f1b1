#pragma once

#include <QImage>

// The pictures of the panel editor's page buttons, which the help panel shows beside its title:
// 1 panel, 2 tabs, 3 fiducials, 4 holes, 5 text, 6 bad marks, 7 masks, 8 coupons, 9 remarks.
// Each is 16 by 16 pixels; any other index gives a null picture.
QImage PanelPagePicture(int index);
