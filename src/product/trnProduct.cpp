/*
 * Keeps one product record, fills it from a name-value text, a query row or JSON, and writes it
 * back as JSON or to the server. The constructors that take a source reset the record first and
 * then lay the source over it, so whatever the source leaves out keeps its reset value. The stored
 * type id is only a starting point: the type tests ask ProdTypeID(), which works out board types
 * anew from the build-up, flex layers and panel counts, so their answers can change while a row is
 * still being read. Only the parsed type of the build-up text is cached. Both JSON directions walk
 * one table of member pointers, which keeps their names and value types in step.
 */
#include "product/trnProduct.h"

#include "platform/Checked.h"
#include "platform/Dataset.h"
#include "platform/NumberFormat.h"
#include "product/ProductBackend.h"
#include "product/trnStdBuildups.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <optional>
#include <variant>

namespace {

Q_LOGGING_CATEGORY(lcProduct, "qel.units.product")

const QString kCRLF = QStringLiteral("\r\n");

// The ids have gaps (10, 17, 19, 20 and 27 to 29), so the table is searched by id and cannot be
// indexed with it.
struct TypeName {
  int32_t id;
  const char* longName;
  const char* shortName;
};

// clang-format off
constexpr TypeName kTypeNames[] = {
    {1, "Printed Circuit Board", "Board"},
    {2, "Solder paste stencil", "Stencil"},
    {3, "Panelized board", "Panel"},
    {4, "Multi-product panel", "Minimix"},
    {5, "Flexible PCB", "Flex PCB"},
    {6, "Stencil with licensed frame", "Stencil licensed"},
    {7, "Panelized flex PCB", "Flex panel"},
    {8, "Multi-product panel of flex PCBs", "Flex minimix"},
    {9, "Rigid-flex PCB", "Rigid-flex"},
    {11, "Panelized rigid-flex PCB", "Rigid-flex panel"},
    {12, "Multi-product panel of rigid-flex PCBs", "Rigid-flex minimix"},
    {13, "Metal Base Board", "MBB"},
    {14, "Mix", "Mix"},
    {15, "Panelized Metal Base Board", "MBB panel"},
    {16, "Multi-product panel of Metal Base Boards", "MBB minimix"},
    {18, "Assembly (PCBA)", "Assembly"},
    {21, "Film", "Film"},
    {22, "Touch panel", "Touch panel"},
    {23, "PCB pallet", "Pallet"},
    {24, "Test fixture", "Fixture"},
    {25, "Mechanical part", "Mech part"},
    {26, "Depanelization fixture", "Depanel fixture"},
    {30, "Off-the-shelf product", "OTS product"},
    {31, "Software", "Software"},
    {32, "Stencil frame", "Stencil frame"},
    {33, "ESD accessory", "ESD acc"},
    {34, "Test accessory", "Test acc"},
    {35, "Connector", "Connector"},
    {36, "Machine", "Machine"},
};
// clang-format on

const TypeName* findType(int32_t id) {
  for (const TypeName& t : kTypeNames)
    if (t.id == id) return &t;
  // An id without an entry gives null, which both description functions turn into an empty string.
  return nullptr;
}

bool oneOf(int32_t v, std::initializer_list<int32_t> values) {
  for (int32_t x : values)
    if (v == x) return true;
  return false;
}

using FieldRef = std::variant<int32_t TtrnProduct::*, float TtrnProduct::*, bool TtrnProduct::*,
                              QString TtrnProduct::*>;
// The alternative held by the variant tells ToJSON and FromJSON how to convert the value, so a new
// field of one of the four types needs only a table row. The name is the key in stored JSON:
// renaming it makes FromJSON skip the value in files written earlier. fNVPs and
// fBasedOnPublisherID have no row, so a JSON load leaves them as they were.
struct JsonField {
  const char16_t* name;
  FieldRef field;
};

// The field properties the JSON form carries, one name per stored field.
// clang-format off
const JsonField kJsonFields[] = {
    {u"ProdID", &TtrnProduct::fProdID},
    {u"ProdNr", &TtrnProduct::fProdNr},
    {u"ProdTypeID", &TtrnProduct::fProdTypeID},
    {u"Name", &TtrnProduct::fName},
    {u"Article", &TtrnProduct::fArticle},
    {u"Description", &TtrnProduct::fDescription},
    {u"BasedOn", &TtrnProduct::fBasedOn},
    {u"PublisherID", &TtrnProduct::fPublisherID},
    {u"PublisherName", &TtrnProduct::fPublisherName},
    {u"OwnerID", &TtrnProduct::fOwnerID},
    {u"OwnerName", &TtrnProduct::fOwnerName},
    {u"CamUserID", &TtrnProduct::fCamUserID},
    {u"CamUserName", &TtrnProduct::fCamUserName},
    {u"Location", &TtrnProduct::fLocation},
    {u"ImportSrc", &TtrnProduct::fImportSrc},
    {u"ProdPrice", &TtrnProduct::fProdPrice},
    {u"ProhibitPrice", &TtrnProduct::fProhibitPrice},
    {u"RFQ", &TtrnProduct::fRFQ},
    {u"AllowOrder", &TtrnProduct::fAllowOrder},
    {u"OnHold", &TtrnProduct::fOnHold},
    {u"PanelState", &TtrnProduct::fPanelState},
    {u"CmtHist", &TtrnProduct::fCmtHist},
    {u"CmtPopup", &TtrnProduct::fCmtPopup},
    {u"CmtStatus", &TtrnProduct::fCmtStatus},
    {u"PrevOrders", &TtrnProduct::fPrevOrders},
    {u"AssyStatus", &TtrnProduct::fAssyStatus},
    {u"AssyPanel", &TtrnProduct::fAssyPanel},
    {u"AssyStencil", &TtrnProduct::fAssyStencil},
    {u"AssyFixture", &TtrnProduct::fAssyFixture},
    {u"AssyDePnl", &TtrnProduct::fAssyDePnl},
    {u"AssyPallet", &TtrnProduct::fAssyPallet},
    {u"SizeX", &TtrnProduct::fSizeX},
    {u"SizeY", &TtrnProduct::fSizeY},
    {u"SizeTolM", &TtrnProduct::fSizeTolM},
    {u"SizeTolP", &TtrnProduct::fSizeTolP},
    {u"StyleID", &TtrnProduct::fStyleID},
    {u"StyleName", &TtrnProduct::fStyleName},
    {u"BrdsOnPanel", &TtrnProduct::fBrdsOnPanel},
    {u"ProdsOnPanel", &TtrnProduct::fProdsOnPanel},
    {u"BoardArea", &TtrnProduct::fBoardArea},
    {u"Layers", &TtrnProduct::fLayers},
    {u"Buildup", &TtrnProduct::fBuildup},
    {u"Buildup1", &TtrnProduct::fBuildup1},
    {u"Buildup2", &TtrnProduct::fBuildup2},
    {u"Buildup3", &TtrnProduct::fBuildup3},
    {u"Buildup4", &TtrnProduct::fBuildup4},
    {u"FlexLayers", &TtrnProduct::fFlexLayers},
    {u"MinTCond", &TtrnProduct::fMinTCond},
    {u"MatlCmt", &TtrnProduct::fMatlCmt},
    {u"DesRules", &TtrnProduct::fDesRules},
    {u"DrillDepths", &TtrnProduct::fDrillDepths},
    {u"LegendTopID", &TtrnProduct::fLegendTopID},
    {u"LegendBotID", &TtrnProduct::fLegendBotID},
    {u"LegendTopName", &TtrnProduct::fLegendTopName},
    {u"LegendBotName", &TtrnProduct::fLegendBotName},
    {u"SolderTopID", &TtrnProduct::fSolderTopID},
    {u"SolderBotID", &TtrnProduct::fSolderBotID},
    {u"SolderTopName", &TtrnProduct::fSolderTopName},
    {u"SolderBotName", &TtrnProduct::fSolderBotName},
    {u"FinishID", &TtrnProduct::fFinishID},
    {u"FinishName", &TtrnProduct::fFinishName},
    {u"CoverLayerTop", &TtrnProduct::fCoverLayerTop},
    {u"CoverLayerBot", &TtrnProduct::fCoverLayerBot},
    {u"CoverLayerTopName", &TtrnProduct::fCoverTopName},
    {u"CoverLayerBotName", &TtrnProduct::fCoverBotName},
    {u"PeelOffTop", &TtrnProduct::fPeelOffTop},
    {u"PeelOffBot", &TtrnProduct::fPeelOffBot},
    {u"GoldAreaTop", &TtrnProduct::fGoldAreaTop},
    {u"GoldAreaBot", &TtrnProduct::fGoldAreaBot},
    {u"Carbon", &TtrnProduct::fCarbon},
    {u"Kapton", &TtrnProduct::fKapton},
    {u"StiffenerTop", &TtrnProduct::fStiffenerTop},
    {u"StiffenerBot", &TtrnProduct::fStiffenerBot},
    {u"HolesPT", &TtrnProduct::fHolesPT},
    {u"HolesNP", &TtrnProduct::fHolesNP},
    {u"HolesBT", &TtrnProduct::fHolesBT},
    {u"HolesBB", &TtrnProduct::fHolesBB},
    {u"ToolsPT", &TtrnProduct::fToolsPT},
    {u"ToolsNP", &TtrnProduct::fToolsNP},
    {u"ToolsBT", &TtrnProduct::fToolsBT},
    {u"ToolsBB", &TtrnProduct::fToolsBB},
    {u"BuriedDepths", &TtrnProduct::fBuriedDepths},
    {u"TrackO", &TtrnProduct::fTrackO},
    {u"TrackI", &TtrnProduct::fTrackI},
    {u"ClearO", &TtrnProduct::fClearO},
    {u"ClearI", &TtrnProduct::fClearI},
    {u"RingO", &TtrnProduct::fRingO},
    {u"RingI", &TtrnProduct::fRingI},
    {u"MinThru", &TtrnProduct::fMinThru},
    {u"MinBlind", &TtrnProduct::fMinBlind},
    {u"MinBuried", &TtrnProduct::fMinBuried},
    {u"MinRout", &TtrnProduct::fMinRout},
    {u"MinHoleClear", &TtrnProduct::fMinHoleClear},
    {u"HolePlating", &TtrnProduct::fHolePlating},
    {u"RoutLength", &TtrnProduct::fRoutLength},
    {u"RoutQty", &TtrnProduct::fRoutQty},
    {u"TestPtTop", &TtrnProduct::fTestPtTop},
    {u"TestPtBot", &TtrnProduct::fTestPtBot},
    {u"ViaFilling", &TtrnProduct::fViaFilling},
    {u"Weight", &TtrnProduct::fWeight},
    {u"IPCClass", &TtrnProduct::fIPCClass},
    {u"ImpCtl", &TtrnProduct::fImpCtl},
    {u"Eltest", &TtrnProduct::fEltest},
    {u"Microvias", &TtrnProduct::fMicrovias},
    {u"PlatedSlots", &TtrnProduct::fPlatedSlots},
    {u"PressFit", &TtrnProduct::fPressFit},
    {u"EdgeConn", &TtrnProduct::fEdgeConn},
    {u"Bevel", &TtrnProduct::fBevel},
    {u"Countersink", &TtrnProduct::fCountersink},
    {u"HalfMoon", &TtrnProduct::fHalfMoon},
    {u"DepthRoutT", &TtrnProduct::fDepthRoutT},
    {u"DepthRoutB", &TtrnProduct::fDepthRoutB},
    {u"ProhibitMark", &TtrnProduct::fProhibitMark},
    {u"NoShave", &TtrnProduct::fNoShave},
    {u"Scoring", &TtrnProduct::fScoring},
    {u"BevelAngle", &TtrnProduct::fBevelAngle},
    {u"BevelBackoff", &TtrnProduct::fBevelBackoff},
    {u"CmpPTH", &TtrnProduct::fCmpPTH},
    {u"CmpSMB", &TtrnProduct::fCmpSMB},
    {u"CmpSMT", &TtrnProduct::fCmpSMT},
    {u"CmpVar", &TtrnProduct::fCmpVar},
    {u"HasBOM", &TtrnProduct::fHasBOM},
    {u"HasPNP", &TtrnProduct::fHasPNP},
    {u"Holes", &TtrnProduct::fHoles},
    {u"Steps", &TtrnProduct::fSteps},
    {u"Reduction", &TtrnProduct::fReduction},
    {u"Layer", &TtrnProduct::fLayer},
    {u"Fiducials", &TtrnProduct::fFiducials},
    {u"FidSide", &TtrnProduct::fFidSide},
    {u"Coated", &TtrnProduct::fCoated},
    {u"Polish", &TtrnProduct::fPolish},
    {u"ProtectFrame", &TtrnProduct::fProtectFrame},
    {u"MeasureHoleCu", &TtrnProduct::fMeasureHoleCu},
    {u"MeasureSolder", &TtrnProduct::fMeasureSolder},
    {u"NoCustoms", &TtrnProduct::fNoCustoms},
    {u"NoMasks", &TtrnProduct::fNoMasks},
    {u"NoShipCost", &TtrnProduct::fNoShipCost},
    {u"NoXOut", &TtrnProduct::fNoXOut},
    {u"ULCert", &TtrnProduct::fULCert},
    {u"Pkg1601", &TtrnProduct::fPkg1601},
    {u"PkgQty", &TtrnProduct::fPkgQty},
};
// clang-format on

}  // namespace

