#pragma once

#include "geometry/QelLayers.h"
#include "product/trnCompactBuild.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

class QPainter;

// The cross-section picture of a build: a bar per item with copper thicknesses on the left,
// item texts on the right and the drill spans as hole columns through the bars. It draws on any
// painter (the viewer's widget, an image in tests and benchmarks) and writes the summary lines.
class StackDrawing {
public:
  static constexpr QColor kHole{32, 32, 32};
  static constexpr QColor kPlating{255, 153, 0};
  static constexpr QColor kClearance{216, 216, 0};

  // µm per pixel for a total thickness: 2 up to 649, 4 up to 1349, 6 up to 2149, 8 up to 2950,
  // 9 above and for a build without thickness.
  static int32_t VerticalScale(int32_t thickness);

  // drills: the drill spans as drill layer IDs separated by commas ("766": through holes only).
  StackDrawing(const TCompactBuild& build, const QString& drills);

  // Fills the canvas of the given width with the background and draws the build from y = 10.
  void Draw(QPainter& p, int32_t width, const QColor& background);

  // Results of the last Draw.
  int32_t Scale = 9;
  QStringList Summary;
  bool Warning = false;  // the build does not alternate prepreg and core
  int32_t BarLeft = 0;
  int32_t Bottom = 0;            // y below the last item
  std::vector<QRect> Slots;      // per item: the bar's rectangle
  QStringList CopperTexts;       // per item: the copper column's text ("" for others)

  static QString WarningText();

private:
  void drawHoles(QPainter& p, int32_t i, const QRect& slot);

  const TCompactBuild& fBuild;
  QString fDrills;
  bool fPlated = false;
  std::optional<TQelDwgHoles> fHoles;  // built per Draw from the drills and the layer count
};
