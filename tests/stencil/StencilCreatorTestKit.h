#pragma once

// The protel-pnp corpus board as a stencil product for the creator's tests and demo: its solder
// mask files stand for the paste layers, with copper, the mechanical contour and the drills.

#include "TestPaths.h"
#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "board/QelFeItems.h"
#include "board/QelProdFile.h"
#include "board/QelShapes.h"
#include "platform/ZipArchive.h"
#include "readers/QelInParser.h"
#include "stencil/uStencilFootprintLists.h"
#include "stencil/uStencilLoad.h"
#include "stencil/uStencilTypes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace stenciltest {

inline constexpr int32_t kMm = 1000000;

inline const QString kProtel = QStringLiteral("gerbv/example/protel-pnp/SE_SG_IF_V2.");

inline QByteArray corpusBytes(const QString& relative) {
  QFile f(corpusDir() + QLatin1Char('/') + relative);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The protel-pnp board as a stencil product holds it: the solder-mask files stand for the paste
// layers, with copper, the mechanical contour and the drills.
inline std::unique_ptr<TQelBoard> protelBoard() {
  std::unique_ptr<TQelBoard> board;
  // clang-format off
  const struct { const char* ext; int32_t id; } kFiles[] = {
      {"GM1", StLayerContour}, {"GTS", StLayerPasteTop}, {"GBS", StLayerPasteBottom}, {"GTL", 1280}, {"GBL", 1281}};
  // clang-format on
  for (const auto& f : kFiles) {
    QBuffer data;
    data.setData(corpusBytes(kProtel + QString::fromLatin1(f.ext)));
    data.open(QIODevice::ReadOnly);
    QString error;
    if (!LoadStencilLayer(board, data, f.id, nullptr, error, kProtel + QString::fromLatin1(f.ext)))
      ADD_FAILURE() << f.ext << " " << error.toStdString();
  }
  // The opener adds contours of its own beside the mechanical layer's: keep the widest one,
  // the board outline.
  TQelListLayer& layers = board->Step()->FLayers;
  qsizetype outline = -1;
  int64_t widest = -1;
  for (qsizetype i = 0; i < layers.Count(); ++i)
    if (layers.GetItem(i)->LayerID() == StLayerContour) {
      const int64_t area = layers.GetItem(i)->CalculateBoundingBox(true).GetArea();
      if (area > widest) {
        widest = area;
        outline = i;
      }
    }
  for (qsizetype i = layers.Count() - 1; i >= 0; --i)
    if (i != outline && layers.GetItem(i)->LayerID() == StLayerContour) layers.Delete(i);
  QBuffer drills;
  drills.setData(corpusBytes(kProtel + QStringLiteral("TXT")));
  drills.open(QIODevice::ReadOnly);
  QString report;
  board->Step()->AddLayerItem(
      TQelInParser::Parse(drills, QStringLiteral("SE_SG_IF_V2.TXT"), StLayerDrillThrough, report),
      QString());
  return board;
}

// Three round paste pads at the edge of the fiducial sizes, far from the board's own pads: by
// default beside the board; a panel keeps only what lies on its boards, so it needs them at a
// free place of the board (its lower left corner has no paste, drills or contour).
inline constexpr TQelPoint kBesideTheBoard(-10 * kMm, -10 * kMm);
inline constexpr TQelPoint kFreeOnTheBoard(4 * kMm, 4 * kMm);
inline void addFiducialCandidates(TQelBoard& board, TQelPoint at = kBesideTheBoard) {
  TQelLayerItem* paste = StencilLayer(board, StLayerPasteTop);
  for (const int32_t w : {800000, 1200000, 799999}) {
    auto shape = std::make_unique<TQelShBasic>(w, ShRound, 0.0f);
    shape->CalculateBoundingBox();
    TQelShape* s = paste->FShapes.Add(std::move(shape));
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(at.X - w, at.Y), s);
    pad->CalculateBoundingBox();
    paste->LastSet()->AddFeature(std::move(pad));
  }
}

// Layers a mirrored stencil drops, and one it keeps, each with a pad.
inline void addMirrorProbes(TQelBoard& board) {
  for (const int32_t id : {512, 765, 767, 1282, 528}) {
    board.Step()->AddLayerItem(std::make_unique<TQelLayerItem>(id), QString());
    TQelLayerItem* layer = board.Step()->LastLayer();
    layer->AddSetItem(0);
    auto shape = std::make_unique<TQelShBasic>(kMm, ShRound, 0.0f);
    shape->CalculateBoundingBox();
    auto pad = std::make_unique<TQelFePadItem>(TQelPoint(5 * kMm, 5 * kMm),
                                               layer->FShapes.Add(std::move(shape)));
    pad->CalculateBoundingBox();
    layer->LastSet()->AddFeature(std::move(pad));
  }
}

