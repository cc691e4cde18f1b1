/*
 * Checks how material records in JSON are read into TCDMatls and what the catalogue functions make
 * of them. Create reads a page, in version 1 or version 2 form, into TCDMatl records and collects
 * messages about unknown members. DetailText, CatalogueMatlRec and CatalogueRows then turn those
 * records into text, layer materials and table rows. The tests feed literal JSON and compare exact
 * results, so a change of order, unit or rounding shows up here.
 */
#include "platform/Json.h"
#include "ScopedUserFormat.h"
#include "specs/CircuitDataCatalogue.h"
#include "specs/CircuitDataMatl.h"

#include <gtest/gtest.h>

#include <QString>

using namespace cdcatalogue;
using namespace Qt::StringLiterals;

namespace {

// The true passed to Create starts a new list instead of appending. Messages the caller doesn't
// ask for go into a local list and are dropped.
TCDMatls readPage(const QString& text, QStringList* msgs = nullptr) {
  TCDMatls list;
  QStringList local;
  list.Create(text, true, msgs ? *msgs : local);
  return list;
}

// Wraps a single object as a page. A wrong count is reported but doesn't stop the test; Items(0)
// of an empty list is a blank record, so the return still works.
TCDMatl readOne(const QString& object, QStringList* msgs = nullptr) {
  const TCDMatls list = readPage(u"["_s + object + u"]"_s, msgs);
  EXPECT_EQ(list.Count(), 1);
  return list.Items(0);
}

}  // namespace

TEST(CircuitDataMatl, VersionDecidesHowManufacturerAndAdditionalRead) {
  // In version 2 the manufacturer is plain text, and additional is kept whole as one entry: its
  // comma doesn't split it.
  const TCDMatl v2 = readOne(uR"({"version":2.0,"name":"A","manufacturer":"Maker","additional":"halogen_free, low loss"})"_s);
  EXPECT_FLOAT_EQ(v2.Version, 2.0f);
  EXPECT_EQ(v2.Manufacturer, u"Maker");
  EXPECT_TRUE(v2.Manuf.Name.isEmpty());
  EXPECT_EQ(v2.Addl, QStringList{u"halogen_free, low loss"_s});

  // The same keys before the version: read the version-1 way, the manufacturer text into Manuf.
  const TCDMatl early = readOne(uR"({"additional":["a","b",null,"c"],"manufacturer":{"name":"M","location":"NULL"},"version":2})"_s);
  EXPECT_EQ(early.Addl, (QStringList{u"a"_s, u"b"_s}));  // stops at the null
  EXPECT_EQ(early.Manuf.Name, u"M");
  // The quoted word NULL counts as no value, so it isn't stored as a location.
  EXPECT_TRUE(early.Manuf.Location.isEmpty());
  EXPECT_TRUE(early.Manufacturer.isEmpty());

  EXPECT_FLOAT_EQ(readOne(uR"({"circuitdata_version":"2.0"})"_s).Version, 2.0f);
  // A version that is no number becomes 0 and raises no error.
  EXPECT_FLOAT_EQ(readOne(uR"({"circuitdata_version":"two"})"_s).Version, 0.0f);
}

