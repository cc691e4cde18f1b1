// Aperture blocks, step-and-repeat and the load transforms of the main reader.

#include "qel/QelData.h"
#include "qel/QelInParser.h"
#include "qel/QelShapes.h"

#include <cmath>

// Reports block and load statements as unknown, flashes no block, and gives apertures their
// mirrored, turned and scaled variants.
void TQelInParser::parseBlockStatement(const QString& statement) {
  fReport.add(QStringLiteral("Unknown extended command ignored: ") + statement);
}

void TQelInParser::parseLoadStatement(const QString& statement) {
  fReport.add(QStringLiteral("Unknown extended command ignored: ") + statement);
}

bool TQelInParser::flashBlock() {
  return false;
}

// Null, or transforms within the tolerances, return the aperture itself. Otherwise a clone with
// tag 0 is changed and moved into the layout's shapes, leaving the original untouched.
TQelShape* TQelInParser::TransformShape(TQelShape* aperture) {
  if (!aperture) return aperture;
  if (std::abs(fRotate) <= 0.1f && std::abs(fScale - 1) <= 0.0001f && !fMirrorX && !fMirrorY)
    return aperture;
  std::unique_ptr<TQelShape> copy = aperture->Clone(0, false);
  copy->SetTag(0);
  if (fMirrorX) copy->Mirror(true);
  if (fMirrorY) copy->Mirror(false);
  if (std::abs(fRotate) > 0.1f) copy->Rotate(fRotate);
  if (std::abs(fScale - 1) > 0.0001f) copy->Scale(fScale);
  return fLayOut->FShapes.GetOrAddShape(std::move(copy));
}
