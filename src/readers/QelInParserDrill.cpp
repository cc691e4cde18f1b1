// The drill-specific statements of the main reader: the header scan that settles unit, zero
// omission and digits, tool definitions, drill comments and the drill-only block forms.

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "readers/DrillConventions.h"
#include "readers/QelInParser.h"
#include "readers/QelInParserApertures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

const QString kUnitAssumedDrill = QStringLiteral("Unit of measure not defined. Assuming INCH.");

bool isPlatedTool(const TQelShape* tool) {
  return !tool || tool->Name().compare(QLatin1String("NP"), Qt::CaseInsensitive) != 0;
}

// Which of the letters A to Z (either case) a text holds, one bit each: most lines of a drill
// file are hits with X and Y only, so the searches for header words can be skipped for them.
uint32_t letterMask(QStringView text) {
  uint32_t mask = 0;
  for (const QChar c : text) {
    const char16_t u = c.unicode() & ~char16_t(0x20);  // upper case for ASCII letters
    if (u >= u'A' && u <= u'Z') mask |= 1u << (u - u'A');
  }
  return mask;
}

constexpr uint32_t letterBit(char c) {
  return 1u << (c - 'A');
}

// X or Y in either case.
bool isAxisLetter(char c) {
  return c == 'X' || c == 'x' || c == 'Y' || c == 'y';
}

// A file's bytes are its Latin-1 characters: which of them are spaces and letters.
struct Latin1Classes {
  std::array<bool, 256> space{};
  std::array<bool, 256> letter{};
  std::array<uint32_t, 256> asciiLetterBit{};  // of A to Z in either case, as letterMask sets
};

const Latin1Classes& latin1Classes() {
  static const Latin1Classes classes = [] {
    Latin1Classes c;
    for (int b = 0; b < 256; ++b) {
      c.space[size_t(b)] = QChar(char16_t(b)).isSpace();
      c.letter[size_t(b)] = QChar(char16_t(b)).isLetter();
      const char16_t unit = char16_t(b);
      c.asciiLetterBit[size_t(b)] = letterMask(QStringView(&unit, 1));
    }
    return c;
  }();
  return classes;
}

bool isCoordinateLine(std::string_view line) {
  if (line.empty()) return false;
  if (isAxisLetter(line[0])) return true;
  return line.size() > 2 && line.substr(0, 2) == "G0" && line[2] >= '0' && line[2] <= '3';
}

// Hands the X and Y values of a coordinate line to `take`, last first, minus signs removed: as
// views into the line, or into a copy where a sign had to go.
template <typename Take>
void forEachCoordinateValue(std::string_view line, Take take) {
  const auto& letter = latin1Classes().letter;
  size_t end = line.size();
  for (size_t i = line.size(); i-- > 0;) {
    const char c = line[i];
    if (!letter[uchar(c)]) continue;
    if (isAxisLetter(c)) {
      const std::string_view value = line.substr(i + 1, end - i - 1);
      if (value.find('-') == std::string_view::npos) {
        take(value);
      } else {
        std::string withoutSigns(value);
        std::erase(withoutSigns, '-');
        take(std::string_view(withoutSigns));
      }
    }
    end = i;
  }
}

// The values a drill file's coordinates are tried against its format, each kept once for the
// trial: of the plain digit strings (a "+" dropped) only the largest of each length, since the
// same digits read the same way whatever their sign and, at one length, the larger string is the
// larger number. Anything else is kept as it is.
class TrialValues {
 public:
  // Longer strings may overflow to infinity, which is not "larger": they stay whole.
  static constexpr size_t kShort = 15;

  void add(std::string_view value) {
    const std::string_view digits = value.starts_with('+') ? value.substr(1) : value;
    bool plain = !digits.empty() && digits.size() <= kShort;
    uint64_t number = 0;
    for (size_t i = 0; plain && i < digits.size(); ++i) {
      plain = digits[i] >= '0' && digits[i] <= '9';
      number = number * 10 + uint64_t(digits[i] - '0');
    }
    if (!plain) {
      fOthers.append(QString::fromLatin1(value.data(), qsizetype(value.size())));
      return;
    }
    addPlain(digits.size(), number);
  }

