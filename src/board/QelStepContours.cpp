// The board contour of a step: rout layer 256 with its outer slot and cut-outs, the profile, route
// and keep-out contours, automatic contours from plain outline drawings, and slots readied for
// the router.

#include "board/OutlineGaps.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelRouteDiameter.h"
#include "board/QelShapes.h"
#include "platform/Checked.h"
#include "platform/Exception.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int32_t kRoutLayer = 256;
constexpr int32_t kOutlineLayer = 260;
constexpr int32_t kUserLayer = 1792;  // where linking puts a drawing that is no outline
constexpr int32_t kProfileLayer = 271;
constexpr int32_t kPreDrillLayer = 765;
constexpr int32_t kDefaultRouteDiameter = 2400000;
constexpr int32_t kChainGap = 100000;  // drawn outline segments meeting within 0.1 mm join

int32_t toolTag(const TQelFeature* f) {
  return f && f->Shape() ? f->Shape()->Tag() : 0;
}

bool inRange(int32_t v, int32_t lo, int32_t hi) {
  return v >= lo && v <= hi;
}

bool isOuterName(const QString& name) {
  return name.compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0;
}

bool selfIntersects(const TQelListPolyStep& steps) {
  std::unique_ptr<TQelListPolyStep> copy = steps.Clone(TQelPoint(), 0, false);
  std::unique_ptr<TQelListPolyStep> split = copy->SplitSelfIntersectingPolygon();
  return split && split->Count() > 0;
}

// A filled region following the slot's path, starting where its last step ends.
std::unique_ptr<TQelFePolygonItem> regionFromSlot(const TQelFeSlotItem& slot) {
  auto region = std::make_unique<TQelFePolygonItem>(slot.GetEndLocation());
  const TQelListPolyStep& steps = slot.Segments();
  for (qsizetype i = 0; i < steps.Count(); ++i)
    region->AddSegmentToOuter(steps.GetItem(i)->Clone(TQelPoint(), 0, false));
  region->CalculateBoundingBox();
  return region;
}

// The width a rout tool cuts with in this use of the board: the outer contour's tools take the
// route width; on a panel (not a mix) codes 90 and 80 take it too, and every other tool the smaller
// of its own diameter and the route width.
void setRouteWidth(
    TQelShDrillTool& tool, int32_t t, int32_t ARouteWidth, bool IsPanelized, bool IsMix) {
  if (!IsPanelized || IsMix) {
    if (inRange(t, 90, 94)) tool.SetWidth(ARouteWidth);
  } else if (t == 90 || t == 80 || tool.OrigWidth() <= 0) {
    // A tool made for a board on its own without a route-diameter text has no diameter of its
    // own: on a panel it cuts with the panel's route width, not with nothing.
    tool.SetWidth(ARouteWidth);
  } else {
    tool.SetWidth(std::min(tool.OrigWidth(), ARouteWidth));
  }
}

// Whether an outline layer carries the codes of a contour file (marks, routs, slots, cut-outs,
// the outer contour). An outline a customer drew carries none.
bool carriesContourCodes(const TQelLayerItem* outline) {
  if (!outline || outline->SetCount() == 0) return false;
  const TQelListFeature& fs = outline->FSets.First()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    const int32_t t = toolTag(fs.GetItem(i));
    if (inRange(t, 40, 43) || inRange(t, 50, 57) || inRange(t, 60, 95)) return true;
  }
  return false;
}

// The closed contours of the rout layer's last set as a contour file codes them: a run of lines and
// arcs per slot, its first feature tagged with the number that follow, its brush tagged with the
// slot's tool code.
std::unique_ptr<TQelLayerItem> codedContours(const TQelLayerItem& rout) {
  auto coded = std::make_unique<TQelLayerItem>(kOutlineLayer);
  if (rout.SetCount() == 0) return coded;
  const TQelListFeature& fs = rout.LastSet()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    const auto* slot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i));
    const int32_t t = toolTag(slot);
    if (!slot || !inRange(t, 80, 94) || slot->Segments().Count() == 0) continue;
    TQelShape* brush = static_cast<TQelShape*>(coded->FShapes.GetItemByTag(t));
    if (!brush) {
      auto made = std::make_unique<TQelShBasic>(100000, ShRound, 0);
      made->SetTag(t);
      brush = coded->FShapes.Add(std::move(made));
    }
    const TQelListPolyStep& steps = slot->Segments();
    TQelPoint at = slot->Location();
    TQelFeature* first = nullptr;
    for (qsizetype k = 0; k < steps.Count(); ++k) {
      const TQelPolyStepItem& step = *steps.GetItem(k);
      std::unique_ptr<TQelFeature> f;
      if (step.IsArc())
        f = std::make_unique<TQelFeArc>(at, step, brush);
      else
        f = std::make_unique<TQelFeLine>(at, step.EndLocation, brush);
      at = step.EndLocation;
      if (!first) first = f.get();
      coded->AddFeature(std::move(f));
    }
    first->SetTag(int32_t(steps.Count() - 1));
  }
  return coded;
}

