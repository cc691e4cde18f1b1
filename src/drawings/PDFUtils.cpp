/*
 * Produces the PDF files for boards and their documentation, each returned as an open buffer in
 * memory. Typically a document is created, a page drawer draws one page and returns its scale, and
 * the page is then framed with a title record carrying that scale and a sheet number. The sheet
 * total is printed on the first framed page already, so pages are counted, or listed by the
 * contents, before they are drawn. Several entries return null when there is no step or nothing to
 * draw. The panel code reaches some of these drawings through hooks, which pass plain bytes and
 * its own title type.
 */
#include "drawings/PDFUtils.h"

#include "board/QelData.h"
#include "drawings/PDFContents.h"
#include "drawings/PDFCore.h"
#include "drawings/PDFLayer.h"
#include "drawings/PDFManuf.h"
#include "drawings/PDFStackup.h"
#include "drawings/PdfFlatten.h"
#include "drawings/QelPdf.h"
#include "geometry/QelLayers.h"
#include "panel/PanelDrawingHooks.h"
#include "product/trnProduct.h"

#include <QScopeGuard>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void frame(TPdfDoc& doc, const TTitleRec& rec) {
  const QStringList titles = rec.GetStrings();
  doc.DrawingFrame(&titles);
}

// A null buffer, as returned when there is nothing to draw, becomes an empty byte array for the
// panel hooks.
QByteArray bytesOf(std::unique_ptr<QBuffer> b) { return b ? b->data() : QByteArray(); }

// A product record's size, copper count and weight.
struct BoardFigures {
  float sizeX = 0;
  float sizeY = 0;
  int32_t layers = 0;
  int32_t weight = 0;
  void restore(TtrnProduct& p) const {
    p.SetSizeX(sizeX);
    p.SetSizeY(sizeY);
    p.SetLayers(layers);
    p.SetWeight(weight);
  }
};

// Puts the step's size and copper count into the record, where the step has them, and the
// weight its build-up gives on that size; returns what the record held.
BoardFigures takeBoardFigures(TQelStepItem& step, TtrnProduct& p) {
  // The old figures are read before any setter runs. A step without extent or copper leaves the
  // record's own value standing, and the weight comes last because it depends on the size just
  // set.
  const BoardFigures old{p.SizeX(), p.SizeY(), p.Layers(), p.Weight()};
  const TQelBox box = step.FBoundBox;
  if (!box.ZeroExtent()) {
    // Box lengths are nanometres and the record holds millimetres: 100,000,000 becomes 100.
    p.SetSizeX(float(box.GetWidth() / 1e6));
    p.SetSizeY(float(box.GetHeight() / 1e6));
  }
  if (const int copper = step.GetCopperLayerCount(); copper > 0) p.SetLayers(copper);
  p.EstimateWeight();
  return old;
}

}  // namespace

TTitleRec titleRecOf(const PanelTitleBlock& t) {
  // The fields are filled by position, so this list must follow the declaration order of
  // TTitleRec; two swapped strings would still compile.
  return {t.Owner, t.ResponsibleDept, t.TechRef, t.CreatedBy, t.ApprovedBy, t.DocType, t.Title,
          t.SubTitle, t.DocStatus, t.DrawingNr, t.Rev, t.Date, t.Scale, t.Sheet};
}

PanelTitleBlock panelTitleOf(const TTitleRec& t) {
  return {t.Owner, t.ResponsibleDept, t.TechRef, t.CreatedBy, t.ApprovedBy, t.DocType, t.Title,
          t.SubTitle, t.DocStatus, t.DrawingNr, t.Rev, t.Date, t.Scale, t.Sheet};
}

std::unique_ptr<QBuffer> pdfStream(const QByteArray& bytes) {
  auto b = std::make_unique<QBuffer>();
  // QBuffer ignores setData while it is open, so the bytes go in first; opening then leaves the
  // read position at the start.
  b->setData(bytes);
  b->open(QIODevice::ReadWrite);
  return b;
}

