#include "writers/Datamatrix.h"

#include "platform/NumberFormat.h"
#include "writers/reed.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace {

// clang-format off
constexpr DatamatrixSize kSizes[30] = {
    // rows cols  dr  dc reg  mr   mc  data  rd  re  rb
    {  10,  10,   8,  8,  1,   8,   8,    3,   3,  5,  1},
    {  12,  12,  10, 10,  1,  10,  10,    5,   5,  7,  1},
    {  14,  14,  12, 12,  1,  12,  12,    8,   8, 10,  1},
    {  16,  16,  14, 14,  1,  14,  14,   12,  12, 12,  1},
    {  18,  18,  16, 16,  1,  16,  16,   18,  18, 14,  1},
    {  20,  20,  18, 18,  1,  18,  18,   22,  22, 18,  1},
    {  22,  22,  20, 20,  1,  20,  20,   30,  30, 20,  1},
    {  24,  24,  22, 22,  1,  22,  22,   36,  36, 24,  1},
    {  26,  26,  24, 24,  1,  24,  24,   44,  44, 28,  1},
    {  32,  32,  14, 14,  4,  28,  28,   62,  62, 36,  1},
    {  36,  36,  16, 16,  4,  32,  32,   86,  86, 42,  1},
    {  40,  40,  18, 18,  4,  36,  36,  114, 114, 48,  1},
    {  44,  44,  20, 20,  4,  40,  40,  144, 144, 56,  1},
    {  48,  48,  22, 22,  4,  44,  44,  174, 174, 68,  1},
    {  52,  52,  24, 24,  4,  48,  48,  204, 102, 42,  2},
    {  64,  64,  14, 14, 16,  56,  56,  280, 140, 56,  2},
    {  72,  72,  16, 16, 16,  64,  64,  368,  92, 36,  4},
    {  80,  80,  18, 18, 16,  72,  72,  456, 114, 48,  4},
    {  88,  88,  20, 20, 16,  80,  80,  576, 144, 56,  4},
    {  96,  96,  22, 22, 16,  88,  88,  696, 174, 68,  4},
    { 104, 104,  24, 24, 16,  96,  96,  816, 136, 56,  6},
    { 120, 120,  18, 18, 36, 108, 108, 1050, 175, 68,  6},
    { 132, 132,  20, 20, 36, 120, 120, 1304, 163, 62,  8},
    { 144, 144,  22, 22, 36, 132, 132, 1558, 156, 62, 10},
    {   8,  18,   6, 16,  1,   6,  16,    5,   5,  7,  1},
    {   8,  32,   6, 14,  2,   6,  28,   10,  10, 11,  1},
    {  12,  26,  10, 24,  1,  10,  24,   16,  16, 14,  1},
    {  12,  36,  10, 16,  2,  10,  32,   22,  22, 18,  1},
    {  16,  36,  14, 16,  2,  14,  32,   32,  32, 24,  1},
    {  16,  48,  14, 22,  2,  14,  44,   49,  49, 28,  1},
};
// clang-format on

constexpr int kPad = 129;
constexpr int kLatchC40 = 230;
constexpr int kLatchBase256 = 231;
constexpr int kUpperShift = 235;
constexpr int kLatchText = 239;
constexpr int kUnlatch = 254;

bool isDigit(int ch) {
  return ch >= '0' && ch <= '9';
}
bool isC40Family(TEncoding e) {
  return e == E_C40 || e == E_TEXT;
}

// The values of one character in the C40 set: one to four of them.
struct Values {
  std::array<int, 4> v{};
  int count = 0;
  void add(int x) { v[count++] = x; }
};

void addC40Values(int ch, Values& out) {
  if (ch < 0 || ch > 255) throw ERangeError();
  if (ch >= 128) {
    out.add(1);  // shift 2, upper shift
    out.add(30);
    addC40Values(ch - 128, out);
  } else if (ch == ' ') {
    out.add(3);
  } else if (isDigit(ch)) {
    out.add(ch - '0' + 4);
  } else if (ch >= 'A' && ch <= 'Z') {
    out.add(ch - 'A' + 14);
  } else if (ch < 32) {
    out.add(0);
    out.add(ch);
  } else if (ch <= 47) {
    out.add(1);
    out.add(ch - 33);
  } else if (ch <= 64) {
    out.add(1);
    out.add(ch - 58 + 15);
  } else if (ch <= 95) {
    out.add(1);
    out.add(ch - 91 + 22);
  } else {
    out.add(2);
    out.add(ch - 96);
  }
}

