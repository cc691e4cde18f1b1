#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// A board's stack-up as one line of text, the compact build description: the thickness in µm,
// "=", an optional link "<n>", the items top to bottom separated by blanks, an optional default
// material after "|" and an optional thickness tolerance after "{". Parsing never fails on
// malformed text; only integer overflow (EIntOverflow) and a bad item index (ERangeError) raise.

enum TCBDLayerStyle : uint8_t {
  clsConductor,
  clsPlating,
  clsDielectric,
  clsCore,
  clsPrepreg,
  clsThermal,
  clsStiffener,
  clsAdhesive,
  clsSolderMask,
  clsCoverLay,
  clsAirGap,
  clsOther
};

// Pressed thickness in µm of one prepreg ply of a glass style ("1080" -> 70); 0 for unknown ones.
int32_t GlassStyleThickness(const QString& style);
// Pressed thickness of a ply list such as "1x3313+1x7628+1x3313"; text from "(" on is ignored.
int32_t PlyThickness(const QString& plies);

// One laminate material. Its text form is ["Name^IPC^Tg^Y|N^Manuf^Descr^CTI"] with trailing
// empty fields left out.
struct TCBDMatl {
  bool Active = false;  // false: the record holds no material
  QString Descr;
  bool HalFree = false;
  QString IPC;  // slash sheet, such as "4101/21"
  QString Manuf;
  QString Name;
  int32_t Tg = -1;  // °C; -1 when not given
  int32_t CTI = 0;  // 0 when not given

  TCBDMatl() = default;
  // The material of a material text or an alias, for an item of the given style.
  TCBDMatl(const QString& desc, TCBDLayerStyle style);

  void Clear();
  void ParseText(const QString& text);
  QString ToCBD() const;
  QString Details() const;
  QString DisplayName() const;
  QString ShortName() const;
  bool IsDefault() const;
};

// One item of a build.
struct TCBDLayer {
  QString fCBD;    // the token as written, blanks for "_", with suffix and material part
  QString fDescr;  // the material part after "}" or "\"
  bool fFlex = false;
  bool fImped = false;
  int32_t fLayerNo = -1;  // copper layer (1 = top) the item belongs to
  TCBDMatl fMatl;
  TCBDLayerStyle fStyle = clsOther;
  int32_t fThick = -1;  // µm; negative: free, derived from the build's thickness

  TCBDLayer() = default;
  // Cu: the token stands where the build expects copper.
  TCBDLayer(const QString& aCBD, bool Cu);

  QString GetToken() const;
  QString GetBaseToken() const;
  int32_t GetThickness() const;
  bool IsCopper() const { return fStyle == clsConductor || fStyle == clsPlating; }
  bool IsDielectric() const;
  QString ThicknessText() const;
  QString ItemText() const;
  QString StackupLine() const;
  uint32_t GetColor() const;    // a platform colour value $00BBGGRR (or a system colour)
  uint32_t GetPdfColor() const;  // the same colour with 7 in the top byte
};

// The system colour "button face" that the air gap item is drawn with on screen.
constexpr uint32_t kClBtnFace = 0xFF00000F;

// A parsed build. The fields are the parser's results; items are reached through GetItem, which
// hands out copies.
class TCompactBuild {
public:
  explicit TCompactBuild(const QString& aCBD = QString());

  QString fBld;     // base tokens, one per line ending CR LF
  QString fBldMat;  // the items part after the "ALU" expansion
  QString fCBD;     // the normalised text
  int32_t fCore = 0;
  int32_t fCuO = 0;
  int32_t fCuI = 0;
  QString fDefMatl;
  int32_t fFlexLay = 0;
  bool fFree = true;
  int32_t fFreeCount = 0;
  int32_t fLay = 0;
  int32_t fLinkLayer = -1;
  QString fMatl;
  TCBDMatl fDefMatlRec;
  int32_t fProdType = 1;  // 1 rigid, 5 flex, 9 rigid-flex, 13 metal base
  int32_t fThk = 0;
  QString fTol;

  int32_t ItemCount() const { return static_cast<int32_t>(fItems.size()); }
  TCBDLayer GetItem(int32_t I) const;
  int32_t AddItem(const TCBDLayer& item);
  void ClearItems() { fItems.clear(); }
  int32_t IndexOfLayer(int32_t lay) const;

  int32_t TotalThickness() const;
  int32_t FreeThickness() const;
  int32_t MaxPrepregThickness() const;
  int32_t CuBaseThk(bool Outer) const;
  int32_t LayerCuThickness(int32_t N) const;
  int32_t MaxCu() const { return fCuO > fCuI ? fCuO : fCuI; }
  int32_t CountCuWeightLayers(int32_t cls) const;
  QString GetCuWt(bool Finished, bool Oz, bool Outer) const;
  static QString CuText(int32_t um);
  QString CopperText() const;
  int32_t GetTg() const { return fDefMatlRec.Tg; }
  int32_t GetCTI() const { return fDefMatlRec.CTI; }
  QString MaterialText() const;
  bool IsHalogenFree() const;
  bool HasPlating() const;
  bool HasImpedance() const;
  bool HasThermalCarrier() const;
  bool HasInnerCarrier() const;
  bool IsPrepregCoreAlternating() const;
  bool HasSpecialMaterial() const;
  int32_t WeightPerArea() const;
  QString StackupText() const;

private:
  int32_t platingRun(int32_t index, int32_t step, int32_t limit) const;

  std::vector<TCBDLayer> fItems;  // top to bottom
};
