/*
 * Tests the production job record and its parts: defaults read from a configuration file, the CRLF
 * "key=value" text a job is stored as, the step calculations, drill tool compensation and the
 * two-language text list. Stored text is expected to carry a decimal point whatever the user's
 * number format, while descriptions for people follow that format. Tests that depend on the format
 * set it through guard objects, and the one that depends on the date replaces the clock. Both
 * settings would outlast the test that makes them, so they are undone before it ends.
 */
#include "drawings/ProductionJob.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/UserFormat.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The returned path is valid only while dir lives, as the folder goes with it. QFile closes and
// flushes when the function returns, so the caller reads the whole body. The check is EXPECT and
// not ASSERT because ASSERT cannot be used in a function that returns a value.
QString iniWith(const QTemporaryDir& dir, const QByteArray& body) {
  const QString path = dir.filePath(QStringLiteral("job.ini"));
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(body);
  return path;
}

// The user's number format for the texts people read; files never depend on it.
struct UserLocale {
  explicit UserLocale(const QLocale& l) { setUserFormatForTesting(userFormatFromLocale(l)); }
  // Clears the setting instead of restoring an earlier one, so nested guards do not stack: once an
  // inner guard ends, the outer one's format is no longer set.
  ~UserLocale() { setUserFormatForTesting(std::nullopt); }
};
struct DecimalComma : UserLocale {
  DecimalComma() : UserLocale(QLocale(QLocale::German, QLocale::Germany)) {}
};
struct DecimalPoint : UserLocale {
  DecimalPoint() : UserLocale(QLocale(QLocale::English, QLocale::UnitedStates)) {}
};

// Follows one job from its defaults to text and back, then reads an empty text, to show which
// fields a text overwrites.
TEST(ProductionJobTest, FreshJobTextRoundTrips) {
  QTemporaryDir dir;
  // The order date comes from the clock, so the clock is fixed just for Create and released before
  // the first check, where a failure could not leave it set.
  setClockForTesting([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); });
  TProductionJobRec job = TProductionJobRec::Create(dir.filePath(QStringLiteral("missing.ini")));
  setClockForTesting({});
  EXPECT_EQ(job.Ordered, 46370);  // days since 30 December 1899
  const QString text = job.ToStr();
  EXPECT_TRUE(text.startsWith(QStringLiteral("NewRec=T\r\nOMode=0\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nDue=0\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nRaw.En=F\r\n")));
  EXPECT_FALSE(text.contains(QStringLiteral("Raw.Cmt")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nSMask.Txt=Green|Open\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("\r\nRawPnl.Col=T\r\n")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("Pack.Sold=T\r\n")));

  job.JobNr = QStringLiteral("J-1");
  job.Drill.Enabled = true;
  // Values that are hard to carry in a line of text: a tool table with its own "=" and commas, a
  // comment with characters beyond Latin-1, and a panel material that is itself a comma list.
  job.Drill.ToolComp.FromStr(QStringLiteral("50=10,100=5,ELSE=2.5"));
  job.Drill.Comment = QStringLiteral("Bohren ○ Ø");
  job.RawMatlPnl.FromString(QStringLiteral("3,4,1,5,0,0,F,T"));
  job.PnlQty = 7;
  TProductionJobRec back;
  back.PnlQty = 9;
  // Equal texts alone would not reveal a field that ToStr leaves out, since it would be missing
  // from both. Drill and RawMatlPnl are therefore also compared as records.
  back.FromStr(job.ToStr());
  EXPECT_EQ(back.ToStr(), job.ToStr());
  EXPECT_EQ(back.PnlQty, 9);  // not stored, kept
  EXPECT_EQ(back.Drill, job.Drill);
  EXPECT_EQ(back.RawMatlPnl, job.RawMatlPnl);
  EXPECT_EQ(back.OuterCuImage.ScaleX, 1.0);

  TProductionJobRec empty = TProductionJobRec::Create(dir.filePath(QStringLiteral("missing.ini")));
  // A key that the text lacks sets its field to false, empty or zero; it does not keep the default
  // that Create gave. ScaleX thus falls from 1.0 to 0.0, unlike PnlQty above, which has no key at
  // all and stays as it was.
  empty.FromStr(QString());
  EXPECT_FALSE(empty.NewRec);
  EXPECT_FALSE(empty.Routing.Enabled);
  EXPECT_EQ(empty.SolMask.Text, QString());
  EXPECT_EQ(empty.OuterCuImage.ScaleX, 0.0);
}

