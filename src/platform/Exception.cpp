/*
 * Holds each error's text twice, as the QString message and as the UTF-8 bytes that what()
 * returns, and gives the run-time error kinds their default texts.
 */
#include "platform/Exception.h"

// fUtf8 is built from fMessage because the parameter has been moved from; fMessage must stay
// declared first.
Exception::Exception(QString message) : fMessage(std::move(message)), fUtf8(fMessage.toUtf8()) {}

void Exception::SetMessage(QString message) {
  fMessage = std::move(message);
  fUtf8 = fMessage.toUtf8();
}

const char* Exception::what() const noexcept { return fUtf8.constData(); }

EIntOverflow::EIntOverflow() : Exception(QStringLiteral("Integer overflow")) {}
ERangeError::ERangeError() : Exception(QStringLiteral("Range check error")) {}
EAssertionFailed::EAssertionFailed() : Exception(QStringLiteral("Assertion failure")) {}
EZeroDivide::EZeroDivide() : Exception(QStringLiteral("Division by zero")) {}
EInvalidOp::EInvalidOp() : Exception(QStringLiteral("Invalid floating point operation")) {}

void raiseListIndexError(qsizetype index) {
  throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