int swapCase(int ch) {
  if (ch >= 'a' && ch <= 'z') return ch - 32;
  if (ch >= 'A' && ch <= 'Z') return ch + 32;
  return ch;
}

// Text is C40 with the cases swapped. The swap also applies behind the upper shift: a decoder
// adds 128 to the Text character that follows it, so "á" must be sent as the Text value of "a".
void addTextValues(int ch, Values& out) {
  if (ch >= 128 && ch <= 255) {
    out.add(1);
    out.add(30);
    addC40Values(swapCase(ch - 128), out);
  } else {
    addC40Values(swapCase(ch), out);
  }
}

Values valuesOf(int ch, bool text) {
  Values v;
  if (text)
    addTextValues(ch, v);
  else
    addC40Values(ch, v);
  return v;
}

double c40Cost(int ch) {
  if (valuesOf(ch, false).count == 1) return 0.66;
  return ch >= 128 ? 2.66 : 1.33;
}

double roundCount(double v) {
  return static_cast<double>(Round(v));
}

// Turns the character codes into data codewords.
class CodewordWriter {
public:
  explicit CodewordWriter(std::vector<int> input)
      : fIn(std::move(input)), fN(static_cast<int>(fIn.size())) {}

  std::vector<int> out;
  int c49rest = 0;
  TEncoding current = E_ASCII;

  void encodeFixed(TEncoding encoding) {
    current = encoding;
    switch (encoding) {
      case E_ASCII:
        for (int pos = 0; pos < fN;) pos = asciiStep(pos);
        break;
      case E_C40:
      case E_TEXT:
        c40Segment(0, encoding == E_TEXT, false, true);
        break;
      case E_BASE256:
        base256Field(0, fN);
        break;
      case E_NONE:
        out = fIn;
        break;
      case E_AUTO:
        encodeAuto();
        break;
    }
  }

  void encodeAuto() {
    TEncoding previous = E_ASCII;
    current = E_ASCII;
    int pos = 0;
    while (pos < fN) {
      switch (current) {
        case E_ASCII:
          if (fN - pos >= 2 && (isDigit(fIn[pos]) || isDigit(fIn[pos + 1]))) {
            if (isC40Family(previous)) out.push_back(kUnlatch);
            if (isDigit(fIn[pos]) && isDigit(fIn[pos + 1])) {
              pos = asciiStep(pos);
            } else {
              asciiChar(fIn[pos]);
              asciiChar(fIn[pos + 1]);
              pos += 2;
            }
            previous = E_ASCII;
          } else {
            const TEncoding next = lookAhead(pos, E_ASCII);
            if (next != E_ASCII) {
              // Nothing was written in ASCII: an open C40/Text segment stays open, so the next
              // encodation still knows to unlatch it (or to continue it without a second latch).
              current = next;
            } else {
              if (isC40Family(previous)) out.push_back(kUnlatch);
              asciiChar(fIn[pos]);
              ++pos;
              previous = E_ASCII;
            }
          }
          break;
        case E_C40:
        case E_TEXT: {
          const bool text = current == E_TEXT;
          if (isC40Family(previous) && previous != current) out.push_back(kUnlatch);
          pos = c40Segment(pos, text, true, previous != current);
          previous = current;
          if (pos < fN) current = lookAhead(pos, current);
          break;
        }
        case E_BASE256: {
          if (isC40Family(previous)) out.push_back(kUnlatch);
          int end = pos + 1;
          while (end < fN && lookAhead(end, E_BASE256) == E_BASE256) ++end;
          base256Field(pos, end);
          pos = end;
          previous = E_BASE256;
          if (pos < fN) current = lookAhead(pos, E_BASE256);
          break;
        }
        case E_NONE:
        case E_AUTO:
          Q_ASSERT(false);  // the look-ahead answers only the four encodations
          return;
      }
    }
  }

private:
  void asciiChar(int ch) {
    if (ch < 128) {
      out.push_back(ch + 1);
    } else {
      out.push_back(kUpperShift);
      out.push_back(ch - 127);
    }
  }

