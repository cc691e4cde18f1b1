/*
 * Checks the component list made from a board step. Populate turns the step's features into flat
 * rows of classes, components and instances, linked by parent index, and works out status codes
 * and counters. The tests read those rows directly, narrow them with Filter, move the focus, or
 * have BOM and Report write them out as text. Rows and counters reflect the board as it was at the
 * last Populate, so a test that changes a component calls it again before looking.
 */
#include "assembly/CompList.h"

#include "CompFixture.h"
#include "assembly/ManufAssemblyLists.h"
#include "manuf/Manuf.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QRegularExpression>

namespace {

// Takes the first row whose caption is exactly equal, hidden rows included, and gives -1 when
// there is none. Row numbers belong to one Populate, so the tests look them up again after
// repopulating.
int rowOf(const CompList& list, const QString& caption) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Row(i).caption == caption) return i;
  return -1;
}

// Filtering only sets a flag and leaves the rows in place, so the visible ones are gathered in
// flat order, parents ahead of their children.
QStringList visibleCaptions(const CompList& list) {
  QStringList out;
  for (int i = 0; i < list.Count(); ++i)
    if (!list.Row(i).hidden) out << list.Row(i).caption;
  return out;
}

}  // namespace

TEST(CompList, GroupsInstancesUnderComponentsAndClasses) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"R3", 3, 1, 0, "22k", "0603", "RC-2"});
  TQelFeComponent& c = addComp(top, {"C1", 4, 1, 0, "10k", "", ""});
  // C1 has no part number and no package name, so its caption is built from this package
  // description and the value: "0603 10k". That is also the hint of RC-1, but rowOf compares
  // captions only and so finds C1's row.
  c.SetPkgDescr(QStringLiteral("0603"));
  CompList list;
  list.Populate(step);

  const int res = rowOf(list, QStringLiteral("Resistor"));
  ASSERT_GE(res, 0);
  // A class counts its different components, not the placed instances: R1 and R2 share RC-1 and R3
  // is RC-2, which makes 2 and not 3.
  EXPECT_EQ(list.Row(res).count, 2);
  const int rc1 = rowOf(list, QStringLiteral("RC-1"));
  ASSERT_GE(rc1, 0);
  EXPECT_EQ(list.Row(rc1).parent, res);
  // On a component row the first cell holds the number of instances as text, here R1 and R2.
  EXPECT_EQ(list.Row(rc1).cell1, QStringLiteral("2"));
  EXPECT_EQ(list.Row(rc1).hint, QStringLiteral("0603 10k"));
  // Without a part number the description becomes the caption and the hint stays empty.
  const int noMpn = rowOf(list, QStringLiteral("0603 10k"));
  ASSERT_GE(noMpn, 0);
  EXPECT_TRUE(list.Row(noMpn).hint.isEmpty());
  EXPECT_TRUE(list.IsInstance(rowOf(list, QStringLiteral("R2"))));
  EXPECT_EQ(list.ChildCount(rc1), 2);
  // Children are numbered from 0, so index 2 is one past R2. A child or a row out of range gives
  // null.
  EXPECT_EQ(list.Comp(rc1, 2), nullptr);
  EXPECT_EQ(list.Comp(99, 0), nullptr);
  // A component row has no side of its own and answers -1, whereas a focused instance on the top
  // layer answers 0.
  EXPECT_EQ(list.Lay(rc1), -1);
}

