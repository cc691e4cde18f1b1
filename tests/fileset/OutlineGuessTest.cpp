/*
 * Checks which file of an import set LoneOutlineFile picks as the board outline, given the box of
 * the copper. Each case lists small Gerber files drawn in memory, which are loaded into a
 * TImportFiles, some already linked to a layer. The result is compared with the index of the
 * expected file, or -1 when none qualifies.
 */
#include "fileset/OutlineGuess.h"

#include "fileset/ImportFiles.h"
#include "geometry/QelBase.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <array>
#include <memory>
#include <vector>

namespace {

// An RS-274X file of strokes (x0 y0 x1 y1 in mm) with a 0.1 mm brush.
QByteArray strokes(const std::vector<std::array<double, 4>>& lines) {
  QByteArray g = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.100000*%\nD10*\n";
  // The 4.6 format in millimetres has six implied decimals, so 0.2 mm is written as 200000.
  const auto n = [](double v) { return QByteArray::number(qint64(v * 1e6)); };
  for (const auto& l : lines)
    g += "X" + n(l[0]) + "Y" + n(l[1]) + "D02*\nX" + n(l[2]) + "Y" + n(l[3]) + "D01*\n";
  return g + "M02*\n";
}

// The last side stops `gap` short of the starting corner: with y0 = 0 and a gap of 0.2 it ends at
// (x0, 0.2), leaving the path open there.
std::vector<std::array<double, 4>> rectLines(
    double x0, double y0, double x1, double y1, double gap = 0) {
  return {{x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}, {x0, y1, x0, y0 + gap}};
}

QByteArray rect(double x0, double y0, double x1, double y1, double gap = 0) {
  return strokes(rectLines(x0, y0, x1, y1, gap));
}

struct File {
  const char* name;
  QByteArray bytes;
  // 0 leaves the file unlinked, so it can be a candidate.
  int32_t linkedTo = 0;
};

// The copper of every case spans (10, 10) to (90, 50) mm.
TEST(LoneOutlineFile, TakesTheOnlyUnlinkedFileThatDrawsAClosedPathAroundTheCopper) {
  // Coordinates are in nanometres: 10000000 is 10 mm.
  const TQelBox copper(TQelPoint(10000000, 10000000), TQelPoint(90000000, 50000000));
  const QByteArray board = rect(0, 0, 100, 60);
  const struct {
    const char* what;
    std::vector<File> files;
    qsizetype expected;
  } cases[] = {
      {"an outline named .MIL", {{"top.GTL", rect(10, 10, 90, 50), 1280}, {"board.MIL", board}}, 1},
      {"gaps an export leaves", {{"board.MIL", rect(0, 0, 100, 60, 0.2)}}, 0},
      {"already linked: nothing to guess", {{"board.MIL", board, 1792}}, -1},
      {"an open drawing", {{"board.MIL", rect(0, 0, 100, 60, 5)}}, -1},
      {"inside the copper", {{"board.MIL", rect(20, 20, 80, 40)}}, -1},
      {"two candidates", {{"a.MIL", board}, {"b.MIL", board}}, -1},
      {"a rectangle with a note",
       {{"board.MIL", strokes([] {
           auto lines = rectLines(0, 0, 100, 60);
           // A stroke above the top side at y = 60, touching nothing, so the file holds more than
           // one closed path.
           lines.push_back({40, 70, 45, 75});
           return lines;
         }())}},
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TImportFiles files;
    int32_t id = 1;
    for (const File& f : c.files) {
      auto bytes = std::make_unique<QBuffer>();
      bytes->setData(f.bytes);
      bytes->open(QIODevice::ReadWrite);
      TImportFile* added = files.Add(std::make_unique<TImportFile>(
          id++, QString::fromLatin1(f.name), ftXGerber, std::move(bytes)));
      if (f.linkedTo) added->SetLayer(TQelLayerID(f.linkedTo));
    }
    EXPECT_EQ(LoneOutlineFile(files, copper), c.expected);
  }
}

}  // namespace
