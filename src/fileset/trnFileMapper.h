#pragma once

// The file-to-layer mapper: decides, without any window, which layer each file of a set of
// manufacturing files belongs to. The board opener uses it to turn a zip archive of Gerber and
// drill files into one board; the import set shows its answer as JSON or Name=Value lines.
//
// Five sources are asked in a fixed order: a Gerber job file of the set, the X2 file function of
// each Gerber file, the best link filter, the analysis of the names (trnNameAnalysis.h) and the
// content types.

#include "geometry/QelLayers.h"
#include "readers/Recognizer.h"  // TFileType

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QIODevice;
class TLinkFilter;
class TdmAccessZIV;

// One file of a set.
struct TtrnFile {
  QString Name;  // without folder
  TFileType FileType = ftUnused;
  int32_t LayerID = 0;          // 0 or less: not linked
  QIODevice* Stream = nullptr;  // the file's bytes; not owned (whoever added the file owns it)
  QString Method;               // the source that linked it (a report label), empty when none
  int32_t LinkStep = 0;         // the step of Process that linked it: earlier steps know better

  TtrnFile() = default;
  // With ftUnused and a stream, the type is recognised from the content. A name ending in
  // "---.gbr" is the contour file and enters linked to layer 256.
  TtrnFile(const QString& AName, QIODevice* AStream, TFileType AFileType);

  bool IsGerber() const;
  bool IsDrill() const;        // Sieb & Meyer, drill, XYR, Excellon
  bool IsImage() const;        // Gerber, drill or IPC-D-356
  bool IsLayerFile() const;    // Gerber, Sieb & Meyer, drill, Excellon
  bool IsDrillFormat() const;  // Sieb & Meyer, drill, Excellon
  bool IsBoardLayer() const;   // read into a layer of the board: a layer file or XYR data
};

// What the name analysis knows of the whole set. Each mapper has its own, so mappers may run side
// by side.
struct TtrnAnalysisContext {
  QString CommonDrillPart;  // of the names without extension of the drill files
  QString CommonGbrExt;     // of the extensions of the Gerber files
  QString CommonGbrPart;    // of the names without extension of the Gerber files
  bool GbrExtEqual = true;  // every Gerber file has the same extension
  bool GbrNumeric = true;   // every Gerber file's name begins with a number
  bool SingleGbr = false;   // one Gerber file: its "common part" is its whole name
};

class TtrnFileMapper {
public:
  TtrnFileMapper();
  ~TtrnFileMapper();
  TtrnFileMapper(TtrnFileMapper&&) noexcept;
  TtrnFileMapper& operator=(TtrnFileMapper&&) noexcept;

  void Add(const TtrnFile& AFile);
  // An older copy of a member (extension ".v" and a number) is left out (ftIgnore).
  void Add(const QString& AName, QIODevice* AStream, TFileType AFileType);
  // Adds every member of a zip archive, typed by content, in archive order; the mapper owns their
  // streams until FreeZip or its end. Anything else is left alone. Members beyond the archive
  // limits (size, ratio) raise the archive's error and add nothing.
  void AddZip(QIODevice& AStream);
  void Clear();
  void Delete(int idx);
  void SwapFiles(int AIndex1, int AIndex2);
  int IndexOf(int32_t ALayerID) const;          // the first file with that layer ID, -1 when none
  int IndexOf(const QString& AFileName) const;  // by name, any case; -1 when none
  int GetCount() const { return static_cast<int>(FFiles.size()); }
  // Raises Exception "Attempt to retrieve out of range file with index <n> from TtrnFileList".
  const TtrnFile& GetFile(int Index) const;
  TtrnFile& GetFile(int Index);
  // Frees the streams that AddZip made and clears the files' references to them.
  void FreeZip();

  void Commonize();
  // Links the files; FMethod gets one line per source that linked any layer file. The link filters
  // are read from the configuration and, online, from the server (FAccess null: the session).
  void Process();

  // The files as a JSON list: "FileName", "FileType", "LayerName", "LayerID", one member a line.
  QString ToJson() const;
  // "LayerID=Name" lines.
  QString ToNVPs() const;
  // One line per file: its name, the layer it got and the source that linked it.
  QString LinkReport() const;

  const TtrnAnalysisContext& Context() const { return FContext; }

  std::vector<TtrnFile> FFiles;
  std::unique_ptr<TLinkFilter> FFilter;  // only while Process runs
  QString FMethod;
  TdmAccessZIV* FAccess = nullptr;

private:
  int linkedLayerFiles() const;
  bool allLinked() const;
  void reportStep(const QString& ALabel, int ABefore);
  void jobFileStep();
  void x2Step();
  void filterStep();
  void nameAnalysisStep();
  void drillTypeStep();
  void shareOutLayers();
  void markLinked(const std::vector<int32_t>& ABefore, const QString& AMethod);
  std::vector<int32_t> layerIDs() const;

  TtrnAnalysisContext FContext;
  std::vector<std::unique_ptr<QBuffer>> FZipStreams;
  int32_t FStep = 0;  // the step of Process running
};

// Where a board layer that another file already holds can go: the next free layer of its kind
// (further plated or unplated drills, user layers) after the IDs AIsTaken answers for; 0 when
// its kind has no further layer.
int32_t NextFreeLayerOfKind(int32_t ALayerID, const std::function<bool(int32_t)>& AIsTaken);

// The message of an index out of range, for the mapper and the attempts alike.
[[noreturn]] void RaiseTrnFileIndexError(int Index);
