// The script manager offscreen: showing, editing and saving scripts, the file commands of the
// list, the close question, and the preview's sample board, frame and mirroring.
#include "board/QelData.h"
#include "board/QelFeText.h"
#include "platform/ScriptedMessages.h"
#include "stencil/dlgAutoStencil.h"
#include "stencil/uStencilScript.h"
#include "stencil/uStencilTypes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace {

// Board units for one step of the size fields: a size of 400 is stored as 400,000,000. The
// products are 64-bit here, and the largest frame side in the fixture, 736,000,000, still fits the
// int32_t that the outline function is given.
constexpr int64_t kMm = 1000000;

// The dialog is given the address of the frame list and the path of the folder, so it is declared
// last. Members are destroyed in reverse order, which makes the dialog go before the things it
// works on.
struct ManagerFixture {
  QTemporaryDir dir;
  TStencilFrameList frames;
  std::unique_ptr<TdlgAutoStencil> dialog;

  ManagerFixture() {
    // The frames differ in what decides whether a user of Acme without the office right sees them:
    // this one has the excluded id 1, 1200 is Acme's own and active, 1300 belongs to another
    // company, and 1400 is Acme's but inactive. That leaves "Mine" alone in the list.
    frames.Add(
        std::make_unique<TStencilFrame>(1, 0, -1, -1, 1, 0, 0, "Generic", "", true, false, false));
    frames.Add(std::make_unique<TStencilFrame>(1200, 9, 120, 10, 1, 584, 584, "Mine", "Acme", true,
                                               false, false));
    frames.Add(std::make_unique<TStencilFrame>(1300, 0, 150, 0, 1, 736, 736, "Public", "Maker",
                                               true, false, false));
    frames.Add(std::make_unique<TStencilFrame>(1400, 9, 0, 0, 1, 500, 500, "Retired", "Acme", false,
                                               false, false));
    // The two stored scripts cover both ways to give a frame. This one names library frame 1200,
    // which must be in the list above for the script to find it.
    TStencilScriptSettings mine = DemoScriptByFrame();
    mine.FrameId = 1200;
    SaveStencilScript(dir.path(), "Board", mine, TStScriptWriter::Manager);
    TStencilScriptSettings bySize = DemoScriptByCenter();
    // A frame id of -1 means that no library frame is used, so the size fields describe the
    // stencil instead. The unequal sides, 400 by 300, let a test notice width and height being
    // exchanged.
    bySize.FrameId = -1;
    bySize.SizeX = 400 * kMm;
    bySize.SizeY = 300 * kMm;
    SaveStencilScript(dir.path(), "Board1", bySize, TStScriptWriter::Manager);
    dialog = std::make_unique<TdlgAutoStencil>(dir.path());
    dialog->SetFrameList(&frames);
    // The first entry, with value 0, stands for no choice made. Saving is refused while it is
    // selected, and a script whose thickness is not in this list falls back to it.
    dialog->SetThickenss(
        {{"Choose stencil thickness", 0}, {"120", 120}, {"150", 150}, {"30*", 30}});
    dialog->SetUser(false, "Acme");
    // A library frame's file: a plain outline of the frame's size.
    dialog->downloadFrame = [this](int32_t Id, std::unique_ptr<QBuffer>& Stream) {
      // The frame is looked up by id, and an id that is not in the list ends in false with Stream
      // left as it was.
      for (qsizetype i = 0; i < frames.Count(); ++i)
        if (frames.Items(i)->Id() == Id) {
          TQelBoard board(true);
          MakeFrameOutlineLayer(int32_t(frames.Items(i)->SizeX() * kMm),
                                int32_t(frames.Items(i)->SizeY() * kMm), board);
          // The board is local to this branch, so the outline is exported into a buffer of its
          // own, and ownership of that buffer passes to the caller through Stream. A null buffer
          // is reported as a failed download.
          Stream = ExportStencilFrameGerber(*StencilLayer(board, StLayerFrame));
          return Stream != nullptr;
        }
      return false;
    };
  }
  // Returns null when no entry has the name. With several equal names it gives the first, so
  // duplicates have to be checked through scriptNames.
  QTreeWidgetItem* script(const QString& Name) const {
    const QList<QTreeWidgetItem*> found = dialog->eltScripts->findItems(Name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
  }
  // Sorting makes the comparison independent of the order in the widget. Equal names are kept, so
  // an entry listed twice fails the test.
  QStringList scriptNames() const {
    QStringList names;
    for (int i = 0; i < dialog->eltScripts->topLevelItemCount(); ++i)
      names << dialog->eltScripts->topLevelItem(i)->text(0);
    names.sort();
    return names;
  }
  // The preview board is asked for on every call rather than kept, so the box belongs to the frame
  // shown at that moment. Without a board or a frame layer the result is a cleared box, not a
  // crash.
  TQelBox frameBox() const {
    TQelLayerItem* f =
        dialog->previewBoard() ? StencilLayer(*dialog->previewBoard(), StLayerFrame) : nullptr;
    return f ? f->CalculateBoundingBox(false) : TQelBox::Cleared();
  }
};

}  // namespace

