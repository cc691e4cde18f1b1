/*
 * Turns provider rows and the customer's entries into a request for quotation: which providers are
 * checked, whether the input suffices, and the text and actions that follow. LoadSuppliers fills
 * Providers, and the check commands then change the Checked marks that the counters, CheckedIds
 * and Actions read. The group checks each judge one part of the input and Complete joins them.
 * Results are worked out anew at each call, so they follow the fields as they stand; Today has to
 * be set before the dates are judged.
 */
#include "orders/AssyRfq.h"

#include "platform/Dataset.h"

#include <QRegularExpression>
#include <QUrl>

QString ProviderWebAddress(const QString& url) {
  QString s = url.trimmed();
  // The server keeps addresses without a scheme ("www.example.com"): those are web pages too.
  if (!s.contains(QLatin1String("://")) && s.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
    s.prepend(QLatin1String("https://"));
  // Strict parsing refuses malformed text instead of repairing it, and the host test drops
  // addresses such as a mailto one, which parse well but name no server.
  const QUrl u(s, QUrl::StrictMode);
  if (!u.isValid() || u.host().isEmpty()) return {};
  const QString scheme = u.scheme().toLower();
  return scheme == u"http" || scheme == u"https" ? u.toString() : QString();
}

namespace {

QString red(const QString& text) { return QStringLiteral("<FONT color=\"warning\">%1</FONT>").arg(text); }

}  // namespace

// Providers is cleared before the rows are looked at, so a false result leaves an empty list and
// not the previous one.
bool TAssyRfqInput::LoadSuppliers(MemTable& rows) {
  Providers.clear();
  if (rows.FieldCount() == 0 || rows.IsEmpty()) return false;
  // A missing column gives an empty text here and 0 in the integer reader below, so rows with
  // fewer columns still load.
  const auto text = [&rows](const char* name) {
    const int c = rows.FieldIndex(QLatin1String(name));
    return c < 0 ? QString() : rows.Cell(rows.RecNo(), c).toString();
  };
  const auto integer = [&rows](const char* name) {
    const int c = rows.FieldIndex(QLatin1String(name));
    return c < 0 ? 0 : rows.Cell(rows.RecNo(), c).toInt();
  };
  bool ownOffice = false;
  for (rows.First(); !rows.Eof(); rows.Next()) {
    TZivProvider p;
    p.Id = integer("id");
    p.Name = text("name");
    p.Place = text("place");
    p.CountryId = integer("countryid");
    p.Partner = integer("partner");
    p.MyOffice = integer("myoffice");
    p.Url = text("url");
    const int logo = rows.FieldIndex(QStringLiteral("logo"));
    // A logo column of another type is ignored, which leaves Logo empty.
    if (logo >= 0 && rows.FieldDefAt(logo).type == FieldType::Blob) p.Logo = rows.Cell(rows.RecNo(), logo).toByteArray();
    ownOffice = ownOffice || p.MyOffice > 0;
    Providers.push_back(std::move(p));
  }
  // Visibility needs a second pass because an own office may turn up as late as the last row. With
  // MyOffice 0, 5, 0 just the second provider stays visible, and the first is left unchecked even
  // if its Partner is 1.
  for (TZivProvider& p : Providers) {
    p.Visible = !ownOffice || p.MyOffice > 0;
    p.Checked = p.Visible && p.Partner >= 1;
  }
  return true;
}

int TAssyRfqInput::CheckedCount() const {
  int n = 0;
  for (const TZivProvider& p : Providers) n += p.Checked;
  return n;
}

int TAssyRfqInput::PartnershipsToCreate() const {
  int n = 0;
  for (const TZivProvider& p : Providers) n += p.Checked && p.Partner == 0;
  return n;
}

// A provider without a partnership counts here as well as in PartnershipsToCreate: checked
// providers with Partner 0, 1 and 2 give 2 shares but 1 partnership.
int TAssyRfqInput::SharesToCreate() const {
  int n = 0;
  for (const TZivProvider& p : Providers) n += p.Checked && p.Partner < 2;
  return n;
}

int TAssyRfqInput::VisibleCount() const {
  int n = 0;
  for (const TZivProvider& p : Providers) n += p.Visible;
  return n;
}

TAssyRfqGroup TAssyRfqInput::CheckZiv() const {
  if (CheckedCount() == 0)
    return {false, red(QStringLiteral("You must select at least one ZIV provider from the list at the left."))};
  if (PartnershipsToCreate() > 0 && !ConfirmPartner)
    return {false, red(QStringLiteral("You must confirm creating partnerships."))};
  return {true, {}};
}

// When no provider is checked, or the checked ones all have Partner 2 or more, there is nothing to
// share and no confirmation is needed.
TAssyRfqGroup TAssyRfqInput::CheckShare() const {
  if (SharesToCreate() == 0 || ConfirmShare) return {true, {}};
  return {false, red(QStringLiteral("You must confirm that product data may be shared with ZIV providers."))};
}

TAssyRfqGroup TAssyRfqInput::CheckQty() const {
  const bool qty = Qty[0] != 0 || Qty[1] != 0 || Qty[2] != 0;
  // A date counts from Today plus 7 days on: with Today on the 1st, the 8th counts and the 7th
  // does not. Quantities and dates are tested apart, so the first quantity may go with the third
  // date.
  const bool date = dateCounts(Dates[0]) || dateCounts(Dates[1]) || dateCounts(Dates[2]);
  if (qty && date) return {true, {}};
  return {false, red(QStringLiteral("You must select at least one quantity and at least one delivery date.<BR>"
                                    "Delivery dates must be at least one week in the future."))};
}

TAssyRfqGroup TAssyRfqInput::CheckContact() const {
  if (!Name.trimmed().isEmpty() && Mail.contains(u'@') && Mail.contains(u'.')) return {true, {}};
  return {false, red(QStringLiteral("You must provide a name and a valid e-mail address."))};
}

bool TAssyRfqInput::Complete() const {
  return CheckZiv().Complete && CheckShare().Complete && CheckQty().Complete && CheckContact().Complete;
}

QStringList TAssyRfqInput::RfqText() const {
  QStringList lines;
  // Both values go into one arg call, so a "%2" inside Name stays text and is not replaced by
  // Mail.
  lines << QStringLiteral("Send quotation to: \"%1\" <%2>").arg(Name, Mail);
  lines << QStringLiteral("Product number: ") + ProdNr;
  QStringList qtys, dates;
  for (int32_t q : Qty)
    if (q > 0) qtys << QString::number(q);
  for (const QDate& d : Dates)
    if (dateCounts(d)) dates << d.toString(QStringLiteral("yyyy-MM-dd"));
  lines << QStringLiteral("Quantity boards: ") + qtys.join(QStringLiteral(" and "));
  lines << QStringLiteral("Expected delivery date: ") + dates.join(QStringLiteral(" and "));
  lines << QString();
  QString smd;
  if (Top == 0 && Bottom == 0) {
    smd = QStringLiteral("None");
  } else {
    if (Top > 0) smd += QString::number(Top) + QStringLiteral(" (top side) ");
    if (Bottom > 0) smd += QString::number(Bottom) + QStringLiteral(" (bottom side)");
  }
  // Trimming removes the blank after "(top side) " when no bottom side follows: Top 12 and Bottom
  // 0 end in "12 (top side)".
  lines << (QStringLiteral("SMD components in PnP data: ") + smd).trimmed();
  lines << QStringLiteral("Total components in BOM data: ") + QString::number(Total());
  lines << QStringLiteral("Different components in BOM data: ") + QString::number(Unique);
  lines << QString();
  lines << (UserBuysPCBs ? QStringLiteral("Customer plans to purchase PCBs and supply them to ZIV provider")
                         : QStringLiteral("Include cost of PCBs in quote"));
  lines << (UserBuysParts ? QStringLiteral("Customer plans to purchase components and supply them to ZIV provider")
                          : QStringLiteral("ZIV provider to purchase components"));
  if (!AddlInfo.isEmpty()) {
    lines << QString() << QStringLiteral("Additional info from customer:");
    // "\r\n" stands first in the pattern so that such a line end makes one break and not two.
    lines << AddlInfo.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
  }
  return lines;
}

QStringList TAssyRfqInput::Actions() const {
  QStringList lines{QStringLiteral("Send RFQs to:")};
  for (const TZivProvider& p : Providers)
    if (p.Checked) lines << p.Name;
  if (PartnershipsToCreate() > 0) {
    lines << QString() << QStringLiteral("Create partnerships with:");
    for (const TZivProvider& p : Providers)
      if (p.Checked && p.Partner == 0) lines << p.Name;
  }
  // Providers with Partner 0 appear here a second time, since they need the share as well as the
  // partnership.
  if (SharesToCreate() > 0) {
    lines << QString() << QStringLiteral("Share the product (for 10 days) with:");
    for (const TZivProvider& p : Providers)
      if (p.Checked && p.Partner < 2) lines << p.Name;
  }
  return lines;
}

QString TAssyRfqInput::CheckedIds() const {
  QStringList ids;
  for (const TZivProvider& p : Providers)
    if (p.Checked) ids << QString::number(p.Id);
  return ids.join(u',');
}

// Copying Visible also clears the marks of hidden providers.
void TAssyRfqInput::CheckAll() {
  for (TZivProvider& p : Providers) p.Checked = p.Visible;
}

void TAssyRfqInput::CheckPartners() {
  for (TZivProvider& p : Providers) p.Checked = p.Visible && p.Partner >= 1;
}

// The index counts through Providers with the hidden ones included. An index outside the list,
// such as -1, unchecks every provider.
void TAssyRfqInput::CheckOnly(int index) {
  for (size_t i = 0; i < Providers.size(); ++i) Providers[i].Checked = int(i) == index;
}

void TAssyRfqInput::UncheckAll() {
  for (TZivProvider& p : Providers) p.Checked = false;
}

bool TAssyRfqInput::SetContact(const QString& contact) {
  // The split is at the first bar: later bars stay in Mail, and neither part is trimmed.
  const qsizetype bar = contact.indexOf(u'|');
  if (bar < 0) return false;
  Name = contact.left(bar);
  Mail = contact.mid(bar + 1);
  return true;
}
