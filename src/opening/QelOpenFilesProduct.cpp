// Product files, the cache of opened archives and the conversion of pick-and-place layers.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "opening/QelOpenFiles.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "platform/AppPaths.h"
#include "platform/Archive.h"
#include "platform/Codec1252.h"
#include "platform/NameValue.h"
#include "platform/SafeFileName.h"
#include "platform/ZipArchive.h"
#include "platform/ZipHelpers.h"
#include "platform/ZipSignature.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>

namespace {

QString gCacheName;  // see QelOpenCacheName

QStringList textLines(const QByteArray& ABytes) {
  return Codec1252::decode(ABytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// The first member of that name, letters compared without case; -1 when there is none.
int memberIndex(const Archive& AArchive, const QString& AName) {
  for (int i = 0; i < AArchive.Count(); ++i)
    if (AArchive.Members().at(i).name.compare(AName, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace

QString QelOpenCacheName() {
  return gCacheName;
}

void SetQelOpenCacheName(const QString& AName) {
  gCacheName = AName;
}

// Reads the board member out of the product archive, then either embeds its step in the shown
// panel or makes it the opener's board. The checks that refuse a file run before either happens.
// The board member is deleted from the stream last, so a refused product keeps it, and the other
// members stay.
void TQelOpenFile::OpenProductFile() {
  // A count other than 0 means an archive is already being opened, so a product file met inside
  // one is passed over.
  if (FZipFileCount != 0) return;
  if (FBoard->Step()) FBoard->Step()->SetLoadStageInfo(QStringLiteral("Qel"));
  RestoreZipSignature(*FStream);
  // A file marked as ours whose archive or board cannot be read is damaged or no product file at
  // all: the user is told what it should have been rather than what the reader tripped over. One
  // written by a newer version is sound, and its own message says what to do.
  const auto readOrRefuse = [this](const auto& read) {
    // Handlers are tried from the top, so the newer-version one must stay above the general one or
    // its message would be replaced.
    try {
      return read();
    } catch (const EQelNewerVersion&) {
      throw;
    } catch (const Exception&) {
      throw ENotSupportedException(NotValidText(FFileName));
    }
  };
  Archive archive = readOrRefuse(
      [this] { return Archive(FStream->data(), FFileName, CamArchiveLimits()); });
  FZipFileCount = archive.Count();

  if (panel()) {
    const int specs = memberIndex(archive, QStringLiteral("boardspecs.txt"));
    if (specs >= 0 &&
        NameValue::Value(textLines(readOrRefuse([&] { return archive.Read(specs); })),
                         QStringLiteral("ProductTypeID"))
                .trimmed() == QLatin1String("2"))
      throw EMppRestrictionViolation(
          QStringLiteral("A stencil product may not be added to a panel"));
  }
  const int boardIndex = memberIndex(archive, QString::fromLatin1(kProdFileBoard));
  if (boardIndex < 0) return;
  // The member's own spelling is kept, because the lookup ignores case and the deletion at the end
  // is given a name, not an index.
  const QString boardMember = archive.Members().at(boardIndex).name;
  // A board without a step raises inside the lambda, so it ends in the same refusal as an
  // unreadable one and step below is not null.
  std::unique_ptr<TQelBoard> read = readOrRefuse([&] {
    QBuffer boardStream;
    boardStream.setData(archive.Read(boardIndex));
    boardStream.open(QIODevice::ReadOnly);
    std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(boardStream);
    if (!board->Step())
      throw EQelParserException(QStringLiteral("The product file holds a board without a step"));
    return board;
  });
  TQelStepItem* step = read->Step();

  // CacheProduct gives this name to a board it lifted out of a panel. Such a board gets a route
  // layer of width 0 and is not named from the publishing info, even when its step has no name.
  if (read->Name() == QLatin1String("CachedWhilePanelized")) {
    step->AddRouteLayer(step->FLayers.GetFirstItemWithLayerID(260), QString(), 0, false, QString(),
                        false);
  } else if (step->Name().isEmpty()) {
    const int info = memberIndex(archive, QString::fromLatin1(kProdFilePublishInfo));
    if (info >= 0) step->SetName(PublishInfoName(Codec1252::decode(archive.Read(info))));
  }
  // Only a single board joins the shown panel. A product that is itself a panel replaces the shown
  // board, as does whatever is read when no panel is shown.
  if (!dynamic_cast<TQelStepContainer*>(step) && panel()) {
    step->AddRouteLayer(step->FLayers.GetFirstItemWithLayerID(260), QString(), PanelRouteWidth(),
                        true, FBVText, !FBVText.isEmpty());
    addToPanel(read->SetStep(nullptr));
  } else {
    FBoard = std::move(read);
    ConvertPnPLayers(*FBoard);
    FBoard->CalculateBoundingBox(true);
  }
  ZipDeleteFiles({boardMember}, *FStream);
}

// Builds "name=timestamp". The lines "Publishing info for A1" and "Publish timestamp: T" give
// "A1=T"; without the second line the result is "A1". The timestamp is looked for from the name's
// line onwards, so a text without a name line runs to its end and gives an empty result.
QString TQelOpenFile::PublishInfoName(const QString& AText) {
  const QStringList lines = AText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  // Boards, panels and fixtures are published with "Publishing info for ", pallets with
  // "Publish info for ": stored products carry both.
  static const QRegularExpression infoFor(QStringLiteral("^(publish|publishing) info for "),
                                          QRegularExpression::CaseInsensitiveOption);
  const QString stamp = QStringLiteral("Publish timestamp: ");
  QString result;
  qsizetype i = 0;
  QRegularExpressionMatch found;
  while (i < lines.size() && !(found = infoFor.match(lines.at(i))).hasMatch()) ++i;
  // found still holds the match that ended the loop, so exactly the prefix present is cut: 20
  // characters for "Publishing info for ", 17 for "Publish info for ".
  if (i < lines.size()) result = lines.at(i).mid(found.capturedLength());
  while (i < lines.size() && !lines.at(i).startsWith(stamp, Qt::CaseInsensitive)) ++i;
  if (i < lines.size()) result += QLatin1Char('=') + lines.at(i).mid(stamp.size());
  return result;
}

// Writes the board to a new archive, adds the members of the caller's archive that the rules below
// let through, and stores the marked result. KeepGerber has no say once the paste rule applies.
void TQelOpenFile::CacheProduct(bool KeepGerber) {
  // The cache name comes from whoever sets it: only a plain name in our own temporary folder is
  // written, and a name with nothing usable in it caches nothing.
  const QString fileName = SafeFileName(QelOpenCacheName());
  if (fileName.isEmpty()) return;
  if (FBoard->Step()) FBoard->Step()->SetLoadStage(LSCaching);

  // A panel caches only the board just read, under a name that tells the reader so.
  TQelStepContainer* p = panel();
  std::unique_ptr<TQelBoard> temporary;
  TQelBoard* board = FBoard.get();
  if (p && !p->FEmbeddeds.IsEmpty()) {
    temporary = std::make_unique<TQelBoard>(false);
    temporary->SetName(QStringLiteral("CachedWhilePanelized"));
    temporary->SetStep(extractLastEmbedded(*p));
    board = temporary.get();
  }
  // Declared after temporary, so it runs while that board still exists, also when writing raises;
  // without it the panel would lose the step it lent out.
  const auto giveBack = qScopeGuard([&] {
    if (!temporary) return;
    std::unique_ptr<TQelStepItem> step = temporary->SetStep(nullptr);
    step->SetParent(p);
    p->FEmbeddeds.Add(std::move(step));
  });

  const std::unique_ptr<QBuffer> product = WriteToZipArchive(*board, csCache, {}, {}, {}, {});
  QByteArray bytes = product->data();
  RestoreZipSignature(bytes);
  ZipArchive cache(bytes, ZipArchive::Mode::ReadWrite);
  if (!FCallerStream->data().isEmpty()) {
    const ZipArchive source(FCallerStream->data());
    const QStringList names = source.Names();
    const auto endsWith = [](const QString& name, const char* end) {
      return name.endsWith(QLatin1String(end), Qt::CaseInsensitive);
    };
    // The paste rule needs both fpPaste and at least one paste member; an archive without one
    // falls back to the KeepGerber rule.
    bool pasteOnly = false;
    if (FPreserve == fpPaste)
      for (const QString& name : names)
        pasteOnly = pasteOnly || endsWith(name, "-pt.gbr") || endsWith(name, "-pb.gbr");
    for (int i = 0; i < source.Count(); ++i) {
      const QString& name = names.at(i);
      if (cache.IndexOf(name) >= 0) continue;  // the board just written stays
      // Only the part from the last dot counts for the KeepGerber rule: "a.gbr.txt" has ".txt" and
      // stays, while "a.gbr2" is treated as Gerber. A name without a dot stays too.
      const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
      const QString ext = dot >= 0 ? name.mid(dot) : QString();
      if (pasteOnly) {
        // Of the .gbr members, "x-pt.gbr", "x-pb.gbr" and "x---.gbr" stay and "x-l1.gbr" is left
        // out; members of other kinds stay.
        if (endsWith(name, ".gbr") && !endsWith(name, "---.gbr") && !endsWith(name, "-pt.gbr") &&
            !endsWith(name, "-pb.gbr"))
          continue;
      } else if (!KeepGerber && ext.contains(QLatin1String("GBR"), Qt::CaseInsensitive)) {
        continue;
      }
      cache.Add(name, source.Read(i));
    }
  }
  QBuffer marked;
  marked.setData(cache.Commit());
  marked.open(QIODevice::ReadWrite);
  MarkQelSignature(marked);  // a product file leaves the program marked

  const QString path = GetAppTempFolder() + QLatin1Char('~') + fileName + QStringLiteral(".tmp");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(marked.data()) != marked.size())
    throw EFileError(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") +
                     file.errorString());
}

void TQelOpenFile::ConvertPnPLayers(TQelBoard& ABoard) {
  TQelStepItem* step = ABoard.Step();
  if (!step) return;
  PnPToComponents(*step);
  if (auto* p = dynamic_cast<TQelStepContainer*>(step))
    for (qsizetype i = 0; i < p->FEmbeddeds.Count(); ++i)
      PnPToComponents(*p->FEmbeddeds.GetItem(i));
}

// Older boards kept placements as pads of a pick-and-place aperture named "designator::value".
void TQelOpenFile::PnPToComponents(TQelStepItem& AStep) {
  for (qsizetype l = AStep.FLayers.Count() - 1; l >= 0; --l) {
    const TQelLayerItem& layer = *AStep.FLayers.GetItem(l);
    if (layer.LayerID() != 4160 && layer.LayerID() != 4161) continue;
    // Made at the first matching pad, so a layer without one is left as it is. A layer with one is
    // replaced by a layer that holds the components alone.
    std::unique_ptr<TQelLayerItem> components;
    for (qsizetype s = 0; s < layer.FSets.Count(); ++s) {
      const TQelListFeature& features = layer.FSets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < features.Count(); ++f) {
        const auto* pad = dynamic_cast<const TQelFePadItem*>(features.GetItem(f));
        const auto* shape = pad ? dynamic_cast<const TQelShBasic*>(pad->Shape()) : nullptr;
        // The first "::" divides the name: "R1::10k" gives designator "R1" and value "10k". A
        // feature that is no pad gets -1 and is skipped.
        const qsizetype sep = pad ? pad->Name().indexOf(QLatin1String("::")) : -1;
        if (!shape || shape->Style() != ShPnp || sep < 0) continue;
        if (!components) {
          // Layer 4160 becomes 4240 and 4161 becomes 4241, so a second run does not pick up a
          // converted layer.
          components = std::make_unique<TQelLayerItem>(layer.LayerID() + 80);
          components->SetName(layer.Name());
        }
        auto component = std::make_unique<TQelFeComponent>(pad->Location());
        component->SetDes(pad->Name().left(sep));
        component->SetOriginal(pad->Name().mid(sep + 2));
        component->SetRot(shape->Rotation());
        component->SetPnP(true);
        components->AddFeature(std::move(component));
      }
    }
    if (!components) continue;
    components->CalculateBoundingBox(true);
    // The new layer takes the index of the old one. layer refers to the item replaced here and
    // must not be used afterwards.
    AStep.FLayers.Replace(std::move(components), l);
  }
}
