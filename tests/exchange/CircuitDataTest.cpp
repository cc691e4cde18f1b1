// The package format: reading, the fixed written form, messages, value forms, streams.
#include "CircuitDataTesting.h"
#include "platform/Json.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>
#include <QStringEncoder>

using cdpackage::TCDMatl;

namespace {

// A package whose first product's "circuitdata" object holds `body`.
QString withProduct(const QString& body, const QString& custom = {}) {
  // The custom text brings its own leading comma, so an empty one leaves valid JSON behind the
  // products object. It lands beside "products", not inside the product. Both texts go through a
  // single two-argument arg() call, which fills the places in one pass, so a "%2" within the body
  // would stay as it is.
  return QStringLiteral(R"({"open_trade_transfer_package": {"version": 2, "products": {"P1":
           {"circuitdata": {%1}}}%2}})")
      .arg(body, custom.isEmpty() ? QString() : QStringLiteral(R"(, "custom": {%1})").arg(custom));
}

// The written text of a package read from `json`, under the fixed clock and GUIDs.
QString rewritten(const QString& json) {
  FixedClock clock;
  FixedGuids guids;
  TCircuitData cd = readPackage(json);
  return cd.WriteJSON();
}

// The written product's "circuitdata" object as compact JSON by jq, for short comparisons.
QString jqOf(const QString& text, const QString& filter) {
  // The directory and the file in it are removed when this goes out of scope, which is after jq
  // has ended.
  QTemporaryDir dir;
  const QString path = dir.filePath("p.cdjson");
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text.toUtf8());
  // Closing flushes the buffered bytes; jq started before that could find a short or empty file.
  f.close();
  QProcess jq;
  jq.start("jq", {"-c", filter, path});
  // -1 waits without a time limit, so a slow machine does not yield a half-read answer.
  jq.waitForFinished(-1);
  // Only standard output is returned. A missing jq or a faulty filter therefore shows up as empty
  // text, not as an error of its own. Trimming takes off the newline that jq puts after its
  // result.
  return QString::fromUtf8(jq.readAllStandardOutput()).trimmed();
}

}  // namespace

// The comparison is on the whole text, so key order, spacing and number forms count as well as the
// values. Any deliberate change to the written form needs the expected file changed with it.
TEST(CircuitData, WritesTheFixedFormOfAFullPackage) {
  const QString text = rewritten(QString::fromUtf8(readTestFile("circuitdata/full.cdjson")));
  EXPECT_EQ(text, QString::fromUtf8(readTestFile("circuitdata/full.expected.cdjson")));
  EXPECT_EQ(cdPeersRejected({text.toUtf8()}), QString());
}

TEST(CircuitData, ReadsEveryRecordOfAFullPackage) {
  TCircuitData cd = readPackage(QString::fromUtf8(readTestFile("circuitdata/full.cdjson")));
  EXPECT_EQ(cd.Msgs, QStringList());
  // Compared in UTC, so the offset that the file's time is written with does not matter.
  EXPECT_EQ(cd.Hdr.Created.toUTC(), QDateTime(QDate(2024, 3, 5), QTime(8, 20, 30, 123), Qt::UTC));
  // ASSERT rather than EXPECT wherever an index follows: going on with too few elements would read
  // past the end of the vector.
  ASSERT_EQ(cd.Prods.size(), 1u);
  const TCDProduct& p = cd.Prods[0];
  EXPECT_EQ(p.Name, "Motor_controller");
  ASSERT_EQ(p.Layers.size(), 7u);
  // 125.25 has an exact binary form, so a plain equality on the float is sound here.
  EXPECT_EQ(p.Layers[2].Attr.MinClear, 125.25f);
  EXPECT_EQ(p.Layers[5].SubMatls.size(), 2u);
  EXPECT_EQ(p.Processes[0].Attr.Plated, 1);
  EXPECT_EQ(p.Metrics.Pnl.Method, QStringList{"v_cut"});  // a lone text is a list of one
  EXPECT_EQ(p.Config.Stds.IpcA600, "3");
  EXPECT_EQ(p.Config.Stds.Plate2, "3");
  EXPECT_EQ(p.Config.COO, cyDE);  // the first alpha code wins
  EXPECT_EQ(p.Config.Mods.DeadPad, "inner");  // "dead_pad_removal" false keeps the text
  ASSERT_EQ(cd.Custom.Matls.size(), 3u);
  const TCDMatl& m = cd.Custom.Matls[0];
  EXPECT_EQ(m.Attr.Std, 4101);
  EXPECT_EQ(m.Attr.SlashSheet, (std::vector<int32_t>{126, 121}));
  EXPECT_EQ(cd.Custom.Colors.size(), 2u);
}

