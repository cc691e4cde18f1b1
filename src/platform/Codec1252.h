#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Windows-1252 text of old files. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the control characters of the same value, so every byte survives a round
// trip; characters outside the code page are written as '?', one per character.
namespace Codec1252 {
QString decode(QByteArrayView bytes);
QByteArray encode(QStringView text);
}  // namespace Codec1252
