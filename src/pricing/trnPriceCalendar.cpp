/*
 * Turns an order moment into ship dates and order deadlines by stepping through a calendar past
 * weekends and site holidays. The date methods of a quote take an office, read the clock once and
 * ask the process-wide list from PriceHolidays() for working days: first on the office's calendar,
 * then, for a ship date, on the production site's. That list has to be loaded beforehand, since an
 * empty one skips nothing but weekends. Offices and holidays are read from text and written back
 * in the same form, and a fixed grid holds quotes by row and column.
 */
#include "pricing/trnPriceCalendar.h"

#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <algorithm>
#include <cmath>

// --- the quote grid ------------------------------------------------------------------------------

namespace {
// Rows and columns count from 1. The accessors subtract 1 after this check, because row 0 would
// otherwise index before the array.
void checkCell(int32_t row, int32_t col) {
  if (row < 1 || row > 6 || col < 1 || col > 8) throw ERangeError();
}
}  // namespace

void TtrnPriceQuoteArray::Clear() {
  for (auto& row : fQuotes)
    for (TtrnPriceQuote& q : row) q.Clear();
}

TtrnPriceQuote TtrnPriceQuoteArray::GetQuote(int32_t row, int32_t col) const {
  checkCell(row, col);
  return fQuotes[row - 1][col - 1];
}

void TtrnPriceQuoteArray::SetQuote(int32_t row, int32_t col, const TtrnPriceQuote& quote) {
  checkCell(row, col);
  fQuotes[row - 1][col - 1] = quote;
}

int32_t TtrnPriceQuoteArray::ValidCount() const {
  int32_t n = 0;
  for (const auto& row : fQuotes)
    for (const TtrnPriceQuote& q : row) n += q.Valid ? 1 : 0;
  return n;
}

// --- offices ----------------------------------------------------------------------------------------

TtrnPriceOffice::TtrnPriceOffice(const QString& s) {
  const QStringList lines = priceTextLines(s);
  const auto value = [&](const char* name) { return NameValue::Value(lines, QLatin1String(name)).trimmed(); };
  const auto readInt = [&](const char* name, int32_t& field) { field = StrToIntDef(value(name), field); };
  const auto readFloat = [&](const char* name, float& field) {
    double v = 0;
    // Finiteness is tested after narrowing: 1e39 is a good double but becomes infinity as a float,
    // so the field keeps its default.
    if (TryStrToFloat(value(name), v) && std::isfinite(static_cast<float>(v))) field = static_cast<float>(v);
  };
  readInt("ID", ID);
  readFloat("NOK", NOK);
  readFloat("DKK", DKK);
  readFloat("SEK", SEK);
  readFloat("GBP", GBP);
  readFloat("EUR", EUR);
  readFloat("RMB", RMB);
  readInt("Cutoff", Cutoff);
  // An hour outside the day would make the order deadline no time at all.
  Cutoff = std::clamp(Cutoff, 0, 23);
  readInt("Valid", Valid);
  TZ = NameValue::Value(lines, QStringLiteral("TZ"));
  readFloat("Panel", Panel);
  Shippers = NameValue::Value(lines, QStringLiteral("Shippers"));
}

QString TtrnPriceOffice::Write() const {
  const auto f = [](float v) { return FormatFloat(QStringLiteral("0.00##"), v); };
  QString s = QStringLiteral("ID=%1\r\nNOK=%2\r\nDKK=%3\r\nSEK=%4\r\nGBP=%5\r\nEUR=%6\r\nRMB=%7\r\n")
                  .arg(IntToStr(ID), f(NOK), f(DKK), f(SEK), f(GBP), f(EUR), f(RMB));
  // The single arg call fills its places in one pass, so a "%4" inside TZ is not mistaken for a
  // placeholder.
  s += QStringLiteral("Cutoff=%1\r\nValid=%2\r\nTZ=%3\r\nPanel=%4\r\n").arg(IntToStr(Cutoff), IntToStr(Valid), TZ, f(Panel));
  if (!Shippers.isEmpty()) s += QStringLiteral("Shippers=") + Shippers + QStringLiteral("\r\n");
  return s;
}

// Numbers the currencies by position, unlike RateByID: 1 is EUR here but NOK there. An unlisted
// number gives 1, which leaves a dollar amount unchanged.
float TtrnPriceOffice::Rate(int32_t i) const {
  switch (i) {
    case 1: return EUR;
    case 2: return GBP;
    case 3: return NOK;
    case 4: return DKK;
    case 5: return SEK;
    case 6: return RMB;
    default: return 1.0f;
  }
}

