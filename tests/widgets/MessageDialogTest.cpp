#include "widgets/MessageDialog.h"

#include "CutTexts.h"
#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// What the box looked like when the scripted user met it.
struct SeenBox {
  QString title;
  QString text;
  QString informativeText;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList visibleButtons;  // in the order they are laid out
  QString defaultButton;
};

// The scripted user: waits for the modal box, notes what it shows, then acts on it.
using Action = std::function<void(QMessageBox&)>;

Action click(const QString& buttonText) {
  return [buttonText](QMessageBox& box) {
    for (QAbstractButton* button : box.buttons()) {
      if (button->isVisible() && button->text() == buttonText) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no visible button " << buttonText.toStdString();
    box.done(0);
  };
}
const Action pressEscape = [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); };
const Action closeWindow = [](QMessageBox& box) { box.close(); };

QStringList laidOutButtons(const QMessageBox& box) {
  QList<QAbstractButton*> shown;
  for (QAbstractButton* button : box.buttons()) {
    if (button->isVisible()) shown << button;
  }
  std::sort(shown.begin(), shown.end(), [](QAbstractButton* a, QAbstractButton* b) {
    return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
  });
  QStringList texts;
  for (QAbstractButton* button : shown) texts << button->text();
  return texts;
}

void actOnBoxWhenShown(const Action& action, SeenBox& seen, int attempts = 200) {
  QTimer::singleShot(10, [action, &seen, attempts] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible()) {
      if (attempts > 0) return actOnBoxWhenShown(action, seen, attempts - 1);
      ADD_FAILURE() << "no message box appeared";
      return;
    }
    seen.title = box->windowTitle();
    seen.text = box->text();
    seen.informativeText = box->informativeText();
    seen.icon = box->icon();
    seen.visibleButtons = laidOutButtons(*box);
    seen.defaultButton = box->defaultButton() ? box->defaultButton()->text() : QString();
    action(*box);
    // A box that ignores the action would hang the test; fail it instead.
    QTimer::singleShot(2000, box, [box] {
      if (!box->isVisible()) return;
      ADD_FAILURE() << "the box stayed open after the scripted action";
      box->done(0);
    });
  });
}

int runScripted(const MessageRequest& request, const Action& action, SeenBox& seen) {
  actOnBoxWhenShown(action, seen);
  return showMessageDialog(request);
}

MessageRequest req(const QString& text,
                   MsgKind kind,
                   const QStringList& buttons = {},
                   bool withCancel = false,
                   const QString& caption = {},
                   int defaultIndex = 0) {
  return {text, kind, buttons, withCancel, caption, defaultIndex, {}, {}};
}

const QStringList kModuleChoices{
    QStringLiteral("&Save\r\nSave your work, then close the module"),
    QStringLiteral("&Discard\r\nDiscard your work and close the module"),
    QStringLiteral("&Stay"),
};

}  // namespace

TEST(MessageDialog, AnswersWithTheModalResultOfTheButtonUsed) {
  // clang-format off
  const struct {
    const char* name;
    MessageRequest request;
    Action action;
    int expected;
  } cases[] = {
      {"FirstCommand",       req("Close?", MsgKind::Warning, kModuleChoices),              click("&Save"),    100},
      {"LastCommand",        req("Close?", MsgKind::Warning, kModuleChoices),              click("&Stay"),    102},
      // An empty entry shows no button, and the entries after it keep their numbers.
      {"AfterEmptyEntry",    req("Pick", MsgKind::Confirm, {"&One", "", "&Three"}),        click("&Three"),   102},
      {"CancelAsked",        req("Close?", MsgKind::Warning, kModuleChoices, true),        click("Cancel"),   mrCancel},
      // A lone command button must not become the answer to Escape or to the close box.
      {"EscapeOnLoneButton", req("Go on?", MsgKind::Information, {"&Continue"}),           pressEscape,       mrCancel},
      {"CloseOnCommands",    req("Close?", MsgKind::Warning, kModuleChoices),              closeWindow,       mrCancel},
      {"ConfirmYes",         req("Delete it?", MsgKind::Confirm),                          click("&Yes"),     mrYes},
      {"ConfirmNo",          req("Delete it?", MsgKind::Confirm),                          click("&No"),      mrNo},
      // "No" must not answer the Escape key: a dismissal is not a decision.
      {"ConfirmEscape",      req("Delete it?", MsgKind::Confirm),                          pressEscape,       mrCancel},
      {"ConfirmCancel",      req("Delete it?", MsgKind::Confirm, {}, true),                click("Cancel"),   mrCancel},
      {"ErrorOk",            req("Broken", MsgKind::Error),                                click("OK"),       mrOk},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeenBox seen;
    EXPECT_EQ(runScripted(c.request, c.action, seen), c.expected);
  }
}