// The cut-out tools (80 to 89) of a drawn contour made again take the route width, as a contour
// file's cut-out tool is made with it: the automatic contour draws its cut-outs with a thin tool,
// and a rout made before leaves the width of its own use. Their original width, the widest the
// drawing allows, stays to bound the width on a panel.
void cutOutToolsTakeTheRouteWidth(TQelLayerItem& rout, int32_t ARouteWidth) {
  for (qsizetype i = 0; i < rout.FShapes.Count(); ++i)
    if (auto* tool = dynamic_cast<TQelShDrillTool*>(rout.FShapes.GetItem(i));
        tool && inRange(tool->Tag(), 80, 89))
      tool->SetWidth(ARouteWidth);
}

TQelLayerItem* findOrAddRoutLayer(TQelStepItem& step, bool& existed) {
  TQelLayerItem* rout = step.FLayers.GetFirstItemWithLayerID(kRoutLayer);
  existed = rout && rout->SetCount() > 0;
  if (rout) return rout;
  // A rout layer that is there but holds no sets is reused rather than doubled.
  auto layer = std::make_unique<TQelLayerItem>(kRoutLayer);
  layer->SetName(step.Name() + TQelLayerID(kRoutLayer).FileSuffix(false));
  rout = layer.get();
  step.FLayers.Add(std::move(layer));
  step.SortLayersForDrawing(false);
  return rout;
}

// The box of the copper layers with their apertures; cleared without copper.
TQelBox copperBox(TQelStepItem& step) {
  TQelBox box = TQelBox::Cleared();
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
    TQelLayerItem& layer = *step.FLayers.GetItem(l);
    if (!layer.FLayerID.IsCopper()) continue;
    const TQelBox b = layer.CalculateBoundingBox(true);
    if (!b.ZeroExtent()) box.Union(b);
  }
  return box;
}

// The last set of the layer, made when the layer has none.
TQelSetItem& lastSetOf(TQelLayerItem& layer) {
  if (layer.FSets.IsEmpty()) layer.AddSetItem(0);
  return *layer.LastSet();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queries

TQelFeSlotItem* TQelStepItem::GetOuterSlot() const {
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(kRoutLayer);
  if (!rout || rout->SetCount() == 0) return nullptr;
  const TQelListFeature& fs = rout->LastSet()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i)
    if (auto* slot = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i));
        slot && isOuterName(slot->Name()))
      return slot;
  return nullptr;
}

int TQelStepItem::GetOuterSlotCount() const {
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(kRoutLayer);
  if (!rout || rout->SetCount() == 0) return 0;
  const TQelListFeature& fs = rout->LastSet()->FFeatures;
  int n = 0;
  for (qsizetype i = 0; i < fs.Count(); ++i)
    if (dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i)) && inRange(toolTag(fs.GetItem(i)), 90, 94))
      ++n;
  return n;
}

TQelShDrillTool* TQelStepItem::GetOuterDrillTool() const {
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(kRoutLayer);
  if (!rout || rout->SetCount() == 0 || rout->LastSet()->FeatureCount() == 0) return nullptr;
  const TQelFeature* first = rout->LastSet()->FFeatures.First();
  if (!isOuterName(first->Name())) return nullptr;
  return dynamic_cast<TQelShDrillTool*>(first->Shape());
}

int32_t TQelStepItem::GetHasPredefinedRouteWidth() const {
  const TQelShDrillTool* tool = GetOuterDrillTool();
  return tool && inRange(tool->Tag(), 91, 94) ? tool->OrigWidth() : 0;
}

bool TQelStepItem::HasValidOuterContour() const {
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(kRoutLayer);
  if (!rout || rout->SetCount() == 0 || rout->FeatureCount() == 0) return false;
  const TQelListFeature& fs = rout->LastSet()->FFeatures;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    const TQelFeature* f = fs.GetItem(i);
    if (inRange(toolTag(f), 90, 94) || isOuterName(f->Name())) return true;
  }
  return false;
}

bool TQelStepItem::GetIsRectangular() const {
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(kRoutLayer);
  if (!rout || rout->SetCount() == 0 || rout->FSets.First()->FeatureCount() == 0) return false;
  const auto* slot = dynamic_cast<const TQelFeSlotItem*>(rout->FSets.First()->FFeatures.First());
  return slot && slot->GetIsRectangular();
}

// ---------------------------------------------------------------------------------------------
// The rout layer from a contour file's outline layer

