/*
 * Helpers that prepare Gerber bytes for reading and turn reports, file names, size ratios and
 * layer links into decisions, with no state kept between calls. The functions that change a stream
 * work directly on a QBuffer's array, use seek, read and write on other devices, and leave the
 * stream at position 0. The ones that only inspect a stream put its position back. The rest work
 * on their arguments and return a result for the caller to apply. A count from
 * CopperCountFromLinks suits CopperKindIndex, whose index selects the case in SolderMasksForKind.
 */
#include "camimport/ImportParsing.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// DecideParseReport compares both texts with the report case-sensitively, so they must match the
// reader's wording letter for letter.
const QString kCritical = QStringLiteral("Critical warnings:");
const QString kNegative = QStringLiteral("Image polarity is negative");

// The device's bytes from the start; a memory buffer's are shared, not copied.
QByteArray readAllFromStart(QIODevice& stream) {
  // This path leaves the buffer's position alone, while the other one leaves the device at its
  // end, so callers seek afterwards.
  if (auto* buffer = qobject_cast<QBuffer*>(&stream)) return buffer->data();
  stream.seek(0);
  return stream.readAll();
}

// Replaces the device's content by bytes and rewinds it.
void rewrite(QIODevice& stream, QByteArray bytes) {
  if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
    buffer->buffer() = std::move(bytes);
  } else {
    stream.seek(0);
    stream.write(bytes);
    // The new bytes can be fewer than the old ones; without the resize the old tail would remain
    // behind them in the file.
    if (auto* file = qobject_cast<QFileDevice*>(&stream)) file->resize(bytes.size());
  }
  stream.seek(0);
}

}  // namespace

