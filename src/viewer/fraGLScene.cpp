/*
 * Shows one triangle mesh in an OpenGL widget, or a label in its place where GL cannot be used.
 * TFrameGLScene owns the mesh, the camera and the colour; GLSceneView reads them from its frame at
 * each paint and keeps only the vertex buffer made from the mesh. Loading replaces the mesh, marks
 * that buffer as stale and resets the camera, and the upload waits for the next paint, when the
 * context is current. An event filter on the view turns mouse events into camera moves and starts
 * or stops the timer behind the idle turn.
 */
#include "viewer/fraGLScene.h"

#include <QBuffer>
#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QGuiApplication>
#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Below 0 the platform is asked, 0 means no GL and anything above means GL. The frame looks at it
// once, in its constructor, so a change affects only frames made later.
int& glAvailableOverride() {
  static int v = -1;
  return v;
}

bool platformHasGL() {
  if (glAvailableOverride() >= 0) return glAvailableOverride() != 0;
  // The offscreen and minimal platforms may create a GL context (offscreen does through GLX when a
  // display is reachable) but cannot compose a GL widget into their raster windows: the first flush
  // of such a window crashes. They get the label, whatever the probe below would say.
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen"_s || platform == u"minimal"_s) return false;
  // Creating a context is not proof enough, so the probe also has to become current; the offscreen
  // surface allows that without a window.
  QOpenGLContext probe;
  if (!probe.create()) return false;
  QOffscreenSurface surface;
  surface.create();
  return surface.isValid() && probe.makeCurrent(&surface);
}

// Flat shading: one normal per triangle, lit from the camera (the light rides on it).
const char* kVertexShader = R"(
attribute vec3 pos;
attribute vec3 nrm;
uniform mat4 mvp;
uniform mat4 view;
varying float shade;
void main() {
  vec3 n = normalize((view * vec4(nrm, 0.0)).xyz);
  shade = 0.35 + 0.65 * abs(n.z);
  gl_Position = mvp * vec4(pos, 1.0);
}
)";
// The shade from the vertex shader runs from 0.35 for a face seen edge-on to 1 for one square to
// the camera, so a colour value of 248 is drawn between about 87 and 248. Its abs() makes the
// winding of a triangle irrelevant to its brightness.
const char* kFragmentShader = R"(
uniform vec4 color;
varying float shade;
void main() { gl_FragColor = vec4(color.rgb * shade, color.a); }
)";

}  // namespace

// The GL side: uploads the mesh once per load and draws it, the axes and the navigation cube.
class GLSceneView final : public QOpenGLWidget, protected QOpenGLFunctions {
public:
  // With tracking on, moves arrive without a pressed button too, and the frame's filter counts
  // them as activity that restarts the idle time.
  explicit GLSceneView(TFrameGLScene* frame) : QOpenGLWidget(frame), fFrame(frame) {
    setMouseTracking(true);
  }
  // The buffer belongs to the GL context, which must be current while it is destroyed.
  ~GLSceneView() override {
    makeCurrent();
    fVbo.destroy();
    doneCurrent();
  }
  // Only marks the buffer as stale: a load can happen at any time, even before the context exists,
  // while the upload needs it current.
  void MeshChanged() {
    fDirty = true;
    update();
  }

protected:
  void initializeGL() override {
    initializeOpenGLFunctions();
    fProgram.addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
    fProgram.addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
    // Attribute locations take effect at linking, so they are bound before it. The drawing code
    // relies on 0 for the position and 1 for the normal.
    fProgram.bindAttributeLocation("pos", 0);
    fProgram.bindAttributeLocation("nrm", 1);
    fProgram.link();
    fVbo.create();
    glEnable(GL_DEPTH_TEST);
  }

  // Draws the mesh, then the axes, then the cube. The cube has to be last because it clears the
  // depth buffer and moves the viewport. If the shaders did not link, the view stays plain white.
  void paintGL() override {
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (fDirty) upload();
    if (!fProgram.isLinked()) return;
    const GLSceneCamera& cam = fFrame->fCamera;
    const QMatrix4x4 view = cam.ViewMatrix();
    fProgram.bind();
    if (fCount > 0) {
      fProgram.setUniformValue("mvp", cam.ProjectionMatrix(width(), height()) * view);
      fProgram.setUniformValue("view", view);
      fProgram.setUniformValue("color", fFrame->fColor);
      fVbo.bind();
      fProgram.enableAttributeArray(0);
      fProgram.enableAttributeArray(1);
      // Each vertex is six floats, position then normal: a stride of 24 bytes with the normal 12
      // bytes in.
      fProgram.setAttributeBuffer(0, GL_FLOAT, 0, 3, 6 * sizeof(float));
      fProgram.setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(float), 3, 6 * sizeof(float));
      glDrawArrays(GL_TRIANGLES, 0, GLsizei(fCount));
      fVbo.release();
    }
    if (fFrame->fAxisVisible) drawAxes(cam.ProjectionMatrix(width(), height()) * view, view);
    if (fFrame->fHasNaviCube) drawNaviCube(view);
    fProgram.release();
  }