  // One character, or a pair of digits.
  int asciiStep(int pos) {
    if (pos + 1 < fN && isDigit(fIn[pos]) && isDigit(fIn[pos + 1])) {
      out.push_back(130 + (fIn[pos] - '0') * 10 + (fIn[pos + 1] - '0'));
      return pos + 2;
    }
    asciiChar(fIn[pos]);
    return pos + 1;
  }

  void writeTriple(int a, int b, int c) {
    const int v = 1600 * a + 40 * b + c + 1;
    out.push_back(v / 256);
    out.push_back(v % 256);
  }

  // Encodes from pos; in automatic mode it returns after every character that leaves no value
  // pending, so that the caller can switch there. Returns the new position.
  int c40Segment(int pos, bool text, bool autoMode, bool latch) {
    if (latch) out.push_back(text ? kLatchText : kLatchC40);
    const size_t afterLatch = out.size();
    struct Mark {
      size_t outSize;
      std::vector<int> pending;
    };
    std::vector<Mark> marks;  // the state before each character of this call
    std::vector<int> pending;
    while (pos < fN) {
      marks.push_back({out.size(), pending});
      const Values v = valuesOf(fIn[pos], text);
      pending.insert(pending.end(), v.v.begin(), v.v.begin() + v.count);
      ++pos;
      size_t k = 0;
      for (; k + 3 <= pending.size(); k += 3)
        writeTriple(pending[k], pending[k + 1], pending[k + 2]);
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(k));
      if (pending.empty()) {
        if (pos == fN) {
          out.push_back(kUnlatch);
          c49rest = 0;
          return pos;
        }
        if (autoMode) return pos;
      }
    }
    c49rest = static_cast<int>(pending.size());
    if (pending.size() == 2) {
      writeTriple(pending[0], pending[1], 0);  // shift 1 completes the triple harmlessly
      out.push_back(kUnlatch);
      return pos;
    }
    // One value pending: the last character goes out in ASCII after the unlatch. When that value
    // is the tail of a character whose first values already went into a triple, step back over
    // characters until the rest can be closed cleanly, and send all of those in ASCII.
    int first = fN;
    do {
      --first;
      const Mark& m = marks[static_cast<size_t>(first - (fN - static_cast<int>(marks.size())))];
      out.resize(m.outSize);
      pending = m.pending;
    } while (pending.size() == 1);
    if (pending.size() == 2) writeTriple(pending[0], pending[1], 0);
    if (latch && out.size() == afterLatch) {
      // Nothing is left in the segment: a latch followed at once by an unlatch confuses readers
      // that expect at least one triple, so the segment goes altogether.
      out.pop_back();
    } else {
      out.push_back(kUnlatch);
    }
    for (int p = first; p < fN;) p = asciiStep(p);
    return fN;
  }

  // The 255-state randomising of Base256 codewords, by 1-based position in the stream.
  void pushRandomised(int value) {
    const int p = static_cast<int>(out.size()) + 1;
    int v = value + (149 * p) % 255 + 1;
    if (v > 255) v -= 256;
    out.push_back(v);
  }

  void base256Field(int from, int to) {
    out.push_back(kLatchBase256);
    const int length = to - from;
    if (length <= 249) {
      pushRandomised(length);
    } else {
      pushRandomised(length / 250 + 249);
      pushRandomised(length % 250);
    }
    for (int p = from; p < to; ++p) pushRandomised(fIn[p]);
  }

  TEncoding lookAhead(int pos, TEncoding currentEncoding) const {
    double ascii, c40, text, b256;
    if (currentEncoding == E_ASCII) {
      ascii = 0;
      c40 = 1;
      text = 1;
      b256 = 1.25;
    } else {
      ascii = 1;
      c40 = 2;
      text = 2;
      b256 = 2.25;
      if (currentEncoding == E_C40) c40 = 0;
      if (currentEncoding == E_TEXT) text = 0;
      if (currentEncoding == E_BASE256) b256 = 0;
    }
    for (int p = pos; p < fN; ++p) {
      const int ch = fIn[p];
      if (isDigit(ch))
        ascii += 0.5;
      else if (ch < 128)
        ascii = roundCount(ascii) + 1;
      else
        ascii = roundCount(ascii) + 2;
      c40 += c40Cost(ch);
      text += c40Cost(swapCase(ch));
      b256 += 1;
      if (p - pos >= 4) {
        if (ascii + 1 <= c40 && ascii + 1 <= text && ascii + 1 <= b256) return E_ASCII;
        if (ascii >= b256 + 1 || (text > b256 + 1 && c40 > b256 + 1)) return E_BASE256;
        if (ascii > text + 1 && c40 > text + 1 && b256 > text + 1) return E_TEXT;
        if (ascii > c40 + 1 && text > c40 + 1 && b256 > c40 + 1) return E_C40;
      }
    }
    ascii = roundCount(ascii);
    c40 = roundCount(c40);
    text = roundCount(text);
    b256 = roundCount(b256);
    if (ascii <= c40 && ascii <= text && ascii <= b256) return E_ASCII;
    if (c40 > text && ascii > text && b256 > text) return E_TEXT;
    if (c40 > b256 && ascii > b256 && text > b256) return E_BASE256;
    return E_C40;
  }

  std::vector<int> fIn;
  int fN;
};

}  // namespace

