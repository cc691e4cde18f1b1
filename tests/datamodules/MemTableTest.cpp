/*
 * Exercises an in-memory table with typed fields, a row cursor and a JSON form. Fields are added
 * first, then Append opens a row that SetFieldValue fills, and FieldByName reads from the row the
 * cursor stands on. ToJsonText and FromJsonText carry fields and rows out and back, so the tests
 * compare a rebuilt table with what was put in. Misuse and bad input are expected to surface as
 * EDatabaseError.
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
  EXPECT_EQ(t.FieldByName(QStringLiteral("ONHOLD")).AsString(), QStringLiteral("True"));  // the text form callers compare
  EXPECT_TRUE(t.FieldByName(QStringLiteral("onHold")).AsBoolean());
  EXPECT_EQ(t.FieldByName(QStringLiteral("Ownercmt")).AsString(), QStringLiteral("ok"));
  EXPECT_THROW(t.FieldByName(QStringLiteral("nvps")), EDatabaseError);
  // The duplicate check ignores case as lookup does, and a different type does not make the name
  // distinct.
  EXPECT_THROW(t.AddField(QStringLiteral("ONHOLD"), FieldType::String), EDatabaseError);
}

TEST(MemTable, JsonRoundTripKeepsEveryTypeAndNull) {
  MemTable t;
  t.AddField(QStringLiteral("s"), FieldType::String);
  t.AddField(QStringLiteral("i"), FieldType::Integer);
  t.AddField(QStringLiteral("f"), FieldType::Float);
  t.AddField(QStringLiteral("b"), FieldType::Boolean);
  t.AddField(QStringLiteral("x"), FieldType::Blob);
  // The explicit length is needed because the data starts with a zero byte, where a plain C string
  // would end.
  const QByteArray blob("\x00\xff\x01QEL\x04", 7);
  t.Append();
  t.SetFieldValue(QStringLiteral("s"), QStringLiteral("Ærø ∅ \"quoted\""));
  // Above the 32-bit maximum of 2147483647, so the Integer field has to hold 64 bits.
  t.SetFieldValue(QStringLiteral("i"), qint64(4000000000));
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
  EXPECT_THROW(back.FieldByName(QStringLiteral("i")).AsInteger(), EDatabaseError);  // out of 32 bits
  // Exact equality is intended: the JSON text must carry enough digits to give back the same
  // double.
  EXPECT_EQ(back.FieldByName(QStringLiteral("f")).AsFloat(), 0.1);
  EXPECT_FALSE(back.FieldByName(QStringLiteral("b")).AsBoolean());
  // A stored false has to stay distinct from a field that was never set.
  EXPECT_FALSE(back.FieldByName(QStringLiteral("b")).IsNull());
  EXPECT_EQ(back.FieldByName(QStringLiteral("x")).AsBytes(), blob);
  back.Next();
  for (int c = 0; c < back.FieldCount(); ++c) EXPECT_TRUE(back.Field(c).IsNull());
}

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
    // ADD_FAILURE does not stop the test, so one accepted document still lets the remaining cases
    // run.
    try {
      MemTable::FromJsonText(c.json);
      ADD_FAILURE() << "accepted";
    } catch (const EDatabaseError& e) {
      EXPECT_FALSE(e.Message().isEmpty());
    }
  }
}

TEST(MemTable, CursorAndAppendedRows) {
  MemTable t = MemTable::FromJsonText(R"({"fields":[{"name":"ID","type":"integer"}],"rows":[[1],[2]]})");
  QList<int> seen;
  for (t.First(); !t.Eof(); t.Next()) seen.append(t.FieldByName(QStringLiteral("id")).AsInteger());
  EXPECT_EQ(seen, (QList<int>{1, 2}));
  // Rows loaded from JSON do not count as appended; only the Append below raises the count to 1.
  EXPECT_EQ(t.AppendedCount(), 0);
  t.Append();
  t.SetFieldValue(QStringLiteral("ID"), QStringLiteral("3"));  // converted to the field's type
  // The rejected text leaves the earlier value in place: the exported row below still holds 3.
  EXPECT_THROW(t.SetFieldValue(QStringLiteral("ID"), QStringLiteral("three")), EDatabaseError);
  EXPECT_EQ(t.AppendedCount(), 1);
  const MemTable sent = MemTable::FromJson(t.ToJson(true));  // what a post sends: the new row only
  ASSERT_EQ(sent.RecordCount(), 1);
  EXPECT_EQ(sent.Cell(0, 0).toInt(), 3);
  MemTable empty;
  empty.AddField(QStringLiteral("a"), FieldType::String);
  // With no rows, First lands directly at Eof, so a First/Eof/Next loop runs zero times.
  empty.First();
  EXPECT_TRUE(empty.Eof());
  EXPECT_THROW(empty.FieldByName(QStringLiteral("a")).AsString(), EDatabaseError);  // no current row
  t.First();
  EXPECT_TRUE(t.Locate([](MemTable& m) { return m.FieldByName(QStringLiteral("ID")).AsInteger() == 2; }));
  // Record numbers start at zero: among the IDs 1, 2, 3 the match on 2 is record 1, and Locate
  // leaves the cursor there.
  EXPECT_EQ(t.RecNo(), 1);
}