std::unique_ptr<QBuffer> TPDFUtils::AssyDrawing(TQelStepItem* Step, TTitleRec info) {
  if (!Step) return nullptr;
  const bool top = Step->FLayers.GetFirstItemWithLayerID(4240) != nullptr;
  const bool bottom = Step->FLayers.GetFirstItemWithLayerID(4241) != nullptr;
  if (!top && !bottom) return nullptr;
  // Both sides give the sheets 1/2 and 2/2, a bottom side alone gives 1/1.
  const int total = int(top) + int(bottom);
  TPdfDoc doc;
  doc.AddMetadata(info.GetStrings());
  const QString title = info.Title;
  int sheet = 0;
  auto side = [&](int32_t customer, const QString& pair, bool mirrored, const char* which) {
    // A customer layer, 150 for the top or 151 for the bottom, replaces the standard layer pair
    // and changes the title. It does not bring about a page by itself: layers 4240 and 4241 decide
    // that.
    const bool custom = Step->FLayers.GetFirstItemWithLayerID(customer) != nullptr;
    const QString scale = TPDFLayer::Draw(&doc, Step, custom ? QString::number(customer) : pair, mirrored);
    TTitleRec rec = info;
    rec.Title = title + (custom ? QStringLiteral("Customer assembly drawing") : QStringLiteral("Assembly drawing")) +
                kCrLf + QLatin1String(which);
    rec.Sheet = QStringLiteral("%1/%2").arg(++sheet).arg(total);
    rec.Scale = scale;
    frame(doc, rec);
  };
  if (top) side(150, QStringLiteral("769,768"), false, "(top side)");
  if (bottom) side(151, QStringLiteral("1025,1024"), true, "(bottom side)");
  return pdfStream(doc.ToStream());
}

namespace {

// Template pages for drill layers; copper and mask layers (layout only) get layer pages: a
// template of a layer without holes would show the outline and an empty table, not the copper.
std::unique_ptr<QBuffer> templatePages(TQelStepItem* Step, const TTitleRec& info, bool layout) {
  if (!Step) return nullptr;
  // Collecting the layers before drawing gives the sheet total. A step with four copper, two mask
  // and one drill layer yields 1/7 to 7/7 as a layout, but a single 1/1 as drill templates.
  std::vector<const TQelLayerItem*> layers;
  for (qsizetype i = 0; i < Step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = Step->FLayers.GetItem(i);
    const TQelLayerID id = l->FLayerID;
    if (id.IsDrill() || (layout && (id.IsCopper() || id.IsMask()))) layers.push_back(l);
  }
  if (layers.empty()) return nullptr;
  TPdfDoc doc;
  doc.AddMetadata(info.GetStrings());
  int n = 0;
  for (const TQelLayerItem* l : layers) {
    const bool drill = l->FLayerID.IsDrill();
    TTitleRec rec = info;
    rec.Scale = drill ? TPDFTemplate::DrawTemplate(&doc, Step, l->LayerID())
                      : TPDFLayer::Draw(&doc, Step, l->LayerID());
    rec.Title = info.Title + kCrLf + (drill ? QStringLiteral("Drill Template") : QStringLiteral("Layout drawing")) +
                kCrLf + QLatin1Char('(') + l->FLayerID.LayerName() + QLatin1Char(')');
    rec.Sheet = QStringLiteral("%1/%2").arg(++n).arg(layers.size());
    frame(doc, rec);
  }
  return pdfStream(doc.ToStream());
}

}  // namespace

std::unique_ptr<QBuffer> TPDFUtils::DrillTemplateDrawing(TQelStepItem* Step, TTitleRec info) {
  return templatePages(Step, info, false);
}

std::unique_ptr<QBuffer> TPDFUtils::LayoutDrawing(TQelStepItem* Step, TTitleRec info) {
  return templatePages(Step, info, true);
}

