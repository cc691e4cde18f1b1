// Board queries before publishing, the shift to zero, and the design checks of the import.

#include "camimport/MainGraphic.h"

#include "board/PadWidthIndex.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Cancellation.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <cmath>
#include <map>
#include <utility>

namespace {

// Stands for "nothing measured". As the largest 32-bit value it can start a minimum, since a
// smaller measurement replaces it.
constexpr int32_t kNothing = 2147483647;

// Takes a null layer and a layer without sets alike, so callers have a single null test to make.
TQelSetItem* lastSetOf(const TQelLayerItem* l) { return l && l->SetCount() ? l->LastSet() : nullptr; }

bool isOuterName(const TQelFeature* f) {
  return f->Name().compare(QLatin1String("Outer"), Qt::CaseInsensitive) == 0;
}

}  // namespace

TQelBox TMainGraphic::BoardSize() const {
  // Without a contour the box is a cleared one, not one at the origin.
  if (!FLayContour || FLayContour->FeatureCount() == 0) return TQelBox::Cleared();
  return FLayContour->CalculateBoundingBox(false);
}

float TMainGraphic::BoardArea() const {
  TQelSetItem* set = lastSetOf(FLayContour);
  if (!set || set->FeatureCount() == 0) return 0;
  float result = 0;
  for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
    // Each outer route overwrites the figure, so the last one in the set counts and cutouts are
    // not subtracted. The sign of the area is dropped. With coordinates in nanometres 1e16 is a
    // square decimetre: 100 x 160 mm gives 1.6.
    auto* r = dynamic_cast<TQelFeSlotItem*>(set->Features().GetItem(i));
    if (r && isOuterName(r)) result = float(std::llabs(r->Segments().Area()) / 1e16);
  }
  return result;
}

// Compares the extent of the drills with that of the board and returns the larger of the two side
// ratios. Drills spanning 80 x 90 mm on a 100 x 100 mm board give 0.9. The answer is 1 when there
// is too little to compare.
float TMainGraphic::DrillRatio() {
  TQelBox drillBox = TQelBox::Cleared(), boardBox = TQelBox::Cleared(), contourBox = TQelBox::Cleared();
  qsizetype holes = 0;
  bool haveDrill = false, haveBoard = false, haveContour = false;
  for (int i = 0; i < FFiles.Count(); ++i) {
    TQelLayerItem* l = FFiles.GetItem(i).LayerItem;
    const TQelLayerID& id = l->FLayerID;
    if (id.IsDrill()) {
      drillBox.Union(l->CalculateBoundingBox(false));
      if (l->SetCount()) holes += l->LastSet()->FeatureCount();
      l->CalculateBoundingBox(true);
      haveDrill = true;
    } else if (id.IsCopper() || (id.ID >= 257 && id.ID <= 280)) {
      boardBox.Union(l->BoundBox());
      haveBoard = true;
    } else if (id.ID == 256) {
      contourBox = l->CalculateBoundingBox(true);
      haveContour = true;
    }
  }
  // The contour replaces the box gathered from the other layers, wherever it stood in the file
  // list.
  if (haveContour) {
    boardBox = contourBox;
    haveBoard = true;
  }
  // Fewer than 50 holes are too few to judge by. The tests for width and height also keep the
  // divisions below from a zero divisor.
  if (holes < 50 || !haveDrill || !haveBoard || boardBox.GetWidth() <= 0 || boardBox.GetHeight() <= 0)
    return 1;
  return float(std::max(double(drillBox.GetWidth()) / boardBox.GetWidth(),
                        double(drillBox.GetHeight()) / boardBox.GetHeight()));
}

float TMainGraphic::goldArea(int32_t id) const {
  TQelLayerItem* l = boardLayer(id);
  if (!l) return 0;
  const int64_t a = l->FeatureArea();
  // Areas below 1e12 square nanometres, which is 1 square millimetre, count as none. The rest is
  // given in square centimetres: 2.5e14 becomes 2.5.
  return a < 1000000000000LL ? 0.0f : float(a / 1e14);
}

