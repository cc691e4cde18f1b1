#pragma once

// The stencil model: frames of the frame library, frame texts, the designer's operation log,
// opening adjustments and stencil fiducials, plus the free layer routines the designer, the frame
// library and the script code share. Widget-free: choosers are filled through TStComboItems.

#include "geometry/QelBase.h"
#include "platform/OwningList.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QBuffer;
class TQelBoard;
class TQelLayerItem;

enum TSelectMode : uint8_t { smSelect, smSelectOne, smSelectSimilar, smSelectAdd, smSelectSub, smNone };
enum TMirrorMode : uint8_t { mirNone, mirXaxis, mirYaxis, mirBoth };
enum TStSplitType : uint8_t {
  sstNone, sstArray, sstCross, sstStarBurst, sstHatch, sstRect, sstRound, sstObround,
  sstHomePlate, sstBowTie, sstMelf, sstUnknown,
};

using sArray = std::vector<float>;
using bArray = std::vector<TQelBox>;

// Layer IDs of the stencil data.
inline constexpr int32_t StLayerContour = 256;
inline constexpr int32_t StLayerFrame = 261;
inline constexpr int32_t StLayerKeepIn = 293;
inline constexpr int32_t StLayerFiducials = 296;
inline constexpr int32_t StLayerFiducialsTop = 297;
inline constexpr int32_t StLayerFiducialsBottom = 298;
inline constexpr int32_t StLayerDrillThrough = 766;
inline constexpr int32_t StLayerPasteTop = 775;
inline constexpr int32_t StLayerPasteBottom = 1031;
inline constexpr int32_t StLayerCopperTop = 1280;
inline constexpr int32_t StLayerCopperBottom = 1281;
inline constexpr int32_t StLayerTextScratch = 4100;

// One frame of the frame library as the server lists it; sizes in millimetres.
class TStencilFrame {
public:
  TStencilFrame(int32_t Id,
                int32_t OwnerId,
                int32_t DefThick,
                int32_t DefRed,
                int32_t FrameTypeId,
                double SizeX,
                double SizeY,
                const QString& Name,
                const QString& CompanyName,
                bool Active,
                bool LicensedFrame,
                bool StoredLocal);

  int32_t fId = 0;
  int32_t fOwnerId = 0;
  QString fCompanyName;
  QString fName;
  double fSizeX = 0;
  double fSizeY = 0;
  int32_t fDefThick = 0;
  int32_t fDefRed = 0;
  int32_t fFrameTypeId = 0;
  bool fLicensedFrame = false;
  bool fActive = false;
  bool fStoredLocal = false;
  bool fCampaign = false;
  bool fGeneric = false;
  bool fAllowRounding = false;  // set when a frame file with a plain rectangular outline loads

  int32_t Id() const noexcept { return fId; }
  void SetId(int32_t v) noexcept { fId = v; }
  int32_t OwnerId() const noexcept { return fOwnerId; }
  void SetOwnerId(int32_t v) noexcept { fOwnerId = v; }
  const QString& CompanyName() const noexcept { return fCompanyName; }
  void SetCompanyName(const QString& v) { fCompanyName = v; }
  const QString& Name() const noexcept { return fName; }
  void SetName(const QString& v) { fName = v; }
  double SizeX() const noexcept { return fSizeX; }
  void SetSizeX(double v) noexcept { fSizeX = v; }
  double SizeY() const noexcept { return fSizeY; }
  void SetSizeY(double v) noexcept { fSizeY = v; }
  int32_t DefThick() const noexcept { return fDefThick; }
  void SetDefThick(int32_t v) noexcept { fDefThick = v; }
  int32_t DefRed() const noexcept { return fDefRed; }
  void SetDefRed(int32_t v) noexcept { fDefRed = v; }
  int32_t FrameTypeId() const noexcept { return fFrameTypeId; }
  bool LicensedFrame() const noexcept { return fLicensedFrame; }
  void SetLicensedFrame(bool v) noexcept { fLicensedFrame = v; }
  bool Active() const noexcept { return fActive; }
  void SetActive(bool v) noexcept { fActive = v; }
  bool StoredLocal() const noexcept { return fStoredLocal; }
  bool Campaign() const noexcept { return fCampaign; }
  bool Genric() const noexcept { return fGeneric; }
  void SetGenric(bool v) noexcept { fGeneric = v; }
  bool AllowRounding() const noexcept { return fAllowRounding; }
  void SetAllowRounding(bool v) noexcept { fAllowRounding = v; }
};
using TStencilFrameList = OwningList<TStencilFrame>;

