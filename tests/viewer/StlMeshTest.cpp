/*
 * Checks StlMesh by building triangle lists for boxes and faceted cylinders, writing them out as
 * ASCII or binary STL and reading the bytes back. Triangle count, extents, area and volume are
 * compared with values computed from the shape itself. Further tests alter the written bytes to
 * cover format variants, refused input, the triangle limit, reading from a stream position and
 * empty meshes. The byte offsets used for those alterations depend on the exact layout that
 * ascii() and binary() produce.
 */
#include "viewer/StlMesh.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Tri = std::array<std::array<float, 3>, 3>;

// A box from o to o + s, outward winding, two triangles per face.
std::vector<Tri> box(std::array<float, 3> o, std::array<float, 3> s) {
  // Maps a corner given as 0 or 1 per axis to its position in space.
  auto P = [&](int x, int y, int z) {
    return std::array<float, 3>{o[0] + x * s[0], o[1] + y * s[1], o[2] + z * s[2]};
  };
  // Corners run counter-clockwise seen from outside. The first face, at z = 0, goes (0,0,0),
  // (0,1,0), (1,1,0), whose cross product points to -z, away from the box.
  const int quads[6][4][3] = {
      {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
      {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0}},
      {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1}}};
  std::vector<Tri> t;
  for (const auto& q : quads) {
    auto c = [&](int i) { return P(q[i][0], q[i][1], q[i][2]); };
    // Both triangles share the diagonal from corner 0 to corner 2 and keep the quad's winding,
    // giving 12 triangles for a box.
    t.push_back({c(0), c(1), c(2)});
    t.push_back({c(0), c(2), c(3)});
  }
  return t;
}

// A closed n-sided prism around the Z axis: the faceted cylinder a modeller writes.
std::vector<Tri> cylinder(float r, float h, int n, std::array<float, 3> o = {0, 0, 0}) {
  std::vector<Tri> t;
  for (int i = 0; i < n; ++i) {
    const double a0 = 2 * std::numbers::pi * i / n, a1 = 2 * std::numbers::pi * (i + 1) / n;
    const std::array<float, 3> b0{o[0] + float(r * std::cos(a0)), o[1] + float(r * std::sin(a0)), o[2]};
    const std::array<float, 3> b1{o[0] + float(r * std::cos(a1)), o[1] + float(r * std::sin(a1)), o[2]};
    auto up = [&](std::array<float, 3> p) { return std::array<float, 3>{p[0], p[1], p[2] + h}; };
    const std::array<float, 3> c0{o[0], o[1], o[2]};
    // Each step adds four triangles: bottom cap, top cap and two for the side wall, so n = 64
    // gives 256. The bottom cap takes b1 before b0 to face downwards.
    t.push_back({c0, b1, b0});
    t.push_back({up(c0), up(b0), up(b1)});
    t.push_back({b0, b1, up(b1)});
    t.push_back({b0, up(b1), up(b0)});
  }
  return t;
}

// Facet normals are written as zero, so the expected measures can only come from the vertices.
// Nine decimals in exponent form are enough to restore a float exactly, and make each non-negative
// number 15 characters wide, which the bad input cases rely on.
QByteArray ascii(const std::vector<Tri>& tris, const char* name = "model") {
  std::string s = std::string("solid ") + name + "\n";
  char line[200];
  for (const Tri& t : tris) {
    s += "  facet normal 0 0 0\n    outer loop\n";
    for (const auto& v : t) {
      std::snprintf(line, sizeof line, "      vertex %.9e %.9e %.9e\n", double(v[0]), double(v[1]), double(v[2]));
      s += line;
    }
    s += "    endloop\n  endfacet\n";
  }
  s += std::string("endsolid ") + name + "\n";
  return QByteArray::fromStdString(s);
}

// Shifting gives the least significant byte first on any host, as binary STL requires: 12 becomes
// 0C 00 00 00.
void putLe32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}
void putFloat(QByteArray& b, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  putLe32(b, u);
}

