// The panel editor's remembered settings and the options dialog offscreen: the decoding of the
// stored flag sums, the defaults of an empty file for window and dialog, what OK and Cancel
// write, the kept "Laser" width, and the rout-width and scoring rule.

#include "paneleditor/dlgPanelSettings.h"

#include "panel/PanelSettings.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLocale>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

// Every test of this fixture starts without a settings file, under a folder of its own, so the
// defaults it reads are the program's and not leftovers.
class PanelSettingsFile : public testing::Test {
protected:
  void SetUp() override {
    // The dialog shows its numbers in text form; the C locale fixes the decimal point, so the
    // tests can look for "1.8" or "1.2".
    QLocale::setDefault(QLocale::c());
    // The root must be set before the removal on the next line, because `ConfigIniPath()` would
    // otherwise point outside the temporary folder.
    setAppPathsRootForTesting(fRoot.path());
    QFile::remove(ConfigIniPath());
  }
  // A missing file and an empty one both give empty bytes, so a comparison needs a file with
  // content to mean anything.
  static QByteArray fileBytes() {
    QFile f(ConfigIniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir fRoot;
};

// The four flags weigh 1, 2, 4 and 8. For 24, which is 16 + 8, the 8 sets the last flag and the 16
// has no flag to set.
TEST(PanelSettingsFlags, DecodesStoredSumsByTheirReadingRule) {
  struct Case {
    int value;
    TFlags4 flags;
  };
  // 13 = NW + SE + SW; out-of-range sums written by older versions decode by the same rule.
  for (const Case& c : {Case{0, {false, false, false, false}}, Case{13, {true, false, true, true}},
                        Case{6, {false, true, true, false}}, Case{15, {true, true, true, true}},
                        Case{24, {false, false, false, true}}}) {
    EXPECT_EQ(DecodeFlags(c.value), c.flags) << c.value;
    // Four flags add up to 15 at most, so a larger sum cannot come back from encoding and is left
    // out of the round trip.
    if (c.value < 16) { EXPECT_EQ(EncodeFlags(c.flags), c.value); }
  }
}

// The list shows the widths in the user's number format, whatever the program's locale, as the
// rout-width question does; the settings file keeps the index, so no stored text depends on it.
TEST(PanelSettingsRouteWidths, ListTextsFollowTheUsersFormatAndMapBackToTheirIndex) {
  // The two cases cross the locales: a German user under an English program, then the reverse.
  // Text that followed the program's locale would fail in both.
  struct Case {
    QLocale::Language programLocale;
    QLocale::Language userLocale;
    QString width24, width18, width20, otherSeparator18;
  };
  for (const Case& c : {Case{QLocale::English, QLocale::German, QStringLiteral("2,4"),
                             QStringLiteral("1,8"), QStringLiteral("2"), QStringLiteral("1.8")},
                        Case{QLocale::German, QLocale::English, QStringLiteral("2.4"),
                             QStringLiteral("1.8"), QStringLiteral("2"), QStringLiteral("1,8")}}) {
    QLocale::setDefault(QLocale(c.programLocale));
    setUserFormatForTesting(userFormatFromLocale(QLocale(c.userLocale)));
    EXPECT_EQ(RouteWidthText(0), c.width24);
    EXPECT_EQ(RouteWidthText(1), c.width20);
    EXPECT_EQ(RouteWidthText(LaserToolIndex), QStringLiteral("Laser"));
    // Covers the whole index range, including "Laser", which is a word and not a number.
    for (int i = 0; i <= LaserToolIndex; ++i) EXPECT_EQ(ToolIndexOfText(RouteWidthText(i)), i);
    EXPECT_EQ(ToolIndexOfText(c.width18), 2);
    // Text that cannot be matched falls back to index 0, the 2.4 mm entry, and raises no error.
    EXPECT_EQ(ToolIndexOfText(c.otherSeparator18), 0);     // not a number in the user's format
    EXPECT_EQ(ToolIndexOfText(QStringLiteral("1,7")), 0);  // no such width
    EXPECT_EQ(ToolIndexOfText(QStringLiteral("wide")), 0);
    EXPECT_EQ(ToolIndexOfText({}), 0);

    // Parsed from empty text, so the written values can be read back without a file. Index 3 and
    // the text "2.5" must come out alike under both locale pairs, decimal point included.
    TIniFile ini = TIniFile::FromText({});
    TPanelSettings s;
    s.Tool = 3;
    s.TabLength = 2.5;
    s.Write(ini);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Panel"), QStringLiteral("Tool"), {}),
              QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Panel"), QStringLiteral("TabLength"), {}),
              QStringLiteral("2.5"));
  }
  // Both settings hold for the whole process and this test has no fixture to restore them, so the
  // tests that follow rely on these two lines.
  setUserFormatForTesting(std::nullopt);
  QLocale::setDefault(QLocale::c());
}

TEST_F(PanelSettingsFile, WindowAndDialogReadTheirOwnDefaultsAndOddValues) {
  TIniFile ini(ConfigIniPath());
  // No file exists yet, so these are pure defaults. The two readers differ in the copper fill: on
  // for the window, off for the dialog.
  const auto window = TPanelSettings::Read(ini, TPanelSettings::Reader::Window);
  EXPECT_EQ(window.Tool, 2);
  EXPECT_TRUE(window.FrameFillT && window.FrameFillB);
  EXPECT_EQ(window.BadCorner, 1);
  EXPECT_DOUBLE_EQ(window.BadOffsetX, -5);
  EXPECT_DOUBLE_EQ(window.FidCZDia, 2);
  const auto dialog = TPanelSettings::Read(ini, TPanelSettings::Reader::Dialog);
  EXPECT_FALSE(dialog.FrameFillT || dialog.FrameFillB);

  // 9 is beyond the known widths. The window replaces it with index 2, while the dialog passes it
  // on unchanged, as the last line of the test shows.
  ini.WriteInteger("Panel", "Tool", 9);
  ini.WriteInteger("Panel", "FidCorners", 13);
  ini.WriteInteger("Panel", "FidSides", 4);
  ini.WriteInteger("Panel", "BadSides", 3);
  const auto odd = TPanelSettings::Read(ini, TPanelSettings::Reader::Window);
  EXPECT_EQ(odd.Tool, 2);  // 1.8 mm
  EXPECT_EQ(odd.FidCorners, (TFlags4{true, false, true, true}));
  EXPECT_TRUE(odd.FidStencil && !odd.FidTop && !odd.FidBottom);
  EXPECT_TRUE(odd.BadTop && odd.BadBottom);
  EXPECT_EQ(TPanelSettings::Read(ini, TPanelSettings::Reader::Dialog).Tool, 9);
}

TEST_F(PanelSettingsFile, WrittenValuesReadBackAndTheToolingDiameterReachesTheWindow) {
  TPanelSettings s;
  s.Frame = 12.5;
  s.FrameScoreY = true;
  s.FidCorners = {false, true, false, true};
  s.BOHCorners = {true, false, false, true};
  // `Write` also stores this size under "ToolingDia". The values differ from the usual 3, so a
  // reader that fell back to its default would be noticed.
  s.ToolingWid = s.ToolingHei = 2.2;
  s.BadBottom = true;
  TIniFile ini(ConfigIniPath());
  s.Write(ini);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Panel", "ToolingDia", 0), 2.2);
  const auto back = TPanelSettings::Read(ini, TPanelSettings::Reader::Window);
  EXPECT_DOUBLE_EQ(back.Frame, 12.5);
  EXPECT_TRUE(back.FrameScoreY);
  EXPECT_EQ(back.FidCorners, s.FidCorners);
  EXPECT_EQ(back.BOHCorners, s.BOHCorners);
  EXPECT_DOUBLE_EQ(back.ToolingWid, 2.2);
  EXPECT_DOUBLE_EQ(back.ToolingHei, 2.2);
  // Checks the top side as well, because a swapped pair of bits would otherwise go unseen.
  EXPECT_TRUE(back.BadBottom && !back.BadTop);
}

// A missing control is reported by name without ending the test; the caller then gets a null
// pointer.
template <class T> T* find(const QObject& o, const char* name) {
  T* w = o.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

TEST_F(PanelSettingsFile, CancelWritesNothingAndOkWritesTheShownDefaults) {
  {
    TIniFile ini(ConfigIniPath());
    // An unrelated key gives the file some content, so the comparison after Cancel is between real
    // bytes. The block closes this object before the file is read.
    ini.WriteString("Other", "Key", "1");
  }
  const QByteArray before = fileBytes();
  {
    TdlgPanelSettings dlg;
    // `FormShow()` is called directly: it loads the stored values into the controls without a
    // window being shown.
    dlg.FormShow();
    find<QRadioButton>(dlg, "rbSettings")->setChecked(true);
    // The changed value gives Cancel something to throw away; without it, equal bytes would be no
    // proof.
    find<QDoubleSpinBox>(dlg, "ElFloatSpinEditFrameN")->setValue(20);
    dlg.reject();
  }
  EXPECT_EQ(fileBytes(), before);

  TdlgPanelSettings dlg;
  dlg.FormShow();
  EXPECT_TRUE(find<QRadioButton>(dlg, "rbMRU")->isChecked());  // "MRU" defaults to true
  EXPECT_FALSE(find<QDoubleSpinBox>(dlg, "ElFloatSpinEditFrameN")->isEnabled());
  // With "rbMRU" checked the value fields are disabled and OK leaves them out of the file, so the
  // switch has to come before `accept()`.
  find<QRadioButton>(dlg, "rbSettings")->setChecked(true);
  EXPECT_TRUE(find<QDoubleSpinBox>(dlg, "ElFloatSpinEditFrameN")->isEnabled());
  EXPECT_EQ(find<QComboBox>(dlg, "ComboBoxRouteWidth")->currentText(), QStringLiteral("1.8"));
  EXPECT_FALSE(find<QCheckBox>(dlg, "CheckBoxCopperFillInside")->isChecked());
  dlg.accept();
  const TIniFile ini(ConfigIniPath());
  // Here and below, the default passed differs from the expected value, so a key that was never
  // written fails the check.
  EXPECT_FALSE(ini.ReadBool("Panel", "MRU", true));
  EXPECT_TRUE(ini.ReadBool("Main", "TitleBlockPanel", false));
  EXPECT_EQ(ini.ReadInteger("Panel", "Tool", -9), 2);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Panel", "FrameSpaceX", 0), 1.6);
  EXPECT_FALSE(ini.ReadBool("Panel", "FrameFillT", true));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("Panel", "ToolingWid", 0), 3);
  EXPECT_EQ(ini.ReadInteger("Panel", "BadCorner", -9), 1);
}

TEST_F(PanelSettingsFile, WithMruOnlyTheTwoSwitchesAreWritten) {
  TdlgPanelSettings dlg;
  dlg.FormShow();
  find<QCheckBox>(dlg, "chkTitleBlock")->setChecked(false);
  dlg.accept();
  const TIniFile ini(ConfigIniPath());
  EXPECT_TRUE(ini.ReadBool("Panel", "MRU", false));
  EXPECT_FALSE(ini.ReadBool("Main", "TitleBlockPanel", true));
  // "Frame" stands for the values behind the fields; its absence shows that OK skipped them, even
  // though the dialog displayed them.
  EXPECT_FALSE(ini.ValueExists("Panel", "Frame"));
}

TEST_F(PanelSettingsFile, ALaserWidthTheListCannotShowIsKept) {
  {
    TIniFile ini(ConfigIniPath());
    // With "MRU" on, OK would not write the width at all and the test would pass without proving
    // anything.
    ini.WriteBool("Panel", "MRU", false);
    ini.WriteInteger("Panel", "Tool", LaserToolIndex);
  }
  TdlgPanelSettings dlg;
  dlg.FormShow();
  // The list has no entry for "Laser", so nothing is selected. Writing the list index as it stands
  // would replace the stored value with -1.
  EXPECT_EQ(find<QComboBox>(dlg, "ComboBoxRouteWidth")->currentIndex(), -1);
  dlg.accept();
  EXPECT_EQ(TIniFile(ConfigIniPath()).ReadInteger("Panel", "Tool", -9), LaserToolIndex);
}

TEST_F(PanelSettingsFile, RoutWidthAndScoringSetSpacingsAndLimits) {
  TdlgPanelSettings dlg;
  dlg.FormShow();
  auto* rw = find<QComboBox>(dlg, "ComboBoxRouteWidth");
  auto* sx = find<QDoubleSpinBox>(dlg, "ElFloatSpinEditInstanceSpaceX");
  auto* sy = find<QDoubleSpinBox>(dlg, "ElFloatSpinEditInstanceSpaceY");
  auto* dia = find<QDoubleSpinBox>(dlg, "ElFloatSpinEditTabHoleDiameter");
  auto* len = find<QDoubleSpinBox>(dlg, "ElFloatSpinEditTabLength");
  // Choosing a width of 1.2 raises the smallest allowed spacing to the same 1.2 in both directions
  // and moves the spacing there. It also sets the limits for the tab's hole diameter and length.
  rw->setCurrentIndex(rw->findText(QStringLiteral("1.2")));
  EXPECT_DOUBLE_EQ(sx->value(), 1.2);
  EXPECT_DOUBLE_EQ(sx->minimum(), 1.2);
  EXPECT_DOUBLE_EQ(sy->value(), 1.2);
  EXPECT_DOUBLE_EQ(dia->maximum(), 0.9);
  EXPECT_DOUBLE_EQ(len->minimum(), 0.5);
  find<QCheckBox>(dlg, "CheckBoxScoringX")->setChecked(true);
  // Scoring works crosswise: scoring X brings the Y spacing to 0 and leaves the X spacing at the
  // rout width.
  EXPECT_DOUBLE_EQ(sy->value(), 0);
  EXPECT_DOUBLE_EQ(sx->value(), 1.2);
  find<QCheckBox>(dlg, "CheckBoxScoringY")->setChecked(true);
  EXPECT_DOUBLE_EQ(sx->value(), 0);
  // With scoring in both directions the lower limit must fall too, or the field could not take the
  // 0. The largest hole diameter drops from 0.9 to 0.5 at the same time.
  EXPECT_DOUBLE_EQ(sx->minimum(), 0);
  EXPECT_DOUBLE_EQ(dia->maximum(), 0.5);
}

}  // namespace

