#include "SeedFrames.h"

#include "AppServer.h"
#include "panel/QelFrameSet.h"

#include <QSqlQuery>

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

namespace server {

namespace {

// A frame's Gerber file: a rectangle outline of the frame's size.
QByteArray demoFrameGerber(int widthMm, int heightMm) {
  // Millimetres in the 4.6 format are the number and six zeros. (Not "%1000000": arg() reads
  // two-digit placeholders, so that was %10 and the frame came out ten times too small.)
  const QString w = QString::number(widthMm) + QStringLiteral("000000"),
                h = QString::number(heightMm) + QStringLiteral("000000");
  return (QStringLiteral("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.200000*%\nD10*\nX0Y0D02*\nX") + w +
          QStringLiteral("Y0D01*\nX") + w + QStringLiteral("Y") + h + QStringLiteral("D01*\nX0Y") +
          h + QStringLiteral("D01*\nX0Y0D01*\nM02*\n"))
      .toLatin1();
}

// A library frame's file: the cutting outline in D90, the product number mark D50 and the text
// marks D51..D58 (their diameter is the text height), and the usable area as zero-width D97 lines.
QByteArray libraryFrameGerber(int widthMm, int heightMm) {
  QString g = QStringLiteral("%FSLAX46Y46*%\n%MOMM*%\n%ADD90C,0.010000*%\n%ADD50C,5.000000*%\n");
  const int marks[] = {51, 52, 54, 55, 56, 58};
  for (int d : marks) g += QStringLiteral("%ADD%1C,3.000000*%\n").arg(d);
  g += QStringLiteral("%ADD97C,0.000000*%\n");
  const auto pt = [](int x, int y) {
    return QStringLiteral("X") + QString::number(x) + QStringLiteral("000000Y") +
           QString::number(y) + QStringLiteral("000000");
  };
  g += QStringLiteral("D90*\n") + pt(0, 0) + QStringLiteral("D02*\n") + pt(widthMm, 0) +
       QStringLiteral("D01*\n") + pt(widthMm, heightMm) + QStringLiteral("D01*\n") +
       pt(0, heightMm) + QStringLiteral("D01*\n") + pt(0, 0) + QStringLiteral("D01*\n");
  g += QStringLiteral("D50*\n") + pt(20, 20) + QStringLiteral("D03*\n");
  int y = 30;
  for (int d : marks) {
    g += QStringLiteral("D%1*\n").arg(d) + pt(20, y) + QStringLiteral("D03*\n");
    y += 6;
  }
  const int m = 60;  // the usable area keeps 60 mm from every edge
  g += QStringLiteral("D97*\n") + pt(m, m) + QStringLiteral("D02*\n") + pt(widthMm - m, m) +
       QStringLiteral("D01*\n") + pt(widthMm - m, heightMm - m) + QStringLiteral("D01*\n") +
       pt(m, heightMm - m) + QStringLiteral("D01*\n") + pt(m, m) + QStringLiteral("D01*\n");
  return (g + QStringLiteral("M02*\n")).toLatin1();
}

}  // namespace

void SeedStencilFrames(QSqlDatabase& db) {
  QSqlQuery seeded =
      Exec(db, QStringLiteral("SELECT value FROM settings WHERE key = 'seeded-stencilframes'"));
  if (seeded.next()) return;
  Transaction tx(db);
  QSqlQuery any = Exec(db, QStringLiteral("SELECT count(*) FROM stencilframes"));
  const bool fresh = !any.next() || any.value(0).toInt() == 0;
  // clang-format off
  if (fresh) {
    // The standard frames (owner 0). 1 and 2 are the generic frames the designer sizes itself (no
    // file); from 1000 the library.
    Exec(db, "INSERT INTO stencilframes VALUES(1, 0, 'Generic frame, number only', 0, 0, 120, 10, 1, 1, 0, NULL)");
    Exec(db, "INSERT INTO stencilframes VALUES(2, 0, 'Generic frame with texts', 0, 0, 120, 10, 1, 1, 0, NULL)");
    Exec(db, "INSERT INTO stencilframes VALUES(1001, 0, 'Standard 584 x 584', 584, 584, 120, 10, 1, 1, 0, ?)", {libraryFrameGerber(584, 584)});
    Exec(db, "INSERT INTO stencilframes VALUES(1002, 0, 'Licensed 736 x 736', 736, 736, 150, 10, 2, 1, 1, ?)", {libraryFrameGerber(736, 736)});
    Exec(db, "INSERT INTO stencilframes VALUES(1003, 0, 'Retired 520 x 520', 520, 520, 120, 10, 1, 0, 0, ?)", {libraryFrameGerber(520, 520)});
    Exec(db, "INSERT INTO stencilframes VALUES(1004, 0, 'Outline only 650 x 550', 650, 550, 130, 10, 1, 1, 0, ?)", {demoFrameGerber(650, 550)});
    Exec(db, "INSERT INTO stencilframes VALUES(1100, 0, 'Registration system', 0, 0, 120, 0, 7, 1, 0, NULL)");
    Exec(db, "INSERT INTO stencilframes VALUES(10646, 0, 'Standard 400 x 300', 400, 300, 120, 10, 1, 1, 0, ?)", {libraryFrameGerber(400, 300)});
    Exec(db, "INSERT INTO stencilframes VALUES(10782, 0, 'Campaign frame', 0, 0, 120, 0, 1, 1, 0, NULL)");
  } else {
    // The company frames of the first seed had no file, so choosing one placed no frame; and
    // numbered below 100 they passed for built-in ones. Those still as seeded make way.
    Exec(db, "DELETE FROM stencilframes WHERE id = 3 AND ownerid = 5001 AND name = 'Demo frame 400 x 300' AND file IS NULL");
    Exec(db, "DELETE FROM stencilframes WHERE id = 4 AND ownerid = 5002 AND name = 'Partner frame 500 x 500' AND file IS NULL");
  }
  // A company's frames are numbered as the library's, from 100 on: the demo company (5001 at the
  // trading firm) has two in active use, which its users' stencils are made in; its partner one
  // whose file is still to come.
  Exec(db, "INSERT OR IGNORE INTO stencilframes VALUES(2001, 5001, 'Demo frame 400 x 300', 400, 300, 120, 0, 1, 1, 0, ?)", {libraryFrameGerber(400, 300)});
  Exec(db, "INSERT OR IGNORE INTO stencilframes VALUES(2002, 5001, 'Demo frame 584 x 584', 584, 584, 120, 10, 1, 1, 0, ?)", {libraryFrameGerber(584, 584)});
  Exec(db, "INSERT OR IGNORE INTO stencilframes VALUES(2003, 5002, 'Partner frame 500 x 500', 500, 500, 100, 0, 1, 1, 0, NULL)");
  // clang-format on
  Exec(db, QStringLiteral("INSERT INTO settings VALUES('seeded-stencilframes', '1')"));
  tx.Commit();
}

}  // namespace server
