/*
 * Draws a board step as a complete SVG picture. Each view writer calls openFrame for the root
 * element and view box, openTransform for the two groups that turn the axes,
 * WriteLayerListToSvgLayer for its layers from back to front, and closeFrame at the end. The order
 * matters, because SVG paints later elements over earlier ones and closeFrame closes exactly what
 * the first two calls opened. WriteLayerToSvg makes a group per set and lets the features write
 * themselves into it.
 */
#include "board/QelSvgStep.h"

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeature.h"
#include "board/QelSvg.h"
#include "platform/NumberFormat.h"

#include <array>
#include <initializer_list>
#include <utility>

namespace {

// IDs looked up in the step's layer list. Both side views share the contour and the through drill;
// mask, legend and copper have one ID for each side.
constexpr int32_t kContour = 256;
constexpr int32_t kTopMask = 768;
constexpr int32_t kTopLegend = 769;
constexpr int32_t kThroughDrill = 766;
constexpr int32_t kBottomMask = 1024;
constexpr int32_t kBottomLegend = 1025;
constexpr int32_t kCopperTop = 1280;
constexpr int32_t kCopperBottom = 1281;

const QString kLaminate = QStringLiteral("#EFE4B0");
const QString kSolderMask = QStringLiteral("#206A20");
const QString kCopper = QStringLiteral("#BF7A20");

// Leaves the element open for children, so the caller owes a closing tag: closeFrame writes those
// of the frame, WriteLayerToSvg that of each set.
void openTag(QByteArray& AOut,
             const char* name,
             std::initializer_list<std::pair<const char*, QByteArrayView>> attrs) {
  AOut += '<';
  AOut += name;
  for (const auto& [attr, value] : attrs) {
    AOut += ' ';
    AOut += attr;
    AOut += "=\"";
    appendSvgEscaped(AOut, value);
    AOut += '"';
  }
  AOut += ">\n";
}

// The box's size as text, because the same strings serve the view box and the translation that
// brings the flipped picture back into it.
struct Frame {
  QByteArray width;
  QByteArray height;
};

// The view box covers the step's box wherever it lies: the transforms below put the board's X at
// x (seen from above) or at width - x (seen from below), and its Y at height - y.
Frame openFrame(TQelStepItem& AStep, QByteArray& AOut, bool mirrored) {
  const TQelBox box = AStep.CalculateBoundingBox(true);
  Frame frame;
  appendSvgLength(frame.width, box.GetWidth());
  appendSvgLength(frame.height, box.GetHeight());
  // Millimetres without a forced decimal: "0" at the origin.
  QByteArray viewBox;
  // Example with W at 10 mm and a width of 50 mm: mirrored, X runs from 50 - 60 = -10 to 50 - 10 =
  // 40, so the view box starts at -W. The flipped Y starts at -S for the same reason. Widening to
  // 64 bits before the minus keeps the smallest 32-bit value from overflowing.
  appendScaledDecimal(viewBox, mirrored ? -int64_t(box.W) : int64_t(box.W), 6, 0, 3);
  viewBox += ' ';
  appendScaledDecimal(viewBox, -int64_t(box.S), 6, 0, 3);
  viewBox += ' ' + frame.width + ' ' + frame.height;
  openTag(AOut, "svg", {{"viewBox", viewBox}, {"xmlns", "http://www.w3.org/2000/svg"}});
  return frame;
}

// The inner group acts first: at a height of 30 mm, y = 10 is scaled to -10 and then shifted to
// 20. With the groups swapped, the shift would be flipped too and the point would land at -40.
void openTransform(QByteArray& AOut, const QByteArray& translate, const char* scale) {
  openTag(AOut, "g", {{"transform", translate}});
  openTag(AOut, "g", {{"transform", scale}});
}

void closeFrame(QByteArray& AOut) {
  AOut += "</g>\n</g>\n</svg>\n";
}

}  // namespace

