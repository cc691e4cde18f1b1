/*
 * Holds one product as a flat set of public fields and gives each product kind its own names for
 * reading and writing them. The same field often sits behind several property pairs, so writing a
 * value under one kind's name also changes what the other names return. Data enters through a
 * constructor, a Name=Value text, a result row or JSON, and leaves through the matching text, JSON
 * and description methods. Derived values are computed on request, and some lookups are remembered
 * in mutable fields, so even const calls may write to the object. The kind tests go through
 * ProdTypeID(), which can differ from the stored type number.
 */
#pragma once

#include "product/trnCompactBuild.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

// Forward declarations are enough here because both types appear only as references in the
// signatures below. Code that calls those methods with a real object must include the full headers
// itself.
class MemTable;
class QIODevice;

// The one record of every product kind: bare boards and panels of every build kind, stencils,
// assemblies, films, touch panels, pallets, test fixtures, mechanical parts, depanel fixtures
// and the off-the-shelf kinds. One fixed set of fields serves all kinds; a kind that needs a
// value the boards do not have keeps it in a board field under a property name of its own.
//
// Fields are public because the panel editor, the import window and the designers fill them
// directly; everyone else uses the properties.
class TtrnProduct {
public:
  // A cleared product (type id 0).
  TtrnProduct();
  // The product with this server ID, read from its specification row; cleared when the server
  // has no such product. Raises the backend's error.
  explicit TtrnProduct(int32_t id);
  // From the current row of a result set; raises EDatabaseError for a missing required field.
  explicit TtrnProduct(MemTable& ds);
  // From a Name=Value specification text (or one of the DEFAULT keywords, or quote keys).
  explicit TtrnProduct(const QString& s);
  // From a production mix whose number is s; the flag only tells this constructor apart.
  TtrnProduct(const QString& s, bool Marker);
  // Virtual because the class has virtual methods and is handed out as
  // std::unique_ptr<TtrnProduct>: deleting a derived object through that pointer needs the derived
  // destructor to run.
  virtual ~TtrnProduct();

  // Declaring the copy operations, even as deleted, also stops the compiler from generating move
  // operations. A product can therefore not be returned from a named local, passed by value or
  // stored directly in a container that relocates its elements; hold it by pointer and use Clone()
  // for a second one.
  TtrnProduct(const TtrnProduct&) = delete;
  TtrnProduct& operator=(const TtrnProduct&) = delete;

  // Forwards to the two-argument constructor and gives the caller sole ownership. The object made
  // is exactly a TtrnProduct, never a derived class, and an exception from the constructor reaches
  // the caller with nothing left to free.
  static std::unique_ptr<TtrnProduct> CreateForMix(const QString& s, bool Marker) {
    return std::make_unique<TtrnProduct>(s, Marker);
  }

  // --- text forms
  virtual QString GetNVPs() const;
  // Not virtual, unlike GetNVPs(). A derived class can change the text that is written by
  // overriding the getter, but a call to this setter through a base reference still runs this
  // class's reading code.
  void SetNVPs(const QString& s);
  // Goes through the virtual getter and does not return fNVPs, so a derived class's text is what
  // callers see.
  QString NVPs() const { return GetNVPs(); }
  // The readable specification: index 0 for customers and engineers, 1 for manufacturing.
  virtual QString GetProductInfo(int32_t Index);
  // Not const because GetProductInfo() is not, so code that holds only a const TtrnProduct& cannot
  // ask for the readable specification. The two wrappers differ in nothing but the index: 0 here,
  // 1 for the manufacturing text below.
  QString ProductInfo() { return GetProductInfo(0); }
  QString ProductInfoManuf() { return GetProductInfo(1); }
  virtual QString GetQuoteNVPs() const;
  // Follows the same pattern as the NVPs pair: the getter is virtual and the setter is not, so an
  // override affects only the writing direction.
  void SetQuoteNVPs(const QString& s);
  QString QuoteNVPs() const { return GetQuoteNVPs(); }
  QString GetOptionStr() const;
  void SetOptionStr(const QString& Value);
  QString OptionStr() const { return GetOptionStr(); }
  // Clears, then fills the default specification of a kind (1, 2, 18, 23, 24, 25, 26).
  void SetDefaultSpec(int32_t AKind);

  // Virtual, but a call made while a TtrnProduct constructor runs still reaches this class's
  // version, because the derived part does not exist yet. A derived class must set up its own
  // fields in its own constructor.
  virtual void Clear();
  // Returns the stored name unless a derived class overrides it. SetOwnerName() writes fOwnerName
  // directly, so with an override in place the value set is not necessarily the value read back.
  virtual QString GetOwnerName() const { return fOwnerName; }
  QString OwnerName() const { return GetOwnerName(); }

  // A new product from this one's specification text, with the values the text does not carry.
  std::unique_ptr<TtrnProduct> Clone() const;
  // Stores the product's Name=Value text on the server; raises when the server refuses it.
  void UpdateToDb() const;

  // --- product kinds (all on the effective type id)
  int32_t ProdTypeID() const;  // effective: boards derive flex, metal base and panel kinds
  // Stores the raw type number. ProdTypeID() returns the effective one, so for boards a get after
  // a set may give a different number: a board whose build text describes a flex type reads back
  // as flex. Use fProdTypeID where the stored value itself is needed.
  void SetProdTypeID(int32_t v) { fProdTypeID = v; }
  // Since these tests rest on the derived type, their answers can change when the build text of a
  // board changes, without any call to SetProdTypeID(). Do not keep a result across edits of the
  // product.
  bool IsAssy() const;
  bool IsBoard() const;
  bool IsConnector() const;
  bool IsDepanel() const;
  bool IsFilm() const;
  bool IsFlex() const;
  bool IsFrame() const;
  bool IsGraphic() const;
  bool IsMBB() const;
  bool IsMechPart() const;
  bool IsOTS() const;
  bool IsPallet() const;
  bool IsPanel() const;
  bool IsRigidFlex() const;
  bool IsStencil() const;
  bool IsTestFixture() const;
  // Static, so lists can describe a type from plain numbers without building a product. The long
  // form also takes the two panel counts, while the short form needs the type alone.
  static QString ProdTypeDescrLong(int32_t AProdTypeId, int32_t ABoardsPerPanel, int32_t AProdsPerPanel);
  static QString ProdTypeDescrShort(int32_t id);
  // A quantity of products of a type, with the unit it counts in: "5 panels", "1 board",
  // "2 stencils"; other products in pieces ("3 pcs").
  static QString QtyText(int32_t prodTypeId, int32_t qty);
  QString ProdTypeDescr() const;

