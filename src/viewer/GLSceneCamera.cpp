/*
 * Holds a camera as a target point and an offset from it, and builds the view and projection
 * matrices from them. Zooming and orbiting rewrite the offset, and panning moves the target. The
 * idle turn changes an angle that ViewMatrix applies to the scene, leaving the camera where it is.
 */
#include "viewer/GLSceneCamera.h"

#include <algorithm>
#include <cmath>

void GLSceneCamera::Reset(double modelSize, int viewWidth, int viewHeight) {
  fTarget = {0, 0, 0};
  fFocalLength = 5000;
  fOffset = {350, 200, 350};
  fTurnAngle = 0;
  double size = modelSize;
  if (!(size > 0)) return;
  if (size < 1) {
    fSceneScale = float(1 / size);
    size = 1;
  } else {
    fSceneScale = 1;
  }
  const int smaller = std::max(1, std::min(viewWidth, viewHeight));
  // Size 100 in an 800 × 600 view gives a factor of 22, which puts the camera about 11,700 units
  // away.
  fOffset *= float(size / smaller * 132);
  fDepthOfView = float(fOffset.length() * 1.5 + size * 2);
}

void GLSceneCamera::AdjustDistanceToTarget(float ratio) { fOffset *= std::pow(1.05f, ratio); }

void GLSceneCamera::MoveTargetInEyeSpace(float forward, float right, float up) {
  const QVector3D ahead = (-fOffset).normalized();
  const QVector3D side = QVector3D::crossProduct(ahead, {0, 1, 0}).normalized();
  const QVector3D upward = QVector3D::crossProduct(side, ahead);
  fTarget += ahead * forward + side * right + upward * up;
}

void GLSceneCamera::Orbit(float yawDegrees, float pitchDegrees) {
  QMatrix4x4 r;
  r.rotate(yawDegrees, 0, 1, 0);
  const QVector3D side = QVector3D::crossProduct(fOffset, {0, 1, 0}).normalized();
  r.rotate(pitchDegrees, side);
  const QVector3D turned = r.map(fOffset);
  // Never over the pole: the up vector would flip.
  if (std::abs(QVector3D::dotProduct(turned.normalized(), {0, 1, 0})) < 0.99f) fOffset = turned;
}

void GLSceneCamera::IdleTurn(double dt, double idleSeconds) {
  if (idleSeconds <= 1) return;
  // The rate is -4 degrees a second at 3 s, zero at 5 s and 6 at 8 s, where it meets the constant
  // rate.
  fTurnAngle += float(idleSeconds < 8 ? dt * (idleSeconds - 5) * 2 : dt * 6);
}

QMatrix4x4 GLSceneCamera::ViewMatrix() const {
  QMatrix4x4 m;
  m.lookAt(fTarget + fOffset, fTarget, {0, 1, 0});
  // A vertex passes through these calls from last to first, so scale and turn act about the
  // target.
  m.translate(fTarget);
  m.rotate(fTurnAngle, 0, 1, 0);
  m.scale(fSceneScale);
  m.translate(-fTarget);
  return m;
}

QMatrix4x4 GLSceneCamera::ProjectionMatrix(int viewWidth, int viewHeight) const {
  constexpr double kLensPixels = 8;  // pixels of view height per unit of focal length
  const int h = std::max(1, viewHeight);
  const double fovY = 2 * std::atan(h / 2.0 / (double(fFocalLength) * kLensPixels)) * 180 / 3.14159265358979;
  const float distance = std::max(DistanceToTarget(), 1e-3f);
  // A narrow lens from far away: the near and far planes bracket the model.
  QMatrix4x4 p;
  // A depth of view beyond the distance would put the near plane behind the eye.
  p.perspective(float(fovY), float(std::max(1, viewWidth)) / float(h), std::max(distance / 1000, distance - fDepthOfView),
                distance + fDepthOfView);
  return p;
}
