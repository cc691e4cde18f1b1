#pragma once

// Expands data made by the Unix compress program (LZW, ".Z" files). ODB++ jobs may store a layer's
// or a user symbol's features file compressed that way.

#include <QByteArray>
#include <QString>

// On success data holds exactly the decoded bytes and the result is true. On failure data is left
// as it was, the result is false and error (when given) says why: a bad header, a code width above
// 16 bits, or a code that the string table cannot hold (corrupt data). All state lives in the
// call, so several decodings may run at once.
bool UnixUncompress(QByteArray& data, QString* error = nullptr);
// True when data starts with the compress program's magic bytes.
bool IsUnixCompressed(const QByteArray& data);

// The largest code width the header of compressed data declares; the decoder reads up to 16.
int UnixCompressMaxBits(const QByteArray& data);
