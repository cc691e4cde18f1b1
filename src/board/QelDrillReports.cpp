// Manufacturing services of a layer: drill tool reports, the unplated part of the through drill,
// the coupon's tools, test drills, stroked texts and the boxes of UL marks (the coupon itself is
// placed by src/writers/QelDataCoupons.cpp).

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelFeSlot.h"
#include "board/QelFeText.h"
#include "board/QelFeature.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Serves two roles: the purpose text put into DrillToolReport and the shape name by which ToolList
// and AddTestDrills tell an unplated tool.
const QString kNP = QStringLiteral("NP");

// Plating counts just for holes and slots; a plated mechanical feature of another kind gives
// false.
bool isPlatedMech(const TQelFeature& f) {
  const auto* mech = dynamic_cast<const TQelFeMech*>(&f);
  return mech && mech->Plating() &&
         (dynamic_cast<const TQelFeHoleItem*>(&f) || dynamic_cast<const TQelFeSlotItem*>(&f));
}

template <class F>
void forEachFeature(const TQelListSet& sets, F&& f) {
  for (qsizetype s = 0; s < sets.Count(); ++s) {
    const TQelListFeature& features = sets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) f(*features.GetItem(i));
  }
}

int32_t signOf(int32_t v) {
  return (v > 0) - (v < 0);
}

}  // namespace

// Counts the uses of each shape in the shape's own tag, so one pass over the features is enough. A
// tool 300000 wide with tag 3, used by 12 unplated holes, gives "300000,12,NP,3" with tags and
// "300000,12,NP" without. The result is empty when no tool is left to list.
QString TQelLayerItem::DrillToolReport(bool WithTags) {
  if (!FLayerID.IsMechanical() || FSets.IsEmpty()) return {};
  struct Kept {
    int32_t tag;
    QString purpose;
  };
  std::vector<Kept> kept;
  kept.reserve(static_cast<size_t>(FShapes.Count()));
  for (qsizetype i = 0; i < FShapes.Count(); ++i) {
    TQelShape* sh = FShapes.GetItem(i);
    kept.push_back({sh->Tag(), sh->Purpose});
    // Each tool starts with no uses and as unplated; the pass over the features corrects both.
    sh->SetTag(0);
    sh->Purpose = kNP;
  }
  // The counts live in the shapes' tags for the moment: give every tag back whatever happens.
  const auto restore = qScopeGuard([&] {
    for (qsizetype i = 0; i < FShapes.Count() && i < qsizetype(kept.size()); ++i) {
      FShapes.GetItem(i)->SetTag(kept[size_t(i)].tag);
      FShapes.GetItem(i)->Purpose = kept[size_t(i)].purpose;
    }
  });
  forEachFeature(FSets, [](const TQelFeature& f) {
    TQelShape* sh = f.Shape();
    if (!sh) return;
    sh->SetTag(checkedAdd(sh->Tag(), 1));
    // One plated hole or slot is enough to clear the purpose, so a tool shared with unplated holes
    // is reported with an empty third field.
    if (isPlatedMech(f)) sh->Purpose.clear();
  });
  QString lines;
  for (qsizetype i = 0; i < FShapes.Count(); ++i) {
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(FShapes.GetItem(i));
    if (!tool || tool->Tag() <= 0 || tool->Width() <= 0) continue;
    lines +=
        QString::number(tool->Width()) + u',' + QString::number(tool->Tag()) + u',' + tool->Purpose;
    // Tag() holds the count by now, so the tool's own tag comes from the saved copy, which has the
    // same index.
    if (WithTags) lines += u',' + QString::number(kept[size_t(i)].tag);
    lines += QStringLiteral("\r\n");
  }
  if (lines.isEmpty()) return {};
  return FLayerID.LayerName() + QStringLiteral("\r\n") + lines;
}

// Counts in a map and leaves the shapes untouched. Unlike DrillToolReport it also lists unused
// tools, with a count of 0, and takes plating from the tool's name, not from the holes:
// "3=300000;U;12" is an unplated tool with tag 3 and 12 uses.
QString TQelLayerItem::ToolList() const {
  std::map<const TQelShape*, int> uses;
  forEachFeature(FSets, [&](const TQelFeature& f) {
    if (f.Shape()) ++uses[f.Shape()];
  });
  QStringList lines;
  for (qsizetype i = 0; i < FShapes.Count(); ++i) {
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(FShapes.GetItem(i));
    if (!tool) continue;
    const auto it = uses.find(tool);
    lines << QString::number(tool->Tag()) + u'=' + QString::number(tool->Width()) + u';' +
                 (tool->Name() == kNP ? u'U' : u'P') + u';' +
                 QString::number(it == uses.end() ? 0 : it->second);
  }
  return lines.join(QStringLiteral("\r\n"));
}

// Goes by the names of the tools that features use, in either case; an unplated tool without a
// feature does not count.
bool TQelLayerItem::HasUnplated() const {
  bool found = false;
  forEachFeature(FSets, [&](const TQelFeature& f) {
    if (f.Shape() && f.Shape()->Name().compare(kNP, Qt::CaseInsensitive) == 0) found = true;
  });
  return found;
}

