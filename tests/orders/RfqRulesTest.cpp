// The rules of the assembly RFQ dialog and of the supplier's RFQ grid, without windows.

#include "orders/AssyRfq.h"
#include "orders/RfqGrid.h"

#include "OrdersTestTables.h"
#include "platform/UserFormat.h"

#include <gtest/gtest.h>

namespace {

// Every date below counts from this fixed day, so an expected text can be written out: ten days on
// is 2025-05-25, whatever day the test runs.
const QDate kToday(2025, 5, 15);

// An input that passes the checks, so each test can spoil one thing and see only that one fail.
// The two providers differ in id, name and fifth value (2 against 0), and only the second, New AS,
// still needs a partnership and a share.
TAssyRfqInput complete() {
  TAssyRfqInput in;
  in.Today = kToday;
  in.Providers = {TZivProvider{1, QStringLiteral("Shared Ltd"), {}, 47, 2, 0, {}, {}, true, true},
                  TZivProvider{2, QStringLiteral("New AS"), {}, 47, 0, 0, {}, {}, true, true}};
  in.ConfirmPartner = in.ConfirmShare = true;
  // One quantity and one usable date sit among entries that must drop out of the text: the zeros,
  // today, and the day only three days ahead.
  in.Qty = {0, 500, 0};
  in.Dates = {kToday, kToday.addDays(10), kToday.addDays(3)};
  in.Name = QStringLiteral("Dana Demo");
  in.Mail = QStringLiteral("dana@demo.example");
  in.ProdNr = QStringLiteral("100003");
  return in;
}

}  // namespace

TEST(AssyRfqRules, PartnershipsAndSharesNeedTheirConfirmations) {
  TAssyRfqInput in = complete();
  EXPECT_EQ(in.PartnershipsToCreate(), 1);
  EXPECT_EQ(in.SharesToCreate(), 1);
  EXPECT_TRUE(in.Complete());
  // New AS is still chosen and still needs a partnership, so taking back the confirmation alone
  // makes the provider check fail.
  in.ConfirmPartner = false;
  EXPECT_FALSE(in.CheckZiv().Complete);
  EXPECT_TRUE(in.CheckZiv().Error.contains(QLatin1String("You must confirm creating partnerships.")));
  in.ConfirmPartner = true;
  in.ConfirmShare = false;
  EXPECT_FALSE(in.CheckShare().Complete);
  // ConfirmShare is still false here. The share check passes only because no chosen provider needs
  // a share, while the provider check now fails for want of a choice, although ConfirmPartner is
  // set.
  in.UncheckAll();
  EXPECT_TRUE(in.CheckShare().Complete);  // nothing to share
  EXPECT_TRUE(in.CheckZiv().Error.contains(QLatin1String("from the list at the left.")));
  // The message comes wrapped in markup, which is why the checks above look for a part of it and
  // not for the whole string.
  EXPECT_TRUE(in.CheckZiv().Error.startsWith(QLatin1String("<FONT color=\"warning\">")));
  in = complete();
  // A provider is listed once under each action that concerns it: New AS three times, Shared Ltd
  // only among the receivers. An empty string separates the sections.
  EXPECT_EQ(in.Actions(), (QStringList{QStringLiteral("Send RFQs to:"), QStringLiteral("Shared Ltd"), QStringLiteral("New AS"),
                                       QString(), QStringLiteral("Create partnerships with:"), QStringLiteral("New AS"),
                                       QString(), QStringLiteral("Share the product (for 10 days) with:"),
                                       QStringLiteral("New AS")}));
}

