// Every text the program shows, spelt as an English reader expects: the string literals of the
// sources' user-facing texts, checked word by word against hunspell's en_US dictionary. The
// trade's own words (Gerber, Excellon, mousebite, …), the makers and formats it names, and the
// few British spellings the texts keep are listed in SpellingWords.txt beside this test.
#include "PeerRequired.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <map>
#include <vector>

namespace {

QString sourceRoot() { return QDir(testDataDir() + QStringLiteral("/../..")).canonicalPath(); }

// The words of a literal that a reader sees: markup, placeholders, file patterns, addresses and
// escapes are not words; names in code style (camelCase, ALLCAPS, with digits) are identifiers.
// What is left of a literal when markup, escapes, placeholders, addresses, file names and
// mnemonics are taken out.
QString readableText(QString text) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>|&[a-z]+;|\\\\[rnt\"\\\\]|%\\d|%[sdl]"));
  static const QRegularExpression addresses(
      QStringLiteral("\\b\\w+://\\S*|\\S+@\\S+|[\\w*?\\-]*\\.[A-Za-z][A-Za-z0-9]{0,4}\\b"));
  text.replace(tags, QStringLiteral(" "));
  text.replace(addresses, QStringLiteral(" "));
  text.remove(QLatin1Char('&'));  // mnemonics: "&Save"
  return text;
}

// A literal a reader may see: at least two words of prose, or one capitalised word (a caption);
// not a query, a style sheet or a piece of XML.
bool looksShown(const QString& literal) {
  static const QRegularExpression prose(QStringLiteral("[A-Za-z]{3,}[ ,.:;!?]+[A-Za-z]{2,}"));
  static const QRegularExpression caption(QStringLiteral("^[A-Z][a-z]+$"));
  static const QRegularExpression code(
      QStringLiteral("\\b(SELECT|INSERT INTO|UPDATE|DELETE FROM|CREATE TABLE|WHERE)\\b|[{}]|=\\\\\""));
  const QString text = readableText(literal);
  return (prose.match(text).hasMatch() || caption.match(text.trimmed()).hasMatch()) && !code.match(literal).hasMatch();
}

// The words of a literal that a reader sees; names in code style (camelCase, ALLCAPS, with
// digits) are identifiers, runs of one letter ("yyyy") date patterns.
QStringList shownWords(const QString& literal) {
  static const QRegularExpression word(QStringLiteral("[^\\W\\d_][\\w']*[^\\W\\d_]"),
                                       QRegularExpression::UseUnicodePropertiesOption);  // "Röchling"
  static const QRegularExpression oneLetter(QStringLiteral("^(.)\\1+$"));
  QStringList words;
  for (auto m = word.globalMatch(readableText(literal)); m.hasNext();) {
    QString w = m.next().captured();
    if (w.endsWith(QLatin1String("'s"))) w.chop(2);
    if (w.size() < 3 || w == w.toUpper() || oneLetter.match(w).hasMatch()) continue;
    bool code = false;
    for (qsizetype i = 1; i < w.size(); ++i) code |= w.at(i).isUpper() || w.at(i).isDigit() || w.at(i) == u'_';
    if (!code) words << w;
  }
  return words;
}

struct Place {
  QString file;
  int line = 0;
};

struct Literal {
  QStringList words;
  Place place;
};

// The sources' literals that look shown, with their words.
std::vector<Literal> literalsOfSources(const QString& root) {
  static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
  std::vector<Literal> literals;
  QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
    QTextStream in(&file);
    int number = 0;
    while (!in.atEnd()) {
      const QString line = in.readLine();
      ++number;
      const QString code = line.trimmed();
      if (code.startsWith(QLatin1String("//")) || code.startsWith(QLatin1String("#include")) ||
          code.contains(QLatin1String("qCDebug")) || code.contains(QLatin1String("qDebug")) ||
          code.contains(QLatin1String("qWarning")))
        continue;
      QString bare = line;
      bare.replace(QLatin1String("'\\\"'"), QLatin1String("' '")).replace(QLatin1String("'\"'"), QLatin1String("' '"));
      for (auto m = literal.globalMatch(bare); m.hasNext();) {
        const QString text = m.next().captured(1);
        if (!looksShown(text)) continue;
        literals.push_back({shownWords(text), Place{QDir(root).relativeFilePath(path), number}});
      }
    }
  }
  return literals;
}

