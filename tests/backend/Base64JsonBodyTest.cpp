#include "backend/Base64JsonBody.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Read in small odd pieces, or from any position after a seek, the body is one JSON object: the
// other members as given (escapes included) and the last one the source's base64 text.
TEST(Base64JsonBody, ReadsInAnyPiecesAsTheWholeObject) {
  QByteArray source;
  for (int i = 0; i < 3 * 65536 + 1000; ++i) source.append(char(i * 31 + i / 7));
  for (const qsizetype length : {qsizetype(0), qsizetype(1), qsizetype(2), source.size()}) {
    QBuffer device;
    device.setData(source.left(length));
    device.open(QIODevice::ReadOnly);
    const QJsonObject fields{{"NVPs", "ProductName=\"Ä\"\r\nLayers=4\\"}, {"OwnerID", 7}, {"RelatedIds", QJsonArray{1, 2}}};
    Base64JsonBody body(fields, QStringLiteral("Zip"), device);

    QByteArray whole;
    char piece[7];
    for (qint64 n; (n = body.read(piece, sizeof piece)) > 0;) whole.append(piece, n);
    ASSERT_EQ(whole.size(), body.size()) << length;
    QJsonParseError error;
    QJsonObject parsed = QJsonDocument::fromJson(whole, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << length << ' ' << error.errorString().toStdString();
    EXPECT_EQ(QByteArray::fromBase64(parsed.take(QStringLiteral("Zip")).toString().toLatin1()), source.left(length));
    EXPECT_EQ(parsed, fields);

    for (const qint64 at : {body.size() - 1, body.size() - 5, body.size() / 2, qint64(3)}) {
      ASSERT_TRUE(body.seek(at)) << at;
      EXPECT_EQ(body.readAll(), whole.mid(at)) << length << ' ' << at;
    }
  }
}