TQelLayerItem* TQelStepItem::AddRouteLayer(TQelLayerItem* ALayerItemWithProfile,
                                           const QString& AFreseDimTxt,
                                           int32_t ARouteWidth,
                                           bool IsPanelized,
                                           const QString& BVText,
                                           bool IsMix) {
  bool existed = false;
  TQelLayerItem* rout = findOrAddRoutLayer(*this, existed);
  // A board whose outline a customer drew has its contour made of the drawing, which carries no
  // codes to make it again: emptied, the rout would fall back on the router's path around the box
  // and lose the board's own edge and cut-outs. The drawing gives the same contour again, and in
  // the codes of a contour file it is routed as one, with the widths of this use.
  const bool drawnContour =
      existed && HasValidOuterContour() && !carriesContourCodes(ALayerItemWithProfile);
  if (existed) rout->FSets.First()->FFeatures.Clear();
  std::unique_ptr<TQelLayerItem> drawn;
  if (drawnContour) {
    const int32_t id = ID();  // the automatic contour numbers the step 1
    if (AutoContour(nullptr) > 0) drawn = codedContours(*rout);
    SetID(id);
    if (rout->SetCount() > 0) rout->LastSet()->FFeatures.Clear();
    cutOutToolsTakeTheRouteWidth(*rout, ARouteWidth);
  }
  // The UL frame's corners, collected from the end points of its four segments.
  TQelBox ulBox = TQelBox::Cleared();
  int ulSegments = 0;

  TQelLayerItem* src = drawn && drawn->FeatureCount() > 0 ? drawn.get() : ALayerItemWithProfile;
  if (src && src->SetCount() > 0) {
    const TQelListFeature& fs = src->FSets.First()->FFeatures;
    qsizetype a = 0;
    while (a < fs.Count()) {
      TQelFeature* f = fs.GetItem(a);
      TQelShape* sh = f->Shape();
      int32_t t = toolTag(f);
      if (inRange(t, 80, 94) && f->Tag() < 2) {
        ++a;
        continue;
      }
      if (sh) sh->SetName(QString::number(t));
      const bool segment = dynamic_cast<TQelFeSegment*>(f) != nullptr;

      if (inRange(t, 40, 43) || inRange(t, 50, 57)) {
        TQelShape* mark = static_cast<TQelShape*>(rout->FShapes.GetItemByTag(t));
        if (!mark && sh) {
          std::unique_ptr<TQelShape> c = sh->Clone(0, false);
          c->SetTag(t);
          mark = rout->FShapes.Add(std::move(c));
        }
        std::unique_ptr<TQelFeature> copy = f->Clone(TQelPoint(), 0, false);
        copy->SetShape(mark);
        rout->AddFeature(std::move(copy));
        if (!existed && t <= 43) {
          const auto* seg = dynamic_cast<const TQelFeSegment*>(f);
          if (!seg)
            throw EAssertionFailed(QStringLiteral("In layer ") + src->Name() +
                                   QStringLiteral(", D4x is not a closed outline as it must be."));
          ulBox.Union(seg->EndLocation());
          if (++ulSegments == 4) {
            AddULMarkToLayer(ulBox.SW(), ulBox.NE(), t);
            ulBox = TQelBox::Cleared();
            ulSegments = 0;
          }
        } else if (!existed && t >= 50) {
          AddBVNumberToLayer(f->Location(), t, BVText);
        }
        ++a;
        continue;
      }

      if (!inRange(t, 60, 95) || !segment) {
        ++a;
        continue;
      }

      TQelShDrillTool* tool = rout->FShapes.GetDrillToolByTag(t);
      if (!tool) {
        int32_t width = ARouteWidth;
        if (!AFreseDimTxt.isEmpty()) {
          int32_t d = GetFresedimRouteDiameter(AFreseDimTxt, t);
          // A code the table does not list keeps the route width instead of a width of -1.
          if (d >= 0) width = inRange(t, 91, 94) ? lowerToStdRoutDiameter(d) : d;
        }
        if (width == kDefaultRouteDiameter) {
          if (inRange(t, 91, 94)) t = 90;
          if (inRange(t, 81, 84)) t = 80;
          if (sh) sh->SetTag(t);
        }
        tool = rout->FShapes.GetDrillToolByTag(t);
        if (!tool) {
          auto made = std::make_unique<TQelShDrillTool>(width, width, DrCarbide, 0, 0, 0);
          made->SetTag(t);
          tool = rout->FShapes.Add(std::move(made));
        }
      }
      setRouteWidth(*tool, t, ARouteWidth, IsPanelized, IsMix);

      auto slot = std::make_unique<TQelFeSlotItem>(*src, a, tool, &FProfile);
      const bool usable = slot->IsValidPolygon(1000, 1000) ||
                          ((inRange(t, 60, 79) || t == 95) && slot->IsValidSlot());
      if (!usable) {
        ++a;
        continue;
      }
      const qsizetype next = a + std::max(0, f->Tag()) + 1;

      bool keep = true;
      if (inRange(t, 80, 94)) {
        std::unique_ptr<TQelListFeature> pieces = slot->SplitSelfIntersectingPolygon();
        if (pieces && pieces->Count() > 0) {
          const int32_t width = tool->Width();
          tool->SetWidth(0);
          std::unique_ptr<TQelFeSlotItem> drawn =
              std::make_unique<TQelFeSlotItem>(*src, a, tool, nullptr);
          const auto clear = [&](const TQelFeSlotItem& s) {
            return !s.Segments().SegmentListIntersects(drawn->Segments()) &&
                   !drawn->Segments().SegmentListIntersectsBoxAtEndPoints(s.Segments(), width);
          };
          if (t < 90) {
            for (qsizetype p = pieces->Count() - 1; p >= 0; --p) {
              std::unique_ptr<TQelObject> piece = pieces->ExtractAt(p);
              auto* ps = static_cast<TQelFeSlotItem*>(piece.get());
              if (clear(*ps)) {
                piece.release();
                rout->AddFeature(std::unique_ptr<TQelFeature>(ps));
              }
            }
            keep = clear(*slot);
          }
          tool->SetWidth(width);
        }
      }

      if (keep) {
        if (t >= 90 && t <= 94) {
          TQelSetItem& last = lastSetOf(*rout);
          qsizetype at = 0;
          if (last.FeatureCount() > 0) {
            auto* earlier = dynamic_cast<TQelFeSlotItem*>(last.FFeatures.First());
            if (earlier && inRange(toolTag(earlier), 90, 94) &&
                earlier->BoundBox.GetArea() >= slot->BoundBox.GetArea())
              at = 1;
          }
          last.InsertFeature(at, std::move(slot));
        } else {
          rout->AddFeature(std::move(slot));
        }
      }
      a = next;
    }
  }

  // No usable outer contour: the router runs around the board's box.
  if (rout->FeatureCount() == 0 ||
      !dynamic_cast<TQelFeSlotItem*>(
          lastSetOf(*rout).FeatureCount() > 0 ? rout->LastSet()->FFeatures.First() : nullptr)) {
    TQelBox box = src ? src->CalculateBoundingBox(false) : TQelBox::Cleared();
    // Made again without its outline (a board going into a panel), the rout keeps to the edge
    // found before: copper reaching past it, a layer's title, is no part of the board.
    if (box.ZeroExtent() && FProfile.IsValidPolygon()) box = FProfile.BoundBox();
    // Without an outline the board is as large as its copper: a fabrication drawing or a legend
    // may reach far past the edge.
    if (box.ZeroExtent()) box = copperBox(*this);
    if (box.ZeroExtent()) box = FBoundBox;
    // The box is the board's edge, as an outer contour's profile is.
    if (!FProfile.IsValidPolygon()) {
      FProfile.Clear();
      FProfile.AddBoundBox(box, TQelPanelCorners());
    }
    // The cutter's centre runs half its width outside the edge, as on an outer contour made from
    // an outline: on the edge it would take that half off the board.
    TQelBox path = box;
    path.Expand(ARouteWidth / 2);
    auto made = std::make_unique<TQelShDrillTool>(ARouteWidth, ARouteWidth, DrCarbide, 0, 0, 0);
    made->SetTag(94);
    TQelShDrillTool* tool = rout->FShapes.Add(std::move(made));
    auto slot = std::make_unique<TQelFeSlotItem>(path, tool);
    slot->SetName(QStringLiteral("Outer"));
    slot->SetPlating(false);
    // With the cutter, as a contour's slot: the route box is the board plus the route's width.
    slot->CalculateBoundingBox();
    lastSetOf(*rout).InsertFeature(0, std::move(slot));
  }

  // The route contour runs clockwise, inner contours counter-clockwise.
  FProfileRoute.Clear();
  TQelSetItem& last = lastSetOf(*rout);
  if (last.FeatureCount() > 0) {
    if (auto* outer = dynamic_cast<TQelFeSlotItem*>(last.FFeatures.First())) {
      if (outer->OriginallyClosed() && !outer->GetIsClockwise()) outer->ReverseDirection();
      const TQelListPolyStep& steps = outer->Segments();
      for (qsizetype i = 0; i < steps.Count(); ++i)
        FProfileRoute.Add(steps.GetItem(i)->Clone(TQelPoint(), 0, false));
      for (qsizetype i = 1; i < last.FeatureCount(); ++i) {
        auto* slot = dynamic_cast<TQelFeSlotItem*>(last.FFeatures.GetItem(i));
        if (slot && slot->OriginallyClosed() && slot->GetIsClockwise()) slot->ReverseDirection();
      }
    }
  }
  CalculateBoundingBox(true);
  return rout;
}

