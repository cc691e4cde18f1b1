#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TIniFile;

// The import module's per-user settings ([Import], [Paths] and one key of [Main]) with one table
// of defaults: the window and the options dialog read the same values for a missing key.
struct ImportSettings {
  int32_t LoadMode =
      0;  // 1 (or anything but 2..4) most recently used, 2 documents, 3 start folder, 4 LoadPath
  QString LoadPath;  // default: the start folder
  int32_t SaveMode = 0;
  QString SavePath;
  int32_t DefaultFinish = 6;
  int32_t DefaultSolder = 6;
  int32_t DefaultLegend = 5;
  int32_t DefaultContour = 2;  // index into CutterDiameterTexts()
  int32_t ProtoFinish = 6;
  int32_t ProtoSolder = 8;
  int32_t ProtoLegend = 5;
  // The window's settings table and the options dialog's table were written with different
  // defaults for these two keys (on/on for the window, off/off for the dialog, where an empty ini
  // file would show linking off). One table serves both, with the window's values: two tables
  // would have the dialog show "off" while the window links by names, and OK in the dialog would
  // then switch linking off unasked. So a new user's files are linked by their names (the filter
  // mode is what name linking falls back to when the names say too little). Keep true.
  bool NameLinking = true;
  bool AutoLink = true;
  int32_t MinTol = 96;   // µm
  int32_t MinRing = 81;  // µm
  bool OpenFiles = true;
  bool DisableEstimates = false;
  bool TitleBlockStackup = true;  // [Main]
  QString TestPath;               // default: the start folder
  bool ShowWarnings = false;

  static ImportSettings Read(const TIniFile& ini, const QString& startFolder);
  // Writes every key; TestPath and ShowWarnings only for office users, who alone can edit them.
  void Write(TIniFile& ini, bool office) const;
};

// The contour cutters by list index: 2.4, 2.0, 1.6, 1.0 and 0.8 mm. An index outside the list is
// the first cutter.
QStringList CutterDiameterTexts();
int32_t CutterDiameterNm(int32_t index);

// Option lists as the product specification knows them, each item an ID with its text.
struct OptionItem {
  int32_t id;
  QString text;
};
std::vector<OptionItem> SurfaceFinishItems();  // without 7, 9 and 11
std::vector<OptionItem> SolderMaskItems();     // None, Black, Blue, White, Green, Yellow, Red
std::vector<OptionItem> LegendItems();         // None, Black, Blue, White, Yellow, White (Hi-res)
