#pragma once

// The drill tab's own model of the linked drill files and their tools: manufacturing sizes with the
// rounding every report uses, the tool-list text that drill layers exchange, the depth texts and the
// hole and tool statistics that publishing reads. No windows: the frame shows what this holds.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TQelStepItem;
class TtrnProduct;

enum class TDrillType { dtPlated, dtUnplated, dtMixed };

// Display units of the tool grid.
constexpr int duMillimetre = 0;
constexpr int duMil = 1;
constexpr int duInch = 2;

class TDrillTool {
public:
  TDrillTool(int32_t ToolNr, int32_t OrigSize, bool Plated, int32_t HoleCount);

  int32_t ToolNr() const { return FToolNr; }
  int32_t OrigSize() const { return FOrigSize; }
  // The stored size rounded to the drill steps: 5 um below 0.18 mm, 50 um above; half a step
  // rounds up (the +1 nm keeps 1.025 mm from rounding to even).
  int32_t ManufSize() const;
  int32_t StoredManufSize() const { return FManufSize; }
  void SetManufSize(int32_t nm) { FManufSize = nm; }
  bool Plated() const { return FPlated; }
  void SetPlated(bool b) { FPlated = b; }
  int32_t HoleCount() const { return FHoleCount; }
  void SetHoleCount(int32_t n) { FHoleCount = n; }
  const QString& ViaProt() const { return FViaProt; }
  void SetViaProt(const QString& s) { FViaProt = s; }
  // "3=800000;P;120": number, rounded size, plating, holes.
  QString ToolString() const;

  // Sizes in the user's number format: mm "0.0#", mil "0", inch "0.000".
  QString ManSize(int unit) const;
  QString OrgSize(int unit) const;
  // Reads a size typed in unit ("." and "," both taken as the decimal separator); false when the
  // text is no number, leaving the size as it was.
  bool SetManSize(int unit, const QString& text);
  // The same for a number already read.
  void SetManSizeValue(int unit, double value);

  static int32_t RoundManufSize(int32_t nm);
  static QString SizeText(int32_t nm, int unit);

private:
  int32_t FToolNr;
  int32_t FOrigSize;
  int32_t FManufSize;
  bool FPlated;
  int32_t FHoleCount;
  QString FViaProt;
};

class TDrillFile {
public:
  TDrillFile() { Clear(); }
  void Clear();
  // Cleared with its tools dropped, keeping the ID under a new name.
  void Reload(int32_t FileID, const QString& FileName);

  int32_t Depth() const { return FDepth; }
  void SetDepth(int32_t d) { FDepth = d; }
  int32_t FileID() const { return FFileID; }
  void SetFileID(int32_t id) { FFileID = id; }
  int32_t LayerID() const { return FLayerID; }
  void SetLayerID(int32_t id) { FLayerID = id; }
  const QString& FileName() const { return FFilename; }
  void SetFileName(const QString& s) { FFilename = s; }
  // The copper layers where the file's span starts and stops.
  int32_t StartLayer(int32_t layers) const;
  int32_t StopLayer(int32_t layers) const;

  TDrillType DrillType() const;
  QString FileType() const;  // "Plated", "Unplated", "Mixed"
  // The depth column: "Top to bottom", "Top to <copper>", "Bot to <copper>" or the buried span.
  QString FileDepth(int32_t layers) const;

  int ToolCount() const { return int(FTools.size()); }
  TDrillTool* Tools(int i) const { return FTools[size_t(i)].get(); }
  TDrillTool* TNums(int32_t ToolNr) const;  // nullptr when absent
  QString ToolString() const;
  // Replaces the tools; a file on a layer that is not plated gets unplated tools only.
  void SetToolString(const QString& s);
  // Appends tools from a tool list as they are.
  void AddTools(const QString& s);

private:
  int32_t FDepth;
  int32_t FFileID;
  int32_t FLayerID;
  QString FFilename;
  std::vector<std::unique_ptr<TDrillTool>> FTools;
};

// One line of a pasted tool table, understood.
struct TPastedTool {
  int32_t ToolNr = 0;
  double Size = 0;
  int Unit = duMillimetre;
  bool Plated = true;
};
// The lines of a pasted table that name a tool and a positive size; the others are skipped.
std::vector<TPastedTool> ParsePastedTools(const QString& text, int gridUnit);

// The files of the drill tab in the order they were added, with the statistics and lists the
// import window reads and the accumulated global transformation.
class TDrillFiles {
public:
  void Clear();
  int Count() const { return int(FFiles.size()); }
  TDrillFile* Files(int i) const { return FFiles[size_t(i)].get(); }
  int IndexOf(int32_t FileID) const;  // -1 when absent
  TDrillFile* ByID(int32_t FileID) const;

  // Adds or reloads a file; depths below 528 become 766. Returns its index and whether it is new.
  int AddFile(int32_t FileID, int32_t LayerID, const QString& FileName, int32_t DrillDepth, bool& added);
  int RemoveFile(int32_t FileID);  // the index it had, -1 when absent
  bool ChangeDepth(int32_t FileID, int32_t DrillDepth);
  int32_t LayerOf(int32_t FileID) const;
  int32_t DepthOfLayer(int32_t LayerID) const;
  QString ToolList(int32_t FileID) const;

  int32_t HolesPlated() const;
  int32_t HolesUnplated() const;
  int32_t HolesBlindTop() const;
  int32_t HolesBlindBot() const;
  int32_t ToolsPlated() const;
  int32_t ToolsUnplated() const;
  int32_t ToolsBlindTop() const;
  int32_t ToolsBlindBot() const;
  int32_t MinHoleThru() const;
  int32_t MinHoleBlind() const;
  int32_t MinHoleBuried() const;
  int32_t BuriedDepths() const;
  QString DrillDepths() const;
  QString FilesByLayer() const;
  QString DrillMap() const;
  QString FileList() const;
  // "depth=id,id" for the files of one depth (766 takes 765 too); "" when none.
  QString FilesOfDepth(int32_t depth) const;

  // The global settings buttons by their tags: 10, -10, 2, 1, 90, 180.
  void ApplyHistory(int tag);
  double HistoryScale = 1.0;
  int32_t HistoryRotate = 0;
  bool HistoryMirror = false;

private:
  std::vector<std::unique_ptr<TDrillFile>> FFiles;
};

// The step's drill layers as the drill tab holds the files linked to them: each at its layer's
// depth, with its layer's tools and hole counts.
TDrillFiles DrillFilesOf(const TQelStepItem& step);
// The hole and tool counts and the smallest holes of the files into the product's record, as
// publishing writes them.
void SetDrillStatistics(TtrnProduct& p, const TDrillFiles& d);

// The attribute texts of the via-treatment items and their layer IDs; 0 when the text names none.
int32_t ViaProtLayerOf(const QString& attribute);
QString ViaProtText(int32_t layerID);