// ---------------------------------------------------------------------------------------------
// Automatic contours from plain outline drawings

namespace {

constexpr int32_t kMinChainSize = 10000000;  // smaller drawings are marks, not contours

const QString kSeparate = QStringLiteral("Separate");
const QString kTouching = QStringLiteral("Touching");

std::unique_ptr<TQelPolyStepItem> stepOf(const TQelFeature* f) {
  if (const auto* arc = dynamic_cast<const TQelFeArc*>(f))
    return std::make_unique<TQelPolyStepItem>(arc->EndLocation(), arc->Center(),
                                              arc->ClockWise() ? psCWArc : psCCWArc);
  if (const auto* line = dynamic_cast<const TQelFeLine*>(f))
    return std::make_unique<TQelPolyStepItem>(line->EndLocation());
  throw Exception(QStringLiteral("Unknown object type during contour creation"));
}

// The chain's extent without brush sizes.
TQelBox chainBox(TQelSetItem& set) {
  TQelBox box = TQelBox::Cleared();
  for (qsizetype i = 0; i < set.FeatureCount(); ++i) {
    TQelFeature* f = set.FFeatures.GetItem(i);
    TQelBox b = f->CalculateBoundingBox();
    if (const TQelShape* brush = f->Shape()) {
      b.W = checkedSub(b.W, brush->BoundBox.W);
      b.S = checkedSub(b.S, brush->BoundBox.S);
      b.E = checkedSub(b.E, brush->BoundBox.E);
      b.N = checkedSub(b.N, brush->BoundBox.N);
    }
    box.Union(b);
  }
  return box;
}

void closeSlot(TQelFeSlotItem& slot) {
  if (slot.Segments().Count() > 0 && slot.GetEndLocation() != slot.Location())
    slot.AddSegment(std::make_unique<TQelPolyStepItem>(slot.Location()));
}

}  // namespace

