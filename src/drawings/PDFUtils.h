#pragma once

#include "drawings/TitleRec.h"

#include <QBuffer>
#include <QString>

#include <memory>

class TQelStepContainer;
class TQelStepItem;
class TtrnProduct;
struct TProductionJobRec;
struct TLangRecSet;

// The finished production drawings: each makes a drawing document, draws its pages with frame
// and title block, and returns a new stream positioned at 0 that the caller owns (null when there
// is nothing to draw). The caller's board or panel is never changed.
class TPDFUtils {
public:
  static std::unique_ptr<QBuffer> ProductStackupDrawing(const QString& cbd,
                                                        TTitleRec info,
                                                        const QString& depths);
  static std::unique_ptr<QBuffer> StackupDrawing(const QString& cbd,
                                                 const QString& nr,
                                                 const QString& descr,
                                                 const QString& depths);
  static std::unique_ptr<QBuffer> AssyDrawing(TQelStepItem* Step, TTitleRec info);
  static std::unique_ptr<QBuffer> DrillTemplateDrawing(TQelStepItem* Step, TTitleRec info);
  static std::unique_ptr<QBuffer> LayoutDrawing(TQelStepItem* Step, TTitleRec info);
  static std::unique_ptr<QBuffer> PanelDrawing(TQelStepContainer* Step,
                                               TTitleRec info,
                                               bool NoDim,
                                               bool DrawTabs);
  // A product's document set: contents, layout pages, and for boards the stack-up and the drill
  // templates; a panel is drawn flattened.
  static std::unique_ptr<QBuffer> DocumentSet(TQelStepItem* Step, TtrnProduct* prod, TTitleRec info,
                                              const QString& AddlDocs);
  // The same for a board with this build description and no specification
  // (BoardWithoutSpecification).
  static std::unique_ptr<QBuffer> DocumentSet(TQelStepItem* Step, const QString& buildup, TTitleRec info,
                                              const QString& AddlDocs);
  // Contents, the assembly layers and the bill of materials (tab-separated lines).
  static std::unique_ptr<QBuffer> AssyDocumentSet(TQelStepItem* Step, TTitleRec info, TtrnProduct* Product,
                                                  const QString& BOM);
  // The production traveller of a job, followed by the stack-up and the drill templates.
  static std::unique_ptr<QBuffer> ManufacturingDocumentation(TQelStepItem* Step,
                                                             const TProductionJobRec& jr,
                                                             TtrnProduct* prod,
                                                             const TLangRecSet& ls);
};

// The record the drawings take for a board that has no specification: a board with the build
// description given (none when empty) and nothing else, so that the drawings state only what the
// board and its build-up give (the document set and the traveller add the board's size, copper
// and holes). The default specification would print its name, rules, colours, build-up and
// weight as the board's.
std::unique_ptr<TtrnProduct> BoardWithoutSpecification(const QString& buildup = {});

struct PanelTitleBlock;
// The panel engine's title block and ours hold the same fields.
TTitleRec titleRecOf(const PanelTitleBlock& t);
PanelTitleBlock panelTitleOf(const TTitleRec& t);

// Puts the drawings into the panel engine's drawing interface, so that panel exports carry
// their PDFs. Called once at start-up by programs that link the drawings.
void installPanelDrawings();

// A stream over bytes, positioned at 0.
std::unique_ptr<QBuffer> pdfStream(const QByteArray& bytes);
