#include "camimport/ImportParser.h"

#include "TestPaths.h"
#include "board/QelData.h"
#include "camimport/DrillTools.h"
#include "camimport/ImportColors.h"
#include "camimport/MainGraphic.h"
#include "fileset/FileGrid.h"
#include "fileset/MappedFileBuffer.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"
#include "readers/ModelBudget.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

class ImportParserTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(appRoot.isValid());
    setAppPathsRootForTesting(appRoot.path());
    parser.ShowReport = [this](const QString& caption, const QString& text) {
      reports << caption + u'|' + text;
    };
  }
  void TearDown() override { setAppPathsRootForTesting({}); }

  // Adds a file (from the corpus or made here) to the set; its ID.
  int32_t add(const QString& name, const QByteArray& bytes) {
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadWrite);
    return grid.AddFile(name, std::move(buffer))->ID();
  }
  int32_t addCorpus(const QString& path) {
    QFile f(corpusDir() + u'/' + path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return add(QFileInfo(path).fileName(), f.readAll());
  }
  std::unique_ptr<TQelLayerItem> parse(int32_t id, int32_t target) {
    TImportFile* f = grid.FileByID(id);
    bool cancelled = false;
    auto layer =
        parser.ParseFileForLayer(f->Stream(), f->FileType(), target, cancelled, id, f->Name());
    EXPECT_FALSE(cancelled);
    return layer;
  }

  QTemporaryDir appRoot;
  TFileGrid grid;
  TMainGraphic graphic;
  TDrillFiles drills;
  TImportParser parser{grid, graphic, drills};
  QStringList reports;
};

TEST_F(ImportParserTest, CorpusFilesParseOntoTheirLayers) {
  ScriptedMessages messages;
  // clang-format off
  const struct { const char* path; int32_t target; bool drill; } cases[] = {
      {"gerbv/example/hellboard/hellboard.front.gbr",       1280, false},
      {"gerbv/example/hellboard/hellboard.back.gbr",        1281, false},
      {"gerbv/example/hellboard/hellboard.plated-drill.cnc", 512, true},
      {"gerbv/example/ekf2/drill0.exc",                      513, true},   // Excellon
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const int32_t id = addCorpus(QString::fromLatin1(c.path));
    auto layer = parse(id, c.target);
    ASSERT_TRUE(layer);
    EXPECT_GT(layer->FeatureCount(), 0);
    EXPECT_EQ(TQelLayerID(layer->LayerID()).IsDrill(), c.drill);
    // the file keeps the customer's bytes: no header went into its own stream
    EXPECT_EQ(grid.FileByID(id)->Stream().size(),
              QFileInfo(corpusDir() + u'/' + QString::fromLatin1(c.path)).size());
  }
  EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(u'\n').toStdString();
}

// A large file added by name is a map of its own copy, which the reader is handed as a file: the
// layer is the one its bytes give from memory, with or without a conversion of its attributes,
// and the file still holds the customer's bytes afterwards.
TEST_F(ImportParserTest, ALargeFileReadThroughItsCopyGivesTheLayerOfItsBytes) {
  const QTemporaryDir dir;
  for (const QByteArray& head : {QByteArray(), QByteArray("G04 #@! TF.FileFunction,Copper,L1,Top*\r\n")}) {
    SCOPED_TRACE(head.isEmpty() ? "plain" : "with attributes");
    QByteArray bytes = head + "%FSLAX26Y26*%\r\n%MOMM*%\r\n%ADD10C,0.200000*%\r\n%ADD11R,0.4X0.3*%\r\n";
    for (int n = 0; bytes.size() <= MappedFileBuffer::kMinSize; ++n)
      bytes += (n % 2 ? "D11*\r\nX" : "D10*\r\nX") + QByteArray::number(1000000 + n * 37 % 98000000) + "Y" +
               QByteArray::number(1000000 + n * 53 % 98000000) + "D03*\r\n";
    bytes += "M02*\r\n";
    const QString path = dir.filePath(head.isEmpty() ? QStringLiteral("plain.gbr") : QStringLiteral("x2.gbr"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(bytes), bytes.size());
    out.close();

    grid.AddImportFile(path, ftXGerber);
    TImportFile* mapped = grid.Files(grid.FileCount() - 1);
    ASSERT_NE(dynamic_cast<MappedFileBuffer*>(&mapped->Stream()), nullptr);
    const int32_t inMemory = add(QStringLiteral("memory-") + QFileInfo(path).fileName(), bytes);
    ASSERT_EQ(dynamic_cast<MappedFileBuffer*>(&grid.FileByID(inMemory)->Stream()), nullptr);

    auto fromCopy = parse(mapped->ID(), 1280);
    auto fromBytes = parse(inMemory, 1280);
    ASSERT_TRUE(fromCopy && fromBytes);
    EXPECT_GT(fromCopy->FeatureCount(), 10000);
    EXPECT_EQ(fromCopy->FeatureCount(), fromBytes->FeatureCount());
    EXPECT_EQ(fromCopy->CalculateBoundingBox(true), fromBytes->CalculateBoundingBox(true));
    EXPECT_EQ(mapped->Report, grid.FileByID(inMemory)->Report);
    EXPECT_TRUE(mapped->Stream().data() == bytes);
  }
}

TEST_F(ImportParserTest, X2CommentsGiveTheFileFunction) {
  const QByteArray bytes =
      "G04 #@! TF.FileFunction,Soldermask,Top*\r\n%FSLAX26Y26*%\r\n%MOMM*%\r\n"
      "%ADD10C,0.500000*%\r\nD10*\r\nX0Y0D03*\r\nX1000000Y0D03*\r\nM02*\r\n";
  const int32_t id = add(QStringLiteral("x2.gbr"), bytes);
  ASSERT_EQ(grid.FileByID(id)->FileType(), ftXGerber);
  auto layer = parse(id, 0);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->LayerID(), 768)
      << grid.FileByID(id)->Report.toStdString();  // the attribute named the solder mask top
  EXPECT_EQ(grid.FileByID(id)->Stream().data(), bytes);
}

