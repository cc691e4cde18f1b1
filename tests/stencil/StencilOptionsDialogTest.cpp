// The options dialog offscreen: first-start defaults, the enabling rules, its closing checks and
// what OK writes.
#include "stencil/dlgStencilOptions.h"

#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {
const QStringList kThicknesses = {"", "100", "120", "30*"};
}

TEST(StencilOptionsDialog, FirstStartDefaultsAndEnabling) {
  TdlgStencilOptions d(kThicknesses);
  QTemporaryDir dir;
  d.LoadStencilOptions(ReadStencilOptions(TIniFile(dir.filePath("none.ini"))));
  EXPECT_TRUE(d.rbUseDefaults->isChecked());
  EXPECT_FALSE(d.gbPlacement->isEnabled());
  for (QCheckBox* c : {d.cbAskScript, d.cbWarnGerber, d.cbWarnProduct, d.cbWarnFiducials}) EXPECT_TRUE(c->isChecked());
  EXPECT_FALSE(d.rbMyDocuments->isChecked() || d.rbUserFolder->isChecked());
  EXPECT_FALSE(d.edFolder->isEnabled());

  d.rbUseSettings->setChecked(true);
  EXPECT_TRUE(d.gbPlacement->isEnabled());
  d.rbUserFolder->setChecked(true);
  EXPECT_TRUE(d.edFolder->isEnabled());
  d.rbMyDocuments->setChecked(true);
  EXPECT_FALSE(d.rbUserFolder->isChecked());
  d.cbTwoOnOne->setChecked(true);  // one stencil: individual location, same location disabled
  EXPECT_TRUE(d.rbIndividual->isChecked());
  EXPECT_FALSE(d.rbSame->isEnabled());
  EXPECT_TRUE(d.cbIndicator->isEnabled());
  d.cbMirrorBottom->setChecked(false);  // off clears the direction
  EXPECT_FALSE(d.rbMirrorH->isChecked() || d.rbMirrorV->isChecked());
  EXPECT_FALSE(d.rbMirrorH->isEnabled());
}

TEST(StencilOptionsDialog, ClosingChecksAndWrittenKeys) {
  TdlgStencilOptions d(kThicknesses);
  d.rbUseSettings->setChecked(true);
  d.gbMirroring->setChecked(true);
  d.cbMirrorBottom->setChecked(false);
  d.cbMirrorBottom->setChecked(true);  // on again, no direction chosen
  d.show();
  {
    ScriptedMessages messages;
    d.accept();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text, "Please choose a direction of the mirroring.");
  }
  d.cbMirrorBottom->setChecked(false);
  {
    ScriptedMessages messages{mrNo};  // "It is not common ...": No stays
    d.reject();
    EXPECT_TRUE(d.isVisible());
  }
  d.cbMirrorBottom->setChecked(true);
  d.rbMirrorV->setChecked(true);
  d.cbThickness->setCurrentIndex(3);  // "30*"
  d.cbWarnGerber->setChecked(false);
  d.accept();
  EXPECT_FALSE(d.isVisible());

  QTemporaryDir dir;
  TIniFile ini(dir.filePath("user.ini"));
  WriteStencilOptions(ini, d.options());
  EXPECT_EQ(ini.ReadString("Stencil", "Thickness", ""), "30");
  EXPECT_EQ(ini.ReadString("Stencil", "WarnedForMirroBotDataGerber", ""), "1");
  EXPECT_EQ(ini.ReadString("Stencil", "MirrorHorizontal", ""), "0");
  EXPECT_EQ(ini.ReadSection("Stencil"), StencilOptionKeys());

  // Reopening selects the same thickness entry once the preselect group is on.
  ini.WriteString("Stencil", "GrbPreselect", "1");
  TdlgStencilOptions again(kThicknesses);
  again.LoadStencilOptions(ReadStencilOptions(ini));
  EXPECT_EQ(again.cbThickness->currentIndex(), 3);
  EXPECT_TRUE(again.rbMirrorV->isChecked());
}
