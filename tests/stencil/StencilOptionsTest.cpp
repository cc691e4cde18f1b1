// The [Stencil] preferences: the dialog's reading and writing, its closing checks, and what the
// designer takes from them.
#include "stencil/uStencilOptions.h"
#include "stencil/uStencilOptionsApply.h"

#include "StencilPasteFixture.h"
#include "platform/IniFile.h"
#include "PeerRequired.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

// Follows the [Stencil] settings from the ini file to the designer: the defaults, the reading and
// writing of the keys, the check made on closing, and what the designer takes over. Two levels of
// switches run through all of it. UseSettings decides for the settings as a whole, and each Grb
// key decides for its own group, so a stored value can be present and still not count. Each test
// works on an ini file in a temporary folder, and so does not touch the user's own settings.
TEST(StencilOptionsDefaults, FirstStartAndGroupGatedReading) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("user.ini"));
  const TStencilOptions first = ReadStencilOptions(ini);
  EXPECT_EQ(first, TStencilOptions{});
  EXPECT_FALSE(first.UseSettings);
  EXPECT_TRUE(first.AskForScriptOnPublish && first.FiducialWarning);
  EXPECT_FALSE(first.WarnedForMirroBotDataGerber || first.WarnedForMirroBotDataProduct);
  EXPECT_EQ(first.LoadMode, 0);

  // A group that is switched off keeps the form's values even when its keys are stored.
  ini.WriteString("Stencil", "UseSettings", "1");
  // GrbCornerRounding is not stored, so this 120 is ignored and the radius stays at its default of
  // 70.
  ini.WriteString("Stencil", "CornerRadius", "120");
  ini.WriteString("Stencil", "GrbPlacement", "1");
  // Two-on-one excludes the same location. With both keys stored as 1, Place2On2 wins and
  // PlaceSameLocation is read as false.
  ini.WriteString("Stencil", "Place2On2", "1");
  ini.WriteString("Stencil", "PlaceSameLocation", "1");
  // PlaceAuto is not stored here, and its default is enough to keep this key unread.
  ini.WriteString("Stencil", "PlaceFlip", "1");  // read only without PlaceAuto
  ini.WriteString("Stencil", "CenterOffsetX", "2,5");  // a comma-decimal file still reads
  // 7 is not an accepted load mode, so reading falls back to 0 instead of passing it on.
  ini.WriteString("Stencil", "LoadMode", "7");
  const TStencilOptions o = ReadStencilOptions(ini);
  EXPECT_TRUE(o.UseSettings);
  EXPECT_EQ(o.CornerRadius, 70);
  EXPECT_TRUE(o.Place2On2);
  EXPECT_FALSE(o.PlaceSameLocation);
  EXPECT_FALSE(o.PlaceFlip);
  EXPECT_DOUBLE_EQ(o.CenterOffsetX, 2.5);
  EXPECT_EQ(o.LoadMode, 0);
}

// Every group switched on with none of its keys stored: each key takes its own default, which for
// the replacement type and the adjustment is not the form's.
TEST(StencilOptionsDefaults, SwitchedOnGroupsWithoutTheirKeys) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("user.ini"));
  for (const char* key : {"UseSettings", "GrbPreselect", "GrbCornerRounding", "GrbSplitOptions", "GrbMirroring",
                          "GrbAdjustment", "GrbPlacement"})
    ini.WriteString("Stencil", key, "1");
  const TStencilOptions o = ReadStencilOptions(ini);
  // Starts from the defaults and changes only what switching on the groups changes: the seven
  // switches, plus two values whose key default differs from the form's.
  TStencilOptions expected;
  expected.UseSettings = expected.GrbPreselect = expected.GrbCornerRounding = expected.GrbSplitOptions =
      expected.GrbMirroring = expected.GrbAdjustment = expected.GrbPlacement = true;
  expected.NewShapeType = -1;
  expected.Adjustment = 0;
  // The single checks come before the comparison of the whole, so that a wrong default is reported
  // by its field.
  EXPECT_TRUE(o.PlaceCenter);
  EXPECT_DOUBLE_EQ(o.HighlightPadSize, 2.0);
  EXPECT_EQ(o.NewShapeType, -1);
  EXPECT_EQ(o.Adjustment, 0);
  EXPECT_TRUE(o == expected) << "a key read with another default than its own";
}

