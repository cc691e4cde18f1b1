#pragma once

// The 3-D view of one STL model: an OpenGL view with mouse and key navigation, a navigation
// cube and a slow turn while the pointer rests over it. The measures come from the mesh, so they
// work without a GL driver; then the frame shows a message where the view would be.

#include "viewer/GLSceneCamera.h"
#include "viewer/StlMesh.h"

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>

class QIODevice;
class QLabel;
class QTimer;
class GLSceneView;

class TFrameGLScene : public QWidget {
  Q_OBJECT
public:
  explicit TFrameGLScene(QWidget* parent = nullptr);
  ~TFrameGLScene() override;

  // Both read a whole STL model (the stream from its current position) and reset the camera.
  // A file the reader refuses raises EStlError and leaves the shown model as it was.
  virtual void LoadFromFile(const QString& AFileName);
  virtual void LoadFromStream(const QString& AFilename, QIODevice& AStream);

  void DoResetCamera();
  // With a model loaded, the distance to the target times 1.05 ^ Ratio.
  void AdjustDistanceToTarget(float Ratio);
  // Owners pass their virtual key codes on; the key is never consumed here.
  void FrameKeyDown(int& Key);

  void Extents(float& Width, float& Height, float& Depth) const { fMesh.Extents(Width, Height, Depth); }
  float Volume() const { return float(fMesh.Volume()); }
  float Area() const { return float(fMesh.Area()); }
  void SetColor(const QColor& AColor);

  bool HasModel() const { return fHasNaviCube && !fMesh.IsEmpty(); }
  bool GLAvailable() const { return snViewer != nullptr; }
  bool AxisVisible() const { return fAxisVisible; }
  bool IdleTurnRunning() const;
  const GLSceneCamera& Camera() const { return fCamera; }
  QColor Color() const { return fColor; }
  // The view, or the message shown instead of it without a GL driver.
  QWidget* ViewWidget() const;

  // Whether this machine can make an OpenGL context; tests pretend it cannot.
  static void SetGLAvailableForTesting(int available);  // -1: ask the platform

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void loadMesh(StlMesh mesh);
  void cadencerProgress();

  GLSceneView* snViewer = nullptr;
  QLabel* lblNoGL = nullptr;
  QTimer* fCadencer;
  QElapsedTimer fLastTick;
  QElapsedTimer fIdleSince;
  StlMesh fMesh;
  GLSceneCamera fCamera;
  QColor fColor{248, 248, 248};
  bool fHasNaviCube = false;  // the navigation cube is made with the first model
  bool fAxisVisible = false;
  bool fResetWhenShown = false;  // loaded while hidden: frame the model again once shown
  QPoint fLastMouse;
  friend class GLSceneView;
};
