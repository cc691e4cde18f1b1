// Flattening a panel into one plain step (panel engine; here with the panel classes, since the
// panel's virtual queries flatten): the panel's own layers, then every instance's layers
// placed in panel coordinates, with the rout tools renumbered for manufacturing.

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelRouteDiameter.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QHash>

#include <cmath>
#include <memory>

namespace {

// Real panels flatten to a few million features; a stream whose instance counts ask for more
// is broken or hostile and would exhaust memory before any check ran. The reader caps the
// features a file may make by copying at the same number.
constexpr int64_t kMaxFlatFeatures = 10000000;

// The features the flat step of a panel will hold, nested panels counted as they flatten.
int64_t flatWeight(const TQelStepItem& AStep, QHash<const TQelStepItem*, int64_t>& memo) {
  if (const auto it = memo.constFind(&AStep); it != memo.constEnd()) return *it;
  memo.insert(&AStep, kMaxFlatFeatures + 1);  // a panel that holds itself counts as too large
  int64_t n = 0;
  for (qsizetype i = 0; i < AStep.FLayers.Count(); ++i) n += AStep.FLayers.GetItem(i)->FeatureCount();
  if (const auto* panel = dynamic_cast<const TQelStepContainer*>(&AStep)) {
    for (qsizetype i = 0; i < panel->FInstances.Count() && n <= kMaxFlatFeatures; ++i)
      if (const TQelStepItem* s = panel->FInstances.GetItem(i)->FStep)
        n += flatWeight(*s, memo);
  }
  memo.insert(&AStep, n);
  return n;
}

bool isContourOrOutline(int32_t id) {
  return id == 256 || id == 260;
}

bool isRoutLayer(const TQelLayerItem& L) {
  return L.FLayerID.LayerStyle() == lyRoute;
}

// A shape name of the contour and outline layers: its D-code, a whole number.
int32_t shapeCode(const TQelShape& S) {
  bool ok = false;
  const int32_t v = S.Name().toInt(&ok);
  if (!ok) throw EAssertionFailed();
  return v;
}

QString slotNameFor(int32_t tag) {
  if (tag >= 60 && tag <= 69) return QStringLiteral("SlotPlated");
  if (tag >= 70 && tag <= 79) return QStringLiteral("SlotUnPlated");
  if (tag >= 80 && tag <= 89) return QStringLiteral("Inner");
  if (tag >= 90 && tag <= 94) return QStringLiteral("Outer");
  if (tag == 95) return QStringLiteral("Scoring");
  return QString();
}

qsizetype firstShapeNamed(const TQelListShape& shapes, const QString& name) {
  for (qsizetype i = 0; i < shapes.Count(); ++i)
    if (shapes.GetItem(i)->Name() == name) return i;
  return -1;
}

int32_t toolWidth(const TQelShape& S) {
  if (const auto* t = dynamic_cast<const TQelShDrillTool*>(&S)) return t->Width();
  return 0;
}

// The renumbering of the flat contour (256) and outline (260) layer; OW is the width of the last
// outer rout tool kept.
int32_t renumberRoutTools(TQelLayerItem& L) {
  const bool outline = L.LayerID() == 260;
  TQelSetItem& set = *L.LastSet();
  TQelListShape& shapes = L.FShapes;
  int32_t OW = 0;
  qsizetype i = 0;
  while (i < shapes.Count()) {
    TQelShape* sh = shapes.GetItem(i);
    const int32_t v = shapeCode(*sh);
    sh->SetTag(v);
    if (outline) {
      const qsizetype j = firstShapeNamed(shapes, QString::number(v));
      if (j >= 0 && j < i && L.ReplaceShape(i, j)) continue;
      ++i;
      continue;
    }
    auto* tool = dynamic_cast<TQelShDrillTool*>(sh);
    if (!tool || v < 80 || v > 94 || tool->Width() <= 500000) {
      ++i;
      continue;
    }
    if (v >= 90) {
      bool used = false;
      for (qsizetype f = 1; f < set.FFeatures.Count() && !used; ++f) {
        const TQelFeature* feature = set.FFeatures.GetItem(f);
        used = feature->Shape() == sh && feature->Name() == QLatin1String("Outer");
      }
      if (!used) {
        // Nothing routes the board's outline with it any more: the tool goes, and with it the
        // features that still point at it, which would otherwise be left without a tool.
        for (qsizetype f = set.FFeatures.Count() - 1; f >= 0; --f)
          if (set.FFeatures.GetItem(f)->Shape() == sh) set.FFeatures.Delete(f);
        shapes.Delete(i);
        continue;
      }
      OW = tool->Width();
    }
    // The path was laid out for this width: it is the cutter the flat rout is milled with. A
    // width the board's design gave the tool before the panel narrowed it would go out as the
    // rout file's tool diameter, and a machine using it would mill into every board.
    tool->SetOrigWidth(tool->Width());
    if (tool->Width() == StdRoutDiameters[0]) {
      const qsizetype k = firstShapeNamed(shapes, QStringLiteral("70"));
      if (k >= 0 && k != i && L.ReplaceShape(i, k)) continue;
      tool->SetTag(70);
      tool->SetName(QStringLiteral("70"));
      ++i;
      continue;
    }
    bool merged = false;
    for (int32_t n = 71; n <= 79 && !merged; ++n) {
      const QString name = QString::number(n);
      for (qsizetype k = 0; k < shapes.Count(); ++k) {
        TQelShape* other = shapes.GetItem(k);
        if (k == i || other->Name() != name) continue;
        if (toolWidth(*other) == tool->Width()) merged = L.ReplaceShape(i, k);
        break;  // only the first tool of that name is asked
      }
    }
    if (merged) continue;
    int32_t free = 0;
    for (int32_t n = 71; n <= 79 && free == 0; ++n)
      if (firstShapeNamed(shapes, QString::number(n)) < 0) free = n;
    if (free == 0) throw EAssertionFailed();
    tool->SetTag(free);
    tool->SetName(QString::number(free));
    ++i;
  }
  return OW;
}

}  // namespace