namespace {

// The outline's chains found for a contour: a scratch layer holding one set per chain kept, and the
// set of the outer chain; no outer set when the drawing gives no contour. With gaps given, the
// ends that miss each other by a slip of the pen are joined first.
struct ContourChains {
  std::unique_ptr<TQelLayerItem> sel;
  TQelSetItem* outer = nullptr;
  QString why;  // without an outer set: why the drawing gives no contour

  ContourChains&& refused(const QString& reason) {
    why = reason;
    return std::move(*this);
  }
};

const QString kNoClosedPath = QStringLiteral("it holds no closed path of 10 mm or more");
const QString kPathsCross =
    QStringLiteral("its closed paths cross or touch each other, so none of them is the edge");

ContourChains contourChains(TQelLayerItem& outline, OutlineGapReport* gaps) {
  ContourChains result;
  TQelClassIDs segments;
  segments.Include(CTQelFeLine);
  segments.Include(CTQelFeArc);
  const TQelBox box = outline.CalculateBoundingBox(true);
  result.sel = std::make_unique<TQelLayerItem>(0);
  TQelLayerItem* sel = result.sel.get();
  outline.SelectFeatures(box, *sel, kChainGap, segments);
  if (sel->ShapeCount() == 0 || sel->SetCount() == 0 || sel->FeatureCount() <= 1)
    return result.refused(kNoClosedPath);

  // Chains, one set each, in the order the sort found them.
  sel->MergeAllSets();
  TQelListFeature& all = sel->FSets.First()->FFeatures;
  all.RemoveCoveredSegments(false);
  if (gaps) {
    std::vector<const TQelFeature*> bridges;  // lines added across gaps of two arcs: owned by all
    *gaps = JoinOutlineGaps(all, bridges);
  }
  for (qsizetype i = 0; i < all.Count(); ++i) {
    all.GetItem(i)->SetName(QString::number(all.GetItem(i)->Tag()));
    all.GetItem(i)->SetTag(0);
  }
  all.PolygonSort(kChainGap, false, &sel->FShapes, false);
  {
    std::vector<std::unique_ptr<TQelFeature>> order;
    while (!all.IsEmpty())
      order.emplace_back(static_cast<TQelFeature*>(all.ExtractAt(0).release()));
    size_t i = 0;
    while (i < order.size()) {
      const size_t n = size_t(std::max(0, order[i]->Tag())) + 1;
      TQelSetItem& set = *sel->FSets.GetItem(sel->AddSetItem(0));
      for (size_t k = i; k < std::min(order.size(), i + n); ++k)
        set.AddFeature(std::move(order[k]));
      i += n;
    }
    sel->FSets.Delete(0);
  }

  std::vector<TQelBox> boxes;
  for (qsizetype s = sel->SetCount() - 1; s >= 0; --s) {
    TQelSetItem& set = *sel->FSets.GetItem(s);
    const TQelBox b = chainBox(set);
    const auto* first = dynamic_cast<const TQelFeSegment*>(set.FFeatures.First());
    const auto* lastSeg = dynamic_cast<const TQelFeSegment*>(set.FFeatures.Last());
    const bool open = !first || !lastSeg ||
                      !first->Location().Colocated(lastSeg->EndLocation(), kChainGap, kChainGap);
    if (set.FeatureCount() == 1 ||
        (b.GetWidth() < kMinChainSize && b.GetHeight() < kMinChainSize) || open)
      sel->FSets.Delete(s);
  }
  if (sel->SetCount() == 0) return result.refused(kNoClosedPath);
  for (qsizetype s = 0; s < sel->SetCount(); ++s) boxes.push_back(chainBox(*sel->FSets.GetItem(s)));

  // The outer contour holds all others; chains crossing it or each other make no contour.
  qsizetype cand = 0;
  for (qsizetype s = 1; s < sel->SetCount(); ++s) {
    TQelSetItem& other = *sel->FSets.GetItem(s);
    if (!other.Name().isEmpty()) continue;
    TQelSetItem& c = *sel->FSets.GetItem(cand);
    switch (boxes[size_t(cand)].Check(boxes[size_t(s)])) {
      case crSurroundedBy:
        cand = s;
        break;
      case crSeparate:
        c.SetName(kSeparate);
        other.SetName(kSeparate);
        break;
      case crOverlap:
      case crIdentical:
        c.SetName(kTouching);
        other.SetName(kTouching);
        break;
      case crSurrounds:
        break;
    }
  }
  if (!sel->FSets.GetItem(cand)->Name().isEmpty()) return result.refused(kPathsCross);
  TQelSetItem* outerSet = sel->FSets.GetItem(cand);
  for (qsizetype s = sel->SetCount() - 1; s >= 0; --s)
    if (sel->FSets.GetItem(s)->Name() == kTouching) {
      sel->FSets.Delete(s);
      boxes.erase(boxes.begin() + s);
    }
  if (sel->SetCount() == 0) return result.refused(kPathsCross);
  for (qsizetype i = 0; i < sel->SetCount(); ++i)
    for (qsizetype j = i + 1; j < sel->SetCount(); ++j) {
      if (sel->FSets.GetItem(i) == outerSet || sel->FSets.GetItem(j) == outerSet) continue;
      if (boxes[size_t(i)].Check(boxes[size_t(j)]) != crSeparate)
        return result.refused(kPathsCross);
    }
  result.outer = outerSet;
  return result;
}

}  // namespace

