#pragma once

#include "drawings/PDFCoreQel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TQelFeature;
class TQelLayerItem;
class TQelStepItem;

// One drill tool of a template's table.
struct TDrlRepRec {
  int32_t dia = 0;  // nm: exact, so that every document rounds the same diameter alike
  int32_t qty = 0;
  bool plt = false;
  QString sym;
  int64_t cmp = 0;  // sort key: plated tools by diameter, then unplated ones

  // One line of a drill-tool report: diameter in nm, count, "NP" or empty.
  static TDrlRepRec Create(const QString& s);
  QString AsText() const;
  // A drill diameter in millimetres as every drill document prints it: from the nanometres,
  // halves rounded away from zero, with minDecimals to maxDecimals decimals.
  static QString DiameterText(int32_t nm, int minDecimals, int maxDecimals);
  bool IsSameTool(const TQelFeature* fe) const;
};

// A page with the board's outline and one layer, or a few, drawn over it in black (a mask in
// green under its legend); bottom-side component layers drawn as seen from below.
class TPDFLayer : public TPdfQel {
public:
  using TPdfQel::TPdfQel;

  // The step must have the layer; a step without it raises an error naming the layer.
  static QString Draw(TPdfDoc* pdf, TQelStepItem* AStep, int32_t Layer);
  // IDs: comma-separated layer IDs (a non-integer raises EConvertError); m: mirrored view.
  static QString Draw(TPdfDoc* pdf, TQelStepItem* AStep, const QString& IDs, bool m);
};

// A drill template: outline, every hole crossed and lettered by tool, the board's size and the
// tool table.
class TPDFTemplate : public TPdfQel {
public:
  using TPdfQel::TPdfQel;

  static QString DrawTemplate(TPdfDoc* pdf, TQelStepItem* AStep, int32_t Layer);

  TQelLayerItem* FLay = nullptr;  // not owned
  int32_t FLayID = 0;
  QStringList FTbl;
  std::vector<TDrlRepRec> FToolArray;

private:
  void InitPage();
};

// The outline layer drawn in black without the frame and tab apertures (shape tags 40 to 59) and,
// when slots are left out, without the scoring tool (95). The features' own tags are given back
// afterwards, whatever happens.
void drawOutline(TPdfQel& q, TQelStepItem& step, bool omitScoring);
