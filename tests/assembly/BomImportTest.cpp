#include "assembly/BomImport.h"

#include "CompFixture.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// A source grid: kinds in row 0, marks in column 0.
BomGrid grid(const QStringList& kinds, const QList<QStringList>& rows) {
  BomGrid g;
  g.cells << (QStringList{QString()} + kinds);
  for (int r = 0; r < rows.size(); ++r)
    g.cells << (QStringList{QString::number(r + 1)} + rows.at(r));
  return g;
}

QStringList column(const BomImport& b, int col) {
  QStringList out;
  for (int i = 1; i < b.Parsed.size() - 1; ++i) out << b.Parsed.at(i).at(col);
  return out;
}

struct Script {
  QStringList asked;
  QList<int> answers;
  MessageHandler was;
  Script() {
    was = setMessageHandler([this](const MessageRequest& r) {
      asked << r.text;
      return answers.isEmpty() ? mrNo : answers.takeFirst();
    });
  }
  ~Script() { setMessageHandler(was); }
};

}  // namespace

TEST(BomImport, DesignatorListsRangesAndTheSeparatorQuestion) {
  BomImport b;
  b.Source = grid({"Designator", "Value", "manuf PART #"}, {{"R1, R2, R5-R7", "10k", "RC-1"}});
  EXPECT_EQ(b.SourceColumnOf(2), 3);  // kinds match in any case
  EXPECT_EQ(b.SourceColumnOf(9), -1);
  b.Options.DesSep = QStringLiteral(",");
  b.BuildParsedBom();
  EXPECT_EQ(column(b, 1), (QStringList{"R1", "R2", "R5", "R6", "R7"}));
  EXPECT_EQ(column(b, 4), QStringList(5, QStringLiteral("10k")));
  EXPECT_EQ(b.Parsed.last(), QStringList(15, QString()));  // the empty last row
  b.Options.Hyphen = true;
  b.BuildParsedBom();
  EXPECT_EQ(column(b, 1), (QStringList{"R1", "R2", "R5-R7"}));

  // A range too large to expand stays one entry and is named.
  b.Options.Hyphen = false;
  b.Source = grid({"Designator", "Value"}, {{"R1-R99999999", "10k"}});
  b.BuildParsedBom();
  EXPECT_EQ(column(b, 1), QStringList{"R1-R99999999"});
  EXPECT_EQ(b.TooLargeRanges, QStringList{"R1-R99999999"});

  // Without a delimiter the question comes once; after No the cell is one designator.
  Script script;
  BomImport q;
  q.Source = grid({"Designator", "Value"}, {{"C1 C2", "1u"}, {"C3 C4", "1u"}});
  q.BuildParsedBom();
  ASSERT_EQ(script.asked.size(), 1);
  EXPECT_EQ(script.asked.at(0),
            QStringLiteral("The value in the designator column appears to have space as a "
                           "separator. Do you wish to use this character as a separator?"));
  EXPECT_EQ(column(q, 1), (QStringList{"C1 C2", "C3 C4"}));
  q.BuildParsedBom();
  EXPECT_EQ(script.asked.size(), 1);
  // Yes takes the character as the delimiter.
  BomImport y;
  y.Source = grid({"Designator"}, {{"C1;C2"}});
  script.answers = {mrYes};
  y.BuildParsedBom();
  EXPECT_EQ(y.Options.DesSep, QStringLiteral(";"));
  EXPECT_EQ(column(y, 1), (QStringList{"C1", "C2"}));
}