TEST(ScriptManager, ShowsEditsCancelsAndSavesOverAName) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  // Answers are queued with add before the action that asks for them, and the questions asked can
  // be read back through texts and requests. mrFirstCommand is the first button of a question with
  // its own button texts, mrFirstCommand + 1 the second, and so on.
  ScriptedMessages messages;
  d.FormShow();
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1"}));
  EXPECT_EQ(d.eltScripts->currentItem(), nullptr);
  EXPECT_FALSE(d.btnSave->isEnabled()) << "Save needs a focused script";
  EXPECT_FALSE(d.labModified->isVisibleTo(&d));
  // "My frames" for a user without the office right: own, active frames other than 1 and 2.
  ASSERT_EQ(d.trFrames->topLevelItemCount(), 1);
  EXPECT_EQ(d.trFrames->topLevelItem(0)->text(0), "Mine");
  EXPECT_EQ(d.trFrames->topLevelItem(0)->text(1), "584x584");
  EXPECT_EQ(d.trFrames->topLevelItem(0)->text(3), "-10");
  EXPECT_DOUBLE_EQ(d.nbFidSizeMin->value(), 0.8);
  EXPECT_EQ(d.seCornerRadius->value(), 70);

  // A script by library frame: its settings, its frame focused and placed in the preview.
  d.eltScripts->setCurrentItem(f.script("Board"));
  EXPECT_TRUE(d.rbPlaceFrame->isChecked());
  EXPECT_DOUBLE_EQ(d.nbFrameTop->value(), 210.0);
  EXPECT_TRUE(d.rbMirrorVer->isChecked());
  ASSERT_NE(d.trFrames->currentItem(), nullptr);
  EXPECT_EQ(d.trFrames->currentItem()->text(0), "Mine");
  EXPECT_EQ(d.cbThickness->currentText(), "150")
      << "the script's thickness over the frame's default";
  // The width passes through the whole download path: the fixture draws an outline 584 wide,
  // exports it, and the preview reads it back as its frame layer.
  EXPECT_EQ(f.frameBox().GetWidth(), 584 * kMm);
  EXPECT_FALSE(d.Modified());
  EXPECT_TRUE(d.btnSave->isEnabled());

  // An edit shows the modified label; Cancel shows the stored script again.
  d.nbFrameTop->setValue(200);
  EXPECT_TRUE(d.Modified());
  EXPECT_TRUE(d.labModified->isVisibleTo(&d));
  // Cancel drops the edits without asking, so no answer is queued for it.
  d.btnCancel->click();
  EXPECT_FALSE(d.Modified());
  EXPECT_DOUBLE_EQ(d.nbFrameTop->value(), 210.0);

  // A script by size: the size fields and a frame layer of that size.
  d.eltScripts->setCurrentItem(f.script("Board1"));
  EXPECT_TRUE(d.rbBySize->isChecked());
  EXPECT_EQ(d.edtSizeX->text(), "400");
  EXPECT_EQ(f.frameBox().GetWidth(), 400 * kMm);
  EXPECT_EQ(f.frameBox().GetHeight(), 300 * kMm);

  // Save as over "Board", answering OK: the file replaced, one entry, that entry focused.
  d.seCornerRadius->setValue(90);
  {
    // The first list answers text questions and a second one, where given, answers file dialogs.
    // The inner scope ends the scripted answers right after the command that needs them.
    ScriptedInputs inputs({QStringLiteral("Board")});
    messages.add(mrFirstCommand);
    // SaveScript(true) asks for a name, while SaveScript(false) writes to the focused script. The
    // result is 1 when the script was written and 2 when a check or an answer stopped the save.
    EXPECT_EQ(d.SaveScript(true), 1);
  }
  EXPECT_TRUE(messages.texts().last().startsWith("A script named Board already exists."));
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1"}));
  EXPECT_EQ(d.FocusedScript(), "Board");
  EXPECT_FALSE(d.Modified());
  const TStencilScriptSettings saved =
      LoadStencilScript(QDir(f.dir.path()).filePath("Board.tss"), TStScriptReader::Manager);
  EXPECT_EQ(saved.CornerRadius, 90);
  // Board was stored with frame 1200. Finding -1 and a width of 400 in it now shows that the
  // complete settings of Board1 were written, not just the changed radius.
  EXPECT_EQ(saved.FrameId, -1);
  EXPECT_EQ(saved.SizeX, 400 * kMm);
  // The same name typed in other letter case replaces that same file.
  d.seCornerRadius->setValue(91);
  {
    ScriptedInputs inputs({QStringLiteral("board")});
    messages.add(mrFirstCommand);
    EXPECT_EQ(d.SaveScript(true), 1);
  }
  EXPECT_TRUE(messages.texts().last().startsWith("A script named board already exists."));
  // The folder itself is listed because a file system that tells letter case apart could hold
  // "board.tss" beside "Board.tss", and a load of "Board.tss" alone would not reveal the second
  // file.
  EXPECT_EQ(QDir(f.dir.path()).entryList({"*.tss"}, QDir::Files, QDir::Name),
            (QStringList{"Board.tss", "Board1.tss"}));
  EXPECT_EQ(LoadStencilScript(QDir(f.dir.path()).filePath("Board.tss"), TStScriptReader::Manager)
                .CornerRadius,
            91);
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1"}));
  EXPECT_EQ(d.FocusedScript(), "Board");

  // The checks stop the save before anything is written, each with its warning.
  const struct {
    // Each entry pairs the expected warning with an edit that breaks one setting of an otherwise
    // valid script, so no other check can be the one that answers.
    const char* expected;
    std::function<void(TdlgAutoStencil&)> spoil;
  } kChecks[] = {
      {"You have not entered a valid stencil size.",
       [](TdlgAutoStencil& D) { D.edtSizeX->setText("0"); }},
      {"You must select a stencil thickness.",
       [](TdlgAutoStencil& D) { D.cbThickness->setCurrentIndex(0); }},
      {"The minimum pad size may not exceed the maximum pad size.",
       [](TdlgAutoStencil& D) { D.nbFidSizeMin->setValue(D.nbFidSizeMax->value() + 0.1); }},
      {"The minimum number og found pads not exceed the maximum number of found pads.",
       [](TdlgAutoStencil& D) { D.nbFidCntMax->setValue(D.nbFidCntMin->value() - 1); }},
  };
  for (const auto& c : kChecks) {
    // In the first round this leaves Board, which has just been saved and so raises no question.
    // In later rounds Board1 is already current and the call changes nothing; it is Cancel that
    // removes the edit of the previous round.
    d.eltScripts->setCurrentItem(f.script("Board1"));
    d.btnCancel->click();
    c.spoil(d);
    EXPECT_EQ(d.SaveScript(false), 2) << c.expected;
    EXPECT_EQ(messages.texts().last(), QString::fromLatin1(c.expected));
  }
  d.btnCancel->click();
  // The expected settings are also written to text and read back, so a value that changes form on
  // its way through the file changes alike on both sides. Board1 has to equal its first state,
  // since the radius edits went into Board.
  EXPECT_EQ(LoadStencilScript(QDir(f.dir.path()).filePath("Board1.tss"), TStScriptReader::Manager),
            [] {
              TStencilScriptSettings s = DemoScriptByCenter();
              s.FrameId = -1;
              s.SizeX = 400 * kMm;
              s.SizeY = 300 * kMm;
              return ReadStencilScript(StencilScriptText(s, TStScriptWriter::Manager),
                                       TStScriptReader::Manager);
            }())
      << "no refused save wrote anything";
}

