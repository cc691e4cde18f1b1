#include "assembly/XlsWriter.h"

#include "assembly/Workbook.h"
#include "platform/UserFormat.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace XlsWriter {
namespace {

// Record types of the workbook stream.
enum : uint16_t {
  kBOF = 0x0809,
  kEOF = 0x000A,
  kCodePage = 0x0042,
  kWindow1 = 0x003D,
  kFont = 0x0031,
  kXF = 0x00E0,
  kStyle = 0x0293,
  kBoundSheet = 0x0085,
  kSST = 0x00FC,
  kContinue = 0x003C,
  kExtSST = 0x00FF,
  kDimensions = 0x0200,
  kWindow2 = 0x023E,
  kLabelSST = 0x00FD,
  kNumber = 0x0203,
};
constexpr int kMaxRecordData = 8224;  // bytes after a record's header
constexpr uint16_t kCellXF = 15;      // the first cell format after the 15 style formats

void put16(QByteArray& b, uint16_t v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
void put32(QByteArray& b, uint32_t v) {
  put16(b, uint16_t(v & 0xFFFF));
  put16(b, uint16_t(v >> 16));
}
void putDouble(QByteArray& b, double v) {
  uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  put32(b, uint32_t(bits & 0xFFFFFFFFu));
  put32(b, uint32_t(bits >> 32));
}
void patch32(QByteArray& b, qsizetype at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char((v >> (8 * i)) & 0xFF);
}
void putUtf16(QByteArray& b, QStringView s) {
  for (const QChar c : s) put16(b, c.unicode());
}

void record(QByteArray& out, uint16_t type, const QByteArray& data) {
  Q_ASSERT(data.size() <= kMaxRecordData);
  put16(out, type);
  put16(out, uint16_t(data.size()));
  out += data;
}

QByteArray bof(uint16_t kind) {
  QByteArray d;
  put16(d, 0x0600);  // BIFF8
  put16(d, kind);    // 5 workbook globals, 0x10 worksheet
  put16(d, 0x0DBB);  // build
  put16(d, 0x07CC);  // year
  put32(d, 0);       // file history
  put32(d, 6);       // lowest version that can read it
  return d;
}

// Text a number cell shows exactly as written: otherwise the cell stays text.
bool canonicalNumber(const QString& text, double& v) {
  if (text.isEmpty() || text.size() > 24) return false;
  const QChar first = text[0];
  if (!first.isDigit() && first != u'-') return false;
  return TryUserStrToFloat(text, v, userFormat()) && std::isfinite(v) &&
         WorkbookNumberText(v) == text;
}

// The shared string table: SST, CONTINUE records where a string crosses the record size (a
// string split there goes on after a new flags byte), and the EXTSST index into it.
class StringTable {
public:
  uint32_t indexOf(const QString& s) {
    ++fReferences;
    const auto it = fIndex.constFind(s);
    if (it != fIndex.constEnd()) return *it;
    const auto index = uint32_t(fStrings.size());
    fIndex.insert(s, index);
    fStrings.append(s);
    return index;
  }

  void write(QByteArray& out) const {
    const int perBucket = std::max<int>(8, int(fStrings.size() / 128 + 1));
    QByteArray ext;
    put16(ext, uint16_t(perBucket));

    QByteArray rec;
    uint16_t type = kSST;
    put32(rec, fReferences);
    put32(rec, uint32_t(fStrings.size()));
    const auto flush = [&] {
      record(out, type, rec);
      rec.clear();
      type = kContinue;
    };
    for (qsizetype i = 0; i < fStrings.size(); ++i) {
      const QString& s = fStrings[i];
      if (kMaxRecordData - rec.size() < 5) flush();  // header and one character
      if (i % perBucket == 0) {
        put32(ext, uint32_t(out.size() + 4 + rec.size()));
        put16(ext, uint16_t(4 + rec.size()));
        put16(ext, 0);
      }
      put16(rec, uint16_t(s.size()));
      rec.append(char(1));  // UTF-16, no rich text, no phonetics
      qsizetype done = 0;
      while (done < s.size()) {
        qsizetype n = std::min<qsizetype>(s.size() - done, (kMaxRecordData - rec.size()) / 2);
        // A surrogate pair stays in one record, so each piece is valid UTF-16 by itself.
        if (n > 0 && done + n < s.size() && s[done + n - 1].isHighSurrogate()) --n;
        if (n <= 0) {
          flush();
          rec.append(char(1));
          continue;
        }
        putUtf16(rec, QStringView(s).mid(done, n));
        done += n;
      }
    }
    flush();
    record(out, kExtSST, ext);
  }

private:
  QHash<QString, uint32_t> fIndex;
  QStringList fStrings;
  uint32_t fReferences = 0;
};

QString sheetName(const QString& title, int index, QStringList& taken) {
  QString name = title;
  for (QChar& c : name)
    if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 32) c = u'_';
  name = name.left(31);
  if (name.trimmed().isEmpty()) name = QStringLiteral("Sheet%1").arg(index + 1);
  const QString base = name;
  for (int n = 2; taken.contains(name, Qt::CaseInsensitive); ++n) {
    const QString suffix = QStringLiteral(" (%1)").arg(n);
    name = base.left(31 - suffix.size()) + suffix;
  }
  taken << name;
  return name;
}

QByteArray sheetStream(const TWorkbookSheet& sheet, StringTable& strings, bool selected) {
  const int rows = sheet.RowCount();
  const int cols = sheet.ColumnCount();
  QByteArray out;
  record(out, kBOF, bof(0x0010));
  QByteArray dim;
  put32(dim, 0);
  put32(dim, uint32_t(rows));
  put16(dim, 0);
  put16(dim, uint16_t(cols));
  put16(dim, 0);
  record(out, kDimensions, dim);
  QByteArray cell;
  for (int r = 0; r < rows; ++r) {
    const QStringList& row = sheet.Rows[r];
    for (int c = 0; c < row.size(); ++c) {
      const QString& text = row[c];
      if (text.isEmpty()) continue;
      cell.clear();
      put16(cell, uint16_t(r));
      put16(cell, uint16_t(c));
      put16(cell, kCellXF);
      double v = 0;
      if (canonicalNumber(text, v)) {
        putDouble(cell, v);
        record(out, kNumber, cell);
      } else {
        put32(cell, strings.indexOf(text));
        record(out, kLabelSST, cell);
      }
    }
  }
  QByteArray win;
  put16(win, selected ? 0x06B6 : 0x04B6);  // gridlines, headers, zeros, outline; the first selected
  put16(win, 0);
  put16(win, 0);
  put32(win, 0x40);  // automatic grid colour
  put16(win, 0);
  put16(win, 0);
  put32(win, 0);
  record(out, kWindow2, win);
  record(out, kEOF, {});
  return out;
}

QByteArray globals(const QStringList& names,
                   const StringTable& strings,
                   QList<qsizetype>& sheetOffsets) {
  QByteArray out;
  record(out, kBOF, bof(0x0005));
  QByteArray d;
  put16(d, 1200);  // UTF-16
  record(out, kCodePage, d);
  d.clear();
  for (const uint16_t v : {0, 0, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258}) put16(d, v);
  record(out, kWindow1, d);
  for (int i = 0; i < 4; ++i) {  // the default font, which the first four font slots must hold
    d.clear();
    for (const uint16_t v : {200, 0, 0x7FFF, 400, 0}) put16(d, v);
    for (const char c : {0, 0, 0, 0}) d.append(c);
    const QString face = QStringLiteral("Arial");
    d.append(char(face.size()));
    d.append(char(1));
    putUtf16(d, face);
    record(out, kFont, d);
  }
  for (int i = 0; i <= 15; ++i) {  // 15 style formats, then the cell format
    d.clear();
    put16(d, 0);
    put16(d, 0);
    put16(d,
          i < 15 ? 0xFFF5 : 0x0001);  // locked; a style whose parent is none, or a cell of style 0
    put16(d, 0x0020);                 // bottom aligned
    put16(d, 0);
    put32(d, 0);
    put32(d, 0);
    put16(d, 0x20C0);
    record(out, kXF, d);
  }
  d.clear();
  put16(d, 0x8000);   // built-in style on format 0
  d.append(char(0));  // "Normal"
  d.append(char(-1));
  record(out, kStyle, d);
  for (const QString& name : names) {
    d.clear();
    put32(d, 0);  // the sheet's offset, patched once the globals' length is known
    d.append(char(0));
    d.append(char(0));
    d.append(char(name.size()));
    d.append(char(1));
    putUtf16(d, name);
    sheetOffsets.append(out.size() + 4);
    record(out, kBoundSheet, d);
  }
  strings.write(out);
  record(out, kEOF, {});
  return out;
}

}  // namespace

