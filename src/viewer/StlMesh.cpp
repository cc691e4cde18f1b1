/*
 * Loads a triangle mesh from binary or ASCII STL data into one flat float array and measures it.
 * Read tells the two forms apart by comparing the byte count with the header's triangle count; the
 * binary loop and the AsciiStl parser both feed addTriangle. updateBounds must run after the last
 * triangle, since Extents, Size, Volume and Centre work from the stored box. Input that breaks the
 * format or the triangle limit raises EStlError, and no partial mesh is returned.
 */
#include "viewer/StlMesh.h"

#include <QBuffer>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace {

constexpr qint64 kHeaderSize = 84;  // 80 bytes of free text, then the triangle count
constexpr qint64 kRecordSize = 50;  // normal, three corners (12 floats), 2 attribute bytes

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters. The unsigned view keeps bytes above 127 from being sign-extended.
uint32_t readLe32(const char* p) {
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float readLeFloat(const char* p) {
  const uint32_t bits = readLe32(p);
  float f;
  // Copying the bits avoids reading an integer through a float pointer, which the language leaves
  // undefined.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

[[noreturn]] void tooMany(int64_t count, int64_t maxTriangles) {
  throw EStlError(QStringLiteral("The STL model has %1 triangles, more than the %2 this program reads")
                      .arg(count)
                      .arg(maxTriangles));
}

bool startsWithSolid(const QByteArray& head) {
  qsizetype i = 0;
  while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
  return head.mid(i, 5) == "solid";
}

// The ASCII form, token by token. Numbers go through from_chars, which ignores the process's
// locale: a reader must not depend on, or change, the decimal separator of the program around it.
class AsciiStl {
public:
  // Holds only a view: the text must outlive the parser.
  AsciiStl(std::string_view text, int64_t maxTriangles) : fText(text), fMax(maxTriangles) {}

  // Calls add once per facet, after its "endfacet" has been seen. The pointer passed on refers to
  // a local array, so the callback must copy the nine floats before it returns.
  template <class AddTriangle>
  void Parse(AddTriangle add) {
    expect("solid");
    // The name may hold blanks or even keywords, as in "solid facet 1", so the rest of the line is
    // dropped unread.
    skipLine();  // the solid's name
    int64_t count = 0;
    for (;;) {
      const std::string_view t = next();
      if (t.empty()) return;  // some writers stop without "endsolid"
      if (t == "endsolid") {
        // A further "solid" may follow; its facets join the same mesh, and count runs on across
        // solids, so the limit holds for the whole file.
        skipLine();
        const std::string_view again = next();
        if (again.empty()) return;
        if (again != "solid") fail(again);
        skipLine();
        continue;
      }
      if (t != "facet") fail(t);
      // Checked before the facet is read: with a limit of 2, the third "facet" raises and is not
      // added.
      if (++count > fMax) tooMany(count, fMax);
      expect("normal");
      float ignoredNormal[3];
      // The normal is not used, but its three tokens must still be numbers. "nan" is accepted
      // here, unlike in a corner.
      for (float& n : ignoredNormal) n = number(false);
      expect("outer");
      expect("loop");
      float corners[9];
      for (int v = 0; v < 3; ++v) {
        expect("vertex");
        for (int k = 0; k < 3; ++k) corners[v * 3 + k] = number(true);
      }
      expect("endloop");
      expect("endfacet");
      add(corners);
    }
  }

private:
  // Returns the next run of non-blank characters, or an empty view at the end of the text. Line
  // feeds are counted as they are skipped, so fLine is the line of the token just returned.
  std::string_view next() {
    while (fPos < fText.size() && isSpace(fText[fPos])) {
      if (fText[fPos] == '\n') ++fLine;
      ++fPos;
    }
    const size_t start = fPos;
    while (fPos < fText.size() && !isSpace(fText[fPos])) ++fPos;
    return fText.substr(start, fPos - start);
  }
  // Stops at the line feed without consuming it, so that next() still counts it.
  void skipLine() {
    while (fPos < fText.size() && fText[fPos] != '\n') ++fPos;
  }
  void expect(std::string_view word) {
    const std::string_view t = next();
    if (t != word) fail(t, word);
  }
  float number(bool mustBeFinite) {
    std::string_view t = next();
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);  // from_chars takes no plus sign
    float value = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    // The whole token must be used up: for "1,5" from_chars stops at the comma, and the token is
    // refused rather than read as 1.
    if (t.empty() || end != t.data() + t.size() || ec == std::errc::invalid_argument)
      throw EStlError(QStringLiteral("STL line %1: \"%2\" is not a number")
                          .arg(fLine)
                          .arg(QString::fromLatin1(t.data(), qsizetype(std::min<size_t>(t.size(), 40)))));
    // "1e99" is well formed but too large for a float, so it fails here and not above.
    if (ec == std::errc::result_out_of_range || (mustBeFinite && !std::isfinite(value)))
      throw EStlError(QStringLiteral("STL line %1: the coordinate \"%2\" is not a finite number")
                          .arg(fLine)
                          .arg(QString::fromLatin1(t.data(), qsizetype(std::min<size_t>(t.size(), 40)))));
    return value;
  }
  // Quotes at most 40 characters of the token found, as a run of bytes without blanks could
  // otherwise fill the message.
  [[noreturn]] void fail(std::string_view found, std::string_view wanted = {}) {
    const QString got = found.empty() ? QStringLiteral("the end of the file")
                                      : QLatin1Char('"') + QString::fromLatin1(found.data(), qsizetype(std::min<size_t>(found.size(), 40))) + QLatin1Char('"');
    if (wanted.empty())
      throw EStlError(QStringLiteral("STL line %1: unexpected %2").arg(fLine).arg(got));
    throw EStlError(QStringLiteral("STL line %1: expected \"%2\", found %3")
                        .arg(fLine)
                        .arg(QString::fromLatin1(wanted.data(), qsizetype(wanted.size())), got));
  }
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

  std::string_view fText;
  int64_t fMax;
  size_t fPos = 0;
  int fLine = 1;
};

}  // namespace