TEST(BomImport, MountingSuppliersDnpAndMissingDesignators) {
  BomImport b;
  b.Source = grid({"Designator", "Description", "Supplier SKU", "DNP", "Value"},
                  {{"J1", "Header", "S1:111:S2:222:S3", "", "x"},
                   {"CN3", "Conn", "", "No", ""},
                   {"R1", "DNP", "", "Yes", "10k"},
                   {"R2", "part Not Fitted here", "", "", ""},
                   {"R3", "Resistor", "", "", "DNPX"},
                   {"R4", "Resistor", "", "dnp", ""},
                   {"", "orphan part", "", "", ""}});
  b.Options.SKUSep = QStringLiteral(":");
  b.Options.ConnMnt = 1;  // TH
  b.Options.MntDef = 0;   // SMD
  b.BuildParsedBom();
  EXPECT_EQ(column(b, 1), (QStringList{"J1", "CN3", "R1", "R2", "R3", "R4"}));
  EXPECT_EQ(column(b, 7), (QStringList{"TH", "TH", "SMD", "SMD", "SMD", "SMD"}));
  // A single SKU column holding name:value pairs fills both columns; the unpaired last item goes.
  EXPECT_EQ(b.Parsed.at(1).at(11), QStringLiteral("S1 | S2"));
  EXPECT_EQ(b.Parsed.at(1).at(12), QStringLiteral("111 | 222"));
  // With no do-not-place text only a clear yes or a do-not-place word marks the part: "No" and
  // empty cells used to mark every row.
  EXPECT_EQ(column(b, 8), (QStringList{"", "", "True", "", "", "True"}));
  EXPECT_EQ(b.DnpSuspects, QStringList{"R2"});  // R1 is marked already; DNPX is no word
  EXPECT_EQ(b.DnpText(),
            QStringLiteral("The following component(s) look like they should not be placed. Please "
                           "enter \"True\" in the DNP column as necessary for: R2"));
  EXPECT_EQ(b.NoDesignatorRows, QStringList{"7"});
  EXPECT_EQ(b.NoDesignatorText(),
            QStringLiteral("The following component row(s) do not have a designator: 7. These "
                           "rows will be ignored unless you add designator(s) in column 1"));
  // A do-not-place text marks cells that begin with it.
  b.Options.DNPText = QStringLiteral("no");
  b.BuildParsedBom();
  EXPECT_EQ(column(b, 8), (QStringList{"", "True", "", "", "", ""}));

  BomImport mnt;
  mnt.Source = grid({"Designator", "Value"}, {{"R1", "10k"}});
  mnt.BuildParsedBom();
  EXPECT_EQ(column(mnt, 7), QStringList{QString()});  // "None"
}

// Rows whose first cell starts with the ignore text are skipped, whatever the case; the text in
// any other cell does not count. Several source columns of one kind feed one parsed column.
TEST(BomImport, IgnoredRowsAndColumnsOfOneKindJoined) {
  BomImport b;
  b.Source = grid({"Designator", "Value", "Value", "Supplier name", "Supplier SKU", "Supplier name",
                   "Supplier SKU", "Alternate MPN", "Alternate manuf", "Alternate MPN"},
                  {{"R1", "10k", "1%", "Dist A", "A-1;A-2", "Dist B", "B-1", "X-1/X-2", "Maker X", ""},
                   {"#R2", "22k", "", "", "", "", "", "", "", ""},
                   {"R3", "#47k", "", "", "", "", "", "", "", "Y-1"},
                   {"note R4", "1k", "", "", "", "", "", "", "", ""}});
  b.Options.Ignore = QStringLiteral(" #r ");  // trimmed; compared in any case
  b.Options.DesSep = QStringLiteral(",");
  b.Options.SKUSep = QStringLiteral(";");
  b.Options.AltSep = QStringLiteral("/");
  b.BuildParsedBom();
  EXPECT_EQ(column(b, 1), (QStringList{"R1", "R3", "noteR4"}));
  EXPECT_EQ(column(b, 4), (QStringList{"10k 1%", "#47k", "1k"}));
  const QStringList& r1 = b.Parsed.at(1);
  EXPECT_EQ(r1.at(11), QStringLiteral("Dist A | Dist B"));
  EXPECT_EQ(r1.at(12), QStringLiteral("A-1 | A-2 | B-1"));   // the delimiter becomes " | "
  EXPECT_EQ(r1.at(13), QStringLiteral("X-1 | X-2"));         // an empty second column adds nothing
  EXPECT_EQ(r1.at(14), QStringLiteral("Maker X"));
  EXPECT_EQ(b.Parsed.at(2).at(13), QStringLiteral("Y-1"));  // the second column alone
  // The joined lists become the component's name=value pairs, first with first.
  QStringList suppliers;
  BomImport::AddPairs(r1.at(11), r1.at(12), suppliers);
  EXPECT_EQ(suppliers, (QStringList{"Dist A=A-1", "Dist B=A-2"}));

  // A name column ending in the delimiter loses the trailing " | ".
  BomImport t;
  t.Source = grid({"Designator", "Supplier name"}, {{"C1", "Dist A;"}});
  t.Options.SKUSep = QStringLiteral(";");
  t.BuildParsedBom();
  EXPECT_EQ(t.Parsed.at(1).at(11), QStringLiteral("Dist A"));
}

TEST(BomImport, ValidateDesignatorsAndMountStyle) {
  Script script;
  BomImport b;
  b.Source = grid({"Designator", "Value"}, {{"R1", "10k"}});
  b.BuildParsedBom();
  EXPECT_FALSE(b.ValidateDesignators());
  EXPECT_EQ(
      script.asked.last(),
      QStringLiteral(
          "You must specify at least one column for manufacturer part number and/or description"));
  b.Source =
      grid({"Designator", "Manuf part #"}, {{"R1", "A"}, {"R1", "B"}, {"R2", "C"}, {"", "D"}});
  b.BuildParsedBom();
  b.Parsed[4][1] = QString();  // a row whose designator was emptied in the grid
  b.Parsed[4][2] = QStringLiteral("E");
  EXPECT_FALSE(b.ValidateDesignators());
  EXPECT_EQ(
      script.asked.last(),
      QStringLiteral(
          "Each component must have a unique designator assigned.\r\nThere are 1 components "
          "without a "
          "designator.\r\nThere are 1 duplicate designators.\r\nThey are:\r\nR1\r\nPlease edit the "
          "text in the designator column cells to give each component a unique designator."));
  b.Parsed.removeAt(4);
  b.Parsed.removeAt(2);
  EXPECT_TRUE(b.ValidateDesignators());
  script.answers = {mrNo};
  EXPECT_FALSE(b.ConfirmMountStyle());
  b.Options.MntDef = 1;
  EXPECT_TRUE(b.ConfirmMountStyle());
}