  // Plain digits, `length` of them, read as `number`.
  void addPlain(size_t length, uint64_t number) {
    std::optional<uint64_t>& largest = fLargest[length];
    if (!largest || *largest < number) largest = number;
  }

  QStringList values() const {
    QStringList all = fOthers;
    for (size_t length = 1; length <= kShort; ++length)
      if (fLargest[length])
        all.append(QString::number(*fLargest[length]).rightJustified(qsizetype(length), u'0'));
    return all;
  }

 private:
  std::array<std::optional<uint64_t>, kShort + 1> fLargest;
  QStringList fOthers;
};

// Hands the values of a hit line written the usual way, each axis letter followed by plain
// digits ("X1000Y1500"), to `take` as their digits and number, and answers true; answers false,
// having handed none, for any other line.
template <typename Take>
bool forEachPlainHitValue(std::string_view line, Take take) {
  struct Value {
    std::string_view digits;
    uint64_t number;
  };
  std::array<Value, 4> found;
  size_t count = 0;
  for (size_t k = 0; k < line.size();) {
    if (!isAxisLetter(line[k]) || count == found.size()) return false;
    size_t end = k + 1;
    uint64_t number = 0;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9')
      number = number * 10 + uint64_t(line[end++] - '0');
    if (end == k + 1 || end - k - 1 > TrialValues::kShort) return false;
    found[count++] = {line.substr(k + 1, end - k - 1), number};
    k = end;
  }
  for (size_t i = 0; i < count; ++i) take(found[i].digits, found[i].number);
  return true;
}

// The word of a letter in a block ("X1.5" of "X1.5Y2"), or nothing when the letter is missing.
QString coordinateWord(const QString& part, QChar letter) {
  const qsizetype at = part.indexOf(letter);
  if (at < 0) return {};
  qsizetype end = at + 1;
  while (end < part.size() &&
         (part.at(end).isDigit() || part.at(end) == QLatin1Char('.') ||
          part.at(end) == QLatin1Char('+') || part.at(end) == QLatin1Char('-')))
    ++end;
  return part.mid(at, end - at);
}

// The value of a word introduced by the last of the given letters, from the end of the text.
QString toolDiameterFromLine(QString line) {
  static const QString cut = QStringLiteral("BCFHNPST-");
  while (!line.isEmpty()) {
    qsizetype at = -1;
    for (qsizetype i = line.size() - 1; i >= 0 && at < 0; --i)
      if (cut.contains(line.at(i))) at = i;
    if (at < 0) return {};
    if (line.at(at) == QLatin1Char('C')) return line.mid(at + 1);
    line.truncate(at);
  }
  return {};
}

}  // namespace

void TQelInParser::ApplyArcRadius(const QString& radius) {
  if (!IsDrill())
    throw EParserImageException(QStringLiteral("Arc radius not supported for this file type: A") +
                                radius);
  if (fInterp != ipiCW && fInterp != ipiCCW)
    throw EParserImageException(
        QStringLiteral("Interpolation is not circular. Invalid arc radius A") + radius +
        QStringLiteral(" encountered."));
  const float r = float(fFormat.GetMMVal(radius, true) * 1000000);
  if (fLocPrev == fLocCurr) return;
  const double dx = double(fLocCurr.X) - fLocPrev.X;
  const double dy = double(fLocCurr.Y) - fLocPrev.Y;
  const double d = std::sqrt(dx * dx + dy * dy);
  const double h = std::sqrt(std::fabs(double(r) * r - (d / 2) * (d / 2)));
  const double mx = double(roundToNm((double(float(fLocPrev.X)) + double(float(fLocCurr.X))) / 2));
  const double my = double(roundToNm((double(float(fLocPrev.Y)) + double(float(fLocCurr.Y))) / 2));
  // Left of the travel for counter-clockwise, right of it for clockwise: the shorter arc.
  const double sign = fInterp == ipiCCW ? 1 : -1;
  const double cx = mx + sign * h * (double(fLocPrev.Y) - fLocCurr.Y) / d;
  const double cy = my + sign * h * (double(fLocCurr.X) - fLocPrev.X) / d;
  fLocIJ = {roundToNm(cx - fLocPrev.X), roundToNm(cy - fLocPrev.Y)};
}

