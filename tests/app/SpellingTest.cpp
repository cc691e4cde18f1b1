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
#include <string_view>
#include <vector>

namespace {

QString sourceRoot() { return QDir(testDataDir() + QStringLiteral("/../..")).canonicalPath(); }

// The words of a literal that a reader sees: markup, placeholders, file patterns, addresses and
// escapes are not words; names in code style (camelCase, ALLCAPS, with digits) are identifiers.
// What is left of a literal when markup (also a tag the literal only begins), escapes,
// placeholders, addresses, file names and mnemonics are taken out.
QString readableText(QString text) {
  static const QRegularExpression tags(QStringLiteral("<[!/]?[A-Za-z][^>]*>?|<[^>]*>|&[a-z]+;|\\\\[rnt\"\\\\]|%\\d|%[sdl]"));
  static const QRegularExpression addresses(
      QStringLiteral("\\b\\w+://\\S*|\\S+@\\S+|[\\w*?\\-]*\\.[A-Za-z][A-Za-z0-9]{0,4}\\b"));
  // The command line's syntax in usage texts: "qeltool package", "--nodim", "manuf|cust|paste".
  static const QRegularExpression commandLine(QStringLiteral("\\bqeltool\\b(?: \\w+)?|(?<!\\w)--?[\\w-]+|\\w+(\\|\\w+)+"));
  text.replace(tags, QStringLiteral(" "));
  text.replace(addresses, QStringLiteral(" "));
  text.replace(commandLine, QStringLiteral(" "));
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

// A string literal of C++ on one line; its text is the first capture.
const QRegularExpression& literalPattern() {
  static const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
  return literal;
}

struct Place {
  QString file;
  int line = 0;
};

struct Literal {
  QStringList words;
  Place place;
  QStringList glued;  // words run into a value: "in product%1", "in product" + number
};

// The words of a shown literal that run into a number the program puts beside them: a word right
// before a placeholder ("in product%1"), or a word at the literal's edge where the code adds a
// number, a product number or a count ("in product" + ProdNr). Text added beside a literal
// (a subject, a line break) may bring its own space, and a placeholder may be followed by its unit
// ("%1mm") or end a word ("%2seconds" for "milli"): those are not found.
QStringList gluedWords(const QString& line, qsizetype start, qsizetype end) {
  static const QRegularExpression escape(QStringLiteral("\\\\."));
  static const QRegularExpression beforePlaceholder(QStringLiteral("([^\\W\\d_]{3,})%\\d"),
                                                    QRegularExpression::UseUnicodePropertiesOption);
  // Before a number even "on" runs into it ("Based on100100"); after one, two or three letters are
  // a unit ("5" + "mm", "pcs").
  static const QRegularExpression lastWord(QStringLiteral("([^\\W\\d_]{2,})$"), QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression firstWord(QStringLiteral("^([^\\W\\d_]{4,})"), QRegularExpression::UseUnicodePropertiesOption);
  // A number the code adds right after the literal, or right before it.
  static const QString number =
      QStringLiteral("(?:QString::number\\([^)]*\\)|[\\w.>:-]*(?:Nr|No|Number|ID|Id|Count|Qty)(?:\\(\\))?)");
  static const QRegularExpression closing(QStringLiteral("^(?:\\)|_s)?\\s*\\+\\s*") + number);
  static const QRegularExpression opening(number + QStringLiteral("\\s*\\+\\s*(?:QStringLiteral\\(|QLatin1String\\(|u)?$"));
  // Keys and names ("File%1", "Sheet" + number, "YqExport Profile" + number) are not prose.
  static const QRegularExpression identifier(QStringLiteral("\\b[a-z]+[A-Z]|\\b[A-Z][a-z]+[A-Z]"));
  const QString text = line.mid(start + 1, end - start - 2).replace(escape, QStringLiteral(" "));
  if (!text.trimmed().contains(u' ') || identifier.match(text).hasMatch()) return {};
  QStringList glued;
  for (auto m = beforePlaceholder.globalMatch(text); m.hasNext();) glued << m.next().captured(1);
  if (closing.match(line.mid(end)).hasMatch())
    if (const QString w = lastWord.match(text).captured(1); !w.isEmpty()) glued << w;
  if (opening.match(line.left(start)).hasMatch())
    if (const QString w = firstWord.match(text).captured(1); !w.isEmpty()) glued << w;
  return glued;
}

// The sources' literals that look shown, with their words.
std::vector<Literal> literalsOfSources(const QString& root) {
  std::vector<Literal> literals;
  // The program's own texts, the server's messages that it shows, and the command-line driver's.
  for (const char* folder : {"/src", "/server", "/tools"}) {
    QDirIterator it(root + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) continue;
      QTextStream in(&file);
      int number = 0;
      QString line, previous;
      while (!in.atEnd()) {
        previous = line;
        line = in.readLine();
        ++number;
        const QString code = line.trimmed();
        if (code.startsWith(QLatin1String("//")) || code.startsWith(QLatin1String("#include")) ||
            code.contains(QLatin1String("qCDebug")) || code.contains(QLatin1String("qDebug")) ||
            code.contains(QLatin1String("qWarning")))
          continue;
        // The server's texts that reach the user are its errors' messages.
        if (folder == std::string_view("/server") && !line.contains(QLatin1String("HttpError")) &&
            !previous.contains(QLatin1String("HttpError")) && !line.contains(QLatin1String("Exception(")))
          continue;
        QString bare = line;
        bare.replace(QLatin1String("'\\\"'"), QLatin1String("' '")).replace(QLatin1String("'\"'"), QLatin1String("' '"));
        for (auto m = literalPattern().globalMatch(bare); m.hasNext();) {
          const auto found = m.next();
          const QString text = found.captured(1);
          if (!looksShown(text)) continue;
          literals.push_back({shownWords(text), Place{QDir(root).relativeFilePath(path), number},
                              gluedWords(bare, found.capturedStart(), found.capturedEnd())});
        }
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
  EXPECT_EQ(shownWords(QStringLiteral("Usage: qeltool orderconf --nodim [--server URL] manuf|cust|paste OUT.pdf to a fiel")),
            (QStringList{"Usage", "fiel"}));
}

// A word at a literal's edge, or beside a placeholder, runs into the value the code puts there;
// a unit, a literal beside another and a space between are fine.
TEST(Spelling, WordsRunIntoAValue) {
  const struct {
    const char* code;
    QStringList glued;
  } kCases[] = {
      {R"(throw Exception(QStringLiteral("No stencil data found in product") + ProdNr + QStringLiteral("."));)",
       {"product"}},
      {R"(label->setText(QString::number(n) + QStringLiteral("pieces left"));)", {"pieces"}},
      {R"(s = QStringLiteral("Based on") + p->BasedOnNr();)", {"on"}},
      {R"(s = QString::number(w) + QStringLiteral("mil");)", {}},
      {R"(s = QStringLiteral("Boards in panel") + p.BoardCount() + u'.';)", {"panel"}},
      {R"(ShowMsg(QStringLiteral("No data in product%1.").arg(nr));)", {"product"}},
      {R"(ShowMsg(QStringLiteral("No data in product ") + nr + QStringLiteral(" at all"));)", {}},
      {R"(s = QStringLiteral("Width: %1mm, wait %2seconds").arg(w);)", {}},
      {R"(s = QStringLiteral("Width: ") + QStringLiteral("in product") + QStringLiteral(" x");)", {}},
      {R"(s = subject + QStringLiteral("has been locked") + kCRLF;)", {}},
      {R"(s = QStringLiteral("Line one\r\nLayer %1").arg(n);)", {}},
      {R"(ini.ReadString(QStringLiteral("Sheet%1").arg(n), QStringLiteral("YqExport Profile") + QString::number(p));)", {}},
  };
  for (const auto& c : kCases) {
    const QString line = QString::fromUtf8(c.code);
    QStringList glued;
    for (auto m = literalPattern().globalMatch(line); m.hasNext();) {
      const auto found = m.next();
      glued << gluedWords(line, found.capturedStart(), found.capturedEnd());
    }
    EXPECT_EQ(glued, c.glued) << c.code;
  }
}

TEST(Spelling, NoWordRunsIntoAValue) {
  QStringList report;
  for (const Literal& l : literalsOfSources(sourceRoot()))
    for (const QString& w : l.glued) report << QStringLiteral("%1 (%2:%3)").arg(w, l.place.file).arg(l.place.line);
  EXPECT_TRUE(report.isEmpty()) << report.size() << " word(s) run into a value:\n"
                                << report.join(QLatin1Char('\n')).toStdString();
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
