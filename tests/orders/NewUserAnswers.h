#pragma once

#include "platform/Messages.h"

#include <QString>
#include <QStringList>

// Questions answered as a new user goes on (Yes, Continue, or the first command of a choice; no link filter
// of their own), typed texts left as offered; messages recorded.
class NewUserAnswers {
public:
  NewUserAnswers() {
    fPrevious = setMessageHandler([this](const MessageRequest& r) {
      texts << r.text;
      if (r.kind != MsgKind::Confirm) return mrOk;
      questions << r.text;
      if (r.text.contains(QStringLiteral("as a link filter"))) return mrNo;
      for (qsizetype i = 0; i < r.buttons.size(); ++i)
        if (r.buttons[i].startsWith(QStringLiteral("&Continue"))) return int(mrFirstCommand + i);
      return r.buttons.isEmpty() ? mrYes : mrFirstCommand;
    });
    fPreviousText = setTextHandler([this](const TextRequest& r) -> std::optional<QString> {
      texts << r.caption;
      return r.value;
    });
  }
  ~NewUserAnswers() {
    setMessageHandler(std::move(fPrevious));
    setTextHandler(std::move(fPreviousText));
  }
  QString joined() const { return texts.join(u'|'); }
  QStringList texts, questions;

private:
  MessageHandler fPrevious;
  TextHandler fPreviousText;
};