  // Number texts of the product's Name=Value lines: invariant format, "0", "0.0", "0.0#", "0.0##", ...
  static QString FloatStr(int32_t Decimals, float Value);
  // The counterpart of FloatStr() for reading. The result is a float with about seven significant
  // digits, so larger whole numbers lose their last digits: 16777217 cannot be held and becomes
  // 16777216.
  static float StrToSingle(const QString& s);

  // --- JSON of the field properties
  QString ToJSON() const { return ToJSON({}); }
  // The list names properties to leave out. The overload without arguments passes an empty list,
  // so nothing is excluded there, and JSON() takes that same path.
  QString ToJSON(const QStringList& AExcludedProperties) const;
  void FromJSON(const QString& Value);
  void Log() const;
  void SaveToJSONFile(const QString& AFileName) const;
  void LoadFromJSONFile(const QString& AFileName);
  void SaveToJSONStream(QIODevice& AStream) const;
  void LoadFromJSONStream(QIODevice& AStream);
  QString JSON() const { return ToJSON(); }
  // Another name for FromJSON(), so that text and JSON can be used like a property; both calls
  // have the same effect on the fields.
  void SetJSON(const QString& v) { FromJSON(v); }

  // --- derived values
  static QString SpecCodeName(int32_t Table, int32_t ID);
  // The name getters from here to CoverLayerBotName() are const but are backed by mutable texts
  // that a lookup can fill. Reading a name may thus write to the object, so threads sharing one
  // product need a lock even if they only read. The matching setters further down store a text
  // directly.
  QString LegendTopName() const;
  QString LegendBotName() const;
  QString SolderTopName() const;
  QString SolderBotName() const;
  QString FinishName() const;
  QString CoverLayerTopName() const;
  QString CoverLayerBotName() const;

  int32_t Track() const;
  // Named with Get, unlike Track() and Ring(), because Clear() is already the method that resets
  // the product. Writing Clear() where the clearance is wanted would wipe the fields.
  int32_t GetClear() const;  // the minimum clearance (the property "Clear")
  int32_t Ring() const;
  int32_t Tol() const;
  // One formatter serves all design rule texts, chosen by index. The first nine come in threes,
  // the plain value, then I, then O, for track, clear and ring: RingIStr() is 3 * 2 + 1 = 7. From
  // 9 on each index is a single value. Renumbering a case means changing the wrappers below in the
  // same step.
  QString GetRuleStr(int32_t Index) const;
  QString TrackStr() const { return GetRuleStr(0); }
  QString TrackIStr() const { return GetRuleStr(1); }
  QString TrackOStr() const { return GetRuleStr(2); }
  QString ClearStr() const { return GetRuleStr(3); }
  QString ClearIStr() const { return GetRuleStr(4); }
  QString ClearOStr() const { return GetRuleStr(5); }
  QString RingStr() const { return GetRuleStr(6); }
  QString RingIStr() const { return GetRuleStr(7); }
  QString RingOStr() const { return GetRuleStr(8); }
  QString MinThruStr() const { return GetRuleStr(9); }
  // Shares index 9 with MinThruStr() because both properties are stored in fMinThru, so the two
  // texts are the same for any product.
  QString JigHoleDiaStr() const { return GetRuleStr(9); }
  QString MinBlindStr() const { return GetRuleStr(10); }
  QString MinBuriedStr() const { return GetRuleStr(11); }
  QString MinRoutStr() const { return GetRuleStr(12); }
  QString MinHoleClearStr() const { return GetRuleStr(13); }

  float Area() const;
  float GoldArea() const;
  int32_t TestPt() const;
  float JigActiveArea() const;
  // Whole-number forms of sizes, chosen by index: 0 and 1 for the product, 2 and 3 for the active
  // area, 4 and 5 for the hole size, 6 for the press points. These indexes are unrelated to those
  // of GetSizeStr(), where 2 is the area.
  int32_t GetQelSize(int32_t Index) const;
  int32_t SizeXQel() const { return GetQelSize(0); }
  int32_t SizeYQel() const { return GetQelSize(1); }
  int32_t JigActiveSizeXQel() const { return GetQelSize(2); }
  int32_t JigActiveSizeYQel() const { return GetQelSize(3); }
  int32_t JigHoleSizeXQel() const { return GetQelSize(4); }
  int32_t JigHoleSizeYQel() const { return GetQelSize(5); }
  int32_t JigPressPtQel() const { return GetQelSize(6); }
  // The index picks a stored value, not a property name. Where one field serves several kinds,
  // several wrappers pass the same index: 3 is fBoardArea under three names and 4 is fRoutLength
  // under three names. A change to one case therefore shows up in every kind that uses it.
  QString GetSizeStr(int32_t Index) const;
  QString SizeXStr() const { return GetSizeStr(0); }
  QString SizeYStr() const { return GetSizeStr(1); }
  QString AreaStr() const { return GetSizeStr(2); }
  QString BoardAreaStr() const { return GetSizeStr(3); }
  QString JigPressPtStr() const { return GetSizeStr(3); }
  QString MechSfcAreaStr() const { return GetSizeStr(3); }
  QString RoutLengthStr() const { return GetSizeStr(4); }
  QString JigHoleSizeYStr() const { return GetSizeStr(4); }
  QString MechSizeZStr() const { return GetSizeStr(4); }
  QString GoldAreaStr() const { return GetSizeStr(5); }
  QString JigActiveAreaStr() const { return GetSizeStr(5); }
  QString GoldAreaBotStr() const { return GetSizeStr(6); }
  QString JigActiveSizeXStr() const { return GetSizeStr(6); }
  QString GoldAreaTopStr() const { return GetSizeStr(7); }
  QString JigActiveSizeYStr() const { return GetSizeStr(7); }
  // Reads index 8 while MechVolumeStr() reads 12, although both properties live in fMinTCond. Here
  // the field has two separate cases, so the two texts can be formatted differently.
  QString JigHoleSizeXStr() const { return GetSizeStr(8); }
  QString JigBoardCtrXStr() const { return GetSizeStr(9); }
  QString JigBoardCtrYStr() const { return GetSizeStr(10); }
  QString JigThicknessStr() const { return GetSizeStr(11); }
  QString MechVolumeStr() const { return GetSizeStr(12); }
  QString SizeTol() const;
  int32_t HoleDensity() const;
  QString WeightStr() const;
  void EstimateWeight();
  QString ViaProt() const;

