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
#include <vector>

namespace {

struct Side {
  int32_t paste, testPads, components, highlight;
  bool top;
};
constexpr Side kTop{StLayerPasteTop, StLayerTestPadsTop, StLayerComponentsTop, StLayerHighlightTop, true};
constexpr Side kBottom{StLayerPasteBottom, StLayerTestPadsBottom, StLayerComponentsBottom, StLayerHighlightBottom, false};

void nameSide(TQelBoard& board, const Side& side) {
  TQelLayerItem* pads = StencilLayer(board, side.testPads);
  TQelLayerItem* paste = StencilLayer(board, side.paste);
  if (!pads || !paste || !pads->LastSet() || !paste->LastSet()) return;
  TQelListFeature& P = pads->LastSet()->FFeatures;
  TQelListFeature& O = paste->LastSet()->FFeatures;
  P.SortByXCoordinate();
  O.SortByXCoordinate();

  // Opening centres sorted by X, so each pad looks only at the centres within its own X range.
  std::vector<TQelPoint> centres;
  centres.reserve(static_cast<size_t>(O.Count()));
  for (qsizetype i = 0; i < O.Count(); ++i) centres.push_back(O.GetItem(i)->BoundBox.GetCenter());
  std::sort(centres.begin(), centres.end(), [](TQelPoint a, TQelPoint b) { return a.X < b.X; });
  std::vector<TQelFeature*> kept;
  for (qsizetype i = 0; i < P.Count(); ++i) {
    TQelFeature* p = P.GetItem(i);
    if (p->Des().isEmpty() && p->PinNr().isEmpty()) continue;
    const TQelBox b = p->BoundBox;
    auto it = std::lower_bound(centres.begin(), centres.end(), b.W, [](TQelPoint c, int32_t x) { return c.X < x; });
    for (; it != centres.end() && it->X <= b.E; ++it)
      if (b.PointInside(*it)) {
        kept.push_back(p);
        break;
      }
  }

  // Pads sorted by their west edge; an opening meets only pads that start before its east edge.
  std::vector<TQelFeature*> byWest = kept;
  std::stable_sort(byWest.begin(), byWest.end(), [](const TQelFeature* a, const TQelFeature* b) { return a->BoundBox.W < b->BoundBox.W; });
  int32_t widest = 0;
  for (const TQelFeature* p : kept) widest = std::max(widest, p->BoundBox.GetWidth());
  for (qsizetype i = 0; i < O.Count(); ++i) {
    TQelFeature* o = O.GetItem(i);
    if (!(o->Des() + o->PinNr()).isEmpty()) continue;
    const TQelBox ob = o->BoundBox;
    const TQelPoint oc = ob.GetCenter();
    // The first pad in list (X) order that meets the opening.
    TQelFeature* hit = nullptr;
    qsizetype hitIndex = -1;
    const int64_t from = int64_t(ob.W) - widest;
    auto it = std::lower_bound(byWest.begin(), byWest.end(), from, [](const TQelFeature* p, int64_t x) { return p->BoundBox.W < x; });
    for (; it != byWest.end() && (*it)->BoundBox.W <= ob.E; ++it) {
      TQelFeature* p = *it;
      if (ob.PointInside(p->BoundBox.GetCenter()) || p->BoundBox.PointInside(oc)) {
        const qsizetype k = std::find(kept.begin(), kept.end(), p) - kept.begin();
        if (!hit || k < hitIndex) {
          hit = p;
          hitIndex = k;
        }
      }
    }
    if (hit) {
      o->SetDes(hit->Des());
      o->SetPinNr(hit->PinNr());
      o->SetNetName(hit->NetName());
    }
  }
}

void buildSide(TQelBoard& board, const Side& side, TStPnpList& L) {
  L.Clear();
  TQelLayerItem* paste = StencilLayer(board, side.paste);
  TQelLayerItem* comps = StencilLayer(board, side.components);
  if ((!comps && !StencilLayer(board, side.testPads)) || !paste || !paste->LastSet()) return;
  board.Step()->FLayers.DeleteByLayerID(side.highlight);
  const TQelListFeature* C = comps && comps->LastSet() ? &comps->LastSet()->FFeatures : nullptr;
  TQelListFeature& O = paste->LastSet()->FFeatures;

  QHash<QString, TQelFeComponent*> byDes;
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
        AddHighlightAt(board, side.highlight, c->Location(), 50000);
      } else
        L.AddFeature(o, side.top);
    } else {
      L.AddFeature(o, side.top);
      AddHighlightAt(board, side.highlight, o->Location(), 50000);
    }
  }
  L.SortByDes();
  for (qsizetype i = 0; i < L.Count(); ++i) AddEtchRectangles(board, side.highlight, L.Items(i)->fBox);

  // Pass A: a designated one-pad component whose placement point lies outside its box reaches
  // over to the mirror image of its box and takes in a one-pad neighbour there.
  for (qsizetype i = L.Count() - 1; i >= 0; --i) {
    if (i >= L.Count()) continue;
    TStPnpItem* c = L.Items(i);
    if (c->fDesignator.isEmpty() || c->fLPadLoc.Count() != 1 || c->fBox.PointInside(c->fLocation)) continue;
    TQelPoint centre = c->fBox.GetCenter();
    const double d = std::nearbyint(centre.DistanceBetween(c->fLocation));
    const double angle = centre.AngleTo(c->fLocation);
    centre.Move(2 * d, angle);
    c->unionBox(TQelBox::CreateCentered(c->fBox.GetWidth(), c->fBox.GetHeight(), centre));
    for (qsizetype k = L.Count() - 1; k >= 0; --k) {
      TStPnpItem* o = L.Items(k);
      if (o == c || o->fLPadLoc.Count() != 1 || !c->fBox.PointInside(o->fBox.GetCenter())) continue;
      TQelFeature* f = o->fLPadLoc.Items(0)->FPad;
      f->SetDes(c->fDesignator);
      c->AddFeature(f);
      L.Delete(k);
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
      if (float(bc.DistanceBetween(q)) > 10000000.0f) continue;
      TQelBox test = c->fBox;
      if (!c->fLocation.Colocated(bc, 50, 50)) {
        TQelBox shifted = c->fBox;
        shifted.MoveBy(2 * (c->fLocation.X - bc.X), 2 * (c->fLocation.Y - bc.Y));
        test.Union(shifted);
      }
      if (!test.PointInside(q)) continue;
      c->AddFeature(F);
      F->SetDes(c->fDesignator);
      L.Delete(i);
      break;
    }
  }

  for (qsizetype i = 0; i < L.Count(); ++i) {
    L.Items(i)->AnalysePadList();
    L.Items(i)->FillShapeLists();
  }
}

}  // namespace

void AddHighlightAt(TQelBoard& Board, int32_t LayerID, TQelPoint Point, int32_t Size) {
  AddEtchRectangles(Board, LayerID, TQelBox::CreateCentered(Size, Point));
}

void NamePasteFromPadLayer(TQelBoard& Board) {
  nameSide(Board, kTop);
  nameSide(Board, kBottom);
}

void BuildFootprintLists(TQelBoard& Board, TStPnpList& LPnpTop, TStPnpList& LPnpBottom, bool BottomOnly) {
  if (!BottomOnly) buildSide(Board, kTop, LPnpTop);
  buildSide(Board, kBottom, LPnpBottom);
}