// The first code of a row tells about placement and the second about the BOM. Both are set on the
// instances and rise to the component and class rows, where one unapproved instance is enough to
// hold the parent back. The second half passes the approved counts on to a product and changes one
// count at a time.
TEST(CompList, StatusCodesRollUpAndCount) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bot = compLayer(step, true);
  TQelFeComponent& r1 = addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  TQelFeComponent& r2 = addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  TQelFeComponent& fid = addComp(bot, {"FID1", 5, 5}, false);
  fid.SetMnt(QStringLiteral("Fiducial"));
  fid.SetDNP(true);  // a fiducial stays a fiducial even when marked do-not-place
  TQelFeComponent& dnp = addComp(bot, {"C9", 6, 6, 0, "1u", "0805", "CC-9"});
  dnp.SetDNP(true);
  addComp(top, {"J1", 7, 7, 0, "", "HDR", "HD-1"}, false);
  // Both resistors are approved for the BOM but only R1 for placement, so the two codes of their
  // shared component row must differ.
  for (TQelFeComponent* c : {&r1, &r2}) c->SetOkBom(true);
  r1.SetOkPnp(true);

  CompList list;
  list.Populate(step);
  const int comp = rowOf(list, QStringLiteral("RC-1"));
  const int cls = list.Row(comp).parent;
  // R2 is not placement-approved: its component and class rows show 8 first.
  EXPECT_EQ(list.Row(comp).code1, csNotApproved);
  EXPECT_EQ(list.Row(cls).code1, csNotApproved);
  EXPECT_EQ(list.Row(comp).code2, csBomApproved);
  // Code 7 marks a fiducial and 6 a do-not-place part. FID1 carries both flags, so the fiducial
  // test has to win.
  EXPECT_EQ(list.Row(rowOf(list, QStringLiteral("FID1"))).code1, 7);
  EXPECT_EQ(list.Row(rowOf(list, QStringLiteral("C9"))).code1, 6);
  // The capacitor's component row lacks OkBom: its class row shows 8 second.
  EXPECT_EQ(list.Row(list.Row(rowOf(list, QStringLiteral("CC-9"))).parent).code2, csNotApproved);

  // The counters ending in L take in every part of their group, those ending in A only the
  // approved ones. R2 counts in CntTopA without placement approval, because BOM approval is enough
  // there. J1 is on the top layer too but is not a PnP part, so it goes to CntPthL.
  EXPECT_EQ(list.CntTopL, 2);
  EXPECT_EQ(list.CntTopA, 2);
  EXPECT_EQ(list.CntPthL, 1);
  EXPECT_EQ(list.CntPthA, 0);
  EXPECT_EQ(list.CntDnpL, 1);
  EXPECT_EQ(list.CntDnpA, 0);
  EXPECT_EQ(list.CntFidL, 1);
  // The three are RC-1, CC-9 and HD-1. A do-not-place part still counts as a unique component.
  EXPECT_EQ(list.CntUniqL, 3);  // fiducial components are not unique components
  EXPECT_EQ(list.CntUniqA, 1);

  // R2 was the last instance without placement approval, so the component row can now move on to
  // csAllPlaced.
  r2.SetOkPnp(true);
  // Only R1 gets a UID, yet the whole component row changes to csBomIdentified.
  r1.SetUID(QStringLiteral("u1"));
  list.Populate(step);
  EXPECT_EQ(list.Row(rowOf(list, QStringLiteral("RC-1"))).code1, csAllPlaced);
  EXPECT_EQ(list.Row(rowOf(list, QStringLiteral("RC-1"))).code2, csBomIdentified);

  TtrnProduct prod;
  // UpdateProd copies the approved counts into the product and returns whether anything differed.
  // The same call a few lines down finds nothing new and returns false.
  EXPECT_TRUE(list.UpdateProd(prod));
  EXPECT_EQ(prod.CmpSMT(), 2);
  // C9 is the only bottom part besides the fiducial and is not to be placed, and J1 is not
  // approved, so both of these counts stay 0.
  EXPECT_EQ(prod.CmpSMB(), 0);
  EXPECT_EQ(prod.CmpPTH(), 0);
  EXPECT_EQ(prod.CmpVar(), 2);  // R1 with its UID is a part of its own
  EXPECT_TRUE(prod.HasBOM());
  EXPECT_TRUE(prod.HasPNP());
  EXPECT_FALSE(list.UpdateProd(prod));
  // An approved part placed by hand changes only the non-PnP count: still a change.
  TQelFeComponent& r3 = addComp(top, {"R3", 3, 1, 0, "10k", "0603", "RC-1"}, false);
  r3.SetOkBom(true);
  // Sharing the UID of R1 keeps the number of unique parts at 2, so CntPthA is the only count that
  // moves. The three assertions below make sure of that before UpdateProd is tried.
  r3.SetUID(QStringLiteral("u1"));
  list.Populate(step);
  ASSERT_EQ(list.CntPthA, 1);
  ASSERT_EQ(list.CntTopA, 2);
  ASSERT_EQ(list.CntUniqA, 2);
  EXPECT_TRUE(list.UpdateProd(prod));
  EXPECT_EQ(prod.CmpPTH(), 1);
  EXPECT_EQ(prod.CmpSMB(), 0);
  // An approved part placed on the bottom changes only the bottom count; giving it a part of its
  // own then changes only the count of parts: each is a change, written to the product.
  TQelFeComponent& r4 = addComp(bot, {"R4", 8, 8, 0, "10k", "0603", "RC-1"});
  r4.SetOkBom(true);
  r4.SetOkPnp(true);
  r4.SetUID(QStringLiteral("u1"));
  list.Populate(step);
  ASSERT_EQ(list.CntBotA, 1);
  ASSERT_EQ(list.CntUniqA, 2);
  EXPECT_TRUE(list.UpdateProd(prod));
  EXPECT_EQ(prod.CmpSMB(), 1);
  // The approved parts are now u1 for R1 and R3, the one without a UID for R2, and u4 for R4:
  // three, while the side counts stay as they were.
  r4.SetUID(QStringLiteral("u4"));
  list.Populate(step);
  ASSERT_EQ(list.CntBotA, 1);
  ASSERT_EQ(list.CntUniqA, 3);
  EXPECT_TRUE(list.UpdateProd(prod));
  EXPECT_EQ(prod.CmpVar(), 3);
  EXPECT_FALSE(list.UpdateProd(prod));
}