TEST(MessageDialog, ShowsCaptionIconAndButtonsOfTheRequest) {
  // clang-format off
  const struct {
    const char* name;
    MessageRequest request;
    QString title;
    QMessageBox::Icon icon;
    QStringList buttons;
    QString defaultButton;
  } cases[] = {
      {"Warning",      req("t", MsgKind::Warning),              "Warning",      QMessageBox::Warning,     {"OK"},          "OK"},
      {"Error",        req("t", MsgKind::Error),                "Error",        QMessageBox::Critical,    {"OK"},          "OK"},
      {"Information",  req("t", MsgKind::Information),          "Information",  QMessageBox::Information, {"OK"},          "OK"},
      {"Confirm",      req("t", MsgKind::Confirm),              "Confirm",      QMessageBox::Question,    {"&Yes", "&No"}, "&Yes"},
      {"OwnCaption",   req("t", MsgKind::Error, {}, false, "Product name conflict"),
                                                             "Product name conflict", QMessageBox::Critical, {"OK"}, "OK"},
      {"CommandOrder", req("t", MsgKind::Warning, kModuleChoices, true),
                                                             "Warning",      QMessageBox::Warning,
                                                             {"&Save", "&Discard", "&Stay", "Cancel"}, "&Save"},
      {"DefaultIndex", req("t", MsgKind::Warning, kModuleChoices, false, {}, 1),
                                                             "Warning",      QMessageBox::Warning,
                                                             {"&Save", "&Discard", "&Stay"}, "&Discard"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SeenBox seen;
    runScripted(c.request, pressEscape, seen);
    EXPECT_EQ(seen.title, c.title);
    EXPECT_EQ(seen.icon, c.icon);
    EXPECT_EQ(seen.visibleButtons, c.buttons);
    EXPECT_EQ(seen.defaultButton, c.defaultButton);
  }
}

TEST(MessageDialog, ShowsTheNotesOfCommandButtonsAndPlainLineBreaks) {
  SeenBox seen;
  runScripted(req("Unsaved work.\r\nClose the module?", MsgKind::Warning, kModuleChoices),
              click("&Stay"), seen);
  EXPECT_EQ(seen.text, "Unsaved work.\nClose the module?");
  EXPECT_EQ(seen.informativeText,
            "Save: Save your work, then close the module\n"
            "Discard: Discard your work and close the module");
}

TEST(MessageDialog, ModelCodeReachesTheDialogOnceInstalled) {
  const MessageHandler previous = setMessageHandler({});
  installMessageDialog();
  SeenBox seen;
  actOnBoxWhenShown(click("&Discard"), seen);
  EXPECT_EQ(ShowMsg("Close?", MsgKind::Warning, kModuleChoices, false, "Close module"), 101);
  EXPECT_EQ(seen.title, "Close module");

  actOnBoxWhenShown(click("&Yes"), seen);
  EXPECT_TRUE(AskYesNo("Delete it?"));
  EXPECT_EQ(seen.icon, QMessageBox::Question);
  actOnBoxWhenShown(click("&No"), seen);
  EXPECT_FALSE(AskYesNo("Delete it?"));
  setMessageHandler(previous);
}

// A message that lists many items (the gaps an import joined, one long sentence) stays on the
// screen with its frame: its first paragraph is the message, the rest reads whole in a box that
// scrolls, and its button is in reach. The same for a long choice shown as a list.
TEST(MessageDialog, ALongTextScrollsAndTheBoxStaysOnTheScreen) {
  QString gaps = QStringLiteral(
      "An outer contour has been automatically detected and created.\r\nPlease check that the "
      "contour has been correctly specified.\r\n\r\nThe outline did not close; 90 gap(s) were "
      "joined:");
  for (int i = 1; i <= 90; ++i) gaps += QStringLiteral("\r\n0.0%1 mm at X: %2 Y: 7.5").arg(i % 10).arg(i);
  QString sentence;
  for (int i = 1; i <= 900; ++i) sentence += QStringLiteral("word%1 ").arg(i);
  const struct {
    const char* name;
    QString text;
    QString head;  // the message's first line
    QStringList buttons;
  } kCases[] = {
      {"ListOfGaps", gaps, "An outer contour has been automatically detected and created.", {}},
      {"OneLongLine", sentence.trimmed(), "word1 word2", {}},
      {"LongChoice", gaps, "An outer contour has been automatically detected and created.",
       QString(QStringLiteral("A,B,C,D,E,F,G,H,I,J,K,L,M,N")).split(u',')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QStringList notShown;
    QString message, rest;
    QTimer::singleShot(10, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      notShown = offScreen(*box, box->screen()->availableGeometry().size());
      if (auto* m = qobject_cast<QMessageBox*>(box)) {
        message = m->text();
      } else {
        for (QLabel* label : box->findChildren<QLabel*>())
          if (!label->text().isEmpty()) message = label->text();
      }
      if (auto* more = box->findChild<QPlainTextEdit*>()) rest = more->toPlainText();
      box->reject();
    });
    showMessageDialog(req(c.text, MsgKind::Information, c.buttons));
    EXPECT_TRUE(notShown.isEmpty()) << notShown.join(u'\n').toStdString();
    EXPECT_TRUE(message.startsWith(c.head)) << message.toStdString();
    // Nothing is lost between the message and the box below it.
    EXPECT_EQ((message + u' ' + rest).simplified(), QString(c.text).simplified());
  }
}

TEST(MessageDialog, ManyCommandsBecomeASearchableListWithTheSameAnswers) {
  QStringList countries;
  for (int i = 1; i <= 230; ++i) countries << QStringLiteral("%1: Country %1").arg(i);
  countries[46] = QStringLiteral("47: Norway");
  const auto pick = [&](const QString& typed, bool cancel) {
    QTimer::singleShot(10, [typed, cancel] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->windowTitle(), "Add price item to selector");
      auto* search = dialog->findChild<QLineEdit*>();
      ASSERT_NE(search, nullptr);
      QTest::keyClicks(search, typed);
      QTest::keyClick(search, cancel ? Qt::Key_Escape : Qt::Key_Return);
    });
    return showMessageDialog(req("Specify a selector value", MsgKind::Confirm, countries, true,
                                 "Add price item to selector"));
  };
  EXPECT_EQ(pick("norw", false), mrFirstCommand + 46);  // the first entry the search leaves
  EXPECT_EQ(pick("230", false), mrFirstCommand + 229);
  EXPECT_EQ(pick("norw", true), mrCancel);
  EXPECT_EQ(pick("no such land", false), mrCancel);  // nothing left to choose
}

