#pragma once

// One layer of an ODB++ step: a features file (symbol table, attribute tables, line, pad, arc,
// text, bar code and surface records) read into a new layer item.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TODBMatrix;
class TQelLayerItem;
class TQelListShape;
class TQelPolygon;

// What a features file needs from its job.
struct TODBFeatureContext {
  QString jobName;                          // for "$$job"
  const TODBMatrix* matrix = nullptr;       // for "$$layer"
  const TQelListShape* userSymbols = nullptr;
  QStringList* warnings = nullptr;          // lines without their line break
  // The current step's errors layer (4135), made on first use; null: polygons are only reported.
  std::function<TQelLayerItem*()> errorsLayer;
  qsizetype maxFeatures = 10'000'000;       // per layer; more fails with the layer's name
};

// The layer, or null when the file has no symbol table or yields no set. layerName names the
// layer in messages and warnings. Failures raise EODBException (naming layer and line for
// malformed records and numbers) or the symbol reader's exceptions.
std::unique_ptr<TQelLayerItem> odbReadFeatures(const QByteArray& text,
                                               const QString& layerName,
                                               int32_t layerID,
                                               TODBFeatureContext& context);

// A contour: an "OB" line and the "OS"/"OC" lines after it. Raises EODBException naming where
// for a contour that has no steps or fields missing.
std::unique_ptr<TQelPolygon> odbReadContour(const QStringList& lines, bool metric, const QString& where);
