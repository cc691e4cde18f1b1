/*
 * The import options dialog is checked here as a round trip through an ini file: what it shows for
 * given settings, and what it writes back. Settings are read when the dialog is built and written
 * only when OK succeeds, so a cancelled or refused OK leaves the file alone. The third constructor
 * argument marks an office user, who gets an extra group of settings. Each test has its own
 * temporary folder, so no settings carry over between tests.
 */
#include "camimport/dlgImportOptions.h"

#include "platform/IniFile.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

class ImportOptionsTest : public testing::Test {
protected:
  // The file does not exist until something writes it, so a test that writes nothing first sees
  // the dialog's defaults.
  QString ini() const { return dir.filePath(QStringLiteral("user.ini")); }
  QTemporaryDir dir;
};

TEST_F(ImportOptionsTest, AnEmptyConfigurationShowsTheDefaults) {
  TdlgImportOptions dlg(QStringLiteral("/mru"), ini(), false, nullptr);
  EXPECT_TRUE(dlg.rbInMRU->isChecked());
  EXPECT_TRUE(dlg.rbOutMRU->isChecked());
  // The folder field opens for typing only once the option for a user folder is chosen.
  EXPECT_TRUE(dlg.edtInUser->isReadOnly());
  EXPECT_EQ(dlg.cmbFinish->currentText(), QStringLiteral("Lead-free HASL [2-40um]"));
  EXPECT_EQ(dlg.cmbSolder->currentText(), QStringLiteral("Green"));
  EXPECT_EQ(dlg.cmbLegend->currentText(), QStringLiteral("White"));
  EXPECT_EQ(dlg.cmbCutDia->currentText(), QStringLiteral("1.6"));
  EXPECT_EQ(dlg.cmbCutDia->count(), 5);  // 0.8 mm, which the window knows, is offered too
  EXPECT_EQ(dlg.cmbSolderP->currentText(), QStringLiteral("Red"));
  EXPECT_EQ(dlg.cmbFinishP->currentText(), QStringLiteral("Lead-free HASL [2-40um]"));
  EXPECT_EQ(dlg.cmbLegendP->currentText(), QStringLiteral("White"));
  EXPECT_TRUE(dlg.rbLinkName->isChecked());  // what the import window does without a setting
  EXPECT_EQ(dlg.edtTol->value(), 96);
  EXPECT_EQ(dlg.edtRing->value(), 81);
  EXPECT_TRUE(dlg.chkAutoOpenFiles->isChecked());
  EXPECT_FALSE(dlg.chkDisableEstimates->isChecked());
  EXPECT_TRUE(dlg.chkTitleBlock->isChecked());  // the stack-up drawing's block is offered for editing
  // The dialog is never shown here, so isVisible would be false for every child. isVisibleTo asks
  // whether the group would appear if the dialog were shown.
  EXPECT_FALSE(dlg.grpInternal->isVisibleTo(&dlg));
  // Nothing is written until OK.
  dlg.reject();
  EXPECT_FALSE(QFile::exists(ini()));
}