float TtrnPriceOffice::Rate(const QString& s) const {
  if (s == QLatin1String("EUR")) return EUR;
  if (s == QLatin1String("GBP")) return GBP;
  if (s == QLatin1String("NOK")) return NOK;
  if (s == QLatin1String("DKK")) return DKK;
  if (s == QLatin1String("SEK")) return SEK;
  if (s == QLatin1String("RMB")) return RMB;
  return 1.0f;
}

float TtrnPriceOffice::RateByID(int32_t id) const {
  switch (id) {
    case 1: return NOK;
    case 2: return DKK;
    case 3: return SEK;
    case 4: return GBP;
    case 5: return EUR;
    case 8: return RMB;
    default: return 1.0f;
  }
}

// --- holidays ---------------------------------------------------------------------------------------

QDate TtrnPriceHoliday::ToDate(const QString& s) {
  // The day is the first two characters and the month the last two; what stands between is
  // ignored. A part that is no number counts as 1.
  const int day = StrToIntDef(s.left(2), 1);
  const int month = StrToIntDef(s.right(2), 1);
  const QDateTime now = currentDateTime();
  QDate d(now.date().year(), month, day);
  if (!d.isValid()) throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(s));
  // The date moves on a year once a month has passed since it. On 15 March at noon, "10.02"
  // becomes next year's date (10 March is over), while "20.02" stays in this year.
  if (QDateTime(d.addMonths(1), QTime(0, 0)) < now) d = d.addMonths(12);
  return d;
}

TtrnPriceHoliday::TtrnPriceHoliday(int32_t site, const QString& s, const QString& descr)
    : ProdSiteID(site), Date(ToDate(s)), Description(descr) {}

TtrnPriceHoliday::TtrnPriceHoliday(const QString& s) {
  const QStringList fields = splitCommaText(s);
  Date = ToDate(fields.size() > 0 ? fields[0] : QStringLiteral("01.01"));
  Description = fields.size() > 1 ? fields[1] : QString();
  ProdSiteID = fields.size() > 2 ? StrToIntDef(fields[2].trimmed(), 0) : 0;
}

QString TtrnPriceHoliday::Write() const {
  // The year is left out, so ToDate chooses it afresh when the text is loaded again.
  const QString date = QStringLiteral("%1.%2")
                           .arg(Date.day(), 2, 10, QLatin1Char('0'))
                           .arg(Date.month(), 2, 10, QLatin1Char('0'));
  // The description is quoted when it holds blanks, commas or quotes: unquoted, "New Year" read
  // back as "New" and the site was lost with it.
  return joinCommaText({date, Description, IntToStr(ProdSiteID)});
}

// Ignores the year, so Move, Remove and Rename reach a holiday whichever year ToDate gave it.
// IsHoliday compares the full date instead.
bool TtrnPriceHoliday::SameAs(const QDate& d) const {
  return Date.day() == d.day() && Date.month() == d.month();
}

int32_t TtrnPriceHolidays::Add(const TtrnPriceHoliday& itm) {
  FItems.push_back(itm);
  return Count() - 1;
}

const TtrnPriceHoliday& TtrnPriceHolidays::GetItem(int32_t i) const {
  checkListIndex(i, Count());
  return FItems[static_cast<size_t>(i)];
}

void TtrnPriceHolidays::Delete(int32_t i) {
  if (i < 0 || i >= Count()) return;
  FItems.erase(FItems.begin() + i);
}

void TtrnPriceHolidays::Load(const QString& s) {
  Clear();
  // A line whose day and month name no date ("31.02") raises the conversion error and ends the
  // load there: the holidays before it stay.
  for (const QString& line : priceTextLines(s)) Add(TtrnPriceHoliday(line));
}

QString TtrnPriceHolidays::Write() const {
  QString s;
  for (const TtrnPriceHoliday& h : FItems) s += h.Write() + QStringLiteral("\r\n");
  return s;
}

// The sign of site selects the kind of calendar. Site 3 uses the holidays of site 3 except those
// described as "Stencil"; site -3 uses the same holidays except those described as "Chinese". The
// widening to 64 bits keeps the absolute value valid even for the smallest int32.
bool TtrnPriceHolidays::IsHoliday(const QDate& d, int32_t site) const {
  const int64_t abs = std::abs(static_cast<int64_t>(site));
  const QLatin1String word = site >= 0 ? QLatin1String("Stencil") : QLatin1String("Chinese");
  for (const TtrnPriceHoliday& h : FItems)
    if (h.Date == d && h.ProdSiteID == abs && !h.Description.contains(word, Qt::CaseInsensitive)) return true;
  return false;
}

namespace {
bool isWeekend(const QDate& d) {
  return d.dayOfWeek() >= 6;
}
}  // namespace

