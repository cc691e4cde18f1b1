#pragma once

// The layer stack that the import sidebar paints: one row per linked layer in physical order, the
// copper build, which rows are visible, and where rows, board bands and drill bars go. The frame
// paints from this and turns clicks into calls; everything here is testable without windows.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

struct TLay {
  int32_t LayerID = -1;  // negative copper is kept as its positive twin
  QString Filename;      // CR LF separated
  int32_t DepthID = 0;   // a drill row's span
  int32_t DisplayColor = 0;
  bool HasBox = false;      // the row's visibility box was made
  bool BoxVisible = false;  // ... and is shown (the row is linked)
  bool Checked = false;

  TLay() = default;
  TLay(int32_t ID, const QString& AFilename, int32_t Depth);
  int32_t LayColor() const;  // the band colour, $00BBGGRR
  bool IsDrillRow() const;
};

struct TLays {
  std::vector<TLay> Lays;

  void Add(const TLay& l);
  void Clear() { Lays.clear(); }
  void ClearLay(int32_t id);
  void Remove(int32_t id);
  int Count() const { return int(Lays.size()); }
  int IndexOf(int32_t id) const;  // the last matching row, -1 when none
  void Sort();
};

// Copper builds: the item indexes of the build box.
constexpr int cbNone = 0;
constexpr int cbSingleBottom = 1;
constexpr int cbSingleTop = 2;
constexpr int cbDouble = 3;
constexpr int cbMulti = 4;

// One painted element, in row units from the top of the paint area.
struct TStackItem {
  enum Kind { Row, Band, Gap } kind = Row;
  int row = 0;     // row position
  int lay = -1;    // index into the rows for Row
};
struct TDrillBar {
  int lay = -1;       // the drill row
  int column = 0;     // from the left of the drill columns
  bool bar = false;   // false when the stack shows no copper ends
  int top = 0, bottom = 0;  // pixel extent of the hole
  bool sleeve = false;      // plated span in a double or multilayer build
};
struct TStackLayout {
  int headerRows = 4;
  std::vector<TStackItem> items;
  std::vector<int> rowAt;  // lay index painted at each row position, -1 for none
  std::vector<TDrillBar> drills;
};

class TImportStack {
public:
  TImportStack() { Clear(); }
  void Clear();

  const TLays& Lays() const { return FLays; }
  TLays& Lays() { return FLays; }
  int Build() const { return FBuild; }
  int Spin() const { return FSpin; }
  // Sets the build and spin as the controls do; adds inner copper rows a build needs.
  void SetBuild(int build, int spin);

  int32_t CopperLayers() const;
  void SetCopperLayers(int32_t n);
  int32_t InnerLayers() const { return FBuild == cbMulti ? FSpin - 2 : 0; }
  int32_t DrillLayers() const;

  void Link(int32_t ID, const QString& AFilename, int32_t Depth);
  void Unlink(int32_t ID);
  bool IsLinked(int32_t ID) const;
  bool Visibility(int32_t ID) const;
  bool SetVisibility(int32_t ID, bool vis);  // false when the row is not linked
  QString VisibleLayers() const;
  bool ChangeDepth(int32_t ID, int32_t Depth);
  void ShowSide(bool Bottom);

  // The show and hide items of the popup.
  void ShowTop() { showOnly(false); }
  void ShowBottom() { showOnly(true); }
  void ShowAll(bool vis);
  // Copper layer N of the build (0 when the build has none), and "Show layer N".
  int32_t CopperOfNumber(int n) const;
  void ShowCopper(int n);
  void ShowContour();
  void ShowDrills();
  void RestoreColors(bool classic);

  // Whether a non-drill row is painted in the current build.
  bool RowShown(const TLay& l) const;
  TStackLayout Layout(int rowHeight) const;

private:
  void applyBuild();
  void showOnly(bool bottom);

  TLays FLays;
  int FBuild = cbDouble;
  int FSpin = 4;
};