int TQelStepItem::AutoContour(AutoContourReport* AReport) {
  if (AReport) *AReport = {};
  if (HasValidOuterContour()) return 0;
  // Without an outline file, a drawing on the user layer gives the contour: a fab drawing shows
  // the board's edge as a closed chain around its notes, and stays a drawing itself.
  TQelLayerItem* outline = FLayers.GetFirstItemWithLayerID(kOutlineLayer);
  if (!outline) outline = FLayers.GetFirstItemWithLayerID(kUserLayer);
  if (!outline) return 0;
  // A finer drawing (arcs flattened into thousands of chords) is too costly to chain; the user is
  // told so, not that the drawing does not close.
  constexpr qsizetype kMostStrokes = 3000;
  if (outline->FeatureCount() > kMostStrokes) {
    if (AReport)
      AReport->why = QStringLiteral("it holds %1 strokes, more than the %2 a contour is made of")
                         .arg(outline->FeatureCount())
                         .arg(kMostStrokes);
    return 0;
  }

  // Ends that miss each other by a slip of the pen are joined first; should the joins spoil the
  // verdict, the drawing as it stands is tried again.
  OutlineGapReport gaps;
  ContourChains chains = contourChains(*outline, &gaps);
  if (!chains.outer) {
    ContourChains drawn = contourChains(*outline, nullptr);
    if (drawn.outer) {
      chains = std::move(drawn);
      gaps = {};
    }
  }
  if (AReport) {
    AReport->gaps = gaps;
    AReport->why = gaps.remaining.empty() ? chains.why : QStringLiteral("it does not close");
  }
  if (!chains.outer) return 0;
  // Why the outer chain gave no route, when it gives none.
  QString outerWhy = QStringLiteral("its outer path gives no route");
  TQelLayerItem* sel = chains.sel.get();
  TQelSetItem* outerSet = chains.outer;

  for (qsizetype s = 0; s < sel->SetCount(); ++s) {
    TQelListFeature& fs = sel->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i) fs.GetItem(i)->SetTag(fs.GetItem(i)->Name().toInt());
  }
  bool existed = false;
  const bool routWasThere = FLayers.GetFirstItemWithLayerID(kRoutLayer) != nullptr;
  TQelLayerItem* rout = findOrAddRoutLayer(*this, existed);
  SetID(1);

  for (qsizetype s = 0; s < sel->SetCount(); ++s) {
    TQelSetItem& chain = *sel->FSets.GetItem(s);
    const bool outer = &chain == outerSet;
    const int32_t tag = outer ? 91 : 81;
    TQelShDrillTool* tool = rout->FShapes.GetDrillToolByTag(tag);
    if (!tool) {
      auto made = std::make_unique<TQelShDrillTool>(100000, false);
      made->SetTag(tag);
      made->SetOrigWidth(1600000);
      tool = rout->FShapes.Add(std::move(made));
    }
    const TQelFeature* first = chain.FFeatures.First();
    auto slot = std::make_unique<TQelFeSlotItem>(first->Location(), tool, false);
    slot->SetTag(ID());
    slot->AddSegment(stepOf(first));
    for (qsizetype i = 1; i < chain.FeatureCount(); ++i) {
      stepOf(chain.FFeatures.GetItem(i));  // only lines and arcs make a contour
      slot->AddSegment(*chain.FFeatures.GetItem(i), kChainGap);
    }
    closeSlot(*slot);
    const QString crosses = QStringLiteral("its outer path crosses itself");
    if (selfIntersects(slot->Segments())) {
      if (outer) outerWhy = crosses;
      continue;
    }
    slot->ConvertLinesToArcs();
    slot->Segments().MergeSplittedLines();
    if (selfIntersects(slot->Segments())) {
      if (outer) outerWhy = crosses;
      continue;
    }
    closeSlot(*slot);
    // A hole drawn as two half arcs is a polygon only with its arcs cut at the quadrants.
    slot->Segments().SplitMultiQuadrantArcs(slot->Location());
    slot->SetName(outer ? QStringLiteral("Outer") : QStringLiteral("Inner"));
    slot->SetOriginallyClosed(true);
    slot->SetIsClockwise(slot->Segments().GetIsClockWise());

    bool fits = false;
    for (const int32_t width : {1600000, 1200000, 1000000, 800000}) {
      const int32_t half = (width - 100000) / 2;
      if (!slot->OffsetValid(outer ? half : -half)) continue;
      const TQelPolyStepItem* smallest = slot->Segments().SmallestRadius(!outer, true);
      if (smallest && smallest->Radius() + 100000 < width / 2.0) continue;
      if (width < tool->OrigWidth()) tool->SetOrigWidth(width);
      fits = true;
      break;
    }
    if (!fits) {
      if (outer)
        outerWhy = QStringLiteral("its outer path has corners too tight for a 0.8 mm cutter");
      continue;
    }
    slot->CalculateBoundingBox();
    if (outer && rout->SetCount() > 0)
      rout->LastSet()->InsertFeature(0, std::move(slot));
    else
      rout->AddFeature(std::move(slot));
  }

  rout->PurgeShapes();
  const bool made =
      rout->SetCount() > 0 && rout->LastSet()->FFeatures.IndexOfName(QStringLiteral("Outer")) >= 0;
  if (!made && AReport) AReport->why = outerWhy;
  if (rout->SetCount() > 0 && !made) {
    rout->LastSet()->FFeatures.Clear();
    rout->PurgeShapes();
  }
  // No contour made: a rout layer made for it would stay behind empty, saved and exported.
  if (!routWasThere && rout->HasNoFeatures()) {
    FLayers.Remove(rout);
    return 0;
  }
  return rout->SetCount() > 0 ? int(rout->LastSet()->FeatureCount()) : 0;
}

