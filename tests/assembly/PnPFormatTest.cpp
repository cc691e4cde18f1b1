#include "assembly/PnPFormat.h"

#include "CompFixture.h"
#include "PeerRequired.h"
#include "TestPaths.h"
#include "assembly/PnPImport.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

TQelFeComponent& resistor(TQelLayerItem& layer) {
  TQelFeComponent& c = addComp(layer, {"R1", 12.5, 3.25, 90, "10K", "0603"});
  c.GuessStyle();
  return c;
}

QList<TQelFeComponent*> comps(TQelLayerItem* layer) {
  QList<TQelFeComponent*> out;
  for (qsizetype s = 0; layer && s < layer->FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer->FSets.GetItem(s)->Features().Count(); ++f)
      if (auto* c = dynamic_cast<TQelFeComponent*>(layer->FSets.GetItem(s)->Features().GetItem(f)))
        out << c;
  return out;
}

// The placements read back are those written, side by side and in order.
void expectReadAsWritten(TQelStepItem& step, const TCompLayers& back) {
  for (const bool bottom : {false, true}) {
    const QList<TQelFeComponent*> written = comps(&compLayer(step, bottom));
    const QList<TQelFeComponent*> read = comps(bottom ? back.Bottom : back.Top);
    ASSERT_EQ(read.size(), written.size());
    for (int i = 0; i < read.size(); ++i) {
      SCOPED_TRACE(written[i]->Des().toStdString());
      EXPECT_EQ(read[i]->Des(), written[i]->Des());
      EXPECT_EQ(read[i]->Location(), written[i]->Location());
      EXPECT_EQ(read[i]->Rot(), written[i]->Rot());
      EXPECT_EQ(read[i]->Bot(), bottom);
    }
  }
}

}  // namespace

TEST(PnPFormat, DefaultRowsOfBothSides) {
  TQelStepItem step(nullptr);
  TPnPFormat f;
  EXPECT_EQ(f.ExportRow(resistor(compLayer(step, false)), false),
            QStringLiteral("R1\tTOP\t12.5\t3.25\t90\tResistor 10K 0603"));
  EXPECT_EQ(f.ExportRow(resistor(compLayer(step, true)), true),
            QStringLiteral("R1\tBOTTOM\t12.5\t3.25\t270\tResistor 10K 0603"));
  // Do-not-place parts and parts outside the placement data are neither previewed nor written.
  TQelFeComponent& dnp = resistor(compLayer(step, false));
  dnp.SetDNP(true);
  QStringList ts;
  f.GridRow(dnp, ts, false);
  EXPECT_TRUE(ts.isEmpty());
  EXPECT_TRUE(f.ExportRow(*&addComp(compLayer(step, false), {"J1", 1, 1}, false), false).isEmpty());
  EXPECT_EQ(PnPExportRows(f, &compLayer(step, false), false).size(), 1);
}

// The description names the part by maker and part number where it has one, else by its class;
// then value and package (its name, or its description when it has no name).
TEST(PnPFormat, DescriptionOfEachKindOfPart) {
  struct Case {
    TQelCompStyleEnum style;
    const char *maker, *mpn, *value, *pkg, *pkgDescr, *original, *want;
  };
  const Case cases[] = {
      {csRes, "Maker", "PN-1", "10K", "0603", "", "", "Maker PN-1 10K 0603"},
      {csRes, "", "PN-1", "10K", "0603", "", "", "PN-1 10K 0603"},
      {csRes, "", "", "10K", "", "Thick film chip", "", "Resistor 10K Thick film chip"},
      {csRes, "", "", "10K", "0603", "Thick film chip", "", "Resistor 10K 0603"},
      {csOther, "", "", "", "SOT-23", "", "", "SOT-23"},
      {csUndef, "", "", "", "", "", "free text", "free text"},
  };
  TQelStepItem step(nullptr);
  TPnPFormat f;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.want);
    TQelFeComponent& c = addComp(compLayer(step, false), {"U1", 1, 2, 0, k.value, k.pkg, k.mpn});
    c.SetStyle(k.style);
    c.SetManufName(QString::fromUtf8(k.maker));
    c.SetPkgDescr(QString::fromUtf8(k.pkgDescr));
    c.SetOriginal(QString::fromUtf8(k.original));
    EXPECT_EQ(f.ExportRow(c, false).section(u'\t', 5).toStdString(), k.want);
  }
}