TEST_F(ImportParserTest, UndefinedAperturesParseAgainWithTheHeader) {
  const QByteArray bytes =
      "%FSLAX24Y24*%\r\n%MOIN*%\r\nD11*\r\nX0Y0D03*\r\nX10000Y0D03*\r\nM02*\r\n";
  const int32_t id = add(QStringLiteral("pads.gbr"), bytes);
  QStringList asked;
  parser.AskApertureTable = [&](QString& apt, const QString& name, const QString& missing) {
    asked << name + u'|' + missing;
    apt = QStringLiteral("%ADD11C,0.05*%\r\n");
    return true;
  };
  auto layer = parse(id, 1280);
  ASSERT_TRUE(layer);
  EXPECT_EQ(asked, QStringList{QStringLiteral("pads.gbr|11")});
  EXPECT_EQ(layer->FeatureCount(), 2);
  EXPECT_EQ(parser.GerberHeader, QStringLiteral("%FSLAX24Y24*%\r\n%MOIN*%\r\n%ADD11C,0.05*%\r\n"));
  EXPECT_EQ(grid.FileByID(id)->Stream().data(), bytes);

  // Cancelling the table fails the link; the header stays as it was.
  parser.Reset();
  parser.AskApertureTable = [](QString&, const QString&, const QString&) { return false; };
  EXPECT_FALSE(parse(id, 1280));
  EXPECT_TRUE(parser.GerberHeader.isEmpty());
}

// The files of one import share one model budget, as an archive's members do: with room for
// 1,200 objects two files of 500 flashes read and a third is refused, and the user is told which
// file passed which limit. A file read again (linked to another layer) gives back what it held,
// and a new product starts with the whole budget.
TEST_F(ImportParserTest, TheFilesOfOneImportShareOneModelBudget) {
  ModelBudget::SetDefaultLimitForTesting(1200);
  const auto restore = qScopeGuard([] { ModelBudget::SetDefaultLimitForTesting(0); });
  QByteArray flashes = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.5*%\nD10*\n";
  for (int i = 0; i < 500; ++i) flashes += "X" + QByteArray::number(i * 100000) + "Y0D03*\n";
  flashes += "M02*\n";
  const int32_t top = add(QStringLiteral("board-top.gbr"), flashes);
  const int32_t bottom = add(QStringLiteral("board-bot.gbr"), flashes);
  const int32_t legend = add(QStringLiteral("board-sst.gbr"), flashes);
  {
    ScriptedMessages messages;
    EXPECT_TRUE(parse(top, 1280));
    EXPECT_TRUE(parse(bottom, 1281));
    EXPECT_TRUE(parse(top, 1282));  // the same file again: still 1,000 objects in all
    EXPECT_TRUE(messages.requests().empty()) << messages.texts().join(u'\n').toStdString();
  }
  {
    ScriptedMessages messages;
    EXPECT_FALSE(parse(legend, 769));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests().front().kind, MsgKind::Error);
    EXPECT_TRUE(messages.texts().front().startsWith(
        QStringLiteral("An error was encountered while parsing board-sst.gbr:")))
        << messages.texts().front().toStdString();
    EXPECT_TRUE(messages.texts().front().contains(QStringLiteral(
        "Reading stopped: the data read makes more than 1200 features and outline points")))
        << messages.texts().front().toStdString();
  }
  parser.Reset();
  ScriptedMessages messages;
  EXPECT_TRUE(parse(legend, 769));
  EXPECT_TRUE(messages.requests().empty()) << messages.texts().join(u'\n').toStdString();
}

