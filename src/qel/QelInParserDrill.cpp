// The drill-specific statements of the main reader. Tool definitions, the header scan, drill
// comments, drill-only block forms, the drill-plotter format and pick-and-place lines are not
// read yet: their handlers report or skip what they are given, and never touch the layer.

#include "platform/NumberFormat.h"
#include "qel/QelData.h"
#include "qel/QelInParser.h"

#include <cmath>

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
  (void)block;
  return false;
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
  } else if (begins("F") || begins("TCST") || begins("R,")) {
    fReport.add(unsupported);
  } else if (statement == QLatin1String("%")) {
    fDCode = 0;
    fShape = nullptr;
    fXtd = false;
  } else if (begins("T")) {
    DefineTool(statement);
    fShape = nullptr;
  } else if (begins("G") || begins("M") || begins("R") || begins("X") || begins("Y")) {
    fXtd = false;
    ParseBlock(statement);
  } else {
    fReport.add(unsupported);
  }
}

void TQelInParser::ParseDrillComment(const QString& statement) {
  fComment.append(statement);
}

void TQelInParser::DefineTool(const QString& toolText) {
  (void)toolText;
}

void TQelInParser::scanDrillHeader(const QByteArray& bytes) {
  (void)bytes;
}

void TQelInParser::readXYRLine(const QString& line) {
  (void)line;
}

void TQelInParser::ReadSiebMeyer(const QByteArray& bytes) {
  (void)bytes;
  fWarning.add(QStringLiteral("Unsupported file format. No image created."));
}

bool TQelInParser::flashBlock() {
  return false;
}
