#include "platform/ScriptedMessages.h"
#include "pricing/PricingFixtures.h"
#include "product/trnCompactBuild.h"
#include "product/trnLaminates.h"
#include "specs/dlgCustomMatl.h"
#include "specs/fraStackLayer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A token read into a new row as the editor does it (inner rows know they are inner first).
std::unique_ptr<TfraStackLayer> rowOf(const QString& token, bool cu, bool inner = false) {
  auto row = std::make_unique<TfraStackLayer>();
  row->SetIsInner(inner);
  row->SetMatls(QStringList(StdDielectricMatls.begin(), StdDielectricMatls.end()));
  row->SetCBD(token, cu);
  return row;
}

void typeThickness(TfraStackLayer& row, const QString& text) {
  row.cmbThick->setEditText(text);  // the box reports the change as typing does
}

}  // namespace

// Each token read and written back is the same token, and the real build parser reads the same
// item from both.
TEST(StackLayer, TokensRoundTrip) {
  // clang-format off
  const struct { const char* token; bool cu; TCBDLayerStyle style; int thick; } cases[] = {
      {"35",       true,  clsConductor,  35},
      {"35-fi",    true,  clsConductor,  35},
      {"P",        true,  clsPlating,    20},
      {"x",        false, clsDielectric, -1},
      {"200-c",    false, clsCore,       200},
      {"2x1080-p", false, clsPrepreg,    140},
      {"100-s",    false, clsStiffener,  100},
      {"x-a",      false, clsAdhesive,   25},
      {"1000-t",   true,  clsThermal,    1000},
      {"SM",       false, clsSolderMask, 0},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.token);
    const QString token = QString::fromLatin1(c.token);
    auto row = rowOf(token, c.cu);
    EXPECT_EQ(row->CBD(), token + u' ');
    const TCBDLayer item(row->CBD().trimmed(), c.cu);
    EXPECT_EQ(item.fStyle, c.style);
    EXPECT_EQ(item.GetThickness(), c.thick);
  }
}

TEST(StackLayer, NominalAndOmittedThicknesses) {
  auto cover = std::make_unique<TfraStackLayer>();
  cover->SetStyle(clsCoverLay);
  EXPECT_EQ(cover->CBD(), u"x-lf ");  // flex is forced on a cover layer
  auto back = rowOf(u"x-lf"_s, false);
  EXPECT_EQ(back->Style(), clsCoverLay);
  EXPECT_EQ(back->Thick(), 38);
  EXPECT_EQ(back->cmbThick->currentText(), u"Nominal thickness");

  auto inner = rowOf(u"0"_s, true, true);
  EXPECT_EQ(inner->cmbThick->currentText(), u"Omit (0µm)");
  EXPECT_EQ(inner->Thick(), 0);
  EXPECT_EQ(inner->CBD(), u"0 ");

  auto undefined = std::make_unique<TfraStackLayer>();
  undefined->SetStyle(clsConductor);
  EXPECT_EQ(undefined->Thick(), -1);  // copper not chosen yet

  auto gap = std::make_unique<TfraStackLayer>();
  gap->SetStyle(clsAirGap);
  EXPECT_EQ(gap->CBD(), u"x-g ");  // its thickness is nominal: never "-1-g"

  // A copper whose thickness was never chosen reads back as such, not as a dielectric's "x".
  auto unchosen = rowOf(u"-1"_s, true);
  EXPECT_EQ(unchosen->Style(), clsConductor);
  EXPECT_EQ(unchosen->Thick(), -1);
  EXPECT_EQ(unchosen->cmbThick->currentText(), QString());
  EXPECT_EQ(unchosen->CBD(), u"-1 ");

  // The other styles of the stiffener's list start at its 0.02 mm.
  for (const TCBDLayerStyle style : {clsStiffener, clsOther}) {
    auto row = std::make_unique<TfraStackLayer>();
    row->SetStyle(clsConductor);
    row->SetStyle(style);
    EXPECT_EQ(row->cmbThick->currentText(), u"0.02mm") << style;
    EXPECT_EQ(row->Thick(), 20) << style;
  }
}

