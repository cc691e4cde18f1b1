// Sieb & Meyer drill and rout programs.

#include "qel/QelInParser.h"

void TQelInParser::ReadSiebMeyer(const QByteArray& bytes) {
  (void)bytes;
  fWarning.add(QStringLiteral("Unsupported file format. No image created."));
}
