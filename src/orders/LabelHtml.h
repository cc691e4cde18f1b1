#pragma once

#include <QString>

// The price engine's breakdown and summary texts are written in a label dialect: a line break is
// a break, font sizes are points and <IND x="n"> moves to a column. This gives the same text as
// Qt rich text, for every screen that shows them.
QString LabelHtmlToRichText(QString html);
