/*
 * Names the paste openings of a board side after the test pads they meet, then gathers them into a
 * list of components ready for aperture splitting. Naming comes first, because grouping looks up
 * each opening's component by the designator that naming wrote onto it. Both steps change the
 * board itself: naming sorts and prunes layers, and grouping replaces the highlight layer and may
 * rename openings. Grouping then merges leftover single openings into neighbouring components, and
 * only after that analyses the pads and fills the shape lists.
 */
#include "stencil/uStencilFootprintLists.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "stencil/uStencilFootprint.h"
#include "stencil/uStencilSplitFunctions.h"
#include "stencil/uStencilTypes.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// The layer IDs of one board side, so that the same code serves top and bottom.
struct Side {
  int32_t paste, testPads, components, highlight;
  bool top;
};
constexpr Side kTop{StLayerPasteTop, StLayerTestPadsTop, StLayerComponentsTop, StLayerHighlightTop, true};
constexpr Side kBottom{StLayerPasteBottom, StLayerTestPadsBottom, StLayerComponentsBottom, StLayerHighlightBottom, false};

// A uniform grid over the board: each entry is filed in every cell its box touches, so a box
// query looks only at the entries near it (columns of a placement grid share one X).
class BoxGrid {
public:
  static constexpr int64_t kCell = 1000000;  // 1 mm
  void add(const TQelBox& b, qsizetype index) {
    for (int64_t x = cell(b.W); x <= cell(b.E); ++x)
      for (int64_t y = cell(b.S); y <= cell(b.N); ++y) fCells[key(x, y)].push_back(index);
  }
  // Calls f once per shared cell, so an entry spanning several cells can be reported repeatedly,
  // in no index order, and without a real overlap. Callers must test the geometry themselves and
  // tolerate repeats.
  template <class F>
  void visit(const TQelBox& b, F&& f) const {
    for (int64_t x = cell(b.W); x <= cell(b.E); ++x)
      for (int64_t y = cell(b.S); y <= cell(b.N); ++y) {
        const auto it = fCells.constFind(key(x, y));
        if (it != fCells.cend())
          for (qsizetype i : *it) f(i);
      }
  }

private:
  // Rounds down for negative coordinates too: -1 gives (-1 - 1000000 + 1) / 1000000 = -1, whereas
  // plain division would give 0 and merge the cells on both sides of zero.
  static int64_t cell(int32_t v) { return v >= 0 ? v / kCell : (int64_t(v) - kCell + 1) / kCell; }
  static quint64 key(int64_t x, int64_t y) { return (quint64(uint32_t(x)) << 32) | uint32_t(y); }
  QHash<quint64, std::vector<qsizetype>> fCells;
};

void nameSide(TQelBoard& board, const Side& side) {
  TQelLayerItem* pads = StencilLayer(board, side.testPads);
  TQelLayerItem* paste = StencilLayer(board, side.paste);
  if (!pads || !paste || !pads->LastSet() || !paste->LastSet()) return;
  TQelListFeature& P = pads->LastSet()->FFeatures;
  TQelListFeature& O = paste->LastSet()->FFeatures;
  // The sorted order is relied on below: centres are stored by opening index, and the lowest pad
  // index decides which pad names an opening.
  P.SortByXCoordinate();
  O.SortByXCoordinate();

  // Pruning: pads that name nothing or meet no opening's centre leave the test-pad layer.
  std::vector<TQelPoint> centres(static_cast<size_t>(O.Count()));
  BoxGrid centreGrid;
  for (qsizetype i = 0; i < O.Count(); ++i) {
    centres[static_cast<size_t>(i)] = O.GetItem(i)->BoundBox.GetCenter();
    centreGrid.add(TQelBox(centres[static_cast<size_t>(i)], centres[static_cast<size_t>(i)]), i);
  }
  std::vector<TQelFeature*> kept;
  for (qsizetype i = 0; i < P.Count(); ++i) {
    TQelFeature* p = P.GetItem(i);
    if (p->Des().isEmpty() && p->PinNr().isEmpty()) continue;
    const TQelBox b = p->BoundBox;
    bool holds = false;
    centreGrid.visit(b, [&](qsizetype k) { holds = holds || b.PointInside(centres[static_cast<size_t>(k)]); });
    if (holds) kept.push_back(p);
  }
  // Pads are remembered by pointer because their indices shift as others are deleted; the backward
  // loop keeps the indices still to be visited valid.
  const std::unordered_set<const TQelFeature*> keep(kept.begin(), kept.end());
  for (qsizetype i = P.Count() - 1; i >= 0; --i)
    if (!keep.count(P.GetItem(i))) P.Delete(i);
  pads->CalculateBoundingBox(true);

  BoxGrid padGrid;
  for (size_t k = 0; k < kept.size(); ++k) padGrid.add(kept[k]->BoundBox, static_cast<qsizetype>(k));
  for (qsizetype i = 0; i < O.Count(); ++i) {
    TQelFeature* o = O.GetItem(i);
    // An opening that already has a designator or a pin number keeps its names.
    if (!o->Des().isEmpty() || !o->PinNr().isEmpty()) continue;
    const TQelBox ob = o->BoundBox;
    const TQelPoint oc = centres[static_cast<size_t>(i)];
    // The first pad in list (X) order that meets the opening; a pad that meets it overlaps its box.
    qsizetype hit = -1;
    padGrid.visit(ob, [&](qsizetype k) {
      // Cells are visited in grid order, so the lowest index has to be picked explicitly; this
      // also skips repeats of the current hit.
      if (hit >= 0 && k >= hit) return;
      const TQelBox pb = kept[static_cast<size_t>(k)]->BoundBox;
      if (ob.PointInside(pb.GetCenter()) || pb.PointInside(oc)) hit = k;
    });
    if (hit >= 0) {
      const TQelFeature* p = kept[static_cast<size_t>(hit)];
      o->SetDes(p->Des());
      o->SetPinNr(p->PinNr());
      o->SetNetName(p->NetName());
    }
  }
}