TtrnProduct::TtrnProduct() = default;

// Loads a product by its server ID. When the backend returns no row the record stays cleared with
// fProdID 0, which is how a caller can tell that nothing was found.
TtrnProduct::TtrnProduct(int32_t id) {
  Clear();
  ProductBackend& backend = requireProductBackend();
  MemTable specs = backend.GetProductSpecs(id);
  if (specs.IsEmpty()) return;
  specs.First();
  // Only the exact text "True" puts the product on hold; another spelling or an empty field counts
  // as not on hold. ReadRow uses the same test.
  fOnHold = specs.FieldByName(QStringLiteral("onhold")).AsString() == u"True";
  fPanelState = specs.FieldByName(QStringLiteral("panelstate")).AsInteger();
  fOwnerID = specs.FieldByName(QStringLiteral("ownerid")).AsInteger();
  fOwnerName = specs.FieldByName(QStringLiteral("ownername")).AsString();
  SetNVPs(specs.FieldByName(QStringLiteral("nvps")).AsString());
  // The record read by its ID is that product, also where a specification stored without its
  // ID (published before the server added it) names none.
  if (fProdID <= 0) fProdID = id;
  fCmtPopup = specs.FieldByName(QStringLiteral("ProdCmt")).AsString();
  fPrevOrders = backend.GetPreviousSites(id);
}