// An alert on one instance has to show on each row above it, or it would be lost in a collapsed
// tree. The rest follows the focus, which must name the same component after the rows have been
// built anew.
TEST(CompList, AlertsMarkParentsAndFocusSurvivesRepopulate) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"}).SetAlert(true);
  TQelFeComponent& u1 = addComp(top, {"U1", 2, 2, 0, "", "SO8", "OPA-1"});
  CompList list;
  list.Populate(step);
  const int r1 = rowOf(list, QStringLiteral("R1"));
  EXPECT_TRUE(list.Row(r1).redBold);
  EXPECT_TRUE(list.Row(list.Row(r1).parent).redBold);
  // Two steps up from the instance is the class row; U1 sits in another class and must stay
  // unmarked.
  EXPECT_TRUE(list.Row(list.Row(list.Row(r1).parent).parent).redBold);
  EXPECT_FALSE(list.Row(rowOf(list, QStringLiteral("U1"))).redBold);

  // Here the focus is set by caption, and U1 is the designator of an instance, so FocusedComp
  // gives exactly that component.
  list.Focus(QStringLiteral("U1"), false);
  ASSERT_EQ(list.FocusedComp(), &u1);
  EXPECT_EQ(list.FocusedLay(), 0);
  // Counts the instances of the component that the focused row belongs to; OPA-1 has only U1.
  EXPECT_EQ(list.FocusedInstCount(), 1);
  // Populate makes new rows, so a focus remembered only as a row number could end up on something
  // else. The check compares the component itself.
  list.Populate(step);
  EXPECT_EQ(list.FocusedComp(), &u1);
  EXPECT_TRUE(list.FocusedIsInstance());
  // Moves from the instance U1 to its component row OPA-1.
  list.FocusParent();
  EXPECT_TRUE(list.FocusedIsComponent());

  // The next component row in flat order, across classes; past the last one the focus is cleared.
  std::vector<int> comps;
  // Collects the component rows in flat order, which is the order FocusNextComponent must step
  // through.
  for (int i = 0; i < list.Count(); ++i)
    if (list.IsComponent(i)) comps.push_back(i);
  ASSERT_EQ(comps.size(), 2u);
  ASSERT_NE(list.Row(comps[0]).parent, list.Row(comps[1]).parent);  // two classes
  list.Focus(comps[0]);
  EXPECT_TRUE(list.FocusNextComponent());
  EXPECT_EQ(list.Focused(), comps[1]);
  // The second component is the last one, so this call returns false and leaves nothing focused.
  EXPECT_FALSE(list.FocusNextComponent());
  EXPECT_EQ(list.Focused(), -1);
  list.Focus(QStringLiteral("R1"), false);  // an instance row: nothing moves
  const int inst = list.Focused();
  // On an instance row the call returns false as well, but unlike the step past the end it keeps
  // the focus where it was.
  EXPECT_FALSE(list.FocusNextComponent());
  EXPECT_EQ(list.Focused(), inst);
}

