/*
 * Fills the connector catalogue table and reprices product texts against it. Seeding writes one
 * row per connector family, holding its variant text, specifications, price rules and picture.
 * Later, a product text names such a row by StyleID, and the price rules stored there are applied
 * to its ProductName. Editing a seeded rule therefore changes prices only through the database
 * row, which is read afresh on each call.
 */
#include "SeedConnectors.h"

#include "AppServer.h"
#include "specs/ConnRules.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

namespace server {

namespace {

// A picture that cannot be opened gives an empty array, so its catalogue row is still inserted,
// without an image.
QByteArray picture(const char* name) {
  QFile f(QStringLiteral(":/connectors/") + QLatin1String(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Variant lines: "Label=fragment=text|..." choices, a lone fragment for fixed parts, and
// "{n}Label=group{}group" for choices that follow line n. Rule lines "k=items" price token k of
// the part number.
const char* const kHeaderSpecs =
    "Insulator: PBT glass-filled, UL94 V-0, black\r\nContacts: phosphor bronze\r\nCurrent rating: 3 A\r\n"
    "Operating temperature: -40 to +105 \xc2\xb0""C\r\nDatasheet: https://www.tarnis.example/files/headers.pdf\r\n";

}  // namespace

void seedConnectorCatalogue(QSqlDatabase& db) {
  const struct {
    int id;
    const char *cls;
    double pitch;
    int smt;
    // Line numbers in both texts count from 0 and must stay in step. In row 2, "{2}" makes Pins
    // depend on Rows: the first group goes with 1, the one after "{}" with 2. Price key 3 is then
    // Pins, 4 Plating and 5 Height, so inserting a variant line shifts every later key.
    const char *desc, *variants, *price, *image;
    bool header;
  } rows[] = {
      {1, "Pin header", 1.27, 1, "Pin header, 1.27 pitch, SMT, dual row, gold flash",
       "Series=HDR\nPitch=1.27\nRows=2\nPins=10=2x5 pins|20=2x10 pins|40=2x20 pins|50=2x25 pins\n"
       "Plating=G\nMounting=SMT",
       "0=&30\n3=&#*9\n5==smt&15", "hdr127.jpg", true},
      {2, "Pin header", 2.54, 0, "Pin header, 2.54 pitch, THT, straight",
       "Series=HDR\nPitch=2.54\nRows=1=Single row|2=Dual row\n"
       "{2}Pins=02=2 pins|03=3 pins|04=4 pins|06=6 pins|08=8 pins|10=10 pins|20=20 pins|40=40 pins"
       "{}04=2x2 pins|06=2x3 pins|10=2x5 pins|20=2x10 pins|40=2x20 pins\n"
       "Plating=G=Gold flash|T=Tin\nHeight=85=8.5 mm|115=11.5 mm",
       "0=&20\n3=&#*6\n4==G%1.4\n5==115&8", "hdr254.jpg", true},
      {3, "Pin header", 2.54, 1, "Pin header, 2.54 pitch, SMT, straight",
       "Series=HDR\nPitch=2.54\nRows=1=Single row|2=Dual row\n"
       "{2}Pins=02=2 pins|04=4 pins|06=6 pins|10=10 pins|20=20 pins{}04=2x2 pins|10=2x5 pins|20=2x10 pins\n"
       "Plating=G=Gold flash|T=Tin\nMounting=SMT",
       "0=&25\n3=&#*7\n4==G%1.4\n5==smt&15", "hdr254s.jpg", true},
      {4, "Terminal block", 5.08, 0, "Terminal block, 5.08 pitch, THT, rising clamp",
       "Series=TB\nPitch=5.08\nPoles=02=2 poles|03=3 poles|04=4 poles|06=6 poles\n"
       "Colour=GN=Green|BL=Blue|BK=Black\nEntry=H=Horizontal|V=Vertical",
       "0=&40\n2=&#*25\n3=!GN &10\n4==V&15", "tb50.jpg", false},
  };
  for (const auto& c : rows) {
    const QString specs = c.header ? QString::fromUtf8(kHeaderSpecs)
                                   : QStringLiteral("Housing: PA66, UL94 V-0\r\nWire range: 0.2 to 2.5 mm\xb2\r\n"
                                                    "Rated current: 16 A, rated voltage: 300 V\r\n");
    // The values are bound by position with no column list, so their order must match the table's
    // columns.
    Exec(db, "INSERT INTO connectorclasses VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
         {c.id, QString::fromLatin1(c.cls), c.pitch, c.smt, QString::fromLatin1(c.desc),
          QString::fromLatin1(c.variants).replace(QLatin1String("\n"), QLatin1String("\r\n")), specs,
          QString::fromLatin1(c.price).replace(QLatin1String("\n"), QLatin1String("\r\n")), picture(c.image)});
  }
}

QString trustedConnectorNvps(QSqlDatabase& db, const QString& nvps) {
  QStringList lines;
  QString name;
  int styleId = 0;
  for (const QString& line : nvps.split(QStringLiteral("\n"))) {
    // Trimming also drops the "\r" that splitting CRLF text at "\n" leaves behind; the join below
    // puts it back.
    const QString l = line.trimmed();
    const QString key = l.section(u'=', 0, 0).trimmed();
    if (key.compare(QLatin1String("ProductPrice"), Qt::CaseInsensitive) == 0) continue;
    // Everything after the first "=" is kept, so a name may contain "=" itself. If a key is
    // repeated, the last one wins.
    if (key.compare(QLatin1String("ProductName"), Qt::CaseInsensitive) == 0) name = l.section(u'=', 1);
    if (key.compare(QLatin1String("StyleID"), Qt::CaseInsensitive) == 0) styleId = l.section(u'=', 1).toInt();
    lines << l;
  }
  // A missing or non-numeric StyleID leaves 0, which matches none of the seeded ids (1 to 4).
  QSqlQuery row = Exec(db, QStringLiteral("SELECT price FROM connectorclasses WHERE id = ?"), {styleId});
  const int64_t a = row.next() ? ConnRulePrice(name, row.value(0).toString()) : 0;
  if (a > 0) lines << QStringLiteral("ProductPrice=") + ConnCurvePriceText(double(a));
  return lines.join(QStringLiteral("\r\n"));
}

}  // namespace server
