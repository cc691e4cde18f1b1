// The board tools: picks and snapping, layer alignment, moving a component, outlines and key pins,
// and new components with their designators.
#include "assembly/AdmModel.h"

#include "assembly/CompList.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Messages.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace adm {

namespace {

// Calls f for every feature of the layer until it returns true.
template <class F>
bool eachFeature(const TQelLayerItem& lay, F&& f) {
  for (qsizetype s = 0; s < lay.SetCount(); ++s) {
    const TQelListFeature& fs = lay.FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (f(fs.GetItem(i))) return true;
  }
  return false;
}

// The criterion of the board's feature selection: the box holds the feature or touches it.
bool inBox(const TQelBox& box, const TQelFeature& f) {
  return box.Check(f.BoundBox) == crSurrounds || f.IntersectsWith(box);
}

bool shownIn(const TQelStepItem& step, int32_t id, TQelLayerItem*& lay) {
  lay = step.FLayers.GetFirstItemWithLayerID(id);
  return lay && lay->FLayerID.Visible;
}

TQelFeComponent* firstComponentWithDes(const TQelLayerItem* lay, const QString& des) {
  TQelFeComponent* found = nullptr;
  if (lay)
    eachFeature(*lay, [&](TQelFeature* f) {
      auto* c = dynamic_cast<TQelFeComponent*>(f);
      if (c && c->Des() == des) found = c;
      return found != nullptr;
    });
  return found;
}

// The size of a w x h box turned by rot: exact for quarter turns, else the turned box's bounds.
// (Turning only the two stored corners, as the board's boxes do, flattens a box at 45 degrees to
// a line, and a key pin could then never be matched to a pin.)
TQelPoint turnedSize(TQelPoint size, double rot) {
  double r = std::fmod(rot, 360.0);
  if (r < 0) r += 360.0;
  const double quarters = r / 90.0;
  if (std::abs(quarters - std::nearbyint(quarters)) < 1e-6)
    return int64_t(std::nearbyint(quarters)) % 2 ? TQelPoint(size.Y, size.X) : size;
  const double c = std::abs(std::cos(r * M_PI / 180.0)), s = std::abs(std::sin(r * M_PI / 180.0));
  return {int32_t(std::nearbyint(size.X * c + size.Y * s)), int32_t(std::nearbyint(size.X * s + size.Y * c))};
}

// Twice a pad's centre, in nanometres, and its size; like pads differ by rounding at most.
struct PadKey {
  int64_t x2, y2, w, h;
};
constexpr int64_t kLike = 2000;  // nm: sizes and centres as CAD formats round them

bool alike(const PadKey& a, const PadKey& b) {
  return std::abs(a.w - b.w) <= kLike && std::abs(a.h - b.h) <= kLike;
}

// The pads of a part too small for pairs about a centre to tell (a two-pad part, a SOT-23) lie
// mirrored about an axis of the part: every pad has a like pad across it or sits on it. The
// largest set so mirrored about one axis, with at least one pair across it, is the part; a
// neighbour's pad has no partner across that axis. Empty when no set or two different sets of
// that size are so mirrored (three like pads in a row): the pads cannot tell.
std::vector<bool> mirroredPads(const std::vector<PadKey>& ps) {
  std::vector<bool> best;
  int bestCount = 0;
  bool tied = false;
  for (const bool vertical : {true, false}) {
    const auto along = [&](const PadKey& p) { return vertical ? p.x2 : p.y2; };
    const auto across = [&](const PadKey& p) { return vertical ? p.y2 : p.x2; };
    for (size_t i = 0; i < ps.size(); ++i)
      for (size_t j = i + 1; j < ps.size(); ++j) {
        if (!alike(ps[i], ps[j]) || std::abs(across(ps[i]) - across(ps[j])) > 2 * kLike) continue;
        const int64_t axis2 = along(ps[i]) + along(ps[j]);                 // twice the doubled axis
        if (std::abs(along(ps[i]) - along(ps[j])) <= 2 * kLike) continue;  // one spot, no axis
        std::vector<bool> set(ps.size(), false);
        int count = 0;
        for (size_t k = 0; k < ps.size(); ++k)
          for (size_t m = 0; m < ps.size() && !set[k]; ++m)
            if (alike(ps[k], ps[m]) && std::abs(along(ps[k]) + along(ps[m]) - axis2) <= 2 * kLike &&
                std::abs(across(ps[k]) - across(ps[m])) <= 2 * kLike)
              set[k] = true, ++count;
        if (count > bestCount) {
          best = std::move(set);
          bestCount = count;
          tied = false;
        } else if (count == bestCount && set != best) {
          tied = true;
        }
      }
  }
  return tied ? std::vector<bool>() : best;
}

// The pads of the one part a box was drawn round, as a box centred on the part; none when the
// pads cannot tell which are the part's. A box round a part also holds pads of its neighbours
// whole (a capacitor beside a QFP), and their bounds would pull the centre off the part by as
// much as half its pitch. A part's pads lie in pairs of like pads about its centre: the centre
// about which most pairs lie is the part's, and the pads of those pairs (and a pad at the
// centre) are its pads. Without two such pairs the pads mirrored about one axis are the part's.
std::optional<TQelBox> partPads(const std::vector<const TQelFeature*>& pads, TQelPoint boxCentre) {
  if (pads.size() == 1) return pads.front()->BoundBox;
  // Beyond this many pads the box was drawn round more than one part anyway.
  constexpr size_t kMostPads = 1000;
  if (pads.size() > kMostPads) return std::nullopt;
  std::vector<PadKey> ps;
  ps.reserve(pads.size());
  for (const TQelFeature* p : pads) {
    const TQelBox& b = p->BoundBox;
    ps.push_back(
        {int64_t(b.W) + b.E, int64_t(b.S) + b.N, int64_t(b.GetWidth()), int64_t(b.GetHeight())});
  }
  const auto boundsOf = [&](const std::vector<bool>& own) {
    TQelBox b = TQelBox::Cleared();
    for (size_t i = 0; i < pads.size(); ++i)
      if (own[i]) b.Union(pads[i]->BoundBox);
    return b;
  };
  // Mirrors are weighed pair by pair: only few pads are worth it.
  constexpr size_t kMostMirrored = 40;
  const auto mirrored = [&]() -> std::optional<TQelBox> {
    if (ps.size() > kMostMirrored) return std::nullopt;
    const std::vector<bool> own = mirroredPads(ps);
    if (own.empty()) return std::nullopt;
    return boundsOf(own);
  };
  if (pads.size() < 4) return mirrored();
  constexpr int64_t kBin = 4 * kLike;  // of four times a centre (the sum of two doubled centres)
  const auto binOf = [](int64_t v) { return v >= 0 ? v / kBin : -((-v + kBin - 1) / kBin); };
  struct Bin {
    int pairs = 0;
    int64_t sx = 0, sy = 0;
  };
  QHash<QPair<int64_t, int64_t>, Bin> bins;
  for (size_t i = 0; i < ps.size(); ++i)
    for (size_t j = i + 1; j < ps.size(); ++j) {
      if (!alike(ps[i], ps[j])) continue;
      const int64_t sx = ps[i].x2 + ps[j].x2, sy = ps[i].y2 + ps[j].y2;
      Bin& b = bins[{binOf(sx), binOf(sy)}];
      ++b.pairs;
      b.sx += sx;
      b.sy += sy;
    }
  // A centre that falls on the edge of two bins has its pairs in both: each bin counts with its
  // neighbours.
  int best = 0;
  double bestDistance = 0;
  int64_t cx4 = 0, cy4 = 0;
  for (auto it = bins.cbegin(); it != bins.cend(); ++it) {
    Bin around;
    for (int64_t dx = -1; dx <= 1; ++dx)
      for (int64_t dy = -1; dy <= 1; ++dy) {
        const auto n = bins.constFind({it.key().first + dx, it.key().second + dy});
        if (n == bins.cend()) continue;
        around.pairs += n->pairs;
        around.sx += n->sx;
        around.sy += n->sy;
      }
    const int64_t x4 = around.sx / around.pairs, y4 = around.sy / around.pairs;
    const double distance = std::hypot(x4 / 4.0 - boxCentre.X, y4 / 4.0 - boxCentre.Y);
    if (around.pairs > best || (around.pairs == best && distance < bestDistance)) {
      best = around.pairs;
      bestDistance = distance;
      cx4 = x4;
      cy4 = y4;
    }
  }
  if (best < 2) return mirrored();
  const auto nearCentre = [&](int64_t x4, int64_t y4) {
    return std::abs(x4 - cx4) <= 2 * kBin && std::abs(y4 - cy4) <= 2 * kBin;
  };
  std::vector<bool> own(ps.size(), false);
  for (size_t i = 0; i < ps.size(); ++i) {
    if (nearCentre(2 * ps[i].x2, 2 * ps[i].y2)) own[i] = true;
    for (size_t j = i + 1; j < ps.size(); ++j)
      if (alike(ps[i], ps[j]) && nearCentre(ps[i].x2 + ps[j].x2, ps[i].y2 + ps[j].y2))
        own[i] = own[j] = true;
  }
  const double cx = cx4 / 4.0, cy = cy4 / 4.0;
  double halfW = 0, halfH = 0;
  for (size_t i = 0; i < ps.size(); ++i)
    if (own[i]) {
      const TQelBox& b = pads[i]->BoundBox;
      halfW = std::max({halfW, std::abs(b.W - cx), std::abs(b.E - cx)});
      halfH = std::max({halfH, std::abs(b.S - cy), std::abs(b.N - cy)});
    }
  const TQelPoint centre(int32_t(std::nearbyint(cx)), int32_t(std::nearbyint(cy)));
  return TQelBox::CreateCentered(int32_t(std::nearbyint(2 * halfW)),
                                 int32_t(std::nearbyint(2 * halfH)), centre);
}

void splitTrailingDigits(const QString& text, QString& prefix, qint64& n, bool& hasDigits) {
  int i = int(text.size());
  while (i > 0 && text.at(i - 1).isDigit() && text.at(i - 1).unicode() < 128) --i;
  prefix = text.left(i);
  const QString digits = text.mid(i).right(15);  // a longer run would not fit; its tail counts
  hasDigits = !digits.isEmpty();
  n = hasDigits ? digits.toLongLong() : 0;
}

}  // namespace

