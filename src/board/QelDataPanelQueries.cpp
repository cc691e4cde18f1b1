// The manufacturing questions a panel answers for its frame plus its boards: properties once per
// embedded step, quantities once per placed instance (panel engine; the virtual members live
// with the panel classes).

#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// Takes the mark out of the temporary text of every feature of the step's own layers.
void removeMark(TQelStepItem& step, const QString& mark) {
  // Only the step's own layers are walked, so a panel's boards need a call of their own, as
  // combinedClearance makes.
  for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
    TQelLayerItem& L = *step.FLayers.GetItem(l);
    for (qsizetype s = 0; s < L.FSets.Count(); ++s) {
      const TQelListFeature& fl = L.FSets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < fl.Count(); ++f) {
        TQelFeature& feature = *fl.GetItem(f);
        if (feature.TempStr().contains(mark)) {
          // Only this mark is cut out of a copy of the text; other marks the feature carries stay.
          QString t = feature.TempStr();
          feature.SetTempStr(t.remove(mark));
        }
      }
    }
  }
}

// One row of the merged report: the frame's count plus that of the placed boards. The count has 64
// bits because it is summed over the instances.
struct ReportTool {
  int32_t width = 0;
  int64_t count = 0;
  QString name;
};

}  // namespace

QString TQelStepItem::DrillToolReport(bool WithTags) {
  // Each layer decides: drill and rout layers alike report their tools, as a panel's do.
  QString result;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) result += FLayers.GetItem(l)->DrillToolReport(WithTags);
  return result;
}

// For each layer of the panel, the frame's own report is parsed back into rows, the rows of the
// same layer are added from each placed board, and the merged table is written out sorted by
// width.
QString TQelStepContainer::DrillToolReport(bool WithTags) {
  QString result;
  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    TQelLayerItem& L = *FLayers.GetItem(l);
    std::vector<ReportTool> tools;
    QString title;
    // Splits off the heading and returns the tool rows. It overwrites title as a side effect, so
    // the last report that is not empty supplies the heading.
    const auto linesOf = [&](const QString& report) {
      QStringList lines = report.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
      if (!lines.isEmpty()) title = lines.takeFirst();
      return lines;
    };
    for (const QString& line : linesOf(L.DrillToolReport(WithTags))) {
      const QStringList f = line.split(QLatin1Char(','));
      ReportTool t;
      // value() yields an empty string for a missing field, which converts to 0, so a short line
      // does no harm.
      t.width = f.value(0).toInt();
      t.count = f.value(1).toLongLong();
      if (f.size() >= 3) t.name = f.at(2);
      tools.push_back(t);
    }
    // Walks instances, not embedded steps: a board placed three times adds its hole counts three
    // times.
    for (qsizetype i = 0; i < FInstances.Count(); ++i) {
      const TQelStepItem* step = FInstances.GetItem(i)->FStep;
      TQelLayerItem* board = step ? step->FLayers.GetFirstItemWithLayerID(L.LayerID()) : nullptr;
      if (!board) continue;
      for (const QString& line : linesOf(board->DrillToolReport(WithTags))) {
        const QStringList f = line.split(QLatin1Char(','));
        const int32_t width = f.value(0).toInt();
        const int64_t count = f.value(1).toLongLong();
        const QString name = f.value(2);
        // The same tool means an equal name and a width at most 10000 apart. A board row of 805000
        // joins a frame row of 800000, and the row keeps 800000. The difference is taken in 64
        // bits so that it cannot overflow.
        auto match = std::find_if(tools.begin(), tools.end(), [&](const ReportTool& t) {
          return std::abs(static_cast<int64_t>(t.width) - width) <= 10000 && t.name == name;
        });
        if (match != tools.end()) {
          match->count += count;
        } else {
          // A width first met on a board is rounded to the nearest 100, so 812345 is filed as
          // 812300. The frame's own widths are kept as reported.
          const int32_t rounded =
              static_cast<int32_t>(std::llround(static_cast<double>(width) / 100.0) * 100);
          tools.push_back({rounded, count, name});
        }
      }
    }
    // A layer without a single tool row leaves no heading either.
    if (tools.empty()) continue;
    // A stable sort keeps rows of equal width in the order they were found, the frame's before the
    // boards'.
    std::stable_sort(tools.begin(), tools.end(),
                     [](const ReportTool& a, const ReportTool& b) { return a.width < b.width; });
    result += (title.isEmpty() ? L.FLayerID.LayerName() : title) + QStringLiteral("\r\n");
    for (const ReportTool& t : tools)
      if (t.count > 0)
        result += QString::number(t.width) + QLatin1Char(',') + QString::number(t.count) +
                  QLatin1Char(',') + t.name + QStringLiteral("\r\n");
  }
  return result;
}