TEST(BomImport, ApplyBomUpdatesAndPlacesNewComponents) {
  TQelStepItem step(nullptr);
  TQelLayerItem& bottom = compLayer(step, true);
  addComp(bottom, {"C1", 5, 5}).SetOriginal(QStringLiteral("from the pick list"));
  addComp(bottom, {"U9", 6, 6});
  BomImport b;
  b.Source = grid({"Designator", "Manuf part #", "Value", "Height", "Alternate MPN",
                   "Alternate manuf", "DNP", "Manufacturer", "Additional info", "Supplier SKU"},
                  {{"C1", "CC-1", "100n", "1,2mm", "AB-1", "Maker A", "", "Maker C", "X7R 50V",
                    "S1:111:S2:222"},
                   {"R1-R12", "RC-1", "10k", "tall", "", "", "yes", "", "", ""}});
  b.Options.SKUSep = QStringLiteral(":");
  b.Options.EqRes = true;
  b.Options.EqExcept = QStringLiteral("R2, R3");
  b.Options.Alerts = true;
  b.BuildParsedBom();
  b.Checked[1] = true;
  TCompLayers lays;
  lays.Bottom = &bottom;
  const TQelPoint corner(0, 0);
  const QString report = b.ApplyBom(lays, corner);
  EXPECT_EQ(lays.NewTop, nullptr);  // the bottom layer takes the new ones
  TQelFeComponent* c1 =
      dynamic_cast<TQelFeComponent*>(bottom.FSets.GetFeatureByDesig(QStringLiteral("C1"), true));
  ASSERT_NE(c1, nullptr);
  EXPECT_EQ(c1->ManufPN(), QStringLiteral("CC-1"));
  EXPECT_EQ(c1->ManufName(), QStringLiteral("Maker C"));
  EXPECT_EQ(c1->Value(), QStringLiteral("100n"));
  // The additional info is added to the component's own text, not put in its place.
  EXPECT_EQ(c1->Original(), QStringLiteral("from the pick list X7R 50V"));
  EXPECT_FLOAT_EQ(c1->Height(), 1.2f);
  // One SKU column without a name column: names and numbers alternate in the cell.
  EXPECT_EQ(c1->Suppliers(), (QStringList{"S1=111", "S2=222"}));
  EXPECT_EQ(c1->Alts(), QStringList{QStringLiteral("Maker A=AB-1")});
  EXPECT_TRUE(c1->Alert());
  auto* r1 =
      dynamic_cast<TQelFeComponent*>(bottom.FSets.GetFeatureByDesig(QStringLiteral("R1"), true));
  auto* r2 =
      dynamic_cast<TQelFeComponent*>(bottom.FSets.GetFeatureByDesig(QStringLiteral("R2"), true));
  auto* r12 =
      dynamic_cast<TQelFeComponent*>(bottom.FSets.GetFeatureByDesig(QStringLiteral("R12"), true));
  ASSERT_TRUE(r1 && r2 && r12);
  EXPECT_EQ(r1->Location(), TQelPoint(-10000000, 0));
  EXPECT_EQ(r12->Location(), TQelPoint(-20000000, 0));  // columns of eleven, 10 mm apart
  EXPECT_TRUE(r1->DNP());
  EXPECT_EQ(r1->Height(), 0.0f);
  EXPECT_EQ(r1->Alts(), QStringList{QStringLiteral("Any=Equivalent or better")});
  EXPECT_TRUE(r2->Alts().isEmpty());
  EXPECT_TRUE(report.startsWith(
      QStringLiteral("The following component designators were not found in the imported "
                     "BOM data:\r\nU9\r\n\r\n\r\nThe following designators")));
  EXPECT_TRUE(report.endsWith(
      QStringLiteral("existing components:\r\nR1\r\nR2\r\nR3\r\nR4\r\nR5\r\nR6\r\nR7\r\nR8\r\n"
                     "R9\r\nR10\r\nR11\r\nR12")));

  // Without any component layer the top one is made.
  TCompLayers none;
  b.ApplyBom(none, TQelPoint(1000000, 2000000));
  ASSERT_NE(none.NewTop, nullptr);
  EXPECT_EQ(none.Top->LayerID(), 4240);
  EXPECT_EQ(none.Top->FeatureCount(), 13);
}

