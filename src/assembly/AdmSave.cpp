// The save of the assembly data into the product's file archive.
#include "assembly/AdmModel.h"

#include "assembly/CompList.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelShapes.h"
#include "board/QelStream.h"
#include "cadreaders/Qel356Parser.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NameValue.h"
#include "platform/TextLines.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"
#include "platform/ZipSignature.h"
#include "product/trnProduct.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopeGuard>

#include <functional>

namespace adm {

QString AssemblyDataManager::MemberName(const QString& suffix) const {
  return (FProd ? FProd->ProdNr() : QString()) + suffix;
}

std::unique_ptr<QBuffer> AssemblyDataManager::LayerGerberStream(int32_t id) {
  TQelLayerItem* lay = Layer(id);
  if (!lay) return nullptr;
  TQelFeature* dot = nullptr;
  if (lay->HasNoFeatures()) {
    if (!IsCompLayer(id)) return nullptr;
    // An emptied component layer must still replace the stored one: a zero-size flash at the
    // origin gives the writer something to write. The layer itself stays as the user left it.
    TQelShape* shape = lay->FShapes.GetOrAddShape(std::make_unique<TQelShBasic>(0, ShRound, 0.0f));
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(0, 0), shape);
    dot = pad.get();
    lay->AddFeature(std::move(pad));
  }
  const auto removeDot = qScopeGuard([&] {
    if (TQelSetItem* set = dot ? lay->FSets.GetSetByFeature(dot) : nullptr)
      set->FFeatures.Remove(dot);
  });
  const TQelStepItem* step = Step();
  std::unique_ptr<QBuffer> stream = lay->ExportToGerberStream(
      CopperLayers{step ? step->GetCopperLayerCount() : 0}, 1, false, false, false, false);
  if (stream) stream->seek(0);
  return stream;
}

bool AssemblyDataManager::ConfirmSave() const {
  QStringList unmounted;
  for (int i = 0; i < fList.Count(); ++i)
    if (fList.IsInstance(i) && fList.Row(i).comp && fList.Row(i).comp->Mnt().isEmpty())
      unmounted.append(fList.Row(i).comp->Des());
  if (!unmounted.isEmpty() &&
      !AskYesNo(
          QStringLiteral(
              "The mounting style has not been specified for the following components. Are you "
              "sure you want to save the product?\r\n") +
          unmounted.join(QStringLiteral(", "))))
    return false;
  const QStringList unplaced = UnplacedDesignators();
  if (!unplaced.isEmpty() &&
      !AskYesNo(
          QStringLiteral(
              "The following components of the bill of materials have no placement yet; they "
              "stand left of the board:\r\n") +
          unplaced.join(QStringLiteral(", ")) +
          QStringLiteral(
              "\r\nThey are not saved until they are placed on their pads with the Move tool.\r\n"
              "Do you wish to save the other changes now?")))
    return false;
  return true;
}