bool TMainGraphic::HasCarbon() const { return boardLayer(770) || boardLayer(1026); }
bool TMainGraphic::HasKapton() const { return boardLayer(774) || boardLayer(1030); }

bool TMainGraphic::HasHalfMoon() const {
  TQelSetItem* set = lastSetOf(FLayContour);
  if (!set) return false;
  TQelFeSlotItem* outer = nullptr;
  // Keeps the last outer route of the set, the same one that BoardArea() measures.
  for (qsizetype i = 0; i < set->FeatureCount(); ++i)
    if (auto* r = dynamic_cast<TQelFeSlotItem*>(set->Features().GetItem(i)); r && isOuterName(r)) outer = r;
  if (!outer) return false;
  bool found = false;
  forEachDrillLayer([&](TQelLayerItem& l) {
    // The visit to the drill layers is not cut short from here, so the tests of found make the
    // remaining ones do no work.
    for (qsizetype s = 0; s < l.SetCount() && !found; ++s) {
      const TQelListFeature& fs = l.FSets.GetItem(s)->Features();
      for (qsizetype i = 0; i < fs.Count() && !found; ++i) {
        auto* h = dynamic_cast<TQelFeHoleItem*>(fs.GetItem(i));
        // A shape named NP rules the hole out even if its plating flag is set.
        if (!h || !h->Plating() || !h->Shape() || h->Shape()->Name() == QLatin1String("NP")) continue;
        // A box that only touches the route counts too. The box test finds crossings of its
        // edges, so an edge lying on a straight side is not one; a box grown by 1 nm crosses it.
        TQelBox box = h->BoundBox;
        box.Expand(1);
        found = outer->Segments().BoxIntersects(box);
      }
    }
  });
  return found;
}

bool TMainGraphic::HasPlatedSlots() const {
  // Plated slots can come from two places: contour features whose shape has a tag from 60 to 69,
  // and slots in the drill layers whose shape is not named NP.
  if (TQelSetItem* set = lastSetOf(FLayContour))
    for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
      const TQelShape* s = set->Features().GetItem(i)->Shape();
      if (s && s->Tag() >= 60 && s->Tag() <= 69) return true;
    }
  bool found = false;
  forEachDrillLayer([&](TQelLayerItem& l) {
    if (TQelSetItem* set = lastSetOf(&l))
      for (qsizetype i = 0; i < set->FeatureCount() && !found; ++i) {
        // The loop condition is tested before each assignment, so a hit in one layer is not
        // overwritten by the next.
        const TQelFeature* f = set->Features().GetItem(i);
        found = dynamic_cast<const TQelFeSlotItem*>(f) && f->Shape() && f->Shape()->Name() != QLatin1String("NP");
      }
  });
  return found;
}

// One remark from PlaceRemark() adds four arcs and at least one text, so it already exceeds the
// limit.
bool TMainGraphic::HasRemark() const { return FLayRemark && FLayRemark->FeatureCount() > 4; }

bool TMainGraphic::HasScoring() const {
  if (TQelSetItem* set = lastSetOf(FLayContour))
    for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
      const TQelShape* s = set->Features().GetItem(i)->Shape();
      if (s && s->Tag() >= 95 && s->Tag() <= 99) return true;
    }
  return false;
}

// Sets one bit for each tag in use. PlaceULRect() leaves tags 40 to 43 and AddIDMark() 50 to 57,
// both on shapes, so the captions drawn with the font add nothing.
TMarkSet TMainGraphic::Marks() const {
  TMarkSet r;
  if (TQelSetItem* set = lastSetOf(FLaySymbol))
    for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
      const TQelShape* s = set->Features().GetItem(i)->Shape();
      if (s && s->Tag() >= 40 && s->Tag() <= 59) r.set(size_t(s->Tag()));
    }
  return r;
}