// Which controls a row shows decides which letters its token carries: a letter is written only
// for a control the row shows.
TEST(StackLayer, ShownControlsDecideTheLetters) {
  // clang-format off
  const struct { TCBDLayerStyle style; bool free, radios, flex, imped, thickBox, chooseAnother; const char16_t* token; } cases[] = {
      {clsConductor,  false, false, true,  true,  true,  true,  u"35-fi "},
      {clsPlating,    false, false, false, false, false, false, u"P "},
      {clsDielectric, false, true,  true,  true,  true,  true,  u"200-cfi "},
      {clsDielectric, true,  false, true,  true,  false, false, u"x-fi "},
      {clsThermal,    false, false, false, false, true,  true,  u"1000-t "},
      {clsStiffener,  false, false, false, false, true,  true,  u"20-s "},
      {clsAdhesive,   false, false, true,  false, true,  true,  u"x-af "},
      {clsSolderMask, false, false, true,  false, false, true,  u"SM-f "},
      {clsCoverLay,   false, false, true,  false, true,  true,  u"x-lf "},
      {clsAirGap,     false, false, true,  false, false, true,  u"x-gf "},
      {clsOther,      false, false, false, false, true,  true,  u"20 "},
  };
  // clang-format on
  int radioRowHeight = 0, plainRowHeight = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.style << (c.free ? " free" : ""));
    auto row = std::make_unique<TfraStackLayer>();
    row->SetMatls(QStringList(StdDielectricMatls.begin(), StdDielectricMatls.end()));
    row->SetStyle(c.style == clsOther ? clsConductor : clsOther);
    row->SetStyle(c.style);
    if (c.style == clsConductor) row->SetThick(35);
    if (c.style == clsDielectric) row->SetThick(200);
    row->SetIsFree(c.free);
    // Every letter asked for; only the shown controls may answer.
    row->rbCore->setChecked(true);
    row->chkFlex->setChecked(true);
    row->chkImpedance->setChecked(true);
    EXPECT_EQ(!row->rbCore->isHidden(), c.radios);
    EXPECT_EQ(!row->rbPrepreg->isHidden(), c.radios);
    EXPECT_EQ(!row->rbEither->isHidden(), c.radios);
    EXPECT_EQ(!row->chkFlex->isHidden(), c.flex);
    EXPECT_EQ(!row->chkImpedance->isHidden(), c.imped);
    EXPECT_EQ(!row->cmbThick->isHidden(), c.thickBox);
    EXPECT_EQ(!row->chkSpecial->isHidden(), c.chooseAnother);
    EXPECT_TRUE(row->cmbMatl->isHidden());
    EXPECT_EQ(row->CBD(), QString::fromUtf16(c.token));
    (c.radios ? radioRowHeight : plainRowHeight) = row->height();
  }
  EXPECT_GT(radioRowHeight, plainRowHeight);  // the radios take a second line

  // A free row hides its material box even with a material of its own; the caption naming it stays.
  auto row = rowOf(u"200-c}"_s + QString(StdDielectricMatls[1]).replace(u' ', u'_'), false);
  ASSERT_FALSE(row->cmbMatl->isHidden());
  row->SetIsFree(true);
  EXPECT_TRUE(row->cmbMatl->isHidden());
  EXPECT_TRUE(row->chkSpecial->isHidden());
  EXPECT_FALSE(row->lblMatl->isHidden());
  EXPECT_EQ(row->CBD(), u"x ");
}

TEST(StackLayer, TypedThickness) {
  // clang-format off
  const struct { const char16_t* text; int thick; } cases[] = {
      {u"35", 35}, {u"0.035", 35}, {u"1", 1}, {u"1,5", 1500}, {u"1.5", 1500}, {u"-70", 70}, {u"0.2mm", 200},
      {u"70µm", 70}, {u"", 0},
  };
  // clang-format on
  auto row = std::make_unique<TfraStackLayer>();
  row->SetStyle(clsDielectric);
  for (const auto& c : cases) {
    SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
    typeThickness(*row, QString::fromUtf16(c.text));
    EXPECT_EQ(row->ThickField(), c.thick);
  }
  row->cmbThick->setCurrentText(u"2x2116 (230µm)"_s);
  EXPECT_EQ(row->ThickField(), 230);
  EXPECT_TRUE(row->rbPrepreg->isChecked());
  EXPECT_EQ(row->CBD(), u"2x2116-p ");

  auto cu = std::make_unique<TfraStackLayer>();
  cu->SetStyle(clsConductor);
  cu->cmbThick->setCurrentIndex(3);
  EXPECT_EQ(cu->Thick(), 70);

  // A thickness the row shows in mm is in the user's number format.
  const fixtures::UserFormatGuard comma(fixtures::decimalComma());
  auto core = rowOf(u"250-c"_s, false);
  EXPECT_EQ(core->cmbThick->currentText(), u"0,25mm");
}

TEST(StackLayer, PrepregWarningAndBadNumbers) {
  auto row = std::make_unique<TfraStackLayer>();
  row->SetStyle(clsPrepreg);
  {
    ScriptedMessages messages;
    typeThickness(*row, u"380"_s);
    EXPECT_TRUE(messages.texts().isEmpty());
    typeThickness(*row, u"381"_s);
    EXPECT_EQ(messages.texts(), QStringList{u"A prepreg thickness greater than 0.38 mm may lead to increased cost and limited availability"_s});
  }
  auto stiff = std::make_unique<TfraStackLayer>();
  stiff->SetStyle(clsStiffener);
  ScriptedMessages messages;
  int changes = 0;
  QObject::connect(stiff.get(), &TfraStackLayer::OnChange, [&] { ++changes; });
  typeThickness(*stiff, u"thick"_s);
  EXPECT_EQ(messages.texts(), QStringList{u"Please enter a valid number as a thickness (in mm or µm)"_s});
  EXPECT_EQ(stiff->ThickField(), -1);
  EXPECT_EQ(changes, 1);  // reported also when the text does not read
}

