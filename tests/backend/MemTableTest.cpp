/*
 * Exercises MemTable, an in-memory table of typed fields with a row cursor, a JSON form and a
 * filter written as text. The first tests build tables by AddField, Append and SetFieldValue or
 * load them from JSON, then read them back through the cursor. The filter tests start from
 * filterFixture(), whose rows hold the awkward values, and read the result through visibleIds().
 * Two separate calls drive filtering: SetFilter gives the expression and SetFiltered switches it
 * on, so an expression set while filtering is off is first checked at the switch. Failures are
 * expected as EDatabaseError, or EListError for a row number outside the view.
 */
#include "platform/Dataset.h"

#include <gtest/gtest.h>

TEST(MemTable, FieldNamesIgnoreCaseAndMissingOnesRaise) {
  MemTable t;
  t.AddField(QStringLiteral("OnHold"), FieldType::Boolean);
  t.AddField(QStringLiteral("OwnerCmt"), FieldType::String);
  t.Append();
  t.SetFieldValue(QStringLiteral("onhold"), true);
  t.SetFieldValue(QStringLiteral("OWNERCMT"), QStringLiteral("ok"));
  EXPECT_EQ(t.FieldByName(QStringLiteral("ONHOLD")).AsString(),
            QStringLiteral("True"));  // the text form callers compare
  EXPECT_TRUE(t.FieldByName(QStringLiteral("onHold")).AsBoolean());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Ownercmt")).AsString(), QStringLiteral("ok"));
  EXPECT_THROW(t.FieldByName(QStringLiteral("nvps")), EDatabaseError);
  // ONHOLD differs from OnHold in case alone, so it counts as a duplicate; accepting it would make
  // the lookups above ambiguous.
  EXPECT_THROW(t.AddField(QStringLiteral("ONHOLD"), FieldType::String), EDatabaseError);
}

// Builds one filled row and one row of nulls, writes them as text and reads them into a second
// table. Each field type has a value that a careless text form would lose.
TEST(MemTable, JsonRoundTripKeepsEveryTypeAndNull) {
  MemTable t;
  t.AddField(QStringLiteral("s"), FieldType::String);
  t.AddField(QStringLiteral("i"), FieldType::Integer);
  t.AddField(QStringLiteral("f"), FieldType::Float);
  t.AddField(QStringLiteral("b"), FieldType::Boolean);
  t.AddField(QStringLiteral("x"), FieldType::Blob);
  // The length is given because the bytes start with a zero; taken as a C string the array would
  // be empty.
  const QByteArray blob("\x00\xff\x01QEL\x04", 7);
  t.Append();
  t.SetFieldValue(QStringLiteral("s"), QStringLiteral("Ærø ∅ \"quoted\""));
  // 4000000000 is above the 32-bit limit of 2147483647, so it must travel as a 64-bit number.
  t.SetFieldValue(QStringLiteral("i"), qint64(4000000000));
  // 0.1 has no exact binary form. The exact comparison below passes only if the text carries
  // enough digits to give the same double back.
  t.SetFieldValue(QStringLiteral("f"), 0.1);
  t.SetFieldValue(QStringLiteral("b"), false);
  t.SetFieldValue(QStringLiteral("x"), blob);
  t.Append();  // a row of nulls
  MemTable back = MemTable::FromJsonText(t.ToJsonText());
  ASSERT_EQ(back.RecordCount(), 2);
  ASSERT_EQ(back.FieldCount(), 5);
  back.First();
  EXPECT_EQ(back.FieldByName(QStringLiteral("s")).AsString(), QStringLiteral("Ærø ∅ \"quoted\""));
  EXPECT_EQ(back.FieldByName(QStringLiteral("i")).AsLargeInt(), 4000000000);
  EXPECT_THROW(back.FieldByName(QStringLiteral("i")).AsInteger(),
               EDatabaseError);  // out of 32 bits
  EXPECT_EQ(back.FieldByName(QStringLiteral("f")).AsFloat(), 0.1);
  // False and null must stay apart: a stored false reads as false and is not null, while the same
  // field in the second row is null.
  EXPECT_FALSE(back.FieldByName(QStringLiteral("b")).AsBoolean());
  EXPECT_FALSE(back.FieldByName(QStringLiteral("b")).IsNull());
  EXPECT_EQ(back.FieldByName(QStringLiteral("x")).AsBytes(), blob);
  back.Next();
  for (int c = 0; c < back.FieldCount(); ++c) EXPECT_TRUE(back.Field(c).IsNull());
}

