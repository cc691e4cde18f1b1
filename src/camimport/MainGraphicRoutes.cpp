// Route tools, routes and contours on the contour work layer.

#include "board/OutlineGaps.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "camimport/MainGraphic.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// In nanometres, so 0.1 mm. The sort, the closed tests and the calls that append to a route share
// this tolerance; if one of them used another value, a chain could sort as connected and then fall
// apart while its route is built.
constexpr int32_t kChainGap = 100000;
static_assert(kChainGap == kGapSame, "the gap report must see ends as the chain sort does");

// Lengths are held in nanometres, so dividing by 1e6 gives millimetres: 2400000 reads as 2.4, with
// the decimal sign of the user's format.
QString mmUser(int32_t nm, const char* pattern = "0.###") {
  return FormatFloat(QString::fromLatin1(pattern), nm / 1e6, userFormat());
}

// Lines and arcs both count as segments; pads and slots do not, and a null pointer gives false.
bool isSegment(const TQelFeature* f) { return dynamic_cast<const TQelFeSegment*>(f) != nullptr; }

// A null layer and a layer without sets both give null, so callers need a single test before they
// touch the features.
TQelSetItem* lastSet(TQelLayerItem* l) { return l && l->SetCount() ? l->LastSet() : nullptr; }

// Sorts a selection into connected chains; the sort uses the tags, so they travel in the names.
void sortChains(TQelListFeature& fs) {
  // Whatever name a feature had is overwritten with its tag text and is not put back after the
  // sort.
  for (qsizetype i = 0; i < fs.Count(); ++i) fs.GetItem(i)->SetName(QString::number(fs.GetItem(i)->Tag()));
  fs.PolygonSort(kChainGap, false, nullptr, false);
  // The sort has changed the order, so each tag is read back from the feature's own name and not
  // by its old position.
  for (qsizetype i = 0; i < fs.Count(); ++i) fs.GetItem(i)->SetTag(fs.GetItem(i)->Name().toInt());
}

// The smallest arc radius of a route's steps (only arcs centred inside when insideOnly), or -1.
double smallestArc(const TQelFeSlotItem& route, bool insideOnly) {
  // Callers read a negative result as a route without arcs that matter, so -1 must never be taken
  // as a radius.
  const TQelPolyStepItem* s = route.Segments().SmallestRadius(insideOnly, insideOnly);
  if (!s) return -1;
  // The radius is the distance from the arc's end to its centre. Converting to double before
  // subtracting keeps far apart coordinates from overflowing 32 bits.
  return std::hypot(double(s->EndLocation.X) - s->Center.X, double(s->EndLocation.Y) - s->Center.Y);
}

// The pointers in fs are borrowed from the scratch list that owns the copies, so a chain is usable
// only while that list lives. An empty mark means that no conflict with another chain's box was
// found.
struct OutlineChain {
  std::vector<TQelFeature*> fs;
  TQelBox box = TQelBox::Cleared();
  QString mark;
};

// The automatic contour's chains: the outline's lines and arcs copied into scratch, sorted into
// chains, and judged (closed, 10 mm, one outer chain around separate inner ones). With gaps given,
// the copies' small gaps are joined first (the lines added are listed in bridges). False where the
// contour cannot be found; scratch then holds what was tried.
bool outlineChains(const TQelLayerItem& outline,
                   TQelListFeature& scratch,
                   std::vector<OutlineChain>& chains,
                   OutlineGapReport* gaps,
                   std::vector<const TQelFeature*>& bridges) {
  // AutoContour passes the same vector to a second attempt, so chains left from the first must go.
  chains.clear();
  for (qsizetype k = 0; k < outline.SetCount(); ++k) {
    const TQelListFeature& src = outline.FSets.GetItem(k)->Features();
    for (qsizetype i = 0; i < src.Count(); ++i)
      if (isSegment(src.GetItem(i))) {
        // Tags, names and joins are changed below; working on clones leaves the outline layer as
        // it was read.
        std::unique_ptr<TQelFeature> c = src.GetItem(i)->Clone(TQelPoint(0, 0), 0, false);
        c->SetTag(src.GetItem(i)->Tag());
        scratch.Add(std::move(c));
      }
  }
  // A lone segment is not taken as a contour, even if its own ends meet; the chain test further
  // down keeps the same minimum of two.
  if (scratch.Count() < 2) return false;
  scratch.RemoveCoveredSegments(false);
  // Joining comes before the tags are saved and the chains sorted, so the added lines are named
  // and sorted like the copies.
  if (gaps) *gaps = JoinOutlineGaps(scratch, bridges);
  for (qsizetype i = 0; i < scratch.Count(); ++i)
    scratch.GetItem(i)->SetName(QString::number(scratch.GetItem(i)->Tag()));
  // The sort replaces the tags with its own chain marks, which the loop below reads; the real tags
  // wait in the names.
  scratch.PolygonSort(kChainGap, false, nullptr, false);
  if (!isSegment(scratch.GetItem(0))) return false;
  for (qsizetype i = 0; i < scratch.Count(); ++i) {
    TQelFeature* f = scratch.GetItem(i);
    if (!isSegment(f)) break;
    // After the sort a positive tag opens a chain and any other value continues it. Tags 1, 0, 0,
    // 2, 0 would give a chain of three and a chain of two. The first segment opens a chain
    // whatever its tag.
    if (f->Tag() > 0 || chains.empty()) chains.emplace_back();
    chains.back().fs.push_back(f);
    chains.back().box.Union(f->CalculateBoundingBox());
  }
  // Only closed chains of at least 10 mm count.
  std::erase_if(chains, [](const OutlineChain& c) {
    const auto* first = static_cast<const TQelFeSegment*>(c.fs.front());
    const auto* last = static_cast<const TQelFeSegment*>(c.fs.back());
    // A chain is too small only when both sides of its box are below 10 mm: 12 x 5 mm stays, 9 x 9
    // mm goes. The last segment must also end where the first one starts, within the chain
    // tolerance.
    return c.fs.size() < 2 || (c.box.GetWidth() < 10000000 && c.box.GetHeight() < 10000000) ||
           !first->Location().Colocated(last->EndLocation(), kChainGap, kChainGap);
  });
  if (chains.empty()) return false;
  // Index of the outermost chain found so far. The search compares bounding boxes, not the true
  // shapes.
  size_t cand = 0;
  if (chains.size() > 1) {
    for (size_t i = 1; i < chains.size(); ++i) {
      if (!chains[i].mark.isEmpty()) continue;
      // Take two separate cut-outs A and B followed by their outline C. A against B marks both
      // SEP, then A is surrounded by C, so C becomes the candidate without a mark and the search
      // succeeds. With C first, it surrounds both and nothing is marked.
      switch (chains[cand].box.Check(chains[i].box)) {
        case crSurrounds:
          break;
        case crSurroundedBy:
          cand = i;
          break;
        case crSeparate:
          chains[cand].mark = chains[i].mark = QStringLiteral("SEP");
          break;
        default:
          chains[cand].mark = chains[i].mark = QStringLiteral("CONTACT");
          break;
      }
    }
    // A candidate that still carries a mark lies beside or across another chain, so no single
    // chain can be called the outer one.
    if (!chains[cand].mark.isEmpty()) return false;
    std::vector<OutlineChain> kept;
    // The outer chain must come first: AutoContour makes the outer route from index 0 and inner
    // routes from the rest.
    kept.push_back(chains[cand]);
    // Chains marked SEP were merely beside an earlier candidate and stay as inner ones; those
    // marked CONTACT are left out.
    for (size_t i = 0; i < chains.size(); ++i)
      if (i != cand && chains[i].mark != QLatin1String("CONTACT")) kept.push_back(chains[i]);
    chains = std::move(kept);
    if (chains.empty()) return false;
    // Inner chains whose boxes nest, touch or overlap make the whole contour ambiguous, so the
    // attempt fails and no chain is picked.
    for (size_t a = 1; a < chains.size(); ++a)
      for (size_t b = a + 1; b < chains.size(); ++b)
        if (chains[a].box.Check(chains[b].box) != crSeparate) return false;
  }
  // The chains point at these same features, so restoring the tags here lets AutoContour report
  // the numbers of the source features.
  for (qsizetype i = 0; i < scratch.Count(); ++i)
    scratch.GetItem(i)->SetTag(scratch.GetItem(i)->Name().toInt());
  return true;
}

}  // namespace

