/*
 * Gives the job tests a fixed time, access to the test data, a reader that needs no message list,
 * and a check of written jobs by outside tools. A FixedClock must live for as long as jobs are
 * written. The outside check needs python3 and jq on the path.
 */
#pragma once

#include "TestPaths.h"
#include "exchange/GbrJob.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Lies in the global namespace with QString, where GoogleTest finds it by argument-dependent
// lookup.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

// A fixed clock one hour east of Greenwich, so that written jobs are byte-exact.
class FixedClock {
public:
  FixedClock() {
    setClockForTesting(
        [] { return QDateTime(QDate(2025, 6, 30), QTime(14, 5, 9, 42), Qt::OffsetFromUTC, 3600); });
  }
  ~FixedClock() { setClockForTesting({}); }
  static constexpr const char* kStamp = "2025-06-30T14:05:09.042+01:00";
};

inline QByteArray readTestFile(const QString& relative) {
  QFile file(testDataDir() + QStringLiteral("/") + relative);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
  return file.readAll();
}

inline TGbrJob readJob(const QString& json, QStringList* unknown = nullptr) {
  QStringList ignored;
  return TGbrJob::Read(json, unknown ? *unknown : ignored);
}

// The jobs as files, read by Python's strict json with our format check, and by jq -e. Returns
// the peers' complaints, empty when both accept every job.
inline QString peersRejected(const std::vector<QByteArray>& jobs) {
  QTemporaryDir dir;
  QStringList files;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const QString path = dir.filePath(QStringLiteral("job%1.gbrjob").arg(i));
    // The file is closed at the end of each pass, so its bytes are on disk before the other
    // programs read them.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(jobs[i]);
    files << path;
  }
  QString complaints;
  QProcess python;
  python.start(QStringLiteral("python3"),
               QStringList{testDataDir() + QStringLiteral("/gbrjob/check-gbrjob.py")} + files);
  python.waitForFinished(-1);
  if (python.exitCode() != 0)
    complaints += QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
  for (const QString& file : files) {
    QProcess jq;
    jq.start(QStringLiteral("jq"),
             {QStringLiteral("-e"), QStringLiteral(".Header.CreationDate"), file});
    jq.waitForFinished(-1);
    // With -e, jq also fails when the result is null, so a job without a creation date is a
    // complaint.
    if (jq.exitStatus() != QProcess::NormalExit || jq.exitCode() != 0)
      complaints +=
          QStringLiteral("jq: ") + file + ' ' + QString::fromUtf8(jq.readAllStandardError());
  }
  return complaints;
}
