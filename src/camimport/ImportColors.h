#pragma once

// Where the import keeps layer colours: [CustomColors] under the layer ID and [Import] DrillColor
// for the plated drill layers, as integers with red in the low byte, so configuration files shared
// with the other clients stay readable both ways.

#include <QStringList>

#include <cstdint>
#include <functional>

class TIniFile;
class TMainGraphic;

// The colour dialog's custom colours from the board's layer colours: "ColorA=RRGGBB" style
// entries ("Color" + letter + "=" + six hex digits of the stored integer), skipping the dialog's
// basic colours and repeats, at most 16.
QStringList CustomColorEntries(const QList<int32_t>& layerColors, const std::function<bool(int32_t)>& isBasic);

// A layer's new colour: the drill item colours every layer 512..527 and is kept as DrillColor
// (white removes the key); any other layer is kept under its ID in [CustomColors].
void ApplyLayerColor(TMainGraphic& graphic, TIniFile& ini, int32_t layerId, int32_t color, bool drillItem);

// "Restore default colors" and, with classic, "Restore classic colors".
void ResetLayerColors(TMainGraphic& graphic, TIniFile& ini, bool classic);