// One entry of the designer's operation log.
class TStencilSelection {
public:
  TStencilSelection(const TQelBox& Box,
                    const QString& Layer,
                    int32_t Reduction,
                    TSelectMode SelectionMode,
                    const QString& SelectType);
  TStencilSelection(const TQelBox& Box,
                    const QString& Description,
                    const QString& Layer,
                    int32_t Reduction,
                    TSelectMode SelectionMode,
                    const QString& SelectType);

  TQelBox fBox;
  QString fSelectType;
  TSelectMode fSelectionMode = smSelect;
  int32_t fReduction = 0;
  QString fLayer;
  QString fDescription;
};
using TStencilSelectionList = OwningList<TStencilSelection>;

// One text placed on the stencil frame; fDCode is the frame-text tag 50..58.
class TStencilText {
public:
  TStencilText(TQelPoint Point, int32_t PadSize, int32_t DCode)
      : fPoint(Point), fPointOrg(Point), fDCode(DCode), fPadSize(PadSize) {}

  TQelPoint fPoint;
  TQelPoint fPointOrg;
  int32_t fDCode = 0;
  int32_t fPadSize = 0;  // text cell height, also the diameter of the mark pad standing for it
};
using TStencilTextList = OwningList<TStencilText>;

struct TStFootprintSettings {
  bool SameType = false;
  bool SamePitch = false;
  bool SamePinNu = false;
  bool SameProperties = false;
  bool SameOrientation = false;
  bool SameMPN = false;
};

class TStencilAdjustment {
public:
  TStencilAdjustment(bool TopSide, int32_t Adjustment, bool Local, bool Fiducial)
      : fIsTopSide(TopSide), fIsFiducial(Fiducial), fIsLocal(Local), fAdjustment(Adjustment) {}

  bool fIsTopSide = false;
  bool fIsFiducial = false;
  bool fIsLocal = false;
  int32_t fAdjustment = 0;  // percent of the original opening area
};

class TStencilAdjustments {
public:
  OwningList<TStencilAdjustment> Adjustments;

  // Appends unless an entry with exactly these values is already there.
  void AddAdjust(bool TopSide, bool Fiducial, int32_t Adjustment, bool Local);
  void ClearAll() { Adjustments.Clear(); }
  TStencilAdjustment* GetItem(qsizetype Index) const { return Adjustments.Items(Index); }
  qsizetype Length() const noexcept { return Adjustments.Count(); }
};

class TStFiducialItem {
public:
  TStFiducialItem(TQelPoint Location, int32_t FeatId, bool Top, int32_t Shape, int32_t Size)
      : FLocation(Location), FSize(Size), FShape(Shape), FTop(Top), FFeatId(FeatId) {}

  TQelPoint FLocation;
  int32_t FSize = 0;
  int32_t FShape = 0;
  bool FTop = false;
  int32_t FFeatId = 0;
  bool FSelected = false;

  TQelPoint Location() const noexcept { return FLocation; }
  int32_t size() const noexcept { return FSize; }
  int32_t shape() const noexcept { return FShape; }
  bool top() const noexcept { return FTop; }
  int32_t FeatId() const noexcept { return FFeatId; }
};

class TStFiducialList : public OwningList<TStFiducialItem> {
public:
  TStFiducialItem* GetItem(qsizetype Index) const;  // null past the end
  TStFiducialItem* GetItemByID(int32_t FeatId) const;
  void ClearSide(bool IsTop);
  int CountSide(bool IsTop) const;  // the side's items that are not selected
  void SetPositionAsSelected(bool IsTop, TQelPoint Position);
  void SetFeatIdAsSelected(int32_t FeatId);
  // The bottom fiducials follow the bottom paste data: the designer mirrors, then offsets.
  void MirrorBottomSide(bool XAxis);
  void Offset(TQelPoint P);
  QString Print() const;
};

// --- choosers without widgets ---------------------------------------------------------------------

// What the designer's combo boxes need: a caption and an integer tag per item.
class TStComboItems {
public:
  virtual ~TStComboItems() = default;
  virtual int Count() const = 0;
  virtual void AddItem(const QString& Caption, int32_t Tag) = 0;
};

