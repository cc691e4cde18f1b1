// Copper fill of a panel's frame: a solid area on the outer copper with openings around the
// boards, frame objects and score lines, and a pattern of round dots on the inner copper.

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "geometry/QelObjectVisitor.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <QHash>

#include <algorithm>
#include <memory>

namespace {

// isFillDot tells pattern dots from other features by this width alone, so a new value would leave
// dots already placed unrecognised: a refresh would not delete them. kDotHalf must stay exactly
// half of it, 2000200 / 2 = 1000100, because the pattern's edge limits are built from it.
constexpr int32_t kDotWidth = 2000200;  // identifies the pattern's dots everywhere
constexpr int32_t kDotHalf = 1000100;
constexpr int32_t kScoreHalf = 550000;  // score-line openings reach 0.55 mm to each side

// The cast yields null for a missing shape or one of another kind, and such features are no dots.
// Neither the roundness nor the feature's type is asked, so a basic shape of exactly this width
// counts as a dot wherever it stands.
bool isFillDot(const TQelFeature& f) {
  auto* basic = dynamic_cast<const TQelShBasic*>(f.Shape());
  return basic && basic->Width() == kDotWidth;
}

// Takes the first polygon feature in set order, with no further mark to tell a fill by. That is
// why AddCopperFill puts a new fill into the first set. A polygon whose outline was emptied by
// RemoveCopperFill is still found, so callers that need a visible fill must check the outer
// segments too.
TQelFePolygonItem* fillPolygon(const TQelLayerItem& layer) {
  for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
    const TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fl.Count(); ++i)
      if (auto* p = dynamic_cast<TQelFePolygonItem*>(fl.GetItem(i))) return p;
  }
  return nullptr;
}

// The opening of one board, in the board's coordinates: its profile grown by ADistance. When the
// offset leaves no closed contour of a board that has a profile, the board's box grown by the
// same distance stands in, and AError says so (with the offset's own text). Edges the offset
// merely dropped (a closed notch) are no failure.
std::unique_ptr<TQelListPolyStep> openingContour(const TQelStepItem& step,
                                                 int32_t ADistance,
                                                 QString& AError) {
  // The work is done on a copy, since the step's own profile must stay as it is for later fills
  // with another margin.
  std::unique_ptr<TQelListPolyStep> c = step.FProfile.Clone(TQelPoint(), 0, false);
  c->MergeSplittedLines();
  c->RemoveSmallSegments(20000);
  const QString log = c->Offset(ADistance, false);
  if (c->IsValidPolygon()) c->SplitSelfIntersectingPolygon();
  AError.clear();
  // The box stands in only where there was a closed profile to begin with. A board without one
  // gets no box and no error, and callers recognise that by testing the returned contour with
  // IsValidPolygon.
  if (step.FProfile.IsValidPolygon() && !c->IsValidPolygon() && !step.BoundBox().ZeroExtent()) {
    AError = QStringLiteral("The opening of %1 could not be grown; its box stands in. %2")
                 .arg(step.Name(), log)
                 .trimmed();
    TQelBox b = step.BoundBox();
    b.Expand(ADistance);
    c->AddBoundBox(b, TQelPanelCorners());
  }
  return c;
}

// The opening placed like the instance and clipped to the fill; null when nothing closed is left.
std::unique_ptr<TQelPolygon> placedOpening(const TQelListPolyStep& contour,
                                           const TQelInstanceItem& inst,
                                           const TQelBox& fillBox) {
  if (!contour.IsValidPolygon()) return nullptr;
  TQelListPolyStep steps;
  for (qsizetype i = 0; i < contour.Count(); ++i) {
    const TQelPolyStepItem& s = *contour.GetItem(i);
    // Each step holds only its end point, so transforming the ends, and the centres of arcs, moves
    // the whole contour; the start follows below from the last end.
    const TQelPoint end = inst.LocalToGlobalPoint(s.EndLocation);
    if (s.IsArc())
      steps.AddArc(end, inst.LocalToGlobalPoint(s.Center), s.PolyStepType());
    else
      steps.AddLine(end);
  }
  // Clipping can consume the whole contour, for instance when the instance lies outside the fill,
  // hence the second validity test.
  steps.FitInBoundBox(fillBox);
  if (!steps.IsValidPolygon()) return nullptr;
  // In a closed contour the last step ends where the first begins, so its end serves as the
  // polygon's start.
  auto p = std::make_unique<TQelPolygon>(steps.Last()->EndLocation);
  for (qsizetype i = 0; i < steps.Count(); ++i)
    p->AddSegment(std::make_unique<TQelPolyStepItem>(*steps.GetItem(i)));
  return p;
}