QDate TtrnPriceHolidays::CheckDate(QDate d, int32_t site, QStringList* Hols) const {
  while (isWeekend(d) || IsHoliday(d, site)) {
    // A holiday that falls on a weekend costs no extra day, so it is not reported.
    if (Hols && !isWeekend(d)) {
      // A copy of the user's settings: the process-wide format is never changed for this.
      UserFormatSettings f = userFormat();
      f.ShortDateFormat = shortDateFormatWithoutYear(f);
      *Hols << DateToStr(d, f);
    }
    d = d.addDays(1);
  }
  return d;
}

// Counts the working days from order up to, but not including, the adjusted due date. Ordered on a
// Friday and due on Saturday: due moves to Monday and the result is 1, for Friday. A due date not
// after the order gives 0.
int32_t TtrnPriceHolidays::DatesToDays(const QDate& order, QDate due, int32_t site) const {
  due = CheckDate(due, site);
  int32_t n = 0;
  for (QDate d = order; d < due; d = d.addDays(1))
    if (!isWeekend(d) && !IsHoliday(d, site)) ++n;
  return n;
}

void TtrnPriceHolidays::Move(const QDate& oldDate, const QDate& newDate) {
  for (TtrnPriceHoliday& h : FItems)
    if (h.SameAs(oldDate)) h.Date = newDate;
}

void TtrnPriceHolidays::Remove(const QDate& d) {
  // Runs backwards because Delete shifts the later items down; a forward loop would skip the
  // neighbour of a deleted one.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (FItems[static_cast<size_t>(i)].SameAs(d)) Delete(i);
}

void TtrnPriceHolidays::Rename(const QDate& d, const QString& s) {
  for (TtrnPriceHoliday& h : FItems)
    if (h.SameAs(d)) h.Description = s;
}

TtrnPriceHolidays& PriceHolidays() {
  static TtrnPriceHolidays holidays;
  return holidays;
}

// --- the quote's calendar ---------------------------------------------------------------------------

QString TtrnPriceQuote::DaysAsStr() const {
  if (Days == 0) return QStringLiteral("12 hrs");
  if (Days == 1) return QStringLiteral("24 hrs");
  if (Days >= 2 && Days <= 19) return IntToStr(Days) + QStringLiteral(" days");
  // From 20 days on, weeks of five working days are shown, rounded down: 23 days give "4 weeks".
  return IntToStr(Days / 5) + QStringLiteral(" weeks");
}

namespace {
QDate shipDate(const TtrnPriceQuote& q, const TtrnPriceOffice& off, QStringList* hols) {
  const TtrnPriceHolidays& h = PriceHolidays();
  const QDateTime now = currentDateTime();
  const QDate today = now.date();
  QDate d = h.CheckDate(today, off.ID, hols);
  // The cut-off matters only when the office works today; an order placed on a closed day already
  // starts on the next working day.
  if (d == today && now.time().hour() >= off.Cutoff) d = h.CheckDate(d.addDays(1), off.ID, hols);
  // Production days follow the site's calendar. Friday 14:00 with cut-off 13 and 2 days, without
  // holidays, starts on Monday and ships on Wednesday. With 0 days the site's calendar is not
  // consulted. Each step starts after the last date, so no date enters hols twice.
  for (int32_t i = 0; i < q.Days; ++i) d = h.CheckDate(d.addDays(1), q.SiteID, hols);
  return d;
}
}  // namespace

QDate TtrnPriceQuote::ShipDate(const TtrnPriceOffice& off) const {
  return shipDate(*this, off, nullptr);
}

QString TtrnPriceQuote::ShipHolidays(const TtrnPriceOffice& off) const {
  QStringList hols;
  shipDate(*this, off, &hols);
  return hols.join(QStringLiteral(", "));
}

int32_t TtrnPriceQuote::ShipHolidayCount(const TtrnPriceOffice& off) const {
  QStringList hols;
  shipDate(*this, off, &hols);
  return static_cast<int32_t>(hols.size());
}

QDateTime TtrnPriceQuote::Deadline(const TtrnPriceOffice& off) const {
  // Cutoff is a public field and can change after the constructor clamped it, so the hour is
  // checked again before a QTime is built.
  if (off.Cutoff < 0 || off.Cutoff > 23)
    throw EConvertError(QStringLiteral("'%1' is not a valid hour").arg(off.Cutoff));
  const QTime cut(off.Cutoff, 0);
  const QDateTime now = currentDateTime();
  const TtrnPriceHolidays& h = PriceHolidays();
  // An order exactly at the cut-off belongs to the next working day, in step with the >= test in
  // shipDate.
  const QDate day = now.time() < cut ? h.CheckDate(now.date(), off.ID) : h.CheckDate(now.date().addDays(1), off.ID);
  return QDateTime(day, cut);
}