TEST(CircuitDataMatl, VersionOneAttributes) {
  const TCDMatl m = readOne(uR"({"name":"V1","material_attributes":[
      {"name":"ipc_slash_sheet","material_attribute_values":[{"value":"24"},{"value":"21"},{"value":"24"}]},
      {"name":"resin","material_attribute_values":[{"value":"[\"FR-4\",\"high Tg\"]","value_type":"Null"}]},
      {"name":"empty","material_attribute_values":[{"value":""}]}]})"_s);
  ASSERT_EQ(m.Attrs.size(), 3u);
  // The values come as 24, 21, 24 and are joined sorted and without the duplicate.
  EXPECT_EQ(m.AttrValue(u"ipc_slash_sheet"_s), u"21,24");
  // This value is a JSON array packed into a string; it is unpacked and its items joined with a
  // comma.
  EXPECT_EQ(m.Attrs[1].Values[0].Value, u"FR-4,high Tg");
  EXPECT_TRUE(m.Attrs[1].Values[0].ValType.isEmpty());
  EXPECT_EQ(m.AttrValue(u"resin"_s), u"FR-4,high Tg");
  // An attribute whose only value is empty is inactive, and DetailText below has no line for it.
  EXPECT_FALSE(m.Attrs[2].IsActive());
  EXPECT_EQ(m.AttrValue(u"Resin"_s), u"");  // names compare exactly
  EXPECT_EQ(m.DetailText(), u"ipc_slash_sheet=21,24\r\nresin=FR-4,high Tg\r\n");

  TCDMatlAttr spaced;
  // Given in the wrong order on purpose, so the result shows the sorting as well as the quotes.
  spaced.Values = {{u"b x"_s, {}}, {u"a"_s, {}}};
  EXPECT_EQ(spaced.ValueStr(), u"a,\"b x\"");  // a value with a blank is quoted
}

TEST(CircuitDataMatl, VersionTwoAttributesAndDetailText) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};  // the texts below have a point
  const TCDMatl m = readOne(uR"({"version":2,"name":"B","flexible":true,"ul_94":"V-0","additional":"halogen_free",
      "attributes":{"ipc_standard":4101,"ipc_slash_sheet":[21,126],"tg_min":170,"resin":"Epoxy","resin_content":48.5,
      "woven_reinforcement":true,"reinforcement":"E-glass","dk":4.25,"filler":["silica","talc"],"thickness":"100"}})"_s);
  EXPECT_EQ(m.Attr.IpcSheet, (std::vector<int32_t>{21, 126}));
  EXPECT_EQ(m.Attr.IpcStd, 4101);
  // Not given is -1, because 0 is a CTI class of its own.
  EXPECT_FLOAT_EQ(m.Attr.CTI, -1.0f);  // not given
  // The lines have a fixed order, not that of the JSON. Some members share a line: the resin
  // content 48.5 follows Epoxy directly, and woven is added to E-glass. The standard 4101 gets no
  // line, and the thickness is read as a number though it is given as text.
  EXPECT_EQ(m.DetailText(),
            u"flexible\r\nul_94=V-0\r\nipc_slash_sheet=/21/126\r\ntg_min=170\r\nresin=Epoxy48.5%\r\n"
            u"filler=silica,talc\r\nreinforcement=E-glass woven\r\nthickness=100µm\r\ndk=4.25\r\n"
            u"additional=halogen_free\r\n"_s);
  EXPECT_FALSE(readOne(uR"({"version":2,"name":"C"})"_s).DetailText().contains(u"cti="_s));
}