// The largest count wins and nothing is added up: a frame with 2 copper layers around a board with
// 4 gives 4.
int TQelStepContainer::GetCopperLayerCount() const {
  int result = TQelStepItem::GetCopperLayerCount();
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    result = std::max(result, FEmbeddeds.GetItem(e)->GetCopperLayerCount());
  return result;
}

// Lists each drill layer number once, in the order first met, the frame's before the boards'.
QString TQelStepContainer::GetDrillDepths() const {
  QStringList ids;
  const auto add = [&](const TQelStepItem& step) {
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
      const TQelLayerID& id = step.FLayers.GetItem(l)->FLayerID;
      if (id.IsDrill() && !ids.contains(QString::number(id.ID))) ids << QString::number(id.ID);
    }
  };
  add(*this);
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) add(*FEmbeddeds.GetItem(e));
  return ids.join(QLatin1Char(','));
}

TQelPoint TQelStepContainer::MinimumAnnularRing() {
  TQelPoint result = TQelStepItem::MinimumAnnularRing();  // also the panel's own FMinRing
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    const TQelPoint r = FEmbeddeds.GetItem(e)->MinimumAnnularRing();
    // Each coordinate is minimised by itself, so X and Y may come from different steps: (150000,
    // 90000) and (120000, 100000) give (120000, 90000).
    result = TQelPoint(std::min(result.X, r.X), std::min(result.Y, r.Y));
  }
  return result;
}

int32_t TQelStepContainer::MinimumHoleDiameter(TQelDrillLayerIDs DrillLayerIDs) const {
  int32_t result = TQelStepItem::MinimumHoleDiameter(DrillLayerIDs);
  // Zero or less means that no hole was found and must not win as the smallest. With 0 from the
  // frame, 500000 from the tabs and 300000 from a board, the result is 300000.
  const auto take = [&](int32_t v) {
    if (v > 0 && (result <= 0 || v < result)) result = v;
  };
  // Tab holes belong to no embedded step, so they are asked for separately, and only for these two
  // selections.
  if (DrillLayerIDs == DLIDAll || DrillLayerIDs == DLIDAllButBuriedAndBlind)
    take(GetMinimumTabHoleDiameter());
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    take(FEmbeddeds.GetItem(e)->MinimumHoleDiameter(DrillLayerIDs));
  return result;
}

namespace {

// Measures the frame first, then the boards, and takes the smallest value that is not 0, since 0
// means nothing was measured. Measuring leaves marks in the features' temporary text, so the side
// that lost has its marks taken out again.
template <class Own, class Board>
int32_t combinedClearance(TQelStepContainer& panel, const QString& mark, Own own, Board board) {
  const int32_t A = own();
  int32_t R = A;
  for (qsizetype e = 0; e < panel.FEmbeddeds.Count(); ++e) {
    const int32_t C = board(*panel.FEmbeddeds.GetItem(e));
    if (R == 0)
      R = C;
    else if (C != 0 && C <= R)
      R = C;
  }
  // A frame value of 200000 against a board's 150000 gives 150000 and clears the frame's marks;
  // against 250000 it stays 200000 and the boards' marks go. On a tie the frame keeps its marks.
  // With no frame value there is nothing to choose between.
  if (A > 0) {
    if (R < A) {
      removeMark(panel, mark);
    } else {
      for (qsizetype e = 0; e < panel.FEmbeddeds.Count(); ++e)
        removeMark(*panel.FEmbeddeds.GetItem(e), mark);
    }
  }
  return R;
}

}  // namespace

// The base class is named explicitly in the first callable, because a plain call would come back
// to this override without end. The mark is the exact text that removeMark searches for.
int32_t TQelStepContainer::MinimumNPHoleClearance() {
  return combinedClearance(
      *this, QStringLiteral("MinimumNPHoleClearance"),
      [&] { return TQelStepItem::MinimumNPHoleClearance(); },
      [](TQelStepItem& s) { return s.MinimumNPHoleClearance(); });
}

