#include "board/QelSvgStep.h"

#include "board/QelData.h"
#include "board/QelFeSlot.h"
#include "board/QelFeature.h"
#include "board/QelSvg.h"
#include "platform/NumberFormat.h"

#include <initializer_list>
#include <utility>

namespace {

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

QString openTag(const QString& name, std::initializer_list<std::pair<const char*, QString>> attrs) {
  QString text = QLatin1Char('<') + name;
  for (const auto& [attr, value] : attrs)
    text += QLatin1Char(' ') + QLatin1String(attr) + QStringLiteral("=\"") + value.toHtmlEscaped() +
            QLatin1Char('"');
  return text + QLatin1Char('>');
}

struct Frame {
  QString width;
  QString height;
};

// Millimetres without a forced decimal: "0" at the origin.
QString plainMm(int64_t nanometres) {
  QString text;
  appendScaledDecimal(text, nanometres, 6, 0, 3);
  return text;
}

// The view box covers the step's box wherever it lies: the transforms below put the board's X at
// x (seen from above) or at width - x (seen from below), and its Y at height - y.
Frame openFrame(TQelStepItem& AStep, QStringList& AStrings, bool mirrored) {
  const TQelBox box = AStep.CalculateBoundingBox(true);
  Frame frame{svgLength(box.GetWidth()), svgLength(box.GetHeight())};
  const QString minX = plainMm(mirrored ? -int64_t(box.W) : int64_t(box.W));
  const QString minY = plainMm(-int64_t(box.S));
  AStrings.append(openTag(QStringLiteral("svg"),
                          {{"viewBox", minX + QLatin1Char(' ') + minY + QLatin1Char(' ') +
                                           frame.width + QLatin1Char(' ') + frame.height},
                           {"xmlns", QStringLiteral("http://www.w3.org/2000/svg")}}));
  return frame;
}

void openTransform(QStringList& AStrings, const QString& translate, const QString& scale) {
  AStrings.append(openTag(QStringLiteral("g"), {{"transform", translate}}));
  AStrings.append(openTag(QStringLiteral("g"), {{"transform", scale}}));
}

void closeFrame(QStringList& AStrings) {
  AStrings << QStringLiteral("</g>") << QStringLiteral("</g>") << QStringLiteral("</svg>");
}

}  // namespace

