// What libfreexl must not be given. It trusts what a hostile or merely unusual file breaks: a
// shared string split over more than one CONTINUE record is copied past the end of the record
// it reads (Excel itself writes such strings for texts beyond about 4,100 characters), every
// sheet's stated dimensions are allocated up front (256 MB a sheet, any number of sheets), and
// its own reading of the compound file differs from others' on damaged files. So the workbook
// stream is taken out of the compound file here, its records are walked once, and the library
// reads that same stream in a plain compound file of our making.

#include "assembly/WorkbookReaders.h"
#include "assembly/XlsWriter.h"
#include "platform/UserFormat.h"

#include <QSet>

#include <algorithm>
#include <cstring>
#include <vector>

namespace workbook_detail {
namespace {

constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;

uint16_t u16(const char* p) {
  return uint16_t(uint8_t(p[0]) | (uint8_t(p[1]) << 8));
}
uint32_t u32(const char* p) {
  return uint32_t(u16(p)) | (uint32_t(u16(p + 2)) << 16);
}

class CompoundFile {
public:
  CompoundFile(const QByteArray& bytes, const QString& fileName)
      : fBytes(bytes), fFileName(fileName) {
    if (bytes.size() < 512) damaged();
    const char* h = bytes.constData();
    const uint16_t shift = u16(h + 30);
    if (shift != 9 && shift != 12) damaged();
    fSector = qsizetype(1) << shift;
    fMiniCutoff = u32(h + 56);
    const uint32_t fatCount = u32(h + 44);
    const qsizetype sectors = (bytes.size() - 512 + fSector - 1) / fSector;
    if (fatCount > uint32_t(sectors)) damaged();
    // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<uint32_t> fatSectors;
    for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
      fatSectors.push_back(u32(h + 76 + 4 * i));
    uint32_t dif = u32(h + 68);
    for (uint32_t n = 0; fatSectors.size() < fatCount; ++n) {
      if (dif > kMaxRegularSector || n > fatCount) damaged();
      const char* d = sector(dif);
      const uint32_t perSector = uint32_t(fSector / 4 - 1);
      for (uint32_t i = 0; i < perSector && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(d + 4 * i));
      dif = u32(d + 4 * perSector);
    }
    for (const uint32_t s : fatSectors) {
      const char* f = sector(s);
      for (qsizetype i = 0; i < fSector / 4; ++i) fFat.push_back(u32(f + 4 * i));
    }
    fDirectory = chain(
        u32(h + 48), fFat, [&](uint32_t s) { return sector(s); }, fSector, -1);
    if (u32(h + 64) > 0 && u32(h + 60) <= kMaxRegularSector) {
      const QByteArray miniFat = chain(
          u32(h + 60), fFat, [&](uint32_t s) { return sector(s); }, fSector, -1);
      for (qsizetype i = 0; i + 4 <= miniFat.size(); i += 4)
        fMiniFat.push_back(u32(miniFat.constData() + i));
    }
  }

  // The stream of that name, or empty when there is none.
  QByteArray stream(const QString& name) {
    for (qsizetype e = 0; e + 128 <= fDirectory.size(); e += 128) {
      const char* d = fDirectory.constData() + e;
      const int nameBytes = std::min<int>(u16(d + 64), 64);
      QString entryName;
      for (int i = 0; i + 1 < nameBytes; i += 2)
        if (const QChar c(u16(d + i)); !c.isNull()) entryName += c;
      if (d[66] != 2 || entryName.compare(name, Qt::CaseInsensitive) != 0) continue;
      const uint32_t start = u32(d + 116);
      const qint64 size = u32(d + 120);
      if (size < fMiniCutoff) {
        const QByteArray mini = miniStream();
        return chain(
            start, fMiniFat, [&](uint32_t s) { return miniSector(mini, s); }, 64, size);
      }
      return chain(
          start, fFat, [&](uint32_t s) { return sector(s); }, fSector, size);
    }
    return {};
  }

private:
  [[noreturn]] void damaged() const { fail(fFileName, QStringLiteral("the workbook is damaged")); }

  const char* sector(uint32_t s) const {
    const qsizetype at = 512 + qsizetype(s) * fSector;
    if (s > kMaxRegularSector || at + fSector > fBytes.size()) damaged();
    return fBytes.constData() + at;
  }

  const char* miniSector(const QByteArray& mini, uint32_t s) const {
    if (qsizetype(s) * 64 + 64 > mini.size()) damaged();
    return mini.constData() + qsizetype(s) * 64;
  }

