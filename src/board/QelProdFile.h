#pragma once

// The product file: the package in which one product's board is stored and exchanged. It is an
// ordinary zip archive of deflated members whose first three bytes read "QEL" over the zip
// signature (platform/ZipSignature.h). Readers restore the signature in the stream they are given
// and leave it a plain zip archive; every path that saves or uploads a product stream marks it
// again.

#include "board/QelChangeDef.h"  // TQelChangeStyle

#include <QByteArray>
#include <QString>

#include <memory>

class QBuffer;
class QIODevice;
class TQelBoard;

// The members, in the order a product file holds them.
inline constexpr char kProdFileBoard[] = "board.qel";
inline constexpr char kProdFileBoardSpecs[] = "BoardSpecs.txt";
inline constexpr char kProdFilePublishInfo[] = "PublishInfo.txt";
inline constexpr char kProdFilePanelReport[] = "PanelReport.txt";
inline constexpr char kProdFileFiles[] = "files.txt";

// The texts a product file carries next to the board.
struct ProdFileTexts {
  QString BoardSpecs;  // the product's Name=Value specification
  QString PubInfo;     // the publish information
  QString PnlRpt;      // the panel report
  QString FileList;    // the product's files
};

// A text member: every line, the last included, ends with CR LF (lines split at CR LF, CR or LF),
// in the Windows-1252 code page without a byte-order mark.
QByteArray ProdFileTextBytes(const QString& AText);

// A new product file, marked and positioned at 0: "board.qel" holding ABoardStream unless it is
// empty, then each text that is not empty.
std::unique_ptr<QBuffer> WriteProdFile(const QByteArray& ABoardStream, const ProdFileTexts& ATexts);

// The board's product file, marked and positioned at 0. A new entry of ChangeStyle is added to
// AChanges (the board's change history) first, so the stream written next carries it; AChanges is
// the history written even when it is not ABoard's own (a copy written for the live board carries
// the live board's). A board whose step is empty gets no "board.qel". Raises what the board stream
// raises.
std::unique_ptr<QBuffer> WriteToZipArchive(TQelBoard& ABoard,
                                           TQelChangeDefList& AChanges,
                                           TQelChangeStyle ChangeStyle,
                                           const QString& BoardSpecs,
                                           const QString& PubInfo,
                                           const QString& PnlRpt,
                                           const QString& FileList);

// The same, adding the entry to the board's own change history.
std::unique_ptr<QBuffer> WriteToZipArchive(TQelBoard& ABoard,
                                           TQelChangeStyle ChangeStyle,
                                           const QString& BoardSpecs,
                                           const QString& PubInfo,
                                           const QString& PnlRpt,
                                           const QString& FileList);

// The board in a product file's "board.qel", its bound box calculated with shape sizes; nullptr
// when there is no such member or the file cannot be read, and then AReason (when given) says
// why. The signature of prodfile is restored in place and not marked again.
std::unique_ptr<TQelBoard> CreateFromProdFile(QBuffer& prodfile, QString* AReason = nullptr);

// Puts AFileStream's bytes under AFileName into the product file (or plain zip archive) in
// AZipStream, replacing a member of that name without keeping an older copy. The stream is marked
// afterwards, also when the zip layer fails, so a plain archive comes back as a product file.
void AddFileToZipArchive(QIODevice& AZipStream, QIODevice& AFileStream, const QString& AFileName);

// Copies every member of the plain zip archive in AZipStream into the product file in
// AQelStream; a member that is there already stays as an older copy (name + ".v" + number).
// AQelStream is marked afterwards, also when the zip layer fails.
void AddZipStreamToQelStream(QIODevice& AZipStream, QIODevice& AQelStream);

// The "board.qel" member of a product file (or plain zip archive), its signature restored in
// AProdFile; nullptr when there is no such member. A stream that holds no zip archive raises
// EZipError.
std::unique_ptr<QBuffer> ReadProdFileBoardStream(QIODevice& AProdFile);

// Why the product of that number shows no board when its package (a product file or plain zip
// archive) holds no "board.qel": the words a module shows the user, naming what the package
// holds instead.
QString ProdFileNoBoardText(const QString& AProductNr, const QByteArray& APackage);