// Read, write, read, write: equal but for "updated" and the GUIDs made for records without one;
// GUIDs that were read come back unchanged, new ones are upper case in braces.
TEST(CircuitData, RoundTripKeepsEverythingButTheNewStamps) {
  // Only the clock is fixed. The GUIDs have to be really new ones, since the end of the test
  // expects two writings to differ.
  FixedClock clock;
  TCircuitData first = readPackage(QString::fromUtf8(readTestFile("circuitdata/full.cdjson")));
  const QString a = first.WriteJSON();
  // The second package is read from the first one's output, so the GUIDs made while writing text a
  // are ordinary read GUIDs by the time text b is written.
  TCircuitData second = readPackage(a);
  const QString b = second.WriteJSON();
  EXPECT_TRUE(second.Msgs.isEmpty()) << second.Msgs.join('\n').toStdString();
  const QRegularExpression guid(R"(\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\})");
  const QRegularExpression updated(R"("updated": "[^"]+")");
  // With the "updated" stamps masked, the texts must match completely, which also proves that
  // GUIDs made for the first writing survive the second.
  EXPECT_EQ(QString(a).replace(updated, "U"), QString(b).replace(updated, "U"));
  for (const QString& text : {a, b}) {
    EXPECT_TRUE(text.contains("{1A2B3C4D-0000-4000-8000-00000000000A}"));
    EXPECT_TRUE(text.contains("{1A2B3C4D-0000-4000-8000-00000000000B}"));
    // The pattern takes upper case hex digits in braces only, so a GUID written in any other form
    // lowers the count.
    EXPECT_EQ(text.count(guid), 10);  // 7 layers and 3 processes
  }
  // A package without GUIDs gets new ones on every writing; the one in memory keeps none.
  TCircuitData fresh = readPackage(withProduct(R"("layers": [{"order": 1}])"));
  // The order of these two writings matters: the first gives only "created", and the second, from
  // the same object, has "updated" as well.
  const QString x = fresh.WriteJSON();
  const QString y = fresh.WriteJSON();
  // With a single layer the first match is that layer's GUID. Had neither text a GUID, both
  // captures would be empty and this would fail too.
  EXPECT_NE(guid.match(x).captured(), guid.match(y).captured());
  EXPECT_TRUE(fresh.Prods[0].Layers[0].UUID.isEmpty());
  EXPECT_TRUE(y.contains(R"("created": "2025-06-30T14:05:09.042+01:00")"));
  EXPECT_TRUE(y.contains(R"("updated": "2025-06-30T14:05:09.042+01:00")"));
  EXPECT_FALSE(x.contains("updated"));
  EXPECT_EQ(cdPeersRejected({a.toUtf8(), b.toUtf8(), x.toUtf8()}), QString());
}

// Each case pairs one oddity with the exact messages and the number of products still read. A
// package or product without a "version" is accepted silently, and a version is quoted as it was
// written, so 3.0 is reported as "3.0" and not as 3.
TEST(CircuitData, ReportsWhatItCannotReadAndGoesOn) {
  const struct {
    const char* name;
    QString json;
    QStringList msgs;
    // A product counts even when its content was refused: in "ProductMemberMustBeCircuitdata"
    // product A has two wrongly named members, yet gives one message and is still among the 2.
    // Products nested in an unknown member do not count.
    size_t products;
  } cases[] = {
      {"RootNameIsCaseSensitive", R"({"Open_Trade_Transfer_Package": {}})",
       {"This does not appear to be an open_trade_transfer_package file"}, 0},
      {"PackageKeysIgnoreCase",
       R"({"open_trade_transfer_package": {"VERSION": 2, "Products": {"A": {"circuitdata": {}}}}})",
       {}, 1},
      {"VersionThreeStillReadsAllProducts",
       R"({"open_trade_transfer_package": {"version": 3.0, "products": {"A": {"circuitdata": {}},
          "B": {"circuitdata": {"version": 4}}}}})",
       {"Unsupported open_trade_transfer_package version 3.0",
        "Unsupported circuitdata product version 4"},
       2},
      {"ProductVersionAboveTwo",
       R"({"open_trade_transfer_package": {"products": {"A": {"circuitdata": {"version": 2}},
          "B": {"circuitdata": {"version": 3}}}}})",
       {"Unsupported circuitdata product version 3"}, 2},
      {"ProductMemberMustBeCircuitdata",
       R"({"open_trade_transfer_package": {"products": {"A": {"CircuitData": {"x": {}}, "y": 1},
          "B": {"circuitdata": {}}}}})",
       {"This does not appear to be an circuitdata product object"}, 2},
      {"EmptyProducts", R"({"open_trade_transfer_package": {"products": {}}})", {}, 0},
      {"UnknownPackageMember",
       R"({"open_trade_transfer_package": {"extra": {"products": {"A": {}}}}})",
       {"Unsupported property ignored: open_trade_transfer_package: extra"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TCircuitData cd = readPackage(c.json);
    EXPECT_EQ(cd.Msgs, c.msgs);
    EXPECT_EQ(cd.Prods.size(), c.products);
  }
}

