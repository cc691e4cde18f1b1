#pragma once

// The logic of the import window's file list: the import set and everything that belongs to the
// set as a whole (link filters, an old order package, an ODB++ job, the archive's name and the
// package's texts), adding files and archives, linking files to layers by hand and automatically,
// and the events that tell the owner. No widgets: the frame TfraFileGrid puts a grid, the layer
// popups and the progress window over it through TFileGridView, and tests drive it offscreen.

#include "fileset/ImportFiles.h"
#include "platform/Exception.h"
#include "readers/Recognizer.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class QIODevice;
class TLinkFilter;
class TLinkFilters;
class TOldMos;
class TdmAccessZIV;

// Linking that cannot go on: the drill layers are all taken, a basic Gerber file needs a table
// that cannot be made.
struct EFileGridError : Exception {
  using Exception::Exception;
};
// The drill layers are all taken: one more drill file cannot be linked.
struct EDrillLayersFull : EFileGridError {
  using EFileGridError::EFileGridError;
};

// The import module's saved work files protect their members with a passphrase; archives that
// hold such work can be added again with it. Obfuscation, not protection: never logged or shown.
// The passphrase is the configuration file's [Import] WorkFilePassphrase, by default this one.
extern const char16_t* const kWorkFilePassphrase;
QString WorkFilePassphrase();

// What the frame shows of the model. Every hook may be empty (tests, tools): it is skipped.
struct TFileGridView {
  std::function<void()> UpdateGrid;                 // the one redraw of the grid's rows
  std::function<void(bool busy)> SetWaitCursor;     // hourglass on, and off again
  std::function<void()> ProcessMessages;            // lets the window repaint
  std::function<QStringList(const QString& folder)> AskOpenFiles;  // several existing files
  std::function<void(qsizetype index)> FocusRow;                    // the file's row
  std::function<void(qsizetype index1, qsizetype index2)> HideAllBut;  // a conflict's two rows
  std::function<void(int32_t steps)> ProgressOpen;
  std::function<void()> ProgressStep;
  std::function<void(bool visible)> ProgressVisible;
  std::function<void()> ProgressClose;
  std::function<void(int32_t copperLayers)> CopperLayersChanged;  // the Gerber popup grows
  std::function<void(const QString& text)> CopyText;              // onto the clipboard
};

// The entries of the popup of non-image targets that may be chosen for a file.
struct TOtherTargets {
  bool Documentation = false;  // "&Documentation" (tag 128), else "User layer" (tag 1792)
  bool FirstIsDocumentation = false;
  bool Assembly = false;  // the assembly entries, the parts list and the two pick-and-place ones
  bool Netlist = false;   // "IPC-D-356 netlist"
  bool Unlink = false;    // "&Not Used (unlink)"
};

// What one search of a read-me found: its hits, and for each image file that a line names the
// last such line (its index and its text without the name and the noise).
struct TReadMeMatch {
  struct File {
    qsizetype index;
    QString text;
    int32_t line;
  };
  int32_t hits = 0;
  std::vector<File> files;
};

class TFileGrid {
public:
  // Answers of PerformFileLink.
  static constexpr int32_t lrDone = 0;
  static constexpr int32_t lrKept = 2;
  static constexpr int32_t lrQuit = 3;
  static constexpr int32_t lrReplaced = 6;

  TFileGrid();
  ~TFileGrid();
  TFileGrid(const TFileGrid&) = delete;
  TFileGrid& operator=(const TFileGrid&) = delete;

  // ---- events (the owner's answers; an empty one is skipped) -----------------------------------
  using TShowImage = std::function<void(QBuffer& FileStream,
                                        const QString& FullFileName,
                                        int32_t FileID,
                                        TFileType ft,
                                        bool& viewed)>;
  using TShowTwoImages = std::function<void(QBuffer& fs1,
                                            QBuffer& fs2,
                                            const QString& name1,
                                            const QString& name2,
                                            int32_t id1,
                                            int32_t id2,
                                            TFileType ft1,
                                            TFileType ft2,
                                            bool& viewed)>;
  using TShowTextEvent = std::function<void(QIODevice& Stream)>;
  using TNotify = std::function<void()>;
  using TLinkFile = std::function<void(QBuffer& FileStream,
                                       const QString& FullFileName,
                                       int32_t FileID,
                                       int32_t NewLayerID,
                                       int32_t PrevLayerID,
                                       TFileType ft,
                                       bool& Success,
                                       int32_t& ActualLayerID)>;
  using TDepthChange = std::function<void(int32_t FileID, int32_t DrillDepth)>;
  using TSetBoardLayerCount = std::function<void(int32_t CopperLayerCount)>;
  using TOnFilePopupPosReq = std::function<void(QPoint& P)>;

