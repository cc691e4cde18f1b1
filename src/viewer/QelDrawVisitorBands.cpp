// A board drawn in horizontal bands, one a thread. Every band's visitor walks the whole board
// exactly as a single visitor would, with the same pen, clip and transform at every drawing, and
// paints on a picture of the full size; it only passes over drawings that lie wholly above or
// below its rows. Qt rasterizes a drawing the same whatever else is on the picture, and the
// raster operations read no pixel but their own, so each band's rows come out as a single
// drawing would give them, and are copied into the main bitmap.

#include "board/QelData.h"
#include "platform/Exception.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/QelDrawVisitor.h"

#include <QThread>

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

namespace {

// Fewer rows than this a band are not worth a thread.
constexpr int kMinBandRows = 64;
constexpr int kMaxBands = 16;
constexpr int64_t kBandPicturesCap = 256LL * 1024 * 1024;  // bytes of the bands' own pictures
// Pixels a feature may draw beyond its box (a component's marks, the thinnest pen, rounding), and
// those a pad, line or arc may (the thinnest pen and rounding only).
constexpr int kBandMargin = 32;
constexpr int kPlainBandMargin = 4;

}  // namespace

int TQelDrawVisitor::bandsFor(const TQelStepItem& AStep, int Width, int Height) const {
  // Panels stamp and rotate bitmaps, highlight passes draw over a finished picture, a turned view
  // changes the draw box and coverage reads the picture: those are drawn on one thread.
  if (fBandCount == 1 || fBandWorker || !FRedrawEmbeddeds || FMainStepIsStepContainer ||
      dynamic_cast<const TQelStepContainer*>(&AStep) || FDrawHighLightOnly || FViewRot != 0 ||
      FViewMir || FColCvrCol >= 0 || FinstRot != 0)
    return 1;
  if (fBandCount > 0) return std::clamp(fBandCount, 1, std::max(Height, 1));
  // Each band but the first paints on a picture of its own, of the full size, with a scratch
  // picture of that size beside it; both are kept for the next draw.
  const int64_t picture = std::max<int64_t>(int64_t(Width) * std::max(Height, 1) * 4 * 2, 1);
  const int64_t byMemory = 1 + kBandPicturesCap / picture;
  const int wanted = int(std::min<int64_t>({QThread::idealThreadCount(), Height / kMinBandRows, byMemory}));
  return std::clamp(wanted, 1, kMaxBands);
}

TQelBox TQelDrawVisitor::bandBox(std::pair<int, int> ARows, bool APlain) const {
  const int margin = APlain ? kPlainBandMargin : kBandMargin;
  // Row y covers step Y in ((offset - y - 1) * zoom, (offset - y) * zoom].
  auto y = [&](int64_t row) {
    return int32_t(std::clamp<int64_t>((int64_t(FOffset.Y) - row) * FZoomFactor, INT32_MIN, INT32_MAX));
  };
  return TQelBox(INT32_MIN, y(ARows.second + 1 + margin), INT32_MAX, y(ARows.first - margin));
}

void TQelDrawVisitor::drawInBands(
    TQelStepItem& AStep, int Width, int Height, const TQelBox& DrawArea, int Bands) {
  auto rows = [&](int k) {
    return std::pair{int(int64_t(Height) * k / Bands), int(int64_t(Height) * (k + 1) / Bands) - 1};
  };
  // Kept from draw to draw: each has its picture and scratch picture, which a new visitor would
  // have to fault in again.
  std::vector<std::unique_ptr<TQelDrawVisitor>>& workers = fBandWorkers;
  if (workers.size() != size_t(Bands - 1)) {
    workers.clear();
    for (int k = 1; k < Bands; ++k) workers.push_back(std::make_unique<TQelDrawVisitor>());
  }
  for (int k = 1; k < Bands; ++k) {
    TQelDrawVisitor* w = workers[size_t(k - 1)].get();
    w->FLayerColors = FLayerColors;  // read only while drawing
    w->FDisplayMode = FDisplayMode;
    w->FShowRouteDirections = FShowRouteDirections;
    w->FHighlightMinShapeWidth = FHighlightMinShapeWidth;
    w->FHighlightMinRing = FHighlightMinRing;
    w->FHighlightMinNPClearance = FHighlightMinNPClearance;
    w->FHighLightColor = FHighLightColor;
    w->FDisplayPanelAsIndividualBoards = FDisplayPanelAsIndividualBoards;
    w->FShowTabHoleCprConflicts = FShowTabHoleCprConflicts;
    w->FDrawTabs = FDrawTabs;
    w->FCapStyle = FCapStyle;
    w->fScreenSize = fScreenSize;
    w->fBandWorker = true;
    w->fGrids = fGrids;
    w->fDrawSerial = fDrawSerial;
    w->fBandCount = 1;
    w->fBandRows = rows(k);
  }
  std::vector<std::exception_ptr> failures(workers.size());
  {
    std::vector<std::jthread> threads;  // joined on the way out, also when this walk throws
    for (size_t i = 0; i < workers.size(); ++i)
      threads.emplace_back([&, i] {
        try {
          workers[i]->DrawStepItem(AStep, Width, Height, DrawArea, true);
          fGrids->runChecks();  // a band done early takes the checks the draw left waiting
        } catch (...) {
          failures[i] = std::current_exception();
        }
      });
    fBandRows = rows(0);
    struct Reset {
      TQelDrawVisitor& v;
      ~Reset() {
        v.fBandRows.reset();
        v.fBandBox.reset();
        v.fPlainBandBox.reset();
      }
    } reset{*this};
    AStep.AcceptQelObjectVisitor(*this);
  }
  for (const std::exception_ptr& e : failures)
    if (e) std::rethrow_exception(e);
  TBmpOfStepItem* main = GetMainBmp();
  if (!main) return;
  QImage& to = main->Image();
  for (size_t i = 0; i < workers.size(); ++i) {
    TBmpOfStepItem* band = workers[i]->GetMainBmp();
    if (!band || band->Image().size() != to.size() || band->Image().format() != to.format())
      throw EAssertionFailed();
    const QImage& from = std::as_const(band->Image());
    const auto [first, last] = rows(int(i) + 1);
    // A picture smaller than the height asked for (a window squeezed below its layout's size)
    // has fewer rows: only those are copied.
    for (int y = std::max(first, 0); y <= std::min(last, to.height() - 1); ++y)
      std::memcpy(to.scanLine(y), from.constScanLine(y), size_t(to.bytesPerLine()));
  }
}