TEST(StencilOptionsWrite, KeysInOrderReadByConfigparser) {
  if (QStandardPaths::findExecutable("python3").isEmpty()) QEL_PEER_MISSING("python3");
  QTemporaryDir dir;
  const QString path = dir.filePath("user.ini");
  TIniFile ini(path);
  // Writing the stencil keys must leave other sections alone, and the script reads this value back
  // at the end.
  ini.WriteString("Other", "Keep", "me");
  TStencilOptions o;
  o.UseSettings = true;
  // The star belongs to the list entry and not to the value: "30*" is stored as 30.
  o.Thickness = StencilThicknessOfEntry("30*");
  o.WarnedForMirroBotDataGerber = true;  // its box unticked
  o.CenterOffsetX = 12.5;
  WriteStencilOptions(ini, o);
  // The 30 is in the file, as the script shows below, but GrbPreselect is off, so reading gives 0.
  EXPECT_EQ(ReadStencilOptions(TIniFile(path)).Thickness, 0);  // Preselect off: the form's value

  // configparser turns key names into lower case unless optionxform is replaced. With str they
  // keep their case and can be compared with StencilOptionKeys, order included.
  const QString script = QStringLiteral(
      "import configparser,sys\n"
      "c=configparser.ConfigParser(); c.optionxform=str; c.read(sys.argv[1], encoding='utf-8')\n"
      "s=c['Stencil']; print(','.join(s.keys())); print(s['Thickness'], s['WarnedForMirroBotDataGerber'], s['CenterOffsetX'], "
      "c['Other']['Keep'])\n");
  QProcess p;
  p.start("python3", {"-c", script, path});
  ASSERT_TRUE(p.waitForFinished(-1));
  const QStringList out = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split('\n');
  // The script prints two lines, the keys and then the values. If it fails, there are fewer, and
  // its error output is shown.
  ASSERT_EQ(out.size(), 2) << p.readAllStandardError().toStdString();
  EXPECT_EQ(out[0].trimmed(), StencilOptionKeys().join(','));
  EXPECT_EQ(StencilOptionKeys().size(), 41);
  EXPECT_EQ(out[1].trimmed(), "30 1 12.5 me");
}

TEST(StencilOptionsClose, MirroringMustBeConsistent) {
  TStencilOptions o;
  o.UseSettings = o.GrbMirroring = true;
  o.MirrorHorizontal = o.MirrorVertical = false;
  // No question is expected in this call, so an empty function is passed. The missing direction is
  // reported as the returned text, and an empty text means that the dialog may close.
  EXPECT_EQ(StencilOptionsCloseCheck(o, {}), "Please choose a direction of the mirroring.");
  o.MirrorVertical = true;
  EXPECT_EQ(StencilOptionsCloseCheck(o, {}), "");
  o.MirrorBottom = false;
  QStringList asked;
  auto no = [&](const QString& q) { asked << q; return false; };
  // Answering no gives a text that is not empty, which keeps the dialog open just as a failed
  // check does. Answering yes gives an empty one.
  EXPECT_FALSE(StencilOptionsCloseCheck(o, no).isEmpty());
  EXPECT_EQ(asked, QStringList{"It is not common to not mirror the bottom side. Are you sure you want to continue?"});
  EXPECT_EQ(StencilOptionsCloseCheck(o, [](const QString&) { return true; }), "");
  // Both directions are off again, the state refused at the start, but with its group off it no
  // longer matters.
  o.GrbMirroring = false;
  o.MirrorHorizontal = o.MirrorVertical = false;
  EXPECT_EQ(StencilOptionsCloseCheck(o, {}), "");  // the group is off: nothing to check
}

TEST(StencilOptionsApply, DesignerTakesTheGroupsOnlyWithUseSettings) {
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("user.ini"));
  ini.WriteString("Stencil", "UseSettings", "0");
  ini.WriteString("Stencil", "GrbCornerRounding", "1");
  ini.WriteString("Stencil", "CornerRadius", "150");
  ini.WriteString("Stencil", "GrbPlacement", "1");
  ini.WriteString("Stencil", "PlaceFlip", "1");
  ini.WriteString("Stencil", "PlaceAuto", "1");
  // This key belongs to no group and is taken over even with UseSettings off, as the first load
  // shows.
  ini.WriteString("Stencil", "FiducialWarning", "0");

  PasteFixtureOf<> f;
  // The designer starts at 70, so the stored 150 would show if it were applied although
  // UseSettings is off.
  f.d.controls.cornerRadiusUm = 70;
  const StencilOptionsForWindow off = LoadStencilOptionsIntoDesigner(f.d, ini, {});
  EXPECT_FALSE(off.fiducialWarning);
  EXPECT_EQ(f.d.controls.cornerRadiusUm, 70);
  EXPECT_FALSE(f.d.controls.swapChecked);

  ini.WriteString("Stencil", "UseSettings", "1");
  // Above the limit of 800. The value is reduced and the user is told once, which is the single
  // entry in asked.
  ini.WriteString("Stencil", "CornerRadius", "900");
  ini.WriteString("Stencil", "GrbPreselect", "1");
  ini.WriteString("Stencil", "Thickness", "120");
  ini.WriteString("Stencil", "FrameTopDist", "12.5");
  ini.WriteString("Stencil", "PlaceCenter", "1");
  // Set against the stored PlaceCenter = 1, so that it would be noticed if loading the options
  // changed it.
  f.d.controls.placeCenter = false;
  // The window supplies the list index for a thickness, since the designer does not hold the list.
  // Here 120 is entry 4.
  LoadStencilOptionsIntoDesigner(f.d, ini, [](int32_t um) { return um == 120 ? 4 : 0; });
  EXPECT_EQ(f.d.controls.cornerRadiusUm, 800);  // clamped with the notice
  EXPECT_EQ(f.asked.size(), 1);
  EXPECT_TRUE(f.d.controls.swapChecked);  // the designer swaps even with the automatic direction
  EXPECT_EQ(f.d.controls.thicknessIndex, 4);
  EXPECT_EQ(f.d.fStencilThickness, 120);
  EXPECT_EQ(f.d.placementEntries.frameTopMm, 12.5) << "the entry the placement reads";
  EXPECT_FALSE(f.d.controls.placeCenter) << "centre or frame edge is taken when a frame is chosen";
}