TEST(PnPFormat, CoordinatesRotationsAndFixedWidths) {
  TPnPFormat f;
  // clang-format off
  const struct { int unit; int32_t nm; const char* text; } coords[] = {
      {0, 1000000, "1.0"}, {0, 12345678, "12.3457"}, {1, 1000000, "0.03937"},
      {2, 1000000, "1000"}, {3, 1000000, "39"}, {3, -25400, "-1"},
  };
  // clang-format on
  for (const auto& c : coords) {
    SCOPED_TRACE(c.text);
    f.UnitID = c.unit;
    EXPECT_EQ(f.Coord(c.nm), QString::fromLatin1(c.text));
  }
  // clang-format off
  const struct { bool ccw; bool opposite; float rot; bool bot; const char* text; } rots[] = {
      {false, false, 90, false, "270"}, {false, false, 0, false, "0"},   {true, true, 0, true, "0"},
      {true, true, 90, true, "270"},    {true, false, 90, true, "90"},   {true, true, 90.5f, false, "90"},
      {false, true, 270, true, "270"},
  };
  // clang-format on
  for (const auto& r : rots) {
    SCOPED_TRACE(r.text);
    f.CCW = r.ccw, f.Opposite = r.opposite;
    EXPECT_EQ(f.Rot(r.rot, r.bot), QString::fromLatin1(r.text));
  }

  TQelStepItem step(nullptr);
  TQelFeComponent& c = addComp(compLayer(step, false), {"X1", 12.5, 3});
  c.SetOriginal(QStringLiteral("12.5"));
  TPnPFormat fixed;
  fixed.Fixed = true;
  fixed.Cols = {1, 2, 3, 0, 0, 0};
  fixed.Widths = {4, 8, 8};
  EXPECT_EQ(fixed.ExportRow(c, false), QStringLiteral("X1  12.5        12.5"));
  fixed.Widths = {2};  // the row stops at the first column without a width; nothing is cut
  fixed.Cols = {1};
  EXPECT_EQ(fixed.ExportRow(c, false), QStringLiteral("X1"));
}

// A separator inside a field, or a quote inside a quoted field, would split the field or end its
// quotes early and shift the later columns: such fields are quoted, and their quotes doubled.
TEST(PnPFormat, QuotedKeepsFieldsTogether) {
  TPnPFormat f;
  // clang-format off
  const struct { const char* name; int sep; int quote; const char* in; const char* out; } cases[] = {
      {"OrdinaryUnchanged",       1, 0, "10K 0603",   "10K 0603"},
      {"SeparatorInsideIsQuoted", 1, 0, "10K, 1%",    "\"10K, 1%\""},
      {"QuoteAloneUnchanged",     0, 0, "2\" reel",   "2\" reel"},
      {"SeparatorAndQuote",       1, 0, "2\", 1%",     "\"2\"\", 1%\""},
      {"DoubleQuotesDoubled",     0, 1, "a\"b",       "\"a\"\"b\""},
      {"ApostrophesDoubled",      0, 2, "it's",       "'it''s'"},
      {"Parentheses",             0, 3, "R1",         "(R1)"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    f.SepID = c.sep, f.QuoteID = c.quote;
    EXPECT_EQ(f.Quoted(QString::fromUtf8(c.in)), QString::fromUtf8(c.out));
  }
}

TEST(PnPFormat, ProfilesSaveAndLoad) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath(QStringLiteral("t.ini")));
  TPnPFormat f;
  f.ID = 2;
  f.Hdr = QStringLiteral("Line one\r\nLine two\r\n");
  f.Fixed = true;
  f.Widths = {8, 10, 6};
  f.UnitID = 3;
  f.CCW = false;
  f.Cols = {1, 0, 2, 3, 4, 5};
  f.TextT = QStringLiteral("T");
  f.Combine = false;
  f.Filter = 3;
  f.Save(ini);
  EXPECT_EQ(ini.ReadString(QStringLiteral("YqExport Profile2"), QStringLiteral("Hdr1"), {}),
            QStringLiteral("Line two"));
  TPnPFormat back;
  back.Load(ini, 2);
  EXPECT_EQ(back.Hdr, f.Hdr);
  EXPECT_EQ(back.Widths, f.Widths);
  EXPECT_EQ(back.UnitID, 3);
  EXPECT_FALSE(back.CCW);
  EXPECT_EQ(back.Cols, f.Cols);
  EXPECT_EQ(back.TextT, QStringLiteral("T"));
  EXPECT_FALSE(back.Combine);
  EXPECT_EQ(back.Filter, 1);  // the file type is always the main section's

  // Defaults, and "Combine" follows the side column.
  TPnPFormat d;
  d.Load(ini, 0);
  EXPECT_EQ(d.Cols, (QList<int>{1, 6, 3, 4, 5, 2}));
  EXPECT_TRUE(d.Combine);
  ini.WriteString(QStringLiteral("PnPExport"), QStringLiteral("Cols"),
                  QStringLiteral("Des=1,X=3,4,5"));
  ini.WriteBool(QStringLiteral("PnPExport"), QStringLiteral("Combine"), true);
  d.Load(ini, 0);
  EXPECT_EQ(d.Cols, (QList<int>{1, 3, 4, 5}));
  EXPECT_FALSE(d.Combine);
}

