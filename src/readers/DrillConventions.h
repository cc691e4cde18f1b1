#pragma once

// What the main reader and the older drill reader share about drill files: the header line of
// a CAD system whose drill files begin without "M48", and the user's answer on zero suppression,
// which lasts for the rest of the run so that a set of files from one source asks once.

#include <QString>

#include <optional>

// The header text as the CAD system writes it (blanks included).
extern const QString kDrillCadHeaderText;

// The remembered answer, or the user's answer to the zero-suppression question (then
// remembered). True: leading zeros are omitted.
bool AskLeadingZerosOmitted();
std::optional<bool> RememberedLeadingZerosOmitted();
void RememberLeadingZerosOmitted(bool leadingOmitted);
// Forgets the answer: a new product asks again (and tests start as a new run would).
void ForgetLeadingZerosOmitted();
