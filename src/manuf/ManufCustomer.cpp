// Customer additions: layers and members some owners want in every manufacturing package. The
// additions come from named Gerber templates; this system holds no template data, so unless a
// template source is installed only the questions are asked and no template layer is added.
#include "manuf/Manuf.h"

#include "backend/dmAccessZIV.h"
#include "board/QelData.h"
#include "platform/Messages.h"
#include "readers/QelInParser.h"

#include <QBuffer>

#include <utility>

// Builds the name from the numeric product number, a dash and the suffix. Layers already carrying
// "-suffix" in any letter case are counted, and a count above zero goes in as at least two digits.
// For product 1234 and suffix info: no such layer gives 1234-info.gbr, one gives 1234-info01.gbr,
// two give 1234-info02.gbr.
QString TManuf::NumberedLayerName(const QString& suffix) const {
  int n = 0;
  for (qsizetype i = 0; fLayers && i < fLayers->Count(); ++i)
    if (fLayers->GetItem(i)->Name().contains(QLatin1Char('-') + suffix, Qt::CaseInsensitive)) ++n;
  QString name = fProd->ProdNumeric() + QLatin1Char('-') + suffix;
  if (n > 0) name += QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
  return name + QStringLiteral(".gbr");
}

namespace {

// One source for the whole process, created on first use and empty until setManufTemplateSource
// fills it.
TManufTemplateSource& templateSource() {
  static TManufTemplateSource source;
  return source;
}

}  // namespace

// Hands back the source that was installed before, so a caller can put it back when done.
TManufTemplateSource setManufTemplateSource(TManufTemplateSource source) {
  return std::exchange(templateSource(), std::move(source));
}

// Null when no source is installed; AddTemplateLayer takes that as nothing to add.
std::unique_ptr<QBuffer> TManuf::TemplateStream(const QString& templateName) {
  return templateSource() ? templateSource()(templateName) : nullptr;
}

// Parses the named template into a new layer and gives it to the board's step. Null means that
// nothing was added: no source, empty data, no board step or a failed parse. The returned pointer
// does not own the layer.
TQelLayerItem* TManuf::AddTemplateLayer(const QString& templateName, const QString& layerName, bool internal) {
  std::unique_ptr<QBuffer> data = TemplateStream(templateName);
  if (!data || data->size() == 0 || !fBoard || !fBoard->Step()) return nullptr;
  QString report;
  std::unique_ptr<TQelLayerItem> layer = TQelInParser::Parse(*data, templateName, internal ? -1 : 0, report);
  if (!layer) return nullptr;
  // Taken before the move below, which empties the unique_ptr.
  TQelLayerItem* raw = layer.get();
  if (internal) {
    layer->FLayerID.SetID(-1);
    AssignInternalLayerID(*layer);
  }
  fBoard->Step()->AddLayerItem(std::move(layer), layerName);
  return raw;
}

// Works only in CAM mode, for a board or stencil, and not for the targets none, customer or paste.
// The owner of the product decides which question is asked and which template is tried.
void TManuf::AddCustomerLayers() {
  if (!fIsCAM || fTarget == mtNone || fTarget == mtCust || fTarget == mtPaste) return;
  if (!fProdB || !(fProdB->IsBoard() || fProdB->IsStencil())) return;
  // Reports a layer only if it was really created, so a missing template leaves no false "has been
  // added" line.
  auto added = [&](TQelLayerItem* l, const QString& name, const QString& tail) {
    if (l) fMsgs << QStringLiteral("Info: ") + name + tail;
  };
  const QString textNotation = QStringLiteral(" has been added. Must be added as text notation, and the file deleted before uploading.");
  switch (fProdB->OwnerID()) {
    case ManufCompany::kNoChanges: {
      const QString name = NumberedLayerName(QStringLiteral("info"));
      bool exists = false;
      for (qsizetype i = 0; fLayers && i < fLayers->Count(); ++i)
        exists = exists || fLayers->GetItem(i)->Name().contains(QStringLiteral("-info"), Qt::CaseInsensitive);
      // The name is worked out before the question because the question shows it. Answering no
      // leaves the whole method, not just the switch.
      if (exists && !AskYesNo(QStringLiteral("An info layer exists already. Do you want to add another info layer (") + name +
                              QStringLiteral(")?")))
        return;
      added(AddTemplateLayer(QStringLiteral("NoChangesCNUK.gbr"), name, false), name, QStringLiteral(" has been added."));
      // Without an access object the user counts as not being from the office, and the warning is
      // given.
      const bool officeUser = dmAccessZIV && dmAccessZIV->UserBrvCoID() == ManufCompany::kOffice && dmAccessZIV->AllowOffice();
      if (!officeUser)
        fMsgs << QStringLiteral("Warning: This customer's products must be prepared by the office of company %1.")
                     .arg(ManufCompany::kOffice);
      break;
    }
    case ManufCompany::kRoHS:
      if (AskYesNo(QStringLiteral("This customer requires RoHS marks. Add the RoHS mark layer?"))) {
        const QString name = NumberedLayerName(QStringLiteral("ROHS"));
        added(AddTemplateLayer(QStringLiteral("ROHS.gbr"), name, false), name, textNotation);
      }
      break;
    case ManufCompany::kPbFree:
      if (AskYesNo(QStringLiteral("This customer requires UL, lead-free and laser marks. Add the lead-free mark layer?"))) {
        // The customer's info archive would be a template too: none is available here.
        const QString name = NumberedLayerName(QStringLiteral("PB-Free"));
        added(AddTemplateLayer(QStringLiteral("PB-Free.gbr"), name, false), name, textNotation);
      }
      break;
    case ManufCompany::kMBB: {
      if (fProdB->StyleID() != 1021) break;
      const int r = ShowMsg(QStringLiteral("Which MBB specification do you wish to add to product ") + fProdB->ProdNr() +
                                QStringLiteral(" (owned by ") + fProdB->OwnerName() + QStringLiteral(")?"),
                            MsgKind::Confirm,
                            {QStringLiteral("&Punching"), QStringLiteral("&Routing"), QStringLiteral("Routing and &Scoring"),
                             QStringLiteral("&None")},
                            false, QStringLiteral("Add Gerber file to product"));
      // The order must follow the first three buttons of the question above.
      static const char* const kSpecs[] = {"MBBPunching.gbr", "MBBRouting.gbr", "MBBRoutingScoring.gbr"};
      // Button results are counted from 100: 101 becomes choice 1, the routing file. "None"
      // becomes 3 and, like any result outside 0 to 2, adds nothing.
      const int choice = r - 100;
      if (choice >= 0 && choice < 3) {
        const QString name = NumberedLayerName(QStringLiteral("Specs"));
        added(AddTemplateLayer(QString::fromLatin1(kSpecs[choice]), name, false), name,
              QStringLiteral(" has been added. Must be included in the file when uploading, if the specs are applicable."));
      }
      break;
    }
    default:
      break;
  }
}
