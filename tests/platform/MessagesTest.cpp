#include "platform/Messages.h"

#include "platform/ScriptedMessages.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QtGlobal>

namespace {

QStringList gLogged;

void collectLog(QtMsgType, const QMessageLogContext&, const QString& message) {
  gLogged << message;
}

TEST(Messages, WithoutHandlerLogsAndDismisses) {
  const MessageHandler saved = setMessageHandler({});
  gLogged.clear();
  const QtMessageHandler oldLog = qInstallMessageHandler(collectLog);
  const int shown = ShowMsg("Disk full", MsgKind::Error);
  const int chosen = ShowMsg("Which one?", MsgKind::Confirm, {"&A\r\nfirst", "&B"}, true, "Pick");
  const bool yes = AskYesNo("Delete everything?");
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
  const MessageHandler saved = setMessageHandler([&](const MessageRequest& r) {
    seen.push_back(r);
    return mrFirstCommand + 1;
  });
  const int result =
      ShowMsg("Which side?", MsgKind::Confirm, {"&Top\r\nnote", "&Bottom"}, true, "Place mark");
  const bool yes = AskYesNo("Sure?", "Close");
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
  const MessageHandler saved = setMessageHandler([&](const MessageRequest&) {
    ++outerCalls;
    return mrNo;
  });
  {
    ScriptedMessages messages{mrYes, mrFirstCommand + 2};
    EXPECT_EQ(ShowMsg("Saved.", MsgKind::Information), mrOk);  // not a question: no answer used
    EXPECT_TRUE(AskYesNo("First?"));
    EXPECT_EQ(ShowMsg("Second?", MsgKind::Information, {"a", "b", "c"}), 102);
    EXPECT_EQ(messages.texts(), (QStringList{"Saved.", "First?", "Second?"}));
    EXPECT_EQ(messages.requests().at(2).buttons.size(), 3);
  }
  EXPECT_FALSE(AskYesNo("Back to the outer handler?"));
  EXPECT_EQ(outerCalls, 1);
  setMessageHandler(saved);
}

TEST(ScriptedMessagesTest, FailsOnUnscriptedQuestionsAndUnusedAnswers) {
  EXPECT_NONFATAL_FAILURE(
      {
        ScriptedMessages messages;
        EXPECT_EQ(ShowMsg("Keep?", MsgKind::Warning, {}, true), mrCancel);
      },
      "Unscripted question: Keep?");
  EXPECT_NONFATAL_FAILURE({ ScriptedMessages messages{mrYes}; },
                          "1 scripted answer(s) left unused");
}

}  // namespace
