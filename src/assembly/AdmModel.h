#pragma once

// What the assembly data manager does to a board and its product without a window: the share
// rules, the modification flags and source copies, the save into the product's file archive, the
// board tools (picks, alignment, moves, outlines, key pins, new components), remarks, the
// test-point merge, the component list's commands, part links, the price request and the RFQ
// check. The window (TdlgADM) owns one, forwards its controls' events to it and shows the result;
// questions go through platform/Messages.h, so tests script them.

#include "geometry/QelBase.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CompList;
class QBuffer;
class QIODevice;
class TQelBoard;
class TQelFeComponent;
class TQelFeature;
class TQelLayerItem;
class TQelShape;
class TQelShFont;
class TQelStepItem;
class TdmBrowserZIV;
class TtrnProduct;

namespace adm {

// Layer IDs of the assembly data.
constexpr int32_t LayOutline = 256;
constexpr int32_t LayMaskTop = 768;
constexpr int32_t LayMaskBot = 1024;
constexpr int32_t LayCopperTop = 1280;
constexpr int32_t LayCopperBot = 1281;
constexpr int32_t LayRemark = 4096;
constexpr int32_t LayTestTop = 4168;
constexpr int32_t LayTestBot = 4169;
constexpr int32_t LayCompTop = 4240;
constexpr int32_t LayCompBot = 4241;
constexpr int32_t LayCompLast = 4301;

inline bool IsCompLayer(int32_t id) { return id >= LayCompTop && id <= LayCompLast; }
inline bool IsBottomCompLayer(int32_t id) { return id == LayCompBot || (id >= 4274 && id <= LayCompLast); }

// Tools by the Tag of their button.
enum Tool : int {
  toolNone = 0, toolAlign = 1, toolMove = 2, toolOutline = 3, toolKeyPin = 4, toolAdd = 5,
  toolFiducial = 6, toolRemarkAdd = 7, toolRemarkEdit = 8, toolRemarkDel = 9, toolAlignTP = 10,
};
// Pick kinds: what a pick found or must find.
enum PickKind : int { pkNone = 0, pkComponent = 1, pkCopper = 2, pkCompOrCopper = 3, pkTestPoint = 4, pkTestOrCopper = 5 };

// What the share scope, the rights and the product's state allow.
struct ShareRules {
  bool priceEnabled = false;
  bool saveEnabled = false;
  bool showOrderedWarning = false;  // the assembly has been ordered: tell the user once
  QString saveHint;                 // empty while Save may be used
  QString noSaveLabel;              // "Warning: " + the hint; empty: the label stays hidden
};
ShareRules ComputeShareRules(int share, bool zivMode, bool activeOrder, bool isAssy, int32_t assyStatus);
inline const QString kSaveHint = QStringLiteral("Save changes to product");
inline const QString kOrderedWarning = QStringLiteral("This PCBA product has been ordered, and may not be changed.");

// The share scope and active-order state of a product the window opens: the main window's rule
// (scope of the product's share with the user's company plus 10 for open orders) answered by the
// server's reorder count of the product (-1 the user may not modify it, -2 it may not be modified,
// above 0 it has orders).
int ShareModeFromReorderCount(int32_t reorderCount, bool ownProduct);

// The server calls the manager uses; the program answers them with the session's modules, tests
// with the local server or a failing stand-in.
class AdmServer {
public:
  virtual ~AdmServer() = default;
  virtual std::unique_ptr<QBuffer> GetProductFile(int32_t prodId) = 0;  // null without one
  virtual bool PostProductFile(int32_t prodId, QIODevice& stream) = 0;
  virtual int32_t UpdateProduct(const QString& nvps) = 0;
  // The product's specification as the server holds it (Name=Value lines); empty without one.
  virtual QString GetProductNVPs(int32_t prodId) = 0;
  virtual std::unique_ptr<QBuffer> GetProductContent(int32_t prodId, const QString& name) = 0;
  virtual QString GetProductFileList(int32_t prodId) = 0;
  virtual int32_t GetProductId(const QString& prodNr) = 0;
  virtual int32_t GetProdReorderCount(int32_t prodId) = 0;
};
// The product's whole record as the server holds it, for a product the caller knows by a record
// of a few keys only (the product browser's row: names and kind, no base product, no status);
// null when the server holds no specification for it.
std::unique_ptr<TtrnProduct> StoredProductRecord(AdmServer& server, const TtrnProduct& known);

// Answered by a browser module: the session's (dmBrowserZIV) or a test's.
std::unique_ptr<AdmServer> NewAdmServer(TdmBrowserZIV& browser);
std::unique_ptr<AdmServer> NewSessionAdmServer();

// A file imported from disk in this window, stored with the product on save.
struct SourceCopy {
  QString name;  // the member name; empty: no copy
  QByteArray bytes;
  bool Present() const { return !name.isEmpty(); }
};

// Import kinds: 1 PnP top or both sides, 2 PnP bottom, 3 BOM, 4 IPC-D-356.
QString ImportDescription(int kind);
// The product's stored files that may be offered for import of a kind, as (line index, name).
std::vector<std::pair<int, QString>> ImportableProductFiles(const QString& fileList);

// The popup menu's enabled items for the list's focus and selection.
struct PopupState {
  bool compEdit = false, octopart = false, highlight = false, mpn = false, expand = false;
  bool mount = false, cls = false, approve = false, approveBom = false, approvePlace = false;
  bool dnp = false, equiv = false, unEquiv = false, unAlt = false, layer = false, rot = false;
  bool delPins = false, delOut = false;
  bool bomApproved = false;    // the single focused component is BOM-approved: "Remove BOM approval"
  bool placeApproved = false;  // the single focused component is placement-approved
};
PopupState ComputePopupState(const CompList& list);

// Status commands of the popup menu.
enum class StatusCmd { Approve, ApproveBom, ApprovePlace, UnApprove, Dnp, UnDnp, PnP, UnPnP, Equiv, UnEquiv, UnAlt };

// Validation of a designator typed into the "Add component" dialog.
struct DesignatorCheck {
  bool ok = false;
  QString title, text;  // the message when not ok
  bool errorIcon = true;
  QString proposal;     // "Designator not unique": the text the input is replaced by
};

// One search hit as the linking rule sees it.
struct LinkCandidate {
  QString id, manufName, mpn, description;
};

class AssemblyDataManager {
public:
  explicit AssemblyDataManager(CompList& list);
  ~AssemblyDataManager();

