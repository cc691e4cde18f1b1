#include "backend/Base64JsonBody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

Base64JsonBody::Base64JsonBody(const QJsonObject& fields, const QString& name, QIODevice& source) {
  // The other members as the JSON writer escapes them, the brace left open for the last one.
  QByteArray head = QJsonDocument(fields).toJson(QJsonDocument::Compact);
  head.chop(1);
  if (!fields.isEmpty()) head += ',';
  head += QJsonDocument(QJsonArray{name}).toJson(QJsonDocument::Compact).mid(1).chopped(1) + ":\"";
  AddText(head);
  AddBase64(source, Base64::Run);
  AddText("\"}");
  Open();
}
