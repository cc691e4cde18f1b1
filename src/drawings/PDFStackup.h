#pragma once

#include "drawings/PDFCore.h"
#include "geometry/QelLayers.h"
#include "product/trnCompactBuild.h"

#include <QString>

#include <cstdint>
#include <vector>

// A board's build-up as a cross-section on an A4 portrait sheet: a coloured band per build item,
// labels, copper layer numbers, the thickness dimension, the drilled spans as columns through the
// bands and a notes box. Lengths are millimetres, thicknesses micrometres.
class TPDFStackup {
public:
  // Adds the page and draws on it (no frame); returns the scale text, CR LF and "A4". A ply whose
  // count or thickness is not an integer raises EConvertError.
  static QString DrawStackup(TPdfDoc* pdf, const QString& cbd, const QString& depths);

  TCompactBuild FBuild;
  int32_t FCntBot = 0;
  int32_t FCntBuried = 0;
  int32_t FCntTop = 0;
  std::vector<int32_t> FDepths;
  float FDiagHeight = 0;
  TPointF FDiagLoc;
  TPdfDoc* FDoc = nullptr;  // not owned
  TQelDwgHoles FHoles;
  QString FScale;
  TPointF FTextLoc;
  float FYFactor = 0;
  float FYPos = 0;

private:
  TPDFStackup(TPdfDoc* doc, const QString& cbd, const QString& depths);
  void drawItems();
  void drawItem(int32_t i);
  void drawNotes();
  void segment(int kind, float x, float y, float h, float w);
  QString itemLabel(int32_t i, const TCBDLayer& item, int32_t t) const;
  QString decorate(QString label, const TCBDLayer& item) const;
  void band(float x, float y, float w, float h, TPdfColor c);
};