std::unique_ptr<QBuffer> TPDFUtils::DocumentSet(TQelStepItem* Step, TtrnProduct* prod, TTitleRec info,
                                                const QString& AddlDocs) {
  if (!Step) return nullptr;
  // The set describes the board it draws: a board's or panel's size and copper count are the
  // step's, whatever a default or older record says. The record is the caller's: it gets its own
  // figures back when the set is written.
  std::optional<BoardFigures> kept;
  if (prod && (prod->IsBoard() || prod->IsPanel())) kept = takeBoardFigures(*Step, *prod);
  // The guard runs on every way out, also when a drawing throws, and acts only if figures were
  // taken.
  const auto restore = qScopeGuard([&] {
    if (kept) kept->restore(*prod);
  });
  TPdfDoc doc;
  doc.AddMetadata(info.GetStrings());
  // flat owns the copy that step may point to, so it has to live until the last page is drawn.
  // Without a copy the caller's own step is drawn.
  const std::unique_ptr<TQelStepItem> flat = flattenForDrawing(*Step);
  TQelStepItem* step = flat ? flat.get() : Step;
  const TPDFContents contents(&doc, step, info, prod, AddlDocs, false);
  const QString t0 = info.Title;
  // Numbering goes on after the contents pages: with FPages 2 and FCount 9 the next page is sheet
  // 3/9. As the total is fixed by now, the loops below must draw just the pages the contents
  // counted.
  int32_t p = contents.FPages;
  // The progress total is a single byte; without the limit, 300 pages would wrap round to 44.
  QelProgress().Init(static_cast<uint8_t>(std::min(contents.FCount, 255)));
  QelProgress().Advance(p);
  // Callers pass the drawing call itself as the first argument, so the page has been drawn before
  // this body puts the frame on it.
  auto page = [&](const QString& scale, const QString& title) {
    QelProgress().Advance(1);
    TTitleRec rec = info;
    rec.Scale = scale;
    rec.Title = title;
    rec.Sheet = QString::number(++p) + u'/' + QString::number(contents.FCount);
    frame(doc, rec);
  };
  const bool fixture = prod && prod->IsTestFixture();
  // The same layers, in the same order and with the same tests, as the contents lists.
  for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = step->FLayers.GetItem(i);
    if (fixture) continue;
    if (!l->FLayerID.IsDocumentSetLayer() || l->FeatureCount() == 0) continue;
    page(TPDFLayer::Draw(&doc, step, l->LayerID()),
         t0 + kCrLf + QStringLiteral("Layout drawing") + kCrLf + u'(' + l->FLayerID.LayerName() + u')');
  }
  if (fixture)
    for (int32_t id : {4182, 4183}) {
      const TQelLayerItem* l = step->FLayers.GetFirstItemWithLayerID(id);
      if (!l || l->FeatureCount() == 0) continue;
      page(TPDFLayer::Draw(&doc, step, id), t0 + kCrLf + kCrLf + u'(' + l->FLayerID.LayerName() + u')');
    }
  if (contents.FStackup) {
    // FStackup must imply a product with a build-up, since both are used here with no further
    // test. Depths in the product record win over those read from the step.
    QString depths = prod->fDrillDepths;
    if (depths.isEmpty()) depths = step->GetDrillDepths();
    page(TPDFStackup::DrawStackup(&doc, prod->Buildups(0), depths), t0 + kCrLf + QStringLiteral("Stackup drawing"));
  }
  // The drill templates the contents list: a board's, with or without a stack-up page.
  if (!contents.FTemplates.isEmpty())
    for (qsizetype i = 0; i < step->FLayers.Count(); ++i) {
      const TQelLayerItem* l = step->FLayers.GetItem(i);
      // Unless the product is a test fixture, these layers already have a layout page from the
      // first loop; the template is a second page for the same layer.
      if (!l->FLayerID.IsDocumentSetLayer() || !l->FLayerID.IsDrill() || l->FeatureCount() == 0) continue;
      page(TPDFTemplate::DrawTemplate(&doc, step, l->LayerID()),
           t0 + kCrLf + QStringLiteral("Drill Template") + kCrLf + u'(' + l->FLayerID.LayerName() + u')');
    }
  return pdfStream(doc.ToStream());
}

