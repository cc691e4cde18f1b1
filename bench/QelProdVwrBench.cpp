// The product viewer window for board 100001 against the local server over loopback, and the idle
// turn of a 100,000-triangle model in the 3-D view. The second needs OpenGL: run it under
// `xvfb-run -a` with Mesa's software renderer (it skips itself offscreen).
#include "productviewer/QelProdVwr.h"

#include "server/ServerProcess.h"
#include "backend/ZivProductBackend.h"
#include "backend/dmAccessZIV.h"
#include "backend/dmBrowserZIV.h"
#include "backend/dmOfficeZIV.h"
#include "platform/AppPaths.h"
#include "viewer/fraGLScene.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QOpenGLWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// From the call to the window on the screen with its board drawn, as the user waits for it.
void BM_ProdVwr_ShowBoard100001(benchmark::State& state) {
  QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
  ServerProcess server;
  if (!server.Started()) {
    state.SkipWithError(server.Error().toUtf8().constData());
    return;
  }
  TdmAccessZIV access;
  access.SetServerUrl(server.Url());
  access.Login(QStringLiteral("demo"), kDemoPassword);
  ZivProductBackend products(dmBrowserZIV(), dmOfficeZIV());
  setProductBackend(&products);
  for (auto _ : state) {
    TfrmProdVwr w;
    w.SetProdNr(QStringLiteral("100001"));
    w.SetVMode(vmProd);
    w.FormShow();
    w.show();
    QCoreApplication::processEvents();
    w.close();
  }
  setProductBackend(nullptr);
  setAppPathsRootForTesting({});
}
BENCHMARK(BM_ProdVwr_ShowBoard100001)->Unit(benchmark::kMillisecond)->Iterations(5);

// A UV sphere of about n triangles, binary STL.
QByteArray sphere(int n) {
  const int rings = int(std::sqrt(n / 2.0)), segments = rings;
  QByteArray body;
  uint32_t count = 0;
  const auto corner = [](int ring, int seg, int rings, int segs) {
    const double t = std::numbers::pi * ring / rings, p = 2 * std::numbers::pi * seg / segs;
    return std::array<float, 3>{float(10 * std::sin(t) * std::cos(p)),
                                float(10 * std::sin(t) * std::sin(p)), float(10 * std::cos(t))};
  };
  const auto put = [&body](float v) {
    char le[4];
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    qToLittleEndian(bits, le);
    body.append(le, 4);
  };
  const auto tri = [&](const std::array<float, 3>& a, const std::array<float, 3>& b,
                       const std::array<float, 3>& c) {
    for (int i = 0; i < 3; ++i) put(0);
    for (const auto* v : {&a, &b, &c})
      for (float x : *v) put(x);
    body.append(2, '\0');
    ++count;
  };
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      tri(corner(r, s, rings, segments), corner(r + 1, s, rings, segments),
          corner(r + 1, s + 1, rings, segments));
      tri(corner(r, s, rings, segments), corner(r + 1, s + 1, rings, segments),
          corner(r, s + 1, rings, segments));
    }
  QByteArray out(80, ' ');
  char le[4];
  qToLittleEndian(count, le);
  out.append(le, 4);
  return out + body;
}

// One frame of the idle turn: the turn advanced and the view drawn; the rate is frames a second.
void BM_GLScene_IdleTurnFrame100k(benchmark::State& state) {
  TFrameGLScene frame;
  if (!frame.GLAvailable()) {
    state.SkipWithError("no OpenGL here: run under xvfb-run");
    return;
  }
  QByteArray stl = sphere(100000);
  QBuffer in(&stl);
  in.open(QIODevice::ReadOnly);
  frame.LoadFromStream(QStringLiteral("bench.stl"), in);
  frame.resize(800, 600);
  frame.show();
  for (int i = 0; i < 200 && !(frame.windowHandle() && frame.windowHandle()->isExposed()); ++i) {
    QCoreApplication::processEvents();
    QThread::msleep(10);
  }
  auto* view = qobject_cast<QOpenGLWidget*>(frame.ViewWidget());
  for (auto _ : state) {
    int key = 37;  // a step of the camera, as a turn would move it
    frame.FrameKeyDown(key);
    // Drawn and read back: the pixels exist when this returns, so the rate is a lower bound.
    benchmark::DoNotOptimize(view->grabFramebuffer());
  }
  state.counters["frames_per_second"] =
      benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GLScene_IdleTurnFrame100k)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