TQelBox AssemblyDataManager::PickBox(TQelPoint a, TQelPoint b) {
  TQelBox box(std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y));
  const TQelPoint c = box.GetCenter();
  return TQelBox::CreateCentered(std::max(box.GetWidth(), 100000), std::max(box.GetHeight(), 100000), c);
}

TQelBox AssemblyDataManager::SnapSearch(const TQelBox& box, int& kind, bool& snap) {
  fSnapRefused = false;
  if (!snap) return box;
  TQelStepItem* step = SearchStep();
  snap = false;
  if (!step) {
    kind = pkNone;
    return box;
  }
  TQelLayerItem* lay = nullptr;
  const bool topShown = shownIn(*step, LayCompTop, lay);
  const bool botShown = shownIn(*step, LayCompBot, lay);
  TQelBox found;
  bool hit = false;

  if (kind == pkComponent || kind == pkCompOrCopper) {
    for (int32_t id : {LayCompTop, LayCompBot}) {
      if (!shownIn(*step, id, lay)) continue;
      bool failed = false;
      eachFeature(*lay, [&](TQelFeature* f) {
        auto* c = dynamic_cast<TQelFeComponent*>(f);
        if (!c || !box.PointInside(c->Location())) return false;
        if (!hit) {
          hit = true;
          // The component of the board itself, also when a flattened panel was searched.
          fCurrComp = firstComponentWithDes(Layer(id), c->Des());
          found = TQelBox::CreateCentered(100000, c->Location());
          snap = fCurrComp != nullptr;
          kind = pkComponent;
          return false;
        }
        if (c->Location() == found.GetCenter()) return false;
        failed = true;
        return true;
      });
      if (failed) {
        ShowMsg(QStringLiteral("Please select only one component pick point"), MsgKind::Error);
        fSnapRefused = true;
        kind = pkNone;
        snap = false;
        return found;
      }
      if (hit) return found;
    }
  }
  if (kind == pkTestPoint || kind == pkTestOrCopper) {
    for (int32_t id : {LayTestTop, LayTestBot}) {
      if (!shownIn(*step, id, lay)) continue;
      bool failed = false;
      eachFeature(*lay, [&](TQelFeature* f) {
        if (!dynamic_cast<TQelFePadItem*>(f) || !inBox(box, *f)) return false;
        if (!hit) {
          hit = true;
          found = f->BoundBox;
          kind = pkTestPoint;
          snap = true;
          return false;
        }
        if (f->Location() == found.GetCenter()) return false;
        failed = true;
        return true;
      });
      if (failed) {
        ShowMsg(QStringLiteral("Please select only one test point"), MsgKind::Error);
        fSnapRefused = true;
        kind = pkNone;
        snap = false;
        return found;
      }
      if (hit) return found;
    }
  }
  if (kind == pkCopper || kind == pkCompOrCopper || kind == pkTestOrCopper) {
    const std::pair<int32_t, bool> copper[] = {
        {LayCopperTop, topShown}, {LayCopperBot, botShown}, {LayMaskTop, topShown}, {LayMaskBot, botShown}};
    for (const auto& [id, sideShown] : copper) {
      if (!sideShown || !shownIn(*step, id, lay)) continue;
      // The pads the box holds whole are the part's; those it only cuts at its edge are its
      // neighbours', whose centre would put the part beside its own. A click, which holds no
      // pad whole, takes the pads it touches.
      int touched = 0;
      TQelBox touchedPads = TQelBox::Cleared();
      std::vector<const TQelFeature*> whole;
      eachFeature(*lay, [&](TQelFeature* f) {
        if (!dynamic_cast<TQelFePadItem*>(f) || !inBox(box, *f)) return false;
        touchedPads.Union(f->BoundBox);
        ++touched;
        const TQelBoxCheckResult held = box.Check(f->BoundBox);
        if (held == crSurrounds || held == crIdentical) whole.push_back(f);
        return false;
      });
      if (touched == 0) continue;
      const std::optional<TQelBox> part =
          whole.empty() ? std::optional<TQelBox>(touchedPads) : partPads(whole, box.GetCenter());
      if (!part) {
        // The bounds of every pad would put the part beside its pads: the user picks again.
        ShowMsg(QStringLiteral("Could not find the part's pads in this box: it holds pads of "
                               "other parts that cannot be told from the part's own. Draw the "
                               "box round the part's pads only."),
                MsgKind::Error);
        fSnapRefused = true;
        kind = pkNone;
        return box;
      }
      kind = pkCopper;
      snap = true;
      return *part;
    }
  }
  kind = pkNone;
  return box;
}