// A filter text may hold a range of designators, which is expanded to single names, and the
// toggles hide whole kinds of parts. Parents stay visible as long as a child is.
TEST(CompList, FilterByDesignatorRangeAndToggles) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  addComp(top, {"R10", 1, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"R4", 3, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"U1", 4, 1, 0, "", "SO8", "OPA-1"});
  CompList list;
  list.Populate(step);
  // Expands to R1, R2 and R3. A row matches when its caption contains one of them, so R10 stays
  // because of R1, while R4 and U1 are hidden.
  list.SetFilterText(QStringLiteral("R1-R3"));
  list.Filter();
  EXPECT_EQ(visibleCaptions(list), (QStringList{QStringLiteral("Resistor"), QStringLiteral("RC-1"),
                                                QStringLiteral("R10"), QStringLiteral("R2")}));
  // R10 contains R1 but only R2 equals one of the designators.
  EXPECT_EQ(list.Row(list.Focused()).caption, QStringLiteral("R2"));

  // A range too big to expand stays one entry and is named for the user.
  list.SetFilterText(QStringLiteral("R1-R99999999"));
  list.Filter();
  // The entry comes back as typed, so the user can see which range was not expanded.
  EXPECT_EQ(list.tooLargeRanges(), QStringList{QStringLiteral("R1-R99999999")});

  TQelFeComponent& fid = addComp(top, {"FID1", 9, 9}, false);
  fid.SetMnt(QStringLiteral("Fiducial"));
  fid.SetDNP(true);  // a fiducial stays a fiducial even when marked do-not-place
  addComp(top, {"C1", 5, 5, 0, "1u", "0805", "CC-1"}).SetDNP(true);
  // The text is cleared so that only the toggles hide rows; with the old range still set, R4 would
  // be missing too. Populate is needed because two parts were added since the last one.
  list.SetFilterText(QString());
  list.Populate(step);
  // A toggle set to true hides its kind of part. Once their only instance is hidden, the component
  // and class rows above it must go as well.
  list.Toggles().dnp = true;
  list.Toggles().fid = true;
  list.Filter();
  const QStringList shown = visibleCaptions(list);
  EXPECT_FALSE(shown.contains(QStringLiteral("Fiducial mark")));
  EXPECT_FALSE(shown.contains(QStringLiteral("Capacitor")));
  EXPECT_FALSE(shown.contains(QStringLiteral("CC-1")));
  EXPECT_TRUE(shown.contains(QStringLiteral("R4")));
}

// Report 10 writes one line per instance, ordered by the designator's text, so C10 comes before
// C2.
TEST(CompListReports, PlacementList) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bot = compLayer(step, true);
  // Seen from below, the rotation runs the other way: 90 on the bottom is written as 360 - 90 =
  // 270.
  addComp(bot, {"C2", 1.25, 2.5, 90, "1u", "0805", "CC-1"});
  // Coordinates are rounded to four decimals and lose trailing zeros but keep at least one digit
  // after the point: 20.00005 becomes 20.0001 and 10 becomes 10.0. The tiny rotation is rounded
  // down to a plain 0.
  addComp(top, {"C10", 10, 20.00005, 0.00005, "1u", "0805", "CC-1"});
  // A do-not-place part keeps its line, with DNP instead of the side. Without a part number its
  // description starts with the separating blank.
  addComp(top, {"R1", 3, 4, 45, "10k", "0603", ""}).SetDNP(true);
  // Heights are written with one decimal, so 1.75 becomes 1.8. Parts with no height set leave the
  // cell empty.
  addComp(top, {"U1", 5, 6, 180, "", "SO8", "OPA-1"}).SetHeight(1.75f);
  CompList list;
  list.Populate(step);
  QStringList lines;
  // BOM returns the number of columns, here the eight cells of the header line, and puts the lines
  // into the list it is given.
  ASSERT_EQ(list.BOM(10, lines), 8);
  EXPECT_EQ(
      lines,
      (QStringList{
          QStringLiteral("Item\tDes\tX (mm)\tY (mm)\tRot (° CCW)\tSide\tHt (mm)\tDescription"),
          QStringLiteral("1\tC10\t10.0\t20.0001\t0\tTop\t\tCC-1 1u 0805 "),
          QStringLiteral("2\tC2\t1.25\t2.5\t270\tBottom\t\tCC-1 1u 0805 "),
          QStringLiteral("3\tR1\t3.0\t4.0\t45\tDNP\t\t 10k 0603 "),
          QStringLiteral("4\tU1\t5.0\t6.0\t180\tTop\t1.8\tOPA-1  SO8 "),
      }));
}

