#pragma once

// Sizes of the frames the designer builds itself: the generic frames' entered size, the campaign
// frame (data size plus 20 mm, at most 200 x 150 mm) and the registration-system frame around two
// 3 mm tooling holes of the production panel.

#include "geometry/QelBase.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A size field's text in millimetres (either decimal separator) as nanometres, rounded. Empty
// gives false without an error; a text that is no number, or a size outside 1..2,000 mm, gives
// false with Error set ("Value for x not a valid number.").
bool SizeFieldToNm(const QString& Text, char Axis, int32_t& Nm, QString& Error);
// A size for a size field: millimetres with two decimals in the user's number format ("12,50").
QString SizeFieldText(int64_t Nm);
// A stored frame's size for a size field: millimetres to the hundredth the frame records hold,
// with no more decimals than they need, in the user's number format ("400", "584,2").
QString FrameSizeText(double Mm);

// The campaign frame's size. Width and height come from the fields (empty or 0: from DataSize
// plus 20 mm, or 200 x 150 mm without data); a size beyond 200 x 150 mm (either way round) asks
// AcceptClamp and is clamped on yes. Fields get the size with two decimals. False on no, or on a
// field that is no number (Error set).
bool SizeCampaignFrame(QString& XText,
                       QString& YText,
                       TQelPoint DataSize,
                       const std::function<bool()>& AcceptClamp,
                       TQelPoint& Size,
                       QString& Error);

// The registration-system frame.
struct RegistrationFrame {
  int orientation = 0;  // 0: holes left of the board, 1: above, 2: right, 3: below
  TQelPoint size;       // the stencil's width and height
  TQelPoint pads[2];    // the two registration pads in the paste data
};
// Holes are the panel's tooling holes (centre, diameter); exactly two of 3.0 mm are needed.
// BoardBox is the contour's box (or the data box) in loaded coordinates.
bool SizeRegistrationFrame(const std::vector<std::pair<TQelPoint, int32_t>>& Holes,
                           const TQelBox& BoardBox,
                           RegistrationFrame& Frame);
