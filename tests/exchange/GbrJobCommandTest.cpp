// qeltool gbrjob: the command line's job files, checked by Python's json and jq.
#include "GbrJobTesting.h"
#include "board/QelData.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A run that ends in a crash returns -1, so it can never pass for one of the exit codes 1 or 2
// that the tests expect from a refused command.
int qeltool(const QStringList& args, QString* err = nullptr) {
  QProcess process;
  process.start(qeltoolPath(), args);
  EXPECT_TRUE(process.waitForFinished(-1));
  if (err) *err = QString::fromUtf8(process.readAllStandardError());
  return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QByteArray readAll(const QString& path) {
  QFile f(path);
  f.open(QIODevice::ReadOnly);
  return f.readAll();
}

}  // namespace

TEST(GbrJobCommand, ReadsAndWritesBack) {
  QTemporaryDir dir;
  const QString out = dir.filePath("out.gbrjob");
  QString err;
  ASSERT_EQ(qeltool({"gbrjob", testDataDir() + "/gbrjob/cad-full.gbrjob", out}, &err), 0);
  EXPECT_EQ(err,
            "Unknown property ignored: GbrJob|GeneralSpecs: Custom_Field\n"
            "Unknown property ignored: GbrJob: Vendor_Extension\n");
  const QByteArray bytes = readAll(out);
  // The same text as the golden file but for the time it was written.
  const QRegularExpression stamp(QStringLiteral("\"CreationDate\": \"[^\"]+\""));
  // The tool runs in a process of its own, where a clock fixed in this one has no effect. Both
  // texts therefore get their date replaced by the same T before they are compared.
  EXPECT_EQ(QString::fromUtf8(bytes).replace(stamp, "T"),
            QString::fromUtf8(readTestFile("gbrjob/cad-full.expected.gbrjob")).replace(stamp, "T"));
  EXPECT_TRUE(stamp.match(QString::fromUtf8(bytes)).hasMatch());
  EXPECT_EQ(peersRejected({bytes}), QString());

  EXPECT_EQ(qeltool({"gbrjob", testDataDir() + "/products/board-2layer.txt", out}, &err), 1);
  EXPECT_TRUE(err.contains("line 1")) << err.toStdString();
  // Exit code 1 stands for input that cannot be read as a job, 2 for a command line with an
  // argument missing.
  EXPECT_EQ(qeltool({"gbrjob", "only-one"}), 2);
}

TEST(GbrJobCommand, WritesTheJobOfAProduct) {
  QTemporaryDir dir;
  TQelBoard board(true);
  for (int32_t id : {1280, 1281, 768, 1024, 769, 260})
    board.Step()->FLayers.Add(std::make_unique<TQelLayerItem>(id));
  const QString boardFile = dir.filePath("board.qel");
  {
    // The inner block closes the file, which flushes it, before the tool opens the same path.
    QFile f(boardFile);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    board.WriteToStream(f);
  }
  const QString out = dir.filePath("P40211.gbrjob");
  QString err;
  ASSERT_EQ(
      qeltool({"gbrjob", "--product", testDataDir() + "/products/board-2layer.txt", boardFile, out},
              &err),
      0)
      << err.toStdString();
  const QByteArray bytes = readAll(out);
  EXPECT_EQ(peersRejected({bytes}), QString());
  QProcess jq;
  // With -e jq exits with 0 only if its last result is neither false nor null, so the exit code
  // alone carries the answer. Six layers went in, hence more than five entries.
  jq.start("jq",
           {"-e", "-r", ".FilesAttributes|length>5 and (.[0].Path|startswith(\"P40211\"))", out});
  jq.waitForFinished(-1);
  EXPECT_EQ(jq.exitCode(), 0) << bytes.toStdString();
  const TGbrJob job = readJob(QString::fromUtf8(bytes));
  // The equals sign belongs to the name and has to arrive with it.
  EXPECT_EQ(job.Specs.ID.Name, "Motor controller = rev B");
  EXPECT_EQ(job.Specs.Layers, 2);
  EXPECT_EQ(job.Files.size(), 6u);
}
