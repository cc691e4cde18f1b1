// Placement lines of the XYR format: designator, X, Y, rotation and a free text, tab-separated.

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "geometry/QelXYRUnit.h"
#include "platform/NumberFormat.h"
#include "readers/QelInParser.h"

// Turns one placement line into a component and hands it to the layout. A line starting with a
// semicolon only sets the turning direction for the lines after it, and a line with fewer than
// four fields is skipped. A leading bracket marks the component as not placed.
void TQelInParser::ParseXYRLine(const QString& line) {
  if (line.startsWith(QLatin1Char(';'))) {
    fXYRClockwise = !line.startsWith(QLatin1String(";CCW "));
    return;
  }
  QString text = line;
  const bool doNotPlace = text.startsWith(QLatin1Char('['));
  if (doNotPlace) {
    text.remove(0, 1);
    text.remove(QLatin1Char(']'));
  }
  const QStringList fields = text.split(QLatin1Char('\t'));
  if (fields.size() <= 3) return;
  const TQelPoint location(roundToNm(StrToFloat(fields.at(1).trimmed()) * double(QelXYRUnitNm)),
                           roundToNm(StrToFloat(fields.at(2).trimmed()) * double(QelXYRUnitNm)));
  int64_t rotation = StrToIntDef(fields.at(3).trimmed(), 0);
  // Clockwise angles become counterclockwise ones: 90 gives 270. An angle of 0 gives 360, which
  // the check below folds back to 0.
  if (fXYRClockwise) rotation = 360 - rotation;
  if (rotation < 0)
    rotation += 360;
  else if (rotation >= 360)
    rotation -= 360;

  fModel.Count(1);
  auto component = std::make_unique<TQelFeComponent>(location);
  component->SetDes(fields.at(0));
  component->SetRot(double(rotation));
  if (fields.size() > 4) component->SetOriginal(fields.at(4));
  component->SetDNP(doNotPlace);
  component->SetPnP(true);
  fLayOut->AddFeature(std::move(component));
}