// --- route tools -------------------------------------------------------------------------------

TQelShDrillTool* TMainGraphic::RouteTool(int kind, int32_t AWidth, bool Plated) {
  // Kind is 0 for outer, 1 for inner, 2 for slot and 3 for scoring routes. It picks a tag range,
  // together with plating: 90-94 outer, 80-89 inner, 70-79 slot, 61-69 plated inner or slot, 95
  // scoring. A tool of the same cutter width is reused; otherwise a new one is added.
  TQelListShape& shapes = FLayContour->Shapes();
  // A tool has two widths: the drawn one, which may be a thin line, and the cutter's, kept as
  // OrigWidth and used by the size checks.
  auto makeTool = [&](int32_t tag, int32_t drawn) {
    auto tool = std::make_unique<TQelShDrillTool>(drawn, Plated);
    tool->SetOrigWidth(AWidth);
    tool->SetTag(tag);
    tool->SetName(Plated ? QString() : QStringLiteral("NP"));
    // The lookup below reads outer cutter widths from this table, indexed by tag less 90, so each
    // new outer tool must be entered here.
    if (kind == 0) FOuterTools[size_t(tag - 90)] = AWidth;
    TQelShDrillTool* raw = tool.get();
    FLayContour->AddShape(std::move(tool));
    return raw;
  };
  // The unplated default cutter has a fixed tag at the start of its range: 90, 80 or 70. The
  // search below is then not needed.
  if (AWidth == kDefaultRouteDia && !Plated && kind >= 0 && kind <= 2) {
    const int32_t tag = kind == 0 ? 90 : kind == 1 ? 80 : 70;
    if (TQelShape* s = shapes.GetItemByTag(tag)) return dynamic_cast<TQelShDrillTool*>(s);
    return makeTool(tag, kind == 2 ? kDefaultRouteDia : kContourLineWidth);
  }
  int32_t first = 0, last = 0;
  switch (kind) {
    case 0: first = 90; last = 94; break;
    case 1: first = Plated ? 61 : 80; last = Plated ? 69 : 89; break;
    case 2: first = Plated ? 61 : 70; last = Plated ? 69 : 79; break;
    case 3: first = 95; last = 95; break;
    default: return nullptr;
  }
  // The first tag of an unplated range is reserved for the default cutter, so other widths start
  // at 91, 81 or 71.
  if (!Plated && kind <= 2) ++first;
  int32_t occupied = 0;
  for (int32_t tag = first; tag <= last; ++tag) {
    // Scoring tools of several widths share tag 95: look at every tool of the tag.
    for (qsizetype i = 0; i < shapes.Count(); ++i) {
      auto* tool = dynamic_cast<TQelShDrillTool*>(shapes.GetItem(i));
      if (shapes.GetItem(i)->Tag() != tag) continue;
      // Tags are visited in rising order, so this ends as the highest one in use. A new tool takes
      // the next number and holes are not refilled: with 91 and 93 in use it gets 94.
      occupied = tag;
      if (!tool) continue;
      const int32_t dia = kind == 0 ? FOuterTools[size_t(tag - 90)] : tool->OrigWidth();
      if (dia == AWidth) return tool;
    }
  }
  // Scoring tools all stay on tag 95, whatever their width. For the other kinds a full range
  // pushes the tag past last, and the call throws before it adds a tool.
  const int32_t tag = kind == 3 ? 95 : occupied ? occupied + 1 : first;
  if (tag > last)
    throw Exception(QStringLiteral("Error: Cannot create so many different cutting tool sizes."));
  // Outer and unplated inner routes show as thin lines, while slots, scoring and plated routes are
  // drawn at the cutter's full width.
  const bool thin = kind == 0 || (kind == 1 && !Plated);
  return makeTool(tag, thin ? kContourLineWidth : AWidth);
}

bool TMainGraphic::SameTag(const TQelFeature& A, const TQelFeature& B) { return A.Tag() == B.Tag(); }

// Either end of a line or arc may match, within the chain tolerance. A pad has no ends and gives
// false.
bool TMainGraphic::NearEndpoint(const TQelFeature& feature, TQelPoint point) {
  const auto* s = dynamic_cast<const TQelFeSegment*>(&feature);
  if (!s) return false;
  return s->EndLocation().Colocated(point, kChainGap, kChainGap) ||
         s->Location().Colocated(point, kChainGap, kChainGap);
}

// A step carries its end point, and for an arc its centre and direction, but no start: that is
// where the previous step ended, or the route's own location for the first step. Anything but a
// line or arc throws.
std::unique_ptr<TQelPolyStepItem> TMainGraphic::SegmentToStep(const TQelFeature& feature) {
  if (const auto* arc = dynamic_cast<const TQelFeArc*>(&feature))
    return std::make_unique<TQelPolyStepItem>(arc->EndLocation(), arc->Center(),
                                              arc->ClockWise() ? psCWArc : psCCWArc);
  if (const auto* line = dynamic_cast<const TQelFeLine*>(&feature))
    return std::make_unique<TQelPolyStepItem>(line->EndLocation());
  throw Exception(QStringLiteral("Unknown object type during contour creation"));
}

// Opens a route with a single segment; the caller appends the rest of the chain with AddSegment.
// The tag given here is the route number, not the tag of the source feature.
std::unique_ptr<TQelFeSlotItem> TMainGraphic::SegmentToSlot(const TQelFeature& feature,
                                                            TQelShDrillTool* ADrillTool,
                                                            int32_t tag,
                                                            bool Plating) {
  std::unique_ptr<TQelPolyStepItem> step = SegmentToStep(feature);
  auto slot = std::make_unique<TQelFeSlotItem>(feature.Location(), ADrillTool, Plating);
  slot->SetTag(tag);
  slot->AddSegment(std::move(step));
  return slot;
}

// --- selection -----------------------------------------------------------------------------------

void TMainGraphic::ClearSelection() {
  // With no set there is nothing to clear, and listeners are not called.
  if (!FLayHighlight || FLayHighlight->SetCount() == 0) return;
  // Features go before shapes because they point at the shapes of this layer. Pointers into the
  // highlight are dead after this call.
  TQelListFeature& fs = FLayHighlight->LastSet()->Features();
  while (fs.Count()) fs.Delete(fs.Count() - 1);
  TQelListShape& sh = FLayHighlight->Shapes();
  while (sh.Count()) sh.Delete(sh.Count() - 1);
  if (OnAfterSelection) OnAfterSelection(this, TChainTypes().set(ctEmpty), 0);
}

// Adds copies to what is already highlighted, without clearing first. The copies keep the source
// tags, since AddRoutes reports its members by tag.
void TMainGraphic::SelectIntoHighlight(const std::vector<const TQelFeature*>& features) {
  if (OnBeforeSelection) OnBeforeSelection(this);
  for (const TQelFeature* f : features) {
    std::unique_ptr<TQelFeature> copy = f->Clone(TQelPoint(0, 0), 0, false);
    if (f->Shape()) {
      // The highlight layer has brushes of its own: the source layer keeps its table.
      const int32_t w = f->Shape()->BoundBox.GetWidth();
      TQelShape* brush = nullptr;
      // Lines and arcs share one round brush per width and name; other features get a clone of
      // their own shape.
      if (isSegment(f)) {
        for (qsizetype i = 0; i < FLayHighlight->ShapeCount() && !brush; ++i) {
          auto* b = dynamic_cast<TQelShBasic*>(FLayHighlight->Shapes().GetItem(i));
          // The name has to match too: AddRoutes treats a segment whose brush is called Outer
          // differently, so brushes of equal width must not be mixed.
          if (b && b->Width() == w && b->Name() == f->Shape()->Name()) brush = b;
        }
        if (!brush) {
          auto b = std::make_unique<TQelShBasic>(w, ShRound, 0.0f);
          b->SetName(f->Shape()->Name());
          FLayHighlight->AddShape(std::move(b));
          brush = FLayHighlight->LastShape();
        }
      } else {
        FLayHighlight->AddShape(f->Shape()->Clone(0, false));
        brush = FLayHighlight->LastShape();
      }
      copy->SetShape(brush);
    }
    copy->SetTag(f->Tag());
    FLayHighlight->AddFeature(std::move(copy));
  }
}

