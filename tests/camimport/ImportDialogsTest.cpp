/*
 * Drives the import dialogs without a user. Where a dialog runs modally, a hook takes the place of
 * its event loop: it receives the finished dialog, works its controls, and returns Accepted or
 * Rejected, after which the calling function turns the fields into its result. The checklist is
 * not modal, so its tests show it and click its buttons directly. Hooks and the document launcher
 * are global, so each test puts the previous one back.
 */
#include "ImportTabsTestUtil.h"
#include "camimport/dlgCoord.h"
#include "camimport/dlgIPC609.h"
#include "camimport/dlgImportChecklist.h"
#include "platform/ScriptedMessages.h"
#include "widgets/InputMemo.h"
#include "widgets/OpenDocument.h"
#include "widgets/dlgInputMemo.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>

namespace {
// Installs a hook for one scope. Setting a hook returns the one before it, which the destructor
// puts back, also when a test leaves its scope early.
template <class Dlg>
struct Hook {
  typename Dlg::ExecHook previous;
  explicit Hook(typename Dlg::ExecHook h) : previous(Dlg::setExecHook(std::move(h))) {}
  ~Hook() { Dlg::setExecHook(std::move(previous)); }
};
}  // namespace

TEST(Ipc609Dialog, MakeStringPresetsComposesAndRefuses) {
  {
    Hook<TdlgIPC609> hook([](TdlgIPC609& d) {
      EXPECT_EQ(d.edtOut->text(), QStringLiteral("[/126 b0]"));
      // Excluding the base material drops "/126" from the output, so "[/126 b0]" becomes "[b0]".
      d.rbBaseExclude->setChecked(true);
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(TdlgIPC609::MakeString("IPC-4101/126", 12), QStringLiteral("[b0]"));
  }
  {
    Hook<TdlgIPC609> hook([](TdlgIPC609& d) {
      // Each control adds one part to the result: the sheet "/129", the tick "HF", surface button
      // 4 "b4" and reflow button 1 "e1". Separator button 0 puts slashes between them instead of
      // spaces.
      d.edtBase->setText("/129");
      d.chkBase->setChecked(true);
      d.grpSurface->button(4)->click();
      d.grpReflow->button(1)->click();
      d.grpSeparator->button(0)->click();
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(TdlgIPC609::MakeString("FR-4", 5), QStringLiteral("[/129/HF/b4/e1]"));
  }
  {
    ScriptedMessages messages;
    Hook<TdlgIPC609> hook([](TdlgIPC609& d) {
      // An unknown sheet disables OK. Even if the dialog still ends as accepted, the text is
      // checked again, the user is told, and the result is empty.
      d.edtBase->setText("/21A");
      EXPECT_FALSE(d.btnOK->isEnabled());
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(TdlgIPC609::MakeString("", 1), QString());
    EXPECT_EQ(messages.texts(), QStringList{"/21A is not a valid slash sheet identifier"});
  }
  {
    // The "..." button's typical values, each written to the slash-sheet field; "Cancel" keeps it.
    const QStringList choices{"FR-4 Standard Tg>110° (/21)", "FR-4 Medium Tg>150° (/24)",
                              "FR-4 High Tg>170° (/129)", "Polyimide (/41)",
                              "Flex (Kapton or Polyimide) (4202/1)", "Rogers 4003C (4103/10)",
                              "Rogers 4350B (4103/11)", "CEM-1 (/10)", "CEM-3 (/12)", "Cancel"};
    const QStringList sheets{"/21", "/24", "/129", "/41", "4202/1", "4103/10", "4103/11", "/10", "/12", "/99"};
    ScriptedMessages messages;
    Hook<TdlgIPC609> hook([&](TdlgIPC609& d) {
      for (int i = 0; i < int(sheets.size()); ++i) {
        // Resetting the field each time proves that the choice wrote the value. The last choice,
        // Cancel, must leave this "/99" in place.
        d.edtBase->setText("/99");
        messages.add(mrFirstCommand + i);
        d.ChooseBase();
        EXPECT_EQ(d.edtBase->text(), sheets[i]) << choices[i].toStdString();
      }
      EXPECT_EQ(d.edtOut->text(), QStringLiteral("[/99 b1]"));
      return int(QDialog::Rejected);
    });
    EXPECT_EQ(TdlgIPC609::MakeString("", 1), QString());
    // One request for each of the ten choices, Cancel included.
    ASSERT_EQ(messages.requests().size(), 10u);
    const MessageRequest& asked = messages.requests()[0];
    EXPECT_EQ(asked.text, QStringLiteral("Select a base material"));
    EXPECT_EQ(asked.caption, QStringLiteral("Typical base material values"));
    EXPECT_EQ(asked.kind, MsgKind::Information);
    EXPECT_EQ(asked.buttons, choices);
  }
  Hook<TdlgIPC609> hook([](TdlgIPC609& d) {
    d.btnBase->setEnabled(true);
    return int(QDialog::Rejected);
  });
  EXPECT_EQ(TdlgIPC609::MakeString("", 1), QString());
}

TEST(CoordDialog, ExecuteInMmOrInchAndCancel) {
  {
    Hook<TdlgCoord> hook([](TdlgCoord& d) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Fiducial coordinates"));
      EXPECT_EQ(d.lblPrompt->text(), QStringLiteral("Specify the coordinates where you wish to place a fiducial"));
      EXPECT_EQ(d.edtX->text(), loc("12.5000"));
      d.rbIN->setChecked(true);
      EXPECT_EQ(d.edtX->text(), loc("12.5000"));  // not converted on switching
      d.edtX->setText(loc("1.5"));
      return int(QDialog::Accepted);
    });
    // The fields open in millimetres, 12.5 and -3, and the unit is read only on accepting. X was
    // retyped as 1.5 inches, giving 38100000. Y was not touched, so its -3 now counts as inches:
    // -3 times 25400000 is -76200000.
    const TQelPoint p = TdlgCoord::Execute({12500000, -3000000}, "Fiducial");
    EXPECT_EQ(p.X, 38100000);
    EXPECT_EQ(p.Y, -76200000);
  }
  Hook<TdlgCoord> hook([](TdlgCoord&) { return int(QDialog::Rejected); });
  // Cancelling returns the largest 32-bit value in both coordinates, not the point passed in.
  const TQelPoint p = TdlgCoord::Execute({1, 2}, "Text");
  EXPECT_EQ(p.X, 2147483647);
  EXPECT_EQ(p.Y, 2147483647);
}

TEST(ImportChecklist, CancelledUnlessClosedByTheButton) {
  TdlgImportChecklist dlg;
  EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_FALSE(dlg.isModal());
  EXPECT_FALSE(dlg.eltFactory->isEnabled());
  dlg.show();
  dlg.close();  // the window's close box
  EXPECT_TRUE(dlg.Cancelled());
  dlg.SetPublishing(true);
  EXPECT_EQ(dlg.btnClose->text(), QStringLiteral("Publish"));
  // The dialog is closed at this moment, so isVisible would be false for any child. isVisibleTo
  // asks whether the button would show along with its parent.
  EXPECT_TRUE(dlg.btnCancel->isVisibleTo(&dlg));
  dlg.show();
  dlg.btnCancel->click();
  EXPECT_TRUE(dlg.Cancelled());
  EXPECT_FALSE(dlg.MayPublish());
  dlg.show();
  EXPECT_FALSE(dlg.Approved());
  dlg.btnClose->click();  // "Publish" without the tick closes; not cancelled, yet no publish
  EXPECT_FALSE(dlg.isVisible());
  // Not being cancelled and being allowed to publish are separate answers; a caller has to ask
  // MayPublish before publishing.
  EXPECT_FALSE(dlg.Cancelled());
  {
    ScriptedMessages messages;
    EXPECT_FALSE(dlg.MayPublish());  // and the user is told why
    EXPECT_EQ(messages.texts(),
              QStringList{"You must confirm that you have reviewed the checklist in order to publish a product"});
    EXPECT_EQ(messages.requests().front().kind, MsgKind::Information);
  }
  dlg.show();
  dlg.chkConfirm->click();
  dlg.btnClose->click();
  EXPECT_FALSE(dlg.Cancelled());
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_TRUE(dlg.MayPublish());
}

// The confirmation reads whole beside the tick box, with the factory's list in use or not, in the
// size the list opens with (which a 1280 x 800 screen holds).
TEST(ImportChecklist, TheConfirmSentenceIsWhole) {
  for (const bool internal : {false, true}) {
    SCOPED_TRACE(internal ? "internal" : "customer");
    TdlgImportChecklist dlg;
    dlg.SetInternal(internal);
    dlg.show();
    // Lets the pending layout and paint events run, so that the heights below are the final ones.
    QApplication::processEvents();
    EXPECT_LE(dlg.height(), 800);
    const auto* text = dlg.findChild<QLabel*>(QStringLiteral("lblConfirm"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(),
              QStringLiteral("I confirm that I have reviewed each of the items checked "
                             "above and that the data provided accurately reflects "
                             "the product to be manufactured."));
    EXPECT_TRUE(text->wordWrap());
    // heightForWidth gives the height the wrapped text needs at the present width. A lower label
    // would cut off the last line.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
  }
}

TEST(ImportChecklist, ConfirmationShortcutInternalAndTerms) {
  TdlgImportChecklist dlg;
  dlg.show();
  // The shortcut acts when the key is released. It ticks the customer's list but leaves the
  // factory's alone while that is not in use.
  QTest::keyRelease(&dlg, Qt::Key_A, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(dlg.eltCust->item(11)->checkState(), Qt::Checked);
  EXPECT_EQ(dlg.eltFactory->item(0)->checkState(), Qt::Unchecked);
  EXPECT_FALSE(dlg.Approved());  // the items are a guide only
  dlg.SetInternal(true);
  EXPECT_TRUE(dlg.eltFactory->isEnabled());
  // The confirmation ticks the items of both lists, and clicking it again clears them.
  dlg.chkConfirm->click();
  EXPECT_TRUE(dlg.Approved());
  EXPECT_EQ(dlg.eltFactory->item(5)->checkState(), Qt::Checked);
  dlg.chkConfirm->click();
  EXPECT_EQ(dlg.eltCust->item(0)->checkState(), Qt::Unchecked);

  std::vector<QUrl> opened;
  // Replaces the launcher so that no browser opens. Returning true reports that the document was
  // opened.
  const DocumentLauncher previous = setDocumentLauncher([&](const QUrl& u) {
    opened.push_back(u);
    return true;
  });
  dlg.SetOfficeUrl("www.office.example");
  dlg.btnTerms->click();
  // This text is not a plain host name, so the button opens the default terms page instead.
  dlg.SetOfficeUrl("evil.example/../x ?");
  dlg.btnTerms->click();
  // Put back before the ASSERT, which could otherwise leave the test with the replacement still
  // installed.
  setDocumentLauncher(previous);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], QUrl("https://www.office.example/terms.html"));
  EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));
  EXPECT_NE(opened[1].host(), QStringLiteral("evil.example"));
}

TEST(InputMemoDialog, TrimsOnOkAndKeepsTextOnCancel) {
  QString text = "old";
  InputMemoHook previous = setInputMemoHook([](TdlgInputMemo& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Place remark"));
    EXPECT_EQ(d.Prompt(), QStringLiteral("Enter your remark text (with line breaks as necessary)"));
    EXPECT_EQ(d.Text(), QStringLiteral("old"));
    // Text of nothing but blanks and line breaks is trimmed to empty, and accepting it still
    // counts as OK.
    d.SetText("  \r\n \r\n  ");
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(InputMemo("Place remark", "Enter your remark text (with line breaks as necessary)", text));
  EXPECT_EQ(text, QString());
  // Only the first call's return value is kept, since later ones would return this test's own
  // hooks.
  setInputMemoHook([](TdlgInputMemo& d) {
    // Blanks and breaks are trimmed at both ends, while the break between the words stays.
    d.SetText(" two\r\nlines \r\n");
    return int(QDialog::Accepted);
  });
  EXPECT_TRUE(InputMemo("Message to fabricator", "p", text));
  EXPECT_EQ(text, QStringLiteral("two\r\nlines"));
  setInputMemoHook([](TdlgInputMemo& d) {
    // On Cancel the caller's string is not written, so the text from the previous call remains.
    d.SetText("changed");
    return int(QDialog::Rejected);
  });
  EXPECT_FALSE(InputMemo("c", "p", text));
  EXPECT_EQ(text, QStringLiteral("two\r\nlines"));
  setInputMemoHook(std::move(previous));
}
