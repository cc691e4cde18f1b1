#include "fileset/trnFileMapper.h"

#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>

#include <list>

namespace {

const QByteArray kGerber = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D03*\nM02*\n";
QByteArray x2Gerber(const char* fileFunction) {
  return QByteArray("%TF.FileFunction,") + fileFunction + "*%\n" + kGerber;
}
const QByteArray kDrill = "M48\nMETRIC\nT1C0.8\n%\nT1\nX1000Y1000\nM30\n";
const QByteArray kText = "just some notes\r\nfor the operator\r\n";

// The streams live as long as the mapper that refers to them.
class MapperFixture : public testing::Test {
protected:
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
  mapper.Process();

  EXPECT_EQ(layerOf(QStringLiteral("board---.gbr")), 256);
  EXPECT_EQ(layerOf(QStringLiteral("a-21.gbr")), 1280);
  EXPECT_EQ(layerOf(QStringLiteral("paste-qt.gbr")), 289);
  EXPECT_EQ(layerOf(QStringLiteral("board-20.gbr")), 1281);
  EXPECT_EQ(layerOf(QStringLiteral("board-00.gbr")), 769);
  EXPECT_EQ(layerOf(QStringLiteral("holes.xln")), 512);
  EXPECT_EQ(layerOf(QStringLiteral("notes--0.gbr")), 0);
  EXPECT_EQ(layerOf(QStringLiteral("unknown.gbr")), 2048);
  EXPECT_EQ(mapper.FMethod, QStringLiteral("Gerber X2 file function: 2 files\r\n"
                                           "Filter Brenvik: 3 files\r\n"
                                           "Filename analysis: 1 files\r\n"));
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