QString svgColorText(int32_t AColor) {
  // The mask drops the top byte, and padding to six digits keeps the positions of the pairs fixed.
  // The value 0x0000FF gives "0000FF", whose last pair is the red one, so the result is #FF0000.
  const QString bgr =
      QStringLiteral("%1").arg(uint32_t(AColor) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
  return QLatin1Char('#') + bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.mid(0, 2);
}

bool StepSvgDrawsFeatures(const TQelStepItem& AStep) {
  // This has to stay the same test as in WriteStepToSvg, and the lists below have to name the
  // layers the two side views write; otherwise the answer no longer fits the picture.
  const bool top = AStep.FLayers.IsVisible(kCopperTop) || AStep.FLayers.IsVisible(kTopMask);
  const std::array<int32_t, 5> drawn =
      top ? std::array<int32_t, 5>{kContour, kTopMask, kCopperTop, kTopLegend, kThroughDrill}
          : std::array<int32_t, 5>{kContour, kBottomMask, kCopperBottom, kBottomLegend,
                                   kThroughDrill};
  for (const int32_t id : drawn)
    if (const TQelLayerItem* layer = AStep.FLayers.GetFirstItemWithLayerID(id);
        layer && layer->FeatureCount() > 0)
      return true;
  return false;
}

void WriteStepToSvg(TQelStepItem& AStep, QByteArray& AOut) {
  if (AStep.FLayers.IsVisible(kCopperTop) || AStep.FLayers.IsVisible(kTopMask))
    WriteStepToSvgTop(AStep, AOut);
  else
    WriteStepToSvgBottom(AStep, AOut);
}

void WriteStepToSvgTop(TQelStepItem& AStep, QByteArray& AOut) {
  const Frame frame = openFrame(AStep, AOut, false);
  openTransform(AOut, "translate(0, " + frame.height + ')', "scale(1, -1)");
  const TQelListLayer& layers = AStep.FLayers;
  // The contour comes first as the body of the board: mask colour if the mask layer is visible,
  // bare laminate if not. The mask layer's features are then painted over it in laminate, as the
  // openings in the mask.
  WriteLayerListToSvgLayer(layers, kContour, AOut, 100,
                           layers.IsVisible(kTopMask) ? kSolderMask : kLaminate);
  WriteLayerListToSvgLayer(layers, kTopMask, AOut, 100, kLaminate);
  // At 60 % opacity, what was painted before shows through the copper.
  WriteLayerListToSvgLayer(layers, kCopperTop, AOut, 60, kCopper);
  WriteLayerListToSvgLayer(layers, kTopLegend, AOut, 100, QStringLiteral("white"));
  WriteLayerListToSvgLayer(layers, kThroughDrill, AOut, 100, QStringLiteral("black"));
  closeFrame(AOut);
}

// Seen from below: X mirrored about the middle of the view box and Y turned upwards, the picture
// a half turn about the view box's centre gives.
void WriteStepToSvgBottom(TQelStepItem& AStep, QByteArray& AOut) {
  // The true here and the negative X scale below belong together: only the mirrored view box
  // starts where the mirrored board lies.
  const Frame frame = openFrame(AStep, AOut, true);
  openTransform(AOut, "translate(" + frame.width + ", " + frame.height + ')', "scale(-1, -1)");
  const TQelListLayer& layers = AStep.FLayers;
  WriteLayerListToSvgLayer(layers, kContour, AOut, 100,
                           layers.IsVisible(kBottomMask) ? kSolderMask : kLaminate);
  WriteLayerListToSvgLayer(layers, kBottomMask, AOut, 100, kLaminate);
  WriteLayerListToSvgLayer(layers, kCopperBottom, AOut, 60, kCopper);
  WriteLayerListToSvgLayer(layers, kBottomLegend, AOut, 100, QStringLiteral("white"));
  WriteLayerListToSvgLayer(layers, kThroughDrill, AOut, 100, QStringLiteral("black"));
  closeFrame(AOut);
}

void WriteStepToSvgLayer(TQelStepItem& AStep,
                         QByteArray& AOut,
                         int32_t ALayerID,
                         int opacity,
                         const QString& color) {
  // A single layer is drawn as seen from above, whichever side of the board it belongs to.
  const Frame frame = openFrame(AStep, AOut, false);
  openTransform(AOut, "translate(0, " + frame.height + ')', "scale(1, -1)");
  WriteLayerListToSvgLayer(AStep.FLayers, ALayerID, AOut, opacity, color);
  closeFrame(AOut);
}

void WriteLayerListToSvgLayer(const TQelListLayer& ALayers,
                              int32_t ALayerID,
                              QByteArray& AOut,
                              int opacity,
                              const QString& color) {
  if (const TQelLayerItem* layer = ALayers.GetFirstItemWithLayerID(ALayerID))
    WriteLayerToSvg(*layer, AOut, opacity, color);
}

void WriteLayerToSvg(const TQelLayerItem& ALayer,
                     QByteArray& AOut,
                     int opacity,
                     const QString& color) {
  // Both byte arrays must outlive the loop, because c is only a view into one of them.
  const QByteArray layerColor = svgColorText(ALayer.FLayerID.DefaultColor()).toUtf8();
  const QByteArray givenColor = color.toUtf8();
  // Slots take their contour form only if the caller names a colour; in the layer's default colour
  // they are written like other features.
  const bool contourSlots = !color.isEmpty() && ALayer.LayerID() == kContour;
  for (qsizetype i = 0; i < ALayer.FSets.Count(); ++i) {
    const TQelSetItem& set = *ALayer.FSets.GetItem(i);
    // The sign of FColor decides. A negative set is black whatever colour was asked for; zero and
    // above take the given colour, or the layer's own if none was given.
    const QByteArrayView c = set.FColor < 0     ? QByteArrayView("black")
                             : !color.isEmpty() ? QByteArrayView(givenColor)
                                                : QByteArrayView(layerColor);
    // A clear set is invisible on its own; it must not dim the dark sets drawn after it.
    const int o = set.FColor > 0 ? 0 : opacity;
    openTag(AOut, "g", {{"stroke", c}, {"opacity", QByteArray::number(o) + '%'}, {"fill", c}});
    // Names come from customers' files: escaped, so a "<" cannot end the description early.
    AOut += "<desc>";
    appendSvgEscaped(AOut, (QStringLiteral("Layer ") + ALayer.FLayerID.LayerName() +
                            QStringLiteral(", Set ") + QString::number(i) + QLatin1Char(' ') +
                            set.Name())
                               .toUtf8());
    AOut += "</desc>\n";
    for (qsizetype j = 0; j < set.FFeatures.Count(); ++j) {
      const TQelFeature* feature = set.FFeatures.GetItem(j);
      const auto* slot = contourSlots ? dynamic_cast<const TQelFeSlotItem*>(feature) : nullptr;
      if (slot)
        slot->WriteToSvgContour(AOut);
      else
        feature->WriteToSvg(AOut);
    }
    AOut += "</g>\n";
  }
}