// The gap between a board's profile and the copper. With a Margin of 300000 and no outer slot it
// is 300000 + 500000 = 800000; with an outer slot the route width takes the place of the 500000.
// AddCopperFill and RotateAndMoveInstanceCprFill must both use this, or a moved board's old
// opening would not be found by its box.
int32_t openingDistance(const TQelStepItem& step, int32_t Margin) {
  return checkedAdd(Margin, step.GetOuterSlot() ? step.RouteWidth() : 500000);
}

// Outline and BoundBox have to change together: a refresh and a moved instance recover the margin
// from BoundBox.W, not from the segments. The start is set to the end of the last segment so that
// the contour closes.
void setOutline(TQelFePolygonItem& p, const TQelBox& box, const TQelPanelCorners& corners) {
  TQelPolygon& outer = p.Polygon().Outer();
  outer.Segments().AddBoundBox(box, corners);
  if (!outer.Segments().IsEmpty()) outer.Start = outer.Segments().Last()->EndLocation;
  p.BoundBox = box;
}

// Feature boxes in square cells: the dot pattern asks tens of thousands of squares against every
// feature of a layer and of both solder masks.
class FeatureGrid {
public:
  // A layer that the panel does not have simply adds no obstacles.
  void add(const TQelListLayer& layers, int32_t ALayerID) {
    if (const TQelLayerItem* l = layers.GetFirstItemWithLayerID(ALayerID)) add(*l);
  }
  void add(const TQelLayerItem& layer) {
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      const TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fl.Count(); ++i) {
        const TQelFeature* f = fl.GetItem(i);
        const TQelBox& b = f->BoundBox;
        // An inverted box covers no cells and would spoil the count below. Dots are left out
        // because the pattern must not be blocked by dots.
        if (b.W > b.E || b.S > b.N || isFillDot(*f)) continue;
        // Counts the cells the box touches, both ends included. A box lying across one cell border
        // in each direction gives 2 * 2 = 4; more than 64, such as 9 by 8, goes to the list of
        // large features.
        const int64_t cells = (cell(b.E) - cell(b.W) + 1) * (cell(b.N) - cell(b.S) + 1);
        if (cells > 64) {
          fLarge.push_back(f);  // a plane or an outline: asked every time
          continue;
        }
        // The feature is entered in each cell it touches, so a query needs to look only at the
        // cells under its own box. It may meet the same feature twice, which costs time but does
        // not change the answer.
        for (int64_t cx = cell(b.W); cx <= cell(b.E); ++cx)
          for (int64_t cy = cell(b.S); cy <= cell(b.N); ++cy) fCells[key(cx, cy)].push_back(f);
      }
    }
  }
  // The cells only narrow down the candidates; the feature's own IntersectsWith decides. The first
  // hit ends the search.
  bool meets(const TQelBox& box) const {
    for (const TQelFeature* f : fLarge)
      if (f->IntersectsWith(box)) return true;
    for (int64_t cx = cell(box.W); cx <= cell(box.E); ++cx)
      for (int64_t cy = cell(box.S); cy <= cell(box.N); ++cy) {
        const auto it = fCells.constFind(key(cx, cy));
        if (it == fCells.constEnd()) continue;
        for (const TQelFeature* f : *it)
          if (f->IntersectsWith(box)) return true;
      }
    return false;
  }