// Starts with the closed, orthogonal and single flags set and clears those the selection
// disproves. It also changes the highlight: covered segments are removed and the rest is reordered
// into chains.
TChainTypes TMainGraphic::DetermineChainTypes() {
  TQelSetItem* set = lastSet(FLayHighlight);
  if (!set || set->FeatureCount() == 0) return TChainTypes().set(ctEmpty);
  TChainTypes r;
  r.set(ctClosed).set(ctOrthogonal).set(ctSingle);
  TQelListFeature& fs = set->Features();
  fs.RemoveCoveredSegments(false);
  sortChains(fs);
  // Fewer than three features do not count as closed, nor does a selection whose first feature is
  // not a line or arc.
  if (!isSegment(fs.GetItem(0)) || fs.Count() < 3) r.reset(ctClosed);
  TQelFeature* chainStart = fs.GetItem(0);
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    TQelFeature* f = fs.GetItem(i);
    auto* seg = dynamic_cast<TQelFeSegment*>(f);
    if (dynamic_cast<TQelFeArc*>(f) || dynamic_cast<TQelFePadItem*>(f)) r.reset(ctOrthogonal);
    if (auto* line = dynamic_cast<TQelFeLine*>(f))
      if (line->Location().X != line->EndLocation().X && line->Location().Y != line->EndLocation().Y)
        r.reset(ctOrthogonal);
    if (i == 0) continue;
    if (!seg) r.reset(ctClosed);
    if (r.test(ctClosed) && seg) {
      auto* prev = dynamic_cast<TQelFeSegment*>(fs.GetItem(i - 1));
      // A break between neighbours means a new chain starts here. The chain before it must have
      // returned to its own start, or the selection is not closed.
      if (!prev || !seg->IsConnectedWith(*prev, kChainGap)) {
        r.reset(ctSingle);
        if (!prev || !prev->EndLocation().Colocated(chainStart->Location(), kChainGap, kChainGap))
          r.reset(ctClosed);
        chainStart = f;
      }
      // No later break ends the last chain, so it is judged at the last feature. That feature must
      // not be the chain's own first segment, so a lone segment at the end does not pass as
      // closed.
      if (i == fs.Count() - 1 && r.test(ctClosed) &&
          !(seg->EndLocation().Colocated(chainStart->Location(), kChainGap, kChainGap) &&
            f != chainStart))
        r.reset(ctClosed);
    }
  }
  // Once an outer contour exists, the selection is not reported as single. ValidContour may also
  // put its warning into fMessageToCAM, so this query can change state.
  if (ValidContour()) r.reset(ctSingle);
  return r;
}

// Tests whether the path can be moved aside by nearly the cutter's radius, 0.05 mm less: a 2.4 mm
// cutter gives 1150000 for an outer route and -1150000 for the others. The route's name decides
// the direction and which arcs count, so it should be set before the call.
bool TMainGraphic::CanCompensate(TQelFeSlotItem& route, int32_t dia) const {
  const bool outer = route.Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0;
  const int32_t offset = outer ? (dia - 100000) / 2 : (100000 - dia) / 2;
  if (!route.OffsetValid(offset)) return false;
  const double r =
      smallestArc(route, route.Name().startsWith(QLatin1String("Inner"), Qt::CaseInsensitive));
  // An arc may be up to 0.1 mm tighter than the cutter's radius: with a 2.4 mm cutter a radius of
  // 1.1 mm passes and 1.0 mm does not. A route without arcs has nothing to fail here.
  return r < 0 || r + 100000 >= dia / 2.0;
}

// --- routes --------------------------------------------------------------------------------------

// One more than the highest route number: the outer route stands first whenever it was made, so
// the last route's number may be below it, and a number given twice would delete and highlight
// two routes as one.
int TMainGraphic::nextRouteNumber() const {
  int next = 1;
  if (TQelSetItem* set = lastSet(FLayContour))
    for (qsizetype i = 0; i < set->FeatureCount(); ++i)
      next = std::max(next, set->Features().GetItem(i)->Tag() + 1);
  return next;
}

// The pointers belong to the contour layer and keep its order. They must not be used after a route
// is deleted.
std::vector<TQelFeSlotItem*> TMainGraphic::routes() const {
  std::vector<TQelFeSlotItem*> r;
  if (TQelSetItem* set = lastSet(FLayContour))
    for (qsizetype i = 0; i < set->FeatureCount(); ++i)
      if (auto* s = dynamic_cast<TQelFeSlotItem*>(set->Features().GetItem(i))) r.push_back(s);
  return r;
}

bool TMainGraphic::askSize(int32_t dia, const QString& padSize, const QString& extra) {
  // One Yes covers the rest of the AddRoutes call, which resets the flag at its start. A No is not
  // remembered, so the next contour that is too tight asks again.
  if (fSizeAnswered) return true;
  const QString text = QStringLiteral("The selected tool diameter (") + mmUser(dia) +
                       QStringLiteral(" mm) appears to be too large to properly cut this ") +
                       padSize + QStringLiteral("contour.") + extra +
                       QStringLiteral("\r\nAre you sure you wish to create a contour with this tool size?");
  if (!AskYesNo(text)) return false;
  fSizeAnswered = true;
  return true;
}

// Undoes a route still being built. Cutting FContourIDs back to idsBefore works because tags are
// only appended meanwhile, so the caller must take that size before it adds the route's first tag.
// The route pointer must not be used afterwards.
void TMainGraphic::dropRoute(TQelFeSlotItem* route, size_t idsBefore, QStringList& members) {
  if (TQelSetItem* set = lastSet(FLayContour)) set->Features().Remove(route);
  FContourIDs.resize(idsBefore);
  members.clear();
}