QSet<QString> domainWords() {
  QFile file(sourceRoot() + QStringLiteral("/tests/app/SpellingWords.txt"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << file.fileName().toStdString();
  QSet<QString> words;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (!line.isEmpty() && !line.startsWith(QLatin1Char('#'))) words << line;
  }
  return words;
}

// The words hunspell does not know, in the order given.
QStringList unknownWords(const QStringList& words) {
  QProcess hunspell;
  hunspell.start(QStringLiteral("hunspell"), {QStringLiteral("-d"), QStringLiteral("en_US"), QStringLiteral("-l")});
  if (!hunspell.waitForStarted()) return {QStringLiteral("(hunspell did not start)")};
  hunspell.write(words.join(QLatin1Char('\n')).toUtf8() + '\n');
  hunspell.closeWriteChannel();
  hunspell.waitForFinished(-1);
  const QString errors = QString::fromUtf8(hunspell.readAllStandardError());
  if (hunspell.exitCode() != 0 || !errors.trimmed().isEmpty()) return {QStringLiteral("(hunspell: %1)").arg(errors)};
  return QString::fromUtf8(hunspell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// The extraction keeps prose and captions and drops what no reader sees.
TEST(Spelling, WordsOfALiteral) {
  EXPECT_EQ(shownWords(QStringLiteral("<b>Remeber</b> the &Title block's %1 in *.gbr at https://x.invalid/a")),
            (QStringList{"Remeber", "the", "Title", "block"}));
  EXPECT_EQ(shownWords(QStringLiteral("ServerURL, CAM and PCB data\\r\\nx2 in yyyy-MM-dd from -tjt.gbr")),
            (QStringList{"and", "data", "from"}));
  EXPECT_TRUE(looksShown(QStringLiteral("Check Drilled to remove corner tabs")));
  EXPECT_TRUE(looksShown(QStringLiteral("&Frame")));
  EXPECT_FALSE(looksShown(QStringLiteral("ComponentSearchURL")));
  EXPECT_FALSE(looksShown(QStringLiteral("SELECT id, name FROM products WHERE id = ?")));
  EXPECT_FALSE(looksShown(QStringLiteral("QTreeWidget { background: qlineargradient(x1:0, y1:0) }")));
  EXPECT_FALSE(looksShown(QStringLiteral("-tjt.gbr")));
}

// The dictionary knows English and rejects a misspelling: the check can fail.
TEST(Spelling, DictionaryRejectsAMisspelling) {
  QEL_REQUIRE_PEER("hunspell");
  EXPECT_EQ(unknownWords({QStringLiteral("Remember"), QStringLiteral("Remeber"), QStringLiteral("clearance")}),
            QStringList{QStringLiteral("Remeber")});
}

TEST(Spelling, EveryShownTextOfTheSources) {
  QEL_REQUIRE_PEER("hunspell");
  const std::vector<Literal> literals = literalsOfSources(sourceRoot());
  ASSERT_GT(literals.size(), 1000u) << "the sources were not found under " << sourceRoot().toStdString();
  const QSet<QString> domain = domainWords();
  QSet<QString> all;
  for (const Literal& l : literals)
    for (const QString& w : l.words)
      if (!domain.contains(w) && !domain.contains(w.toLower())) all << w;
  QStringList candidates(all.begin(), all.end());
  candidates.sort();
  const QStringList unknownList = unknownWords(candidates);
  ASSERT_FALSE(!unknownList.isEmpty() && unknownList.first().startsWith(u'(')) << unknownList.first().toStdString();
  const QSet<QString> unknown(unknownList.begin(), unknownList.end());
  // A literal mostly of unknown words is a list of codes ("-tjt -tjb ..."), not prose.
  std::map<QString, Place> found;
  for (const Literal& l : literals) {
    QStringList bad;
    for (const QString& w : l.words)
      if (unknown.contains(w)) bad << w;
    if (l.words.size() >= 3 && bad.size() * 2 > l.words.size()) continue;
    for (const QString& w : bad) found.try_emplace(w, l.place);
  }
  QStringList report;
  for (const auto& [w, place] : found) report << QStringLiteral("%1 (%2:%3)").arg(w, place.file).arg(place.line);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " misspelt or unknown word(s):\n"
                                << report.join(QLatin1Char('\n')).toStdString();
}
