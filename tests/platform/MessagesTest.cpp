/*
 * Checks the functions that put messages, text questions and file questions to the user through
 * replaceable handlers. Each setter installs a handler for the whole process and returns the
 * previous one, so a test saves it and puts it back before it ends. ScriptedMessages and
 * ScriptedInputs wrap this up: they answer from a prepared list, record the requests, and
 * ScriptedMessages gives way to the earlier handler at the end of its scope. With no handler set,
 * the questions count as cancelled.
 */
#include "platform/Messages.h"

#include "platform/Exception.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QtGlobal>

#include <functional>
#include <stdexcept>

namespace {

// Shared by the tests that install collectLog and never emptied by it, so a test that compares the
// list has to clear it first.
QStringList gLogged;

void collectLog(QtMsgType, const QMessageLogContext&, const QString& message) {
  gLogged << message;
}

TEST(Messages, WithoutHandlerLogsAndDismisses) {
  const MessageHandler saved = setMessageHandler({});
  gLogged.clear();
  const QtMessageHandler oldLog = qInstallMessageHandler(collectLog);
  const int shown = ShowMsg("Disk full", MsgKind::Error);
  // The log line starts with the caption when one is given, here Pick, and otherwise with the name
  // of the kind. The buttons do not appear in it.
  const int chosen = ShowMsg("Which one?", MsgKind::Confirm, {"&A\r\nfirst", "&B"}, true, "Pick");
  const bool yes = AskYesNo("Delete everything?");
  // The results wait in locals until both global handlers are restored; the checks come after
  // that.
  qInstallMessageHandler(oldLog);
  setMessageHandler(saved);

  EXPECT_EQ(shown, mrCancel);
  EXPECT_EQ(chosen, mrCancel);
  EXPECT_FALSE(yes);
  EXPECT_EQ(gLogged,
            (QStringList{"Error: Disk full", "Pick: Which one?", "Confirm: Delete everything?"}));
}

TEST(Messages, HandlerGetsTheWholeRequest) {
  std::vector<MessageRequest> seen;
  // The handler picks the second button: command buttons are numbered from mrFirstCommand, which
  // is 100, so it returns 101. The same number answers the yes/no question and counts as no there.
  const MessageHandler saved = setMessageHandler([&](const MessageRequest& r) {
    seen.push_back(r);
    return mrFirstCommand + 1;
  });
  const int result =
      ShowMsg("Which side?", MsgKind::Confirm, {"&Top\r\nnote", "&Bottom"}, true, "Place mark");
  const bool yes = AskYesNo("Sure?", "Close");
  // The handler refers to locals of this test, so it has to be gone before the ASSERT below, which
  // can leave the function early.
  setMessageHandler(saved);

  EXPECT_EQ(result, 101);
  EXPECT_FALSE(yes);  // only Yes means yes
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].text, "Which side?");
  EXPECT_EQ(seen[0].kind, MsgKind::Confirm);
  EXPECT_EQ(seen[0].buttons, (QStringList{"&Top\r\nnote", "&Bottom"}));
  EXPECT_TRUE(seen[0].withCancel);
  EXPECT_EQ(seen[0].caption, "Place mark");
  EXPECT_EQ(seen[0].defaultIndex, 0);
  EXPECT_EQ(seen[1].text, "Sure?");
  EXPECT_EQ(seen[1].kind, MsgKind::Confirm);
  EXPECT_TRUE(seen[1].buttons.isEmpty());
  EXPECT_FALSE(seen[1].withCancel);
  EXPECT_EQ(seen[1].caption, "Close");
}

TEST(Messages, AskYesNoIsTrueOnlyForYes) {
  // clang-format off
  const struct { int answer; bool expected; } kAnswers[] = {
      {mrYes, true}, {mrNo, false}, {mrCancel, false}, {mrOk, false}, {mrFirstCommand, false},
  };
  // clang-format on
  for (const auto& c : kAnswers) {
    SCOPED_TRACE(c.answer);
    // Lives for one pass of the loop, so an answer left unused is reported under the row it
    // belongs to.
    ScriptedMessages messages{c.answer};
    EXPECT_EQ(AskYesNo("Continue?"), c.expected);
  }
}

TEST(Messages, KindCaptions) {
  EXPECT_EQ(msgKindCaption(MsgKind::Warning), "Warning");
  EXPECT_EQ(msgKindCaption(MsgKind::Error), "Error");
  EXPECT_EQ(msgKindCaption(MsgKind::Information), "Information");
  EXPECT_EQ(msgKindCaption(MsgKind::Confirm), "Confirm");
}

