// The autopanel script manager offscreen over a folder of scripts: the new-script defaults, the
// rout-width rule, saving, naming, import and export, frame objects and the two modified flags.

#include "paneleditor/dlgAutoPanel.h"

#include "paneleditor/PanelPagePictures.h"
#include "paneleditor/QelRadioGroup.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace {

// Fixture that runs the script manager over a temporary folder. A test writes its script files
// first, then open() builds the manager on that folder and focus() selects a line; from there the
// test sets widgets, calls the handlers directly and checks the widgets, Script() and the files on
// disk. Questions and name or file prompts are answered by ScriptedMessages and ScriptedInputs
// objects, which hand out their replies in order, so one has to exist before a handler that asks
// is called.
class ScriptManager : public testing::Test {
protected:
  void SetUp() override { QLocale::setDefault(QLocale::c()); }
  QString path(const QString& name) const { return QDir(fDir.path()).filePath(name); }
  // The name carries its extension here, while the manager lists the script without it: "Flex.tps"
  // is found as "Flex".
  void write(const QString& name, const TPanelScript& s) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(s.Write().toUtf8());
  }
  // The folder is set before FormShow, so that the form comes up with the test's scripts. Files
  // that should be listed have to be written before this call.
  std::unique_ptr<TdlgAutoPanel> open() {
    auto d = std::make_unique<TdlgAutoPanel>();
    d->SetFolder(fDir.path());
    d->FormShow();
    return d;
  }
  // Selecting the line is what loads the script into the form. Exactly one line must bear the
  // name, which also catches duplicates.
  static void focus(TdlgAutoPanel& d, const QString& name) {
    const auto found = d.eltScripts->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    d.eltScripts->setCurrentItem(found[0]);
  }
  QTemporaryDir fDir;
};

}  // namespace

TEST_F(ScriptManager, NewScriptStartsFromTheDefaults) {
  auto d = open();
  EXPECT_EQ(d->eltScripts->topLevelItemCount(), 0);
  // isHidden() tells whether the widget itself was hidden, so it can be checked although the
  // dialog is not on screen.
  EXPECT_TRUE(d->pnlSettings->isHidden());
  d->btnNewClick();
  EXPECT_EQ(d->eltScripts->currentItem()->text(0), QStringLiteral("New script"));
  EXPECT_FALSE(d->pnlSettings->isHidden());
  EXPECT_DOUBLE_EQ(d->nbBestLong->value(), 250);
  EXPECT_DOUBLE_EQ(d->nbBestShort->value(), 150);
  EXPECT_EQ(d->ComboBoxRouteWidth->currentText(), QStringLiteral("1.8"));
  EXPECT_FALSE(d->CheckBoxTabHoles->isChecked());
  EXPECT_TRUE(d->rbBest->isChecked());
  EXPECT_TRUE(d->nbMinLong->isHidden());  // until the first change
  EXPECT_TRUE(d->nbFrameW->isHidden());
  EXPECT_FALSE(d->btnSave->isEnabled());
  EXPECT_TRUE(d->btnSaveAs->isEnabled());
  d->nbBestLong->setValue(260);
  // The first edit turns the untouched new script into one of mode 1 and brings out the fields for
  // the minimum.
  EXPECT_EQ(d->Script().Mode, 1);
  EXPECT_FALSE(d->nbMinLong->isHidden());
  EXPECT_TRUE(d->ScriptModified());
  EXPECT_FALSE(d->eltScripts->isEnabled());  // save or cancel first
  // "Fixed size" makes minimum and maximum the ideal size.
  d->rbFix->setChecked(true);
  d->nbBestLong->setValue(300);
  d->nbBestShort->setValue(200);
  // One unit in a box is 1000000 in the script, so 300 by 200 becomes 300000000 by 200000000. No
  // minimum or maximum was typed.
  EXPECT_EQ(d->Script().MinSize, (TQelPoint{300000000, 200000000}));
  EXPECT_EQ(d->Script().MaxSize, d->Script().Best);
}