// Each text breaks one rule of the format, from cut-off JSON to a row with fewer values than
// fields. Types are strict here: an integer column refuses the text "5" and the number 5.5,
// although SetFieldValue does convert text. Fields "a" and "A" clash as they do in AddField.
TEST(MemTable, RejectsMalformedJsonWithAReason) {
  // clang-format off
  const struct { const char* name; QByteArray json; } cases[] = {
      {"Truncated",        R"({"fields":[{"name":"a","type":"string"}],"rows":[["x")"},
      {"NotAnObject",      "[]"},
      {"NoFields",         R"({"rows":[]})"},
      {"UnknownType",      R"({"fields":[{"name":"a","type":"date"}]})"},
      {"ShortRow",         R"({"fields":[{"name":"a","type":"string"},{"name":"b","type":"string"}],"rows":[["x"]]})"},
      {"TextInInteger",    R"({"fields":[{"name":"a","type":"integer"}],"rows":[["5"]]})"},
      {"FractionInInteger",R"({"fields":[{"name":"a","type":"integer"}],"rows":[[5.5]]})"},
      {"BadBase64",        R"({"fields":[{"name":"a","type":"blob"}],"rows":[["@@"]]})"},
      {"DuplicateField",   R"({"fields":[{"name":"a","type":"string"},{"name":"A","type":"string"}]})"},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The table returned is dropped, since only the exception matters. ADD_FAILURE records an
      // accepted text without leaving the test, so the remaining cases still run.
      MemTable::FromJsonText(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(e.Message().isEmpty());
    }
  }
}

TEST(MemTable, CursorAndAppendedRows) {
  MemTable t =
      MemTable::FromJsonText(R"({"fields":[{"name":"ID","type":"integer"}],"rows":[[1],[2]]})");
  QList<int> seen;
  for (t.First(); !t.Eof(); t.Next()) seen.append(t.FieldByName(QStringLiteral("id")).AsInteger());
  EXPECT_EQ(seen, (QList<int>{1, 2}));
  // Rows loaded from JSON do not count as appended; only those added by Append afterwards do.
  EXPECT_EQ(t.AppendedCount(), 0);
  t.Append();
  t.SetFieldValue(QStringLiteral("ID"), QStringLiteral("3"));  // converted to the field's type
  // The refused text must not disturb the field: the row sent below still holds the 3 set before
  // it.
  EXPECT_THROW(t.SetFieldValue(QStringLiteral("ID"), QStringLiteral("three")), EDatabaseError);
  EXPECT_EQ(t.AppendedCount(), 1);
  const MemTable sent = MemTable::FromJson(t.ToJson(true));  // what a post sends: the new row only
  ASSERT_EQ(sent.RecordCount(), 1);
  EXPECT_EQ(sent.Cell(0, 0).toInt(), 3);
  MemTable empty;
  empty.AddField(QStringLiteral("a"), FieldType::String);
  // With no rows, First has nowhere to stand, so the table is at its end at once and reading a
  // field raises.
  empty.First();
  EXPECT_TRUE(empty.Eof());
  EXPECT_THROW(empty.FieldByName(QStringLiteral("a")).AsString(),
               EDatabaseError);  // no current row
  t.First();
  // Locate hands the table itself to the predicate, which reads the current row, and leaves the
  // cursor on the match. Row numbers start at 0, so ID 2 is row 1.
  EXPECT_TRUE(
      t.Locate([](MemTable& m) { return m.FieldByName(QStringLiteral("ID")).AsInteger() == 2; }));
  EXPECT_EQ(t.RecNo(), 1);
}