// Reads the row the cursor stands on. The cursor is not moved here, so the caller has to position
// ds first.
TtrnProduct::TtrnProduct(MemTable& ds) {
  Clear();
  ReadRow(ds);
}

TtrnProduct::TtrnProduct(const QString& s) {
  Clear();
  SetNVPs(s);
}

// The unnamed bool is never read; it only gives this overload a signature of its own beside the
// one that takes name-value text. Here the string is the number of a mix, and text that is not a
// number is looked up as 0. Without a matching row the record stays cleared.
TtrnProduct::TtrnProduct(const QString& s, bool /*Marker*/) {
  Clear();
  MemTable mix = GetMixData(StrToIntDef(s, 0));
  if (mix.IsEmpty()) return;
  mix.First();
  SetNVPs(mix.FieldByName(QStringLiteral("NVPs")).AsString());
}

TtrnProduct::~TtrnProduct() = default;

void TtrnProduct::Clear() {
  clearFields();
  SetCmtHist(QString());
  SetCmtPopup(QString());
}

// Every field to its default except the region build-ups, drill depths, material comment and
// assembly status, which a cleared record keeps.
void TtrnProduct::clearFields() {
  fProdID = 0;
  fProdNr.clear();
  fProdTypeID = 0;
  fName.clear();
  fArticle.clear();
  fDescription.clear();
  fBasedOn.clear();
  // The reset value is the largest int32_t, not 0 as for the other ids, so a test for 0 does not
  // tell that this one is unset.
  fBasedOnPublisherID = 2147483647;
  fPublisherID = 0;
  fPublisherName.clear();
  fOwnerID = 0;
  fOwnerName.clear();
  fCamUserID = 0;
  fCamUserName.clear();
  fLocation.clear();
  fImportSrc.clear();
  fNVPs.clear();
  fProdPrice.clear();
  fProhibitPrice = false;
  fRFQ.clear();
  fAllowOrder = false;
  fOnHold = false;
  fPanelState = 0;
  fCmtHist.clear();
  fCmtPopup.clear();
  fCmtStatus = 0;
  fPrevOrders.clear();
  fAssyPanel.clear();
  fAssyStencil.clear();
  fAssyFixture.clear();
  fAssyDePnl.clear();
  fAssyPallet.clear();
  fSizeX = 0;
  fSizeY = 0;
  fSizeTolM = 0;
  fSizeTolP = 0;
  fStyleID = 0;
  fStyleName.clear();
  fBrdsOnPanel = 0;
  fProdsOnPanel = 0;
  fBoardArea = 0;
  fLayers = 0;
  fBuildup.clear();
  fFlexLayers = 0;
  fMinTCond = 0;
  fDesRules.clear();
  fLegendTopID = 0;
  fLegendBotID = 0;
  fLegendTopName.clear();
  fLegendBotName.clear();
  fSolderTopID = 0;
  fSolderBotID = 0;
  fSolderTopName.clear();
  fSolderBotName.clear();
  fFinishID = 0;
  fFinishName.clear();
  fCoverLayerTop = 2;
  fCoverLayerBot = 2;
  fCoverTopName.clear();
  fCoverBotName.clear();
  fPeelOffTop = false;
  fPeelOffBot = false;
  fGoldAreaTop = 0;
  fGoldAreaBot = 0;
  fCarbon = false;
  fKapton = false;
  fStiffenerTop = false;
  fStiffenerBot = false;
  fHolesPT = 0;
  fHolesNP = 0;
  fHolesBT = 0;
  fHolesBB = 0;
  fToolsPT = 0;
  fToolsNP = 0;
  fToolsBT = 0;
  fToolsBB = 0;
  fBuriedDepths = 0;
  fTrackO = 0;
  fTrackI = 0;
  fClearO = 0;
  fClearI = 0;
  fRingO = 0;
  fRingI = 0;
  fMinThru = 0;
  fMinBlind = 0;
  fMinBuried = 0;
  fMinRout = 0;
  fMinHoleClear = 0;
  fHolePlating = 20;
  fRoutLength = 0;
  fRoutQty = 0;
  fTestPtTop = 0;
  fTestPtBot = 0;
  fViaFilling = 0;
  fWeight = 0;
  // The resets that are not zero or empty matter to readers as well: IPC class 2, electrical test
  // on and UL certificate on are repeated in ReadBoardRow as the values for absent columns. A
  // change to one of them belongs in both places.
  fIPCClass = 2;
  fImpCtl = false;
  fEltest = true;
  fMicrovias = false;
  fPlatedSlots = false;
  fPressFit = false;
  fEdgeConn = false;
  fBevel = false;
  fCountersink = false;
  fHalfMoon = false;
  fDepthRoutT = false;
  fDepthRoutB = false;
  fProhibitMark = false;
  fNoShave = false;
  fScoring = false;
  fBevelAngle = 45;
  fBevelBackoff = 700;
  fCmpPTH = 0;
  fCmpSMB = 0;
  fCmpSMT = 0;
  fCmpVar = 0;
  fHasBOM = false;
  fHasPNP = false;
  fHoles = 0;
  fSteps = 0;
  fReduction = 0;
  fLayer = QStringLiteral("Top");
  fFiducials.clear();
  fFidSide = false;
  fCoated = false;
  fPolish = false;
  fProtectFrame = false;
  fMeasureHoleCu = false;
  fMeasureSolder = false;
  fNoCustoms = false;
  fNoMasks = false;
  fNoShipCost = false;
  fNoXOut = false;
  fULCert = true;
  fPkg1601 = false;
  fPkgQty = 0;
}

