#pragma once

#include <QString>

#include <functional>

class QUrl;

// Opens a document or a web address with the program the desktop associates with it. An empty
// target is ignored. Web pages (http, https) and mail (mailto) open; a local file opens unless it
// is a program, a script or a desktop entry, which could run code a customer sent us. When it
// is refused or the desktop fails, shows "Unable to display/run <target>" and the reason.
// True when the target was handed to the desktop.
bool OpenDocument(const QString& target);

// Why a target may not be opened; "" when it may. Also fills url with what would be opened.
QString openDocumentRefusal(const QString& target, QUrl& url);

// What hands a URL to the desktop (QDesktopServices::openUrl); tests install a recorder.
using DocumentLauncher = std::function<bool(const QUrl& url)>;
DocumentLauncher setDocumentLauncher(DocumentLauncher launcher);