TEST_F(ScriptManager, RoutWidthRuleSetsSpacingHolesAndTabLength) {
  auto d = open();
  d->btnNewClick();
  d->ComboBoxRouteWidth->setCurrentIndex(d->ComboBoxRouteWidth->findText(QStringLiteral("1.2")));
  // Without scoring, the gap between instances is the rout width in both directions.
  EXPECT_DOUBLE_EQ(d->nbInstanceSpaceX->value(), 1.2);
  EXPECT_DOUBLE_EQ(d->nbInstanceSpaceY->value(), 1.2);
  EXPECT_NEAR(d->nbTabHoleDiameter->maximum(), 0.9, 1e-9);
  EXPECT_NEAR(d->nbTabLength->minimum(), 0.5, 1e-9);
  d->ComboBoxRouteWidth->setCurrentIndex(0);  // 2.4
  d->CheckBoxScoringX->setChecked(true);
  // Scoring in X closes the gap in Y and leaves the one in X at the rout width; the gap in X
  // closes only when Y is scored too.
  EXPECT_DOUBLE_EQ(d->nbInstanceSpaceX->value(), 2.4);
  EXPECT_DOUBLE_EQ(d->nbInstanceSpaceY->value(), 0);
  d->CheckBoxScoringY->setChecked(true);
  EXPECT_DOUBLE_EQ(d->nbInstanceSpaceX->value(), 0);
  // The limit for the tab holes falls to 0.5 with scoring in both directions, though the chosen
  // rout width is still 2.4.
  EXPECT_NEAR(d->nbTabHoleDiameter->maximum(), 0.5, 1e-9);
  EXPECT_EQ(d->Script().Spacing, (TQelPoint{0, 0}));
}

TEST_F(ScriptManager, ALaserRoutWidthIsKeptUntilOneIsChosen) {
  TPanelScript s;
  s.Mode = 1;
  // The list of rout widths has no entry for this value, so the box shows no choice. The edit of
  // another field below must not write that missing choice over the 6.
  s.RoutDia = 6;
  write(QStringLiteral("Flex.tps"), s);
  auto d = open();
  focus(*d, QStringLiteral("Flex"));
  EXPECT_EQ(d->ComboBoxRouteWidth->currentIndex(), -1);
  d->nbBestLong->setValue(240);
  EXPECT_EQ(d->Script().RoutDia, 6);
}

TEST_F(ScriptManager, SaveAsRefusesBadNamesAndReplacesOnOk) {
  TPanelScript old;
  old.Mode = 1;
  write(QStringLiteral("Old.tps"), old);
  auto d = open();
  d->btnNewClick();
  // A size unlike the default marks this script, so that the file read back at the end can be told
  // from the one it replaced.
  d->nbBestLong->setValue(222);
  {
    ScriptedMessages msgs;
    // One reply for each of the two saves below. Both names are refused with a message, and the
    // script stays modified.
    ScriptedInputs inputs({QStringLiteral("my.script"), QString()});
    d->btnSaveClick(true);
    d->btnSaveClick(true);
    ASSERT_EQ(msgs.texts().size(), 2);
    EXPECT_EQ(msgs.texts()[0], ScriptNameFooter());
    EXPECT_TRUE(d->ScriptModified());
  }
  ScriptedMessages msgs({mrFirstCommand});  // "OK" to replace
  ScriptedInputs inputs({QStringLiteral("Old")});
  d->btnSaveClick(true);
  EXPECT_EQ(TPanelScript(path(QStringLiteral("Old.tps"))).Best.X, 222000000);
  EXPECT_EQ(d->eltScripts->currentItem()->text(0), QStringLiteral("Old"));
  EXPECT_FALSE(d->ScriptModified());
  // The new script took over the line of the one it replaced; two lines named "Old" would be
  // wrong.
  EXPECT_EQ(d->eltScripts->topLevelItemCount(), 1);
}

