#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>

// Where tests and benchmarks find their inputs and the programs they run. The build generates
// these per program into one small source (qel_generate_test_paths), so that no other source
// carries an absolute path and the compiler cache shares objects between clones of the tree.
QString testDataDir();    // tests/data
QString corpusDir();      // the shared corpus of real CAM files
QString qeltoolPath();    // the command-line driver
QString qelserverPath();  // the local application server; empty without the GUI build
QString testOutputDir();  // the program's build folder, for pictures left for a look

// Writes a small file a test makes for itself (into its temporary folder or testOutputDir()) and
// answers its path. A file that cannot be written whole fails the test here, where the cause
// shows, rather than in whatever reads it next.
inline QString writeTestFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
  EXPECT_TRUE(written) << "could not write " << path.toStdString() << ": "
                       << file.errorString().toStdString();
  return path;
}
