// Sieb & Meyer drill and rout programs: a "%%" format statement, the program, and the tool list
// at the end of the file (which has to be read first: the program selects tools by number).

#include "board/QelData.h"
#include "platform/NumberFormat.h"
#include "readers/QelInParser.h"

namespace {

const QString kWordLetters = QStringLiteral("@DFGHIJMRTVXYZ");

// "X100Y200T01" gives X100, Y200, T01 in the order written; text before the first letter is
// passed over.
QStringList programWords(const QString& line) {
  QStringList words;
  qsizetype end = line.size();
  for (qsizetype i = line.size() - 1; i >= 0; --i) {
    if (!kWordLetters.contains(line.at(i))) continue;
    words.prepend(line.mid(i, end - i));
    end = i;
  }
  return words;
}

}  // namespace

void TQelInParser::ReadSiebMeyer(const QByteArray& bytes) {
  const QStringList lines = textLines(bytes);
  qsizetype format = -1;
  for (qsizetype i = 0; i < lines.size() && format < 0; ++i)
    if (lines.at(i).startsWith(QLatin1String("%%"))) format = i;
  if (format < 0)
    throw EParserImageException(QStringLiteral("Sieb and Meyer header command not found"));
  fFormat.ApplyCommand(lines.at(format));

  qsizetype toolList = lines.size();
  for (qsizetype i = format + 1; i < lines.size() && toolList == lines.size(); ++i)
    if (lines.at(i).startsWith(QLatin1Char('$'))) toolList = i;
  if (toolList == lines.size()) {
    fWarning.add(
        QStringLiteral("Tool list not found. You must specify tool diameters for this file."));
  } else if (fFormat.Fmt == 1) {
    ReadSiebMeyerToolList(lines.mid(toolList).join(QString()));
  } else {
    for (qsizetype i = toolList; i < lines.size(); ++i)
      if (lines.at(i).startsWith(QLatin1Char('T'))) DefineTool(lines.at(i));
  }

  fShape = nullptr;
  fDCode = 0;
  fQuadrant = ipqMulti;
  for (qsizetype i = format + 1; i < toolList; ++i) readSiebMeyerLine(lines.at(i));

  // The program has no statement that ends a rout path: the last one ends with the file. Ending
  // it here splits its arcs at the quadrants and drops a path that never moved, as ending any
  // other rout path does.
  if (fSlot) {
    CloseContour();
    fReport.add(QStringLiteral("End of file encountered within rout path. Path ended at ") +
                fLocCurr.AsText());
  }
  fLayOut->CalculateBoundingBox(true);
}

void TQelInParser::readSiebMeyerLine(const QString& line) {
  if (line.startsWith(QLatin1Char('('))) {
    fComment.append(QStringLiteral("Unsupported command ignored: ") + line);
    return;
  }
  if (line.startsWith(QLatin1String("M30"))) {
    fEOF = true;  // what follows up to the tool list is read all the same
    return;
  }
  bool routStart = false;
  bool coordinates = false;
  for (const QString& word : programWords(line)) {
    const QChar letter = word.at(0);
    const QString value = word.mid(1);
    int32_t number = 0;
    const bool integer = TryStrToInt(value, number);
    const QString unsupported = QStringLiteral("Unsupported command ignored: ") + word +
                                QStringLiteral(" in block: ") + line;
    switch (letter.unicode()) {
      case 'G':
        if (integer && number >= 1 && number <= 3)
          fInterp = TInterp(number);
        else if (integer && number == 90)
          fFormat.Incr = false;
        else if (integer && number == 91)
          fFormat.Incr = true;
        else
          fReport.add(unsupported);
        break;
      case 'I':
        fLocIJ.X = fFormat.GetCoordinate(word, fLocPrev, false);
        break;
      case 'J':
        fLocIJ.Y = fFormat.GetCoordinate(word, fLocPrev, false);
        break;
      case 'R':
        ApplyArcRadius(value);
        break;
      case 'T':
        if (integer && number == 0)
          routStart = true;
        else
          DefineTool(QLatin1Char('T') + value);
        break;
      case 'X':
        fLocCurr.X = fFormat.GetCoordinate(word, fLocPrev, false);
        coordinates = true;
        break;
      case 'Y':
        fLocCurr.Y = fFormat.GetCoordinate(word, fLocPrev, false);
        coordinates = true;
        break;
      default:
        fReport.add(unsupported);
        break;
    }
  }
  // Only a line with a coordinate moves or drills: a tool change or a mode on a line of its own
  // would otherwise drill a second hole where the last one is.
  if (fShape) {
    if (fRegion) {
      if (coordinates) Interpolate();
    } else if (routStart) {
      fRegion = true;
    } else if (coordinates) {
      Flash();
    }
  }
  finishOperation();
}

void TQelInParser::ReadSiebMeyerToolList(const QString& toolList) {
  QString text = toolList.mid(1);
  text.replace(QLatin1Char('$'), QLatin1Char(','));
  const QStringList fields = text.split(QLatin1Char(','));
  if (fields.size() != 91)
    throw EParserImageException(QStringLiteral("Unable to interpret S&M Format 1000 tool list"));
  for (int i = 0; i <= 14; ++i) {
    int32_t micrometres = 0;
    if (TryStrToInt(fields.at(6 * i), micrometres))
      DefineTool(QLatin1Char('T') + QString::number(i + 1) + QLatin1Char('C') + fields.at(6 * i));
  }
}