inline QByteArray productArchive(TQelBoard& board,
                                 const QString& nvps,
                                 const QString& panelReport) {
  std::unique_ptr<QBuffer> product =
      WriteToZipArchive(board, csSave, nvps, QString(), QString(), QString());
  if (panelReport.isEmpty()) return product->data();
  QByteArray bytes = product->data();
  ZipArchive zip(bytes, ZipArchive::Mode::ReadWrite);
  zip.Add(QStringLiteral("PanelReport.txt"), panelReport.toLatin1());
  return zip.Commit();
}

struct Placement {
  QString des;
  TQelPoint centre;
  TQelPoint pin1;
  float rotation;
  // The area the footprint spans: pin 1 and its image through the centre, 20 mil around.
  TQelBox reach() const {
    const TQelPoint o(2 * centre.X - pin1.X, 2 * centre.Y - pin1.Y);
    return TQelBox(std::min(pin1.X, o.X) - 508000, std::min(pin1.Y, o.Y) - 508000, std::max(pin1.X, o.X) + 508000,
                   std::max(pin1.Y, o.Y) + 508000);
  }
  double distance(TQelPoint p) const {
    const TQelBox b = reach();
    const double dx = std::max({0.0, double(b.W) - p.X, double(p.X) - b.E});
    const double dy = std::max({0.0, double(b.S) - p.Y, double(p.Y) - b.N});
    return std::hypot(dx, dy);
  }
};

inline std::vector<Placement> readPlacements() {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/") + QStringLiteral("Pick_Place_for_SE_SG_IF_V2.csv"));
  if (!f.open(QIODevice::ReadOnly)) return {};
  std::vector<Placement> r;
  const auto mil = [](QString s) { return static_cast<int32_t>(std::lround(s.remove(QStringLiteral("mil")).toDouble() * 25400)); };
  for (const QByteArray& raw : f.readAll().split('\n')) {
    QStringList c = QString::fromLatin1(raw).trimmed().split(QStringLiteral("\",\""));
    if (c.size() < 11 || c[0] == QStringLiteral("\"Designator")) continue;
    r.push_back({c[0].mid(1), TQelPoint(mil(c[2]), mil(c[3])), TQelPoint(mil(c[6]), mil(c[7])), c[9].toFloat()});
  }
  return r;
}

// Component features at the placement centres, and one test pad per paste opening named after
// the nearest component (by the area its footprint spans, then by centre), as an imported netlist
// would give them.
inline void addPlacementLayers(TQelBoard& board, const std::vector<Placement>& places) {
  TQelStepItem& step = *board.Step();
  step.AddLayerItem(std::make_unique<TQelLayerItem>(StLayerComponentsTop), QString());
  TQelLayerItem& comps = *step.LastLayer();
  comps.AddSetItem(0);
  for (const Placement& p : places) {
    auto c = std::make_unique<TQelFeComponent>(p.centre);
    c->SetDes(p.des);
    c->SetRot(p.rotation);
    c->CalculateBoundingBox();
    comps.LastSet()->AddFeature(std::move(c));
  }
  TQelLayerItem* paste = StencilLayer(board, StLayerPasteTop);
  step.AddLayerItem(std::make_unique<TQelLayerItem>(StLayerTestPadsTop), QString());
  TQelLayerItem& pads = *step.LastLayer();
  pads.AddSetItem(0);
  auto* shape = pads.FShapes.Add(std::make_unique<TQelShBasic>(100000, ShRound, 0.0f));
  shape->CalculateBoundingBox();
  const TQelListFeature& o = paste->LastSet()->FFeatures;
  for (qsizetype i = 0; i < o.Count(); ++i) {
    const TQelPoint c = o.GetItem(i)->BoundBox.GetCenter();
    const Placement* best = nullptr;
    std::pair<double, int64_t> bestD;
    for (const Placement& p : places)
      if (const std::pair d{p.distance(c), p.centre.SqrDistanceBetween(c)}; !best || d < bestD) {
        best = &p;
        bestD = d;
      }
    auto pad = std::make_unique<TQelFePadItem>(c, shape);
    pad->CalculateBoundingBox();
    pad->SetDes(best->des);
    pad->SetPinNr(QString::number(i));
    pads.LastSet()->AddFeature(std::move(pad));
  }
}

}  // namespace stenciltest
