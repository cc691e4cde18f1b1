#pragma once

// Fixes the user's number and date formats for the time of a test, whatever the system's locale:
// a test that reads a number written for people asserts the separators the user chose.

#include "platform/UserFormat.h"

#include <optional>

class ScopedUserFormat {
public:
  explicit ScopedUserFormat(const UserFormatSettings& settings) { setUserFormatForTesting(settings); }
  ~ScopedUserFormat() { setUserFormatForTesting(std::nullopt); }
  ScopedUserFormat(const ScopedUserFormat&) = delete;
  ScopedUserFormat& operator=(const ScopedUserFormat&) = delete;

  // A German desktop's: decimal comma, grouping point, "14.12.2026" and "22:05".
  static UserFormatSettings german() {
    UserFormatSettings s;
    s.DecimalSeparator = u',';
    s.ThousandSeparator = u'.';
    s.DateSeparator = u'.';
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    s.ShortTimeFormat = QStringLiteral("hh:nn");
    return s;
  }
};
