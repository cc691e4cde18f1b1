#include "platform/ScriptedMessages.h"
#include "pricing/PricingFixtures.h"
#include "product/trnCompactBuild.h"
#include "product/trnLaminates.h"
#include "product/trnStdBuildups.h"
#include "specs/StackCatalogue.h"
#include "specs/dlgCustomMatl.h"
#include "specs/fraStackCustom.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QRadioButton>

using namespace Qt::StringLiterals;
using Action = TfraStackCustom::RowAction;

namespace {

QList<TCBDLayerStyle> styles(const TfraStackCustom& e) {
  QList<TCBDLayerStyle> s;
  for (int i = 0; i < e.RowCount(); ++i) s << e.Row(i)->Style();
  return s;
}

// A build as the product model reads it: what each item is, how thick, its flags and material,
// and the build's own thickness, tolerance and default material. Two texts that differ only in
// how they spell the same build (a ply list with or without its prepreg letter) read the same.
QString normalised(const QString& cbd) {
  const TCompactBuild b(cbd);
  QString s = QString::number(b.fThk) + u'{' + b.fTol + u'|' + b.fDefMatl + u'=';
  for (int i = 0; i < b.ItemCount(); ++i) {
    const TCBDLayer it = b.GetItem(i);
    s += QStringLiteral(" %1:%2:%3%4").arg(int(it.fStyle)).arg(it.GetThickness()).arg(it.fFlex ? u"f"_s : QString()).arg(it.fImped ? u"i"_s : QString());
    if (!it.fDescr.isEmpty()) s += u'}' + it.fMatl.ToCBD();
  }
  return s;
}

}  // namespace

TEST(StackCustom, DefaultBuilds) {
  TfraStackCustom e;
  e.SetLayers(4);
  EXPECT_EQ(styles(e), (QList<TCBDLayerStyle>{clsPlating, clsConductor, clsDielectric, clsConductor, clsDielectric,
                                              clsConductor, clsDielectric, clsConductor, clsPlating}));
  EXPECT_TRUE(e.Row(3)->IsInner());
  EXPECT_FALSE(e.Row(7)->IsInner());
  EXPECT_EQ(e.Row(7)->Layer(), 4);
  EXPECT_EQ(e.StackupID(), 0);  // nothing chosen yet

  e.SetLayers(2);
  EXPECT_EQ(styles(e), (QList<TCBDLayerStyle>{clsPlating, clsConductor, clsDielectric, clsConductor, clsPlating}));
  EXPECT_TRUE(e.rbFree->isChecked());
  EXPECT_TRUE(e.Row(2)->IsFree());
  e.Flush();
  EXPECT_DOUBLE_EQ(e.edtThick->value(), 1.6);  // an empty free thickness becomes 1.6 mm
  e.Row(1)->SetThick(35);
  e.Row(3)->SetThick(35);
  EXPECT_EQ(e.StackupID(), 2021);
  EXPECT_EQ(e.CBD(), u"1600=P 35 x 35 P");
}

// The nominal thickness is a number the user reads and types: in their format, not the C one.
TEST(StackCustom, NominalThicknessInTheUsersNumberFormat) {
  const fixtures::UserFormatGuard comma(fixtures::decimalComma());
  TfraStackCustom e;
  e.SetLayers(2);
  e.Flush();
  EXPECT_EQ(e.edtThick->text(), u"1,600 mm");
  e.edtThick->selectAll();
  QTest::keyClicks(e.edtThick, u"1,2"_s);
  e.edtThick->interpretText();
  EXPECT_DOUBLE_EQ(e.edtThick->value(), 1.2);
}

TEST(StackCustom, ConstrainedThicknessMirrorAndTolerance) {
  TfraStackCustom e;
  e.SetLayers(4);
  e.Row(1)->SetThick(35);   // outer copper: the mirror takes it
  e.Row(2)->SetThick(200);  // dielectric: so does its mirror
  e.Row(3)->SetThick(35);   // the first inner copper sets the other inner one
  e.Row(4)->SetThick(1000);
  e.LayerChange(e.Row(4));
  e.Flush();
  EXPECT_EQ(e.Row(7)->Thick(), 35);
  EXPECT_EQ(e.Row(6)->Thick(), 200);
  EXPECT_EQ(e.Row(5)->Thick(), 35);
  EXPECT_EQ(e.edtThick->text(), u"1.470 mm");  // outer plating and copper excluded
  EXPECT_TRUE(e.CBD().startsWith(u"1470="_s));
  EXPECT_EQ(e.StackupID(), 4021);
  EXPECT_TRUE(e.IsSymmetric());

  for (const char* std : {"STD", "10%", ""}) {
    e.cmbTol->setCurrentText(QString::fromLatin1(std));
    EXPECT_FALSE(e.CBD().contains(u'{')) << std;
  }
  // The user picks an item of the list; a non-standard one ends the build text.
  QStringList items;
  for (int i = 0; i < e.cmbTol->count(); ++i) items << e.cmbTol->itemText(i);
  ASSERT_EQ(items, (QStringList{u"STD"_s, u"5%"_s, u"2.5%"_s, u"0.05mm"_s}));
  for (int i = 1; i < e.cmbTol->count(); ++i) {
    e.cmbTol->setCurrentIndex(i);
    EXPECT_FALSE(e.IsStdTol()) << i;
    EXPECT_TRUE(e.CBD().endsWith(u'{' + items[i])) << e.CBD().toStdString();
  }

  e.Row(6)->SetThick(300);
  EXPECT_FALSE(e.IsSymmetric());
}