// Turns the highlighted selection into routes, pads first and then chains, and clears the
// selection. The result has a line per route with its number and the tags of its source features,
// such as 3=12,15; without a selection it is empty.
QString TMainGraphic::AddRoutes(int mode, int32_t dia, bool plated, int32_t depth) {
  TQelSetItem* hl = lastSet(FLayHighlight);
  if (!hl || hl->FeatureCount() == 0) return QString();
  fSizeAnswered = false;
  QStringList list;
  // Clearing the selection deletes the features that hl and fs refer to, so this may only run when
  // they are no longer needed.
  auto cleanup = [&] {
    ClearSelection();
    Redraw();
    if (View.endpointsOff) View.endpointsOff();
  };
  // This may throw when the tags run out, so it stands before any route is added.
  TQelShDrillTool* tool = RouteTool(mode, dia, plated);
  int s = nextRouteNumber();
  TQelListFeature& fs = hl->Features();
  // The chain loop appends to a route only what connects with it, so segments must arrive in path
  // order.
  sortChains(fs);
  if (FLayContour->SetCount() == 0) FLayContour->AddSetItem(0);
  TQelSetItem* contour = FLayContour->LastSet();
  // A depth is written behind the name of inner and slot routes: depth 500 gives Inner=500. Code
  // that looks at these names must therefore allow for a suffix.
  const bool depthSuffix = depth != 0 && (mode == 1 || mode == 2);
  const QString suffix = depthSuffix ? QStringLiteral("=") + QString::number(depth) : QString();
  auto slotMessage = [&](const TQelFeSlotItem& route) {
    if (dia > 3200000)
      fMessageToCAM += QStringLiteral("Slot with tool diameter ") +
                       FormatFloat(QStringLiteral("0.0"), dia / 1e6, userFormat()) +
                       QStringLiteral("mm at ") + route.Location().AsText();
  };

  // Pads become closed routes on their outline shrunk by the tool radius.
  for (qsizetype i = fs.Count() - 1; i >= 0; --i) {
    // The loop runs backwards because each pad it handles is deleted from the list.
    auto* pad = dynamic_cast<TQelFePadItem*>(fs.GetItem(i));
    // The arrows that mark segment ends are pads as well, told apart by the prefix of their
    // shape's name; they must not become routes.
    if (!pad || !pad->Shape() || pad->Shape()->Name().startsWith(QLatin1String(kEndpointPrefix)))
      continue;
    const TQelShapeStyleEnum style = pad->Shape()->GetShapeStyle();
    if (style != ShsRound && style != ShsOval && style != ShsOval90 && style != ShsRect &&
        style != ShsSquare && style != ShsRoundedRect)
      continue;
    const TQelBox sb = pad->Shape()->BoundBox;
    const int32_t mn = std::min(sb.GetWidth(), sb.GetHeight());
    const int32_t mx = std::max(sb.GetWidth(), sb.GetHeight());
    bool make = true;
    // The user is asked when the pad's short side exceeds the cutter by less than 0.1 mm. With a
    // 2.4 mm cutter a side of 2.5 mm passes, and 2.45 mm asks.
    if (mn - 100000 < dia)
      make = askSize(dia, mmUser(mx) + QStringLiteral("x") + mmUser(mn) + QStringLiteral(" "), QString());
    if (make) {
      const TQelPoint c = pad->Location();
      const int32_t d = dia / 2;
      // These are the limits of the cutter's centre. A 6 x 4 mm pad at the origin with a 2.4 mm
      // cutter gives W and E at -1.8 and 1.8 mm, and S and N at -0.8 and 0.8 mm.
      const int32_t W = c.X - sb.GetWidth() / 2 + d, E = c.X + sb.GetWidth() / 2 - d;
      const int32_t S = c.Y - sb.GetHeight() / 2 + d, N = c.Y + sb.GetHeight() / 2 - d;
      const int32_t cx = (W + E) / 2, cy = (S + N) / 2;
      std::unique_ptr<TQelFeSlotItem> route;
      auto start = [&](TQelPoint p) { route = std::make_unique<TQelFeSlotItem>(p, tool, plated); };
      auto line = [&](TQelPoint p) { route->AddSegment(std::make_unique<TQelPolyStepItem>(p)); };
      auto arc = [&](TQelPoint p, TQelPoint ctr) {
        // skip
        route->AddSegment(std::make_unique<TQelPolyStepItem>(p, ctr, psCWArc));
      };
      // Each shape below is walked clockwise and returns to its start. The circle is made of four
      // quarter arcs, so no arc ends on its own start.
      if (style == ShsRound) {
        start({cx, N});
        arc({E, cy}, {cx, cy});
        arc({cx, S}, {cx, cy});
        arc({W, cy}, {cx, cy});
        arc({cx, N}, {cx, cy});
      } else if ((style == ShsOval || style == ShsOval90) && sb.GetWidth() > sb.GetHeight()) {
        // Radius of the rounded ends after shrinking. For the 6 x 4 mm pad above it is 0.8 mm, and
        // the straight sides run from -1.0 to 1.0 mm.
        const int32_t h = (N - S) / 2;
        start({W + h, N});
        line({E - h, N});
        arc({E, cy}, {E - h, cy});
        arc({E - h, S}, {E - h, cy});
        line({W + h, S});
        arc({W, cy}, {W + h, cy});
        arc({W + h, N}, {W + h, cy});
      } else if (style == ShsOval || style == ShsOval90) {
        const int32_t h = (E - W) / 2;
        start({W, N - h});
        arc({cx, N}, {cx, N - h});
        arc({E, N - h}, {cx, N - h});
        line({E, S + h});
        arc({cx, S}, {cx, S + h});
        arc({W, S + h}, {cx, S + h});
        line({W, N - h});
      } else if (auto* rounded = dynamic_cast<const TQelShRounded*>(pad->Shape());
                 rounded && style == ShsRoundedRect) {
        // The path keeps the tool radius off the pad's edge, so its corners are the pad's radius
        // less the tool's; a corner no rounder than the tool is cut round by the tool itself.
        const int32_t r = std::max(rounded->Cut() - d, 0);
        // A corner is drawn as an arc only if the pad rounds it and some radius is left. With a
        // 2.4 mm cutter, a corner of 1.5 mm leaves 0.3 mm and one of 1.0 mm leaves none, so the
        // path turns sharply there.
        const bool nw = rounded->NW() && r > 0, ne = rounded->NE() && r > 0;
        const bool se = rounded->SE() && r > 0, sw = rounded->SW() && r > 0;
        // With a rounded upper left corner the path starts at that arc's lower end, so the closing
        // line runs up the left side and meets it exactly.
        const TQelPoint first = nw ? TQelPoint(W, N - r) : TQelPoint(W, N);
        start(first);
        if (nw) arc({W + r, N}, {W + r, N - r});
        if (ne) {
          line({E - r, N});
          arc({E, N - r}, {E - r, N - r});
        } else {
          line({E, N});
        }
        if (se) {
          line({E, S + r});
          arc({E - r, S}, {E - r, S + r});
        } else {
          line({E, S});
        }
        if (sw) {
          line({W + r, S});
          arc({W, S + r}, {W + r, S + r});
        } else {
          line({W, S});
        }
        line(first);
      } else {
        start({W, N});
        line({E, N});
        line({E, S});
        line({W, S});
        line({W, N});
      }
      route->SetName(QStringLiteral("Track") + suffix);
      route->SetTag(s);
      route->CalculateBoundingBox();
      // The message reads the route, so it must come before ownership moves to the contour set.
      slotMessage(*route);
      contour->AddFeature(std::move(route));
      FContourIDs.push_back(pad->Tag());
      list << QString::number(s) + QStringLiteral("=") + QString::number(pad->Tag());
      ++s;
    }
    // The pad is removed even if the user declined its size, so it is finished with either way.
    fs.Delete(i);
  }
  if (fs.Count() == 0) {
    cleanup();
    return list.join(QStringLiteral("\r\n"));
  }

  // Chains of lines and arcs.
  bool firstRoute = true;
  // Route now being extended, or null between chains. The contour set owns it from the moment it
  // is opened, which is why a refusal has to remove it again.
  TQelFeSlotItem* route = nullptr;
  QStringList members;
  size_t idsBefore = FContourIDs.size();
  int32_t chainWidth = 0;
  bool drawnOuter = false;
  // Ends the open route: names it, checks it against the cutter, then either lists it or drops it.
  // It does nothing when no route is open.
  auto finish = [&]() {
    if (!route) return;
    if (mode <= 2) route->ConvertLinesToArcs();
    bool keep = true;
    if (mode == 0)
      route->SetName(QStringLiteral("Outer"));
    else if (mode == 2)
      route->SetName(QStringLiteral("Slot"));
    else if (mode == 3)
      route->SetName(QStringLiteral("Scoring"));
    else {
      // Still unnamed here, so every arc of the cut-out counts, not only those centred inside.
      if (!CanCompensate(*route, dia)) keep = askSize(dia, QString(), QString());
      route->SetName(QStringLiteral("Inner"));
      if (keep && plated) {
        // A plated cut-out has its path compensated here and now, and is then filed as a slot.
        route->Compensate(true);
        route->SetName(QStringLiteral("Slot"));
      }
    }
    if (keep) {
      route->SetName(route->Name() + suffix);
      if (mode <= 1) {
        // The chain's ends may differ by the tolerance, or the chain may be open. A last line
        // makes start and end identical, so the polygon steps below work on a closed path.
        if (route->GetEndLocation() != route->Location())
          route->AddSegment(std::make_unique<TQelPolyStepItem>(route->Location()));
        route->SplitSelfIntersectingPolygon();  // the loops cut off are discarded
        // A looser offset than in CanCompensate. A 2.4 mm cutter gives 1075000 for an outer route
        // and -1075000 for an inner one.
        const int32_t t = (mode == 0 ? 1 : -1) * (tool->OrigWidth() - 250000) / 2;
        if (!route->OffsetValid(t)) keep = askSize(tool->OrigWidth(), QString(), QString());
        const double r = smallestArc(*route, mode == 1);
        // Asks when the offset exceeds the smallest arc radius by more than 0.5 mm: with 1.075 mm,
        // arcs below 0.575 mm radius. An earlier Yes in this call answers it silently.
        if (keep && r >= 0 && std::abs(t) > r + 500000)
          keep = askSize(tool->OrigWidth(), QString(),
                         QStringLiteral("\r\nThe contour's smallest arc diameter is ") +
                             FormatFloat(QStringLiteral("0.0##"), 2 * r / 1e6, userFormat()) +
                             QStringLiteral(" mm."));
      }
    }
    if (!keep) {
      // The number s is not raised for a dropped route, so the next one takes it.
      dropRoute(route, idsBefore, members);
      route = nullptr;
      return;
    }
    list << QString::number(route->Tag()) + QStringLiteral("=") + members.join(QLatin1Char(','));
    members.clear();
    ++s;
    // On a wide drawn line the board's edge could be the centre or the inner side, so the user
    // decides from 0.6 mm up. A brush named Outer skips the question.
    if (mode == 0 && chainWidth >= 600000 && !drawnOuter) {
      const TQelBox b = route->Segments().BoundBox();
      const auto mm2 = [](int32_t v) { return FormatFloat(QStringLiteral("0.0#"), v / 1e6, userFormat()); };
      const int answer = ShowMsg(
          QStringLiteral("The selected outline segments have a line width of ") + mm2(chainWidth) +
              QStringLiteral(" mm.\r\nHow should this outline be used?"),
          MsgKind::Confirm,
          {QStringLiteral("Use centerline\r\nThis will give a board size of ") + mm2(b.GetWidth()) +
               QStringLiteral(" x ") + mm2(b.GetHeight()) + QStringLiteral(" mm"),
           QStringLiteral("Use inner edges\r\nThis will give a board size of ") +
               mm2(b.GetWidth() - chainWidth) + QStringLiteral(" x ") +
               mm2(b.GetHeight() - chainWidth) + QStringLiteral(" mm")},
          false, QStringLiteral("Create outer contour"));
      // The second button. A centreline box of 100 x 80 mm drawn with a 1 mm line was offered
      // there as 99 x 79 mm.
      if (answer == mrFirstCommand + 1) {
        const int32_t drawn = tool->Width();
        // The tool takes the drawn line's width just for this compensation. Other routes may share
        // the tool, so its own width must come back right after.
        tool->SetWidth(chainWidth);
        route->Compensate(true);
        tool->SetWidth(drawn);
      }
    }
    route->CalculateBoundingBox();
    route = nullptr;
  };

  const qsizetype total = fs.Count();
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    TQelFeature* f = fs.GetItem(i);
    if (!isSegment(f)) continue;
    // A negative result means that the segment does not connect, so the open route is finished and
    // a new one begins.
    if (route && route->AddSegment(*f, kChainGap) >= 0) {
      FContourIDs.push_back(f->Tag());
      members << QString::number(f->Tag());
      continue;
    }
    // The old route must be finished before the new one is opened, because finishing raises s,
    // clears the members and reads the old chain's width.
    finish();
    // Open the next route with this segment.
    std::unique_ptr<TQelFeSlotItem> opened = SegmentToSlot(*f, tool, s, plated);
    slotMessage(*opened);
    route = opened.get();
    // The outer contour goes to the front of the set, ahead of routes that were made earlier.
    if (firstRoute && mode == 0 && contour->FeatureCount() > 0)
      contour->InsertFeature(0, std::move(opened));
    else
      contour->AddFeature(std::move(opened));
    firstRoute = false;
    // Taken after the previous route is settled and before this one's first tag is added, as
    // dropRoute needs.
    idsBefore = FContourIDs.size();
    FContourIDs.push_back(f->Tag());
    members << QString::number(f->Tag());
    chainWidth = f->Shape() ? f->Shape()->BoundBox.GetWidth() : 0;
    drawnOuter = f->Shape() && f->Shape()->Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0;
    // A single selected segment becomes a route as it is, without closing it or checking the
    // cutter. Its name is just the depth suffix, which may be empty.
    if (total == 1) {
      route->SetName(suffix);
      route->CalculateBoundingBox();
      list << QString::number(s) + QStringLiteral("=") + members.join(QLatin1Char(','));
      cleanup();
      return list.join(QStringLiteral("\r\n"));
    }
  }
  // The loop finishes a route only when the next one starts, so the last one is still open here.
  finish();
  cleanup();
  if (View.boardSizeChanged) View.boardSizeChanged();
  return list.join(QStringLiteral("\r\n"));
}