TEST(ScriptManager, FileCommandsAndTheCloseQuestion) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  ScriptedMessages messages;
  d.FormShow();
  // Importing a file named Board beside Board and Board1 stores Board2.
  QTemporaryDir other;
  const QString source = QDir(other.path()).filePath("Board.tss");
  // The copy lies in a second folder, so the import has to bring in a file from outside the
  // manager's own folder and find a free name for it.
  QFile::copy(QDir(f.dir.path()).filePath("Board.tss"), source);
  {
    ScriptedInputs inputs({}, {source});
    d.mnuImportScriptClick();
  }
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1", "Board2"}));
  EXPECT_TRUE(QFile::exists(QDir(f.dir.path()).filePath("Board2.tss")));

  // Renaming onto an existing name changes nothing; a free name moves file and entry.
  d.eltScripts->setCurrentItem(f.script("Board2"));
  {
    // The commands of the list work on the focused script. Focus stays on it through the refused
    // names and the successful rename, which is why the export and the delete below need no new
    // selection.
    ScriptedInputs inputs({QStringLiteral("Board")});
    d.mnuRenameScriptClick();
  }
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1", "Board2"}));
  EXPECT_TRUE(QFile::exists(QDir(f.dir.path()).filePath("Board2.tss")));
  {
    ScriptedInputs inputs({QStringLiteral("a:b")});
    d.mnuRenameScriptClick();
  }
  EXPECT_TRUE(messages.texts().last().startsWith(
      "The script name may not contain any of the following characters: "));
  {
    ScriptedInputs inputs({QStringLiteral("Line 3")});
    d.mnuRenameScriptClick();
  }
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1", "Line 3"}));
  EXPECT_TRUE(QFile::exists(QDir(f.dir.path()).filePath("Line 3.tss")));

  // Export adds ".tss" to a name without a full stop.
  {
    ScriptedInputs inputs({}, {QDir(other.path()).filePath("exported")});
    d.mnuExportScriptClick();
  }
  EXPECT_TRUE(QFile::exists(QDir(other.path()).filePath("exported.tss")));

  // Delete after Yes: file and entry go.
  messages.add(mrYes);
  // This question is answered with the standard Yes button, unlike the questions with their own
  // button texts, which take mrFirstCommand and its successors.
  d.mnuDeleteScriptClick();
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1"}));
  EXPECT_FALSE(QFile::exists(QDir(f.dir.path()).filePath("Line 3.tss")));

  // Closing with edits, by the close box or by Escape: Cancel stays, Discard closes.
  const std::function<void(TdlgAutoStencil&)> kCloses[] = {
      [](TdlgAutoStencil& D) { D.close(); },
      [](TdlgAutoStencil& D) { QTest::keyClick(&D, Qt::Key_Escape); }};
  for (const auto& closeIt : kCloses) {
    // The first round ends with the dialog closed, so it has to be shown again before the second
    // way of closing can be tried.
    d.show();
    d.eltScripts->setCurrentItem(f.script("Board"));
    d.seCornerRadius->setValue(99);
    ASSERT_TRUE(d.Modified());
    // The number is taken before closing so that exactly one new question can be proved. Escape
    // could otherwise close without asking, or ask twice, and the last caption would still look
    // right.
    const size_t asked = messages.requests().size();
    // The second button is Cancel and the first, queued further down, is Discard. The same edit
    // serves both attempts, because Cancel leaves the dialog open and still modified.
    messages.add(mrFirstCommand + 1);
    closeIt(d);
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(messages.requests().size(), asked + 1);
    EXPECT_EQ(messages.requests().back().caption, "Close without saving?");
    messages.add(mrFirstCommand);
    closeIt(d);
    EXPECT_FALSE(d.isVisible());
    // The stored radius has to be back before the next round, because setting a spin box to the
    // value it already holds signals no change and the script would not count as modified.
    d.btnCancel->click();
  }
}

