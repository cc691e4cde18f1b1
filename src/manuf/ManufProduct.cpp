/*
 * Fills the manufacturing view of a product from the specification rows of the backend and derives
 * names and comment texts from it. Both loading constructors fetch the rows and hand them to a
 * reader; the two readers share readOwnerFields and differ in which row they use and where the
 * shipping data comes from. The comment methods then filter the stored texts by their "@" tags,
 * line by line.
 */
#include "manuf/ManufProduct.h"

#include "platform/Dataset.h"
#include "platform/TextLines.h"
#include "product/ProductBackend.h"

#include <QRegularExpression>
#include <QStringList>

TManufProduct::TManufProduct(int32_t id) : TtrnProduct(id) {
  MemTable rows = requireProductBackend().GetProductSpecs(id);
  ReadSpecRows(rows);
}

TManufProduct::TManufProduct(int32_t id, const TManufProduct& assembly) : TtrnProduct(id) {
  MemTable rows = requireProductBackend().GetProductSpecs(id);
  ReadBareBoardRows(rows, assembly);
}

namespace {
QString fieldText(MemTable& t, const char* name) {
  const QString n = QString::fromLatin1(name);
  return t.HasField(n) ? t.FieldByName(n).AsString() : QString();
}
// A missing column, a null and text that is no whole number all give 0, so callers cannot tell
// them apart from a real 0.
int32_t fieldInt(MemTable& t, const char* name) {
  const QString n = QString::fromLatin1(name);
  if (!t.HasField(n) || t.FieldByName(n).IsNull()) return 0;
  bool ok = false;
  const int32_t v = t.FieldByName(n).AsString().toInt(&ok);
  return ok ? v : 0;
}
}  // namespace

void TManufProduct::ReadSpecRows(MemTable& rows) {
  if (rows.IsEmpty()) return;
  // With PosId values 0, 0 and 7 the third row is read. The bound on the record number stops the
  // walk on the last row instead of running past it.
  rows.First();
  while (fieldInt(rows, "PosId") <= 0 && rows.RecNo() < rows.RecordCount() - 1) rows.Next();
  readOwnerFields(rows);
  fShipCmt = fieldText(rows, "ShipCmt");
  fShipID = fieldInt(rows, "ShipCoID");
  fShipName = fieldText(rows, "ShipName");
  fOrderCmt = fieldText(rows, "OrderCmt");
  fPosId = fieldInt(rows, "PosId");
}

// fPosId is not set here in either case.
void TManufProduct::ReadBareBoardRows(MemTable& rows, const TManufProduct& assembly) {
  if (rows.IsEmpty()) {
    SetOwnerName(assembly.OwnerName());
    SetOwnerID(assembly.OwnerID());
    SetOnHold(assembly.OnHold());
    SetCamUserName(assembly.CamUserName());
    SetCmtPopup(assembly.CmtPopup());
    fWaste = assembly.fWaste;
    fOwnerCmt = assembly.fOwnerCmt;
  } else {
    rows.First();
    readOwnerFields(rows);
  }
  // The order is the assembly's: where it ships and what its order says.
  fShipCmt = assembly.fShipCmt;
  fShipID = assembly.fShipID;
  fShipName = assembly.fShipName;
  fOrderCmt = assembly.fOrderCmt;
}

void TManufProduct::readOwnerFields(MemTable& rows) {
  // Columns tested with HasField leave the product's value alone when absent. CamName, Waste and
  // OwnerCmt are not tested, so a missing column clears them.
  if (rows.HasField(QStringLiteral("OwnerName"))) SetOwnerName(fieldText(rows, "OwnerName"));
  if (rows.HasField(QStringLiteral("OwnerId"))) SetOwnerID(fieldInt(rows, "OwnerId"));
  if (rows.HasField(QStringLiteral("OnHold"))) {
    const QString h = fieldText(rows, "OnHold");
    SetOnHold(h.compare(u"True", Qt::CaseInsensitive) == 0 || h == u"1");
  }
  SetCamUserName(fieldText(rows, "CamName"));
  if (rows.HasField(QStringLiteral("ProdCmt"))) SetCmtPopup(fieldText(rows, "ProdCmt"));
  fWaste = fieldText(rows, "Waste") == u"1";
  fOwnerCmt = fieldText(rows, "OwnerCmt");
}

QString TManufProduct::ProdNumeric() const {
  QString s = ProdNr();
  while (!s.isEmpty() && s.back().isLetter()) s.chop(1);
  return s;
}

bool TManufProduct::HasCAM() const {
  const QString n = CamUserName().trimmed();
  return !n.isEmpty() && n.compare(u"Unknown", Qt::CaseInsensitive) != 0 &&
         n.compare(u"None", Qt::CaseInsensitive) != 0;
}

QString TManufProduct::CAMInitials() const {
  QString r;
  // Splits at blanks, dots and dashes: "first mid-last" gives "FML". Empty parts are skipped,
  // which keeps front() from being called on an empty string.
  for (const QString& part : CamUserName().split(QRegularExpression(QStringLiteral("[\\s.-]+")), Qt::SkipEmptyParts))
    r += part.front().toUpper();
  return r;
}

QString TManufProduct::StripCmt(const QString& cmt) {
  static const char* const kDrop[] = {"@ASSY", "@MANU", "@OC", "@SHIP", "requires ul"};
  QStringList kept;
  for (QString line : textLines(cmt)) {
    if (line.trimmed().isEmpty()) continue;
    bool drop = false;
    for (const char* tag : kDrop) drop = drop || line.contains(QLatin1String(tag), Qt::CaseInsensitive);
    if (drop) continue;
    // Unlike the tags above, "@Product" is matched with its exact case.
    line.replace(QStringLiteral("@Product"), QStringLiteral("Product"));
    kept << line;
  }
  return kept.join(QStringLiteral("\r\n"));
}

QString TManufProduct::CmtOC() const {
  QStringList r;
  for (const QString& text : {fOwnerCmt, fShipCmt, CmtPopup()})
    for (QString line : textLines(text)) {
      if (!line.contains(QStringLiteral("@OC"), Qt::CaseInsensitive)) continue;
      line.remove(QStringLiteral("@MANU"), Qt::CaseInsensitive);
      // Only the tag with its colon is removed: "@OC: call first" gives "call first", while "@OC
      // call first" stays whole.
      line.remove(QStringLiteral("@OC:"), Qt::CaseInsensitive);
      line = line.trimmed();
      if (!line.isEmpty()) r << line;
    }
  return r.join(QStringLiteral("\r\n"));
}

QString TManufProduct::ManufProductInfo(TQelStepItem* /*step*/, int32_t /*orderType*/) {
  return ProductInfoManuf();
}