TEST_F(ImportOptionsTest, OkWritesWhatIsShownAndAnUnknownModeBecomesMru) {
  {
    // The inner scope ends the writer before the dialog opens the same file.
    TIniFile f(ini());
    // 7 matches no load mode, so the dialog falls back to the MRU option and OK stores that as 1.
    // The save mode 3 is known and survives unchanged.
    f.WriteInteger(QStringLiteral("Import"), QStringLiteral("LoadMode"), 7);
    f.WriteInteger(QStringLiteral("Import"), QStringLiteral("SaveMode"), 3);
    f.WriteInteger(QStringLiteral("Import"), QStringLiteral("DefaultSolder"),
                   99);  // not in the list
    f.WriteInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), 4);
    f.WriteBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), true);
    f.WriteBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false);  // linking by names is the default
  }
  TdlgImportOptions dlg(QString(), ini(), false, nullptr);
  EXPECT_TRUE(dlg.rbInMRU->isChecked());
  EXPECT_TRUE(dlg.rbOutPWD->isChecked());
  EXPECT_EQ(dlg.cmbSolder->currentIndex(), -1);
  EXPECT_EQ(dlg.cmbCutDia->currentText(), QStringLiteral("0.8"));
  EXPECT_TRUE(dlg.rbLinkFilter->isChecked());
  // The one choice drives two stored flags: picking names turns NameLinking on and AutoLink off,
  // the reverse of what was written above.
  dlg.rbLinkName->setChecked(true);
  dlg.btnOK->click();
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  const TIniFile f(ini());
  // The fallback -1 is a value the dialog would not store here, so a missing key fails the check.
  // The two flags below use the opposite of the expected value as their fallback for the same
  // reason.
  EXPECT_EQ(f.ReadInteger(QStringLiteral("Import"), QStringLiteral("LoadMode"), -1), 1);
  EXPECT_EQ(f.ReadInteger(QStringLiteral("Import"), QStringLiteral("SaveMode"), -1), 3);
  EXPECT_EQ(f.ReadInteger(QStringLiteral("Import"), QStringLiteral("DefaultSolder"), -1),
            0);  // no selection saves 0
  EXPECT_EQ(f.ReadInteger(QStringLiteral("Import"), QStringLiteral("DefaultContour"), -1),
            4);  // not 2.4 mm
  EXPECT_TRUE(f.ReadBool(QStringLiteral("Import"), QStringLiteral("NameLinking"), false));
  EXPECT_FALSE(f.ReadBool(QStringLiteral("Import"), QStringLiteral("AutoLink"), true));
  // The test folder belongs to the office group, so a dialog for another user must not create the
  // key.
  EXPECT_FALSE(f.ValueExists(QStringLiteral("Import"), QStringLiteral("TestPath")));
}

TEST_F(ImportOptionsTest, AMissingUserFolderIsCreatedOnRequest) {
  // Neither "new" nor "inner" exists yet, so accepting has to create both levels.
  const QString folder = dir.filePath(QStringLiteral("new/inner"));
  TdlgImportOptions dlg(QString(), ini(), false, nullptr);
  dlg.rbInUser->click();
  EXPECT_FALSE(dlg.edtInUser->isReadOnly());
  dlg.edtInUser->setText(folder);
  {
    ScriptedMessages no{mrNo};
    dlg.btnOK->click();
    // The question shows the folder with a slash added at the end, and the path saved after
    // accepting has the same form.
    EXPECT_EQ(no.texts(),
              QStringList{folder + QStringLiteral("/ does not exist. Do you wish to create it?")});
  }
  // Answering No counts as a failed OK: the dialog stays open with the typed path, so the same
  // button can be pressed again below.
  EXPECT_NE(dlg.result(), QDialog::Accepted);  // stays open
  EXPECT_FALSE(QDir(folder).exists());
  {
    ScriptedMessages yes{mrYes};
    dlg.btnOK->click();
  }
  EXPECT_EQ(dlg.result(), QDialog::Accepted);
  EXPECT_TRUE(QDir(folder).exists());
  EXPECT_EQ(TIniFile(ini()).ReadString(QStringLiteral("Paths"), QStringLiteral("LoadPath"), {}),
            folder + u'/');
}

TEST_F(ImportOptionsTest, OfficeUsersSetTheTestFolderAndWarnings) {
  // Both dialogs read the same empty configuration, so only the office flag can account for a
  // difference between them.
  TdlgImportOptions plain(QString(), ini(), false, nullptr);
  TdlgImportOptions office(QString(), ini(), true, nullptr);
  EXPECT_TRUE(office.grpInternal->isVisibleTo(&office));
  // The test folder is a directory edit like the user folders: typed or chosen.
  EXPECT_FALSE(office.edtTestPath->isReadOnly());
  EXPECT_NE(office.findChild<QToolButton*>(QStringLiteral("edtTestPathBrowse")), nullptr);
  EXPECT_LT(plain.sizeHint().height(), office.sizeHint().height());  // shorter without the group
  office.edtTestPath->setText(dir.path());
  office.chkShowWarnings->setChecked(true);
  office.btnOK->click();
  ASSERT_EQ(office.result(), QDialog::Accepted);
  const TIniFile f(ini());
  EXPECT_EQ(f.ReadString(QStringLiteral("Import"), QStringLiteral("TestPath"), {}),
            dir.path() + u'/');
  EXPECT_TRUE(f.ReadBool(QStringLiteral("Import"), QStringLiteral("ShowWarnings"), false));
}

}  // namespace
