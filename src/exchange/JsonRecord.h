#pragma once

// Reading the records of the exchange formats (job files, CircuitData packages): both match keys
// the same way and pass over what they do not know the same way.

#include "platform/Json.h"
#include "platform/Messages.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

// Keys match ignoring the case of A to Z only.
inline bool jsonKeyIs(const QString& key, QLatin1StringView name) {
  if (key.size() != name.size()) return false;
  for (qsizetype i = 0; i < key.size(); ++i) {
    char16_t a = key.at(i).unicode();
    char16_t b = static_cast<unsigned char>(name.at(i).toLatin1());
    if (a >= u'a' && a <= u'z') a -= 32;
    if (b >= u'a' && b <= u'z') b -= 32;
    if (a != b) return false;
  }
  return true;
}

// Reads the members of the object that is the next value; `member` reads the value of a key it
// knows and returns false for one it does not. An unknown member's value is passed over whole
// and reported as `prefix` + key: taking its members for the record's own would end the record
// at its closing brace and lose what follows. A value that is no object is passed over whole and
// leaves the record cleared.
template <typename Member>
void readJsonRecord(JsonReader& r, QStringList& msgs, const QString& prefix, Member member) {
  r.Read();
  if (r.TokenType() != JsonToken::StartObject) {
    r.Skip();
    return;
  }
  while (r.Read() && r.TokenType() != JsonToken::EndObject) {
    const QString key = r.Value();
    if (!member(key)) {
      msgs << prefix + key;
      r.SkipValue();
    }
  }
}

// What reading a file had to say, one box a line, as the reader met them. A file with more lines
// than anyone reads one by one (a hostile one may hold thousands of unknown keys) would hold the
// user in front of a modal box per key: past the first ten, one last box says how many there were.
inline void showReadMessages(const QStringList& msgs) {
  constexpr qsizetype kShown = 10;
  for (qsizetype i = 0; i < msgs.size() && i < kShown; ++i) ShowMsg(msgs.at(i), MsgKind::Warning);
  if (msgs.size() > kShown)
    ShowMsg(QStringLiteral("... %1 messages in all.").arg(msgs.size()), MsgKind::Warning);
}
