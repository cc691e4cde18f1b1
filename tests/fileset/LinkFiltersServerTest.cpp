// The link filters, and saving the links as one, against the local application server over HTTP
// on an ephemeral port.
#include "backend/BackendFixture.h"
#include "backend/dmLumethZIV.h"
#include "fileset/FileGrid.h"
#include "fileset/LinkFilters.h"
#include "fileset/trnFileMapper.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The shared file as the manager keeps it: CR LF, keys in the order written, repeat numbers,
// values holding ", ".
const QString kShared = QStringLiteral(
    "[SETTINGS]\r\nVersion=1\r\n"
    "[Tarnis_Blind]\r\n736=Drill blind top, 1 layers "
    "deep.gbr\r\n766=-THRU.GBR\r\n766.1=-PTH.GBR\r\n"
    "DrillScale=0,5\r\n"
    "[Disabled]\r\n1280=.CU1\r\n");

class LinkFiltersServer : public BackendTest {
protected:
  void SetUp() override {
    BackendTest::SetUp();
    setAppPathsRootForTesting(fRoot.path());
    access->Login(QStringLiteral("demo"), kDemoPassword);
    TIniFile config(ConfigIniPath());
    config.WriteBool(QStringLiteral("ImportFilters"), QStringLiteral("Tarnis_Blind"), true);
  }
  void TearDown() override { setAppPathsRootForTesting(QString()); }
  QTemporaryDir fRoot;
};

}  // namespace

// Online: the working copy is made from the shared text, read, and gone afterwards; what it held
// goes back to the server unchanged.
TEST_F(LinkFiltersServer, FetchWorkingCopyPost) {
  TdmLumethZIV lumeth(*access);
  QString posted = kShared;
  posted.replace(QStringLiteral("\r\n"), QStringLiteral("#NL#"));
  ASSERT_TRUE(lumeth.PostImportFilters(posted));

  // A stale working copy is replaced by the shared one.
  QFile stale(FiltersIniPath());
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("[Tarnis_Blind]\r\n1=X\r\n");
  stale.close();

  TLinkFilters list;
  list.Create(access.get());
  ASSERT_EQ(list.Count(), 2);
  const TLinkFilter* user = list[1];
  EXPECT_EQ(user->Name(), QStringLiteral("Blind"));
  EXPECT_EQ(user->LayerOf(QStringLiteral("Drill blind top, 1 layers deep.gbr")), 736);
  EXPECT_EQ(user->LayerOf(QStringLiteral("board-pth.gbr")), 766);
  EXPECT_FLOAT_EQ(user->DrillScale(), 0.5f);
  EXPECT_FALSE(QFile::exists(FiltersIniPath()));

  // The text the working copy held, posted again, is what the server gives back.
  QString text = lumeth.GetImportFilters();
  text.replace(QStringLiteral("#NL#"), QStringLiteral("\r\n"));
  EXPECT_EQ(text, kShared);
  ASSERT_TRUE(lumeth.PostImportFilters(
      QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("#NL#"))));
  EXPECT_EQ(lumeth.GetImportFilters(), posted);

  // The mapper asks for the shared filters when it gets to the filter step.
  QBuffer data;
  data.setData("%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,0.1*%\nD10*\nX0Y0D03*\nM02*\n");
  data.open(QIODevice::ReadOnly);
  TtrnFileMapper mapper;
  mapper.FAccess = access.get();
  mapper.Add(QStringLiteral("x-thru.gbr"), &data, ftUnused);
  mapper.Process();
  EXPECT_EQ(mapper.FFiles[0].LayerID, 766);
  EXPECT_EQ(mapper.FMethod, QStringLiteral("Filter Blind: 1 files\r\n"));
  EXPECT_EQ(mapper.FFilter, nullptr);

  // Offline nothing is fetched and a working copy stays.
  access->SetOfflineMode(true);
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("[Tarnis_Blind]\r\n1280=.ABC\r\n");
  stale.close();
  list.Create(access.get());
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[1]->LayerOf(QStringLiteral("x.abc")), 1280);
  EXPECT_TRUE(QFile::exists(FiltersIniPath()));
}