int TMainGraphic::ViaFilling() const {
  // Searches downwards, so the highest filled layer wins: features on 379 give 11, on 369 they
  // give 1. A layer without features is passed over.
  for (int32_t id = 379; id >= 369; --id)
    if (TQelLayerItem* l = boardLayer(id); l && l->FeatureCount() > 0) return id - 368;
  return 0;
}

// Calls go in pairs, first with false and then with true. The shift is kept in FZeroOffset, and a
// second call with false would replace it, so the way back would be lost.
void TMainGraphic::AdjustZero(bool revert) {
  if (!revert) {
    FZeroOffset = BoardSize().SW();
    FBoard->Step()->Offset(TQelPoint(-FZeroOffset.X, -FZeroOffset.Y));
  } else {
    FBoard->Step()->Offset(FZeroOffset);
  }
  // The boxes have to be worked out anew after either shift.
  FBoard->CalculateBoundingBox(false);
}

QString TMainGraphic::AnnotationFieldReport() const {
  QString text;
  const auto mm = [](double nm) { return FormatFloat(QStringLiteral("0.0###"), nm / 1e6); };
  // Fixes the order of the report: both legends first, then both masks, top before bottom.
  for (const int32_t id : {769, 1025, 768, 1024}) {
    TQelLayerItem* l = FFiles.LayerByID(id);
    if (!l || l->SetCount() == 0) continue;
    for (qsizetype s = 0; s < l->SetCount(); ++s) {
      const TQelListFeature& fs = l->FSets.GetItem(s)->Features();
      for (qsizetype i = 0; i < fs.Count(); ++i) {
        if (fs.GetItem(i)->Name() != QLatin1String("AnnotFld")) continue;
        const TQelBox b = fs.GetItem(i)->BoundBox;
        // The centre is summed in double, so large coordinates can't overflow and half a nanometre
        // is kept. A 10 x 4 mm field centred on (20, 5) mm starts as ANNOT=X20.0 Y5.0 WIDTH10.0
        // HEIGHT4.0.
        text += QStringLiteral("ANNOT=X") + mm((double(b.W) + b.E) / 2) + QStringLiteral(" Y") +
                mm((double(b.S) + b.N) / 2) + QStringLiteral(" WIDTH") + mm(b.GetWidth()) +
                QStringLiteral(" HEIGHT") + mm(b.GetHeight()) + QStringLiteral(" ") +
                l->FLayerID.LayerName() + QStringLiteral("\r\n");
      }
    }
  }
  // Applies to the whole report, so the layer names are in capitals as well.
  return text.toUpper();
}

// --- design checks ---------------------------------------------------------------------------

QHash<int32_t, int32_t> TMainGraphic::DrillSpans() {
  QHash<int32_t, int32_t> spans;
  TQelListLayer& layers = FBoard->Step()->Layers();
  for (qsizetype d = 0; d < layers.Count(); ++d) {
    const TQelLayerItem& drill = *layers.GetItem(d);
    if (!drill.FLayerID.IsDrill() || drill.SetCount() == 0) continue;
    // Stays 0 if no handler is connected or it gives no answer, and MinRing() leaves out drills
    // with span 0.
    int span = 0;
    if (OnRequestDrillDepth) OnRequestDrillDepth(drill.LayerID(), span);
    spans.insert(drill.LayerID(), span);
  }
  return spans;
}