StlMesh StlMesh::FromBytes(const QByteArray& data, int64_t maxTriangles) {
  QByteArray copy = data;  // QBuffer wants a mutable array; this shares the bytes
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  return Read(buffer, maxTriangles);
}

StlMesh StlMesh::Read(QIODevice& in, int64_t maxTriangles) {
  StlMesh mesh;
  // Sequential devices have no size to check the header against: read them whole first.
  QByteArray whole;
  // Declared after whole, so it is destroyed first and does not outlive the array it points to.
  QBuffer wholeBuffer;
  QIODevice* dev = &in;
  if (in.isSequential()) {
    whole = in.readAll();
    wholeBuffer.setBuffer(&whole);
    wholeBuffer.open(QIODevice::ReadOnly);
    dev = &wholeBuffer;
  }
  // Counted from the current position, so a model that starts partway through the device is
  // measured correctly.
  const qint64 remaining = dev->size() - dev->pos();
  // peek leaves the position alone, so the ASCII path can still read the text from its first
  // character.
  const QByteArray head = dev->peek(kHeaderSize);
  const bool solid = startsWithSolid(head);

  if (remaining >= kHeaderSize) {
    // Held in 64 bits: the largest 32-bit count times 50 would overflow a 32-bit product in the
    // test below. Two triangles need 84 + 2 * 50 = 184 bytes.
    const int64_t count = readLe32(head.constData() + 80);
    // The size decides, not the first word: many binary writers begin their header with "solid".
    if (kHeaderSize + count * kRecordSize == remaining) {
      // Comes before reserve, so a count above the limit allocates nothing.
      if (count > maxTriangles) tooMany(count, maxTriangles);
      dev->skip(kHeaderSize);
      mesh.fPositions.reserve(size_t(count) * 9);
      char record[kRecordSize];
      float corners[9];
      for (int64_t i = 0; i < count; ++i) {
        if (dev->read(record, kRecordSize) != kRecordSize)
          throw EStlError(QStringLiteral("The STL file ends inside triangle %1").arg(i + 1));
        for (int k = 0; k < 9; ++k) {
          // Offset 12 skips the stored normal. The nine floats fill bytes 12 to 47, and the two
          // attribute bytes at 48 are ignored.
          corners[k] = readLeFloat(record + 12 + 4 * k);
          if (!std::isfinite(corners[k]))
            throw EStlError(QStringLiteral("Triangle %1 of the STL model has a coordinate that is not a finite number")
                                .arg(i + 1));
        }
        mesh.addTriangle(corners);
      }
      mesh.updateBounds();
      return mesh;
    }
    // Without a leading "solid" the data cannot be ASCII, so a size mismatch is final. With it,
    // control falls through to the text parser.
    if (!solid) {
      if (count > maxTriangles) tooMany(count, maxTriangles);
      throw EStlError(QStringLiteral("The STL file's header claims %1 triangles, which needs %2 bytes, but the file has %3")
                          .arg(count)
                          .arg(kHeaderSize + count * kRecordSize)
                          .arg(remaining));
    }
  }
  if (!solid) throw EStlError(QStringLiteral("The file is too short to be an STL model"));

  // Must stay alive until Parse returns, since the parser only views these bytes.
  const QByteArray text = dev->read(remaining);
  AsciiStl parser(std::string_view(text.constData(), size_t(text.size())), maxTriangles);
  parser.Parse([&mesh](const float* c) { mesh.addTriangle(c); });
  mesh.updateBounds();
  return mesh;
}