TEST(StackCustom, BuildMaterialAndRowMaterials) {
  TfraStackCustom e;
  e.SetLayers(2);
  e.Row(1)->SetThick(35);
  e.Row(3)->SetThick(35);
  e.Flush();
  EXPECT_FALSE(e.CBD().contains(u'|'));
  const QString second = TCBDMatl(StdDielectricMatls[1], clsDielectric).ToCBD();
  e.rbConst->click();
  e.Row(2)->SetThick(1500);
  e.Row(2)->SetMatl(TCBDMatl(second, clsDielectric));
  e.cmbMatl->setCurrentIndex(1);
  e.Flush();
  EXPECT_EQ(e.BuildMaterial().ToCBD(), second);
  const QString cbd = e.CBD();
  EXPECT_TRUE(cbd.endsWith(u'|' + second)) << cbd.toStdString();
  EXPECT_FALSE(cbd.contains(u'}'));  // the row's part equals the build's and is left out
}

TEST(StackCustom, ThermalSubstrates) {
  TfraStackCustom e;
  e.SetCBD(u"1600=P 35 x 35 P ALU"_s);
  EXPECT_TRUE(e.chkThermal->isChecked());
  EXPECT_FALSE(e.chkCore->isChecked());
  EXPECT_TRUE(e.Row(e.RowCount() - 1)->IsThermal());
  EXPECT_EQ(e.Layers(), 2);
  EXPECT_TRUE(e.IsSymmetric());  // the carrier and the dielectric above it are left out

  // Core: the substrate between the copper layers; removing it merges the three heights.
  TfraStackCustom core;
  core.SetLayers(2);
  core.rbConst->click();
  core.Row(1)->SetThick(35);
  core.Row(3)->SetThick(35);
  core.Row(2)->SetThick(200);
  core.chkCore->setChecked(true);
  core.chkThermal->click();
  EXPECT_EQ(styles(core), (QList<TCBDLayerStyle>{clsPlating, clsConductor, clsDielectric, clsThermal, clsDielectric,
                                                 clsConductor, clsPlating}));
  EXPECT_EQ(core.Row(4)->Thick(), 200);
  EXPECT_FALSE(core.Row(2)->ChooseAnotherVisible());  // the dielectrics beside the carrier keep its material
  EXPECT_FALSE(core.Row(4)->ChooseAnotherVisible());
  core.chkThermal->click();
  EXPECT_EQ(styles(core), (QList<TCBDLayerStyle>{clsPlating, clsConductor, clsDielectric, clsConductor, clsPlating}));
  EXPECT_EQ(core.Row(2)->Thick(), 1400);
  EXPECT_TRUE(core.Row(2)->ChooseAnotherVisible());
}

// A free build keeps the thermal substrate at its thickness, and no complete build text ever holds
// a negative thickness.
TEST(StackCustom, NoNegativeThicknessInAnyCompleteBuild) {
  TfraStackCustom e;
  e.SetLayers(2);
  e.Row(1)->SetThick(35);
  e.Row(3)->SetThick(35);
  e.chkThermal->click();  // bottom substrate, constrained
  e.Row(e.RowCount() - 2)->SetThick(100);
  e.rbFree->click();
  e.Flush();
  EXPECT_FALSE(e.Row(e.RowCount() - 1)->IsFree());
  const QString cbd = e.CBD();
  EXPECT_TRUE(cbd.contains(u"1000-t"_s)) << cbd.toStdString();
  EXPECT_EQ(e.StackupID(), 2021);

  QStringList built{cbd};
  TfraStackCustom f;
  f.SetLayers(1);
  f.Row(1)->SetThick(35);
  f.chkThermal->click();
  f.Row(1)->SetThick(100);
  f.rbFree->click();
  f.Flush();
  built << f.CBD();
  f.Row(0)->SetStyle(clsAirGap);
  built << f.CBD();
  for (const QString& text : built) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_FALSE(text.contains(u"-1"_s));
    const TCompactBuild b(text);
    for (int i = 0; i < b.ItemCount(); ++i) EXPECT_NE(b.GetItem(i).GetBaseToken(), u"-1");
  }
}

