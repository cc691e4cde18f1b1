#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

// The root of every error the program raises on purpose. The message is what the user sees.
class Exception : public std::exception {
public:
  explicit Exception(QString message);
  const QString& Message() const noexcept { return fMessage; }
  // For a handler that adds what it knows and raises the same exception on (`throw;`), so that
  // its kind, which callers may catch by, stays.
  void SetMessage(QString message);
  const char* what() const noexcept override;

private:
  QString fMessage;
  QByteArray fUtf8;  // what() must return storage that lives as long as the exception
};

// The run-time library's error kinds that model code raises by name.
struct EIntOverflow : Exception {
  EIntOverflow();
  using Exception::Exception;
};
struct ERangeError : Exception {
  ERangeError();
  using Exception::Exception;
};
struct EAssertionFailed : Exception {
  EAssertionFailed();  // "Assertion failure"
  using Exception::Exception;
};
struct EZeroDivide : Exception {
  EZeroDivide();
  using Exception::Exception;
};
struct EInvalidOp : Exception {
  EInvalidOp();
  using Exception::Exception;
};
struct EConvertError : Exception {
  using Exception::Exception;
};
struct EListError : Exception {
  using Exception::Exception;
};
struct EReadError : Exception {
  using Exception::Exception;
};
// Files and folders that cannot be read or written.
struct EFileError : Exception {
  using Exception::Exception;
};
// What the program recognises but will not take: a file of its own kind that is not valid, a
// command of a format it does not support.
struct ENotSupportedException : Exception {
  using Exception::Exception;
};

// Raises "List index out of bounds (index)".
[[noreturn]] void raiseListIndexError(qsizetype index);
// Raises it unless 0 <= index < count.
inline void checkListIndex(qsizetype index, qsizetype count) {
  if (index < 0 || index >= count) raiseListIndexError(index);
}
