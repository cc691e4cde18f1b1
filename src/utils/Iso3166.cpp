/*
 * Translates between ISO 3166-1 countries, their codes and names, and the backend's own country
 * numbers and flag images. Two constant tables carry the data: the ISO table is indexed directly
 * by the enum value, while the backend table is searched from the top by id, image or alpha-2
 * code. The alpha-2 code is the one link between them, so a conversion from one numbering to the
 * other passes through it. The backend table covers fewer countries, so a valid ISO country may
 * have no backend number. Lookups that fail return cyUnknown, 0 or an empty string, depending on
 * their result type.
 */
#include "utils/Iso3166.h"

#include <iterator>

namespace {

// A row's position is its TIso3166Item value, so the rows must stand in the order of the enum. The
// static_assert after the table compares just the number of rows: two swapped rows would still
// compile and give wrong codes. The codes are plain ASCII and fit in char, but names such as
// "Åland Islands" and "Türkiye" need char16_t.
struct CountryRow {
  const char* alpha2;
  const char* alpha3;
  const char16_t* name;
};

// Generated from the iso-codes package's ISO 3166-1 list, sorted by English short name.
// clang-format off
const CountryRow kCountries[] = {
    {"AF", "AFG", u"Afghanistan"},
    {"AX", "ALA", u"Åland Islands"},
    {"AL", "ALB", u"Albania"},
    {"DZ", "DZA", u"Algeria"},
    {"AS", "ASM", u"American Samoa"},
    {"AD", "AND", u"Andorra"},
    {"AO", "AGO", u"Angola"},
    {"AI", "AIA", u"Anguilla"},
    {"AQ", "ATA", u"Antarctica"},
    {"AG", "ATG", u"Antigua and Barbuda"},
    {"AR", "ARG", u"Argentina"},
    {"AM", "ARM", u"Armenia"},
    {"AW", "ABW", u"Aruba"},
    {"AU", "AUS", u"Australia"},
    {"AT", "AUT", u"Austria"},
    {"AZ", "AZE", u"Azerbaijan"},
    {"BS", "BHS", u"Bahamas"},
    {"BH", "BHR", u"Bahrain"},
    {"BD", "BGD", u"Bangladesh"},
    {"BB", "BRB", u"Barbados"},
    {"BY", "BLR", u"Belarus"},
    {"BE", "BEL", u"Belgium"},
    {"BZ", "BLZ", u"Belize"},
    {"BJ", "BEN", u"Benin"},
    {"BM", "BMU", u"Bermuda"},
    {"BT", "BTN", u"Bhutan"},
    {"BO", "BOL", u"Bolivia, Plurinational State of"},
    {"BQ", "BES", u"Bonaire, Sint Eustatius and Saba"},
    {"BA", "BIH", u"Bosnia and Herzegovina"},
    {"BW", "BWA", u"Botswana"},
    {"BV", "BVT", u"Bouvet Island"},
    {"BR", "BRA", u"Brazil"},
    {"IO", "IOT", u"British Indian Ocean Territory"},
    {"BN", "BRN", u"Brunei Darussalam"},
    {"BG", "BGR", u"Bulgaria"},
    {"BF", "BFA", u"Burkina Faso"},
    {"BI", "BDI", u"Burundi"},
    {"CV", "CPV", u"Cabo Verde"},
    {"KH", "KHM", u"Cambodia"},
    {"CM", "CMR", u"Cameroon"},
    {"CA", "CAN", u"Canada"},
    {"KY", "CYM", u"Cayman Islands"},
    {"CF", "CAF", u"Central African Republic"},
    {"TD", "TCD", u"Chad"},
    {"CL", "CHL", u"Chile"},
    {"CN", "CHN", u"China"},
    {"CX", "CXR", u"Christmas Island"},
    {"CC", "CCK", u"Cocos (Keeling) Islands"},
    {"CO", "COL", u"Colombia"},
    {"KM", "COM", u"Comoros"},
    {"CG", "COG", u"Congo"},
    {"CD", "COD", u"Congo, The Democratic Republic of the"},
    {"CK", "COK", u"Cook Islands"},
    {"CR", "CRI", u"Costa Rica"},
    {"CI", "CIV", u"Côte d'Ivoire"},
    {"HR", "HRV", u"Croatia"},
    {"CU", "CUB", u"Cuba"},
    {"CW", "CUW", u"Curaçao"},
    {"CY", "CYP", u"Cyprus"},
    {"CZ", "CZE", u"Czechia"},
    {"DK", "DNK", u"Denmark"},
    {"DJ", "DJI", u"Djibouti"},
    {"DM", "DMA", u"Dominica"},
    {"DO", "DOM", u"Dominican Republic"},
    {"EC", "ECU", u"Ecuador"},
    {"EG", "EGY", u"Egypt"},
    {"SV", "SLV", u"El Salvador"},
    {"GQ", "GNQ", u"Equatorial Guinea"},
    {"ER", "ERI", u"Eritrea"},
    {"EE", "EST", u"Estonia"},
    {"SZ", "SWZ", u"Eswatini"},
    {"ET", "ETH", u"Ethiopia"},
    {"FK", "FLK", u"Falkland Islands (Malvinas)"},
    {"FO", "FRO", u"Faroe Islands"},
    {"FJ", "FJI", u"Fiji"},
    {"FI", "FIN", u"Finland"},
    {"FR", "FRA", u"France"},
    {"GF", "GUF", u"French Guiana"},
    {"PF", "PYF", u"French Polynesia"},
    {"TF", "ATF", u"French Southern Territories"},
    {"GA", "GAB", u"Gabon"},
    {"GM", "GMB", u"Gambia"},
    {"GE", "GEO", u"Georgia"},
    {"DE", "DEU", u"Germany"},
    {"GH", "GHA", u"Ghana"},
    {"GI", "GIB", u"Gibraltar"},
    {"GR", "GRC", u"Greece"},
    {"GL", "GRL", u"Greenland"},
    {"GD", "GRD", u"Grenada"},
    {"GP", "GLP", u"Guadeloupe"},
    {"GU", "GUM", u"Guam"},
    {"GT", "GTM", u"Guatemala"},
    {"GG", "GGY", u"Guernsey"},
    {"GN", "GIN", u"Guinea"},
    {"GW", "GNB", u"Guinea-Bissau"},
    {"GY", "GUY", u"Guyana"},
    {"HT", "HTI", u"Haiti"},
    {"HM", "HMD", u"Heard Island and McDonald Islands"},
    {"VA", "VAT", u"Holy See (Vatican City State)"},
    {"HN", "HND", u"Honduras"},
    {"HK", "HKG", u"Hong Kong"},
    {"HU", "HUN", u"Hungary"},
    {"IS", "ISL", u"Iceland"},
    {"IN", "IND", u"India"},
    {"ID", "IDN", u"Indonesia"},
    {"IR", "IRN", u"Iran, Islamic Republic of"},
    {"IQ", "IRQ", u"Iraq"},
    {"IE", "IRL", u"Ireland"},
    {"IM", "IMN", u"Isle of Man"},
    {"IL", "ISR", u"Israel"},
    {"IT", "ITA", u"Italy"},
    {"JM", "JAM", u"Jamaica"},
    {"JP", "JPN", u"Japan"},
    {"JE", "JEY", u"Jersey"},
    {"JO", "JOR", u"Jordan"},
    {"KZ", "KAZ", u"Kazakhstan"},
    {"KE", "KEN", u"Kenya"},
    {"KI", "KIR", u"Kiribati"},
    {"KP", "PRK", u"Korea, Democratic People's Republic of"},
    {"KR", "KOR", u"Korea, Republic of"},
    {"KW", "KWT", u"Kuwait"},
    {"KG", "KGZ", u"Kyrgyzstan"},
    {"LA", "LAO", u"Lao People's Democratic Republic"},
    {"LV", "LVA", u"Latvia"},
    {"LB", "LBN", u"Lebanon"},
    {"LS", "LSO", u"Lesotho"},
    {"LR", "LBR", u"Liberia"},
    {"LY", "LBY", u"Libya"},
    {"LI", "LIE", u"Liechtenstein"},
    {"LT", "LTU", u"Lithuania"},
    {"LU", "LUX", u"Luxembourg"},
    {"MO", "MAC", u"Macao"},
    {"MG", "MDG", u"Madagascar"},
    {"MW", "MWI", u"Malawi"},
    {"MY", "MYS", u"Malaysia"},
    {"MV", "MDV", u"Maldives"},
    {"ML", "MLI", u"Mali"},
    {"MT", "MLT", u"Malta"},
    {"MH", "MHL", u"Marshall Islands"},
    {"MQ", "MTQ", u"Martinique"},
    {"MR", "MRT", u"Mauritania"},
    {"MU", "MUS", u"Mauritius"},
    {"YT", "MYT", u"Mayotte"},
    {"MX", "MEX", u"Mexico"},
    {"FM", "FSM", u"Micronesia, Federated States of"},
    {"MD", "MDA", u"Moldova, Republic of"},
    {"MC", "MCO", u"Monaco"},
    {"MN", "MNG", u"Mongolia"},
    {"ME", "MNE", u"Montenegro"},
    {"MS", "MSR", u"Montserrat"},
    {"MA", "MAR", u"Morocco"},
    {"MZ", "MOZ", u"Mozambique"},
    {"MM", "MMR", u"Myanmar"},
    {"NA", "NAM", u"Namibia"},
    {"NR", "NRU", u"Nauru"},
    {"NP", "NPL", u"Nepal"},
    {"NL", "NLD", u"Netherlands"},
    {"NC", "NCL", u"New Caledonia"},
    {"NZ", "NZL", u"New Zealand"},
    {"NI", "NIC", u"Nicaragua"},
    {"NE", "NER", u"Niger"},
    {"NG", "NGA", u"Nigeria"},
    {"NU", "NIU", u"Niue"},
    {"NF", "NFK", u"Norfolk Island"},
    {"MK", "MKD", u"North Macedonia"},
    {"MP", "MNP", u"Northern Mariana Islands"},
    {"NO", "NOR", u"Norway"},
    {"OM", "OMN", u"Oman"},
    {"PK", "PAK", u"Pakistan"},
    {"PW", "PLW", u"Palau"},
    {"PS", "PSE", u"Palestine, State of"},
    {"PA", "PAN", u"Panama"},
    {"PG", "PNG", u"Papua New Guinea"},
    {"PY", "PRY", u"Paraguay"},
    {"PE", "PER", u"Peru"},
    {"PH", "PHL", u"Philippines"},
    {"PN", "PCN", u"Pitcairn"},
    {"PL", "POL", u"Poland"},
    {"PT", "PRT", u"Portugal"},
    {"PR", "PRI", u"Puerto Rico"},
    {"QA", "QAT", u"Qatar"},
    {"RE", "REU", u"Réunion"},
    {"RO", "ROU", u"Romania"},
    {"RU", "RUS", u"Russian Federation"},
    {"RW", "RWA", u"Rwanda"},
    {"BL", "BLM", u"Saint Barthélemy"},
    {"SH", "SHN", u"Saint Helena, Ascension and Tristan da Cunha"},
    {"KN", "KNA", u"Saint Kitts and Nevis"},
    {"LC", "LCA", u"Saint Lucia"},
    {"MF", "MAF", u"Saint Martin (French part)"},
    {"PM", "SPM", u"Saint Pierre and Miquelon"},
    {"VC", "VCT", u"Saint Vincent and the Grenadines"},
    {"WS", "WSM", u"Samoa"},
    {"SM", "SMR", u"San Marino"},
    {"ST", "STP", u"Sao Tome and Principe"},
    {"SA", "SAU", u"Saudi Arabia"},
    {"SN", "SEN", u"Senegal"},
    {"RS", "SRB", u"Serbia"},
    {"SC", "SYC", u"Seychelles"},
    {"SL", "SLE", u"Sierra Leone"},
    {"SG", "SGP", u"Singapore"},
    {"SX", "SXM", u"Sint Maarten (Dutch part)"},
    {"SK", "SVK", u"Slovakia"},
    {"SI", "SVN", u"Slovenia"},
    {"SB", "SLB", u"Solomon Islands"},
    {"SO", "SOM", u"Somalia"},
    {"ZA", "ZAF", u"South Africa"},
    {"GS", "SGS", u"South Georgia and the South Sandwich Islands"},
    {"SS", "SSD", u"South Sudan"},
    {"ES", "ESP", u"Spain"},
    {"LK", "LKA", u"Sri Lanka"},
    {"SD", "SDN", u"Sudan"},
    {"SR", "SUR", u"Suriname"},
    {"SJ", "SJM", u"Svalbard and Jan Mayen"},
    {"SE", "SWE", u"Sweden"},
    {"CH", "CHE", u"Switzerland"},
    {"SY", "SYR", u"Syrian Arab Republic"},
    {"TW", "TWN", u"Taiwan, Province of China"},
    {"TJ", "TJK", u"Tajikistan"},
    {"TZ", "TZA", u"Tanzania, United Republic of"},
    {"TH", "THA", u"Thailand"},
    {"TL", "TLS", u"Timor-Leste"},
    {"TG", "TGO", u"Togo"},
    {"TK", "TKL", u"Tokelau"},
    {"TO", "TON", u"Tonga"},
    {"TT", "TTO", u"Trinidad and Tobago"},
    {"TN", "TUN", u"Tunisia"},
    {"TR", "TUR", u"Türkiye"},
    {"TM", "TKM", u"Turkmenistan"},
    {"TC", "TCA", u"Turks and Caicos Islands"},
    {"TV", "TUV", u"Tuvalu"},
    {"UG", "UGA", u"Uganda"},
    {"UA", "UKR", u"Ukraine"},
    {"AE", "ARE", u"United Arab Emirates"},
    {"GB", "GBR", u"United Kingdom"},
    {"US", "USA", u"United States"},
    {"UM", "UMI", u"United States Minor Outlying Islands"},
    {"UY", "URY", u"Uruguay"},
    {"UZ", "UZB", u"Uzbekistan"},
    {"VU", "VUT", u"Vanuatu"},
    {"VE", "VEN", u"Venezuela, Bolivarian Republic of"},
    {"VN", "VNM", u"Viet Nam"},
    {"VG", "VGB", u"Virgin Islands, British"},
    {"VI", "VIR", u"Virgin Islands, U.S."},
    {"WF", "WLF", u"Wallis and Futuna"},
    {"EH", "ESH", u"Western Sahara"},
    {"YE", "YEM", u"Yemen"},
    {"ZM", "ZMB", u"Zambia"},
    {"ZW", "ZWE", u"Zimbabwe"},
};
// clang-format on
static_assert(std::size(kCountries) == cyUnknown, "one row per country");

// The backend numbers countries by international dialling code (Canada 11, since it shares 1
// with the USA) and names them by its own short names.
struct BackendCountry {
  // The key of the table, unique among the rows. No row may use 0, because the lookups return 0
  // for "no such country".
  int32_t id;
  // The link to kCountries. It must be upper case and present there, since Iso3166FromString
  // compares two-letter texts exactly; a code it can't find would turn the country into cyUnknown.
  const char* alpha2;
  // The backend's wording, which often differs from the ISO name: "UK" for "United Kingdom",
  // "Czech Rep" for "Czechia". It is therefore not used to match the two tables. It is read as
  // Latin-1, so a name with characters outside that set would need another type here.
  const char* name;
  // The rows use 1 to 83, each once. A new row needs an index of its own, or
  // BackendCountryFromImageIndex would find only the first of the two countries sharing it; 0
  // stays free as the answer for an unknown country.
  int32_t image;  // the flag's index in the program's image list
};
// clang-format off
const BackendCountry kBackendCountries[] = {
    {1, "US", "USA", 25}, {7, "RU", "Russia", 16}, {11, "CA", "Canada", 29}, {20, "EG", "Egypt", 52}, {27, "ZA", "South Africa", 63},
    {30, "GR", "Greece", 41}, {31, "NL", "Netherlands", 11}, {32, "BE", "Belgium", 20}, {33, "FR", "France", 18}, {34, "ES", "Spain", 9},
    {36, "HU", "Hungary", 42}, {39, "IT", "Italy", 12}, {40, "RO", "Romania", 47}, {41, "CH", "Switzerland", 21}, {43, "AT", "Austria", 17},
    {44, "GB", "UK", 5}, {45, "DK", "Denmark", 3}, {46, "SE", "Sweden", 2}, {47, "NO", "Norway", 1}, {48, "PL", "Poland", 15},
    {49, "DE", "Germany", 10}, {51, "PE", "Peru", 75}, {52, "MX", "Mexico", 64}, {54, "AR", "Argentina", 65}, {55, "BR", "Brazil", 53},
    {56, "CL", "Chile", 54}, {57, "CO", "Colombia", 73}, {58, "VE", "Venezuela", 55}, {60, "MY", "Malaysia", 56}, {61, "AU", "Australia", 66},
    {62, "ID", "Indonesia", 67}, {63, "PH", "Philippines", 57}, {64, "NZ", "New Zealand", 58}, {65, "SG", "Singapore", 28},
    {66, "TH", "Thailand", 31}, {81, "JP", "Japan", 59}, {82, "KR", "Korea", 27}, {84, "VN", "Vietnam", 69}, {86, "CN", "China", 30},
    {90, "TR", "Turkey", 24}, {91, "IN", "India", 77}, {92, "PK", "Pakistan", 78}, {94, "LK", "Sri Lanka", 82}, {98, "IR", "Iran", 71},
    {216, "TN", "Tunisia", 72}, {254, "KE", "", 79}, {255, "TZ", "Tanzania", 60}, {298, "FO", "Faroe Is", 22}, {351, "PT", "Portugal", 13},
    {352, "LU", "Luxembourg", 43}, {353, "IE", "Ireland", 14}, {354, "IS", "Iceland", 6}, {355, "AL", "Albania", 34}, {356, "MT", "Malta", 44},
    {357, "CY", "Cyprus", 40}, {358, "FI", "Finland", 4}, {359, "BG", "Bulgaria", 38}, {370, "LT", "Lithuania", 8}, {371, "LV", "Latvia", 23},
    {372, "EE", "Estonia", 7}, {373, "MD", "Moldova", 45}, {374, "AM", "Armenia", 35}, {375, "BY", "Belarus", 36}, {380, "UA", "Ukraine", 51},
    {381, "RS", "Serbia", 48}, {382, "ME", "Montenegro", 46}, {385, "HR", "Croatia", 39}, {386, "SI", "Slovenia", 50}, {387, "BA", "Bosnia", 37},
    {389, "MK", "Macedonia", 33}, {420, "CZ", "Czech Rep", 19}, {421, "SK", "Slovakia", 49}, {852, "HK", "Hong Kong", 26},
    {880, "BD", "Bangladesh", 74}, {886, "TW", "Taiwan", 61}, {962, "JO", "Jordan", 83}, {965, "KW", "Kuwait", 68}, {966, "SA", "Saudi Arabia", 70},
    {967, "YE", "Yemen", 76}, {971, "AE", "UAE", 62}, {972, "IL", "Israel", 32}, {974, "QA", "Qatar", 81}, {1876, "JM", "", 80},
};
// clang-format on

bool valid(TIso3166Item item) {
  // cyUnknown equals the number of rows, as the static_assert ensures, so it serves both as the
  // "no country" value and as the bound of the table. Indexing kCountries with it would read one
  // past the last row, which is why the functions below check here first.
  return item < cyUnknown;
}

}  // namespace

