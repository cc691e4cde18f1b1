#include "readers/QelInParser.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSlot.h"
#include "board/QelShapes.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace {

const QString kUnitAssumed = QStringLiteral("Unit of measure not defined. Assuming INCH.");
const QString kNegative = QStringLiteral("Image polarity is negative");

QString code00(QChar letter, int32_t number) {
  return letter + QString::number(number).rightJustified(2, QLatin1Char('0'));
}

bool isAsciiLetter(QChar c) {
  return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
         (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool isWordChar(QChar c) {
  return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
         (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// The bytes that neither end a statement nor need decoding: printable ASCII but "%" and "*".
// Blanks and J are marked apart: a block holding them goes through the text rules.
constexpr uint8_t kPlain = 1;
constexpr uint8_t kPlainForText = 2;
constexpr std::array<uint8_t, 256> kPlainGerberByte = [] {
  std::array<uint8_t, 256> plain{};
  for (int c = 32; c < 127; ++c)
    if (c != '%' && c != '*') plain[c] = c == ' ' || c == 'J' ? kPlainForText : kPlain;
  return plain;
}();

// The bytes of a drill hit that needs no rule of its own: coordinates only, as most lines are.
constexpr std::array<bool, 256> kDrillHitByte = [] {
  std::array<bool, 256> hit{};
  for (const char c : std::string_view("XY+-.0123456789")) hit[uchar(c)] = true;
  return hit;
}();

// How far reading a memory-mapped file goes before the pages behind it are given back.
constexpr qsizetype kReleaseStep = 1 << 20;

bool isUnsignedInteger(QStringView s) {
  if (s.isEmpty()) return false;
  for (const QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

QString textOf(QStringView text) {
  return text.toString();
}
QString textOf(QLatin1String text) {
  return QString(text);
}

// A code's number: decimal digits with an optional sign, nothing else (the run-time library would
// also take "X1" or "$1F" as hexadecimal), within the 32-bit range. Read in one pass: every block
// has codes.
template <typename Char>
bool readCodeNumber(const Char* text, qsizetype size, int32_t& number) {
  qsizetype i = 0;
  bool negative = false;
  if (size > 0 && (text[0] == '+' || text[0] == '-')) negative = text[i++] == '-';
  if (i == size) return false;
  int64_t value = 0;
  for (; i < size; ++i) {
    const Char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > int64_t(INT32_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return false;
  number = int32_t(value);
  return true;
}

// The head of the report section that CriticalWarnings takes out.
const QString kCriticalHead = QStringLiteral("Critical warnings:");
const QString kUndefinedDCode = QStringLiteral("Undefined D-code encountered: D");

// A Gerber file that ends inside a statement was cut short there: what the statement holds so far
// is not what it was to say (X30000Y2 was to be X30000Y20000), so it is not read, whichever way
// the file came (alone, from an archive, from the server), and the reader says why. A stop code
// that only lost its "*" still ends the file: no warning, and it is read.
QString unfinishedStatementWarning(const QString& statement) {
  const QString code = statement.trimmed();
  if (code == QLatin1String("M02") || code == QLatin1String("M00")) return {};
  const QString shown = code.size() > 40 ? code.left(40) + QStringLiteral("...") : code;
  return QStringLiteral("The file is cut short: its last statement, \"%1\", has no end (*) and was "
                        "not read.")
      .arg(shown);
}

}  // namespace

void rethrowWithMessage(const QString& message) {
  try {
    throw;
  } catch (const EParserShapeException&) {
    throw EParserShapeException(message);
  } catch (const EParserImageException&) {
    throw EParserImageException(message);
  } catch (const EParserException&) {
    throw EParserException(message);
  } catch (const ERangeError&) {
    throw ERangeError(message);
  } catch (const EIntOverflow&) {
    throw EIntOverflow(message);
  } catch (const EInvalidOp&) {
    throw EInvalidOp(message);
  } catch (const EZeroDivide&) {
    throw EZeroDivide(message);
  } catch (const EConvertError&) {
    throw EConvertError(message);
  } catch (const Exception&) {
    throw Exception(message);
  }
}

// ---------------------------------------------------------------------------------------------

void ParserMessageList::add(const QString& text) {
  const QString key = text.toCaseFolded();
  if (!fLines.contains(key)) fLines.insert(key, text);
}

bool ParserMessageList::contains(const QString& text) const {
  return fLines.contains(text.toCaseFolded());
}

void ParserMessageList::remove(const QString& text) {
  fLines.remove(text.toCaseFolded());
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<TQelLayerItem> TQelInParser::Parse(QIODevice& stream,
                                                   const QString& fileName,
                                                   int32_t layerId,
                                                   bool asMechanical,
                                                   QString& report,
                                                   TFileType fileType) {
  TQelInParser parser(stream, layerId, asMechanical, fileType, QFileInfo(fileName).fileName());
  std::unique_ptr<TQelLayerItem> layer = std::move(parser.fLayOut);
  report.clear();
  if (!layer) return layer;
  layer->FSets.PurgeSets();
  if (!fileName.trimmed().isEmpty()) layer->SetName(fileName);
  report = parser.buildReport();
  return layer;
}

std::unique_ptr<TQelLayerItem> TQelInParser::Parse(QIODevice& stream,
                                                   const QString& fileName,
                                                   int32_t layerId,
                                                   QString& report) {
  const TFileType fileType = RecognizeFileType(stream, true);
  return Parse(stream, fileName, layerId, false, report, fileType);
}

std::unique_ptr<TQelLayerItem> TQelInParser::Parse(const QString& fileName,
                                                   QString& report,
                                                   int32_t layerId) {
  QFile file(fileName);
  if (!QFileInfo::exists(fileName) || !file.open(QIODevice::ReadOnly))
    throw EParserImageException(QStringLiteral("Unable to locate file: ") + fileName);
  return Parse(file, fileName, layerId, report);
}

TQelInParser::TQelInParser(QIODevice& stream,
                           int32_t layerId,
                           bool asMechanical,
                           TFileType fileType,
                           const QString& fileName)
    : fBlocks(std::make_unique<TQelListLayer>()), fFileType(fileType), fFileName(fileName) {
  // A memory stream's bytes are shared, not copied: a large file is held once. A file is read
  // through a memory map whose pages go back to the system behind the reading position, so that
  // it is never held whole.
  QByteArray bytes;
  auto* file = qobject_cast<QFile*>(&stream);
  if (auto* buffer = qobject_cast<QBuffer*>(&stream); buffer && buffer->isReadable())
    bytes = buffer->data();
  else if (file && file->isReadable() && file->size() > 0 &&
           (fMapped = file->map(0, file->size())) != nullptr)
    bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(fMapped), file->size());
  else if (stream.isOpen() && stream.seek(0))
    bytes = stream.readAll();
  qsizetype start = 0;
  while (start < bytes.size() && uchar(bytes.at(start)) < 32) ++start;
  if (start >= bytes.size()) throw EParserImageException(QStringLiteral("File is empty"));

  int32_t id = layerId > 0 ? layerId : TQelLayerID(fileName).ID;
  if (id == 264) return;  // the previous board: nothing is read
  const TQelLayerID layerID(id);
  if (layerID.IsMechanical() && layerID.IsDrill()) asMechanical = true;
  if (fileType == ftXYR && (id == 4160 || id == 4161)) id += 80;

  fIsMech = asMechanical || fileType == ftSiebMeyer || IsDrill();
  fLayOut = std::make_unique<TQelLayerItem>(id);
  fLayCurr = fLayOut.get();
  fOpCode = IsDrill() ? 3 : 0;
  fQuadrant = IsDrill() ? ipqMulti : ipqUndef;

  try {
    readAll(bytes, start);
  } catch (const Exception& e) {
    fLayOut.reset();
    fLayCurr = nullptr;
    rethrowWithMessage(QStringLiteral("An error was encountered while parsing ") + fFileName +
                       QStringLiteral(":\r\n") + e.Message());
  }
}

TQelInParser::~TQelInParser() = default;

// ---------------------------------------------------------------------------------------------
// The character loop.

void TQelInParser::readAll(const QByteArray& bytes, qsizetype start) {
  if (fFileType == ftSiebMeyer) {
    ReadSiebMeyer(bytes);
    return;
  }
  const bool gerber = IsGerber();
  const bool lineBased = IsDrill() || fFileType == ftXYR;
  if (!gerber && !lineBased) {
    fWarning.add(QStringLiteral("Unsupported file format. No image created."));
    return;
  }
  if (IsDrill()) scanDrillHeader(bytes);

  QString statement;
  statement.reserve(256);
  qsizetype pos = start;
  qsizetype stopPos = bytes.size();
  const char* const data = bytes.constData();
  for (; pos < bytes.size(); ++pos) {
    if (fMapped && pos - fMappedReleased >= kReleaseStep) releaseReadBytes(pos);
    if (gerber) {
      // Most of a file is plain characters between "*" and "%": a run of them is added at once.
      qsizetype run = pos;
      uint8_t kinds = 0;
      for (uint8_t kind; run < bytes.size() && (kind = kPlainGerberByte[uchar(data[run])]); ++run)
        kinds |= kind;
      // A whole statement of plain words is read from the bytes themselves: most are.
      if (run > pos && run < bytes.size() && data[run] == '*' && kinds == kPlain &&
          statement.isEmpty() && !fXtd && parsePlainBlock(data + pos, run - pos)) {
        pos = run;
      } else if (run > pos) {
        statement.append(QLatin1String(data + pos, run - pos));
        pos = run - 1;
        continue;  // no statement ended, so nothing below can have changed
      } else {
        readGerberBytes(bytes, pos, statement);
      }
    } else {
      qsizetype run = pos;
      bool hit = IsDrill() && statement.isEmpty() && !fXtd;
      for (; run < bytes.size() && uchar(data[run]) >= 32; ++run)
        hit &= kDrillHitByte[uchar(data[run])];
      // A line of coordinates alone is read from the bytes themselves: most drill lines are.
      if (hit && run > pos && run < bytes.size() && (data[run] == '\r' || data[run] == '\n')) {
        parseWords(data + pos, run - pos);
        pos = run;             // its line break
      } else if (run > pos) {  // a run of characters (single bytes taken as Latin-1, as one by one)
        statement.append(QLatin1String(data + pos, run - pos));
        pos = run - 1;
        continue;
      } else {
        const uchar b = uchar(bytes.at(pos));
        if (b == 13 || b == 10)
          handStatement(statement);
        else if (b == 9)
          statement += fFileType == ftXYR ? QLatin1Char('\t') : QLatin1Char(' ');
      }
    }
    if (fEOF && fRegion && (fSlot || fPoly)) {
      CloseContour();
      fWarning.add(QStringLiteral("Stop command encountered within ") +
                   (IsDrill() ? QStringLiteral("rout path. Path")
                              : QStringLiteral("region statement. Region")) +
                   QStringLiteral(" may not be correctly closed."));
    }
    if (fEOF) {
      stopPos = pos;
      break;
    }
  }
  if (gerber && !statement.isEmpty()) {
    if (const QString cut = unfinishedStatementWarning(statement); !cut.isEmpty()) {
      fWarning.add(cut);
      statement.clear();
    }
  }
  if (!statement.isEmpty()) handStatement(statement);
  // Cut short inside a region, a file shows the region as far as it goes, closed as its stop
  // command would have closed it.
  if (gerber && !fEOF && fRegion && (fSlot || fPoly)) {
    CloseContour();
    fWarning.add(QStringLiteral(
        "End of file encountered within region statement. Region may not be correctly closed."));
  }
  finishReading(bytes, stopPos);
}

// Reading only goes forward, a few bytes ahead at most: the whole pages before the current one
// are dropped from memory (a later look would read them from the file again).
void TQelInParser::releaseReadBytes(qsizetype pos) {
  static const qsizetype pageSize = ::sysconf(_SC_PAGESIZE);
  const qsizetype upTo = pos / pageSize * pageSize;
  if (upTo <= fMappedReleased) return;
  ::madvise(const_cast<uchar*>(fMapped) + fMappedReleased, size_t(upTo - fMappedReleased),
            MADV_DONTNEED);
  fMappedReleased = upTo;
}

void TQelInParser::readGerberBytes(const QByteArray& bytes, qsizetype& pos, QString& statement) {
  const uchar b = uchar(bytes.at(pos));
  if (b < 32) return;  // line breaks do not end statements
  if (b == '%') {
    fXtd = !fXtd;
    return;
  }
  if (b == '*') {
    handStatement(statement);
    return;
  }
  if (b >= 127 && b <= 191) {
    fWarning.add(QStringLiteral("Invalid character in file ignored: ") + QChar(b));
    return;
  }
  auto continuation = [&](qsizetype i) {
    return i < bytes.size() && uchar(bytes.at(i)) >= 128 && uchar(bytes.at(i)) <= 191;
  };
  auto cont = [&](qsizetype i) { return uint32_t(uchar(bytes.at(i)) - 128); };
  if (b >= 192 && b <= 223 && continuation(pos + 1)) {
    statement += QChar(char16_t((b - 192) * 64 + cont(pos + 1)));
    pos += 1;
  } else if (b >= 224 && b <= 239 && continuation(pos + 1) && continuation(pos + 2)) {
    statement += QChar(char16_t((b - 224) * 4096 + cont(pos + 1) * 64 + cont(pos + 2)));
    pos += 2;
  } else if (b >= 240 && b <= 247 && continuation(pos + 1) && continuation(pos + 2) &&
             continuation(pos + 3)) {
    // Beyond the 16-bit range the character becomes a surrogate pair, as UTF-16 text holds it.
    const char32_t code =
        (b - 240) * 262144 + cont(pos + 1) * 4096 + cont(pos + 2) * 64 + cont(pos + 3);
    statement += QString::fromUcs4(&code, 1);
    pos += 3;
  } else {
    statement += QChar(b);
  }
}

QStringList TQelInParser::textLines(const QByteArray& bytes) {
  QStringList lines;
  const char* const data = bytes.constData();
  for (qsizetype from = 0, to = 0; from < bytes.size(); from = to + 1) {
    to = from;
    while (to < bytes.size() && data[to] != '\r' && data[to] != '\n') ++to;
    const QString line = QString::fromLatin1(data + from, to - from).trimmed();
    if (!line.isEmpty()) lines.append(line);
  }
  return lines;
}

void TQelInParser::handStatement(QString& statement) {
  if (fFileType == ftXYR)
    ParseXYRLine(statement);
  else
    ParseBlock(statement);
  statement.truncate(0);  // keeps the buffer for the next statement
}

void TQelInParser::finishReading(const QByteArray& bytes, qsizetype stopPos) {
  // An open step-and-repeat is replicated as if closed; what is still open after that (an
  // aperture block, perhaps around that step-and-repeat) never reaches the output.
  if (fLayCurr != fLayOut.get() && fBlock.Active && fBlock.DCode == 0) CloseBlock();
  if (fLayCurr != fLayOut.get())
    fWarning.add(QStringLiteral(
        "End of file encountered without closing current block. Data may be incorrect."));
  // A Gerber file ends with its stop command: one without it was most likely cut short.
  if (IsGerber() && !fEOF)
    fWarning.add(QStringLiteral(
        "End of file encountered without a stop command (M02). The file may be incomplete."));
  // So does a drill program with its end of program.
  if (IsDrill() && !fEOF)
    fWarning.add(QStringLiteral(
        "End of file encountered without an end of program (M30). The file may be incomplete."));

  const TQelBox box = fLayOut->CalculateBoundingBox(true);
  if (!box.ValidSize()) {
    if (IsGerber())
      throw EParserException(QStringLiteral(
          "Oversize image.\r\nThe largest supported image height/width is 2.1 meters."));
    fLayOut->Scale(0.1, 0.1);
    fLayOut->CalculateBoundingBox(true);
  }

  if (bytes.size() - (stopPos + 1) > 3) {
    QString rest = QString::fromLatin1(bytes.mid(stopPos + 1)).trimmed();
    if (rest.size() > 100) rest = rest.left(100) + QStringLiteral("...");
    const QString message =
        QStringLiteral(
            "Stop command encountered prior to end of file. Data after stop command ignored:\r\n") +
        rest;
    if (rest.contains(QLatin1String("D01*")) || rest.contains(QLatin1String("D03*")) ||
        rest.contains(QLatin1Char('X')) || rest.contains(QLatin1Char('Y')))
      fWarning.add(message);
    else if (!rest.isEmpty())
      fReport.add(message);
  }

  if (fIsMech) {
    for (qsizetype i = 0; i < fLayOut->FShapes.Count(); ++i) {
      const auto* tool = dynamic_cast<const TQelShDrillTool*>(fLayOut->FShapes.GetItem(i));
      if (tool && tool->Width() == 0) {
        fWarning.add(
            QStringLiteral("Tool list not found. You must specify tool diameters for this file."));
        break;
      }
    }
  }

  for (const QString& number : fInvalidApt.lines())
    if (isUnsignedInteger(number)) fReport.add(kUndefinedDCode + number);

  if (fWarning.contains(kNegative)) {
    const int32_t id = fLayOut->LayerID();
    if (id == 768 || id == 1024) {
      fWarning.remove(kNegative);
      fReport.add(kNegative);
    } else if (id >= 1280 && id <= 1309) {
      fLayOut->FLayerID.SetID(id + 256);
    } else {
      const QString layerName = fLayOut->Name();
      auto solderLike = [](const QString& s) {
        return s.contains(QLatin1String("solder"), Qt::CaseInsensitive) ||
               s.endsWith(QLatin1String(".GTS"), Qt::CaseInsensitive) ||
               s.endsWith(QLatin1String(".GBS"), Qt::CaseInsensitive);
      };
      if (solderLike(layerName) || solderLike(fFileName)) fWarning.remove(kNegative);
      fReport.add(kNegative);
    }
  }
}

QString TQelInParser::CriticalWarnings(const QString& report) {
  QString warnings;
  if (report.startsWith(kCriticalHead)) {
    const qsizetype end = report.indexOf(QStringLiteral("\r\n\r\n"));
    warnings =
        report.mid(kCriticalHead.size(), end < 0 ? -1 : end - kCriticalHead.size()).trimmed();
  }
  // A stroke or flash with an aperture the file never defines is not drawn: data lost, as with
  // damage, though the report lists it among the parsing messages.
  for (const QStringView line : QStringView(report).split(u'\n')) {
    const QStringView text = line.trimmed();
    if (!text.startsWith(kUndefinedDCode)) continue;
    if (!warnings.isEmpty()) warnings += QStringLiteral("\r\n");
    warnings += text.toString();
  }
  return warnings;
}

QString TQelInParser::CriticalWarnings(const QString& report, const QString& fileName) {
  QString named;
  for (const QString& line :
       CriticalWarnings(report).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
    named += (named.isEmpty() ? QString() : QStringLiteral("\r\n")) + fileName +
             QStringLiteral(": ") + line;
  return named;
}

QString TQelInParser::buildReport() const {
  QString text;
  auto section = [&](const QString& head, const QStringList& lines, bool first) {
    if (lines.isEmpty()) return;
    if (!first) text += QStringLiteral("\r\n\r\n");
    text += head + QStringLiteral("\r\n");
    for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  };
  section(kCriticalHead, fWarning.lines(), true);
  section(QStringLiteral("File parsing messages:"), fReport.lines(), false);
  section(QStringLiteral("File comments:"), fComment, false);
  return text.trimmed();
}

// ---------------------------------------------------------------------------------------------
// Statements.

void TQelInParser::ParseBlock(const QString& statement) {
  // Most blocks have no blanks around them: they are shared, not copied.
  const auto blank = [](QChar c) { return c.isSpace(); };
  QString block = statement.isEmpty() || (!blank(statement.front()) && !blank(statement.back()))
                      ? statement
                      : statement.trimmed();
  if (block.isEmpty()) return;

  // Comments start with G, '#', '/', ';' or (drill data) '$': other blocks skip the tests.
  // Read through a const view: the non-const front() would detach the copy shared with the
  // statement buffer, a heap copy of every block.
  const QChar first = std::as_const(block).front();
  const bool commentStart = first == u'G' || first == u'#' || first == u'/' || first == u';' ||
                            first == u'$';
  const bool g4Comment = commentStart && block.startsWith(QLatin1String("G4")) &&
                         !(block.size() > 2 && block.at(2).isDigit());
  if (commentStart &&
      (block.startsWith(QLatin1String("G04")) || g4Comment || first == u'#' || first == u'/' ||
       first == u';' || (IsDrill() && first == u'$'))) {
    if (IsDrill() && block.startsWith(QLatin1Char(';')))
      ParseDrillComment(block);
    else
      fComment.append(DecodeEscapes(block));
    return;
  }

  if (fXtd || (block.size() == 1 && first == u'%')) {
    if (IsGerber())
      ParseExtended(block);
    else
      ParseDrillHeader(block);
    return;
  }

  // One pass finds both blanks and J, which most blocks have neither of.
  bool hasJ = false;
  bool blanks = false;
  for (const QChar c : std::as_const(block)) {
    blanks |= c == u' ';
    hasJ |= c == u'J';
  }
  if (blanks) block.remove(QLatin1Char(' '));
  if (IsDrill()) {
    if (parseDrillOnlyBlock(block)) return;
    if (hasJ) hasJ = block.contains(QLatin1Char('J'));  // a tool change may have cut it off
  }

  if (hasJ) {  // every rule below needs a J
    block.replace(QLatin1String("IJ"), QLatin1String("I0J"));
    block.replace(QLatin1String("I-J"), QLatin1String("I0J"));
    if (block.contains(QLatin1String("JD")) || block.endsWith(QLatin1Char('J')))
      block.replace(QLatin1String("J"), QLatin1String("J0"));
    if (block.contains(QLatin1String("J-D")) || block.endsWith(QLatin1String("J-")))
      block.replace(QLatin1String("J-"), QLatin1String("J0"));
  }

  parseWords(block.utf16(), block.size());
}

bool TQelInParser::parsePlainBlock(const char* text, qsizetype size) {
  if (size == 0 || IsDrill()) return false;
  const char first = text[0];
  if (first == '#' || first == '/' || first == ';' || first == '$' ||
      (first == 'G' && size > 1 &&
       (text[1] == '4' || (text[1] == '0' && size > 2 && text[2] == '4'))))
    return false;
  parseWords(text, size);
  return true;
}

template <typename Char>
void TQelInParser::parseWords(const Char* text, qsizetype size) {
  using View = std::conditional_t<std::is_same_v<Char, char>, QLatin1String, QStringView>;
  const View block(text, size);
  const auto blockText = [&] { return textOf(block); };
  bool coordinates = false;  // coordinates not yet consumed by D01 to D03
  bool afterNumber = false;  // the word before was a coordinate
  qsizetype i = 0;
  while (i < size) {
    qsizetype end = std::min(i + 2, size);
    while (end < size && isWordChar(QChar(block.at(end)))) ++end;
    const View word = block.mid(i, end - i);
    const Char* const digits = text + i + 1;  // after the letter
    i = end;
    const QChar letter(word.at(0));
    // A byte damaged inside a number ("X25&23") splits it: the coordinate read is wrong, and
    // the rest of the number would be skipped as a word of no known letter.
    if (afterNumber && !isAsciiLetter(letter))
      fWarning.add(QStringLiteral("Invalid character in a coordinate, \"") + textOf(word) +
                   QStringLiteral("\" ignored: ") + blockText());
    afterNumber = letter == QLatin1Char('X') || letter == QLatin1Char('Y') ||
                  letter == QLatin1Char('I') || letter == QLatin1Char('J');
    const bool isCode =
        letter == QLatin1Char('D') || letter == QLatin1Char('G') || letter == QLatin1Char('M');
    int32_t number = 0;
    // The message names the block already: it gets no context added.
    if (isCode && !readCodeNumber(digits, word.size() - 1, number))
      throw EParserImageException(QStringLiteral("Unable to parse block: ") + blockText());
    try {
      if (letter == QLatin1Char('A')) {
        ApplyArcRadius(textOf(word.mid(1)));
      } else if (isCode) {
        if (letter == QLatin1Char('D') && number >= 1 && number <= 3) coordinates = false;
        ExecuteCode(letter, number);
      } else if (letter == QLatin1Char('X') || letter == QLatin1Char('Y')) {
        if (fFormat.UoM == ipuUndef) {
          fFormat.UoM = ipuInch;
          fReport.add(kUnitAssumed);
        }
        const int32_t value = fFormat.GetCoordinate(word, fLocPrev, IsDrill());
        if (letter == QLatin1Char('X'))
          fLocCurr.X = value;
        else
          fLocCurr.Y = value;
        coordinates = true;
      } else if (letter == QLatin1Char('I')) {
        fLocIJ.X = fFormat.GetCoordinate(word, fLocPrev, IsDrill());
      } else if (letter == QLatin1Char('J')) {
        fLocIJ.Y = fFormat.GetCoordinate(word, fLocPrev, IsDrill());
      }
    } catch (const Exception& e) {
      rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + blockText());
    }
  }
  if (!coordinates) return;
  if (IsDrill()) {
    switch (fOpCode) {
      case 1:
        Interpolate();
        break;
      case 2:
        if (fRegion) CloseContour();
        break;
      case 3:
        Flash();
        break;
      default:
        break;
    }
    finishOperation();
  } else if (fOpCode == 0) {
    // Coordinates before the first D01 to D03 only move the plotter: taken as D00 they would
    // deselect the aperture chosen just before them.
    finishOperation();
  } else {
    ExecuteCode(QLatin1Char('D'), fOpCode);
  }
}

// A dropped point leaves the previous position where it was, so that a run of tiny steps still
// adds up to a step once it has moved far enough.
void TQelInParser::finishOperation() {
  if (!fIgnored) fLocPrev = fLocCurr;
  fIgnored = false;
}

void TQelInParser::ExecuteCode(QChar letter, int32_t number) {
  if (number < 0)
    throw EParserImageException(QStringLiteral("Invalid operation command: ") + letter +
                                FormatFloat(QStringLiteral("00"), number));
  // Codes run for every block: their texts are made only when a message needs them.
  if (IsDrill())
    executeDrillCode(letter, number);
  else
    executeGerberCode(letter, number);
}

void TQelInParser::executeGerberCode(QChar letter, int32_t number) {
  const auto unsupported = [&] {
    return QStringLiteral("Unsupported command ignored: ") + code00(letter, number);
  };
  if (letter == QLatin1Char('D')) {
    switch (number) {
      case 1:
        fOpCode = 1;
        Interpolate();
        finishOperation();
        return;
      case 2:
        fOpCode = 2;
        if (fRegion) CloseContour();
        finishOperation();
        return;
      case 3:
        fOpCode = 3;
        Flash();
        finishOperation();
        return;
      default:
        break;
    }
    if (number >= 4 && number <= 9)
      throw EParserImageException(QStringLiteral("Invalid operation command: ") +
                                  code00(letter, number));
    // The report is read by people (the spelling check of shown texts holds it): spelt right.
    if (fRegion)
      fReport.add(QStringLiteral("Illegal D") + QString::number(number) +
                  QStringLiteral(" aperture assignment encountered within region statement"));
    fDCode = number;
    fShape = shapeByTag(number);
    return;
  }
  if (letter == QLatin1Char('G')) {
    switch (number) {
      case 1:
        fInterp = ipiLin;
        return;
      case 2:
        fInterp = ipiCW;
        return;
      case 3:
        fInterp = ipiCCW;
        return;
      case 10:
      case 11:
      case 12:
        fInterp = ipiLin;
        return;
      case 36:
        fRegion = true;
        return;
      case 37:
        CloseContour();
        fRegion = false;
        return;
      case 54:
      case 55:
        return;
      case 70:
        fFormat.UoM = ipuInch;
        return;
      case 71:
        fFormat.UoM = ipuMM;
        return;
      case 74:
        fQuadrant = ipqSingle;
        return;
      case 75:
        fQuadrant = ipqMulti;
        return;
      case 90:
        fFormat.Incr = false;
        return;
      case 91:
        fFormat.Incr = true;
        fWarning.add(QStringLiteral(
            "File contains incremental coordinates. There are likely precision errors."));
        return;
      default:
        fReport.add(unsupported());
        return;
    }
  }
  if (letter == QLatin1Char('M')) {
    if (number == 0 || number == 2)
      fEOF = true;
    else if (number != 1)
      fReport.add(unsupported());
  }
}

void TQelInParser::executeDrillCode(QChar letter, int32_t number) {
  const auto unsupported = [&] {
    return QStringLiteral("Unsupported command ignored: ") + code00(letter, number);
  };
  const QString cannedWarning = QStringLiteral("Unsupported canned program ignored at :") +
                                fLocCurr.AsText() +
                                QStringLiteral(". There may be missing drill holes");
  if (letter == QLatin1Char('D')) {
    fReport.add(unsupported());
    return;
  }
  if (letter == QLatin1Char('G')) {
    switch (number) {
      case 0:
        fRegion = true;
        fOpCode = 2;
        return;
      case 1:
      case 2:
      case 3:
        fInterp = TInterp(number);
        fOpCode = 1;
        return;
      case 5:
        CloseContour();
        fRegion = false;
        fOpCode = 3;
        return;
      case 32:
        fInterp = ipiCW;
        return;
      case 33:
        fInterp = ipiCCW;
        return;
      case 41:
      case 42:
        fWarning.add(
            QStringLiteral("Unsupported compensation command ignored. Slot may be incorrect at :") +
            fLocCurr.AsText());
        return;
      case 81:
        if (fFormat.Fmt > 1)
          fWarning.add(cannedWarning);
        else
          fReport.add(unsupported());
        return;
      case 82:
      case 83:
      case 84:
        fWarning.add(cannedWarning);
        return;
      case 90:
        fFormat.Incr = false;
        return;
      case 91:
        fFormat.Incr = true;
        fWarning.add(QStringLiteral(
            "File contains incremental coordinates. There are likely precision errors."));
        return;
      default:
        fReport.add(unsupported());
        return;
    }
  }
  if (letter == QLatin1Char('M')) {
    switch (number) {
      case 0: {
        fDCode = checkedAdd(fDCode, 1);
        fShape = shapeByTag(fDCode);
        if (!fShape)
          DefineTool(QLatin1Char('T') +
                     QString::number(fDCode).rightJustified(2, QLatin1Char('0')) +
                     QStringLiteral("C0"));
        return;
      }
      case 1:
        return;
      case 2:
      case 30:
        fEOF = true;
        return;
      case 15:
        StartContour();
        return;
      case 16:
      case 17:
        CloseContour();
        return;
      case 48:
        fXtd = true;
        return;
      case 70:
      case 72:
        fFormat.UoM = ipuInch;
        return;
      case 71:
        fFormat.UoM = ipuMM;
        return;
      case 95:
        fXtd = false;
        return;
      default:
        fReport.add(unsupported());
        return;
    }
  }
}

TQelShape* TQelInParser::shapeByTag(int32_t tag) {
  const qsizetype count = fLayOut->FShapes.Count();
  auto it = fShapeByTag.find(tag);
  if (it != fShapeByTag.end() && (it->shape || it->count == count)) return it->shape;
  TQelShape* shape = fLayOut->FShapes.GetItemByTag(tag);
  fShapeByTag.insert(tag, {shape, count});
  return shape;
}