bool TQelInParser::parseDrillOnlyBlock(QString& block) {
  auto unitOrInch = [&] {
    if (fFormat.UoM == ipuUndef) {
      fFormat.UoM = ipuInch;
      fReport.add(kUnitAssumedDrill);
    }
  };
  const uint32_t letters = letterMask(block);
  const bool hasM = letters & letterBit('M');
  const bool hasG = letters & letterBit('G');
  // The block's blanks were taken out: the header text is matched without them.
  static const QString kCadHeader = QString(kDrillCadHeaderText).remove(QLatin1Char(' '));
  if ((letters & letterBit('N')) && block.contains(kCadHeader)) {
    fXtd = true;
    return true;
  }
  if (hasM && block.contains(QLatin1String("M08M30"))) {
    fReport.add(QStringLiteral("Unsupported end of pattern command ignored: ") + block);
    return true;
  }
  if ((hasM && (block.contains(QLatin1String("XYM")) || block.contains(QLatin1String("XYT0M")))) ||
      (hasG && (block.contains(QLatin1String("G93")) || block.contains(QLatin1String("G00XY")))))
    return true;
  if (const qsizetype g85 = hasG ? block.indexOf(QLatin1String("G85")) : -1; g85 >= 0) {
    unitOrInch();
    auto readPosition = [&](const QString& part) {
      try {
        if (const QString y = coordinateWord(part, QLatin1Char('Y')); !y.isEmpty())
          fLocCurr.Y = fFormat.GetCoordinate(y, fLocPrev, true);
        if (const QString x = coordinateWord(part, QLatin1Char('X')); !x.isEmpty())
          fLocCurr.X = fFormat.GetCoordinate(x, fLocPrev, true);
      } catch (const Exception& e) {
        rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + block);
      }
    };
    readPosition(block.left(g85));
    fLocPrev = fLocCurr;
    readPosition(block.mid(g85 + 3));
    // A slot before any tool is chosen is cut with tool 1, as a hit there is drilled with it; the
    // missing size is reported with the tool list.
    if (!fShape) {
      if (!shapeByTag(1)) DefineTool(QStringLiteral("T01C0"));
      fShape = shapeByTag(1);
      fDCode = 1;
    }
    if (fShape)
      addSlot(fLocPrev, fShape, isPlatedTool(fShape), fLocCurr, {}, psLine);
    else
      fInvalidApt.add(QString::number(fDCode));
    fLocPrev = fLocCurr;
    return true;
  }
  if (const qsizetype t = (letters & letterBit('T')) ? block.indexOf(QLatin1Char('T')) : -1;
      t >= 0) {
    DefineTool(block.mid(t));
    if (t == 0) return true;
    block.truncate(t);
  }
  if ((letters & letterBit('P')) && block.startsWith(QLatin1Char('P'))) {
    fWarning.add(QStringLiteral("Unsupported repeat pattern command ignored: ") + block);
    return true;
  }
  if ((letters & letterBit('R')) && block.startsWith(QLatin1Char('R'))) {
    repeatHoles(block);
    return true;
  }
  if ((letters & letterBit('Z')) && block.startsWith(QLatin1Char('Z'))) {
    fReport.add(QStringLiteral("Unsupported depth offset command ignored: ") + block);
    return true;
  }
  return false;
}

// A file may ask for any number of repeats; a count beyond this is a damaged file, not a board.
static constexpr int32_t kMaxRepeatHoles = 1000000;

