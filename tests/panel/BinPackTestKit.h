#pragma once

// Panels for the bin-packing tests: boards embedded at the origin as a batch makes them, and a
// panel whose greedy stage leaves a board out while the search finds complete placements.

#include "PanelTestKit.h"

#include <memory>
#include <vector>

// A panel as a batch makes it: boards embedded at the origin, instances added, then the box.
struct Batch {
  std::unique_ptr<TQelBoard> doc = std::make_unique<TQelBoard>(false);
  TQelStepContainer* panel = nullptr;

  Batch() {
    doc->SetStep(std::make_unique<TQelStepContainer>(doc.get()));
    panel = &panelOf(*doc);
  }
  TQelStepItem* board(double w, double h) {
    auto s = makeBoard(QStringLiteral("B%1").arg(panel->FEmbeddeds.Count()), w, h, 2.4);
    s->moveToOrigin();
    return panel->FEmbeddeds.GetItem(panel->AddStepItem(std::move(s)));
  }
  TQelInstanceItem* place(TQelStepItem* step, TQelPoint at = {}, float rotation = 0) {
    auto inst = std::make_unique<TQelInstanceItem>(step, at, rotation, false);
    return panel->FInstances.GetItem(panel->AddInstance(std::move(inst)));
  }
  void finish(double w, double h) {
    panel->SetBoundBox(mmBox(0, 0, w, h));
    panel->AddFrameLayers();
  }
  std::vector<TQelInstanceItem*> instances() const {
    std::vector<TQelInstanceItem*> v;
    for (qsizetype i = 0; i < panel->FInstances.Count(); ++i) v.push_back(panel->FInstances.GetItem(i));
    return v;
  }
};

// Boards whose boxes (with the 2.4 mm keep-out) are 70 x 10, 80 x 40, 50 x 60 and 20 x 80 in a
// 100 x 100 bin: the greedy stage leaves one out, some orders of the search place all four.
inline void searchPanel(Batch& b) {
  for (const auto& [w, h] : std::vector<std::pair<double, double>>{{67.6, 7.6}, {77.6, 37.6}, {47.6, 57.6}, {17.6, 77.6}})
    b.place(b.board(w, h));
  b.finish(117.6, 117.6);
}


// Sizes (mm) cut from the 482.4 x 382.4 mm bin and trimmed a little: they fit, but only in an
// order the greedy stage does not try.
inline constexpr double kFortyBoards[][2] = {
    {52.2, 94.8}, {61.9, 94.8}, {35.3, 112.2}, {78.8, 51.9}, {78.8, 55.8}, {82.6, 86.3}, {62.5, 86.3},
    {52.2, 120.7}, {92.9, 54.6}, {92.9, 61.6}, {59.6, 60.9}, {71.0, 60.9}, {42.5, 96.5}, {88.1, 52.2},
    {88.1, 39.7}, {62.8, 61.2}, {65.7, 61.2}, {47.4, 96.2}, {81.2, 50.0}, {81.2, 41.6}, {51.8, 67.0},
    {51.2, 67.0}, {107.4, 44.3}, {57.0, 78.7}, {45.9, 78.7}, {39.0, 85.0}, {45.3, 85.0}, {88.8, 28.5},
    {44.5, 76.6}, {39.7, 76.6}, {46.8, 70.7}, {49.6, 70.7}, {27.5, 99.1}, {69.0, 44.0}, {69.0, 50.6},
    {49.6, 59.3}, {41.1, 59.3}, {95.2, 32.8}, {38.4, 73.1}, {52.3, 73.1},
};


// The forty boards on a 500 x 400 mm panel (frame margins of 10 mm).
inline void fortyBoardPanel(Batch& b) {
  for (const auto& size : kFortyBoards) b.place(b.board(size[0], size[1]));
  b.finish(500, 400);
}