QByteArray WrapWorkbookStream(QByteArray stream) {
  constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD,
                     kDifSect = 0xFFFFFFFC;
  constexpr qsizetype kSector = 512;
  // Streams below 4096 bytes would belong in the mini stream; padding keeps one layout.
  if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
  const auto streamSize = uint32_t(stream.size());
  const uint32_t w = uint32_t((stream.size() + kSector - 1) / kSector);
  stream.append(QByteArray(qsizetype(w) * kSector - stream.size(), '\0'));
  uint32_t f = 1, d = 0;
  for (;;) {
    const uint32_t total = w + 1 + f + d;
    const uint32_t f2 = (total + 127) / 128;
    const uint32_t d2 = f2 > 109 ? (f2 - 109 + 126) / 127 : 0;
    if (f2 == f && d2 == d) break;
    f = f2;
    d = d2;
  }
  const uint32_t dirSector = w;
  const uint32_t fatStart = w + 1;
  const uint32_t difStart = fatStart + f;

  QByteArray header;
  header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.append(QByteArray(16, '\0'));
  put16(header, 0x003E);
  put16(header, 0x0003);
  put16(header, 0xFFFE);
  put16(header, 9);
  put16(header, 6);
  header.append(QByteArray(6, '\0'));
  put32(header, 0);
  put32(header, f);
  put32(header, dirSector);
  put32(header, 0);
  put32(header, 4096);
  put32(header, kEnd);
  put32(header, 0);
  put32(header, d ? difStart : kEnd);
  put32(header, d);
  for (uint32_t i = 0; i < 109; ++i) put32(header, i < f ? fatStart + i : kFree);

  QByteArray dir;
  const auto entry = [&](const QString& name, uint8_t type, uint32_t child, uint32_t start,
                         uint32_t size) {
    QByteArray e;
    putUtf16(e, name);
    e.append(QByteArray(64 - e.size(), '\0'));
    put16(e, uint16_t(name.isEmpty() ? 0 : (name.size() + 1) * 2));
    e.append(char(type));
    e.append(char(type ? 1 : 0));  // black
    put32(e, kFree);
    put32(e, kFree);
    put32(e, child);
    e.append(QByteArray(16 + 4 + 16, '\0'));
    put32(e, start);
    put32(e, size);
    put32(e, 0);
    dir += e;
  };
  entry(QStringLiteral("Root Entry"), 5, 1, kEnd, 0);
  entry(QStringLiteral("Workbook"), 2, kFree, 0, streamSize);
  entry({}, 0, kFree, 0, 0);
  entry({}, 0, kFree, 0, 0);

  QByteArray fat;
  fat.reserve(qsizetype(f) * kSector);
  for (uint32_t i = 0; i < w; ++i) put32(fat, i + 1 < w ? i + 1 : kEnd);
  put32(fat, kEnd);
  for (uint32_t i = 0; i < f; ++i) put32(fat, kFatSect);
  for (uint32_t i = 0; i < d; ++i) put32(fat, kDifSect);
  while (fat.size() < qsizetype(f) * kSector) put32(fat, kFree);

  QByteArray difat;
  for (uint32_t s = 0; s < d; ++s) {
    for (uint32_t k = 0; k < 127; ++k) {
      const uint32_t i = 109 + s * 127 + k;
      put32(difat, i < f ? fatStart + i : kFree);
    }
    put32(difat, s + 1 < d ? difStart + s + 1 : kEnd);
  }

  QByteArray out;
  out.reserve(header.size() + stream.size() + (1 + f + d) * kSector);
  out += header;
  out += stream;
  out += dir;
  out += fat;
  out += difat;
  return out;
}