// --- layer routines ---------------------------------------------------------------------------------

// "150um" up to 1 mm, "1.5mm" above with the user's decimal separator, "" for a negative length.
QString FormatStencilLength(int64_t Length);
// A component's rotation in degrees to a thousandth, with no more decimals than it needs: "90",
// "12.3" with the user's decimal separator (the float's own noise, 12.300000190..., left off).
QString FormatStencilRotation(float Degrees);
// A stencil size field in millimetres. The designer writes a decimal point and users type a point
// or a comma, so either is read, whatever the system's locale; false for a text that is no number.
bool ReadStencilSizeMm(const QString& Text, double& Mm);
// "Top", "Bottom", "Top/Bottom"; Both overrides with "Top and Bottom"; no flag leaves Text as it is.
void StencilSideText(bool Top, bool Bottom, bool Both, QString& Text);

// True when Folder holds a "*.tss" file (not a folder) whose base name equals Name, ignoring case.
bool StencilScriptExists(const QString& Name, const QString& Folder);
// The base name of the file that StencilScriptExists finds (one of exactly that case first);
// empty when there is none. Replacing a script writes into this file, not into a second one whose
// name differs in case only.
QString StencilScriptStoredName(const QString& Name, const QString& Folder);
// The scripts folder is the folder of the per-user configuration file.
bool StencilScriptExists(const QString& Name);
QString StencilScriptsFolder();

TQelLayerItem* StencilLayer(TQelBoard& Board, int32_t LayerID);
bool FrameHasNumberMark(TQelBoard& Board);
// Keeps tags 10..9999 as they are; otherwise gives tags outside 10..99 the index + 100.
bool RetagLayerShapes(TQelLayerItem* Layer);
bool RetagPasteLayers(TQelBoard& Board);
bool DeleteNamedFeatures(TQelBoard& Board, const QString& Name, int32_t LayerID);
bool PurgeUnusedShapes(TQelLayerItem& Layer);
void RenumberShapeTags(TQelLayerItem* Layer);
// A fresh frame layer "100000-pf.gbr": one 0.01 mm brush tagged 90 and four outline lines.
bool MakeFrameOutlineLayer(int32_t SizeX, int32_t SizeY, TQelBoard& Board);
// Fills List from Text ("80;100;30*") when empty, then Combo (unless it already has items).
void FillThicknessCombo(TStComboItems& Combo,
                        QStringList& List,
                        const QString& Text,
                        bool NotDefined);

// A frame layer as the Gerber X2 frame file: the aperture tags are the D-codes, since the
// outline (D90) and the text marks (D50..D58) are recognised by them when the file is loaded again.
std::unique_ptr<QBuffer> ExportStencilFrameGerber(TQelLayerItem& Layer);

// --- frame texts ------------------------------------------------------------------------------------

// The product texts a stencil frame can carry; empty ones are shown by their quoted label.
struct StencilFrameTextValues {
  QString Company;
  QString ProductName;
  QString Article;
  QString Number;
  QString Thickness;
  QString PasteSide;
  QString Description;
};

// Mode 1: the number at (X, Y); mode 2: number, article, name and company 5 mm apart; other modes:
// at the frame layer's marks (tags 50..58), which are removed. Zero X or Y means 5 mm. Texts are
// recorded in TextList; Size gets the text block's width and, negative, its height (the outline
// drawn under the pointer while the block is moved).
void PlaceFrameTexts(int Mode,
                     TQelBoard& Board,
                     const StencilFrameTextValues& Values,
                     bool& NumberPlaced,
                     int32_t X,
                     int32_t Y,
                     TStencilTextList& TextList,
                     TQelPoint& Size);
void PlaceFrameTexts(int Mode,
                     TQelBoard& Board,
                     const StencilFrameTextValues& Values,
                     bool& NumberPlaced,
                     TStencilTextList& TextList,
                     TQelPoint& Size);
bool PlaceFrameTexts(int Mode, TQelBoard& Board, const StencilFrameTextValues& Values, TStencilTextList& TextList);
// Turns the texts back into marks on the frame layer (moved by X, Y), for saving a frame file.
bool PlaceFixedFrameTexts(TQelBoard& Board, const TStencilTextList& TextList, int32_t X, int32_t Y);
