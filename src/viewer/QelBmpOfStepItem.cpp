#include "viewer/QelBmpOfStepItem.h"

QPainter& TQelCanvas::Painter() {
  if (!fPainter) {
    fPainter = std::make_unique<QPainter>(fImage);
    // Raster operations and exact colour comparisons need every pixel either painted or not.
    fPainter->setRenderHint(QPainter::Antialiasing, false);
    if (fClip) fPainter->setClipRect(*fClip);
    Mapped = false;
    AppliedSerial = 0;
    AppliedKind = -1;
  }
  return *fPainter;
}

void TQelCanvas::Release() {
  if (!fPainter) return;
  fPainter->end();
  fPainter.reset();
  Mapped = false;
}

void TQelCanvas::Reset() {
  Release();
  fClip.reset();
  Mapping = QTransform();
  World = QTransform();
  Advanced = false;
  Color = 0;
  Mode = 4;
  Width = 0;
  Cap = 0;
  Pos = {};
  ++PenSerial;
  AppliedSerial = 0;
  AppliedKind = -1;
}

void TQelCanvas::ApplyTransform() {
  Painter().setTransform(World * Mapping);
}

void TQelCanvas::SetClip(std::optional<QRect> AClip) {
  fClip = AClip;
  if (!fPainter) return;
  if (fClip) {
    // The clip is in pixels; the painter takes it in the coordinates of its transform.
    const QTransform t = fPainter->transform();
    fPainter->resetTransform();
    fPainter->setClipRect(*fClip);
    fPainter->setTransform(t);
  } else {
    fPainter->setClipping(false);
  }
}

TBmpOfStepItem::TBmpOfStepItem(int AWidth, int AHeight)
    : FImage(std::max(AWidth, 0), std::max(AHeight, 0), QImage::Format_RGB32) {
  // A new bitmap is black, like the brush its canvas starts with.
  FImage.fill(0xFF000000u);
}

void TBmpOfStepItem::Reuse() {
  FCanvas.Reset();
  FImage.fill(0xFF000000u);
  FStepItem = nullptr;
  FOffset = {};
  fStamp = QImage();
  fKeyColor = 0;
}

const QImage& TBmpOfStepItem::Stamp() {
  if (fStamp.isNull() && !FImage.isNull()) {
    FCanvas.Release();
    fStamp = FImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const uint32_t key = qelPixel(fKeyColor);
    for (int y = 0; y < fStamp.height(); ++y) {
      auto* line = reinterpret_cast<uint32_t*>(fStamp.scanLine(y));
      for (int x = 0; x < fStamp.width(); ++x)
        if (line[x] == key) line[x] = 0;
    }
  }
  return fStamp;
}

int64_t TBmpOfStepItem::MemoryBytes() const {
  return FImage.sizeInBytes() + fStamp.sizeInBytes();
}
