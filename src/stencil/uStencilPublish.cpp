/*
 * Turns a board into the package of one stencil. PrepareStencilForPublish flattens a panel and
 * copies the frame, and for a joined stencil the bottom openings, into the paste layer being
 * published; BuildStencilPublishZip then exports the accepted layers as Gerber members and zips
 * them with the text files. Preparation has to run first, because the export takes the paste layer
 * as it stands. Both functions change the board they are given, so PublishStencilSide hands them a
 * copy of the design. The owner question stands apart and goes through one replaceable callback.
 */
#include "stencil/uStencilPublish.h"

#include "board/QelData.h"
#include "platform/Codec1252.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/ZipArchive.h"
#include "product/trnProduct.h"
#include "stencil/uStencilTypes.h"

#include <QBuffer>

namespace {

// The static starts empty. Until setStencilOwnerDialog installs a callable,
// SelectStencilProductOwner reads the answer as -1 and refuses.
StencilOwnerDialog& ownerDialog() {
  static StencilOwnerDialog dialog;
  return dialog;
}

// A missing layer is added without a name and belongs to the step; the caller just borrows the
// pointer. LastLayer finds it because nothing is added in between.
TQelLayerItem* layerOrNew(TQelBoard& board, int32_t id) {
  if (TQelLayerItem* l = StencilLayer(board, id)) return l;
  board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
  return board.Step()->LastLayer();
}

// A new set of the target under the source set's name; the apertures come with the first set.
void copySetNamed(const TQelLayerItem& from, qsizetype s, TQelLayerItem& to, bool shapes) {
  const qsizetype d = from.CopySetTo(s, to, shapes, -1);
  to.FSets.GetItem(d)->SetName(from.FSets.GetItem(s)->Name());
}

void copyAllSets(const TQelLayerItem& from, TQelLayerItem& to) {
  for (qsizetype s = 0; s < from.FSets.Count(); ++s) copySetNamed(from, s, to, s == 0);
}

}  // namespace

// A top package takes top and common layers, a bottom package bottom and common ones. A joined top
// package takes all three groups except the bottom paste: PrepareStencilForPublish has copied
// those openings onto the top paste, and a second file would repeat them.
bool StencilPackageTakesLayer(const TQelLayerID& id, bool IsTop, bool BothSidesOnOne) {
  if (!id.IsPasteInProductZip()) return false;
  const bool common = id.ID == StLayerFiducials || id.ID == StLayerDrillThrough || id.ID == StLayerContour;
  if (IsTop && (id.IsTop() || common)) return true;
  return (!IsTop || BothSidesOnOne) && (id.IsBottom() || common) && !(BothSidesOnOne && id.ID == StLayerPasteBottom);
}

