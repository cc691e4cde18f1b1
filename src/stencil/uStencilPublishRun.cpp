#include "stencil/uStencilPublishRun.h"

#include "stencil/uStencilPublish.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelFeature.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"

#include <QBuffer>

#include <set>

namespace {

int32_t featureCount(TQelBoard& Board, int32_t Id) {
  TQelLayerItem* l = StencilLayer(Board, Id);
  return l ? int32_t(l->FeatureCount()) : 0;
}

// Openings only: sets marked as text ("TextTop"/"TextBot") are cut too but are no openings.
// Every other set counts, named "SolderPasteTop" or not: a product's paste keeps the names its
// board gave its sets when no copper reference was there to prepare it against.
int32_t openingCount(TQelBoard& Board, int32_t Id) {
  TQelLayerItem* l = StencilLayer(Board, Id);
  if (!l) return 0;
  int32_t n = 0;
  for (qsizetype s = 0; s < l->FSets.Count(); ++s) {
    const TQelSetItem* set = l->FSets.GetItem(s);
    if (set->Name() != QLatin1String("TextTop") && set->Name() != QLatin1String("TextBot"))
      n += int32_t(set->FFeatures.Count());
  }
  return n;
}

// Step layers of the top are 784..836, of the bottom 1040..1092.
int32_t stepLayerCount(TQelBoard& Board, bool Top) {
  const int32_t first = Top ? 784 : 1040;
  int32_t n = 0;
  for (int32_t id = first; id <= first + 52; ++id) n += StencilLayer(Board, id) ? 1 : 0;
  return n;
}

}  // namespace

std::unique_ptr<TQelBoard> StencilBoardCopy(const TQelBoard& Board) {
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  Board.WriteToStream(stream);
  stream.seek(0);
  return TQelParser::ParseQel(stream);
}

std::unique_ptr<TQelBoard> StencilPublishCopy(const TQelBoard& Board, bool IsTop, bool BothSidesOnOne) {
  auto copy = std::make_unique<TQelBoard>(true);
  const TQelStepItem* from = Board.Step();
  if (!from) return copy;
  TQelStepItem* to = copy->Step();
  to->SetName(from->Name());
  to->SetTag(from->Tag());
  for (qsizetype i = 0; i < from->FLayers.Count(); ++i) {
    const TQelLayerItem& l = *from->FLayers.GetItem(i);
    const int32_t id = l.LayerID();
    // The bottom openings and step layers join the top ones on a stencil for both sides.
    const bool joining = BothSidesOnOne && (id == StLayerPasteBottom || (id >= 1040 && id <= 1092));
    if (!StencilPackageTakesLayer(l.FLayerID, IsTop, BothSidesOnOne) && !joining && id != StLayerFrame &&
        id != StLayerFiducialsTop && id != StLayerFiducialsBottom)
      continue;
    std::unique_ptr<TQelLayerItem> c = l.Clone(0, 0, 0.0f, false);
    c->SetName(l.Name());
    to->FLayers.Add(std::move(c));
  }
  copy->CalculateBoundingBox(true);
  return copy;
}

