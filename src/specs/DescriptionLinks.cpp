/*
 * Turns addresses in plain descriptions into links and controls what a click on one does.
 * SetupDescriptionBox switches off the box's own link handling and passes clicks to
 * OpenDescriptionLink, which checks the scheme and asks before it opens anything.
 */
#include "specs/DescriptionLinks.h"

#include "platform/Messages.h"
#include "widgets/OpenDocument.h"

#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolTip>
#include <QUrl>

QString LinkifiedDescription(const QString& plainText) {
  static const QRegularExpression kLink(QStringLiteral(R"((?:https?://|mailto:)[^\s<>"']+)"),
                                        QRegularExpression::CaseInsensitiveOption);
  QString html;
  // Marks the end of the last match. The pieces are escaped one by one, because escaping the whole
  // text first would put entities into the addresses that the pattern reads.
  qsizetype at = 0;
  for (auto it = kLink.globalMatch(plainText); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    html += plainText.mid(at, m.capturedStart() - at).toHtmlEscaped();
    const QString url = m.captured().toHtmlEscaped();
    html += QStringLiteral("<a href=\"%1\">%1</a>").arg(url);
    at = m.capturedEnd();
  }
  html += plainText.mid(at).toHtmlEscaped();
  html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  // Blanks and line breaks as typed: the box's plain text is what goes back into the product.
  return QStringLiteral("<html><body style=\"white-space: pre-wrap\">") + html + QStringLiteral("</body></html>");
}

bool OpenDescriptionLink(const QString& target) {
  const QUrl url(target.trimmed(), QUrl::StrictMode);
  // The scheme is tested here again, so the rule holds however the link came into the box.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))) {
    ShowMsg(QStringLiteral("Only web and mail links open from a description:\r\n") + target, MsgKind::Error);
    return false;
  }
  if (!AskYesNo(QStringLiteral("Open this link?\r\n") + url.toString(), QStringLiteral("Open link"))) return false;
  return OpenDocument(url.toString());
}

void SetupDescriptionBox(QTextBrowser& box) {
  // With both off the box neither loads the target itself nor passes it to the desktop.
  box.setOpenLinks(false);
  box.setOpenExternalLinks(false);
  QObject::connect(&box, &QTextBrowser::anchorClicked, &box,
                   [](const QUrl& url) { OpenDescriptionLink(url.toString()); });
  // Qt sends an empty URL when the pointer leaves a link, which clears the hint.
  QObject::connect(&box, &QTextBrowser::highlighted, &box, [&box](const QUrl& url) {
    box.setToolTip(url.isEmpty() ? QString() : url.toString());
  });
}