  // Index 0 is the main build text, the one Buildup() returns and SetBuildup() writes to fBuildup.
  // The fields hold five such texts, fBuildup and fBuildup1 to fBuildup4.
  QString Buildups(int32_t i) const;
  void SetBuildups(int32_t i, const QString& v);
  QString Buildup() const { return Buildups(0); }
  // Writes the field directly and does not go through SetBuildups(0, v), so anything added to that
  // method will not run for callers of this one.
  void SetBuildup(const QString& v) { fBuildup = v; }
  // Constructs a new TCompactBuild from the text on each call and returns it by value. Changing
  // the result does not change the product, and a loop that needs several values from one build
  // should keep it in a local variable.
  TCompactBuild Builds(int32_t i) const { return TCompactBuild(Buildups(i)); }
  TCompactBuild Build() const { return Builds(0); }
  int32_t BuildupRegions() const;
  bool CustomStackup() const;
  bool FreeStackup() const;
  QString CopperThick() const;
  QString StackupMatl() const;
  QString StackupThick(bool um) const;

  int32_t StencilThickness() const;
  QString StencilThick() const;
  int32_t StencilFrameID() const;
  QString StencilFrame() const;
  QString FidSideStr() const;

  // This and JigSummary() are not const, so they cannot be called on a const product, while
  // JigBoardPos() can.
  QString JigDescr();
  QString JigBoardPos() const;
  QString JigSummary();
  // Takes the type and the side in one call, whereas JigType() returns a single number; there is
  // no setter for the type alone.
  void SetJigType(int32_t AJigType, bool IsTop);
  int32_t JigType() const;

  // The drill depths have two indexed forms, whole numbers here and double values in Depth(). A
  // caller must not mix the setters, as a number meant for one form has a different scale in the
  // other.
  int32_t DepthUm(int32_t i) const;
  void SetDepthUm(int32_t i, int32_t v);
  double Depth(int32_t i) const;
  void SetDepth(int32_t i, double v);
  double SfcL() const;
  double SfcU() const;
  double Travel() const;

  // Indexed, though none of the fields below is an array of prices. Use this pair and not a field
  // when reading or changing a price.
  double OTSPrice(int32_t i) const;
  void SetOTSPrice(int32_t i, double v);
  // The picture of an off-the-shelf product: the JPEG bytes of its specification row's "addl"
  // field; empty when there is none or it is no JPEG. Decoding is left to the window showing it.
  QByteArray ProductImageData() const;

  QString AssyStatusDescr() const;
  bool HasComponents() const;
  int32_t BasedOnPublisherID() const;

  QString TariffCode() const;
  void SetTariffCode(const QString& v);
  int32_t TaskCatID() const;
  QString PriceLineDescr() const;
  int32_t PriceLineDescrID() const;
  int32_t SideCount(int32_t layer) const;
  bool HasMatlCmt() const;

  // --- conflicts, merging, checklist
  bool IsConflictStackup(const TtrnProduct& AProd) const;
  // Compares without changing either product, as both sides are const. Merge() changes this
  // product only and leaves AProd as it was, so the order of the two matters: call it on the
  // product that is to receive the values.
  bool IsConflict(const TtrnProduct& AProd, bool Quiet) const;
  bool Merge(const TtrnProduct& AProd, bool Quiet, bool IgnoreConflicts);
  // Separate from Clear(), which is virtual and resets the product. Pick this one only to prepare
  // the receiving side of a merge.
  void ClearForMerge();
  bool IsEmpty() const;
  void ApplyComment(const QString& s);
  QString Checklist() const;

  // --- comment sections and hints
  QString CmtOC() const;
  QString CmtMANU() const;
  QString CmtASSY() const;
  QString CmtSHIP() const;
  QString CmtStripped() const;
  QString OptionsHint(bool AddBR, bool ShipOnly) const;
  static QString OptionHint(const QString& s, bool AddBR, bool ShipOnly);
  QString SpecsHint(int32_t offset) const;