TEST(StackCustom, RowMenuAddsAndRemovesLayers) {
  TfraStackCustom e;
  e.SetCBD(u"1600=P 35-f x-f 35-f P"_s);
  EXPECT_EQ(e.RowCount(), 5);
  const int n = e.RowCount();
  EXPECT_TRUE(e.MenuActions(1).contains(Action::PlatingAbove));
  EXPECT_FALSE(e.MenuActions(3).contains(Action::PlatingAbove));  // the bottom layer
  EXPECT_TRUE(e.MenuActions(0).contains(Action::SolderMask));
  EXPECT_FALSE(e.MenuActions(2).contains(Action::Delete));

  // A stiffener below a flex section of 35 + 20 + ... µm: 300 less the section, at least 100.
  ScriptedMessages yes{mrYes};
  e.AddLayer(Action::Stiffener, 3);
  ASSERT_EQ(e.RowCount(), n + 1);
  const int s = [&] {
    for (int i = 0; i < e.RowCount(); ++i)
      if (e.Row(i)->Style() == clsStiffener) return i;
    return -1;
  }();
  ASSERT_GE(s, 0);
  EXPECT_EQ(s, 5);  // below the plating
  EXPECT_GE(e.Row(s)->Thick(), 100);

  TfraStackCustom g;
  g.SetCBD(u"1600=P 35 x 35 P"_s);
  g.Row(2)->SetStyle(clsAirGap);
  EXPECT_TRUE(g.MenuActions(2).contains(Action::Delete));
  ScriptedMessages confirm{mrYes};
  g.RemoveRow(2);
  EXPECT_EQ(g.RowCount(), 4);
  EXPECT_EQ(confirm.texts(), QStringList{u"Are you sure you wish to delete the Air gap layer?"_s});
}

// Layers that only a non-standard material needs are added after a Yes; No leaves the build.
TEST(StackCustom, AddingASolderMaskAsksFirst) {
  TfraStackCustom e;
  e.SetCBD(u"1600=P 35 x 35 P"_s);
  const int n = e.RowCount();
  {
    ScriptedMessages no{mrNo};
    e.AddLayer(Action::SolderMask, n - 1);
    EXPECT_EQ(
        no.texts(),
        QStringList{
            u"You should only add a solder mask layer to the stackup if you need to specify a "
            "non-standard material.\r\n(Be sure to set the solder mask layer property for the "
            "product.)\r\nAre you sure you wish to add this layer?"_s});
  }
  EXPECT_EQ(e.RowCount(), n);
  ScriptedMessages yes{mrYes};
  e.AddLayer(Action::SolderMask, n - 1);  // in the lower half: at the end
  ASSERT_EQ(e.RowCount(), n + 1);
  EXPECT_EQ(e.Row(n)->Style(), clsSolderMask);
}

// 300 µm less the flex section it stiffens (the rows above it here: copper and dielectric), at
// least 100 µm.
TEST(StackCustom, StiffenerHeightFromItsSection) {
  // clang-format off
  const struct { const char* cbd; int thick; } cases[] = {
      {"90=90-f 35-f",   175},  // 90 + 35 = 125
      {"165=165-f 35-f", 100},  // 200
      {"300=300-f 35-f", 100},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cbd);
    TfraStackCustom e;
    e.SetCBD(QString::fromLatin1(c.cbd));
    ASSERT_EQ(e.RowCount(), 2);
    ASSERT_TRUE(e.MenuActions(1).contains(Action::Stiffener));
    ScriptedMessages yes{mrYes};
    e.AddLayer(Action::Stiffener, 1);
    ASSERT_EQ(e.RowCount(), 3);
    ASSERT_EQ(e.Row(2)->Style(), clsStiffener);
    EXPECT_EQ(e.Row(2)->Thick(), c.thick);
    EXPECT_TRUE(yes.texts()[0].contains(u"Or when specifying a rigid-flex stackup."_s));
  }
}

TEST(StackCustom, AdhesivePlacesAreMirrored) {
  TfraStackCustom e;
  e.SetCBD(u"1600=P 35 x 35 P"_s);
  ScriptedMessages yes{mrYes, mrYes};
  e.AddLayer(Action::BondAbove, 2);  // index 2
  EXPECT_EQ(e.Row(2)->Style(), clsAdhesive);
  const int n = e.RowCount();
  e.AddLayer(Action::BondAbove, n - 2);  // index count - 2, the mirror of index 2
  EXPECT_EQ(e.Row(n - 2)->Style(), clsAdhesive);
  ScriptedMessages none;
  e.AddLayer(Action::BondAbove, 1);  // index 1 needs a stiffener or cover layer on top
  EXPECT_EQ(e.RowCount(), n + 1);
  EXPECT_TRUE(none.texts().isEmpty());
}