// Adds a route that is already drawn. Unlike AddRoutes it makes no size checks and leaves
// FContourIDs alone, and its result pairs the route number with the feature's own ID.
QString TMainGraphic::AddRoute(std::unique_ptr<TQelFeSlotItem> f, int mode, int32_t dia, bool plated) {
  TQelShDrillTool* tool = RouteTool(mode, dia, plated);
  const int s = nextRouteNumber();
  f->SetShape(tool);
  f->SetTag(s);
  f->SetName(mode == 0 ? QStringLiteral("Outer") : mode == 1 ? QStringLiteral("Inner")
             : mode == 3 ? QStringLiteral("Scoring") : QStringLiteral("Slot"));
  // Read now, because f is empty once it has been moved into the layer.
  const int32_t id = f->ID();
  f->CalculateBoundingBox();
  FLayContour->AddFeature(std::move(f));
  FBoard->CalculateBoundingBox(true);
  if (View.showBoard) View.showBoard(FBoard.get());
  if (View.boardSizeChanged) View.boardSizeChanged();
  return QString::number(s) + QStringLiteral("=") + QString::number(id);
}

// Takes the text that AddRoutes returns: 3=12,15 deletes route 3 and frees tags 12 and 15. The
// text -1 empties the whole set, including features that are not routes.
void TMainGraphic::DeleteRoutes(const QString& ids) {
  TQelSetItem* set = lastSet(FLayContour);
  if (!set || set->FeatureCount() == 0) return;
  TQelListFeature& fs = set->Features();
  if (ids.trimmed() == QLatin1String("-1")) {
    while (fs.Count()) fs.Delete(fs.Count() - 1);
    FContourIDs.clear();
  } else {
    const QStringList lines = ids.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    QSet<int> numbers;
    // A line without a readable number gives 0, which nextRouteNumber never hands out, so it
    // matches no numbered route.
    for (const QString& l : lines) numbers.insert(l.section(QLatin1Char('='), 0, 0).trimmed().toInt());
    for (qsizetype i = fs.Count() - 1; i >= 0; --i)
      if (dynamic_cast<TQelFeSlotItem*>(fs.GetItem(i)) && numbers.contains(fs.GetItem(i)->Tag()))
        fs.Delete(i);
    for (const QString& l : lines)
      for (const QString& t : l.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int tag = t.trimmed().toInt(&ok);
        // Freed tags become 0 and are not erased, so the other entries keep their positions.
        if (ok) std::replace(FContourIDs.begin(), FContourIDs.end(), tag, 0);
      }
  }
  ClearSelection();
  if (View.showBoard) View.showBoard(FBoard.get());
}

// True when a route uses a tool with a tag from 90 to 94; the route's name plays no part. A
// contour with routes outside it still counts as valid, but a warning is put into fMessageToCAM.
bool TMainGraphic::ValidContour() {
  const std::vector<TQelFeSlotItem*> rs = routes();
  TQelFeSlotItem* outer = nullptr;
  for (TQelFeSlotItem* r : rs)
    if (r->Shape() && r->Shape()->Tag() >= 90 && r->Shape()->Tag() <= 94) outer = r;
  if (!outer) return false;
  // The message text itself records that the warning was given, so repeated calls do not add it
  // twice.
  if (!fMessageToCAM.contains(QLatin1String("extend outside"), Qt::CaseInsensitive)) {
    const TQelBox ob = outer->BoundBox;
    bool outside = false;
    for (TQelFeSlotItem* r : rs) {
      TQelBox b = r->BoundBox;
      // Scoring lines may overrun the board's edge slightly, so their box is shrunk before the
      // test.
      if (r->Shape() && r->Shape()->Tag() == 95) b.Expand(-100000);
      const TQelBoxCheckResult c = ob.Check(b);
      // The outer route is in the list too and compares as identical with itself, so that result
      // must pass.
      if (c != crSurrounds && c != crIdentical) outside = true;
    }
    if (outside)
      fMessageToCAM.prepend(QStringLiteral(
          "*** WARNING ***:  Contour objects extend outside of outer contour!   File must be fixed manually.\r\n"));
  }
  return true;
}

