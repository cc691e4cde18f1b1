// Work on a worker thread: its questions are asked on the owner's thread, Cancel and failures
// reach the owner. Gates the test opens order the threads; nothing depends on how fast they run.

#include "platform/Worker.h"

#include "platform/Cancellation.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <vector>

namespace {

// Answers every question and notes the thread it was asked on: a message with mrYes to a
// confirmation and mrFirstCommand + 1 otherwise, a text question with "Panel 2", a file name
// with "/jobs/a.tgz" (followed by "/jobs/b.tgz" where several may be chosen).
struct Answerer {
  Answerer() {
    fPrevious = setMessageHandler([this](const MessageRequest& r) {
      threads.push_back(std::this_thread::get_id());
      texts << r.text;
      return r.kind == MsgKind::Confirm ? mrYes : mrFirstCommand + 1;
    });
    fPreviousText = setTextHandler([this](const TextRequest& r) {
      threads.push_back(std::this_thread::get_id());
      texts << r.prompt;
      return std::optional<QString>(QStringLiteral("Panel 2"));
    });
    fPreviousFile = setFileNameHandler([this](const FileNameRequest& r) {
      threads.push_back(std::this_thread::get_id());
      texts << r.title;
      if (r.multiple && r.files) *r.files = QStringList({"/jobs/a.tgz", "/jobs/b.tgz"});
      return QStringLiteral("/jobs/a.tgz");
    });
  }
  ~Answerer() {
    setMessageHandler(std::move(fPrevious));
    setTextHandler(std::move(fPreviousText));
    setFileNameHandler(std::move(fPreviousFile));
  }
  std::vector<std::thread::id> threads;
  QStringList texts;
  MessageHandler fPrevious;
  TextHandler fPreviousText;
  FileNameHandler fPreviousFile;
};

TEST(Worker, AsksTheWorksQuestionsOnTheOwnersThread) {
  Answerer answerer;
  int choice = 0;
  bool yes = false;
  QString name;
  QString file;
  QStringList files;
  Worker worker([&] {
    choice = ShowMsg(QStringLiteral("Which step?"), MsgKind::Confirm, {"a", "b"});
    yes = AskYesNo(QStringLiteral("Go on?"));
    ShowMsg(QStringLiteral("Two rows are on no layer"), MsgKind::Warning);
    TextRequest text;
    text.prompt = QStringLiteral("Name:");
    if (!InputQuery(text, name)) name = QStringLiteral("none");
    file = AskOpenFileName(QStringLiteral("Open job"), QString());
    files = AskOpenFileNames(QStringLiteral("Open jobs"), QString());
  });
  EXPECT_TRUE(worker.Finish());
  EXPECT_EQ(answerer.texts, QStringList({"Which step?", "Go on?", "Two rows are on no layer",
                                         "Name:", "Open job", "Open jobs"}));
  ASSERT_EQ(answerer.threads.size(), 6u);
  for (std::thread::id id : answerer.threads) EXPECT_EQ(id, std::this_thread::get_id());
  EXPECT_EQ(choice, mrYes);  // a Confirm: the handler's answer came back
  EXPECT_TRUE(yes);
  EXPECT_EQ(name, QStringLiteral("Panel 2"));
  EXPECT_EQ(file, QStringLiteral("/jobs/a.tgz"));
  EXPECT_EQ(files, QStringList({"/jobs/a.tgz", "/jobs/b.tgz"}));
  // Outside a worker nothing is relayed.
  EXPECT_EQ(ShowMsg(QStringLiteral("Here"), MsgKind::Information), mrFirstCommand + 1);
  EXPECT_EQ(answerer.threads.back(), std::this_thread::get_id());
}

TEST(Worker, CalledOffWorkGivesNoResult) {
  {  // stopped at its next check
    std::promise<void> gate;
    bool passed = false;
    Worker worker([&] {
      gate.get_future().wait();
      ThrowIfCancelled();
      passed = true;
    });
    worker.Cancel();
    gate.set_value();
    EXPECT_FALSE(worker.Finish());
    EXPECT_FALSE(passed);
  }
  {  // called off after its last check: what it made is not taken
    std::promise<void> ended;
    Worker worker([&] { ended.set_value(); });
    ended.get_future().wait();
    worker.Cancel();
    EXPECT_FALSE(worker.Finish());
  }
}

TEST(Worker, AFailureOfTheWorkReachesTheOwner) {
  Worker worker([] { throw Exception(QStringLiteral("Matrix file is missing")); });
  try {
    worker.Finish();
    ADD_FAILURE() << "no failure raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Matrix file is missing"));
  }
}

// An owner that goes away while its work waits for an answer must not wait for ever: the work
// is told Cancel, and nobody is asked.
TEST(Worker, GoingAwayAnswersAWaitingQuestionWithCancel) {
  Answerer answerer;
  std::promise<void> asking;
  int answer = -1;
  {
    Worker worker([&] {
      asking.set_value();
      answer = ShowMsg(QStringLiteral("Which step?"), MsgKind::Confirm, {"a", "b"});
    });
    asking.get_future().wait();
  }
  EXPECT_EQ(answer, mrCancel);
  EXPECT_TRUE(answerer.texts.isEmpty());
}

}  // namespace