  // --- field properties
  int32_t ProdID() const { return fProdID; }
  void SetProdID(int32_t v) { fProdID = v; }
  QString ProdNr() const { return fProdNr; }
  void SetProdNr(const QString& v) { fProdNr = v; }
  QString Name() const { return fName; }
  void SetName(const QString& v) { fName = v; }
  QString Article() const { return fArticle; }
  void SetArticle(const QString& v) { fArticle = v; }
  QString Description() const { return fDescription; }
  void SetDescription(const QString& v) { fDescription = v; }
  QString BasedOn() const { return fBasedOn; }
  void SetBasedOn(const QString& v) { fBasedOn = v; }
  int32_t PublisherID() const { return fPublisherID; }
  void SetPublisherID(int32_t v) { fPublisherID = v; }
  QString PublisherName() const { return fPublisherName; }
  void SetPublisherName(const QString& v) { fPublisherName = v; }
  int32_t OwnerID() const { return fOwnerID; }
  void SetOwnerID(int32_t v) { fOwnerID = v; }
  void SetOwnerName(const QString& v) { fOwnerName = v; }
  int32_t CamUserID() const { return fCamUserID; }
  void SetCamUserID(int32_t v) { fCamUserID = v; }
  QString CamUserName() const { return fCamUserName; }
  void SetCamUserName(const QString& v) { fCamUserName = v; }
  QString Location() const { return fLocation; }
  void SetLocation(const QString& v) { fLocation = v; }
  QString ImportSrc() const { return fImportSrc; }
  void SetImportSrc(const QString& v) { fImportSrc = v; }
  QString ProdPrice() const { return fProdPrice; }
  void SetProdPrice(const QString& v) { fProdPrice = v; }
  bool ProhibitPrice() const { return fProhibitPrice; }
  void SetProhibitPrice(bool v) { fProhibitPrice = v; }
  QString RFQ() const { return fRFQ; }
  void SetRFQ(const QString& v) { fRFQ = v; }
  bool AllowOrder() const { return fAllowOrder; }
  void SetAllowOrder(bool v) { fAllowOrder = v; }
  bool OnHold() const { return fOnHold; }
  void SetOnHold(bool v) { fOnHold = v; }
  int32_t PanelState() const { return fPanelState; }
  void SetPanelState(int32_t v) { fPanelState = v; }
  QString CmtHist() const { return fCmtHist; }
  void SetCmtHist(const QString& v) { fCmtHist = v; }
  QString CmtPopup() const { return fCmtPopup; }
  void SetCmtPopup(const QString& v) { fCmtPopup = v; }
  int32_t CmtStatus() const { return fCmtStatus; }
  void SetCmtStatus(int32_t v) { fCmtStatus = v; }
  QString PrevOrders() const { return fPrevOrders; }
  void SetPrevOrders(const QString& v) { fPrevOrders = v; }
  int32_t AssyStatus() const { return fAssyStatus; }
  void SetAssyStatus(int32_t v) { fAssyStatus = v; }
  QString AssyPanel() const { return fAssyPanel; }
  void SetAssyPanel(const QString& v) { fAssyPanel = v; }
  QString AssyStencil() const { return fAssyStencil; }
  void SetAssyStencil(const QString& v) { fAssyStencil = v; }
  QString AssyFixture() const { return fAssyFixture; }
  void SetAssyFixture(const QString& v) { fAssyFixture = v; }
  QString AssyDePnl() const { return fAssyDePnl; }
  void SetAssyDePnl(const QString& v) { fAssyDePnl = v; }
  QString AssyPallet() const { return fAssyPallet; }
  void SetAssyPallet(const QString& v) { fAssyPallet = v; }
  float SizeX() const { return fSizeX; }
  void SetSizeX(float v) { fSizeX = v; }
  float SizeY() const { return fSizeY; }
  void SetSizeY(float v) { fSizeY = v; }
  float SizeTolM() const { return fSizeTolM; }
  void SetSizeTolM(float v) { fSizeTolM = v; }
  float SizeTolP() const { return fSizeTolP; }
  void SetSizeTolP(float v) { fSizeTolP = v; }
  int32_t StyleID() const { return fStyleID; }
  void SetStyleID(int32_t v) { fStyleID = v; }
  // First of the shared properties: style, stackup and stencil type are one number in fStyleID,
  // and their names are one text in fStyleName. SetStackupID(5) makes StencilTypeID() return 5 as
  // well, so the product kind decides which name is meaningful.
  int32_t StackupID() const { return fStyleID; }
  void SetStackupID(int32_t v) { fStyleID = v; }
  int32_t StencilTypeID() const { return fStyleID; }
  void SetStencilTypeID(int32_t v) { fStyleID = v; }
  QString StyleName() const { return fStyleName; }
  void SetStyleName(const QString& v) { fStyleName = v; }
  QString StackupName() const { return fStyleName; }
  void SetStackupName(const QString& v) { fStyleName = v; }
  QString StencilTypeName() const { return fStyleName; }
  void SetStencilTypeName(const QString& v) { fStyleName = v; }
  int32_t BrdsOnPanel() const { return fBrdsOnPanel; }
  void SetBrdsOnPanel(int32_t v) { fBrdsOnPanel = v; }
  int32_t ProdsOnPanel() const { return fProdsOnPanel; }
  void SetProdsOnPanel(int32_t v) { fProdsOnPanel = v; }
  float BoardArea() const { return fBoardArea; }
  void SetBoardArea(float v) { fBoardArea = v; }
  // For a jig the board area field holds the press points, and for a mechanical part the surface
  // area. Code that sums BoardArea() over mixed products must check the kind first, or it adds
  // unlike quantities.
  float JigPressPt() const { return fBoardArea; }
  void SetJigPressPt(float v) { fBoardArea = v; }
  float MechSfcArea() const { return fBoardArea; }
  void SetMechSfcArea(float v) { fBoardArea = v; }
  int32_t Layers() const { return fLayers; }
  void SetLayers(int32_t v) { fLayers = v; }
  int32_t FlexLayers() const { return fFlexLayers; }
  void SetFlexLayers(int32_t v) { fFlexLayers = v; }
  float MinTCond() const { return fMinTCond; }
  void SetMinTCond(float v) { fMinTCond = v; }
  // The X hole size is kept in fMinTCond, but its Y partner is in fRoutLength, further down. The
  // two halves are not neighbours, so copying or resetting the pair has to touch both fields.
  float JigHoleSizeX() const { return fMinTCond; }
  void SetJigHoleSizeX(float v) { fMinTCond = v; }
  float MechVolume() const { return fMinTCond; }
  void SetMechVolume(float v) { fMinTCond = v; }
  QString MatlCmt() const { return fMatlCmt; }
  void SetMatlCmt(const QString& v) { fMatlCmt = v; }
  QString DesRules() const { return fDesRules; }
  void SetDesRules(const QString& v) { fDesRules = v; }
  QString DrillDepths() const { return fDrillDepths; }
  void SetDrillDepths(const QString& v) { fDrillDepths = v; }
  int32_t LegendTopID() const { return fLegendTopID; }
  void SetLegendTopID(int32_t v) { fLegendTopID = v; }
  int32_t MechColor() const { return fLegendTopID; }
  void SetMechColor(int32_t v) { fLegendTopID = v; }
  int32_t LegendBotID() const { return fLegendBotID; }
  void SetLegendBotID(int32_t v) { fLegendBotID = v; }
  void SetLegendTopName(const QString& v) { fLegendTopName = v; }
  // Returns the stored text as it is, while LegendTopName() for the same field is a computed
  // getter. A colour set only by SetMechColor() does not by itself give this property a name.
  QString MechColorName() const { return fLegendTopName; }
  void SetMechColorName(const QString& v) { fLegendTopName = v; }
  void SetLegendBotName(const QString& v) { fLegendBotName = v; }
  int32_t SolderTopID() const { return fSolderTopID; }
  void SetSolderTopID(int32_t v) { fSolderTopID = v; }
  int32_t SolderBotID() const { return fSolderBotID; }
  void SetSolderBotID(int32_t v) { fSolderBotID = v; }
  void SetSolderTopName(const QString& v) { fSolderTopName = v; }
  void SetSolderBotName(const QString& v) { fSolderBotName = v; }
  int32_t FinishID() const { return fFinishID; }
  void SetFinishID(int32_t v) { fFinishID = v; }
  void SetFinishName(const QString& v) { fFinishName = v; }
  int32_t CoverLayerTop() const { return fCoverLayerTop; }
  void SetCoverLayerTop(int32_t v) { fCoverLayerTop = v; }
  int32_t CoverLayerBot() const { return fCoverLayerBot; }
  void SetCoverLayerBot(int32_t v) { fCoverLayerBot = v; }
  void SetCoverLayerTopName(const QString& v) { fCoverTopName = v; }
  void SetCoverLayerBotName(const QString& v) { fCoverBotName = v; }
  bool PeelOffTop() const { return fPeelOffTop; }
  void SetPeelOffTop(bool v) { fPeelOffTop = v; }
  bool PeelOffBot() const { return fPeelOffBot; }
  void SetPeelOffBot(bool v) { fPeelOffBot = v; }
  float GoldAreaTop() const { return fGoldAreaTop; }
  void SetGoldAreaTop(float v) { fGoldAreaTop = v; }
  // The active area is stored crosswise: Y in the top gold area and X in the bottom one.
  // GetSizeStr() follows the same order, with 6 for fGoldAreaBot and X, and 7 for fGoldAreaTop and
  // Y.
  float JigActiveSizeY() const { return fGoldAreaTop; }
  void SetJigActiveSizeY(float v) { fGoldAreaTop = v; }
  float GoldAreaBot() const { return fGoldAreaBot; }
  void SetGoldAreaBot(float v) { fGoldAreaBot = v; }
  float JigActiveSizeX() const { return fGoldAreaBot; }
  void SetJigActiveSizeX(float v) { fGoldAreaBot = v; }
  bool Carbon() const { return fCarbon; }
  void SetCarbon(bool v) { fCarbon = v; }
  bool Kapton() const { return fKapton; }
  void SetKapton(bool v) { fKapton = v; }
  bool StiffenerTop() const { return fStiffenerTop; }
  void SetStiffenerTop(bool v) { fStiffenerTop = v; }
  bool StiffenerBot() const { return fStiffenerBot; }
  void SetStiffenerBot(bool v) { fStiffenerBot = v; }
  int32_t HolesPT() const { return fHolesPT; }
  void SetHolesPT(int32_t v) { fHolesPT = v; }
  // One integer carries a hole count, a depanel value or a board centre coordinate, depending on
  // the kind. JigBoardCtrX() is whole-numbered for that reason, unlike the float sizes; fHolesNP
  // is shared in the same way for Y.
  int32_t DepanelHose() const { return fHolesPT; }
  void SetDepanelHose(int32_t v) { fHolesPT = v; }
  int32_t JigBoardCtrX() const { return fHolesPT; }
  void SetJigBoardCtrX(int32_t v) { fHolesPT = v; }
  int32_t HolesNP() const { return fHolesNP; }
  void SetHolesNP(int32_t v) { fHolesNP = v; }
  int32_t DepanelDust() const { return fHolesNP; }
  void SetDepanelDust(int32_t v) { fHolesNP = v; }
  int32_t JigBoardCtrY() const { return fHolesNP; }
  void SetJigBoardCtrY(int32_t v) { fHolesNP = v; }
  int32_t HolesBT() const { return fHolesBT; }
  void SetHolesBT(int32_t v) { fHolesBT = v; }
  // A rotation under the jig and assembly names is the same integer as a hole count, so resetting
  // HolesBT also resets the rotation.
  int32_t BoardRot() const { return fHolesBT; }
  void SetBoardRot(int32_t v) { fHolesBT = v; }
  int32_t HolesBB() const { return fHolesBB; }
  void SetHolesBB(int32_t v) { fHolesBB = v; }
  int32_t DepanelDepth() const { return fHolesBB; }
  void SetDepanelDepth(int32_t v) { fHolesBB = v; }
  int32_t ToolsPT() const { return fToolsPT; }
  void SetToolsPT(int32_t v) { fToolsPT = v; }
  int32_t ToolsNP() const { return fToolsNP; }
  void SetToolsNP(int32_t v) { fToolsNP = v; }
  int32_t ToolsBT() const { return fToolsBT; }
  void SetToolsBT(int32_t v) { fToolsBT = v; }
  int32_t ToolsBB() const { return fToolsBB; }
  void SetToolsBB(int32_t v) { fToolsBB = v; }
  int32_t BuriedDepths() const { return fBuriedDepths; }
  void SetBuriedDepths(int32_t v) { fBuriedDepths = v; }
  int32_t TrackO() const { return fTrackO; }
  void SetTrackO(int32_t v) { fTrackO = v; }
  int32_t TrackI() const { return fTrackI; }
  void SetTrackI(int32_t v) { fTrackI = v; }
  int32_t ClearO() const { return fClearO; }
  void SetClearO(int32_t v) { fClearO = v; }
  int32_t ClearI() const { return fClearI; }
  void SetClearI(int32_t v) { fClearI = v; }
  int32_t RingO() const { return fRingO; }
  void SetRingO(int32_t v) { fRingO = v; }
  int32_t RingI() const { return fRingI; }
  void SetRingI(int32_t v) { fRingI = v; }
  int32_t MinThru() const { return fMinThru; }
  void SetMinThru(int32_t v) { fMinThru = v; }
  int32_t JigHoleDia() const { return fMinThru; }
  void SetJigHoleDia(int32_t v) { fMinThru = v; }
  int32_t MinBlind() const { return fMinBlind; }
  void SetMinBlind(int32_t v) { fMinBlind = v; }
  int32_t MinBuried() const { return fMinBuried; }
  void SetMinBuried(int32_t v) { fMinBuried = v; }
  int32_t MinRout() const { return fMinRout; }
  void SetMinRout(int32_t v) { fMinRout = v; }
  int32_t MinHoleClear() const { return fMinHoleClear; }
  void SetMinHoleClear(int32_t v) { fMinHoleClear = v; }
  int32_t HolePlating() const { return fHolePlating; }
  void SetHolePlating(int32_t v) { fHolePlating = v; }
  float RoutLength() const { return fRoutLength; }
  void SetRoutLength(float v) { fRoutLength = v; }
  // Three lengths share this float: the rout length, the Y hole size and the Z size of a
  // mechanical part.
  float JigHoleSizeY() const { return fRoutLength; }
  void SetJigHoleSizeY(float v) { fRoutLength = v; }
  float MechSizeZ() const { return fRoutLength; }
  void SetMechSizeZ(float v) { fRoutLength = v; }
  int32_t RoutQty() const { return fRoutQty; }
  void SetRoutQty(int32_t v) { fRoutQty = v; }
  int32_t TestPtTop() const { return fTestPtTop; }
  void SetTestPtTop(int32_t v) { fTestPtTop = v; }
  int32_t JigConnCnt() const { return fTestPtTop; }
  void SetJigConnCnt(int32_t v) { fTestPtTop = v; }
  int32_t TestPtBot() const { return fTestPtBot; }
  void SetTestPtBot(int32_t v) { fTestPtBot = v; }
  int32_t ViaFilling() const { return fViaFilling; }
  void SetViaFilling(int32_t v) { fViaFilling = v; }
  int32_t Weight() const { return fWeight; }
  void SetWeight(int32_t v) { fWeight = v; }
  int32_t IPCClass() const { return fIPCClass; }
  void SetIPCClass(int32_t v) { fIPCClass = v; }
  bool ImpCtl() const { return fImpCtl; }
  void SetImpCtl(bool v) { fImpCtl = v; }
  bool Eltest() const { return fEltest; }
  void SetEltest(bool v) { fEltest = v; }
  bool Microvias() const { return fMicrovias; }
  void SetMicrovias(bool v) { fMicrovias = v; }
  bool PlatedSlots() const { return fPlatedSlots; }
  void SetPlatedSlots(bool v) { fPlatedSlots = v; }
  bool PressFit() const { return fPressFit; }
  void SetPressFit(bool v) { fPressFit = v; }
  bool EdgeConn() const { return fEdgeConn; }
  void SetEdgeConn(bool v) { fEdgeConn = v; }
  bool JigCover() const { return fEdgeConn; }
  void SetJigCover(bool v) { fEdgeConn = v; }
  bool Bevel() const { return fBevel; }
  void SetBevel(bool v) { fBevel = v; }
  bool Countersink() const { return fCountersink; }
  void SetCountersink(bool v) { fCountersink = v; }
  bool HalfMoon() const { return fHalfMoon; }
  void SetHalfMoon(bool v) { fHalfMoon = v; }
  bool DepthRoutT() const { return fDepthRoutT; }
  void SetDepthRoutT(bool v) { fDepthRoutT = v; }
  bool DepthRoutB() const { return fDepthRoutB; }
  void SetDepthRoutB(bool v) { fDepthRoutB = v; }
  bool ProhibitMark() const { return fProhibitMark; }
  void SetProhibitMark(bool v) { fProhibitMark = v; }
  bool NoShave() const { return fNoShave; }
  void SetNoShave(bool v) { fNoShave = v; }
  bool Scoring() const { return fScoring; }
  void SetScoring(bool v) { fScoring = v; }
  int32_t BevelAngle() const { return fBevelAngle; }
  void SetBevelAngle(int32_t v) { fBevelAngle = v; }
  int32_t BevelBackoff() const { return fBevelBackoff; }
  void SetBevelBackoff(int32_t v) { fBevelBackoff = v; }
  int32_t CmpPTH() const { return fCmpPTH; }
  void SetCmpPTH(int32_t v) { fCmpPTH = v; }
  int32_t CmpSMB() const { return fCmpSMB; }
  void SetCmpSMB(int32_t v) { fCmpSMB = v; }
  int32_t CmpSMT() const { return fCmpSMT; }
  void SetCmpSMT(int32_t v) { fCmpSMT = v; }
  int32_t CmpVar() const { return fCmpVar; }
  void SetCmpVar(int32_t v) { fCmpVar = v; }
  bool HasBOM() const { return fHasBOM; }
  void SetHasBOM(bool v) { fHasBOM = v; }
  bool HasPNP() const { return fHasPNP; }
  void SetHasPNP(bool v) { fHasPNP = v; }
  int32_t Holes() const { return fHoles; }
  void SetHoles(int32_t v) { fHoles = v; }
  int32_t JigPins() const { return fHoles; }
  void SetJigPins(int32_t v) { fHoles = v; }
  int32_t Steps() const { return fSteps; }
  void SetSteps(int32_t v) { fSteps = v; }
  int32_t JigGuides() const { return fSteps; }
  void SetJigGuides(int32_t v) { fSteps = v; }
  int32_t Reduction() const { return fReduction; }
  void SetReduction(int32_t v) { fReduction = v; }
  int32_t JigThickness() const { return fReduction; }
  void SetJigThickness(int32_t v) { fReduction = v; }
  QString Layer() const { return fLayer; }
  void SetLayer(const QString& v) { fLayer = v; }
  // The category takes over the layer text, whose initial value is "Top". Until something else is
  // stored, OTSCategory() returns that word as well.
  QString OTSCategory() const { return fLayer; }
  void SetOTSCategory(const QString& v) { fLayer = v; }
  QString Fiducials() const { return fFiducials; }
  void SetFiducials(const QString& v) { fFiducials = v; }
  // fFiducials is the most widely shared text, with four property names. Setting the coating, the
  // connector or the free text replaces whatever any of the others held.
  QString AssyCoating() const { return fFiducials; }
  void SetAssyCoating(const QString& v) { fFiducials = v; }
  QString JigConn() const { return fFiducials; }
  void SetJigConn(const QString& v) { fFiducials = v; }
  QString OTSText() const { return fFiducials; }
  void SetOTSText(const QString& v) { fFiducials = v; }
  bool FidSide() const { return fFidSide; }
  void SetFidSide(bool v) { fFidSide = v; }
  bool Coated() const { return fCoated; }
  void SetCoated(bool v) { fCoated = v; }
  bool JigTopSide() const { return fCoated; }
  void SetJigTopSide(bool v) { fCoated = v; }
  bool Polish() const { return fPolish; }
  void SetPolish(bool v) { fPolish = v; }
  bool ProtectFrame() const { return fProtectFrame; }
  void SetProtectFrame(bool v) { fProtectFrame = v; }
  // Shares a flag with ProtectFrame(), so a test of Flipped() is meaningful only once the product
  // kind is known.
  bool Flipped() const { return fProtectFrame; }
  void SetFlipped(bool v) { fProtectFrame = v; }
  bool MeasureHoleCu() const { return fMeasureHoleCu; }
  void SetMeasureHoleCu(bool v) { fMeasureHoleCu = v; }
  bool MeasureSolder() const { return fMeasureSolder; }
  void SetMeasureSolder(bool v) { fMeasureSolder = v; }
  bool NoCustoms() const { return fNoCustoms; }
  void SetNoCustoms(bool v) { fNoCustoms = v; }
  bool NoMasks() const { return fNoMasks; }
  void SetNoMasks(bool v) { fNoMasks = v; }
  bool NoShipCost() const { return fNoShipCost; }
  void SetNoShipCost(bool v) { fNoShipCost = v; }
  bool NoXOut() const { return fNoXOut; }
  void SetNoXOut(bool v) { fNoXOut = v; }
  bool ULCert() const { return fULCert; }
  void SetULCert(bool v) { fULCert = v; }
  bool Pkg1601() const { return fPkg1601; }
  void SetPkg1601(bool v) { fPkg1601 = v; }
  int32_t PkgQty() const { return fPkgQty; }
  void SetPkgQty(int32_t v) { fPkgQty = v; }