void TMainGraphic::btnSelectClick(int tag) {
  static constexpr TSelectMode modes[] = {smSelectChain, smSelect, smSelectAdd, smSelectSub};
  // The tag indexes the table above, so values outside 0 to 3 are ignored.
  if (tag < 0 || tag > 3) return;
  FSelectMode = modes[tag];
  FHelpContext = 2900 + tag;  // the Info pane explains the mode now chosen
}

// --- automatic contour ---------------------------------------------------------------------------

void TMainGraphic::AutoContour() {
  // The destructor leaves the graphic mode and reports the board size on every way out, including
  // the early returns and an exception from RouteTool.
  struct End {
    TMainGraphic& g;
    ~End() {
      g.SetGraphicMode(gmNone);
      if (g.View.boardSizeChanged) g.View.boardSizeChanged();
    }
  } end{*this};
  if (ValidContour()) return;
  // Without an outline file, a drawing on the user layer gives the contour. Boards whose only
  // outline is a fab drawing otherwise got no contour at all, and could not be published until
  // the edge was drawn again by hand; the drawing (a closed chain around its notes) stays a
  // drawing.
  TQelLayerItem* outline = FFiles.LayerByID(260);
  if (!outline) outline = FFiles.LayerByID(1792);
  if (!outline || outline->SetCount() == 0) {
    // Without this word a board with copper but no outline silently got no contour, and the
    // user learnt of it only when publishing was refused. Told once a board, as a gap is.
    if (!FNoOutlineTold && FBoard->Step()->GetCopperLayerCount() > 0) {
      FNoOutlineTold = true;
      ShowMsg(
          QStringLiteral("No board contour was made: no file is linked as the board outline.\r\n"
                         "Link the outline file, or select the board's edge on the Outline page."),
          MsgKind::Information);
    }
    return;
  }
  // Very large outlines are left alone, and no message is shown for them.
  if (outline->LastSet()->FeatureCount() > 3000) return;
  ClearSelection();

  // Ends that miss each other by less than a cutter could mill are joined first: exports that
  // round each end on its own leave outlines open by up to a quarter millimetre (past the 0.1 mm
  // the chain test allows), and such boards got no contour although every viewer draws them
  // closed. An outline whose ends all meet is taken as it stands; should the joins spoil a
  // verdict, the outline as drawn is tried again. An outline still open is told, with where it
  // is open, for the same reason as a missing one above.
  TQelListFeature joined, drawn;
  // Chains and bridges hold bare pointers into the joined or drawn list, so both lists must live
  // until the routes are built.
  std::vector<OutlineChain> chains;
  std::vector<const TQelFeature*> bridges;
  OutlineGapReport gaps;
  if (!outlineChains(*outline, joined, chains, &gaps, bridges)) {
    // The open gaps are kept for the message below, while gaps itself is emptied: the closing
    // message must not list joins that the outline as drawn does not use.
    const OutlineGapReport open = gaps;
    gaps = {};
    bridges.clear();
    if (!outlineChains(*outline, drawn, chains, nullptr, bridges)) {
      // If no gap was left over, the outline failed for another reason, such as its size or
      // touching chains, and no message is shown.
      if (!open.remaining.empty()) {
        QString text = QStringLiteral("No board contour was made: the outline does not close.\r\n");
        for (const OutlineGap& g : open.remaining)
          text += QStringLiteral("\r\nGap of ") + g.AsText();
        ShowMsg(text, MsgKind::Information);
      }
      return;
    }
  }
  const auto isBridge = [&](const TQelFeature* f) {
    return std::find(bridges.begin(), bridges.end(), f) != bridges.end();
  };

  if (FLayContour->SetCount() == 0) FLayContour->AddSetItem(0);
  TQelSetItem* contour = FLayContour->LastSet();
  int s = nextRouteNumber();  // 1 on a layer without routes; after routes the user made, past them
  for (size_t c = 0; c < chains.size(); ++c) {
    const int kind = c == 0 ? 0 : 1;
    // The default cutter is just a start; the route gets its final tool once a width that fits is
    // known.
    TQelShDrillTool* tool = RouteTool(kind, FDefaultRout, false);
    std::unique_ptr<TQelFeSlotItem> owned = SegmentToSlot(*chains[c].fs.front(), tool, s, false);
    TQelFeSlotItem* route = owned.get();
    if (kind == 0)
      contour->InsertFeature(0, std::move(owned));
    else
      contour->AddFeature(std::move(owned));
    const size_t idsBefore = FContourIDs.size();
    QStringList members;
    for (size_t k = 0; k < chains[c].fs.size(); ++k) {
      const TQelFeature* f = chains[c].fs[k];
      if (k > 0) route->AddSegment(*f, kChainGap);
      // The line stays in the route's path but is not recorded as a source feature.
      if (isBridge(f)) continue;  // a line of our own: no feature of the file to take
      FContourIDs.push_back(f->Tag());
      members << QString::number(f->Tag());
    }
    auto close = [&] {
      if (route->GetEndLocation() != route->Location())
        route->AddSegment(std::make_unique<TQelPolyStepItem>(route->Location()));
    };
    // Closes the path exactly before the self intersection test. It is called again below because
    // arc conversion and merging have reworked the steps in between.
    close();
    // A path that crosses itself is refused here, whereas AddRoutes carries on with what is left
    // after the loops are cut off.
    if (route->SplitSelfIntersectingPolygon()) {
      dropRoute(route, idsBefore, members);
      continue;
    }
    route->ConvertLinesToArcs();
    route->Segments().MergeSplittedLines();  // joined gaps leave a side in pieces
    // Tested again because the conversion to arcs has changed the path.
    if (route->SplitSelfIntersectingPolygon()) {
      dropRoute(route, idsBefore, members);
      continue;
    }
    close();
    // The name must be set before the cutter search, since CanCompensate takes the offset's
    // direction and the choice of arcs from it.
    route->SetName(kind == 0 ? QStringLiteral("Outer") : QStringLiteral("Inner"));
    route->CalculateBoundingBox();
    // Tries ever smaller cutters down to 0.8 mm. From 2.4 mm the steps are 2.0, 1.6, 1.2, 1.0 and
    // 0.8 mm; if none fits, d falls below 0.8 mm and the route is dropped.
    int32_t d = FDefaultRout;
    while (d >= 800000 && !CanCompensate(*route, d)) d -= d > 1400000 ? 400000 : 200000;
    if (d < 800000) {
      dropRoute(route, idsBefore, members);
      continue;
    }
    route->SetShape(RouteTool(kind, d, false));
    if (OnAutoContour)
      OnAutoContour(this, QString::number(s) + QStringLiteral("=") + members.join(QLatin1Char(',')),
                    kind, d);
    ++s;
  }
  // Unused tools go; the rest draw as thin lines.
  TQelListShape& shapes = FLayContour->Shapes();
  // Default tools that a smaller cutter replaced are typical leftovers. Deleting runs backwards so
  // that the remaining indexes stay right.
  for (qsizetype i = shapes.Count() - 1; i >= 0; --i) {
    bool used = false;
    for (qsizetype k = 0; k < contour->FeatureCount() && !used; ++k)
      used = contour->Features().GetItem(k)->Shape() == shapes.GetItem(i);
    if (!used)
      shapes.Delete(i);
    else if (auto* t = dynamic_cast<TQelShDrillTool*>(shapes.GetItem(i)))
      t->SetWidth(kContourLineWidth);
  }
  ClearSelection();
  if (View.showBoard) View.showBoard(FBoard.get());
  const std::vector<TQelFeSlotItem*> rs = routes();
  const bool hasOuter = std::any_of(rs.begin(), rs.end(), [](TQelFeSlotItem* r) {
    return r->Name() == QLatin1String("Outer");
  });
  if (hasOuter) {
    // The count includes the outer contour and routes that were there before: three routes read as
    // an outer contour and 2 inner ones.
    const int n = int(rs.size());
    const QString middle = n == 1   ? QStringLiteral("has")
                           : n == 2 ? QStringLiteral("and an inner contour have")
                                    : QStringLiteral("and ") + QString::number(n - 1) +
                                          QStringLiteral(" inner contours have");
    QString text = QStringLiteral("An outer contour ") + middle +
                   QStringLiteral(
                       " been automatically detected and created.\r\nPlease check that the "
                       "contour has been correctly specified.");
    // The joins are the program's own lines: the user checks them where the board was open.
    if (!gaps.joined.empty()) {
      text += QStringLiteral("\r\n\r\nThe outline did not close; ") +
              QString::number(gaps.joined.size()) + QStringLiteral(" gap(s) were joined:");
      for (const OutlineGap& g : gaps.joined) text += QStringLiteral("\r\n") + g.AsText();
    }
    ShowMsg(text, MsgKind::Information);
  } else if (!rs.empty()) {
    // Inner contours without an outer one are not kept. This empties the whole set, including
    // routes that stood there before.
    DeleteRoutes(QStringLiteral("-1"));
    FContourIDs.clear();
  }
}