// Reading shows nothing; the reading window shows every message in a box of its own.
TEST(CircuitData, MessagesAreShownOneBoxEach) {
  // Must exist before anything can show a message, so that the texts are collected from the start.
  ScriptedMessages messages;
  const TCircuitData cd = readPackage(withProduct(R"("a": 1, "b": 2)"));
  EXPECT_TRUE(messages.texts().isEmpty());
  cd.ShowMessages();
  EXPECT_EQ(messages.texts(),
            (QStringList{"Unsupported property ignored: ottp|products|circuitdata: a",
                         "Unsupported property ignored: ottp|products|circuitdata: b"}));
  const TCircuitData quiet = readPackage(withProduct({}));
  quiet.ShowMessages();
  // Still the two from the first package: one without messages opens no box.
  EXPECT_EQ(messages.texts().size(), 2);
}

// An unknown member is passed over whole and named once; what follows it is still read. (Taking
// its members for the record's own lost the layer's thickness after it.)
TEST(CircuitData, UnknownMembersArePassedOverWhole) {
  const TCircuitData cd = readPackage(withProduct(
      R"("layers": [{"order": 1, "vendor": {"thickness": 7, "deep": [{"order": 9}]},
                     "thickness": 35, "note": [1, 2]}], "metrics": {"board": {"size_x": 10}})"));
  EXPECT_EQ(cd.Msgs, (QStringList{"Unknown property ignored: circuitdata|layers: vendor",
                                  "Unknown property ignored: circuitdata|layers: note"}));
  // The unknown "deep" array holds an object with order 9, which must become neither a second
  // layer nor this layer's order.
  ASSERT_EQ(cd.Prods[0].Layers.size(), 1u);
  EXPECT_EQ(cd.Prods[0].Layers[0].Sequence, 1);
  EXPECT_EQ(cd.Prods[0].Layers[0].Thick, 35.0f);
  // The metrics follow both an unknown object and an unknown array, so a reader that stopped at
  // the wrong bracket in either would miss this value.
  EXPECT_EQ(cd.Prods[0].Metrics.Brd.SizeX, 10.0f);
}

