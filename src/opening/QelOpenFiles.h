#pragma once

// Opening what the user or a module asks for into a board document: a product downloaded from
// the application server by its number, a file from disk, or a stream already in memory holding
// a product file, a zip archive of CAM files (an older product package or a customer's archive),
// or one Gerber, drill or XYR file. When the shown board is a panel, an opened board joins it as
// a further embedded step instead of replacing it.
//
// The opener sits above the readers, the file mapper and the product model's backend; the board
// model itself links none of them.

#include "platform/Exception.h"
#include "readers/Recognizer.h"  // TFileType

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QBuffer;
class TQelBoard;
struct AutoContourReport;
class TQelLayerItem;
class TQelStepContainer;
class TQelStepItem;

// Which members of an opened archive stay in the caller's archive stream.
enum TFilePreserve : uint8_t { fpNonGraphic, fpPaste, fpAll };

struct EProductNotFoundException : Exception {
  using Exception::Exception;
};
struct EUndefinedDCodeException : Exception {
  using Exception::Exception;
};
struct EMppRestrictionViolation : Exception {
  using Exception::Exception;
};

// What an opening tells besides the board. A board read from a damaged file looks whole: the
// readers' critical warnings are all that says otherwise, so the result cannot be dropped unseen.
struct [[nodiscard]] TQelOpened {
  TFileType FileType = ftOther;  // the type opened; an archive ends as ftZip
  // How the members of an archive were linked: the sources that linked them, a "Warning: " line
  // for every file that could not have the layer it claimed, and a line per member with the layer
  // it got. Then what the outline gave: "Warning: " lines when it gave no contour (with every gap
  // left open), "Note: " lines naming the gaps joined when it did.
  QString LinkReport;
  // The readers' critical warnings (damage, a file cut short, a stroke lost), each file's on a
  // line of its own under its name; empty when every file read whole.
  QString ReadReport;

  // What the user must hear before working with the board: the read report, then the files of
  // an archive that could not have the layer they claimed; empty when there is nothing to tell.
  QString Warnings() const;
};

// Tells the user through ShowMsg what Warnings() holds, naming the file opened; nothing when it
// is empty. For every window that opens a board.
void ShowOpenWarnings(const TQelOpened& AOpened, const QString& AFileName);

class TQelOpenFile {
public:
  // Opens AStream into ABoard (a new board when null). Whatever happens, also when a reader
  // raises, ABoard receives the opener's board (it may be a new one), idle, with its bound box
  // calculated when it was empty. A product file or archive in AStream comes back as a plain zip
  // archive ("PK") holding the members that stay (see TFilePreserve); whoever saves or uploads it
  // marks it first.
  static TQelOpened OpenStream(std::unique_ptr<TQelBoard>& ABoard,
                               const QString& AFileName,
                               QBuffer& AStream,
                               bool QEL1,
                               const QString& Drills,
                               TFilePreserve fp,
                               const QString& BVText,
                               int32_t RouteWidth);
  // A file from disk. For a product file or an archive, AZipStream is replaced by the archive
  // with the members that stayed. Raises EFileError when the file cannot be read, and
  // ENotSupportedException ("You have attempted to open a file which is not a valid ...") for a
  // product, cache (~<name>.tmp) or temporary panel file (.tmp) whose data cannot be read, or a
  // file named as one of those that holds nothing the opener reads.
  static TQelOpened OpenFile(std::unique_ptr<TQelBoard>& ABoard,
                             const QString& AFileName,
                             std::unique_ptr<QBuffer>& AZipStream);
  // A product from the server by its number. AMemoryStream receives the product's archive; when
  // a panel is shown and AMemoryStream already holds an archive, that one's members are merged
  // back in afterwards.
  static TQelOpened OpenProduct(std::unique_ptr<TQelBoard>& ABoard,
                                const QString& AProductNumber,
                                QBuffer& AMemoryStream,
                                TFilePreserve fp,
                                const QString& BVText,
                                int32_t RouteWidth,
                                bool NrIsID);
  // The product's file archive into AMemoryStream; Drills is emptied. Raises
  // EProductNotFoundException "Unable to locate product data for product <number>".
  static void DownloadFile(const QString& ProductNumber,
                           QBuffer& AMemoryStream,
                           QString& Drills,
                           bool NrIsID);
  // The nearest existing product number in the direction UpOrDown (+1 or -1), looked for within
  // 50 numbers; AProductNumber itself when there is none.
  static int32_t NextProduct(int32_t AProductNumber, int8_t UpOrDown);
  // The same, asking Cancelled before each number; a cancelled search gives AProductNumber.
  static int32_t NextProduct(int32_t AProductNumber,
                             int8_t UpOrDown,
                             const std::function<bool()>& Cancelled);
  static int32_t NextMix(int32_t AMixNr, int8_t UpOrDown);  // raises: not supported
  static void OpenMix(std::unique_ptr<TQelBoard>& ABoard,
                      const QString& AMixNr,
                      QBuffer& AMemoryStream,
                      TFilePreserve fp,
                      bool ShowFrame);

private:
  TQelOpenFile(std::unique_ptr<TQelBoard> ABoard,
               const QString& AFileName,
               QBuffer& AStream,
               TFileType AFileType,
               bool QEL1,
               const QString& Drills,
               TFilePreserve fp,
               const QString& BVText,
               int32_t RouteWidth);