  TShowImage OnShowImage;
  TShowTwoImages OnShowTwoImages;
  TShowTextEvent OnShowText;
  TNotify OnClearImage;
  TLinkFile OnLinkFile;
  TLinkFile OnReplaceFile;
  TDepthChange OnDepthChange;
  TNotify OnLayersReq;
  TSetBoardLayerCount OnSetBoardLayerCount;
  TOnFilePopupPosReq OnFilePopupPosReq;
  TNotify OnBeforeAutoLink;
  TNotify OnAfterAutoLink;
  TNotify OnResetColors;
  TShowTextEvent OnBoardSpecs;

  TFileGridView View;
  // The connection the shared link filters go through; null: the session's.
  TdmAccessZIV* Access = nullptr;

  // ---- state -----------------------------------------------------------------------------------
  void Clear();
  void RefreshFilters();
  void UpdateGrid();  // the one redraw entry
  int32_t NextAvailableFileID() { return fNextID++; }

  bool AutoLink() const { return fEnAutolink; }
  void SetAutoLink(bool b) { fEnAutolink = b; }
  bool NameLinking() const { return fEnNameLinking; }
  void SetNameLinking(bool b);
  const QString& NameLinkText() const { return fNameLinkText; }
  bool HideCommon() const { return fHideCommon; }
  void SetHideCommon(bool b);
  bool HideLinked() const { return fHideLinked; }
  void SetHideLinked(bool b);
  bool HideNonImg() const { return fHideNonImg; }
  void SetHideNonImg(bool b);
  bool HideZipFolder() const { return fHideZipFolder; }
  void SetHideZipFolder(bool b);
  int32_t CopperLayers() const { return fCopperLayers; }
  void SetCopperLayers(int32_t Value);
  int32_t HelpState() const { return fHelpState; }
  void SetHelpState(int32_t s) { fHelpState = s; }
  bool NOR01() const { return fNOR01; }
  void SetNOR01(bool b) { fNOR01 = b; }
  const QString& ZipName() const { return fZipName; }
  const QString& PublishInfo() const { return fPublishInfo; }
  const QString& Remarks() const { return fRemarks; }
  const QString& MRUPath() const { return fMRUPath; }
  void SetMRUPath(const QString& p) { fMRUPath = p; }
  bool Busy() const { return fBusy; }

  TImportFiles& ImportFiles() { return fList; }
  const TImportFiles& ImportFiles() const { return fList; }
  QBuffer* ODB() const { return fODB; }  // the stream of one of the set's files
  TOldMos* OldMos() const { return fOldMos.get(); }
  TLinkFilters* Filters() const { return fFilters.get(); }

  // ---- queries ---------------------------------------------------------------------------------
  qsizetype FileCount() const { return fList.Count(); }
  TImportFile* Files(qsizetype i) const { return fList.Items(i); }
  TImportFile* FileByID(int32_t ID) const;  // the last with that ID; null when none
  TLinkFilter* Filter() const;
  QString FilterName() const;
  bool IsODB() const { return fODB != nullptr; }
  bool IsOldMos() const { return fOldMos != nullptr; }
  QString BoardSpecs() const;
  QString Fresedim() const;
  QString FileList() const;
  bool PeelOffTop() const;
  bool PeelOffBottom() const;
  int32_t AvgFileNameLength() const;  // only for a non-empty set
  int32_t CntImageFiles() const;
  int32_t CntNonImageFiles() const;
  QString CommonName() const;
  QString CommonPartOfFileNames() const;
  bool CommonExt() const;
  QString LinkedLayers() const;
  int32_t LayerOf(int32_t FileID) const;
  int32_t FileOf(int32_t LayerID) const;
  qsizetype FileIndexOf(int32_t LayerID) const;
  bool IsCadint380() const;
  bool IsUnlinkedOK() const;

  // ---- adding files ----------------------------------------------------------------------------
  // The open-dialog form: the remembered folder, "" when the dialog was cancelled.
  QString AddFiles(const QString& Path);
  // The list form: the folder of the last existing file.
  QString AddFiles(const QStringList& Files);
  // One stream the caller hands over; the file added, null for a missing or empty stream.
  TImportFile* AddFile(const QString& FileName, std::unique_ptr<QBuffer> ms);
  void AddImportFile(const QString& name, TFileType ft);
  // A drill file cut at its "M30" lines into programs, each a file of the set. Without bytes the
  // file named name is read from disk.
  void SplitDrillPrograms(const QString& name, const QByteArray* bytes = nullptr);
  // The archive's members become files; false when nothing was added because the archive could
  // not be read or the user cancelled. The ODB++ choice leaves ODBChosen() set.
  bool ExtractZip(const QByteArray& stream, const QString& archiveName = {});
  bool ExtractRar(const QString& name);
  bool ODBChosen() const { return fOdbChosen; }
  void InsertGerberHeaders();
  QString GerberHeaderFor(const QString& name) const;
  QString GerberHeader() const;
  QString RouteApertureTable() const;