TEST_F(ScriptManager, ImportNumbersAndExportAppendsTheExtension) {
  TPanelScript s;
  s.Mode = 1;
  write(QStringLiteral("Demo.tps"), s);
  // With "Demo" and "Demo1" both taken, the imported "Demo" has to become "Demo2".
  write(QStringLiteral("Demo1.tps"), s);
  QTemporaryDir other;
  const QString outside = QDir(other.path()).filePath(QStringLiteral("Demo.tps"));
  QFile::copy(path(QStringLiteral("Demo.tps")), outside);
  const QString empty = QDir(other.path()).filePath(QStringLiteral("Empty.tps"));
  // Opening for writing creates the file, and the temporary object closes it at once, which leaves
  // it with no bytes.
  QFile(empty).open(QIODevice::WriteOnly);
  const QString alien = QDir(other.path()).filePath(QStringLiteral("Alien.tps"));
  {
    QFile f(alien);
    f.open(QIODevice::WriteOnly);
    // The opening mark is in lower case, unlike the "<TarnisPanelScript2>" of a readable script,
    // and the file is refused although it has a mode line.
    f.write("<tarnispanelscript2>\r\nMode=1\r\n");
  }
  auto d = open();
  ScriptedMessages msgs;
  // The file prompts take these paths in order: three for the imports, then two for the exports.
  ScriptedInputs inputs({}, {outside, empty, alien, QDir(other.path()).filePath(QStringLiteral("out")),
                             QDir(other.path()).filePath(QStringLiteral("out.v2"))});
  d->mnuImportScriptClick();
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("Demo2.tps"))));
  EXPECT_TRUE(msgs.texts().isEmpty());
  d->mnuImportScriptClick();
  d->mnuImportScriptClick();
  EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Empty.tps appears to be empty"),
                                       QStringLiteral("Alien.tps is not a valid panel script file")}));
  // Export writes the focused script, so a line is chosen again after the imports.
  focus(*d, QStringLiteral("Demo"));
  d->mnuExportScriptClick();
  d->mnuExportScriptClick();
  EXPECT_TRUE(QFile::exists(QDir(other.path()).filePath(QStringLiteral("out.tps"))));
  // "out" had no extension and was given ".tps"; "out.v2" has one and is left as it is.
  EXPECT_TRUE(QFile::exists(QDir(other.path()).filePath(QStringLiteral("out.v2"))));
}

TEST_F(ScriptManager, FrameObjectsSaveTheirFields) {
  TPanelScript s;
  s.Mode = 1;
  write(QStringLiteral("Objects.tps"), s);
  auto d = open();
  focus(*d, QStringLiteral("Objects"));
  // mrFirstCommand plus n answers with the button at position n, counted from 0 among those
  // offered.
  ScriptedMessages msgs({mrFirstCommand + 0});  // "Fiducials"
  d->btnNewObjClick();
  EXPECT_TRUE(d->ObjectModified());
  EXPECT_TRUE(d->HasNewObjects());
  d->fidTop->setChecked(false), d->fidBottom->setChecked(false);
  d->fidStencil->setChecked(true);
  d->fidCorner[1]->setChecked(true), d->fidCorner[3]->setChecked(true);  // NE, SE
  d->btnSaveObjClick();
  ASSERT_EQ(d->Script().Count(), 1);
  // Sides is a set of bits: the stencil alone is 4, and top and bottom together make 3 for the bad
  // mark below.
  EXPECT_EQ(d->Script().Object(0).Sides, 4);
  // Each corner box adds 1 shifted left by its index, so boxes 1 and 3 give 2 + 8 = 10.
  EXPECT_EQ(d->Script().Object(0).Corners, 10);
  EXPECT_FALSE(d->HasNewObjects());
  EXPECT_TRUE(d->btnSave->isEnabled());

  // A bad mark: the type of mark is checked before the side.
  d->eltObjects->setCurrentItem(nullptr);
  msgs.add(mrFirstCommand + 3);  // "Bad marks"
  d->btnNewObjClick();
  d->badMarkPnl->setChecked(false), d->badMarkBrd->setChecked(false);
  d->badTop->setChecked(false), d->badBottom->setChecked(false);
  // Both the type and the side are missing here, yet only the type is reported. The second save
  // then reports the side, and the third one succeeds.
  d->btnSaveObjClick();
  d->badMarkPnl->setChecked(true);
  d->btnSaveObjClick();
  d->badTop->setChecked(true), d->badBottom->setChecked(true);
  d->btnSaveObjClick();
  EXPECT_EQ(d->Script().Object(1).Sides, 3);
  // The two questions about the kind of object are recorded in the same list, ahead of the errors,
  // so the first two texts are skipped.
  const QStringList errors = msgs.texts().mid(2);
  EXPECT_EQ(errors, (QStringList{QStringLiteral("You must select at least one type of bad mark"),
                                 QStringLiteral("You must select at least one side")}));

  // With a bad mark in the script the choice leaves it out: the fourth button shown is the
  // annotation field.
  d->eltObjects->setCurrentItem(nullptr);
  msgs.add(mrFirstCommand + 3);
  d->btnNewObjClick();
  // An added object is in the script before it is saved, here at index 2. Cancelling takes it out
  // again, which brings the count back to 2.
  EXPECT_EQ(d->Script().Object(2).Style, posAnnot);
  d->btnCancelObjClick();
  EXPECT_EQ(d->Script().Count(), 2);

  // A text at 270° saves 270.
  msgs.add(mrFirstCommand + 4);  // "Text": fiducials, tooling, break-off, annotation, text
  d->btnNewObjClick();
  ASSERT_EQ(d->Script().Object(2).Style, posText);
  d->EditText->setText(QStringLiteral("REV A"));
  d->textRot->setCurrentIndex(3);
  d->btnSaveObjClick();
  // For a text, Sides holds the angle and not a set of sides: the fourth entry of the rotation box
  // is 3 * 90 = 270.
  EXPECT_EQ(d->Script().Object(2).Sides, 270);
  EXPECT_EQ(d->Script().Object(2).Text, QStringLiteral("REV A"));
}