// Adding nine floats at a time keeps the length a multiple of nine, which TriangleCount and the
// measuring loops rely on. The box is not updated here.
void StlMesh::addTriangle(const float* corners9) {
  fPositions.insert(fPositions.end(), corners9, corners9 + 9);
}

void StlMesh::updateBounds() noexcept {
  if (fPositions.empty()) {
    fMin = fMax = {0, 0, 0};
    return;
  }
  // Starts from the first corner, not from zero: a mesh spanning 10 to 20 in X would otherwise get
  // a minimum of 0.
  fMin = fMax = {fPositions[0], fPositions[1], fPositions[2]};
  for (size_t i = 0; i < fPositions.size(); i += 3)
    for (int k = 0; k < 3; ++k) {
      fMin[k] = std::min(fMin[k], fPositions[i + k]);
      fMax[k] = std::max(fMax[k], fPositions[i + k]);
    }
}

void StlMesh::Extents(float& width, float& height, float& depth) const noexcept {
  width = fMax[0] - fMin[0];
  height = fMax[1] - fMin[1];
  depth = fMax[2] - fMin[2];
}

double StlMesh::Size() const noexcept {
  float w, h, d;
  Extents(w, h, d);
  return std::sqrt(double(w) * w + double(h) * h + double(d) * d);
}

// Both sums run in double and relative to the box centre: far from the origin, the products of
// float coordinates would otherwise cancel to noise on a million triangles.
double StlMesh::Area() const noexcept {
  double sum = 0;
  const auto& p = fPositions;
  for (size_t i = 0; i + 8 < p.size(); i += 9) {
    const double ux = double(p[i + 3]) - p[i], uy = double(p[i + 4]) - p[i + 1], uz = double(p[i + 5]) - p[i + 2];
    const double vx = double(p[i + 6]) - p[i], vy = double(p[i + 7]) - p[i + 1], vz = double(p[i + 8]) - p[i + 2];
    const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
    // The cross product's length is twice the triangle's area, hence the halving at the end.
    // Corners (0,0,0), (2,0,0), (0,3,0) give (0,0,6), so an area of 3.
    sum += std::sqrt(cx * cx + cy * cy + cz * cz);
  }
  return sum / 2;
}

double StlMesh::Volume() const noexcept {
  // The signed volumes of the tetrahedra from the centre to each triangle add up to the enclosed
  // volume for a closed mesh; the sign depends on the winding, hence the absolute value.
  const double ox = (double(fMin[0]) + fMax[0]) / 2, oy = (double(fMin[1]) + fMax[1]) / 2,
               oz = (double(fMin[2]) + fMax[2]) / 2;
  double sum = 0;
  const auto& p = fPositions;
  for (size_t i = 0; i + 8 < p.size(); i += 9) {
    const double ax = p[i] - ox, ay = p[i + 1] - oy, az = p[i + 2] - oz;
    const double bx = p[i + 3] - ox, by = p[i + 4] - oy, bz = p[i + 5] - oz;
    const double cx = p[i + 6] - ox, cy = p[i + 7] - oy, cz = p[i + 8] - oz;
    // The triple product is six times the tetrahedron's signed volume. For a unit cube of 12
    // triangles each term is 0.5 in size; they sum to 6, and the result is 1.
    sum += ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx);
  }
  return std::abs(sum) / 6;
}

// Shifts the corners by the box's middle: X from 10 to 20 has its middle at 15 and becomes -5 to
// 5. The box is then recomputed from the moved corners, so it matches them after rounding.
void StlMesh::Centre() noexcept {
  if (fPositions.empty()) return;
  const Vec3 c{(fMin[0] + fMax[0]) / 2, (fMin[1] + fMax[1]) / 2, (fMin[2] + fMax[2]) / 2};
  for (size_t i = 0; i < fPositions.size(); i += 3)
    for (int k = 0; k < 3; ++k) fPositions[i + k] -= c[k];
  updateBounds();
}