bool TQelStepContainer::GetHasScoring() const {
  // Scoring is cut with the 0.5 mm tool of the contour layer.
  const TQelLayerItem* rout = FLayers.GetFirstItemWithLayerID(256);
  if (!rout) return false;
  for (qsizetype i = 0; i < rout->FShapes.Count(); ++i)
    if (const auto* t = dynamic_cast<const TQelShDrillTool*>(rout->FShapes.GetItem(i));
        t && t->Width() == 500000)
      return true;
  return false;
}

int32_t TQelInstanceItem::GetFlattenedBVNr(int32_t BVNr, TQelPoint& Offset) const {
  if (BVNr < 50 || BVNr > 57) return -1;
  static constexpr int kDirection[8] = {0, 90, 0, 90, 180, 270, 180, 270};
  const bool top = BVNr == 50 || BVNr == 51 || BVNr == 54 || BVNr == 55;
  const int a = kDirection[BVNr - 50];
  // The remainder keeps the sign of the sum: a negative sum counts as no quarter turn.
  const int64_t u = (a + Round(static_cast<double>(FRotation))) % 360;
  int32_t result = top ? 50 : 52;
  if (u == 90) result = top ? 51 : 53;
  if (u == 180) result = top ? 54 : 56;
  if (u == 270) result = top ? 55 : 57;
  constexpr int32_t c = 13636740;
  constexpr int32_t h = 1748300;
  const int ai = a / 90;
  const int ui = (u == 0 || u == 90 || u == 180 || u == 270) ? static_cast<int>(u / 90) : -1;
  // clang-format off
  static constexpr TQelPoint kShift[4][4] = {
      {{0, 0},   {-h, 0},  {-c, -h}, {0, -c}},
      {{0, -h},  {0, 0},   {-c, 0},  {-h, -c}},
      {{-c, -h}, {0, -c},  {0, 0},   {-h, 0}},
      {{-c, 0},  {-h, -c}, {0, -h},  {0, 0}},
  };
  // clang-format on
  Offset = ui < 0 ? TQelPoint(0, 0) : kShift[ai][ui];
  return result;
}