// --- re-imported route layers, endpoint marks ----------------------------------------------------

void TMainGraphic::AddRouteLayer(TQelLayerItem* img, const QString& fresedim) {
  // For each tool tag the layer's features are put into the highlight and OnForceContour is asked
  // to make the routes. Then identifier marks and rectangles are restored. Just the layer's first
  // set is read.
  if (!img || img->SetCount() == 0 || img->FSets.First()->FeatureCount() == 0) return;
  img->PurgeShapes();
  const TQelListFeature& src = img->FSets.First()->Features();
  // Diameters from the text, one tool per line as tag=mm, such as 91=2.0. Lines that do not parse
  // are skipped.
  QHash<int, double> listed;
  for (const QString& l : fresedim.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
    bool okTag = false, okDia = false;
    const int tag = l.section(QLatin1Char('='), 0, 0).trimmed().toInt(&okTag);
    const double mm = l.section(QLatin1Char('='), 1).trimmed().toDouble(&okDia);
    if (okTag && okDia) listed.insert(tag, mm);
  }
  for (int tag = 60; tag <= 95; ++tag) {
    TQelShape* shape = img->Shapes().GetItemByTag(tag);
    if (!shape) continue;
    int32_t dia = 0;
    // The diameter comes from the first source that has one: the shape's attribute, the listed
    // text, a fixed value for certain tags, then the user.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Tarnis\\.ToolDiameter=([^\\r\\n]*)")).match(shape->Attr);
    if (m.hasMatch()) {
      bool ok = false;
      const double mm = m.captured(1).trimmed().toDouble(&ok);
      // An attribute that is present but unreadable counts as 2.4 mm; the list is not consulted
      // then.
      dia = int32_t(std::lround((ok ? mm : 2.4) * 1e6));
    } else if (listed.contains(tag)) {
      dia = int32_t(std::lround(listed.value(tag) * 1e6));
    } else if (tag == 60 || tag == 70) {
      dia = 2400000;
    } else if (tag == 80 || tag == 90) {
      dia = 200000;
    } else if (tag == 95) {
      dia = 500000;
    } else {
      // Asked until the answer fits (the dialog keeps an answer outside 0.7-2.5 mm open). Cancel
      // skips this tool's routes: asking again after it would leave the user no way out of the
      // question but to make up a diameter.
      TextRequest request;
      request.caption = QStringLiteral("Undefined cutter diameter");
      request.prompt = QStringLiteral("Tool diameter for D") + QString::number(tag);
      request.validator = [](const QString& text, QString&) {
        double v = 0;
        if (!TryUserStrToFloat(text, v, userFormat())) v = 0;
        // Both limits are excluded, so 0.7 and 2.5 are refused. Text that is not a number becomes
        // 0 and fails as well.
        return v > 0.7 && v < 2.5;
      };
      QString value = FormatFloat(QStringLiteral("0.0"), 2.4, userFormat());
      request.value = value;
      if (!InputQuery(request, value)) continue;
      double v = 0;
      TryUserStrToFloat(value, v, userFormat());
      dia = int32_t(std::lround(v * 1e6));
    }
    // The handler works on the highlight as a whole, so the previous tool's features must go
    // first. Clearing deletes the shapes too, so the new brush may only be added afterwards.
    ClearSelection();
    auto brush = std::make_unique<TQelShBasic>(dia, ShRound, 0.0f);
    brush->SetTag(tag);
    // AddRoutes does not ask about the line width when a segment's brush has this name.
    if (tag >= 90 && tag <= 94) brush->SetName(QStringLiteral("Outer"));
    FLayHighlight->AddShape(std::move(brush));
    TQelShape* b = FLayHighlight->LastShape();
    for (qsizetype i = 0; i < src.Count(); ++i) {
      TQelFeature* f = src.GetItem(i);
      if (!f->Shape() || f->Shape()->Tag() != tag) continue;
      std::unique_ptr<TQelFeature> c = f->Clone(TQelPoint(0, 0), 0, false);
      c->SetShape(b);
      c->SetTag(f->Tag());
      if (f->Shape()->Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0)
        c->SetName(QStringLiteral("Outer"));
      FLayHighlight->AddFeature(std::move(c));
    }
    // Tools without features are passed over, so the handler is not called with an empty
    // selection.
    if (FLayHighlight->FeatureCount() > 0 && OnForceContour) OnForceContour(b);
  }
  // Identifier marks and UL rectangles written with the contour come back as placed marks.
  for (qsizetype i = 0; i < src.Count(); ++i) {
    const TQelFeature* f = src.GetItem(i);
    const int32_t tag = f->Shape() ? f->Shape()->Tag() : 0;
    if (tag >= 50 && tag <= 57) AddIDMark(f->Location(), tag);
  }
  for (int32_t tag = 40; tag <= 43; ++tag) {
    // Each rectangle is four edges: their span (without the stroke) is the box.
    TQelBox box = TQelBox::Cleared();
    // Edges are counted in fours, so several rectangles of one tag come out separately as long as
    // each one's edges stand together. If the box still has no extent after four, collecting goes
    // on.
    int edges = 0;
    for (qsizetype i = 0; i < src.Count(); ++i) {
      const TQelFeature* f = src.GetItem(i);
      if (!f->Shape() || f->Shape()->Tag() != tag) continue;
      box.Union(f->Location());
      if (const auto* seg = dynamic_cast<const TQelFeSegment*>(f)) box.Union(seg->EndLocation());
      if (++edges >= 4 && !box.ZeroExtent()) {
        AddULRect(box, tag);
        box = TQelBox::Cleared();
        edges = 0;
      }
    }
  }
  if (View.boardSizeChanged) View.boardSizeChanged();
  ClearSelection();
}

