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
#include <cmath>
#include <optional>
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

// X or Y in either case, without a call per character into the Unicode tables.
bool isAxisLetter(QChar c) {
  const char16_t u = c.unicode();
  return u == u'X' || u == u'x' || u == u'Y' || u == u'y';
}

bool isCoordinateLine(QStringView line) {
  if (line.isEmpty()) return false;
  if (isAxisLetter(line.at(0))) return true;
  return line.size() > 2 && line.startsWith(QLatin1String("G0")) &&
         line.at(2) >= QLatin1Char('0') && line.at(2) <= QLatin1Char('3');
}

// The X and Y values of a coordinate line, signs removed.
QStringList coordinateValues(QString line) {
  line.remove(QLatin1Char('-'));
  QStringList values;
  qsizetype end = line.size();
  for (qsizetype i = line.size() - 1; i >= 0; --i) {
    const QChar c = line.at(i);
    if (!c.isLetter()) continue;
    if (isAxisLetter(c)) values.append(line.mid(i + 1, end - i - 1));
    end = i;
  }
  return values;
}

// The values of a coordinate line without a minus sign, as coordinateValues gives them, but as
// views into the line.
void appendCoordinateValueViews(QStringView line, std::vector<QStringView>& values) {
  qsizetype end = line.size();
  for (qsizetype i = line.size() - 1; i >= 0; --i) {
    const QChar c = line.at(i);
    if (!c.isLetter()) continue;
    if (isAxisLetter(c)) values.push_back(line.mid(i + 1, end - i - 1));
    end = i;
  }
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
  if (block.startsWith(QLatin1Char('P'))) {
    fWarning.add(QStringLiteral("Unsupported repeat pattern command ignored: ") + block);
    return true;
  }
  if (block.startsWith(QLatin1Char('R'))) {
    repeatHoles(block);
    return true;
  }
  if (block.startsWith(QLatin1Char('Z'))) {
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
  const bool mm =
      statement.contains(QLatin1String(" MM")) && (fFormat.UoM == ipuUndef || fFormat.UoM == ipuMM);
  fFormat.UoM = mm ? ipuMM : ipuInch;
  if (!mm && statement.contains(QLatin1String(" MM"))) size /= 25.4;
  if (statement.contains(QLatin1String(" MILS"))) size = mm ? size / 1000 * 25.4 : size / 1000;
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
  // X and Y values of all coordinate lines, for the trial below: views into the text, or into
  // the copies of lines that needed their signs removed.
  std::vector<QStringView> values;
  QStringList ownedValues;
  auto has = [](QStringView line, const char* text) { return line.contains(QLatin1String(text)); };
  auto keepValues = [&](const QStringList& lineValues) {
    ownedValues.append(lineValues);
    for (qsizetype i = ownedValues.size() - lineValues.size(); i < ownedValues.size(); ++i)
      values.push_back(ownedValues.at(i));
  };
  // The lines as views into one conversion of the file: a hit file has hundreds of thousands.
  const QString text = QString::fromLatin1(bytes);
  for (qsizetype from = 0, to = 0; from < text.size(); from = to + 1) {
    to = from;
    while (to < text.size() && text.at(to) != u'\r' && text.at(to) != u'\n') ++to;
    const QStringView line = QStringView(text).mid(from, to - from).trimmed();
    if (line.isEmpty()) continue;
    if (line == QLatin1String("%")) fXtd = true;
    // Hit lines hold X and Y alone (maybe G): the header words below need other letters.
    const uint32_t letters = letterMask(line);
    if (!(letters & ~(letterBit('X') | letterBit('Y') | letterBit('G')))) {
      if (!isCoordinateLine(line)) continue;
      const size_t first = values.size();
      if (line.contains(QLatin1Char('-')))
        keepValues(coordinateValues(line.toString()));
      else
        appendCoordinateValueViews(line, values);
      if (!zerosSettled) {
        if (line.contains(QLatin1Char('.'))) {
          zerosSettled = true;
        } else {
          for (size_t k = first; k < values.size(); ++k) {
            const QStringView v = values[k];
            if (v.size() > 1 && v.startsWith(QLatin1Char('0'))) leading = true;
            if (v.size() > 1 && v.endsWith(QLatin1Char('0'))) trailing = true;
            if (firstLength < 0)
              firstLength = v.size();
            else if (v.size() != firstLength)
              lengthsEqual = false;
          }
        }
      }
      continue;
    }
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
    const bool coordinates = isCoordinateLine(line);
    const QStringList lineValues = coordinates ? coordinateValues(line.toString()) : QStringList();
    keepValues(lineValues);
    if (!zerosSettled) {
      const bool unitLine = has(line, "INCH") || has(line, "METRIC") || has(line, "M70") ||
                            has(line, "M71") || has(line, "M72");
      if (unitLine && line.contains(QLatin1String(",TZ"), Qt::CaseInsensitive)) {
        fFormat.Zeros = false;
        zerosSettled = true;
      } else if (unitLine && line.contains(QLatin1String(",LZ"), Qt::CaseInsensitive)) {
        fFormat.Zeros = true;
        zerosSettled = true;
      } else if (coordinates) {
        if (line.contains(QLatin1Char('.'))) {
          zerosSettled = true;
        } else {
          for (const QString& v : lineValues) {
            if (v.size() > 1 && v.startsWith(QLatin1Char('0'))) leading = true;
            if (v.size() > 1 && v.endsWith(QLatin1Char('0'))) trailing = true;
            if (firstLength < 0)
              firstLength = v.size();
            else if (v.size() != firstLength)
              lengthsEqual = false;
          }
        }
      }
    }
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
    for (const QStringView v : values) {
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