TEST(ScriptManager, ClickingAnotherScriptWithUnsavedEdits) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  ScriptedMessages messages;
  d.FormShow();
  // Every call loads the file again, so the checks see what is on disk and not what the dialog
  // shows.
  const auto stored = [&f](const char* Name) {
    return LoadStencilScript(QDir(f.dir.path()).filePath(QString::fromLatin1(Name) + ".tss"),
                             TStScriptReader::Manager);
  };
  const TStencilScriptSettings board1 = stored("Board1");
  d.eltScripts->setCurrentItem(f.script("Board"));

  // Cancel: back on the edited script with the edits, so Save writes them there and not into
  // the script that was clicked.
  d.seCornerRadius->setValue(99);
  // The question has three answers in the order Yes, No and Cancel, so the third button is queued
  // here. Changing the current item is what brings the question up, which means the answer must be
  // waiting before that call.
  messages.add(mrFirstCommand + 2);
  d.eltScripts->setCurrentItem(f.script("Board1"));
  EXPECT_EQ(messages.requests().back().caption, "Unsaved changes");
  EXPECT_EQ(messages.requests().back().text,
            "You have unsaved data. Do you want to save the changes?");
  EXPECT_EQ(d.FocusedScript(), "Board");
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.seCornerRadius->value(), 99);
  EXPECT_EQ(d.SaveScript(false), 1);
  EXPECT_EQ(stored("Board").CornerRadius, 99);
  // The clicked script is compared as a whole. Had the focus stayed on Board1 while the fields
  // held the edits of Board, the save above would have overwritten it.
  EXPECT_EQ(stored("Board1"), board1);

  // Yes with the name question cancelled: still nothing lost.
  d.seCornerRadius->setValue(97);
  {
    // A nullopt stands for a name question that was cancelled. Yes leads to that question first,
    // so there are two places to back out, and both must leave the edits with Board.
    ScriptedInputs inputs({std::nullopt});
    messages.add(mrFirstCommand);
    d.eltScripts->setCurrentItem(f.script("Board1"));
  }
  EXPECT_EQ(d.FocusedScript(), "Board");
  EXPECT_EQ(d.seCornerRadius->value(), 97);
  EXPECT_TRUE(d.Modified());

  // Yes: saved under the name asked, then the clicked script is shown.
  {
    ScriptedInputs inputs({QStringLiteral("Copy")});
    messages.add(mrFirstCommand);
    d.eltScripts->setCurrentItem(f.script("Board1"));
  }
  EXPECT_EQ(stored("Copy").CornerRadius, 97);
  // Frame 1200 shows that Copy was made from the settings of Board before the fields were filled
  // from Board1, whose frame id is -1.
  EXPECT_EQ(stored("Copy").FrameId, 1200);
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1", "Copy"}));
  EXPECT_EQ(d.FocusedScript(), "Board1");
  EXPECT_TRUE(d.rbBySize->isChecked());
  EXPECT_EQ(d.seCornerRadius->value(), board1.CornerRadius);
  EXPECT_FALSE(d.Modified());

  // No: the edits go and the clicked script is shown.
  d.seCornerRadius->setValue(95);
  messages.add(mrFirstCommand + 1);
  d.eltScripts->setCurrentItem(f.script("Board"));
  EXPECT_EQ(d.FocusedScript(), "Board");
  // Board still holds the 99 saved earlier: the 97 went into Copy, and the 95 was typed on Board1
  // and dropped there.
  EXPECT_EQ(d.seCornerRadius->value(), 99);
  EXPECT_FALSE(d.Modified());
  EXPECT_EQ(stored("Board1"), board1);
}