TEST(AssyRfqRules, QuantitiesDatesAndContact) {
  TAssyRfqInput in = complete();
  const QStringList text = in.RfqText();
  // The tests read RfqText by position, so a line added or moved near the top shifts every index
  // used here and in the tests below.
  EXPECT_EQ(text[0], QStringLiteral("Send quotation to: \"Dana Demo\" <dana@demo.example>"));
  EXPECT_EQ(text[2], QStringLiteral("Quantity boards: 500"));
  EXPECT_EQ(text[3], QStringLiteral("Expected delivery date: 2025-05-25"));
  // Neither Top nor Bottom was set, and the line then reads "None" instead of showing zeros.
  EXPECT_EQ(text[5], QStringLiteral("SMD components in PnP data: None"));
  // The dates still hold a usable one, so this failure comes from the quantities alone.
  in.Qty = {0, 0, 0};
  EXPECT_FALSE(in.CheckQty().Complete);
  in.Qty = {1, 0, 0};
  in.Dates = {kToday.addDays(6), kToday, kToday};  // a week ahead at the earliest
  EXPECT_FALSE(in.CheckQty().Complete);
  // The only quantity is in the first slot and the only date far enough ahead in the third, and
  // the check passes: quantities and dates are not paired by slot. Seven days ahead is just
  // enough, six were not.
  in.Dates[2] = kToday.addDays(7);
  EXPECT_TRUE(in.CheckQty().Complete);
  // Several quantities and dates are joined with "and"; empty quantities and dates left out.
  in.Qty = {100, 0, 250};
  in.Dates = {kToday.addDays(7), QDate(), kToday.addDays(14)};
  EXPECT_EQ(in.RfqText()[2], QStringLiteral("Quantity boards: 100 and 250"));
  EXPECT_EQ(in.RfqText()[3], QStringLiteral("Expected delivery date: ") + kToday.addDays(7).toString(QStringLiteral("yyyy-MM-dd")) +
                                 QStringLiteral(" and ") + kToday.addDays(14).toString(QStringLiteral("yyyy-MM-dd")));

  // Each bad row breaks one rule: "a@b" has no dot, "a.b" has no @, and the last has a good
  // address but a name of blanks only.
  const struct {
    const char* name;
    const char* mail;
    bool ok;
  } contacts[] = {{"Dana", "a@b.c", true}, {"Dana", "a@b", false}, {"Dana", "a.b", false}, {"  ", "a@b.c", false}};
  for (const auto& c : contacts) {
    SCOPED_TRACE(c.mail);
    in.Name = QString::fromLatin1(c.name);
    in.Mail = QString::fromLatin1(c.mail);
    EXPECT_EQ(in.CheckContact().Complete, c.ok);
  }
  // A contact is split at its first bar, so a later bar stays in the address. Text without a bar
  // is refused and leaves the name empty.
  TAssyRfqInput contact;
  EXPECT_FALSE(contact.SetContact(QStringLiteral("Dana without a bar")));
  EXPECT_TRUE(contact.Name.isEmpty());
  EXPECT_TRUE(contact.SetContact(QStringLiteral("Dana|d@x.y|z")));
  EXPECT_EQ(contact.Mail, QStringLiteral("d@x.y|z"));
}

TEST(AssyRfqRules, CountsLine) {
  TAssyRfqInput in = complete();
  in.Top = 120;
  in.Bottom = 0;
  in.NonPnP = 4;
  in.Fiducials = 3;
  in.Unique = 40;
  const QStringList text = in.RfqText();
  // A side without components is left out of the line, so no "0 (bottom side)" appears.
  EXPECT_EQ(text[5], QStringLiteral("SMD components in PnP data: 120 (top side)"));
  // 120 top + 0 bottom + 4 NonPnP + 3 Fiducials = 127; the 40 unique ones are not added.
  EXPECT_EQ(text[6], QStringLiteral("Total components in BOM data: 127"));
  in.AddlInfo = QStringLiteral("line 1\nline 2");
  // The extra text goes after everything else, so skipping the earlier number of lines leaves just
  // the new section. Its line break splits it into two entries.
  EXPECT_EQ(in.RfqText().mid(text.size()), (QStringList{QString(), QStringLiteral("Additional info from customer:"),
                                                        QStringLiteral("line 1"), QStringLiteral("line 2")}));
}