TQelPoint AssemblyDataManager::SnapPoint(const TQelBox& box, int& kind) {
  bool snap = true;
  const TQelBox found = SnapSearch(box, kind, snap);
  return kind > pkNone ? found.GetCenter() : TQelPoint(0, 0);
}

bool AssemblyDataManager::FirstPick(const TQelBox& box, int tool) {
  int kind = tool == toolAlignTP ? pkTestOrCopper : pkCompOrCopper;
  FAlignPt = SnapPoint(box, kind);
  fHasFirstPick = kind > pkNone;
  if (kind == pkComponent || kind == pkTestPoint)
    FAlignMode = pkCopper;
  else if (kind == pkCopper)
    FAlignMode = tool == toolAlignTP ? pkTestPoint : pkComponent;
  else
    FAlignMode = pkNone;
  return fHasFirstPick;
}

bool AssemblyDataManager::SecondPick(const TQelBox& box, int tool) {
  int kind = FAlignMode;
  TQelPoint p = box.GetCenter();
  if (kind > pkNone) {
    bool snap = true;
    p = SnapSearch(box, kind, snap).GetCenter();
    // Several pick points in the box: the user was told, and nothing moves. Nothing found at all
    // still completes on the centre of the pick box, so a layer can be aligned where no copper or
    // test point is shown to snap to.
    if (fSnapRefused) return false;
  }
  const bool done = tool == toolMove ? MoveComponent(p, kind) : AlignLayers(p, kind, tool);
  if (done) {
    fCurrComp = nullptr;
    fHasFirstPick = false;
  }
  return done;
}

