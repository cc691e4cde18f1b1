#pragma once

// Fixes the user's number and date formats for the time of a test, whatever the system's locale:
// a test that reads a number written for people asserts the separators the user chose.

#include "platform/UserFormat.h"

#include <gtest/gtest.h>

#include <QString>
#include <QtGlobal>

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

  // A number written with a decimal point, as the user's format writes it.
  static QString inUserFormat(QString dotted) { return dotted.replace(u'.', userFormat().DecimalSeparator); }
};

// Runs check under a German desktop's user format, then under the system's own. ctest runs the
// tests that use it again under LC_ALL=de_DE.UTF-8, where the system's separator is a comma too.
template <class Check>
void inCommaAndSystemFormats(Check check) {
  for (const bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "decimal comma" : "system format");
    std::optional<ScopedUserFormat> format;
    if (fixed) format.emplace(ScopedUserFormat::german());
    if (fixed || qEnvironmentVariable("LC_ALL").startsWith(QLatin1String("de_DE"))) {
      ASSERT_EQ(userFormat().DecimalSeparator, u',');
    }
    check();
  }
}