private:
  static constexpr int64_t kCell = 4000000;
  // Shifting by INT32_MIN makes the dividend non-negative, so the division rounds down everywhere.
  // Without it -1 and 1 would both truncate to cell 0, which would then be nearly twice as wide as
  // the others. Coordinate 0 lands in cell 2147483648 / 4000000 = 536, and the highest cell is
  // 1073.
  static int64_t cell(int32_t v) { return (static_cast<int64_t>(v) - INT32_MIN) / kCell; }
  // Cell numbers run from 0 to 1073, so each fits its 32-bit half and two different cells cannot
  // share a key.
  static quint64 key(int64_t cx, int64_t cy) {
    return (static_cast<quint64>(cx) << 32) | static_cast<quint32>(cy);
  }
  // These pointers are borrowed from the layers: no feature that was added may be deleted while
  // the grid is still being asked.
  QHash<quint64, std::vector<const TQelFeature*>> fCells;
  std::vector<const TQelFeature*> fLarge;
};

}  // namespace

// Null means that the layer is missing or holds no polygon. The result stays owned by its layer,
// and it may be a fill whose outline has been emptied.
TQelFePolygonItem* TQelStepContainer::GetCopperFillPolygon(int32_t ALayerID) const {
  const TQelLayerItem* layer = FLayers.GetFirstItemWithLayerID(ALayerID);
  return layer ? fillPolygon(*layer) : nullptr;
}