private:
  // Turns nine floats per triangle into eighteen by giving each corner the normal of its face,
  // which is what makes the shading flat. Two triangles, 18 floats in, give 36 floats out and an
  // fCount of 6. A tail shorter than a whole triangle is left out.
  void upload() {
    fDirty = false;
    const std::vector<float>& p = fFrame->fMesh.Positions();
    std::vector<float> data;
    data.reserve(p.size() * 2);
    for (size_t i = 0; i + 8 < p.size(); i += 9) {
      const QVector3D a(p[i], p[i + 1], p[i + 2]), b(p[i + 3], p[i + 4], p[i + 5]), c(p[i + 6], p[i + 7], p[i + 8]);
      const QVector3D n = QVector3D::normal(a, b, c);
      for (const QVector3D& v : {a, b, c}) data.insert(data.end(), {v.x(), v.y(), v.z(), n.x(), n.y(), n.z()});
    }
    fVbo.bind();
    fVbo.allocate(data.data(), int(data.size() * sizeof(float)));
    fVbo.release();
    fCount = qsizetype(data.size() / 6);
  }

  // X red, Y green, Z blue from the origin, each as long as the model's largest extent.
  void drawAxes(const QMatrix4x4& mvp, const QMatrix4x4& view) {
    float w, h, d;
    fFrame->fMesh.Extents(w, h, d);
    // The lower bound keeps the axes from shrinking to nothing when the mesh has no extent.
    const float len = std::max({w, h, d, 1e-3f});
    const float lines[3][6] = {{0, 0, 0, len, 0, 0}, {0, 0, 0, 0, len, 0}, {0, 0, 0, 0, 0, len}};
    const QColor colors[3] = {Qt::red, Qt::darkGreen, Qt::blue};
    fProgram.setUniformValue("mvp", mvp);
    fProgram.setUniformValue("view", view);
    // With the array off, GL uses the one constant value set below for every vertex.
    fProgram.disableAttributeArray(1);
    // Taking the difference of two mapped points cancels the camera's position and leaves a pure
    // direction. The view matrix turns it back to (0, 0, 1), so the shade is 1 and the axes keep
    // their full colours.
    QVector3D towardsViewer = view.inverted().map(QVector3D(0, 0, 1)) - view.inverted().map(QVector3D(0, 0, 0));
    fProgram.setAttributeValue(1, towardsViewer);  // lines shade as if they faced the viewer
    for (int i = 0; i < 3; ++i) {
      fProgram.setUniformValue("color", colors[i]);
      fProgram.enableAttributeArray(0);
      // The coordinates are read straight from this array in memory, which works only while no
      // vertex buffer is bound; paintGL has released the mesh's by now.
      fProgram.setAttributeArray(0, lines[i], 3);
      glDrawArrays(GL_LINES, 0, 2);
    }
  }

  // A small cube in the top right corner turned as the scene is, its faces shaded by their
  // direction, so the user sees which way is up after orbiting.
  void drawNaviCube(const QMatrix4x4& view) {
    // A third of the shorter side, at most 80: a view of 320 by 240 gives 80, one of 150 by 90
    // gives 30.
    const int side = std::min(80, std::min(width(), height()) / 3);
    const qreal dpr = devicePixelRatioF();
    // The viewport counts device pixels from the bottom left, hence the ratio and height() - side
    // for the top edge.
    glViewport(GLint((width() - side) * dpr), GLint((height() - side) * dpr), GLsizei(side * dpr), GLsizei(side * dpr));
    // Without this the depths left by the model could hide the cube. The clear covers the whole
    // view, not just the corner.
    glClear(GL_DEPTH_BUFFER_BIT);
    QMatrix4x4 rot = view;
    rot.setColumn(3, {0, 0, 0, 1});  // the turn only
    QMatrix4x4 proj;
    // The corners of the cube lie about 1.73 from its centre, so a half-width of 1.8 holds it at
    // any turn.
    proj.ortho(-1.8f, 1.8f, -1.8f, 1.8f, -10, 10);
    std::vector<float> data;
    const float s = 1;
    const int faces[6][4][3] = {{{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},   {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
                                {{1, -1, 1}, {1, -1, -1}, {1, 1, -1}, {1, 1, 1}},   {{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}},
                                {{-1, 1, 1}, {1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},   {{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}};
    for (const auto& f : faces) {
      // Splits each four-cornered face into the triangles 0-1-2 and 0-2-3, which makes the 36
      // vertices drawn below.
      const int order[6] = {0, 1, 2, 0, 2, 3};
      const QVector3D n = QVector3D::normal(QVector3D(f[0][0], f[0][1], f[0][2]), QVector3D(f[1][0], f[1][1], f[1][2]),
                                            QVector3D(f[2][0], f[2][1], f[2][2]));
      for (int k : order) data.insert(data.end(), {s * f[k][0], s * f[k][1], s * f[k][2], n.x(), n.y(), n.z()});
    }
    QOpenGLBuffer cube(QOpenGLBuffer::VertexBuffer);
    cube.create();
    cube.bind();
    cube.allocate(data.data(), int(data.size() * sizeof(float)));
    fProgram.setUniformValue("mvp", proj * rot);
    fProgram.setUniformValue("view", rot);
    fProgram.setUniformValue("color", QColor(84, 84, 84));
    fProgram.enableAttributeArray(0);
    // Enabled again because drawAxes switches the normal array off.
    fProgram.enableAttributeArray(1);
    fProgram.setAttributeBuffer(0, GL_FLOAT, 0, 3, 6 * sizeof(float));
    fProgram.setAttributeBuffer(1, GL_FLOAT, 3 * sizeof(float), 3, 6 * sizeof(float));
    glDrawArrays(GL_TRIANGLES, 0, 36);
    cube.release();
    cube.destroy();
    // Back to the whole view, so that later drawing does not land in the corner.
    glViewport(0, 0, GLsizei(width() * dpr), GLsizei(height() * dpr));
  }

  TFrameGLScene* fFrame;
  QOpenGLShaderProgram fProgram;
  QOpenGLBuffer fVbo{QOpenGLBuffer::VertexBuffer};
  // Vertices in fVbo, not triangles; 0 skips the mesh in paintGL.
  qsizetype fCount = 0;
  // True from the start, so a mesh loaded before the first paint is uploaded by it.
  bool fDirty = true;
};

void TFrameGLScene::SetGLAvailableForTesting(int available) { glAvailableOverride() = available; }

TFrameGLScene::TFrameGLScene(QWidget* parent) : QWidget(parent) {
  resize(320, 240);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  QWidget* view;
  if (platformHasGL()) {
    snViewer = new GLSceneView(this);
    view = snViewer;
  } else {
    lblNoGL = new QLabel(u"The 3-D view needs OpenGL, which this computer does not offer."_s, this);
    lblNoGL->setAlignment(Qt::AlignCenter);
    lblNoGL->setWordWrap(true);
    view = lblNoGL;
  }
  view->setAttribute(Qt::WA_Hover);
  // The filter sits on whichever widget was made, so the camera follows the mouse in the same way
  // when only the label is there.
  view->installEventFilter(this);
  layout->addWidget(view);
  fCadencer = new QTimer(this);
  // About 60 ticks a second; the timer is started by the pointer entering the view, not here.
  fCadencer->setInterval(16);
  connect(fCadencer, &QTimer::timeout, this, &TFrameGLScene::cadencerProgress);
  fIdleSince.start();
}

TFrameGLScene::~TFrameGLScene() = default;

// The constructor makes exactly one of the two, so the result is not null once the view exists.
QWidget* TFrameGLScene::ViewWidget() const {
  return snViewer ? static_cast<QWidget*>(snViewer) : static_cast<QWidget*>(lblNoGL);
}

bool TFrameGLScene::IdleTurnRunning() const { return fCadencer->isActive(); }

void TFrameGLScene::LoadFromFile(const QString& AFileName) {
  QFile f(AFileName);
  if (!f.open(QIODevice::ReadOnly)) throw EFileError(u"Cannot open the 3-D model %1"_s.arg(AFileName));
  // The file is read in full before loadMesh touches any member, so an exception from the reader
  // leaves the current model in place.
  loadMesh(StlMesh::Read(f));
}

void TFrameGLScene::LoadFromStream(const QString& AFilename, QIODevice& AStream) {
  Q_UNUSED(AFilename);  // only STL is read; callers name the member "<number>.stl"
  loadMesh(StlMesh::Read(AStream));
}

void TFrameGLScene::loadMesh(StlMesh mesh) {
  mesh.Centre();
  fMesh = std::move(mesh);
  // Also what HasModel and cadencerProgress test, so the idle turn cannot start before a first
  // load.
  fHasNaviCube = true;
  if (snViewer) snViewer->MeshChanged();
  DoResetCamera();
  // A model loaded before the view is on the screen was framed for a size the view does not have
  // yet: until the user moves it, the start view is made again at the size the view is shown in.
  fResetWhenShown = !ViewWidget()->isVisible();
}

// Frames the model for the present size of the view widget, so a reset made before layout has to
// be repeated later; fResetWhenShown sees to that.
void TFrameGLScene::DoResetCamera() {
  fCamera.Reset(fMesh.Size(), ViewWidget()->width(), ViewWidget()->height());
  if (snViewer) snViewer->update();
}

void TFrameGLScene::AdjustDistanceToTarget(float Ratio) {
  if (fMesh.IsEmpty()) return;
  fCamera.AdjustDistanceToTarget(Ratio);
  if (snViewer) snViewer->update();
}

void TFrameGLScene::FrameKeyDown(int& Key) {
  // Any key passed on, even one not handled below, ends the automatic framing. Unknown keys then
  // return without a repaint.
  fResetWhenShown = false;
  switch (Key) {
    case 33:  // Page Up
      AdjustDistanceToTarget(-1);
      break;
    case 34:  // Page Down
      AdjustDistanceToTarget(1);
      break;
    case 36:  // Home
      DoResetCamera();
      break;
    case 37:  // Left
      fCamera.MoveTargetInEyeSpace(0, 1, 0);
      break;
    case 38:  // Up
      fCamera.MoveTargetInEyeSpace(0, 0, -1);
      break;
    case 39:  // Right
      fCamera.MoveTargetInEyeSpace(0, -1, 0);
      break;
    case 40:  // Down
      fCamera.MoveTargetInEyeSpace(0, 0, 1);
      break;
    case 65:  // A
      fAxisVisible = !fAxisVisible;
      break;
    default:
      return;
  }
  if (snViewer) snViewer->update();
}

void TFrameGLScene::SetColor(const QColor& AColor) {
  fColor = AColor;
  // The colour is a uniform read at each paint, so a repaint is enough and the mesh need not be
  // uploaded again.
  if (snViewer) snViewer->update();
}

// Hands the camera the seconds since the last tick and since the last mouse activity. The first
// tick after the pointer enters finds fLastTick invalid, passes 0 and starts the clock; a later
// one 16 ms on passes 0.016.
void TFrameGLScene::cadencerProgress() {
  if (!fHasNaviCube) return;
  const double dt = fLastTick.isValid() ? fLastTick.restart() / 1000.0 : 0;
  if (!fLastTick.isValid()) fLastTick.start();
  fCamera.IdleTurn(dt, fIdleSince.elapsed() / 1000.0);
  if (snViewer) snViewer->update();
}

bool TFrameGLScene::eventFilter(QObject* watched, QEvent* event) {
  if (watched != ViewWidget()) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::Show:
    case QEvent::Resize:
      // The flag stays set after the reset, so every further resize frames the model again until a
      // key, a button press or the wheel clears it.
      if (fResetWhenShown && ViewWidget()->isVisible()) DoResetCamera();
      break;
    case QEvent::Enter:
      // The idle turn runs only while the pointer is over the view.
      if (HasModel()) {
        // Otherwise the time the pointer was away would count as one long step and the model would
        // jump.
        fLastTick.invalidate();
        fCadencer->start();
      }
      break;
    case QEvent::Leave:
      fCadencer->stop();
      break;
    case QEvent::MouseButtonDblClick:
      fIdleSince.restart();
      DoResetCamera();
      // The double-click ends here; the other events go on to the view after the switch.
      return true;
    case QEvent::MouseButtonPress:
      fResetWhenShown = false;
      fIdleSince.restart();
      fLastMouse = static_cast<QMouseEvent*>(event)->position().toPoint();
      break;
    case QEvent::MouseMove: {
      fIdleSince.restart();
      auto* m = static_cast<QMouseEvent*>(event);
      const QPoint at = m->position().toPoint();
      const QPoint d = at - fLastMouse;
      // Kept up to date with no button down as well, so that a drag measures only its own steps.
      fLastMouse = at;
      const Qt::MouseButtons b = m->buttons();
      if ((b & Qt::LeftButton) && (b & Qt::RightButton)) {
        // Four pixels make one step of Ratio: 20 pixels down give 5, which multiplies the distance
        // by 1.05 ^ 5, about 1.28.
        AdjustDistanceToTarget(float(d.y()) / 4);  // both buttons: zoom
      } else if (b & (Qt::LeftButton | Qt::RightButton)) {
        // Half a unit per pixel and reversed in sign: 10 pixels to the right pass -5.
        fCamera.Orbit(-float(d.x()) / 2, -float(d.y()) / 2);  // either alone: move around the target
        if (snViewer) snViewer->update();
      }
      break;
    }
    case QEvent::Wheel:
      // The wheel moves no camera here: it ends the automatic framing, restarts the idle time and
      // is passed on.
      fResetWhenShown = false;
      fIdleSince.restart();
      break;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
}

#include "moc_fraGLScene.cpp"