TEST_F(ScriptManager, LinesEditTheirOwnObjectPastUnreadableBlocks) {
  // The first block has a style the reader does not know and the second a good one, so the lines
  // shown and the objects in the script are numbered differently.
  const QString text = QStringLiteral(
      "<TarnisPanelScript2>\r\nMode=1\r\n"
      "<FrameObj2>\r\nStyle=Unknown\r\n</FrameObj2>\r\n"
      "<FrameObj2>\r\nStyle=BreakOff\r\nCorners=1\r\n</FrameObj2>\r\n</TarnisPanelScript2>\r\n");
  {
    QFile f(path(QStringLiteral("Odd.tps")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
  }
  auto d = open();
  focus(*d, QStringLiteral("Odd"));
  ASSERT_EQ(d->eltObjects->topLevelItemCount(), 1);
  d->eltObjects->setCurrentItem(d->eltObjects->topLevelItem(0));
  // The only line, at position 0, belongs to object 1. The unreadable block keeps its place in the
  // script as object 0 but gets no line.
  EXPECT_EQ(d->ObjectIndexOf(d->eltObjects->currentItem()), 1);
  d->breakSide[3]->setChecked(true);  // right
  d->btnSaveObjClick();
  // The stored 1 is kept and box 3 adds 8, which makes 9. Using the line's position as the index
  // would have changed object 0 instead.
  EXPECT_EQ(d->Script().Object(1).Corners, 9);
  EXPECT_EQ(d->Script().Object(0).Style, posEmpty);
  ScriptedMessages msgs({mrYes});
  d->mnuDeleteObjectClick();
  ASSERT_EQ(d->Script().Count(), 1);
  EXPECT_EQ(d->Script().Object(0).Style, posEmpty);  // the right one went
}

TEST_F(ScriptManager, ClosingWithUnsavedWorkAsks) {
  auto d = open();
  d->btnNewClick();
  // A new script that nobody has edited closes without a question, so no reply is prepared for it.
  EXPECT_TRUE(d->FormCloseQuery());
  d->nbBestLong->setValue(230);
  // "No" keeps the form open and "Yes" lets it close.
  ScriptedMessages msgs({mrNo, mrYes});
  EXPECT_FALSE(d->FormCloseQuery());
  EXPECT_TRUE(d->FormCloseQuery());
}

// Renaming moves the file and the line follows; a name that is taken or forbidden changes
// nothing (only the forbidden one is told). Deleting asks by name and removes the line only with
// its file.
TEST_F(ScriptManager, RenameAndDeleteGoWithTheFile) {
  TPanelScript s;
  s.Mode = 1;
  write(QStringLiteral("A.tps"), s);
  write(QStringLiteral("B.tps"), s);
  auto d = open();
  focus(*d, QStringLiteral("A"));
  {
    ScriptedMessages msgs;
    // One reply for each of the four renames; the last, std::nullopt, stands for a cancelled
    // prompt.
    ScriptedInputs inputs(
        {QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("a:b"), std::nullopt});
    d->mnuRenameScriptClick();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("C.tps"))));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("A.tps"))));
    EXPECT_EQ(d->eltScripts->currentItem()->text(0), QStringLiteral("C"));
    for (int i = 0; i < 3; ++i) d->mnuRenameScriptClick();  // taken, forbidden, cancelled
    EXPECT_EQ(msgs.texts(), QStringList{ScriptNameFooter()});
    EXPECT_EQ(d->eltScripts->currentItem()->text(0), QStringLiteral("C"));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("C.tps"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("B.tps"))));
  }
  {
    // The first deletion is declined and must leave the file; the second is confirmed.
    ScriptedMessages msgs({mrNo, mrYes});
    d->mnuDeleteScriptClick();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("C.tps"))));
    d->mnuDeleteScriptClick();
    EXPECT_EQ(msgs.texts(), (QStringList{QStringLiteral("Are you sure you wish to delete C"),
                                         QStringLiteral("Are you sure you wish to delete C")}));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("C.tps"))));
    EXPECT_TRUE(d->eltScripts->findItems(QStringLiteral("C"), Qt::MatchExactly).isEmpty());
  }
  // A file that cannot be deleted (gone already) keeps its line.
  focus(*d, QStringLiteral("B"));
  // Removed without the manager knowing, so the confirmed deletion finds no file to delete.
  QFile::remove(path(QStringLiteral("B.tps")));
  ScriptedMessages yes({mrYes});
  d->mnuDeleteScriptClick();
  EXPECT_EQ(d->eltScripts->findItems(QStringLiteral("B"), Qt::MatchExactly).size(), 1);
}