  // ---- manual linking --------------------------------------------------------------------------
  int32_t PerformFileLink(qsizetype FileListIndex, int32_t NewLayerID, bool silent);
  void UnlinkFile(TImportFile& file);
  int32_t NextAvailableDrillLayer(bool Plated) const;
  int32_t NextAvailableDrillLayer(int32_t FileID, bool Plated) const;
  int32_t NextAvailableUserLayer() const;
  void ChangeDrillDepth(int32_t FileID, int32_t DrillDepth);
  int32_t DuplicateFile(int32_t OldFileID, int32_t NewLayerID);
  void CreateFilter(float DrillScale, int32_t DrillRot, bool DrillMirror);
  // The popups' choices for the file at index: a Gerber or drill entry with its tag, and an entry
  // of the popup of non-image targets.
  void LayerMenuChosen(qsizetype index, int32_t tag);
  TOtherTargets OtherTargets(qsizetype index) const;
  void OtherTargetChosen(qsizetype index, int32_t tag);

  // ---- automatic linking -----------------------------------------------------------------------
  void PerformLinking(bool WasEmpty);
  // The steps, public for the tests that check a rule on its own.
  void AnalyzeNames(int32_t pass);
  void ResolveLayers(bool ReadMePass);
  void GuessLayerIDs();
  int32_t LinkScore(bool UseGuesses) const;
  bool FindReadMe();
  void LinkGuessedLayers();
  void LinkByFilter();
  void LinkByOldMos();
  void ReportBoardLayerCount();
  // On the maker's machines (its job folder exists): one tab-separated line of how well the
  // names linked, onto the clipboard, for collecting over many customers' sets.
  void CopyLinkStatistics(int32_t best);
  int32_t LastPass() const { return fLastPass; }

private:
  class BusyGuard;
  class LayerHolders;
  struct Member;

  // PerformFileLink; holders, when given, finds a layer's files without a pass over the set.
  int32_t performFileLink(qsizetype FileListIndex, int32_t NewLayerID, bool silent, LayerHolders* holders);
  // performFileLink for a step that links many files: a drill file for which no drill layer is
  // left stays unlinked, the limit's message goes to drillLayersFull, and the step goes on. At its
  // end the step tells the message, once.
  int32_t linkInStep(qsizetype FileListIndex,
                     int32_t NewLayerID,
                     bool silent,
                     LayerHolders* holders,
                     QString& drillLayersFull);
  static void tellDrillLayersFull(const QString& message);
  int32_t nextAvailableDrillLayer(bool Plated, const LayerHolders* holders) const;
  int32_t nextAvailableUserLayer(const LayerHolders* holders) const;

  void linkAll(bool WasEmpty);  // PerformLinking without the guard against re-entry
  void showProgress(int32_t steps);
  void stepProgress();
  void closeProgress();
  QString guessMethod(const TImportFile& f) const;
  bool addArchiveMembers(std::vector<Member>& members, const QString& skipRoot);
  void addFileObject(std::unique_ptr<TImportFile> file);
  void splitDrill(const QString& name, const QByteArray& bytes);

  // name analysis (FileGridNames.cpp)
  int32_t GuessLayerFromKeywords(QString s,
                                 TImportFile& f,
                                 bool sideWords,
                                 bool removeNumber,
                                 bool maskReanalysis);
  int32_t GuessLayerFromProtelExt(QString s, TImportFile& f);
  void ResolveSides(TLayerStyle style);
  bool NumberInnerLayers(int32_t n, const std::vector<qsizetype>& copper, bool ReadMePass);
  bool OrderCopperByNumbers();
  // text: the read-me's lines, upper-cased. runs: the matches in the order they were applied.
  int32_t ReadMeHits(const QStringList& text,
                     const QString& common,
                     std::vector<TReadMeMatch>& runs);
  TReadMeMatch MatchReadMe(const QStringList& text, int32_t mode, const QString& common) const;
  int32_t applyReadMe(const TReadMeMatch& match);

  TImportFiles fList;
  std::unique_ptr<TLinkFilters> fFilters;
  std::unique_ptr<TOldMos> fOldMos;
  QBuffer* fODB = nullptr;  // owned by one of the set's files
  QByteArray fOdbBytes;     // the ODB++ archive while it is being added
  bool fOdbChosen = false;
  bool fConfirmAll = false;
  int32_t fCopperLayers = 0;
  bool fEnAutolink = false;
  int32_t fHelpState = 7000;
  bool fHideCommon = false;
  bool fHideZipFolder = false;
  bool fHideLinked = false;
  bool fEnNameLinking = false;
  QString fNameLinkText;
  bool fHideNonImg = false;
  QString fMRUPath;
  int32_t fNextID = 1;
  bool fNOR01 = false;
  QString fPublishInfo;
  QString fRemarks;
  QString fZipName;
  bool fProgressOpen = false;
  bool fBusy = false;
  int32_t fLastPass = -1;
};

// The text of an archive failure, by the codes the RAR component used (10 to 21); exposed for the
// tests of the mapping.
QString ArchiveErrorText(int32_t code);
int32_t ArchiveErrorCode(const QString& message);