// The top copper of a real four-layer board cut off halfway, wherever the cut falls: no aperture
// table is asked for (its apertures are all there), the user is told the file is cut short, and
// what was read is kept.
TEST_F(ImportParserTest, AFileCutShortIsKeptAndSaidToBe) {
  QFile f(corpusDir() + QStringLiteral("/gerbv/example/hellboard/hellboard.front.gbr"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray whole = f.readAll();
  QStringList asked;
  parser.AskApertureTable = [&](QString&, const QString&, const QString& missing) {
    asked << missing;
    return false;
  };
  // Cut inside a number, after "D", after "D0", after "D01" and after a block's "*".
  for (const qsizetype extra : {0, 1, 2, 3, 4, 6}) {
    SCOPED_TRACE(extra);
    const QByteArray cut = whole.left(whole.size() / 2 + extra);
    const int32_t id = add(QStringLiteral("hellboard.front.gbr"), cut);
    ScriptedMessages messages;
    auto layer = parse(id, 1280);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u' ').toStdString();
    ASSERT_TRUE(layer);
    EXPECT_GT(layer->FeatureCount(), 800);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests().front().kind, MsgKind::Warning);
    EXPECT_EQ(messages.texts().front(),
              grid.FileByID(id)->Name() +
                  QStringLiteral(" is cut short: it ends without its end code (M02). What it "
                                 "holds up to there is shown; ask the sender for the whole file."));
  }
  // The whole file says nothing of the kind.
  ScriptedMessages messages;
  EXPECT_TRUE(parse(add(QStringLiteral("hellboard.front.gbr"), whole), 1280));
  EXPECT_TRUE(messages.requests().empty());
}

// A file that ends without its end code is read up to its last whole block: the broken block
// draws nothing, and apertures the whole blocks use but the file does not define (as in an
// RS-274-D file, whose apertures come apart from it) are still asked for.
TEST_F(ImportParserTest, AFileWithoutItsEndCodeShowsItsWholeBlocksOnly) {
  const QString cutShort = QStringLiteral(
      " is cut short: it ends without its end code (M02). What it holds up to there is shown; ask "
      "the sender for the whole file.");
  {
    const int32_t id = add(QStringLiteral("pads.gbr"),
                           "%FSLAX24Y24*%\r\n%MOIN*%\r\nD11*\r\nX0Y0D03*\r\nX10000Y0D03*\r\n");
    QStringList asked;
    parser.AskApertureTable = [&](QString& apt, const QString&, const QString& missing) {
      asked << missing;
      apt = QStringLiteral("%ADD11C,0.05*%\r\n");
      return true;
    };
    ScriptedMessages messages;
    auto layer = parse(id, 1280);
    ASSERT_TRUE(layer);
    EXPECT_EQ(asked, QStringList{QStringLiteral("11")});
    EXPECT_EQ(layer->FeatureCount(), 2);
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("pads.gbr") + cutShort});
  }
  // Cut inside the last coordinate and inside an aperture definition.
  for (const QByteArray& tail : {QByteArray("X30000000Y2"), QByteArray("%ADD11C,0.2*")}) {
    SCOPED_TRACE(tail.toStdString());
    parser.Reset();  // no header from the file above
    const int32_t id = add(QStringLiteral("cut.gbr"),
                           "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX10000000Y10000000D02*\n"
                           "X20000000Y20000000D01*\n" +
                               tail);
    parser.AskApertureTable = [](QString&, const QString&, const QString&) { return false; };
    ScriptedMessages messages;
    auto layer = parse(id, 1280);
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->FeatureCount(), 1);
    const TQelBox box = layer->CalculateBoundingBox(false);
    EXPECT_EQ(box.W, 10000000);
    EXPECT_EQ(box.S, 10000000);
    EXPECT_EQ(box.E, 20000000);
    EXPECT_EQ(box.N, 20000000);
    EXPECT_EQ(messages.texts(), QStringList{grid.FileByID(id)->Name() + cutShort});
  }
}

