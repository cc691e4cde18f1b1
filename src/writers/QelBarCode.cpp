/*
 * Turns a text into the features of a Code 128 or DataMatrix mark on a layer. Both kinds take the
 * same path: the symbol is encoded, its geometry is worked out as plain coordinates, and only then
 * are shapes, sets and features created, so a text or length that raises an error leaves the layer
 * unchanged. The extent functions share the width and encoding helpers with the drawing code, so
 * the room they report follows the symbol that will be drawn.
 */
#include "writers/QelBarCode.h"

#include "board/QelData.h"
#include "board/QelFeItems.h"
#include "board/QelFeSegment.h"
#include "board/QelShapes.h"
#include "geometry/QelBasePolygon.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "writers/Datamatrix.h"

#include <algorithm>
#include <memory>

namespace {

// The symbol character patterns of Code 128 (values 0 .. 106), element widths in modules.
// clang-format off
constexpr const char* kPatterns[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212", "221213",
    "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221", "223211", "221132",
    "221231", "213212", "223112", "312131", "311222", "321122", "321221", "312212", "322112", "322211",
    "212123", "212321", "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121", "313121", "211331",
    "231131", "213113", "213311", "213131", "311123", "311321", "331121", "312113", "312311", "332111",
    "314111", "221411", "431111", "111224", "111422", "121124", "121421", "141122", "141221", "112214",
    "112412", "122114", "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311", "113141",
    "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
// clang-format on
constexpr int kStop = 106;

// Walks the table at compile time, since one mistyped digit would give a symbol that looks right
// but does not scan. Value 0, 212222, passes with 6 elements, 11 modules and bars of 2 + 2 + 2 =
// 6.
constexpr bool patternsAreWellFormed() {
  for (int v = 0; v < 107; ++v) {
    int modules = 0, barModules = 0, elements = 0;
    for (const char* p = kPatterns[v]; *p; ++p, ++elements) {
      modules += *p - '0';
      if (elements % 2 == 0) barModules += *p - '0';
    }
    const bool isStop = v == kStop;
    if (elements != (isStop ? 7 : 6) || modules != (isStop ? 13 : 11)) return false;
    if (!isStop && barModules % 2 != 0) return false;  // every character has an even bar count
  }
  return true;
}
static_assert(patternsAreWellFormed());

void appendPattern(std::vector<int>& out, int value) {
  for (const char* p = kPatterns[value]; *p; ++p) out.push_back(*p - '0');
}

constexpr int32_t kMinQuietZone = 5000000;
constexpr int32_t kMinHeight = 5000000;

int32_t symbolWidth(const QString& s, int32_t xsize) {
  // The start and check characters take 11 modules each and the stop pattern 13, hence the 35. Two
  // characters give 22 + 35 = 57 modules, or 11400000 nm at an xsize of 200000.
  const int32_t modules = checkedAdd(checkedMul<int32_t>(11, checkedNarrow<int32_t>(s.size())), 35);
  return checkedMul(modules, xsize);
}

int32_t quietZone(int32_t xsize) {
  // Ten modules a side, but no less than 5 mm: the floor decides up to an xsize of 500000.
  return std::max(kMinQuietZone, checkedMul<int32_t>(10, xsize));
}

// Marks on the bottom side are read through the board, turned over in X.
bool isBottomSide(const TQelLayerItem& lay) {
  return lay.FLayerID.IsMaskBottom() || lay.LayerID() == 1281;
}

// Whether the features drawn are the symbol's dark parts: ink and mask openings look light on
// the board, copper dark, and invert swaps the two.
bool drawsDarkParts(const TQelLayerItem& lay, bool invert) {
  return lay.FLayerID.IsCopper() != invert;
}

// A shape of the name already in the layer's table is taken as it stands.
template <class Shape>
TQelShape* findOrAddSquare(TQelLayerItem& lay, const QString& name, int32_t width) {
  if (TQelShape* found = lay.FShapes.GetItemByName(name)) return found;
  auto shape = std::make_unique<Shape>(width, ShSquare, 0.0f);
  shape->SetName(name);
  return lay.FShapes.Add(std::move(shape));
}

}  // namespace

QString TQelBarCode::BarCode128(
    TQelPoint pos, TQelLayerItem& lay, const QString& s, bool rot, int32_t xsize, bool invert) {
  if (!IsValidCode128(s)) return s + QStringLiteral(" is not printable in a Code128-B bar code");
  if (s.isEmpty()) return {};
  // Everything that can fail is settled before the layer changes.
  const bool mirror = isBottomSide(lay);
  const Code128Layout layout = code128Layout(pos, s, rot, xsize, mirror);

  // A bar is 1 to 4 modules wide, so four square apertures are enough; the one for w modules sits
  // at index w - 1.
  TQelShape* shapes[4];
  for (int w = 1; w <= 4; ++w)
    shapes[w - 1] = findOrAddSquare<TQelShBrush>(lay, QStringLiteral("BarCodeShape%1").arg(w),
                                                 checkedMul<int32_t>(w, xsize));
  const bool dark = drawsDarkParts(lay, invert);
  if (!dark) {
    // The field comes first among the sets, so that the clear bars cut into it.
    const TQelBox& f = layout.field;
    auto polygon = TQelPolygonAdv::CreateOuterRectangle(f.E - f.W, f.N - f.S);
    polygon->Offset(TQelPoint(f.W + (f.E - f.W) / 2, f.S + (f.N - f.S) / 2));
    auto field = std::make_unique<TQelFePolygonItem>(std::move(polygon));
    field->SetName(QStringLiteral("BarCode"));
    lay.GetOrCreateSet(QStringLiteral("BarCodeCZ"))->AddFeature(std::move(field));
  }
  TQelSetItem* bars = lay.GetOrCreateSet(QStringLiteral("BarCode"));
  if (!dark) bars->SetColor(QelClearColor);
  for (const Code128Bar& bar : layout.bars) {
    auto line = std::make_unique<TQelFeLine>(bar.start, bar.end, shapes[bar.modules - 1]);
    line->SetName(QStringLiteral("BarCode"));
    bars->AddFeature(std::move(line));
  }
  return {};
}

void TQelBarCode::DataMatrix(TQelPoint pos,
                             TQelLayerItem& lay,
                             const QString& s,
                             const QString& nam,
                             int32_t pixel,
                             bool invert) {
  TDatamatrix dm;
  encodeBoardDatamatrix(dm, s);
  const bool draw = drawsDarkParts(lay, invert);
  // The pad centres are computed and range-checked before the shape and the set are requested; the
  // other order could leave an empty set behind after an overflow.
  const std::vector<TQelPoint> pads = datamatrixPadCentres(dm, pos, pixel, isBottomSide(lay), draw);

  TQelShape* module =
      findOrAddSquare<TQelShBasic>(lay, QStringLiteral("DatamatrixShape%1").arg(pixel), pixel);
  TQelSetItem* set = lay.GetOrCreateSet(nam);
  for (const TQelPoint p : pads) {
    auto pad = std::make_unique<TQelFePadItem>(p, module);
    pad->SetName(nam);
    set->AddFeature(std::move(pad));
  }
}

bool TQelBarCode::IsValidCode128(const QString& s) {
  return std::all_of(s.begin(), s.end(),
                     [](QChar c) { return c.unicode() >= 32 && c.unicode() <= 127; });
}

TQelPoint TQelBarCode::BarCode128Extent(const QString& s, int32_t xsize) {
  const int32_t w = symbolWidth(s, xsize);
  const int32_t q = quietZone(xsize);
  // Truncating and adding 1 never gives less than the rounding in code128Layout, so the bars fit
  // the extent. For w = 40000000 the extent is 6000001 high and the bars 6000000.
  const int32_t height = std::max<int32_t>(
      kMinHeight, checkedAdd<int32_t>(checkedNarrow<int32_t>(Trunc(0.15 * w)), 1));
  return {checkedAdd(w, checkedMul<int32_t>(2, q)), height};
}

TQelPoint TQelBarCode::DatamatrixExtent(const QString& s, int32_t pixel) {
  TDatamatrix dm;
  try {
    encodeBoardDatamatrix(dm, s);
  } catch (const ERangeError&) {
    // Ten characters the encoder refuses count as 10 / 3 + 2 = 5 modules a side.
    const int32_t side =
        checkedMul(pixel, checkedAdd<int32_t>(checkedNarrow<int32_t>(s.size() / 3), 2));
    return {side, side};
  }
  return {checkedMul(checkedAdd(dm.XSize(), 2), pixel),
          checkedMul(checkedAdd(dm.YSize(), 2), pixel)};
}

int code128CheckValue(const QString& s) {
  int64_t sum = kCode128StartB;
  // Weights start at 1 for the first character, and the start character counts with its own value.
  // "AB" gives 104 + 1 * 33 + 2 * 34 = 205, and 205 mod 103 = 102.
  for (qsizetype i = 0; i < s.size(); ++i) sum += (i + 1) * (s[i].unicode() - 32);
  return static_cast<int>(sum % 103);
}

std::vector<int> code128Elements(const QString& s) {
  if (!TQelBarCode::IsValidCode128(s)) throw ERangeError();  // no pattern for such a value
  std::vector<int> out;
  // Start, check and text characters have six elements and the stop seven, which makes 6 * n + 19.
  // The count is odd, so the list begins and ends with a bar, and the even indexes are the bars.
  out.reserve(static_cast<size_t>(6 * s.size() + 19));
  appendPattern(out, kCode128StartB);
  for (const QChar c : s) appendPattern(out, c.unicode() - 32);
  appendPattern(out, code128CheckValue(s));
  appendPattern(out, kStop);
  return out;
}

Code128Layout code128Layout(TQelPoint pos, const QString& s, bool rot, int32_t xsize, bool mirror) {
  Code128Layout layout;
  const int32_t w = symbolWidth(s, xsize);
  const int32_t q = quietZone(xsize);
  layout.height = std::max<int32_t>(kMinHeight, checkedNarrow<int32_t>(Round(0.15 * w)));

  TQelPoint extent = TQelBarCode::BarCode128Extent(s, xsize);
  if (rot) std::swap(extent.X, extent.Y);
  layout.field = TQelBox(pos.X, pos.Y, checkedAdd(pos.X, extent.X), checkedAdd(pos.Y, extent.Y));

  // The pen runs in 64 bits; every point is checked as it is made.
  auto point = [](int64_t x, int64_t y) {
    return TQelPoint(checkedNarrow<int32_t>(x), checkedNarrow<int32_t>(y));
  };
  // The mirrored pen starts at the far end of the bars and runs back, so it stays inside the same
  // field. "A" at an xsize of 200000 is 46 * 200000 = 9200000 wide: the pen goes from 5000000 to
  // 14200000 beyond pos, or mirrored from 14200000 back to 5000000.
  const int64_t advance = mirror ? int64_t{q} + w : q;
  int64_t penX = pos.X + (rot ? 0 : advance);
  int64_t penY = pos.Y + (rot ? advance : 0);

  const std::vector<int> elements = code128Elements(s);
  layout.bars.reserve(elements.size() / 2 + 1);
  for (size_t k = 0; k < elements.size(); ++k) {
    const int64_t breadth = int64_t{elements[k]} * xsize;
    // Breadth stays positive because it trims the line ends; length carries the sign of travel and
    // puts the centre line half a bar ahead of the pen in either direction.
    const int64_t length = mirror ? -breadth : breadth;
    if (k % 2 == 0) {
      Code128Bar bar;
      bar.modules = elements[k];
      // A square aperture reaches half its width past both line ends, so the line is shortened by
      // that much. With a breadth of 400000 and a height of 5000000 it runs from 200000 to 4800000
      // and covers 0 to 5000000.
      if (rot) {
        bar.start = point(penX + breadth / 2, penY + length / 2);
        bar.end = point(penX + layout.height - breadth / 2, penY + length / 2);
      } else {
        bar.start = point(penX + length / 2, penY + breadth / 2);
        bar.end = point(penX + length / 2, penY + layout.height - breadth / 2);
      }
      layout.bars.push_back(bar);
    }
    (rot ? penY : penX) += length;
  }
  return layout;
}

void encodeBoardDatamatrix(TDatamatrix& dm, const QString& s) {
  dm.SetPixelsDot(1);
  dm.SetEncoding(E_AUTO);
  dm.SetCode(s);
  // The same exception type is raised again with a readable message, so the catch in
  // DatamatrixExtent still applies to it.
  try {
    dm.doCode();
  } catch (const ERangeError&) {
    throw ERangeError(
        QStringLiteral("Can not create datamatrix.\r\nThere are invalid characters in: \r\n") + s);
  }
}

std::vector<TQelPoint> datamatrixPadCentres(
    const TDatamatrix& dm, TQelPoint pos, int32_t pixel, bool mirror, bool draw) {
  const int rows = dm.YSize(), cols = dm.XSize();
  const T2DArray& bitmap = dm.Bitmap();
  const int64_t d = mirror ? -1 : 1;
  const int64_t h = pixel / 2;
  // Centre of column 0. Ten columns of 300000 run from pos.X - 1350000 to pos.X + 1350000;
  // mirrored, column 0 is the rightmost. Row 0 is at the top, so Y falls as j grows.
  const int64_t originX = pos.X - d * h * (cols - 1);
  const int64_t originY = pos.Y + h * (rows - 1);
  std::vector<TQelPoint> pads;
  auto add = [&](int i, int j) {
    pads.emplace_back(checkedNarrow<int32_t>(originX + d * i * pixel),
                      checkedNarrow<int32_t>(originY - int64_t{j} * pixel));
  };
  for (int i = 0; i < cols; ++i)
    for (int j = 0; j < rows; ++j)
      if ((bitmap[i][j] != 0) == draw) add(i, j);
  if (!draw) {
    // A light border two modules wide: the quiet zone a reader needs on a dark board.
    for (const int j : {-2, -1, rows, rows + 1})
      for (int i = -2; i <= cols + 1; ++i) add(i, j);
    // The rows above and below already include the corners, so the sides cover rows 0 to rows - 1
    // and no pad is doubled. A 10 by 10 symbol gets 4 * 14 + 4 * 10 = 96 border pads.
    for (int j = 0; j < rows; ++j)
      for (const int i : {-2, -1, cols, cols + 1}) add(i, j);
  }
  return pads;
}
