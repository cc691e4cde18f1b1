#include "fileset/trnFileMapper.h"

#include "platform/AppPaths.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/ZipHelpers.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <array>
#include <list>
#include <utility>
#include <vector>

namespace {

const QByteArray kGerber = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D03*\nM02*\n";
QByteArray x2Gerber(const char* fileFunction) {
  return QByteArray("%TF.FileFunction,") + fileFunction + "*%\n" + kGerber;
}
const QByteArray kDrill = "M48\nMETRIC\nT1C0.8\n%\nT1\nX1000Y1000\nM30\n";
const QByteArray kText = "just some notes\r\nfor the operator\r\n";

// The streams live as long as the mapper that refers to them.
struct MapperSet {
  void add(const QString& name, const QByteArray& bytes) {
    QBuffer& b = fStreams.emplace_back();
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    mapper.Add(name, &b, ftUnused);
  }
  int32_t layerOf(const QString& name) const {
    for (const TtrnFile& f : mapper.FFiles)
      if (f.Name == name) return f.LayerID;
    ADD_FAILURE() << "no file " << name.toStdString();
    return 0;
  }

  std::list<QBuffer> fStreams;
  TtrnFileMapper mapper;
};

class MapperFixture : public testing::Test, protected MapperSet {};

}  // namespace

using FileMapper = MapperFixture;

// Adding types by content, strips folders, links the contour file by its name and leaves older
// copies of a member out.
TEST_F(FileMapper, AddTypesNamesAndIgnores) {
  add(QStringLiteral("gerbers/board---.GBR"), kGerber);
  add(QStringLiteral("board-02.gbr.v3"), kGerber);
  add(QStringLiteral("board-02.gbr.V0"), kGerber);
  add(QStringLiteral("drill.txt"), kDrill);
  add(QStringLiteral("readme.txt"), kText);
  ASSERT_EQ(mapper.GetCount(), 5);
  EXPECT_EQ(mapper.GetFile(0).Name, QStringLiteral("board---.GBR"));
  EXPECT_EQ(mapper.GetFile(0).LayerID, 256);
  EXPECT_TRUE(mapper.GetFile(0).IsGerber());
  EXPECT_EQ(mapper.GetFile(1).FileType, ftIgnore);
  EXPECT_EQ(mapper.GetFile(2).FileType, ftIgnore);
  EXPECT_TRUE(mapper.GetFile(3).IsDrillFormat());
  EXPECT_EQ(mapper.GetFile(4).FileType, ftText);
  EXPECT_EQ(mapper.IndexOf(256), 0);
  EXPECT_EQ(mapper.IndexOf(1280), -1);
}

// Each step links what it can, in order, and reports how many layer files it linked: the X2
// function wins over the name, except for the names whose function other layers share; with the
// outline "---.gbr" present the Brenvik filter goes first and puts unknown Gerber files on the
// internal layers; the name analysis reads the drill file as the through drill; nothing that is
// no layer file stays on a drill layer.
TEST_F(FileMapper, ProcessLinksInOrderAndReports) {
  add(QStringLiteral("board---.gbr"), kGerber);                // by name on Add
  add(QStringLiteral("a-21.gbr"), x2Gerber("Copper,L1,Top"));  // X2 over the name
  add(QStringLiteral("paste-qt.gbr"), x2Gerber("Paste,Top"));  // name decides
  add(QStringLiteral("board-20.gbr"), kGerber);                // filter: bottom copper
  add(QStringLiteral("board-00.gbr"), kGerber);                // filter: top legend
  add(QStringLiteral("holes.xln"), kDrill);                    // name analysis
  add(QStringLiteral("notes--0.gbr"), kText);                  // not on a drill layer
  add(QStringLiteral("unknown.gbr"), kGerber);                 // internal layer
  add(QStringLiteral("zzz.gbr"), kGerber);                     // the next internal layer
  mapper.Process();

  EXPECT_EQ(layerOf(QStringLiteral("board---.gbr")), 256);
  EXPECT_EQ(layerOf(QStringLiteral("a-21.gbr")), 1280);
  EXPECT_EQ(layerOf(QStringLiteral("paste-qt.gbr")), 289);
  EXPECT_EQ(layerOf(QStringLiteral("board-20.gbr")), 1281);
  EXPECT_EQ(layerOf(QStringLiteral("board-00.gbr")), 769);
  EXPECT_EQ(layerOf(QStringLiteral("holes.xln")), 512);
  EXPECT_EQ(layerOf(QStringLiteral("notes--0.gbr")), 0);
  EXPECT_EQ(layerOf(QStringLiteral("unknown.gbr")), 2048);
  EXPECT_EQ(layerOf(QStringLiteral("zzz.gbr")), 2049);
  EXPECT_EQ(mapper.FMethod, QStringLiteral("Gerber X2 file function: 2 files\r\n"
                                           "Filter Brenvik: 4 files\r\n"
                                           "Filename analysis: 1 files\r\n"));
}