// Outer and Inner choose what is drawn; with both false the call is a refresh, which renews only
// what is already there. Outer layers get their outline and board openings, inner layers a fresh
// dot pattern, and the score-line openings follow once all layers are done.
void TQelStepContainer::AddCopperFill(bool Outer,
                                      bool Inner,
                                      bool NoInstanceOpenings,
                                      int32_t Margin) {
  const bool refresh = !Outer && !Inner;
  // Start value for the inner layers' clearance around boards, 0 when nothing is embedded. The
  // opening loop below overwrites it with the route width of the step it handles.
  int32_t rw = FEmbeddeds.IsEmpty() ? 0 : FEmbeddeds.First()->RouteWidth();
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    if (!layer.FLayerID.IsCopperPos()) continue;
    const TLayerStyle style = layer.FLayerID.LayerStyle();
    if (style == lyOuter && (Outer || refresh)) {
      TQelFePolygonItem* p = fillPolygon(layer);
      if (refresh && p && !p->BoundBox.ZeroExtent()) {
        // A fill drawn by a frame set is the frame set's: it is not redrawn here.
        if (p->Polygon().CutOuts().GetItemByName(QStringLiteral("FRAME"))) return;
        // The fill's west edge stands one margin inside the panel's: with the panel at 0 and the
        // fill at 300000 the margin is 300000. The result replaces the parameter, so layers later
        // in this loop use it as well, the dot patterns included.
        Margin = checkedSub(p->BoundBox.W, FBoundBox.W);
      }
      TQelBox b = FBoundBox;
      // Expanding by a negative amount shrinks the box.
      b.Expand(checkedNeg(Margin));
      if (p) {
        // An outline without segments is what RemoveCopperFill leaves behind; skipping it keeps a
        // refresh from bringing a removed fill back.
        if (refresh && p->Polygon().Outer().Segments().IsEmpty()) continue;
        setOutline(*p, b, FCorners);
      } else {
        if (refresh) continue;
        auto made = std::make_unique<TQelFePolygonItem>(b.SW());
        setOutline(*made, b, FCorners);
        // The raw pointer is taken before ownership moves into the set, and it stays valid because
        // the feature itself does not move.
        p = made.get();
        // The fill lives in the layer's first set, an unnamed one: added to the last set it could
        // land in a frame object's set ("BAD", "BREAK") and go with it when those are rebuilt.
        if (layer.FSets.IsEmpty() || !layer.FSets.First()->Name().isEmpty())
          layer.FSets.Insert(0, std::make_unique<TQelSetItem>(0, QString()));
        layer.FSets.First()->AddFeature(std::move(made));
      }
      TQelListPolygon& cutouts = p->Polygon().CutOuts();
      if (refresh) {
        // At a margin of 300000 this is 600000 + 500000 = 1100000, the full width of a score-line
        // opening, 2 * 550000. Those openings are deleted here because
        // AddCopperFillOpeningsScoring adds them anew at the end.
        const int32_t scoreSize = checkedAdd(checkedMul(2, Margin), 500000);
        // Running backwards keeps the indexes still to be visited valid after a deletion.
        for (qsizetype c = cutouts.Count() - 1; c >= 0; --c) {
          const TQelBox cb = cutouts.GetItem(c)->CalculateBoundingBox();
          if (cb.GetWidth() == scoreSize || cb.GetHeight() == scoreSize) cutouts.Delete(c);
        }
      }
      p->BoundBox = b;
      // The outline is already drawn at this point, and the score lines still get their openings;
      // only the boards' openings are left out.
      if (NoInstanceOpenings) continue;
      for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
        const TQelStepItem& step = *FEmbeddeds.GetItem(e);
        rw = step.RouteWidth();
        QString error;  // a failed offset leaves the box opening; the refresh tells nobody
        const std::unique_ptr<TQelListPolyStep> grown =
            openingContour(step, openingDistance(step, Margin), error);
        // Without a closed contour nothing can be placed, so the openings already present are left
        // alone.
        if (!grown->IsValidPolygon()) continue;
        const TQelBox n = grown->BoundBox();
        const int64_t extra = static_cast<int64_t>(rw) + 2 * static_cast<int64_t>(Margin);
        // Tells whether a cut-out's extent fits this board's opening, either at its present size
        // or smaller by extra. Each extent is held against both width and height, so the opening
        // of a board turned by a quarter is recognised too.
        auto same = [&](int64_t c) {
          return c == n.GetWidth() || c == n.GetHeight() || c + extra == n.GetWidth() ||
                 c + extra == n.GetHeight();
        };
        // Board openings are unnamed: a frame object's opening of a like size stays.
        for (qsizetype c = cutouts.Count() - 1; c >= 0; --c) {
          const TQelPolygon& cut = *cutouts.GetItem(c);
          const TQelBox cb = cut.CalculateBoundingBox();
          if (cut.Name().isEmpty() && (same(cb.GetWidth()) || same(cb.GetHeight())))
            cutouts.Delete(c);
        }
        // Once the old openings of this size are gone, each instance of this very step, compared
        // by pointer, gets its own.
        for (qsizetype i = 0; i < FInstances.Count(); ++i) {
          const TQelInstanceItem& inst = *FInstances.GetItem(i);
          if (inst.FStep != &step) continue;
          if (auto opening = placedOpening(*grown, inst, b)) cutouts.Add(std::move(opening));
        }
      }
      continue;
    }
    if (style != lyInner || !(Inner || refresh)) continue;
    // Old dots go in a full run as well as in a refresh, so that a repeated call replaces the
    // pattern instead of doubling it. The count tells a refresh whether the layer had a pattern at
    // all.
    int deleted = 0;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = fl.Count() - 1; i >= 0; --i)
        if (isFillDot(*fl.GetItem(i))) fl.Delete(i), ++deleted;
    }
    if (refresh && deleted == 0) continue;
    // The shape has to be made with kDotWidth, or isFillDot would not know the new dots again.
    TQelShape* dot = layer.GetFrameShape(CTQelShBasic, kDotWidth, ShRound, 0, false);
    // Layers with neighbouring numbers start in opposite phase: 1282 begins its first row at the
    // margin, 1283 one dot width further right.
    bool odd = (layer.LayerID() - 1282) % 2 != 0;
    // Built after the old dots are deleted, so that it holds no pointers to them.
    FeatureGrid obstacles;
    obstacles.add(layer);
    obstacles.add(FLayers, 768);
    obstacles.add(FLayers, 1024);
    const TQelBox routes = FInstances.RouteBox();
    const bool profileValid = FProfile.IsValidPolygon();
    const int32_t freeSide = checkedAdd(Margin, kDotWidth);
    // Boards are kept clear by a larger square than other features, wider by the route width. With
    // a Margin of 300000 and a route width of 2000000 it is 4300200 against 2300200.
    const int32_t boardSide = checkedAdd(checkedAdd(rw, kDotWidth), Margin);
    std::vector<TQelPoint> dots;
    // The limits apply to dot centres: half a dot plus the margin inside the edge. They are 64-bit
    // so that neither the sums nor the last step of the loops can overflow, and a panel too small
    // for one dot gives no pass at all.
    const int64_t top = static_cast<int64_t>(FBoundBox.N) - kDotHalf - Margin;
    const int64_t right = static_cast<int64_t>(FBoundBox.E) - kDotHalf - Margin;
    for (int64_t y = static_cast<int64_t>(FBoundBox.S) + kDotHalf + Margin; y <= top;
         y += kDotWidth) {
      // Two dot widths between neighbours in a row, with each row shifted by one against the last,
      // make a checkerboard. Diagonal neighbours are about 2828710 apart, which leaves roughly
      // 828510 of space between their edges.
      for (int64_t x =
               static_cast<int64_t>(FBoundBox.W) + kDotHalf + Margin + (odd ? kDotWidth : 0);
           x <= right; x += 2 * static_cast<int64_t>(kDotWidth)) {
        const TQelPoint at(static_cast<int32_t>(x), static_cast<int32_t>(y));
        const TQelBox square = TQelBox::CreateCentered(freeSide, at);
        if (obstacles.meets(square)) continue;
        // A place counts if its square touches the instances' route box or lies inside the panel's
        // profile. Without a valid profile only the route box can admit a dot.
        if (!(square.InterSectsWith(routes) || (profileValid && FProfile.BoxInsidePolygon(square))))
          continue;
        if (FInstances.BoxInside(TQelBox::CreateCentered(boardSide, at))) continue;
        // The positions are only collected here; the layer stays unchanged until the grid has
        // answered its last question.
        dots.push_back(at);
      }
      // The phase changes with each row, even one in which no dot found room, so the checkerboard
      // stays regular across gaps.
      odd = !odd;
    }
    // Last() below needs at least one set.
    if (layer.FSets.IsEmpty()) layer.AddSetItem(0);
    TQelSetItem& set = *layer.FSets.Last();
    for (TQelPoint at : dots) set.AddFeature(std::make_unique<TQelFePadItem>(at, dot));
    // Deleted and added dots can both change the layer's extent.
    layer.CalculateBoundingBox(true);
  }
  // This comes last because it needs the fill polygons that the loop may just have created.
  AddCopperFillOpeningsScoring();
}