void TQelInParser::repeatHoles(const QString& block) {
  if (block.contains(QLatin1Char('M'))) {
    fWarning.add(QStringLiteral("Unsupported repeat pattern command ignored: ") + block);
    return;
  }
  if (block.contains(QLatin1Char(','))) {
    fReport.add(QStringLiteral("Unsupported reset command ignored: ") + block);
    return;
  }
  if (!fShape) {
    fReport.add(QStringLiteral("No tool selected for repeat hole command: ") + block +
                QStringLiteral(" at ") + fLocCurr.AsText());
    return;
  }
  if (fFormat.UoM == ipuUndef) {
    fFormat.UoM = ipuInch;
    fReport.add(kUnitAssumedDrill);
  }
  const qsizetype x = block.indexOf(QLatin1Char('X'));
  const qsizetype y = block.indexOf(QLatin1Char('Y'));
  const qsizetype countEnd = std::min(x < 0 ? block.size() : x, y < 0 ? block.size() : y);
  double dx = 0;
  double dy = 0;
  int32_t count = 0;
  try {
    if (x >= 0) dx = fFormat.GetMMVal(block.mid(x + 1, y > x ? y - x - 1 : -1), true) * 1000000;
    if (y >= 0) dy = fFormat.GetMMVal(block.mid(y + 1, x > y ? x - y - 1 : -1), true) * 1000000;
  } catch (const Exception& e) {
    rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + block);
  }
  if (!TryStrToInt(block.mid(1, countEnd - 1), count))
    throw EParserImageException(QStringLiteral("Unable to parse block: ") + block);
  if (count > kMaxRepeatHoles)
    throw EParserImageException(QStringLiteral("Too many repeats in repeat hole command: ") +
                                block);
  if (count < 1) {
    fLocPrev = fLocCurr;
    return;
  }
  const TQelPoint start = fLocPrev;
  // A position beyond the coordinate range ends the repetition like a hole that fails; the
  // holes made so far stay.
  auto stop = [&](const Exception& e) {
    fWarning.add(QStringLiteral("Error in repeat hole command (") + block +
                 QStringLiteral("): ") + e.Message());
  };
  for (int32_t k = 1; k <= count; ++k) {
    try {
      fLocCurr = {roundToNm(start.X + k * dx), roundToNm(start.Y + k * dy)};
      Flash();
    } catch (const EParserException& e) {
      stop(e);
      break;
    } catch (const ERangeError& e) {
      stop(e);
      break;
    } catch (const EIntOverflow& e) {
      stop(e);
      break;
    }
  }
  fLocPrev = fLocCurr;
}

void TQelInParser::ParseDrillHeader(const QString& statement) {
  auto begins = [&](const char* head) { return statement.startsWith(QLatin1String(head)); };
  const QString unsupported =
      QStringLiteral("Unsupported Excellon/NC header command ignored: ") + statement;
  if (begins("ICI")) {
    if (statement.endsWith(QLatin1String(",ON"))) {
      fFormat.Incr = true;
      fWarning.add(QStringLiteral(
          "File contains incremental coordinates. There are likely precision errors."));
    }
  } else if (begins("INCH") || begins("METRIC") || begins("FMAT")) {
    // the header scan has used them
  } else if (begins("M70") || begins("M71") || begins("M72")) {
    // A unit code is a header line like INCH or METRIC: as data it would end the header, and the
    // header lines after it would be read as holes.
    fFormat.UoM = begins("M71") ? ipuMM : ipuInch;
  } else if (begins("F") || begins("TCST") || begins("R,")) {
    fReport.add(unsupported);
  } else if (statement == QLatin1String("%")) {
    fDCode = 0;
    fShape = nullptr;
    fXtd = false;
  } else if (begins("T")) {
    DefineTool(statement);
    fShape = nullptr;
    fDCode = 0;
  } else if (begins("G") || begins("M") || begins("R") || begins("X") || begins("Y")) {
    fXtd = false;
    ParseBlock(statement);
  } else {
    fReport.add(unsupported);
  }
}

void TQelInParser::ParseDrillComment(const QString& statement) {
  fComment.append(statement);
  if (const qsizetype f = statement.indexOf(QLatin1String("FILE_FORMAT")); f >= 0) {
    const qsizetype eq = statement.indexOf(QLatin1Char('='), f);
    const QString digits = eq < 0 ? QString() : statement.mid(eq + 1);
    if (digits.size() == 3 && digits.at(0).isDigit() && digits.at(2).isDigit()) {
      fFormat.Dig = digits.at(0).digitValue();
      fFormat.Dec = digits.at(2).digitValue();
    }
  }
  if (statement.startsWith(QLatin1String(";TYPE=PLATED")))
    fUnPlated = false;
  else if (statement.startsWith(QLatin1String(";TYPE=NON_PLATED")))
    fUnPlated = true;
  drillToolComment(statement);
}

