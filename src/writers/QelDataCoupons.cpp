// The test coupon of a layer, with its DataMatrix code. These members of the layer are defined
// here, in the writers' library, because the code is built by the bar-code writer.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeature.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "writers/QelBarCode.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

const QString kCoupon = QStringLiteral("Coupon");
// Placeholder text. PlaceCoupon draws it, and ReplaceCouponDataMatrix finds the backing pad again
// by the width it gives, so both must use the same text, pixel and margin.
const QString kCouponCode = QStringLiteral("123456");
constexpr int32_t kCouponPixel = 300000;
constexpr int32_t kCouponCodeMargin = 800000;
// Between a module of the placeholder code (300000 nm square) and the backing pad, which is at
// least 800000 nm wider than the whole code.
constexpr int64_t kCouponModuleAreaLimit = int64_t{600000} * 600000;

// The coupon's directions for one of the four orientations.
struct CouponFrame {
  int32_t sx = 1;
  int32_t sy = 1;
  bool turned = false;  // 90 or 270: rows run along Y

  // Rotation 180 reverses along to -X and 270 reverses it to -Y; across keeps its positive
  // direction in all four cases. A value other than 90, 180 or 270 acts as 0.
  explicit CouponFrame(uint16_t rotation) : turned(rotation == 90 || rotation == 270) {
    if (rotation == 180) sx = -1;
    if (rotation == 270) sy = -1;
  }
  TQelPoint across(TQelPoint p, int32_t d) const {
    return turned ? TQelPoint(checkedAdd(p.X, checkedMul(sx, d)), p.Y)
                  : TQelPoint(p.X, checkedAdd(p.Y, checkedMul(sy, d)));
  }
  TQelPoint along(TQelPoint p, int32_t d) const {
    return turned ? TQelPoint(p.X, checkedAdd(p.Y, checkedMul(sy, d)))
                  : TQelPoint(checkedAdd(p.X, checkedMul(sx, d)), p.Y);
  }
};

enum class CouponKind { None, Copper, Drill, Mask, Legend };

void addNamedPad(TQelSetItem& set, TQelPoint at, TQelShape* shape) {
  auto pad = std::make_unique<TQelFePadItem>(at, shape);
  pad->SetName(kCoupon);
  set.AddFeature(std::move(pad));
}

// The table's shape equal to a coupon frame shape, without adding one.
TQelShape* findFrameShape(const TQelListShape& shapes, TQelShape& probe) {
  probe.CalculateBoundingBox();
  probe.SetName(QStringLiteral("FRAMEOBJECT"));
  for (qsizetype i = 0; i < shapes.Count(); ++i)
    if (probe.SameProperties(*shapes.GetItem(i))) return shapes.GetItem(i);
  return nullptr;
}
}  // namespace