TEST(StackLayer, OwnMaterialOfADielectric) {
  const QString second = StdDielectricMatls[1];
  auto row = rowOf(u"200-c}"_s + QString(second).replace(u' ', u'_'), false);
  EXPECT_TRUE(row->rbCore->isChecked());
  EXPECT_EQ(row->Thick(), 200);
  EXPECT_EQ(row->cmbMatl->currentIndex(), 1);
  EXPECT_TRUE(row->HasOwnMaterial());
  EXPECT_EQ(row->Matl().ToCBD(), TCBDMatl(second, clsDielectric).ToCBD());
  EXPECT_EQ(row->CBD(), u"200-c}"_s + TCBDMatl(second, clsDielectric).ToCBD().replace(u' ', u'_') + u' ');
}

// The material dialog behind a row: OK keeps what was entered, Cancel or unticking "Choose
// another" goes back to the style's standard material and its caption.
TEST(StackLayer, MaterialDialogOkAndCancel) {
  QStringList given;  // the name the dialog was opened on, each time
  QString typed;
  bool ok = true;
  const auto previous = TdlgCustomMatl::SetRunnerForTesting([&](TdlgCustomMatl& d) {
    given << d.edtName->text();
    d.edtName->selectAll();  // typed, as the dialog reads its name from the keys
    QTest::keyClick(d.edtName, Qt::Key_Delete);
    QTest::keyClicks(d.edtName, typed);
    d.edtManuf->clear();
    QTest::keyClicks(d.edtManuf, u"Foils Ltd"_s);
    (ok ? d.btnOK : d.btnCancel)->click();
    return d.result();
  });
  const auto restore = qScopeGuard([&] { TdlgCustomMatl::SetRunnerForTesting(previous); });
  const QStringList matls(StdDielectricMatls.begin(), StdDielectricMatls.end());

  // A dielectric: ticking shows the box; "User defined..." opens the dialog on the row material.
  auto diel = rowOf(u"200-c"_s, false);
  ASSERT_TRUE(diel->cmbMatl->isHidden());
  diel->chkSpecial->click();
  EXPECT_FALSE(diel->cmbMatl->isHidden());
  EXPECT_TRUE(given.isEmpty());  // ticking alone opens nothing
  typed = u"Low loss laminate"_s;
  diel->cmbMatl->setCurrentIndex(diel->cmbMatl->count() - 1);
  EXPECT_EQ(given, QStringList{TCBDMatl(matls[0], clsDielectric).Name});
  EXPECT_EQ(diel->Matl().Name, typed);
  EXPECT_EQ(diel->cmbMatl->toolTip(), diel->Matl().Details());
  EXPECT_TRUE(diel->CBD().startsWith(u"200-c}"_s + diel->Matl().ToCBD().replace(u' ', u'_')));
  // Cancel on another "User defined...": back to "Same as below", no material of its own.
  diel->cmbMatl->setCurrentIndex(0);
  ok = false;
  diel->cmbMatl->setCurrentIndex(diel->cmbMatl->count() - 1);
  EXPECT_FALSE(diel->chkSpecial->isChecked());
  EXPECT_TRUE(diel->cmbMatl->isHidden());
  EXPECT_EQ(diel->lblMatl->text(), u"Same as below");
  EXPECT_FALSE(diel->lblMatl->isHidden());
  EXPECT_EQ(diel->CBD(), u"200-c ");

  // Rows of other styles: OK names the material; unticking or Cancel restores the caption.
  const struct { TCBDLayerStyle style; const char16_t* caption; } kStyles[] = {
      {clsConductor, u"Copper"}, {clsThermal, u"Aluminum"}, {clsStiffener, u"Standard material"}};
  for (const auto& c : kStyles) {
    SCOPED_TRACE(c.style);
    auto row = std::make_unique<TfraStackLayer>();
    row->SetStyle(c.style);
    const QString plain = row->CBD();
    given.clear();
    ok = true;
    typed = u"Special foil"_s;
    row->chkSpecial->click();
    EXPECT_EQ(given, QStringList{QString()});  // opened on an empty material
    EXPECT_EQ(row->Matl().Name, typed);
    EXPECT_EQ(row->lblMatl->text(), row->Matl().ShortName());
    EXPECT_EQ(row->lblMatl->toolTip(), row->Matl().Details());
    EXPECT_TRUE(row->lblMatl->toolTip().contains(u"Foils Ltd"_s));
    EXPECT_NE(row->CBD(), plain);
    row->chkSpecial->click();  // unticked
    EXPECT_EQ(row->lblMatl->text(), QString::fromUtf16(c.caption));
    EXPECT_TRUE(row->lblMatl->toolTip().isEmpty());
    EXPECT_EQ(row->Matl().ToCBD(), TCBDMatl(u" "_s, c.style).ToCBD());
    EXPECT_EQ(row->CBD(), plain);
    ok = false;
    row->chkSpecial->click();  // ticked, then cancelled
    EXPECT_FALSE(row->chkSpecial->isChecked());
    EXPECT_EQ(row->lblMatl->text(), QString::fromUtf16(c.caption));
    EXPECT_TRUE(row->lblMatl->toolTip().isEmpty());
    EXPECT_EQ(row->CBD(), plain);
  }
}
