#pragma once

// The 3-D view's camera as numbers: where it looks from, how far, the scene scale and the idle
// turn. Kept apart from the GL widget so that the reset, zoom and turn rules test headless.

#include <QMatrix4x4>
#include <QVector3D>

class GLSceneCamera {
public:
  // The start view scaled to a model of this size (the length of its extents vector) in a view
  // of w × h pixels. Without a model (size ≤ 0) only the positions are reset: the scene scale and
  // the depth of view keep their values.
  void Reset(double modelSize, int viewWidth, int viewHeight);
  // Multiplies the distance to the target by 1.05 raised to ratio.
  void AdjustDistanceToTarget(float ratio);
  // Moves the target (and with it the camera) along the camera's own axes.
  void MoveTargetInEyeSpace(float forward, float right, float up);
  // Orbits about the target: yaw about the vertical, pitch towards it (degrees).
  void Orbit(float yawDegrees, float pitchDegrees);
  // One tick of the idle turn: dt seconds since the last tick, the user idle for idleSeconds.
  // Nothing in the first second; up to 8 s the turn swings back, then on with rising speed
  // (dt × (t − 5) × 2 degrees); from 8 s on it turns at 6 degrees a second.
  void IdleTurn(double dt, double idleSeconds);

  QVector3D Target() const { return fTarget; }
  QVector3D CameraOffset() const { return fOffset; }
  float DistanceToTarget() const { return fOffset.length(); }
  float SceneScale() const { return fSceneScale; }
  float DepthOfView() const { return fDepthOfView; }
  float FocalLength() const { return fFocalLength; }
  float TurnAngle() const { return fTurnAngle; }

  QMatrix4x4 ViewMatrix() const;  // the scene scale and turn included
  // The lens follows the focal length: the taller the view in pixels, the wider the angle, so a
  // model keeps its size on screen when the view grows. At the start view the model's diagonal
  // fills about two thirds of the view's smaller side.
  QMatrix4x4 ProjectionMatrix(int viewWidth, int viewHeight) const;

private:
  QVector3D fTarget{0, 0, 0};
  QVector3D fOffset{0, 2, 2};  // camera position relative to the target
  float fFocalLength = 5000;
  float fSceneScale = 1;
  float fDepthOfView = 100;
  float fTurnAngle = 0;  // degrees about the vertical through the target
};
