// The hole checks of a bare board: counts by kind, overlapping holes, smallest sizes against the
// product, and the split of unplated tools onto their own layer.
#include "manuf/Manuf.h"

#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "platform/NumberFormat.h"


#include <algorithm>
#include <cmath>
#include <numeric>
#include <queue>

namespace {

// Width in nanometres of a drill tool or primitive shape. Anything else, a null shape included,
// gives 0, and two holes of width 0 are never taken as overlapping.
int32_t toolWidth(const TQelShape* s) {
  if (const auto* d = dynamic_cast<const TQelShDrillTool*>(s)) return d->Width();
  if (const auto* p = dynamic_cast<const TQelShPrimitive*>(s)) return p->Width();
  return 0;
}

// Holes overlap when the centre distance is below half the sum of the widths. Both sides are
// doubled and squared to avoid roots and halves, and the squares need 128 bits because coordinate
// differences can take 33. Widths 300000 and 500000 at distance 400000 give 6.4e11 on both sides:
// they only touch, which does not count.
bool overlaps(const THoleAt& a, const THoleAt& b) {
  const __int128 dx = int64_t(a.X) - b.X, dy = int64_t(a.Y) - b.Y;
  const __int128 sum = int64_t(a.W) + b.W;
  return sum > 0 && 4 * (dx * dx + dy * dy) < sum * sum;
}

}  // namespace

// Widths are held in nanometres, so 300000 is shown as 0.3 mm.
QString ManufMmText(int32_t nm) { return FormatFloat(QStringLiteral("0.0#"), double(nm) / 1e6) + QStringLiteral("mm"); }

// Sweeps the holes by rising X and compares each one only with those near enough to touch it.
// Returns the number of all overlapping pairs; listed receives at most maxListed of them, in
// ascending order, each with its smaller index first. With maxListed 0 the pairs are only counted.
int64_t FindHoleOverlaps(const std::vector<THoleAt>& holes, int maxListed, std::vector<std::pair<int, int>>& listed) {
  listed.clear();
  std::vector<int> order(holes.size());
  std::iota(order.begin(), order.end(), 0);
  // Indices are sorted, not the holes, so the listed pairs refer to the caller's own vector.
  std::sort(order.begin(), order.end(), [&](int a, int b) { return holes[size_t(a)].X < holes[size_t(b)].X; });
  int32_t wmax = 0;
  for (const THoleAt& h : holes) wmax = std::max(wmax, h.W);
  int64_t count = 0;
  // The maxListed smallest pairs (i, j) seen so far; the largest on top.
  std::priority_queue<std::pair<int, int>> first;
  for (size_t a = 0; a < order.size(); ++a) {
    const THoleAt& ha = holes[size_t(order[a])];
    // The farthest X distance at which any hole could still overlap this one: half of its width
    // plus half of the widest. The 1 makes up for the integer division: widths 300000 and 500001
    // give 400000 + 1, while a real overlap needs less than 400000.5.
    const int64_t reach = (int64_t(ha.W) + wmax) / 2 + 1;
    for (size_t b = a + 1; b < order.size(); ++b) {
      const THoleAt& hb = holes[size_t(order[b])];
      // X only grows from here on, so no later hole can be in reach either.
      if (int64_t(hb.X) - ha.X > reach) break;
      if (!overlaps(ha, hb)) continue;
      ++count;
      const std::pair<int, int> pair = std::minmax(order[a], order[b]);
      if (int(first.size()) < maxListed)
        first.push(pair);
      else if (maxListed > 0 && pair < first.top()) {
        // The list is full: the largest pair makes room for the smaller one. Which pairs are kept
        // thus does not depend on the order in which the sweep meets them.
        first.pop();
        first.push(pair);
      }
    }
  }
  // The heap gives up its largest pair first, hence the reversal afterwards.
  while (!first.empty()) {
    listed.push_back(first.top());
    first.pop();
  }
  std::reverse(listed.begin(), listed.end());
  return count;
}