// The unique count, then who buys the boards and who buys the parts, each choice on its own line.
TEST(AssyRfqRules, UniqueCountAndPurchaseChoices) {
  const QString kBoardsMine =
      QStringLiteral("Customer plans to purchase PCBs and supply them to ZIV provider");
  const QString kBoardsQuoted = QStringLiteral("Include cost of PCBs in quote");
  const QString kPartsMine =
      QStringLiteral("Customer plans to purchase components and supply them to ZIV provider");
  const QString kPartsProvider = QStringLiteral("ZIV provider to purchase components");
  // clang-format off
  const struct { bool pcbs, parts; QString boardsLine, partsLine; } cases[] = {
      {false, false, kBoardsQuoted, kPartsProvider},
      {true,  false, kBoardsMine,   kPartsProvider},
      {false, true,  kBoardsQuoted, kPartsMine},
      {true,  true,  kBoardsMine,   kPartsMine},
  };
  // clang-format on
  for (const auto& c : cases) {
    // Numbers the rows 0 to 3, so a failure shows which pair of choices it belongs to.
    SCOPED_TRACE(c.pcbs * 2 + c.parts);
    TAssyRfqInput in = complete();
    in.Unique = 40;
    in.UserBuysPCBs = c.pcbs;
    in.UserBuysParts = c.parts;
    const QStringList text = in.RfqText();
    // Entry 7 is the unique count, 8 a blank, 9 the boards and 10 the parts. With no additional
    // info nothing follows them.
    ASSERT_EQ(text.size(), 11);
    EXPECT_EQ(text.mid(7), (QStringList{QStringLiteral("Different components in BOM data: 40"),
                                        QString(), c.boardsLine, c.partsLine}));
  }
}

TEST(AssyRfqRules, OwnOfficeProvidersOnly) {
  MemTable rows = makeTable({{"id", FieldType::Integer}, {"name", FieldType::String}, {"partner", FieldType::Integer},
                             {"myoffice", FieldType::Integer}, {"url", FieldType::String}});
  addRow(rows, {{"id", 1}, {"name", "Far"}, {"partner", 1}, {"myoffice", 0}});
  addRow(rows, {{"id", 2}, {"name", "Near"}, {"partner", 0}, {"myoffice", 0}});
  TAssyRfqInput in;
  ASSERT_TRUE(in.LoadSuppliers(rows));
  EXPECT_EQ(in.VisibleCount(), 2);
  EXPECT_EQ(in.CheckedIds(), QStringLiteral("1"));  // partners checked
  // One row with myoffice set is enough to hide the others. Loading again replaces the earlier
  // list, and provider 1, checked before, is no longer among the checked ids.
  addRow(rows, {{"id", 3}, {"name", "Own"}, {"partner", 2}, {"myoffice", 1}});
  ASSERT_TRUE(in.LoadSuppliers(rows));
  EXPECT_EQ(in.VisibleCount(), 1);
  EXPECT_EQ(in.CheckedIds(), QStringLiteral("3"));
  in.CheckAll();  // hidden ones stay unchecked
  EXPECT_EQ(in.CheckedIds(), QStringLiteral("3"));
}

// The list's menu: every partner (of any state), only the one clicked, all and none.
TEST(AssyRfqRules, ProviderMenuChecks) {
  MemTable rows = makeTable({{"id", FieldType::Integer}, {"name", FieldType::String}, {"partner", FieldType::Integer},
                             {"myoffice", FieldType::Integer}, {"url", FieldType::String}});
  addRow(rows, {{"id", 1}, {"name", "None"}, {"partner", 0}, {"myoffice", 0}});
  addRow(rows, {{"id", 2}, {"name", "Partner"}, {"partner", 1}, {"myoffice", 0}});
  addRow(rows, {{"id", 3}, {"name", "Preferred"}, {"partner", 2}, {"myoffice", 0}});
  addRow(rows, {{"id", 4}, {"name", "Other"}, {"partner", 0}, {"myoffice", 0}});
  TAssyRfqInput in;
  ASSERT_TRUE(in.LoadSuppliers(rows));
  // Loading has already checked the partners, so the list is cleared first; otherwise
  // CheckPartners could do nothing and still pass.
  in.UncheckAll();
  EXPECT_EQ(in.CheckedIds(), QString());
  in.CheckPartners();
  EXPECT_EQ(in.CheckedIds(), QStringLiteral("2,3"));
  // The argument is a position counted from zero, not an id: 3 picks the fourth row, whose id is
  // 4, and 0 below picks id 1.
  in.CheckOnly(3);
  EXPECT_EQ(in.CheckedIds(), QStringLiteral("4"));
  in.CheckAll();
  EXPECT_EQ(in.CheckedIds(), QStringLiteral("1,2,3,4"));
  in.CheckOnly(0);
  EXPECT_EQ(in.CheckedIds(), QStringLiteral("1"));
}