// Layout is an 80-byte header, a 4-byte count and 50 bytes per triangle: a zero normal (12), three
// corners (36) and two attribute bytes. Longer headers are cut to 80. A negative claimedCount
// writes the true count; another value lets the count disagree with the data.
QByteArray binary(const std::vector<Tri>& tris, const QByteArray& header = "binary model",
                  int64_t claimedCount = -1) {
  QByteArray b = header.leftJustified(80, ' ', true);
  putLe32(b, uint32_t(claimedCount < 0 ? int64_t(tris.size()) : claimedCount));
  for (const Tri& t : tris) {
    for (int k = 0; k < 3; ++k) putFloat(b, 0);
    for (const auto& v : t)
      for (float c : v) putFloat(b, c);
    b.append(2, '\0');
  }
  return b;
}

struct MeasureCase {
  const char* name;
  std::vector<Tri> tris;
  std::array<double, 3> extents;
  double area;
  double volume;
};

// Uses the area of the n-sided polygon, not the circle. For r = 5 and n = 64 the cap is about
// 78.41 against 78.54 for the circle, a gap of 0.16 % that expectNear would reject.
double prismArea(double r, double h, int n) {
  const double side = 2 * r * std::sin(std::numbers::pi / n);
  return 2 * (n / 2.0 * r * r * std::sin(2 * std::numbers::pi / n)) + n * side * h;
}
double prismVolume(double r, double h, int n) { return n / 2.0 * r * r * std::sin(2 * std::numbers::pi / n) * h; }

std::vector<MeasureCase> measureCases() {
  // A multiple of 4 puts vertices on both axes, so width and height are the full diameter.
  const int n = 64;
  return {
      {"unit cube", box({0, 0, 0}, {1, 1, 1}), {1, 1, 1}, 6, 1},
      {"box far from origin", box({1000, -2000, 500}, {10, 20, 5}), {10, 20, 5}, 2 * (200 + 50 + 100), 1000},
      {"half-size cube", box({-0.25f, -0.25f, -0.25f}, {0.5f, 0.5f, 0.5f}), {0.5, 0.5, 0.5}, 1.5, 0.125},
      {"cylinder r5 h10", cylinder(5, 10, n), {10, 10, 10},
       prismArea(5, 10, n), prismVolume(5, 10, n)},
      {"thin disc off-centre", cylinder(20, 0.2f, n, {300, 300, -40}), {40, 40, 0.2}, prismArea(20, 0.2, n),
       prismVolume(20, 0.2, n)},
  };
}

void expectNear(double got, double want, const std::string& what) {
  // The tolerance is 0.01 % of the expected value, plus a small absolute part that matters for
  // values near zero. For 1000 it is about 0.1.
  EXPECT_NEAR(got, want, std::abs(want) * 1e-4 + 1e-6) << what;
}

TEST(StlMesh, MeasuresMatchTheGeometryInBothFormats) {
  for (const MeasureCase& c : measureCases()) {
    for (const bool bin : {false, true}) {
      const std::string what = std::string(c.name) + (bin ? " (binary)" : " (ASCII)");
      const StlMesh m = StlMesh::FromBytes(bin ? binary(c.tris) : ascii(c.tris));
      ASSERT_EQ(m.TriangleCount(), int64_t(c.tris.size())) << what;
      float w, h, d;
      m.Extents(w, h, d);
      expectNear(w, c.extents[0], what + " width");
      expectNear(h, c.extents[1], what + " height");
      expectNear(d, c.extents[2], what + " depth");
      expectNear(m.Area(), c.area, what + " area");
      expectNear(m.Volume(), c.volume, what + " volume");
    }
  }
}

