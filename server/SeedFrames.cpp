#include "SeedFrames.h"

#include "panel/QelFrameSet.h"

namespace {

constexpr int32_t kMm = 1000000;

TQelFrameObject object(TQelFOStyle style,
                       const QString& descr,
                       int32_t layerSet,
                       TQelPoint size,
                       TQelFOPosition x,
                       TQelFOPosition y,
                       TQelPoint offset,
                       const QString& content = {},
                       float rot = 0) {
  TQelFrameObject o;
  o.Descr = descr;
  o.LayerSet = layerSet;
  o.Size = size;
  o.XPos = x;
  o.YPos = y;
  o.Offset = offset;
  o.Content = content;
  o.Rot = rot;
  o.SetStyle(style);  // clears what the style does not keep
  return o;
}

TQelFrame frame(const QString& descr,
                const QString& prefix,
                int layers,
                int w,
                int h,
                int margin,
                int frameID) {
  TQelFrame f;
  f.Descr = descr;
  f.Prefix = prefix;
  f.Layers = layers;
  f.PanelSize = {w * kMm, h * kMm};
  f.PanelFrame = {margin * kMm, (margin + 2) * kMm, margin * kMm, (margin + 2) * kMm};
  f.RouteDiam = 2400000;
  f.BoardSpace = 2400000;
  f.OuterFill = margin > 0;
  f.BackoffO = margin > 0 ? 1 * kMm : 0;
  f.BackoffI = margin > 0 ? 2 * kMm : 0;
  f.FrameID = frameID;
  return f;
}

// A frame with an object of every style, as a production frame carries them.
TQelFrame fullFrame() {
  TQelFrame f = frame(QStringLiteral("Std 300 x 200"), QStringLiteral("TE"), 4, 300, 200, 10, 1);
  f.Add(object(fosHole, QStringLiteral("Tooling"), 3883, {3 * kMm, 0}, fopLeftRight, fopTopBottom,
               {5 * kMm, 5 * kMm}));
  f.Add(object(fosDrillText, QStringLiteral("Lot drilled"), 766, {500000, 0}, fopCenter, fopBottom,
               {-20 * kMm, 3 * kMm}, QStringLiteral("%BATCHNAME%")));
  f.Add(object(fosText, QStringLiteral("Label"), 3846, {2 * kMm, 0}, fopLeft, fopTop,
               {45 * kMm, 6 * kMm},
               QStringLiteral("%BATCHNAME% %WW%%YY% %LAYERCODE% %COPPERPCT%%")));
  f.Add(object(fosBarCode, QStringLiteral("Lot code"), 769, {}, fopRight, fopBottom,
               {60 * kMm, 6 * kMm}, QStringLiteral("%BATCHNAME%-%QTY%")));
  f.Add(object(fosLayerNo, QStringLiteral("Layer ladder"), 3845, {2 * kMm, 3 * kMm}, fopRight,
               fopCenter, {5 * kMm, -10 * kMm}));
  TQelFrameObject fid =
      object(fosTarget, QStringLiteral("Fiducial"), 3846, {2 * kMm, 1 * kMm}, fopLeftRight,
             fopTopBottom, {15 * kMm, 5 * kMm}, QStringLiteral("Donut"));
  fid.Backoff = 500000;
  f.Add(fid);
  TQelFrameObject etch = object(
      fosUser, QStringLiteral("Registration"), 3846, {}, fopCenterX2, fopTop, {60 * kMm, 6 * kMm},
      QStringLiteral("%AMCORNER5*21,1,5.08,0.254,2.54,0,0*21,1,0.254,5.08,0,2.54,0*"
                     "1,1,0.254,0,0*1,1,0.254,5.08,0*1,1,0.254,0,5.08*%"));
  etch.Backoff = 300000;
  f.Add(etch);
  return f;
}

TQelFrame largeFrame() {
  TQelFrame f = frame(QStringLiteral("Std 457 x 305"), QStringLiteral("TE"), 6, 457, 305, 12, 2);
  f.Add(object(fosHole, QStringLiteral("Tooling"), 3883, {3 * kMm, 0}, fopLeftRight, fopTopBottom,
               {6 * kMm, 6 * kMm}));
  f.Add(object(fosTarget, QStringLiteral("Moire"), 3846, {6 * kMm, 150000}, fopLeftRight,
               fopTopBottom, {20 * kMm, 6 * kMm}, QStringLiteral("Moire")));
  return f;
}

// No margins: the boards fill the panel, and there is no copper fill.
TQelFrame flexFrame() {
  TQelFrame f = frame(QStringLiteral("Flex 250 x 150"), QStringLiteral("FX"), 2, 250, 150, 0, 3);
  f.PanelFrame = {};
  return f;
}

}  // namespace

QString seededFrameSet(bool companyVariant) {
  TQelFrameSet set;
  set.Add(fullFrame());
  set.Add(largeFrame());
  set.Add(flexFrame());
  if (companyVariant) {
    TQelFrame own =
        frame(QStringLiteral("Demo 18 x 24 in"), QStringLiteral("DEM"), 4, 457, 610, 15, 10);
    own.Add(object(fosHole, QStringLiteral("Tooling"), 3883, {3175000, 0}, fopLeftRight,
                   fopTopBottom, {7 * kMm, 7 * kMm}));
    own.Add(object(fosText, QStringLiteral("Company"), 769, {2500000, 0}, fopCenter, fopBottom,
                   {0, 7 * kMm}, QStringLiteral("DEMO %BATCHNAME% %MMWIDTH%x%MMHEIGHT%")));
    set.Add(own);
  }
  return set.WriteText();
}

QString seededSheetSet() {
  // Sheets of laminate as they are bought, in millimetres.
  return QStringLiteral("Width=1220,1070,1020,915\r\nHeight=1020,920,1220,1220\r\n");
}
