#pragma once

// The file-name analysis of the mapper: each name is read in one of several ways (modes) for side
// words and style words; an attempt then makes one reading of the whole set consistent (outer and
// inner copper ordered, mask sides paired) and gives layer IDs from style, side and position.

#include "fileset/trnFileMapper.h"

#include <functional>

// One file as one reading of the names sees it.
struct TtrnAttemptFile {
  int32_t Idx = -1;  // in the mapper
  QString FileName;
  TFileType FileType = ftUnused;
  int32_t LayerID = 0;
  TLayerStyle Style = lyNone;
  TLayerSide Side = lsNone;
  int32_t LayNo = -1;  // the first number of the name, later the copper position from the top
  int32_t DrillStart = -1;
  int32_t DrillEnd = -1;
  QString Text;         // the analysed part of the name
  bool Linked = false;  // the file had a layer ID before

  bool IsGerber() const;
  bool IsDrillFormat() const;
  bool IsLayerFile() const;
};

// The reading of Protel's and Altium's letter extensions (".GTL", ".G1", ".GKO"); other files are
// read as in mode 4.
constexpr int32_t kProtelMode = 7;

// Reads one file of the mapper in mode 0 to 7 (the name analysis's attempts) or 10 (the second
// reading of solder masks, which skips the mask words).
TtrnAttemptFile AnalyzeTrnFile(const TtrnFile& AFile,
                               int32_t AIdx,
                               int32_t AMode,
                               const TtrnAnalysisContext& AContext);

class TtrnLinkAttempt {
public:
  void Clear() { FFiles.clear(); }
  void Add(const TtrnAttemptFile& AFile) { FFiles.push_back(AFile); }
  int GetCount() const { return static_cast<int>(FFiles.size()); }
  const TtrnAttemptFile& GetFile(int Index) const;
  // The first layer file of the style test and side (-1 when none) and their number. A test on
  // lyCopper takes every copper style, on lyDrill every drill style; lsNone as ASide: any side.
  int IndexOf(TLayerStyle AStyle, TLayerSide ASide = lsNone) const;
  int CountOf(TLayerStyle AStyle, TLayerSide ASide = lsNone) const;

  // Makes the reading consistent and gives layer IDs; Perf is then the share of layer files that
  // have one, in percent, and Kept the share that keep it once every layer goes to one file (two
  // files on the outline keep one). AFiles and AContext serve the second reading of masks.
  void Process(const std::vector<TtrnFile>& AFiles, const TtrnAnalysisContext& AContext);

  std::vector<TtrnAttemptFile> FFiles;
  int32_t Perf = 0;
  int32_t Kept = 0;

private:
  void resetUnlinked();
  bool innerNumbering();
  void maskSides(TLayerStyle AStyle);
  void giveLayerIDs();
  int keptLayerFiles() const;
};

// Rounds ANum / ADen (ADen > 0) to the nearest integer, halves to the even one.
int32_t RoundHalfEvenRatio(int64_t ANum, int64_t ADen);
