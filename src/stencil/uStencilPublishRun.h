#pragma once

// One publishing run against the server: each checked side becomes a product made from a deep
// copy of the designer's board, so publishing never changes the design. A side whose package
// has no paste layer is refused before anything is sent; a failing side ends the run, and the
// sides published before it are reported.

#include "stencil/uStencilPublishSet.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class QIODevice;
class TQelBoard;

struct StencilPublishServer {
  StencilNumbering numbering;
  // Sends the package; raises on failure. Returns the new product's ID.
  std::function<int32_t(const QString& NVPs, int32_t OwnerId, QIODevice& Zip)> publish;
  // Optional: writes the new number and the side's identification into the copy's frame texts,
  // before the copy is prepared.
  std::function<void(TQelBoard& Copy, bool Top, const QString& Number)> frameTexts;
  // Optional: told each number just before its package goes out (office users' clipboard).
  std::function<void(const QString& Number)> numberReady;
};

// The board read back from its own native stream: a copy that shares nothing with the design.
std::unique_ptr<TQelBoard> StencilBoardCopy(const TQelBoard& Board);
// A copy of just the layers the package of a side is made of (StencilPackageTakesLayer), the
// frame and both sides' fiducials. The other side, copper references, test pads, components and
// the work layers stay behind, and no native stream of the whole board is made, which more than
// halves what publishing a large design holds at its peak. Same layer order, names and contents
// as the board's own.
std::unique_ptr<TQelBoard> StencilPublishCopy(const TQelBoard& Board, bool IsTop, bool BothSidesOnOne);

// Moves the bottom step layers (1040..1092) onto the top ones of the same thickness: merged into
// an existing top layer, else the layer itself becomes that top layer. Returns the number moved.
int JoinBottomStepLayers(TQelBoard& Board);
// The D-codes of the side's fiducial layer (297 / 298) after its unused apertures are dropped:
// the decimal tags of its features' apertures, and "Polygon" once for features without one,
// sorted and without duplicates, comma-separated. Empty without the layer.
QString StencilFiducialDCodes(TQelBoard& Board, bool Top);

struct StencilSideResult {
  bool published = false;
  QString number;
  QString error;    // shown to the user when not published
  QByteArray zip;   // the package as sent
};

// Publishes one side from a copy of Board. Product.Top / Joined choose the side and suffix;
// Info is completed with the side's identification and the record's counts.
StencilSideResult PublishStencilSide(const TQelBoard& Board, const TStencilSelectionList& Log, StencilProductFacts Product,
                                     StencilPublishInfoFacts Info, int32_t FrameId, int32_t OwnerId, QString& Base,
                                     const StencilPublishServer& Server);

struct StencilRunResult {
  QStringList published;  // numbers in order
  QString error;          // the failed side's message; empty when every side went
  StencilPublishOutcome outcome;  // the closing messages when every side went
  QString lastNumber;     // what Execute returns: the last product that was published
  QList<QByteArray> zips;
};
// Top (joined or "pt") and then bottom ("pb" unless joined), as the checked boxes say.
StencilRunResult PublishStencilRun(const TQelBoard& Board, const TStencilSelectionList& Log, bool TopChecked, bool BotChecked,
                                   const StencilProductFacts& TopFacts, const StencilProductFacts& BotFacts,
                                   const StencilPublishInfoFacts& Info, bool TopHasData, bool BotHasData, int32_t FrameId,
                                   int32_t OwnerId, const StencilPublishServer& Server);