TQelPoint TMainGraphic::MinRing(const QHash<int32_t, int32_t>& spans) {
  // X takes the smallest ring on the outer copper layers and Y that on the inner ones. Either
  // stays at kNothing if no hole with a pad was found.
  TQelPoint result(kNothing, kNothing);
  TQelStepItem& step = *FBoard->Step();
  const int n = step.GetCopperLayerCount();
  TQelListLayer& layers = step.Layers();
  // The plated holes with their drill spans, asked once per drill layer.
  struct Hole {
    TQelPoint at;
    int32_t dia;
    TQelLayerID span;
  };
  std::vector<Hole> holes;
  for (qsizetype d = 0; d < layers.Count(); ++d) {
    const TQelLayerItem& drill = *layers.GetItem(d);
    if (!drill.FLayerID.IsDrill() || drill.SetCount() == 0) continue;
    const int span = spans.value(drill.LayerID());
    if ((span >= 528 && span <= 543) || span == 765 || span == 0) continue;
    for (qsizetype s = 0; s < drill.SetCount(); ++s) {
      const TQelListFeature& fs = drill.FSets.GetItem(s)->Features();
      for (qsizetype i = 0; i < fs.Count(); ++i) {
        auto* hole = dynamic_cast<const TQelFeHoleItem*>(fs.GetItem(i));
        if (!hole || !hole->Plating() || !hole->Shape() || hole->Shape()->Name() == QLatin1String("NP"))
          continue;
        const auto* tool = dynamic_cast<const TQelShDrillTool*>(hole->Shape());
        // A drill tool states its width, while for other shapes the width of the bounding box
        // stands in. The values are copied, so the threads below only read this vector.
        holes.push_back({hole->Location(), tool ? tool->Width() : hole->Shape()->BoundBox.GetWidth(), TQelLayerID(span)});
      }
    }
  }
  // Each copper layer's pads are looked up in an index of their own, sorted by X; the board
  // keeps its order and is not copied. The layers are independent, so they are measured side by
  // side.
  std::vector<const TQelLayerItem*> copper;
  for (qsizetype i = 0; i < layers.Count(); ++i)
    if (layers.GetItem(i)->FLayerID.IsCopper()) copper.push_back(layers.GetItem(i));
  // One slot for each copper layer, written only by the thread that took that layer, so no lock is
  // needed.
  std::vector<int64_t> ringOf(copper.size(), int64_t(kNothing));
  // Counting up atomically hands each layer to exactly one thread, and a thread that finishes
  // early takes the next.
  std::atomic<size_t> next{0};
  // How far: holes looked up of every layer's, for the progress record the window's bar reads.
  const double lookups = std::max<double>(1.0, double(holes.size()) * double(copper.size()));
  std::atomic<int64_t> looked{0};
  const auto advance = [&](int64_t n) {
    QelProgress().SetFraction(float(double(looked += n) / lookups));
  };
  QelProgress().Init(1);
  const std::atomic<bool>* cancel = CancelScope::Current();
  const auto work = [&] {
    const CancelScope scope(cancel);  // the helpers stop with the thread that asked
    for (size_t k = next++; k < copper.size() && !CancelRequested(); k = next++) {
      const TQelLayerItem& src = *copper[k];
      // Tested before the index is built, which would be wasted on a layer that no hole reaches.
      // Its holes still count as looked at, so the progress can come to its full length.
      if (std::none_of(holes.begin(), holes.end(),
                       [&](const Hole& h) { return h.span.IsConnected(src.LayerID(), n); })) {
        advance(int64_t(holes.size()));
        continue;
      }
      const PadWidthIndex pads(src);
      int64_t sinceAdvance = 0;
      for (const Hole& h : holes) {
        if (CancelRequested()) return;
        // Progress is reported in blocks of 4096 holes, so the threads do not meet at the shared
        // counter for every hole. The rest is added after the loop.
        if (++sinceAdvance == 4096) advance(std::exchange(sinceAdvance, 0));
        if (!h.span.IsConnected(src.LayerID(), n)) continue;
        const int32_t w = pads.MaxPadWidthAt(h.at, h.dia);
        if (w == kNothing) continue;
        // Half the difference is the ring: a 600000 nm pad around a 300000 nm hole leaves 150000.
        // A hole wider than its pad gives a negative ring, which is kept as the minimum.
        ringOf[k] = std::min(ringOf[k], (int64_t(w) - h.dia) / 2);
      }
      advance(sinceAdvance);
    }
  };
  // The thread count may be reported as 0, hence the lower bound of 1. More threads than layers
  // would have nothing to do.
  const size_t threads = std::min<size_t>(copper.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread does a share of the work itself.
  for (size_t t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  // The threads use locals of this method by reference, so they must all end before it goes on.
  for (std::thread& t : pool) t.join();
  // Only after the joins: an exception passing a thread that is still joinable would end the
  // program. It also keeps partial results of a cancelled run out of FMinRing.
  ThrowIfCancelled();
  for (size_t k = 0; k < copper.size(); ++k) {
    if (ringOf[k] == kNothing) continue;
    int32_t& target = copper[k]->FLayerID.IsCopperInner() ? result.Y : result.X;
    target = int32_t(std::min<int64_t>(target, ringOf[k]));
  }
  step.FMinRing = result;
  return result;
}

TQelPoint TMainGraphic::MinTrack() {
  TQelPoint result(kNothing, kNothing);
  TQelListLayer& layers = FBoard->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    TQelLayerItem& l = *layers.GetItem(i);
    if (!l.FLayerID.IsCopperPos()) continue;
    // The minimum is taken over the shape list and not over the features, so the list is purged
    // before it is measured.
    l.PurgeShapes();
    for (qsizetype k = 0; k < l.ShapeCount(); ++k) {
      const int32_t w = l.Shapes().GetItem(k)->MinPadWidth(false);
      // Widths below 0.05 mm are left out of the minimum.
      if (w < 50000) continue;
      int32_t& target = l.FLayerID.IsCopperInner() ? result.Y : result.X;
      target = std::min(target, w);
    }
  }
  return result;
}

int32_t TMainGraphic::MinNPClear() { return FBoard->Step()->MinimumNPClearance(); }

bool TMainGraphic::NotationIsHiRes() {
  std::vector<TQelLayerItem*> notation;
  TQelListLayer& layers = FBoard->Step()->Layers();
  for (qsizetype i = 0; i < layers.Count(); ++i)
    if (layers.GetItem(i)->FLayerID.IsNotation()) notation.push_back(layers.GetItem(i));
  bool result = false;
  // A negative m means that no width was found, and negative results from the layers are skipped
  // for the same reason.
  int32_t m = -1;
  for (TQelLayerItem* l : notation) {
    l->PurgeShapes();
    const int32_t w = l->Shapes().MinimumWidth();
    if (w >= 0 && (m < 0 || w < m)) m = w;
  }
  const QString caption = QStringLiteral("Modify notation line widths");
  // The limit is 0.125 mm, and lines of exactly that width raise no question.
  if (m >= 0 && m < 125000) {
    const int answer = ShowMsg(
        QStringLiteral("There are line widths as small as ") +
            FormatFloat(QStringLiteral("0.0###"), m / 1e6, userFormat()) +
            QStringLiteral("mm on the notation layer.\r\nThe minimum line width for the standard "
                           "process is 0.125mm.\r\nWhat would you like to do?"),
        MsgKind::Confirm,
        {QStringLiteral("Increase line widths\r\nNotation layer lines that are less than 0.125mm "
                        "wide will be increased to 0.125mm width. (Please check that small texts "
                        "are still legible.)"),
         QStringLiteral("Do not change line widths\r\nA high-resolution notation process must be "
                        "used to manufacture this board. This may increase production costs and "
                        "lead times.")},
        false, caption);
    if (answer == mrFirstCommand + 1) {
      result = true;
    } else {
      // Widened unless kept on purpose: a dismissed question must not send lines the
      // standard process can't print.
      for (TQelLayerItem* l : notation) l->Shapes().SetMinimumWidth(125000);
      Redraw();
    }
  }
  int smallSets = 0;
  for (TQelLayerItem* l : notation)
    for (qsizetype s = 0; s < l->SetCount(); ++s) {
      const TQelListFeature& fs = l->FSets.GetItem(s)->Features();
      for (qsizetype i = 0; i < fs.Count(); ++i) {
        auto* p = dynamic_cast<TQelFePolygonItem*>(fs.GetItem(i));
        // Only polygons with more than 100 outline segments are looked at, which leaves simple
        // small shapes out.
        if (!p || p->Polygon().Outer().Segments().Count() <= 100) continue;
        const TQelBox b = p->BoundBox;
        const int32_t lo = std::min(b.GetWidth(), b.GetHeight()), hi = std::max(b.GetWidth(), b.GetHeight());
        // One short measure is enough: 0.8 x 0.9 mm passes the first limit but is below 1 mm in
        // its longer side. The break then leaves the set, so a set counts once.
        if (lo < 700000 || hi < 1000000) {
          ++smallSets;
          break;
        }
      }
    }
  if (smallSets > 0) {
    const int answer = ShowMsg(
        QStringLiteral("Very small text objects have been found in the notation layer.\r\nA "
                       "high-resolution notation process must be used for the texts to be "
                       "legible.\r\nWhat would you like to do?"),
        MsgKind::Confirm,
        {QStringLiteral("Use high resolution\r\nA high-resolution notation process must be used to "
                        "manufacture this board. This may increase production costs and lead times."),
         QStringLiteral("Do not use high resolution\r\nVery small texts will not be legible.")},
        false, caption);
    // Thin lines kept on purpose still need the high-resolution process, whatever is said
    // about texts: declining it here would send them to a process that can't print them.
    result = result || answer == mrFirstCommand;
  }
  return result;
}

bool TMainGraphic::IsDrillsInsideContour() const {
  TQelBox box = BoardSize();
  // Drills may lie up to 5 mm beyond the board's box. Drill layers that are not loaded are
  // skipped, so an import without any gives true.
  box.Expand(5000000);
  for (int32_t id = 512; id <= 527; ++id) {
    TQelLayerItem* l = FFiles.LayerByID(id);
    if (!l) continue;
    const TQelBoxCheckResult c = box.Check(l->CalculateBoundingBox(true));
    if (c != crSurrounds && c != crIdentical) return false;
  }
  return true;
}

namespace {

// Lengths and diameters are in nanometres. The diameter starts at 2.4 mm, so that is the result
// without slots and also when all tools are wider.
struct RoutFigures {
  int count = 0;
  double length = 0;
  int32_t minDia = 2400000;
};

}  // namespace

static RoutFigures routFigures(const TQelLayerItem* contour, const TQelListLayer& layers) {
  RoutFigures r;
  if (TQelSetItem* set = lastSetOf(contour))
    for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
      auto* s = dynamic_cast<TQelFeSlotItem*>(set->Features().GetItem(i));
      // Scoring with tag 95 shares the contour layer but is not counted as routing. Slots without
      // a shape are left out here too.
      if (!s || !s->Shape() || s->Shape()->Tag() == 95) continue;
      ++r.count;
      r.length += s->Length();
      if (auto* t = dynamic_cast<TQelShDrillTool*>(s->Shape())) r.minDia = std::min(r.minDia, t->OrigWidth());
    }
  for (qsizetype k = 0; k < layers.Count(); ++k) {
    const TQelLayerItem* l = layers.GetItem(k);
    if (!l->FLayerID.IsDrill()) continue;
    if (TQelSetItem* set = lastSetOf(l))
      for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
        auto* s = dynamic_cast<TQelFeSlotItem*>(set->Features().GetItem(i));
        if (!s) continue;
        ++r.count;
        r.length += s->Length();
        // A slot without a drill tool still counts for number and length, and only the diameter
        // passes it over.
        if (auto* t = dynamic_cast<TQelShDrillTool*>(s->Shape())) r.minDia = std::min(r.minDia, t->Width());
      }
  }
  return r;
}

