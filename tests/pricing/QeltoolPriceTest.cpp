/*
 * Runs the command-line pricing tool as a child process and checks its exit codes and printed
 * text. The input files are built from a price list made in memory and written to the test output
 * folder, so the tool parses text that the list class has produced. One test walks through a full
 * quote first, then a bad argument, then a damaged list file.
 */
#include "TestPaths.h"

#include "pricing/trnPrice.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

QString writeFile(const QString& name, const QString& text) {
  const QString path = QDir(testOutputDir()).filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  // The text goes out as UTF-8, and the QFile destructor flushes and closes it on return, before
  // the tool is started on it.
  f.write(text.toUtf8());
  return path;
}

QString run(const QStringList& args, int& exitCode) {
  QProcess p;
  p.start(qeltoolPath(), QStringList{"price"} + args);
  EXPECT_TRUE(p.waitForFinished(-1));
  exitCode = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST(QeltoolPrice, QuotesAndShowsEveryStep) {
  TtrnPriceList list;
  list.FNo = 4;
  list.FName = "Tool list";
  list.FSiteID = 2;
  list.FFStart.Add(std::make_unique<TtrnPriceConstant>(3, 0, 50.0f, 0, 0, 0, 0));
  // Ten pieces at 2.5 give the 25.0000 expected below, and the retail factor 1.5 turns that into
  // 37.5000.
  list.FFBase.Add(std::make_unique<TtrnPriceConstant>(547, 0, 2.5f, 2, 3, 0, 3));  // 2.5 per piece
  list.FRBase.Add(std::make_unique<TtrnPriceConstant>(3, 0, 1.5f, 1, 0, 0, 0));
  const QString listFile = writeFile("price-list.txt", list.Write());
  const QString specFile = writeFile("price-spec.txt", "ProductTypeID=1\r\nLayers=4\r\nSizeX=100\r\nSizeY=80\r\n");
  int code = -1;
  const QString out = run({listFile, specFile, "10", "5"}, code);
  EXPECT_EQ(code, 0) << out.toStdString();
  EXPECT_TRUE(out.contains("list 4 \"Tool list\" site 2\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("  element Order quantity : Layer count: 25.0000\n")) << out.toStdString();
  EXPECT_TRUE(out.contains("  step 2 factory base: valid=yes list=4 site=2")) << out.toStdString();
  EXPECT_TRUE(out.contains("cheapest: valid=yes list=4 site=2 curr=USD fcurr=USD FBase=25.0000 FStart=50.0000")) << out.toStdString();
  EXPECT_TRUE(out.contains("  element Order quantity: 37.5000\n  step 6 retail base:")) << out.toStdString();
  EXPECT_TRUE(out.contains("  quote: valid=yes")) << out.toStdString();

  // The comma operator lets run set code before it is compared; 2 is a bad argument, 1 an
  // unreadable list.
  EXPECT_EQ((run({listFile, specFile, "ten", "5"}, code), code), 2);
  const QString broken = writeFile("price-broken.txt", list.Write().replace("</FactoryBase>", "<CurvePrice id=\"3\" >\r\n</FactoryBase>"));
  const QString message = run({broken, specFile, "10", "5"}, code);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(message.contains("Price list 4, line")) << message.toStdString();
}

}  // namespace
