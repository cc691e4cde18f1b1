#pragma once

// SVG pictures of a board step: the whole step from the top or from the bottom in the colours of
// a finished board, or one layer alone in a colour of the caller's choice. Every operation appends
// lines of UTF-8 text to AOut, each ended by a line break; lengths are millimetres.
//
// The frame turns the board's Y axis upwards (and, seen from the bottom, mirrors X) with two
// nested groups inside the root element, never with a transform on the root <svg> itself: that
// attribute is not part of SVG 1.1, and renderers that do apply it scale about the origin, which
// moves the whole picture off its view box.

#include <QByteArray>
#include <QString>

#include <cstdint>

class TQelLayerItem;
class TQelListLayer;
class TQelStepItem;

// The top view when the step has copper top (1280) or top solder mask (768), else the bottom one.
void WriteStepToSvg(TQelStepItem& AStep, QByteArray& AOut);
void WriteStepToSvgTop(TQelStepItem& AStep, QByteArray& AOut);
void WriteStepToSvgBottom(TQelStepItem& AStep, QByteArray& AOut);
// Whether WriteStepToSvg draws any feature: it draws only the layers of a finished board's side
// (contour, mask, copper, legend, through drill), so a step of test pads or placements alone
// gives a picture with nothing in it.
bool StepSvgDrawsFeatures(const TQelStepItem& AStep);
// The layer ALayerID alone, at the caller's opacity (percent) and colour.
void WriteStepToSvgLayer(TQelStepItem& AStep,
                         QByteArray& AOut,
                         int32_t ALayerID,
                         int opacity,
                         const QString& color);

// The groups of the list's last layer with that ID; nothing when there is none.
void WriteLayerListToSvgLayer(const TQelListLayer& ALayers,
                              int32_t ALayerID,
                              QByteArray& AOut,
                              int opacity,
                              const QString& color);
// One group per set. An empty colour takes the layer's default colour. Clear sets are drawn at
// 0 % opacity, every other set at the given one.
void WriteLayerToSvg(const TQelLayerItem& ALayer,
                     QByteArray& AOut,
                     int opacity,
                     const QString& color);

// A Windows colour value 0x00BBGGRR as "#RRGGBB".
QString svgColorText(int32_t AColor);
