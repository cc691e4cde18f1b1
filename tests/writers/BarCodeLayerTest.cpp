// Bar codes put on a layer as features, drawn the way the layer comes out on the board and read
// back by independent decoders: ZXing in-process, zbarimg and dmtxread as programs.
#include "DecoderRuns.h"
#include "PeerRequired.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "writers/QelBarCode.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QTransform>

#include <algorithm>

namespace {

constexpr int32_t kNmPerPixel = 50000;

// The outline of a region, lines only.
QPainterPath outlinePath(const TQelFePolygonItem& item) {
  const TQelPolygon& outer = item.Polygon().Outer();
  QPainterPath path(QPointF(outer.Start.X, outer.Start.Y));
  for (qsizetype i = 0; i < outer.Segments().Count(); ++i) {
    const TQelPolyStepItem& step = *outer.Segments().GetItem(i);
    EXPECT_FALSE(step.IsArc()) << "the test draws no arcs";
    path.lineTo(step.EndLocation.X, step.EndLocation.Y);
  }
  path.closeSubpath();
  return path;
}

int32_t squareWidth(const TQelShape* shape) {
  const auto* primitive = dynamic_cast<const TQelShPrimitive*>(shape);
  if (!primitive || primitive->Style() != ShSquare || primitive->Rotation() != 0.0f) {
    ADD_FAILURE() << "the test draws square apertures only";
    return 0;
  }
  return primitive->Width();
}

// The layer as it comes out on the board, seen from the top: the sets in order, a dark set
// (colour 0) laying material down and a clear one taking it away again. Ink and mask openings
// show light on a dark board, copper dark on light laminate. Only the kinds of feature that bar
// codes use are understood; anything else fails the test.
QImage renderLayer(const TQelLayerItem& lay, const TQelBox& area) {
  const bool inkIsLight = !lay.FLayerID.IsCopper();
  const QColor material = inkIsLight ? Qt::white : Qt::black;
  const QColor board = inkIsLight ? Qt::black : Qt::white;
  QImage image((area.E - area.W) / kNmPerPixel, (area.N - area.S) / kNmPerPixel,
               QImage::Format_Grayscale8);
  image.fill(board);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  // Board coordinates have Y up.
  painter.setTransform(QTransform(1.0 / kNmPerPixel, 0, 0, -1.0 / kNmPerPixel,
                                  -double(area.W) / kNmPerPixel, double(area.N) / kNmPerPixel));
  for (qsizetype s = 0; s < lay.FSets.Count(); ++s) {
    const TQelSetItem& set = *lay.FSets.GetItem(s);
    painter.setBrush(set.Color() == 0 ? material : board);
    for (qsizetype f = 0; f < set.FFeatures.Count(); ++f) {
      const TQelFeature* feature = set.FFeatures.GetItem(f);
      if (const auto* pad = dynamic_cast<const TQelFePadItem*>(feature)) {
        const double w = squareWidth(pad->Shape());
        painter.drawRect(QRectF(pad->Location().X - w / 2, pad->Location().Y - w / 2, w, w));
      } else if (const auto* line = dynamic_cast<const TQelFeLine*>(feature)) {
        // A square brush drawn along an axis covers the rectangle of both ends' squares.
        const double w = squareWidth(line->Shape());
        const TQelPoint a = line->Location(), b = line->EndLocation();
        EXPECT_TRUE(a.X == b.X || a.Y == b.Y) << "the test draws lines along the axes only";
        painter.drawRect(QRectF(QPointF(std::min(a.X, b.X) - w / 2, std::min(a.Y, b.Y) - w / 2),
                                QPointF(std::max(a.X, b.X) + w / 2, std::max(a.Y, b.Y) + w / 2)));
      } else if (const auto* region = dynamic_cast<const TQelFePolygonItem*>(feature)) {
        painter.drawPath(outlinePath(*region));
      } else {
        ADD_FAILURE() << "unexpected feature " << feature->ToString().toStdString();
      }
    }
  }
  return image;
}

// What a reader sees: a bottom layer through the board, turned over, and an inverted mark as
// its negative (on a light carrier).
QImage readerView(const TQelLayerItem& lay, const TQelBox& area, bool bottom, bool invert) {
  QImage image = renderLayer(lay, area);
  if (bottom) image.mirror(true, false);
  if (invert) image.invertPixels();
  return image;
}

QByteArray zxingRead(const QImage& image, ZXing::BarcodeFormat format) {
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  const ZXing::Result r =
      ZXing::ReadBarcode({image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                          static_cast<int>(image.bytesPerLine())},
                         hints);
  if (!r.isValid()) return QByteArrayLiteral("<not decoded>");
  const auto& bytes = r.bytes();
  return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                    static_cast<qsizetype>(bytes.size()));
}

}  // namespace