// ---------------------------------------------------------------------------------------------
// Profile, rout layers and keep-out

void TQelStepItem::AddProfileAndRoutLayers() {
  if (dynamic_cast<const TQelStepContainer*>(this))
    throw Exception(QStringLiteral("Must flatten before generating profile"));
  TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(kRoutLayer);
  if (FLayers.GetFirstItemWithLayerID(kProfileLayer) || !rout) return;

  if (rout->SetCount() > 0) {
    const TQelListFeature& fs = rout->LastSet()->FFeatures;
    const TQelFeSlotItem* largest = nullptr;
    int64_t largestArea = -1;
    for (qsizetype i = 0; i < fs.Count(); ++i) {
      const auto* slot = dynamic_cast<const TQelFeSlotItem*>(fs.GetItem(i));
      if (!slot || !isOuterName(slot->Name()) || slot->Segments().Count() == 0) continue;
      const int64_t area = std::llabs(slot->Segments().Area());
      if (area > largestArea) {
        largestArea = area;
        largest = slot;
      }
    }
    if (largest) {
      auto profile = std::make_unique<TQelLayerItem>(kProfileLayer);
      profile->SetName(Name() + profile->FLayerID.FileSuffix(false));
      profile->AddFeature(regionFromSlot(*largest));
      profile->CalculateBoundingBox(false);
      FLayers.Add(std::move(profile));
    }
  }

  struct Split {
    int32_t layerId;
    int32_t lo, hi;
  };
  for (const Split& part : {Split{257, 60, 69}, Split{258, 70, 89}, Split{259, 95, 95}}) {
    std::unique_ptr<TQelLayerItem> copy = rout->Clone(0, 0, 0, false);
    copy->FLayerID = TQelLayerID(part.layerId);
    // Named like the rout layer itself: a copy keeping layer 256's name would be exported to the
    // same file and overwrite it.
    copy->SetName(Name() + copy->FLayerID.FileSuffix(false));
    for (qsizetype s = 0; s < copy->SetCount(); ++s) {
      TQelListFeature& fs = copy->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = fs.Count() - 1; i >= 0; --i) {
        const TQelFeature* f = fs.GetItem(i);
        const int32_t t = toolTag(f);
        if (!inRange(t, part.lo, part.hi)) {
          fs.Delete(i);
        } else if (inRange(t, 80, 89)) {
          if (const auto* slot = dynamic_cast<const TQelFeSlotItem*>(f)) {
            std::unique_ptr<TQelFePolygonItem> region = regionFromSlot(*slot);
            region->SetShape(slot->Shape());
            fs.Replace(std::move(region), i);
          }
        }
      }
    }
    copy->PurgeShapes();
    if (copy->FeatureCount() > 0) {
      copy->CalculateBoundingBox(true);
      FLayers.Add(std::move(copy));
    }
  }
}