// A "materials" member not named "circuitdata" is reported and passed over alone: the
// materials after it and the colours are still read.
TEST(CircuitData, AForeignMaterialsMemberIsSkippedAlone) {
  const TCircuitData cd = readPackage(withProduct(
      {}, R"("materials": {"other": {"A": {"name": "a"}}, "circuitdata": {"B": {"name": "b"}}},
             "colors": [{"name": "Red"}, 5, {"value": "Blue"}])"));
  EXPECT_EQ(cd.Msgs, QStringList{"This does not appear to be an circuitdata material object"});
  ASSERT_EQ(cd.Custom.Matls.size(), 1u);
  // PropName is the member's key, "B", not its "name" value, "b".
  EXPECT_EQ(cd.Custom.Matls[0].PropName, "B");
  // Three entries were given. The bare 5 is dropped without a message, and the two objects remain,
  // whether they carry a "name" or only a "value".
  EXPECT_EQ(cd.Custom.Colors.size(), 2u);
}

// Each case reads a small package, writes it and compares one part of the result. Rounding to zero
// is not absence: a size_x of 0.00004 comes out as 0. Empty records do vanish: of the sections
// {"name": "S"} and {} only S is written, and material D, an empty object, is missing from the
// slash sheet result.
TEST(CircuitData, WritesTheValueFormsAndOmitsWhatIsAbsent) {
  const struct {
    const char* name;
    QString body;
    QString custom;
    // A jq filter in which CD and OTTP are short for the product's object and the package. jq
    // gives null for a missing key, so "[1]" for the layer orders means that the whole layer with
    // order 0 is gone, not just its number. Filters on whole layers delete the uuid, which was not
    // in the input.
    const char* filter;
    // jq keeps the members in the order they were written, so these texts fix the key order too.
    // Of duplicate keys it keeps the last, so "first" in the duplicate names case shows that no
    // second entry was written after it.
    const char* expected;
  } cases[] = {
      {"SinglesRoundToFourDecimals",
       R"("metrics": {"board": {"thickness": 1.60000002, "size_x": 0.00004, "size_y": 12.34565}})",
       {}, "CD.metrics.board", R"({"size_x":0,"size_y":12.3456,"thickness":1.6})"},
      {"LayerOrderZeroAloneIsLeftOut", R"("layers": [{"order": 0}, {"order": 1}])", {},
       "[CD.layers[].order]", "[1]"},
      {"SolderPasteHasNoSectionsNorThickness",
       R"("layers": [{"order": 1, "function": "Solder_Paste", "sections": ["S"], "materials": ["p"],
          "thickness": 100, "flexible": true}])",
       {}, "CD.layers[0]|del(.uuid)",
       R"({"order":1,"name":"","function":"Solder_Paste","materials":["p"]})"},
      {"NoneHasNeitherMaterialsNorThickness",
       R"("layers": [{"order": 1, "function": "none", "materials": ["p"], "thickness": 100}])", {},
       "CD.layers[0]|del(.uuid)", R"({"order":1,"name":"","function":"none","sections":[]})"},
      {"SectionsAlwaysHaveTheirArrays", R"("sections": [{"name": "S"}, {}])", {}, "CD.sections",
       R"([{"name":"S","in_x":[],"in_y":[]}])"},
      {"SlashSheetsAsNumberArrayOrText",
       {}, R"("materials": {"circuitdata": {"A": {"attributes": {"ipc_slash_sheet": 21}},
           "B": {"attributes": {"ipc_slash_sheet": [21, 24]}},
           "C": {"attributes": {"ipc_slash_sheet": "21"}}, "D": {}}})",
       "[OTTP.custom.materials.circuitdata[]]",
       R"([{"version":2,"attributes":{"ipc_slash_sheet":[21]}},)"
       R"({"version":2,"attributes":{"ipc_slash_sheet":[21,24]}},)"
       R"({"version":2,"attributes":{"ipc_slash_sheet":[21]}}])"},
      {"FirstVersionStandardsWriteTodaysKeys",
       R"("configuration": {"standards": {"ipc_6010_class": 3, "ipc_6010_compliance_level": "x",
          "ipc_6010_annular_ring_level": 2}})",
       {}, "CD.configuration",
       R"({"standards":{"ipc_a600_class":"3","ipc_6012_compliance_class":"x","ipc_6012_annular_ring_class":"2"}})"},
      {"StackupWritesOnlyWhatDiffersFromClear",
       R"("configuration": {"stackup": {"ordered_outer_layers": false}, "markings": {"serial_number_start": 5}})",
       {}, "CD.configuration", R"({"stackup":{"ordered_outer_layers":false}})"},
      {"SerialNumberMembersOnlyWithTheSerialNumber",
       R"("configuration": {"markings": {"date_code": "YYWW", "serial_number_format": "A", "serial_number_start": 5}})",
       {}, "CD.configuration.markings", R"({"date_code":"YYWW"})"},
      {"SerialNumberWithItsMembers",
       R"("configuration": {"markings": {"date_code": "YYWW", "serial_number": true, "serial_number_format": "A",
          "serial_number_start": 5}})",
       {}, "CD.configuration.markings",
       R"({"date_code":"YYWW","serial_number":true,"serial_number_format":"A","serial_number_start":5})"},
      {"FinalFinishStatesFlexible", R"("layers": [{"order": 1, "function": "final_finish", "flexible": true}])", {},
       "CD.layers[0].flexible", "true"},
      {"DuplicateNamesWriteTheFirst",
       R"("layers": [{"order": 1, "function": "final_finish", "sub_material_thickness":
          {"ni": {"minimum_thickness": 3}, "ni": {"minimum_thickness": 4}}}])",
       R"("materials": {"circuitdata": {"A": {"name": "first"}, "A": {"name": "second"}}})",
       "[OTTP.custom.materials.circuitdata.A.name, CD.layers[0].sub_material_thickness.ni.minimum_thickness]",
       R"(["first",3])"},
      {"DeadPadTrueMeansAll",
       R"("configuration": {"allowed_modifications": {"dead_pad_removal": true}})", {},
       "CD.configuration.allowed_modifications", R"({"non_functional_pad_removal":"all"})"},
  };
  // Collected over all cases so that the peers are run once at the end instead of once per case.
  std::vector<QByteArray> texts;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = rewritten(withProduct(c.body, c.custom));
    // CD is replaced before OTTP. The text put in for CD is lower case and the replacement is
    // case-sensitive, so the second step cannot alter it.
    const QString filter =
        QString::fromLatin1(c.filter)
            .replace("CD", ".open_trade_transfer_package.products.P1.circuitdata")
            .replace("OTTP", ".open_trade_transfer_package");
    EXPECT_EQ(jqOf(text, filter), QString::fromUtf8(c.expected)) << text.toStdString();
    texts.push_back(text.toUtf8());
  }
  EXPECT_EQ(cdPeersRejected(texts), QString());
}

