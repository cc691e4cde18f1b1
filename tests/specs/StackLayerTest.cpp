#include "platform/ScriptedMessages.h"
#include "pricing/PricingFixtures.h"
#include "product/trnCompactBuild.h"
#include "product/trnLaminates.h"
#include "specs/fraStackLayer.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>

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