// A name the file system refuses makes the write itself fail, after every question was answered.
TEST(ScriptManager, ASaveThatCannotBeWrittenKeepsTheEditsWithTheirScript) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  ScriptedMessages messages;
  // The dialog is really shown because the last part checks that a failed save keeps it visible.
  d.show();
  d.FormShow();
  const auto storedFiles = [&f] { return QDir(f.dir.path()).entryList({"*.tss"}, QDir::Files); };
  // The raw bytes are kept rather than the loaded settings, so even a rewrite with equal values in
  // another form would be noticed.
  const QByteArray board1 = [&f] {
    QFile file(QDir(f.dir.path()).filePath("Board1.tss"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }();
  // An empty result would mean that the file could not be read, and the comparison further down
  // would then prove nothing.
  ASSERT_FALSE(board1.isEmpty());
  // 300 characters exceed the 255 that common file systems allow for one name, yet the name
  // contains no forbidden character. It therefore passes the name check and fails only when the
  // file is opened for writing.
  const QString tooLong(300, QLatin1Char('n'));
  d.eltScripts->setCurrentItem(f.script("Board"));
  d.seCornerRadius->setValue(99);

  // "Unsaved changes", Yes: the write fails, the error is told, and the list goes back to the
  // edited script, so "Save script" writes the edits there and not into the clicked one.
  {
    ScriptedInputs inputs({tooLong});
    messages.add(mrFirstCommand);
    d.eltScripts->setCurrentItem(f.script("Board1"));
  }
  EXPECT_TRUE(messages.texts().last().startsWith("Cannot write "));
  EXPECT_EQ(messages.requests().back().kind, MsgKind::Error);
  EXPECT_EQ(d.FocusedScript(), "Board");
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.seCornerRadius->value(), 99);
  EXPECT_EQ(f.scriptNames(), (QStringList{"Board", "Board1"}));
  // The plain save asks for no name and writes to the focused script, so it succeeds although the
  // save under the long name has just failed.
  EXPECT_EQ(d.SaveScript(false), 1);
  QFile file(QDir(f.dir.path()).filePath("Board1.tss"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), board1);
  EXPECT_EQ(LoadStencilScript(QDir(f.dir.path()).filePath("Board.tss"), TStScriptReader::Manager)
                .CornerRadius,
            99);

  // Closing, "Save": a failed write keeps the manager open with the edits.
  d.seCornerRadius->setValue(97);
  {
    ScriptedInputs inputs({tooLong});
    // The closing question lists Discard, Cancel and Save in that order, so Save is the third
    // button. It asks for a name, which is answered with the one that cannot be written.
    messages.add(mrFirstCommand + 2);
    d.close();
  }
  EXPECT_TRUE(messages.texts().last().startsWith("Cannot write "));
  EXPECT_TRUE(d.isVisible());
  EXPECT_TRUE(d.Modified());
  EXPECT_EQ(d.seCornerRadius->value(), 97);
  // The failed attempts left no file behind, neither under the long name nor under a temporary one
  // ending in ".tss".
  EXPECT_EQ(storedFiles(), (QStringList{"Board.tss", "Board1.tss"}));
}

TEST(ScriptManager, SaveAsksForAFrameAndAboutMirroring) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  ScriptedMessages messages;
  d.FormShow();
  // With no script focused and no frame chosen, the frame check comes before the name question, so
  // no text answer has to be prepared here.
  EXPECT_EQ(d.SaveScript(true), 2);
  EXPECT_EQ(messages.requests().back().text, "You must select a frame in the list.");
  EXPECT_EQ(messages.requests().back().kind, MsgKind::Warning);

  d.eltScripts->setCurrentItem(f.script("Board"));
  messages.add(mrFirstCommand + 1);  // "No mirroring"
  // A click is used because it acts like the user and raises the question about mirroring. Further
  // down, setChecked switches the box on again without any question being expected.
  d.cbMirrorBottom->click();
  ASSERT_FALSE(d.cbMirrorBottom->isChecked());
  // Saving unmirrored asks; "No, specify mirroring" stops, "Yes, save now" saves.
  const QString path = QDir(f.dir.path()).filePath("Board.tss");
  messages.add(mrFirstCommand + 1);
  EXPECT_EQ(d.SaveScript(false), 2);
  const MessageRequest& q = messages.requests().back();
  EXPECT_EQ(q.caption, "Specify mirroring of bottom data?");
  EXPECT_EQ(q.kind, MsgKind::Information);
  EXPECT_EQ(q.text,
            "Paste data for bottom side is not mirrored. Typically, bottom side data should "
            "mirrored horizontally.\r\n+Do you wish to save the script now or specify mirroring?");
  EXPECT_EQ(q.buttons, (QStringList{"&Yes, save now\r\nI don\u00b4t need mirroring.",
                                    "&No, specify mirroring\r\nI want data on the bottom side "
                                    "mirrored."}));
  // The box is already off in the dialog, so the true read from the file shows that the refused
  // save left the stored script alone. After the second answer the file holds false.
  EXPECT_EQ(LoadStencilScript(path, TStScriptReader::Manager).MirrorBottom, true);
  messages.add(mrFirstCommand);
  EXPECT_EQ(d.SaveScript(false), 1);
  EXPECT_EQ(LoadStencilScript(path, TStScriptReader::Manager).MirrorBottom, false);

  // Mirroring on with no direction chosen.
  d.cbMirrorBottom->setChecked(true);
  // Switching mirroring off cleared both directions, and switching it on again does not bring the
  // earlier one back. This is how the state with mirroring but no direction comes about.
  ASSERT_FALSE(d.rbMirrorHor->isChecked() || d.rbMirrorVer->isChecked());
  EXPECT_EQ(d.SaveScript(false), 2);
  EXPECT_EQ(messages.requests().back().text,
            "Paste data for bottom side set to be mirrored, but the direction of the mirroring is "
            "not chosen.");
  EXPECT_EQ(messages.requests().back().kind, MsgKind::Warning);
  EXPECT_EQ(LoadStencilScript(path, TStScriptReader::Manager).MirrorBottom, false);
}