// Turns score lines into rectangular openings in the fill polygon of each copper layer that has
// one. They are appended without a look at those already there; a refresh in AddCopperFill deletes
// matching ones beforehand.
void TQelStepContainer::AddCopperFillOpeningsScoring() {
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->FSets.IsEmpty()) return;
  // Only the last set of layer 256 is read, so score lines must be in that set to get openings.
  const TQelListFeature& lines = rout->FSets.Last()->FFeatures;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    const TLayerStyle style = layer.FLayerID.LayerStyle();
    if (!layer.FLayerID.IsCopperPos() || (style != lyOuter && style != lyInner)) continue;
    TQelFePolygonItem* p = fillPolygon(layer);
    if (!p) continue;
    for (qsizetype i = 0; i < lines.Count(); ++i) {
      auto* slot = dynamic_cast<const TQelFeSlotItem*>(lines.GetItem(i));
      // Only slots whose shape has tag 95 count, and the first segment must exist because its end
      // is the line's far end.
      if (!slot || !slot->Shape() || slot->Shape()->Tag() != 95 || slot->Segments().IsEmpty())
        continue;
      const TQelPoint a = slot->Location();
      const TQelPoint z = slot->Segments().First()->EndLocation;
      // Equal X means a vertical line, and anything else is treated as horizontal. The rectangle
      // grows across the line but not along it: a vertical line at X 10000000 opens from 9450000
      // to 10550000.
      TQelBox r = a.X == z.X
                      ? TQelBox(checkedSub(a.X, kScoreHalf), a.Y, checkedAdd(a.X, kScoreHalf), z.Y)
                      : TQelBox(a.X, checkedSub(a.Y, kScoreHalf), z.X, checkedAdd(a.Y, kScoreHalf));
      // Starts at the south-west corner and returns to it with the fourth segment, so the contour
      // is closed.
      auto opening = std::make_unique<TQelPolygon>(TQelPoint(r.W, r.S));
      opening->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(r.W, r.N)));
      opening->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(r.E, r.N)));
      opening->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(r.E, r.S)));
      opening->AddSegment(std::make_unique<TQelPolyStepItem>(TQelPoint(r.W, r.S)));
      p->Polygon().CutOuts().Add(std::move(opening));
    }
  }
}