// A built-in filter and the name analysis each link what the other leaves. A filter other than the
// three that go first runs after the analysis: ".MNT" is no layer word, so the Eagle filter takes
// it. Protel's letter extensions: the filter knows the copper and mask layers, and the drill
// drawing ".GD1", which neither the filter nor any reading of words knows, still reaches the
// drawing layer instead of being left unused.
TEST_F(FileMapper, BuiltInFiltersAndTheNameAnalysisLinkWhatTheOtherLeaves) {
  // clang-format off
  const struct {
    const char* filter;
    const char* base;
    std::vector<std::pair<const char*, int32_t>> files;  // extension, layer linked
    const char* method;
  } cases[] = {
      {"Tarnis_Eagle", "board.", {{"cmp", 1280}, {"sol", 1281}, {"stc", 768}, {"mnt", 4160}},
       "Filename analysis: 3 files\r\nFilter Eagle: 1 files\r\n"},
      {"Tarnis_Protel", "SE_SG_IF_V2.", {{"GTL", 1280}, {"GBL", 1281}, {"GTS", 768}, {"GD1", 1792}},
       "Filter Protel: 3 files\r\nFilename analysis: 1 files\r\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    QTemporaryDir root;
    setAppPathsRootForTesting(root.path());
    const auto restore = qScopeGuard([] { setAppPathsRootForTesting({}); });
    TIniFile(ConfigIniPath())
        .WriteBool(QStringLiteral("ImportFilters"), QLatin1String(c.filter), true);
    MapperSet set;
    for (const auto& [ext, layer] : c.files)
      set.add(QLatin1String(c.base) + QLatin1String(ext), kGerber);
    set.mapper.Process();
    for (const auto& [ext, layer] : c.files)
      EXPECT_EQ(set.layerOf(QLatin1String(c.base) + QLatin1String(ext)), layer) << ext;
    EXPECT_EQ(set.mapper.FMethod, QLatin1String(c.method));
  }
}

// A drill file that nothing else linked goes to the through drill: its name reads as a rout in
// every reading, and a drill file is not linked to a rout layer by its name.
TEST_F(FileMapper, ADrillFileNoStepLinkedGoesToTheThroughDrill) {
  add(QStringLiteral("top.gbr"), kGerber);
  add(QStringLiteral("bottom.gbr"), kGerber);
  add(QStringLiteral("board-holes.drl"), kDrill);
  add(QStringLiteral("board-outline.rou"), kDrill);
  mapper.Process();
  EXPECT_EQ(layerOf(QStringLiteral("top.gbr")), 1280);
  EXPECT_EQ(layerOf(QStringLiteral("bottom.gbr")), 1281);
  EXPECT_EQ(layerOf(QStringLiteral("board-holes.drl")), 512);
  EXPECT_EQ(layerOf(QStringLiteral("board-outline.rou")), 766);
  EXPECT_EQ(mapper.FMethod,
            QStringLiteral("Filename analysis: 3 files\r\nDrill file type: 1 files\r\n"));
}

// Before the names are read, a netlist goes to its layer and documents to the documentation layer
// by their extension; an image file or a text without a document extension is left to the rest.
TEST_F(FileMapper, NetlistsAndDocumentsArePlacedBeforeTheNames) {
  // clang-format off
  const struct { const char* name; TFileType type; int32_t layer; } cases[] = {
      {"nets.ipc",       ft356,    4168},
      {"fab.PDF",        ftOther,  128},
      {"bom.xlsx",       ftOther,  128},
      {"place.pos",      ftText,   128},
      {"spec.odt",       ftUnused, 128},
      {"readme.txt",     ftText,   0},
  };
  // clang-format on
  add(QStringLiteral("top.gbr"), kGerber);
  add(QStringLiteral("bottom.gbr"), kGerber);
  for (const auto& c : cases) mapper.Add(QString::fromLatin1(c.name), nullptr, c.type);
  mapper.Process();
  for (const auto& c : cases) EXPECT_EQ(layerOf(QString::fromLatin1(c.name)), c.layer) << c.name;
  EXPECT_EQ(layerOf(QStringLiteral("top.gbr")), 1280);
}

// The context the name analysis reads: the common parts of the drill names, of the Gerber
// extensions and of the Gerber names (a single name trimmed, under three characters none), taken
// from every file when no file is of the kind; and whether the Gerber extensions are equal (case
// aside) and the Gerber names numbered.
TEST(FileMapperContext, CommonPartsAndFlags) {
  const TFileType G = ftGerber, D = ftExcellon, T = ftText;
  // clang-format off
  const struct {
    std::vector<std::pair<const char*, TFileType>> files;
    const char* drill; const char* gbrExt; const char* gbrPart; bool extEqual, numeric;
  } cases[] = {
      {{{"brd_top.gbr", G}, {"brd_bot.GBR", G}, {"brd-drl-1.txt", D}, {"brd-drl-2.txt", D}},
       "brd-drl-", ".gbr", "brd_", true, false},
      {{{"01_top.gtl", G}, {"02_bot.gbl", G}, {"holes .drl", D}},
       "holes", "", "", false, true},
      {{{"panel_top.art", T}, {"panel_bot.art", T}},       // no drill or Gerber file: every file
       "panel_", ".art", "panel_", true, true},
      {{{"x.gbr", G}, {"y.gbr", G}},
       "", ".gbr", "", true, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files.front().first);
    TtrnFileMapper m;
    for (const auto& [name, type] : c.files) m.Add(QString::fromLatin1(name), nullptr, type);
    m.Commonize();
    EXPECT_EQ(m.Context().CommonDrillPart, QLatin1String(c.drill));
    EXPECT_EQ(m.Context().CommonGbrExt, QLatin1String(c.gbrExt));
    EXPECT_EQ(m.Context().CommonGbrPart, QLatin1String(c.gbrPart));
    EXPECT_EQ(m.Context().GbrExtEqual, c.extEqual);
    EXPECT_EQ(m.Context().GbrNumeric, c.numeric);
  }
}

// A set linked completely by X2 runs no further linking step; an empty set reports nothing.
TEST_F(FileMapper, ProcessStopsOnceAllAreLinked) {
  TtrnFileMapper empty;
  empty.Process();
  EXPECT_TRUE(empty.FMethod.isEmpty());

  add(QStringLiteral("top-21.gbr"), x2Gerber("Copper,L1,Top"));  // the name alone says 1024
  add(QStringLiteral("bottom.gbr"), x2Gerber("Copper,L2,Bot"));
  mapper.Process();
  EXPECT_EQ(layerOf(QStringLiteral("top-21.gbr")), 1280);
  EXPECT_EQ(layerOf(QStringLiteral("bottom.gbr")), 1281);
  EXPECT_EQ(mapper.FMethod, QStringLiteral("Gerber X2 file function: 2 files\r\n"));
}

// The set's only drawing is the outline when it draws the board's dimension, not when it is the
// fab drawing.
TEST(FileMapperOutline, OnlyADimensionDrawingStandsForTheOutline) {
  for (const char* drawing : {"board.fab.gbr", "board.dimension.gbr"}) {
    SCOPED_TRACE(drawing);
    MapperSet set;
    set.add(QStringLiteral("board.front.gbr"), kGerber);
    set.add(QStringLiteral("board.back.gbr"), kGerber);
    set.add(QString::fromLatin1(drawing), kGerber);
    set.mapper.Process();
    EXPECT_EQ(set.layerOf(QStringLiteral("board.front.gbr")), 1280);
    EXPECT_EQ(set.layerOf(QString::fromLatin1(drawing)), QByteArray(drawing).contains("fab") ? 1792 : 260);
  }
}

TEST_F(FileMapper, SwapAndOutOfRange) {
  add(QStringLiteral("a.gbr"), kGerber);
  add(QStringLiteral("b---.gbr"), kGerber);
  mapper.SwapFiles(0, 1);
  EXPECT_EQ(mapper.GetFile(0).Name, QStringLiteral("b---.gbr"));
  EXPECT_EQ(mapper.IndexOf(256), 0);
  for (int bad : {-1, 2}) {
    try {
      mapper.GetFile(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_EQ(
          e.Message(),
          QStringLiteral("Attempt to retrieve out of range file with index %1 from TtrnFileList")
              .arg(bad));
    }
  }
  EXPECT_THROW(mapper.SwapFiles(0, 5), Exception);
  EXPECT_EQ(mapper.GetFile(0).Name, QStringLiteral("b---.gbr"));  // a failed swap changes nothing
}

namespace {

// A job file as the Gerber job format describes it: a header, the general specs and one entry of
// "FilesAttributes" per file (path, function, polarity, and the format when given).
QByteArray makeJobFile(const std::vector<std::array<const char*, 4>>& files) {
  QByteArray json =
      "{\n  \"Header\": {\"GenerationSoftware\": {\"Vendor\": \"Test\", \"Application\": \"gen\", "
      "\"Version\": \"1\"}, \"CreationDate\": \"2024-01-01T00:00:00Z\"},\n"
      "  \"GeneralSpecs\": {\"ProjectId\": {\"Name\": \"p\", \"GUID\": \"x\", \"Revision\": "
      "\"1\"}, "
      "\"LayerNumber\": 4},\n  \"FilesAttributes\": [\n";
  for (size_t i = 0; i < files.size(); ++i) {
    json += QByteArray("    {\"Path\": \"") + files[i][0] + "\", \"FileFunction\": \"" +
            files[i][1] + "\", \"FilePolarity\": \"" + files[i][2] + "\"";
    if (files[i][3]) json += QByteArray(", \"FileFormat\": \"") + files[i][3] + "\"";
    json += "}";
    json += i + 1 < files.size() ? ",\n" : "\n";
  }
  return json + "  ]\n}\n";
}

}  // namespace

// A job file that names every layer file links them all; no filter is fetched, no other step runs.
TEST_F(FileMapper, JobFileLinksEverything) {
  add(QStringLiteral("job.gbrjob"),
      makeJobFile({{{"out/a.gbr", "Copper,L1,Top", "Positive", nullptr}},
                   {{"b.gbr", "Copper,L2,Inr", "Negative", nullptr}},
                   {{"C.GBR", "Copper,L4,Bot", "Positive", nullptr}},
                   {{"d.gbr", "Soldermask,Top", "Negative", nullptr}},
                   {{"e.txt", "Plated,1,4,PTH", "", nullptr}}}));
  add(QStringLiteral("a.gbr"), kGerber);
  add(QStringLiteral("b.gbr"), kGerber);
  add(QStringLiteral("c.gbr"), kGerber);
  add(QStringLiteral("d.gbr"), kGerber);
  add(QStringLiteral("e.txt"), kDrill);
  mapper.Process();
  EXPECT_EQ(mapper.FFiles[0].FileType, ftGerberJob);
  EXPECT_EQ(layerOf(QStringLiteral("a.gbr")), 1280);
  EXPECT_EQ(layerOf(QStringLiteral("b.gbr")), 1282 + 256);  // negative copper
  EXPECT_EQ(layerOf(QStringLiteral("c.gbr")), 1281);
  EXPECT_EQ(layerOf(QStringLiteral("d.gbr")), 768);  // only copper turns negative
  EXPECT_EQ(layerOf(QStringLiteral("e.txt")),
            TQelLayerID::GerberFileFunctionToID("Plated,1,4,PTH"));
  EXPECT_EQ(mapper.FMethod, QStringLiteral("Gerber Job file: 5 files\r\n"));
}

// A file whose content says nothing takes its type from the job file's format of it; a file typed
// by its content keeps its type.
TEST_F(FileMapper, JobFileFormatsTypeUnknownFiles) {
  // clang-format off
  const struct { const char* name; const char* format; TFileType before, after; } cases[] = {
      {"a.dat", "Gerber", ftOther,   ftGerber},
      {"b.dat", "XNC",    ftUnused,  ftDrill},
      {"c.dat", "nc",     ftOther,   ftDrill},
      {"d.dat", "SM",     ftOther,   ftSiebMeyer},
      {"e.dat", "IPC356", ftOther,   ft356},
      {"f.dat", "Other",  ftUnused,  ftOther},
      {"g.dat", "Gerber", ftText,    ftText},
      {"h.dat", "Odd",    ftOther,   ftOther},
  };
  // clang-format on
  std::vector<std::array<const char*, 4>> entries;
  for (const auto& c : cases) entries.push_back({c.name, "Copper,L1,Top", "Positive", c.format});
  add(QStringLiteral("job.gbrjob"), makeJobFile(entries));
  for (const auto& c : cases) mapper.Add(QString::fromLatin1(c.name), nullptr, c.before);
  mapper.Process();
  for (const auto& c : cases) {
    const TtrnFile& f = mapper.GetFile(mapper.IndexOf(QString::fromLatin1(c.name)));
    EXPECT_EQ(f.FileType, c.after) << c.name;
  }
}

// Functions our writer puts into ".FileFunction" link back under names that say nothing. The
// outline (260) shares its function with other layers and only comes back by its "-xb" name;
// negative copper cannot come back, as the function does not hold the polarity.
TEST_F(FileMapper, X2FunctionsLinkBack) {
  const int32_t ids[] = {1280, 1281, 1282, 1283, 768, 1024, 769, 1025, 775, 1031};
  for (size_t i = 0; i < std::size(ids); ++i)
    add(QStringLiteral("f%1.dat").arg(i),
        x2Gerber(TQelLayerID(ids[i]).GerberFileFunction(4, true).toLatin1().constData()));
  const QByteArray outline = TQelLayerID(260).GerberFileFunction(4, true).toLatin1();
  add(QStringLiteral("f-outline.dat"), x2Gerber(outline.constData()));
  add(QStringLiteral("p-xb.gbr"), x2Gerber(outline.constData()));
  mapper.Process();
  for (size_t i = 0; i < std::size(ids); ++i) EXPECT_EQ(mapper.FFiles[i].LayerID, ids[i]) << ids[i];
  EXPECT_NE(layerOf(QStringLiteral("f-outline.dat")), 260);
  EXPECT_EQ(layerOf(QStringLiteral("p-xb.gbr")), 260);
}

// The JSON report parses for python's reader also with quotes, backslashes and control
// characters in names, and keeps its line layout; the Name=Value form has one line a file.
TEST_F(FileMapper, JsonAndNVPs) {
  TtrnFileMapper empty;
  EXPECT_EQ(empty.ToJson(), QStringLiteral("[\r\n]\r\n"));

  add(QStringLiteral("x.gbr"), kGerber);
  add(QStringLiteral("top.gbr"), kGerber);
  mapper.FFiles[0].Name = QStringLiteral("a\"b\\c\x01.gbr");  // Add would take "\" for a folder
  mapper.FFiles[1].LayerID = 1280;
  const QString json = mapper.ToJson();
  const QStringList lines = json.split(QStringLiteral("\r\n"));
  EXPECT_EQ(lines.size(), 15);  // "[", 2 x 6, "]", and the empty rest after the last break
  EXPECT_EQ(lines[0], QStringLiteral("["));
  EXPECT_EQ(lines[1], QStringLiteral("{"));
  EXPECT_EQ(lines[2], QStringLiteral("\"FileName\": \"a\\\"b\\\\c\\u0001.gbr\","));
  EXPECT_EQ(lines[6], QStringLiteral("},"));
  EXPECT_EQ(lines[11], QStringLiteral("\"LayerID\": 1280"));
  EXPECT_EQ(lines[13], QStringLiteral("]"));

  QProcess python;
  python.start(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import json,sys; d=json.load(sys.stdin); "
                      "print(d[0]['FileName']==chr(97)+chr(34)+'b'+chr(92)+'c'+chr(1)+'.gbr', "
                      "d[1]['LayerID'], d[1]['FileType'])")});
  ASSERT_TRUE(python.waitForStarted());
  python.write(json.toUtf8());
  python.closeWriteChannel();
  ASSERT_TRUE(python.waitForFinished(-1));
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  EXPECT_EQ(python.readAllStandardOutput().trimmed(),
            "True 1280 " + FileTypeName(mapper.FFiles[1].FileType).toUtf8());

  EXPECT_EQ(mapper.ToNVPs(), QStringLiteral("0=a\"b\\c\x01.gbr\r\n1280=top.gbr\r\n"));
}

