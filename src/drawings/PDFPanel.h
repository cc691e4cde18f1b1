#pragma once

#include "drawings/PDFCoreQel.h"
#include "exchange/PnlRpt.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TQelLayerItem;
class TQelStepContainer;

// One place on the panel with a fiducial or a bad mark on either side.
struct TFidRec {
  TQelPoint Loc;
  int32_t Top = -1;  // index of the top-side pad in the report's pad list; -1 when none
  int32_t Bot = -1;
  QString Symbol;  // "BAD" the panel's bad mark, "BRD" a board's, a letter for a fiducial

  static TFidRec Create(const TPnlRptPad& p, int32_t n);
};

// The panel drawing: outlines (or the routed contour with slots and tab holes), the frame's own
// copper, legend and drills, fiducial and bad-mark symbols, dimension chains from the corners,
// callouts, board labels and the notes. The panel is read through its panel report.
class TPDFPanel : public TPdfQel {
public:
  using TPdfQel::TPdfQel;

  // The panel report comes from the panel engine.
  static QString DrawPanel(TPdfDoc* pdf, TQelStepContainer* AStep, bool NoDim, bool ShowTabs);
  // The same with a given report text.
  static QString DrawPanel(TPdfDoc* pdf, TQelStepContainer* AStep, const QString& report, bool NoDim, bool ShowTabs);

  // The whole drawing on this object's document: notes and sheet, content, symbols, dimensions,
  // labels, then the notes block; returns the sheet text.
  QString Run(const QString& report, bool NoDim, bool ShowTabs);

  bool FDrawDims = true;
  bool FDrawTabs = false;
  TPnlRpt FPnlRpt;
  QStringList FTbl;
  std::vector<TFidRec> FFidArray;

private:
  void collectNotes();
  void drawContent();
  void drawPanelLayer(TQelLayerItem* layer);
  void drawFiducials();
  void drawDimensions();
  void drawBoardLabels();
  TQelStepContainer* panel() const;
};
