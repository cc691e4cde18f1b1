// Placing frame objects on a panel: drills, drilled texts, texts, bar codes, layer-number ladders,
// targets and aperture-macro shapes, each with its openings in the copper fill. Lives in the
// panelframes target: the copper coverage is measured by drawing the layer, and aperture macros
// are read by the older reader family.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeText.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "panel/QelFrameSet.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "readers/QelGerberParser.h"
#include "viewer/QelDrawVisitor.h"
#include "writers/QelBarCode.h"

#include <QRegularExpression>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr double kInch = 25400000.0;  // nm

// Halving each edge before adding keeps the sum of two large coordinates in range. Each odd edge
// loses its half: 3 and 5 give 1 + 2 = 3, not 4.
TQelPoint centreOf(const TQelBox& b) {
  return {b.W / 2 + b.E / 2, b.S / 2 + b.N / 2};
}

TQelPoint minus(TQelPoint a, TQelPoint b) {
  return {checkedSub(a.X, b.X), checkedSub(a.Y, b.Y)};
}

// The shape of a target by its index in the shape list (10: the macro in the content).
std::unique_ptr<TQelShape> targetShape(const TQelFrameObject& o, int index) {
  const int32_t x = o.Size.X, y = o.Size.Y;
  const float rot = o.Rot;
  switch (index) {
    case 0:
      return std::make_unique<TQelShBasic>(x, ShRound, rot);
    case 1:
      return std::make_unique<TQelShBasic>(x, ShSquare, rot);
    case 2:
      return std::make_unique<TQelShBasic>(x, ShHexagon, rot);
    case 3:
      return std::make_unique<TQelShBasic>(x, ShOctagon, rot);
    case 4:
      return std::make_unique<TQelShRect>(x, y, ShRect, rot);
    // The longer side goes in first and a tall oval gets a quarter turn instead: 2 by 5 becomes 5
    // by 2 at rot + 90.
    case 5:
      return std::make_unique<TQelShRect>(std::max(x, y), std::min(x, y), ShOval,
                                          y > x ? rot + 90 : rot);
    case 6:
      return std::make_unique<TQelShRect>(x, y, ShTriangle, rot);
    case 7:
      return std::make_unique<TQelShDonut>(x, y, ShRound, rot);
    case 8:
      return std::make_unique<TQelShDonut>(x, y, ShSquare, rot);
    case 9: {
      // The gap is three line widths, and half the outer size is divided by one ring plus its gap
      // (4 * y). With x = 19 and y = 1 the gap is 3, the outer size 16 and the ring count 16 / 4 /
      // 2 = 2; the divisions round down.
      const int32_t gap = checkedMul(y, 3);
      const int32_t outer = checkedSub(x, gap);
      // A ring width of 0 leaves no room for rings (and must not divide by zero).
      const int32_t rings = y > 0 ? int32_t(int64_t(outer) / (4 * int64_t(y)) / 2) : 0;
      return std::make_unique<TQelShMoire>(outer, y, gap, rings, y, x, rot);
    }
    // Every index outside 0 to 9 ends here, not just 10, and the content is read as a macro. The
    // result is null when that fails, so callers must test it.
    default: {
      std::unique_ptr<TQelShape> shape = ParseMacroShape(o.Content);
      if (shape && std::fabs(rot) > 0.0001f) shape->Rotate(rot);
      return shape;
    }
  }
}

// Puts one target on one layer and opens the copper fill around its bounding box, widened by the
// object's own Backoff. A panel without that layer is skipped silently.
void placeShape(
    TQelStepContainer& step, const TQelFrameObject& o, int32_t layerID, int index, TQelPoint at) {
  TQelLayerItem* layer = step.FLayers.GetFirstItemWithLayerID(layerID);
  if (!layer) return;
  std::unique_ptr<TQelShape> shape = targetShape(o, index);
  if (!shape) return;  // a macro that does not read is not placed
  // Copies on opposite sides of the panel are reflections of one another.
  const TQelPoint c = centreOf(step.BoundBox());
  double extra = 0;
  bool mirror = false;
  // A copy exactly on the centre line keeps its orientation, since only coordinates beyond the
  // centre count.
  if ((o.YPos == fopTopBottom || o.YPos == fopCenterX2) && at.Y > c.Y) {
    extra = 180;
    mirror = true;
  }
  // Toggles the flag instead of setting it, because two reflections cancel to a half turn. Beyond
  // the centre in X only, the copy is mirrored; in Y only, it is turned 180 and mirrored; in both,
  // it is just turned 180.
  if ((o.XPos == fopLeftRight || o.XPos == fopCenterX2) && at.X > c.X) mirror = !mirror;
  if (extra != 0) shape->Rotate(extra);
  if (mirror) shape->Mirror(true);
  TQelShape* used = nullptr;
  // The lookup has to follow the turn and the mirroring, as it compares the finished shape. On a
  // match the layer's existing shape is used and the new one is dropped on return; otherwise the
  // layer's list takes ownership. Either way the pad points to a shape in that list.
  const qsizetype same = layer->IdenticalShapeIndex(*shape);
  if (same >= 0)
    used = layer->FShapes.GetItem(same);
  else
    used = layer->FShapes.Add(std::move(shape));
  auto pad = std::make_unique<TQelFePadItem>(at, used);
  // Taken before the pad is moved into the set, after which this pointer is empty.
  const TQelBox box = pad->CalculateBoundingBox();
  layer->GetOrCreateSet(QStringLiteral("FRAME"))->AddFeature(std::move(pad));
  layer->CalculateBoundingBox(true);
  step.PlaceFillOpening(box.GetCenter(), box.GetSize(), ShRect, layerID, QStringLiteral("FRAME"),
                        o.Backoff);
}

