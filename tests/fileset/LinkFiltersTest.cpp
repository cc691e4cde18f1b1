#include "fileset/LinkFilters.h"

#include "fileset/LinkFilterTables.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLocale>

namespace {

// A list made from the configuration and the working copy, no server.
TLinkFilters enabledList(const QStringList& keys) {
  QFile::remove(ConfigIniPath());
  TIniFile config(ConfigIniPath());
  for (const QString& k : keys) config.WriteBool(QStringLiteral("ImportFilters"), k, true);
  TLinkFilters list;
  list.Create();
  return list;
}

QStringList names(const TLinkFilters& list) {
  QStringList n;
  for (qsizetype i = 0; i < list.Count(); ++i) n << list[i]->Name();
  return n;
}

const QStringList kAllBuiltIns = {"Tarnis_Cadint",  "Tarnis_Eagle",   "Tarnis_Orcad",
                                  "Tarnis_Protel",  "Tarnis_Proteus", "Tarnis_ProtGbr",
                                  "Tarnis_Cadint4", "Tarnis_Simple"};

}  // namespace

TEST(LinkFilters, BuiltInTablesInOrder) {
  const TLinkFilters list = enabledList(kAllBuiltIns);
  EXPECT_EQ(names(list), QStringList({"Brenvik", "Cadint", "Eagle", "Orcad", "Protel",
                                      "Proteus (old)", "Proteus", "Cadint 4.x", "Simple"}));
  const std::vector<qsizetype> lines = {349, 22, 32, 20, 38, 24, 24, 38, 122};
  for (qsizetype i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list[i]->LinkList().size(), lines[i]) << list[i]->Name().toStdString();
    EXPECT_TRUE(list[i]->Global());
  }
  EXPECT_EQ(list.CurrentIndex(), -1);
  // Nothing enabled: Brenvik alone.
  EXPECT_EQ(names(enabledList({})), QStringList({"Brenvik"}));
}

// Whole names first, then containment, each in line order.
TEST(LinkFilters, LayerOfPasses) {
  const TLinkFilters list = enabledList(kAllBuiltIns);
  const auto filter = [&](const char* name) {
    for (qsizetype i = 0; i < list.Count(); ++i)
      if (list[i]->Name() == QLatin1String(name)) return list[i];
    return static_cast<TLinkFilter*>(nullptr);
  };
  struct Case {
    const char* filter;
    const char* file;
    int32_t id;
  };
  const Case cases[] = {
      {"Simple", "Board.gbr", 260},
      {"Simple", "x-Board.gbr", 260},
      {"Simple", "inner 1 (negative).GBR", 1538},  // "Inner 1.gbr" is no part of it
      {"Simple", "Inner 12.gbr", 1293},
      {"Protel", "board.G2L", 1283},  // ".G2" comes before ".G2L"
      {"Protel", "board.gtl", 1280},
      {"Eagle", "board.ly10", 1290},
      {"Proteus (old)", "x - CADCAM Inner  1.TXT", 1282},  // values with leading blanks
      {"Brenvik", "12345--0.gbr", 766},
      {"Brenvik", "12345-01.GBI", 1282},
      {"Brenvik", "readme.txt", 0},
  };
  for (const Case& c : cases) {
    TLinkFilter* f = filter(c.filter);
    ASSERT_NE(f, nullptr) << c.filter;
    EXPECT_EQ(f->LayerOf(QString::fromUtf8(c.file)), c.id) << c.filter << " " << c.file;
  }
}

// User filter text: repeat numbers, settings in either decimal mark, the maker prefix, and lines
// from other users that are no layer lines.
TEST(LinkFilters, AddFilterContent) {
  const QLocale old;
  QLocale::setDefault(QLocale(QLocale::German));
  TLinkFilters list;
  list.AddFilter(QStringLiteral("Tarnis_Test"),
                 QStringLiteral("766=-a.gbr\r\n766.1=-B.GBR\r\nabc=.XYZ\r\n7x.2=.QQ\r\n1281=\r\n"
                                "1280=.top\r\nDrillScale=1,5\r\nDrillRot=3\r\nDrillMirror=1\r\n"
                                "Ver=1\r\nActive=1"),
                 false);
  list.AddFilter(QStringLiteral("Dots"), QStringLiteral("DRILLSCALE=0.5\r\ndrillrot=x\r\n1=a"),
                 true);
  list.AddFilter(QStringLiteral("Bad"), QStringLiteral("DrillScale=abc\r\nDrillMirror=yes\r\n1=a"),
                 true);
  list.AddFilter(QStringLiteral(""), QStringLiteral("1=a"), true);               // no name: nothing
  list.AddFilter(QStringLiteral("NoLines"), QStringLiteral("just text"), true);  // no "=": nothing
  QLocale::setDefault(old);
  ASSERT_EQ(list.Count(), 3);

  const TLinkFilter* f = list[0];
  EXPECT_EQ(f->Name(), QStringLiteral("Test"));
  EXPECT_FALSE(f->Global());
  EXPECT_EQ(f->LayerOf(QStringLiteral("proj-A.gbr")), 766);
  EXPECT_EQ(f->LayerOf(QStringLiteral("proj-b.gbr")), 766);
  EXPECT_EQ(f->LayerOf(QStringLiteral("proj.xyz")), 0);  // its key is no number: left out
  EXPECT_EQ(f->LayerOf(QStringLiteral("readme.txt")), 0);  // "1281=" names no file
  EXPECT_EQ(f->LayerOf(QStringLiteral("p.TOP")), 1280);
  EXPECT_FLOAT_EQ(f->DrillScale(), 1.5f);
  EXPECT_EQ(f->DrillRot(), 3);
  EXPECT_TRUE(f->DrillMirror());
  EXPECT_FALSE(f->LinkList().join(QLatin1Char(' ')).contains(QLatin1String("VER")));

  EXPECT_FLOAT_EQ(list[1]->DrillScale(), 0.5f);
  EXPECT_EQ(list[1]->DrillRot(), 0);
  EXPECT_FLOAT_EQ(list[2]->DrillScale(), 1.0f);
  EXPECT_FALSE(list[2]->DrillMirror());

  list.SelectFilter(QStringLiteral("TEST"));
  EXPECT_EQ(list.CurrentIndex(), 0);
  list.SelectFilter(QStringLiteral("none"));
  EXPECT_EQ(list.CurrentFilter(), nullptr);
  EXPECT_EQ(list.GetFilter(3), nullptr);
}