TEST(CompListReports, ItemListsAndSolderTemperatures) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelFeComponent& r1 = addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  // An alternate is stored as maker, equals sign and part number. In report 11 it gets a line of
  // its own below the component, with only those two cells filled.
  r1.Alts() << QStringLiteral("Maker B=RB-1");
  // Only R1 has a mounting type, and the line shared by R1 and R2 shows it.
  r1.SetMnt(QStringLiteral("SMD"));
  TQelFeComponent& r2 = addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  // A do-not-place part has no line in report 11, so neither CC-1 nor C1 may appear.
  addComp(top, {"C1", 3, 1, 0, "1u", "0805", "CC-1"}).SetDNP(true);
  CompList list;
  list.Populate(step);
  QStringList lines;
  ASSERT_EQ(list.BOM(11, lines), 7);
  EXPECT_EQ(lines,
            (QStringList{
                QStringLiteral(
                    "Item\tManuf Part #\tManufacturer\tDescription\tQty\tDesignators\tMounting"),
                QStringLiteral("1\tRC-1\t\t10k 0603\t2\tR1,R2\tSMD"),
                QStringLiteral("\tRB-1\tMaker B\t\t\t\t"),
            }));
  // With no temperature set anywhere, report 3 has its header and this one remark, so that an
  // empty result is not taken for a failed report.
  ASSERT_EQ(list.BOM(3, lines), 5);
  EXPECT_EQ(lines.last(),
            QStringLiteral("\tNone of the components have a maximum solder temperature specified"));
  EXPECT_EQ(lines.size(), 2);
  r1.SetSldrTemp(260);
  list.Populate(step);
  list.BOM(3, lines);
  EXPECT_EQ(lines.mid(1, 1), QStringList{QStringLiteral("\tTop side")});
  EXPECT_TRUE(lines.at(2).startsWith(QString::number(r1.ID()) + QStringLiteral("\t")));

  // Sorted by side, then by the temperature's text, then by designator; an empty line before
  // the bottom side's title.
  TQelLayerItem& bot = compLayer(step, true);
  // With 230, R2 must come ahead of R1 at 260, which the designators alone would put the other way
  // round.
  r2.SetSldrTemp(230);
  // r7 is added before R6, so the expected order can only come from sorting.
  TQelFeComponent& r7 = addComp(bot, {"r7", 7, 2, 0, "10k", "0603", "RC-1"});
  TQelFeComponent& r6 = addComp(bot, {"R6", 6, 2, 0, "10k", "0603", "RC-1"});
  r7.SetSldrTemp(230);
  r6.SetSldrTemp(230);
  list.Populate(step);
  ASSERT_EQ(list.BOM(3, lines), 5);
  // IDs are given out at run time, so each expected line is put together from the component's own
  // ID.
  const auto line = [](const TQelFeComponent& c, const char* rest) {
    return QString::number(c.ID()) + QString::fromUtf8(rest);
  };
  EXPECT_EQ(lines, (QStringList{
                       QStringLiteral("ID\tMax solder temp\tDesignator\tLocation\tDescription"),
                       QStringLiteral("\tTop side"),
                       line(r2, "\t230°C\tR2\t(2.0, 1.0)\tRC-1 10k 0603"),
                       line(r1, "\t260°C\tR1\t(1.0, 1.0)\tRC-1 10k 0603"),
                       QString(),
                       QStringLiteral("\tBottom side"),
                       line(r6, "\t230°C\tR6\t(6.0, 2.0)\tRC-1 10k 0603"),
                       line(r7, "\t230°C\tr7\t(7.0, 2.0)\tRC-1 10k 0603"),
                   }));
  // A report number that BOM does not know gives 0 columns and empties the list, so the lines of
  // the previous call do not linger.
  EXPECT_EQ(list.BOM(4, lines), 0);
  EXPECT_TRUE(lines.isEmpty());
}