// Saving the links as a filter while online: the shared text is fetched over a stale working copy
// (a name it already holds is refused), the new filter is added to it, the whole text goes back
// to the server with its line breaks as "#NL#", and the working copy is gone. The filter list is
// built again from the server and knows the new filter.
TEST_F(LinkFiltersServer, CreateFilterAddsToTheSharedFilters) {
  TdmLumethZIV lumeth(*access);
  QString posted = kShared;
  posted.replace(QStringLiteral("\r\n"), QStringLiteral("#NL#"));
  ASSERT_TRUE(lumeth.PostImportFilters(posted));
  QFile stale(FiltersIniPath());
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.write("[SETTINGS]\r\nVersion=1\r\n[Stale]\r\n1280=.OLD\r\n");
  stale.close();

  TFileGrid grid;
  grid.Access = access.get();
  grid.OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                       bool& Success, int32_t&) { Success = true; };
  for (const char* name :
       {"proj-top.gbr", "proj-top2.gbr", "proj-drill.drl", "proj-np.drl", "proj-loose.gbr"}) {
    auto b = std::make_unique<QBuffer>();
    b->setData(QByteArray(name).endsWith(".drl")
                   ? "M48\r\nINCH\r\nT1C0.030\r\n%\r\nT1\r\nX1000Y1000\r\nM30\r\n"
                   : "%FSLAX24Y24*%\r\n%MOIN*%\r\nM02*\r\n");
    grid.AddFile(QString::fromLatin1(name), std::move(b));
  }
  grid.Files(0)->SetLayer(TQelLayerID(1280));
  grid.Files(1)->SetLayer(TQelLayerID(1280));
  grid.Files(2)->SetLayer(TQelLayerID(512));
  grid.Files(3)->SetLayer(TQelLayerID(528));

  ScriptedInputs inputs({QStringLiteral("Tarnis_Blind"), QStringLiteral("Mine")});
  grid.CreateFilter(1.0f, 0, false);
  ASSERT_EQ(inputs.textRequests().size(), 2u);
  EXPECT_EQ(inputs.textRequests()[1].prompt, QStringLiteral("Filter exists. New filter name:"));
  EXPECT_FALSE(QFile::exists(FiltersIniPath()));

  const QString shared = lumeth.GetImportFilters();
  EXPECT_FALSE(shared.contains(QLatin1Char('\n')));
  EXPECT_FALSE(shared.contains(QStringLiteral("Stale")));
  QString text = shared;
  text.replace(QStringLiteral("#NL#"), QStringLiteral("\r\n"));
  const TIniFile back = TIniFile::FromText(text);
  EXPECT_EQ(back.ReadSectionValues(QStringLiteral("Mine")),
            QStringList({QStringLiteral("1280=TOP.GBR"), QStringLiteral("1280.1=TOP2.GBR"),
                         QStringLiteral("766=DRILL.DRL"), QStringLiteral("766.1=NP.DRL")}));
  EXPECT_EQ(back.ReadSectionValues(QStringLiteral("Tarnis_Blind")),
            QStringList({QStringLiteral("736=Drill blind top, 1 layers deep.gbr"),
                         QStringLiteral("766=-THRU.GBR"), QStringLiteral("766.1=-PTH.GBR"),
                         QStringLiteral("DrillScale=0,5")}));
  EXPECT_EQ(back.ReadSectionValues(QStringLiteral("Disabled")),
            QStringList({QStringLiteral("1280=.CU1")}));
  EXPECT_TRUE(TIniFile(ConfigIniPath())
                  .ReadBool(QStringLiteral("ImportFilters"), QStringLiteral("Mine"), false));

  ASSERT_TRUE(grid.Filters());
  grid.Filters()->SelectFilter(QStringLiteral("Mine"));
  ASSERT_TRUE(grid.Filter());
  EXPECT_EQ(grid.Filter()->LayerOf(QStringLiteral("other-top.gbr")), 1280);
  EXPECT_EQ(grid.Filter()->LayerOf(QStringLiteral("other-drill.drl")), 766);
}