  // --- fields
  int32_t fProdID = 0;
  QString fProdNr;
  // The number as stored, before ProdTypeID() derives flex, metal base or panel kinds from it.
  // Comparing this field directly skips that derivation.
  int32_t fProdTypeID = 0;
  QString fName;
  QString fArticle;
  QString fDescription;
  QString fBasedOn;
  // Mutable so that the const BasedOnPublisherID() can remember its result. It starts at the
  // largest int32_t and not at 0, because 0 is already the default of an ordinary publisher ID.
  mutable int32_t fBasedOnPublisherID = 2147483647;
  int32_t fPublisherID = 0;
  QString fPublisherName;
  int32_t fOwnerID = 0;
  QString fOwnerName;
  int32_t fCamUserID = 0;
  QString fCamUserName;
  QString fLocation;
  QString fImportSrc;
  QString fNVPs;
  QString fProdPrice;
  bool fProhibitPrice = false;
  QString fRFQ;
  bool fAllowOrder = false;
  bool fOnHold = false;
  int32_t fPanelState = 0;
  QString fCmtHist;
  QString fCmtPopup;
  int32_t fCmtStatus = 0;
  QString fPrevOrders;
  int32_t fAssyStatus = 0;
  QString fAssyPanel;
  QString fAssyStencil;
  QString fAssyFixture;
  QString fAssyDePnl;
  QString fAssyPallet;
  float fSizeX = 0;
  float fSizeY = 0;
  float fSizeTolM = 0;
  float fSizeTolP = 0;
  int32_t fStyleID = 0;
  QString fStyleName;
  int32_t fBrdsOnPanel = 0;
  int32_t fProdsOnPanel = 0;
  float fBoardArea = 0;
  int32_t fLayers = 0;
  QString fBuildup;
  QString fBuildup1;
  QString fBuildup2;
  QString fBuildup3;
  QString fBuildup4;
  int32_t fFlexLayers = 0;
  float fMinTCond = 0;
  QString fMatlCmt;
  QString fDesRules;
  QString fDrillDepths;
  int32_t fLegendTopID = 0;
  int32_t fLegendBotID = 0;
  // The product kind its build text gives, remembered with that text (see BuildProdType).
  static constexpr int32_t kBuildTypeUnknown = -2147483647 - 1;
  // The text is kept beside the derived kind so that a remembered answer can be matched with the
  // text it came from. Build texts are public and can be written directly, so no setter can be
  // relied on to reset this pair. kBuildTypeUnknown is -2147483648, the lowest int32_t, written as
  // a subtraction because 2147483648 does not fit an int.
  mutable QString fBuildTypeText;
  mutable int32_t fBuildTypeOf = kBuildTypeUnknown;
  // Mutable for the const name getters. The ID setters store only the number and do not touch
  // these texts, so code that changes an ID and knows the new name should set both.
  mutable QString fLegendTopName;
  mutable QString fLegendBotName;
  int32_t fSolderTopID = 0;
  int32_t fSolderBotID = 0;
  mutable QString fSolderTopName;
  mutable QString fSolderBotName;
  int32_t fFinishID = 0;
  mutable QString fFinishName;
  // One of the few numbers that do not start at 0. Together with fHolePlating, fIPCClass,
  // fBevelAngle and fBevelBackoff it means a zero-filled product is not the same as a newly
  // initialised one.
  int32_t fCoverLayerTop = 2;
  int32_t fCoverLayerBot = 2;
  mutable QString fCoverTopName;
  mutable QString fCoverBotName;
  bool fPeelOffTop = false;
  bool fPeelOffBot = false;
  float fGoldAreaTop = 0;
  float fGoldAreaBot = 0;
  bool fCarbon = false;
  bool fKapton = false;
  bool fStiffenerTop = false;
  bool fStiffenerBot = false;
  int32_t fHolesPT = 0;
  int32_t fHolesNP = 0;
  int32_t fHolesBT = 0;
  int32_t fHolesBB = 0;
  int32_t fToolsPT = 0;
  int32_t fToolsNP = 0;
  int32_t fToolsBT = 0;
  int32_t fToolsBB = 0;
  int32_t fBuriedDepths = 0;
  int32_t fTrackO = 0;
  int32_t fTrackI = 0;
  int32_t fClearO = 0;
  int32_t fClearI = 0;
  int32_t fRingO = 0;
  int32_t fRingI = 0;
  int32_t fMinThru = 0;
  int32_t fMinBlind = 0;
  int32_t fMinBuried = 0;
  int32_t fMinRout = 0;
  int32_t fMinHoleClear = 0;
  int32_t fHolePlating = 20;
  float fRoutLength = 0;
  int32_t fRoutQty = 0;
  int32_t fTestPtTop = 0;
  int32_t fTestPtBot = 0;
  int32_t fViaFilling = 0;
  int32_t fWeight = 0;
  int32_t fIPCClass = 2;
  bool fImpCtl = false;
  // True from the start, as is fULCert, while the other flags begin as false. A source that lacks
  // this value leaves the test switched on unless the reading code sets it.
  bool fEltest = true;
  bool fMicrovias = false;
  bool fPlatedSlots = false;
  bool fPressFit = false;
  bool fEdgeConn = false;
  bool fBevel = false;
  bool fCountersink = false;
  bool fHalfMoon = false;
  bool fDepthRoutT = false;
  bool fDepthRoutB = false;
  bool fProhibitMark = false;
  bool fNoShave = false;
  bool fScoring = false;
  int32_t fBevelAngle = 45;
  int32_t fBevelBackoff = 700;
  int32_t fCmpPTH = 0;
  int32_t fCmpSMB = 0;
  int32_t fCmpSMT = 0;
  int32_t fCmpVar = 0;
  bool fHasBOM = false;
  bool fHasPNP = false;
  int32_t fHoles = 0;
  int32_t fSteps = 0;
  int32_t fReduction = 0;
  QString fLayer = QStringLiteral("Top");
  QString fFiducials;
  bool fFidSide = false;
  bool fCoated = false;
  bool fPolish = false;
  bool fProtectFrame = false;
  bool fMeasureHoleCu = false;
  bool fMeasureSolder = false;
  bool fNoCustoms = false;
  bool fNoMasks = false;
  bool fNoShipCost = false;
  bool fNoXOut = false;
  bool fULCert = true;
  bool fPkg1601 = false;
  int32_t fPkgQty = 0;

protected:
  // Reads the current row of a result set (product browser and search rows).
  void ReadRow(MemTable& ds);

private:
  // Private, so a derived class reads rows through ReadRow() and cannot call the board or stencil
  // part alone.
  void ReadBoardRow(MemTable& ds);
  void ReadStencilRow(MemTable& ds);
  // Not virtual, unlike Clear(), so a call from this class always runs this body, even when the
  // object is of a derived class.
  void clearFields();
  // Const although it has a memory, which works because fBuildTypeText and fBuildTypeOf are
  // mutable. Both must be updated together, or a kind would be paired with the wrong text.
  int32_t BuildProdType(const QString& text) const;
  // Takes the cache by reference so that one method serves all name fields; the caller must pass
  // the text that belongs to the given table and ID. Passing the bottom cache with the top ID
  // would leave a wrong name behind for later reads.
  QString cachedName(QString& cache, int32_t table, int32_t id) const;
};