// Each box of a flag group is its own bit of the stored sum, both ways: shown from the file and
// written back by OK.
TEST_F(PanelSettingsFile, EachCornerSideAndStencilBoxIsItsOwnBit) {
  struct Row {
    const char* box;
    const char* key;
    int value;
  };
  // clang-format off
  const Row rows[] = {
      {"CheckBoxFiducialTopSide", "FidSides", 1},       {"CheckBoxFiducialBottomSide", "FidSides", 2},
      {"CheckBoxAddFiducialToPasteMask", "FidSides", 4},
      {"CheckBoxFiducialNW", "FidCorners", 1},          {"CheckBoxFiducialNE", "FidCorners", 2},
      {"CheckBoxFiducialSE", "FidCorners", 4},          {"CheckBoxFiducialSW", "FidCorners", 8},
      {"CheckBoxDrillNW", "ToolingCorners", 1},         {"CheckBoxDrillNE", "ToolingCorners", 2},
      {"CheckBoxDrillSE", "ToolingCorners", 4},         {"CheckBoxDrillSW", "ToolingCorners", 8},
      {"CheckBoxBreakOffDrillsLeft", "BOHCorners", 1},  {"CheckBoxBreakOffDrillsTop", "BOHCorners", 2},
      {"CheckBoxBreakOffDrillsRight", "BOHCorners", 4}, {"CheckBoxBreakOffDrillsBottom", "BOHCorners", 8},
      {"CheckBoxBadMarksTopSide", "BadSides", 1},       {"CheckBoxBadMarksBottomSide", "BadSides", 2},
  };
  // clang-format on
  const char* const keys[] = {"FidSides", "FidCorners", "ToolingCorners", "BOHCorners", "BadSides"};
  // Each row runs three steps: show its bit from the file, clear it with OK, then set it again in
  // a new dialog. Removing the file first keeps the rows independent.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.box);
    QFile::remove(ConfigIniPath());
    {
      TIniFile ini(ConfigIniPath());
      ini.WriteBool("Panel", "MRU", false);
      // All sums are written as 0 explicitly, because a missing key would be filled with its
      // default and could check other boxes.
      for (const char* k : keys) ini.WriteInteger("Panel", k, 0);
      ini.WriteInteger("Panel", r.key, r.value);
    }
    {
      TdlgPanelSettings dlg;
      dlg.FormShow();
      // Comparing addresses asks whether this is the row under test. Exactly that box may be
      // checked, so a box tied to a wrong or shared bit is found.
      for (const Row& other : rows)
        EXPECT_EQ(find<QCheckBox>(dlg, other.box)->isChecked(), &other == &r) << other.box;
      find<QCheckBox>(dlg, r.box)->setChecked(false);
      dlg.accept();
    }
    EXPECT_EQ(TIniFile(ConfigIniPath()).ReadInteger("Panel", r.key, -9), 0);
    {
      TdlgPanelSettings dlg;
      dlg.FormShow();
      find<QCheckBox>(dlg, r.box)->setChecked(true);
      dlg.accept();
    }
    const TIniFile ini(ConfigIniPath());
    // The other keys must still be 0, which catches a box that writes into another group's sum.
    // `qstrcmp` compares the texts, not the pointers.
    for (const char* k : keys) EXPECT_EQ(ini.ReadInteger("Panel", k, -9), qstrcmp(k, r.key) == 0 ? r.value : 0) << k;
  }
}