std::unique_ptr<QBuffer> TPDFUtils::DocumentSet(TQelStepItem* Step, const QString& buildup, TTitleRec info,
                                                const QString& AddlDocs) {
  // The record is owned here and only lent to the other overload, so it must outlive that call.
  const std::unique_ptr<TtrnProduct> prod = BoardWithoutSpecification(buildup);
  return DocumentSet(Step, prod.get(), std::move(info), AddlDocs);
}

std::unique_ptr<TtrnProduct> BoardWithoutSpecification(const QString& buildup) {
  auto prod = std::make_unique<TtrnProduct>();
  prod->SetProdTypeID(1);
  if (!buildup.isEmpty()) prod->SetBuildup(buildup);
  return prod;
}

std::unique_ptr<QBuffer> TPDFUtils::AssyDocumentSet(TQelStepItem* Step, TTitleRec info, TtrnProduct* Product,
                                                    const QString& BOM) {
  if (!Step) return nullptr;
  TPdfDoc doc;
  doc.AddMetadata(info.GetStrings());
  TPDFContents contents(&doc, Step, info, Product, BOM, true);
  int32_t p = contents.FPages;
  for (qsizetype i = 0; i < Step->FLayers.Count(); ++i) {
    const TQelLayerItem* l = Step->FLayers.GetItem(i);
    if (!l->FLayerID.IsDocumentSetAssyLayer() || l->FeatureCount() == 0) continue;
    TTitleRec rec = info;
    rec.Scale = TPDFLayer::Draw(&doc, Step, l->LayerID());
    const QString suffix = l->FLayerID.IsComponent() && l->FLayerID.IsBottom()
                               ? QStringLiteral(",") + kCrLf + QStringLiteral("viewed from below")
                               : QString();
    rec.Title = info.Title + kCrLf + QStringLiteral("Layout drawing") + kCrLf + u'(' + l->FLayerID.LayerName() +
                suffix + u')';
    rec.Sheet = QString::number(++p) + u'/' + QString::number(contents.FCount);
    frame(doc, rec);
  }
  // The parts list pages close the set and carry on its numbering: with one contents page and
  // three layers, p is 4 here and they start at sheet 5.
  contents.DrawBOMPages(p + 1);
  return pdfStream(doc.ToStream());
}

std::unique_ptr<QBuffer> TPDFUtils::ManufacturingDocumentation(TQelStepItem* Step,
                                                               const TProductionJobRec& jr,
                                                               TtrnProduct* prod,
                                                               const TLangRecSet& ls) {
  TPdfDoc doc;
  TPDFManuf::DrawManuf(&doc, Step, jr, prod, ls);
  return pdfStream(doc.ToStream());
}

void installPanelDrawings() {
  // Starting from the hooks already installed keeps the ones that are not replaced below.
  PanelDrawingHooks hooks = panelDrawingHooks();
  hooks.PanelDrawing = [](TQelStepContainer& panel, const PanelTitleBlock& title, bool noDim, bool drawTabs) {
    return bytesOf(TPDFUtils::PanelDrawing(&panel, titleRecOf(title), noDim, drawTabs));
  };
  hooks.ProductStackupDrawing = [](const QString& cbd, const PanelTitleBlock& title, const QString& depths) {
    return bytesOf(TPDFUtils::ProductStackupDrawing(cbd, titleRecOf(title), depths));
  };
  hooks.PdfPanel = [](TQelStepContainer& panel) { return bytesOf(TQelPdf::PdfPanel(&panel)); };
  setPanelDrawingHooks(std::move(hooks));
}