namespace {

// Takes the components without a placement out of their sets while the layers are written, and
// puts them back where they were.
class UnplacedAside {
public:
  UnplacedAside(TQelStepItem* step, const std::function<bool(const TQelFeComponent*)>& unplaced) {
    for (qsizetype i = 0; step && i < step->FLayers.Count(); ++i) {
      TQelLayerItem* lay = step->FLayers.GetItem(i);
      if (!IsCompLayer(lay->LayerID())) continue;
      for (qsizetype s = 0; s < lay->SetCount(); ++s) {
        TQelListFeature& fs = lay->FSets.GetItem(s)->FFeatures;
        for (qsizetype f = 0; f < fs.Count();) {
          if (unplaced(dynamic_cast<const TQelFeComponent*>(fs.GetItem(f))))
            fTaken.push_back({&fs, f, fs.ExtractAt(f)});
          else
            ++f;
        }
      }
    }
  }
  ~UnplacedAside() {
    for (auto it = fTaken.rbegin(); it != fTaken.rend(); ++it)
      it->list->Insert(it->index, std::move(it->item));
  }
  UnplacedAside(const UnplacedAside&) = delete;
  UnplacedAside& operator=(const UnplacedAside&) = delete;

private:
  struct Taken {
    TQelListFeature* list;
    qsizetype index;
    std::unique_ptr<TQelObject> item;
  };
  std::vector<Taken> fTaken;
};

// The first free "name.v<n>" of an archive, n from 0.
QString versionName(const ZipArchive& zip, const QString& name) {
  for (int n = 0;; ++n) {
    const QString candidate = name + QStringLiteral(".v") + QString::number(n);
    if (zip.IndexOf(candidate, Qt::CaseInsensitive) < 0) return candidate;
  }
}

void versionExisting(ZipArchive& zip, const QString& name) {
  const int index = zip.IndexOf(name, Qt::CaseInsensitive);
  if (index >= 0) zip.Rename(index, versionName(zip, zip.Name(index)));
}

void deleteAll(ZipArchive& zip, const QString& name) {
  for (int index = zip.IndexOf(name, Qt::CaseInsensitive); index >= 0; index = zip.IndexOf(name, Qt::CaseInsensitive))
    zip.Delete(index);
}

// The product's board document with the given layers of Board in place of its own (a layer Board
// lacks, or an emptied one, is removed). Every module opens a product by this document, not by its
// Gerber members: layers saved only as members would be gone at the next opening.
QByteArray boardWithLayers(const QByteArray& stored,
                           const TQelStepItem& from,
                           const std::vector<int32_t>& ids) {
  QBuffer in;
  in.setData(stored);
  in.open(QIODevice::ReadOnly);
  const std::unique_ptr<TQelBoard> board = TQelParser::ParseQel(in);
  TQelStepItem* step = board->Step();
  if (!step) return stored;
  for (const int32_t id : ids) {
    step->FLayers.DeleteByLayerID(id);
    const TQelLayerItem* layer = from.FLayers.GetFirstItemWithLayerID(id);
    if (!layer || layer->HasNoFeatures()) continue;
    std::unique_ptr<TQelLayerItem> copy = layer->Clone(0, 0, 0.0f, false);
    copy->SetName(layer->Name());
    step->AddLayerItem(std::move(copy), QString());
  }
  QByteArray bytes;
  QBuffer out(&bytes);
  out.open(QIODevice::WriteOnly);
  board->WriteToStream(out);
  return bytes;
}

// The keys of a specification that the assembly data decide.
constexpr const char* kAssemblyCountKeys[] = {"CmpPTH", "CmpSMB", "CmpSMT",
                                              "CmpVar", "HasBOM", "HasPNP"};

// The stored specification with the assembly counts of `counted` (a key absent there, a zero
// count or a flag that is off, is taken out); every other line stays as it was stored.
QString withAssemblyCounts(const QString& stored, const QString& counted) {
  QStringList lines = textLines(stored);
  const QStringList source = textLines(counted);
  for (const char* key : kAssemblyCountKeys) {
    const QString name = QString::fromLatin1(key);
    NameValue::SetValue(lines, name, NameValue::Value(source, name));
  }
  return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QString messageWithRemarkNote(const QString& old, const QString& rmName) {
  QString text = old;
  text += QStringLiteral("\r\n\r\nGraphic remarks updated ");
  text += DateTimeToStr(currentDateTime(), userFormat());
  text += QStringLiteral("\r\nSee ") + rmName;
  return text.trimmed();
}

}  // namespace

bool AssemblyDataManager::SaveToProduct(AdmServer& server) {
  if (!FProd) return false;
  const int32_t prodId = FProd->ProdID();
  const QString N = FProd->ProdNr();
  // The window's product record may know only some of the product's keys (the product browser's
  // row knows its names and kind), and the server replaces the whole specification with what it
  // is sent: the stored specification goes back with only the counts of the assembly data
  // changed.
  bool specChanged = fList.UpdateProd(*FProd);
  QString nvps = specChanged ? FProd->GetNVPs() : QString();
  if (const QString stored = server.GetProductNVPs(prodId); !stored.trimmed().isEmpty()) {
    TtrnProduct record(stored);
    specChanged = fList.UpdateProd(record);
    nvps = specChanged ? withAssemblyCounts(stored, record.GetNVPs()) : QString();
  }

  // A component the BOM import stood beside the board has no place on it yet: it is not written
  // as a placement.
  const UnplacedAside aside(Step(), [this](const TQelFeComponent* c) { return Unplaced(c); });
  std::unique_ptr<QBuffer> fetched = server.GetProductFile(prodId);
  QByteArray archive = fetched ? fetched->data() : QByteArray();
  fetched.reset();
  // Product files travel with "QEL" over the zip signature; the archive goes back marked the same.
  const bool marked = archive.startsWith("QEL");
  RestoreZipSignature(archive);

  struct Member {
    QString name;
    QByteArray bytes;
  };
  std::vector<Member> members;
  const auto layerMember = [&](bool flag, int32_t id, const QString& suffix) {
    if (!flag) return;
    if (std::unique_ptr<QBuffer> s = LayerGerberStream(id)) members.push_back({N + suffix, s->data()});
  };
  layerMember(FModTop, LayCompTop, QStringLiteral("-cmt.gbr"));
  layerMember(FModBot, LayCompBot, QStringLiteral("-cmb.gbr"));
  layerMember(FModRemark, LayRemark, QStringLiteral("-rm.gbr"));
  layerMember(FMod356, LayTestTop, QStringLiteral("-tpt.gbr"));
  layerMember(FMod356, LayTestBot, QStringLiteral("-tpb.gbr"));

  // Without an archive (a product that never had files) a new one is started, so the assembly
  // data still reach the server.
  QByteArray upload;
  {
    // The old archive lives only in this block: once the new one is written it goes, so the
    // upload never holds both besides its own copy.
    ZipArchive zip(archive, ZipArchive::Mode::ReadWrite);
    archive.clear();  // the archive object holds the bytes now; no second copy
    if (FModRemark) {
      QString old;
      const int index = zip.IndexOf(QStringLiteral("MessageToCAM.txt"), Qt::CaseInsensitive);
      if (index >= 0) old = QString::fromLatin1(zip.Read(index));
      members.push_back({QStringLiteral("MessageToCAM.txt"), messageWithRemarkNote(old, N + QStringLiteral("-rm.gbr")).toLatin1()});
    }
    std::vector<int32_t> savedLayers;
    for (const auto& [flag, id] : {std::pair{FModTop, LayCompTop}, std::pair{FModBot, LayCompBot},
                                   std::pair{FModRemark, LayRemark}, std::pair{FMod356, LayTestTop},
                                   std::pair{FMod356, LayTestBot}})
      if (flag) savedLayers.push_back(id);
    const int boardIndex = zip.IndexOf(QStringLiteral("board.qel"), Qt::CaseInsensitive);
    if (boardIndex >= 0 && !savedLayers.empty() && Step())
      members.push_back(
          {zip.Name(boardIndex), boardWithLayers(zip.Read(boardIndex), *Step(), savedLayers)});
    if (specChanged) {
      QString text = nvps;
      text.replace(QRegularExpression(QStringLiteral("\r\n|\n|\r")), QStringLiteral("\r\n"));
      if (!text.endsWith(QStringLiteral("\r\n"))) text += QStringLiteral("\r\n");
      members.push_back({QStringLiteral("BoardSpecs.txt"), text.toLatin1()});
    }

    // Older copies of the layers and of the specification are kept under ".v<n>".
    const std::pair<bool, QString> versioned[] = {
        {FModTop, N + QStringLiteral("-cmt.gbr")},    {FModBot, N + QStringLiteral("-cmb.gbr")},
        {FModRemark, N + QStringLiteral("-rm.gbr")},  {FMod356, N + QStringLiteral("-tpt.gbr")},
        {FMod356, N + QStringLiteral("-tpb.gbr")},    {specChanged, QStringLiteral("BoardSpecs.txt")}};
    for (const auto& [flag, name] : versioned)
      if (flag) versionExisting(zip, name);
    for (const SourceCopy& s : fSources)
      if (s.Present()) deleteAll(zip, s.name);

    bool anything = !members.empty();
    for (const SourceCopy& s : fSources) anything = anything || s.Present();
    if (anything) {
      for (const Member& m : members) {
        deleteAll(zip, m.name);  // MessageToCAM.txt takes the place of the old one
        zip.Add(m.name, m.bytes);
      }
      for (const SourceCopy& s : fSources)
        if (s.Present()) {
          deleteAll(zip, s.name);
          zip.Add(s.name, s.bytes);
        }
      members.clear();
      upload = zip.Commit();
    }
  }
  if (!upload.isEmpty()) {
    QBuffer stream(&upload);
    stream.open(QIODevice::ReadWrite);
    if (marked) MarkQelSignature(stream);
    stream.seek(0);
    if (!server.PostProductFile(prodId, stream)) return false;
  }
  if (specChanged && server.UpdateProduct(nvps) <= 0) return false;
  return true;
}

bool AssemblyDataManager::ImportTestPoints(QIODevice& stream, const QString& fileName, bool fromDisk, QString& report) {
  TQelStepItem* step = Step();
  if (!step) return false;
  const QByteArray bytes = stream.readAll();
  std::unique_ptr<TQelLayerItem> sides[2];
  for (int side = 0; side < 2; ++side) {
    QBuffer copy;
    copy.setData(bytes);
    copy.open(QIODevice::ReadOnly);
    sides[side] = T356Parser::Parse(copy, fileName, side == 1, report);
  }
  step->FLayers.DeleteByLayerID(LayTestTop);
  step->FLayers.DeleteByLayerID(LayTestBot);
  BoardChanged();
  bool any = false;
  for (auto& lay : sides)
    if (lay) {
      lay->FLayerID.SetVisible(true);
      step->AddLayerItem(std::move(lay), QString());
      any = true;
    }
  if (any && fromDisk) fSources[3] = SourceCopy{MemberName(QStringLiteral(".ipc")), bytes};
  if (any) SetModified(3);
  return any;
}

void AssemblyDataManager::AdoptComponentLayers(std::unique_ptr<TQelLayerItem> newTop, std::unique_ptr<TQelLayerItem> newBot) {
  TQelStepItem* step = Step();
  if (!step) return;
  for (auto* made : {&newTop, &newBot})
    if (*made) {
      (*made)->FLayerID.SetVisible(true);
      step->AddLayerItem(std::move(*made), QString());
    }
  SetBottomFlags(Layer(LayCompTop));
  SetBottomFlags(Layer(LayCompBot));
  if (Layer(LayCompTop)) SetModified(0);
  if (Layer(LayCompBot)) SetModified(1);
  BoardChanged();
  step->CalculateBoundingBox(true);
}

bool AssemblyDataManager::Save(AdmServer& server) {
  if (!AnyModified()) return false;
  bool ok = false;
  QString reason;
  try {
    ok = SaveToProduct(server);
    if (!ok) reason = QStringLiteral("The server did not accept the product data.");
  } catch (const Exception& e) {
    reason = e.Message();
  }
  if (!ok) {
    // The flags and source copies stay: the user can save again once the cause is gone.
    ShowMsg(QStringLiteral("The changes could not be saved to the product.\r\n") + reason, MsgKind::Error);
    return false;
  }
  fHasSaved = true;
  SetModified(-1);
  // Components still without a placement were not saved: their side keeps unsaved changes.
  const ComponentIds comps = Components();
  for (auto it = comps.cbegin(); it != comps.cend(); ++it)
    if (Unplaced(it.key())) MarkSide(it.key()->Bot());
  return true;
}

}  // namespace adm
