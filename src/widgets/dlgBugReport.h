#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QComboBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TSendMail;
class TdmAccessZIV;

// What a module knows when it offers to report a problem.
struct TBugRec {
  QString Category;                // preselected category; "" lets the user choose
  bool DisableFileUpload = false;  // the module's files may not leave the house
  int32_t Icon = 0;                // 0 information, 1 warning, 2 error: the report's urgency
  QStringList Files;               // files to attach
  QString TrnID;                   // the product or order the report is about
};

// The server refuses request bodies above this (its default limit): a report that would not
// fit is refused before it is sent.
inline constexpr int64_t kServerBodyLimit = 32LL * 1024 * 1024;

// The problem report: a category, what happened, the files; mailed through the server to the
// support address of the configuration file ([Support] Mail).
class TdlgBugReport final : public QDialog {
  Q_OBJECT
public:
  static bool Execute(const TBugRec& rec);
  TdlgBugReport(const TBugRec& rec,
                TdmAccessZIV* access,
                const QString& supportMail,
                QWidget* parent = nullptr);

  // The mail of a report. Raises Exception when an attachment cannot be read, or when the
  // request that would carry it exceeds bodyLimit.
  static std::unique_ptr<TSendMail> BuildMail(const TBugRec& rec,
                                              const QString& category,
                                              const QString& description,
                                              const QString& supportMail,
                                              const QString& userName,
                                              const QString& userMail,
                                              int64_t bodyLimit = kServerBodyLimit);
  // Sends the report shown; false (after telling the user) when it cannot.
  bool send();

  QComboBox* categoryBox() const { return fCategory; }
  QPlainTextEdit* descriptionEdit() const { return fDescription; }
  QListWidget* fileList() const { return fFiles; }

private:
  TBugRec fRec;
  TdmAccessZIV* fAccess;  // the session's; may be null (offline: nothing can be sent)
  QString fSupportMail;
  QComboBox* fCategory;
  QPlainTextEdit* fDescription;
  QListWidget* fFiles;
};

// [Support] Mail of the configuration file.
QString supportMailAddress(const QString& iniPath);