// Dots are deleted, but an outer layer's polygon only loses its outline and box. HasCopperFill
// then no longer reports it, and a refresh skips it.
void TQelStepContainer::RemoveCopperFill() {
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    const TLayerStyle style = layer.FLayerID.LayerStyle();
    if (!layer.FLayerID.IsCopperPos() || (style != lyOuter && style != lyInner)) continue;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      TQelListFeature& fl = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype i = fl.Count() - 1; i >= 0; --i) {
        TQelFeature* f = fl.GetItem(i);
        if (auto* p = dynamic_cast<TQelFePolygonItem*>(f); p && style == lyOuter) {
          // The emptied feature keeps its openings for a later fill.
          TQelPolygon& outer = p->Polygon().Outer();
          outer.Segments().Clear();
          p->BoundBox = TQelBox::Cleared();
        } else if (isFillDot(*f)) {
          fl.Delete(i);
        }
      }
    }
  }
}

// Judges by layers 1280 and 1282 alone. The outer fill counts only while its outline has segments;
// for the inner one a single dot is enough, and the search stops there.
QString TQelStepContainer::HasCopperFill() const {
  const TQelFePolygonItem* p = GetCopperFillPolygon(1280);
  const bool outer = p && !p->Polygon().Outer().Segments().IsEmpty();
  bool inner = false;
  if (const TQelLayerItem* l = FLayers.GetFirstItemWithLayerID(1282))
    for (qsizetype s = 0; s < l->FSets.Count() && !inner; ++s) {
      const TQelListFeature& fl = l->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fl.Count() && !inner; ++i) inner = isFillDot(*fl.GetItem(i));
    }
  if (outer && inner) return QStringLiteral("OUTER, INNER");
  if (outer) return QStringLiteral("OUTER");
  if (inner) return QStringLiteral("INNER");
  return QStringLiteral("NO");
}

std::unique_ptr<TQelPolygon> TQelStepContainer::GetCopperFillOpening(TQelPoint ALocation,
                                                                     TQelPoint ASize,
                                                                     TQelShapeEnum AStyle,
                                                                     const QString& AName,
                                                                     int32_t Backoff) {
  // The backoff applies on both sides: a size of 3000000 with 300000 gives 3600000.
  const int32_t w = checkedAdd(ASize.X, checkedMul(2, Backoff));
  const int32_t h = checkedAdd(ASize.Y, checkedMul(2, Backoff));
  std::unique_ptr<TQelPolygon> p;
  // The polygon is used right after the switch, so a newly added style needs a case here.
  switch (AStyle) {
    case ShRound:
      // This is a radius, so the backoff counts once: 3000000 / 2 + 300000 = 1800000, half of w.
      p = TQelPolygon::CreateCircle(ALocation, checkedAdd(ASize.X / 2, Backoff));
      break;
    case ShDiamond:
    case ShHexagon:
    case ShOctagon:
    case ShSquare:
      // These styles take their size from X alone and get a square opening; ASize.Y has no effect.
      p = TQelPolygon::CreateRectangle(ALocation, w, w);
      break;
    case ShRect:
      p = TQelPolygon::CreateRectangle(ALocation, w, h);
      break;
    case ShChamfer:
    case ShEllipse:
    case ShMoire:
    case ShOval:
    case ShTriangle:
    case ShPnp:
    case ShVirtual:
      p = TQelPolygon::CreateOval(ALocation, w, h, 0);
      break;
  }
  p->SetName(AName);
  return p;
}

// False means the layer has no polygon to cut. An emptied fill still accepts the opening and keeps
// it until it is drawn again.
bool TQelStepContainer::PlaceFillOpening(TQelPoint APos,
                                         TQelPoint ASize,
                                         TQelShapeEnum AStyle,
                                         int32_t ALayerID,
                                         const QString& AName,
                                         int32_t Backoff) {
  TQelFePolygonItem* p = GetCopperFillPolygon(ALayerID);
  if (!p) return false;
  p->Polygon().CutOuts().Add(GetCopperFillOpening(APos, ASize, AStyle, AName, Backoff));
  return true;
}

