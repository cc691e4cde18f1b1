#pragma once

// What the viewer's tests share: small boards built in code, rendered at 0.1 mm a pixel with the
// step's origin at the image's lower-left corner, so that a step point and a pixel map exactly:
// pixel (px, py) covers x in [px, px + 1) * 0.1 mm and y in ((H - py - 1), (H - py)] * 0.1 mm.

#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "platform/ZipArchive.h"
#include "readers/QelInParser.h"
#include "viewer/QelBmpOfStepItem.h"
#include "viewer/QelDrawVisitor.h"
#include "viewer/QelRender.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace viewertest {

constexpr int32_t kMm = 1000000;
constexpr int32_t kZoom = 100000;  // nm per pixel
constexpr TColor kRed = 0x0000FF;
constexpr TColor kGreen = 0x00FF00;
constexpr TColor kBlue = 0xFF0000;
constexpr TColor kBlack = 0;

struct Board {
  std::unique_ptr<TQelBoard> board = std::make_unique<TQelBoard>(true);
  TQelStepItem& step() { return *board->Step(); }

  TQelLayerItem& layer(int32_t id, bool visible = true) {
    auto l = std::make_unique<TQelLayerItem>(id);
    l->FLayerID.SetVisible(visible);
    TQelLayerItem* raw = l.get();
    step().FLayers.Add(std::move(l));
    return *raw;
  }
};

template <class S, class... A>
S* shape(TQelLayerItem& l, A&&... args) {
  auto s = std::make_unique<S>(std::forward<A>(args)...);
  S* raw = s.get();
  l.AddShape(std::move(s));
  return raw;
}

inline TQelSetItem& set(TQelLayerItem& l, int32_t color = 0) {
  return *l.FSets.GetItem(l.AddSetItem(color));
}

inline TQelPoint mm(double x, double y) {
  return TQelPoint::CreateFloat(x * kMm, y * kMm);
}

inline void pad(TQelSetItem& s, TQelShape* sh, TQelPoint p) {
  s.AddFeature(std::make_unique<TQelFePadItem>(p, sh));
}

inline void line(TQelSetItem& s, TQelShape* sh, TQelPoint a, TQelPoint b) {
  s.AddFeature(std::make_unique<TQelFeLine>(a, b, sh));
}

// Hellboard's top and bottom copper and its drill file from the corpus, visible, on the step.
inline void addHellboard(TQelStepItem& step) {
  const QString dir = corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.");
  const struct {
    const char* name;
    int32_t id;
  } files[] = {{"front.gbr", 1280}, {"back.gbr", 1281}, {"plated-drill.cnc", 766}};
  for (const auto& f : files) {
    QString report;
    auto layer = TQelInParser::Parse(dir + QString::fromLatin1(f.name), report, f.id);
    layer->FLayerID.SetVisible(true);
    step.FLayers.Add(std::move(layer));
  }
  step.CalculateBoundingBox(true);
}

inline TQelLayerColors colors() {
  TQelLayerColors c;
  c.SetItem(1280, kRed);
  c.SetItem(1281, kGreen);
  c.SetItem(1282, kBlue);
  return c;
}

// Pixels whose colours differ between two images of the same size.
inline int differingPixels(const QImage& a, const QImage& b) {
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      n += (a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF);
  return n;
}

// The box of the pixels that differ between two images of the same size; empty when none do.
inline QRect changedPixels(const QImage& a, const QImage& b) {
  QRect box;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (a.pixel(x, y) != b.pixel(x, y)) box |= QRect(x, y, 1, 1);
  return box;
}

// The step in an image of w x h pixels at 0.1 mm a pixel.
inline QImage render(TQelStepItem& step, int w = 100, int h = 100, QelRenderOptions options = {}) {
  static const TQelLayerColors table = colors();
  if (!options.colors) options.colors = &table;
  step.CalculateBoundingBox(true);
  return qelRenderStep(step, TQelBox(0, 0, w * kZoom, h * kZoom), QSize(w, h), options);
}

// The pixel over the step point (x, y) mm in such an image, as $00BBGGRR.
inline TColor at(const QImage& img, double x, double y) {
  const int px = int(std::floor(x * kMm / kZoom));
  const int py = img.height() - 1 - int(std::floor(y * kMm / kZoom));
  const QRgb v = img.pixel(px, py);
  return TColor(qRed(v) | (qGreen(v) << 8) | (qBlue(v) << 16));
}

// Compares with the golden picture tests/data/viewer/<name>.png, pixel for pixel.
// QEL_UPDATE_GOLDEN=1 writes the picture instead, to be looked at before it is committed.
inline ::testing::AssertionResult matchesGolden(const QImage& img, const QString& name) {
  const QString file = testDataDir() + QStringLiteral("/viewer/") + name + QStringLiteral(".png");
  if (qEnvironmentVariableIsSet("QEL_UPDATE_GOLDEN")) {
    QDir().mkpath(testDataDir() + QStringLiteral("/viewer"));
    img.save(file, "PNG");
    return ::testing::AssertionSuccess();
  }
  QImage golden(file);
  if (golden.isNull())
    return ::testing::AssertionFailure() << "no golden picture " << file.toStdString();
  golden = golden.convertToFormat(QImage::Format_RGB32);
  const QImage ours = img.convertToFormat(QImage::Format_RGB32);
  if (golden.size() != ours.size()) return ::testing::AssertionFailure() << "size differs";
  int differing = 0;
  for (int y = 0; y < ours.height(); ++y)
    for (int x = 0; x < ours.width(); ++x)
      if ((ours.pixel(x, y) & 0xFFFFFF) != (golden.pixel(x, y) & 0xFFFFFF)) ++differing;
  if (differing == 0) return ::testing::AssertionSuccess();
  ours.save(testOutputDir() + QStringLiteral("/") + name + QStringLiteral("-ours.png"), "PNG");
  return ::testing::AssertionFailure() << differing << " pixels differ from " << file.toStdString();
}

// A zip archive holding the members in order, as a package is delivered.
inline QByteArray package(const std::vector<std::pair<QString, QByteArray>>& members) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const auto& [name, data] : members) zip.Add(name, data);
  return zip.Commit();
}

}  // namespace viewertest