StencilSideResult PublishStencilSide(const TQelBoard& Board, const TStencilSelectionList& Log, StencilProductFacts Product,
                                     StencilPublishInfoFacts Info, int32_t FrameId, int32_t OwnerId, QString& Base,
                                     const StencilPublishServer& Server) {
  StencilSideResult r;
  try {
    const bool top = Product.Top || Product.Joined;
    std::unique_ptr<TQelBoard> copy = StencilPublishCopy(Board, top, Product.Joined);
    // Without openings the product would be an empty stencil; the server never sees it, and no
    // number is drawn for it.
    if (featureCount(*copy, top ? StLayerPasteTop : StLayerPasteBottom) == 0 &&
        !(Product.Joined && featureCount(*copy, StLayerPasteBottom) > 0)) {
      r.error = top ? QStringLiteral("No data is found for top stencil.") : QStringLiteral("No data is found for bottom stencil.");
      return r;
    }
    // The openings are counted before the frame's outline and texts join the paste layer.
    const int32_t openings = openingCount(*copy, top ? StLayerPasteTop : StLayerPasteBottom) +
                             (Product.Joined ? openingCount(*copy, StLayerPasteBottom) : 0);
    // The number first: the frame prints it before the copy is prepared.
    TtrnProduct record(QStringLiteral("DEFAULTSTENCIL"));
    CreateStencilProduct(record, Product, Base, Server.numbering);
    if (Server.frameTexts) Server.frameTexts(*copy, top, record.ProdNr());
    PrepareStencilForPublish(*copy, top, Product.Joined, FrameId);
    if (Product.Joined && stepLayerCount(*copy, false) > 0) JoinBottomStepLayers(*copy);
    record.SetHoles(openings);
    record.SetSteps(stepLayerCount(*copy, top) + (Product.Joined ? stepLayerCount(*copy, false) : 0));
    // The side's fiducial apertures numbered from 100, as the cutting data names them.
    RenumberShapeTags(StencilLayer(*copy, top ? StLayerFiducialsTop : StLayerFiducialsBottom));
    const QString fids = StencilFiducialDCodes(*copy, top);
    record.SetFiducials(fids);
    record.SetFidSide(!fids.isEmpty() && Product.EtchFidsBothSides);
    Info.Top = top;
    Info.Joined = Product.Joined;
    // The information names the side being published (a joined stencil's facts are the top's).
    Info.Name = Product.Name;
    Info.Article = Product.Article;
    Info.Description = Product.Description;
    Info.Apertures = record.Holes();
    Info.FiducialDCodes = fids;
    QBuffer zip;
    zip.open(QIODevice::ReadWrite);
    const StencilPublishZipResult z =
        BuildStencilPublishZip(*copy, zip, record.ProdNr(), BuildPublishInfo(Info, Log), top, Product.Joined, &record);
    if (!z.Written) {
      r.error = QStringLiteral("No paste layer was added to the zip file. The stencil is not published.");
      return r;
    }
    r.zip = zip.data();
    zip.seek(0);
    if (Server.numberReady) Server.numberReady(record.ProdNr());
    Server.publish(record.NVPs(), OwnerId, zip);
    r.published = true;
    r.number = record.ProdNr();
  } catch (const Exception& e) {
    r.error = QStringLiteral("Error publishing stencil: ") + e.Message();
  }
  return r;
}

int JoinBottomStepLayers(TQelBoard& Board) {
  TQelStepItem* step = Board.Step();
  if (!step) return 0;
  TQelListLayer& layers = step->FLayers;
  int moved = 0;
  for (qsizetype i = layers.Count() - 1; i >= 0; --i) {
    TQelLayerItem* bottom = layers.GetItem(i);
    const int32_t id = bottom->LayerID();
    if (id < 1040 || id > 1092) continue;
    ++moved;
    if (TQelLayerItem* top = StencilLayer(Board, id - 256)) {
      for (qsizetype s = 0; s < bottom->FSets.Count(); ++s) bottom->CopySetTo(s, *top, true, -1);
      layers.Delete(i);
    } else {
      bottom->FLayerID.SetID(id - 256);
      bottom->SetName(bottom->FLayerID.FileSuffix(false));
    }
  }
  return moved;
}

QString StencilFiducialDCodes(TQelBoard& Board, bool Top) {
  TQelLayerItem* layer = StencilLayer(Board, Top ? StLayerFiducialsTop : StLayerFiducialsBottom);
  if (!layer) return {};
  PurgeUnusedShapes(*layer);
  std::set<int32_t> tags;
  bool polygon = false;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s) {
    const TQelListFeature& fs = layer->FSets.GetItem(s)->FFeatures;
    for (qsizetype f = 0; f < fs.Count(); ++f) {
      if (const TQelShape* sh = fs.GetItem(f)->Shape())
        tags.insert(sh->Tag());
      else
        polygon = true;
    }
  }
  QStringList parts;
  for (const int32_t t : tags) parts << QString::number(t);
  if (polygon) parts << QStringLiteral("Polygon");
  return parts.join(QLatin1Char(','));
}

StencilRunResult PublishStencilRun(const TQelBoard& Board, const TStencilSelectionList& Log, bool TopChecked, bool BotChecked,
                                   const StencilProductFacts& TopFacts, const StencilProductFacts& BotFacts,
                                   const StencilPublishInfoFacts& Info, bool TopHasData, bool BotHasData, int32_t FrameId,
                                   int32_t OwnerId, const StencilPublishServer& Server) {
  StencilRunResult run;
  QString topNr, botNr;
  const bool joined = TopFacts.Joined;
  auto side = [&](const StencilProductFacts& Facts, QString& Number) {
    QString base;  // every side starts without one: a side that needs a drawn number draws its own
    StencilSideResult r = PublishStencilSide(Board, Log, Facts, Info, FrameId, OwnerId, base, Server);
    if (!r.published) {
      run.error = r.error;
      return false;
    }
    Number = r.number;
    run.published << r.number;
    run.lastNumber = r.number;
    run.zips << r.zip;
    return true;
  };
  if (TopChecked && !side(TopFacts, topNr)) return run;
  if (BotChecked && !joined && !side(BotFacts, botNr)) return run;
  run.outcome = StencilPublishMessages(TopChecked, BotChecked, joined, TopHasData, BotHasData, topNr, botNr);
  return run;
}
