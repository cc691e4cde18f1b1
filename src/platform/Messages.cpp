/*
 * Takes questions from model code to whichever handler is installed, and hands back the dismissal
 * answer when there is none. The three handler slots are shared by the whole process under one
 * mutex, while the relay pointer belongs to each thread. An asking function looks at the relay
 * first: if one is set, it sends a closure that calls the same function again, and the handler
 * lookup then happens on the thread where the relay runs it. Handlers must therefore be installed
 * before the first question, or that question is only logged.
 */
#include "platform/Messages.h"

#include "platform/Exception.h"

#include <QLoggingCategory>

#include <exception>
#include <memory>
#include <mutex>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcMessages, "qel.messages")

std::mutex& handlerMutex() {
  // A function-local static is built on first use, so a handler can be installed even while other
  // static objects are still being initialised.
  static std::mutex mutex;
  return mutex;
}

MessageHandler& installedHandler() {
  static MessageHandler handler;
  return handler;
}

TextHandler& installedTextHandler() {
  static TextHandler handler;
  return handler;
}

FileNameHandler& installedFileNameHandler() {
  static FileNameHandler handler;
  return handler;
}

// Returns a copy made under the lock, so the caller runs the handler with the mutex free. A
// handler may then ask a further question or install another handler without blocking on this
// non-recursive mutex.
template <typename Handler>
Handler currentHandler(Handler& slot) {
  const std::lock_guard lock(handlerMutex());
  return slot;
}

// Not owned: points at fRelay inside the innermost live MessageRelayScope of this thread, or is
// null.
thread_local const QuestionRelay* tRelay = nullptr;

// On a thread with a relay the question is asked where the relay runs it, and keeps its
// dismissal answer when nobody does. The answer lives with the question, which the relay may
// still hold after this thread stopped waiting.
template <class T, class Ask>
T relayed(T dismissed, Ask ask) {
  // Shared by this frame and the closure, so a question that runs late still writes to live
  // memory. If the relay never runs it, the value is still dismissed.
  auto answer = std::make_shared<T>(std::move(dismissed));
  (*tRelay)([answer, ask = std::move(ask)]() mutable { *answer = ask(); });
  return *answer;
}

QString askFileName(FileNameRequest request) {
  if (tRelay) return relayed(QString(), [request] { return askFileName(request); });
  const FileNameHandler handler = currentHandler(installedFileNameHandler());
  if (handler) return handler(request);
  qCWarning(lcMessages).noquote() << request.title + QStringLiteral(": nobody to choose a file");
  return {};
}

// The list lives on the thread that runs the handler: a relayed question hands back a copy.
QStringList askFileNames(FileNameRequest request) {
  // Must come before the address of files is taken. Relaying only the inner askFileName would give
  // the handler a pointer into the stack of a thread that may have stopped waiting.
  if (tRelay) return relayed(QStringList(), [request] { return askFileNames(request); });
  QStringList files;
  request.multiple = true;
  request.files = &files;
  const QString first = askFileName(request);
  // An empty first path means cancelled, even if the handler put something into files.
  if (first.isEmpty()) return {};
  if (files.isEmpty()) files << first;
  return files;
}

int dispatch(const MessageRequest& request) {
  if (tRelay) return relayed(mrCancel, [request] { return dispatch(request); });
  MessageHandler handler;
  {
    // The lock ends with this block, before the handler runs, because a dialog can lead to another
    // message that needs the same mutex.
    const std::lock_guard lock(handlerMutex());
    handler = installedHandler();
  }
  if (handler) return handler(request);
  // Tools and servers have nobody to ask: log it and take the answer of a dismissed dialog.
  const QString caption =
      request.caption.isEmpty() ? msgKindCaption(request.kind) : request.caption;
  qCWarning(lcMessages).noquote() << caption + QStringLiteral(": ") + request.text;
  return mrCancel;
}

}  // namespace

// Handing back the old handler lets a caller restore it later; installing an empty one brings back
// the logging fallback.
MessageHandler setMessageHandler(MessageHandler handler) {
  const std::lock_guard lock(handlerMutex());
  return std::exchange(installedHandler(), std::move(handler));
}

// Scopes nest: each keeps the pointer it replaced, so they must end in reverse order on the thread
// that made them. The thread-local pointer refers to this object's own fRelay, which is why the
// scope cannot be copied.
MessageRelayScope::MessageRelayScope(QuestionRelay relay)
    : fRelay(std::move(relay)), fPrevious(tRelay) {
  tRelay = &fRelay;
}

MessageRelayScope::~MessageRelayScope() {
  tRelay = fPrevious;
}

void RunQuestion(const std::function<void()>& question) {
  if (tRelay)
    (*tRelay)(question);
  else
    question();
}

