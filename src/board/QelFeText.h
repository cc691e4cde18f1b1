#pragma once

// Stroked texts: the font "aperture" that fixes the character cell and the stroke, and the text
// feature placed with it. Extents come from the cell metrics alone; the glyphs belong to the
// writers and the viewer, so a text's bound box never depends on them.

#include "board/QelFeature.h"
#include "geometry/QelObjectVisitor.h"  // TQelShape

#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// The ordinal is stored.
enum TQelFontStyleEnum : uint8_t { FSNormal, FSNormalBold, FSLED, FSLEDBold, FSSmall };

class TQelShFont final : public TQelShape {
public:
  // Every style but FSSmall has a smallest cell; smaller heights are raised to it.
  static constexpr int32_t MinCellHeight = 1748300;

  TQelShFont(int32_t ACellHeight, TQelFontStyleEnum AStyle);
  explicit TQelShFont(const TQelShFont& AShFont);  // a fresh ID; cell, style, Purpose, Attr
  // Keeps the cell height as given, for readers whose units are not nanometres: there the
  // nanometre minimum would make a text many times its size.
  static std::unique_ptr<TQelShFont> CreateExact(int32_t ACellHeight, TQelFontStyleEnum AStyle);

  int32_t CellHeight() const noexcept { return FCellHeight; }
  TQelFontStyleEnum Style() const noexcept { return FStyle; }
  int32_t CellWidth() const { return GetCellWidth(FCellHeight); }
  int32_t StrokeWidth() const { return GetStrokeWidth(FCellHeight, FStyle); }
  int32_t BaseLineOffset() const { return GetBaseLineOffset(FCellHeight, FStyle); }

  // Integer overflow raises EIntOverflow; a base line beyond 32 bits raises ERangeError.
  static int32_t GetCellWidth(int32_t ACellHeight);
  static int32_t GetCellHeight(int32_t ACellWidth);
  static int32_t GetStrokeWidth(int32_t ACellHeight, TQelFontStyleEnum AStyle);
  static int32_t GetBaseLineOffset(int32_t ACellHeight, TQelFontStyleEnum AStyle);
  static QString StyleName(TQelFontStyleEnum AStyle);  // "Normal", "Bold", "LED", ...

  bool SameProperties(const TQelObject& AQelObject) const override;
  void WriteToStream(QIODevice& AStream) const override;
  QString GetStyleDescr() const override;
  TQelShapeStyleEnum GetShapeStyle() const override;
  int64_t Area() const override;
  // Turning or mirroring never changes a font.
  std::unique_ptr<TQelShape> Clone(float ARotation, bool Mirrored) const override;
  bool ChangesOnRotation(double ARotation) const override;
  // No minimum applies here; the box is cleared afterwards, as for any item without extent.
  void Scale(double AFactor) override;
  QString ToString() const override;

private:
  int32_t FCellHeight = 0;  // nanometres
  TQelFontStyleEnum FStyle = FSNormal;
};

class TQelFeTextItem final : public TQelFeature {
public:
  // With UseBaseLine, ALocation lies on the strokes' base line and is moved down to the cell's
  // bottom. ARotation is kept as given (not snapped). AFont belongs to the layer's shape table.
  TQelFeTextItem(TQelPoint ALocation,
                 TQelShFont* AFont,
                 const QString& AText,
                 float ARotation,
                 bool AMirrored,
                 bool UseBaseLine);
  // A fresh ID; location, font, texts, text, rotation and mirror flag copied.
  explicit TQelFeTextItem(const TQelFeTextItem& ATextItem) = default;

  bool Mirrored() const noexcept { return FMirrored; }
  void SetMirrored(bool Value) noexcept { FMirrored = Value; }
  float Rotation() const noexcept { return FRotation; }
  // Snaps to 0, 90, 180 or 270; NaN and infinities raise ERangeError ("Invalid rotation angle").
  void SetRotation(float Value);
  const QString& Text() const noexcept { return FText; }
  void SetText(const QString& Value) { FText = Value; }
  // The font, or null when the shape is missing or of another kind.
  TQelShFont* Font() const noexcept;

  // The box of the text's cells at ALocation; L = characters x cell width overflows to
  // EIntOverflow.
  static TQelBox PreCalculateBoundingBox(TQelPoint ALocation,
                                         const QString& AText,
                                         int32_t ACellHeight,
                                         float ARotation,
                                         bool Mirrored);

  void AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) override;
  void WriteToStream(QIODevice& AStream) const override;
  TQelBox CalculateBoundingBox() override;
  int64_t Area() const override;
  std::unique_ptr<TQelFeature> Clone(TQelPoint AOffset,
                                     float ARotation,
                                     bool Mirrored) const override;
  bool Colocated(const TQelFeature& AFeature, bool CheckShapes) const override;  // never
  void Mirror(int32_t AOrigin, bool AXMirror) override;
  void Rotate(double ARotation) override;
  void Rotate90(bool ccw) override;
  QString ToString() const override;

protected:
  void CloneTransform(TQelPoint AOffset, bool Mirrored, float ARotation) override;

private:
  // One wrap of 360 either way, keeping 360 itself.
  void wrapRotation();

  bool FMirrored = false;
  float FRotation = 0;  // degrees counter-clockwise
  QString FText;
};
