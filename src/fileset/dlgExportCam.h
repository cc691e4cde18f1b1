#pragma once

// "Request import assistance": mails the import set, zipped by the caller, to the import service
// with the user's note, and records a job order for the service.

#include <QDateTime>
#include <QDialog>

#include <functional>

class QBuffer;
class QPlainTextEdit;
class TSendMail;
class TdmAccessZIV;
class TdmBrowserZIV;

class TdlgExportCam final : public QDialog {
  Q_OBJECT
public:
  explicit TdlgExportCam(QWidget* parent = nullptr);
  QPlainTextEdit* memoInfo;
};

// The service's mailbox: [ImportService] Mail of the configuration file, by default
// "import@tarnis.example".
QString ImportServiceMailbox();
// "Import_" licence "_" yyMMddhhmm ".zip" for the local time given.
QString ImportAssistanceArchiveName(int32_t licence, const QDateTime& now);
// The body: two fixed lines, an empty line, then the note (when there is one) under its heading;
// lines joined by CR LF.
QString ImportAssistanceBody(const QString& userMail, const QString& note);

// Nothing but an error when the archive holds under 100 bytes; else asks for the note and, on OK,
// sends the mail and posts the job order through access (null: the session's connection).
// Mail and server errors reach the caller as the backend raises them.
void RequestImportAssistance(int32_t licence, QBuffer& archive, TdmAccessZIV* access = nullptr);
void setExportCamHookForTesting(std::function<int(TdlgExportCam&)> hook);