TEST(ProductionJobTest, DefaultsComeFromTheConfiguration) {
  QTemporaryDir dir;
  // Sets some keys and leaves others out, so the checks below cover both: VcutAfterRout,
  // PackSection, Eltest and Surface are absent here and must still get their defaults. SolderMask
  // and Vias end up as the two halves of one text, read back through Text1 and Text2.
  const QString ini = iniWith(dir, "[JobDefaults]\r\nMil=2\r\nTestAfterRout=0\r\nSolderMask=Blue\r\n"
                                   "Vias=Tented\r\nIncludeNP=0\r\nBevelBackoff=900\r\nPackQA=0\r\n"
                                   "WetFilm=1\r\n");
  const TProductionJobRec job = TProductionJobRec::Create(ini);
  EXPECT_TRUE(job.Mil);
  EXPECT_FALSE(job.TestAfterRout);
  EXPECT_TRUE(job.VcutAfterRout);
  EXPECT_EQ(job.SolMask.Text1(), QStringLiteral("Blue"));
  EXPECT_EQ(job.SolMask.Text2(), QStringLiteral("Tented"));
  EXPECT_EQ(job.Drill.Depth, 0);
  EXPECT_EQ(job.Routing.Size2, 900.0f);
  EXPECT_FALSE(job.Packing.QA);
  EXPECT_TRUE(job.Packing.Section);
  EXPECT_TRUE(job.InnerStrip.Wet);
  EXPECT_TRUE(job.Eltest.Enabled);
  EXPECT_EQ(job.Surface.Text, QStringLiteral("LF HASL"));
  // Routing, final inspection, packing and the default electrical test.
  EXPECT_EQ(job.EnabledProcessCount(), 4);
}

// Without a configuration file every key of the defaults takes its own default.
TEST(ProductionJobTest, DefaultsWithoutConfiguration) {
  QTemporaryDir dir;
  const TProductionJobRec r = TProductionJobRec::Create(dir.filePath(QStringLiteral("missing.ini")));
  // Turns flags, integers and floats into text so that one table can hold them all. The WetFilm
  // row adds up the four Wet flags, so "0" means that none of them is set.
  const auto n = [](double v) { return QString::number(v); };
  // clang-format off
  const struct { const char* key; QString value; const char* expected; } kCases[] = {
      {"Inch",          n(r.Inch),                "0"},
      {"Ounce",         n(r.Oz),                  "0"},
      {"Mil",           n(r.Mil),                 "0"},
      {"TestAfterRout", n(r.TestAfterRout),       "1"},
      {"VcutAfterRout", n(r.VcutAfterRout),       "1"},
      {"Language",      n(r.LanguageMode),        "0"},
      {"WetFilm",       n(r.InnerCuImage.Wet + r.InnerStrip.Wet + r.OuterCuImage.Wet + r.OuterStrip.Wet), "0"},
      {"IncludeNP",     n(r.Drill.Depth),         "1"},
      {"CuPlate",       n(r.Plating.Size2),       "25"},
      {"SolderMask",    r.SolMask.Text,           "Green|Open"},
      {"SMMode",        n(r.SolMask.Mode),        "0"},
      {"Legend",        r.Legend.Text,            "White"},
      {"Surface",       r.Surface.Text,           "LF HASL"},
      {"ScoringAngle",  n(r.Scoring.Size1),       "30"},
      {"ScoringCore",   n(r.Scoring.Size2),       "500"},
      {"Eltest",        n(r.Eltest.Enabled),      "1"},
      {"EltestMode",    n(r.Eltest.Mode),         "0"},
      {"RoutingMode",   n(r.Routing.Mode),        "0"},
      {"BevelAngle",    n(r.Routing.Size1),       "45"},
      {"BevelBackoff",  n(r.Routing.Size2),       "700"},
      {"PackVacuum",    n(r.Packing.Vacuum),      "0"},
      {"PackPanel",     n(r.Packing.Panel),       "0"},
      {"PackDessicant", n(r.Packing.Dessicant),   "1"},
      {"PackCoC",       n(r.Packing.CoC),         "1"},
      {"PackQA",        n(r.Packing.QA),          "1"},
      {"PackSection",   n(r.Packing.Section),     "1"},
      {"PackSolder",    n(r.Packing.Solder),      "1"},
  };
  // clang-format on
  for (const auto& c : kCases) EXPECT_EQ(c.value, QLatin1String(c.expected)) << c.key;
}