// Copies by way of the name-value text and then sets further fields one by one. A new field that
// GetNVPs does not write has to be added to this list, or clones come back with its reset value.
std::unique_ptr<TtrnProduct> TtrnProduct::Clone() const {
  auto p = std::make_unique<TtrnProduct>(GetNVPs());
  p->fAllowOrder = fAllowOrder;
  p->fCamUserID = fCamUserID;
  p->fCamUserName = fCamUserName;
  p->SetCmtHist(fCmtHist);
  p->SetCmtPopup(fCmtPopup);
  p->fCmtStatus = fCmtStatus;
  p->fLocation = fLocation;
  p->fMeasureHoleCu = fMeasureHoleCu;
  p->fMeasureSolder = fMeasureSolder;
  p->fNoCustoms = fNoCustoms;
  p->fNoMasks = fNoMasks;
  p->fNoShipCost = fNoShipCost;
  p->fNoXOut = fNoXOut;
  p->fOnHold = fOnHold;
  p->fOwnerID = fOwnerID;
  p->fOwnerName = GetOwnerName();  // a browser row's override names the partner
  p->fPanelState = fPanelState;
  p->fPkg1601 = fPkg1601;
  p->fPkgQty = fPkgQty;
  p->fPolish = fPolish;
  p->fPrevOrders = fPrevOrders;
  p->fULCert = fULCert;
  return p;
}

// Sends the same name-value text that Clone uses, so only what GetNVPs writes reaches the server.
// The record itself is not changed, whether the call succeeds or throws; the message names the
// product number, or the ID when the number is empty.
void TtrnProduct::UpdateToDb() const {
  // The server answers the ID of the product it updated; anything else means the update was
  // refused, and reporting success then would lose the user's changes silently.
  const int32_t answer = requireProductBackend().UpdateProduct(GetNVPs());
  if (answer <= 0)
    throw Exception(QStringLiteral("The server did not accept the changes to product %1.")
                        .arg(fProdNr.isEmpty() ? IntToStr(fProdID) : fProdNr));
}

// ---------------------------------------------------------------------------------------------

int32_t TtrnProduct::ProdTypeID() const {
  const int32_t stored = fProdTypeID;
  // Only plain, flex, rigid-flex and metal base boards and their panels are worked out again.
  // Other ids, among them 0, the stencils and 14 for a mix, are returned as stored.
  if (!oneOf(stored, {1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16})) return stored;
  int32_t base = 1;
  // A stored rigid-flex id or a flex layer count settles the base type without looking at the
  // build-up text, which saves the parse.
  if (oneOf(stored, {9, 11, 12}) || fFlexLayers > 0) {
    base = 9;
  } else {
    const QString text = Buildups(0);
    const int32_t buildType = BuildProdType(text);
    // The order of these tests sets the priority. A build-up parsed as rigid-flex overrides the
    // stored id, flex comes next, and metal base counts only when neither applies: stored 13 with
    // a build-up parsed as 5 gives 5, while stored 5 with one parsed as 13 stays 5. The text
    // search for ALU ignores case, and the excluded word contains those three letters itself, so
    // without the exclusion such a build-up would be taken for metal base.
    if (buildType == 9)
      base = 9;
    else if (oneOf(stored, {5, 7, 8}))
      base = 5;
    else if (buildType == 5)
      base = 5;
    else if (oneOf(stored, {13, 15, 16}))
      base = 13;
    else if (text.contains(u"ALU", Qt::CaseInsensitive) &&
             !text.contains(u"Pyralux", Qt::CaseInsensitive))
      base = 13;
    else if (buildType == 13)
      base = 13;
  }
  // The base ids 1, 5, 9 and 13 are spaced so that adding 2 gives the panel and adding 3 the
  // multi-product panel of the same kind. Base 5 with 6 boards and 2 products on the panel gives
  // 8; with 1 product it gives 7. The counts decide, not the stored id: a stored 3 with no boards
  // on the panel is reported as 1.
  if (fBrdsOnPanel <= 0) return base;
  return fProdsOnPanel >= 2 ? base + 3 : base + 2;
}