namespace {

// Contact persons, rates and order events in one table; row 4 holds nulls.
MemTable filterFixture() {
  // The values sit on the edges of the filter rules. "OK_1" and "100%" hold wildcard characters as
  // plain text, "OK" and "ok" differ in case only, and "0123" equals 123 as a number but not as
  // text. IDs run from 1 to 5 in row order, so the expected lists can name rows by ID.
  return MemTable::FromJsonText(R"({"fields":[
      {"name":"ID","type":"integer"}, {"name":"tarnislicenseid","type":"integer"},
      {"name":"firstname","type":"string"}, {"name":"Status","type":"string"},
      {"name":"OfficeID","type":"integer"}, {"name":"CurrencyID","type":"integer"},
      {"name":"Rate","type":"float"}, {"name":"Delivery","type":"boolean"},
      {"name":"AddrType","type":"integer"}, {"name":"quotenumber","type":"string"},
      {"name":"eventtypeid","type":"integer"}],
    "rows":[
      [1, 12,   "John Smith",   "OK",      3,    2,    10.5, true,  1,    "2026011234", 2000],
      [2, 13,   "Jonas O'Neil", "Blocked", 3,    1,    1.0,  false, 2,    "2026011235", 2001],
      [3, 14,   "maria",        "OK",      1,    2,    0.25, true,  3,    "Q-7",        2003],
      [4, null, null,           "OK_1",    null, null, null, null,  null, null,         2004],
      [5, 15,   "100%",         "ok",      2,    2,    -3,   false, 0,    "0123",       2000]]})");
}

// Collects the IDs in view, in row order. It moves the cursor and leaves it past the last row, so
// a caller that needs a current row must position it again.
QList<int> visibleIds(MemTable& t) {
  QList<int> ids;
  for (t.First(); !t.Eof(); t.Next()) ids.append(t.FieldByName(QStringLiteral("ID")).AsInteger());
  return ids;
}

}  // namespace

// Runs each expression on the fixture and compares the IDs left in view. A comparison with null is
// neither true nor false, so row 4 is missing from both "Delivery <> 'True'" and "not Delivery =
// 'True'". In "ID = 1 or ID = 3 and Status = 'Blocked'" the "and" is grouped first; row 3 has
// Status "OK", so only row 1 is left. 'OK__' needs exactly two characters after OK, which "OK_1"
// has and "OK" lacks.
TEST(MemTableFilter, SelectsTheMatchingRows) {
  using Ids = QList<int>;
  // clang-format off
  const struct { const char* filter; Ids ids; } cases[] = {
      {"tarnislicenseid=12",                               {1}},
      {"firstname like '%Jo%'",                            {1, 2}},
      {"firstname like '%jo%'",                            {}},            // texts keep their case
      {"OfficeID = 3 and CurrencyID = 2",                  {1}},
      {"OFFICEID = 3 AND currencyid = 2",                  {1}},           // names and keywords do not
      {"Status like 'OK'",                                 {1, 3}},        // no wildcard: the whole text
      {"Status like 'OK__'",                               {4}},           // _ is exactly one character
      {"Status like '%'",                                  {1, 2, 3, 4, 5}},
      {"firstname like '100%'",                            {5}},
      {"firstname like '%a'",                              {3}},           // "maria": past its first a
      {"firstname = 'Jonas O''Neil'",                      {2}},
      {"quotenumber = '2026011234'",                       {1}},
      {"quotenumber = 2026011234",                         {1}},           // a text meets a number as a number
      {"quotenumber = 123",                                {5}},           // "0123"
      {"quotenumber > 'Q'",                                {3}},           // text against text
      {"eventtypeid in (2003,2004)",                       {3, 4}},
      {"eventtypeid not in (2000, 2001)",                  {3, 4}},
      {"Delivery = 'True' and AddrType < 3",               {1}},
      {"Delivery = 'true'",                                {1, 3}},
      {"Delivery = 1",                                     {1, 3}},
      {"Delivery <> 'True'",                               {2, 5}},        // null is not "not True"
      {"not Delivery = 'True'",                            {2, 5}},
      {"firstname not like 'J%'",                          {3, 5}},
      {"not firstname like 'J%'",                          {3, 5}},
      {"(Delivery = 'True' or AddrType >= 2) and not (Status = 'OK')", {2}},
      {"ID = 1 or ID = 3 and Status = 'Blocked'",          {1}},           // and binds tighter
      {"(ID = 1 or ID = 3) and Status = 'OK'",             {1, 3}},
      {"Rate >= 1",                                        {1, 2}},
      {"Rate < 0",                                         {5}},
      {"Rate = 0.25",                                      {3}},
      {"Rate > -3.5",                                      {1, 2, 3, 5}},
      {"Rate = 1",                                         {2}},           // float against integer
      {"OfficeID = CurrencyID",                            {5}},           // field against field
      {"ID<>4",                                            {1, 2, 3, 5}},
      {"ID >= 2 and ID <= 3",                              {2, 3}},
      {"  ",                                               {1, 2, 3, 4, 5}},
      {"Status = 'nobody'",                                {}},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    // A new table for each case, so no filter or cursor position carries over.
    MemTable t = filterFixture();
    t.SetFilter(QString::fromUtf8(c.filter));
    t.SetFiltered(true);
    // RecordCount and IsEmpty must agree with what walking the cursor finds; they count rows in
    // view, not stored rows.
    EXPECT_EQ(t.RecordCount(), c.ids.size());
    EXPECT_EQ(t.IsEmpty(), c.ids.isEmpty());
    EXPECT_EQ(visibleIds(t), c.ids);
  }
}

