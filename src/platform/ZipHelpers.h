#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QBuffer;
class QIODevice;
class ZipArchive;

// Helpers on zip archives held in streams (QBuffer in practice). The stream holds the whole
// archive from position 0; helpers that change it write the archive back and leave the stream at
// position 0. Members they add are deflated. Errors of the zip layer raise EZipError.

// True when the extension after the last dot is "v" and an integer ("board.qel.v0"): the name an
// older copy of a member takes when a newer one replaces it.
bool IsVersionedFileName(const QString& AName);

// Member Index of an open archive, decompressed, as a new stream positioned at 0. Like
// ZipExtractFile, it refuses a member beyond the limits ZipArchive::Read holds it to (EZipError).
std::unique_ptr<QBuffer> ZipReadEntry(const ZipArchive& AZip, int Index);

// The member named AName as a new stream positioned at 0; nullptr when it is absent or the stream
// is empty.
std::unique_ptr<QBuffer> ZipExtractFile(QIODevice& AZipStream, const QString& AName);

// Deletes every member whose flag is set, but only when there is one flag per member.
void ZipDeleteMarked(const QList<bool>& AFlags, QIODevice& AZipStream);

// Deletes the members with these names; absent names are ignored, an empty stream is left alone.
void ZipDeleteFiles(const QStringList& ANames, QIODevice& AZipStream);

// Puts AFileStream's whole content under AName, dropping any member of that name (no older copy is
// kept). An empty zip stream becomes an archive with this one member.
void ZipReplaceFile(QIODevice& AZipStream, QIODevice& AFileStream, const QString& AName);

// False when no member is named AOldName.
bool ZipRenameFile(const QString& AOldName, const QString& ANewName, QIODevice& AZipStream);

// Copies every member of ASource into ADest; a member of ADest with the same name is kept as an
// older copy (see ZipVersionExisting). Nothing happens when ASource is missing or empty or ADest is
// missing; an empty ADest becomes a new archive.
void ZipMergeAll(QIODevice* ASource, QIODevice* ADest);

// Renames an existing member AName to AName + ".v" + the first free number from 0.
void ZipVersionExisting(const QString& AName, QIODevice& AZipStream);

// True when the stream is longer than 6 bytes and begins with FF D8 FF; leaves it at position 0.
bool IsJpegStream(QIODevice& Stream);
