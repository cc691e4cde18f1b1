// Real customers' sets from the corpus, mapped with every built-in filter enabled and no server.
// The expected layer of each file was read from the file itself (its layer words, the CAD
// program's report, what it draws), never from our output. A regression shows as a diff of IDs.

#include "TestPaths.h"
#include "fileset/trnFileMapper.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <list>

namespace {

constexpr int32_t kThrough = 766;  // the through drill; 512 (the first plated drill layer) counts
constexpr int32_t kAny = -99;      // the file does not tell what it is: not checked

struct Expect {
  const char* file;
  int32_t id;
  const char* miss = nullptr;  // why our rules cannot get it right
};

struct CorpusSet {
  const char* folder;
  std::vector<Expect> files;
};

const CorpusSet kSets[] = {
    {"protel-pnp",
     {{"Assembly_Drawings.pdf", 128},
      {"Final_Artwork_Prints.pdf", 128},
      {"Pick_Place_for_SE_SG_IF_V2.csv", 128},
      {"Pick_Place_for_SE_SG_IF_V2.txt", 0},
      {"README.txt", 0},
      {"SE_SG_IF_V2.DRL", 0},  // the CAD program's binary drill file, no drill data we read
      {"SE_SG_IF_V2.DRR", 0},
      {"SE_SG_IF_V2.GBL", 1281},
      {"SE_SG_IF_V2.GBO", 1025},
      {"SE_SG_IF_V2.GBS", 1024},
      {"SE_SG_IF_V2.GD1", 1792},  // the drill drawing (the .REP report), on a user layer
      {"SE_SG_IF_V2.GG1", 1792, "drill guide: no style word, so no layer"},
      {"SE_SG_IF_V2.GM1", 260},  // "M1 NC", the milling outline
      {"SE_SG_IF_V2.GM2", 1792,
       "\"M2 BEM\" is dimensioning, but the filter's \".GM\" takes every mechanical layer as "
       "outline"},
      {"SE_SG_IF_V2.GTL", 1280},
      {"SE_SG_IF_V2.GTO", 769},
      {"SE_SG_IF_V2.GTS", 768},
      {"SE_SG_IF_V2.LDP", 0},
      {"SE_SG_IF_V2.REP", 0},
      {"SE_SG_IF_V2.RUL", 0},
      {"SE_SG_IF_V2.TXT", kThrough},
      {"SE_SG_IF_V2.apr", 0},
      {"Status_Report.txt", 0}}},
    {"orcad",
     {{"README.txt", 0},
      {"ast.ps", 0},
      {"rs232_cm.asb", 151, "assembly bottom: \"ASB\" holds no style word"},
      {"rs232_cm.ast", 150, "assembly top: \"AST\" holds no style word"},
      {"rs232_cm.bot", 1281},
      {"rs232_cm.drd", 1792},  // the drill drawing, though the set's only drawing, is no outline
      {"rs232_cm.smb", 1024},
      {"rs232_cm.smt", 768},
      {"rs232_cm.ssb", 1025},
      {"rs232_cm.sst", 769},
      {"rs232_cm.top", 1280},
      {"thruhole.tap", kThrough}}},
    {"ekf2",
     {{"README.txt", 0},
      {"d1.grb", kAny},
      {"drill0.exc", kAny},
      {"drill1.exc", kAny},
      {"drill20.exc", kAny},
      {"drill30.exc", kAny},
      {"gnd.grb", kAny},
      {"l0.grb", 1280,
       "numbering from 0 fails the inner numbering, which needs every copper layer from 1"},
      {"l1.grb", kAny},
      {"l2.grb", kAny},
      {"l3.grb", kAny},
      {"l4.grb", kAny},
      {"l5.grb", kAny},
      {"pow.grb", kAny},
      {"pow3.grb", kAny},
      {"resplan.grb", kAny},
      {"sieb0.grb", 769, "\"Sieb\" (German for screen) is no style word"},
      {"sieb1.grb", 1025, "\"Sieb\" is no style word"},
      {"stp0.grb", 768, "\"stp\" (stop mask) is no style word"},
      {"stp1.grb", 1024, "\"stp\" is no style word"}}},
    {"hellboard",
     {{"README", 0},
      {"hellboard.back.gbr", 1281},
      {"hellboard.fab.gbr", 1792},  // the fab drawing, though the set's only drawing, is no outline
      {"hellboard.front.gbr", 1280},
      {"hellboard.group1.gbr", 1282},  // gEDA's inner groups, numbered from the top
      {"hellboard.group2.gbr", 1283},
      {"hellboard.pcb", 0},
      {"hellboard.plated-drill.cnc", kThrough}}},
    {"nollezappare",
     {{"AssemblyTop.gdo", 150}, {"EtchLayer2Bottom.gdo", 1281}, {"ThruHolePlated.ncd", kThrough}}},
    {"eaglecad1",
     {{"top-cop.gbx", 1280},  // a single Gerber file keeps its name to be read
      {"top-cop.pdf", 128}}},
};

int32_t normal(int32_t id) {
  if (id == 512) return kThrough;
  return std::max(id, 0);
}

}  // namespace

TEST(CorpusNameSets, LayersOfRealSets) {
  QFile::remove(ConfigIniPath());
  TIniFile config(ConfigIniPath());
  for (const char* key : {"Tarnis_Cadint", "Tarnis_Eagle", "Tarnis_Orcad", "Tarnis_Protel",
                          "Tarnis_Proteus", "Tarnis_ProtGbr", "Tarnis_Cadint4", "Tarnis_Simple"})
    config.WriteBool(QStringLiteral("ImportFilters"), QString::fromLatin1(key), true);

  int misses = 0;
  for (const CorpusSet& set : kSets) {
    const QDir dir(corpusDir() + QStringLiteral("/gerbv/example/") +
                   QString::fromLatin1(set.folder));
    ASSERT_TRUE(dir.exists()) << dir.path().toStdString();
    std::list<QFile> files;
    TtrnFileMapper mapper;
    for (const Expect& e : set.files) {
      QFile& f = files.emplace_back(dir.filePath(QString::fromLatin1(e.file)));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << e.file;
      mapper.Add(QString::fromLatin1(e.file), &f, ftUnused);
    }
    mapper.Process();
    QString diff;
    for (size_t i = 0; i < set.files.size(); ++i) {
      const Expect& e = set.files[i];
      const int32_t got = normal(mapper.FFiles[i].LayerID);
      if (e.id == kAny) continue;
      if (e.miss) {
        ++misses;
        EXPECT_NE(got, e.id) << set.folder << "/" << e.file << " is no longer a miss: " << e.miss;
        continue;
      }
      if (got != e.id)
        diff += QStringLiteral("  %1: expected %2, got %3\n")
                    .arg(QString::fromLatin1(e.file))
                    .arg(e.id)
                    .arg(got);
    }
    EXPECT_TRUE(diff.isEmpty()) << set.folder << " (" << mapper.FMethod.toStdString() << ")\n"
                                << diff.toStdString();
  }
  EXPECT_GT(misses, 0);
  QFile::remove(ConfigIniPath());
}
