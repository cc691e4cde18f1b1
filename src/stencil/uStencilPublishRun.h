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

class QIODevice;
class TQelBoard;

struct StencilPublishServer {
  StencilNumbering numbering;
  // Sends the package; raises on failure. Returns the new product's ID.
  std::function<int32_t(const QString& NVPs, int32_t OwnerId, QIODevice& Zip)> publish;
};

struct StencilSideResult {
  bool published = false;
  QString number;
  QString error;    // shown to the user when not published
  QByteArray zip;   // the package as sent
};

// Publishes one side from a copy of Board. Product.Top / Joined choose the side and suffix;
// Info is completed with the record's counts.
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
