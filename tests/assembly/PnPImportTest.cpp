/*
 * Checks pick-and-place import one stage at a time and then end to end on real files. Text lines
 * are cut into cells by ParseSource, turned by BuildXyr into rows of millimetre text for a top and
 * a bottom table, and placed on component layers in nanometres by AddComponents. ImportKnownLayout
 * and ImportNamedColumns cover the two ways in that need no column mapping from the user. Units,
 * rotation sense and board side act together in the expected numbers, so a changed conversion rule
 * tends to show in several tests. The table-driven tests name the failing case through
 * SCOPED_TRACE.
 */
#include "assembly/PnPImport.h"

#include "CompFixture.h"
#include "TestPaths.h"
#include "cadreaders/QelPnPParser.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString corpusPnP() {
  return corpusDir() + QStringLiteral("/gerbv/example/protel-pnp/Pick_Place_for_SE_SG_IF_V2.csv");
}

// Lists the components in the order of the feature sets and of the features within each set;
// features of another type are passed over by the cast. A null layer gives an empty list, so a
// side that was never created can be counted like one that exists.
QList<TQelFeComponent*> comps(TQelLayerItem* layer) {
  QList<TQelFeComponent*> out;
  if (!layer) return out;
  for (qsizetype s = 0; s < layer->FSets.Count(); ++s)
    for (qsizetype f = 0; f < layer->FSets.GetItem(s)->Features().Count(); ++f)
      if (auto* c = dynamic_cast<TQelFeComponent*>(layer->FSets.GetItem(s)->Features().GetItem(f)))
        out << c;
  return out;
}

// The corpus file's layout as a user maps it in the dialog.
PnPImportSettings corpusMapping() {
  // Columns are counted from 1 and 0 leaves a field unmapped: the designator comes from column 1,
  // the description from 11, X and Y from 3 and 4, the rotation from 10 and the side from 9.
  // Separator 1 is the comma, quote 1 the double quote and unit 3 the mil.
  PnPImportSettings s;
  s.Format.Hdr = 1;
  s.Format.SepIndex = 1;
  s.Format.QuoteIndex = 1;
  s.Convert.Unit = 3;
  s.Convert.CCW = true;
  s.Columns = {1, 11, 2, 0, 3, 4, 10, 9};
  return s;
}

}  // namespace

