#pragma once

#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <initializer_list>
#include <vector>

// Answers the program's questions from a script for as long as it lives, and records every
// message. A question (a confirmation, a choice among command buttons, or a message with
// Cancel) takes the next scripted answer; plain messages are answered with OK. A question with
// no answer left, and answers never asked for, fail the test.
//
//   ScriptedMessages messages{mrFirstCommand + 1, mrYes};
//   ...code under test...
//   EXPECT_EQ(messages.texts(), QStringList{"first question", "second question"});
class ScriptedMessages {
public:
  ScriptedMessages(std::initializer_list<int> answers = {}) : fAnswers(answers) {
    fPrevious =
        setMessageHandler([this](const MessageRequest& request) { return answer(request); });
  }
  ~ScriptedMessages() {
    setMessageHandler(std::move(fPrevious));
    if (!fAnswers.empty())
      ADD_FAILURE() << fAnswers.size()
                    << " scripted answer(s) left unused, the next: " << fAnswers.front();
  }
  ScriptedMessages(const ScriptedMessages&) = delete;
  ScriptedMessages& operator=(const ScriptedMessages&) = delete;

  void add(int answer) { fAnswers.push_back(answer); }

  const std::vector<MessageRequest>& requests() const { return fRequests; }
  QStringList texts() const {
    QStringList result;
    for (const MessageRequest& request : fRequests) result << request.text;
    return result;
  }

  static bool isQuestion(const MessageRequest& request) {
    return request.kind == MsgKind::Confirm || !request.buttons.isEmpty() || request.withCancel;
  }

private:
  int answer(const MessageRequest& request) {
    fRequests.push_back(request);
    if (!isQuestion(request)) return mrOk;
    if (fAnswers.empty()) {
      ADD_FAILURE() << "Unscripted question: " << request.text.toStdString();
      return mrCancel;
    }
    const int result = fAnswers.front();
    fAnswers.pop_front();
    return result;
  }

  std::deque<int> fAnswers;
  std::vector<MessageRequest> fRequests;
  MessageHandler fPrevious;
};