// A tool list written as comments, such as
// ;T01 Holesize 1. = 0.800000 Tolerance = +0.000000/-0.000000 PLATED MM Quantity = 12
void TQelInParser::drillToolComment(const QString& statement) {
  const qsizetype hole = statement.indexOf(QLatin1String("Holesize"), 0, Qt::CaseInsensitive);
  const qsizetype tol = statement.indexOf(QLatin1String("Tolerance"), 0, Qt::CaseInsensitive);
  if (hole < 0 || tol < hole) return;
  const QString field = statement.mid(hole + 8, tol - hole - 8);
  const qsizetype eq = field.indexOf(QLatin1Char('='));
  if (eq < 0) return;
  int32_t fieldNumber = 0;
  if (!TryStrToInt(QString(field.left(eq)).remove(QLatin1Char('.')).trimmed(), fieldNumber)) return;
  int32_t number = 0;
  const QString head = statement.left(hole).trimmed();
  const qsizetype t = head.indexOf(QLatin1Char('T'));
  if (t < 0 || !TryStrToInt(head.mid(t + 1).trimmed(), number) || number == 0) number = fieldNumber;
  if (TQelShape* tool = shapeByTag(number)) {
    if (dynamic_cast<TQelShDrillTool*>(tool) && statement.contains(QLatin1String("NON_PLATED")))
      tool->SetName(QStringLiteral("NP"));
    return;
  }
  double size = 0;
  if (!TryStrToFloat(field.mid(eq + 1).trimmed(), size) || size == 0) return;
  // The comment's size is in mm (" MM"), in mils (" MILS") or in inches. It names the file's unit
  // only while the header has named none: a metric header with tool comments in mils stays metric,
  // or every coordinate after it would be read 25.4 times too large.
  const bool sizeInMM = statement.contains(QLatin1String(" MM"));
  if (fFormat.UoM == ipuUndef) fFormat.UoM = sizeInMM ? ipuMM : ipuInch;
  const bool mm = fFormat.UoM == ipuMM;
  if (!mm && sizeInMM) size /= 25.4;
  if (statement.contains(QLatin1String(" MILS"))) size /= 1000;
  if (mm && !sizeInMM) size *= 25.4;
  DefineTool(QLatin1Char('T') + QString::number(number).rightJustified(2, QLatin1Char('0')) +
             QLatin1Char('C') + FormatFloat(QStringLiteral("0.0#####"), size));
  if (statement.contains(QLatin1String("NON_PLATED")) && fShape)
    fShape->SetName(QStringLiteral("NP"));
  fShape = nullptr;
  fDCode = 0;
}

void TQelInParser::DefineTool(const QString& toolText) {
  if (toolText.contains(QLatin1String("TOOLS"), Qt::CaseInsensitive)) return;
  QString text = toolText;
  if (text.contains(QLatin1Char('T')) && text.contains(QLatin1Char('C')) &&
      text.contains(QLatin1Char(',')))
    text.replace(QLatin1Char(','), QLatin1Char('.'));
  fDCode = 0;
  if (const qsizetype space = text.indexOf(QLatin1Char(' ')); space >= 0) text.truncate(space);

  static const QString letters = QStringLiteral("ABCDFHMNPRST-");
  QString rest = text;
  QString diameter;
  int32_t number = 0;
  bool haveNumber = false;
  while (!rest.isEmpty()) {
    qsizetype at = -1;
    for (qsizetype i = rest.size() - 1; i >= 0 && at < 0; --i)
      if (letters.contains(rest.at(i))) at = i;
    if (at < 0) break;
    const QChar letter = rest.at(at);
    const QString value = rest.mid(at + 1);
    if (letter == QLatin1Char('C') || letter == QLatin1Char('D')) {
      diameter = value;
    } else if (letter == QLatin1Char('T')) {
      if (!TryStrToInt(value, number))
        throw EParserShapeException(QStringLiteral("Unable to interpret tool definition: ") + text);
      haveNumber = true;
    } else if (letter == QLatin1Char('-')) {
      diameter.clear();
    }
    rest.truncate(at);
  }
  if (!haveNumber || number == 0) return;
  // The number of the current tool is what M00 counts on from.
  if (TQelShape* existing = shapeByTag(number)) {
    fShape = existing;
    fDCode = number;
    return;
  }
  if (diameter.isEmpty()) diameter = QStringLiteral("0");
  if (fFileType == ftSiebMeyer) {
    double um = 0;
    if (!TryStrToFloat(diameter, um))
      throw EParserShapeException(QStringLiteral("Unable to interpret tool definition: ") + text);
    diameter = FormatFloat(QStringLiteral("0.0#"), um / 1000);
  }
  // The micrometres of a Sieb & Meyer tool are millimetres by now, whatever unit the program's
  // coordinates have: read in an inch program's unit, every tool would be 25.4 times too wide.
  TCoord toolFormat = fFormat;
  if (fFileType == ftSiebMeyer) {
    toolFormat.UoM = ipuMM;
  } else if (fFormat.UoM == ipuUndef) {
    // A size needs a unit as a hole does; the file is read in inch from its first tool on.
    fFormat.UoM = ipuInch;
    toolFormat.UoM = ipuInch;
    fReport.add(kUnitAssumedDrill);
  }
  std::unique_ptr<TQelShape> shape;
  try {
    TApertureDef def(QLatin1Char('T') +
                         QString::number(number).rightJustified(2, QLatin1Char('0')) +
                         QLatin1Char('C') + diameter,
                     toolFormat, true);
    shape = def.GetShape();
  } catch (const Exception& e) {
    rethrowWithMessage(e.Message() + QStringLiteral(" in block: ") + text);
  }
  ApplyAttributes(*shape);
  if (fUnPlated) shape->SetName(QStringLiteral("NP"));
  fShape = shape.get();
  fDCode = number;
  fLayOut->AddShape(std::move(shape));
}