QString MissingDCodes(const QString& report) {
  // Leading zeros stay outside the capture, so D012 and D12 both give 12 and are listed once.
  static const QRegularExpression code(QStringLiteral("D0*(\\d+)"),
                                       QRegularExpression::CaseInsensitiveOption);
  QStringList codes;
  for (const QString& line : report.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const qsizetype at = line.indexOf(QLatin1String("Undefined D-code"), 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    // The number after the last "D" with digits: the words before it ("D-code") carry none.
    QString found;
    for (auto it = code.globalMatch(line, at + 16); it.hasNext();) found = it.next().captured(1);
    if (!found.isEmpty() && !codes.contains(found)) codes << found;
  }
  return codes.join(u',');
}

bool GerberCutShort(QIODevice& stream) {
  const qint64 at = stream.pos();
  const qint64 size = stream.size();
  stream.seek(std::max<qint64>(0, size - 64));
  QByteArray tail = stream.read(64).trimmed();
  stream.seek(at);
  // Block ends, padding and white space come off in any mix: "M02*%" loses "%", then "*", and ends
  // with M02. An empty stream leaves no text and so counts as cut short.
  while (tail.endsWith('%') || tail.endsWith('*') || tail.endsWith('\0'))
    tail = tail.chopped(1).trimmed();
  return !(tail.endsWith("M02") || tail.endsWith("M00") || tail.endsWith("M30"));
}

QByteArray GerberUpToLastBlock(const QByteArray& bytes) {
  // Without a "*" this is 0, and the result is the end code alone.
  qsizetype end = bytes.lastIndexOf('*') + 1;
  if (end > 0 && end < bytes.size() && bytes.at(end) == '%') ++end;
  // An extended statement left open ("%ADD11C,0.2*" without its closing "%") goes whole.
  if (bytes.left(end).count('%') % 2 != 0) end = bytes.lastIndexOf('%', end - 1);
  return bytes.left(std::max<qsizetype>(end, 0)) + "\nM02*\n";
}

// The header goes out as Latin-1, one byte for each character.
void PrependHeader(const QString& header, QIODevice& stream) {
  const QByteArray head = header.toLatin1();
  if (auto* buffer = qobject_cast<QBuffer*>(&stream)) {
    buffer->buffer().prepend(head);  // the one extra copy is the reallocation's
  } else {
    // The content must be in memory before the header is written, because that write overwrites
    // the start of the device. The total only grows, so no old tail can remain.
    QByteArray content = readAllFromStart(stream);
    stream.seek(0);
    stream.write(head);
    stream.write(content);
  }
  stream.seek(0);
}

bool ConvertX2Comments(QIODevice& stream) {
  static const QByteArray prefix("G04 #@! ");
  const QByteArray bytes = readAllFromStart(stream);
  stream.seek(0);
  // Most of the work is skipped for a file without the prefix; the seek above has already rewound
  // it.
  if (!bytes.contains(prefix)) return false;
  QByteArray out;
  out.reserve(bytes.size());
  bool changed = false;
  qsizetype start = 0;
  while (start < bytes.size()) {
    qsizetype end = bytes.indexOf('\n', start);
    end = end < 0 ? bytes.size() : end + 1;
    QByteArrayView line(bytes.constData() + start, end - start);
    // The line break is kept apart so that the closing "%" lands before it: "G04 #@!
    // TF.Part,Single*" with CR LF becomes "%TF.Part,Single*%" with the same CR LF.
    qsizetype body = line.size();
    while (body > 0 && (line[body - 1] == '\n' || line[body - 1] == '\r')) --body;
    // Only a prefix at the very start of the line counts. Each converted line loses eight
    // characters and gains two, so the reserved size suffices.
    if (line.startsWith(prefix)) {
      out += '%';
      out += line.sliced(prefix.size(), body - prefix.size());
      out += '%';
      out += line.sliced(body);
      changed = true;
    } else {
      out += line;
    }
    start = end;
  }
  if (changed) rewrite(stream, std::move(out));
  return changed;
}

QString FormatStatementsOf(QIODevice& stream) {
  const qint64 at = stream.pos();
  stream.seek(0);
  QString lines;
  int found = 0;
  // Lines are counted, not statements, and reading stops at the second match, so a large file is
  // normally read only near its top.
  while (found < 2 && !stream.atEnd()) {
    const QString line = QString::fromLatin1(stream.readLine()).trimmed();
    if (line.contains(QLatin1String("%FS")) || line.contains(QLatin1String("%MO"))) {
      lines += line + QStringLiteral("\r\n");
      ++found;
    }
  }
  stream.seek(at);
  return found < 2 ? QString() : lines;
}

QString PlatingFromFileName(const QString& name, const QString& toolList) {
  static const char* const kUnplated[] = {"U.NCD",      ".NPT",    "UNPLATED", "NONPLATED",
                                          "NON-PLATED", "-NP.GBR", "UNPLT",    ".ROU"};
  for (const char* word : kUnplated) {
    // The word may stand anywhere in the name and in any case. One match turns every tool over:
    // "1=800000;P;12" becomes "1=800000;U;12".
    if (name.contains(QLatin1String(word), Qt::CaseInsensitive)) {
      QString list = toolList;
      return list.replace(QLatin1String(";P;"), QLatin1String(";U;"));
    }
  }
  return toolList;
}

ParseReportDecision DecideParseReport(QString report, int32_t targetLayer, bool officeWarnings) {
  if ((targetLayer == 768 || targetLayer == 1024) && report.contains(kCritical)) {
    QStringList lines = report.split(QStringLiteral("\r\n"));
    // This is -1 when the heading is only part of a line. The search below then starts at the
    // first line, and the check on head keeps the heading removal from running.
    const qsizetype head = lines.indexOf(kCritical);
    qsizetype negative = -1;
    for (qsizetype i = head + 1; i < lines.size() && negative < 0; ++i)
      if (lines[i] == kNegative) negative = i;
    if (negative >= 0) lines.removeAt(negative);
    // The heading goes when its section is left empty: the next line with text is another
    // section's heading, or there is none.
    qsizetype next = head + 1;
    while (next < lines.size() && lines[next].trimmed().isEmpty()) ++next;
    // If only a blank line and "Warnings:" follow the heading, next is 2 with head at 0, so two
    // lines go and "Warnings:" comes first.
    if (head >= 0 && (next >= lines.size() || lines[next].endsWith(u':'))) {
      lines.remove(head, next - head);
    }
    report = lines.join(QStringLiteral("\r\n")).trimmed();
  }
  ParseReportDecision d;
  d.report = report;
  // This runs on the cleaned report, so a mask file whose sole critical warning was the polarity
  // line no longer opens the box for it.
  d.show =
      report.contains(kCritical) || (officeWarnings && report.contains(QLatin1String("Negative")));
  // This is filled even when show is false, so callers must go by show.
  d.shown = report;
  if (d.show && report.contains(kCritical) && report.contains(kNegative))
    d.shown += QStringLiteral(
        "\r\n\r\nPLEASE NOTE: If this file is for soldermask or cover layer, then the \"Image "
        "polarity is "
        "negative\" warning may be ignored.If the file is for a copper layer, then be sure to link "
        "it to a "
        "Copper Negative layer. If for another layer, then something may be wrong.");
  return d;
}

// Each window allows a deviation around its centre, and no two windows overlap, so their order
// does not affect the result. For a ratio of 3.937, mm to inch multiplies by 25.4 to about 100,
// and two "÷10" presses bring it to 1. For 0.254, two "x10" presses give 25.4, and inch to mm then
// gives 1.
DrillFormatAdjustment ChooseDrillFormatAdjustment(double ratio, bool noAutoScale) {
  enum Unit { none, mmToInch, inchToMm };
  struct Window {
    double centre, width;
    int32_t steps;
    Unit unit;
  };
  // clang-format off
  static constexpr Window kWindows[] = {
      {1000, 200, 3, none},          {100, 20, 2, none},              {10, 2, 1, none},
      {0.1, 0.02, -1, none},         {0.01, 0.002, -2, none},
      {3.937, 0.3937, 2, mmToInch},  {0.3937, 0.03937, 1, mmToInch},  {0.03937, 0.003937, 0, mmToInch},
      {0.003937, 0.0003937, -1, mmToInch},
      {254, 25.4, 1, inchToMm},      {25.4, 2.54, 0, inchToMm},       {2.54, 0.254, -1, inchToMm},
      {0.254, 0.0254, -2, inchToMm}};
  // clang-format on
  for (const Window& w : kWindows) {
    // The veto drops only the unit windows: 25.4 then finds nothing, while 100 still gives two
    // steps.
    if (w.unit != none && noAutoScale) continue;
    if (std::fabs(ratio - w.centre) > w.width) continue;
    DrillFormatAdjustment a;
    a.found = true;
    a.steps = w.steps;
    a.mmToInch = w.unit == mmToInch;
    a.inchToMm = w.unit == inchToMm;
    return a;
  }
  // A ratio near 1 lies in no window and ends here, with found false and nothing to press.
  return {};
}

int32_t CopperCountFromLinks(int32_t sidebarCount,
                             const std::function<bool(int32_t layerId)>& hasFile) {
  int32_t count = 0;
  // At least the two layers 1280 and 1281 are checked, even when the side bar has fewer.
  const int32_t last = 1279 + std::max(sidebarCount, 2);
  for (int32_t id = 1280; id <= last; ++id)
    if (hasFile(id) || hasFile(id + 256)) ++count;
  // Three linked layers give 4, while a single one stays 1. The result can therefore exceed the
  // number of layers with files.
  if (count > 2 && count % 2 == 1) ++count;
  return count;
}

int32_t CopperKindIndex(int32_t count, bool topHasFile, bool negativeTopHasFile) {
  if (count <= 0) return 0;
  // The two flags matter only here, where they tell a top-only board (2) from a bottom-only one
  // (1).
  if (count == 1) return topHasFile || negativeTopHasFile ? 2 : 1;
  return count == 2 ? 3 : 4;
}

SolderDefaults SolderMasksForKind(int32_t kindIndex,
                                  SolderDefaults current,
                                  int32_t defaultSolder) {
  // IDs below 3 count as no mask chosen, and 2 is what gets written for none. A colour other than
  // the default is taken as a deliberate choice and is kept.
  const auto unsetOrDefault = [defaultSolder](int32_t id) { return id < 3 || id == defaultSolder; };
  SolderDefaults s = current;
  switch (kindIndex) {
    case 0:
      if (unsetOrDefault(s.SolderTopID)) s.SolderTopID = 2;
      if (unsetOrDefault(s.SolderBotID)) s.SolderBotID = 2;
      s.clearGoldTop = s.clearGoldBot = true;
      break;
    case 1:
      // With default 6, top 6 and bottom 2, the top becomes 2 and the bottom 6; a top of 8 would
      // stay 8.
      if (unsetOrDefault(s.SolderTopID)) s.SolderTopID = 2;
      if (s.SolderBotID < 3) s.SolderBotID = defaultSolder;
      s.clearGoldTop = true;
      break;
    case 2:
      if (s.SolderTopID < 3) s.SolderTopID = defaultSolder;
      if (unsetOrDefault(s.SolderBotID)) s.SolderBotID = 2;
      s.clearGoldBot = true;
      break;
    default:
      // Two or more copper layers replace only an explicit 2; IDs 0 and 1 pass through unchanged
      // here.
      if (s.SolderTopID == 2) s.SolderTopID = defaultSolder;
      if (s.SolderBotID == 2) s.SolderBotID = defaultSolder;
      break;
  }
  return s;
}
