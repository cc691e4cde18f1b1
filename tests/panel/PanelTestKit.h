#pragma once

// Boards and panels drawn by hand for the panel engine's tests: rectangular boards with a
// profile, an outline, an "Outer" rout and a little copper, embedded as a board document would.

#include "../BoxPrinter.h"  // relative: the benchmarks include this kit without the tests folder
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "geometry/QelBase.h"
#include "geometry/QelBasePolygon.h"

#include <QBuffer>
#include <QByteArray>

#include <cmath>
#include <memory>

inline int32_t mm(double v) {
  return static_cast<int32_t>(std::llround(v * 1e6));
}
inline TQelPoint mmPoint(double x, double y) {
  return {mm(x), mm(y)};
}
inline TQelBox mmBox(double w, double s, double e, double n) {
  return {mm(w), mm(s), mm(e), mm(n)};
}

// A w x h mm board whose box starts at (x0, y0), routed around with a tool of rw mm: profile and
// route contour, outline layer 260, rout layer 256 with the slot "Outer", a pad on both copper
// layers and on the top solder mask.
inline std::unique_ptr<TQelStepItem> makeBoard(
    const QString& name, double w, double h, double rw = 2.4, double x0 = 0, double y0 = 0) {
  auto step = std::make_unique<TQelStepItem>(nullptr);
  step->SetName(name);
  const TQelBox box = mmBox(x0, y0, x0 + w, y0 + h);
  TQelBox path = box;  // the cutter's centre runs half its width outside the board
  path.Expand(mm(rw) / 2);
  step->FProfile.AddBoundBox(box, TQelPanelCorners());
  step->FProfileRoute.AddBoundBox(path, TQelPanelCorners());  // the rout's path

  auto outline = std::make_unique<TQelLayerItem>(260);
  TQelShape* thin = outline->FShapes.Add(std::make_unique<TQelShDrillTool>(100000, false));
  outline->AddFeature(std::make_unique<TQelFeSlotItem>(box, thin));
  step->AddLayerItem(std::move(outline), name + QStringLiteral("-outline.gbr"));

  auto rout = std::make_unique<TQelLayerItem>(256);
  auto tool = std::make_unique<TQelShDrillTool>(mm(rw), false);
  tool->SetTag(90);
  TQelShape* cutter = rout->FShapes.Add(std::move(tool));
  auto outer = std::make_unique<TQelFeSlotItem>(path, cutter, TQelPanelCorners(), false, 0);
  outer->SetName(QStringLiteral("Outer"));
  outer->SetOriginallyClosed(true);
  outer->CalculateBoundingBox();  // with the cutter: the route box is the board plus rw
  rout->AddFeature(std::move(outer));
  step->AddLayerItem(std::move(rout), name + QStringLiteral("-contour.gbr"));

  for (int32_t id : {1280, 1281, 768}) {
    auto layer = std::make_unique<TQelLayerItem>(id);
    TQelShape* pad = layer->FShapes.Add(std::make_unique<TQelShBasic>(mm(1), ShRound, 0.0f));
    layer->AddFeature(std::make_unique<TQelFePadItem>(mmPoint(x0 + w / 2, y0 + h / 2), pad));
    step->AddLayerItem(std::move(layer), name + QStringLiteral("-") + QString::number(id));
  }
  step->CalculateBoundingBox(true);
  return step;
}

// A board document whose step is a panel of nx x ny copies of the board, with frame layers. The
// copies are placed by hand, without the board's panel command, which would rebuild the rout
// drawn above from the outline layer: the engine's operations are tested on the rout drawn here.
inline std::unique_ptr<TQelBoard> makePanel(
    std::unique_ptr<TQelStepItem> board, int nx, int ny, const TQelBox& frame, TQelPoint spacing) {
  auto doc = std::make_unique<TQelBoard>(false);
  doc->SetStep(std::move(board));
  std::unique_ptr<TQelStepItem> step = doc->SetStep(nullptr);
  step->moveToOrigin();
  const TQelBox b = step->BoundBox();
  auto panel = std::make_unique<TQelStepContainer>(doc.get());
  // The panel takes the board's identity; the board keeps its name.
  const int32_t stepID = step->ID();
  step->SetID(panel->ID());
  panel->SetID(stepID);
  panel->SetTag(step->Tag());
  panel->SetTempStr(step->TempStr());
  panel->SetName(step->Name() + QStringLiteral("-Panelized"));
  TQelStepItem* embedded = step.get();
  panel->AddStepItem(std::move(step));
  const int32_t w = b.GetWidth(), h = b.GetHeight();
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      panel->AddInstance(std::make_unique<TQelInstanceItem>(
          embedded, TQelPoint(frame.W + i * (w + spacing.X), frame.S + j * (h + spacing.Y)), 0.0f,
          false));
  const TQelBox box(b.W, b.S, b.W + w * nx + spacing.X * (nx - 1) + frame.W + frame.E,
                    b.S + h * ny + spacing.Y * (ny - 1) + frame.S + frame.N);
  panel->FRouteBox = box;
  panel->FKeepOutBox = box;
  TQelStepContainer* raw = panel.get();
  doc->SetStep(std::move(panel));
  raw->SetBoundBox(box);  // the document's box too
  raw->AddFrameLayers();
  return doc;
}

// One 10 x 5 mm board in a 5 mm frame, with copper on both outer layers just inside its south
// edge, where the holes of a tab on that side of the rout would be drilled.
inline std::unique_ptr<TQelBoard> makePanelWithCopperAlongTheSouthEdge() {
  auto board = makeBoard(QStringLiteral("A"), 10, 5);
  for (int32_t id : {1280, 1281}) {
    TQelLayerItem& l = *board->FLayers.GetFirstItemWithLayerID(id);
    l.AddFeature(std::make_unique<TQelFePadItem>(mmPoint(5, 0.3), l.FShapes.GetItem(0)));
  }
  return makePanel(std::move(board), 1, 1, mmBox(5, 5, 5, 5), TQelPoint());
}

inline TQelStepContainer& panelOf(TQelBoard& doc) {
  return static_cast<TQelStepContainer&>(*doc.Step());
}

inline QByteArray streamBytes(const TQelBoard& doc) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  doc.WriteToStream(buffer);
  return buffer.data();
}

// Read as at program start, so that the objects keep their stored IDs.
inline std::unique_ptr<TQelBoard> readBack(const QByteArray& bytes) {
  resetQelUnitStateForTesting();
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  return TQelParser::ParseQel(buffer);
}
