#include "platform/Messages.h"

#include <QLoggingCategory>

#include <mutex>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcMessages, "qel.messages")

std::mutex& handlerMutex() {
  static std::mutex mutex;
  return mutex;
}

MessageHandler& installedHandler() {
  static MessageHandler handler;
  return handler;
}

int dispatch(const MessageRequest& request) {
  MessageHandler handler;
  {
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

MessageHandler setMessageHandler(MessageHandler handler) {
  const std::lock_guard lock(handlerMutex());
  return std::exchange(installedHandler(), std::move(handler));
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

bool AskYesNo(const QString& text, const QString& caption) {
  MessageRequest request;
  request.text = text;
  request.kind = MsgKind::Confirm;
  request.caption = caption;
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
