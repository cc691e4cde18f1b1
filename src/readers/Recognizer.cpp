#include "readers/Recognizer.h"

#include "platform/Archive.h"
#include "platform/Codec1252.h"
#include "platform/Exception.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>
#include <string_view>

namespace {

// The stream's bytes from position 0, fetched only as far as a test looks: typing a 1 GB file must
// not read 1 GB.
class ByteSource {
public:
  explicit ByteSource(QIODevice& device)
      : fDevice(device), fSize(std::max<qint64>(device.size(), 0)) {
    fDevice.seek(0);
  }

  qint64 Size() const { return fSize; }
  // The byte at index, or -1 beyond the end.
  int At(qint64 index) {
    if (index < 0 || index >= fSize) return -1;
    if (index >= fBytes.size() && !fetch(index + 1)) return -1;
    return static_cast<uint8_t>(fBytes[index]);
  }
  // Up to count bytes from index.
  QByteArray Mid(qint64 index, qint64 count) {
    fetch(index + count);
    return fBytes.mid(index, count);
  }
  // Everything, or nullopt when the stream holds more than limit bytes.
  std::optional<QByteArray> All(qint64 limit) {
    if (fSize > limit) return std::nullopt;
    fetch(fSize);
    return fBytes;
  }

private:
  bool fetch(qint64 wanted) {
    wanted = std::min(wanted, fSize);
    while (fBytes.size() < wanted && !fEnd) {
      const qint64 step = std::max<qint64>(wanted - fBytes.size(), 64 * 1024);
      const QByteArray more = fDevice.read(std::min(step, fSize - fBytes.size()));
      if (more.isEmpty()) fEnd = true;  // the size promised more than the device gives
      fBytes.append(more);
    }
    return fBytes.size() >= wanted;
  }

  QIODevice& fDevice;
  qint64 fSize;
  QByteArray fBytes;
  bool fEnd = false;
};

// What one look into nested archives has used so far, against its limits.
struct ProbeBudget {
  const ArchiveProbeLimits& limits;
  int depth = 0;  // archives around the stream being typed
  int64_t used = 0;
  int members = 0;
};

TFileType recognize(QIODevice& stream, bool probeArchives, ProbeBudget& budget);

// clang-format off
constexpr std::array<const char*, 10> kCommentStarts = {
    "G4", "*G4", "G04", "*G04", "M45", "M47", "M49", "/", "(", ";"};
// "RO" (layer rotation) is old but still written by some tools; without it such files were text.
constexpr std::array<const char*, 31> kExtendedCodes = {
    "AB", "AD", "AM", "AS", "AV", "DR", "FS", "IC", "IF", "IJ", "IN", "IO", "IP", "IR", "KO",
    "LM", "LN", "LP", "LR", "LS", "MI", "MO", "OF", "PF", "RO", "SF", "SR", "TA", "TD", "TF", "TO"};
constexpr std::array<const char*, 6> kMotionCodes = {"G00", "G01", "G02", "G03", "G32", "G33"};
// clang-format on

bool isGerberChar(int c) {
  return (c >= '0' && c <= '9') || c == '%' || c == '*' || c == '+' || c == '-' || c == 'D' ||
         c == 'G' || c == 'I' || c == 'J' || c == 'M' || c == 'N' || c == 'X' || c == 'Y';
}

bool isDrillChar(int c) {
  static constexpr std::string_view kOthers = " %+,-.BCFGHMRSTXY";
  return (c >= '0' && c <= '9') || kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isSiebMeyerChar(int c) {
  static constexpr std::string_view kOthers = "$%+,-.@KMNRSTVXYZ";
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'H') ||
         kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isTextChar(int c) {
  return (c >= 7 && c <= 13) || c == 26 || c >= 32;
}

template <size_t N>
bool startsWithAny(QStringView line, const std::array<const char*, N>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* w) { return line.startsWith(QLatin1String(w)); });
}

bool isCommentStart(const QString& line) {
  return startsWithAny(line, kCommentStarts);
}

bool isGerberLine(const QString& trimmed) {
  return trimmed.contains(QLatin1Char('*')) || isCommentStart(trimmed) ||
         trimmed == QLatin1String("%");
}

bool isDrillHeaderLine(const QString& line, bool hasSpace) {
  return hasSpace || (!line.startsWith(QLatin1Char('X')) && !line.startsWith(QLatin1Char('Y')) &&
                      line != QLatin1String("G9"));
}