TEST(PnPImport, ConvertCell) {
  // Only mm is marked counter-clockwise and the three unit variants are copied from it afterwards,
  // so they share that; cw and its copy flip keep the default clockwise sense. A clockwise 90 on
  // the top becomes 360 - 90 = 270. On the bottom the clockwise angle gains half a turn, 90 + 180
  // = 270. The huge angle leaves 280 after whole turns are removed, and negated that is 80.
  PnPConvert mm, cw;
  mm.CCW = true;
  PnPConvert mil = mm, um = mm, inch = mm, flip = cw;
  mil.Unit = 3, um.Unit = 2, inch.Unit = 1, flip.FlipY = true;
  // clang-format off
  const struct { const char* name; const char* cell; bool rot; bool bot; PnPConvert conv; const char* out; } cases[] = {
      {"CommaDecimal",        "10,5",   false, false, mm,   "10.5"},
      {"UnitAndSignsKept",    "-3.25mm",false, false, mm,   "-3.25"},
      {"Mil",                 "1000",   false, false, mil,  "25.4"},
      {"Micrometre",          "2500",   false, false, um,   "2.5"},
      {"Inch",                "0.5",    false, false, inch, "12.7"},
      {"NotANumber",          "abc",    false, false, mm,   ""},
      {"TwoPoints",           "1.2.3",  false, false, mm,   ""},
      {"CwTopNegated",        "90",     true,  false, cw,   "270"},
      {"CcwTopKept",          "90",     true,  false, mm,   "90"},
      {"CwBottomOpposite",    "90",     true,  true,  cw,   "270"},
      {"CwBottomFlipped",     "90",     true,  true,  flip, "90"},
      {"HalfToEven",          "90.5",   true,  false, mm,   "90"},
      {"FullTurnIsZero",      "360.00", true,  false, mm,   "0"},
      {"HugeStaysInRange",    "100000000000000000000", true, false, cw, "80"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString got = ConvertCell(QString::fromUtf8(c.cell), c.rot, c.bot, c.conv);
    EXPECT_EQ(got, QString::fromUtf8(c.out));
    // An empty result means the cell did not read, and toInt would turn it into 0, so it is left
    // out of the range check. A rotation that reads must be a whole number from 0 to 359, with a
    // full turn folded back to 0.
    if (c.rot && !got.isEmpty()) {
      EXPECT_TRUE(got.toInt() >= 0 && got.toInt() < 360);
    }
  }
}

TEST(PnPImport, ParseSourceLayouts) {
  PnPSourceFormat quoted;
  // Separator 2 is the semicolon, so the comma inside "10,5" stays part of the cell. The quotes
  // also protect the blank in "R 1".
  quoted.SepIndex = 2, quoted.QuoteIndex = 1;
  PnPSourceFormat blanks;
  blanks.SepIndex = 3;
  PnPSourceFormat parens;
  parens.SepIndex = 1, parens.QuoteIndex = 3;
  PnPSourceFormat fixed;
  // A width of 0 yields no cell at all: the line is cut after 4, 6 and 6 characters, giving R1,
  // 10.5 and 20.25, and what follows the last width is dropped. A line that ends early gives just
  // the cells it reaches, without empty ones to fill the row.
  fixed.Fixed = true, fixed.Widths = {4, 0, 6, 6};
  PnPSourceFormat comments;
  // The one header line goes first, then lines that begin with one of the Ignore characters, and a
  // line of blanks gives no row. Of the five lines only "R1,1" is left.
  comments.SepIndex = 1, comments.Ignore = QStringLiteral(" #; "), comments.Hdr = 1;
  // clang-format off
  const struct { const char* name; PnPSourceFormat f; QStringList lines; QList<QStringList> rows; } cases[] = {
      {"QuotedKeepsBlanksAndSeparators", quoted, {QStringLiteral("\"R 1\";\"10,5\";20;90")},
       {{"R 1", "10,5", "20", "90"}}},
      {"BlankSeparatorDropsEmpty", blanks, {QStringLiteral("R1   10  20 90")}, {{"R1", "10", "20", "90"}}},
      {"Parentheses", parens, {QStringLiteral("(R1),(10),20")}, {{"R1", "10", "20"}}},
      {"FixedWidthDropsTheRest", fixed, {QStringLiteral("R1  10.5  20.25 90 extra"), QStringLiteral("C1")},
       {{"R1", "10.5", "20.25"}, {"C1"}}},
      {"HeaderCommentsAndEmptyLines", comments,
       {QStringLiteral("Des,X"), QStringLiteral("# note"), QStringLiteral(";x"), QStringLiteral("   "),
        QStringLiteral("R1,1")},
       {{"R1", "1"}}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseSource(c.lines, c.f), c.rows);
  }
}

TEST(PnPImport, BuildXyrCountsSkippedRowsAndSplitsSides) {
  const QList<QStringList> rows = {{"R1", "1", "2", "90", "T", "10k"},
                                   {"R2", "x", "2", "90", "B", "10k"},
                                   {"C1", "3", "4", "0", "Bottom", "1u"},
                                   {"", "", "", "", "", ""}};
  // The members are filled by position: designator 1, description 6, two unmapped fields, then X
  // 2, Y 3, rotation 4 and side 5. A change in the member order of PnPColumns would silently remap
  // this test.
  PnPColumns cols{1, 6, 0, 0, 2, 3, 4, 5};
  PnPConvert conv;
  conv.CCW = true;
  // The last argument asks for a split by side. Both the short "T" and the full word "Bottom" are
  // understood, so R1 goes to the top table and C1 to the bottom one.
  const XyrTables t = BuildXyr(rows, 6, cols, conv, true);
  ASSERT_EQ(t.Top.size(), 1);
  ASSERT_EQ(t.Bot.size(), 1);
  EXPECT_EQ(t.Skipped, 1);  // R2's X does not read; the empty row is no row
  EXPECT_EQ(t.Top[0].Descr, QStringLiteral("10k"));
  EXPECT_EQ(t.Bot[0].Rot, QStringLiteral("180"));  // counter-clockwise source, mirrored bottom
  // One-sided import: every row goes to the one table.
  EXPECT_EQ(BuildXyr(rows, 6, cols, conv, false).Top.size(), 2);
  // Nothing counts as skipped before the columns are mapped.
  EXPECT_EQ(BuildXyr(rows, 6, PnPColumns{}, conv, true).Skipped, 0);
  // The captions follow the columns of the source, not the order of the fields in cols: the
  // description is the second field there but stands last here, because it was mapped to column 6.
  EXPECT_EQ(ParsedHeader(6, cols), (QStringList{"Des", "X", "Y", "Rot", "Layer", "Description"}));
}

TEST(PnPImport, AddComponentsMovesAndAdds) {
  TCompLayers lays;
  QList<XyrRow> rows = {{"R1", "1.5", "2", "90", "10k", true},
                        {"TP1", "3", "4", "0", "test point"}};
  // The result is not a count of components. It has bit 1 set when the call had to create the top
  // layer and bit 2 for the bottom layer, so two new components give 1 here, and a later import
  // into the same layer gives 0.
  EXPECT_EQ(AddComponents(rows, lays, false), 1);
  ASSERT_EQ(comps(lays.Top).size(), 2);
  TQelFeComponent* r1 = comps(lays.Top).at(0);
  // Rows carry millimetres as text and the model holds nanometres: 1.5 becomes 1500000.
  EXPECT_EQ(r1->Location(), TQelPoint(1500000, 2000000));
  EXPECT_TRUE(r1->Alert());
  EXPECT_EQ(r1->Original(), QStringLiteral("10k"));
  // A second import moves by designator and keeps the description.
  rows = {{"R1", "5", "6", "180", "other"}};
  EXPECT_EQ(AddComponents(rows, lays, false), 0);
  ASSERT_EQ(comps(lays.Top).size(), 2);
  // r1 was fetched before the second import and is still the component to look at, because a known
  // designator is moved in place and not replaced by a new object.
  EXPECT_EQ(r1->Location(), TQelPoint(5000000, 6000000));
  EXPECT_EQ(r1->Rot(), 180.0f);
  EXPECT_EQ(r1->Original(), QStringLiteral("10k"));
  // Rows without designator or with coordinates beyond the model's range are not imported.
  rows = {{"", "1", "1", "0", ""}, {"R9", "99999999", "1", "0", ""}};
  // The coordinate 99999999 mm would be about 1e14 nm, far more than 32 bits can hold, so R9 has
  // to be dropped before conversion could wrap it to a wrong place.
  AddComponents(rows, lays, false);
  EXPECT_EQ(comps(lays.Top).size(), 2);
}

TEST(PnPImport, LocationsFitBoard) {
  XyrTables t;
  t.Top = {{"R1", "0", "0", "0", ""}, {"R2", "300", "50", "0", ""}};
  // The check has two limits: the spread of the parts may not be too large for the board, nor too
  // small for it. Tables without rows have nothing out of place and fit.
  EXPECT_FALSE(LocationsFitBoard(t, false, 100));  // 300 mm on a 100 mm board
  EXPECT_TRUE(LocationsFitBoard(t, true, 100));
  EXPECT_FALSE(LocationsFitBoard(t, true, 400));  // a fifth of the board at least
  EXPECT_TRUE(LocationsFitBoard(XyrTables{}, false, 100));
}

TEST(PnPImport, CorpusFileThroughTheDialogsMapping) {
  QFile f(corpusPnP());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  // QBuffer takes a pointer to a non-const array; the cast is harmless as the buffer is opened for
  // reading and the bytes stay unchanged for ParseSource below.
  QBuffer buf(const_cast<QByteArray*>(&bytes));
  buf.open(QIODevice::ReadOnly);
  // No known layout: the user describes it in the dialog.
  ASSERT_EQ(TPnPParser::Recognize(buf), pptUnknown);
  const PnPImportSettings s = corpusMapping();
  const QList<QStringList> rows = ParseSource(PnPSourceLines(bytes), s.Format);
  int cols = 0;
  // Rows may differ in length, so the column count handed to BuildXyr is that of the longest row.
  for (const QStringList& r : rows) cols = std::max(cols, int(r.size()));
  EXPECT_EQ(cols, 11);
  const XyrTables t = BuildXyr(rows, cols, s.Columns, s.Convert, true);
  // Python's csv module reads 282 placement rows: 279 with side T and 3 with side B.
  EXPECT_EQ(t.Skipped, 0);
  EXPECT_EQ(t.Top.size(), 279);
  ASSERT_EQ(t.Bot.size(), 3);
  EXPECT_EQ(t.Bot[0].Des, QStringLiteral("C200"));
  // 1759.992 x 0.0254 = 44.7037968, kept to four decimals.
  EXPECT_EQ(t.Bot[0].X, QStringLiteral("44.7038"));  // 1759.992 mil
  EXPECT_EQ(t.Bot[0].Rot, QStringLiteral("270"));    // mirrored: 270 - 180 = 90, negated
  TCompLayers lays;
  // Both layers are new, so the two calls return 1 and 2. The 282 placed rows do not appear in
  // this sum.
  EXPECT_EQ(AddComponents(t.Top, lays, false) + AddComponents(t.Bot, lays, true), 3);
  // U200 appears twice: the second row moves the first component.
  EXPECT_EQ(comps(lays.Top).size(), 278);
  EXPECT_EQ(comps(lays.Bottom).size(), 3);
}

TEST(PnPImport, KnownLayoutsReadWithoutTheDialog) {
  QFile f(testDataDir() + QStringLiteral("/cadreaders/pnp/pptKicad.txt"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  QBuffer buf(const_cast<QByteArray*>(&bytes));
  buf.open(QIODevice::ReadOnly);
  const TPnPParserType layout = TPnPParser::Recognize(buf);
  ASSERT_EQ(layout, pptKicad);
  TCompLayers both;
  // 3 is both bits together: a top and a bottom layer were created.
  EXPECT_EQ(ImportKnownLayout(buf, layout, both, false), 3);
  EXPECT_EQ(comps(both.Top).size(), 3);
  EXPECT_EQ(comps(both.Bottom).size(), 1);

  // Bottom only, a two-sided file: its top side is dropped with a word and its bottom side taken,
  // whether the board has a bottom layer already (the component of a known name moves) or not.
  for (const bool callerHasLayer : {true, false}) {
    SCOPED_TRACE(callerHasLayer ? "into the board's bottom layer" : "into a new bottom layer");
    TQelStepItem step(nullptr);
    TCompLayers lays;
    TQelFeComponent* u3 = nullptr;
    if (callerHasLayer) {
      TQelLayerItem& bottom = compLayer(step, true);
      u3 = &addComp(bottom, {"U3", 0, 0});
      lays.Bottom = &bottom;
    }
    QStringList said;
    // The handler answers OK in place of a message box and records the text. It refers to said,
    // which lives for one pass of the loop, so the former handler is put back right after the
    // import and before the checks.
    const MessageHandler was = setMessageHandler([&](const MessageRequest& r) {
      said << r.text;
      return mrOk;
    });
    // Earlier reads left the buffer's position further on; without the rewind this import would
    // not see the file from its start.
    buf.seek(0);
    const int result = ImportKnownLayout(buf, layout, lays, true);
    setMessageHandler(was);
    // With a layer supplied nothing is created and the result is 0; otherwise the bottom bit alone
    // is set, which is 2.
    EXPECT_EQ(result, callerHasLayer ? 0 : 2);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(
        said.at(0).startsWith(QStringLiteral("This PnP file contains data for both sides.")));
    ASSERT_NE(lays.Bottom, nullptr);
    EXPECT_EQ(lays.NewBottom == nullptr, callerHasLayer);  // the step keeps owning its layer
    const auto placed = comps(lays.Bottom);
    ASSERT_EQ(placed.size(), 1);  // U3 only: no top-side part lands on the bottom
    EXPECT_EQ(lays.Bottom->LayerID(), 4241);
    if (u3) {
      // The expected place is 50.8 by 38.1 mm in nanometres, away from the 0, 0 at which U3 was
      // added. A tolerance of 2 nm absorbs rounding in the conversion.
      EXPECT_NEAR(u3->Location().X, 50800000, 2);  // moved, not doubled
      EXPECT_NEAR(u3->Location().Y, 38100000, 2);
    }
  }
}

TEST(PnPImport, SettingsRoundTrip) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath(QStringLiteral("t.ini")));
  PnPImportSettings s = corpusMapping();
  s.Convert.FlipY = true;
  s.Save(ini, true);
  // The separator and the quote are stored as characters although the settings hold them as
  // indexes, so Load has to find the index again; the checks after it cover that way back.
  EXPECT_EQ(ini.ReadString(QStringLiteral("PnPImport"), QStringLiteral("SepChar"), {}),
            QStringLiteral(","));
  EXPECT_EQ(ini.ReadString(QStringLiteral("PnPImport"), QStringLiteral("QuoteChar"), {}),
            QStringLiteral("\""));
  PnPImportSettings back;
  back.Load(ini, true);
  EXPECT_EQ(back.Format.SepIndex, 1);
  EXPECT_EQ(back.Format.QuoteIndex, 1);
  EXPECT_EQ(back.Convert.Unit, 3);
  EXPECT_TRUE(back.Convert.FlipY);
  EXPECT_EQ(back.Columns.Lay, 9);
  // The file still holds FlipY as true from the save above, so a false here shows that the stored
  // value is passed over and the default put in its place.
  back.Load(ini, false);  // boxes hidden: their defaults
  EXPECT_FALSE(back.Convert.FlipY);

  PnPImportSettings fixed;
  fixed.Format.Fixed = true;
  fixed.Format.Widths = {8, 12};
  fixed.Save(ini, false);
  // Reading with "x" as the fallback tells a key stored as empty text from a key that is absent.
  // Fixed-width settings have no separator, and the empty text replaces the comma saved earlier.
  EXPECT_EQ(
      ini.ReadString(QStringLiteral("PnPImport"), QStringLiteral("SepChar"), QStringLiteral("x")),
      QString());
  back.Load(ini, false);
  EXPECT_EQ(back.Format.Widths, (QList<int>{8, 12}));
}

// Files of no known layout whose first lines name their columns read as the dialog reads them
// when told those columns: the designator's place in nanometres and its rotation turned
// counter-clockwise from the dialog's default clockwise source (a bottom row rotated opposite).
TEST(PnPImport, NamedColumnsReadWithoutTheDialog) {
  // clang-format off
  const struct { const char* name; const char* text; int top; int bot; const char* des; int32_t x, y; int rot; const char* descr; } cases[] = {
      {"SpaceTopBottom",   "RefDes X Y Rot Side\nR1 10.16 20.32 90 Top\nC3 5.08 7.62 180 Bottom\n",
       1, 1, "R1", 10160000, 20320000, 270, ""},
      {"SpaceBottomRow",   "RefDes X Y Rot Side\nR1 10.16 20.32 90 Top\nC3 5.08 7.62 180 Bottom\n",
       1, 1, "C3", 5080000, 7620000, 0, ""},
      {"TabMidXAngleTB",   "Designator\tMid X\tMid Y\tAngle\tLayer\nR1\t10.16\t20.32\t90\tT\nC3\t5.08\t7.62\t180\tB\nU1\t1\t2\t0\tT\n",
       2, 1, "C3", 5080000, 7620000, 0, ""},
      {"CommaInchInNames", "Ref,Value,PosX (in),PosY (in),Rotation,Side\nR1,10k,0.4,0.8,90,T\nC3,1u,0.2,0.3,180,B\n",
       1, 1, "R1", 10160000, 20320000, 270, "10k"},
      {"MilOnAUnitLine",   "Placement of board 12, units: mil\n\nRef X Y Rot Side\nR1 400 800 45 B\n",
       0, 1, "R1", 10160000, 20320000, 225, ""},
      {"NoSideAllTop",     "Designator;X;Y;Rotation\nR1;10,16;20,32;90\nR2;1;2;0\n",
       2, 0, "R1", 10160000, 20320000, 270, ""},
      {"CommentedQuoted",  "# \"Ref\",\"Val\",\"PosX\",\"PosY\",\"Rot\",\"Side\"\n# top side\n\"R1\",\"10k 1%\",\"10.16\",\"20.32\",\"90\",\"top\"\n",
       1, 0, "R1", 10160000, 20320000, 270, "10k 1%"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList lines = PnPSourceLines(QByteArray(c.text));
    const PnPNamedColumns named = NamedPnPColumns(lines);
    ASSERT_TRUE(named.Missing.isEmpty()) << named.Missing.join(u',').toStdString();
    TCompLayers lays;
    QString report;
    // The result has the same bits as the other imports: 1 for a created top layer and 2 for a
    // bottom one. A side without rows gets no layer, which the count of 0 below confirms.
    EXPECT_EQ(ImportNamedColumns(lines, named, lays, report), (c.top ? 1 : 0) | (c.bot ? 2 : 0));
    EXPECT_TRUE(report.startsWith(QStringLiteral("No placement layout known: read by the names")))
        << report.toStdString();
    EXPECT_EQ(comps(lays.Top).size(), c.top);
    EXPECT_EQ(comps(lays.Bottom).size(), c.bot);
    TQelFeComponent* found = nullptr;
    // Either layer may be null here; comps turns that into an empty list.
    for (TQelLayerItem* layer : {lays.Top, lays.Bottom})
      for (TQelFeComponent* comp : comps(layer))
        if (comp->Des() == QLatin1String(c.des)) found = comp;
    ASSERT_NE(found, nullptr);
    // The same place is reached from 10.16 mm, 0.4 inch and 400 mil, each being 10160000 nm, so
    // the unit found in a column name or on a line above the header must have been applied.
    EXPECT_EQ(found->Location(), TQelPoint(c.x, c.y));
    // A clockwise 90 on the top gives 270. On the bottom half a turn is added: 180 becomes 360 and
    // so 0, and 45 becomes 225.
    EXPECT_EQ(found->Rot(), float(c.rot));
    EXPECT_EQ(found->Original(), QString::fromUtf8(c.descr));
  }
}

// A file is refused with the columns no name was found for; one without names names them all.
TEST(PnPImport, NamedColumnsMissingAreSaid) {
  // clang-format off
  const struct { const char* name; const char* text; int headerLine; const char* said; } cases[] = {
      {"NoRotation",  "RefDes X Y Side\nR1 1 2 T\n",      0,  "no column is named as rotation"},
      {"PartNotDes",  "Part,PosX,PosY,Side\nR1,1,2,T\n",  0,  "no column is named as designator or rotation"},
      {"NoHeader",    "R1 10.16 20.32 90 Top\nC3 5.08 7.62 180 Bottom\n", -1,
       "no column is named as designator, X, Y or rotation"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList lines = PnPSourceLines(QByteArray(c.text));
    const PnPNamedColumns named = NamedPnPColumns(lines);
    // The header line is counted from 0 and is found even when some columns are missing, as with
    // "Part", which does not pass for a designator. It is -1 when no line names columns.
    EXPECT_EQ(named.HeaderLine, c.headerLine);
    TCompLayers lays;
    QString report;
    try {
      // The refusal comes as an exception, so the failure line below it is reached only if the
      // import wrongly goes through. Both layers must still be null afterwards: nothing is created
      // before the columns are known to be complete.
      ImportNamedColumns(lines, named, lays, report);
      ADD_FAILURE() << "read";
    } catch (const EPnPParserException& e) {
      EXPECT_TRUE(e.Message().endsWith(QLatin1String(c.said))) << e.Message().toStdString();
    }
    EXPECT_EQ(lays.Top, nullptr);
    EXPECT_EQ(lays.Bottom, nullptr);
  }
}