TEST_F(ImportParserTest, AMissingUnitIsAskedAndUsedNextTime) {
  // As the silk screen of the ekf2 board: a format but no unit.
  const QByteArray bytes =
      "%FSLAX24Y24*%\r\n%ADD10C,0.05*%\r\nD10*\r\nX0Y0D03*\r\nX10000Y0D03*\r\nM02*\r\n";
  const int32_t id = add(QStringLiteral("silk.grb"), bytes);
  int asked = 0;
  parser.AskCoordinateFormat = [&](QString& statements) {
    ++asked;
    statements = QStringLiteral("%MOIN*%\r\n");
    return true;
  };
  EXPECT_FALSE(parse(id, 769));  // this attempt fails; the user links again
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(parser.GerberHeader, QStringLiteral("%MOIN*%\r\n"));
  EXPECT_EQ(parser.GerberFormat, parser.GerberHeader);
  auto layer = parse(id, 769);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->FeatureCount(), 2);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(grid.FileByID(id)->Stream().data(), bytes);
  // Drill data never gets the Gerber header.
  auto drill = parse(addCorpus(QStringLiteral("gerbv/example/ekf2/drill1.exc")), 514);
  ASSERT_TRUE(drill);
  EXPECT_GT(drill->FeatureCount(), 0);
}

TEST_F(ImportParserTest, CriticalWarningsShowTheReportBox) {
  const QByteArray negative =
      "%TF.FilePolarity,Negative*%\r\n%FSLAX24Y24*%\r\n%MOMM*%\r\n%ADD10C,0.5*%\r\n"
      "D10*\r\nX0Y0D03*\r\nX10000Y0D03*\r\nM02*\r\n";
  // On a solder mask the negative image is expected: no box.
  ASSERT_TRUE(parse(add(QStringLiteral("mask.gbr"), negative), 768));
  EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
  // On copper it is worth a box, with the note about negative copper layers.
  ASSERT_TRUE(parse(add(QStringLiteral("copper.gbr"), negative), 1280));
  ASSERT_EQ(reports.size(), 1);
  EXPECT_TRUE(
      reports[0].startsWith(QStringLiteral("Parsing report for copper.gbr|Critical warnings:")));
  EXPECT_TRUE(reports[0].contains(
      QStringLiteral("PLEASE NOTE: If this file is for soldermask or cover layer")));
}

TEST_F(ImportParserTest, ReaderErrorsAreShownAndGiveNoLayer) {
  ScriptedMessages messages;
  int busy = 0;
  parser.Busy = [&](bool on) { busy += on ? 1 : -1; };
  const int32_t id = add(QStringLiteral("broken.gbr"),
                         "%FSLAX24Y24*%\r\n%MOMM*%\r\n%ADD10C,*%\r\nD10*X0Y0D03*M02*\r\n");
  EXPECT_FALSE(parse(id, 1280));
  ASSERT_EQ(messages.requests().size(), 1u);
  EXPECT_EQ(messages.requests()[0].kind, MsgKind::Error);
  EXPECT_EQ(busy, 0);  // the hourglass went off again

  // Content no reader takes is named with its file.
  const int32_t notes = add(QStringLiteral("notes.txt"), "Some words about the board\r\n");
  bool cancelled = false;
  EXPECT_FALSE(parser.ParseFileForLayer(grid.FileByID(notes)->Stream(), ftText, 1280, cancelled, notes,
                                        QStringLiteral("notes.txt")));
  ASSERT_EQ(messages.requests().size(), 2u);
  EXPECT_EQ(messages.requests()[1].text, QStringLiteral("Unsupported file format: notes.txt"));
  EXPECT_EQ(messages.requests()[1].kind, MsgKind::Error);
}

TEST_F(ImportParserTest, DrillHistoryTransformsDrillTargets) {
  const int32_t id =
      addCorpus(QStringLiteral("gerbv/example/hellboard/hellboard.plated-drill.cnc"));
  auto plain = parse(id, 512);
  ASSERT_TRUE(plain);
  drills.HistoryScale = 10;
  drills.HistoryRotate = 1;
  auto scaled = parse(id, 513);
  ASSERT_TRUE(scaled);
  const TQelBox a = plain->CalculateBoundingBox(false);
  const TQelBox b = scaled->CalculateBoundingBox(false);
  EXPECT_NEAR(double(b.N - b.S) / (a.E - a.W), 10, 0.01);  // scaled, then turned a quarter
}