// Every attribute of a version-2 material, each with the format and unit of its line, in order.
// The decimals tell "0" from "0.0##" and "0.0##" from "0.0".
TEST(CircuitDataMatl, DetailTextOfEveryAttribute) {
  const ScopedUserFormat pointFormat{UserFormatSettings{}};
  TCDMatl m;
  m.Version = 2;
  m.Addl = {u"halogen_free"_s};
  // A reference, so the assignments below fill m itself.
  TCDMatlAttr2& a = m.Attr;
  a.IpcStd = 4101;
  a.IpcSheet = {21};
  a.TgMin = 180;
  a.TdMin = 340;
  a.Resin = u"Epoxy"_s;
  a.ResinPct = 50;
  a.FlameRet = u"Bromine"_s;
  a.Filler = {u"silica"_s};
  a.Reinforcement = u"E-glass"_s;
  // Shown without decimals: 127.4 becomes 127, as 15.4 for T280 becomes 15.
  a.Thickness = 127.4f;
  a.CTI = 175;
  a.Freq = 10;
  a.Dk = 3.48f;
  // At most three decimals, so 0.0037 is rounded to 0.004.
  a.Df = 0.0037f;
  a.T260 = 60;
  a.T280 = 15.4f;
  a.T300 = 5;
  a.MOT = 130;
  a.ZCTE = 2.8f;
  a.ZCTEPre = 0.55f;
  a.ZCTEPost = 2.125f;
  a.Brkdwn = 45;
  a.Absorp = 0.06f;
  a.TCond = 0.69f;
  a.VolRes = 1.25f;
  a.EStrength = 31.5f;
  a.Roughness = u"Rz 3"_s;
  a.IpcSm = u"H"_s;
  a.Finish = u"ENIG"_s;
  EXPECT_EQ(m.DetailText(),
            u"ipc_slash_sheet=/21\r\ntg_min=180\r\ntd_min=340\r\nresin=Epoxy50.0%\r\nflame_retardant=Bromine\r\n"
            u"filler=silica\r\nreinforcement=E-glass\r\nthickness=127µm\r\ncti=175\r\nfrequency=10.0GHz\r\n"
            u"dk=3.48\r\ndf=0.004\r\nt260=60\r\nt280=15\r\nt300=5\r\nmot=130°C\r\nz_cte=2.8%\r\n"
            u"z_cte_before_tg=0.55%\r\nz_cte_after_tg=2.125%\r\ndielectric_breakdown=45.0kV\r\n"
            u"water_absorption=0.06%\r\nthermal_conductivity=0.69W/mK\r\nvolume_resistivity=1.25MOhm/cm\r\n"
            u"electric_strength=31.5kV/mm\r\nfoil_roughness=Rz 3\r\nipc_sm_840_class=H\r\nfinish=ENIG\r\n"
            u"additional=halogen_free\r\n"_s);
}

// An unknown member's value is passed over whole: its inner members neither end the record nor
// become the record's own, and the message names it once.
TEST(CircuitDataMatl, UnknownMembersAreSkippedWholeAndReportedOnce) {
  // The inner name and tg_min would overwrite or precede the real values if they leaked out. The
  // group after the attributes and the second record show that reading picks up at the right place
  // after each skip.
  QStringList msgs;
  const TCDMatls list = readPage(uR"([{"version":2,"name":"A","extra":{"name":"wrong","attributes":{"tg_min":1}},
      "attributes":{"tg_min":150,"odd":[1,{"x":2}]},"group":"G"},{"version":2,"name":"B"}])"_s, &msgs);
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Items(0).Name, u"A");
  EXPECT_EQ(list.Items(0).Attr.TgMin, 150);
  EXPECT_EQ(list.Items(0).SubStyle, u"G");
  // The message tells whether the unknown member stood in the material or in its attributes.
  EXPECT_EQ(msgs, (QStringList{u"unknown property in material: extra"_s, u"unknown property in material attributes: odd"_s}));
}

TEST(CircuitDataMatl, ListItemsClampAndPagesAppend) {
  QStringList msgs;
  TCDMatls list;
  list.Create(uR"([{"name":"1"},{"name":"2"}])"_s, true, msgs);
  list.Create(uR"([{"name":"3"}])"_s, false, msgs);
  ASSERT_EQ(list.Count(), 3);
  // An index outside the list is clamped to the nearest record: -1 gives the first and 7 the last.
  EXPECT_EQ(list.Items(-1).Name, u"1");
  EXPECT_EQ(list.Items(7).Name, u"3");
  list.Create(u"[]"_s, true, msgs);
  EXPECT_EQ(list.Count(), 0);
  // With nothing to clamp to, the result is a blank record.
  EXPECT_TRUE(list.Items(0).Name.isEmpty());
  EXPECT_EQ(TCDMatl::StrToStyle(u"Final_Finish"_s), cdmFinish);
  EXPECT_EQ(TCDMatl::StyleToStr(cdmOther), u"unknown");
  EXPECT_THROW(list.Create(u"[{\"name\":"_s, true, msgs), EJsonError);
  // A single object without the array round it counts as a page of one record. Starting anew also
  // makes the count independent of the failed call before it.
  list.Create(u"{\"name\":\"lone\"}"_s, true, msgs);
  EXPECT_EQ(list.Count(), 1);
}

