/*
 * Converts typed coordinates to nanometres and builds the terms address from an office record.
 * Input that fails its test is rejected or replaced by the default page; the two page settings are
 * read from the configuration at each call.
 */
#include "ImportDialogsLogic.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

// The user's number format is tried first, then the plain one. 1.5 mm gives 1500000 and 1 inch
// gives 25400000; the limit is about 2147.48 mm. On false, nm stays untouched.
bool CoordFieldToNm(const QString& text, bool inch, int32_t& nm) {
  double v = 0;
  if (!TryUserStrToFloat(text.trimmed(), v, userFormat()) && !TryStrToFloat(text.trimmed(), v)) return false;
  const double scaled = v * (inch ? 25400000.0 : 1000000.0);
  // Tested before the cast, because converting an out-of-range double to an integer is undefined.
  if (!std::isfinite(scaled) || std::abs(scaled) >= double(std::numeric_limits<int32_t>::max())) return false;
  nm = int32_t(Round(scaled));
  return true;
}

TQelPoint NoCoordPoint() {
  return {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
}

QString TermsUrl(const QString& officeUrl, const QString& defaultUrl) {
  QString host = officeUrl.trimmed();
  // The record may carry a scheme or a trailing "/"; what is left must be a bare host name.
  host.remove(QRegularExpression(QStringLiteral("^https?://"), QRegularExpression::CaseInsensitiveOption));
  while (host.endsWith(u'/')) host.chop(1);
  static const QRegularExpression hostName(
      QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,62}[A-Za-z0-9])?)*(?::[0-9]{1,5})?$"));
  // A remaining path, space or user name fails the pattern and gives the default.
  if (host.isEmpty() || !hostName.match(host).hasMatch()) return defaultUrl;
  return QStringLiteral("https://") + host + QStringLiteral("/terms.html");
}

QString ViaManualPage() {
  return TIniFile(ConfigIniPath())
      .ReadString(QStringLiteral("Import"), QStringLiteral("ViaManualPage"), QStringLiteral("https://example.com/manual/vias.html"));
}

QString DefaultTermsPage() {
  return TIniFile(ConfigIniPath())
      .ReadString(QStringLiteral("Import"), QStringLiteral("DefaultTermsPage"), QStringLiteral("https://example.com/terms.html"));
}
