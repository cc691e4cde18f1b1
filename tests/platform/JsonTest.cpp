/*
 * Checks how JSON text is read into tokens and typed values, how it is written back, and how small
 * property helpers work on top of both. The reader tests build a JsonReader from bytes, which
 * already checks the text, walk it with Read(), and let a typed read or SkipValue() consume the
 * value after a name. The writer tests push values into a JsonWriter and compare the finished text
 * exactly, because the layout is part of the result. Expected failures arrive as EJsonError with a
 * line and column counted from 1.
 */
#include "platform/Json.h"

#include "platform/JsonProps.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// Every token as "Kind:text", to compare whole token streams at once.
QStringList tokens(const QByteArray& json) {
  // Indexed by the numeric value of JsonToken, so the order here has to follow the enum. A kind
  // added in the middle of the enum alone would shift the names after it.
  static const char* const kNames[] = {"None",     "StartObject", "EndObject", "StartArray",
                                       "EndArray", "Name",        "String",    "Integer",
                                       "Float",    "Boolean",     "Null"};
  JsonReader r(json);
  QStringList result;
  while (r.Read())
    result << QString::fromLatin1(kNames[static_cast<int>(r.TokenType())]) + ':' + r.Value();
  return result;
}

// Python's strict reader, which refuses NaN and duplicate keys here, prints the document again.
QString pythonReads(const QByteArray& json) {
  QProcess python;
  python.start(
      QStringLiteral("python3"),
      {QStringLiteral("-c"), QStringLiteral("import json,sys\n"
                                            "def nodup(pairs):\n"
                                            "    keys=[k for k,_ in pairs]\n"
                                            "    assert len(keys)==len(set(keys)), keys\n"
                                            "    return dict(pairs)\n"
                                            "def bad(c): raise ValueError(c)\n"
                                            "d=json.loads(sys.stdin.buffer.read().decode('utf-8'),"
                                            "object_pairs_hook=nodup,parse_constant=bad)\n"
                                            "print(json.dumps(d,sort_keys=False))")});
  python.write(json);
  // The script reads its input to the end before it parses. With the channel left open it would
  // wait for more, and the unlimited wait below would not return.
  python.closeWriteChannel();
  python.waitForFinished(-1);
  if (python.exitCode() != 0) return QStringLiteral("FAILED: ") + python.readAllStandardError();
  return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

}  // namespace

// Numbers are compared as source text: 1.50 keeps its zero, and 1e3 is a Float although its value
// is whole. The second b is reported again instead of being merged, and NaN and -Infinity are
// accepted although strict JSON lacks them.
TEST(JsonReader, KeepsMemberOrderDuplicatesAndNumberText) {
  EXPECT_EQ(
      tokens(R"({"b": 1.50, "a": [1e3, -0, true, null], "b": "x", "n": NaN, "i": -Infinity})"),
      (QStringList{"StartObject:", "Name:b", "Float:1.50", "Name:a", "StartArray:", "Float:1e3",
                   "Integer:-0", "Boolean:true", "Null:", "EndArray:", "Name:b", "String:x",
                   "Name:n", "Float:NaN", "Name:i", "Float:-Infinity", "EndObject:"}));
  // Escapes decoded, characters beyond the BMP kept whole, a NUL inside a string kept.
  EXPECT_EQ(tokens(R"(["\u00e9\n\"\\", "\ud83d\ude00", "a\u0000b"])"),
            (QStringList{"StartArray:", QString::fromUtf8("String:\xc3\xa9\n\"\\"),
                         QString::fromUtf8("String:\xf0\x9f\x98\x80"),
                         QStringLiteral("String:a") + QChar(0) + 'b', "EndArray:"}));
}