QString TQelInstanceItem::GetBVReport() const {
  if (!FStep) return QString();
  const TQelLayerItem* rout = FStep->FLayers.GetFirstItemWithLayerID(256);
  if (!rout || rout->SetCount() == 0) return QString();
  const TQelSetItem& set = *rout->LastSet();
  for (qsizetype f = 0; f < set.FFeatures.Count(); ++f) {
    const TQelFeature& feature = *set.FFeatures.GetItem(f);
    if (!feature.Shape()) continue;
    const int32_t tag = feature.Shape()->Tag();
    if (tag < 50 || tag > 57) continue;
    TQelPoint offset;
    const int32_t code = GetFlattenedBVNr(tag, offset);
    TQelPoint p = qelTurnPoint(feature.Location(), FRotation);
    p = TQelPoint(checkedAdd(checkedAdd(p.X, FLocation.X), offset.X),
                  checkedAdd(checkedAdd(p.Y, FLocation.Y), offset.Y));
    const QString d = QStringLiteral("D") + QString::number(code);
    return d + QStringLiteral("X") + FormatFloat(QStringLiteral("0.0000"), p.X / 1e6) +
           QLatin1Char(' ') + d + QStringLiteral("Y") +
           FormatFloat(QStringLiteral("0.0000"), p.Y / 1e6);
  }
  return QString();
}

void TQelInstanceItem::CopyLayerTo(TQelLayerItem& ADestLayer,
                                   qsizetype ASourceLayerIndex,
                                   bool FirstInstance,
                                   int32_t ASelectionW,
                                   int32_t AselectionS,
                                   int32_t AselectionE,
                                   int32_t AselectionN,
                                   bool KeepBVAndULSet) {
  const TQelLayerItem& S = *FStep->FLayers.GetItem(ASourceLayerIndex);
  TQelLayerItem& D = ADestLayer;
  if (D.LayerID() != S.LayerID() && !D.FLayerID.IsMask()) throw EAssertionFailed();
  const bool routOrOutline = isRoutLayer(D) || D.LayerID() == 260;
  if (S.ShapeCount() > 0) {
    const qsizetype m = D.ShapeCount();
    if (FirstInstance) S.FShapes.CopyListShapeTo(D.FShapes, 0, false, routOrOutline);
    if (!routOrOutline && !D.FLayerID.IsDrill()) {
      const QString id = QString::number(FStep->ID());
      if (FirstInstance && D.ShapeCount() > m) {
        if (D.ShapeCount() - m >= 2) {
          D.FShapes.GetItem(m)->SetName(QStringLiteral("0-RotationStart-") + id);
          D.FShapes.Last()->SetName(QStringLiteral("0-RotationEnd-") + id);
        } else {
          D.FShapes.Last()->SetName(QStringLiteral("0-RotationStartAndEnd-") + id);
        }
      }
      D.FShapes.AddRotatedClones(FStep->ID(), FRotation, FMirror);
    }
  }
  const qsizetype k = D.SetCount() > 0 ? D.LastSet()->FeatureCount() : 0;
  S.FSets.CopyListSet(D.FSets, D.FShapes, FLocation.X, FLocation.Y, FRotation, FMirror,
                      ASelectionW, AselectionS, AselectionE, AselectionN);
  if (!qelRotationIsZero(FRotation) && isContourOrOutline(S.LayerID()) && D.SetCount() > 0) {
    TQelSetItem& last = *D.LastSet();
    for (qsizetype f = k; f < last.FFeatures.Count(); ++f) {
      TQelFeature& feature = *last.FFeatures.GetItem(f);
      if (!feature.Shape()) throw EAssertionFailed();
      const int32_t v = shapeCode(*feature.Shape());
      TQelPoint offset;
      const int32_t nr = GetFlattenedBVNr(v, offset);
      if (nr < 0) continue;
      const QString name = QString::number(nr);
      TQelShape* turned = D.FShapes.GetItemByName(name);
      if (!turned) {
        std::unique_ptr<TQelShape> copy = feature.Shape()->Clone(0, false);
        copy->SetName(name);
        turned = D.FShapes.Add(std::move(copy));
      }
      feature.SetShape(turned);
      feature.SetLocation(TQelPoint(checkedAdd(feature.Location().X, offset.X),
                                    checkedAdd(feature.Location().Y, offset.Y)));
    }
  }
  if (D.FLayerID.IsNotation() && !KeepBVAndULSet) {
    for (qsizetype s = 0; s < D.FSets.Count(); ++s)
      if (D.FSets.GetItem(s)->Name() == QLatin1String("BV/UL")) {
        D.FSets.Delete(s);
        break;
      }
  }
}