int32_t TQelStepContainer::MinimumNPSlotClearance() {
  return combinedClearance(
      *this, QStringLiteral("MinimumNPSlotClearance"),
      [&] { return TQelStepItem::MinimumNPSlotClearance(); },
      [](TQelStepItem& s) { return s.MinimumNPSlotClearance(); });
}

int TQelStepContainer::QtyHolesTools(int32_t ALayerID, bool Holes) const {
  if (!Holes) {
    // Without boards or placements the frame alone gives the answer, which saves building the flat
    // panel.
    if (FEmbeddeds.Count() == 0 || FInstances.Count() == 0)
      return TQelStepItem::QtyHolesTools(ALayerID, false);
    // Tools are counted on the flat panel, where equal tools of frame and boards are one.
    const std::unique_ptr<TQelStepItem> flat = const_cast<TQelStepContainer*>(this)->Flatten(false);
    return flat->QtyHolesTools(ALayerID, false);
  }
  // Holes are real drill hits and add up per placed instance, unlike tools. The tab holes are
  // added once for the whole panel, and only when layer 765 is asked for.
  int result = TQelStepItem::QtyHolesTools(ALayerID, true);
  for (qsizetype i = 0; i < FInstances.Count(); ++i)
    if (const TQelStepItem* step = FInstances.GetItem(i)->FStep)
      result = checkedAdd(result, step->QtyHolesTools(ALayerID, true));
  if (ALayerID == 765) result = checkedAdd(result, GetTabHoleCount());
  return result;
}

void TQelStepContainer::HighlightMinRing() {
  // A pair of QelMaxInt means that the ring has not been measured yet. The highlighting needs the
  // minimum, so it is measured first, which covers the boards too.
  if (FMinRing == TQelPoint(QelMaxInt, QelMaxInt)) MinimumAnnularRing();
  TQelStepItem::HighlightMinRing();
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) FEmbeddeds.GetItem(e)->HighlightMinRing();
}

void TQelStepContainer::PrepareSlotsForManufacture() {
  TQelStepItem::PrepareSlotsForManufacture();
  // Adds nothing when the panel has no layer 766, because PlaceTabPreDrills does not create it.
  PlaceTabPreDrills();
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    FEmbeddeds.GetItem(e)->PrepareSlotsForManufacture();
  // Makes sure that layer 765 is there afterwards, even if it stays empty.
  if (!FLayers.GetFirstItemWithLayerID(765)) FLayers.Add(std::make_unique<TQelLayerItem>(765));
}

void TQelStepContainer::GetRoundRectsAndReferenceForPaste(bool IsTop) {
  TQelStepItem::GetRoundRectsAndReferenceForPaste(IsTop);
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e)
    FEmbeddeds.GetItem(e)->GetRoundRectsAndReferenceForPaste(IsTop);
}

// Calls the base version by name, so the boards stay untouched; the override below reaches into
// them as well.
int TQelStepContainer::DeleteFrameInsideSelection(const TQelBox& ASelection,
                                                  const TQelClassIDs& ObjectTypes,
                                                  const QString& ASetName,
                                                  int32_t ALayerID) {
  return TQelStepItem::DeleteInsideSelection(ASelection, ObjectTypes, ASetName, ALayerID);
}

int TQelStepContainer::DeleteInsideSelection(const TQelBox& ASelection,
                                             const TQelClassIDs& ObjectTypes,
                                             const QString& ASetName,
                                             int32_t ALayerID) {
  int n = TQelStepItem::DeleteInsideSelection(ASelection, ObjectTypes, ASetName, ALayerID);
  // A selection that misses the placed boards altogether is finished once the frame has been
  // handled.
  if (!FInstances.BoundBox().InterSectsWith(ASelection)) return n;
  for (qsizetype i = 0; i < FInstances.Count(); ++i) {
    TQelInstanceItem& inst = *FInstances.GetItem(i);
    if (!inst.FStep || !inst.BoundBox().InterSectsWith(ASelection)) continue;
    // Every instance of that step changes with it: the step is shared.
    n = checkedAdd(n, inst.FStep->DeleteInsideSelection(inst.GlobalToLocalBox(ASelection),
                                                        ObjectTypes, ASetName, ALayerID));
  }
  return n;
}
