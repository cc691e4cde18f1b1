#pragma once

#include <QString>

class QTextBrowser;

// Product and connector descriptions are server texts: their links open only for web and mail
// addresses, and only after the user has seen where they lead.

// The text as HTML with http, https and mailto addresses made links (everything else escaped).
QString LinkifiedDescription(const QString& plainText);
// Opens a clicked description link: other schemes are refused with a message; web and mail
// addresses open after a Yes to a question that shows the target. True when it was opened.
bool OpenDescriptionLink(const QString& target);
// A description box whose links go through OpenDescriptionLink and show their target as a hint.
void SetupDescriptionBox(QTextBrowser& box);