// Each expression must be refused with a message that quotes it and gives the reason. The last
// three cases test limits rather than grammar: a number of 400 digits is too large for a double,
// and 200 open brackets or 5000 "not" words must end in an error instead of exhausting the stack.
TEST(MemTableFilter, MalformedFiltersRaiseNamingTheFilter) {
  // clang-format off
  const struct { QString filter; const char* reason; } cases[] = {
      {"ID =",                    "a field or value expected instead of end of filter"},
      {"= 1",                     "a field or value expected"},
      {"ID",                      "a comparison expected"},
      {"ID == 1",                 "a field or value expected instead of '='"},
      {"ID = 1 and",              "a field or value expected"},
      {"ID = 1 ID = 2",           "unexpected 'ID'"},
      {"(ID = 1",                 "')' expected"},
      {"ID = 1)",                 "unexpected ')'"},
      {"ID in 1",                 "'(' expected"},
      {"ID in ()",                "a field or value expected instead of ')'"},
      {"ID in (1,",               "a field or value expected"},
      {"ID not = 1",              "'like' or 'in' expected"},
      {"ID like",                 "a field or value expected"},
      {"firstname = 'open",       "no closing quote"},
      {"ID = \"1\"",              "unexpected character '\"'"},
      {"ID ! 1",                  "unexpected character '!'"},
      {"nosuch = 1",              "field 'nosuch' not found"},
      {"not",                     "a field or value expected"},
      {"ID = and",                "a field or value expected instead of 'and'"},
      {"ID = " + QString(400, u'9') + ".5", "out of range"},
      {QString(200, u'(') + "ID = 1" + QString(200, u')'), "nested too deeply"},
      {QString(5000, u'n').replace(u'n', QStringLiteral("not ")) + "ID = 1", "nested too deeply"},
  };
  // clang-format on
  for (const auto& c : cases) {
    // The trace is cut to 80 characters because the longest filter has over 20000.
    SCOPED_TRACE(c.filter.left(80).toStdString());
    MemTable t = filterFixture();
    t.SetFilter(c.filter);  // kept, unchecked, while filtering is off
    EXPECT_EQ(t.Filter(), c.filter);
    try {
      t.SetFiltered(true);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      // The message starts with the complete filter text, however long, in single quotes.
      EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Filter '") + c.filter + u'\''))
          << e.what();
      EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.reason))) << e.what();
    }
    // A failed switch leaves filtering off, with all five rows in view.
    EXPECT_FALSE(t.Filtered());
    EXPECT_EQ(t.RecordCount(), 5);
  }
}

