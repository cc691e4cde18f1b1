#pragma once

#include "platform/Archive.h"

#include <QString>

#include <cstdint>

class QIODevice;

// The kinds of file the recognizer tells apart. Ordinals are stored and compared: never reorder.
enum TFileType : uint8_t {
  ftGerber,     // RS-274-D: no extended commands
  ftXGerber,    // extended commands with an aperture definition
  ftXGbrNoApt,  // extended commands (a format statement) but no aperture definition
  ftSiebMeyer,
  ftDrill,  // drill data without routing codes
  ftText,
  ftPDF,
  ftRTF,
  ftZip,
  ftOther,   // nothing recognized
  ftUnused,  // assigned elsewhere, never by the content tests
  ftPnP,     // assigned elsewhere
  ftXYR,
  ftExcellon,  // drill data with routing codes
  ftRar,
  ftQEL,  // our own product file
  ftOpenDoc,
  ftOOXML,
  ftGzip,
  ftXML,
  ft2581,
  ftTar,
  ftODB,
  ftPicture,
  ftHpgl,  // assigned elsewhere
  ftGerberJob,
  ftExcel,
  ftBOM,  // assigned elsewhere
  ftDXF,
  ft356,
  ftIgnore,  // assigned elsewhere
};

// Bounds on the look into archives. A customer's upload can nest archives without end or unpack to
// far more than it occupies; past these bounds, or on a damaged archive, the archive's own kind is
// the answer.
struct ArchiveProbeLimits {
  int maxDepth = 3;                            // archives probed inside the outermost one
  // Unpacked bytes of one member, and of the whole probe with nesting: a customer archive's.
  int64_t maxMemberSize = CamArchiveLimits().maxMemberSize;
  int64_t maxTotalSize = CamArchiveLimits().maxTotalSize;
  int maxMembers = 20000;                   // members typed in the whole probe
};

// The kind of a stream's content, never of its name. Reads from the start and leaves the stream at
// position 0. With probeArchives, zip, gzip and tar archives are opened and their members typed
// (to tell ODB++ jobs and office documents from other archives); without it they are ftZip, ftGzip
// and ftTar. A null stream is ftOther.
TFileType RecognizeFileType(QIODevice* stream, bool probeArchives = true);
TFileType RecognizeFileType(QIODevice& stream, bool probeArchives = true);
TFileType RecognizeFileType(QIODevice& stream,
                            bool probeArchives,
                            const ArchiveProbeLimits& limits);

// RecognizeFileType of a file, archives probed. Raises EFileError when the file cannot be opened.
TFileType RecognizeFileTypeOfFile(const QString& fileName);

// Whether the kind is Gerber or drill data: the CAM data the readers draw into a layer.
bool IsGerberOrDrill(TFileType fileType);

QString FileTypeName(TFileType fileType);
QString FileTypeName(int fileType);  // "Other" outside the known kinds

// The value of the X2 file-function attribute among the first 41 lines from the stream's current
// position ("Copper,L1,Top"), "" when there is none. Leaves the stream at its end.
QString GetX2FileFunction(QIODevice& stream);
// The part of a file's bytes that GetX2FileFunction and GerberAttributeLevel look at: its first
// 41 lines (the whole when it has fewer). Enough to keep of a file only looked at for those.
QByteArray AttributeHead(const QByteArray& bytes);

// How much of Gerber's attribute language the first 41 lines use: 4 component attributes, 3 X2
// attributes, 2 extended commands, 1 coordinates only, 0 none of these. Leaves the stream at 0.
int GerberAttributeLevel(QIODevice& stream);