namespace {

// The "Do not show this message again" box: shown under the message, its state handed back
// whichever way the box was closed; requests without it show none.
TEST(MessageDialogVerification, ReturnsTheBoxState) {
  // clang-format off
  const struct { const char* name; bool tick; Action action; bool expected; } kCases[] = {
      {"TickedThenOk",     true,  click("OK"),   true},
      {"UntickedThenOk",   false, click("OK"),   false},
      {"TickedThenEscape", true,  pressEscape,   true},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    bool checked = !c.expected;  // the dialog must overwrite it
    MessageRequest request = req("Note: Bottom side data has been mirrored", MsgKind::Information);
    request.verificationText = QStringLiteral("Do not show this message again");
    request.verificationChecked = &checked;
    SeenBox seen;
    QString boxText;
    const bool tick = c.tick;
    const Action action = c.action;
    actOnBoxWhenShown(
        [&boxText, tick, action](QMessageBox& box) {
          ASSERT_NE(box.checkBox(), nullptr);
          boxText = box.checkBox()->text();
          if (tick) box.checkBox()->setChecked(true);
          action(box);
        },
        seen);
    showMessageDialog(request);
    EXPECT_EQ(boxText, "Do not show this message again");
    EXPECT_EQ(checked, c.expected);
  }
  SeenBox seen;
  bool sawBox = true;
  actOnBoxWhenShown(
      [&sawBox](QMessageBox& box) {
        sawBox = box.checkBox() != nullptr;
        box.done(0);
      },
      seen);
  showMessageDialog(req("Plain", MsgKind::Information));
  EXPECT_FALSE(sawBox);
}

}  // namespace