// Counts distinct shapes, not holes, and leaves slots out: 40 plated holes drilled with 3 tools
// give 3.
int TQelLayerItem::PlatedToolsCount() const {
  std::vector<const TQelShape*> tools;
  forEachFeature(FSets, [&](const TQelFeature& f) {
    const auto* hole = dynamic_cast<const TQelFeHoleItem*>(&f);
    if (hole && hole->Plating() && std::find(tools.begin(), tools.end(), f.Shape()) == tools.end())
      tools.push_back(f.Shape());
  });
  return int(tools.size());
}

bool TQelLayerItem::IsMixedDrillThrough() const {
  if (FLayerID.ID != 766) return false;
  bool found = false;
  forEachFeature(FSets, [&](const TQelFeature& f) {
    const auto* mech = dynamic_cast<const TQelFeMech*>(&f);
    if (mech && !mech->Plating()) found = true;
  });
  return found;
}

// Moves the unplated features and their tools to a new layer 765 that the caller owns. Null means
// that this is not layer 766 or that it had nothing to move, and then the layer is unchanged.
std::unique_ptr<TQelLayerItem> TQelLayerItem::ExtractNPFromLnDrillThrough() {
  if (FLayerID.ID != 766) return nullptr;
  std::unique_ptr<TQelLayerItem> np;
  // Both loops run backwards because ExtractAt shortens the list; the positions still to be
  // visited stay valid.
  for (qsizetype s = FSets.Count() - 1; s >= 0; --s) {
    TQelListFeature& features = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = features.Count() - 1; i >= 0; --i) {
      const auto* mech = dynamic_cast<const TQelFeMech*>(features.GetItem(i));
      if (!mech || mech->Plating()) continue;
      if (!np) np = std::make_unique<TQelLayerItem>(765);
      std::unique_ptr<TQelObject> taken = features.ExtractAt(i);
      auto feature = std::unique_ptr<TQelFeature>(static_cast<TQelFeature*>(taken.release()));
      if (TQelShape* sh = feature->Shape()) {
        // The first feature moved takes its tool along. For later features with the same tool
        // nothing is left to extract, and they go on pointing to the shape that the new layer
        // already owns.
        std::unique_ptr<TQelObject> shape = FShapes.Extract(sh);
        if (shape) np->FShapes.Add(std::move(shape));
      }
      np->AddFeature(std::move(feature));
    }
  }
  if (!np) return nullptr;
  // Plated features that shared a moved tool get a copy of it back; one copy per tool.
  std::map<const TQelShape*, TQelShape*> copies;
  for (qsizetype s = 0; s < FSets.Count(); ++s) {
    TQelListFeature& features = FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < features.Count(); ++i) {
      TQelFeature* f = features.GetItem(i);
      TQelShape* sh = f->Shape();
      // A shape no longer in this layer's list belongs to the new layer; a feature left pointing
      // to it would dangle once that layer is deleted.
      if (!sh || FShapes.IndexOf(sh) >= 0) continue;
      // A reference into the map, so the assignment below is remembered: five plated holes on one
      // moved tool lead to one clone and five SetShape calls.
      TQelShape*& copy = copies[sh];
      if (!copy) copy = FShapes.Add(sh->Clone(0, false));
      f->SetShape(copy);
    }
  }
  return np;
}

// Appends borrowed pointers; the shapes stay owned by the layer. Layer 766 gives just the tools of
// its plated holes, up to a width of 1000000, while other plated drill layers give every shape.
void TQelLayerItem::GetCouponTools(std::vector<TQelShape*>& AShapeList) const {
  if (!FLayerID.IsDrillPlt()) return;
  if (FLayerID.ID != 766) {
    for (qsizetype i = 0; i < FShapes.Count(); ++i) AShapeList.push_back(FShapes.GetItem(i));
    return;
  }
  std::vector<TQelShape*> tools;
  forEachFeature(FSets, [&](const TQelFeature& f) {
    const auto* hole = dynamic_cast<const TQelFeHoleItem*>(&f);
    const auto* tool = dynamic_cast<const TQelShDrillTool*>(f.Shape());
    if (hole && hole->Plating() && tool && tool->Width() <= 1000000 &&
        std::find(tools.begin(), tools.end(), f.Shape()) == tools.end())
      tools.push_back(f.Shape());
  });
  AShapeList.insert(AShapeList.end(), tools.begin(), tools.end());
}

