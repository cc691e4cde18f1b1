// qeltool cd: a package's product as Name=Value text, a product's package for the peers.
#include "CircuitDataTesting.h"

#include <gtest/gtest.h>

namespace {

// The code starts at -1, the same value a run gets that did not exit normally.
struct ToolRun {
  int code = -1;
  QString out;
  QString err;
};

// Waits without a time limit. Carriage returns are removed from the standard output, so that the
// tests can look for lines ending in a plain "\n" on Windows too.
ToolRun qeltool(const QStringList& args) {
  QProcess process;
  process.start(qeltoolPath(), args);
  EXPECT_TRUE(process.waitForFinished(-1));
  ToolRun r;
  // exitCode means nothing after a crash, so a crash becomes -1 and cannot pass for one of the
  // tool's own codes.
  r.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  r.out = QString::fromUtf8(process.readAllStandardOutput()).remove(QLatin1Char('\r'));
  r.err = QString::fromUtf8(process.readAllStandardError());
  return r;
}

}  // namespace

TEST(CircuitDataCommand, PackageToProductText) {
  QTemporaryDir dir;
  const QString withUnknown = dir.filePath("unknown.cdjson");
  QFile f(withUnknown);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // An unexpected version and an unknown property are reported on the error stream only: the
  // product is still written and the exit code stays 0.
  f.write(R"({"open_trade_transfer_package": {"version": 3, "information": {"project": "Q7", "x": 1}}})");
  f.close();
  ToolRun r = qeltool({"cd", withUnknown});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, "Unsupported open_trade_transfer_package version 3\n"
                   "Unknown property ignored: ottp|information: x\n");
  EXPECT_TRUE(r.out.contains("ProductName=Q7")) << r.out.toStdString();

  r = qeltool({"cd", testDataDir() + "/circuitdata/full.cdjson"});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  EXPECT_EQ(r.err, QString());
  EXPECT_TRUE(r.out.contains("Layers=2\n")) << r.out.toStdString();
  EXPECT_TRUE(r.out.contains("PTHoles=412\n"));

  // The callers' message for a file that is no package.
  r = qeltool({"cd", testDataDir() + "/products/board-2layer.txt"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.err.startsWith("could not read " + testDataDir() + "/products/board-2layer.txt: "))
      << r.err.toStdString();
  // Called without a file the tool returns 2, which sets wrong usage apart from the 1 of an
  // unreadable package.
  EXPECT_EQ(qeltool({"cd"}).code, 2);
}

TEST(CircuitDataCommand, ProductToPackage) {
  QTemporaryDir dir;
  const QString out = dir.filePath("rigidflex.cdjson");
  const ToolRun r = qeltool({"cd", "--product", testDataDir() + "/products/rigidflex.txt", out});
  ASSERT_EQ(r.code, 0) << r.err.toStdString();
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // The written file has to satisfy two readers: the peers, and TCircuitData, which must parse it
  // without a message.
  EXPECT_EQ(cdPeersRejected({bytes}), QString());
  const TCircuitData cd = TCircuitData::Create(QString::fromUtf8(bytes));
  ASSERT_EQ(cd.Prods.size(), 1u);
  EXPECT_EQ(cd.Prods[0].Sections.size(), 2u);  // rigid-flex
  EXPECT_TRUE(cd.Msgs.isEmpty());
}