bool AssemblyDataManager::AlignLayers(TQelPoint p, int kind, int tool) {
  TQelPoint v;
  if (FAlignMode == pkComponent || FAlignMode == pkTestPoint) {
    v = FAlignPt;
    v.SubstractPoint(p);
  } else if (FAlignMode == pkCopper) {
    v = p;
    v.SubstractPoint(FAlignPt);
  } else {
    FAlignMode = kind;
    return false;
  }
  TQelStepItem* step = Step();
  if (!step) return false;
  // Hidden component layers with components keep their place; those imported in this window and
  // not aligned since are named to the user.
  QStringList kept;
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    TQelLayerItem* lay = step->FLayers.GetItem(i);
    const int32_t id = lay->LayerID();
    if (tool == toolAlignTP) {
      if (id == LayTestTop || id == LayTestBot) lay->Offset(v);
    } else if (IsCompLayer(id) && lay->FLayerID.Visible) {
      lay->Offset(v);
      fUnaligned.remove(id);
      SetModified(IsBottomCompLayer(id) ? 1 : 0);
    } else if (IsCompLayer(id) && !lay->HasNoFeatures() && fUnaligned.contains(id)) {
      kept << lay->FLayerID.LayerName();
    }
  }
  if (tool == toolAlignTP) SetModified(3);
  // Saved unaligned, a side's components would be placed beside their pads: the user is told.
  if (!kept.isEmpty())
    ShowMsg(QStringLiteral("Only the shown component layers were aligned. Not moved: ") +
                kept.join(QStringLiteral(", ")) +
                QStringLiteral(".\r\nShow that side and align it to its own pads before saving."),
            MsgKind::Warning);
  BoardChanged();
  RefreshComponents();
  return true;
}

