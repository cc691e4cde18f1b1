// Placement lines of the XYR format.

#include "qel/QelInParser.h"

void TQelInParser::ParseXYRLine(const QString& line) {
  (void)line;
}