// The scan over the first few kilobytes that tells the text formats apart. Reads one byte at a
// time like a tape: flags start optimistic and fall as soon as a byte contradicts them.
TFileType scanText(ByteSource& src, qint64 skip) {
  bool gerber = true, extended = false, noApertureDef = true, noFormat = true, noCoordinates = true;
  bool siebMeyer = false, drill = true, plainText = true, rtf = false, xyr = false;
  bool routing = false, xml = false, ipc2581 = false, ipcJob = false, ipcUnits = false;
  bool insideExtended = false, m48Seen = false, drillHeader = true;
  qint64 limit = 3000;
  QString line;
  bool lineHasY = false,
       lineHasSpace = false;  // kept as bytes arrive: a line may be megabytes long
  const qint64 size = src.Size();

  for (qint64 index = skip;; ++index) {
    int b = src.At(index);
    if (b < 0) break;
    const qint64 pos = index + 1;  // the stream's position after reading the byte

    const bool ignored = b < 32 && pos > size - 6;  // control bytes in the file's tail
    if (!ignored) {
      if (b == 0 || b == 10 || b == 13) {
        const QString trimmed = line.trimmed();
        if (gerber && !trimmed.isEmpty() && !insideExtended) gerber = isGerberLine(trimmed);
        if (line.startsWith(QLatin1String("%%10")) || line.startsWith(QLatin1String("%%30")) ||
            line.startsWith(QLatin1String("%%50")))
          siebMeyer = true;
        if (line.startsWith(QLatin1String("{\\rtf1\\"), Qt::CaseInsensitive)) rtf = true;
        if (line.startsWith(QLatin1String(";XYR Tar"))) xyr = true;
        if (line.startsWith(QLatin1String("<?xml "), Qt::CaseInsensitive)) xml = true;
        if (line.startsWith(QLatin1String("<IPC-2581 "), Qt::CaseInsensitive)) ipc2581 = true;
        if (line.startsWith(QLatin1String("P  JOB ")) || line == QLatin1String("P  JOB"))
          ipcJob = true;
        if (line.startsWith(QLatin1String("P  UNITS "))) ipcUnits = true;
        line.clear();
        lineHasY = lineHasSpace = false;
      } else {
        line.append(QChar(b));
        lineHasY = lineHasY || b == 'Y';
        lineHasSpace = lineHasSpace || b == ' ';
      }

      if (rtf || xyr || ipc2581 || (ipcJob && ipcUnits)) break;
      if (pos >= limit - 5 && extended && noCoordinates) limit += 500;
      if (line == QLatin1String("*")) line.clear();

      if (!line.isEmpty()) {
        if (plainText) plainText = isTextChar(b);
        const bool skipLine =
            isCommentStart(line) || (drill && m48Seen && line.startsWith(QLatin1Char('#')));
        if (!skipLine) {
          if (siebMeyer) siebMeyer = isSiebMeyerChar(b);
          if (drill) {
            if (line.startsWith(QLatin1String("M48"))) {
              drillHeader = true;
              m48Seen = true;
            } else if (line.startsWith(QLatin1String("M95"))) {
              drillHeader = false;
            }
            if (!routing && startsWithAny(QStringView(line).left(3), kMotionCodes)) {
              routing = true;
              noCoordinates = false;
            }
            if (b == '%') drillHeader = false;
            if (drillHeader && line.size() > 1) drillHeader = isDrillHeaderLine(line, lineHasSpace);
            if (line.startsWith(QLatin1Char('X')) && lineHasY) noCoordinates = false;
            if (b == '\t' && src.At(index + 1) == 'M') b = ' ';  // a tab before M is a blank
            // Route arcs give their radius (A) or their centre (I, J): letters a drill file
            // otherwise never holds.
            const bool arcLetter = b == 'A' || b == 'I' || b == 'J';
            if (!drillHeader && !(routing && arcLetter)) drill = isDrillChar(b);
          }
          if (b != 8 && b != ' ' && gerber) {
            if (b == '%') {
              if (insideExtended) {
                insideExtended = false;
              } else {
                const int c1 = src.At(index + 1), c2 = src.At(index + 2);
                for (const char* code : kExtendedCodes) {
                  if (c1 != code[0] || c2 != code[1]) continue;
                  insideExtended = extended = true;
                  if (code[0] == 'A' && code[1] == 'D') noApertureDef = false;
                  if (code[0] == 'F' && code[1] == 'S') noFormat = false;
                  break;
                }
              }
            } else if (insideExtended) {
              if (line.startsWith(QLatin1String("AD"))) noApertureDef = false;
              if (line.startsWith(QLatin1String("FS"))) noFormat = false;
            } else {
              gerber = isGerberChar(b);
              if (b == 'X' || b == 'Y') noCoordinates = false;
            }
          }
        }
      }
    }
    if (pos == limit) break;
    if (gerber && !noCoordinates && pos > 50) break;
  }

  // RS-274X with its format statement is Gerber data even when it draws nothing (an empty layer
  // of a set); without coordinates, other text would pass for the older formats.
  if (noCoordinates) {
    drill = false;
    gerber = gerber && extended && !noFormat;
  }
  if (noFormat) extended = false;
  if (drillHeader) drill = false;

  TFileType result = ftOther;
  if (plainText) result = ftText;
  if (xml) result = ftXML;
  if (xml && ipc2581) result = ft2581;
  if (plainText && ipcJob && ipcUnits) result = ft356;
  if (rtf) result = ftRTF;
  if (drill) result = routing ? ftExcellon : ftDrill;
  if (siebMeyer) result = ftSiebMeyer;
  if (gerber) result = ftGerber;
  if (gerber && extended) result = ftXGerber;
  if (gerber && extended && noApertureDef) result = ftXGbrNoApt;
  if (xyr) result = ftXYR;
  return result;
}

