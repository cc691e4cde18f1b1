#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The postal line of an address by the country's custom (the backend's country numbers): the
// post code with the country's prefix, then the city, or the city first where that is the custom.
// Unless NoCountry, the country's name follows after ", " (OneLine) or on a line of its own (CR LF).
QString FormatPostalAddress(const QString& PostCode, const QString& City, int32_t CountryID, bool NoCountry, bool OneLine);

// A quotation number as it is shown: "-" after its 6th and after its 10th character (where the
// number goes on past them): "14112323201234567" gives "141123-2320-1234567".
QString FormatQuoteNumber(const QString& s);

// Centred HTML anchors, one per caption, one per line: the link is the prefix followed by the
// value of the same index (the caption itself where there is no value). Texts are escaped.
QString MakeHtmlLinks(const QStringList& captions, const QStringList& values, const QString& prefix);

// The text with every tag from "<" to the next ">" removed; a "<" that no ">" closes stays.
QString StripHtmlTags(const QString& text);