// "Cancel" of the script shows it as stored; "Cancel" of an object shows the object as saved;
// deleting an object makes the script modified and savable.
TEST_F(ScriptManager, CancelDropsEditsAndDeletingAnObjectAllowsSaving) {
  TPanelScript s;
  s.Mode = 1;
  s.Best = TQelPoint(250000000, 150000000);
  write(QStringLiteral("Kept.tps"), s);
  auto d = open();
  focus(*d, QStringLiteral("Kept"));
  d->nbBestLong->setValue(300);
  ASSERT_TRUE(d->ScriptModified());
  d->btnCancelScriptClick();
  // 250 is the value stored in the file, so the typed 300 has been dropped.
  EXPECT_DOUBLE_EQ(d->nbBestLong->value(), 250);
  EXPECT_FALSE(d->ScriptModified());
  EXPECT_TRUE(d->eltScripts->isEnabled());

  ScriptedMessages msgs({mrFirstCommand + 2});  // "Break-off holes"
  d->btnNewObjClick();
  d->breakSide[0]->setChecked(true);
  d->btnSaveObjClick();
  ASSERT_EQ(d->Script().Count(), 1);
  // The object is selected again after saving, so the next tick edits a saved object. Cancelling
  // brings back its saved state, whereas cancelling a newly added one removes it.
  d->eltObjects->setCurrentItem(d->eltObjects->topLevelItem(0));
  d->breakSide[1]->setChecked(true);
  ASSERT_TRUE(d->ObjectModified());
  d->btnCancelObjClick();
  EXPECT_FALSE(d->breakSide[1]->isChecked());
  EXPECT_TRUE(d->breakSide[0]->isChecked());
  EXPECT_FALSE(d->ObjectModified());

  // Saving the object has already marked the script as modified. The flag is cleared by hand so
  // that the checks at the end can only be met by the deletion.
  d->SetScriptModified(false);
  ASSERT_FALSE(d->btnSave->isEnabled());
  d->eltObjects->setCurrentItem(d->eltObjects->topLevelItem(0));
  msgs.add(mrYes);
  d->mnuDeleteObjectClick();
  EXPECT_EQ(d->Script().Count(), 0);
  EXPECT_TRUE(d->ScriptModified());
  EXPECT_TRUE(d->btnSave->isEnabled());
}