QByteArray Write(const QList<TWorkbookSheet>& sheets) {
  if (sheets.isEmpty()) throw EXlsWriteError(QStringLiteral("A workbook needs at least one sheet"));
  // The refusals reach the user in a message box: counts in the user's grouping.
  const auto count = [](qsizetype n) { return FormatFloat(QStringLiteral("#,##0"), double(n), userFormat()); };
  for (const TWorkbookSheet& sheet : sheets) {
    if (sheet.RowCount() > kMaxRows)
      throw EXlsWriteError(
          QStringLiteral("The sheet \"%1\" has %2 rows; an .xls sheet holds at most %3")
              .arg(sheet.Title, count(sheet.RowCount()), count(kMaxRows)));
    if (sheet.ColumnCount() > kMaxColumns)
      throw EXlsWriteError(
          QStringLiteral("The sheet \"%1\" has %2 columns; an .xls sheet holds at most %3")
              .arg(sheet.Title, count(sheet.ColumnCount()), count(kMaxColumns)));
    for (int r = 0; r < sheet.RowCount(); ++r)
      for (const QString& text : sheet.Rows[r])
        if (text.size() > kMaxTextLength)
          throw EXlsWriteError(QStringLiteral("A cell of the sheet \"%1\" in row %2 holds %3 "
                                              "characters; an .xls cell holds at most %4")
                                   .arg(sheet.Title, count(r + 1), count(text.size()),
                                        count(kMaxTextLength)));
  }
  StringTable strings;
  QStringList names;
  QList<QByteArray> streams;
  for (int i = 0; i < sheets.size(); ++i) {
    sheetName(sheets[i].Title, i, names);  // appends the name
    streams << sheetStream(sheets[i], strings, i == 0);
  }
  QList<qsizetype> offsets;
  QByteArray stream = globals(names, strings, offsets);
  for (int i = 0; i < streams.size(); ++i) {
    patch32(stream, offsets[i], uint32_t(stream.size()));
    stream += streams[i];
  }
  return WrapWorkbookStream(std::move(stream));
}

QByteArray Write(const QList<QStringList>& rows) {
  TWorkbookSheet sheet;
  sheet.Title = QStringLiteral("Sheet1");
  sheet.Rows = rows;
  return Write(QList<TWorkbookSheet>{sheet});
}

QList<QStringList> SplitTabLines(const QStringList& lines) {
  QList<QStringList> rows;
  rows.reserve(lines.size());
  for (const QString& line : lines) rows.append(line.split(u'\t'));
  return rows;
}

void SaveToFile(const QString& fileName, const QByteArray& bytes) {
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EFileError(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

}  // namespace XlsWriter
