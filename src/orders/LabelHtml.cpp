/*
 * Rewrites the label markup by successive text substitutions into HTML for Qt; an indent mark
 * becomes three hard spaces whatever its x value, so columns are only approximated.
 */
#include "orders/LabelHtml.h"

#include <QRegularExpression>

QString LabelHtmlToRichText(QString html) {
  static const QRegularExpression size(QStringLiteral("(<FONT)([^>]*)size=\"(\\d+)\""),
                                       QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression ind(QStringLiteral("<IND x=\"\\d+\">"),
                                      QRegularExpression::CaseInsensitiveOption);
  html.replace(size, QStringLiteral("\\1\\2style=\"font-size:\\3pt\""));
  html.replace(ind, QStringLiteral("&nbsp;&nbsp;&nbsp;"));
  html.replace(QLatin1String("\r\n"), QLatin1String("<br>"));
  return html;
}
