#pragma once

// The drawings the panel exports put beside the manufacturing data. They are made by the
// production drawings (src/drawings), which sit above the panel engine; that folder installs its
// functions here at start-up, as the backend installs the product model's server interface.
// An empty slot means "no drawing": the exports then leave the PDF member or file out.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>

class TQelStepContainer;

// The title block of a panel or stack-up drawing, field for field as the drawing sheet's title
// block holds it; the drawings map it onto their own record.
struct PanelTitleBlock {
  QString Owner;
  QString ResponsibleDept;
  QString TechRef;
  QString CreatedBy;
  QString ApprovedBy;
  QString DocType;
  QString Title;
  QString SubTitle;
  QString DocStatus;
  QString DrawingNr;
  QString Rev;
  QString Date;
  QString Scale;
  QString Sheet;

  bool operator==(const PanelTitleBlock&) const = default;
};

// Bit (1 << n) of the title-block editor's answer is the option n + 1.
using PanelTitleOptions = uint8_t;
inline constexpr PanelTitleOptions panelTitleFirstOption = 1u << 0;
inline constexpr PanelTitleOptions panelTitleSecondOption = 1u << 1;

struct PanelDrawingHooks {
  // The panel drawing as PDF bytes; empty bytes when nothing could be drawn.
  std::function<QByteArray(TQelStepContainer& panel,
                           const PanelTitleBlock& title,
                           bool noDim,
                           bool drawTabs)>
      PanelDrawing;
  // The stack-up drawing of a build description; drillLayerIDs is a comma list of layer IDs.
  std::function<QByteArray(
      const QString& cbd, const PanelTitleBlock& title, const QString& drillLayerIDs)>
      ProductStackupDrawing;
  // The panel diagram saved beside a folder export as "<panel>-Report.pdf".
  std::function<QByteArray(TQelStepContainer& panel)> PdfPanel;
  // Lets the user adjust the title block (written back into title) and tick the options; the
  // answer holds a bit per ticked option. Without an editor every option counts as ticked, as
  // the options start ticked.
  std::function<PanelTitleOptions(const QString& prodNr,
                                  PanelTitleBlock& title,
                                  const QString& opt1,
                                  const QString& opt2,
                                  const QString& opt3)>
      EditTitleBlock;
};

// Installs the drawing functions and returns the ones they replace; an empty record uninstalls.
PanelDrawingHooks setPanelDrawingHooks(PanelDrawingHooks hooks);
const PanelDrawingHooks& panelDrawingHooks();

// The option bits the title-block step answers: the editor's, or every option ticked when no
// editor is installed (opt3 empty means there is no third option).
PanelTitleOptions editPanelTitleBlock(const QString& prodNr,
                                      PanelTitleBlock& title,
                                      const QString& opt1,
                                      const QString& opt2,
                                      const QString& opt3);
