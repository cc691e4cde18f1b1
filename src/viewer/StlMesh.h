#pragma once

// A triangle mesh read from an STL file (binary or ASCII), and the measures the mechanical-part
// import takes from it. No GL here: the 3-D frame uploads `Positions` as its vertex buffer.

#include "platform/Exception.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <vector>

class QIODevice;

// A file from outside may claim any triangle count; beyond this we refuse rather than allocate
// (20 million triangles are 720 MB of positions).
inline constexpr int64_t kStlMaxTriangles = 20'000'000;

struct EStlError : Exception {
  using Exception::Exception;
};

class StlMesh {
public:
  using Vec3 = std::array<float, 3>;

  // Reads from the device's current position to its end. Raises EStlError on anything that is
  // not a whole STL mesh of at most maxTriangles finite triangles.
  static StlMesh Read(QIODevice& in, int64_t maxTriangles = kStlMaxTriangles);
  static StlMesh FromBytes(const QByteArray& data, int64_t maxTriangles = kStlMaxTriangles);

  int64_t TriangleCount() const noexcept { return int64_t(fPositions.size() / 9); }
  bool IsEmpty() const noexcept { return fPositions.empty(); }
  // x, y, z of each corner, three corners per triangle, in the file's order.
  const std::vector<float>& Positions() const noexcept { return fPositions; }

  // The bounding box; both are (0, 0, 0) for an empty mesh.
  Vec3 Min() const noexcept { return fMin; }
  Vec3 Max() const noexcept { return fMax; }
  // Width, height and depth: the box's extent along X, Y and Z.
  void Extents(float& width, float& height, float& depth) const noexcept;
  // The length of the extents vector: how big the model is for the camera.
  double Size() const noexcept;
  // Absolute surface area and enclosed volume, in the model's units squared and cubed.
  double Area() const noexcept;
  double Volume() const noexcept;

  // Moves the mesh so that its bounding box is centred on the origin in X, Y and Z.
  void Centre() noexcept;

private:
  void addTriangle(const float* corners9);
  void updateBounds() noexcept;

  std::vector<float> fPositions;
  Vec3 fMin{0, 0, 0};
  Vec3 fMax{0, 0, 0};
};