const DatamatrixSize& datamatrixSize(TFormat format) {
  if (format < C10X10 || format > C16X48) throw ERangeError();
  return kSizes[format - 1];
}

TDatamatrix::TDatamatrix() = default;

void TDatamatrix::doCode() {
  FreBuild = false;
  FInternalCode = FCode;
  if (FInternalCode.isEmpty()) return;

  std::vector<int> input;
  input.reserve(static_cast<size_t>(FInternalCode.size()));
  for (const QChar c : FInternalCode) {
    // No encodation can carry a code above 255; letting one through would write a wrong but
    // valid codeword (ASCII's upper shift, Base256's randomising wrap around).
    if (FEncoding != E_NONE && c.unicode() > 255) throw ERangeError();
    input.push_back(c.unicode());
  }

  CodewordWriter writer(std::move(input));
  writer.encodeFixed(FEncoding);
  FCurrentEncoding = writer.current;
  C49rest = writer.c49rest;
  chooseSize(writer.out);
  addErrorCorrection(writer.out);
  placeModules();
}

void TDatamatrix::chooseSize(std::vector<int>& data) {
  const int n = static_cast<int>(data.size());
  const bool c40End = isC40Family(FCurrentEncoding);
  int start = 1;
  if (FPreferredFormat != AUTO && datamatrixSize(FPreferredFormat).totaldata >= n)
    start = FPreferredFormat;
  int chosen = 0;
  for (int f = start; f <= C16X48 && chosen == 0; ++f) {
    const int capacity = kSizes[f - 1].totaldata;
    if (capacity >= n) {
      chosen = f;
    } else if (c40End && capacity == n - 1) {
      // The unlatch can go when the symbol ends right after the C40/Text data, or when only one
      // ASCII codeword follows it (a decoder reads a lone last codeword as ASCII).
      if (C49rest == 1 && n >= 2 && data[n - 2] == kUnlatch) {
        data.erase(data.begin() + (n - 2));
        chosen = f;
      } else if (C49rest == 0 && data[n - 1] == kUnlatch) {
        data.pop_back();
        chosen = f;
      }
    }
  }
  if (chosen == 0)
    throw EDatamatrixCapacity(
        QStringLiteral("Can not create datamatrix.\r\nThe text needs %1 codewords, but the largest "
                       "symbol holds %2: \r\n%3")
            .arg(n)
            .arg(kDatamatrixMaxData)
            .arg(FInternalCode));

  FCalculatedFormat = static_cast<TFormat>(chosen);
  const DatamatrixSize& s = kSizes[chosen - 1];
  rows = s.rows;
  cols = s.cols;
  datarows = s.datarows;
  datacols = s.datacols;
  regions = s.regions;
  maprows = s.maprows;
  mapcols = s.mapcols;
  totaldata = s.totaldata;
  reeddata = s.reeddata;
  reederr = s.reederr;
  reedblocks = s.reedblocks;
  totalerr = reederr * reedblocks;

  const int m = static_cast<int>(data.size());
  if (c40End && C49rest == 0 && m == totaldata && data[m - 1] == kUnlatch) data[m - 1] = kPad;
  for (int p = m + 1; p <= totaldata; ++p) {
    if (p == m + 1) {
      data.push_back(kPad);
    } else {
      int v = kPad + (149 * p) % 253 + 1;
      if (v > 254) v -= 254;
      data.push_back(v);
    }
  }
}

