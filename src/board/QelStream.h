#pragma once

// Reading the native board stream ("BINQEL", versions up to 8) back into a board document. The
// objects write themselves (TQelBoard::WriteToStream and the WriteToStream of every model
// object); one parser reads every record kind and creates the objects by class ID.

#include "platform/Exception.h"

#include <QString>

#include <memory>

class QIODevice;
class TQelBoard;

// A stream the parser cannot turn into a board: an unexpected class ID, a newer version, a count
// or value the data cannot hold. Messages name the byte position.
struct EQelParserException : Exception {
  using Exception::Exception;
};
// A stream written by a newer version of the program: sound, but not ours to read.
struct EQelNewerVersion : EQelParserException {
  using EQelParserException::EQelParserException;
};

// A zip archive given where a product file belongs (a customer's CAM archive): it holds no board.
struct ENotAProductFile : EReadError {
  using EReadError::EReadError;
};

class TQelParser {
public:
  // The native stream that bytes hold: the bytes themselves, or a product file's or zip archive's
  // member "board.qel" (else its first member when that is a stream of the current kind), read
  // under the limits every customer's archive is read with. A zip without a board raises
  // ENotAProductFile, a member past the limits EArchiveError.
  static QByteArray NativeStreamOf(QByteArray bytes);
  // Reads a native stream, or a product file or plain zip archive that holds one (NativeStreamOf),
  // into a new board that the caller owns. A product file's magic is turned back into the zip
  // signature in the caller's stream when that stream is writable. Raises EQelParserException,
  // EReadError (truncated data, naming the byte position; ENotAProductFile), EArchiveError,
  // EIntOverflow (old scaled values out
  // of range); never returns null.
  static std::unique_ptr<TQelBoard> ParseQel(QIODevice& AStream);
  // Loads the whole file and reads it as above; a file that cannot be opened raises EFileError.
  static std::unique_ptr<TQelBoard> ParseQel(const QString& AFileName);
};