// Adds one hole per tool in a row along X, or along Y when PosInc.X is 0. StartPoint is moved
// along and ends at the last hole, so a caller can continue from there.
void TQelLayerItem::AddTestDrills(TQelPoint& StartPoint, TQelPoint& PosInc) {
  if (!FLayerID.IsDrill()) return;
  const TQelShDrillTool* previous = nullptr;
  for (qsizetype t = 0; t < FShapes.Count(); ++t) {
    auto* tool = dynamic_cast<TQelShDrillTool*>(FShapes.GetItem(t));
    if (!tool) continue;
    if (previous) {
      // Half of both widths together is the two radii, which makes PosInc the gap between hole
      // edges. Widths 300000 and 500000 with PosInc.X 200000 move the centre by 600000, or by
      // -600000 when the increment is negative.
      const int32_t half = checkedAdd(previous->Width(), tool->Width()) / 2;
      if (PosInc.X != 0)
        StartPoint.X =
            checkedAdd(StartPoint.X, checkedAdd(PosInc.X, checkedMul(signOf(PosInc.X), half)));
      else
        StartPoint.Y =
            checkedAdd(StartPoint.Y, checkedAdd(PosInc.Y, checkedMul(signOf(PosInc.Y), half)));
    }
    previous = tool;
    auto hole = std::make_unique<TQelFeHoleItem>(StartPoint, tool, tool->Name() != kNP);

    // Next to the tool's other holes, so drill programs keep them together.
    TQelSetItem* target = nullptr;
    qsizetype at = 0;
    for (qsizetype s = 0; s < FSets.Count() && !target; ++s) {
      const TQelListFeature& features = FSets.GetItem(s)->FFeatures;
      for (qsizetype i = features.Count() - 1; i >= 1; --i)
        if (features.GetItem(i)->Shape() == tool) {
          target = FSets.GetItem(s);
          // Behind the tool's last hole, but never behind the set's last feature: of 6 features, a
          // match at 3 gives 4 and a match at 5 gives 5.
          at = std::min(i + 1, features.Count() - 1);
          break;
        }
    }
    if (!target) {
      if (FSets.IsEmpty()) AddSetItem(0);
      target = FSets.Last();
      // Position 1 where there is room for it: a set of three features gives 1, a set with one
      // feature or none gives 0.
      at = std::max<qsizetype>(0, std::min<qsizetype>(1, target->FeatureCount() - 1));
    }
    target->InsertFeature(at, std::move(hole));
  }
}

// Reuses the layer's first font of this cell height or adds one, then puts the text in the last
// set of colour 0. The index returned counts within that set, not within the layer.
qsizetype TQelLayerItem::PlaceText(TQelPoint Pos,
                                   const QString& AText,
                                   int32_t ACellHeight,
                                   float ARotation,
                                   bool Mirrored,
                                   bool UseBaseLine,
                                   const QString& AName) {
  TQelShFont* font = nullptr;
  for (qsizetype i = 0; i < FShapes.Count() && !font; ++i) {
    auto* f = dynamic_cast<TQelShFont*>(FShapes.GetItem(i));
    if (f && f->CellHeight() == ACellHeight) font = f;
  }
  if (!font) font = FShapes.Add(std::make_unique<TQelShFont>(ACellHeight, FSNormal));
  auto text = std::make_unique<TQelFeTextItem>(Pos, font, AText, ARotation, Mirrored, UseBaseLine);
  text->SetName(AName);
  TQelSetItem* dark = nullptr;
  for (qsizetype s = FSets.Count() - 1; s >= 0 && !dark; --s)
    if (FSets.GetItem(s)->Color() == 0) dark = FSets.GetItem(s);
  if (!dark) dark = FSets.GetItem(AddSetItem(0));
  return dark->AddFeature(std::move(text));
}

// For callers that know the text's extent: the box is added to the layer's bound box after the
// text is placed.
qsizetype TQelLayerItem::PlaceText(TQelPoint Pos,
                                   const QString& AText,
                                   int32_t ACellHeight,
                                   const TQelBox& ATextBoundBox,
                                   float ARotation,
                                   bool Mirrored,
                                   bool UseBaseLine,
                                   const QString& AName) {
  const qsizetype index =
      PlaceText(Pos, AText, ACellHeight, ARotation, Mirrored, UseBaseLine, AName);
  FBoundBox.Union(ATextBoundBox);
  return index;
}

// Finds closed chains of four lines, each starting where the one before ended, in the set "BV/UL"
// and returns a box for each.
TQelBoxes TQelLayerItem::GetULLayer() const {
  TQelBoxes result;
  if (!FLayerID.IsNotation() && FLayerID.ID != 768 && FLayerID.ID != 1024) return result;
  const TQelSetItem* set = FSets.GetItemByName(QStringLiteral("BV/UL"));
  if (!set || set->FeatureCount() <= 4) return result;
  int chain = 0;
  TQelBox box;
  TQelPoint first;
  TQelPoint lastEnd;
  for (qsizetype i = 0; i < set->FeatureCount(); ++i) {
    const auto* line = dynamic_cast<const TQelFeLine*>(set->FFeatures.GetItem(i));
    if (!line || (chain > 0 && line->Location() != lastEnd)) {
      chain = 0;
      continue;
    }
    if (chain == 0) {
      box = TQelBox::Cleared();
      first = line->Location();
    }
    // Start points are enough, since in a closed chain of four they are all the corners: (0,0),
    // (10,0), (10,5) and (0,5) give a box of 10 by 5.
    box.Union(line->Location());
    lastEnd = line->EndLocation();
    if (++chain == 4) {
      if (lastEnd == first) result.push_back(box);
      chain = 0;
    }
  }
  return result;
}