  void open();
  void reportContour(const TQelStepItem& AStep, const AutoContourReport& AContour);
  void handBack(std::unique_ptr<TQelBoard>& ABoard);
  bool OpenByType(int32_t ALayerID);
  static bool Opens(TFileType AType);  // the kinds OpenByType handles
  // The refusal of a product, cache or temporary panel file, told apart by the file's name.
  static QString NotValidText(const QString& AFileName);
  static bool IsOwnFileName(const QString& AFileName);  // ".qel" or ".tmp"
  void ReadImage(int32_t ALayerID);
  void addLayer(std::unique_ptr<TQelLayerItem> ALayer);
  // Links the lone outline among the unlinked layers (see LoneOutline): its index, or -1.
  qsizetype linkLoneOutline(const std::vector<TQelLayerItem*>& AUnlinked);
  void ReadXYR(int32_t ALayerID);
  void OpenProductFile();
  void OpenArchive();
  void AddGerberHeader();
  int32_t PanelRouteWidth() const;
  static QString PublishInfoName(const QString& AText);
  void CacheProduct(bool KeepGerber);
  static void ConvertPnPLayers(TQelBoard& ABoard);
  static void PnPToComponents(TQelStepItem& AStep);

  void keepReport(const QString& AReport);  // a reader's critical warnings, under the file's name
  TQelStepContainer* panel() const;  // the board's step when it is a panel, else null
  TQelStepItem* targetStep() const;  // where a read layer goes: the step or the panel's last
  void addToPanel(std::unique_ptr<TQelStepItem> AStep);
  static std::unique_ptr<TQelStepItem> extractLastEmbedded(TQelStepContainer& APanel);

  std::unique_ptr<TQelBoard> FBoard;  // may be replaced while opening
  QString FFileName;       // of the file being opened; for an archive, of the member being read
  QBuffer* FStream;        // the caller's stream, or an archive member's; not owned
  QBuffer* FCallerStream;  // the caller's stream; not owned
  TFileType FFileType;
  int FZipFileCount = 0;  // members of the archive being opened; 0 when none is open
  bool FQEL1;             // an older product package: its Gerber files have no header
  QString FCutters;       // "fresedim.txt": D-code=diameter in mm, one per line
  QString FDrills;        // the header of an older package's plated through-drill file
  TFilePreserve FPreserve;
  QString FBVText;
  int32_t FRouteWidth;  // nanometres
  QString FLinkReport;
  QString FReadReport;  // the readers' warnings, by file
  int32_t FReadLayerID = -1;  // the layer the last file became
  TQelLayerItem* FReadLayer = nullptr;  // the layer the last file was read into; the step owns it
  bool FLayerAdded = false;   // the last file became a layer of the board
};

// The header an older product package's RS-274-D file of that layer is read with: the aperture
// wheel, and for the contour (256) the rout tools of the route-diameter text ACutters
// ("61=2.0" gives "%ADD61C,0.079*%"); lines joined by CR LF. The through drill (766) gets ADrills.
QString GerberWheelHeader(int32_t ALayerID, const QString& ACutters, const QString& ADrills);

// The name the opener caches opened archives under, as "~<name>.tmp" in the program's temporary
// folder; empty (the default) caches nothing. OpenFile clears it.
QString QelOpenCacheName();
void SetQelOpenCacheName(const QString& AName);
