#pragma once

// DXF drawings (text DXF with handles and subclass markers) of a board layer, or of geometry a
// caller adds entity by entity on named layers. Coordinates are millimetres.

#include "geometry/QelBase.h"

#include <QBuffer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QIODevice;
class QTemporaryFile;
class TQelFeArc;
class TQelFeHoleItem;
class TQelFeLine;
class TQelFePadItem;
class TQelFeSlotItem;
class TQelFeature;
class TQelLayerItem;

// "0.0#####" in the invariant format, as FormatFloat gives it; fast, for millions of values.
QByteArray dxfReal(double v);

// Entities beyond spillAt bytes go to a temporary file as they are made, so a drawing of
// millions of entities is never held in memory (a jig drawing with mask layers runs to hundreds
// of megabytes); WriteTo then streams it out. Without a temporary file they stay in memory.
class TDxfOutParser {
public:
  static constexpr qsizetype kSpillAt = 4 * 1024 * 1024;

  explicit TDxfOutParser(qsizetype spillAt = kSpillAt);
  ~TDxfOutParser();
  TDxfOutParser(const TDxfOutParser&) = delete;
  TDxfOutParser& operator=(const TDxfOutParser&) = delete;

  // The whole layer as a drawing, its extents the layer's bound box; the stream is the caller's.
  static std::unique_ptr<QBuffer> LayerToDxf(const TQelLayerItem* lay);

  // The drawing so far (header, tables, entities) in a new stream at position 0. May be called
  // again; it then repeats the drawing with the entities added since.
  std::unique_ptr<QBuffer> ToStream() const;
  // The same drawing written to out in pieces; raises EFileError when a write or the read-back of
  // the temporary file fails.
  void WriteTo(QIODevice& out) const;
  // The size WriteTo writes, in bytes.
  qint64 Size() const;

  void Line(TQelPoint ps, TQelPoint pe, const QString& layer, int32_t linewt);
  void Arc(TQelPoint p, float r, float ss, float se, const QString& layer, int32_t linewt);
  void Circle(TQelPoint p, float r, const QString& layer, int32_t linewt);
  void Point(TQelPoint p, const QString& layer);
  void Box(const TQelBox& b, const QString& layer, int32_t linewt);

  void QelFeature(const TQelFeature& fe, const QString& layer);
  void QelArc(const TQelFeArc& fe, const QString& layer);
  void QelLine(const TQelFeLine& fe, const QString& layer);
  void QelHole(const TQelFeHoleItem& fe, const QString& layer);
  void QelPad(const TQelFePadItem& fe, const QString& layer);
  void QElSlot(const TQelFeSlotItem& fe, const QString& layer);
  void QElLayer(const TQelLayerItem* lay);

  // The ACI colour of a layer by its name.
  static int LayerColor(const QString& name);

  TQelBox fBounds;

private:
  void entityHeader(const char* entity, const QString& layer, int32_t linewt);
  const QByteArray& useLayer(const QString& layer);
  void spill();
  QByteArray head() const;

  QByteArray fEntities;  // in the drawing's code page; the part not yet in fSpill
  qsizetype fSpillAt;
  std::unique_ptr<QTemporaryFile> fSpill;  // the entities before fEntities, when they grew large
  bool fSpillFailed = false;               // no temporary file to be had: stay in memory
  QString fLastLayerName;
  QByteArray fLastLayerBytes;
  int32_t fHandle = 64;
  QStringList fLayers;  // sorted, no duplicates
};
