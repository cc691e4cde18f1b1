// A window to look at (not a test): a faceted cylinder on a block in the 3-D view frame.
// "glscene_demo OUT.png [axes]" saves a picture of the view once drawn and quits (run it under
// xvfb-run with Mesa's software renderer); without an argument the window stays open.
#include "viewer/fraGLScene.h"

#include <QApplication>
#include <QBuffer>
#include <QEnterEvent>
#include <QOpenGLWidget>
#include <QFile>
#include <QPixmap>
#include <QTimer>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

QByteArray demoStl() {
  std::vector<float> t;
  auto tri = [&](std::initializer_list<float> c) { t.insert(t.end(), c); };
  const int n = 48;
  const float r = 8, h = 20, z0 = 4;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
    const float x0 = float(r * std::cos(a0)), y0 = float(r * std::sin(a0)), x1 = float(r * std::cos(a1)),
                y1 = float(r * std::sin(a1));
    tri({0, 0, z0, x1, y1, z0, x0, y0, z0});
    tri({0, 0, z0 + h, x0, y0, z0 + h, x1, y1, z0 + h});
    tri({x0, y0, z0, x1, y1, z0, x1, y1, z0 + h});
    tri({x0, y0, z0, x1, y1, z0 + h, x0, y0, z0 + h});
  }
  const float P[8][3] = {{-15, -15, 0}, {15, -15, 0}, {15, 15, 0}, {-15, 15, 0},
                         {-15, -15, z0}, {15, -15, z0}, {15, 15, z0}, {-15, 15, z0}};
  const int T[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                        {3, 7, 6}, {3, 6, 2}, {0, 4, 7}, {0, 7, 3}, {1, 2, 6}, {1, 6, 5}};
  for (const auto& f : T)
    for (int k : f) t.insert(t.end(), {P[k][0], P[k][1], P[k][2]});
  const uint32_t count = uint32_t(t.size() / 9);
  QByteArray b(84 + qsizetype(count) * 50, '\0');
  std::memcpy(b.data() + 80, &count, 4);
  for (uint32_t i = 0; i < count; ++i) std::memcpy(b.data() + 84 + i * 50 + 12, t.data() + i * 9, 36);
  return b;
}

// A closed sphere of about n triangles: the idle turn's frame rate is measured on it.
QByteArray sphereStl(int n) {
  const int rings = int(std::sqrt(n / 4.0)), segs = 2 * rings;  // 2 triangles a cell
  std::vector<float> t;
  auto at = [&](int r, int s) {
    const double th = std::numbers::pi * r / rings, ph = 2 * std::numbers::pi * s / segs;
    return std::array<float, 3>{float(10 * std::sin(th) * std::cos(ph)), float(10 * std::sin(th) * std::sin(ph)),
                                float(10 * std::cos(th))};
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segs; ++s)
      for (const auto& q : {std::array{at(r, s), at(r + 1, s), at(r + 1, s + 1)}, std::array{at(r, s), at(r + 1, s + 1), at(r, s + 1)}})
        for (const auto& v : q) t.insert(t.end(), v.begin(), v.end());
  const uint32_t count = uint32_t(t.size() / 9);
  QByteArray b(84 + qsizetype(count) * 50, '\0');
  std::memcpy(b.data() + 80, &count, 4);
  for (uint32_t i = 0; i < count; ++i) std::memcpy(b.data() + 84 + i * 50 + 12, t.data() + i * 9, 36);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TFrameGLScene frame;
  frame.resize(480, 360);
  frame.setWindowTitle(QStringLiteral("3-D view"));
  frame.show();
  // "glscene_demo fps": the idle turn of a 100,000-triangle sphere for 5 s, frames per second printed.
  const bool fps = argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("fps");
  QByteArray data = fps ? sphereStl(100'000) : demoStl();
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  frame.LoadFromStream(QStringLiteral("100123.stl"), buffer);
  frame.SetColor(QColor(192, 192, 192));
  if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("axes")) {
    int key = 65;  // A: the axes
    frame.FrameKeyDown(key);
  }
  if (fps) {
    auto* view = qobject_cast<QOpenGLWidget*>(frame.ViewWidget());
    if (!view) return 1;
    static int frames = 0;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, [] { ++frames; });
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(view, &enter);  // the pointer rests over the view
    QTimer::singleShot(1000, [] { frames = 0; });
    const long long triangles = (data.size() - 84) / 50;
    QTimer::singleShot(6000, [&frame, triangles] {
      std::printf("%lld triangles: %.1f frames per second, turned %.1f degrees\n", triangles, frames / 5.0,
                  double(frame.Camera().TurnAngle()));
      QApplication::exit(0);
    });
  } else if (argc > 1) {
    const QString out = QString::fromLocal8Bit(argv[1]);
    QTimer::singleShot(500, [&frame, out] {
      const QPixmap shot = frame.grab();
      QFile file(out);
      const bool ok = file.open(QIODevice::WriteOnly) && shot.save(&file, "PNG");
      if (!ok) qWarning("%s: %s", qPrintable(out), qPrintable(file.errorString()));
      if (!ok || !frame.GLAvailable())
        qWarning("picture %dx%d saved: %d, OpenGL: %d", shot.width(), shot.height(), int(ok), int(frame.GLAvailable()));
      QApplication::exit(ok && frame.GLAvailable() ? 0 : 1);
    });
  }
  return app.exec();
}
