#pragma once

#include <QString>

#include <functional>

class QUrl;

// Opens a document or a web address with the program the desktop associates with it. An empty
// target is ignored. Web pages (http, https) and mail (mailto) open; a local file opens unless it
// is a program, a script or a desktop entry, which could run code a customer sent us. When it
// is refused or the desktop fails, shows "Unable to display/run <target>" and the reason.
// A local PDF that the desktop cannot open is shown in the program's own PDF view instead.
// True when the target was handed to the desktop or shown.
bool OpenDocument(const QString& target);

// The desktop's program only (the PDF view's "Open in desktop viewer" button): no view of ours
// stands in when the desktop fails.
bool OpenDocumentOnDesktop(const QString& target);

// A PDF the program made (a panel drawing, a report) in the program's PDF view, which offers the
// desktop's viewer as the other choice; a file it cannot show goes to OpenDocument.
bool ShowPdfFile(const QString& path);

// Why a target may not be opened; "" when it may. Also fills url with what would be opened.
QString openDocumentRefusal(const QString& target, QUrl& url);

// What hands a URL to the desktop (QDesktopServices::openUrl); tests install a recorder.
using DocumentLauncher = std::function<bool(const QUrl& url)>;
DocumentLauncher setDocumentLauncher(DocumentLauncher launcher);

// What shows a local PDF in the program (a window of the PDF view, not modal); false when the
// file is no PDF it can show. Tests install a recorder.
using PdfViewer = std::function<bool(const QString& path)>;
PdfViewer setPdfViewer(PdfViewer viewer);