TEST(CircuitDataMatl, LimitsRaiseAClearError) {
  QStringList msgs;
  TCDMatls list;
  QString big = u"["_s;
  // One record over the limit; an empty object counts as a record too.
  for (int i = 0; i < TCDMatls::kMaxMaterials + 1; ++i) big += i ? u",{}"_s : u"{}"_s;
  big += u']';
  EXPECT_THROW(list.Create(big, true, msgs), ECDMatlLimit);
  // Blanks hold no records, so only the page's length can raise the limit error here.
  EXPECT_THROW(list.Create(QString(TCDMatls::kMaxPageBytes + 1, u' '), true, msgs), ECDMatlLimit);
}

// --- what the catalogue window decides --------------------------------------------------------------

TEST(CircuitDataCatalogue, AnswersAreClassified) {
  QString detail;
  // clang-format off
  const struct { const char* name; QString text; CatalogueAnswer kind; } cases[] = {
      {"Page",        uR"([{"version":2.0,"circuitdata_material_db_id":"1"}])"_s, CatalogueAnswer::Page},
      {"PageAnyCase", uR"([{"VERSION":2.0,"CircuitData_x":1}])"_s,                 CatalogueAnswer::Page},
      {"End",         u"[]"_s,                                                     CatalogueAnswer::End},
      {"NameFirst",   uR"([{"name":"x","version":2.0}])"_s,                        CatalogueAnswer::Unrecognized},
      {"Blanks",      uR"([ {"version": 2.0, "circuitdata_x":1}])"_s,              CatalogueAnswer::Unrecognized},
      {"AppError",    u"<html><TITLE>Application Error</TITLE></html>"_s,          CatalogueAnswer::AppError},
      {"NoMatch",     uR"({"error":"Material did not match: function: soldermask"})"_s, CatalogueAnswer::NoMatch},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Valid JSON alone doesn't make a Page: with name ahead of version, or with blanks between the
    // tokens, the answer is Unrecognized. The letter case of the keys doesn't matter.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ClassifyCatalogueAnswer(c.text, detail), c.kind);
  }
  ClassifyCatalogueAnswer(uR"({"error":"Material did not match: function: soldermask"})"_s, detail);
  // Only the value that ended the server's sentence is handed back, without the function label
  // before it.
  EXPECT_EQ(detail, u"soldermask");
  EXPECT_EQ(CatalogueAnswerMessage(CatalogueAnswer::Unrecognized, u"odd"_s, {}),
            u"Unrecognized response from the CircuitData server:\r\nodd");
}

