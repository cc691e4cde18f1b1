#pragma once

// What the frame manager decides without a window: the layers an object of a style may stand on,
// the fields it shows, when it may be saved, the rotation list's entry and the numbers of the
// edits (millimetres in the user's format, nanometres in the model).

#include "panel/QelFrameSet.h"

#include <QList>
#include <QString>

#include <cstdint>

// The layer IDs (and layer groups) offered for a style, in list order.
QList<int32_t> FrameLayerChoices(TQelFOStyle style);

struct FrameObjectFields {
  bool firstSize = false;
  bool secondSize = false;
  bool mirror = false;
  bool rotationEdit = false;
  bool rotationList = false;
  bool clearance = false;
  bool invert = false;  // captioned "First in tool list"
  bool contentText = false;
  bool shapeList = false;
};
// shapeIndex: the target's shape (FOShapeIndex of its content); it decides the second size.
FrameObjectFields FrameFieldsShown(TQelFOStyle style, int shapeIndex);

// A user shape needs a whole macro: at least three characters, between "%" signs.
bool FrameObjectValid(const TQelFrameObject& obj);

// The rotation list's text for a rotation: "90" for 46-135 degrees, "180" for 136-225, "270"
// for 226-315, else "0" (the rotation rounded first).
QString RotationListText(float rot);

// A length for an edit: millimetres, "0.0##", the user's decimal separator.
QString FrameMmText(int32_t nm);
// A length typed in millimetres with "." or ",": whole nanometres; 0 when unreadable or beyond
// the model's range.
int32_t FrameMmValue(const QString& text);
// A rotation typed in degrees; 0 when unreadable.
float FrameDegValue(const QString& text);