// The copper layers in ladder order: top, inner 1 to 28, bottom.
std::vector<int32_t> ladderLayers() {
  std::vector<int32_t> ids{1280};
  for (int32_t id = 1282; id <= 1309; ++id) ids.push_back(id);
  // The bottom layer's ID directly follows the top's, so counting upwards would put it second; it
  // is appended to come last.
  ids.push_back(1281);
  return ids;
}

// Builds one ladder per point, writing each number on its own layer only. Numbers count the copper
// layers the panel has: with 1280, 1282, 1283 and 1281 present they are 1, 2, 3 and 4.
void placeLayerNumbers(TQelStepContainer& step,
                       const TQelFrameObject& o,
                       const TQelPoints& points) {
  for (const TQelPoint& p : points) {
    TQelBox numbers(p, p);
    int n = 0;
    for (int32_t id : ladderLayers()) {
      // A layer the panel lacks uses up neither a number nor a rung, so the ladder has no holes.
      if (!step.FLayers.GetFirstItemWithLayerID(id)) continue;
      ++n;
      const QString text = QString::number(n);
      // The first number sits on the point itself and each further one is Size.Y higher: at Size.Y
      // = 2000000 the third is at p.Y + 4000000. The sum is made in 64 bits and narrowed with a
      // check.
      const TQelPoint at(p.X, checkedNarrow<int32_t>(int64_t(p.Y) + int64_t(n - 1) * o.Size.Y));
      const TQelBox box =
          TQelFeTextItem::PreCalculateBoundingBox({}, text, o.Size.X, o.Rot, o.Mirror);
      // Text is placed by its origin, so the centre of the box measured at zero is subtracted to
      // centre the number on its rung.
      const TQelPoint origin = minus(at, box.GetCenter());
      step.PlaceText(TQelLayerID(id), origin, text, o.Size.X, o.Rot, o.Mirror, false);
      // The opening covers the number where it was drawn: its box at the text's origin, which
      // already takes the rotation and mirroring into account.
      numbers.Union(
          TQelFeTextItem::PreCalculateBoundingBox(origin, text, o.Size.X, o.Rot, o.Mirror));
    }
    // One opening spans the whole ladder, and without any copper layer there is none.
    if (n > 0)
      step.PlaceFillOpeningsAllCpr(numbers.GetCenter(), numbers.GetSize(), ShRect,
                                   QStringLiteral("FRAME"));
  }
}