// Every catalogue build the product model holds reads into the editor and comes back equal after
// normalisation.
TEST(StackCustom, CatalogueBuildsRoundTrip) {
  int checked = 0;
  for (int layers : StdBuildLayerCounts()) {
    for (const TStackRec& rec : StdBuildRecs(layers)) {
      const QString text = StdBuildupCBD(rec.ID);
      if (text.isEmpty()) continue;
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(rec.ID).arg(text).toStdString());
      TfraStackCustom e;
      e.SetCBD(text);
      e.Flush();
      EXPECT_EQ(normalised(e.CBD()), normalised(text));
      ++checked;
    }
  }
  EXPECT_GT(checked, 40);
}

// The row menu as a user meets it: the right button on a row, "Remove this layer", Yes.
TEST(StackCustom, RowMenuRemovesTheRowItWasOpenedOn) {
  TfraStackCustom e;
  e.resize(900, 500);
  e.SetLayers(2);
  e.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&e));
  ScriptedMessages yes{mrYes};
  QStringList offered;
  QTimer::singleShot(50, [&offered] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_TRUE(menu);
    for (QAction* a : menu->actions())
      if (!a->isSeparator()) offered << a->text();
    for (QAction* a : menu->actions())
      if (a->text() == u"Remove this layer") menu->setActiveAction(a);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), e.Row(0)->mapToGlobal(QPoint(5, 5)));
  QApplication::sendEvent(e.Row(0), &click);
  QTest::qWait(20);
  // No adhesive between the plating and its copper.
  EXPECT_EQ(offered, (QStringList{u"Add solder mask"_s, u"Remove this layer"_s}));
  EXPECT_EQ(e.RowCount(), 4);
  EXPECT_EQ(e.Row(0)->Style(), clsConductor);
  EXPECT_EQ(yes.texts(), QStringList{u"Are you sure you wish to delete the Hole plating layer?"_s});
}

// "Choose another" on a copper row names its own material in the dialog; "Edit material
// description" opens the dialog on that material, and what OK hands back is the row's material,
// its caption and its part of the build text. Cancel leaves the row as it was.
TEST(StackCustom, EditedRowMaterialReachesTheBuild) {
  TfraStackCustom e;
  e.SetLayers(2);
  e.rbConst->click();
  e.Row(1)->SetThick(35);
  e.Row(2)->SetThick(1500);
  e.Row(3)->SetThick(35);
  e.Flush();
  TfraStackLayer* copper = e.Row(1);
  ASSERT_TRUE(copper->ChooseAnotherVisible());
  ASSERT_FALSE(e.MenuActions(1).contains(Action::Edit));

  QStringList given;  // the name the dialog was opened on, each time
  QString typed = u"Rolled copper"_s;
  bool ok = true;
  const auto previous = TdlgCustomMatl::SetRunnerForTesting([&](TdlgCustomMatl& d) {
    given << d.edtName->text();
    d.edtName->selectAll();
    QTest::keyClick(d.edtName, Qt::Key_Delete);
    QTest::keyClicks(d.edtName, typed);
    d.edtManuf->clear();
    QTest::keyClicks(d.edtManuf, u"Foils Ltd"_s);
    (ok ? d.btnOK : d.btnCancel)->click();
    return d.result();
  });
  copper->chkSpecial->click();
  e.Flush();
  EXPECT_EQ(copper->Matl().Name, u"Rolled copper");
  ASSERT_TRUE(e.MenuActions(1).contains(Action::Edit));

  typed = u"Electrodeposited copper"_s;
  e.EditRow(1);
  e.Flush();
  typed = u"Never stored"_s;
  ok = false;
  e.EditRow(1);
  e.Flush();
  TdlgCustomMatl::SetRunnerForTesting(previous);

  EXPECT_EQ(given, (QStringList{QString(), u"Rolled copper"_s, u"Electrodeposited copper"_s}));
  const TCBDMatl m = copper->Matl();
  EXPECT_EQ(m.Name, u"Electrodeposited copper");
  EXPECT_EQ(m.Manuf, u"Foils Ltd");
  EXPECT_EQ(copper->lblMatl->text(), m.ShortName());
  EXPECT_EQ(copper->lblMatl->toolTip(), m.Details());
  const TCompactBuild b(e.CBD());
  ASSERT_EQ(b.ItemCount(), 5);
  EXPECT_EQ(b.GetItem(1).fMatl.Name, u"Electrodeposited copper") << e.CBD().toStdString();
  EXPECT_TRUE(b.GetItem(3).fDescr.isEmpty());  // the other copper keeps the standard foil
}