TEST(CircuitDataCatalogue, MaterialRecordsForLayerStyles) {
  QStringList msgs;
  TCDMatls list;
  list.Create(uR"([
      {"name":"V1","function":"dielectric","manufacturer":{"name":"Old"},"additional":["halogen_free"],
       "material_attributes":[{"name":"ipc_slash_sheet","material_attribute_values":[{"value":"21"},{"value":"24"}]},
                              {"name":"cti","material_attribute_values":[{"value":"2"}]},
                              {"name":"tg_min","material_attribute_values":[{"value":"135"}]}]},
      {"version":2,"name":"V2","function":"dielectric","manufacturer":"New","attributes":{"ipc_standard":4101,"ipc_slash_sheet":[21,126],"cti":600,"tg_min":170}},
      {"version":2,"name":"Mask","function":"soldermask","attributes":{}},
      {"version":2,"name":"Mask H","function":"soldermask","attributes":{"ipc_sm_840_class":"H","cti":3}},
      {"name":"V1 flex","function":"dielectric","flexible":true,"material_attributes":[{"name":"ipc_slash_sheet","material_attribute_values":[{"value":"21"},{"value":"24"}]}]}
  ])"_s, true, msgs);
  ASSERT_EQ(list.Count(), 5);
  // clang-format off
  const struct { int index; TCBDLayerStyle style; const char16_t* ipc; int cti; int tg; bool halFree; } cases[] = {
      {0, clsDielectric, u"4101/21",     250, 135, true},
      {1, clsCore,       u"4101/21/126", 600, 170, false},
      {2, clsSolderMask, u"SM-840/T",    0,   0,   false},
      {3, clsCoverLay,   u"SM-840/H",    175, 0,   false},
      {4, clsPrepreg,    u"4103/21",     0,   0,   false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    // Record 0 has sheets 21 and 24 in version 1 form and keeps only the first, 4101/21; record 1
    // in version 2 form keeps both of its sheets. CTI class 2 becomes 250 volts, while 600 stays
    // as it is. A solder mask without a class gets SM-840/T, and the flexible record gives 4103.
    const TCBDMatl m = CatalogueMatlRec(list.Items(c.index), c.style);
    EXPECT_TRUE(m.Active);
    EXPECT_EQ(m.IPC, QString::fromUtf16(c.ipc));
    EXPECT_EQ(m.CTI, c.cti);
    EXPECT_EQ(m.Tg, c.tg);
    EXPECT_EQ(m.HalFree, c.halFree);
  }
  // The two solder masks are left out, which leaves records 0, 1 and 4 of the list.
  const std::vector<CatalogueRow> rows = CatalogueRows(list, cdmDielectric);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].Sheets, u"21,24");
  EXPECT_EQ(rows[0].CTI, u"2: ≥250");
  EXPECT_EQ(rows[0].HalFree, u"yes");
  // A placeholder stands in when the record names no group.
  EXPECT_EQ(rows[0].Group, u"(Group not specified)");
  // Version 2 sheets are written with a slash before each number, version 1 sheets with commas
  // between them.
  EXPECT_EQ(rows[1].Sheets, u"/21/126");
  EXPECT_EQ(rows[1].CTI, u"≥600");
  // Index is the record's place in the whole list, not among the rows, so the third row points to
  // record 4.
  EXPECT_EQ(rows[2].Index, 4);
  EXPECT_EQ(CatalogueRows(list, cdmSoldermask)[0].CTI, u"");  // missing CTI: empty column
  TCDMatlStyle f;
  // False means the layer style has no material function to look up; f is not read after it.
  EXPECT_FALSE(CatalogueFunction(clsAdhesive, f));
  EXPECT_TRUE(CatalogueFunction(clsThermal, f));
  EXPECT_EQ(f, cdmConductive);
}

// A CTI class and what it stands for: the text of the catalogue column and the volts of the
// material record; a value of 6 and more is already in volts.
TEST(CircuitDataCatalogue, CtiClassesTextAndVolts) {
  // clang-format off
  const struct { int cti; const char16_t* text; int volts; } classes[] = {
      {-1, u"",        0},   {0, u"0: ≥600", 600}, {1, u"1: ≥400", 400}, {2, u"2: ≥250", 250},
      {3,  u"3: ≥175", 175}, {4, u"4: ≥100", 100}, {5, u"5: <100", 0},   {600, u"≥600", 600},
  };
  // clang-format on
  QString json;
  // One record per class, in the order of the table, so the same index serves both in the loop
  // below.
  for (const auto& c : classes) {
    if (!json.isEmpty()) json += u',';
    json += uR"({"version":2,"name":"M","function":"dielectric","attributes":{"cti":%1}})"_s.arg(c.cti);
  }
  QStringList msgs;
  TCDMatls list;
  list.Create(u"["_s + json + u"]"_s, true, msgs);
  // Must stop the test on a mismatch, as the loop uses the list's index to read classes.
  ASSERT_EQ(list.Count(), static_cast<int>(std::size(classes)));
  for (int i = 0; i < list.Count(); ++i) {
    SCOPED_TRACE(classes[i].cti);
    EXPECT_EQ(CtiClassText(classes[i].cti), QString::fromUtf16(classes[i].text));
    // Class 5 means below 100 and so gives 0 volts, the same as a CTI of -1; only the text tells
    // the two apart.
    EXPECT_EQ(CatalogueMatlRec(list.Items(i), clsDielectric).CTI, classes[i].volts);
  }
}