int ShowMsg(const QString& text,
            MsgKind kind,
            const QStringList& buttons,
            bool withCancel,
            const QString& caption) {
  MessageRequest request;
  request.text = text;
  request.kind = kind;
  request.buttons = buttons;
  request.withCancel = withCancel;
  request.caption = caption;
  return dispatch(request);
}

int ShowMsg(const MessageRequest& request) {
  return dispatch(request);
}

bool ShowMsgWithVerification(const QString& caption,
                             const QString& title,
                             const QString& text,
                             const QString& verificationText) {
  bool checked = false;
  MessageRequest request;
  request.text = title;
  request.footer = text;
  request.kind = MsgKind::Information;
  request.caption = caption;
  request.verificationText = verificationText;
  request.verificationChecked = &checked;
  // A dismissed message counts as unticked, whatever state the handler left in the box.
  if (dispatch(request) == mrCancel) return false;
  return checked;
}

bool AskYesNo(const QString& text, const QString& caption) {
  MessageRequest request;
  request.text = text;
  request.kind = MsgKind::Confirm;
  request.caption = caption;
  // No, a dismissed dialog and nobody to ask all give false, so phrase the question so that false
  // is the harmless answer.
  return dispatch(request) == mrYes;
}

QString msgKindCaption(MsgKind kind) {
  switch (kind) {
    case MsgKind::Warning:
      return QStringLiteral("Warning");
    case MsgKind::Error:
      return QStringLiteral("Error");
    case MsgKind::Information:
      return QStringLiteral("Information");
    case MsgKind::Confirm:
      return QStringLiteral("Confirm");
  }
  return {};
}

TextHandler setTextHandler(TextHandler handler) {
  const std::lock_guard lock(handlerMutex());
  return std::exchange(installedTextHandler(), std::move(handler));
}

FileNameHandler setFileNameHandler(FileNameHandler handler) {
  const std::lock_guard lock(handlerMutex());
  return std::exchange(installedFileNameHandler(), std::move(handler));
}

bool InputQuery(const TextRequest& request, QString& value) {
  if (tRelay) {
    using Answer = std::optional<QString>;
    // The whole loop is relayed, so the validator and its warnings run where the dialog does. The
    // closure changes its own copy of value; a cancel and an unrun question both come back as
    // nullopt and leave the caller's value alone.
    const Answer answer = relayed(Answer(), [request, value]() mutable -> Answer {
      if (!InputQuery(request, value)) return std::nullopt;
      return value;
    });
    if (answer) value = *answer;
    return answer.has_value();
  }
  const TextHandler handler = currentHandler(installedTextHandler());
  if (!handler) {
    qCWarning(lcMessages).noquote()
        << request.caption + QStringLiteral(": nobody to answer ") + request.prompt;
    return false;
  }
  // The box "stays open" by being asked again with what was entered: the same for the real
  // dialog and for a script, so a validator behaves alike in both.
  TextRequest ask = request;
  // Ends only on a cancel or an accepted text, so a scripted handler must eventually give one of
  // them. If "abc" is rejected, the next request proposes "abc" instead of the original value.
  for (;;) {
    const std::optional<QString> answer = handler(ask);
    if (!answer) return false;
    QString message;
    if (!request.validator || request.validator(*answer, message)) {
      value = *answer;
      return true;
    }
    // A rejection without a message asks again silently.
    if (!message.isEmpty()) ShowMsg(message, MsgKind::Warning, {}, false, request.caption);
    ask.value = *answer;
  }
}

QString AskOpenFileName(const QString& title,
                        const QString& filters,
                        const QString& fileName,
                        const QString& folder) {
  // Filled by position: the leading bool is save, so the order of the fields in FileNameRequest
  // matters here.
  return askFileName({false, title, filters, fileName, folder});
}

QStringList AskOpenFileNames(const QString& title,
                             const QString& filters,
                             const QString& fileName,
                             const QString& folder) {
  return askFileNames({false, title, filters, fileName, folder});
}

QString AskSaveFileName(const QString& title,
                        const QString& filters,
                        const QString& fileName,
                        const QString& folder,
                        int* filterIndex) {
  // Without filterIndex the first file type is preselected.
  const int preselected = filterIndex ? *filterIndex : 0;
  return askFileName({true, title, filters, fileName, folder, preselected, filterIndex});
}

// Exceptions that are neither Exception nor derived from std::exception still leave this function.
void RunReportingErrors(const std::function<void()>& command) {
  try {
    command();
  } catch (const Exception& e) {
    ShowMsg(e.Message(), MsgKind::Error);
  } catch (const std::exception& e) {  // out of memory, a container's range check
    ShowMsg(QString::fromUtf8(e.what()), MsgKind::Error);
  }
}
