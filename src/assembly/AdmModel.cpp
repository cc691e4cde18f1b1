/*
 * Keeps the state of an opened assembly: its board, which sides and sources were modified, and
 * which components still wait to be placed or aligned. The manager works on a board that it
 * reaches through Step, and shows it through a component list that RefreshComponents rebuilds.
 * Changes to the board have to go through BoardChanged, which drops the flattened panel copy that
 * SearchStep keeps. Free functions decide what may be saved and which files can be imported, and a
 * small server interface stands between this logic and the browser module.
 */
#include "assembly/AdmModel.h"

#include "assembly/CompList.h"
#include "backend/dmBrowserZIV.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "platform/Dataset.h"
#include "platform/SafeFileName.h"
#include "product/trnProduct.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QScopedValueRollback>

namespace adm {

// Turns share mode, order state and assembly status into what the page enables. The hint is filled
// only when saving is off.
ShareRules ComputeShareRules(int share, bool zivMode, bool activeOrder, bool isAssy, int32_t assyStatus) {
  ShareRules r;
  r.priceEnabled = share == 0 || zivMode;
  // Share 0 may save, shares 1 and 2 may not, and from 3 on it takes zivMode; an active order
  // forbids it in each case.
  r.saveEnabled = !((share != 0 && (!zivMode || share < 3)) || activeOrder);
  // The lock starts at status 30 and applies to assemblies only. It overrides the result above and
  // comes first in the choice of hint, before an active order and the share.
  const bool locked = isAssy && assyStatus > 29;
  if (locked) {
    r.saveEnabled = false;
    r.showOrderedWarning = true;
  }
  if (!r.saveEnabled) {
    if (locked)
      r.saveHint = QStringLiteral("This PCBA product is locked, and may not be modified.");
    else if (activeOrder)
      r.saveHint = QStringLiteral("This product may not be modified while in production.");
    else
      r.saveHint = QStringLiteral("This product may not be modified by you.");
    r.noSaveLabel = QStringLiteral("Warning: ") + r.saveHint;
  }
  return r;
}

// The last digit tells whether the product is shared, and 10 is added for a count of -2 or above
// 0. An own product gives 0 for a count of 0, 1 for -1 and 10 for -2 or 5; a foreign one with 5
// gives 11.
int ShareModeFromReorderCount(int32_t reorderCount, bool ownProduct) {
  // Another company's product reaches an office user without a share of ours: treat it as
  // shared for quotes, so nothing is saved over it by accident.
  int mode = ownProduct ? 0 : 1;
  if (reorderCount == -1) mode = 1;
  if (reorderCount == -2 || reorderCount > 0) mode += 10;
  return mode;
}

namespace {

// Passes the calls on to the browser module, so that the assembly code depends only on the
// AdmServer interface and can be given another server.
class BrowserServer final : public AdmServer {
public:
  explicit BrowserServer(TdmBrowserZIV& b) : fB(b) {}
  std::unique_ptr<QBuffer> GetProductFile(int32_t id) override { return fB.GetProductFile(id); }
  bool PostProductFile(int32_t id, QIODevice& s) override { return fB.PostProductFile(id, s); }
  int32_t UpdateProduct(const QString& nvps) override { return fB.UpdateProduct(nvps); }
  // A missing or empty result becomes empty text, which StoredProductRecord takes as no stored
  // record.
  QString GetProductNVPs(int32_t id) override {
    MemTable* specs = fB.GetProductSpecs(id);
    if (!specs || specs->IsEmpty()) return {};
    specs->First();
    return specs->FieldByName(QStringLiteral("nvps")).AsString();
  }
  std::unique_ptr<QBuffer> GetProductContent(int32_t id, const QString& name) override {
    return fB.GetProductContent(id, name);
  }
  QString GetProductFileList(int32_t id) override { return fB.GetProductFileList(id); }
  int32_t GetProductId(const QString& nr) override { return fB.GetProductId(nr); }
  int32_t GetProdReorderCount(int32_t id) override { return fB.GetProdReorderCount(id); }

private:
  TdmBrowserZIV& fB;  // the session's module, or a test's; outlives this object
};

}  // namespace

// Returns null if the product has no positive ID or nothing is stored for it, so the caller must
// be ready to go on with what it knows. Number and type from the stored text win; the known values
// only fill gaps.
std::unique_ptr<TtrnProduct> StoredProductRecord(AdmServer& server, const TtrnProduct& known) {
  if (known.ProdID() <= 0) return nullptr;
  const QString stored = server.GetProductNVPs(known.ProdID());
  if (stored.trimmed().isEmpty()) return nullptr;
  auto record = std::make_unique<TtrnProduct>(stored);
  // A specification stored before the server added its ID and number still is this product.
  record->SetProdID(known.ProdID());
  if (record->ProdNr().isEmpty()) record->SetProdNr(known.ProdNr());
  if (record->ProdTypeID() == 0) record->SetProdTypeID(known.ProdTypeID());
  return record;
}

std::unique_ptr<AdmServer> NewAdmServer(TdmBrowserZIV& browser) { return std::make_unique<BrowserServer>(browser); }
std::unique_ptr<AdmServer> NewSessionAdmServer() { return NewAdmServer(dmBrowserZIV()); }

// The kinds are those of SetSourceCopy; kinds other than 3 and 4 share the pick and place text.
QString ImportDescription(int kind) {
  if (kind == 3) return QStringLiteral("Bill of Materials data");
  if (kind == 4) return QStringLiteral("IPC-D-356 test point data");
  return QStringLiteral("Pick and Place data");
}

// The number in each pair is the line's position in the trimmed list, with skipped and blank lines
// counted. "a.gbr", "bom.csv", a blank line and "pnp.txt" give (1, bom.csv) and (3, pnp.txt).
std::vector<std::pair<int, QString>> ImportableProductFiles(const QString& fileList) {
  static const QStringList kEndings = {QStringLiteral(".gbr"), QStringLiteral(".gbi"), QStringLiteral(".pdf"),
                                       QStringLiteral(".odt"), QStringLiteral(".doc"), QStringLiteral(".docx"),
                                       QStringLiteral(".drr"), QStringLiteral(".extrpt")};
  static const QStringList kStarts = {QStringLiteral("boardspecs"), QStringLiteral("publishinfo"),
                                      QStringLiteral("fresedim"), QStringLiteral("messagetocam")};
  std::vector<std::pair<int, QString>> result;
  // The two-character line end stands first in the pattern; otherwise it would split twice and
  // shift the positions.
  const QStringList lines = fileList.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  for (int i = 0; i < lines.size(); ++i) {
    const QString& name = lines.at(i);
    if (name.isEmpty()) continue;
    bool skip = false;
    for (const QString& e : kEndings) skip = skip || name.endsWith(e, Qt::CaseInsensitive);
    for (const QString& s : kStarts) skip = skip || name.startsWith(s, Qt::CaseInsensitive);
    if (!skip) result.emplace_back(i, name);
  }
  return result;
}

AssemblyDataManager::AssemblyDataManager(CompList& list) : fList(list) {}
AssemblyDataManager::~AssemblyDataManager() = default;

// The board is only referred to, not owned, and may be null; Step then gives null as well. The
// current component is dropped because it belongs to the previous board.
void AssemblyDataManager::SetBoard(TQelBoard* board) {
  fBoard = board;
  fCurrComp = nullptr;
  fUnaligned.clear();  // an opened product's sides are as it was saved
  BoardChanged();
}

TQelStepItem* AssemblyDataManager::Step() const { return fBoard ? fBoard->Step() : nullptr; }

TQelLayerItem* AssemblyDataManager::Layer(int32_t id) const {
  TQelStepItem* step = Step();
  return step ? step->FLayers.GetFirstItemWithLayerID(id) : nullptr;
}

// A layer that the board lacks counts as hidden.
bool AssemblyDataManager::LayerShown(int32_t id) const {
  const TQelLayerItem* l = Layer(id);
  return l && l->FLayerID.Visible;
}

void AssemblyDataManager::SetLayerShown(int32_t id, bool shown) {
  if (TQelLayerItem* l = Layer(id)) l->FLayerID.SetVisible(shown);
}

// Returns the layer, made visible and added if it was missing; null comes back only when there is
// no step. The plain pointer is taken before the step becomes the owner.
TQelLayerItem* AssemblyDataManager::EnsureLayer(int32_t id) {
  if (TQelLayerItem* l = Layer(id)) return l;
  TQelStepItem* step = Step();
  if (!step) return nullptr;
  auto made = std::make_unique<TQelLayerItem>(id);
  made->FLayerID.SetVisible(true);
  TQelLayerItem* raw = made.get();
  step->AddLayerItem(std::move(made), QString());
  BoardChanged();
  return raw;
}

// Makes the components' side flag agree with the layer they lie in; features that are not
// components are skipped.
void AssemblyDataManager::SetBottomFlags(TQelLayerItem* layer) {
  if (!layer) return;
  const bool bottom = IsBottomCompLayer(layer->LayerID());
  for (qsizetype s = 0; s < layer->SetCount(); ++s) {
    const TQelListFeature& fs = layer->FSets.GetItem(s)->FFeatures;
    for (qsizetype i = 0; i < fs.Count(); ++i)
      if (auto* c = dynamic_cast<TQelFeComponent*>(fs.GetItem(i))) c->SetBot(bottom);
  }
}

void AssemblyDataManager::SetModified(int kind) {
  switch (kind) {
    case 0: FModTop = true; break;
    case 1: FModBot = true; break;
    case 2: FModRemark = true; break;
    case 3: FMod356 = true; break;
    default:
      // A negative kind is the reset: it clears the four flags and the source copies together. An
      // unknown positive kind sets no flag.
      if (kind < 0) {
        FModTop = FModBot = FModRemark = FMod356 = false;
        for (SourceCopy& s : fSources) s = SourceCopy();
      }
  }
  BoardChanged();
}

// Kinds 1 to 4 use slots 0 to 3. The former copy is dropped before the name is judged, so a
// refused name leaves the slot empty and returns false.
bool AssemblyDataManager::SetSourceCopy(int kind, const QString& fileName, const QByteArray& bytes) {
  if (kind < 1 || kind > 4) return false;
  // The member name comes from the user's file: only a plain base name may enter the archive.
  const QString name = SafeFileName(fileName);
  fSources[size_t(kind - 1)] = SourceCopy();
  if (name.isEmpty()) return false;
  fSources[size_t(kind - 1)] = SourceCopy{name, bytes};
  return true;
}

// Maps each component to its ID. The address alone would not do, as a new component may get the
// address of a deleted one.
AssemblyDataManager::ComponentIds AssemblyDataManager::Components() const {
  ComponentIds comps;
  const TQelStepItem* step = Step();
  for (qsizetype i = 0; step && i < step->FLayers.Count(); ++i) {
    const TQelLayerItem* lay = step->FLayers.GetItem(i);
    if (!IsCompLayer(lay->LayerID())) continue;
    for (qsizetype s = 0; s < lay->SetCount(); ++s) {
      const TQelListFeature& fs = lay->FSets.GetItem(s)->FFeatures;
      for (qsizetype f = 0; f < fs.Count(); ++f)
        if (const auto* c = dynamic_cast<const TQelFeComponent*>(fs.GetItem(f)))
          comps.insert(c, c->ID());
    }
  }
  return comps;
}

// Expects the result of Components from before the change. A component counts as unplaced if its
// address is new or now carries another ID.
void AssemblyDataManager::NoteUnplaced(const ComponentIds& before) {
  const ComponentIds now = Components();
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (before.value(it.key(), -1) != it.value()) fUnplaced.insert(it.key(), it.value());
}

// An entry whose ID no longer fits belongs to a component that is gone, and is ignored.
bool AssemblyDataManager::Unplaced(const TQelFeComponent* comp) const {
  const auto it = fUnplaced.constFind(comp);
  return comp && it != fUnplaced.cend() && it.value() == comp->ID();
}

QStringList AssemblyDataManager::UnplacedDesignators() const {
  QStringList des;
  if (fUnplaced.isEmpty()) return des;
  // Starts from the components now on the board, so entries of removed ones are not looked at
  // through their old pointers.
  const ComponentIds now = Components();
  for (auto it = now.cbegin(); it != now.cend(); ++it)
    if (Unplaced(it.key())) des << it.key()->Des();
  des.sort();
  return des;
}

// Notes the component layers of the imported sides as not yet aligned; extra bottom layers follow
// the bottom flag.
void AssemblyDataManager::PlacementsImported(bool top, bool bottom) {
  const TQelStepItem* step = Step();
  for (qsizetype i = 0; step && i < step->FLayers.Count(); ++i) {
    const int32_t id = step->FLayers.GetItem(i)->LayerID();
    if (IsCompLayer(id) && (IsBottomCompLayer(id) ? bottom : top)) fUnaligned.insert(id);
  }
}

// Rebuilds the list from the board and puts the focus back. The designator is copied as text
// beforehand, because the rows are replaced, and the row kind is kept so that the focus returns to
// a component or an instance as before.
void AssemblyDataManager::RefreshComponents() {
  const TQelFeComponent* focused = fList.FocusedComp();
  const QString des = focused ? focused->Des() : QString();
  const bool wasComponent = fList.FocusedIsComponent();
  // Set during the rebuild and put back on leaving, even by an exception, so that handlers can
  // tell a rebuild from a user's action.
  const QScopedValueRollback<bool> refreshing(fRefreshing, true);
  if (onPopulate) {
    onPopulate();
  } else {
    fList.Clear();
    if (TQelStepItem* step = Step()) fList.Populate(*step);
  }
  if (!des.isEmpty()) fList.Focus(des, wasComponent);
  if (onComponentsChanged) onComponentsChanged();
}

// A plain board is returned itself, a panel as a flattened copy owned by the manager. That pointer
// holds only until the next BoardChanged.
TQelStepItem* AssemblyDataManager::SearchStep() {
  TQelStepItem* step = Step();
  auto* panel = dynamic_cast<TQelStepContainer*>(step);
  if (!panel) return step;
  if (!fFlat) fFlat = panel->Flatten(false);
  // Showing or hiding layers does not change the board, so the copy is kept; its layers follow
  // the panel's visibility (the panel's own layer, else the first board that has the ID).
  for (qsizetype i = 0; i < fFlat->FLayers.Count(); ++i) {
    TQelLayerItem* flat = fFlat->FLayers.GetItem(i);
    const TQelLayerItem* src = panel->FLayers.GetFirstItemWithLayerID(flat->LayerID());
    for (qsizetype e = 0; !src && e < panel->FEmbeddeds.Count(); ++e)
      src = panel->FEmbeddeds.GetItem(e)->FLayers.GetFirstItemWithLayerID(flat->LayerID());
    if (src) flat->FLayerID.SetVisible(src->FLayerID.Visible);
  }
  return fFlat.get();
}

// Must run after changes to the board's content, or SearchStep would go on answering from an
// outdated copy.
void AssemblyDataManager::BoardChanged() { fFlat.reset(); }

void AssemblyDataManager::ResetPicks() {
  FAlignMode = 0;
  fHasFirstPick = false;
  fCurrComp = nullptr;
}

}  // namespace adm
