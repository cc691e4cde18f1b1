// Opening ratios and the designer's ratio panel.
#include "stencil/uStencilRatios.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "platform/UserFormat.h"
#include "stencil/uStencilDesigner.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Solves both ratio rules for the thickness and takes the stricter. A 300 x 1000 µm rectangle
// gives 300 / 1.5 = 200 and 300000 / (2600 * 0.66) = about 174.8, so here the area rule sets the
// limit. A perimeter of 0 returns 0 instead of dividing by it.
double OpeningSize::maxThickness() const {
  const int p = perimeter();
  if (p <= 0) return 0.0;
  return std::min(minSide() / 1.5, area / (p * 0.66));
}

std::optional<OpeningSize> OpeningSizeOf(const TQelShape& Shape) {
  int64_t w = 0, h = 0;
  switch (Shape.ShapeStyle()) {
    case ShsOval:
    case ShsOval90:
    case ShsRect:
    case ShsRoundedRect:
      if (const auto* r = dynamic_cast<const TQelShRect*>(&Shape)) {
        w = r->Width();
        h = r->Height();
        break;
      }
      return std::nullopt;
    case ShsRound:
    case ShsSquare:
      if (const auto* p = dynamic_cast<const TQelShPrimitive*>(&Shape)) {
        w = h = p->Width();
        break;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
  // Shape sizes are in nanometres and areas in square nanometres, hence the divisors 1000 and
  // 1000000. A tiny shape can round to 0 x 0, so a caller must check the perimeter before asking
  // for a ratio.
  OpeningSize s;
  s.w = int(std::lround(w / 1000.0));
  s.h = int(std::lround(h / 1000.0));
  s.area = std::round(double(Shape.Area()) / 1000000.0);
  return s;
}

RatioColour AspectColour(double Aspect) {
  return Aspect < 1.5 ? RatioColour::Red : Aspect < 1.7 ? RatioColour::Orange : RatioColour::Normal;
}

RatioColour AreaColour(double Area) {
  return Area < 0.66 ? RatioColour::Red : Area < 0.75 ? RatioColour::Orange : RatioColour::Normal;
}

// Going through text and back also removes the exponent 'g' may produce: 123.4 becomes "1.2e+02"
// and then 120.
QString RatioText(double Value) {
  // Two significant digits ("0.66", "1.2"), written in the user's number format.
  return FormatFloat(QStringLiteral("0.##########"), QString::number(Value, 'g', 2).toDouble(), userFormat());
}

void StencilDesigner::UpdateRatios() {
  ratios = StencilRatioPanel();
  if (!(fisPT || fisPB) || !StencilBoard) return;
  ratios.visible = true;
  // DBL_MAX marks a minimum that no opening has set; the checks after the loop then leave its text
  // empty.
  FAspectRatio = FAreaRatio = FMaxRecStencilThickness = DBL_MAX;
  FAspectMinTag = FAreaMinTag = FMaxRecStencilAptTag = 0;
  FAspectMinBottom = FAreaMinBottom = FMaxRecStencilAptBottom = false;
  const int t = fStencilThickness;
  // The values -1 and 0 that ThicknessChosen stores for "nothing chosen" both fail this test, and
  // the panel then offers a maximum thickness instead of ratios.
  const bool thicknessChosen = t >= 2;
  for (const int side : {0, 1}) {
    TQelLayerItem* paste =
        StencilLayer(*StencilBoard, side == 0 ? StLayerPasteTop : StLayerPasteBottom);
    if (!paste) continue;
    paste->PurgeShapes();
    for (qsizetype i = 0; i < paste->FShapes.Count(); ++i) {
      const TQelShape* sh = paste->FShapes.GetItem(i);
      const std::optional<OpeningSize> s = OpeningSizeOf(*sh);
      if (!s || s->perimeter() <= 0) continue;
      // Both sides can hold the same shape ID, so bottom tags are shifted by 1000000;
      // ShowRatioApertures subtracts it again.
      const int tag = sh->ID() + (side == 0 ? 0 : 1000000);
      const auto lower = [tag, side](double value, double& minimum, int& minTag, bool& bottom) {
        // Strictly less: on a tie the first opening stays, and the top side is scanned first.
        if (value < minimum) {
          minimum = value;
          minTag = tag;
          bottom = side == 1;
        }
      };
      if (!thicknessChosen) {
        lower(s->maxThickness(), FMaxRecStencilThickness, FMaxRecStencilAptTag, FMaxRecStencilAptBottom);
      } else {
        lower(s->aspectRatio(t), FAspectRatio, FAspectMinTag, FAspectMinBottom);
        lower(s->areaRatio(t), FAreaRatio, FAreaMinTag, FAreaMinBottom);
      }
    }
  }
  ratios.thicknessChosen = thicknessChosen;
  if (!thicknessChosen) {
    if (FMaxRecStencilThickness < DBL_MAX)
      ratios.maxThicknessText =
          QString::number(std::lround(FMaxRecStencilThickness)) + QStringLiteral(" um");
    return;
  }
  if (FAspectRatio < DBL_MAX) {
    ratios.aspectText = RatioText(FAspectRatio);
    ratios.aspectColour = AspectColour(FAspectRatio);
  }
  if (FAreaRatio < DBL_MAX) {
    // The colour is chosen from the unrounded ratio, so 0.658 reads "0.66" and is still red.
    ratios.areaText = RatioText(FAreaRatio);
    ratios.areaColour = AreaColour(FAreaRatio);
  }
}