bool AssemblyDataManager::MoveComponent(TQelPoint p, int kind) {
  if (!fCurrComp) FAlignMode = pkNone;
  if (FAlignMode == pkComponent) {
    fCurrComp->SetLocation(FAlignPt);
  } else if (FAlignMode == pkCopper) {
    fCurrComp->SetLocation(p);
  } else {
    FAlignMode = kind;
    return false;
  }
  fUnplaced.remove(fCurrComp);  // on its pads now
  SetModified(LayerShown(LayCompTop) ? 0 : 1);
  return true;
}

bool AssemblyDataManager::ApplyOutlineOrKeyPin(const TQelBox& box, bool footprint, int tool) {
  TQelFeComponent* C = fList.FocusedComp();
  if (!C) {
    ShowMsg(QStringLiteral("You must select a component in the component list"), MsgKind::Error);
    return false;
  }
  const bool keyPin = tool == toolKeyPin;
  const QString K = footprint ? QStringLiteral("Footprint") : QStringLiteral("Body");
  if (!keyPin && C->GetOutline(K)) {
    ShowMsg(QStringLiteral("This component already has an outline"), MsgKind::Error);
    return false;
  }
  TQelShape* diamond[2] = {nullptr, nullptr};
  if (keyPin)
    for (int side = 0; side < 2; ++side)
      if (TQelLayerItem* lay = Layer(side ? LayCompBot : LayCompTop))
        diamond[side] = lay->FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(254000, ShSquare, 45.0f));

  TQelPoint L = box.GetCenter();
  L.SubstractPoint(C->Location());
  TQelPoint Q = L;
  if (C->Bot()) Q.X = -Q.X;
  // One frame for both tools: a bottom instance is mirrored, then turned the other way, as its
  // pins are. (Outlines turned the top side's way would land on the far side of every bottom
  // instance whose rotation differs from the one drawn on.)
  float e = C->Rot();
  if (C->Bot()) e = -e;
  TQelPoint S = box.GetSize();
  if (e != 0) {
    Q.Rotate(-e);
    S = turnedSize(S, -e);
  }

  // The instances first: changing one must not change the list's rows under the loop.
  std::vector<TQelFeComponent*> instances;
  for (int i = 0; i < fList.FocusedInstCount(); ++i)
    if (TQelFeComponent* I = fList.FocusedInstComp(i)) instances.push_back(I);
  bool sides[2] = {false, false};
  for (TQelFeComponent* I : instances) {
    float r = I->Rot();
    if (I->Bot()) r = -r;
    TQelPoint A = Q;
    if (r != 0) A.Rotate(r);
    if (I->Bot()) A.X = -A.X;
    if (!keyPin) {
      if (I->GetOutline(K)) continue;
      const TQelPoint t = r != 0 ? turnedSize(S, r) : S;
      TQelBox o = TQelBox::CreateCentered(t.X, t.Y, A);
      I->SetOutline(K, TQelPolygon::CreateRectangle(o));
    } else {
      TQelPoint at = I->Location();
      at.AddPoint(A);
      TQelFeature* pin = I->Pins().Count() > 0 ? I->GetPinAt(at, S.X / 2, S.Y / 2) : nullptr;
      if (pin) {
        I->MakePinKey(pin);
      } else {
        I->Pins().Insert(0, std::make_unique<TQelFePadItem>(A, diamond[I->Bot() ? 1 : 0]));
        I->SetHasKey(true);
      }
    }
    sides[I->Bot() ? 1 : 0] = true;
  }
  if (sides[0]) SetModified(0);
  if (sides[1]) SetModified(1);
  return true;
}

TQelFeComponent* AssemblyDataManager::FindComponentAt(const TQelBox& box) {
  TQelStepItem* step = SearchStep();
  if (!step) return nullptr;
  TQelFeComponent* found = nullptr;
  TQelLayerItem* lay = nullptr;
  for (int32_t id : {LayCompTop, LayCompBot}) {
    if (!shownIn(*step, id, lay)) continue;
    eachFeature(*lay, [&](TQelFeature* f) {
      auto* c = dynamic_cast<TQelFeComponent*>(f);
      if (c && box.PointInside(c->Location())) found = c;
      return found != nullptr;
    });
    if (found) return found;
  }
  return nullptr;
}

