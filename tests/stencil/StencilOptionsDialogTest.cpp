// The options dialog offscreen: first-start defaults, the enabling rules, its closing checks and
// what OK writes.
#include "stencil/dlgStencilOptions.h"

#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTest>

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

// The placement group shows the offsets of the chosen placement under their caption, and the
// frame-edge labels name the sides the fields belong to.
TEST(StencilOptionsDialog, PlacementOffsetsFollowTheChosenPlacement) {
  TdlgStencilOptions d(kThicknesses);
  d.rbUseSettings->setChecked(true);
  d.gbPlacement->setChecked(true);
  d.show();
  d.rbCenter->setChecked(true);
  EXPECT_TRUE(d.gbCenterPlace->isVisible());
  EXPECT_FALSE(d.gbEdgePlace->isVisible());
  EXPECT_EQ(d.gbCenterPlace->title(), "Data placement (from CENTER of frame)");
  // The group is as tall as the columns beside it; the room left stays below the fields, which
  // keep to their rows (spread over the column, an offset would lie far from its neighbour).
  QApplication::processEvents();
  EXPECT_LT(d.seOffsetY->y() - d.seOffsetX->geometry().bottom(), d.seOffsetX->height());
  EXPECT_LT(d.seOffsetX->y() - d.rbBoard->geometry().bottom(), d.seOffsetX->height());
  d.rbEdge->setChecked(true);
  EXPECT_FALSE(d.gbCenterPlace->isVisible());
  EXPECT_TRUE(d.gbEdgePlace->isVisible());
  EXPECT_EQ(d.gbEdgePlace->title(), "Data placement (from EDGE of frame)");
  const struct {
    QRadioButton* direction;
    bool swap;
    const char *common, *top, *bottom;
  } cases[] = {
      {d.rbHorizontal, false, "Y offset", "X offset\nleft", "X offset\nright"},
      {d.rbHorizontal, true, "Y offset", "X offset\nright", "X offset\nleft"},
      {d.rbVertical, false, "X offset", "Y offset\ntop", "Y offset\nbottom"},
      {d.rbAuto, true, "X offset", "Y offset\nbottom", "Y offset\ntop"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.top);
    c.direction->setChecked(true);
    d.cbSwap->setChecked(c.swap);
    EXPECT_EQ(d.lblFrameX->text(), c.common);
    EXPECT_EQ(d.lblFrameTop->text(), c.top);
    EXPECT_EQ(d.lblFrameBottom->text(), c.bottom);
  }
  // Same location has no bottom distance of its own: its label is greyed with it.
  d.cbTwoOnOne->setChecked(false);
  d.rbSame->setChecked(true);
  EXPECT_FALSE(d.lblFrameBottom->isEnabled());
  d.rbIndividual->setChecked(true);
  EXPECT_TRUE(d.lblFrameBottom->isEnabled());
}

// Ticking the adjustment group tells the user that the value is only filled in.
TEST(StencilOptionsDialog, AdjustmentGroupSwitchedOnShowsItsNote) {
  TdlgStencilOptions d(kThicknesses);
  d.rbUseSettings->setChecked(true);
  d.show();
  QStyleOptionGroupBox box;
  box.initFrom(d.gbAdjustment);
  box.subControls = QStyle::SC_GroupBoxCheckBox;
  const QRect tick = d.gbAdjustment->style()->subControlRect(QStyle::CC_GroupBox, &box, QStyle::SC_GroupBoxCheckBox, d.gbAdjustment);
  ScriptedMessages messages;
  QTest::mouseClick(d.gbAdjustment, Qt::LeftButton, {}, tick.center());
  ASSERT_TRUE(d.gbAdjustment->isChecked());
  ASSERT_EQ(messages.texts().size(), 1);
  EXPECT_EQ(messages.texts()[0],
            "NOTE: This option only fills out the correct value. Remember to go to the Shape Manipulation tab and apply the "
            "pre-selected adjustment value.");
  QTest::mouseClick(d.gbAdjustment, Qt::LeftButton, {}, tick.center());
  EXPECT_FALSE(d.gbAdjustment->isChecked());
  EXPECT_EQ(messages.texts().size(), 1) << "switching off says nothing";
}
