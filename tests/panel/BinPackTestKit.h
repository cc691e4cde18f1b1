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