std::unique_ptr<TQelStepItem> TQelStepContainer::Flatten(bool KeepBVAndULSet) {
  if (FEmbeddeds.Count() == 0 || FInstances.Count() == 0) throw EAssertionFailed();
  {
    QHash<const TQelStepItem*, int64_t> memo;
    if (flatWeight(*this, memo) > kMaxFlatFeatures)
      throw ERangeError(QStringLiteral("The flattened panel would hold more than %1 features")
                            .arg(kMaxFlatFeatures));
  }
  auto F = std::make_unique<TQelStepItem>(FParent);
  F->SetName(Name());
  const bool CF = HasCopperFill().contains(QLatin1String("Outer"), Qt::CaseInsensitive);

  for (qsizetype l = 0; l < FLayers.Count(); ++l) {
    const TQelLayerItem& own = *FLayers.GetItem(l);
    std::unique_ptr<TQelLayerItem> copy = own.Clone(0, 0, 0, false);
    if (CF && copy->SetCount() > 0 && copy->FLayerID.IsCopper() && !copy->FLayerID.IsCopperInner())
      copy->FSets.First()->SetName(QStringLiteral("CopperFill"));
    for (qsizetype s = 0; s < copy->ShapeCount(); ++s) {
      TQelShape* sh = copy->FShapes.GetItem(s);
      // The contour and outline layers name their tools by D-code; the panel's own tools carry
      // the code in their tag only (an unplated tool is named "NP").
      bool isCode = false;
      sh->Name().toInt(&isCode);
      if (isContourOrOutline(copy->LayerID()) && !isCode) sh->SetName(QString::number(sh->Tag()));
      sh->SetTag(0);
    }
    const QString name = own.Name();
    F->FLayers.Add(std::move(copy))->SetName(name);
  }

  const bool tabHoles = GetTabHoleCount() > 0;
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) {
    TQelStepItem& step = *FEmbeddeds.GetItem(e);
    if (tabHoles && !step.FLayers.GetFirstItemWithLayerID(766))
      step.FLayers.Add(std::make_unique<TQelLayerItem>(766))->SetName(step.Name() +
                                                                      QStringLiteral("--0.gbr"));
    if (F->FLayers.GetFirstItemWithLayerID(262) && !step.FLayers.GetFirstItemWithLayerID(262))
      step.FLayers.Add(std::make_unique<TQelLayerItem>(262))->SetName(step.Name() +
                                                                      QStringLiteral("-tr.gbr"));
    step.SortLayersForDrawing(false);
    for (qsizetype l = 0; l < step.FLayers.Count(); ++l) {
      const TQelLayerItem& sl = *step.FLayers.GetItem(l);
      if (F->FLayers.GetFirstItemWithLayerID(sl.LayerID())) continue;
      auto layer = std::make_unique<TQelLayerItem>(sl.FLayerID);
      const qsizetype dash = sl.Name().indexOf(QLatin1Char('-'));
      layer->SetName(Name() + (dash >= 0 ? sl.Name().mid(dash) : sl.Name()));
      F->FLayers.Add(std::move(layer));
    }
  }
  F->SortLayersForDrawing(false);
  for (qsizetype e = 0; e < FEmbeddeds.Count(); ++e) FEmbeddeds.GetItem(e)->SetTag(0);

  // A nested panel is flattened once and its flat step serves all its instances, so their
  // shapes are found again by the IDs of the first copy.
  QHash<TQelStepItem*, std::shared_ptr<TQelStepItem>> nested;
  for (qsizetype n = 0; n < FInstances.Count(); ++n) {
    TQelInstanceItem& inst = *FInstances.GetItem(n);
    TQelStepItem* step = inst.FStep;
    if (auto* inner = dynamic_cast<TQelStepContainer*>(step)) {
      std::shared_ptr<TQelStepItem>& N = nested[step];
      if (!N) {
        N = inner->Flatten(KeepBVAndULSet);
        if (N->FLayers.Count() != F->FLayers.Count()) throw EAssertionFailed();
        N->SortLayersForDrawing(false);
      }
      N->SetTag(step->Tag());
      inst.FStep = N.get();
    }
    const auto restore = [&] { inst.FStep = step; };
    try {
      const bool first = inst.FStep->Tag() == 0;
      for (qsizetype l = 0; l < inst.FStep->FLayers.Count(); ++l) {
        const int32_t id = inst.FStep->FLayers.GetItem(l)->LayerID();
        TQelLayerItem* D = l < F->FLayers.Count() && F->FLayers.GetItem(l)->LayerID() == id
                               ? F->FLayers.GetItem(l)
                               : F->FLayers.GetFirstItemWithLayerID(id);
        if (!D) throw EAssertionFailed();
        inst.CopyLayerTo(*D, l, first, 0, 0, 0, 0, KeepBVAndULSet);
      }
    } catch (...) {
      restore();
      throw;
    }
    restore();
    step->SetTag(checkedAdd(step->Tag(), 1));
  }

  F->CalculateBoundingBox(true);
  const bool topLevel = dynamic_cast<TQelBoard*>(FParent) != nullptr;
  for (qsizetype l = 0; l < F->FLayers.Count(); ++l) {
    TQelLayerItem& L = *F->FLayers.GetItem(l);
    if (L.FLayerID.IsDrill()) {
      L.MergeSimilarShapes();
      continue;
    }
    if (!isContourOrOutline(L.LayerID()) || L.SetCount() == 0) continue;
    if (L.SetCount() > 1) L.MergeAllSets();
    TQelSetItem& set = *L.LastSet();
    if (L.LayerID() == 260)
      for (qsizetype f = set.FFeatures.Count() - 1; f >= 0; --f)
        if (set.FFeatures.GetItem(f)->Name().contains(QLatin1String("Outer"), Qt::CaseInsensitive))
          set.FFeatures.Delete(f);
    const int32_t OW = renumberRoutTools(L);
    L.FShapes.SortByTag();
    for (qsizetype f = 0; f < set.FFeatures.Count(); ++f)
      if (auto* slot = dynamic_cast<TQelFeSlotItem*>(set.FFeatures.GetItem(f)))
        slot->SetName(slot->Shape() ? slotNameFor(slot->Shape()->Tag()) : QString());
    if (topLevel) L.SplitAlongBoundBox(TQelPoint(OW, OW), true, true, true);
    L.RemoveDuplicates(true);
  }
  FInstances.FlattenTabs(F->FLayers);
  if (GetTabCount() == 0 && !GetHasScoring() && FEmbeddeds.Count() > 1)
    F->FLayers.ExchangeLayers(256, 260);
  if (topLevel) F->FLayers.DeleteByLayerID(4128);
  return F;
}