  QByteArray miniStream() {
    if (fMini.isEmpty() && fDirectory.size() >= 128) {
      const char* root = fDirectory.constData();
      fMini = chain(
          u32(root + 116), fFat, [&](uint32_t s) { return sector(s); }, fSector, u32(root + 120));
    }
    return fMini;
  }

  // A chain of sectors; a sector met twice or outside the table is damage.
  template <typename SectorAt>
  QByteArray chain(uint32_t start,
                   const std::vector<uint32_t>& table,
                   SectorAt sectorAt,
                   qsizetype sectorSize,
                   qint64 size) const {
    QByteArray out;
    std::vector<bool> seen(table.size());
    for (uint32_t s = start; s != kEndOfChain;) {
      if (s >= table.size() || seen[s]) damaged();
      seen[s] = true;
      out.append(sectorAt(s), sectorSize);
      if (size >= 0 && out.size() >= size) break;
      s = table[s];
    }
    if (size >= 0) {
      if (out.size() < size) damaged();
      out.truncate(qsizetype(size));
    }
    return out;
  }

  const QByteArray& fBytes;
  const QString& fFileName;
  qsizetype fSector = 512;
  uint32_t fMiniCutoff = 4096;
  std::vector<uint32_t> fFat;
  std::vector<uint32_t> fMiniFat;
  QByteArray fDirectory;
  QByteArray fMini;
};

// A BIFF8 text at d (flags, run and phonetic counts, then characters) of that many characters
// within avail bytes.
bool textFits(const char* d, qsizetype avail, uint16_t characters) {
  if (avail < 1) return false;
  const uint8_t flags = uint8_t(d[0]);
  const qsizetype header = 1 + (flags & 0x08 ? 2 : 0) + (flags & 0x04 ? 4 : 0);
  return header + qsizetype(characters) * (flags & 0x01 ? 2 : 1) <= avail;
}

// Walks the shared strings as the format lays them out over SST and CONTINUE records.
void checkSharedStrings(const QList<QByteArray>& pieces, const QString& fileName) {
  const auto refuse = [&](const QString& why) { fail(fileName, why); };
  if (pieces.isEmpty() || pieces[0].size() < 8) return;
  const uint32_t count = u32(pieces[0].constData() + 4);
  qsizetype p = 0;
  qsizetype o = 8;
  const auto skip = [&](qint64 n) {
    while (n > 0) {
      if (o == pieces[p].size()) {
        if (++p >= pieces.size()) return false;
        o = 0;
      }
      const qint64 take = std::min<qint64>(n, pieces[p].size() - o);
      o += take;
      n -= take;
    }
    return true;
  };
  for (uint32_t i = 0; i < count; ++i) {
    if (o == pieces[p].size()) {
      if (++p >= pieces.size()) return;
      o = 0;
    }
    const char* rec = pieces[p].constData();
    if (pieces[p].size() - o < 3)
      refuse(QStringLiteral("the workbook is damaged (shared strings)"));
    const uint16_t cch = u16(rec + o);
    const uint8_t flags = uint8_t(rec[o + 2]);
    o += 3;
    uint32_t extra = 0;
    if (flags & 0x08) {
      if (pieces[p].size() - o < 2)
        refuse(QStringLiteral("the workbook is damaged (shared strings)"));
      extra += 4u * u16(rec + o);
      o += 2;
    }
    if (flags & 0x04) {
      if (pieces[p].size() - o < 4)
        refuse(QStringLiteral("the workbook is damaged (shared strings)"));
      extra += u32(rec + o);
      o += 4;
    }
    bool wide = flags & 0x01;
    qint64 left = cch;
    int crossings = 0;
    while (left > 0) {
      const qint64 fits = (pieces[p].size() - o) / (wide ? 2 : 1);
      const qint64 take = std::min(left, fits);
      o += take * (wide ? 2 : 1);
      left -= take;
      if (left == 0) break;
      // The library copies all that is left of a string from the record that continues it.
      if (++crossings > 1)
        refuse(QStringLiteral("a text of %1 characters spans more records than this reader takes")
                   .arg(FormatFloat(QStringLiteral("#,##0"), double(cch), userFormat())));
      if (++p >= pieces.size()) return;  // never continued: the library never copies the rest
      if (pieces[p].isEmpty()) refuse(QStringLiteral("the workbook is damaged (shared strings)"));
      wide = pieces[p][0] & 0x01;
      o = 1;
    }
    // Rich-text runs and phonetic data that go on in the next record are skipped by the library
    // without looking where that record ends.
    if (extra > 0 && pieces[p].size() - o < qint64(extra))
      refuse(QStringLiteral(
          "the workbook's shared strings are laid out in a way this reader cannot take"));
    if (!skip(extra)) return;
  }
}

}  // namespace

QByteArray checkedXlsForFreexl(const QByteArray& bytes,
                               const QString& fileName,
                               const WorkbookLimits& limits) {
  CompoundFile file(bytes, fileName);
  QByteArray stream = file.stream(QStringLiteral("Workbook"));
  if (stream.isEmpty()) stream = file.stream(QStringLiteral("Book"));
  if (stream.isEmpty()) fail(fileName, QStringLiteral("it holds no Excel workbook"));

  // The library takes every SST record after the first, and every CONTINUE whose last record
  // before it (CONTINUEs aside) was an SST, as one table: the walk does the same.
  QList<QByteArray> sst;
  uint16_t previous = 0;
  bool biff8 = true;
  double cells = 0;
  // Per sheet: its stated size, or else the extent of its cells (the library allocates that in a
  // second pass), and where its LABEL cells stand: their texts are lost to the library's memory
  // when another cell or a place outside the stated size takes them.
  bool stated = false;
  uint32_t rows = 0;
  uint32_t columns = 0;
  uint32_t maxRow = 0;
  uint32_t maxColumn = 0;
  bool anyCell = false;
  QSet<uint32_t> labels;
  const auto endSheet = [&] {
    if (!stated && anyCell) cells += (double(maxRow) + 1) * (double(maxColumn) + 1);
    stated = anyCell = false;
    rows = columns = maxRow = maxColumn = 0;
    labels.clear();
  };
  const auto cell = [&](uint32_t row, uint32_t column, bool label) {
    anyCell = true;
    maxRow = std::max(maxRow, row);
    maxColumn = std::max(maxColumn, column);
    const uint32_t key = row << 8 | (column & 0xFF);
    if (labels.contains(key) || (label && stated && (row >= rows || column >= columns)))
      fail(fileName,
           QStringLiteral("the workbook is damaged (a cell stands twice or outside its sheet)"));
    if (label) labels.insert(key);
  };
  for (qsizetype at = 0; at + 4 <= stream.size();) {
    const uint16_t type = u16(stream.constData() + at);
    const uint16_t length = u16(stream.constData() + at + 2);
    if (at + 4 + length > stream.size()) break;
    const char* d = stream.constData() + at + 4;
    if (type == 0x00FC || (type == 0x003C && previous == 0x00FC)) sst << QByteArray(d, length);
    if (type != 0x003C) previous = type;
    if (type == 0x0809) {
      endSheet();
      if (length >= 2) biff8 = u16(d) == 0x0600;
    }
    if (type == 0x002F)
      fail(fileName, QStringLiteral("the workbook is encrypted (password protected)"));
    // Texts in formats and cells are copied by their stated length.
    bool fits = true;
    if (type == 0x041E)  // FORMAT
      fits = biff8 ? length >= 4 && textFits(d + 4, length - 4, u16(d + 2))
                   : length >= 4 && 4 + uint8_t(d[3]) <= length;
    else if (type == 0x0204)  // LABEL
      fits = length >= 8 &&
             (biff8 ? textFits(d + 8, length - 8, u16(d + 6)) : 8 + u16(d + 6) <= length);
    if (!fits)
      fail(fileName, QStringLiteral("the workbook is damaged (a text runs past its record)"));
    if (type == 0x0200) {  // DIMENSIONS: 32-bit rows from BIFF8 on, 16-bit before
      if (stated)          // the library would allocate the sheet again and lose the first
        fail(fileName, QStringLiteral("the workbook is damaged (a sheet states its size twice)"));
      if (length >= 14) {
        rows = u32(d + 4);
        columns = u16(d + 10);
      } else if (length >= 8) {
        rows = u16(d + 2);
        columns = u16(d + 6);
      }
      stated = true;
      cells += double(rows) * double(columns);
    }
    // Cells: row and column first; MULRK runs from its first column to the one at its end.
    if ((type == 0x0204 || type == 0x00FD || type == 0x0203 || type == 0x027E || type == 0x0205) &&
        length >= 4)
      cell(u16(d), u16(d + 2), type == 0x0204);
    if (type == 0x00BD && length >= 6)
      for (uint32_t c = u16(d + 2); c <= u16(d + length - 2); ++c) cell(u16(d), c, false);
    at += 4 + length;
  }
  endSheet();
  if (cells > double(limits.maxCells))
    fail(fileName, QStringLiteral("its sheets state more than %1 cells")
                       .arg(FormatFloat(QStringLiteral("#,##0"), double(limits.maxCells), userFormat())));
  checkSharedStrings(sst, fileName);
  return XlsWriter::WrapWorkbookStream(stream);
}

}  // namespace workbook_detail