// Walks the drill layers once, collecting counts, smallest sizes and overlaps, then compares these
// with the product in CAM mode. For the manufacturing, customer and paste targets it finally moves
// the NP tools of layer 766 to a new layer 765, so it can change the board as well as report on
// it.
void TManuf::CheckHoles() {
  if (!fLayers || !fProdB) return;
  // A file linked as the unplated through drill drills unplated holes whatever it named its tools
  // or however its reader took their plating: they count as unplated, and its tools say so.
  if (fBoard && fBoard->Step()) fBoard->Step()->MarkNPHolesUnplated();
  int32_t widest = 0;
  int64_t plated = 0, unplated = 0, blindTop = 0, blindBottom = 0;
  int64_t overlapsFound = 0;
  QStringList overlapLines;
  int buriedLayers = 0;
  int32_t minThru = -1, minBlind = -1, minBuried = -1;
  bool thruLayers = false, blindLayers = false;
  // A negative minimum means no size seen yet; the first value replaces it instead of losing to
  // -1.
  auto keepMin = [](int32_t& m, int32_t v) { m = m < 0 ? v : std::min(m, v); };
  for (qsizetype li = 0; li < fLayers->Count(); ++li) {
    TQelLayerItem* layer = fLayers->GetItem(li);
    const TQelLayerID& id = layer->FLayerID;
    if (!id.IsDrill()) continue;
    // Filled anew for each layer, so only holes of the same layer are tested against each other.
    std::vector<THoleAt> holes;
    for (qsizetype si = 0; si < layer->FSets.Count(); ++si) {
      TQelSetItem* set = layer->FSets.GetItem(si);
      for (qsizetype fi = 0; fi < set->FFeatures.Count(); ++fi) {
        TQelFeature* f = set->FFeatures.GetItem(fi);
        const int32_t w = toolWidth(f->Shape());
        widest = std::max(widest, w);
        // Each hole lands in one count at most. Blind is asked first, and what is neither blind
        // nor buried is a through hole. Buried holes have no count here, though they still take
        // part in the overlap test.
        if (id.IsBlindTop())
          ++blindTop;
        else if (id.IsBlindBottom())
          ++blindBottom;
        else if (!id.IsBuried()) {
          const auto* mech = dynamic_cast<const TQelFeMech*>(f);
          // A file linked as an NP drill (528 to 543: a package that tells plating by file name
          // only) drills unplated holes too, as the publish counted them.
          const bool np = id.IsDrillNP() ||
                          (f->Shape() && f->Shape()->Name().compare(QStringLiteral("NP"), Qt::CaseInsensitive) == 0);
          // Plated needs all three: a mechanical feature, its plating flag and no NP mark from the
          // layer or the tool name. Everything else counts as unplated.
          if (mech && mech->Plating() && !np)
            ++plated;
          else
            ++unplated;
        }
        if (fIsCAM) holes.push_back({f->Location().X, f->Location().Y, w});
      }
    }
    if (!fIsCAM) continue;
    std::vector<std::pair<int, int>> listed;
    // Five pairs per layer are enough, since no more than five lines are shown for the whole
    // board. The returned count still covers every pair.
    overlapsFound += FindHoleOverlaps(holes, 5, listed);
    for (const auto& [i, j] : listed) {
      if (overlapLines.size() >= 5) break;
      const THoleAt& a = holes[size_t(i)];
      QString at = TQelPoint{a.X, a.Y}.AsText();
      at = at.mid(1, at.size() - 2);
      overlapLines << QStringLiteral("Warning: Overlapping holes (") + ManufMmText(a.W) + QStringLiteral(" and ") +
                          ManufMmText(holes[size_t(j)].W) + QStringLiteral(") at ") + at + QStringLiteral(" @HO");
    }
    // Tools below 20 µm are stray apertures, not holes; they must not stand for the layer's
    // smallest hole.
    const int32_t mw = layer->FShapes.MinimumWidth(20000);
    // The product states its sizes in µm, so the nanometres are rounded before comparing: 299800
    // becomes 300. A negative width means no usable tool and stays -1.
    const int32_t m = mw < 0 ? -1 : int32_t(Round(mw / 1000.0));
    if (id.IsBuried()) {
      ++buriedLayers;
      if (m >= 0) keepMin(minBuried, m);
    } else if (id.IsBlind()) {
      blindLayers = true;
      if (m >= 0) keepMin(minBlind, m);
    } else {
      // Set even when no size was found: a through file that exists must not lead to the "no
      // through hole files" warning below.
      thruLayers = true;
      if (m >= 0) keepMin(minThru, m);
    }
  }
  if (fIsCAM) {
    fMsgs << overlapLines;
    if (overlapsFound > 5)
      fMsgs << QStringLiteral("Info: There are %1 additional overlapping holes (are shown. There are totally (which are "
                              "not listed here) @HO")
                   .arg(overlapsFound - 5);
    // Warns on any difference, also when the file has no such holes but the product claims some.
    auto countLine = [&](int64_t n, int32_t prop, const char* kind) {
      if (n != prop)
        fMsgs << QStringLiteral("Warning: ") + QLatin1String(kind) +
                     QStringLiteral(" hole count in file does not match the product property.");
    };
    countLine(plated, fProdB->HolesPT(), "Plated");
    countLine(unplated, fProdB->HolesNP(), "Unplated");
    countLine(blindTop, fProdB->HolesBT(), "Blind Top");
    countLine(blindBottom, fProdB->HolesBB(), "Blind Bottom");
    if (plated > 0 && fLayers->CuLayerCount() < 2)
      fMsgs << QStringLiteral("Warning: This board has plated holes, which are not supported on boards with less than 2 "
                              "Cu layers. Please correct.");
    // Sizes are compared only when a through layer gave one. Without any through layer the
    // property is expected to hold 10000 µm, the 10.0 mm named in the message.
    if (thruLayers && minThru >= 0 && minThru != fProdB->MinThru())
      fMsgs << QStringLiteral("Warning: Minimum through hole size in file (%1 µm) does not match the product property "
                              "size (%2 µm).")
                   .arg(minThru)
                   .arg(fProdB->MinThru());
    else if (!thruLayers && fProdB->MinThru() != 10000)
      fMsgs << QStringLiteral("Warning: There are no through hole files. The minimum hole product property size should "
                              "be set to 10.0 mm.");
    if (blindLayers && minBlind >= 0 && minBlind != fProdB->MinBlind())
      fMsgs << QStringLiteral("Warning: Minimum blind via size in file (%1 µm) does not match the product property size "
                              "(%2 µm).")
                   .arg(minBlind)
                   .arg(fProdB->MinBlind());
    // The property must equal the number of buried drill layers, not the number of buried holes.
    if (fProdB->BuriedDepths() != buriedLayers) {
      if (buriedLayers > 0)
        fMsgs << QStringLiteral("Warning: The buried depths product property is incorrect. It should be %1. (Count the "
                                "number of buried via layers)")
                     .arg(buriedLayers);
      else
        fMsgs << QStringLiteral("Warning: This board has no buried via files, but the buried depths product property is "
                                "non-zero.");
    }
    if (buriedLayers > 0 && minBuried >= 0 && minBuried != fProdB->MinBuried())
      fMsgs << QStringLiteral("Warning: Minimum buried via size in file (%1 µm) does not match the product property "
                              "size (%2 µm).")
                   .arg(minBuried)
                   .arg(fProdB->MinBuried());
    // In nanometres, and taken over the drill layers of all kinds, blind and buried included.
    if (widest > 6500000)
      fMsgs << QStringLiteral("Warning: Found drill hole diameter larger than 6.5 mm. Should be converted to routing.");
  }
  // Unplated tools of the through drill go to a layer of their own for the packages.
  if (!(fTarget == mtManuf || fTarget == mtCust || fTarget == mtPaste)) return;
  TQelLayerItem* thru = fLayers->GetFirstItemWithLayerID(766);
  // An existing layer 765 means the unplated holes already have their own layer, so a second run
  // moves nothing.
  if (!thru || fLayers->GetFirstItemWithLayerID(765)) return;
  // Held here and not by the board until it is known to have features; if none are moved it simply
  // goes away.
  auto np = std::make_unique<TQelLayerItem>(765);
  np->SetName(fProd->ProdNumeric() + np->FLayerID.FileSuffix(false));
  np->AddSetItem(0);
  // D-codes below 10 are not valid Gerber aperture numbers, so such tools are renumbered above the
  // highest tag in use. Tags 1, 2 and 12 become 13, 14 and 12; tags 1 and 2 alone become 11 and
  // 12. This comes before the move, which finds the features by tag.
  int32_t top = 10;
  for (qsizetype i = 0; i < thru->FShapes.Count(); ++i) top = std::max(top, thru->FShapes.GetItem(i)->Tag());
  for (qsizetype i = 0; i < thru->FShapes.Count(); ++i)
    if (TQelShape* s = thru->FShapes.GetItem(i); s->Tag() < 10) s->SetTag(++top);
  // Counts down, so the indices still to come stay right if the move takes a shape out of this
  // list.
  for (qsizetype i = thru->FShapes.Count() - 1; i >= 0; --i) {
    TQelShape* s = thru->FShapes.GetItem(i);
    if (s->Name().compare(QStringLiteral("NP"), Qt::CaseInsensitive) != 0) continue;
    // Copied first: it is needed after the move, when the shape may no longer belong to this
    // layer.
    const int32_t tag = s->Tag();
    fMsgs << QStringLiteral("Unplated drill tool D%1 moved to -np.gbr").arg(tag);
    thru->MoveFeaturesByShapeTag(tag, *np);
    for (qsizetype k = 0; k < np->FShapes.Count(); ++k)
      if (np->FShapes.GetItem(k)->Tag() == tag) np->FShapes.GetItem(k)->SetName(QString());
  }
  // The moved tools are the unplated ones: their holes are unplated on the new layer.
  for (qsizetype si = 0; si < np->FSets.Count(); ++si)
    for (qsizetype fi = 0; fi < np->FSets.GetItem(si)->FFeatures.Count(); ++fi)
      if (auto* mech = dynamic_cast<TQelFeMech*>(np->FSets.GetItem(si)->FFeatures.GetItem(fi))) mech->SetPlating(false);
  if (np->FeatureCount() > 0) {
    // Copied before the call, because np may already be empty by the time another argument of the
    // same call is evaluated.
    const QString name = np->Name();
    fBoard->Step()->AddLayerItem(std::move(np), name);
  }
}