// A test-point file with points on both sides: the file gives the top layer, a duplicate of it in
// the set the bottom layer; once the test-point layers are there it gives nothing more.
TEST_F(ImportParserTest, TwoSidedTestPointsGetADuplicateForTheBottom) {
  graphic.Clear();
  QFile file(testDataDir() + QStringLiteral("/camimport/two-sided.ipc"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const int32_t id = add(QStringLiteral("board.ipc"), file.readAll());
  grid.FileByID(id)->SetFileType(ft356);
  QStringList sidebar;
  parser.LinkInSidebar = [&](int32_t layer, const QString& name) {
    sidebar << QString::number(layer) + u'=' + name;
  };
  const auto top = parse(id, 4168);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->LayerID(), 4168);
  EXPECT_EQ(top->FeatureCount(), 3);  // R1's two pins and U1's through pin
  ASSERT_EQ(grid.FileCount(), 2);
  EXPECT_EQ(grid.FileByID(id)->Layer().ID, 4168);
  const TImportFile* copy = grid.Files(1);
  EXPECT_EQ(copy->Name(), QStringLiteral("board.ipc"));
  EXPECT_EQ(copy->Layer().ID, 4169);
  const TQelLayerItem* bottom = graphic.Board()->Step()->Layers().GetFirstItemWithLayerID(4169);
  ASSERT_TRUE(bottom);
  EXPECT_EQ(bottom->FeatureCount(), 2);  // R2's pin and U1's through pin
  EXPECT_EQ(sidebar, QStringList{QStringLiteral("4169=board.ipc")});

  EXPECT_FALSE(parse(id, 4168));  // a second reading makes no second duplicate
  EXPECT_EQ(grid.FileCount(), 2);
}

TEST_F(ImportParserTest, ColoursAreStoredAsTheOtherClientsReadThem) {
  TIniFile ini(ConfigIniPath());
  ApplyLayerColor(graphic, ini, 1280, 0x0000E8, false);  // red in the low byte
  ApplyLayerColor(graphic, ini, 512, 0x00FF00, true);
  EXPECT_EQ(ini.ReadString(QStringLiteral("CustomColors"), QStringLiteral("1280"), {}),
            QStringLiteral("232"));
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("Import"), QStringLiteral("DrillColor"), -1), 0x00FF00);
  TMainGraphic reader;
  reader.ReadColors();
  EXPECT_EQ(reader.ColorScheme().GetItem(1280), 0x0000E8);
  EXPECT_EQ(reader.ColorScheme().GetItem(520), 0x00FF00);

  ApplyLayerColor(graphic, ini, 512, 0xFFFFFF, true);  // white: no key at all
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Import"), QStringLiteral("DrillColor")));
  EXPECT_EQ(graphic.ColorScheme().GetItem(527), 0xFFFFFF);

  ResetLayerColors(graphic, ini, true);
  EXPECT_EQ(ini.ReadInteger(QStringLiteral("CustomColors"), QStringLiteral("1281"), -1),
            TQelLayerID(1281).ClassicColor());
  EXPECT_EQ(graphic.ColorScheme().GetItem(1024), TQelLayerID(1024).ClassicColor());
  ResetLayerColors(graphic, ini, false);
  EXPECT_FALSE(ini.SectionExists(QStringLiteral("CustomColors")));

  const QStringList entries = CustomColorEntries({0x123456, 0x0000FF, 0x123456, 0xABCDEF},
                                                 [](int32_t c) { return c == 0x0000FF; });
  EXPECT_EQ(entries,
            (QStringList{QStringLiteral("ColorA=123456"), QStringLiteral("ColorB=ABCDEF")}));

  // Basic colours and repeats give no entry; the letters run on in order up to sixteen entries.
  QList<int32_t> many{0x0000FF, 0x000001, 0x000001};
  for (int32_t i = 2; i <= 20; ++i) many << i;
  const QStringList sixteen = CustomColorEntries(many, [](int32_t c) { return c == 0x0000FF; });
  ASSERT_EQ(sixteen.size(), 16);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(sixteen[i], QStringLiteral("Color%1=%2").arg(QChar(u'A' + i)).arg(QString::number(i + 1, 16).toUpper().rightJustified(6, u'0')));
}

}  // namespace
