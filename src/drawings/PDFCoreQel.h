#pragma once

#include "drawings/PDFCore.h"
#include "geometry/QelBase.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TQelFeature;
class TQelLayerItem;
class TQelPolygon;
class TQelShape;
class TQelStepItem;

// A board step drawn on a drawing sheet: the sheet and scale that fit it, the origin that
// centres it above the title block, and every feature with its aperture's geometry, in the
// layer's colour with clear sets in white. Model nanometres become millimetres; line widths are
// points. Messages about apertures that cannot be drawn are collected and shown once, when the
// sheet ends, instead of one box per feature.
class TPdfQel {
public:
  TPdfQel(TPdfDoc* doc, TQelStepItem* step);
  virtual ~TPdfQel();

  // Chooses the sheet, adds the page and applies the transform. TableSize (mm) is the room a
  // caller's notes need: its width right of the drawing on landscape sheets, its height above it
  // on portrait ones. LayerID > 0 that the step has fits that layer, else the whole step.
  void BeginSheet(TPointF TableSize, int32_t LayerID, float Margin);
  void EndSheet();
  // Raises Exception naming the problem when there is no layer.
  void DrawLayer(TQelLayerItem* layer, TPdfColor colour);
  void DrawHollowSlots(TQelLayerItem* layer);
  void DrawFeature(TQelFeature& feature);
  void DrawShape(TPointF location, const TQelShape* shape);
  void PolygonPath(const TQelPolygon& polygon);

  const QString& SheetSize() const { return FSheetSize; }
  bool Scaled() const { return FScaled; }
  TPointF Origin() const { return FOrigin; }
  // The messages collected since the last sheet ended (tests).
  const QStringList& PendingMessages() const { return fMessages; }

  TPdfDoc* FPdfDoc = nullptr;  // not owned
  bool FDrawOmitSlots = false;
  TPointF FOrigin;
  bool FScaled = false;
  QString FSheetSize;
  TQelStepItem* FStep = nullptr;  // not owned

protected:
  void message(const QString& text);
  void showMessages();

private:
  void drawShapeBody(const TQelShape* shape);
  void drawComponent(TQelFeature& feature);

  QStringList fMessages;
};

// Nanometres to millimetres.
inline float nmToMm(int64_t v) { return float(double(v) / 1000000.0); }
inline TPointF nmToMm(TQelPoint p) { return {nmToMm(p.X), nmToMm(p.Y)}; }
