#pragma once

#include <QByteArray>
#include <QString>

// Documents that come from others (package members, server files) are opened from a copy: the
// name is reduced to a safe base name (SafeFileName; a name with nothing left is refused), the copy goes into a private folder of this session that is
// removed at exit, and only documents (PDF, images, office files, plain text) are handed to the
// desktop. Programs, scripts and other kinds are never opened: false tells the caller to show the
// text or offer "Save as" instead. writtenPath, when given, receives the copy's path ("" when
// nothing was written), so the caller can delete what it wrote and nothing else.
bool OpenDocumentCopy(const QString& name, const QByteArray& bytes, QString* writtenPath = nullptr);

// True when a file of that name and content counts as a document that may be opened.
bool isOpenableDocument(const QString& name, const QByteArray& bytes);

// The private folder the copies go to, with a trailing '/'; created on first use.
QString documentCopyFolder();
