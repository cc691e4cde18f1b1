/*
 * Drives the title block editor through EditTitleBlock, which fills a TTitleRec and, when the box
 * is to be shown, passes the dialog to a callback. The callback plays the user: it checks the
 * widgets, edits them and closes the box or just returns. Afterwards a test looks at the record,
 * at the returned options and at the ini file, the state that one call leaves for the next. Paths
 * are redirected to a temporary directory per test, so stored values carry over between calls
 * within a test but not between tests.
 */
#include "drawings/dlgTitleBlock.h"

#include "PdfPeers.h"
#include "TestPaths.h"
#include "platform/AppPaths.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// gtest builds a new fixture for each test, and with it a new directory, so a test starts without
// stored values and can check the first-use defaults.
class TitleBlockEditor : public testing::Test {
protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on paths that were
    // not redirected.
    ASSERT_TRUE(dir.isValid());
    setAppPathsRootForTesting(dir.path());
  }
  // Runs before the fixture and its dir are destroyed, so the paths stop pointing at the directory
  // before it is deleted.
  void TearDown() override { setAppPathsRootForTesting(QString()); }
  // Leaves Owner, Rev, ResponsibleDept and ApprovedBy unset: what a test finds there later came
  // from the editor or from the ini file.
  static TTitleRec stackup() {
    TTitleRec t;
    t.DocType = QStringLiteral("Stackup drawing");
    t.DrawingNr = QStringLiteral("D1");
    t.Title = QStringLiteral("Main board");
    t.Date = QStringLiteral("14.12.2026");
    t.Scale = QStringLiteral("1:1");
    return t;
  }
  QTemporaryDir dir;
};

// The stack-up drawing's editor shows until the user switches it off.
TEST_F(TitleBlockEditor, StackupEditorIsShownUntilSwitchedOff) {
  TTitleRec t = stackup();
  bool shown = false;
  TdlgTitleBlock::EditTitleBlock(QStringLiteral("P1"), t, QString(), QString(), QString(),
                                 [&](TdlgTitleBlock&) { shown = true; });
  EXPECT_TRUE(shown);
  // The temporary TIniFile is gone at the end of this statement, before the next EditTitleBlock
  // call looks for the switch.
  TIniFile(ConfigIniPath())
      .WriteBool(QStringLiteral("Main"), QStringLiteral("TitleBlockStackup"), false);
  shown = false;
  // A fresh record, because the first call may have filled Rev already; otherwise the check for
  // "A" would not prove that the second call did it.
  t = stackup();
  TdlgTitleBlock::EditTitleBlock(QStringLiteral("P1"), t, QString(), QString(), QString(),
                                 [&](TdlgTitleBlock&) { shown = true; });
  EXPECT_FALSE(shown);
  EXPECT_EQ(t.Rev, QStringLiteral("A"));  // filled in all the same
}

TEST_F(TitleBlockEditor, FirstUseRemembersAndTheNextCallShowsTheStoredValues) {
  TTitleRec t = stackup();
  bool shown = false;
  // Two captions are given, so two option boxes show and the third stays hidden. The callback
  // unticks the second, which leaves tboFirst as the whole result.
  const TTitleBlockOptions opts = TdlgTitleBlock::EditTitleBlock(
      QStringLiteral("P123"), t, QStringLiteral("Include drill table"), QStringLiteral("Colour"),
      QString(), [&](TdlgTitleBlock& d) {
        shown = true;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Edit title block content for P123 Stackup drawing"));
        EXPECT_TRUE(d.chkRemember->isChecked());
        // isHidden reports whether the box itself was hidden, so the check does not depend on the
        // dialog being on screen, as isVisible would.
        EXPECT_FALSE(d.chkDontShow->isHidden());
        EXPECT_TRUE(d.chkOpt3->isHidden());
        EXPECT_EQ(d.chkOpt1->text(), QStringLiteral("Include drill table"));
        EXPECT_EQ(d.chkOpt2->text(), QStringLiteral("Colour"));
        EXPECT_EQ(d.memOwner->toPlainText(), QStringLiteral("Tarnis"));
        EXPECT_EQ(d.edtRev->text(), QStringLiteral("A"));
        EXPECT_EQ(d.edtCreated->text(), QStringLiteral("Quorvane for Engineers"));
        EXPECT_TRUE(d.lblInfo->text().startsWith(
            QStringLiteral("Before generating a Stackup drawing for product P123\n")));
        EXPECT_TRUE(d.lblInfo->text().endsWith(QStringLiteral("shown here.)")));
        // Two lines, to follow the line break through its three forms: a line feed in the widget,
        // CR LF with a closing break in the record, and |NL| between the lines in the ini file.
        d.memOwner->setPlainText(QStringLiteral("Acme\nBox 12"));
        d.edtRespDept->setText(QStringLiteral("CAM"));
        d.chkOpt2->setChecked(false);
        d.grab().save(testOutputDir() + QLatin1Char('/') + pdfpeers::localName(QStringLiteral("titleblock-editor.png")));
        QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("btnClose")), Qt::LeftButton);
      });
  EXPECT_TRUE(shown);
  EXPECT_EQ(opts, titleOption(tboFirst));
  EXPECT_EQ(t.Owner, QStringLiteral("Acme\r\nBox 12\r\n"));
  EXPECT_EQ(t.Title, QStringLiteral("Main board\r\n"));
  EXPECT_EQ(t.ResponsibleDept, QStringLiteral("CAM"));
  EXPECT_EQ(t.Scale, QStringLiteral("1:1"));  // left as it was
  TIniFile ini(ConfigIniPath());
  EXPECT_EQ(ini.ReadString(QStringLiteral("TitleBlock"), QStringLiteral("Owner"), QString()),
            QStringLiteral("Acme|NL|Box 12"));

  // Once a block is stored the box opens unticked: storing again is the user's choice each time.
  TTitleRec again = stackup();
  TdlgTitleBlock::EditTitleBlock(QStringLiteral("P124"), again, QString(), QString(), QString(),
                                 [&](TdlgTitleBlock& d) {
                                   EXPECT_FALSE(d.chkRemember->isChecked());
                                   EXPECT_TRUE(d.pnlOptions->isHidden());
                                   EXPECT_EQ(d.memOwner->toPlainText(), QStringLiteral("Acme\nBox 12"));
                                   EXPECT_EQ(d.edtRespDept->text(), QStringLiteral("CAM"));
                                   d.edtRespDept->setText(QStringLiteral("Layout"));
                                   // Ticking the box makes "Layout" the stored department, the
                                   // value the loop below has to find.
                                   d.chkRemember->setChecked(true);
                                 });
  EXPECT_EQ(again.Owner, QStringLiteral("Acme\r\nBox 12\r\n"));

  // Left unticked, the edit reaches the drawing but not the file.
  for (const char* dept : {"Once", "Twice"}) {
    // The second round must open with "Layout" again; finding "Once" there would mean that the
    // unticked first round had been stored.
    TTitleRec next = stackup();
    TdlgTitleBlock::EditTitleBlock(QStringLiteral("P125"), next, QString(), QString(), QString(),
                                   [&](TdlgTitleBlock& d) {
                                     EXPECT_EQ(d.edtRespDept->text(), QStringLiteral("Layout"));
                                     EXPECT_FALSE(d.chkRemember->isChecked());
                                     d.edtRespDept->setText(QString::fromLatin1(dept));
                                   });
    EXPECT_EQ(next.ResponsibleDept, QString::fromLatin1(dept));
  }
  EXPECT_FALSE(TIniFile(ConfigIniPath())
                   .ValueExists(QStringLiteral("TitleBlock"), QStringLiteral("Remember")));
}

