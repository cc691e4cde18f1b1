#pragma once

// Old order packages as the old ordering program wrote them: its records, and packages zipped
// from them by Debian's zip and 7z, for the tests and the benchmark.

#include "geometry/QelBase.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtEndian>

#include <utility>
#include <vector>

namespace oldmoskit {

using namespace Qt::StringLiterals;

// The old ordering program wrote every package with this passphrase; fixtures are made the same
// way so that the reader must supply it.
inline const QString kPassphrase = u"QK7TWM"_s;

// ---- members as the old program wrote them ------------------------------------------------------

template <class T>
inline QByteArray le(T v) {
  QByteArray b(sizeof(T), '\0');
  qToLittleEndian(v, b.data());
  return b;
}

inline void put(QByteArray& record, qsizetype at, const QByteArray& bytes) {
  record.replace(at, bytes.size(), bytes);
}

inline QByteArray shortString(const QByteArray& text, int chars) {
  QByteArray b(chars + 1, '\0');
  b[0] = char(text.size());
  b.replace(1, text.size(), text);
  return b;
}

inline QByteArray settings(const QByteArray& cadProg,
                           const QByteArray& version = "3",
                           const QByteArray& aptTable = "GERBER-APT") {
  QByteArray r(120, '\0');
  put(r, 0, shortString(version, 10));
  put(r, 11, shortString("5.1", 12));
  put(r, 24, le<int32_t>(77));
  r[46] = 2;
  r[47] = 4;
  put(r, 50, shortString(aptTable, 20));
  put(r, 71, shortString(cadProg, 20));
  put(r, 113, shortString("INCH", 6));
  return r;
}

inline QByteArray layer(const QByteArray& name,
                        int32_t code,
                        uint8_t type,
                        uint8_t column,
                        bool plated = false,
                        const QByteArray& description = "") {
  QByteArray r(72, '\x7f');  // the reserved bytes hold rubbish
  put(r, 0, shortString(name, 30));
  put(r, 31, shortString(description, 30));
  r[62] = plated ? 1 : 0;
  put(r, 64, le<int32_t>(code));
  r[68] = char(type);
  r[69] = char(column);
  return r;
}

struct Tool {
  QByteArray units;
  uint16_t diameter;
  bool plated;
};

inline QByteArray drillLayer(uint16_t number,
                             int32_t from,
                             int32_t to,
                             const QByteArray& description,
                             const std::vector<Tool>& tools) {
  QByteArray r(8804, '\0');
  put(r, 0, le<uint16_t>(number));
  put(r, 4, le<int32_t>(from));
  put(r, 8, le<int32_t>(to));
  put(r, 14, shortString(description, 100));
  r[120] = char(tools.size());
  for (size_t i = 1; i <= tools.size(); ++i) {
    const qsizetype at = 92 + 34 * qsizetype(i);
    put(r, at, shortString(tools[i - 1].units, 21));
    put(r, at + 22, le<uint16_t>(tools[i - 1].diameter));
    r[at + 28] = tools[i - 1].plated ? 1 : 0;
  }
  return r;
}

// A hole of the old (32 bytes) or new (28 bytes) record; tool 0 old, -1 new ends a list.
inline QByteArray hole(bool old, int32_t x, int32_t y, int tool) {
  QByteArray r(old ? 32 : 28, '\0');
  put(r, 0, le<int32_t>(x));
  put(r, 4, le<int32_t>(y));
  if (old)
    put(r, 26, le<uint16_t>(uint16_t(tool)));
  else
    r[25] = char(int8_t(tool));
  return r;
}
inline QByteArray endOfHoles(bool old) {
  return hole(old, 0, 0, old ? 0 : -1);
}

inline QByteArray route(float size, uint8_t style, bool plated) {
  QByteArray r(16, '\0');
  put(r, 8, le<float>(size));
  r[12] = char(style);
  r[13] = plated ? 1 : 0;
  return r;
}

inline QByteArray segment(TQelPoint start, TQelPoint end, TQelPoint centre, uint8_t kind) {
  QByteArray r(32, '\0');
  for (auto [at, p] : {std::pair{0, start}, {8, end}, {16, centre}}) {
    put(r, at, le<int32_t>(p.X));
    put(r, at + 4, le<int32_t>(p.Y));
  }
  r[24] = char(kind);
  put(r, 26, le<uint16_t>(1));
  return r;
}
inline QByteArray line(TQelPoint a, TQelPoint b) {
  return segment(a, b, {}, 2);
}
inline const QByteArray kEndOfSegments(32, '\0');

// ---- packages
// -------------------------------------------------------------------------------------

enum class Packer { Plain, ZipCrypto, Aes256 };

using Members = std::vector<std::pair<QString, QByteArray>>;

inline bool run(const QString& program, const QStringList& args, const QString& dir) {
  QProcess p;
  p.setWorkingDirectory(dir);
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The package's bytes, made by Debian's zip (ZipCrypto) or 7z (AES-256) and proved by unzip or
// 7z; empty when a tool failed.
inline QByteArray pack(const Members& members, Packer packer) {
  QTemporaryDir dir;
  if (!dir.isValid()) return {};
  QStringList names;
  for (const auto& [name, bytes] : members) {
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(bytes);
    names << name;
  }
  const QString zip = u"package.mos.zip"_s;
  bool made = false;
  switch (packer) {
    case Packer::Plain:
      made = run(u"zip"_s, QStringList{u"-q"_s, zip} + names, dir.path());
      break;
    case Packer::ZipCrypto:
      made = run(u"zip"_s, QStringList{u"-q"_s, u"-P"_s, kPassphrase, zip} + names, dir.path());
      break;
    case Packer::Aes256:
      made = run(u"7z"_s,
                 QStringList{u"a"_s, u"-bso0"_s, u"-bsp0"_s, u"-tzip"_s, u"-mem=AES256"_s,
                             u"-p"_s + kPassphrase, zip} +
                     names,
                 dir.path());
      break;
  }
  // unzip knows no AES: 7z proves those.
  const bool proved =
      packer == Packer::Aes256
          ? run(u"7z"_s, {u"t"_s, u"-bso0"_s, u"-p"_s + kPassphrase, zip}, dir.path())
          : run(u"unzip"_s, {u"-tq"_s, u"-P"_s, kPassphrase, zip}, dir.path());
  if (!made || !proved) return {};
  QFile f(dir.filePath(zip));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace oldmoskit
