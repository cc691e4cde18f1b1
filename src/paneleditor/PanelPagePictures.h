#pragma once

#include <QImage>

// The pictures of the panel editor's page buttons, which the help panel shows beside its title:
// 1 panel, 2 tabs, 3 fiducials, 4 holes, 5 text, 6 bad marks, 7 masks, 8 coupons, 9 remarks.
// Each is 16 by 16 pixels; any other index gives a null picture.
QImage PanelPagePicture(int index);

// The pictures of panel scripts and their frame objects, 16 by 16 pixels, by the index a script
// line or a script's menu item carries: 0 best fit, 1 fixed size, 2 frame objects only (a
// script's mode less one), 3 to 9 the frame-object styles fiducial, tooling hole, break-off
// holes, bad mark, annotation field, text and bar code (style + 2), 10 a script never saved.
// Any other index gives a null picture.
QImage PanelScriptPicture(int index);

// The pad shapes offered as pictures for fiducials and bad marks: 0 round, 1 square,
// 2 rectangle; any other index gives a null picture.
QImage PadShapePicture(int shape);