StencilPublishZipResult BuildStencilPublishZip(TQelBoard& Board,
                                               QBuffer& Stream,
                                               const QString& ProductNumber,
                                               const QString& PublishInfo,
                                               bool IsTop,
                                               bool BothSidesOnOne,
                                               const TtrnProduct* Product) {
  StencilPublishZipResult result;
  bool ok = false;
  // The whole text must parse as an integer: " 00123 " gives the prefix 123, while "123pt" does
  // not parse and gives 0.
  const qlonglong n = ProductNumber.trimmed().toLongLong(&ok);
  const QString prefix = ok ? QString::number(n) : QStringLiteral("0");

  TQelLayerItem* fidTop = StencilLayer(Board, StLayerFiducialsTop);
  TQelLayerItem* fidBot = StencilLayer(Board, StLayerFiducialsBottom);
  if ((fidTop || fidBot) && !StencilLayer(Board, StLayerFiducials)) layerOrNew(Board, StLayerFiducials);
  if (TQelLayerItem* joined = StencilLayer(Board, StLayerFiducials)) {
    // Emptied before every package, not only the first: the layer stays on the board, and a
    // bottom package followed by a top one would otherwise mark the bottom's fiducials on the
    // top stencil as well.
    joined->Clear();
    if (IsTop && fidTop) copyAllSets(*fidTop, *joined);
    if ((BothSidesOnOne || !IsTop) && fidBot) copyAllSets(*fidBot, *joined);
  }

  struct Member {
    QString name;
    QByteArray data;
    bool paste;
  };
  // Collected before any zip exists, so that a refusal for lack of paste leaves Stream as the
  // caller passed it.
  std::vector<Member> members;
  TQelListLayer& layers = Board.Step()->FLayers;
  for (qsizetype i = 0; i < layers.Count(); ++i) {
    TQelLayerItem* l = layers.GetItem(i);
    const TQelLayerID id = l->FLayerID;
    if (!StencilPackageTakesLayer(id, IsTop, BothSidesOnOne)) continue;
    // The deletion changes the layer on the board itself. A legend that held nothing but this set
    // is then left out instead of being exported empty.
    if (id.ID == 768 || id.ID == 1024) {  // legend: the marking sets stay out of a stencil
      l->FSets.DeleteByName(QStringLiteral("BV/UL"));
      if (l->HasNoFeatures()) continue;
    }
    // The bottom paste clause matters for a plain bottom package; in a joined one that layer was
    // already rejected above.
    const bool keepSets = id.ID == StLayerFiducials || (IsTop && id.ID == StLayerPasteTop) ||
                          ((!IsTop || BothSidesOnOne) && id.ID == StLayerPasteBottom);
    std::unique_ptr<QBuffer> gbr = l->ExportToGerberStream(
        CopperLayers{Board.Step()->GetCopperLayerCount()}, 1, keepSets, false, true, false);
    if (!gbr || gbr->data().isEmpty()) continue;
    members.push_back({prefix + id.FileSuffix(false), gbr->data(), id.ID == StLayerPasteTop || id.ID == StLayerPasteBottom});
  }

  for (const Member& m : members)
    if (m.paste) result.PasteMembers << m.name;
  if (result.PasteMembers.isEmpty()) {
    // A stencil without openings would be published as an empty product.
    ShowMsg(QStringLiteral("No paste layer was added to the zip file. The stencil is not published."), MsgKind::Error);
    return result;
  }
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const Member& m : members) zip.Add(m.name, m.data);
  // The text files added below are not counted. A paste layer alone gives 1, which warns but still
  // yields a package.
  result.LayersAdded = static_cast<int>(members.size());
  if (result.LayersAdded < 2)
    ShowMsg(QStringLiteral("Only ") + QString::number(result.LayersAdded) + QStringLiteral(" added to zip file."), MsgKind::Warning);
  if (!PublishInfo.isEmpty()) zip.Add(QStringLiteral("StencilPublishInfo.txt"), Codec1252::encode(PublishInfo));
  if (Product) zip.Add(QStringLiteral("StencilSpecs.txt"), Codec1252::encode(Product->GetNVPs()));
  const QByteArray bytes = zip.Commit();
  if (!Stream.isOpen()) Stream.open(QIODevice::ReadWrite);
  // Clearing the buffer does not move the stream position, hence the seek before writing. The
  // second seek lets the caller read the package from its start.
  Stream.buffer().clear();
  Stream.seek(0);
  Stream.write(bytes);
  Stream.seek(0);
  result.Written = true;
  return result;
}