// The object rules: holes and slots switch the drill boxes, the solder-mask opening is at least the
// fiducial and the clear zone 0.6 mm more; a centre reference point allows negative distances, a
// corner makes them positive again.
TEST_F(ScriptManager, ObjectRulesForDrillsFiducialsAndReferencePoints) {
  TPanelScript s;
  s.Mode = 1;
  write(QStringLiteral("Rules.tps"), s);
  auto d = open();
  focus(*d, QStringLiteral("Rules"));
  ScriptedMessages msgs({mrFirstCommand + 1});  // "Tooling holes"
  d->btnNewObjClick();
  d->rbSlots->click();
  EXPECT_EQ(d->lblDrillWidth->text(), QStringLiteral("W:"));
  EXPECT_FALSE(d->nbCornerDrillHeight->isHidden());
  EXPECT_DOUBLE_EQ(d->nbCornerDrillWidth->minimum(), 0.8);
  EXPECT_DOUBLE_EQ(d->nbCornerDrillHeight->minimum(), 0.8);
  EXPECT_DOUBLE_EQ(d->nbCornerDrillWidth->maximum(), 200);
  // Width and height are made to differ, so that the change back to holes shows which one wins:
  // the height takes the width, 3, and the 8 is lost.
  d->nbCornerDrillWidth->setValue(3);
  d->nbCornerDrillHeight->setValue(8);
  d->rbHoles->click();
  EXPECT_EQ(d->lblDrillWidth->text(), QStringLiteral("Diameter:"));
  EXPECT_TRUE(d->nbCornerDrillHeight->isHidden());
  EXPECT_DOUBLE_EQ(d->nbCornerDrillWidth->minimum(), 0.1);
  EXPECT_DOUBLE_EQ(d->nbCornerDrillWidth->maximum(), 6.3);
  EXPECT_DOUBLE_EQ(d->nbCornerDrillHeight->value(), 3);
  d->btnCancelObjClick();

  msgs.add(mrFirstCommand + 0);  // "Fiducials"
  d->btnNewObjClick();
  d->nbFiducialSize->setValue(2);
  EXPECT_DOUBLE_EQ(d->nbFidSldMskOpening->minimum(), 2);
  EXPECT_GE(d->nbFidSldMskOpening->value(), 2);
  // The clear zone follows the opening and not the fiducial itself: an opening of 2 asks for at
  // least 2.6.
  EXPECT_DOUBLE_EQ(d->nbFidClearZone->minimum(), d->nbFidSldMskOpening->value() + 0.6);
  d->btnCancelObjClick();

  // This script has no bad mark, so that kind is still offered and the annotation field stands
  // fifth.
  msgs.add(mrFirstCommand +
           4);  // "Annotation field": fiducials, tooling, break-off, bad marks, annotation
  d->btnNewObjClick();
  ASSERT_EQ(d->Script().Object(d->Script().Count() - 1).Style, posAnnot);
  d->textRefPoint->setCurrentIndex(4);  // "Center top"
  EXPECT_DOUBLE_EQ(d->textPosX->minimum(), -500);
  EXPECT_DOUBLE_EQ(d->textPosY->minimum(), -500);
  // A negative distance is possible only because the centre point has lowered the minimum to -500.
  // With a corner chosen, the -12 turns into 12 instead of being cut to the new minimum of 0.
  d->textPosX->setValue(-12);
  d->textRefPoint->setCurrentIndex(1);  // "Lower left"
  EXPECT_DOUBLE_EQ(d->textPosX->minimum(), 0);
  EXPECT_DOUBLE_EQ(d->textPosX->value(), 12);
}