// A job written under a decimal comma carries invariant numbers, so it reads back everywhere;
// a text written by older versions with a comma still reads under a decimal-comma user.
TEST(ProductionJobTest, StepFloatsSurviveTheDecimalComma) {
  TProductionJobRec job;
  job.InnerCuImage.ScaleX = 1.00025;
  job.Scoring.Size1 = 30.5f;
  QString text;
  {
    // The guard covers only the writing. The text is then read back without it, which works only
    // if the numbers were stored with a point.
    DecimalComma de;
    text = job.ToStr();
  }
  EXPECT_TRUE(text.contains(QStringLiteral("IImg.SX=1.00025\r\n")));
  EXPECT_TRUE(text.contains(QStringLiteral("VCut.S1=30.5\r\n")));
  TProductionJobRec back;
  back.FromStr(text);
  EXPECT_DOUBLE_EQ(back.InnerCuImage.ScaleX, 1.00025);
  EXPECT_EQ(back.Scoring.Size1, 30.5f);
  {
    DecimalComma de;
    // Under the German format "1,5" reads as 1.5. Text that is not wholly a number gives 0 and not
    // its leading digits, so "x" clears the earlier 30.5 and "12a" gives 0, not 12.
    back.FromStr(QStringLiteral("IImg.SX=1,5\r\nVCut.S1=x\r\nIImg.S1=12a\r\n"));
    EXPECT_DOUBLE_EQ(back.InnerCuImage.ScaleX, 1.5);
  }
  EXPECT_EQ(back.Scoring.Size1, 0.0f);
  EXPECT_EQ(back.InnerCuImage.Size1, 0);
}