TEST(ScriptManager, UnknownFrameIsReportedAndOtherSettingsShown) {
  ManagerFixture f;
  TStencilScriptSettings lost = DemoScriptByCenter();
  lost.FrameId = 777;
  lost.CornerRadius = 120;
  // No frame in the list has the id 777. The script is saved before FormShow so that it is among
  // the entries when the list is shown.
  SaveStencilScript(f.dir.path(), "Lost", lost, TStScriptWriter::Manager);
  ScriptedMessages messages;
  f.dialog->FormShow();
  f.dialog->eltScripts->setCurrentItem(f.script("Lost"));
  EXPECT_TRUE(messages.texts().contains("Unable to locate specified frame"));
  EXPECT_EQ(f.dialog->seCornerRadius->value(), 120);
  EXPECT_TRUE(f.dialog->cbJoinTopBottom->isChecked());
}

TEST(ScriptManagerPreview, SampleBoardAndMirroringStates) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  ScriptedMessages messages;
  d.FormShow();
  TQelBoard* board = d.previewBoard();
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(StencilLayer(*board, StLayerContour)->CalculateBoundingBox(false).GetWidth(),
            150 * kMm);
  for (const int32_t id :
       {1280, 768, StLayerPasteTop, 1281, 1024, StLayerPasteBottom, 2054, 2055, 260})
    EXPECT_NE(StencilLayer(*board, id), nullptr) << id;
  // The default state mirrors the bottom horizontally.
  EXPECT_EQ(d.previewMirror(), mirXaxis);
  // The box of the mirrored bottom paste is the reference for the toggles that follow: if two
  // steps did not cancel out exactly, the data would have moved although the state reads the same.
  const TQelBox mirrored = StencilLayer(*board, StLayerPasteBottom)->CalculateBoundingBox(true);

  // With false the vertical axis is toggled, independently of the horizontal one, so mirXaxis
  // becomes mirBoth and a second call brings mirXaxis back.
  d.MirrorPreviewBottom(false);
  EXPECT_EQ(d.previewMirror(), mirBoth);
  d.MirrorPreviewBottom(false);
  EXPECT_EQ(d.previewMirror(), mirXaxis);
  EXPECT_EQ(StencilLayer(*board, StLayerPasteBottom)->CalculateBoundingBox(true), mirrored)
      << "a second step undoes the first";

  // "Vertically" chosen: the horizontal step is undone first.
  d.rbMirrorVer->click();
  // Adding the vertical step to the horizontal one would give mirBoth. Reading mirYaxis proves
  // that the two directions exclude each other when chosen by the buttons.
  EXPECT_EQ(d.previewMirror(), mirYaxis);
  // Switching mirroring off asks; "No mirroring" undoes it and greys the directions.
  messages.add(mrFirstCommand + 1);
  d.cbMirrorBottom->click();
  EXPECT_EQ(messages.requests().back().caption, "Specify mirroring of bottom data");
  EXPECT_TRUE(messages.requests().back().text.startsWith(
      "The files for paste mask bottom is mirrored vertically."));
  EXPECT_EQ(d.previewMirror(), mirNone);
  EXPECT_FALSE(d.rbMirrorHor->isEnabled() || d.rbMirrorVer->isEnabled());
  EXPECT_FALSE(d.rbMirrorHor->isChecked() || d.rbMirrorVer->isChecked());

  // Individual location with a frame: the bottom data moves beside the top, and back.
  d.rbBySize->setChecked(true);
  d.edtSizeX->setText("584");
  d.edtSizeY->setText("584");
  // QLineEdit does not emit editingFinished when its text is set from code, so the signal is sent
  // by hand to make the preview take the new size.
  Q_EMIT d.edtSizeX->editingFinished();
  // The board is fetched again, since the pointer from the start of the test need not be the one
  // shown after the frame has changed.
  board = d.previewBoard();
  ASSERT_NE(StencilLayer(*board, StLayerFrame), nullptr);
  d.rbIndividualLoc->setChecked(true);
  d.nbSpacing->setValue(20);
  EXPECT_NE(d.previewBottomMove(), TQelPoint(0, 0));
  const TQelBox top = StencilLayer(*board, 2054)->CalculateBoundingBox(false);
  const TQelBox bottom = StencilLayer(*board, 2055)->CalculateBoundingBox(false);
  // The outline copies 2054 and 2055 stand for the two sides. With individual locations their
  // boxes may not meet, while at the same location further down they must be equal.
  EXPECT_EQ(top.Check(bottom), crSeparate);
  // Every layer is drawn but the centring outline: the bottom outline copy is what frames the
  // moved bottom data.
  for (qsizetype i = 0; i < board->Step()->FLayers.Count(); ++i) {
    const TQelLayerItem* l = board->Step()->FLayers.GetItem(i);
    // Comparing the flag with the condition checks both directions at once: layer 260 has to be
    // hidden, and any other layer has to be visible.
    EXPECT_EQ(l->FLayerID.Visible, l->LayerID() != 260) << l->LayerID();
  }
  d.rbSameLoc->setChecked(true);
  EXPECT_EQ(d.previewBottomMove(), TQelPoint(0, 0));
  EXPECT_EQ(StencilLayer(*board, 2055)->CalculateBoundingBox(false), top);
}