TEST(ScriptedMessagesTest, AnswersInOrderRecordsAndRestores) {
  int outerCalls = 0;
  // Stands in for a handler that was installed earlier. A count of 1 at the end proves that the
  // scripted scope kept its three messages to itself and that only the question after it came
  // through here.
  const MessageHandler saved = setMessageHandler([&](const MessageRequest&) {
    ++outerCalls;
    return mrNo;
  });
  {
    ScriptedMessages messages{mrYes, mrFirstCommand + 2};
    EXPECT_EQ(ShowMsg("Saved.", MsgKind::Information), mrOk);  // not a question: no answer used
    EXPECT_TRUE(AskYesNo("First?"));
    // The buttons turn this into a question despite its Information kind, so it takes the second
    // answer: 100 + 2 is the third button, c.
    EXPECT_EQ(ShowMsg("Second?", MsgKind::Information, {"a", "b", "c"}), 102);
    EXPECT_EQ(messages.texts(), (QStringList{"Saved.", "First?", "Second?"}));
    EXPECT_EQ(messages.requests().at(2).buttons.size(), 3);
  }
  EXPECT_FALSE(AskYesNo("Back to the outer handler?"));
  EXPECT_EQ(outerCalls, 1);
  setMessageHandler(saved);
}

TEST(ScriptedMessagesTest, FailsOnUnscriptedQuestionsAndUnusedAnswers) {
  // The macro wants exactly one failure with the given text, so the check inside must hold: an
  // unscripted question is reported and then answered with mrCancel. The cancel button is what
  // makes this message a question.
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedMessages messages;
        EXPECT_EQ(ShowMsg("Keep?", MsgKind::Warning, {}, true), mrCancel);
      },
      "Unscripted question: Keep?");
  // The failure comes from the destructor, hence the braces that end the object's life within the
  // statement.
  EXPECT_NONFATAL_FAILURE({ ScriptedMessages messages{mrYes}; },
                          "1 scripted answer(s) left unused");
}

}  // namespace

namespace {

// Accepts only whole numbers; an empty entry is refused silently, other text with a message.
bool wholeNumber(const QString& text, QString& message) {
  if (text.isEmpty()) return false;
  bool ok = false;
  text.toInt(&ok);
  if (!ok) message = QStringLiteral("\"%1\" is not a whole number").arg(text);
  return ok;
}

}  // namespace