// The item is used directly as the row number, so no search is needed: value 0 reads the first row
// and gives "AF". For cyUnknown the result is a null string.
QString Iso3166ToAlpha2(TIso3166Item item) {
  return valid(item) ? QString::fromLatin1(kCountries[item].alpha2) : QString();
}

// Reads the same row as the alpha-2 form, so value 0 gives "AFG" here, and cyUnknown a null
// string.
QString Iso3166ToAlpha3(TIso3166Item item) {
  return valid(item) ? QString::fromLatin1(kCountries[item].alpha3) : QString();
}

// Gives the ISO short name in its list form, for example "Korea, Republic of", where
// BackendCountryName has "Korea" for the same country. The text is converted from UTF-16 so that
// accented letters survive.
QString Iso3166ToName(TIso3166Item item) {
  return valid(item) ? QString::fromUtf16(kCountries[item].name) : QString();
}

// The length of the text decides which column it is compared with: two characters the alpha-2
// code, three the alpha-3 code, and any other length the name. This is unambiguous because the
// shortest names in the table, such as "Chad", have four letters. The text is not trimmed here, so
// "DE " counts as three characters and matches nothing.
TIso3166Item Iso3166FromString(const QString& text) {
  for (int i = 0; i < cyUnknown; ++i) {
    const CountryRow& row = kCountries[i];
    // Codes must match in case, names need not: "DE", "DEU" and "germany" all find Germany, but
    // "de" finds nothing. An empty text is compared with the names and matches none of them.
    const bool match = text.size() == 2   ? text == QLatin1String(row.alpha2)
                       : text.size() == 3 ? text == QLatin1String(row.alpha3)
                                          : text.compare(QString::fromUtf16(row.name), Qt::CaseInsensitive) == 0;
    // The loop counter is the row number and so already the enum value.
    if (match) return TIso3166Item(i);
  }
  return cyUnknown;
}