int32_t TtrnProduct::BuildProdType(const QString& text) const {
  // Filters and merges ask a product's kind many times; the build text is parsed once per text.
  if (fBuildTypeOf == kBuildTypeUnknown || fBuildTypeText != text) {
    // The cache is keyed by the text itself, so a changed build-up needs no explicit reset, and
    // text and type have to be replaced together. The unknown marker covers the first call, before
    // anything has been parsed. Although the method is const it writes these members, so calls on
    // one object from several threads need a lock.
    fBuildTypeText = text;
    fBuildTypeOf = TCompactBuild(text).fProdType;
  }
  return fBuildTypeOf;
}

namespace {
// Includes 14, the mix, which ProdTypeID() passes through without working out a base type or panel
// offset for it.
bool boardType(int32_t id) { return oneOf(id, {1, 3, 4, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16}); }
// Each id here is also a board type, so code that tells panels from boards has to test for a panel
// first, as QtyText does.
bool panelType(int32_t id) { return oneOf(id, {3, 4, 7, 8, 11, 12, 15, 16}); }
bool stencilType(int32_t id) { return oneOf(id, {2, 6}); }
}  // namespace

bool TtrnProduct::IsAssy() const { return ProdTypeID() == 18; }
bool TtrnProduct::IsBoard() const { return boardType(ProdTypeID()); }
bool TtrnProduct::IsConnector() const { return ProdTypeID() == 35; }
bool TtrnProduct::IsDepanel() const { return ProdTypeID() == 26; }
bool TtrnProduct::IsFilm() const { return ProdTypeID() == 21; }
// Rigid-flex ids count as flex too; a caller that wants pure flex boards must also rule out
// IsRigidFlex().
bool TtrnProduct::IsFlex() const { return oneOf(ProdTypeID(), {5, 7, 8, 9, 11, 12}); }
bool TtrnProduct::IsFrame() const { return ProdTypeID() == 32; }
// Each test in the chain asks ProdTypeID() again. The cached build-up type keeps this cheap, since
// the text is not parsed anew for each one.
bool TtrnProduct::IsGraphic() const {
  return IsBoard() || IsStencil() || IsTestFixture() || IsDepanel() || IsPallet() || IsAssy() ||
         IsFilm();
}
bool TtrnProduct::IsMBB() const { return oneOf(ProdTypeID(), {13, 15, 16}); }
bool TtrnProduct::IsMechPart() const { return ProdTypeID() == 25; }
// A range and not a list: frames, connectors, machines and whatever id above 29 is added later all
// count here, so IsFrame() and IsConnector() products are OTS products as well.
bool TtrnProduct::IsOTS() const { return ProdTypeID() > 29; }
bool TtrnProduct::IsPallet() const { return ProdTypeID() == 23; }
bool TtrnProduct::IsPanel() const { return panelType(ProdTypeID()); }
bool TtrnProduct::IsRigidFlex() const { return oneOf(ProdTypeID(), {9, 11, 12}); }
bool TtrnProduct::IsStencil() const { return stencilType(ProdTypeID()); }
bool TtrnProduct::IsTestFixture() const { return ProdTypeID() == 24; }

QString TtrnProduct::ProdTypeDescrLong(int32_t AProdTypeId,
                                       int32_t ABoardsPerPanel,
                                       int32_t AProdsPerPanel) {
  const TypeName* type = findType(AProdTypeId);
  if (!type) return {};
  QString s = QString::fromUtf8(type->longName);
  // Counts are added only for panel ids and only when the board count is positive. Type 4 with 6
  // boards and 2 products gives "Multi-product panel", then "6 boards per panel" and "2 different
  // boards in panel", each on a line of its own. Type 3 leaves out the last line.
  if (ABoardsPerPanel > 0) {
    if (oneOf(AProdTypeId, {3, 7, 11, 15})) {
      s += kCRLF + IntToStr(ABoardsPerPanel) + QStringLiteral(" boards per panel");
    } else if (oneOf(AProdTypeId, {4, 8, 12, 16})) {
      s += kCRLF + IntToStr(ABoardsPerPanel) + QStringLiteral(" boards per panel") + kCRLF +
           IntToStr(AProdsPerPanel) + QStringLiteral(" different boards in panel");
    }
  }
  return s;
}

QString TtrnProduct::ProdTypeDescrShort(int32_t id) {
  const TypeName* type = findType(id);
  return type ? QString::fromUtf8(type->shortName) : QString();
}

QString TtrnProduct::QtyText(int32_t prodTypeId, int32_t qty) {
  const bool one = qty == 1;
  // The panel test has to come first because panel ids are board ids too; the other way round,
  // three panels would read "3 boards". Quantity 0 takes the plural, and types outside the three
  // groups read "pcs" even for 1.
  const QString unit = panelType(prodTypeId)     ? (one ? QStringLiteral("panel") : QStringLiteral("panels"))
                       : boardType(prodTypeId)   ? (one ? QStringLiteral("board") : QStringLiteral("boards"))
                       : stencilType(prodTypeId) ? (one ? QStringLiteral("stencil") : QStringLiteral("stencils"))
                                                 : QStringLiteral("pcs");
  return QString::number(qty) + u' ' + unit;
}

