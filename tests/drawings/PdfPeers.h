#pragma once

// The tools a reader of our PDFs would use, as the tests ask them: qpdf checks the file,
// pdftotext finds the words and their places, pdfinfo and pdffonts report information and fonts.

#include "PeerRequired.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QLocale>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pdfpeers {

struct Word {
  QString text;
  double xMin, yMin, xMax, yMax;  // points from the page's top-left corner
  int page;
};

// False when a tool is missing; on a CI machine that is a failure of the calling test, so that a
// missing install step shows instead of a skip.
inline bool haveTools() {
  for (const char* tool : {"pdftotext", "pdffonts", "pdfinfo", "pdftoppm", "qpdf"})
    if (!peerPresent(QString::fromLatin1(tool))) return false;
  return true;
}

inline QString run(const QString& program, const QStringList& args, int* exitCode = nullptr) {
  QProcess process;
  // The peers read our numbers in the C locale; gerbv's window size, read with the German locale of
  // that test run, would lose its decimals.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  process.setProcessEnvironment(env);
  process.start(program, args);
  EXPECT_TRUE(process.waitForFinished(-1)) << program.toStdString();
  if (exitCode)
    *exitCode = process.exitCode();
  else
    EXPECT_EQ(process.exitCode(), 0)
        << program.toStdString() << ": " << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

// A file name of the build folder's own for this run: the German run of a test gets its own, so
// that the two may run side by side.
inline QString localName(const QString& name) {
  const QString lang = qEnvironmentVariable("LC_ALL").section(QLatin1Char('.'), 0, 0);
  return lang.isEmpty() || lang.startsWith(QLatin1String("en")) || lang == QLatin1String("C") ? name : lang + QLatin1Char('-') + name;
}

// Where a test's own PDFs and pictures go: a temporary folder of the test program's, removed when
// it ends (QEL_KEEP_PDFS set keeps it for a look), never the folder the program runs in.
inline QString scratchPath(const QString& name) {
  static QTemporaryDir dir;
  static const bool kept = [] {
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("QEL_KEEP_PDFS"));
    if (!dir.autoRemove()) qInfo("PDFs kept in %s", qPrintable(dir.path()));
    return true;
  }();
  Q_UNUSED(kept);
  return dir.filePath(localName(name));
}

inline QString save(const QByteArray& pdf, const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(pdf);
  return path;
}

inline void expectQpdfClean(const QString& path) {
  const QString out = run(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  EXPECT_TRUE(out.contains(QLatin1String("No syntax or stream encoding errors"))) << out.toStdString();
}

inline QList<Word> words(const QString& pdf) {
  const QString html =
      run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
  static const QRegularExpression re(QStringLiteral(
      R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
  QList<Word> result;
  int page = 0;
  for (auto it = re.globalMatch(html); it.hasNext();) {
    const auto m = it.next();
    if (m.captured(0) == QLatin1String("<page ")) {
      ++page;
      continue;
    }
    QString text = m.captured(5);
    text.replace(QLatin1String("&amp;"), QLatin1String("&"))
        .replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""));
    result.append({text, m.captured(1).toDouble(), m.captured(2).toDouble(),
                   m.captured(3).toDouble(), m.captured(4).toDouble(), page});
  }
  return result;
}

inline QList<Word> find(const QList<Word>& all, const QString& text) {
  QList<Word> r;
  for (const Word& w : all)
    if (w.text == text) r << w;
  return r;
}

// "Key: value" lines of pdfinfo -custom (or of pdfinfo).
inline QString infoValue(const QString& pdfinfo, const QString& key) {
  for (const QString& line : pdfinfo.split(QLatin1Char('\n'))) {
    if (line.startsWith(key + QLatin1Char(':'))) return line.mid(key.size() + 1).trimmed();
  }
  return QString();
}

inline QString layoutText(const QString& pdf) {
  return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

}  // namespace pdfpeers