TEST(PnPFormat, MakePnPStreams) {
  TQelStepItem step(nullptr);
  resistor(compLayer(step, false));
  TQelLayerItem& bottom = compLayer(step, true);
  TPnPFormat f;
  f.Hdr = QStringLiteral("H\r\n");
  std::unique_ptr<QBuffer> bot;
  auto s = MakePnP(step.FLayers.GetFirstItemWithLayerID(4240), &bottom, f, bot);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(bot, nullptr);
  EXPECT_EQ(s->data(), QByteArray("H\r\nR1\tTOP\t12.5\t3.25\t90\tResistor 10K 0603\r\n"));
  // Combined, a bottom layer alone makes the stream even without rows: the header only.
  s = MakePnP(nullptr, &bottom, f, bot);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->data(), QByteArray("H\r\n"));
  // Apart, only the sides with rows get a stream; the header heads the first one made.
  f.Combine = false;
  s = MakePnP(nullptr, nullptr, f, bot);
  EXPECT_EQ(s, nullptr);
  resistor(bottom);
  s = MakePnP(nullptr, &bottom, f, bot);
  EXPECT_EQ(s, nullptr);
  ASSERT_NE(bot, nullptr);
  EXPECT_TRUE(bot->data().startsWith("H\r\nR1\tBOTTOM\t"));
}

TEST(PnPFormat, FilesNamedBySideAndReadByPythonCsv) {
  QTemporaryDir dir;
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bottom = compLayer(step, true);
  resistor(top).SetValue(QStringLiteral("10K, 1% \"thin\""));
  TPnPFormat f;
  f.SepID = 1;
  f.Combine = false;
  const QString base = dir.filePath(QStringLiteral("12345"));
  // The bottom layer has no exportable component: only the top file is written.
  EXPECT_EQ(WritePnPFiles(f, &top, &bottom, true, true, base, QStringLiteral(".xyr")),
            QStringList{base + QStringLiteral("Top.xyr")});
  resistor(bottom);
  EXPECT_EQ(WritePnPFiles(f, &top, &bottom, true, true, base, QStringLiteral(".xyr")),
            (QStringList{base + QStringLiteral("Top.xyr"), base + QStringLiteral("Bottom.xyr")}));
  f.Combine = true;
  EXPECT_EQ(WritePnPFiles(f, &top, &bottom, true, true, base, QStringLiteral(".txt")),
            QStringList{base + QStringLiteral(".txt")});

  const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
  if (python.isEmpty()) QEL_PEER_MISSING("python3");
  QProcess p;
  p.start(python,
          {QStringLiteral("-c"),
           QStringLiteral("import csv,sys\n"
                          "rows=list(csv.reader(open(sys.argv[1],newline='',encoding='cp1252')))\n"
                          "print(len(rows)); print('|'.join(rows[0]))"),
           base + QStringLiteral(".txt")});
  ASSERT_TRUE(p.waitForFinished(-1));
  EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QStringLiteral("2\nR1|TOP|12.5|3.25|90|Resistor 10K, 1% \"thin\" 0603"));
}