uint32_t littleEndian(const QByteArray& bytes, qsizetype at, int count) {
  uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bytes[at + i]);
  return v;
}

// An old spreadsheet inside a compound file: the directory names the workbook stream. A damaged
// header gives ftOther rather than an error, so one bad upload cannot stop typing the others.
TFileType probeCompoundFile(ByteSource& src) {
  const QByteArray header = src.Mid(0, 512);
  if (header.size() < 52 || header.mid(4, 4) != QByteArray("\xA1\xB1\x1A\xE1", 4)) return ftOther;
  const uint32_t shift = littleEndian(header, 30, 2);
  if (shift < 7 || shift > 30) return ftOther;  // sectors below 128 bytes or beyond 32 bits
  const int64_t sectorSize = int64_t{1} << shift;
  const int64_t dirSector = static_cast<int32_t>(littleEndian(header, 48, 4));
  const int64_t dirOffset = (dirSector + 1) * sectorSize;
  if (dirOffset < 0 || dirOffset > INT32_MAX) return ftOther;

  bool root = false, book = false;
  for (int64_t entry = 0; entry < sectorSize / 128; ++entry) {
    const QByteArray bytes = src.Mid(dirOffset + entry * 128, 64);
    if (bytes.isEmpty()) break;  // the directory lies beyond the end
    QString name;
    for (qsizetype i = 0; i + 1 < bytes.size() && name.size() < 31; i += 2) {
      const char16_t c = static_cast<char16_t>(littleEndian(bytes, i, 2));
      if (c == 0) break;
      name.append(QChar(c));
    }
    root = root || name.compare(QLatin1String("Root Entry"), Qt::CaseInsensitive) == 0;
    book = book || name.compare(QLatin1String("Book"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0;
  }
  return root && book ? ftExcel : ftOther;
}

// A job file is JSON; only the keys tell it from other JSON. The keys are ASCII, so a search of the
// bytes without regard to ASCII case finds what a search of the decoded text would.
bool isGerberJob(QIODevice& device) {
  static const std::array<QByteArray, 6> kKeys = {
      "\"header\":", "\"generationsoftware\":", "\"size\":", "\"x\":",
      "\"y\":",      "\"layernumber\":"};
  std::array<bool, 6> found{};
  constexpr qsizetype kOverlap = 32;   // longer than every key, so none is cut between chunks
  const qint64 before = device.pos();  // where the ByteSource goes on reading
  device.seek(0);
  QByteArray window;
  for (;;) {
    const QByteArray chunk = device.read(1 << 20);
    if (chunk.isEmpty()) break;
    window = window.right(kOverlap) + chunk.toLower();
    for (size_t i = 0; i < kKeys.size(); ++i) found[i] = found[i] || window.contains(kKeys[i]);
  }
  device.seek(before);
  return (found[0] && found[1]) || (found[2] && found[3] && found[4] && found[5]);
}

bool isTarHeader(ByteSource& src) {
  if (src.Size() <= 264) return false;
  for (int i = 0; i < 4; ++i)
    if (src.At(i) < 32 || src.At(i) > 126) return false;
  // Numeric fields end in NUL or, as POSIX allows and bsdtar writes for size and time, in a space.
  for (int i : {107, 115, 123, 135, 147})
    if (src.At(i) != 0 && src.At(i) != ' ') return false;
  static constexpr char kUstar[] = "ustar ";
  for (int i = 0; i < 6; ++i) {
    const int b = src.At(257 + i);
    if (b != 0 && b != kUstar[i]) return false;
  }
  return src.At(263) >= 0 && src.At(264) >= 0;
}

bool isDxf(ByteSource& src, qint64 skip) {
  const QStringList lines =
      Codec1252::decode(src.Mid(skip, 200)).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  qsizetype count = lines.size();
  if (count > 0 && lines.last().isEmpty()) --count;  // a final line break ends the last line
  qsizetype i = 0;
  while (i < count && lines[i].trimmed() == QLatin1String("999")) i += 2;
  if (i >= count - 7) return false;
  const auto is = [&](qsizetype k, const char* text) {
    return lines[k].trimmed() == QLatin1String(text);
  };
  if (!is(i, "0") || !is(i + 1, "SECTION") || !is(i + 2, "2")) return false;
  return (is(i + 3, "HEADER") && is(i + 4, "9") && lines[i + 5].startsWith(QLatin1Char('$'))) ||
         (is(i + 3, "CLASSES") && is(i + 4, "0") && is(i + 5, "CLASS")) ||
         (is(i + 3, "TABLES") && is(i + 4, "0") && is(i + 5, "TABLE")) ||
         (is(i + 3, "BLOCKS") && is(i + 4, "0") && is(i + 5, "BLOCK")) ||
         (is(i + 3, "ENTITIES") && is(i + 4, "0"));
}

// Thrown out of the member walk once the answer is known.
struct ProbeDecided {};

// ODB++ jobs and office documents travel as archives; the member names and the members' own kinds
// tell them from archives of ordinary CAM files.
TFileType probeArchive(ByteSource& src, TFileType kind, ProbeBudget& budget) {
  const ArchiveProbeLimits& limits = budget.limits;
  if (budget.depth > limits.maxDepth) return kind;
  const std::optional<QByteArray> bytes = src.All(limits.maxTotalSize - budget.used);
  if (!bytes) return kind;

  try {
    // The archive reader keeps the look to the limits on the bytes as they come out: a member
    // stops at the member size, at the size its header states and at what is left of the budget
    // of the whole look. Only the members that get typed are unpacked, so an oversized member
    // that the names make irrelevant does not stop the look.
    ArchiveLimits archiveLimits;
    archiveLimits.maxTotalSize = limits.maxTotalSize - budget.used;
    archiveLimits.maxMemberSize = std::min(limits.maxMemberSize, archiveLimits.maxTotalSize);
    archiveLimits.maxDepth = 0;
    Archive archive(*bytes, QString(), archiveLimits);

    // The names decide first: they need no unpacking, and the first name that decides ends the
    // look.
    const QList<ArchiveMember>& members = archive.Members();
    QList<bool> toType(members.size(), false);
    QString odbRoot;
    bool odbRootKnown = false, rels = false, coreXml = false;
    for (qsizetype i = 0; i < members.size(); ++i) {
      const QString name =
          QString(members[i].name).replace(QLatin1Char('/'), QLatin1Char('\\')).toUpper();
      if (odbRootKnown && name.startsWith(odbRoot)) continue;
      if (name == QLatin1String("META-INF\\MANIFEST.XML")) return ftOpenDoc;
      rels = rels || name == QLatin1String("_RELS\\.RELS");
      coreXml = coreXml || name == QLatin1String("DOCPROPS\\CORE.XML");
      if (rels && coreXml) return ftOOXML;
      if (name.endsWith(QLatin1String("MATRIX\\MATRIX"))) {
        odbRoot = name.chopped(13);
        odbRootKnown = true;
      }
      toType[i] = members[i].size != 0;
    }
    for (qsizetype i = 0; i < members.size(); ++i)
      if (toType[i] && members[i].size > limits.maxMemberSize) return kind;

    int gerbers = 0, odbs = 0;
    const auto decided = [&] { return gerbers > 0 || (!odbRootKnown && odbs > 1); };
    const qsizetype last = toType.lastIndexOf(true);
    if (last >= 0) {
      qsizetype current = -1;  // the member being visited
      try {
        archive.ReadAll(
            [&](const ArchiveMember&, const QByteArray& data) {
              if (!data.isEmpty()) {
                budget.used += data.size();
                if (++budget.members > limits.maxMembers) throw ProbeDecided();
                QBuffer buffer;
                buffer.setData(data);
                buffer.open(QIODevice::ReadOnly);
                ++budget.depth;
                const TFileType type = recognize(buffer, true, budget);
                --budget.depth;
                if (type == ftGerber || type == ftXGerber || type == ftXGbrNoApt) ++gerbers;
                if (type == ftODB) ++odbs;
              }
              if (current >= last || decided()) throw ProbeDecided();
            },
            [&](int i) {
              current = i;
              return toType[i];
            });
      } catch (const ProbeDecided&) {
      }
      if (budget.members > limits.maxMembers) return kind;
    }
    return (odbRootKnown || odbs == 1) && gerbers == 0 ? ftODB : kind;
  } catch (const EArchiveError&) {
    return kind;  // damaged, or beyond the limits
  }
}

TFileType decide(QIODevice& stream, bool probeArchives, ProbeBudget& budget) {
  ByteSource src(stream);
  const qint64 size = src.Size();
  if (size <= 6) return scanText(src, 0);

  const QByteArray head = src.Mid(0, 8);
  const auto starts = [&](const char* sig, int n) { return head.startsWith(QByteArray(sig, n)); };
  TFileType result = ftOther;
  qint64 skip = 0;

  if (starts("PK\x03\x04", 4) || starts("PK\x05\x06", 4) || starts("PK\x07\x08", 4)) {
    if (size > 64) result = ftZip;
  } else if (starts("QEL\x04", 4) || starts("QEL\x06", 4) || starts("QEL\x08", 4)) {
    return ftQEL;
  } else if (starts("Rar!\x1A\x07", 6)) {
    return ftRar;
  } else if (starts("%PDF", 4)) {
    return ftPDF;
  } else if (starts("GIF8", 4) || starts("\x89PNG", 4)) {
    return ftPicture;
  } else if (starts("OggS", 4)) {
    return ftOther;
  } else if (starts("\x09\x00\x04\x00", 4) || starts("\x09\x02\x06\x00", 4) ||
             starts("\x09\x04\x06\x00", 4) || starts("\x09\x08\x08\x00", 4) ||
             starts("\x09\x08\x10\x00", 4)) {
    return ftExcel;
  } else if (starts("\xD0\xCF\x11\xE0", 4)) {
    return probeCompoundFile(src);
  } else if (starts("\xFF\xFE\x00\x00", 4) || starts("\x00\x00\xFE\xFF", 4) ||
             starts("\x84\x31\x95\x33", 4) || starts("\xDD\x73\x66\x73", 4)) {
    skip = 4;
  }

  if (starts("\xEF\xBB\xBF", 3) || starts("\xF7\x64\x4C", 3) || starts("\x0E\xFE\xFF", 3) ||
      starts("\xFB\xEE\x28", 3))
    skip = 3;
  if (starts("\x2B\x2F\x76", 3)) skip = 4;

  if (starts("BM", 2)) return ftPicture;
  if (starts("\x1F\x8B\x08", 3)) result = ftGzip;
  if (starts("\xFF\xD8\xFF", 3)) return ftPicture;
  if (starts("\xFF\xFB", 2)) return ftOther;
  if ((starts("\xFF\xFE", 2) || starts("\xFE\xFF", 2)) && skip != 4) skip = 2;

  if (result == ftOther && head.startsWith('{') && isGerberJob(stream)) return ftGerberJob;
  if (result == ftOther && isTarHeader(src)) result = ftTar;
  if (result == ftZip || result == ftGzip || result == ftTar)
    return probeArchives ? probeArchive(src, result, budget) : result;
  if (result == ftOther && size > 200 && isDxf(src, skip)) return ftDXF;
  return scanText(src, skip);
}

TFileType recognize(QIODevice& stream, bool probeArchives, ProbeBudget& budget) {
  struct Rewind {
    QIODevice& device;
    ~Rewind() { device.seek(0); }
  } rewind{stream};
  if (!stream.isReadable()) return ftOther;
  return decide(stream, probeArchives, budget);
}

// The lines in which a Gerber file's attributes are looked for.
constexpr int kAttributeLines = 41;

// The first count lines from the device's position, in the ANSI code page; reads no further than
// the lines reach.
QStringList firstLines(QIODevice& device, int count) {
  QByteArray bytes;
  int breaks = 0;
  bool afterCr = false;
  while (breaks < count) {
    const QByteArray chunk = device.read(64 * 1024);
    if (chunk.isEmpty()) break;
    for (const char c : chunk) {
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      afterCr = c == '\r';
      if (c == '\r' || c == '\n') ++breaks;
    }
    bytes += chunk;
  }
  QStringList lines =
      Codec1252::decode(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  if (lines.size() > count) lines.erase(lines.begin() + count, lines.end());
  return lines;
}

}  // namespace

QByteArray AttributeHead(const QByteArray& bytes) {
  // Line breaks counted as firstLines counts them: CR, LF, or the two together.
  int breaks = 0;
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const char c = bytes.at(i);
    if (c != '\r' && c != '\n') continue;
    if (c == '\r' && i + 1 < bytes.size() && bytes.at(i + 1) == '\n') ++i;
    if (++breaks == kAttributeLines) return bytes.left(i + 1);
  }
  return bytes;
}

TFileType RecognizeFileType(QIODevice* stream, bool probeArchives) {
  if (!stream) return ftOther;
  return RecognizeFileType(*stream, probeArchives);
}

TFileType RecognizeFileType(QIODevice& stream, bool probeArchives) {
  return RecognizeFileType(stream, probeArchives, ArchiveProbeLimits());
}

TFileType RecognizeFileType(QIODevice& stream,
                            bool probeArchives,
                            const ArchiveProbeLimits& limits) {
  ProbeBudget budget{limits};
  return recognize(stream, probeArchives, budget);
}

TFileType RecognizeFileTypeOfFile(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
  return RecognizeFileType(file, true);
}

bool IsGerberOrDrill(TFileType fileType) {
  switch (fileType) {
    case ftGerber:
    case ftXGerber:
    case ftXGbrNoApt:
    case ftSiebMeyer:
    case ftDrill:
    case ftExcellon:
      return true;
    default:
      return false;
  }
}

QString FileTypeName(TFileType fileType) {
  return FileTypeName(static_cast<int>(fileType));
}

QString FileTypeName(int fileType) {
  // clang-format off
  static const std::array<const char*, 30> kNames = {
      "Basic Gerber", "Gerber", "Partial Gerber", "Sieb & Meyer", "Drill", "Text", "PDF", "RTF",
      "Zip archive", "Other", "Unused", "Pick & Place", "XYR PnP", "Excellon", "Rar archive",
      "QEL archive", "Open Document", "Office Open XML", "gzip archive", "XML file", "IPC-2581",
      "tar archive", "ODB++", "Picture", "HP-GL", "Gerber Job file", "MS Excel", "Bill of Matl's",
      "DXF", "IPC-D-356"};
  // clang-format on
  if (fileType < 0 || fileType >= static_cast<int>(kNames.size())) return QStringLiteral("Other");
  return QString::fromLatin1(kNames[fileType]);
}

QString GetX2FileFunction(QIODevice& stream) {
  static const QLatin1String kAttribute("TF.FileFunction,");
  const QStringList lines = firstLines(stream, kAttributeLines);
  stream.seek(stream.size());
  for (const QString& line : lines) {
    const qsizetype at = line.indexOf(kAttribute, 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    QString value = line.mid(at + kAttribute.size());
    if (value.endsWith(QLatin1Char('%'))) value.chop(1);
    if (value.endsWith(QLatin1Char('*'))) value.chop(1);
    return value;
  }
  return QString();
}

int GerberAttributeLevel(QIODevice& stream) {
  stream.seek(0);
  const QStringList lines = firstLines(stream, kAttributeLines);
  stream.seek(0);
  bool x2 = false, extended = false, coordinates = false;
  const auto has = [](const QString& line, const char* text) {
    return line.contains(QLatin1String(text), Qt::CaseInsensitive);
  };
  for (const QString& line : lines) {
    if (has(line, "%TA.AperFunction,Component") || (has(line, "%TO.C") && !has(line, "%TO.C,")))
      return 4;
    x2 = x2 || has(line, "%TF.") || has(line, "%TA.") || has(line, "%TD.");
    extended = extended || has(line, "ADD") || has(line, "%");
    coordinates = coordinates || (has(line, "X") && has(line, "Y") && has(line, "*"));
  }
  return x2 ? 3 : extended ? 2 : coordinates ? 1 : 0;
}
