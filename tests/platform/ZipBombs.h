#pragma once

// Hostile archives made in memory in milliseconds: one piece deflated once and repeated,
// packed as a zip whose header states what the test wants.

#include <gtest/gtest.h>
#include <zlib.h>

#include <QByteArray>

#include <cstdint>

struct Deflated {
  QByteArray data;  // raw deflate
  uLong crc = 0;
};

// `size` bytes made of one 16 MiB piece repeated, deflated: after a full flush the compressor
// starts over, so one compressed piece repeated makes the whole stream in milliseconds.
inline Deflated deflatedPieces(int64_t size, const QByteArray& piece) {
  const int64_t kPiece = piece.size();
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  const auto deflatePiece = [&](const QByteArray& in, int flush) {
    QByteArray out(static_cast<int>(deflateBound(&z, in.size())) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, flush);
    out.truncate(out.size() - z.avail_out);
    return out;
  };
  const QByteArray first = deflatePiece(piece, Z_FULL_FLUSH);
  const QByteArray compressed = deflatePiece(piece, Z_FULL_FLUSH);
  EXPECT_EQ(first, compressed);  // else the repetition below would not be a valid stream
  Deflated result;
  result.crc = crc32(0, nullptr, 0);
  const uLong pieceCrc = crc32(0, reinterpret_cast<const Bytef*>(piece.constData()), kPiece);
  for (int64_t done = 0; done < size; done += kPiece) {
    result.data += compressed;
    result.crc = crc32_combine(result.crc, pieceCrc, kPiece);
  }
  result.data += deflatePiece({}, Z_FINISH);
  deflateEnd(&z);
  return result;
}

// `size` bytes `fill` (a multiple of 16 MiB).
inline Deflated deflatedRun(int64_t size, char fill) {
  return deflatedPieces(size, QByteArray(16 << 20, fill));
}

// 16 MiB of letters in runs of 300 to 1200: it packs about a hundred to one, well inside the ratio
// limit, so only the sizes can give a member of it away.
inline QByteArray runsOfLetters() {
  QByteArray piece;
  piece.reserve(16 << 20);
  uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1103515245u + 12345u; };
  while (piece.size() < (16 << 20))
    piece.append(qsizetype(300 + (next() >> 8) % 900), char('A' + (next() >> 8) % 26));
  piece.truncate(16 << 20);
  return piece;
}

inline void le16(QByteArray& b, quint16 v) {
  b.append(reinterpret_cast<const char*>(&v), 2);
}
inline void le32(QByteArray& b, quint32 v) {
  b.append(reinterpret_cast<const char*>(&v), 4);
}

// A gzip file of `size` letters (zeros would pass for an empty tar archive).
inline QByteArray gzipBomb(int64_t size) {
  const Deflated deflated = deflatedRun(size, 'A');
  QByteArray gz("\x1f\x8b\x08\0\0\0\0\0\x02\x03", 10);
  gz += deflated.data;
  le32(gz, static_cast<quint32>(deflated.crc));
  le32(gz, static_cast<quint32>(size));  // the size modulo 2^32, as gzip keeps it
  return gz;
}

// A zip of one deflated member whose header states `declaredSize`, which may understate what the
// member holds, as a hostile archive's would.
inline QByteArray zipOfOneMember(const Deflated& deflated,
                                 int64_t declaredSize,
                                 const QByteArray& name) {
  const QByteArray& data = deflated.data;
  const uLong crc = deflated.crc;
  const auto header = [&](bool central) {
    QByteArray h;
    le32(h, central ? 0x02014b50 : 0x04034b50);
    if (central) le16(h, 20);  // made by
    le16(h, 20);               // needed
    le16(h, 0);                // flags
    le16(h, 8);                // deflate
    le16(h, 0);                // time
    le16(h, 0x21);             // date 1980-01-01
    le32(h, static_cast<quint32>(crc));
    le32(h, static_cast<quint32>(data.size()));
    le32(h, static_cast<quint32>(declaredSize));
    le16(h, static_cast<quint16>(name.size()));
    le16(h, 0);  // extra
    if (central) {
      le16(h, 0);  // comment
      le16(h, 0);  // disk
      le16(h, 0);  // internal attributes
      le32(h, 0);  // external attributes
      le32(h, 0);  // offset of the local header
    }
    return h + name;
  };
  QByteArray zip = header(false) + data;
  const QByteArray central = header(true);
  const auto centralAt = static_cast<quint32>(zip.size());
  zip += central;
  le32(zip, 0x06054b50);
  le16(zip, 0);
  le16(zip, 0);
  le16(zip, 1);
  le16(zip, 1);
  le32(zip, static_cast<quint32>(central.size()));
  le32(zip, centralAt);
  le16(zip, 0);
  return zip;
}

// A zip whose one member is `size` zero bytes; the header may understate the size.
inline QByteArray zeroBomb(int64_t size,
                           int64_t declaredSize,
                           const QByteArray& name = "zeros.bin") {
  return zipOfOneMember(deflatedRun(size, '\0'), declaredSize, name);
}

// A zip whose one member is `size` bytes of runsOfLetters (a multiple of 16 MiB), packing about a
// hundred to one; the header may understate the size.
inline QByteArray lettersBomb(int64_t size,
                              int64_t declaredSize,
                              const QByteArray& name = "letters.gbr") {
  return zipOfOneMember(deflatedPieces(size, runsOfLetters()), declaredSize, name);
}