  // The board being edited (the viewer's; not owned) and the product.
  void SetBoard(TQelBoard* board);
  TQelBoard* Board() const { return fBoard; }
  TQelStepItem* Step() const;
  void SetProd(TtrnProduct* prod) { FProd = prod; }
  TtrnProduct* Prod() const { return FProd; }
  CompList& List() const { return fList; }

  TQelLayerItem* Layer(int32_t id) const;
  bool LayerShown(int32_t id) const;  // present and visible
  void SetLayerShown(int32_t id, bool shown);
  TQelLayerItem* EnsureLayer(int32_t id);  // made visible and added to the step when missing
  static void SetBottomFlags(TQelLayerItem* layer);

  // Modification flags (kind 0 top, 1 bottom, 2 remarks, 3 test points; negative clears all and
  // drops the source copies).
  void SetModified(int kind);
  bool AnyModified() const { return FModTop || FModBot || FModRemark || FMod356; }
  void MarkSide(bool bottom) { SetModified(bottom ? 1 : 0); }
  bool FModTop = false, FModBot = false, FModRemark = false, FMod356 = false;
  bool fHasSaved = false;
  std::array<SourceCopy, 4> fSources;  // by import kind - 1
  // A file from disk becomes the source copy of its kind under a safe member name; false when
  // the name is refused.
  bool SetSourceCopy(int kind, const QString& fileName, const QByteArray& bytes);

  // Import kind 4: the test-point layers replaced by those of the file (both sides read from it);
  // a file from disk becomes the source copy N + ".ipc". True when a side had test points.
  bool ImportTestPoints(QIODevice& stream, const QString& fileName, bool fromDisk, QString& report);
  // Import kinds 1 to 3 took layers (made ones adopted) into the step: the flags and bottom marks.
  void AdoptComponentLayers(std::unique_ptr<TQelLayerItem> newTop, std::unique_ptr<TQelLayerItem> newBot);

  // Components the bill of materials names and the pick-and-place data do not: the BOM import
  // stands them left of the board, where no part goes. They are no placements until the user
  // moves one onto its pads; a save leaves them out of the stored layers. Known by pointer and
  // object ID together, as a freed component's address may be taken again.
  using ComponentIds = QHash<const TQelFeComponent*, int32_t>;
  ComponentIds Components() const;                // those of the component layers
  void NoteUnplaced(const ComponentIds& before);  // after a BOM import: the ones it made
  bool Unplaced(const TQelFeComponent* comp) const;
  QStringList UnplacedDesignators() const;
  // A placement import replaced a side's components: they are to be aligned again. (The sides a
  // product was opened with are its saved placements, which need no aligning.)
  void PlacementsImported(bool top, bool bottom);