// A highlight rectangle over Box on every board (at the origin alone without offsets).
void highlightPerBoard(TQelBoard& board, int32_t layer, const TQelBox& box, const BoardOffsets& boards) {
  if (boards.empty()) AddEtchRectangles(board, layer, box);
  for (const TQelPoint& o : boards) {
    // Each board starts from a fresh copy, so the offsets do not add up.
    TQelBox b = box;
    b.MoveBy(o);
    AddEtchRectangles(board, layer, b);
  }
}

void buildSide(TQelBoard& board, const Side& side, TStPnpList& L, const BoardOffsets& boards) {
  // Cleared before the layer checks, so a side without the needed layers ends with an empty list
  // rather than stale components.
  L.Clear();
  TQelLayerItem* paste = StencilLayer(board, side.paste);
  TQelLayerItem* comps = StencilLayer(board, side.components);
  if ((!comps && !StencilLayer(board, side.testPads)) || !paste || !paste->LastSet()) return;
  board.Step()->FLayers.DeleteByLayerID(side.highlight);
  const TQelListFeature* C = comps && comps->LastSet() ? &comps->LastSet()->FFeatures : nullptr;
  TQelListFeature& O = paste->LastSet()->FFeatures;

  QHash<QString, TQelFeComponent*> byDes;
  // Runs backwards because insert replaces an existing entry: with duplicate designators the first
  // component in the layer wins.
  if (C)
    for (qsizetype i = C->Count() - 1; i >= 0; --i)
      if (auto* c = dynamic_cast<TQelFeComponent*>(C->GetItem(i))) byDes.insert(c->Des(), c);

  for (qsizetype i = 0; i < O.Count(); ++i) {
    TQelFeature* o = O.GetItem(i);
    if (!dynamic_cast<TQelFePadItem*>(o) && !dynamic_cast<TQelFePolygonItem*>(o)) continue;
    if (C) {
      if (TQelFeComponent* c = byDes.value(o->Des())) {
        L.AddFeature(o, c->Location(), c->Style(), static_cast<int32_t>(c->Pins().Count()), side.top, c->ManufPN(),
                     c->Original(), c->Rot());
        AddHighlightAt(board, side.highlight, c->Location(), 50000, boards);
      } else
        L.AddFeature(o, side.top);
    } else {
      L.AddFeature(o, side.top);
      AddHighlightAt(board, side.highlight, o->Location(), 50000, boards);
    }
  }
  L.SortByDes();
  // Drawn before the passes below, so these rectangles do not include the area that pass A adds to
  // a box.
  for (qsizetype i = 0; i < L.Count(); ++i) highlightPerBoard(board, side.highlight, L.Items(i)->fBox, boards);

  // Pass A: a designated one-pad component whose placement point lies outside its box reaches
  // over to the mirror image of its box and takes in a one-pad neighbour there.
  for (qsizetype i = L.Count() - 1; i >= 0; --i) {
    if (i >= L.Count()) continue;
    TStPnpItem* c = L.Items(i);
    if (c->fDesignator.isEmpty() || c->fLPadLoc.Count() != 1 || c->fBox.PointInside(c->fLocation)) continue;
    TQelPoint centre = c->fBox.GetCenter();
    const double d = std::nearbyint(centre.DistanceBetween(c->fLocation));
    const double angle = centre.AngleTo(c->fLocation);
    // Twice the distance carries the centre through the placement point to the other side. With
    // the centre at X 0 and the placement at X 800000, it lands at 1600000; a box 600000 wide then
    // grows from -300000..300000 to -300000..1900000.
    centre.Move(2 * d, angle);
    c->unionBox(TQelBox::CreateCentered(c->fBox.GetWidth(), c->fBox.GetHeight(), centre));
    for (qsizetype k = L.Count() - 1; k >= 0; --k) {
      TStPnpItem* o = L.Items(k);
      if (o == c || o->fLPadLoc.Count() != 1 || !c->fBox.PointInside(o->fBox.GetCenter())) continue;
      TQelFeature* f = o->fLPadLoc.Items(0)->FPad;
      f->SetDes(c->fDesignator);
      c->AddFeature(f);
      L.Delete(k);
      // Deleting an entry below i moves the current component down one place; without this step
      // the loop would visit it again.
      if (k < i) --i;
      break;
    }
  }

  // Pass B: an unnamed single opening joins the nearby component whose (mirrored) box holds it.
  for (qsizetype i = L.Count() - 1; i >= 0; --i) {
    if (i >= L.Count()) continue;
    TStPnpItem* u = L.Items(i);
    if (!u->fDesignator.isEmpty() || u->fLPadLoc.Count() != 1) continue;
    const TQelPoint q = u->fLPadLoc.Items(0)->Location();
    const qsizetype fi = O.IndexOfLocation(q);
    if (fi < 0) continue;
    TQelFeature* F = O.GetItem(fi);
    for (qsizetype k = 0; k < L.Count(); ++k) {
      TStPnpItem* c = L.Items(k);
      if (c == u) continue;
      const TQelPoint bc = c->fBox.GetCenter();
      // Cheap rejection of components whose box centre is more than 10 mm away.
      if (float(bc.DistanceBetween(q)) > 10000000.0f) continue;
      TQelBox test = c->fBox;
      // With the placement point within 50 units of the centre, the mirrored box would practically
      // coincide with the box itself.
      if (!c->fLocation.Colocated(bc, 50, 50)) {
        TQelBox shifted = c->fBox;
        shifted.MoveBy(2 * (c->fLocation.X - bc.X), 2 * (c->fLocation.Y - bc.Y));
        test.Union(shifted);
      }
      // The first match in list order takes the opening, not the nearest one. The test box is a
      // local copy, so the mirrored area is not added to the component.
      if (!test.PointInside(q)) continue;
      c->AddFeature(F);
      F->SetDes(c->fDesignator);
      L.Delete(i);
      break;
    }
  }

  // Runs last because both passes change which pads a component holds.
  for (qsizetype i = 0; i < L.Count(); ++i) {
    L.Items(i)->AnalysePadList();
    L.Items(i)->FillShapeLists();
  }
}

}  // namespace

void AddHighlightAt(TQelBoard& Board, int32_t LayerID, TQelPoint Point, int32_t Size, const BoardOffsets& Boards) {
  highlightPerBoard(Board, LayerID, TQelBox::CreateCentered(Size, Point), Boards);
}

// Call before BuildFootprintLists, which matches openings to components by the designators set
// here.
void NamePasteFromPadLayer(TQelBoard& Board) {
  nameSide(Board, kTop);
  nameSide(Board, kBottom);
}

void BuildFootprintLists(TQelBoard& Board, TStPnpList& LPnpTop, TStPnpList& LPnpBottom, bool BottomOnly,
                         const BoardOffsets& Boards) {
  // With BottomOnly the top list is left as it was, not cleared.
  if (!BottomOnly) buildSide(Board, kTop, LPnpTop, Boards);
  buildSide(Board, kBottom, LPnpBottom, Boards);
}
