#include "cadreaders/UnixCompress.h"

#include <cstdint>
#include <vector>

namespace {

constexpr int kInitBits = 9;
constexpr int kClear = 256;

bool fail(QString* error, const QString& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

bool IsUnixCompressed(const QByteArray& data) {
  return data.size() >= 3 && data.startsWith("\x1F\x9D");
}

int UnixCompressMaxBits(const QByteArray& data) {
  return IsUnixCompressed(data) ? static_cast<uint8_t>(data[2]) & 0x1F : 0;
}

bool UnixUncompress(QByteArray& data, QString* error) {
  const auto* in = reinterpret_cast<const uint8_t*>(data.constData());
  const int64_t size = data.size();
  if (!IsUnixCompressed(data)) return fail(error, QStringLiteral("Not compressed data"));
  const int maxBits = UnixCompressMaxBits(data);
  const bool blockMode = (in[2] & 0x80) != 0;
  if (maxBits > 16) return fail(error, QStringLiteral("Cannot uncompress file compressed with %1 bits").arg(maxBits));
  if (maxBits < kInitBits) return fail(error, QStringLiteral("Corrupt compressed data: %1-bit codes").arg(maxBits));

  // The string table as prefix code + last byte: a string is its prefix's string plus one byte,
  // so the table stays 65,536 small entries however long the strings grow.
  const int32_t maxMaxCode = int32_t{1} << maxBits;
  std::vector<uint16_t> prefix(maxMaxCode);
  std::vector<uint8_t> suffix(maxMaxCode);
  for (int i = 0; i < 256; ++i) suffix[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> stack(maxMaxCode + 1);

  QByteArray out;
  out.reserve(static_cast<qsizetype>(std::min<int64_t>(size * 4, int64_t{1} << 28)));

  const uint8_t* codes = in + 3;
  const int64_t totalBits = (size - 3) * 8;
  int64_t bitPos = 0;
  // compress writes codes in groups of eight of one width; when the width changes or the table is
  // cleared, the rest of the group is padding. groupStart is where the current width began.
  int64_t groupStart = 0;
  int bits = kInitBits;
  int32_t maxCode = (1 << bits) - 1;
  int32_t freeEnt = blockMode ? 257 : 256;
  int32_t oldCode = -1;
  uint8_t finChar = 0;

  auto alignGroup = [&] {
    const int64_t groupBits = int64_t{bits} * 8;
    const int64_t used = bitPos - groupStart;
    bitPos = groupStart + (used + groupBits - 1) / groupBits * groupBits;
    groupStart = bitPos;
  };

  while (bitPos + bits <= totalBits) {
    if (freeEnt > maxCode && bits < maxBits) {
      alignGroup();
      ++bits;
      maxCode = bits == maxBits ? maxMaxCode : (int32_t{1} << bits) - 1;
      continue;
    }
    // Up to 16 bits starting anywhere in a byte span at most three bytes.
    const int64_t byte = bitPos >> 3;
    uint32_t window = codes[byte];
    if (byte + 1 < size - 3) window |= uint32_t{codes[byte + 1]} << 8;
    if (byte + 2 < size - 3) window |= uint32_t{codes[byte + 2]} << 16;
    const int32_t code = static_cast<int32_t>((window >> (bitPos & 7)) & ((1u << bits) - 1));
    bitPos += bits;

    if (oldCode == -1) {
      if (code >= 256) return fail(error, QStringLiteral("Corrupt compressed data: first code %1 is no byte").arg(code));
      finChar = static_cast<uint8_t>(code);
      out.append(static_cast<char>(finChar));
      oldCode = code;
      continue;
    }
    if (code == kClear && blockMode) {
      alignGroup();
      bits = kInitBits;
      maxCode = (1 << bits) - 1;
      freeEnt = 257;
      oldCode = -1;
      continue;
    }
    int32_t cur = code;
    size_t depth = 0;
    if (cur >= freeEnt) {
      // Only the code being defined by this very step may come early; anything beyond is damage.
      if (cur > freeEnt) return fail(error, QStringLiteral("Corrupt compressed data: code %1 beyond the table").arg(code));
      stack[depth++] = finChar;
      cur = oldCode;
    }
    while (cur >= 256) {
      stack[depth++] = suffix[cur];
      cur = prefix[cur];
    }
    finChar = suffix[cur];
    stack[depth++] = finChar;
    const qsizetype at = out.size();
    out.resize(at + static_cast<qsizetype>(depth));
    char* dst = out.data() + at;
    while (depth > 0) *dst++ = static_cast<char>(stack[--depth]);

    if (freeEnt < maxMaxCode) {
      prefix[freeEnt] = static_cast<uint16_t>(oldCode);
      suffix[freeEnt] = finChar;
      ++freeEnt;
    }
    oldCode = code;
  }
  if (oldCode == -1 && out.isEmpty() && size > 3)
    return fail(error, QStringLiteral("Corrupt compressed data: no code"));
  data = out;
  return true;
}