// Accepts what Iso3166FromString accepts, with spaces around it removed first: " DE " gives 49 and
// "Canada" gives 11. The backend's own names are not searched, so "UK" gives 0 while "GB" gives
// 44. The result is also 0 for an ISO country without a backend row, such as Andorra.
int32_t Iso3166StringToCountryId(const QString& text) {
  const TIso3166Item item = Iso3166FromString(text.trimmed());
  // Must come before the loop, which indexes kCountries with the item.
  if (!valid(item)) return 0;
  // The tables are ordered differently, one by name and one by id, so the rows are paired by code
  // and not by position. Wrapping both sides in QLatin1String compares the characters; a bare ==
  // on the two pointers would compare addresses.
  for (const BackendCountry& c : kBackendCountries)
    if (QLatin1String(c.alpha2) == QLatin1String(kCountries[item].alpha2)) return c.id;
  return 0;
}

// Searches by id, so 49 gives "Germany". An id without a row, 0 included, gives a null string.
QString BackendCountryName(int32_t countryId) {
  for (const BackendCountry& c : kBackendCountries)
    if (c.id == countryId) return QString::fromLatin1(c.name);
  return {};
}

// The way back from Iso3166StringToCountryId. It goes through the row's alpha-2 code, so 44
// becomes "GB" and then the item of the United Kingdom, although the backend calls it "UK". An id
// without a row gives cyUnknown, which the Iso3166To functions turn into an empty string.
TIso3166Item BackendCountryToIso3166(int32_t countryId) {
  for (const BackendCountry& c : kBackendCountries)
    if (c.id == countryId) return Iso3166FromString(QString::fromLatin1(c.alpha2));
  return cyUnknown;
}

// Returns 0 for an id without a row. As no row has image 0, a caller can tell that answer from a
// real flag.
int32_t BackendCountryImageIndex(int32_t countryId) {
  for (const BackendCountry& c : kBackendCountries)
    if (c.id == countryId) return c.image;
  return 0;
}

// The reverse of BackendCountryImageIndex: image 25 gives id 1, and id 1 gives image 25 again. It
// relies on each image belonging to a single row. An index without a row, 0 included, gives 0,
// which is no country's id.
int32_t BackendCountryFromImageIndex(int32_t imageIndex) {
  for (const BackendCountry& c : kBackendCountries)
    if (c.image == imageIndex) return c.id;
  return 0;
}