TEST(AssyRfqRules, ProviderPagesOpenOnlyOverTheWeb) {
  EXPECT_EQ(ProviderWebAddress(QStringLiteral("https://ems.example.com/x")), QStringLiteral("https://ems.example.com/x"));
  EXPECT_EQ(ProviderWebAddress(QStringLiteral("www.partner.example.com")), QStringLiteral("https://www.partner.example.com"));
  EXPECT_EQ(ProviderWebAddress(QStringLiteral("file:///etc/passwd")), QString());
  EXPECT_EQ(ProviderWebAddress(QStringLiteral("javascript:alert(1)")), QString());
  EXPECT_EQ(ProviderWebAddress(QString()), QString());
}

TEST(RfqGridRules, MinimumLeadTimeHeaders) {
  // The prefix counts in either case, but a header without a number after the plus is no lead time
  // to fill in and must come through unchanged.
  const QStringList headers{QStringLiteral("5 days"), QStringLiteral("MLT+0 days"), QStringLiteral("mlt+5 Days"),
                            QStringLiteral("MLT+x days")};
  ASSERT_TRUE(HasMinLeadTimeHeaders(headers));
  // The offset is added to the minimum of 10 days: MLT+0 becomes 10 and MLT+5 becomes 15. A plain
  // "5 days" is not raised to the minimum.
  const QStringList changed = ApplyMinLeadTime(headers, 10);
  EXPECT_EQ(changed, (QStringList{QStringLiteral("5 days"), QStringLiteral("10 days"), QStringLiteral("15 days"),
                                  QStringLiteral("MLT+x days")}));
  EXPECT_FALSE(HasMinLeadTimeHeaders(changed.mid(0, 3)));  // a second click asks nothing
  EXPECT_EQ(LeadTimeOfHeader(QStringLiteral("15 days")), 15);
  // A header without a readable number counts as one day, never as zero.
  EXPECT_EQ(LeadTimeOfHeader(QString()), 1);
  EXPECT_EQ(LeadTimeOfHeader(QStringLiteral("soon")), 1);
}

TEST(RfqGridRules, PricePerAreaHint) {
  UserFormatSettings comma;
  comma.DecimalSeparator = u',';
  comma.ThousandSeparator = u'.';
  setUserFormatForTesting(comma);
  // The price is divided by area times quantity: 1000 / (0.5 * 10) = 200, and below 12.5 / (0.5 *
  // 1) = 25. Input and result both use the decimal comma set above.
  EXPECT_EQ(PricePerAreaHint(QStringLiteral("1000"), 0.5, QStringLiteral("10")), QStringLiteral("200,00/dm²"));
  EXPECT_EQ(PricePerAreaHint(QStringLiteral("12,5"), 0.5, QStringLiteral("1")), QStringLiteral("25,00/dm²"));
  EXPECT_EQ(PricePerAreaHint(QStringLiteral("0"), 0.5, QStringLiteral("10")), QString());
  EXPECT_EQ(PricePerAreaHint(QString(), 0.5, QStringLiteral("10")), QString());
  EXPECT_EQ(PricePerAreaHint(QStringLiteral("1000"), 0, QStringLiteral("10")), QString());  // no area: nothing to divide by
  EXPECT_EQ(PricePerAreaHint(QStringLiteral("1000"), 0.5, QStringLiteral("0")), QString());
  // Takes the test's format away again so that later tests do not inherit the comma. The checks
  // above are EXPECTs, which carry on after a failure, so this line is still reached.
  setUserFormatForTesting(std::nullopt);
}