// A mapped mounting column gives the user's own SMD and through-hole texts, in any letter case;
// any other text leaves the mounting empty.
TEST(BomImport, ApplyBomMapsTheUsersMountingTexts) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  BomImport b;
  b.Source = grid({"Designator", "Mounting"},
                  {{"U1", "surface"}, {"J1", "THROUGH"}, {"R1", "Smd"}, {"R2", "Surface"}});
  b.Options.SMDText = QStringLiteral("Surface");
  b.Options.PTHText = QStringLiteral("through");
  b.BuildParsedBom();
  TCompLayers lays;
  lays.Top = &top;
  b.ApplyBom(lays, TQelPoint(0, 0));
  const auto mnt = [&](const char* d) {
    auto* c = dynamic_cast<TQelFeComponent*>(top.FSets.GetFeatureByDesig(QString::fromLatin1(d), true));
    return c ? c->Mnt() : QStringLiteral("<missing>");
  };
  EXPECT_EQ(mnt("U1"), QStringLiteral("SMD"));
  EXPECT_EQ(mnt("J1"), QStringLiteral("TH"));
  EXPECT_EQ(mnt("R1"), QString());  // "SMD" itself is not the user's text
  EXPECT_EQ(mnt("R2"), QStringLiteral("SMD"));
}

// Without a board outline new components stand left of the placed ones: the corner is the least
// west and south edge of the component layers; a layer without components tells nothing.
TEST(BomImport, CornerOfNewComponentsWithoutAnOutline) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bottom = compLayer(step, true);
  const TQelPoint undefined(INT32_MAX, 0);
  TCompLayers lays;
  EXPECT_EQ(NewComponentCorner(undefined, lays), TQelPoint(0, 0));
  lays.Top = &top;
  lays.Bottom = &bottom;
  EXPECT_EQ(NewComponentCorner(undefined, lays), TQelPoint(0, 0));
  addComp(bottom, {"C1", 30, 40});
  addComp(bottom, {"C2", 50, 20});
  EXPECT_EQ(NewComponentCorner(undefined, lays), TQelPoint(30000000, 20000000));
  addComp(top, {"R1", 10, 60});
  EXPECT_EQ(NewComponentCorner(undefined, lays), TQelPoint(10000000, 20000000));
  EXPECT_EQ(NewComponentCorner(TQelPoint(5, 6), lays), TQelPoint(5, 6));
}

TEST(BomImport, SettingsAndTheirMigration) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath(QStringLiteral("t.ini")));
  const QString sec = QStringLiteral("BOMImport");
  ini.WriteInteger(sec, QStringLiteral("ValCol"), 2);
  ini.WriteInteger(sec, QStringLiteral("Val2Col"), 5);
  ini.WriteInteger(sec, QStringLiteral("Val3Col"), 0);
  ini.WriteInteger(sec, QStringLiteral("DesCol"), 3);
  ini.WriteString(sec, QStringLiteral("DNPText"), QStringLiteral("NF"));
  BomImport b;
  b.Source = grid({"", "", "", "", ""}, {{"a", "b", "c", "d", "e"}});
  b.LoadSettings(ini);
  EXPECT_EQ(ini.ReadString(sec, QStringLiteral("ValCol"), {}), QStringLiteral("2,5"));
  EXPECT_FALSE(ini.ValueExists(sec, QStringLiteral("Val2Col")));
  EXPECT_FALSE(ini.ValueExists(sec, QStringLiteral("Val3Col")));
  EXPECT_FALSE(ini.ValueExists(sec, QStringLiteral("DescCol")));
  EXPECT_EQ(b.Source.cell(0, 3), QStringLiteral("Designator"));
  EXPECT_EQ(b.Source.cell(0, 5), QStringLiteral("Value"));
  EXPECT_EQ(b.Options.DNPText, QStringLiteral("NF"));
  EXPECT_EQ(b.Options.MntDef, 2);

  b.Source.setCell(0, 1, QStringLiteral("Mounting"));
  b.Options.SMDText = QStringLiteral("S");
  b.SaveSettings(ini);
  EXPECT_EQ(ini.ReadString(sec, QStringLiteral("MntCol"), {}), QStringLiteral("1"));
  EXPECT_EQ(ini.ReadString(sec, QStringLiteral("MntSMD"), {}), QStringLiteral("S"));
  EXPECT_EQ(ini.ReadString(sec, QStringLiteral("DesCol"), {}), QStringLiteral("3"));
  BomImport::EraseSettings(ini);
  EXPECT_FALSE(ini.SectionExists(sec));
}