QString joinLines(const QStringList& lines) {
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace

// Measures by drawing the layer into a pixel image and counting. The step's visibility switches
// are changed meanwhile, so nothing else may draw or read them during the call.
double FrameLayerCoverage(TQelStepContainer& step, int32_t ALayerID, bool HighPrecision) {
  const TQelBox box = step.BoundBox();
  if (box.ZeroExtent()) return 0;
  // Show this layer alone, in the panel and in every board, and put the switches back after.
  std::vector<std::pair<TQelLayerItem*, bool>> saved;
  const auto showOnly = [&](TQelStepItem& s) {
    for (qsizetype i = 0; i < s.FLayers.Count(); ++i) {
      TQelLayerItem* l = s.FLayers.GetItem(i);
      saved.emplace_back(l, l->FLayerID.Visible);
      l->FLayerID.Visible = l->LayerID() == ALayerID;
    }
  };
  showOnly(step);
  for (qsizetype i = 0; i < step.FEmbeddeds.Count(); ++i) showOnly(*step.FEmbeddeds.GetItem(i));
  // As a scope guard this also runs when the drawing throws; otherwise the panel would stay with a
  // single layer showing.
  const auto restore = qScopeGuard([&] {
    for (auto& [layer, visible] : saved) layer->FLayerID.Visible = visible;
  });
  // A pixel is 0.4 mm or 1.6 mm wide, so a 400 mm panel is drawn 1000 or 250 pixels across. The
  // fine setting costs sixteen times the pixels.
  const double perPixel = HighPrecision ? 400000.0 : 1600000.0;
  const int w = std::max(1, int(std::ceil(box.GetWidth() / perPixel)));
  const int h = std::max(1, int(std::ceil(box.GetHeight() / perPixel)));
  TQelDrawVisitor visitor;
  TQelLayerColors colors;
  visitor.SetLayerColors(&colors);
  // Copper is merged onto the background, which is dark grey when the panel has mask layers and
  // black otherwise: the copper's pixels are the layer's colour over that.
  visitor.CalculateTransparentColor(step);
  // Needs the background colour computed just above, because the colour to count is the layer's
  // colour merged with it.
  visitor.SetColCvrCol(colors.GetItem(ALayerID) | visitor.TransparentColor());
  visitor.DrawStepItem(step, w, h, box, true);
  return visitor.ColCvrPercent();
}

// Rewrites the macro into the form the parser takes: "%AMBOX*21,1..." becomes "BOX=21,1..." and
// then "BOX=BOX*21,1...". Returns null for empty, nameless or unreadable text.
std::unique_ptr<TQelShape> ParseMacroShape(const QString& AText) {
  QString text = AText.trimmed();
  if (text.isEmpty()) return nullptr;
  text.remove(QStringLiteral("%AM"), Qt::CaseInsensitive);
  text.remove(QLatin1Char('%'));
  const qsizetype star = text.indexOf(QLatin1Char('*'));
  if (star >= 0) text[star] = QLatin1Char('=');
  QStringList lines =
      text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")), Qt::SkipEmptyParts);
  if (lines.isEmpty()) return nullptr;
  const QString first = lines.first();
  const qsizetype eq = first.indexOf(QLatin1Char('='));
  if (eq <= 0) return nullptr;
  const QString name = first.left(eq);
  lines[0] = name + QLatin1Char('=') + name + QLatin1Char('*') + first.mid(eq + 1);
  TQelListShape shapes;
  try {
    // The made-up aperture definition calls the macro by name, which makes the parser build its
    // shape into the list.
    TApertureParser parser(QStringLiteral("ADD999") + name, &lines, shapes, false);
  } catch (const Exception&) {
    return nullptr;
  }
  if (shapes.Count() == 0) return nullptr;
  // Extracting takes the shape out of the list, which would otherwise free it on return.
  std::unique_ptr<TQelObject> last = shapes.ExtractAt(shapes.Count() - 1);
  std::unique_ptr<TQelShape> shape(static_cast<TQelShape*>(last.release()));
  shape->Scale(100);  // the older reader family counts in 100 nm
  return shape;
}

void TQelFrameObject::Place(TQelStepContainer& step,
                            const QString& AFrameVars,
                            int32_t AQty,
                            bool HighPrecision) const {
  const TQelIntegers layers = GetLayerIDs(step);
  const TQelPoints points = GetPlacementPoints(step);
  const int shapeIndex = FOShapeIndex(Content.isEmpty() ? QStringLiteral("Round") : Content);

  QStringList vars;
  // Splitting an empty text would yield one empty line, hence the test.
  if (!AFrameVars.isEmpty())
    vars << AFrameVars.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  const TQelBox box = step.BoundBox();
  if (box.ValidSize() && !box.ZeroExtent()) {
    // Inches are written as the user writes decimals, like the frame's area text.
    const UserFormatSettings& fmt = userFormat();
    // A panel 254000000 nm wide gives 254 for millimetres and 10.0 for inches, with the user's
    // decimal sign.
    vars << QStringLiteral("%MMWIDTH%=") + FormatFloat(QStringLiteral("0"), box.GetWidth() / 1e6)
         << QStringLiteral("%INWIDTH%=") +
                FormatFloat(QStringLiteral("0.0"), box.GetWidth() / kInch, fmt)
         << QStringLiteral("%MMHEIGHT%=") + FormatFloat(QStringLiteral("0"), box.GetHeight() / 1e6)
         << QStringLiteral("%INHEIGHT%=") +
                FormatFloat(QStringLiteral("0.0"), box.GetHeight() / kInch, fmt);
  }
  if (AQty > 0) vars << QStringLiteral("%QTY%=") + QString::number(AQty);

  if (FStyle == fosLayerNo) {
    placeLayerNumbers(step, *this, points);
    return;
  }
  // Coverage means drawing the whole layer, so it is measured only for content that asks for it,
  // and once per layer rather than per point.
  const bool wantsCoverage = Content.contains(QStringLiteral("%COPPERPCT%"), Qt::CaseInsensitive);
  for (int32_t id : layers) {
    QStringList layerVars = vars;
    if (id > 0)
      layerVars << QStringLiteral("%LAYERCODE%=") + TQelLayerID(id).FileSuffix(false).left(3);
    if (wantsCoverage && TQelLayerID(id).IsCopper())
      layerVars << QStringLiteral("%COPPERPCT%=") +
                       FormatFloat(QStringLiteral("0"),
                                   FrameLayerCoverage(step, id, HighPrecision));
    const QString text = ExpandFrameText(*this, joinLines(layerVars));
    for (TQelPoint p : points) {
      switch (FStyle) {
        case fosHole:
          step.PlaceFrameDrill(p, Size.X, id, Invert);
          break;
        case fosDrillText:
          step.PlaceDrillText(p, text, Size.X, Rot, Mirror, id);
          break;
        case fosText: {
          const TQelBox t = TQelFeTextItem::PreCalculateBoundingBox({}, text, Size.X, Rot, Mirror);
          step.PlaceText(TQelLayerID(id), minus(p, t.GetCenter()), text, Size.X, Rot, Mirror,
                         false);
          break;
        }
        case fosBarCode: {
          // Rotations from 45 to 135 and from 225 to 315 degrees count as upright: 44 lies flat,
          // 45 stands. The extent is measured lying, so its sides are swapped before centring.
          const int64_t a = Round(Rot);
          const bool vertical = (a >= 45 && a <= 135) || (a >= 225 && a <= 315);
          TQelPoint e = TQelBarCode::BarCode128Extent(text, 200000);
          if (vertical) std::swap(e.X, e.Y);
          step.PlaceBarCode(TQelLayerID(id), minus(p, {e.X / 2, e.Y / 2}), text, vertical, true);
          break;
        }
        case fosTarget:
          placeShape(step, *this, id, shapeIndex, p);
          break;
        case fosUser:
          placeShape(step, *this, id, 10, p);
          break;
        // Handled before the loop, which this style never reaches.
        case fosLayerNo:
          break;
      }
    }
  }
}

void TQelFrame::PlaceFrameObjects(TQelStepContainer& Step,
                                  const QString& AFrameVars,
                                  int32_t AQty,
                                  bool HighPrecision,
                                  int32_t AClientX,
                                  int32_t AClientY) const {
  // Emptying these layers first lets the frame be placed again without piling up on the previous
  // one; layers below 512 keep their content.
  for (qsizetype i = 0; i < Step.FLayers.Count(); ++i) {
    TQelLayerItem* layer = Step.FLayers.GetItem(i);
    if (layer->LayerID() >= 512 && !Step.LayerIsEmpty(layer->LayerID())) layer->Clear();
  }
  if (OuterFill) {
    TQelPoint p = Step.BoundBox().GetCenter();
    // Moves from the panel's centre to that of the area inside the frame. With borders of 10 on W
    // and 6 on E, a panel from 0 to 100 has its inner area from 10 to 94, centred at 50 + 2 = 52.
    p.X = checkedAdd(p.X, (PanelFrame.W - PanelFrame.E) / 2);
    p.Y = checkedAdd(p.Y, (PanelFrame.S - PanelFrame.N) / 2);
    // A client size of 0 means the frame's own dimension is used.
    const int32_t cx = AClientX == 0 ? GetClientDim(0) : AClientX;
    const int32_t cy = AClientY == 0 ? GetClientDim(1) : AClientY;
    const TQelPoint opening(checkedAdd(cx, checkedMul(BackoffI, 2)),
                            checkedAdd(cy, checkedMul(BackoffI, 2)));
    // With BackoffI at 0 the opening equals the client area, and neither fill nor opening is
    // placed.
    if (opening != TQelPoint(cx, cy)) {
      Step.AddCopperFill(true, false, true, BackoffO);
      Step.PlaceFillOpeningsAllCpr(p, opening, ShRect, QStringLiteral("FRAME"));
    }
  }
  // Objects go on after the fill and in list order, so a coverage text counts only what was placed
  // before it.
  for (const TQelFrameObject& o : FItems) o.Place(Step, AFrameVars, AQty, HighPrecision);
}
