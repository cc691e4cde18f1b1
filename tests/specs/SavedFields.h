#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <vector>

// One field of a specification frame: how a user enters it, where the product keeps it, and what
// it must hold after saving.
struct SavedField {
  const char* field;
  std::function<void()> enter;
  std::function<QString()> stored;
  QString expected;
};

// Enters every field, saves, and reads each one back. A field the product already holds would
// prove nothing, so that is a failure too.
inline void expectSaved(const std::function<void()>& save, const std::vector<SavedField>& fields) {
  for (const SavedField& f : fields)
    EXPECT_NE(f.stored(), f.expected) << f.field << " already holds the value";
  for (const SavedField& f : fields) f.enter();
  save();
  for (const SavedField& f : fields) EXPECT_EQ(f.stored(), f.expected) << f.field;
}

inline QString savedNumber(double v) { return QString::number(v); }
