// The file-to-layer mapper and the link filters: Process over 150 files without a server
// (target 50 ms), AddZip of a 40-member zip of about 60 MB (1.5 s, peak memory at most twice the
// unpacked size), AutoSelectFilter over 500 names (20 ms).
#include "fileset/trnFileMapper.h"

#include "fileset/LinkFilters.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ZipArchive.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <list>

namespace {

// A complete small file with a single flash at the origin. BM_MapperAddZip also uses the part
// before M02 as the header of its large members, so M02 must stay the last command.
const QByteArray kGerber = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D03*\nM02*\n";
const QByteArray kDrill = "M48\nMETRIC\nT1C0.8\n%\nT1\nX1000Y1000\nM30\n";

// A scratch configuration, so that the user's own filters do not take part.
void scratchRoot() {
  // Static, so that the directory outlives this call: a local one would be deleted on return and
  // leave the root pointing nowhere. Repeated calls set the same path.
  static QTemporaryDir root;
  setAppPathsRootForTesting(root.path());
}

QStringList names150() {
  QStringList names;
  const char* words[] = {"top",        "bottom",    "topmask", "bottommask", "topsilk",
                         "bottomsilk", "paste top", "outline", "drill",      "inner"};
  // The number at the end keeps the names distinct: i = 38 gives "project3-drill-38.gbr".
  for (int i = 0; i < 150; ++i)
    names << QStringLiteral("project%1-%2-%3.gbr")
                 .arg(i / 10)
                 .arg(QString::fromLatin1(words[i % 10]))
                 .arg(i);
  return names;
}

// The key must include its colon, since everything after it is read as the number: "VmRSS:" gives
// the current resident size, "VmHWM:" the peak. A missing file or key gives 0.
int64_t residentKB(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(key))
      return line.mid(qstrlen(key)).trimmed().split(' ').first().toLongLong();
  return 0;
}

// On Linux, writing 5 here lowers the peak to the current resident size. If the file cannot be
// opened, the old peak stays and later readings include earlier work.
void resetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

}  // namespace

static void BM_MapperProcess150(benchmark::State& state) {
  scratchRoot();
  const QStringList names = names150();
  // A list, because a QBuffer can be neither copied nor moved, and because the addresses handed to
  // the mapper must stay valid while more buffers are added.
  std::list<QBuffer> streams;
  for (const QString& n : names) {
    QBuffer& b = streams.emplace_back();
    b.setData(n.contains(QLatin1String("drill")) ? kDrill : kGerber);
    b.open(QIODevice::ReadOnly);
  }
  for (auto _ : state) {
    TtrnFileMapper mapper;
    auto it = streams.begin();
    for (const QString& n : names) mapper.Add(n, &*it++, ftXGerber);
    mapper.Process();
    benchmark::DoNotOptimize(mapper.FMethod);
  }
}
BENCHMARK(BM_MapperProcess150)->Unit(benchmark::kMillisecond);

static void BM_MapperAddZip(benchmark::State& state) {
  // The library may call this function more than once. Both statics are filled in the same branch,
  // so the zip is built once and its unpacked size still matches it.
  static QByteArray zipBytes;
  static int64_t unpacked = 0;
  if (zipBytes.isEmpty()) {
    ZipArchive zip{QByteArray(), ZipArchive::Mode::ReadWrite};
    QRandomGenerator rng(7);
    for (int m = 0; m < 40; ++m) {
      QByteArray text = kGerber.left(kGerber.indexOf("M02"));
      // Each member grows to at least 3,350,000 bytes, so the 40 of them unpack to about 134 MB.
      // The fixed seed gives the same contents in each run.
      while (text.size() < 3'350'000)
        text += "X" + QByteArray::number(rng.bounded(100000000)) + "Y" +
                QByteArray::number(rng.bounded(100000000)) + "D01*\n";
      text += "M02*\n";
      unpacked += text.size();
      zip.Add(QStringLiteral("layer%1.gbr").arg(m), text);
    }
    zipBytes = zip.Commit();
  }
  QBuffer stream;
  stream.setData(zipBytes);
  stream.open(QIODevice::ReadOnly);
  int64_t peakKB = 0;
  for (auto _ : state) {
    // The order matters: the peak is reset first, then the base is read, so that the later
    // difference is the growth during this AddZip alone.
    resetPeak();
    const int64_t before = residentKB("VmRSS:");
    TtrnFileMapper mapper;
    mapper.AddZip(stream);
    peakKB = std::max(peakKB, residentKB("VmHWM:") - before);
    benchmark::DoNotOptimize(mapper.FFiles.data());
  }
  state.counters["zip_MB"] = zipBytes.size() / 1e6;
  state.counters["unpacked_MB"] = unpacked / 1e6;
  // kB times 1024 over bytes gives a plain ratio: a growth of 268 MB for 134 MB unpacked reads as
  // 2.
  state.counters["peak_over_unpacked"] = peakKB * 1024.0 / unpacked;
}
BENCHMARK(BM_MapperAddZip)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_AutoSelectFilter500(benchmark::State& state) {
  // Must come before the configuration is opened below, or the filter switches would be written to
  // the user's own settings.
  scratchRoot();
  QString names;
  for (int i = 0; i < 50; ++i)
    for (const char* ext :
         {".GTL", ".GBL", ".GTO", ".GBO", ".GTS", ".GBS", ".GKO", ".TXT", ".G1", ".REP"})
      names += QStringLiteral("board%1").arg(i) + QString::fromLatin1(ext) + QStringLiteral("\r\n");
  // Every built-in filter enabled: the longest list the names are tried against.
  TIniFile config(ConfigIniPath());
  for (const char* key : {"Tarnis_Cadint", "Tarnis_Eagle", "Tarnis_Orcad", "Tarnis_Protel",
                          "Tarnis_Proteus", "Tarnis_ProtGbr", "Tarnis_Cadint4", "Tarnis_Simple"})
    config.WriteBool(QStringLiteral("ImportFilters"), QString::fromLatin1(key), true);
  TLinkFilters list;
  list.Create();
  for (auto _ : state) {
    list.AutoSelectFilter(names);
    benchmark::DoNotOptimize(list.CurrentIndex());
  }
}
BENCHMARK(BM_AutoSelectFilter500)->Unit(benchmark::kMillisecond);
