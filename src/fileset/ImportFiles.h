#pragma once

// The import file set: every file of a customer's data (held in memory, a large one mapped) with
// its content type, the layer it is linked to and what automatic linking found out about its name.
// A container with lookups, counts and name statistics; no windows, no persistence, no board.

#include "geometry/QelLayers.h"
#include "platform/OwningList.h"
#include "readers/Recognizer.h"

#include <QBuffer>
#include <QHash>
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct TtrnFile;
using TIntArray = std::vector<int32_t>;

class TImportFile {
public:
  // Takes str; without one the file named Name is loaded from disk (EFileError when it cannot):
  // a large one as a mapped copy of its own (MappedFileBuffer), a small one into memory.
  TImportFile(int32_t ID, const QString& Name, TFileType ft, std::unique_ptr<QBuffer> str);

  int32_t ID() const { return fID; }
  const QString& FullName() const { return fFileName; }
  QString Name() const;  // without folders
  QString Path() const;  // the folders with a trailing separator
  QString Ext() const;   // with its dot, as written
  int32_t Size() const { return static_cast<int32_t>(fStream->size()); }
  QBuffer& Stream() const { return *fStream; }
  TFileType FileType() const { return fFileType; }
  // Every change of type, also to the same type, unlinks the file.
  void SetFileType(TFileType ft);
  const TQelLayerID& Layer() const { return fLayer; }
  void SetLayer(const TQelLayerID& ALayer) { fLayer = ALayer; }
  bool IsGerber() const;
  bool IsImage() const;  // a file that draws a layer

  // The text (one byte per character, Windows-1252) goes in front of the content.
  void AddHeader(const QString& s);
  // The text goes after the leading %-blocks of a Gerber file (among its first 3000 bytes) and the
  // line breaks that follow them.
  void InsertHeader(const QString& s);
  // Appends the file as it was received, without any header added, to str; leaves Stream() at 0.
  void GetOrgStream(QIODevice& str) const;
  int32_t OrgPos() const { return fOrgPos; }
  // The file as the mapper sees it; the stream stays this file's.
  TtrnFile AsTtrnFile() const;

  bool UserLinked = false;
  bool Viewed = false;
  QString Report;
  int32_t DrillDepth = 0;
  QString AnalyzedString;
  int32_t GuessedLayerId = -1;
  TLayerStyle Style = lyNone;
  TLayerSide Side = lsNone;
  int32_t LayerNumber = -1;
  int32_t WordsMatch = -1;
  QString ReadMeText;
  int32_t ReadMeMatchCnt = -1;
  int32_t ReadMeListIndex = -1;
  int32_t DrillStart = -1;
  int32_t DrillEnd = -1;
  // The rule that linked the file automatically ("Gerber X2 file function", "Filename analysis",
  // "Filter Eagle", ...), shown next to its layer; empty for a file linked by hand or not linked.
  QString LinkMethod;

private:
  int32_t fID;
  QString fFileName;
  TQelLayerID fLayer{-1};
  int32_t fOrgPos = 0;
  std::unique_ptr<QBuffer> fStream;
  TFileType fFileType;
  // Where each header went (position, length), in the order they were put in: taking them out
  // backwards gives the customer's bytes whatever their kind.
  std::vector<std::pair<qsizetype, qsizetype>> fHeaders;
};

class TImportFiles : public OwningList<TImportFile> {
public:
  qsizetype IndexOf(int32_t FileID) const;
  qsizetype IndexOfName(const QString& s) const;  // by Name, ASCII letters in any case
  int32_t FileIDOf(int32_t LayerID) const;
  bool IsLinked(int32_t LayerID) const;
  TQelLayerID LayerOf(int32_t FileID) const;  // layer 0 ("Not used") for an unknown file
  // Only for a linked layer: otherwise raises the list's index error.
  QString NameOfLayerId(int32_t LayerID) const;
  TIntArray IndexOfStyles(TLayerStyle sty) const;
  bool IsPresent(TLayerSide ls, TLayerStyle ly) const;
  QString ImageNames() const;  // each name followed by CR LF
  int32_t CountImageFiles() const;
  int32_t CountGerberFiles() const;  // RS-274X with apertures only
  int32_t CountDrillFiles() const;
  int32_t CountGerberDrillFiles() const;
  int32_t CountLayerNuOfIL(int32_t nu) const;
  QHash<int32_t, int32_t> InnerLayerNumberCounts() const;  // CountLayerNuOfIL of every number, in one pass
  int32_t GetNextIlNumber() const;
  int32_t GetNextIlLayerId(bool positive) const;
  bool HasNonCuLayerNu() const;
  qsizetype GetIndexOfMaxReadmeHits() const;
  bool NamesOnlyByNumbers() const;
  bool CommonGbrFileCount() const;
  bool CommonExt() const;
  QString CommonExtStr() const;
  QString CommonPart() const;
  QString CommonPartDrill() const;
  void ResetTextLink(bool ResetReadme);
  void ResetReadMeText();

  bool InnerLayersOK = false;
  int32_t LayerCount = 0;
};

// The common part of a list of strings: the longest prefix of the first that every other one
// contains (any case, anywhere), else the longest proper suffix of it that they all contain.
// Results shorter than AMinLength count as none (AMinLength 3 also skips the suffix pass when the
// prefix pass found only a short one). A single string is the result as it is.
QString CommonPartOf(const QStringList& AStrings, int AMinLength);

// True when the text starts with decimal digits that make a 32-bit integer.
bool StartsWithInt32(const QString& s);
