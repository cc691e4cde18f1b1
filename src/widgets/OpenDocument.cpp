/*
 * Opens a web address, mail address or file with the desktop's program for it, after
 * openDocumentRefusal has turned the text into a URL or given a reason not to. The launcher and
 * the PDF view are replaceable functions, each kept in a function-local static. OpenDocument tries
 * the desktop first and the program's own PDF view second; ShowPdfFile goes the other way round. A
 * refusal or a failure of both ends in one error message and false.
 */
#include "widgets/OpenDocument.h"

#include "platform/Messages.h"
#include "widgets/dlgPdfVwr.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {

DocumentLauncher& launcher() {
  static DocumentLauncher installed = [](const QUrl& url) {
    return QDesktopServices::openUrl(url);
  };
  return installed;
}

PdfViewer& pdfViewer() {
  static PdfViewer installed = [](const QString& path) { return TdlgPdfVwr::ShowFile(path); };
  return installed;
}

bool openDocument(const QString& target, bool ownPdfView) {
  // A blank target fails without a message.
  if (target.trimmed().isEmpty()) return false;
  QUrl url;
  QString reason = openDocumentRefusal(target, url);
  if (reason.isEmpty()) {
    if (launcher()(url)) return true;
    // A desktop without a PDF viewer still shows PDFs: the program has a view of its own.
    if (ownPdfView && url.isLocalFile() && pdfViewer()(url.toLocalFile())) return true;
    reason = QStringLiteral("No program on this computer opens it.");
  }
  ShowMsg(QStringLiteral("Unable to display/run ") + target + QStringLiteral("\r\n") + reason,
          MsgKind::Error);
  return false;
}

// Kinds the desktop would run rather than show.
const char* const kRunnableMimeTypes[] = {
    "application/x-executable",
    "application/x-sharedlib",
    "application/x-pie-executable",
    "application/x-shellscript",
    "application/x-desktop",
    "application/x-ms-dos-executable",
    "application/x-msdownload",
    "application/x-msi",
    "application/x-java-archive",
    "application/x-perl",
    "text/x-python",
    "text/x-python3",
    "application/x-ruby",
    "application/javascript",
    "application/x-appimage",
    "application/vnd.microsoft.portable-executable",
};
const char* const kRunnableSuffixes[] = {
    "desktop", "sh",  "bash", "zsh", "csh", "ksh", "py",  "pl",  "rb",  "php",      "exe", "com",
    "bat",     "cmd", "msi",  "vbs", "js",  "jar", "run", "bin", "ps1", "appimage", "scr",
};

// Returns the reason for refusing a local path, or an empty string when it may be opened.
QString checkLocalFile(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return QStringLiteral("The file does not exist.");
  // Folders are let through before the executable test, since on Unix a folder normally carries
  // the execute bit and would be refused there.
  if (info.isDir()) return {};
  const QString refused = QStringLiteral("Programs, scripts and desktop entries are not opened.");
  if (info.isExecutable()) return refused;
  // Only the last suffix counts, in lower case: "setup.tar.SH" gives "sh" and is refused.
  const QString suffix = info.suffix().toLower();
  for (const char* s : kRunnableSuffixes)
    if (suffix == QLatin1String(s)) return refused;
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(info);
  // The inheritance test also catches types derived from a listed one, and the listed type itself.
  for (const char* m : kRunnableMimeTypes)
    if (mime.inherits(QLatin1String(m))) return refused;
  return {};
}

}  // namespace

DocumentLauncher setDocumentLauncher(DocumentLauncher newLauncher) {
  return std::exchange(launcher(), std::move(newLauncher));
}

// An empty result means the target may be opened. Only then should url be used, because the file
// branches fill it before the check and leave it set on refusal.
QString openDocumentRefusal(const QString& target, QUrl& url) {
  const QString text = target.trimmed();
  const QUrl parsed(text, QUrl::StrictMode);
  const QString scheme = parsed.scheme().toLower();
  // One letter is a drive, not a scheme; no scheme is a path.
  if (parsed.isValid() && scheme.size() > 1) {
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
      if (parsed.host().isEmpty()) return QStringLiteral("The address names no host.");
      url = parsed;
      return {};
    }
    if (scheme == QLatin1String("mailto")) {
      url = parsed;
      return {};
    }
    if (scheme == QLatin1String("file")) {
      url = parsed;
      return checkLocalFile(parsed.toLocalFile());
    }
    return QStringLiteral("Addresses of the kind \"%1:\" are not opened.").arg(scheme);
  }
  // A relative path is resolved against the current directory, as the desktop's program may run in
  // another one.
  url = QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath());
  return checkLocalFile(text);
}

bool OpenDocument(const QString& target) {
  return openDocument(target, true);
}

bool OpenDocumentOnDesktop(const QString& target) {
  return openDocument(target, false);
}

bool ShowPdfFile(const QString& path) {
  return pdfViewer()(path) || OpenDocument(path);
}

// Hands back the viewer it replaces, so a caller can put it back later.
PdfViewer setPdfViewer(PdfViewer viewer) {
  return std::exchange(pdfViewer(), std::move(viewer));
}