// A save dialog tells which file type was chosen: the one asked for is preselected (the first when
// none or one out of range), and the one the user picks comes back.
TEST(FileDialog, ReturnsTheChosenFileType) {
  const QTemporaryDir dir;
  const QString filters = QStringLiteral("G-Code format (*.nc *.cnc);;Gerber format (*.gbr)");
  const struct { int ask, chosen; const char* preselected; } cases[] = {
      {0, 0, "G-Code format (*.nc *.cnc)"}, {0, 1, "G-Code format (*.nc *.cnc)"},
      {1, 0, "Gerber format (*.gbr)"}, {7, 1, "G-Code format (*.nc *.cnc)"}};
  for (const auto& [ask, chosen, expected] : cases) {
    SCOPED_TRACE(ask * 10 + chosen);
    // A name the chosen type lists: the dialog keeps no typed name that its filter hides.
    const QString path = dir.filePath(chosen == 0 ? QStringLiteral("out.nc") : QStringLiteral("out.gbr"));
    QString preselected;
    // Acts once the dialog is up, however long a loaded machine takes to show it; a dialog left
    // open would hold the test for good.
    std::function<void(int)> actWhenShown = [&](int attempts) {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog || !dialog->isVisible()) {
        if (attempts > 0) QTimer::singleShot(10, [&, attempts] { actWhenShown(attempts - 1); });
        else ADD_FAILURE() << "no file dialog appeared";
        return;
      }
      preselected = dialog->selectedNameFilter();
      dialog->selectNameFilter(filters.split(QStringLiteral(";;"))[chosen]);
      // The name typed as a user types it: selectFile goes through the folder model, which
      // lists the folder on a thread of its own and may drop a name it has not seen yet.
      dialog->setDirectory(dir.path());
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!name) {
        ADD_FAILURE() << "the file dialog has no name field";
        dialog->reject();
        return;
      }
      name->setText(QFileInfo(path).fileName());
      // Closed as accepted without QFileDialog's own checks of the typed name, which on some
      // machines keep the dialog open (a question about the file shown behind it).
      static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
    };
    QTimer::singleShot(10, [&] { actWhenShown(500); });
    int index = -1;
    FileNameRequest request;
    request.save = true;
    request.title = QStringLiteral("Save depanelization program");
    request.filters = filters;
    request.filterIndex = &index;
    request.selectedFilter = ask;
    EXPECT_EQ(showFileDialog(request), path);
    EXPECT_EQ(preselected, QLatin1String(expected));
    EXPECT_EQ(index, chosen);
  }
}

// An open question for several files lets the user select more than one and hands back every
// file, in the order chosen; a question for one file keeps the dialog to one.
TEST(FileDialog, AnOpenQuestionForSeveralFilesReturnsThemAll) {
  const QTemporaryDir dir;
  for (const char* name : {"a.gbr", "b.gbr"}) {
    QFile f(dir.filePath(QLatin1String(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  for (const bool several : {true, false}) {
    SCOPED_TRACE(several);
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QTimer::singleShot(10, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      mode = dialog->fileMode();
      auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      ASSERT_NE(name, nullptr);
      name->setText(several ? QStringLiteral("\"b.gbr\" \"a.gbr\"") : QStringLiteral("a.gbr"));  // as typed
      QMetaObject::invokeMethod(dialog, "accept");  // protected: as the Open button does
    });
    QStringList files{QStringLiteral("left over")};
    FileNameRequest request;
    request.title = QStringLiteral("Import");
    request.filters = QStringLiteral("All Files (*.*)");
    request.folder = dir.path();
    request.multiple = several;
    request.files = &files;
    const QString first = showFileDialog(request);
    if (several) {
      EXPECT_EQ(mode, QFileDialog::ExistingFiles);
      EXPECT_EQ(first, dir.filePath(QStringLiteral("b.gbr")));
      EXPECT_EQ(files, QStringList({dir.filePath(QStringLiteral("b.gbr")), dir.filePath(QStringLiteral("a.gbr"))}));
    } else {
      EXPECT_EQ(mode, QFileDialog::ExistingFile);
      EXPECT_EQ(first, dir.filePath(QStringLiteral("a.gbr")));
      EXPECT_EQ(files, QStringList{QStringLiteral("left over")});
    }
  }
}