// The company on the preview's frame: the frame's own for office users, a placeholder by size,
// and otherwise the user's company.
TEST(ScriptManagerPreview, FrameTextsNameTheCompanyAndLocalFramesAreNotDownloaded) {
  // clang-format off
  const struct { bool office; const char* frame; const char* company; } kCases[] = {
      {false, "Mine",   "Userco"},
      {true,  "Public", "Maker"},
      {false, nullptr,  "Userco"},
      {true,  nullptr,  "\"Company Name\""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.frame ? c.frame : "by size") + (c.office ? " office" : ""));
    ManagerFixture f;
    TdlgAutoStencil& d = *f.dialog;
    ScriptedMessages messages;
    // This replaces the company set by the fixture. "Mine" belongs to Acme, so finding Userco on
    // it shows that the user's company is printed and not that of the frame.
    d.SetUser(c.office, "Userco");
    d.FormShow();
    if (c.frame) {
      const QList<QTreeWidgetItem*> item = d.trFrames->findItems(c.frame, Qt::MatchExactly);
      // A frame that is missing from the list stops the test here. "Public" belongs to another
      // company and can be found because its case runs as an office user.
      ASSERT_EQ(item.size(), 1);
      d.trFrames->setCurrentItem(item.first());
    } else {
      d.rbBySize->setChecked(true);
      d.edtSizeX->setText("584");
      d.edtSizeY->setText("584");
      Q_EMIT d.edtSizeX->editingFinished();
    }
    const TQelLayerItem* frame = StencilLayer(*d.previewBoard(), StLayerFrame);
    ASSERT_NE(frame, nullptr);
    QStringList texts;
    // The frame layer holds its texts among outlines and other features, spread over several sets.
    // The cast picks out the text items and passes over the rest.
    for (qsizetype s = 0; s < frame->FSets.Count(); ++s) {
      const TQelListFeature& fs = frame->FSets.GetItem(s)->FFeatures;
      for (qsizetype i = 0; i < fs.Count(); ++i)
        if (auto* t = dynamic_cast<const TQelFeTextItem*>(fs.GetItem(i))) texts << t->Text();
    }
    EXPECT_TRUE(texts.contains(QString::fromUtf8(c.company))) << texts.join('|').toStdString();
    // The right company alone is not enough, because a second name could be printed beside it. For
    // office with "Public" the texts must contain Maker but neither Userco, Acme nor the
    // placeholder.
    for (const char* other : {"Userco", "Maker", "Acme", "\"Company Name\""}) {
      if (QString::fromUtf8(other) != QString::fromUtf8(c.company)) {
        EXPECT_FALSE(texts.contains(QString::fromUtf8(other))) << other;
      }
    }
  }

  // A frame stored locally has no file on the server to fetch.
  ManagerFixture f;
  // The last argument marks the frame as stored locally. The dialog already has the address of
  // this list, so adding the frame before FormShow is enough for it to appear.
  f.frames.Add(std::make_unique<TStencilFrame>(1500, 9, 120, 0, 1, 600, 600, "Local", "Acme", true,
                                               false, true));
  int fetched = 0;
  // The fixture's function is copied first, because assigning the counting wrapper replaces it and
  // the wrapper still has to call it.
  const auto fetch = f.dialog->downloadFrame;
  f.dialog->downloadFrame = [&](int32_t Id, std::unique_ptr<QBuffer>& Stream) {
    ++fetched;
    return fetch(Id, Stream);
  };
  ScriptedMessages messages;
  f.dialog->FormShow();
  for (const char* name : {"Mine", "Local"}) {
    const QList<QTreeWidgetItem*> item = f.dialog->trFrames->findItems(name, Qt::MatchExactly);
    ASSERT_EQ(item.size(), 1) << name;
    f.dialog->trFrames->setCurrentItem(item.first());
  }
  // Focusing "Mine" fetches once and focusing "Local" adds nothing; a download for both would give
  // 2.
  EXPECT_EQ(fetched, 1) << "only the library frame";
}