// Passes the type that was worked out, not the stored one, so the wording agrees with the counts
// it is shown with.
QString TtrnProduct::ProdTypeDescr() const {
  return ProdTypeDescrLong(ProdTypeID(), fBrdsOnPanel, fProdsOnPanel);
}

QString TtrnProduct::FloatStr(int32_t Decimals, float Value) {
  QString pattern = QStringLiteral("0");
  // The first decimal is mandatory and the rest are optional: Decimals 3 gives the pattern
  // "0.0##", which shows one to three decimals as the value needs. Zero or a negative count leaves
  // "0" and rounds to a whole number.
  if (Decimals >= 1) pattern = QStringLiteral("0.0") + QString(Decimals - 1, u'#');
  return FormatFloat(pattern, Value);
}

// Text that is not a number becomes 0 and raises no error, so a caller cannot tell bad input from
// a real zero.
float TtrnProduct::StrToSingle(const QString& s) {
  return static_cast<float>(StrToFloatDef(s, 0));
}

// ---------------------------------------------------------------------------------------------

void TtrnProduct::ReadRow(MemTable& ds) {
  const auto text = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name)).AsString(); };
  const auto integer = [&ds](const char* name) {
    return ds.FieldByName(QString::fromLatin1(name)).AsInteger();
  };
  const auto has = [&ds](const char* name) { return ds.HasField(QString::fromLatin1(name)); };

  fProdNr = text("ProductNumber");
  fProdID = integer("ProductID");
  fName = text("CustomerProductName");
  fArticle = text("Article");
  fDescription = text("Description");
  fBasedOn = text("SubNumber");
  fProdTypeID = integer("ProductTypeID");
  // A row without a type counts as a mix when both its number and its name begin with M. This has
  // to be settled before the IsBoard() test below, because 14 is a board type and sends the row
  // through ReadBoardRow, while 0 would skip it.
  if (ProdTypeID() == 0 && fProdNr.startsWith(u'M') && fName.startsWith(u'M')) fProdTypeID = 14;
  // The build-up and panel counts of this row are not read yet, but that does not affect the
  // branch: whatever ProdTypeID() works out for a stored board id is again a board id, and the
  // stencil ids pass through unchanged.
  if (IsBoard())
    ReadBoardRow(ds);
  else if (IsStencil())
    ReadStencilRow(ds);

  // The columns from here on are optional. An absent one leaves its field as it was, so values
  // from an earlier fill survive unless the record was cleared before.
  if (has("license")) {
    fPublisherID = integer("license");
    // The name is built as id, user and company, such as "7: user, company". With id 0 or one of
    // the two columns absent, the earlier name stays.
    if (fPublisherID != 0 && has("username") && has("pubco"))
      fPublisherName = text("license") + QStringLiteral(": ") + text("username") +
                       QStringLiteral(", ") + text("pubco");
  }
  if (has("ownerid")) fOwnerID = integer("ownerid");
  if (has("owner")) fOwnerName = text("owner");
  if (has("camid")) fCamUserID = integer("camid");
  if (has("camname")) fCamUserName = text("camname");
  if (has("path")) fLocation = text("path");
  if (has("commentstatus")) fCmtStatus = integer("commentstatus");
  if (has("panelstate")) fPanelState = integer("panelstate");
  if (has("onhold")) fOnHold = text("onhold") == u"True";
  if (has("prohibitprice")) fProhibitPrice = text("prohibitprice") == u"True";
}