// Suppliers are stored as name, equals sign and stock number. Report 0 gives each supplier a
// column, report 1 gives each a group; names that differ only in case count as one supplier.
TEST(CompListReports, SupplierColumnsAndGroups) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelFeComponent& a = addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  a.Suppliers() << QStringLiteral("A=a1") << QStringLiteral("B=b1");
  TQelFeComponent& b = addComp(top, {"R2", 2, 1, 0, "22k", "0603", "RC-2"});
  // "b" joins the column "B" that R1 opened, and the header keeps that first spelling.
  b.Suppliers() << QStringLiteral("b=b2") << QStringLiteral("C=c2");
  addComp(top, {"R3", 3, 1, 0, "47k", "0603", "RC-3"});
  CompList list;
  list.Populate(step);
  QStringList lines;
  // Nine fixed columns and one each for A, B and C make twelve.
  ASSERT_EQ(list.BOM(0, lines), 12);
  EXPECT_TRUE(lines.first().endsWith(QStringLiteral("\tDesignators\tA SKU\tB SKU\tC SKU")));
  const QStringList first = lines.filter(QStringLiteral("\tRC-1\t")).first().split(u'\t');
  const QStringList second = lines.filter(QStringLiteral("\tRC-2\t")).first().split(u'\t');
  const QStringList third = lines.filter(QStringLiteral("\tRC-3\t")).first().split(u'\t');
  EXPECT_EQ(first.mid(9), (QStringList{QStringLiteral("a1"), QStringLiteral("b1")}));
  // A supplier without a stock number leaves an empty cell only if a filled one follows: RC-2 has
  // a gap for A, whereas RC-1 just ends after B and RC-3 after the ninth cell.
  EXPECT_EQ(second.mid(9), (QStringList{QString(), QStringLiteral("b2"), QStringLiteral("c2")}));
  EXPECT_EQ(third.size(), 9);
  EXPECT_EQ(lines.at(1), QString());
  EXPECT_EQ(lines.at(2), QStringLiteral("\tResistor"));

  ASSERT_EQ(list.BOM(1, lines), 8);
  // Picks the group titles: one tab, then text with no further tab. Component lines have more
  // cells and do not match.
  const QStringList titles = lines.filter(QRegularExpression(QStringLiteral("^\\t[^\\t]+$")));
  EXPECT_EQ(titles, (QStringList{QStringLiteral("\tA"), QStringLiteral("\tB"),
                                 QStringLiteral("\tC"), QStringLiteral("\tUnspecified supplier")}));
  // RC-2 can be ordered from both B and C, so it is listed in both groups.
  EXPECT_EQ(lines.filter(QStringLiteral("\tRC-2\t")).size(), 2);
  EXPECT_TRUE(lines.last().contains(QStringLiteral("\tRC-3\t")));
}

// An order line: ID, stock number, placed quantity, part number, maker, value, package,
// description and a closing tab; the unspecified group comes last, also when it is empty.
TEST(CompListReports, OrderListRows) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelFeComponent& a = addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  TQelFeComponent& a2 = addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"});
  TQelFeComponent& a3 = addComp(top, {"R3", 3, 1, 0, "10k", "0603", "RC-1"});
  // R3 shares RC-1 but is not placed, so the quantity to order is 2 and not 3.
  a3.SetDNP(true);
  TQelFeComponent& b = addComp(top, {"R4", 4, 1, 0, "22k", "0402", "RC-2"});
  for (TQelFeComponent* c : {&a, &a2, &a3, &b}) {
    c->SetManufName(QStringLiteral("Maker"));
    c->SetPkgDescr(QStringLiteral("Chip resistor"));
  }
  for (TQelFeComponent* c : {&a, &a2, &a3}) c->Suppliers() << QStringLiteral("Dist=D-10K");
  // The lower-case "dist" has to end up in the group titled "Dist", next to RC-1.
  b.Suppliers() << QStringLiteral("dist=D-22K") << QStringLiteral("Other=O-22K");
  CompList list;
  list.Populate(step);
  // The order line carries the ID of the component that the row itself points to, so the expected
  // value is read from the row.
  const CompListRow& first = list.Row(rowOf(list, QStringLiteral("RC-1")));
  ASSERT_EQ(first.kind, CompRowKind::Component);
  const QString idA = QString::number(first.comp->ID());
  const QString idB = QString::number(b.ID());
  QStringList lines;
  ASSERT_EQ(list.BOM(1, lines), 8);
  EXPECT_EQ(lines, (QStringList{
                       QStringLiteral("ID\tSKU\tQty\tManuf Part #\tManufacturer\tValue\tPackage\tDescription"),
                       QString(),
                       QStringLiteral("\tDist"),
                       idA + QStringLiteral("\tD-10K\t2\tRC-1\tMaker\t10k\t0603\tChip resistor\t"),
                       idB + QStringLiteral("\tD-22K\t1\tRC-2\tMaker\t22k\t0402\tChip resistor\t"),
                       QString(),
                       QStringLiteral("\tOther"),
                       idB + QStringLiteral("\tO-22K\t1\tRC-2\tMaker\t22k\t0402\tChip resistor\t"),
                       QString(),
                       QStringLiteral("\tUnspecified supplier"),
                   }));
}