TEST(ScriptManagerPreview, OffsetCaptionsNameTheSidesOfTheFrameEdgeFields) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  ScriptedMessages messages;
  d.FormShow();
  // The caption is found through the form layout that holds the field, so the test needs no names
  // for the labels. A field outside such a layout gives an empty string, which matches none of the
  // expected captions.
  const auto caption = [&d](QWidget* field) {
    auto* form = qobject_cast<QFormLayout*>(field->parentWidget()->layout());
    QWidget* label = form ? form->labelForField(field) : nullptr;
    return label ? static_cast<QLabel*>(label)->text() : QString();
  };
  // clang-format off
  const struct { bool horizontal, swap; const char *across, *top, *bottom; } kCases[] = {
      {true,  false, "Y offset", "X offset\r\nleft",  "X offset\r\nright"},
      {true,  true,  "Y offset", "X offset\r\nright", "X offset\r\nleft"},
      {false, false, "X offset", "Y offset\r\ntop",    "Y offset\r\nbottom"},
      {false, true,  "X offset", "Y offset\r\nbottom", "Y offset\r\ntop"},
  };
  // clang-format on
  d.rbPlaceFrame->click();
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.top));
    (c.horizontal ? d.rbHorizontal : d.rbVertical)->click();
    // A click toggles the box, so it is made only when the state differs from the wanted one. The
    // box carries its state over from one case to the next.
    if (d.cbSwap->isChecked() != c.swap) d.cbSwap->click();
    EXPECT_EQ(caption(d.nbFrameX), QString::fromLatin1(c.across));
    EXPECT_EQ(caption(d.nbFrameTop), QString::fromLatin1(c.top));
    // The edge fields follow the axis of the arrangement, and swapping exchanges their sides:
    // horizontally, the top field goes from left to right and the bottom field from right to left.
    EXPECT_EQ(caption(d.nbFrameBottom), QString::fromLatin1(c.bottom));
    // The centre offsets keep their own axes whatever the arrangement.
    EXPECT_EQ(caption(d.nbOffsetX), QStringLiteral("X offset"));
    EXPECT_EQ(caption(d.nbOffsetY), QStringLiteral("Y offset"));
  }
}

TEST(ScriptManager, AUserWithoutCompanyFramesIsToldAndTheManagerCloses) {
  QTemporaryDir dir;
  TStencilFrameList frames;
  // The fixture is not used because its list contains a frame of Acme. Here the one frame belongs
  // to another company, so the list for this user stays empty.
  frames.Add(std::make_unique<TStencilFrame>(1300, 0, 150, 0, 1, 736, 736, "Public", "Maker", true,
                                             false, false));
  TdlgAutoStencil d(dir.path());
  d.SetFrameList(&frames);
  d.SetUser(false, "Acme");
  ScriptedMessages messages;
  d.show();
  d.FormShow();
  EXPECT_EQ(
      messages.texts(),
      QStringList{
          "You have no frames listed for your company. Click on \"Define a frame\" to create a "
          "frame for your company."});
  EXPECT_EQ(d.trFrames->topLevelItemCount(), 0);
  // qWait runs the event loop, without which the timer that closes the dialog could not fire. The
  // loop ends as soon as the dialog is hidden and gives up after 30 waits of 100 ms, about three
  // seconds.
  for (int i = 0; i < 30 && d.isVisible(); ++i) QTest::qWait(100);
  EXPECT_FALSE(d.isVisible()) << "closed half a second later";
  // An office user sees every frame under both choices, with the company column.
  TdlgAutoStencil office(dir.path());
  office.SetFrameList(&frames);
  office.SetUser(true, "Acme");
  office.FormShow();
  // The same frame that was hidden from the user of Acme is listed for the office user, although
  // the company given to SetUser is the same.
  ASSERT_EQ(office.trFrames->topLevelItemCount(), 1);
  EXPECT_EQ(office.trFrames->topLevelItem(0)->text(4), "Maker");
}

TEST(ScriptManager, AdjustmentAndFiducialLimitsAreGreyedUntilSwitchedOn) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  ScriptedMessages messages;
  d.FormShow();
  const std::vector<QWidget*> adjustment{d.seAdjustment, d.rbCopperRef, d.rbPasteRef};
  const std::vector<QWidget*> fiducials{d.nbFidSizeMin, d.nbFidSizeMax, d.nbFidCntMin,
                                        d.nbFidCntMax};
  for (QWidget* w : adjustment) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  for (QWidget* w : fiducials) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  d.cbAdjustGlobal->click();
  for (QWidget* w : adjustment) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  // The two switches are independent: turning the adjustment on must leave the fiducial limits
  // grey, so both groups are looked at after the first click.
  for (QWidget* w : fiducials) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
  d.cbDataFiducials->click();
  for (QWidget* w : fiducials) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
  d.cbAdjustGlobal->click();
  for (QWidget* w : adjustment) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

TEST(ScriptManager, AThicknessTheListLacksShowsNoneRatherThanThePreviousScripts) {
  ManagerFixture f;
  TdlgAutoStencil& d = *f.dialog;
  TStencilScriptSettings odd = DemoScriptByFrame();
  odd.FrameId = 1200;
  odd.Thickness = 175;
  // The thickness 175 lies outside the 120, 150 and 30 offered by the fixture, so no entry of the
  // box can be matched when this script is shown.
  SaveStencilScript(f.dir.path(), "Odd", odd, TStScriptWriter::Manager);
  ScriptedMessages messages;
  d.FormShow();
  d.eltScripts->setCurrentItem(f.script("Board"));
  ASSERT_EQ(d.cbThickness->currentText(), "150");
  // Kept, the 150 of "Board" would be saved into "Odd" by the next Save.
  d.eltScripts->setCurrentItem(f.script("Odd"));
  // Index 0 is the entry asking for a choice, which SaveScript refuses, so the user has to pick a
  // thickness before "Odd" can be saved.
  EXPECT_EQ(d.cbThickness->currentIndex(), 0);
}