void TQelStepContainer::PlaceFillOpeningsAllCpr(TQelPoint APos,
                                                TQelPoint ASize,
                                                TQelShapeEnum AStyle,
                                                const QString& AName) {
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    const TQelLayerID& id = FLayers.GetItem(l)->FLayerID;
    // The result is ignored because a copper layer without a fill needs no opening.
    if (id.IsCopperPos()) PlaceFillOpening(APos, ASize, AStyle, id.ID, AName, 300000);
  }
}

// The sum runs over all copper layers, so an object with an opening on two of them counts twice.
int TQelStepContainer::DeleteCutOutFromCopperFill(const TQelBox& ASelection, const QString& AName) {
  int n = 0;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    if (!layer.FLayerID.IsCopperPos()) continue;
    if (TQelFePolygonItem* p = fillPolygon(layer))
      n += p->Polygon().CutOuts().DeleteInsideSelection(ASelection, AName);
  }
  return n;
}

// To be called once the instance already stands at its new place, with the old location and
// rotation passed in. On each filled copper layer it removes the opening at the old place and adds
// one at the new. The returned text is the last offset failure, or empty if there was none.
QString TQelStepContainer::RotateAndMoveInstanceCprFill(TQelInstanceItem* AInstance,
                                                        TQelPoint OldLocation,
                                                        float OldRotation) {
  if (!AInstance || !AInstance->FStep) throw EAssertionFailed();
  QString report;
  // The opening is found by where the instance stood, not by its place in the list: frame
  // objects' openings and other boards' openings may stand before it.
  TQelInstanceItem before(*AInstance);
  before.FLocation = OldLocation;
  before.FRotation = OldRotation;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& layer = *FLayers.GetItem(l);
    if (!layer.FLayerID.IsCopperPos()) continue;
    TQelFePolygonItem* p = fillPolygon(layer);
    // Layers without a drawn fill are passed over; a cleared box would also give no usable margin.
    if (!p || p->Polygon().Outer().Segments().IsEmpty() || p->BoundBox.ZeroExtent()) continue;
    // The edge is redrawn with the margin the fill was made with, not a fixed 0.3 mm: a frame
    // set's fill keeps the user's outer backoff, and the edge stays where the fill's box (from
    // which a refresh reads the margin) says it is.
    const int32_t margin = checkedSub(p->BoundBox.W, FBoundBox.W);
    TQelBox b = FBoundBox;
    b.Expand(checkedNeg(margin));
    setOutline(*p, b, FCorners);
    QString error;
    const std::unique_ptr<TQelListPolyStep> grown =
        openingContour(*AInstance->FStep, openingDistance(*AInstance->FStep, margin), error);
    if (!error.isEmpty()) report = error;
    TQelListPolygon& cutouts = p->Polygon().CutOuts();
    // Null when the new place leaves nothing inside the fill. The old opening is removed all the
    // same, and nothing is added.
    std::unique_ptr<TQelPolygon> opening = placedOpening(*grown, *AInstance, b);
    // The opening at the old place goes, and one a refresh may already have made at the new.
    const std::unique_ptr<TQelPolygon> old = placedOpening(*grown, before, b);
    // Cut-outs are matched by bounding box, and at most one is deleted for each of the two places.
    // Named ones belong to frame objects and stay.
    for (const TQelPolygon* gone : {old.get(), opening.get()}) {
      if (!gone) continue;
      const TQelBox gb = gone->CalculateBoundingBox();
      for (qsizetype c = 0; c < cutouts.Count(); ++c)
        if (cutouts.GetItem(c)->Name().isEmpty() &&
            cutouts.GetItem(c)->CalculateBoundingBox().Colocated(gb, 2, 2)) {
          cutouts.Delete(c);
          break;
        }
    }
    // The move has to wait until here, since the loop above still reads the opening through its
    // raw pointer.
    if (opening) cutouts.Add(std::move(opening));
  }
  return report;
}