// A component line counts and names only the instances that are placed or left out of the
// placement data, and writes the alternates as "[maker: part]" separated by blanks.
TEST(CompListReports, ComponentLinesCountTheirInstancesAndNameAlternates) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelFeComponent& r1 = addComp(top, {"R1", 1, 1, 0, "10k", "0603", "RC-1"});
  // R2 is not in the placement data but still gets mounted, so it counts. R3 is marked
  // do-not-place and does not. With R4 from the bottom side the quantity is 3.
  TQelFeComponent& r2 = addComp(top, {"R2", 2, 1, 0, "10k", "0603", "RC-1"}, false);
  TQelFeComponent& r3 = addComp(top, {"R3", 3, 1, 0, "10k", "0603", "RC-1"});
  r3.SetDNP(true);
  TQelFeComponent& r4 = addComp(compLayer(step, true), {"R4", 4, 1, 0, "10k", "0603", "RC-1"});
  for (TQelFeComponent* c : {&r1, &r2, &r3, &r4}) {
    c->SetManufName(QStringLiteral("Maker A"));
    c->SetPkgDescr(QStringLiteral("Chip resistor"));
    c->Alts() << QStringLiteral("Maker B=RB-1") << QStringLiteral("Maker C=RC-9");
  }
  CompList list;
  list.Populate(step);
  QStringList lines;
  // No part names a supplier, so only the nine fixed columns remain.
  ASSERT_EQ(list.BOM(0, lines), 9);
  EXPECT_EQ(lines.filter(QStringLiteral("\tRC-1\t")),
            QStringList{QString::number(r1.ID()) +
                        QStringLiteral("\t3\tRC-1\tMaker A\t[Maker B: RB-1] [Maker C: RC-9]\t10k\t"
                                       "0603\tChip resistor\tR1 R2 R4")})
      << lines.join(u'|').toStdString();
}

// One part each for the bottom, the non-PnP and the do-not-place group, added in another order
// than the report must use.
TEST(CompListReports, PlacementGroupsKeepTheirOrder) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bot = compLayer(step, true);
  addComp(bot, {"R9", 1, 1, 0, "10k", "0603", "RC-1"});
  addComp(top, {"J1", 1, 1, 0, "", "HDR", "HD-1"}, false);
  addComp(top, {"C1", 1, 1, 0, "1u", "0805", "CC-1"}).SetDNP(true);
  CompList list;
  list.Populate(step);
  QStringList lines;
  ASSERT_EQ(list.BOM(2, lines), 8);
  // Titles start with a tab because their ID cell is empty, while component lines start with a
  // number. There is no title for top side PnP components, since a group without parts is left
  // out.
  EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\t"))),
            (QStringList{QStringLiteral("\tBottom side PnP components"),
                         QStringLiteral("\tTop side non-PnP components"),
                         QStringLiteral("\t\"Do not place\" components")}));
}