int TMainGraphic::RoutCount() const { return routFigures(FLayContour, FBoard->Step()->Layers()).count; }
float TMainGraphic::RoutLength() const {
  return float(routFigures(FLayContour, FBoard->Step()->Layers()).length);
}
int TMainGraphic::RoutMinDia() const {
  // Whole micrometres, cut off and not rounded: 1999999 nm gives 1999.
  return routFigures(FLayContour, FBoard->Step()->Layers()).minDia / 1000;
}

// --- the alignment pick --------------------------------------------------------------------------

void TMainGraphic::GetReferencePoint(const TQelBox& box, TPadMode& mode, TQelPoint& point) {
  point = TQelPoint(0, 0);
  bool found = false;
  // The features of a layer in the box; several at one point count as one.
  const auto pick = [&](TQelLayerItem* l, const std::function<bool(const TQelFeature*)>& wanted,
                        const QString& several, TPadMode kind) {
    if (!l || found) return;
    // A feature is hit if its location lies in the box, however far its shape reaches.
    std::vector<const TQelFeature*> hits;
    for (qsizetype s = 0; s < l->SetCount(); ++s) {
      const TQelListFeature& fs = l->FSets.GetItem(s)->Features();
      for (qsizetype i = 0; i < fs.Count(); ++i)
        if (wanted(fs.GetItem(i)) && box.PointInside(fs.GetItem(i)->Location())) hits.push_back(fs.GetItem(i));
    }
    if (hits.empty()) return;
    // Set even if the hits prove ambiguous, so no later layer is tried after the message.
    found = true;
    point = hits.front()->Location();
    const bool elsewhere = std::any_of(hits.begin(), hits.end(),
                                       [&](const TQelFeature* f) { return f->Location() != point; });
    if (!elsewhere) {
      mode = kind;
    } else if (kind == pmPads && FGraphicMode == gmPnPAlign) {
      // For this alignment several pads are welcome: the middle of their common box becomes the
      // point, so picking all pads of a part gives its centre.
      TQelBox b = TQelBox::Cleared();
      for (const TQelFeature* f : hits) b.Union(f->BoundBox);
      point = b.GetCenter();
      mode = pmPads;
    } else {
      ShowMsg(several, MsgKind::Error);
      // The point still holds the first hit here, so callers have to go by mode.
      mode = pmNone;
    }
  };
  // The argument is a null pointer that is never read; only its type matters, as the target of the
  // cast.
  const auto isA = [](auto* tag) {
    return [](const TQelFeature* f) { return dynamic_cast<decltype(tag)>(f) != nullptr; };
  };
  // mode is both the request and the answer. The request is copied because pick() overwrites mode
  // on a hit, and the later tests still need it.
  const TPadMode asked = mode;
  // The groups are tried in this order and the first hit ends the search. With pmBoth the kind
  // belonging to the current alignment therefore comes before the copper pads.
  if ((asked == pmDrill || asked == pmBoth) && FGraphicMode == gmDrillAlign)
    for (int32_t id = 512; id <= 527 && !found; ++id)
      pick(FFiles.LayerByID(id), isA(static_cast<const TQelFeHoleItem*>(nullptr)),
           QStringLiteral("Please select only one drill hole"), pmDrill);
  if ((asked == pmBoth || asked == pmPnP) && FGraphicMode == gmPnPAlign)
    for (int32_t id = 4240; id <= 4301 && !found; ++id)
      pick(FFiles.LayerByID(id), [](const TQelFeature*) { return true; },
           QStringLiteral("Please select only one Pick&Place symbol"), pmPnP);
  if ((asked == pmBoth || asked == pm356) && FGraphicMode == gm356Align)
    for (const int32_t id : {4168, 4169})
      pick(FFiles.LayerByID(id), isA(static_cast<const TQelFePadItem*>(nullptr)),
           QStringLiteral("Please select only one test point"), pm356);
  if (asked == pmPad || asked == pmBoth || asked == pmPads)
    for (const int32_t id : {1280, 1281})
      pick(FFiles.LayerByID(id), isA(static_cast<const TQelFePadItem*>(nullptr)),
           QStringLiteral("Please select only one pad"), FGraphicMode == gmPnPAlign ? pmPads : pmPad);
  // Without a hit the point remains at (0, 0), and pmNone tells it apart from a real hit there.
  if (!found) mode = pmNone;
}