void TDatamatrix::addErrorCorrection(const std::vector<int>& data) {
  // Data codeword k goes to block k mod blocks; the 144 by 144 symbol's last two blocks are one
  // data codeword shorter.
  std::vector<std::vector<int>> blocks(static_cast<size_t>(reedblocks));
  for (int b = 0; b < reedblocks; ++b) {
    const int dataLength = (totaldata - b + reedblocks - 1) / reedblocks;
    auto& block = blocks[static_cast<size_t>(b)];
    block.assign(static_cast<size_t>(dataLength + reederr), 0);
    for (int i = 0; i < dataLength; ++i)
      block[static_cast<size_t>(i)] = data[static_cast<size_t>(i * reedblocks + b)];
    reedEncodeBlock(block, dataLength, reederr);
  }
  // Index 0 of every block, then index 1, and so on; a shorter block is skipped once it ends, so
  // its error codewords come one round earlier than those of the longer blocks.
  fCodewords.clear();
  fCodewords.reserve(static_cast<size_t>(totaldata + totalerr));
  for (size_t i = 0; fCodewords.size() < static_cast<size_t>(totaldata + totalerr); ++i)
    for (const auto& block : blocks)
      if (i < block.size()) fCodewords.push_back(block[i]);
}

namespace {

// The ECC200 placement of codeword bits into the mapping matrix.
class Placer {
public:
  Placer(int nrow, int ncol)
      : fRows(nrow), fCols(ncol), fArray(static_cast<size_t>(nrow * ncol), -1) {}

  std::vector<int> run() {
    int chr = 1, row = 4, col = 0;
    do {
      if (row == fRows && col == 0) corner1(chr++);
      if (row == fRows - 2 && col == 0 && fCols % 4) corner2(chr++);
      if (row == fRows - 2 && col == 0 && fCols % 8 == 4) corner3(chr++);
      if (row == fRows + 4 && col == 2 && fCols % 8 == 0) corner4(chr++);
      do {
        if (row < fRows && col >= 0 && unused(row, col)) utah(row, col, chr++);
        row -= 2;
        col += 2;
      } while (row >= 0 && col < fCols);
      row += 1;
      col += 3;
      do {
        if (row >= 0 && col < fCols && unused(row, col)) utah(row, col, chr++);
        row += 2;
        col -= 2;
      } while (row < fRows && col >= 0);
      row += 3;
      col += 1;
    } while (row < fRows || col < fCols);
    // The lower right corner left unused gets the fixed pattern: dark on the diagonal.
    if (unused(fRows - 1, fCols - 1)) {
      at(fRows - 1, fCols - 1) = 1;
      at(fRows - 2, fCols - 2) = 1;
      at(fRows - 1, fCols - 2) = 0;
      at(fRows - 2, fCols - 1) = 0;
    }
    for (int& v : fArray)
      if (v < 0) v = 0;
    return std::move(fArray);
  }

private:
  int& at(int row, int col) { return fArray[static_cast<size_t>(row * fCols + col)]; }
  bool unused(int row, int col) { return at(row, col) < 0; }

