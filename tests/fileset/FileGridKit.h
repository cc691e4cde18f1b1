#pragma once

// Files and archives for the file list's tests, written into a temporary folder and packed by the
// system's own archivers, so our reading is checked against real archives.

#include "fileset/FileGrid.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <utility>
#include <vector>

namespace filegridkit {

inline const QByteArray kGerberX =
    "%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD10C,0.010*%\r\nD10*\r\nX0Y0D02*\r\nX1000Y0D01*\r\nM02*\r\n";
inline const QByteArray kGerberD = "G54D10*\r\nX0Y0D02*\r\nX1000Y0D01*\r\nM02*\r\n";
inline const QByteArray kDrill = "M48\r\nINCH\r\nT1C0.030\r\n%\r\nT1\r\nX1000Y1000\r\nM30\r\n";

// A test whose archiver is missing is left out; on a CI machine, where the install step must
// have provided it, that is a failure.
inline bool haveTool(const char* tool) {
  return peerPresent(QString::fromLatin1(tool));
}

// A scratch folder with files in it.
class Folder {
public:
  QString path(const QString& name) const { return fDir.filePath(name); }
  QString write(const QString& name, const QByteArray& bytes) const {
    const QString p = path(name);
    QDir().mkpath(QFileInfo(p).absolutePath());
    QFile f(p);
    if (!f.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot write " << p.toStdString();
    f.write(bytes);
    return p;
  }
  // Runs a program in the folder; false when it is missing or fails.
  bool run(const QString& program, const QStringList& args) const {
    QProcess p;
    p.setWorkingDirectory(fDir.path());
    p.start(program, args);
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0;
    if (!ok) ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    return ok;
  }
  QByteArray read(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private:
  QTemporaryDir fDir;
};

inline QStringList names(const TFileGrid& grid) {
  QStringList out;
  for (qsizetype i = 0; i < grid.FileCount(); ++i) out << grid.Files(i)->Name();
  return out;
}

inline std::unique_ptr<QBuffer> buffer(const QByteArray& bytes) {
  auto b = std::make_unique<QBuffer>();
  b->setData(bytes);
  return b;
}

// The owner's side of linking as the import window does it: every request succeeds, and the calls
// are recorded as "file:new<-prev".
struct LinkRecorder {
  QStringList calls;
  bool succeed = true;
  void attach(TFileGrid& grid) {
    grid.OnLinkFile = [this](QBuffer&, const QString& name, int32_t, int32_t NewLayerID,
                             int32_t PrevLayerID, TFileType, bool& Success, int32_t&) {
      calls << QStringLiteral("%1:%2<-%3").arg(name).arg(NewLayerID).arg(PrevLayerID);
      Success = succeed;
    };
  }
};

}  // namespace filegridkit