TEST(MemTableFilter, AFailedChangeKeepsThePreviousFilter) {
  MemTable t = filterFixture();
  t.SetFilter(QStringLiteral("Status like 'OK'"));
  t.SetFiltered(true);
  // While filtering is on, SetFilter checks the new text at once. This one lacks the pattern after
  // "like", so it raises, and the old text, the switch and the view all stay as they were.
  EXPECT_THROW(t.SetFilter(QStringLiteral("Status like")), EDatabaseError);
  EXPECT_EQ(t.Filter(), QStringLiteral("Status like 'OK'"));
  EXPECT_TRUE(t.Filtered());
  EXPECT_EQ(visibleIds(t), (QList<int>{1, 3}));
  t.SetFilter(QStringLiteral("eventtypeid = 2000"));  // applied at once while filtered
  EXPECT_EQ(visibleIds(t), (QList<int>{1, 5}));
  t.SetFiltered(false);
  EXPECT_EQ(t.RecordCount(), 5);
  EXPECT_EQ(t.Filter(), QStringLiteral("eventtypeid = 2000"));  // kept for the next switch
}

// Follows one filtered table through moving, searching, deleting, editing and appending. Row
// numbers are positions in the view throughout, while JSON works on the stored rows.
TEST(MemTableFilter, NavigationAndEditingSeeOnlyTheRowsInView) {
  MemTable t = filterFixture();
  t.SetFilter(QStringLiteral("eventtypeid in (2000, 2003)"));
  t.SetFiltered(true);  // rows 1, 3, 5
  EXPECT_EQ(t.RecNo(), 0);
  EXPECT_EQ(t.FieldByName(QStringLiteral("ID")).AsInteger(), 1);
  EXPECT_EQ(t.Cell(1, 0).toInt(), 3);  // row numbers count rows in view
  // Three rows are in view, numbered 0 to 2, so row 3 is out of range although five are stored.
  EXPECT_THROW(t.Cell(3, 0), EListError);
  t.SetRecNo(2);
  EXPECT_EQ(t.FieldByName(QStringLiteral("ID")).AsInteger(), 5);

  t.First();
  // ID 2 is stored but filtered out, so Locate must not find it.
  EXPECT_FALSE(
      t.Locate([](MemTable& m) { return m.FieldByName(QStringLiteral("ID")).AsInteger() == 2; }));
  t.First();
  EXPECT_TRUE(
      t.Locate([](MemTable& m) { return m.FieldByName(QStringLiteral("ID")).AsInteger() == 5; }));
  EXPECT_EQ(t.RecNo(), 2);

  t.SetRecNo(1);
  t.Delete();  // the stored row with ID 3
  EXPECT_EQ(visibleIds(t), (QList<int>{1, 5}));
  // After the delete the view is IDs 1 and 5, so view row 1 is ID 5, and column 2 is firstname.
  t.SetCell(1, 2, QStringLiteral("Five"));
  t.Append();  // a new row shows while it is being filled
  t.SetFieldValue(QStringLiteral("ID"), 6);
  // 2001 is not in the filter's list, yet the row stays in view until the filter is applied again.
  t.SetFieldValue(QStringLiteral("eventtypeid"), 2001);
  EXPECT_EQ(visibleIds(t), (QList<int>{1, 5, 6}));
  EXPECT_EQ(t.AppendedCount(), 1);
  t.SetFiltered(true);  // applied again: the new row does not pass
  EXPECT_EQ(visibleIds(t), (QList<int>{1, 5}));

  // The filter is a view: JSON carries every row.
  const MemTable all = MemTable::FromJsonText(t.ToJsonText());
  ASSERT_EQ(all.RecordCount(), 5);
  // The stored rows are now IDs 1, 2, 4, 5 and 6, so the cell edited as view row 1 is found at
  // stored row 3.
  EXPECT_EQ(all.Cell(3, 2).toString(), QStringLiteral("Five"));
  // The appended row is exported although the filter hides it at this point; otherwise a post
  // would silently lose it.
  EXPECT_EQ(MemTable::FromJson(t.ToJson(true)).RecordCount(), 1);
  t.SetFiltered(false);
  EXPECT_EQ(visibleIds(t), (QList<int>{1, 2, 4, 5, 6}));

  t.SetFilter(QStringLiteral("ID = 99"));
  t.SetFiltered(true);
  EXPECT_TRUE(t.Eof());
  // With no row in view there is no current row, and RecNo gives -1 instead of 0.
  EXPECT_EQ(t.RecNo(), -1);
  EXPECT_THROW(t.FieldByName(QStringLiteral("ID")).AsInteger(), EDatabaseError);  // no current row
  t.EmptyTable();
  EXPECT_TRUE(t.IsEmpty());
}