TEST_F(TitleBlockEditor, SwitchedOffStillFillsTheRecordAndReturnsTheOptions) {
  {
    // The inner block ends the life of ini before the editor is called.
    TIniFile ini(ConfigIniPath());
    ini.WriteBool(QStringLiteral("Main"), QStringLiteral("TitleBlockStackup"), false);
    ini.WriteString(QStringLiteral("TitleBlock"), QStringLiteral("Approved"), QStringLiteral("Kari"));
  }
  TTitleRec t = stackup();
  bool shown = false;
  const TTitleBlockOptions opts = TdlgTitleBlock::EditTitleBlock(
      QStringLiteral("P1"), t, QStringLiteral("a"), QStringLiteral("b"), QString(),
      [&](TdlgTitleBlock&) { shown = true; });
  EXPECT_FALSE(shown);
  // No box was shown, yet both options with a caption are returned as set; the third has no
  // caption and is left out.
  EXPECT_EQ(opts, titleOption(tboFirst) | titleOption(tboSecond));
  EXPECT_EQ(t.Owner, QStringLiteral("Tarnis\r\n"));
  EXPECT_EQ(t.Rev, QStringLiteral("A"));
  EXPECT_EQ(t.ApprovedBy, QStringLiteral("Kari"));
  // Other document types have their own switch, and no "do not show" box.
  TTitleRec other;
  // TitleBlockStackup is still off at this point, so the box showing here proves that the switch
  // does not reach this document type.
  other.DocType = QStringLiteral("Drill template");
  TdlgTitleBlock::EditTitleBlock(QStringLiteral("P1"), other, QString(), QString(), QString(),
                                 [&](TdlgTitleBlock& d) {
                                   shown = true;
                                   EXPECT_TRUE(d.chkDontShow->isHidden());
                                 });
  EXPECT_TRUE(shown);
}

TEST_F(TitleBlockEditor, DoNotShowAgainWritesTheSwitchOfItsKind) {
  TTitleRec t;
  t.DocType = QStringLiteral("Layout documentation");
  TdlgTitleBlock::EditTitleBlock(QStringLiteral("P9"), t, QString(), QString(), QString(),
                                 [](TdlgTitleBlock& d) {
                                   EXPECT_TRUE(d.lblInfo->text().endsWith(
                                       QStringLiteral("should not exceed 2 lines.)")));
                                   d.chkDontShow->setChecked(true);
                                   // The box is cancelled, and the switch must be written all the
                                   // same.
                                   d.reject();
                                 });
  TIniFile ini(ConfigIniPath());
  // The default passed in is true, so false can only come from a value that was stored.
  EXPECT_FALSE(ini.ReadBool(QStringLiteral("Main"), QStringLiteral("TitleBlockDocSet"), true));
  EXPECT_FALSE(ini.ValueExists(QStringLiteral("Main"), QStringLiteral("TitleBlockStackup")));
}

}  // namespace
