#include "stencil/uStencilPublishRun.h"

#include "stencil/uStencilPublish.h"
#include "stencil/uStencilTypes.h"

#include "board/QelData.h"
#include "board/QelStream.h"
#include "platform/Exception.h"
#include "product/trnProduct.h"

#include <QBuffer>

namespace {

// The board read back from its own native stream: a copy that shares nothing with the design.
std::unique_ptr<TQelBoard> deepCopy(const TQelBoard& Board) {
  QBuffer stream;
  stream.open(QIODevice::ReadWrite);
  Board.WriteToStream(stream);
  stream.seek(0);
  return TQelParser::ParseQel(stream);
}

int32_t featureCount(TQelBoard& Board, int32_t Id) {
  TQelLayerItem* l = StencilLayer(Board, Id);
  return l ? int32_t(l->FeatureCount()) : 0;
}

// Step layers of the top are 784..836, of the bottom 1040..1092.
int32_t stepLayerCount(TQelBoard& Board, bool Top) {
  const int32_t first = Top ? 784 : 1040;
  int32_t n = 0;
  for (int32_t id = first; id <= first + 52; ++id) n += StencilLayer(Board, id) ? 1 : 0;
  return n;
}

}  // namespace

StencilSideResult PublishStencilSide(const TQelBoard& Board, const TStencilSelectionList& Log, StencilProductFacts Product,
                                     StencilPublishInfoFacts Info, int32_t FrameId, int32_t OwnerId, QString& Base,
                                     const StencilPublishServer& Server) {
  StencilSideResult r;
  try {
    const bool top = Product.Top || Product.Joined;
    std::unique_ptr<TQelBoard> copy = deepCopy(Board);
    // Without openings the product would be an empty stencil; the server never sees it.
    if (featureCount(*copy, top ? StLayerPasteTop : StLayerPasteBottom) == 0 &&
        !(Product.Joined && featureCount(*copy, StLayerPasteBottom) > 0)) {
      r.error = top ? QStringLiteral("No data is found for top stencil.") : QStringLiteral("No data is found for bottom stencil.");
      return r;
    }
    PrepareStencilForPublish(*copy, top, Product.Joined, FrameId);
    Product.Holes = featureCount(*copy, top ? StLayerPasteTop : StLayerPasteBottom) +
                    (Product.Joined ? featureCount(*copy, StLayerPasteBottom) : 0);
    Product.Steps = stepLayerCount(*copy, top) + (Product.Joined ? stepLayerCount(*copy, false) : 0);
    TtrnProduct record(QStringLiteral("DEFAULTSTENCIL"));
    CreateStencilProduct(record, Product, Base, Server.numbering);
    Info.Top = top;
    Info.Joined = Product.Joined;
    Info.Apertures = Product.Holes;
    Info.FiducialDCodes = record.Fiducials();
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
    Server.publish(record.NVPs(), OwnerId, zip);
    r.published = true;
    r.number = record.ProdNr();
  } catch (const Exception& e) {
    r.error = QStringLiteral("Error publishing stencil: ") + e.Message();
  }
  return r;
}

StencilRunResult PublishStencilRun(const TQelBoard& Board, const TStencilSelectionList& Log, bool TopChecked, bool BotChecked,
                                   const StencilProductFacts& TopFacts, const StencilProductFacts& BotFacts,
                                   const StencilPublishInfoFacts& Info, bool TopHasData, bool BotHasData, int32_t FrameId,
                                   int32_t OwnerId, const StencilPublishServer& Server) {
  StencilRunResult run;
  QString base;
  QString topNr, botNr;
  const bool joined = TopFacts.Joined;
  auto side = [&](const StencilProductFacts& Facts, QString& Number) {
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