int32_t TQelStepItem::KeepOutDist() const {
  if (FProfileKeepOut.IsValidPolygon() && !FKeepOutBox.ZeroExtent()) return checkedSub(BoundBox().W, FKeepOutBox.W);
  return RouteWidth();
}

void TQelStepItem::AddProfileKeepOut(int32_t AKeepOutDistance) {
  FProfileKeepOut.Clear();
  if (RouteWidth() >= AKeepOutDistance || dynamic_cast<const TQelStepContainer*>(this)) return;
  for (qsizetype i = 0; i < FProfile.Count(); ++i)
    FProfileKeepOut.Add(FProfile.GetItem(i)->Clone(TQelPoint(), 0, false));
  FProfileKeepOut.Offset(AKeepOutDistance / 2, false);
  FKeepOutBox = FBoundBox;
  FKeepOutBox.Expand(AKeepOutDistance);
}

// ---------------------------------------------------------------------------------------------
// Slots for the router: directions and pre-drilled ends

void TQelStepItem::PrepareSlotsForManufacture() {
  TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(kRoutLayer);
  if (!rout || rout->SetCount() == 0) return;
  TQelLayerItem* drills = FLayers.GetFirstItemWithLayerID(kPreDrillLayer);
  if (!drills) drills = FLayers.Add(std::make_unique<TQelLayerItem>(kPreDrillLayer));

  std::vector<TQelFeSlotItem*> paths;
  for (qsizetype s = 0; s < rout->SetCount(); ++s) {
    const TQelListFeature& fs = rout->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* slot = dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i))) paths.push_back(slot);
  }
  for (TQelFeSlotItem* slot : paths) {
    const int32_t t = toolTag(slot);
    if (!slot->OriginallyClosed()) continue;
    if (inRange(t, 80, 89) && slot->GetIsClockwise())
      slot->ReverseDirection();
    else if (inRange(t, 90, 94) && !slot->GetIsClockwise())
      slot->ReverseDirection();
  }

  TQelSetItem* set = drills->GetOrCreateSet(QStringLiteral("TABPREDRILL"));
  for (TQelFeSlotItem* slot : paths) {
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(slot->Shape());
    if (!tool || tool->Width() < 390000) continue;
    const TQelShDrillTool wanted(tool->Width(), slot->Plating());
    qsizetype index = drills->IdenticalShapeIndex(wanted);
    const bool found = index >= 0;
    if (!found) index = drills->AddShape(std::make_unique<TQelShDrillTool>(wanted));
    TQelShape* drill = drills->FShapes.GetItem(index);
    if (slot->IsValidPolygon(1000, 1000) || slot->Segments().Count() == 0) continue;
    // A tool already in the table below its first place drills holes of its own there: only holes
    // that really sit on the end keep a pre-drill away. A tool just added has none yet, and any
    // hole overlapping the end does.
    const bool narrow = found && index > 0;
    const int32_t size = narrow ? tool->Width() / 3 * 2 : tool->Width();
    TQelBoxCheckResults blocking;
    blocking.Include(crSurrounds);
    blocking.Include(crIdentical);
    if (!narrow) blocking.Include(crOverlap);
    for (const TQelPoint p : {slot->Location(), slot->GetEndLocation()}) {
      if (drills->FSets.FeatureCountInBox(TQelBox::CreateCentered(size, p), blocking) > 0) continue;
      auto hole = std::make_unique<TQelFeHoleItem>(p, drill, slot->Plating());
      hole->CalculateBoundingBox();
      set->AddFeature(std::move(hole));
    }
  }
  if (drills->FeatureCount() == 0) FLayers.Remove(drills);
}