// The first case gives both alpha codes and both alliances from one three-letter code. In the
// second the two codes disagree and the earlier, CH, wins although its key differs in case;
// alliances that do not apply are left out, not written as false. An unknown code writes no object
// at all.
TEST(CircuitData, CountryOfOriginWritesCodesAndAlliances) {
  const struct {
    const char* coo;
    const char* expected;  // "" when nothing is written
  } cases[] = {
      {R"({"iso_3166_1_alpha_3": "DEU"})",
       R"({"iso_3166_1_alpha_3":"DEU","iso_3166_1_alpha_2":"DE","nato_member":true,"eu_member":true})"},
      {R"({"ISO_3166_1_alpha_2": "CH", "iso_3166_1_alpha_3": "DEU"})",
       R"({"iso_3166_1_alpha_3":"CHE","iso_3166_1_alpha_2":"CH"})"},
      {R"({"iso_3166_1_alpha_2": "XX"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coo);
    const QString text =
        rewritten(withProduct(QStringLiteral(R"("configuration": {"country_of_origin": %1})").arg(c.coo)));
    // The alternative operator turns a missing object into a quoted empty string. That differs
    // from the wholly empty text jqOf returns when jq fails, so a failure cannot pass for "nothing
    // written".
    EXPECT_EQ(jqOf(text, ".open_trade_transfer_package.products.P1.circuitdata.configuration"
                         ".country_of_origin // \"\""),
              *c.expected ? QString::fromUtf8(c.expected) : QStringLiteral("\"\""));
  }
}

TEST(CircuitData, MalformedTextRaisesWithItsPosition) {
  const struct {
    const char* name;
    QByteArray json;
    int32_t line;
  } cases[] = {
      {"Truncated", "{\"open_trade_transfer_package\": {\n\"products\": {", 2},
      {"TextForANumber",
       "{\"open_trade_transfer_package\": {\"products\": {\"A\": {\"circuitdata\": {\n"
       "\"layers\": [{\"thickness\": \"thick\"}]}}}}}",
       2},
      {"FractionForAnInteger",
       "{\"open_trade_transfer_package\": {\"products\": {\"A\": {\"circuitdata\": {\n\n"
       "\"layers\": [{\"order\": 1.5}]}}}}}",
       3},
      {"TooDeep", QByteArray(300, '[') + QByteArray(300, ']'), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      readPackage(QString::fromUtf8(c.json));
      // Reached only when reading did not raise. It records a failure without leaving the test, so
      // the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const EJsonError& e) {
      EXPECT_EQ(e.Line, c.line) << e.Message().toStdString();
    }
  }
}

TEST(CircuitData, StreamsDecodeByMarkThenUtf8ThenWindows1252) {
  // The euro sign is in Windows-1252 but not in Latin-1, so it tells those two apart. In
  // Windows-1252 the "ü" is the single byte FC, which is not valid UTF-8 and so forces the last
  // fallback.
  const QString json = withProduct({}).replace("P1", QStringLiteral("Grün €"));
  QStringEncoder toUtf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  // The type is spelled out because calling the encoder returns a lazy object; converting it to
  // QByteArray does the encoding.
  const QByteArray utf16 = toUtf16(json);
  QStringEncoder to1252("windows-1252");
  const QByteArray cp1252 = to1252(json);
  for (const QByteArray& bytes : {json.toUtf8(), QByteArray("\xEF\xBB\xBF") + json.toUtf8(), utf16,
                                  cp1252}) {
    QBuffer buffer;
    // The data has to be set while the buffer is still closed, as an open QBuffer ignores the
    // call.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Reading on from byte 5 would lose the byte order mark, or in the unmarked forms the opening
    // brace.
    buffer.seek(5);  // the stream is read from its start whatever its position
    const TCircuitData cd = TCircuitData::Create(buffer);
    ASSERT_EQ(cd.Prods.size(), 1u);
    EXPECT_EQ(cd.Prods[0].Name, QStringLiteral("Grün €"));
  }
}

// The grades are held as text and may be empty or unusable. Plate() does not follow IPCClass():
// the second row is class 3, yet its plate text "x" yields the default 2. "3A" counts as class 3.
TEST(CircuitData, StandardsClasses) {
  const struct {
    const char* a600;
    const char* c6012;
    const char* c6013;
    const char* plate2;
    const char* plate3;
    int32_t ipcClass;
    int32_t plate;
    // The defaults let rows that are not about the ring stop after the plate; both texts are then
    // empty and Ring() must give 2. Either text alone is enough to set it, as the rows with a
    // single "3" show.
    const char* ring2 = "";
    const char* ring3 = "";
    int32_t ring = 2;
  } cases[] = {
      {"", "", "", "", "", 2, 2},       {"3", "1", "", "x", "", 3, 2},
      {"", "3A", "", "3", "1", 3, 3},   {"1", "1", "1", "1", "1", 1, 1},
      {"", "", "2", "", "3", 2, 3},
      {"", "2", "", "", "", 2, 2, "3", "", 3},
      {"", "", "2", "", "", 2, 2, "", "3", 3},
      {"", "", "", "", "", 2, 2, "1", "1", 1},
  };
  for (const auto& c : cases) {
    // A new object for each row, so no text is carried over from the row before.
    TCDConfigStd s;
    s.IpcA600 = c.a600;
    s.IPC6012 = c.c6012;
    s.IPC6013 = c.c6013;
    s.Plate2 = c.plate2;
    s.Plate3 = c.plate3;
    s.Ring2 = c.ring2;
    s.Ring3 = c.ring3;
    EXPECT_EQ(s.IPCClass(), c.ipcClass) << c.a600 << '|' << c.c6012 << '|' << c.c6013;
    EXPECT_EQ(s.Plate(), c.plate) << c.plate2 << '|' << c.plate3;
    EXPECT_EQ(s.Ring(), c.ring) << c.ring2 << '|' << c.ring3;
  }
  // The United States and Austria are each in just one of the two alliances, so a mix-up of the
  // lists would show. The unknown country must not count as a member.
  EXPECT_TRUE(IsNatoMember(cyUS));
  EXPECT_FALSE(IsEuMember(cyUS));
  EXPECT_TRUE(IsEuMember(cyAT));
  EXPECT_FALSE(IsNatoMember(cyAT));
  EXPECT_FALSE(IsNatoMember(cyUnknown));
}