void TtrnProduct::ReadBoardRow(MemTable& ds) {
  const auto field = [&ds](const char* name) { return ds.FieldByName(QString::fromLatin1(name)); };
  const auto has = [&ds](const char* name) { return ds.HasField(QString::fromLatin1(name)); };
  // Turns millimetres into whole micrometres, 0.15 into 150. Rounding instead of truncating keeps
  // a value whose binary form lies just under a whole micrometre from losing one.
  const auto micrometres = [&field](const char* name) {
    return checkedNarrow<int32_t>(Round(field(name).AsFloat() * 1000));
  };

  fSizeX = static_cast<float>(field("SizeX").AsFloat());
  fSizeY = static_cast<float>(field("SizeY").AsFloat());

  // The stack-up comes in one of three shapes, tried in this order: a number with a separate name,
  // an id with a name, or a single text that holds both. Whichever matches first sets fStyleID,
  // which the layer count below may depend on.
  if (has("StackupNo")) {
    fStyleID = field("StackupNo").AsInteger();
    fStyleName = field(has("Stackup") ? "Stackup" : "name").AsString();
  } else if (has("stackupid")) {
    fStyleID = field("stackupid").AsInteger();
    fStyleName = field("stackup").AsString();
  } else if (has("stackup")) {
    const QString s = field("stackup").AsString();
    int32_t id = 0;
    // The id is the leading number of the text, and five digits are tried before four. "12001: X"
    // gives 12001 at once; for "4001: X" the first five characters include the colon and fail, and
    // the first four give 4001. Trying four first would cut 12001 to 1200. Otherwise the part
    // before the colon is used, and if that is no number either, 2001.
    if (TryStrToInt(s.left(5), id) || TryStrToInt(s.left(4), id))
      fStyleID = id;
    else
      fStyleID = StrToIntDef(s.section(u':', 0, 0), 2001);
    fStyleName = s;
  }

  // Without a layer column the thousands of the style id serve as the layer count: 4001 gives 4
  // and 12001 gives 12. This relies on fStyleID having been set above.
  if (has("Layers"))
    fLayers = field("Layers").AsInteger();
  else if (has("layercount"))
    fLayers = field("layercount").AsInteger();
  else
    fLayers = fStyleID / 1000;

  const int32_t n = field("BoardsOnPanel").AsInteger();
  // One number can hold both counts, with the products in the ten-thousands: 30012 means 12 boards
  // of 3 different products. Below 10000 it is the board count alone and the product count is 1. A
  // separate prodsonpanel column, if present, overrides the product count.
  if (n < 10000) {
    fBrdsOnPanel = n;
    fProdsOnPanel = 1;
  } else {
    fBrdsOnPanel = n % 10000;
    fProdsOnPanel = n / 10000;
  }
  if (has("prodsonpanel")) fProdsOnPanel = field("prodsonpanel").AsInteger();
  fPanelState = field("PanelState").AsInteger();

  // Only ids above 1 are taken over; 0 or 1 leaves the id the record already had.
  if (has("SurfaceFinishID") && field("SurfaceFinishID").AsInteger() > 1)
    fFinishID = field("SurfaceFinishID").AsInteger();
  // Without a name column the old name is dropped, since it need not match the id just read. Id 6
  // is the exception and keeps the name already in the record.
  if (has("surface"))
    fFinishName = field("surface").AsString();
  else if (fFinishID != 6)
    fFinishName.clear();

  const auto flag = [&field](const char* name) {
    // The same flag can arrive as an integer or as text. Integers count when positive, while text
    // counts only as "true" in whichever case, so the text "1" is false.
    const MemField f = field(name);
    if (f.DataType() == FieldType::Integer) return f.AsInteger() > 0;
    return f.AsString().toUpper() == u"TRUE";
  };
  fPeelOffTop = flag("PeelOffTop");
  fPeelOffBot = flag("PeelOffBottom");
  fScoring = flag("Scoring");

  const auto colour = [&](const char* idField, const char* nameField, int32_t& id, QString& name,
                          int32_t defaultId) {
    // Follows the rules of the finish above for each legend and mask: ids of 0 or 1 do not replace
    // the present one, and without a name column the name survives only if the id equals the
    // default passed in, 5 for legends and 6 for masks.
    if (has(idField) && field(idField).AsInteger() > 1) id = field(idField).AsInteger();
    if (has(nameField))
      name = field(nameField).AsString();
    else if (id != defaultId)
      name.clear();
  };
  colour("NotationTopColor", "legendtop", fLegendTopID, fLegendTopName, 5);
  colour("NotationBottomColor", "legendbot", fLegendBotID, fLegendBotName, 5);
  colour("SolderMaskTopColor", "soldertop", fSolderTopID, fSolderTopName, 6);
  colour("SolderMaskBottomColor", "solderbot", fSolderBotID, fSolderBotName, 6);

  fGoldAreaTop = static_cast<float>(field("GoldAreaTop").AsFloat());
  fGoldAreaBot = static_cast<float>(field("GoldAreaBottom").AsFloat());
  fHolesPT = field("NumOfHoles").AsInteger();
  fHolesNP = field("NumOfNPHoles").AsInteger();
  fHolesBT = field("NumOfBlindTopHoles").AsInteger();
  fHolesBB = field("NumOfBlindBotHoles").AsInteger();
  fToolsPT = field("NumOfTools").AsInteger();
  fToolsNP = field("NumOfNPTools").AsInteger();
  fToolsBT = field("NumOfBlindTopTools").AsInteger();
  fToolsBB = field("NumOfBlindBotTools").AsInteger();

  // Newer rows give the rules in millimetres; older ones in micrometres, the ring as a diameter.
  if (has("surface") && field("minimumhole").AsFloat() < 80 && field("trackouter").AsFloat() < 80 &&
      field("isoouter").AsFloat() < 80 && field("annuouter").AsFloat() < 80) {
    // The unit is judged from the size of the values: all four outer measures must be below 80 to
    // be read as millimetres, so one track of 100 is enough to send the row to the other branch.
    // The inner measures are not tested and follow the same decision. A track of 0.15 here and one
    // of 150 below both end as 150.
    fMinThru = micrometres("minimumhole");
    fTrackO = micrometres("trackouter");
    fTrackI = micrometres("trackinner");
    fClearO = micrometres("isoouter");
    fClearI = micrometres("isoinner");
    fRingO = micrometres("annuouter");
    fRingI = micrometres("annuinner");
  } else {
    fMinThru = field("MinimumHole").AsInteger();
    fTrackO = field("TrackOuter").AsInteger();
    fTrackI = field("TrackInner").AsInteger();
    fClearO = field("IsoOuter").AsInteger();
    fClearI = field("IsoInner").AsInteger();
    // The halving turns the diameter into a ring width: 250 becomes 125. It is integer division,
    // so 251 gives 125 as well.
    fRingO = field("AnnuOuter").AsInteger() / 2;
    fRingI = field("AnnuInner").AsInteger() / 2;
  }

  // From here on ProdTypeID() can give another answer for the same row, because it now sees the
  // build-up just read.
  fBuildup = field("Buildup").AsString();

  // Unlike the optional columns in ReadRow, most of the columns below reset their field when
  // absent, so a second read into the same record does not keep old values for them.
  fImpCtl = has("hasimpctl") ? field("hasimpctl").AsBoolean() : false;
  fEltest = has("haseltest") ? field("haseltest").AsBoolean() : true;
  fIPCClass = has("ipcclass") ? field("ipcclass").AsInteger() : 2;
  fWeight = has("weight") ? field("weight").AsInteger() : 0;
  fBoardArea = has("boardarea") ? static_cast<float>(field("boardarea").AsFloat()) : 0;
  fRoutQty = has("routqty") ? field("routqty").AsInteger() : 0;
  fRoutLength = has("routlength") ? static_cast<float>(field("routlength").AsFloat()) : 0;
  fTestPtTop = has("testpoints") ? field("testpoints").AsInteger() : 0;
  // Overrides the hole size taken from the rules above, and so has to come after them. This column
  // and minblindhole are in millimetres, while minholeclear is taken over without conversion.
  if (has("minthruhole")) fMinThru = micrometres("minthruhole");
  if (has("minblindhole")) fMinBlind = micrometres("minblindhole");
  if (has("minholeclear")) fMinHoleClear = field("minholeclear").AsInteger();
  fBuriedDepths = has("burieddepths") ? field("burieddepths").AsInteger() : 0;
  fViaFilling = has("viafilling") ? field("viafilling").AsInteger() : 0;
  fCarbon = has("hascarbon") ? field("hascarbon").AsBoolean() : false;
  fKapton = has("haskapton") ? field("haskapton").AsBoolean() : false;
  fULCert = has("isulcertreqd") ? field("isulcertreqd").AsBoolean() : true;
  // The flag for leaving out masks is filled from the column named isprototype.
  fNoMasks = has("isprototype") ? field("isprototype").AsBoolean() : false;
  fNoXOut = has("isnoxout") ? field("isnoxout").AsBoolean() : false;
}