TEST(PnPFormat, ExportThenImportRoundTripsTheCorpusFile) {
  QFile file(corpusDir() +
             QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  PnPImportSettings in;
  in.Format.Hdr = 1, in.Format.SepIndex = 1, in.Format.QuoteIndex = 1;
  in.Convert.Unit = 3, in.Convert.CCW = true;
  in.Columns = {1, 11, 2, 0, 3, 4, 10, 9};
  const QList<QStringList> rows = ParseSource(PnPSourceLines(file.readAll()), in.Format);
  XyrTables t = BuildXyr(rows, 11, in.Columns, in.Convert, true);
  TCompLayers first;
  AddComponents(t.Top, first, false);
  AddComponents(t.Bot, first, true);
  for (TQelLayerItem* l : {first.Top, first.Bottom})
    for (TQelFeComponent* c : comps(l)) c->SetPnP(true);  // test points included

  TPnPFormat out;  // the default profile: tab, mm, counter-clockwise, bottom mirrored
  std::unique_ptr<QBuffer> none;
  const auto exported = MakePnP(first.Top, first.Bottom, out, none);
  ASSERT_NE(exported, nullptr);

  PnPImportSettings back;
  back.Convert.CCW = true;
  back.Convert.Opposite = true;
  back.Convert.FlipY = true;  // undoes the export's mirroring of bottom rotations
  back.Columns = {1, 6, 0, 0, 3, 4, 5, 2};
  const QList<QStringList> again = ParseSource(PnPSourceLines(exported->data()), back.Format);
  t = BuildXyr(again, 6, back.Columns, back.Convert, true);
  EXPECT_EQ(t.Skipped, 0);
  TCompLayers second;
  AddComponents(t.Top, second, false);
  AddComponents(t.Bot, second, true);
  for (bool bot : {false, true}) {
    const QList<TQelFeComponent*> a = comps(bot ? first.Bottom : first.Top);
    const QList<TQelFeComponent*> b = comps(bot ? second.Bottom : second.Top);
    ASSERT_EQ(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
      SCOPED_TRACE(a[i]->Des().toStdString());
      EXPECT_EQ(a[i]->Des(), b[i]->Des());
      EXPECT_NEAR(a[i]->Location().X, b[i]->Location().X, 50);  // 0.1 µm steps of "0.0###"
      EXPECT_NEAR(a[i]->Location().Y, b[i]->Location().Y, 50);
      EXPECT_EQ(a[i]->Rot(), b[i]->Rot());
    }
  }
}

// What "Export PnP" writes with the standard profile names no column, yet the command-line tool
// reads it back as it was written: sides, places far from the origin and below it, every
// rotation of both sides, a description holding the separator. Text of another shape is not
// taken for it.
TEST(PnPFormat, TheExportIsKnownAndReadBackAsWritten) {
  TQelStepItem step(nullptr);
  // clang-format off
  const struct { CompSpec spec; bool bottom; } kParts[] = {
      {{"R1", 260.5, 190.25, 0, "10K", "0603"}, false}, {{"U7", 271.125, 185.5, 90, "MCU", "QFN32"}, false},
      {{"C3", -4.5, 12.75, 270}, false},                {{"R9", 262, 191, 0, "1K"}, true},
      {{"U2", 250.0625, 180, 90, "REG\t3V3"}, true},     {{"D4", 255, 183.5, 135, "1N4148 \"fast\""}, true},
  };
  // clang-format on
  for (const auto& p : kParts) addComp(compLayer(step, p.bottom), p.spec);
  std::unique_ptr<QBuffer> none;
  const auto exported =
      MakePnP(&compLayer(step, false), &compLayer(step, true), TPnPFormat(), none);
  ASSERT_NE(exported, nullptr);
  const QStringList lines = PnPSourceLines(exported->data());
  ASSERT_TRUE(IsOwnPnPExport(lines));

  TCompLayers back;
  EXPECT_EQ(ImportOwnPnPExport(lines, back), 3);
  expectReadAsWritten(step, back);

  // Descriptions the export had to quote come back whole.
  QStringList descriptions;
  for (const TQelFeComponent* c : comps(back.Bottom)) descriptions << c->Original();
  EXPECT_EQ(descriptions, (QStringList{"1K", "REG\t3V3", "1N4148 \"fast\""}));

  // clang-format off
  const QStringList kOthers[] = {
      {"R1 TOP 1.0 2.0 90 Resistor"},                    // blanks, not tabs
      {"R1\tMIDDLE\t1.0\t2.0\t90\tResistor"},            // no side the export writes
      {"R1\tTOP\t1.0\t2.0\t90.5\tResistor"},             // the export writes whole degrees
      {"Designator\tSide\tX\tY\tRot", "R1\tTOP\t1.0\t2.0\t90"},  // a header the profile has not
      {},
  };
  // clang-format on
  for (const QStringList& other : kOthers)
    EXPECT_FALSE(IsOwnPnPExport(other)) << other.join(u'|').toStdString();
}

// "Export PnP" writes with the saved export setting: a file written with a setting of the user's
// is read back as written too, bottom rotations included. A clockwise setting writes files of the
// standard shape, which the standard profile would read half a turn off on the bottom (and a
// quarter turn off on the top at 90°).
TEST(PnPFormat, TheSavedExportSettingIsReadBackAsWritten) {
  const QString iniPath = ConfigIniPath();
  QFile iniFile(iniPath);
  const QByteArray before = iniFile.open(QIODevice::ReadOnly) ? iniFile.readAll() : QByteArray();
  iniFile.close();
  const auto restore = qScopeGuard([&] {
    QFile f(iniPath);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(before);
  });
  TQelStepItem step(nullptr);
  // clang-format off
  const struct { CompSpec spec; bool bottom; } kParts[] = {
      {{"R1", 10, 20, 90}, false}, {{"U1", 30, 40, 0}, true}, {{"U2", 35, 45, 90}, true},
      {{"C1", 12, 22, 225}, true},
  };
  // clang-format on
  for (const auto& p : kParts) addComp(compLayer(step, p.bottom), p.spec);
  const auto clockwise = [] {
    TPnPFormat f;
    f.CCW = false;
    return f;
  };
  const auto headed = [] {
    TPnPFormat f;
    f.Hdr = QStringLiteral("Designator\tSide\tX\tY\tRotation\tPart\r\n");
    f.Opposite = false;
    f.TextT = QStringLiteral("T"), f.TextB = QStringLiteral("B");
    return f;
  };
  // clang-format off
  const struct { const char* name; TPnPFormat saved; } kSettings[] = {
      {"Clockwise",               clockwise()},
      {"HeaderNotOppositeOwnSides", headed()},
  };
  // clang-format on
  for (const auto& c : kSettings) {
    SCOPED_TRACE(c.name);
    TIniFile ini(iniPath);
    c.saved.Save(ini);
    std::unique_ptr<QBuffer> none;
    const auto exported = MakePnP(&compLayer(step, false), &compLayer(step, true), c.saved, none);
    ASSERT_NE(exported, nullptr);
    const QStringList lines = PnPSourceLines(exported->data());
    ASSERT_TRUE(IsOwnPnPExport(lines)) << lines.join(u'|').toStdString();
    TCompLayers back;
    ImportOwnPnPExport(lines, back);
    expectReadAsWritten(step, back);
  }

  // Sides in files of their own: the bottom side's file goes without the header.
  TPnPFormat separate = headed();
  separate.Combine = false;
  TIniFile ini(iniPath);
  separate.Save(ini);
  std::unique_ptr<QBuffer> bottomFile;
  const auto topFile =
      MakePnP(&compLayer(step, false), &compLayer(step, true), separate, bottomFile);
  ASSERT_TRUE(topFile && bottomFile);
  TCompLayers back;
  for (const QBuffer* file : {topFile.get(), bottomFile.get()}) {
    const QStringList lines = PnPSourceLines(file->data());
    ASSERT_TRUE(IsOwnPnPExport(lines)) << lines.join(u'|').toStdString();
    ImportOwnPnPExport(lines, back);
  }
  expectReadAsWritten(step, back);
}
