#include "viewer/GLSceneCamera.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float kStartDistance = QVector3D(350, 200, 350).length();

TEST(GLSceneCamera, ResetScalesTheStartViewToTheModel) {
  struct Case {
    const char* name;
    double size;
    int w, h;
    float sceneScale;
    float distance;
    float depth;
  } cases[] = {
      // size 10 in the 320 × 240 design size: distance × 10 / 240 × 132
      {"size 10", 10, 320, 240, 1, kStartDistance * 5.5f, kStartDistance * 5.5f * 1.5f + 20},
      // below 1 the scene is scaled up and the model counts as size 1
      {"size 0.5", 0.5, 240, 600, 2, kStartDistance * 0.55f, kStartDistance * 0.55f * 1.5f + 2},
      {"size 1", 1, 132, 132, 1, kStartDistance, kStartDistance * 1.5f + 2},
  };
  for (const Case& c : cases) {
    GLSceneCamera cam;
    cam.AdjustDistanceToTarget(3);
    cam.MoveTargetInEyeSpace(0, 5, 0);
    cam.Reset(c.size, c.w, c.h);
    EXPECT_EQ(cam.Target(), QVector3D(0, 0, 0)) << c.name;
    EXPECT_FLOAT_EQ(cam.SceneScale(), c.sceneScale) << c.name;
    EXPECT_NEAR(cam.DistanceToTarget(), c.distance, c.distance * 1e-5) << c.name;
    EXPECT_NEAR(cam.DepthOfView(), c.depth, c.depth * 1e-5) << c.name;
    // the direction is the start view's whatever the size
    EXPECT_NEAR(cam.CameraOffset().normalized().y(), 200 / kStartDistance, 1e-5) << c.name;
  }
}

TEST(GLSceneCamera, ResetWithoutAModelKeepsScaleAndDepth) {
  GLSceneCamera cam;
  cam.Reset(0.5, 320, 240);  // scale 2, a depth of its own
  const float depth = cam.DepthOfView();
  cam.MoveTargetInEyeSpace(0, 1, 1);
  cam.Reset(0, 320, 240);
  EXPECT_EQ(cam.Target(), QVector3D(0, 0, 0));
  EXPECT_EQ(cam.CameraOffset(), QVector3D(350, 200, 350));
  EXPECT_FLOAT_EQ(cam.FocalLength(), 5000);
  EXPECT_FLOAT_EQ(cam.SceneScale(), 2);
  EXPECT_FLOAT_EQ(cam.DepthOfView(), depth);
}

TEST(GLSceneCamera, DistanceStepsAndEyeSpaceMoves) {
  GLSceneCamera cam;
  cam.Reset(10, 320, 240);
  const float d = cam.DistanceToTarget();
  cam.AdjustDistanceToTarget(1);
  EXPECT_NEAR(cam.DistanceToTarget(), d * 1.05f, d * 1e-5);
  cam.AdjustDistanceToTarget(-2);
  EXPECT_NEAR(cam.DistanceToTarget(), d / 1.05f, d * 1e-5);

  // Right is across the line of sight and level; up is across both.
  const QVector3D ahead = -cam.CameraOffset().normalized();
  cam.MoveTargetInEyeSpace(0, 1, 0);
  const QVector3D right = cam.Target();
  EXPECT_NEAR(right.length(), 1, 1e-5);
  EXPECT_NEAR(QVector3D::dotProduct(right, ahead), 0, 1e-5);
  EXPECT_NEAR(right.y(), 0, 1e-5);
  cam.MoveTargetInEyeSpace(0, -1, 1);
  const QVector3D up = cam.Target();
  EXPECT_NEAR(QVector3D::dotProduct(up, ahead), 0, 1e-5);
  EXPECT_GT(up.y(), 0.5f);
}

TEST(GLSceneCamera, IdleTurnSwingsBackThenTurnsOn) {
  struct Case {
    double idle;
    float perSecond;  // degrees the turn grows per second of ticks
  } cases[] = {{0.5, 0}, {1.0, 0}, {3, -4}, {5, 0}, {7, 4}, {8, 6}, {60, 6}};
  for (const Case& c : cases) {
    GLSceneCamera cam;
    cam.IdleTurn(0.016, c.idle);
    EXPECT_NEAR(cam.TurnAngle(), c.perSecond * 0.016f, 1e-6) << c.idle;
  }
}

}  // namespace