TEST(Messages, TextQuestionStaysOpenUntilTheValidatorAccepts) {
  // clang-format off
  const struct { const char* name; std::vector<std::optional<QString>> answers; bool ok; QString value;
                 // warnings lists the refusals shown, proposed the text each box opened with. For
                 // x1 and then 7 the boxes open with 5 and x1, and one warning appears between
                 // them.
                 QStringList warnings; QStringList proposed; } cases[] = {
      {"AcceptedAtOnce",      {QString("12")},                         true,  "12", {}, {"5"}},
      {"RefusedWithMessage",  {QString("x1"), QString("7")},           true,  "7",
       {"\"x1\" is not a whole number"}, {"5", "x1"}},
      {"RefusedSilently",     {QString(""), QString("8")},             true,  "8", {}, {"5", ""}},
      {"CancelledAfterError", {QString("x"), std::nullopt},            false, "unchanged",
       {"\"x\" is not a whole number"}, {"5", "x"}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Given no answers on purpose: a refusal has to be a plain notice, and one that asked
    // something would fail here as unscripted.
    ScriptedMessages messages;
    ScriptedInputs inputs;
    for (const auto& a : c.answers) inputs.addText(a);
    TextRequest request{"Copies", "How many copies?", "5", false, wholeNumber};
    // A marker value. After a cancel it must still be there, even if an earlier entry was typed
    // and refused.
    QString value = "unchanged";
    EXPECT_EQ(InputQuery(request, value), c.ok);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(messages.texts(), c.warnings);
    QStringList proposed;
    for (const TextRequest& r : inputs.textRequests()) proposed << r.value;
    EXPECT_EQ(proposed, c.proposed);  // a repeated box shows what the user typed
  }
}

TEST(Messages, PasswordEchoAndFileQuestionsReachTheHandler) {
  // The first list answers text questions, the second file questions in order. An empty file name
  // stands for cancel.
  ScriptedInputs inputs({QString("secret")}, {"/tmp/a.gbr", ""});
  QString value;
  ASSERT_TRUE(InputQuery({"Login", "Password", "", true, {}}, value));
  EXPECT_TRUE(inputs.textRequests().at(0).password);
  EXPECT_EQ(AskOpenFileName("Open", "Gerber (*.gbr)", "a.gbr", "/tmp"), "/tmp/a.gbr");
  EXPECT_EQ(AskSaveFileName("Save", "PDF (*.pdf)", "b.pdf"), "");
  ASSERT_EQ(inputs.fileRequests().size(), 2u);
  const FileNameRequest& open = inputs.fileRequests()[0];
  EXPECT_FALSE(open.save);
  EXPECT_EQ(open.filters, "Gerber (*.gbr)");
  EXPECT_EQ(open.fileName, "a.gbr");
  EXPECT_EQ(open.folder, "/tmp");
  EXPECT_TRUE(inputs.fileRequests()[1].save);
}

// An open question for several files hands back all of them in the order chosen; a handler that
// answers with one file, and a cancel, still give what they mean.
TEST(Messages, SeveralFilesComeBackInTheOrderChosen) {
  ScriptedInputs inputs;
  // The names are deliberately unsorted, so a list sorted on its way back would fail the
  // comparison.
  inputs.addFiles({"/tmp/b.gbr", "/tmp/a.gbr", "/tmp/c.drl"});
  inputs.addFile("/tmp/one.gbr");
  inputs.addFile("");
  EXPECT_EQ(AskOpenFileNames("Import", "All Files (*.*)", "", "/tmp"),
            QStringList({"/tmp/b.gbr", "/tmp/a.gbr", "/tmp/c.drl"}));
  EXPECT_EQ(AskOpenFileNames("Import", "All Files (*.*)"), QStringList{"/tmp/one.gbr"});
  // A cancel gives an empty list, not a list holding one empty name.
  EXPECT_EQ(AskOpenFileNames("Import", "All Files (*.*)"), QStringList());
  ASSERT_EQ(inputs.fileRequests().size(), 3u);
  const FileNameRequest& first = inputs.fileRequests()[0];
  EXPECT_TRUE(first.multiple);
  EXPECT_FALSE(first.save);
  EXPECT_EQ(first.folder, "/tmp");
}

TEST(Messages, TextAndFileQuestionsWithoutHandlerAreCancelled) {
  const TextHandler savedText = setTextHandler({});
  const FileNameHandler savedFile = setFileNameHandler({});
  // Takes up what the unanswered questions may log; the lines are not compared in this test.
  const QtMessageHandler oldLog = qInstallMessageHandler(collectLog);
  QString value = "kept";
  EXPECT_FALSE(InputQuery({"Name", "Your name", "x", false, {}}, value));
  EXPECT_EQ(AskOpenFileName("Open", "*"), "");
  qInstallMessageHandler(oldLog);
  setTextHandler(savedText);
  setFileNameHandler(savedFile);
  EXPECT_EQ(value, "kept");
}

TEST(Messages, VerificationBoxStateComesBack) {
  for (const bool ticked : {true, false}) {
    SCOPED_TRACE(ticked);
    MessageRequest seen;
    const MessageHandler old = setMessageHandler([&seen, ticked](const MessageRequest& r) {
      seen = r;
      // The state of the box travels back through this pointer, apart from the button result. It
      // is tested first because a request may come without one.
      if (r.verificationChecked) *r.verificationChecked = ticked;
      return mrOk;
    });
    EXPECT_EQ(ShowMsgWithVerification("Bottom data mirrored", "Note: mirrored", "Hint",
                                      "Do not show this message again"),
              ticked);
    setMessageHandler(old);
    EXPECT_EQ(seen.caption, "Bottom data mirrored");
    EXPECT_EQ(seen.text, "Note: mirrored");
    EXPECT_EQ(seen.footer, "Hint");
    EXPECT_EQ(seen.verificationText, "Do not show this message again");
  }
  // Nobody to ask: the box counts as unticked, so the message comes again next time.
  const MessageHandler old = setMessageHandler(nullptr);
  EXPECT_FALSE(ShowMsgWithVerification("c", "t", "x", "Do not show this message again"));
  setMessageHandler(old);
}

// A slot's command: what it raises becomes one error box with its text, and nothing leaves.
TEST(Messages, ReportingErrorsShowsWhatTheCommandRaises) {
  // clang-format off
  const struct { const char* name; std::function<void()> command; QStringList shown; } cases[] = {
      {"Nothing",       [] {},                                               {}},
      {"OurException",  [] { throw Exception(QStringLiteral("refused")); }, {QStringLiteral("refused")}},
      {"StdException",  [] { throw std::out_of_range("past the end"); },    {QStringLiteral("past the end")}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedMessages messages;
    // ReportingErrors only wraps the command; the second pair of parentheses runs it.
    EXPECT_NO_THROW(ReportingErrors(c.command)());
    EXPECT_EQ(messages.texts(), c.shown);
  }
}