  // The questions before a save (components without a mounting style, components without a
  // placement); false when the user declines.
  bool ConfirmSave() const;
  // The whole save; false (after telling the user) when the archive could not be stored. On
  // failure the flags and source copies stay, so nothing is lost.
  bool Save(AdmServer& server);
  // The archive work of a save; raises what the server calls raise, and returns false when the
  // server refused the archive.
  bool SaveToProduct(AdmServer& server);
  // A layer as a Gerber member; null when there is none (an empty component layer still gets a
  // zero-size flash so that it is written).
  std::unique_ptr<QBuffer> LayerGerberStream(int32_t id);
  QString MemberName(const QString& suffix) const;

  // Tools.
  static TQelBox PickBox(TQelPoint a, TQelPoint b);  // step points; at least 0.1 mm square
  TQelBox SnapSearch(const TQelBox& box, int& kind, bool& snap);
  TQelPoint SnapPoint(const TQelBox& box, int& kind);
  bool FirstPick(const TQelBox& box, int tool);  // true when something was picked
  bool SecondPick(const TQelBox& box, int tool);
  bool AlignLayers(TQelPoint p, int kind, int tool);
  bool MoveComponent(TQelPoint p, int kind);
  bool ApplyOutlineOrKeyPin(const TQelBox& box, bool footprint, int tool);
  TQelFeComponent* FindComponentAt(const TQelBox& box);
  // "Add component" / "Add fiducial": the target layer (0 when none is shown), the designators.
  int32_t AddTargetLayer() const;
  bool DesignatorTaken(const QString& des) const;
  QString ProposeDesignator(const QString& text, bool fiducial) const;
  QString NextFiducialDesignator() const;
  DesignatorCheck CheckDesignator(const QString& text) const;
  TQelFeComponent* AddComponentAt(TQelPoint p, bool fiducial, const QString& des, const TQelFeComponent* copyFrom);
  void ResetPicks();
  int FAlignMode = 0;
  bool fSnapRefused = false;  // the last SnapSearch refused the pick and told the user why
  TQelPoint FAlignPt;
  bool fHasFirstPick = false;
  TQelFeComponent* fCurrComp = nullptr;

  // Remarks.
  bool PlaceRemark(const TQelBox& box, const QString& text);
  // The text feature a box hits for editing; the message for the user when there is not exactly
  // one (empty when nothing at all was hit).
  TQelFeature* RemarkTextAt(const TQelBox& box, QString& message);
  bool SetRemarkText(TQelFeature* text, const QString& value);
  std::vector<TQelFeature*> RemarksAt(const TQelBox& box) const;
  int DeleteRemarks(const std::vector<TQelFeature*>& features);
  // The test-point merge of both sides; the number of pins added.
  int MergeTestPoints(const std::function<void(const QString&)>& status = {});
  static bool IsFirstPinName(const QString& s);

  // Component list commands.
  void ApplyStatus(StatusCmd cmd, bool value);
  void ApplyClass(int style);
  void Rotate(bool cw);
  QStringList SelectedDesignators() const;
  int DeleteSelectedComponents();
  int SwapSelectedLayers();
  int DeleteKeyPinsOrOutlines(bool pins, const std::vector<TQelFeComponent*>& comps);
  void ChangeMpn(const QString& mpn);
  void EditDone(int mode, bool ok, TQelFeComponent* edited);
  void ClearComponents();
  void ToggleAlerts();
  // Removes the instance from the layer that holds it; freed.
  bool RemoveComponent(TQelFeComponent* comp);

  // Part links, prices, RFQ.
  // The index into candidates to link (after asking the user among several), or -1.
  static int ChooseLink(const QString& mpn, const QString& manufName, int hits, const std::vector<LinkCandidate>& candidates);
  void ApplyLink(TQelFeComponent* inst, const QString& uid, const QString& manufName);
  QString PriceRequest(bool excludeDnp) const;
  QString RfqReadiness() const;

  // Hooks the window sets: the list is repopulated (default: the list itself), the component
  // list was refreshed, the board changed.
  std::function<void()> onPopulate;
  std::function<void()> onComponentsChanged;
  void RefreshComponents();
  // Whether the list is being rebuilt and its focus put back on the row it had.
  bool Refreshing() const { return fRefreshing; }
  // A panel step is searched flattened; the flat copy is kept until the board changes.
  TQelStepItem* SearchStep();
  void BoardChanged();

  TtrnProduct* FProd = nullptr;

private:
  bool fRefreshing = false;
  ComponentIds fUnplaced;
  QSet<int32_t> fUnaligned;  // component layers imported in this window and not aligned since
  TQelShape* remarkBrush(TQelLayerItem& lay);
  TQelShFont* remarkFont(TQelLayerItem& lay);
  void finishMerged(TQelFeComponent* comp, const TQelBox& pins);
  void forEachInstanceUnder(int row, const std::function<void(TQelFeComponent*)>& f) const;

  CompList& fList;
  TQelBoard* fBoard = nullptr;
  std::unique_ptr<TQelStepItem> fFlat;
};

}  // namespace adm
