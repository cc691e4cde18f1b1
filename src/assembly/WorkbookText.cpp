// Delimited text as one sheet: the encoding from a byte-order mark, else UTF-8 when the bytes
// are valid UTF-8, else Windows-1252; the separator (tab, ";" or ",") from the first lines;
// fields quoted as in RFC 4180 ("" inside quotes, separators and line breaks kept).

#include "assembly/WorkbookReaders.h"
#include "platform/Codec1252.h"

#include <QFileInfo>
#include <QStringDecoder>

#include <array>

namespace workbook_detail {
namespace {

QString decodeText(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder decoder(QStringDecoder::Utf16LE);
    return decoder(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder decoder(QStringDecoder::Utf16BE);
    return decoder(bytes.mid(2));
  }
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString text = utf8(bytes);
  return utf8.hasError() ? Codec1252::decode(bytes) : text;
}

// How often each separator stands outside quotes on each of the first lines; the one that
// appears the same number of times on most lines wins, ties going to tab, then ";", then ",".
QChar detectSeparator(const QString& text) {
  constexpr std::array<char16_t, 3> candidates{u'\t', u';', u','};
  constexpr int kLines = 20;
  std::array<QList<int>, 3> counts;
  std::array<int, 3> current{};
  bool quoted = false;
  bool lineHasText = false;
  int lines = 0;
  for (qsizetype i = 0; i <= text.size() && lines < kLines; ++i) {
    const QChar ch = i < text.size() ? text[i] : QChar(u'\n');
    if (ch == u'"') quoted = !quoted;
    if (quoted) continue;
    if (ch == u'\n' || ch == u'\r') {
      if (lineHasText) {
        for (size_t k = 0; k < candidates.size(); ++k) counts[k] << current[k];
        ++lines;
      }
      current = {};
      lineHasText = false;
      continue;
    }
    lineHasText = true;
    for (size_t k = 0; k < candidates.size(); ++k)
      if (ch == candidates[k]) ++current[k];
  }
  int bestScore = 0;
  QChar best = u'\t';
  for (size_t k = 0; k < candidates.size(); ++k) {
    // The most frequent non-zero count, and on how many lines it appears.
    int score = 0;
    for (const int n : counts[k])
      if (n > 0) score = std::max(score, int(counts[k].count(n)));
    if (score > bestScore) {
      bestScore = score;
      best = candidates[k];
    }
  }
  return best;
}

}  // namespace

QList<TWorkbookSheet> readDelimitedText(const QByteArray& bytes,
                                        const QString& fileName,
                                        const WorkbookLimits& limits) {
  const QString text = decodeText(bytes);
  if (text.contains(QChar(u'\0')))
    fail(fileName, QStringLiteral("it is neither a workbook nor a text file"));
  const QChar separator = detectSeparator(text);

  int64_t budget = limits.maxCells;
  QString title = QFileInfo(fileName).completeBaseName();
  if (title.isEmpty()) title = QStringLiteral("Sheet1");
  SheetBuilder sheet(limits, budget, fileName, title);

  int64_t row = 0;
  int64_t col = 0;
  QString field;
  bool quoted = false;     // inside quotes
  bool wasQuoted = false;  // the field began with a quote
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar ch = text[i];
    if (quoted) {
      if (ch == u'"') {
        if (i + 1 < n && text[i + 1] == u'"') {
          field += u'"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += ch;
      }
      continue;
    }
    if (ch == u'"' && field.isEmpty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (ch == separator) {
      sheet.setCell(row, col++, field);
      field.clear();
      wasQuoted = false;
    } else if (ch == u'\r' || ch == u'\n') {
      sheet.setCell(row, col, field);
      field.clear();
      wasQuoted = false;
      if (ch == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
      ++row;
      col = 0;
    } else {
      field += ch;  // text after a closing quote is kept, as lenient readers do
    }
  }
  sheet.setCell(row, col, field);
  return {sheet.take()};
}

}  // namespace workbook_detail