namespace {
// Brings an icon to one size and one pixel format, because images of different formats do not
// compare as equal even when they look the same.
QImage pictureOf(const QIcon& icon) {
  return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
}  // namespace

// Each script line shows its mode's picture (a new script its own one until saved, an imported one
// none), each object line its style's, and a click on a style's picture chooses that style.
TEST_F(ScriptManager, LinesAndStylesShowTheirPictures) {
  // All 55 pairs are compared, since two equal pictures would let a later check pass on the wrong
  // one.
  for (int i = 0; i <= 10; ++i)  // the pictures tell the lines apart
    for (int j = 0; j < i; ++j) ASSERT_NE(PanelScriptPicture(i), PanelScriptPicture(j)) << i << " " << j;
  for (int mode : {1, 2, 3}) {
    TPanelScript s;
    s.Mode = mode;
    if (mode == 3) {
      TPanelObject bar(posBar);
      bar.Text = QStringLiteral("X1");
      s.Add(TPanelObject(posBad));
      s.Add(bar);
      s.Add(TPanelObject(posFid));
    }
    write(QStringLiteral("M%1.tps").arg(mode), s);
  }
  auto d = open();
  for (int mode : {1, 2, 3}) {
    const auto found = d->eltScripts->findItems(QStringLiteral("M%1").arg(mode), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // Modes count from 1 and pictures from 0, so mode 3 shows picture 2.
    EXPECT_EQ(pictureOf(found[0]->icon(0)), PanelScriptPicture(mode - 1)) << mode;
  }
  focus(*d, QStringLiteral("M3"));
  ASSERT_EQ(d->eltObjects->topLevelItemCount(), 3);
  // The first three pictures belong to the modes, hence the shift by 2 from an object's style to
  // its picture.
  EXPECT_EQ(pictureOf(d->eltObjects->topLevelItem(0)->icon(0)), PanelScriptPicture(posBad + 2));
  EXPECT_EQ(pictureOf(d->eltObjects->topLevelItem(1)->icon(0)), PanelScriptPicture(posBar + 2));
  EXPECT_EQ(pictureOf(d->eltObjects->topLevelItem(2)->icon(0)), PanelScriptPicture(posFid + 2));

  d->btnNewClick();
  QTreeWidgetItem* fresh = d->eltScripts->currentItem();
  // Picture 10 marks a script that has not been saved yet; after the save at the end, the same
  // line shows the picture of its mode.
  EXPECT_EQ(pictureOf(fresh->icon(0)), PanelScriptPicture(10));
  // The fiducial and bad-mark shapes are offered as pictures of the shapes.
  ASSERT_NE(PadShapePicture(0), PadShapePicture(1));
  ASSERT_NE(PadShapePicture(1), PadShapePicture(2));
  // The copper shape offers three pictures, while the solder-mask and bad-mark shapes offer only
  // the first two.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pictureOf(d->fidCuShape->itemIcon(i)), PadShapePicture(i)) << i;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(pictureOf(d->fidSmShape->itemIcon(i)), PadShapePicture(i)) << i;
    EXPECT_EQ(pictureOf(d->badShape->Button(i)->icon()), PadShapePicture(i)) << i;
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(pictureOf((i == 0 ? d->rbBest : i == 1 ? d->rbFix : d->rbObj)->icon()), PanelScriptPicture(i));
  // Showing the dialog lays it out, which gives the button the real size that the mouse click
  // below needs.
  d->show();
  // The picture sits right of the radio indicator, inside the button.
  const int x = d->rbFix->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, d->rbFix) +
                d->rbFix->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, d->rbFix) + 8;
  QTest::mouseClick(d->rbFix, Qt::LeftButton, {}, QPoint(x, d->rbFix->height() / 2));
  EXPECT_TRUE(d->rbFix->isChecked());
  EXPECT_EQ(d->Script().Mode, 2);
  {
    ScriptedMessages msgs;
    ScriptedInputs inputs({QStringLiteral("Fixed")});
    d->btnSaveClick(true);
  }
  EXPECT_EQ(fresh->text(0), QStringLiteral("Fixed"));
  // The chosen fixed size is mode 2, so the saved line shows picture 1.
  EXPECT_EQ(pictureOf(fresh->icon(0)), PanelScriptPicture(1));
}

// Annotation fields, texts and bar codes each offer their own target layers; a stored layer the
// list does not know shows as "Legend top", and none chosen saves 769. The text box's menu adds
// placeholders after the text, trimmed, and clears it.
TEST_F(ScriptManager, TextLikeObjectsOfferTheirLayersAndPlaceholders) {
  TPanelScript s;
  s.Mode = 1;
  TPanelObject annot(posAnnot), text(posText), bar(posBar);
  // Each object has a different layer: two that its own list knows, and 5555, which the text's
  // list does not.
  annot.Layer = 1024;
  text.Layer = 5555, text.Text = QStringLiteral("A");
  bar.Layer = 1025, bar.Text = QStringLiteral("X1");
  s.Add(annot), s.Add(text), s.Add(bar);
  write(QStringLiteral("Texts.tps"), s);
  auto d = open();
  focus(*d, QStringLiteral("Texts"));
  ASSERT_EQ(d->eltObjects->topLevelItemCount(), 3);
  // Reads the box anew at each call, because its entries change with the focused object.
  const auto entries = [&d] {
    QStringList l;
    for (int i = 0; i < d->ComboTextLayer->count(); ++i) l << d->ComboTextLayer->itemText(i);
    return l;
  };
  const QStringList legends{QStringLiteral("Legend top"), QStringLiteral("Legend bottom")};
  const QStringList masks{QStringLiteral("Solder mask top"), QStringLiteral("Solder mask bottom")};
  const QStringList coppers{QStringLiteral("Copper top"), QStringLiteral("Copper bottom")};
  // clang-format off
  const struct { QStringList offered; QString shown; } rows[] = {
      {legends + masks,           QStringLiteral("Solder mask bottom")},
      {legends + masks + coppers, QStringLiteral("Legend top")},
      {legends,                   QStringLiteral("Legend bottom")},
  };
  // clang-format on
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    d->eltObjects->setCurrentItem(d->eltObjects->topLevelItem(i));
    EXPECT_EQ(entries(), rows[i].offered);
    EXPECT_EQ(d->ComboTextLayer->currentText(), rows[i].shown);
  }
  // The loop ended on the bar code, which is object 2. Its stored layer was 1025, so the 769 below
  // cannot be left over from before.
  d->ComboTextLayer->setCurrentIndex(-1);
  d->btnSaveObjClick();
  EXPECT_EQ(d->Script().Object(2).Layer, 769);

  d->eltObjects->setCurrentItem(d->eltObjects->topLevelItem(1));
  QMenu menu;
  // Filling a menu without opening it lets the test trigger the entries directly, with no popup
  // waiting for a user.
  d->PopulateTextMenu(menu);
  QStringList captions;
  QList<QAction*> items;
  // Separators are left out so that captions and items share one numbering: items[4] is "Date
  // panelized" and items[5] clears the text.
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) captions << a->text(), items << a;
  ASSERT_EQ(captions, (QStringList{"Product number", "Product name", "Product Article #", "Product description",
                                   "Date panelized", "Clear text"}));
  items[0]->trigger();
  EXPECT_EQ(d->EditText->text(), QStringLiteral("A %%PRODNO%%"));
  items[4]->trigger();
  EXPECT_EQ(d->EditText->text(), QStringLiteral("A %%PRODNO%% %%DATE%%"));
  EXPECT_TRUE(d->ObjectModified());
  items[5]->trigger();
  EXPECT_EQ(d->EditText->text(), QString());
  items[1]->trigger();
  // The box was empty, so trimming removes the space that would otherwise stand before the first
  // placeholder.
  EXPECT_EQ(d->EditText->text(), QStringLiteral("%%PRODNAME%%"));
  items[2]->trigger(), items[3]->trigger();
  EXPECT_EQ(d->EditText->text(), QStringLiteral("%%PRODNAME%% %%PRODART%% %%PRODDESCR%%"));
}

