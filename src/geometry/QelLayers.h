#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// The catalogue of layer IDs. The numbering is stored in product files and exchanged with the
// server and other programs: ranges of the ID say what a layer is.

enum TLayerSide : uint8_t { lsNone, lsNA, lsTop, lsBottom, lsInner };

enum TLayerStyle : uint8_t {
  lyNone, lyCopper, lyOuter, lyInner, lyInnerNeg, lySolder, lyNotation, lyPaste, lyGlue, lyCore,
  lyCarbon, lyGold, lyPrepreg, lyPeelOff, lyDrill, lyPltDrill, lyNPDrill, lyDrillDepth, lyRoute,
  lyPlatedRoute, lyScoring, lyUser, lyInternal, lyHoleFill, lyDrawing, lyMech, lyAssembly,
  lyCoatingNonCond, lyProbe, lyComponent,
};

struct TQelLayerID {
  int32_t ID = 0;
  bool Visible = false;

  TQelLayerID() = default;
  // Visible exactly for the contour, drills, top mask and legend, copper top and buried drills.
  explicit TQelLayerID(int32_t LayerID);
  // Recognises the ID from a Gerber X2 file-function text or from a file name.
  explicit TQelLayerID(const QString& s);

  void SetID(int32_t i) { ID = i; }
  void SetVisible(bool b) { Visible = b; }

  bool IsCopper() const { return ID >= 1280 && ID <= 1565; }
  bool IsCopperPos() const { return ID >= 1280 && ID <= 1309; }
  bool IsCopperNeg() const { return ID >= 1536 && ID <= 1565; }
  bool IsCopperInner() const { return (ID >= 1282 && ID <= 1309) || (ID >= 1538 && ID <= 1565); }
  bool IsDrill() const;
  bool IsDrillPlt() const;
  // The non-plated through drill: its own file (765) or a drill file linked as an NP drill.
  bool IsDrillNP() const { return (ID >= 528 && ID <= 543) || ID == 765; }
  bool IsBlind() const { return ID >= 720 && ID <= 751; }
  bool IsBlindBottom() const { return ID >= 720 && ID <= 735; }
  bool IsBlindTop() const { return ID >= 736 && ID <= 751; }
  bool IsBuried() const { return ID >= 4608 && ID <= 5291; }
  bool IsVia() const { return ID >= 368 && ID <= 383; }
  bool IsFlex() const { return ID >= 384 && ID <= 399; }
  bool IsMask() const { return IsMaskTop() || IsMaskBottom(); }
  bool IsMaskTop() const { return ID >= 768 && ID <= 777; }
  bool IsMaskBottom() const { return ID >= 1024 && ID <= 1033; }
  bool IsNotation() const { return ID == 769 || ID == 1025; }
  bool IsPaste() const;
  bool IsPasteEtch() const { return (ID >= 784 && ID <= 836) || (ID >= 1040 && ID <= 1092); }
  bool IsMechanical() const;
  bool IsUser() const { return ID >= 1792 && ID <= 1799; }
  bool IsSymbol() const { return ID >= 4099 && ID <= 4116; }
  bool IsPnP() const { return ID == 4160 || ID == 4161; }
  bool IsComponent() const { return ID >= 4240 && ID <= 4301; }
  bool IsDocumentation() const;
  bool IsTop() const;
  bool IsBottom() const;
  bool IsUpper() const;
  bool IsLower() const;
  bool IsDocumentSetLayer() const;
  bool IsDocumentSetAssyLayer() const;
  bool IsProductionFile() const;
  bool IsProductionPasteFile() const;
  bool IsPasteInCustomerZip() const;
  bool IsPasteInProductZip() const;
  bool IsProductionAssyFile(bool RFQOnly) const;
  bool IsProductionTestFixtureFile(bool IsTop) const;
  bool IsProductionDepanelFixture() const { return false; }

  // n for inner copper, user layers and embedded components; 0 otherwise.
  int32_t InnerLayerNo() const;
  int32_t CopperLayerNo(int32_t layers) const;  // from the top; -1 for non-copper
  TQelLayerID CopperBuddy() const;              // the other polarity; layer 0 for non-copper
  int32_t DrillDepth() const;
  int32_t DrillDelta() const;
  TQelLayerID DrillStart(int32_t layers) const;
  TQelLayerID DrillStop(int32_t layers) const;
  bool IsConnected(int32_t aID, int32_t layers) const;
  // The ID when the board is turned over; stored unless CheckOnly.
  int32_t Flip(int32_t LayCount, bool CheckOnly);
  int32_t ListOrder() const;
  static int32_t DrillLayerIDFromSpan(int32_t A, int32_t B, int32_t layers);
  static void SortDrillLayerIDs(std::vector<int32_t>& AIDs);

  QString LayerName() const;
  QString FileFunction() const;
  TLayerSide LayerSide() const;
  TLayerStyle LayerStyle() const;
  int32_t PasteEtchThickness() const;  // micrometres; 0 for other layers
  QString OutputProcessStyle() const;
  bool TovikProcessName(QString& PostProc, QString& Process, QString& FileName) const;
  QString FileSuffix(bool Over10) const;
  QString GerberFileFunction(int32_t layers, bool brief) const;
  // Colours hold red in the low byte, then green, then blue.
  int32_t DefaultColor() const;
  int32_t ClassicColor() const;
  // The "CustomColors" entry of the per-user configuration file; every call sees the file as it is.
  int32_t UserColor() const;

  // 0 when nothing is recognised.
  static int32_t GerberFileFunctionToID(const QString& tf);

  friend bool operator==(const TQelLayerID&, const TQelLayerID&) = default;
};

using TQelLayerIDArray = std::vector<TQelLayerID>;

// Buried drill spans between inner layers (1-based, upper < lower), and back.
int32_t buriedDrillID(int32_t innerUpper, int32_t innerLower);
void buriedDrillSpan(int32_t id, int32_t& innerUpper, int32_t& innerLower);

// Colours a view uses, falling back to each layer's default colour.
class TQelLayerColors {
public:
  TQelLayerColors() = default;
  static TQelLayerColors CreateGrayed();

  int32_t GetItem(int32_t LayerID) const;
  void SetItem(int32_t LayerID, int32_t Color) { fColors.insert(LayerID, Color); }
  // Takes every "layer=colour" line whose two sides are integers; ignores the others.
  void Populate(const QStringList& Vals);
  void ResetGrayed();
  void Clear() { fColors.clear(); }
  qsizetype Count() const { return fColors.size(); }

private:
  QHash<int32_t, int32_t> fColors;
};

enum TQelDwgHoleStatus : uint8_t { dhsNone, dhsHole, dhsStart, dhsEnd, dhsStartFromBot, dhsEndFromBot };

// The drill spans of a board arranged in the five columns of a stack-up drawing.
class TQelDwgHoles {
public:
  TQelDwgHoles(const QString& Depths, int32_t LayCnt);

  int32_t fDepths[5][5] = {};  // [column - 1][slot - 1]: drill IDs, 0 = empty
  bool fOverflow = false;      // some drill did not fit
  bool fThru = false;          // the board has drills that run through

  TQelDwgHoleStatus LayerStatus(int32_t Column, int32_t Layer, int32_t LayCnt) const;
};
