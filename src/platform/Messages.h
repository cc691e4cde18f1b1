#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

// How model code talks to the user: one message function, one Yes/No question, a text question
// and the file-name questions. The program
// installs a handler that shows real dialogs; tests install a scripted one; with no handler
// installed (tools, servers) messages go to the log and questions get the dismissal answer.

enum class MsgKind { Warning = 0, Error = 1, Information = 2, Confirm = 3 };  // "Warning", "Error", ...

// Modal results of the message functions.
constexpr int mrNone = 0;
constexpr int mrOk = 1;
constexpr int mrCancel = 2;  // also: the dialog was dismissed or could not be shown
constexpr int mrYes = 6;
constexpr int mrNo = 7;
constexpr int mrFirstCommand = 100;  // command button i answers 100 + i

struct MessageRequest {
  QString text;          // the instruction line
  MsgKind kind = MsgKind::Information;
  QStringList buttons;   // command buttons: "&Caption\r\nnote"; empty: the kind's standard buttons
  bool withCancel = false;
  QString caption;       // the window caption; empty: the kind's caption
  int defaultIndex = 0;  // the command button that is the default
  QString footer;        // a note under the buttons
  // A check box under the message ("Do not show this message again"); empty: none. Its state
  // comes back through verificationChecked, which starts unticked.
  QString verificationText;
  bool* verificationChecked = nullptr;
};
using MessageHandler = std::function<int(const MessageRequest&)>;

// Installs a handler and returns the one it replaced.
MessageHandler setMessageHandler(MessageHandler handler);

// Runs a question (a message, a text or a file-name question, as a whole) on a thread that may
// show dialogs and waits for it; a relay that cannot ask returns without running it, and the
// question takes the answer of a dismissed dialog.
using QuestionRelay = std::function<void(std::function<void()> question)>;
// While a scope lives on a thread, that thread's messages and questions go to relay instead of
// the handlers: they show dialogs, which only the windows' thread may, so a worker's questions
// are handed to the thread that waits for it (see Worker).
class MessageRelayScope {
public:
  explicit MessageRelayScope(QuestionRelay relay);
  ~MessageRelayScope();
  MessageRelayScope(const MessageRelayScope&) = delete;
  MessageRelayScope& operator=(const MessageRelayScope&) = delete;

private:
  QuestionRelay fRelay;
  const QuestionRelay* fPrevious;
};

// Runs a question that shows a window of its own (a dialog the caller builds) where questions are
// asked: here, or on a worker's waiting thread through the relay. A relay that cannot ask leaves
// it unrun: the caller keeps the answer of a dismissed dialog, so the question must hold its
// answer in shared state, since the relay may still hold it after this thread stopped waiting.
void RunQuestion(const std::function<void()>& question);

// A message with the kind's standard buttons, or a choice among command buttons; returns the
// modal result (100 + index for command buttons, mrCancel when dismissed).
int ShowMsg(const QString& text,
            MsgKind kind,
            const QStringList& buttons = {},
            bool withCancel = false,
            const QString& caption = {});
// The same for a request made in full (a default button other than the first, a footer).
int ShowMsg(const MessageRequest& request);
// An information with OK and a verification box; true when the user ticked the box (never when
// nobody could be asked).
bool ShowMsgWithVerification(const QString& caption,
                             const QString& title,
                             const QString& text,
                             const QString& verificationText);
// A confirmation with Yes and No; true for Yes.
bool AskYesNo(const QString& text, const QString& caption = {});
// "Warning", "Error", "Information", "Confirm".
QString msgKindCaption(MsgKind kind);

// Runs a user's command and shows the message of an exception it throws as an error: the body of
// a slot, which no exception may leave (a server that refuses or cannot be reached, say).
void RunReportingErrors(const std::function<void()>& command);
// The command wrapped for connecting: connect(button, &QPushButton::clicked, this,
// ReportingErrors([this] { ... }));
template <typename Command>
auto ReportingErrors(Command command) {
  return [command = std::move(command)] { RunReportingErrors(command); };
}

// --- text and file-name questions ----------------------------------------------------------------

// A text question: a one-line box with a prompt and a proposed value.
struct TextRequest {
  QString caption;
  QString prompt;
  QString value;          // proposed; on a repeated ask, what the user entered last
  bool password = false;  // echo as dots
  // Decides whether an entered text is accepted. False keeps the box open; a non-empty message
  // is shown to the user first. Unset: every text is accepted.
  std::function<bool(const QString& text, QString& message)> validator;
};
// The entered text, or nothing when the user cancels.
using TextHandler = std::function<std::optional<QString>(const TextRequest&)>;
TextHandler setTextHandler(TextHandler handler);
// Asks until the validator accepts or the user cancels; true with the text in value on OK.
bool InputQuery(const TextRequest& request, QString& value);

// An open or save file-name question.
struct FileNameRequest {
  bool save = false;
  QString title;
  QString filters;   // "Gerber files (*.gbr *.gtl);;All files (*)"
  QString fileName;  // proposed name
  QString folder;    // starting folder
  int selectedFilter = 0;  // 0-based index in filters of the type preselected; out of range: the first
  // When set, receives the 0-based index in filters of the file type the user chose.
  int* filterIndex = nullptr;
  // An open question that lets the user choose several files; the handler puts them all, in the
  // order chosen, into files and returns the first. A handler that leaves files alone chose one.
  bool multiple = false;
  QStringList* files = nullptr;
};
// The chosen path (the first of several), or "" when the user cancels.
using FileNameHandler = std::function<QString(const FileNameRequest&)>;
FileNameHandler setFileNameHandler(FileNameHandler handler);
// "" when cancelled or when nobody can be asked.
QString AskOpenFileName(const QString& title,
                        const QString& filters,
                        const QString& fileName = {},
                        const QString& folder = {});
// The files chosen in one open question, in their order; empty when cancelled.
QStringList AskOpenFileNames(const QString& title,
                             const QString& filters,
                             const QString& fileName = {},
                             const QString& folder = {});
// With filterIndex: on entry the index of the type to preselect, on return the type chosen.
QString AskSaveFileName(const QString& title,
                        const QString& filters,
                        const QString& fileName = {},
                        const QString& folder = {},
                        int* filterIndex = nullptr);