  void module(int row, int col, int chr, int bit) {
    if (row < 0) {
      row += fRows;
      col += 4 - ((fRows + 4) % 8);
    }
    if (col < 0) {
      col += fCols;
      row += 4 - ((fCols + 4) % 8);
    }
    at(row, col) = 10 * chr + bit;
  }
  void utah(int row, int col, int chr) {
    module(row - 2, col - 2, chr, 1);
    module(row - 2, col - 1, chr, 2);
    module(row - 1, col - 2, chr, 3);
    module(row - 1, col - 1, chr, 4);
    module(row - 1, col, chr, 5);
    module(row, col - 2, chr, 6);
    module(row, col - 1, chr, 7);
    module(row, col, chr, 8);
  }
  void corner1(int chr) {
    module(fRows - 1, 0, chr, 1);
    module(fRows - 1, 1, chr, 2);
    module(fRows - 1, 2, chr, 3);
    module(0, fCols - 2, chr, 4);
    module(0, fCols - 1, chr, 5);
    module(1, fCols - 1, chr, 6);
    module(2, fCols - 1, chr, 7);
    module(3, fCols - 1, chr, 8);
  }
  void corner2(int chr) {
    module(fRows - 3, 0, chr, 1);
    module(fRows - 2, 0, chr, 2);
    module(fRows - 1, 0, chr, 3);
    module(0, fCols - 4, chr, 4);
    module(0, fCols - 3, chr, 5);
    module(0, fCols - 2, chr, 6);
    module(0, fCols - 1, chr, 7);
    module(1, fCols - 1, chr, 8);
  }
  void corner3(int chr) {
    module(fRows - 3, 0, chr, 1);
    module(fRows - 2, 0, chr, 2);
    module(fRows - 1, 0, chr, 3);
    module(0, fCols - 2, chr, 4);
    module(0, fCols - 1, chr, 5);
    module(1, fCols - 1, chr, 6);
    module(2, fCols - 1, chr, 7);
    module(3, fCols - 1, chr, 8);
  }
  void corner4(int chr) {
    module(fRows - 1, 0, chr, 1);
    module(fRows - 1, fCols - 1, chr, 2);
    module(0, fCols - 3, chr, 3);
    module(0, fCols - 2, chr, 4);
    module(0, fCols - 1, chr, 5);
    module(1, fCols - 3, chr, 6);
    module(1, fCols - 2, chr, 7);
    module(1, fCols - 1, chr, 8);
  }

  int fRows, fCols;
  std::vector<int> fArray;  // -1 while unused
};

}  // namespace

void TDatamatrix::placeModules() {
  FBitmap.assign(static_cast<size_t>(cols), std::vector<int>(static_cast<size_t>(rows), 0));

  // Finder patterns: each data region with its border is a rectangle of (datarows + 2) by
  // (datacols + 2) modules; symbols with two regions have them side by side.
  const int regionsAcross = regions == 2 ? 2 : static_cast<int>(std::lround(std::sqrt(regions)));
  const int regionsDown = regions == 2 ? 1 : regionsAcross;
  const int rectRows = datarows + 2, rectCols = datacols + 2;
  for (int ry = 0; ry < regionsDown; ++ry)
    for (int rx = 0; rx < regionsAcross; ++rx) {
      const int top = ry * rectRows, left = rx * rectCols;
      for (int r = 0; r < rectRows; ++r) {
        FBitmap[left][top + r] = 1;                     // left column
        FBitmap[left + rectCols - 1][top + r] = r % 2;  // right column, light at the top
      }
      for (int c = 0; c < rectCols; ++c) {
        FBitmap[left + c][top + rectRows - 1] = 1;      // bottom row
        FBitmap[left + c][top] = (c % 2 == 0) ? 1 : 0;  // top row, dark at the left
      }
    }

  FCharPlacer_nrow = maprows;
  FCharPlacer_ncol = mapcols;
  FCharPlacer_array = Placer(maprows, mapcols).run();
  for (int r = 0; r < maprows; ++r)
    for (int c = 0; c < mapcols; ++c) {
      const int v = FCharPlacer_array[static_cast<size_t>(r * mapcols + c)];
      int dark;
      if (v < 10) {
        dark = v;
      } else {
        const int codeword = fCodewords[static_cast<size_t>(v / 10 - 1)];
        dark = (codeword >> (8 - v % 10)) & 1;
      }
      FBitmap[c + 1 + 2 * (c / datacols)][r + 1 + 2 * (r / datarows)] = dark;
    }
}