TEST(BarCodeLayers, BothMarksReadFromTheBoard) {
  // A bottom layer is read through the board, turned over; an inverted mark is read as its
  // negative (on a light carrier). Either way, each decoder must get the text back.
  // clang-format off
  const struct { const char* name; int32_t layer; bool bottom; } kLayers[] = {
      {"LegendTop",    769,  false},
      {"LegendBottom", 1025, true},
      {"MaskTop",      768,  false},
      {"CopperTop",    1280, false},
      {"CopperBottom", 1281, true},
      {"CopperInner",  1282, false},
  };
  // clang-format on
  const QString code128 = "Tarnis-42 Rev.B";
  const QString matrix = QStringLiteral("Tarnis PCB 2024-0815 \u00e9");
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QStringList pictures, hows;  // for the outside decoders
  for (const auto& l : kLayers)
    for (const bool invert : {false, true})
      for (const bool rot : {false, true}) {
        const QString how = QStringLiteral("%1 invert %2 rot %3").arg(l.name).arg(invert).arg(rot);
        SCOPED_TRACE(how.toStdString());
        TQelLayerItem lay(l.layer);
        const TQelPoint pos(-3000000, 4000000);
        ASSERT_EQ(TQelBarCode::BarCode128(pos, lay, code128, rot, 200000, invert), QString());
        TQelPoint extent = TQelBarCode::BarCode128Extent(code128, 200000);
        if (rot) std::swap(extent.X, extent.Y);
        // The DataMatrix off the bar code's upper right corner, with room between them.
        const TQelPoint dmExtent = TQelBarCode::DatamatrixExtent(matrix, 300000);
        const TQelPoint centre(pos.X + extent.X + 2000000 + dmExtent.X / 2,
                               pos.Y + extent.Y + 2000000 + dmExtent.Y / 2);
        TQelBarCode::DataMatrix(centre, lay, matrix, "DataMatrix", 300000, invert);

        const int32_t margin = 3000000;
        const TQelBox area(pos.X - margin, pos.Y - margin, centre.X + dmExtent.X / 2 + margin,
                           centre.Y + dmExtent.Y / 2 + margin);
        const QImage image = readerView(lay, area, l.bottom, invert);
        EXPECT_EQ(zxingRead(image, ZXing::BarcodeFormat::Code128), code128.toLatin1());
        // ZXing's DataMatrix detector loses its way among the bars: it gets a view of the symbol
        // and its surroundings only.
        const int32_t around = 1500000;
        const TQelBox dmArea(centre.X - dmExtent.X / 2 - around, centre.Y - dmExtent.Y / 2 - around,
                             centre.X + dmExtent.X / 2 + around,
                             centre.Y + dmExtent.Y / 2 + around);
        EXPECT_EQ(
            zxingRead(readerView(lay, dmArea, l.bottom, invert), ZXing::BarcodeFormat::DataMatrix),
            matrix.toLatin1());
        pictures << dir.filePath(QStringLiteral("layer%1.png").arg(pictures.size()));
        hows << how;
        ASSERT_TRUE(image.save(pictures.back()));
      }
  ASSERT_EQ(pictures.size(), 24);
  QEL_REQUIRE_PEER("zbarimg");
  QEL_REQUIRE_PEER("dmtxread");
  const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
  const QString dmtxread = QStandardPaths::findExecutable(QStringLiteral("dmtxread"));
  const QHash<QString, QByteArray> zbar = decoders::zbarimgRead(
      zbarimg, {QStringLiteral("-q"), QStringLiteral("-Sdisable"), QStringLiteral("-Scode128.enable")}, pictures);
  const std::vector<QByteArray> dmtx =
      decoders::dmtxreadRead(dmtxread, {QStringLiteral("-N1"), QStringLiteral("-m30000")}, pictures, dir.path());
  ASSERT_EQ(dmtx.size(), size_t(pictures.size()));
  for (qsizetype k = 0; k < pictures.size(); ++k) {
    EXPECT_EQ(zbar.value(pictures[k]), code128.toLatin1() + '\n') << "zbarimg, " << hows[k].toStdString();
    EXPECT_EQ(dmtx[size_t(k)], matrix.toLatin1()) << "dmtxread, " << hows[k].toStdString();
  }
}

TEST(BarCodeLayers, BottomMarksAreTurnedOver) {
  // Readers take mirror images as well (ZXing always, dmtxread now and then), so decoding cannot
  // tell whether a bottom mark was turned over. Seen from the bottom, a mark on a bottom layer
  // must be exactly the one on the matching top layer, and seen from the top it must not.
  // clang-format off
  const struct { const char* name; int32_t top; int32_t bottom; bool invert; } kPairs[] = {
      {"Legend",         769,  1025, false},
      {"Copper",         1280, 1281, false},
      {"CopperInverted", 1280, 1281, true},
  };
  // clang-format on
  const QString text = "Tarnis 0815";
  for (const auto& p : kPairs)
    for (const bool matrix : {false, true}) {
      SCOPED_TRACE(testing::Message() << p.name << (matrix ? " DataMatrix" : " Code 128"));
      TQelLayerItem top(p.top), bottom(p.bottom);
      TQelBox area;
      if (matrix) {
        for (TQelLayerItem* lay : {&top, &bottom})
          TQelBarCode::DataMatrix({}, *lay, text, "DataMatrix", 300000, p.invert);
        const int32_t half = TQelBarCode::DatamatrixExtent(text, 300000).X / 2 + 2000000;
        area = TQelBox(-half, -half, half, half);
      } else {
        for (TQelLayerItem* lay : {&top, &bottom})
          ASSERT_EQ(TQelBarCode::BarCode128({}, *lay, text, false, 200000, p.invert), QString());
        const TQelPoint extent = TQelBarCode::BarCode128Extent(text, 200000);
        area = TQelBox(-2000000, -2000000, extent.X + 2000000, extent.Y + 2000000);
      }
      const QImage fromTop = readerView(top, area, false, p.invert);
      EXPECT_EQ(readerView(bottom, area, true, p.invert), fromTop);
      EXPECT_NE(readerView(bottom, area, false, p.invert), fromTop);
    }
}