TEST(StlMesh, VolumeIgnoresWindingAndCentreMovesTheBoxOnly) {
  std::vector<Tri> inward = box({2, 3, 4}, {2, 4, 6});
  // Swapping two corners turns every triangle inside out, so a plain signed sum would give -48
  // rather than 48.
  for (Tri& t : inward) std::swap(t[1], t[2]);
  StlMesh m = StlMesh::FromBytes(binary(inward));
  EXPECT_NEAR(m.Volume(), 48, 1e-9);
  m.Centre();
  // The box spans 2, 4 and 6, so centred it reaches 1, 2 and 3 to either side. These values are
  // exact in float, which allows EXPECT_EQ.
  EXPECT_EQ(m.Min(), (StlMesh::Vec3{-1, -2, -3}));
  EXPECT_EQ(m.Max(), (StlMesh::Vec3{1, 2, 3}));
  EXPECT_NEAR(m.Volume(), 48, 1e-9);
  // Size is the box diagonal, the root of 56.
  EXPECT_NEAR(m.Size(), std::sqrt(4.0 + 16 + 36), 1e-6);
}

TEST(StlMesh, BinaryWhoseHeaderBeginsWithSolidIsReadAsBinary) {
  const auto tris = box({0, 0, 0}, {3, 3, 3});
  // ASCII files open with the same word, so it cannot decide the format by itself.
  const StlMesh m = StlMesh::FromBytes(binary(tris, "solid exported by a CAD program"));
  EXPECT_EQ(m.TriangleCount(), 12);
  EXPECT_NEAR(m.Volume(), 27, 1e-9);
}

TEST(StlMesh, AsciiVariantsAreRead) {
  const auto tris = box({0, 0, 0}, {1, 2, 3});
  QByteArray text = ascii(tris);
  // CRLF line ends, no "endsolid", a plus sign and an exponent; several solids in one file.
  QByteArray crlf = text;
  crlf.replace("\n", "\r\n");
  QByteArray noEnd = text.left(text.lastIndexOf("endsolid"));
  QByteArray plus = ascii({{{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}}}});
  plus.replace("1.000000000e+00 0.000000000e+00 0.000000000e+00", "+1E0 0 -0.0");
  // The boxes do not overlap, so counts and volumes add up: 12 + 12 triangles and 6 + 1 volume.
  const QByteArray twice = text + ascii(box({5, 5, 5}, {1, 1, 1}), "second");
  struct Case {
    const char* name;
    QByteArray data;
    int64_t triangles;
    double volume;
  } cases[] = {{"crlf", crlf, 12, 6}, {"no endsolid", noEnd, 12, 6}, {"plus and exponent", plus, 1, 0},
               {"two solids", twice, 24, 7}};
  for (const Case& c : cases) {
    const StlMesh m = StlMesh::FromBytes(c.data);
    EXPECT_EQ(m.TriangleCount(), c.triangles) << c.name;
    EXPECT_NEAR(m.Volume(), c.volume, 1e-6) << c.name;
  }
  const StlMesh p = StlMesh::FromBytes(plus);
  // The flat triangle has volume 0 whatever its x is, so this line is what shows that "+1E0" was
  // read as 1.
  EXPECT_EQ(p.Max()[0], 1.0f);
}