int32_t AssemblyDataManager::AddTargetLayer() const {
  if (LayerShown(LayCompTop)) return LayCompTop;
  if (LayerShown(LayCompBot)) return LayCompBot;
  return 0;
}

bool AssemblyDataManager::DesignatorTaken(const QString& des) const {
  for (int i = 0; i < fList.Count(); ++i) {
    const CompListRow& r = fList.Row(i);
    if (r.comp && r.comp->Des().compare(des, Qt::CaseInsensitive) == 0) return true;
  }
  return false;
}

QString AssemblyDataManager::ProposeDesignator(const QString& text, bool fiducial) const {
  QString prefix;
  qint64 n = 0;
  bool hasDigits = false;
  splitTrailingDigits(text, prefix, n, hasDigits);
  if (fiducial && !hasDigits) prefix = QStringLiteral("FID");
  QSet<QString> taken;
  for (int i = 0; i < fList.Count(); ++i)
    if (const TQelFeComponent* c = fList.Row(i).comp) taken.insert(c->Des().toUpper());
  for (qint64 k = n > 0 ? n : 1;; ++k) {
    const QString candidate = prefix + QString::number(k);
    if (!taken.contains(candidate.toUpper())) return candidate;
  }
}

QString AssemblyDataManager::NextFiducialDesignator() const {
  QString first = QStringLiteral("FID0");
  for (int i = 0; i < fList.Count(); ++i)
    if (fList.IsInstance(i) && fList.Row(i).comp && fList.Row(i).comp->Style() == csFid) {
      first = fList.Row(i).comp->Des();
      break;
    }
  return ProposeDesignator(first, true);
}

DesignatorCheck AssemblyDataManager::CheckDesignator(const QString& text) const {
  DesignatorCheck r;
  const auto isLetter = [](QChar c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
  const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
  if (text.isEmpty()) {
    r.title = QStringLiteral("Designator not specified");
    r.text = QStringLiteral("You must enter a valid designator.");
  } else if (!isLetter(text.front()) || !isDigit(text.back())) {
    r.title = QStringLiteral("Invalid designator");
    r.text = QStringLiteral("A designator must begin with a letter (A..Z) and end with a numeric digit (0..9).");
  } else if (DesignatorTaken(text)) {
    r.proposal = ProposeDesignator(text, false);
    r.title = QStringLiteral("Designator not unique");
    r.text = QStringLiteral("A component with designator ") + text +
             QStringLiteral(" exists. Use the suggested designator (") + r.proposal +
             QStringLiteral(") or enter another designator.");
    r.errorIcon = false;
  } else {
    r.ok = true;
  }
  return r;
}

TQelFeComponent* AssemblyDataManager::AddComponentAt(TQelPoint p, bool fiducial, const QString& des,
                                                     const TQelFeComponent* copyFrom) {
  const int32_t target = AddTargetLayer();
  TQelLayerItem* lay = Layer(target);
  if (!lay) return nullptr;
  auto made = std::make_unique<TQelFeComponent>(p);
  TQelFeComponent& c = *made;
  c.SetDes(des.toUpper());
  if (fiducial) c.SetStyle(csFid);
  if (copyFrom && !fiducial) {
    c.SetStyle(copyFrom->Style());
    c.SetOkBom(copyFrom->OkBom());
    c.SetValue(copyFrom->Value());
    c.SetManufName(copyFrom->ManufName());
    c.SetManufPN(copyFrom->ManufPN());
    c.SetPkgName(copyFrom->PkgName());
    c.SetPkgDescr(copyFrom->PkgDescr());
    c.SetOriginal(copyFrom->Original());
    c.SetMnt(copyFrom->Mnt());
    c.SetHeight(copyFrom->Height());
    c.SetSldrTemp(copyFrom->SldrTemp());
    c.SetSldrTime(copyFrom->SldrTime());
    c.SetSldrPass(copyFrom->SldrPass());
    c.SetUID(copyFrom->UID());
  } else {
    if (!fiducial) c.GuessStyle();
    c.SetOriginal(c.Style() == csTestPt ? QStringLiteral("Test point") : c.Des());
  }
  c.SetBot(IsBottomCompLayer(target));
  lay->AddFeature(std::move(made));
  SetModified(c.Bot() ? 1 : 0);
  RefreshComponents();
  return &c;
}

}  // namespace adm
