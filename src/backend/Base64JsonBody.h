#pragma once

#include "utils/Base64PartsDevice.h"

class QJsonObject;

// A JSON object as a request body whose last member is a string holding the base64 text of a
// device's whole content, made from the device piece by piece as the body is read. The source
// must stay open and unchanged while the body is read.
class Base64JsonBody final : public Base64PartsDevice {
public:
  Base64JsonBody(const QJsonObject& fields, const QString& name, QIODevice& source);
};