// Covers the small calculations of the steps with their units: copper in µm, factors in
// thousandths (1200 is 1.2) and board lengths in nanometres.
TEST(ProductionJobTest, StepOperations) {
  DecimalPoint us;
  TImageProcessRec img;
  img.Size1 = 35;
  img.Size3 = 1200;
  EXPECT_EQ(img.CuAddSize(), 42);
  EXPECT_EQ(img.CuAddSizeStr(), QStringLiteral("35 * 1.2 = 42 µm"));
  // A factor of 50 would give 35 * 50 = 1750; the expected 280 is 35 * 8, so the factor is held at
  // 8.
  img.Size3 = 50000;
  EXPECT_EQ(img.CuAddSize(), 280);
  img.Size1 = 25;
  img.Size3 = 1100;  // 27.5 rounds to even
  EXPECT_EQ(img.CuAddSize(), 28);

  TMaskProcessRec bevel;
  bevel.Size1 = 45;
  // 700 µm is 0.7 mm, and 0.7 / 0.0254 = 27.559 mil.
  bevel.Size2 = 700;
  EXPECT_EQ(bevel.BevelString(false), QStringLiteral("Angle: 45°\r\nWidth: 0.7mm"));
  EXPECT_EQ(bevel.BevelString(true), QStringLiteral("Angle: 45°\r\nWidth: 27.559 mil"));

  TPackProcessRec pack;
  // PeelStr and CarbonStr turn flags of the packing record into board sides: Vacuum gives "Top"
  // for the first, CoC gives "Bottom" for the second. KaptonStr stays empty with just these two
  // set.
  pack.Vacuum = true;
  pack.CoC = true;
  EXPECT_EQ(pack.PeelStr(), QStringLiteral("Top"));
  EXPECT_EQ(pack.CarbonStr(), QStringLiteral("Bottom"));
  EXPECT_EQ(pack.KaptonStr(), QString());

  TProductionJobRec job;
  job.Drill.Enabled = true;
  job.Drill.Depth = 1;
  job.Drill.SlotFile = QStringLiteral("slots.drl");
  job.HardAu.Enabled = true;  // not a counted step
  EXPECT_EQ(job.EnabledProcessCount(), 3);
  // The outermost copper of the build-up, 18, goes to the outer image and etch steps and the inner
  // 35 to the inner ones. The plating target is the outer copper plus the plating: 18 + 20 = 38.
  job.SetCBD(QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P"));
  EXPECT_EQ(job.InnerCuImage.Size1, 35);
  EXPECT_EQ(job.InnerEtch.Size1, 35);
  EXPECT_EQ(job.OuterCuImage.Size1, 18);
  EXPECT_EQ(job.OuterEtch.Size1, 18);
  EXPECT_EQ(job.Plating.Size1, 38);
  EXPECT_EQ(job.Plating.Size2, 20);
  job.Mil = true;
  job.Oz = true;
  // MilMmStr takes nanometres (254000 nm is 0.254 mm or 10 mil), while OzUmStr and MilUmStr take
  // µm.
  EXPECT_EQ(job.MilMmStr(254000), QStringLiteral("10.0 mil"));
  EXPECT_EQ(job.OzUmStr(35), QStringLiteral("1.0 oz"));
  job.Mil = false;
  EXPECT_EQ(job.MilMmStr(1250000), QStringLiteral("1.25 mm"));
  EXPECT_EQ(job.MilUmStr(100), QStringLiteral("100 µm"));
}

TEST(ToolCompTest, TextFormsAndCompensation) {
  DecimalPoint us;
  TToolCompRec c;
  // Table numbers are in hundredths of a millimetre, so 50=10 adds 0.1 mm to tools up to 0.5 mm,
  // and ELSE=2 adds 0.02 mm to the rest. One nanometre over the limit changes the class: 500001 +
  // 20000 = 520001.
  c.FromStr(QStringLiteral("50=10,ELSE=2"));
  EXPECT_EQ(c.CompensateTool(500000), 600000);  // exactly Dia1: class 1
  EXPECT_EQ(c.CompensateTool(500001), 520001);
  EXPECT_EQ(c.ToStr(), QStringLiteral("50.0=10.0,ELSE=2.0"));
  EXPECT_EQ(c.ToText(false), QStringLiteral("Tool compensation (mm): <=0.5:0.1; else:0.02"));
  EXPECT_EQ(c.ToText(true), QStringLiteral("Tool compensation (mil): <=19.7:3.9; else:0.8"));
  {
    DecimalComma de;  // the description follows the user, the stored text does not
    EXPECT_EQ(c.ToText(false), QStringLiteral("Tool compensation (mm): <=0,5:0,1; else:0,02"));
    EXPECT_EQ(c.ToStr(), QStringLiteral("50.0=10.0,ELSE=2.0"));
  }

  // The text does not keep the slot a class was in. A table with only class 2 filled is written as
  // its one entry and comes back as class 1.
  TToolCompRec only2;
  only2.Dia2 = 100;
  only2.Cmp2 = 5;
  EXPECT_EQ(only2.ToStr(), QStringLiteral("100.0=5.0,ELSE=0.0"));
  TToolCompRec back;
  back.FromStr(only2.ToStr());
  EXPECT_EQ(back.Dia1, 100.0f);
  EXPECT_EQ(back.Cmp1, 5.0f);
  EXPECT_EQ(back.Dia2, 0.0f);

  // An entry whose numbers cannot be read leaves its class empty and does not stop the ELSE part
  // after it from being read.
  back.FromStr(QStringLiteral("abc=x, else=3"));  // the ELSE lookup ignores case
  EXPECT_EQ(back.Cmp0, 3.0f);
  EXPECT_EQ(back.Dia1, 0.0f);
  EXPECT_EQ(TToolCompRec().ToText(false), QStringLiteral("Tool compensation (mm): None"));
  EXPECT_EQ(TToolCompRec().CompensateTool(123), 123);

  TToolCompRec huge;
  // 300000 hundredths of a millimetre are 3000000000 nm, past the 32-bit range even before the
  // tool's own size is added. The result must be an exception, not a wrapped number.
  huge.Cmp0 = 300000;
  EXPECT_THROW(huge.CompensateTool(2000000000), ERangeError);

  TQelLayerItem layer(766);
  layer.AddShape(std::make_unique<TQelShDrillTool>(400000, true));
  auto np = std::make_unique<TQelShDrillTool>(400000, false);
  np->SetName(QStringLiteral("NPTH"));
  layer.AddShape(std::move(np));
  // c still holds 50=10 here, so the plated 0.4 mm tool grows by 0.1 mm to 0.5 mm and keeps 0.4 mm
  // as its original width. The unplated one must not change.
  c.CompensateTools(layer);
  auto* plated = static_cast<TQelShDrillTool*>(layer.FShapes.GetItem(0));
  auto* unplated = static_cast<TQelShDrillTool*>(layer.FShapes.GetItem(1));
  EXPECT_EQ(plated->Width(), 500000);
  EXPECT_EQ(plated->OrigWidth(), 400000);
  EXPECT_EQ(unplated->Width(), 400000);
  EXPECT_EQ(unplated->OrigWidth(), 400000);
}

TEST(LangRecTest, LookupAndBothForms) {
  TLangRecSet set = TLangRecSet::Create();
  EXPECT_EQ(set.Count(), 0);
  EXPECT_EQ(set.Add(TLangRec::Create(QStringLiteral("Drilling"), QStringLiteral(" Bohren "))), 0);
  // A lookup goes by the original text only. Searching for the translation finds nothing and
  // returns a record with the searched text as Orig; a hit would have given "Drilling".
  EXPECT_EQ(set.Lookup(QStringLiteral("Bohren"), 1).Orig, QStringLiteral("Bohren"));  // exact only
  const TLangRec hit = set.Lookup(QStringLiteral("Drilling"), 2);
  EXPECT_EQ(hit.LangStr(2, true), QStringLiteral("Drilling   Bohren"));
  EXPECT_EQ(hit.LangStr(2, false), QStringLiteral("Drilling\r\nBohren"));
  EXPECT_EQ(hit.LangStr(1, false), QStringLiteral("Bohren"));
  // A text without a translation prints as it is, with no separator or empty second line, so
  // callers need not test for a miss.
  const TLangRec miss = set.Lookup(QStringLiteral("Plating"), 2);
  EXPECT_EQ(miss.LangStr(2, true), QStringLiteral("Plating"));
  EXPECT_EQ(set.IndexOf(QStringLiteral(" Bohren "), true), 0);
}

}  // namespace

TEST(ProductionJobTest, OrderModeNamesTheRepeatsAndCallsAnyOtherNew) {
  // clang-format off
  const struct { int32_t mode; const char* text; } cases[] = {
      {0, "New order"}, {1, "Repeat order"}, {2, "Updated repeat"}, {3, "New order"}, {-1, "New order"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Modes outside 0 to 2, here 3 and -1, must still give a printable text.
    TProductionJobRec job;
    job.OrderMode = c.mode;
    EXPECT_EQ(job.OrderModeStr(), QString::fromLatin1(c.text)) << c.mode;
  }
}
