/*
 * Reads and writes the numbers of edit fields and opens web pages for the specification frames.
 * The readers fall back to the caller's default on unreadable text and show no message, while
 * OpenWebPage reports what it refuses.
 */
#include "specs/ProdSpecFields.h"

#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "widgets/OpenDocument.h"

#include <QLineEdit>
#include <QUrl>

QString userFloat(const QString& pattern, double v) { return FormatFloat(pattern, v, userFormat()); }

// Parses into a local variable, so a failed conversion yields def and not a partial result.
double readUserFloat(const QLineEdit* e, double def) {
  double v = 0;
  return TryUserStrToFloat(e->text(), v, userFormat()) ? v : def;
}

int32_t readUserInt(const QLineEdit* e, int32_t def) {
  int32_t v = 0;
  return TryStrToInt(e->text().trimmed(), v) ? v : def;
}

bool OpenWebPage(const QString& url) {
  if (url.trimmed().isEmpty()) {
    ShowMsg(QStringLiteral("No address is set for this page (settings \"ManualURL\" and \"DatasheetURL\" of "
                           "section \"Connection\")."),
            MsgKind::Information);
    return false;
  }
  const QUrl u(url.trimmed(), QUrl::StrictMode);
  if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")) ||
      u.host().isEmpty()) {
    ShowMsg(QStringLiteral("Only web addresses (http or https) are opened: ") + url, MsgKind::Error);
    return false;
  }
  return OpenDocument(u.toString());
}