// "Add" with an object focused copies it without asking; "Save" writes the focused line's file,
// after asking whether to go on while an added object is unsaved.
TEST_F(ScriptManager, AddCopiesTheFocusedObjectAndSaveAsksAboutUnsavedOnes) {
  TPanelScript s;
  s.Mode = 1;
  TPanelObject fid(posFid);
  // Values chosen so that a true copy can be told from a new fiducial with default settings.
  fid.Sides = 1, fid.Corners = 9, fid.Pos = {7000000, 8000000};
  s.Add(fid);
  write(QStringLiteral("Plain.tps"), s);
  auto d = open();
  focus(*d, QStringLiteral("Plain"));
  d->nbBestLong->setValue(260);
  d->eltObjects->setCurrentItem(d->eltObjects->topLevelItem(0));
  ScriptedMessages msgs;  // any question would fail the test
  d->btnNewObjClick();
  EXPECT_TRUE(msgs.requests().empty());
  ASSERT_EQ(d->Script().Count(), 2);
  EXPECT_EQ(d->Script().Object(1).Corners, 9);
  EXPECT_EQ(d->Script().Object(1).Pos, (TQelPoint{7000000, 8000000}));
  EXPECT_TRUE(d->eltObjects->currentItem()->text(0).endsWith(QStringLiteral(" (new)")));

  QFile file(path(QStringLiteral("Plain.tps")));
  // Opens and closes the file on each call, so that every read starts at the beginning and sees
  // what is on disk at that time.
  const auto bytes = [&file] {
    file.open(QIODevice::ReadOnly);
    const QByteArray b = file.readAll();
    file.close();
    return b;
  };
  const QByteArray before = bytes();
  // "No" to the question must leave the file exactly as it was, byte for byte.
  msgs.add(mrNo);
  d->btnSaveClick(false);
  ASSERT_EQ(msgs.texts().size(), 1);
  EXPECT_EQ(msgs.texts()[0], QStringLiteral("There are new frame objects which have not been saved. These will be "
                                            "ignored if you save the script.\r\nDo you wish to continue saving the "
                                            "script?"));
  EXPECT_EQ(bytes(), before);
  // The added object is still unsaved, so the same question comes again. This time "Yes" writes
  // the script with its edited size of 260.
  msgs.add(mrYes);
  d->btnSaveClick(false);
  EXPECT_EQ(TPanelScript(path(QStringLiteral("Plain.tps"))).Best.X, 260000000);
  EXPECT_EQ(d->eltScripts->topLevelItemCount(), 1);  // saved in place, no new line
  EXPECT_FALSE(d->ScriptModified());
}
