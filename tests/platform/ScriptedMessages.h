#pragma once

#include "platform/Messages.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <deque>
#include <initializer_list>
#include <optional>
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

// Answers text and file-name questions from scripts, as ScriptedMessages does for messages: a
// text answer of std::nullopt is Cancel, a file answer of "" is Cancel. Questions beyond the
// script, and answers left unused, fail the test; so does a choice of several files (addFiles)
// for a question that takes one.
//
//   ScriptedInputs inputs({"first try", std::nullopt}, {"/tmp/out.pdf"});
// (parentheses: with braces the two lists would become one list of text answers)
class ScriptedInputs {
public:
  ScriptedInputs(std::initializer_list<std::optional<QString>> texts = {},
                 std::initializer_list<QString> files = {})
      : fTexts(texts) {
    for (const QString& file : files) fFiles.push_back({file});
    fPreviousText = setTextHandler([this](const TextRequest& r) -> std::optional<QString> {
      fTextRequests.push_back(r);
      if (fTexts.empty()) {
        ADD_FAILURE() << "Unscripted text question: " << r.prompt.toStdString();
        return std::nullopt;
      }
      std::optional<QString> answer = fTexts.front();
      fTexts.pop_front();
      return answer;
    });
    fPreviousFile = setFileNameHandler([this](const FileNameRequest& r) {
      fFileRequests.push_back(r);
      if (fFiles.empty()) {
        ADD_FAILURE() << "Unscripted file question: " << r.title.toStdString();
        return QString();
      }
      const QStringList answer = fFiles.front();
      fFiles.pop_front();
      if (!fileTypes.empty()) {
        if (r.filterIndex) *r.filterIndex = fileTypes.front();
        fileTypes.pop_front();
      }
      if (answer.size() > 1 && !r.multiple)
        ADD_FAILURE() << "Several files chosen for a one-file question: " << r.title.toStdString();
      if (r.multiple && r.files) *r.files = answer;
      return answer.value(0);
    });
  }
  ~ScriptedInputs() {
    setTextHandler(std::move(fPreviousText));
    setFileNameHandler(std::move(fPreviousFile));
    if (!fTexts.empty() || !fFiles.empty())
      ADD_FAILURE() << fTexts.size() + fFiles.size() << " scripted input(s) left unused";
  }
  ScriptedInputs(const ScriptedInputs&) = delete;
  ScriptedInputs& operator=(const ScriptedInputs&) = delete;

  void addText(std::optional<QString> answer) { fTexts.push_back(std::move(answer)); }
  void addFile(const QString& answer) { fFiles.push_back({answer}); }
  // Several files chosen at once, in this order.
  void addFiles(const QStringList& answer) { fFiles.push_back(answer); }
  // The file type chosen with each file answer, in order (0-based; the first type when empty).
  std::deque<int> fileTypes;
  const std::vector<TextRequest>& textRequests() const { return fTextRequests; }
  const std::vector<FileNameRequest>& fileRequests() const { return fFileRequests; }

private:
  std::deque<std::optional<QString>> fTexts;
  std::deque<QStringList> fFiles;
  std::vector<TextRequest> fTextRequests;
  std::vector<FileNameRequest> fFileRequests;
  TextHandler fPreviousText;
  FileNameHandler fPreviousFile;
};
