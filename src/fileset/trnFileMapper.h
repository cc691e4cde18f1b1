#pragma once

// The file-to-layer mapper: decides, without any window, which layer each file of a set of
// manufacturing files belongs to. The board opener uses it to turn a zip archive of Gerber and
// drill files into one board.

#include "readers/Recognizer.h"  // TFileType

#include <QString>

#include <cstdint>
#include <vector>

class QIODevice;

// One file of a set.
struct TtrnFile {
  QString Name;  // without folder
  TFileType FileType = ftUnused;
  int32_t LayerID = 0;          // 0 or less: not linked
  QIODevice* Stream = nullptr;  // the file's bytes; not owned (whoever added the file owns it)

  TtrnFile() = default;
  // With ftUnused and a stream, the type is recognised from the content. A name ending in
  // "---.gbr" is the contour file and enters linked to layer 256.
  TtrnFile(const QString& AName, QIODevice* AStream, TFileType AFileType);

  bool IsGerber() const;
  bool IsDrill() const;        // Sieb & Meyer, drill, XYR, Excellon
  bool IsImage() const;        // Gerber, drill or IPC-D-356
  bool IsLayerFile() const;    // Gerber, Sieb & Meyer, drill, Excellon
  bool IsDrillFormat() const;  // Sieb & Meyer, drill, Excellon
};

class TtrnFileMapper {
public:
  void Add(const TtrnFile& AFile);
  // An older copy of a member (extension ".v" and a number) is left out (ftIgnore).
  void Add(const QString& AName, QIODevice* AStream, TFileType AFileType);
  void SwapFiles(int AIndex1, int AIndex2);
  int IndexOf(int32_t ALayerID) const;  // the first file with that layer ID, -1 when none
  int GetCount() const { return static_cast<int>(FFiles.size()); }
  // Raises Exception "Attempt to retrieve out of range file with index <n> from TtrnFileList".
  const TtrnFile& GetFile(int Index) const;
  TtrnFile& GetFile(int Index);

  // Links the files: the Gerber X2 file function first, then the layer the file name names,
  // then the drill type. FMethod reports how many layer files each step linked.
  void Process();

  std::vector<TtrnFile> FFiles;
  QString FMethod;

private:
  int linkedLayerFiles() const;
  bool allLinked() const;
  void reportStep(const QString& ALabel, int ABefore);
  void x2Step();
  void fileNameStep();
  void drillTypeStep();
};