QString svgColorText(int32_t AColor) {
  const QString bgr =
      QStringLiteral("%1").arg(uint32_t(AColor) & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
  return QLatin1Char('#') + bgr.mid(4, 2) + bgr.mid(2, 2) + bgr.mid(0, 2);
}

void WriteStepToSvg(TQelStepItem& AStep, QStringList& AStrings) {
  if (AStep.FLayers.IsVisible(kCopperTop) || AStep.FLayers.IsVisible(kTopMask))
    WriteStepToSvgTop(AStep, AStrings);
  else
    WriteStepToSvgBottom(AStep, AStrings);
}

void WriteStepToSvgTop(TQelStepItem& AStep, QStringList& AStrings) {
  const Frame frame = openFrame(AStep, AStrings, false);
  openTransform(AStrings, QStringLiteral("translate(0, ") + frame.height + QLatin1Char(')'),
                QStringLiteral("scale(1, -1)"));
  const TQelListLayer& layers = AStep.FLayers;
  WriteLayerListToSvgLayer(layers, kContour, AStrings, 100,
                           layers.IsVisible(kTopMask) ? kSolderMask : kLaminate);
  WriteLayerListToSvgLayer(layers, kTopMask, AStrings, 100, kLaminate);
  WriteLayerListToSvgLayer(layers, kCopperTop, AStrings, 60, kCopper);
  WriteLayerListToSvgLayer(layers, kTopLegend, AStrings, 100, QStringLiteral("white"));
  WriteLayerListToSvgLayer(layers, kThroughDrill, AStrings, 100, QStringLiteral("black"));
  closeFrame(AStrings);
}

// Seen from below: X mirrored about the middle of the view box and Y turned upwards, the picture
// a half turn about the view box's centre gives.
void WriteStepToSvgBottom(TQelStepItem& AStep, QStringList& AStrings) {
  const Frame frame = openFrame(AStep, AStrings, true);
  openTransform(AStrings,
                QStringLiteral("translate(") + frame.width + QStringLiteral(", ") + frame.height +
                    QLatin1Char(')'),
                QStringLiteral("scale(-1, -1)"));
  const TQelListLayer& layers = AStep.FLayers;
  WriteLayerListToSvgLayer(layers, kContour, AStrings, 100,
                           layers.IsVisible(kBottomMask) ? kSolderMask : kLaminate);
  WriteLayerListToSvgLayer(layers, kBottomMask, AStrings, 100, kLaminate);
  WriteLayerListToSvgLayer(layers, kCopperBottom, AStrings, 60, kCopper);
  WriteLayerListToSvgLayer(layers, kBottomLegend, AStrings, 100, QStringLiteral("white"));
  WriteLayerListToSvgLayer(layers, kThroughDrill, AStrings, 100, QStringLiteral("black"));
  closeFrame(AStrings);
}

void WriteStepToSvgLayer(TQelStepItem& AStep,
                         QStringList& AStrings,
                         int32_t ALayerID,
                         int opacity,
                         const QString& color) {
  const Frame frame = openFrame(AStep, AStrings, false);
  openTransform(AStrings, QStringLiteral("translate(0, ") + frame.height + QLatin1Char(')'),
                QStringLiteral("scale(1, -1)"));
  WriteLayerListToSvgLayer(AStep.FLayers, ALayerID, AStrings, opacity, color);
  closeFrame(AStrings);
}

void WriteLayerListToSvgLayer(const TQelListLayer& ALayers,
                              int32_t ALayerID,
                              QStringList& AStrings,
                              int opacity,
                              const QString& color) {
  if (const TQelLayerItem* layer = ALayers.GetFirstItemWithLayerID(ALayerID))
    WriteLayerToSvg(*layer, AStrings, opacity, color);
}

void WriteLayerToSvg(const TQelLayerItem& ALayer,
                     QStringList& AStrings,
                     int opacity,
                     const QString& color) {
  const QString layerColor = svgColorText(ALayer.FLayerID.DefaultColor());
  const bool contourSlots = !color.isEmpty() && ALayer.LayerID() == kContour;
  for (qsizetype i = 0; i < ALayer.FSets.Count(); ++i) {
    const TQelSetItem& set = *ALayer.FSets.GetItem(i);
    const QString c = set.FColor < 0     ? QStringLiteral("black")
                      : !color.isEmpty() ? color
                                         : layerColor;
    // A clear set is invisible on its own; it must not dim the dark sets drawn after it.
    const int o = set.FColor > 0 ? 0 : opacity;
    AStrings.append(
        openTag(QStringLiteral("g"),
                {{"stroke", c}, {"opacity", QString::number(o) + QLatin1Char('%')}, {"fill", c}}));
    // Names come from customers' files: escaped, so a "<" cannot end the description early.
    AStrings.append(QStringLiteral("<desc>") +
                    (QStringLiteral("Layer ") + ALayer.FLayerID.LayerName() +
                     QStringLiteral(", Set ") + QString::number(i) + QLatin1Char(' ') + set.Name())
                        .toHtmlEscaped() +
                    QStringLiteral("</desc>"));
    for (qsizetype j = 0; j < set.FFeatures.Count(); ++j) {
      const TQelFeature* feature = set.FFeatures.GetItem(j);
      const auto* slot = contourSlots ? dynamic_cast<const TQelFeSlotItem*>(feature) : nullptr;
      if (slot)
        slot->WriteToSvgContour(AStrings);
      else
        feature->WriteToSvg(AStrings);
    }
    AStrings.append(QStringLiteral("</g>"));
  }
}