void TtrnProduct::ReadStencilRow(MemTable& ds) {
  // Rows name the same value in one of two ways. The first name wins if both are present, and with
  // neither the empty result leaves the field unchanged.
  const auto first = [&ds](const char* a, const char* b) -> std::optional<MemField> {
    for (const char* name : {a, b})
      if (ds.HasField(QString::fromLatin1(name))) return ds.FieldByName(QString::fromLatin1(name));
    return std::nullopt;
  };
  if (auto f = first("SISizeX", "sizex")) fSizeX = static_cast<float>(f->AsFloat());
  if (auto f = first("SISizeY", "sizey")) fSizeY = static_cast<float>(f->AsFloat());
  if (auto f = first("SIID", "stenciltypeid")) fStyleID = f->AsInteger();
  if (auto f = first("SIFrameType", "framedescr")) fStyleName = f->AsString();
  if (auto f = first("SIReduction", "reduction")) fReduction = f->AsInteger();
  if (auto f = first("SIThickness", "openings")) {
    // One number holds two counts, with the steps in the millions: 2001500 means 1500 holes and 2
    // steps.
    const int32_t n = f->AsInteger();
    fHoles = n % 1000000;
    fSteps = n / 1000000;
  }
  if (auto f = first("SILayer", "layer")) fLayer = f->AsString();
  if (ds.HasField(QStringLiteral("fiducials")))
    fFiducials = ds.FieldByName(QStringLiteral("fiducials")).AsString();
  // No column is read for this flag, so it is reset here and does not keep the value of an earlier
  // record.
  fFidSide = false;
}

// ---------------------------------------------------------------------------------------------

QString TtrnProduct::ToJSON(const QStringList& AExcludedProperties) const {
  QJsonObject json;
  for (const JsonField& f : kJsonFields) {
    const QString name = QString::fromUtf16(f.name);
    // Exclusions are matched against the JSON names, not the member names, and case does not
    // matter: "covertopname" excludes nothing, "coverlayertopname" does.
    if (AExcludedProperties.contains(name, Qt::CaseInsensitive)) continue;
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          // Widening writes the exact value of the float, so 0.1 appears as 0.10000000149011612.
          // Narrowing it again in FromJSON gives back the same float.
          if constexpr (std::is_same_v<T, float>)
            json.insert(name, static_cast<double>(this->*member));
          else
            json.insert(name, this->*member);
        },
        f.field);
  }
  return QString::fromUtf8(QJsonDocument(json).toJson(QJsonDocument::Indented));
}

void TtrnProduct::FromJSON(const QString& Value) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(Value.toUtf8(), &error);
  // Text that does not hold a JSON object is refused before a field is touched, so the record is
  // unchanged after this error.
  if (!doc.isObject())
    throw Exception(QStringLiteral("Invalid product JSON: %1").arg(error.errorString()));
  const QJsonObject json = doc.object();
  for (const JsonField& f : kJsonFields) {
    const auto it = json.constFind(QString::fromUtf16(f.name));
    // Names absent from the JSON leave their fields alone and the record is not cleared first, so
    // a partial object works as a patch on the present values. A caller that wants only the stored
    // values has to call Clear() before. Names are matched with case here, and names that are not
    // in the table are ignored.
    if (it == json.constEnd()) continue;
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          // JSON numbers arrive as doubles, so integers are rounded and then narrowed. A value of
          // the wrong JSON type does not raise an error: a string or null in a number field reads
          // as 0, and likewise false or empty text for the other types.
          if constexpr (std::is_same_v<T, int32_t>)
            this->*member = checkedNarrow<int32_t>(Round(it->toDouble()));
          else if constexpr (std::is_same_v<T, float>)
            this->*member = static_cast<float>(it->toDouble());
          else if constexpr (std::is_same_v<T, bool>)
            this->*member = it->toBool();
          else
            this->*member = it->toString();
        },
        f.field);
  }
}

// The noquote() call keeps the line breaks and quotation marks of the JSON readable instead of
// escaped. The text is built only when the category has info messages enabled.
void TtrnProduct::Log() const { qCInfo(lcProduct).noquote() << ToJSON(); }

void TtrnProduct::SaveToJSONFile(const QString& AFileName) const {
  QFile file(AFileName);
  // An existing file is emptied as it is opened, before the JSON text is built. The QFile closes
  // when it goes out of scope, also when the stream write throws.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EFileError(QStringLiteral("Cannot create file \"%1\". %2").arg(AFileName, file.errorString()));
  SaveToJSONStream(file);
}

void TtrnProduct::LoadFromJSONFile(const QString& AFileName) {
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString()));
  LoadFromJSONStream(file);
}

void TtrnProduct::SaveToJSONStream(QIODevice& AStream) const {
  const QByteArray bytes = ToJSON().toUtf8();
  // Comparing with the full size catches a short write as well as the -1 of a failed one. The
  // count is in UTF-8 bytes, which can exceed the number of characters.
  if (AStream.write(bytes) != bytes.size())
    throw EFileError(QStringLiteral("Stream write error: %1").arg(AStream.errorString()));
}

void TtrnProduct::LoadFromJSONStream(QIODevice& AStream) {
  // Reads from the present position to the end, so the JSON has to be the last thing in the
  // stream. An empty stream ends in the invalid JSON error of FromJSON.
  FromJSON(QString::fromUtf8(AStream.readAll()));
}