void TQelInParser::scanDrillHeader(const QByteArray& bytes) {
  double smallest = 0;
  double largest = 0;
  bool anyTool = false;
  bool zerosSettled = false;
  bool leading = false;
  bool trailing = false;
  bool lengthsEqual = true;
  qsizetype firstLength = -1;
  TrialValues values;
  auto has = [](QStringView line, const char* text) { return line.contains(QLatin1String(text)); };
  // Without a decimal point, how the values are written tells which zeros are left out.
  auto noteZeros = [&](std::string_view v) {
    if (zerosSettled) return;
    if (v.size() > 1 && v.front() == '0') leading = true;
    if (v.size() > 1 && v.back() == '0') trailing = true;
    if (firstLength < 0)
      firstLength = qsizetype(v.size());
    else if (qsizetype(v.size()) != firstLength)
      lengthsEqual = false;
  };
  auto noteValue = [&](std::string_view v) {
    values.add(v);
    noteZeros(v);
  };
  auto notePlainValue = [&](std::string_view digits, uint64_t number) {
    values.addPlain(digits.size(), number);
    noteZeros(digits);
  };
  // The lines are read as bytes: a hit file has hundreds of thousands, and only the few header
  // lines among them become text.
  const auto& space = latin1Classes().space;
  const auto& letterBits = latin1Classes().asciiLetterBit;
  const char* const data = bytes.constData();
  for (qsizetype from = 0, to = 0; from < bytes.size(); from = to + 1) {
    to = from;
    while (to < bytes.size() && data[to] != '\r' && data[to] != '\n') ++to;
    qsizetype first = from;
    qsizetype last = to;
    while (first < last && space[uchar(data[first])]) ++first;
    while (last > first && space[uchar(data[last - 1])]) --last;
    if (first == last) continue;
    const std::string_view bytesLine(data + first, size_t(last - first));
    if (forEachPlainHitValue(bytesLine, notePlainValue)) continue;  // most lines of a hit file
    if (bytesLine == "%") fXtd = true;
    // Hit lines hold X and Y alone (maybe G): the header words below need other letters.
    uint32_t letters = 0;
    for (const char c : bytesLine) letters |= letterBits[uchar(c)];
    if (!(letters & ~(letterBit('X') | letterBit('Y') | letterBit('G')))) {
      if (!isCoordinateLine(bytesLine)) continue;
      if (!zerosSettled && bytesLine.find('.') != std::string_view::npos) zerosSettled = true;
      forEachCoordinateValue(bytesLine, noteValue);
      continue;
    }
    const QString text = QString::fromLatin1(bytesLine.data(), qsizetype(bytesLine.size()));
    const QStringView line = text;
    if (has(line, "FMAT,1"))
      fFormat.Fmt = 1;
    else if (has(line, "FMAT,2"))
      fFormat.Fmt = 2;
    if (fFormat.UoM == ipuUndef) {
      if (has(line, "M70") || has(line, "M72") || has(line, "INCH")) {
        fFormat.UoM = ipuInch;
      } else if (has(line, "M71") || has(line, "METRIC")) {
        fFormat.UoM = ipuMM;
      } else if (line.startsWith(QLatin1Char('T')) && !has(line, "TOOLS") &&
                 line.contains(QLatin1Char('.'))) {
        double d = 0;
        if (TryStrToFloat(toolDiameterFromLine(line.toString()), d)) {
          smallest = anyTool ? std::min(smallest, d) : d;
          largest = anyTool ? std::max(largest, d) : d;
          anyTool = true;
        }
      }
    }
    const bool coordinates = isCoordinateLine(bytesLine);
    if (!zerosSettled) {
      const bool unitLine = has(line, "INCH") || has(line, "METRIC") || has(line, "M70") ||
                            has(line, "M71") || has(line, "M72");
      if (unitLine && line.contains(QLatin1String(",TZ"), Qt::CaseInsensitive)) {
        fFormat.Zeros = false;
        zerosSettled = true;
      } else if (unitLine && line.contains(QLatin1String(",LZ"), Qt::CaseInsensitive)) {
        fFormat.Zeros = true;
        zerosSettled = true;
      } else if (coordinates && line.contains(QLatin1Char('.'))) {
        zerosSettled = true;
      }
    }
    if (coordinates) forEachCoordinateValue(bytesLine, noteValue);
    if (fFormat.Dig == 0 && fFormat.Dec == 0 && (has(line, "INCH") || has(line, "METRIC")) &&
        line.contains(QLatin1Char('0')) && line.contains(QLatin1Char('.'))) {
      const QString digits = line.mid(line.lastIndexOf(QLatin1Char(',')) + 1).toString();
      // The "." may stand elsewhere in the line: a last field without one names no digits.
      const bool onlyDigitMarks = std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return c == QLatin1Char('0') || c == QLatin1Char('.');
      });
      if (onlyDigitMarks && digits.contains(QLatin1Char('.'))) {
        const qsizetype dot = digits.indexOf(QLatin1Char('.'));
        fFormat.Dig = int32_t(dot);
        fFormat.Dec = int32_t(digits.size() - dot - 1);
      }
    }
  }
  if (fFormat.UoM != ipuUndef && fLayOut->Name().isEmpty())
    fLayOut->SetName(QStringLiteral("NOSCALE"));
  if (fFormat.UoM == ipuUndef && anyTool) {
    if (smallest < 0.05)
      fFormat.UoM = ipuInch;
    else
      fFormat.UoM = largest < (smallest < 0.15 ? 0.6 : 0.5) ? ipuInch : ipuMM;
  }
  if (!zerosSettled) {
    if (leading && !trailing) {
      fFormat.Zeros = true;
    } else if ((trailing && !leading) || (leading && trailing && lengthsEqual)) {
      fFormat.Zeros = false;
    } else {
      fFormat.Zeros = !AskLeadingZerosOmitted();
    }
  }
  RememberLeadingZerosOmitted(!fFormat.Zeros);
  if (fFormat.Dig == 0 && fFormat.Dec == 0) {
    fFormat.Dig = fFormat.UoM == ipuInch ? 2 : 3;
    fFormat.Dec = fFormat.UoM == ipuInch ? 4 : 3;
  }
  // Values too long for the format mean more decimals than the header said. The trial reads an
  // undefined unit as inch, as the statements will; the unit itself stays undefined so that a
  // tool list written as comments can still settle it, and the first tool, hole or coordinate
  // that needs it reports the assumption.
  for (bool retry = true; retry && fFormat.Dec < 6;) {
    retry = false;
    TCoord trial = fFormat;
    if (trial.UoM == ipuUndef) trial.UoM = ipuInch;
    for (const QString& v : values.values()) {
      try {
        trial.GetMMVal(v, true);
      } catch (const Exception& e) {
        if (e.Message().contains(QLatin1String("supported"))) retry = true;
      }
      if (retry) break;
    }
    if (retry) ++fFormat.Dec;
  }
}
