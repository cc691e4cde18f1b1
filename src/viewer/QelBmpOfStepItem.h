#pragma once

// A step bitmap of the renderer's cache and the canvas every drawing goes to: an RGB32 image with
// a painter that is opened on demand, the step-to-pixel mapping and the world transform (view
// rotation and mirror, instance rotation), and the pen and clip state the drawing primitives set.

#include "geometry/QelBase.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>

class TQelStepItem;

class TQelCanvas {
public:
  explicit TQelCanvas(QImage& AImage) : fImage(&AImage) {}
  ~TQelCanvas() { Release(); }
  TQelCanvas(const TQelCanvas&) = delete;
  TQelCanvas& operator=(const TQelCanvas&) = delete;

  QImage& Image() { return *fImage; }
  // The painter, opened when needed; a fresh one has lost the mapping.
  QPainter& Painter();
  bool Active() const { return fPainter != nullptr; }
  // Closes the painter, so the pixels are complete in the image; the mapping goes with it.
  void Release();
  // Back to the state of a new canvas, the pen serial still counting up (it tells the visitor's
  // cached painter states apart).
  void Reset();
  void ApplyTransform();
  void SetClip(std::optional<QRect> AClip);
  const std::optional<QRect>& Clip() const { return fClip; }

  bool Mapped = false;
  QTransform Mapping;  // step nanometres to pixels
  QTransform World;    // applied before the mapping
  bool Advanced = false;

  // The pen as the primitives left it.
  int32_t Color = 0;  // $00BBGGRR
  int Mode = 4;
  int32_t Width = 0;  // nanometres, at least one pixel
  int Cap = 0;
  TQelPoint Pos;
  uint64_t PenSerial = 1;  // changes whenever the pen changes, so the painter state follows
  uint64_t AppliedSerial = 0;
  int AppliedKind = -1;

private:
  QImage* fImage;  // owned by the bitmap or the caller
  std::unique_ptr<QPainter> fPainter;
  std::optional<QRect> fClip;
};

// One cached picture of a step: the main image (entry 0) or an embedded step at the current zoom.
class TBmpOfStepItem {
public:
  TBmpOfStepItem(int AWidth, int AHeight);
  // Made as a new bitmap of its size, its memory kept: a fresh picture of a screen's size costs
  // more in page faults than the drawing on it when zoomed in.
  void Reuse();

  TQelStepItem* StepItem() const { return FStepItem; }
  void SetStepItem(TQelStepItem* AStep) { FStepItem = AStep; }
  TQelPoint Offset() const { return FOffset; }
  void SetOffset(TQelPoint P) { FOffset = P; }
  int Width() const { return FImage.width(); }
  int Height() const { return FImage.height(); }
  QImage& Image() { return FImage; }
  TQelCanvas& Canvas() { return FCanvas; }
  // The colour that stands for no picture when the bitmap is stamped.
  void SetKeyColor(int32_t AColor) { fKeyColor = AColor; }
  // The picture with its key colour made transparent: built once, then stamped per instance.
  const QImage& Stamp();
  int64_t MemoryBytes() const;

private:
  QImage FImage;
  TQelStepItem* FStepItem = nullptr;  // owned by the board or its panel
  TQelPoint FOffset;
  TQelCanvas FCanvas{FImage};
  QImage fStamp;
  int32_t fKeyColor = 0;
};

// $00BBGGRR as the image's 0xAARRGGBB pixel value.
constexpr uint32_t qelPixel(int32_t AColor) {
  return 0xFF000000u | ((uint32_t(AColor) & 0xFF) << 16) | (uint32_t(AColor) & 0xFF00) |
         ((uint32_t(AColor) >> 16) & 0xFF);
}