void TQelLayerItem::PlaceCoupon(TQelPoint ALocation,
                                uint16_t ARotation,
                                const TQelShDrillTool* ATool,
                                int AHoleIndex,
                                int32_t ACuThickness) {
  // Runs on every way out, early returns and exceptions included.
  const auto recalc = qScopeGuard([this] { CalculateBoundingBox(true); });
  CouponKind kind = CouponKind::None;
  const TLayerStyle style = FLayerID.LayerStyle();
  if (FLayerID.IsCopperPos())
    kind = CouponKind::Copper;
  else if (FLayerID.IsDrill())
    kind = ATool ? CouponKind::Drill : CouponKind::None;
  else if (style == lySolder || style == lyCoatingNonCond)
    kind = CouponKind::Mask;
  else if (style == lyNotation)
    kind = CouponKind::Legend;
  // Left before the set is requested, so a layer without coupon content, such as a drill layer
  // given no tool, gains no empty set.
  if (kind == CouponKind::None) return;

  const CouponFrame dir(ARotation);
  TQelSetItem* set = GetOrCreateSet(kCoupon);

  if (kind != CouponKind::Drill) {
    // The legend's code has its own place farther across, while the mask's pad is centred where
    // the copper code is. At location (0, 0) and rotation 0, copper and mask use (2450000,
    // 2499500) and the legend (2450000, 21330000).
    const int32_t d = kind == CouponKind::Legend ? 21330000 : 2499500;
    const TQelPoint p = dir.across(dir.along(ALocation, 2450000), d);
    if (kind == CouponKind::Copper || kind == CouponKind::Legend) {
      TQelBarCode::DataMatrix(p, *this, kCouponCode, kCoupon, kCouponPixel, false);
    } else {
      const int32_t w =
          checkedAdd(TQelBarCode::DatamatrixExtent(kCouponCode, kCouponPixel).X, kCouponCodeMargin);
      addNamedPad(*set, p, GetFrameShape(CTQelShBasic, w, ShSquare, 0, false));
    }
    if (kind == CouponKind::Legend) return;
  }

  // The row of rings and holes.
  ALocation = dir.across(ALocation, 2387500);
  // q takes a step before each of the five positions, so across they lie from 5562500 to 18262500
  // beyond the location passed in, 3175000 apart.
  TQelPoint q = dir.along(ALocation, 1000000);
  for (int i = 0; i < 5; ++i) {
    q = dir.across(q, 3175000);
    switch (kind) {
      case CouponKind::Copper:
        addNamedPad(*set, q, GetFrameShape(CTQelShBasic, 1350000, ShRound, 0, false));
        break;
      case CouponKind::Mask:
        addNamedPad(*set, q, GetFrameShape(CTQelShBasic, 1550000, ShRound, 0, false));
        break;
      case CouponKind::Drill:
        // One call places at most one hole; an index outside 0 to 4 places none.
        if (i == AHoleIndex) {
          TQelShape* tool = GetFrameShape(CTQelShDrillTool, ATool->Width(), ShRound, 0, false);
          auto hole = std::make_unique<TQelFeHoleItem>(q, tool, true);
          hole->SetName(kCoupon);
          set->AddFeature(std::move(hole));
        }
        break;
      case CouponKind::None:
      case CouponKind::Legend:
        break;
    }
  }
  if (kind != CouponKind::Copper) return;

  // Line-width test bars in steps of 25 um, the first chosen from the copper thickness.
  int32_t w = checkedNarrow<int32_t>(Round(double(ACuThickness) / 35000 * 100000));
  w = std::clamp<int32_t>(w, 100000, 200000);
  if (w % 25000 > 12500) w += 25000;
  w = 100000 + ((w - 100000) / 25000) * 25000;
  TQelPoint b = dir.turned ? TQelPoint(w, 1500000) : TQelPoint(1500000, w);
  // A group is five bar widths across, so half of that is taken off to centre it 4762500 from
  // ALocation, midway between the first two rings at 3175000 and 6350000.
  if (dir.turned) {
    ALocation.X = checkedAdd(ALocation.X, checkedMul(dir.sx, 4762500 - checkedMul(5, b.X) / 2));
    ALocation.Y = checkedAdd(ALocation.Y, checkedMul(dir.sy, 300000));
  } else {
    ALocation.X = checkedAdd(ALocation.X, checkedMul(dir.sx, 300000));
    ALocation.Y = checkedAdd(ALocation.Y, checkedMul(dir.sy, 4762500 - checkedMul(5, b.Y) / 2));
  }
  for (int group = 0; group < 4; ++group) {
    TQelShape* bar = GetFrameShape(CTQelShRect, b.X, ShRect, b.Y, false);
    const int32_t pitch = checkedMul(2, dir.turned ? b.X : b.Y);
    const auto row = [&](TQelPoint start, int count) {
      for (int k = 0; k < count; ++k) {
        addNamedPad(*set, start, bar);
        if (dir.turned)
          start.X = checkedAdd(start.X, checkedMul(dir.sx, pitch));
        else
          start.Y = checkedAdd(start.Y, checkedMul(dir.sy, pitch));
      }
    };
    // Three bars, then two more shifted by one bar length and one bar width: the second row starts
    // where the first ends, and its bars line up with the gaps. With bars 100000 wide, the first
    // row begins at 0, 200000 and 400000 across, the second at 100000 and 300000.
    row(TQelPoint(checkedAdd(ALocation.X, dir.sx * (b.X / 2)),
                  checkedAdd(ALocation.Y, dir.sy * (b.Y / 2))),
        3);
    row(TQelPoint(checkedAdd(ALocation.X, dir.sx * (checkedMul(3, b.X) / 2)),
                  checkedAdd(ALocation.Y, dir.sy * (checkedMul(3, b.Y) / 2))),
        2);
    // The next group's bars are 25000 wider, which moves its centre by a further 62500. With this
    // step that makes 3175000, the ring pitch, so the groups stay midway between rings.
    ALocation = dir.across(ALocation, 3112500);
    if (dir.turned)
      b.X = checkedAdd(b.X, 25000);
    else
      b.Y = checkedAdd(b.Y, 25000);
  }
}

// Takes the placeholder's modules out of the coupon set, keeps the box they filled and draws the
// new code at its centre. The new pads go to the set "DataMatrix", which the loop passes over by
// name, so they are not taken for placeholder modules.
void TQelLayerItem::ReplaceCouponDataMatrix(const QString& AText) {
  if (AText.isEmpty()) return;
  const QString t = AText.left(8);
  const int32_t oldWidth =
      checkedAdd(TQelBarCode::DatamatrixExtent(kCouponCode, kCouponPixel).X, kCouponCodeMargin);
  const int32_t newWidth =
      checkedAdd(TQelBarCode::DatamatrixExtent(t, kCouponPixel).X, kCouponCodeMargin);
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    TQelSetItem* set = FSets.GetItem(s);
    if (set->Name() != kCoupon) continue;
    // Only a mask coupon has a backing pad; others must not gain an unused aperture here.
    TQelShBasic probe(oldWidth, ShSquare, 0.0f);
    if (auto* backing = dynamic_cast<TQelShBasic*>(findFrameShape(FShapes, probe))) {
      backing->SetWidth(newWidth);
      backing->CalculateBoundingBox();
    }
    TQelBox modules = TQelBox::Cleared();
    TQelListFeature& features = set->FFeatures;
    // Backwards, because a deletion shifts the features after it.
    for (qsizetype i = features.Count() - 1; i >= 0; --i) {
      TQelFeature* f = features.GetItem(i);
      const auto* basic = dynamic_cast<const TQelShBasic*>(f->Shape());
      // The style test spares the round rings and holes and the rectangular bars.
      if (!basic || basic->Style() != ShSquare) continue;
      f->CalculateBoundingBox();
      if (f->BoundBox.GetArea() >= kCouponModuleAreaLimit) continue;
      modules.Union(f->BoundBox);
      features.Delete(i);
    }
    // Without any module found the box is still cleared, and no code is drawn.
    if (!modules.ZeroExtent())
      TQelBarCode::DataMatrix(modules.GetCenter(), *this, t, QStringLiteral("DataMatrix"),
                              kCouponPixel, false);
  }
}
