#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// How model code talks to the user: one message function and one Yes/No question. The program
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
};
using MessageHandler = std::function<int(const MessageRequest&)>;

// Installs a handler and returns the one it replaced.
MessageHandler setMessageHandler(MessageHandler handler);

// A message with the kind's standard buttons, or a choice among command buttons; returns the
// modal result (100 + index for command buttons, mrCancel when dismissed).
int ShowMsg(const QString& text,
            MsgKind kind,
            const QStringList& buttons = {},
            bool withCancel = false,
            const QString& caption = {});
// A confirmation with Yes and No; true for Yes.
bool AskYesNo(const QString& text, const QString& caption = {});
// "Warning", "Error", "Information", "Confirm".
QString msgKindCaption(MsgKind kind);