bool PrepareStencilForPublish(TQelBoard& Board, bool IsTop, bool BothSidesOnOne, int32_t FrameId) {
  TQelLayerItem* frame = StencilLayer(Board, StLayerFrame);
  if (!frame) return true;
  if (FrameId == 10646) {
    DeleteNamedFeatures(Board, QStringLiteral("DeleteOnPublish"), StLayerFrame);
    // Runs backwards so that a deletion does not shift the sets still to be visited.
    for (qsizetype s = frame->FSets.Count() - 1; s >= 0; --s)
      if (frame->FSets.GetItem(s)->FeatureCount() == 0) frame->FSets.Delete(s);
    RetagLayerShapes(frame);
  }
  // The package is cut from one flat drawing: a panel's boards are placed where its instances put
  // them. The frame is then the flat step's copy of it.
  if (auto* panel = dynamic_cast<TQelStepContainer*>(Board.Step());
      panel && panel->FEmbeddeds.Count() > 0 && panel->FInstances.Count() > 0) {
    Board.SetStep(panel->Flatten(false));
    // Looked up again because the old pointer belongs to the step that was just replaced.
    frame = StencilLayer(Board, StLayerFrame);
    if (!frame) return true;
  }
  RetagLayerShapes(StencilLayer(Board, StLayerPasteTop));
  RetagLayerShapes(StencilLayer(Board, StLayerPasteBottom));
  TQelLayerItem* top = StencilLayer(Board, StLayerPasteTop);
  TQelLayerItem* bottom = StencilLayer(Board, StLayerPasteBottom);
  // Must precede the text merge below, so that "TextBot" sets arriving from the bottom are already
  // in the target when it runs.
  if (BothSidesOnOne && bottom) {
    top = layerOrNew(Board, StLayerPasteTop);
    copyAllSets(*bottom, *top);
  }
  TQelLayerItem* target = IsTop ? layerOrNew(Board, StLayerPasteTop) : layerOrNew(Board, StLayerPasteBottom);
  for (qsizetype s = 0; s < frame->FSets.Count(); ++s)
    if (frame->FSets.GetItem(s)->FeatureCount() > 0) copySetNamed(*frame, s, *target, s == 0);

  TQelSetItem* textBottom = nullptr;
  // Searches from the end, so with several sets of this name the last one collects the texts. The
  // box spans the whole layer, so the side's text sets give up their features to it; on a joined
  // stencil both "TextTop" and "TextBot" do. The sets emptied this way are removed by the loop
  // after it.
  for (qsizetype s = target->FSets.Count() - 1; s >= 0 && !textBottom; --s)
    if (target->FSets.GetItem(s)->Name() == QLatin1String("TextBottom")) textBottom = target->FSets.GetItem(s);
  if (textBottom) {
    const TQelBox box = target->CalculateBoundingBox(true);
    for (qsizetype s = target->FSets.Count() - 1; s >= 0; --s) {
      TQelSetItem* set = target->FSets.GetItem(s);
      const QString& n = set->Name();
      const bool text = n == (IsTop ? QLatin1String("TextTop") : QLatin1String("TextBot")) ||
                        (BothSidesOnOne && n == QLatin1String("TextBot"));
      if (text && set != textBottom) set->MoveToSetBySelection(box, *textBottom, false);
    }
  }
  for (qsizetype s = target->FSets.Count() - 1; s >= 0; --s)
    if (target->FSets.GetItem(s)->FeatureCount() == 0) target->FSets.Delete(s);
  return true;
}

// Hands back the previous dialog so that a caller can reinstall it later.
StencilOwnerDialog setStencilOwnerDialog(StencilOwnerDialog Dialog) {
  StencilOwnerDialog old = std::move(ownerDialog());
  ownerDialog() = std::move(Dialog);
  return old;
}

bool SelectStencilProductOwner(QString& CompanyName,
                               int32_t& OwnerId,
                               const QString& ProductNumber,
                               const QString& ProductName,
                               const StencilUserRights& User) {
  CompanyName.clear();
  const int32_t answer = ownerDialog() ? ownerDialog()(ProductNumber, ProductName, CompanyName) : -1;
  // Zero, the user's own company, is accepted just for users without AllowOffice; an office user
  // has to pick a company. With UserBrvCoID 57, answer 0 sets OwnerId to 57. On refusal OwnerId
  // keeps its old value, whereas CompanyName has been cleared and may hold what the dialog wrote.
  const bool accepted = answer > 0 || (!User.AllowOffice && answer == 0);
  if (!accepted) return false;
  OwnerId = answer == 0 ? User.UserBrvCoID : answer;
  return true;
}