TEST(StlMesh, BadInputIsRefusedWithAClearMessage) {
  const auto cube = box({0, 0, 0}, {1, 1, 1});
  QByteArray nanBinary = binary(cube);
  {
    const float nan = std::nanf("");
    uint32_t u;
    std::memcpy(&u, &nan, 4);
    QByteArray bits;
    putLe32(bits, u);
    // 84 skips header and count, 50 * 5 the first five triangles, 12 the normal and 4 the corner's
    // x. Four bytes replace four, so the size still agrees with the count. The message numbers
    // triangles from 1.
    nanBinary.replace(84 + 50 * 5 + 12 + 4, 4, bits);  // triangle 6, first corner's y
  }
  QByteArray infAscii = ascii(cube);
  // Fifteen characters replace the fifteen of the first coordinate, so only that token changes.
  infAscii.replace(infAscii.indexOf("vertex ") + 7, 15, "inf            ");
  QByteArray nanAscii = ascii(cube);
  nanAscii.replace(nanAscii.indexOf("vertex ") + 7, 15, "nan            ");
  QByteArray commaAscii = ascii(cube);
  // Turns the first coordinate into "0,000000000e+00": the point is its second character.
  commaAscii.replace(commaAscii.indexOf("vertex ") + 8, 1, ",");
  QByteArray truncated = ascii(cube);
  // The first facet's "endloop" starts at 235, so searching from 300 finds the second facet's. The
  // text ends after three complete vertices, just where that keyword is due.
  truncated.truncate(truncated.indexOf("endloop", 300));

  struct Case {
    const char* name;
    QByteArray data;
    const char* message;  // a part of the message the user sees
  } cases[] = {
      {"count larger than the file", binary(cube, "x", 1'000'000), "claims 1000000 triangles"},
      {"count smaller than the file", binary(cube, "x", 11), "claims 11 triangles"},
      {"count of 4 billion", binary({}, "x", 0xFFFFFFFFLL), "more than the 20000000"},
      {"count just above the limit", binary({}, "x", 20'000'001), "20000001 triangles, more than"},
      {"NaN in binary", nanBinary, "Triangle 6"},
      {"inf in ASCII", infAscii, "not a finite number"},
      {"nan in ASCII", nanAscii, "not a finite number"},
      {"decimal comma", commaAscii, "is not a number"},
      {"ASCII cut inside a facet", truncated, "expected \"endloop\", found the end of the file"},
      {"empty", QByteArray(), "too short"},
      {"garbage", QByteArray("PK\x03\x04 not a mesh at all"), "too short"},
      {"garbage after a solid", ascii(cube) + "facet normal 0 0 0 junk", "unexpected \"facet\""},
  };
  // The count cases also fix the order of checks: a count above 20000000 gets the limit message
  // even though the 84-byte file is far too small for it, while 1000000 gets as far as the size
  // comparison.
  for (const Case& c : cases) {
    try {
      StlMesh::FromBytes(c.data);
      ADD_FAILURE() << c.name << ": read without error";
    } catch (const EStlError& e) {
      EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << c.name << ": " << e.Message().toStdString();
    }
  }
}

TEST(StlMesh, TriangleLimitHoldsForFilesWhoseSizeMatches) {
  const auto cube = box({0, 0, 0}, {1, 1, 1});
  for (const QByteArray& data : {binary(cube), ascii(cube)}) {
    // The limit is inclusive: 12 triangles pass with a limit of 12 and fail with 11.
    EXPECT_NO_THROW(StlMesh::FromBytes(data, 12));
    EXPECT_THROW(StlMesh::FromBytes(data, 11), EStlError);
  }
}

TEST(StlMesh, ReadsFromTheCurrentPositionAndLeavesTheLocaleAlone) {
  const QByteArray prefix = "0123456789";
  QByteArray data = prefix + binary(box({0, 0, 0}, {2, 2, 2}));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  buffer.seek(prefix.size());
  // Copied into a string because a later setlocale call may overwrite the returned buffer. A null
  // locale only queries the setting.
  const std::string localeBefore = std::setlocale(LC_ALL, nullptr);
  const StlMesh m = StlMesh::Read(buffer);
  EXPECT_EQ(m.TriangleCount(), 12);
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), localeBefore);
}

TEST(StlMesh, EmptyMeshesMeasureZero) {
  for (const QByteArray& data : {binary({}), QByteArray("solid empty\nendsolid empty\n")}) {
    const StlMesh m = StlMesh::FromBytes(data);
    // Starting at -1 shows that Extents really writes zeros for an empty mesh; untouched values
    // would add up to -3.
    float w = -1, h = -1, d = -1;
    m.Extents(w, h, d);
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(w + h + d, 0.0f);
    EXPECT_EQ(m.Area(), 0.0);
    EXPECT_EQ(m.Volume(), 0.0);
  }
}

}  // namespace