TEST(JsonReader, TypedReadsTakeWhatFitsAndRaiseAtTheValue) {
  // clang-format off
  const struct { const char* json; const char* asString; double asDouble; int asInt; } kFits[] = {
      {R"({"v": "abc"})",       "abc",   NAN,   0},
      {R"({"v": 12})",          "12",    12,    12},
      {R"({"v": "12"})",        "12",    12,    12},
      {R"({"v": " 7.5 "})",     " 7.5 ", 7.5,   0},
      {R"({"v": 4.0})",         "4.0",   4,     4},   // whole numbers written as floats
      {R"({"v": 1E2})",         "1E2",   100,   100},
      {R"({"v": null})",        "",      0,     0},
      {R"({"v": ""})",          "",      0,     0},
      {R"({"v": true})",        "true",  NAN,   0},
      {R"({"v": "Infinity"})",  "Infinity", INFINITY, 0},
      {R"({"v": "-Infinity"})", "-Infinity", -INFINITY, 0},
  };
  // clang-format on
  for (const auto& c : kFits) {
    SCOPED_TRACE(c.json);
    {
      // A typed read consumes the value, so every kind of read starts with a fresh reader. Two
      // Read() calls pass the opening brace and the name v; the typed read then moves on to the
      // value itself.
      JsonReader r{QByteArray(c.json)};
      r.Read();
      r.Read();
      EXPECT_EQ(r.ReadAsString(), QString::fromUtf8(c.asString));
    }
    if (!std::isnan(c.asDouble)) {
      JsonReader r{QByteArray(c.json)};
      r.Read();
      r.Read();
      EXPECT_EQ(r.ReadAsDouble(), c.asDouble);
    }
    // An asInt of 0 is ambiguous: null and the empty string really read as 0, while a row such as
    // " 7.5 " has no integer to compare and is left out. The text of the row decides.
    if (c.asInt != 0 || QByteArray(c.json).contains("null") ||
        QByteArray(c.json).contains("\"\"")) {
      JsonReader r{QByteArray(c.json)};
      r.Read();
      r.Read();
      EXPECT_EQ(r.ReadAsInt32(), c.asInt);
    }
  }
  // An array has no names to pass, so each ReadAsDouble() steps straight to the next element,
  // first the quoted NaN, then the bare one. isnan is needed because NaN compares unequal to
  // itself.
  JsonReader nan{QByteArray(R"(["NaN", NaN])")};
  nan.Read();
  EXPECT_TRUE(std::isnan(nan.ReadAsDouble()));
  EXPECT_TRUE(std::isnan(nan.ReadAsDouble()));

  // clang-format off
  const struct { const char* json; int read; int line; int column; } kMisfits[] = {
      {"{\"v\":\r\n  {\"a\": 1}}", 0, 2, 3},   // an object for a string
      {"{\"v\": [1]}",            1, 1, 7},    // an array for a number
      {"{\"v\": \"abc\"}",        1, 1, 7},    // a string that is no number
      {"{\"v\": \"1,5\"}",        1, 1, 7},    // the decimal comma of a locale
      {"{\"v\": 1.5}",            2, 1, 7},    // not a whole number
      {"{\"v\": 3000000000}",     2, 1, 7},    // beyond 32 bits
      {"{\"v\": true}",           2, 1, 7},
  };
  // clang-format on
  for (const auto& c : kMisfits) {
    SCOPED_TRACE(c.json);
    JsonReader r{QByteArray(c.json)};
    r.Read();
    r.Read();
    try {
      if (c.read == 0) r.ReadAsString();
      if (c.read == 1) r.ReadAsDouble();
      if (c.read == 2) r.ReadAsInt32();
      ADD_FAILURE() << "no error";
    } catch (const EJsonError& e) {
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.Column, c.column);
    }
  }
}