// The rows of each group in full, the bottom non-placed group included.
TEST(CompListReports, PlacementGroupRows) {
  TQelStepItem step(nullptr);
  TQelLayerItem& top = compLayer(step, false);
  TQelLayerItem& bot = compLayer(step, true);
  // The blanks around the part number must be gone in the report.
  TQelFeComponent& u1 = addComp(top, {"U1", 12.5, 3, 90, "", "SO8", " OPA-1 "});
  u1.SetHeight(1.75f);
  u1.SetSldrTemp(245);
  TQelFeComponent& j2 = addComp(bot, {"J2", 4, 5, 180, "", "HDR", "HD-1"}, false);
  CompList list;
  list.Populate(step);
  QStringList lines;
  ASSERT_EQ(list.BOM(2, lines), 8);
  // Starts after the header. J2 has neither height nor solder temperature, which leaves two empty
  // cells before its package.
  EXPECT_EQ(lines.mid(1),
            (QStringList{QString(), QStringLiteral("\tTop side PnP components"),
                         QString::number(u1.ID()) +
                             QStringLiteral("\tU1\t(12.5, 3.0)\t") + u1.Rotation() +
                             QStringLiteral("\tOPA-1\t1.8\t245°C\tSO8"),
                         QString(), QStringLiteral("\tBottom side non-PnP components"),
                         QString::number(j2.ID()) +
                             QStringLiteral("\tJ2\t(4.0, 5.0)\t") + j2.Rotation() +
                             QStringLiteral("\tHD-1\t\t\tHDR")}));
}

TEST(CompListReports, ReportStreams) {
  TQelStepItem empty(nullptr);
  EXPECT_EQ(CompList::Report(empty, 10, 0), nullptr);
  TQelStepItem step(nullptr);
  addComp(compLayer(step, false), {"R1", 1, 2, 0, "10k", "0603", "RC-1"});
  // Only some reports can be had as a stream: 3 gives null here, although BOM can write it. The
  // last argument picks the form, 0 for text and 1 for a workbook, and 2 gives null.
  EXPECT_EQ(CompList::Report(step, 3, 0), nullptr);
  EXPECT_EQ(CompList::Report(step, 10, 2), nullptr);
  auto s = CompList::Report(step, 10, 0);
  ASSERT_NE(s, nullptr);
  // The stream is handed over rewound, so a reader gets the report from its first byte.
  EXPECT_EQ(s->pos(), 0);
  // The system's ANSI code page: the degree sign is one byte.
  EXPECT_TRUE(s->data().startsWith(
      "Item\tDes\tX (mm)\tY (mm)\tRot (\xb0 CCW)\tSide\tHt (mm)\tDescription\r\n1\tR1\t"));
  EXPECT_TRUE(s->data().endsWith("\r\n"));

  // The workbook gets the list's cells, header row first; an export that produces nothing is no
  // report.
  QList<QStringList> written;
  // The writer is shared by all lists, so the previous one is kept and put back at the end. The
  // function set here writes to a local variable of this test and must not outlive it.
  CompList::SheetWriter previous = CompList::setSheetWriter([&](const QList<QStringList>& cells) {
    written = cells;
    return QByteArray("workbook");
  });
  auto book = CompList::Report(step, 11, 1);
  ASSERT_NE(book, nullptr);
  EXPECT_EQ(book->pos(), 0);
  EXPECT_EQ(book->data(), QByteArray("workbook"));
  ASSERT_EQ(written.size(), 2);
  EXPECT_EQ(written.at(0).first(), QStringLiteral("Item"));
  EXPECT_EQ(written.at(1).mid(0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("RC-1")}));
  // A writer that returns no bytes stands for a failed export.
  CompList::setSheetWriter([](const QList<QStringList>&) { return QByteArray(); });
  EXPECT_EQ(CompList::Report(step, 10, 1), nullptr);
  CompList::setSheetWriter(previous);
}

TEST(CompListReports, AssemblyPackagesTakeThePlacementList) {
  // The package builder reaches the lists through function objects, which have to be installed
  // before they can be called.
  installManufAssemblyLists();
  const TManufAssemblyLists& lists = manufAssemblyLists();
  ASSERT_TRUE(lists.PnP && lists.BOM);
  TQelStepItem empty(nullptr);
  EXPECT_TRUE(lists.PnP(empty).isEmpty());  // no member for a step without components
  TQelStepItem step(nullptr);
  addComp(compLayer(step, false), {"R1", 1, 2, 0, "10k", "0603", "RC-1"});
  // The data starts with the header of report 10, so the package gets the placement list.
  EXPECT_TRUE(lists.PnP(step).startsWith("Item\tDes\t"));
}
