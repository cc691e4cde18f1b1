#include "assembly/XlsWriter.h"

#include "CompFixture.h"
#include "assembly/CompList.h"
#include "assembly/Workbook.h"
#include "platform/UserFormat.h"
#include "PeerRequired.h"
#include "ScopedUserFormat.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

class XlsWriterTest : public testing::Test {
protected:
  void SetUp() override { setUserFormatForTesting(UserFormatSettings{}); }
  void TearDown() override { setUserFormatForTesting(std::nullopt); }
};

QString python() {
  return QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                           : QStringLiteral("python3");
}

// Every cell as xlrd reads it: [sheet name, [[type, value], ...] per row]; type 1 text, 2 number.
QJsonArray readWithXlrd(const QString& path, QString& error) {
  const QString script = QStringLiteral(
      "import json, sys, xlrd\n"
      "book = xlrd.open_workbook(sys.argv[1])\n"
      "out = []\n"
      "for s in book.sheets():\n"
      "    out.append([s.name, [[[c.ctype, c.value] for c in s.row(r)] for r in range(s.nrows)]])\n"
      "sys.stdout.write(json.dumps(out))\n");
  QProcess p;
  p.start(python(), {QStringLiteral("-c"), script, path});
  if (!p.waitForFinished(-1) || p.exitCode() != 0) {
    error = QString::fromUtf8(p.readAllStandardError());
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

bool xlrdPresent() {
  QProcess p;
  p.start(python(), {QStringLiteral("-c"), QStringLiteral("import xlrd")});
  return p.waitForFinished(-1) && p.exitCode() == 0;
}

QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  XlsWriter::SaveToFile(path, bytes);
  return path;
}

// Texts that must stay text next to texts that are exactly how a number reads; long texts and
// many distinct strings push the string table across several CONTINUE records, a long text and
// a surrogate pair land on record boundaries.
TWorkbookSheet trickySheet() {
  TWorkbookSheet sheet;
  sheet.Title = QStringLiteral("Ω list");
  sheet.Rows = {
      {"Item", "0603", "12", "1.5", "1.50", "-0", "+5", "1E20", "-2.25", " 7"},
      {},
      {"µ Ω ±", QString(300, u'x'), QStringLiteral("\U0001F600 smile"), "", "tail"},
  };
  for (int i = 0; i < 2000; ++i)
    sheet.Rows.append({QStringLiteral("part number %1").arg(i, 6, 10, QChar(u'0'))});
  QString wide;
  for (int i = 0; i < 6000; ++i)
    wide += i % 97 == 0 ? QStringLiteral("\U0001F600") : QString(QChar(u'a' + i % 26));
  sheet.Rows.append({wide, QString(9000, u'é')});
  return sheet;
}

bool isNumberText(const QString& text) {
  for (const char* n : {"12", "1.5", "1E20", "-2.25"})
    if (text == QLatin1String(n)) return true;
  return false;
}

TEST_F(XlsWriterTest, ReadsBackIdenticallyInOurReaderAndInXlrd) {
  TWorkbookSheet second;
  second.Title = QStringLiteral("a/b:c*?[d]");  // characters a sheet name may not hold
  second.Rows = {{"", "", "x"}};
  const QList<TWorkbookSheet> sheets{trickySheet(), second};
  const QByteArray bytes = XlsWriter::Write(sheets);

  // libfreexl cannot take texts that span more than two records; our reader says so rather
  // than let it read past its buffer. Without them the workbook reads back whole.
  try {
    TWorkbook::LoadFromBytes(bytes, QStringLiteral("out.xls"));
    ADD_FAILURE() << "loaded";
  } catch (const EWorkbookError& e) {
    EXPECT_TRUE(
        e.Message().contains(QLatin1String("characters spans more records than this reader takes")))
        << e.Message().toStdString();
  }
  QList<TWorkbookSheet> shorter = sheets;
  shorter[0].Rows.removeLast();
  const TWorkbook back =
      TWorkbook::LoadFromBytes(XlsWriter::Write(shorter), QStringLiteral("out.xls"));
  ASSERT_EQ(back.SheetCount(), 2);
  EXPECT_EQ(back.Sheets[0].Title, sheets[0].Title);
  EXPECT_EQ(back.Sheets[1].Title, QStringLiteral("a_b_c___d_"));
  EXPECT_EQ(back.Sheets[0].Rows, shorter[0].Rows);
  EXPECT_EQ(back.Sheets[1].Rows, sheets[1].Rows);

  if (!xlrdPresent()) QEL_PEER_MISSING("python3-xlrd");
  QTemporaryDir dir;
  QString error;
  const QJsonArray book = readWithXlrd(writeTemp(dir, QStringLiteral("out.xls"), bytes), error);
  ASSERT_EQ(book.size(), 2) << error.toStdString();
  EXPECT_EQ(book[0][0].toString(), sheets[0].Title);
  const QJsonArray rows = book[0][1].toArray();
  ASSERT_EQ(rows.size(), sheets[0].RowCount());
  int numbers = 0;
  for (int r = 0; r < rows.size(); ++r) {
    const QJsonArray cells = rows[r].toArray();
    for (int c = 0; c < sheets[0].Rows[r].size(); ++c) {
      const QString want = sheets[0].Rows[r][c];
      SCOPED_TRACE(QStringLiteral("row %1 column %2").arg(r).arg(c).toStdString());
      ASSERT_LT(c, cells.size());
      const QJsonArray cell = cells[c].toArray();
      if (want.isEmpty()) {
        EXPECT_EQ(cell[0].toInt(), 0);
      } else if (isNumberText(want)) {
        EXPECT_EQ(cell[0].toInt(), 2);
        EXPECT_EQ(cell[1].toDouble(), want.toDouble());
        ++numbers;
      } else {
        EXPECT_EQ(cell[0].toInt(), 1);
        EXPECT_EQ(cell[1].toString(), want);
      }
    }
  }
  EXPECT_EQ(numbers, 4);  // the comparison above met both kinds
}

// The same texts under a decimal comma: "1,5" is how a number reads there, "1.5" is text.
TEST_F(XlsWriterTest, NumbersFollowTheUsersFormat) {
  UserFormatSettings s;
  s.DecimalSeparator = u',';
  setUserFormatForTesting(s);
  const QList<QStringList> rows{{"1,5", "1.5", "12", "0,10"}};
  const TWorkbook back = TWorkbook::LoadFromBytes(XlsWriter::Write(rows), QStringLiteral("c.xls"));
  EXPECT_EQ(back.Sheets[0].Rows, rows);
  if (!xlrdPresent()) QEL_PEER_MISSING("python3-xlrd");
  QTemporaryDir dir;
  QString error;
  const QJsonArray book =
      readWithXlrd(writeTemp(dir, QStringLiteral("c.xls"), XlsWriter::Write(rows)), error);
  ASSERT_EQ(book.size(), 1) << error.toStdString();
  const QJsonArray cells = book[0][1][0].toArray();
  EXPECT_EQ(cells[0][0].toInt(), 2);
  EXPECT_EQ(cells[0][1].toDouble(), 1.5);
  EXPECT_EQ(cells[1][0].toInt(), 1);
  EXPECT_EQ(cells[2][0].toInt(), 2);
  EXPECT_EQ(cells[3][0].toInt(), 1);
}

// A fresh office profile runs the suite's graphics self-test first, which takes a minute of CPU
// and, on a busy machine, longer than the conversion's timeout. A profile that says it last ran
// this version skips it.
void seedOfficeProfile(const QString& soffice, const QString& profile) {
  QProcess version;
  version.start(soffice, {QStringLiteral("--version")});
  ASSERT_TRUE(version.waitForFinished(-1));
  // "LibreOffice 7.4.7.2 40(Build:2)": the registry keeps major.minor.
  const QStringList words = QString::fromUtf8(version.readAllStandardOutput()).split(u' ');
  ASSERT_GE(words.size(), 2);
  const QString majorMinor = words[1].section(u'.', 0, 1);
  ASSERT_TRUE(QDir().mkpath(profile + QStringLiteral("/user")));
  QFile registry(profile + QStringLiteral("/user/registrymodifications.xcu"));
  ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
  registry.write(QStringLiteral(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
      "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
      "oor:op=\"fuse\"><value>%1</value></prop></item>\n"
      "</oor:items>\n").arg(majorMinor).toUtf8());
}

TEST_F(XlsWriterTest, LibreOfficeReadsTheSameCells) {
  const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
  if (soffice.isEmpty()) {
    QEL_PEER_MISSING("soffice");
  }
  QTemporaryDir dir;
  const TWorkbookSheet sheet = trickySheet();
  const QString xls =
      writeTemp(dir, QStringLiteral("lo.xls"), XlsWriter::Write(QList<TWorkbookSheet>{sheet}));
  seedOfficeProfile(soffice, dir.filePath(QStringLiteral("profile")));
  if (HasFatalFailure()) return;
  QProcess p;
  p.setWorkingDirectory(dir.path());
  // The CSV holds numbers as the program shows them, in its locale: the test's texts are English.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
  p.setProcessEnvironment(env);
  // UTF-8 CSV, comma separated, quoted texts.
  p.start(soffice, {QStringLiteral("-env:UserInstallation=file://") +
                        dir.filePath(QStringLiteral("profile")),
                    QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                    QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1"),
                    QStringLiteral("--outdir"), dir.path(), xls});
  ASSERT_TRUE(p.waitForFinished(-1));
  const TWorkbook csv = TWorkbook::Load(dir.filePath(QStringLiteral("lo.csv")));
  QList<QStringList> want = sheet.Rows;
  // The program shows 1E20 in its own exponent form; the cell's type was checked with xlrd.
  want[0][7].clear();
  for (QStringList& row : want)
    while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
  QList<QStringList> got = csv.Sheets[0].Rows;
  ASSERT_FALSE(got.isEmpty());
  ASSERT_GT(got[0].size(), 7);
  got[0][7].clear();
  for (QStringList& row : got)
    while (!row.isEmpty() && row.last().isEmpty()) row.removeLast();
  EXPECT_EQ(got, want);
}

TEST_F(XlsWriterTest, RefusesWhatTheFormatCannotHold) {
  TWorkbookSheet rows;
  rows.Title = QStringLiteral("Rows");
  rows.Rows.resize(XlsWriter::kMaxRows + 1);
  rows.Rows.last() = QStringList{QStringLiteral("x")};
  TWorkbookSheet cols;
  cols.Title = QStringLiteral("Cols");
  cols.Rows = {QStringList(XlsWriter::kMaxColumns + 1, QStringLiteral("c"))};
  TWorkbookSheet text;
  text.Title = QStringLiteral("Text");
  text.Rows = {{QString(XlsWriter::kMaxTextLength + 1, u'x')}};
  // The refusal is shown to the user: counts in the user's grouping.
  const ScopedUserFormat german(ScopedUserFormat::german());
  // clang-format off
  const struct { const char* name; TWorkbookSheet sheet; const char* message; } cases[] = {
      {"Rows",    rows, "has 65.537 rows; an .xls sheet holds at most 65.536"},
      {"Columns", cols, "has 257 columns; an .xls sheet holds at most 256"},
      {"Text",    text, "holds 32.768 characters; an .xls cell holds at most 32.767"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      XlsWriter::Write(QList<TWorkbookSheet>{c.sheet});
      ADD_FAILURE() << "written";
    } catch (const EXlsWriteError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.Message().toStdString();
    }
  }
}

// The largest sheet the format holds: its last row index is 65,535, and the stream needs more
// FAT sectors than the header lists, so the FAT's own index goes on in DIFAT sectors.
TEST_F(XlsWriterTest, FullHeightSheetReadsBack) {
  TWorkbookSheet sheet;
  sheet.Title = QStringLiteral("Full");
  sheet.Rows.resize(XlsWriter::kMaxRows);
  for (int r = 0; r < XlsWriter::kMaxRows; ++r)
    for (int c = 0; c < 12; ++c) sheet.Rows[r].append(QString::number(r * 12 + c));
  const QByteArray bytes = XlsWriter::Write(QList<TWorkbookSheet>{sheet});
  ASSERT_GT(bytes.size(), 109 * 128 * 512);
  const TWorkbook back = TWorkbook::LoadFromBytes(bytes, QStringLiteral("full.xls"));
  ASSERT_EQ(back.Sheets[0].RowCount(), XlsWriter::kMaxRows);
  EXPECT_EQ(back.Sheets[0].Rows.last(), sheet.Rows.last());
  EXPECT_EQ(back.Sheets[0].Rows[40000], sheet.Rows[40000]);
}

// The item list of a step as a workbook, as assembly packages carry it ("-BOM.xls").
TEST_F(XlsWriterTest, ItemListReportOpensInXlrd) {
  TQelStepItem step(nullptr);
  addComp(compLayer(step, false), {"R1", 1, 2, 0, "10k", "0603", "RC-1"});
  addComp(compLayer(step, false), {"R2", 3, 2, 0, "10k", "0603", "RC-1"});
  const std::unique_ptr<QBuffer> report = CompList::Report(step, 11, 1);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->pos(), 0);
  const TWorkbook back = TWorkbook::LoadFromBytes(report->data(), QStringLiteral("r.xls"));
  EXPECT_EQ(back.Sheets[0].Cell(0, 0), QStringLiteral("Item"));
  EXPECT_EQ(back.Sheets[0].Cell(1, 5), QStringLiteral("R1,R2"));
  if (!xlrdPresent()) QEL_PEER_MISSING("python3-xlrd");
  QTemporaryDir dir;
  QString error;
  const QJsonArray book =
      readWithXlrd(writeTemp(dir, QStringLiteral("r.xls"), report->data()), error);
  ASSERT_EQ(book.size(), 1) << error.toStdString();
  EXPECT_EQ(book[0][1][0][0][1].toString(), QStringLiteral("Item"));
  EXPECT_EQ(book[0][1][1][4][1].toDouble(), 2.0);  // the quantity is a number
}

}  // namespace