TEST(JsonReader, RefusesMalformedTextWithItsPosition) {
  // clang-format off
  const struct { QByteArray json; int line; int column; } kBad[] = {
      {"",                          1, 1},
      {"x\n\n",                      1, 1},   // at the very start of a text of several lines
      {"{\"a\": 1,}",               1, 9},
      {"{\"a\": 1}\r\n{}",          2, 1},   // a second root value
      {"{\"a\":\n\n  tru}",         3, 6},
      {"[\"\xc3\xa9\xc3\xa9\", x]", 1, 8},   // columns count characters, not bytes
      {QByteArray("{}\0{}", 5),     1, 3},   // a NUL byte after the root
      {"{'a': 1}",                  1, 2},   // single quotes are not JSON
  };
  // clang-format on
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.json.toStdString());
    try {
      // Construction alone must throw, so a broken tail is found before the first token is handed
      // out. In {"a": 1,} the error is the brace in column 9, right after the comma; with tru} it
      // is the brace in column 6, where the e was due, not the t in column 3.
      JsonReader r(c.json);
      ADD_FAILURE() << "no error";
    } catch (const EJsonError& e) {
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.Column, c.column);
      EXPECT_TRUE(e.Message().contains(QStringLiteral("line %1").arg(c.line)));
    }
  }
}

TEST(JsonReader, LimitsNestingAndSize) {
  // Depth 2 gives [[]]. The brackets balance, so nothing but the depth can cause a refusal.
  const auto nested = [](int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); };
  EXPECT_NO_THROW(JsonReader{nested(JsonReader::kMaxDepth)});
  try {
    JsonReader r{nested(JsonReader::kMaxDepth + 1)};
    ADD_FAILURE() << "no error";
  } catch (const EJsonError& e) {
    EXPECT_TRUE(e.Message().contains(QLatin1String("deeper than 256")));
  }
  // A hostile depth fails fast instead of exhausting the stack.
  EXPECT_THROW(JsonReader{nested(1000000)}, EJsonError);
  // One byte over the limit. A 0 followed by blanks would be a valid document, so the size alone
  // causes the error.
  QByteArray big(JsonReader::kMaxTextBytes + 1, ' ');
  big[0] = '0';
  EXPECT_THROW(JsonReader{big}, EJsonError);
}

TEST(JsonReader, SkipPassesOverNestedValues) {
  JsonReader r{QByteArray(R"({"a": {"b": [1, {"c": []}], "d": 2}, "e": 3})")};
  r.Read();
  r.Read();
  // The reader stands on the name a. Skipping has to balance the inner brackets: it ends on the
  // brace that closes the object of a, not on the earlier one after "c": [].
  r.SkipValue();
  EXPECT_EQ(r.TokenType(), JsonToken::EndObject);
  r.Read();
  EXPECT_EQ(r.Value(), "e");
  EXPECT_EQ(r.ReadAsInt32(), 3);
}

TEST(JsonWriter, WritesTheIndentedLayoutWithCrLf) {
  JsonWriter w;
  w.StartObject();
  WriteJsonProp(w, "Name", QString::fromUtf8("a\"b\\c\n\t\x01 \xc3\xa9"));
  w.Name("Empty");
  w.StartArray();
  w.EndArray();
  w.Name("EmptyObject");
  w.StartObject();
  w.EndObject();
  w.Name("List");
  w.StartArray();
  w.Integer(-3);
  w.StartObject();
  WriteJsonProp(w, "On", true);
  w.EndObject();
  w.EndArray();
  WriteJsonProp(w, "Count", int32_t(7));
  w.EndObject();
  EXPECT_EQ(QString::fromStdString(w.Utf8()),
            QString::fromUtf8("{\r\n"
                              "    \"Name\": \"a\\\"b\\\\c\\n\\t\\u0001 \xc3\xa9\",\r\n"
                              "    \"Empty\": [],\r\n"
                              "    \"EmptyObject\": {},\r\n"
                              "    \"List\": [\r\n"
                              "        -3,\r\n"
                              "        {\r\n"
                              "            \"On\": true\r\n"
                              "        }\r\n"
                              "    ],\r\n"
                              "    \"Count\": 7\r\n"
                              "}"));
  EXPECT_EQ(JsonQuote(QString::fromUtf8("a\"\r/\xc3\xa9")),
            QString::fromUtf8("\"a\\\"\\r/\xc3\xa9\""));
}

