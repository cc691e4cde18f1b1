#include "readers/DrillConventions.h"

#include "platform/Messages.h"

namespace {
std::optional<bool> gLeadingZerosOmitted;  // shared by all readers; read on the UI thread
}  // namespace

const QString kDrillCadHeaderText = QStringLiteral("NC OUTPUT FROM: EE DESIGNER BY VISIONICS ");

bool AskLeadingZerosOmitted() {
  if (!gLeadingZerosOmitted)
    gLeadingZerosOmitted = AskYesNo(QStringLiteral(
        "Unable to determine if drill file uses leading or trailing zero suppression.\r\n"
        "Interpret file with leading zero suppression?\r\n\r\n"
        "(If you are unsure, try \"Yes\". If the result is unsatisfactory, reload and try "
        "again with \"No\".)"));
  return *gLeadingZerosOmitted;
}

std::optional<bool> RememberedLeadingZerosOmitted() {
  return gLeadingZerosOmitted;
}

void RememberLeadingZerosOmitted(bool leadingOmitted) {
  gLeadingZerosOmitted = leadingOmitted;
}

void ForgetLeadingZerosOmitted() {
  gLeadingZerosOmitted.reset();
}