// Auto-selection: the most hits win, ties go to the later filter, half of the counted names are
// needed; reports and older copies do not count; Brenvik only with its outline file; Protel never
// for Proteus text exports.
TEST(LinkFilters, AutoSelect) {
  TLinkFilters list = enabledList(kAllBuiltIns);
  struct Case {
    const char* names;
    const char* chosen;  // "" for none
  };
  const Case cases[] = {
      {"a.GTL\r\na.GBL\r\na.GTO\r\nreadme.doc", "Protel"},
      {"a.GTL\r\nx.doc\r\ny.doc\r\nz.doc\r\nr.REP\r\ns.rep\r\nt.gbl.v2", ""},
      {"a.GTL\r\nx.doc\r\ny.doc\r\nr.REP\r\ns.rep\r\nt.gbl.V2", "Protel"},
      {"b - CADCAM Top Copper.TXT\r\nb - CADCAM Drill.TXT", "Proteus (old)"},
      // Protel takes every ".TXT" for its drill file and out-counts Proteus here; a Proteus
      // text export is still read as one.
      {"b - CADCAM Top Copper.TXT\r\nb - CADCAM Drill.TXT\r\nb - CADCAM Mechanical 2.TXT",
       "Proteus (old)"},
      {"unknown.xyz", "Simple"},
      {"", "Simple"},
      // Brenvik's names without its outline: set aside, and back only when nothing else will do.
      {"p-02.gbr\r\np-20.gbr\r\np-00.gbr", "Brenvik"},
      {"p---.gbr\r\np-02.gbr\r\np-20.gbr\r\nBoard.gbr", "Brenvik"},
      {"p-02.gbr\r\np-20.gbr\r\nBoard.gbr\r\nCopper top.gbr", "Simple"},
      // Brenvik knows three of these, Simple two: without the outline the one reaching half still wins.
      {"p-02.gbr\r\np-20.gbr\r\np-13.gbr\r\nBoard.gbr\r\nCopper top.gbr", "Simple"},
      {"p-02.gbr\r\nBoard.gbr\r\nx.a\r\ny.b", ""},
      // A tie goes to the later filter: both Cadint and Cadint 4.x know these two.
      {"x-Board Outline.GBR\r\nb-Hole Plated T-B.NCD", "Cadint 4.x"},
  };
  for (const Case& c : cases) {
    list.AutoSelectFilter(QString::fromUtf8(c.names));
    const TLinkFilter* f = list.CurrentFilter();
    EXPECT_EQ(f ? f->Name() : QString(), QString::fromUtf8(c.chosen)) << c.names;
  }
  list._Clear();
  EXPECT_EQ(list.CurrentIndex(), -1);
  EXPECT_EQ(list[0]->Hits(), 0);

  const auto best = TLinkFilters::BestFilter(QStringLiteral("a.GTL\r\na.GBL"));
  ASSERT_NE(best, nullptr);
  EXPECT_EQ(best->Name(), QStringLiteral("Protel"));
  EXPECT_EQ(TLinkFilters::BestFilter(QStringLiteral("a.x\r\nb.y\r\nc.z\r\nd.GTL")), nullptr);
}

// Offline the working copy is read as it stands and kept: user sections count only when enabled.
TEST(LinkFilters, WorkingCopyOffline) {
  QFile copy(FiltersIniPath());
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
  copy.write(
      "[SETTINGS]\r\nVersion=1\r\n[Tarnis_Mine]\r\n766=-A.GBR\r\n766.1=-B.GBR\r\n"
      "DrillScale=2.5\r\n[Other]\r\n1280=.X\r\n");
  copy.close();
  const TLinkFilters list = enabledList({QStringLiteral("Tarnis_Mine")});
  EXPECT_EQ(names(list), QStringList({"Brenvik", "Mine"}));
  EXPECT_EQ(list[1]->LayerOf(QStringLiteral("q-b.gbr")), 766);
  EXPECT_FLOAT_EQ(list[1]->DrillScale(), 2.5f);
  EXPECT_FALSE(list[1]->Global());
  EXPECT_TRUE(QFile::exists(FiltersIniPath()));
  QFile::remove(FiltersIniPath());
}