// Puts an arrow on each end, pointing outwards along the segment. A line running to the right gets
// 180 degrees at its start and 0 at its end.
void TMainGraphic::AddEndpointMarks(const TQelFeSegment& segment) {
  double a1 = 0, a2 = 0;
  const auto dir = [](TQelPoint from, TQelPoint to) {
    return std::atan2(double(to.Y) - from.Y, double(to.X) - from.X) * 180.0 / M_PI;
  };
  if (const auto* arc = dynamic_cast<const TQelFeArc*>(&segment)) {
    // The tangent is at right angles to the direction towards the centre. A clockwise arc starting
    // at the top looks down at -90, giving -180, to the left; ending at the right it looks at 180,
    // giving 270, downwards.
    a1 = std::round(dir(arc->Location(), arc->Center())) + (arc->ClockWise() ? -90 : 90);
    a2 = std::round(dir(arc->EndLocation(), arc->Center())) + (arc->ClockWise() ? 90 : -90);
  } else {
    a2 = std::round(dir(segment.Location(), segment.EndLocation()));
    a1 = std::fmod(a2 + 180, 360);
  }
  const auto mark = [&](double angle, TQelPoint at) {
    // Whole degrees make the angle usable as part of the shape's name, so arrows with the same
    // number share one shape.
    const int deg = int(std::lround(angle));
    const QString name = QString::fromLatin1(kEndpointPrefix) + QString::number(deg);
    TQelShape* shape = FLayHighlight->Shapes().GetItemByName(name);
    if (!shape) {
      auto user = std::make_unique<TQelShUserShape>();
      user->SetName(name);
      // Two thin bars of 1 mm form the arrowhead, with the tip at the origin. For 0 degrees and
      // side 1, the bar is turned by 30 degrees and centred at about -0.433, -0.25 mm, so its far
      // end lands on the origin.
      for (const int side : {-1, 1}) {
        const double rot = deg + side * 30.0;
        const double towards = (deg - side * 150.0) * M_PI / 180.0;
        auto bar = std::make_unique<TQelShRect>(1000000, 50000, ShRect, float(rot));
        user->AddShape(std::move(bar), int32_t(std::lround(500000 * std::cos(towards))),
                       int32_t(std::lround(500000 * std::sin(towards))), true);
      }
      FLayHighlight->AddShape(std::move(user));
      shape = FLayHighlight->LastShape();
    }
    FLayHighlight->AddFeature(std::make_unique<TQelFePadItem>(at, shape));
  };
  mark(a1, segment.Location());
  mark(a2, segment.EndLocation());
}

// Reverses ShowEndpoints: the arrows are deleted and the saved widths go back. The arrow shapes
// stay on the layer, where AddEndpointMarks finds them again by name.
void TMainGraphic::HideEndpoints() {
  TQelSetItem* set = lastSet(FLayHighlight);
  if (set) {
    TQelListFeature& fs = set->Features();
    for (qsizetype i = fs.Count() - 1; i >= 0; --i)
      if (dynamic_cast<TQelFePadItem*>(fs.GetItem(i)) && fs.GetItem(i)->Shape() &&
          fs.GetItem(i)->Shape()->Name().startsWith(QLatin1String(kEndpointPrefix)))
        fs.Delete(i);
  }
  for (qsizetype i = 0; i < FLayHighlight->ShapeCount(); ++i)
    if (auto* p = dynamic_cast<TQelShPrimitive*>(FLayHighlight->Shapes().GetItem(i))) {
      bool ok = false;
      const int w = p->Attr.toInt(&ok);
      // An Attr that is not a number holds no saved width, so that shape is left alone.
      if (ok) {
        p->SetWidth(w);
        // ShowEndpoints thins only shapes with an empty Attr, so it must be cleared for the next
        // time.
        p->Attr.clear();
      }
    }
}

void TMainGraphic::ShowEndpoints() {
  TQelSetItem* set = lastSet(FLayHighlight);
  if (!set || set->FeatureCount() == 0) return;
  // The segments are gathered first because adding the arrows appends features to the highlight,
  // which must not happen while its set is being walked.
  std::vector<const TQelFeSegment*> segs;
  for (qsizetype i = 0; i < set->FeatureCount(); ++i)
    if (auto* s = dynamic_cast<const TQelFeSegment*>(set->Features().GetItem(i))) segs.push_back(s);
  for (const TQelFeSegment* s : segs) AddEndpointMarks(*s);
  for (qsizetype i = 0; i < FLayHighlight->ShapeCount(); ++i)
    if (auto* p = dynamic_cast<TQelShPrimitive*>(FLayHighlight->Shapes().GetItem(i)); p && p->Attr.isEmpty()) {
      // Shapes whose Attr is already filled are skipped, so a second call cannot save the thin
      // width over the real one.
      p->Attr = QString::number(p->Width());  // HideEndpoints gives it back
      p->SetWidth(50000);
    }
}

// Offers the segments as text and applies the commands that come back. Returns 0 if there is
// nothing to edit, 1 if the dialog gave no text and 4 once the commands have been worked through.
int TMainGraphic::EditContour(TQelLayerItem* layer, const std::function<QString(const QString&)>& dialog) {
  TQelSetItem* set = layer ? lastSet(layer) : nullptr;
  if (!set || set->FeatureCount() == 0 || !dialog) return 0;
  TQelListFeature& fs = set->Features();
  const auto pt = [](TQelPoint p) {
    return QStringLiteral("(") + FormatFloat(QStringLiteral("0.0###"), p.X / 1e6) + QStringLiteral(", ") +
           FormatFloat(QStringLiteral("0.0###"), p.Y / 1e6) + QStringLiteral(")");
  };
  QStringList lines;
  for (qsizetype i = 0; i < fs.Count(); ++i) {
    auto* seg = dynamic_cast<TQelFeSegment*>(fs.GetItem(i));
    if (!seg) continue;
    // The index wraps round, so the last feature is compared with the first.
    const TQelPoint next = fs.GetItem((i + 1) % fs.Count())->Location();
    // A leading minus sign shows that the segment's end does not meet the next feature's start, as
    // in -17=Line;(0.0, 0.0);(10.0, 0.0).
    const QString prefix = seg->EndLocation().Colocated(next, kChainGap, kChainGap) ? QString() : QStringLiteral("-");
    if (auto* arc = dynamic_cast<TQelFeArc*>(seg))
      lines << prefix + QString::number(seg->ID()) +
                   (arc->ClockWise() ? QStringLiteral("=Arc CW;") : QStringLiteral("=Arc CCW;")) +
                   pt(seg->Location()) + QStringLiteral(";") + pt(seg->EndLocation()) + QStringLiteral(";") +
                   pt(arc->Center());
    else
      lines << prefix + QString::number(seg->ID()) + QStringLiteral("=Line;") + pt(seg->Location()) +
                   QStringLiteral(";") + pt(seg->EndLocation());
  }
  const QString edits = dialog(lines.join(QStringLiteral("\r\n")));
  if (edits.trimmed().isEmpty()) return 1;
  fContourEditor += QStringLiteral("Contour edits:\r\n");
  const auto readPoint = [](const QString& t) {
    // Reads the form that pt writes, in millimetres. A missing or unreadable coordinate becomes 0.
    const QString inner = t.trimmed().remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    return TQelPoint(int32_t(std::lround(inner.section(QLatin1Char(','), 0, 0).toDouble() * 1e6)),
                     int32_t(std::lround(inner.section(QLatin1Char(','), 1, 1).toDouble() * 1e6)));
  };
  for (const QString& raw : edits.split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts)) {
    const QString line = raw.trimmed();
    // A line without an equals sign is a segment ID to delete; other text without one is ignored.
    // A line with an equals sign adds a straight line.
    if (!line.contains(QLatin1Char('='))) {
      bool ok = false;
      const int id = line.toInt(&ok);
      if (!ok) continue;
      for (qsizetype i = fs.Count() - 1; i >= 0; --i)
        if (fs.GetItem(i)->ID() == id) fs.Delete(i);
      fContourEditor += QStringLiteral("   Delete segment #:") + line + QStringLiteral("\r\n");
    } else {
      // What stands before the equals sign is not used. The two points must follow it directly, as
      // in =(0, 0);(5, 0); anything after them is ignored.
      const QString value = line.section(QLatin1Char('='), 1);
      fContourEditor += QStringLiteral("   Add line:") + value + QStringLiteral("\r\n");
      TQelShape* brush = nullptr;
      // New lines are drawn with the layer's first primitive shape, and without such a shape no
      // line is added.
      for (qsizetype i = 0; i < layer->ShapeCount() && !brush; ++i)
        if (dynamic_cast<TQelShPrimitive*>(layer->Shapes().GetItem(i))) brush = layer->Shapes().GetItem(i);
      if (brush)
        fs.Add(std::make_unique<TQelFeLine>(readPoint(value.section(QLatin1Char(';'), 0, 0)),
                                            readPoint(value.section(QLatin1Char(';'), 1, 1)), brush));
    }
  }
  return 4;
}