// Doubles get at most 15 significant digits, so 123456789012345678 becomes 1.23456789012346E17.
// JSON has no NaN or infinity; null takes their place.
TEST(JsonWriter, WritesNumbersInTheInvariantShortestForm) {
  // clang-format off
  const struct { double v; const char* text; } kNumbers[] = {
      {1.6, "1.6"}, {2.0, "2"}, {-0.035, "-0.035"}, {0.00001, "1E-5"}, {1e20, "1E20"},
      {1.0 / 3, "0.333333333333333"}, {123456789012345678.0, "1.23456789012346E17"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  // clang-format on
  JsonWriter w;
  w.StartArray();
  QStringList expected;
  for (const auto& c : kNumbers) {
    w.Double(c.v);
    expected << QString::fromLatin1(c.text);
  }
  w.EndArray();
  const QString text = w.ToString();
  EXPECT_EQ(text, "[\r\n    " + expected.join(",\r\n    ") + "\r\n]");
  // Python takes every one of them (its strict reader refuses NaN and Infinity).
  EXPECT_FALSE(pythonReads(text.toUtf8()).startsWith("FAILED"))
      << pythonReads(text.toUtf8()).toStdString();
}

TEST(JsonProps, ReadJsonBoolTakesOnlyTheLiteralTrueAndSkipsContainers) {
  // clang-format off
  const struct { const char* value; bool result; } kCases[] = {
      {"true", true}, {"false", false}, {"\"true\"", false}, {"1", false}, {"null", false},
      // a container is passed over whole: its "Name" must not reach the caller
      {R"({"Name": "x", "b": [true]})", false},
      {R"([true, {"Name": "x"}])", false},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    // The second member is a probe. If the helper stopped inside a container, the next Read()
    // would give something other than this name.
    JsonReader r(QByteArray("{\"flag\": ") + c.value + ", \"Name\": \"after\"}");
    r.Read();
    r.Read();
    EXPECT_EQ(ReadJsonBool(r), c.result);
    r.Read();
    EXPECT_EQ(r.Value(), "Name");
    EXPECT_EQ(r.ReadAsString(), "after");
  }
}

TEST(JsonProps, SingleValuesRoundToFourDecimalsInTwoHalfEvenSteps) {
  // clang-format off
  const struct { float v; double written; } kCases[] = {
      {1.6f, 1.6}, {0.00004f, 0}, {2.5f, 2.5}, {100.00004f, 100},
      {0.00005f, 0},        // 4.99999987e-5 reaches the tie 0.5e-4, which goes to the even 0
      {0.00015f, 0.0002},   // 1.4999999e-4 reaches 1.5e-4 in the first step, then rounds up
      {123.45678f, 123.4568}, {-1.6f, -1.6}, {1e12f, 999999995904}, {3e38f, 3e38f},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.v);
    EXPECT_EQ(RoundSingleForJson(c.v), c.written);
  }
  JsonWriter w;
  w.StartObject();
  // X goes in as float, Y as double, yet both must print 1.6. Widened without rounding, 1.6f would
  // show as 1.60000002384186.
  WriteJsonProp(w, "X", 1.6f);
  WriteJsonProp(w, "Y", 1.6);
  w.EndObject();
  EXPECT_EQ(w.ToString(), "{\r\n    \"X\": 1.6,\r\n    \"Y\": 1.6\r\n}");
}

// In the first row é becomes e, each blank becomes _, and the dot, slash and parentheses vanish.
// The result can be empty, so callers have to expect that. The literal for Lodz is split before
// its d, which the hex escape would otherwise take as one more digit.
TEST(JsonProps, SanitizeIdentifier) {
  // clang-format off
  const struct { const char* text; const char* result; } kCases[] = {
      {"R\xc3\xa9v. 1/2 (a)", "Rev_12_a"},
      {"my-board_v2", "my-board_v2"},
      {"\xc3\x98resund \xc5\x81\xc3\xb3""d\xc5\xba", "Oresund_Lodz"},  // stroke letters too
      {"\xe6\x97\xa5\xe6\x9c\xac", ""},                               // nothing with a best fit
      {"", ""},
      {"a\tb", "ab"},                                                 // only blanks become _
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SanitizeIdentifier(QString::fromUtf8(c.text)), QString::fromUtf8(c.result));
  }
}