// Zip members come in typed and in order; the mapper owns their streams; lookups by name ignore
// case; Delete keeps the order; each mapper has its own analysis context.
TEST_F(FileMapper, ZipDeleteAndContexts) {
  QBuffer zip;
  zip.open(QIODevice::ReadWrite);
  for (const auto& [name, data] :
       {std::pair{"one-top.gbr", kGerber}, std::pair{"one-drill.txt", kDrill},
        std::pair{"one-bot.gbr", kGerber}}) {
    QBuffer member;
    member.setData(data);
    member.open(QIODevice::ReadOnly);
    ZipReplaceFile(zip, member, QString::fromLatin1(name));
  }
  mapper.AddZip(zip);
  ASSERT_EQ(mapper.GetCount(), 3);
  EXPECT_EQ(mapper.IndexOf(QStringLiteral("ONE-BOT.GBR")), 2);
  EXPECT_TRUE(mapper.FFiles[1].IsDrillFormat());
  EXPECT_NE(mapper.FFiles[0].Stream, nullptr);

  TtrnFileMapper other;
  other.Add(QStringLiteral("123.gbr"), nullptr, ftXGerber);
  other.Add(QStringLiteral("124.gbr"), nullptr, ftXGerber);
  mapper.Commonize();
  other.Commonize();
  EXPECT_EQ(mapper.Context().CommonGbrPart, QStringLiteral("one-"));
  EXPECT_TRUE(other.Context().GbrNumeric);
  EXPECT_FALSE(mapper.Context().GbrNumeric);

  mapper.Delete(1);
  EXPECT_EQ(mapper.FFiles[1].Name, QStringLiteral("one-bot.gbr"));
  EXPECT_THROW(mapper.Delete(2), Exception);
  mapper.FreeZip();
  EXPECT_EQ(mapper.FFiles[0].Stream, nullptr);

  QBuffer notZip;
  notZip.setData(kGerber);
  notZip.open(QIODevice::ReadOnly);
  mapper.AddZip(notZip);
  EXPECT_EQ(mapper.GetCount(), 2);
  mapper.Clear();
  EXPECT_EQ(mapper.GetCount(), 0);
}
