#pragma once

#include "GbrJobTesting.h"
#include "exchange/CircuitData.h"
#include "platform/Clock.h"

#include <QUuid>

#include <memory>

// Numbered GUIDs, so that written packages are byte-exact.
class FixedGuids {
public:
  FixedGuids() {
    auto n = std::make_shared<int>(0);  // the source may be copied between calls
    setGuidSourceForTesting([n] {
      return QUuid(QStringLiteral("{00000000-0000-4000-8000-%1}").arg(++*n, 12, 10, QLatin1Char('0')));
    });
  }
  ~FixedGuids() { setGuidSourceForTesting({}); }
};

inline TCircuitData readPackage(const QString& json) {
  return TCircuitData::Create(json);
}

// The packages as files, read by Python's strict json with our format check, and by jq, which
// must print the package version 2. Returns the peers' complaints, empty when both accept.
inline QString cdPeersRejected(const std::vector<QByteArray>& packages) {
  QTemporaryDir dir;
  QStringList files;
  for (size_t i = 0; i < packages.size(); ++i) {
    const QString path = dir.filePath(QStringLiteral("p%1.cdjson").arg(i));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(packages[i]);
    files << path;
  }
  QString complaints;
  QProcess python;
  python.start(QStringLiteral("python3"),
               QStringList{testDataDir() + QStringLiteral("/circuitdata/check-circuitdata.py")} +
                   files);
  python.waitForFinished(-1);
  if (python.exitCode() != 0)
    complaints += QString::fromUtf8(python.readAllStandardOutput() + python.readAllStandardError());
  for (const QString& file : files) {
    QProcess jq;
    jq.start(QStringLiteral("jq"), {QStringLiteral(".open_trade_transfer_package.version"), file});
    jq.waitForFinished(-1);
    const QByteArray out = jq.readAllStandardOutput().trimmed();
    if (jq.exitCode() != 0 || out != "2")
      complaints += QStringLiteral("jq: ") + file + QStringLiteral(" printed ") + out + ' ' +
                    QString::fromUtf8(jq.readAllStandardError());
  }
  return complaints;
}
