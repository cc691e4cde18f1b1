/*
 * Checks how Gerber job JSON becomes a TGbrJob, how a job is written back, and which values a job
 * derives from its fields. Most reads go through readJob, which collects the messages on unknown
 * keys in a list, while TGbrJob::Create shows them as message boxes that ScriptedMessages records.
 * Tests that compare whole written text hold a FixedClock, because the header carries the time of
 * writing. The golden test closes the circle: fixture to job, job to bytes, bytes back to a job,
 * and the same bytes handed to outside JSON tools.
 */
#include "exchange/GbrJob.h"

#include "GbrJobTesting.h"
#include "platform/Json.h"
#include "platform/ScriptedMessages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringEncoder>

#include <functional>

namespace {

// Returns the bytes by value, so they outlast the stream that ToStream gives. Unlike the QString
// of WriteJSON, they also show the encoding and the last line end.
QByteArray written(const TGbrJob& job) {
  return job.ToStream()->data();
}

}  // namespace

// Each case pairs a JSON text with a predicate on the job read from it. A repeated object starts
// afresh: the later specifications give 2 layers and lose the owner "a". A repeated material array
// is appended instead, 1 + 2 = 3 entries. A null ends a list but not the object around it, so
// LayerNumber after ["Ib", null, "IIb"] is still read. The ENIG case needs the raw string
// delimiter j because its text contains a bracket followed by a quote, which would end a plain raw
// string.
TEST(GbrJobRead, TakesTheKeyVariantsCadToolsWrite) {
  // clang-format off
  const struct { const char* name; const char* json; std::function<bool(const TGbrJob&)> holds; } kCases[] = {
      {"OverallIsTheGeneralSpecs", R"({"Overall": {"LayerNumber": 6}})",
       [](const TGbrJob& j) { return j.Specs.Layers == 6; }},
      {"KeysIgnoreCase", R"({"generalspecs": {"layernumber": 4, "IMPEDANCECONTROLLED": true}})",
       [](const TGbrJob& j) { return j.Specs.Layers == 4 && j.Specs.ImpCtl; }},
      {"TheLaterSpecsWin", R"({"GeneralSpecs": {"LayerNumber": 4, "Owner": "a"}, "Overall": {"LayerNumber": 2}})",
       [](const TGbrJob& j) { return j.Specs.Layers == 2 && j.Specs.Owner.isEmpty(); }},
      {"NameHoldsTheProjectId", R"({"GeneralSpecs": {"Name": {"ProjectID": "P", "Revision": "C"}}})",
       [](const TGbrJob& j) { return j.Specs.ID.Name == "P" && j.Specs.ID.Rev == "C"; }},
      {"NumbersAsStrings", R"({"GeneralSpecs": {"LayerNumber": "4", "BoardThickness": "1.6", "Material_Tg": null}})",
       [](const TGbrJob& j) { return j.Specs.Layers == 4 && j.Specs.Thick == 1.6 && j.Specs.Tg == 0; }},
      {"StringsTakeNumberText", R"({"GeneralSpecs": {"IPC-600-Class": 3, "Notes": 1.50}})",
       [](const TGbrJob& j) { return j.Specs.IPC600 == "3" && j.Specs.Cmt == "1.50"; }},
      {"HalBecomesHasl", R"({"GeneralSpecs": {"Finish": "HAL lead-free"}})",
       [](const TGbrJob& j) { return j.Specs.Finish == "HASL lead-free"; }},
      {"EnigInBrackets", R"j({"GeneralSpecs": {"Finish": "Immersion gold (ENIG)"}})j",
       [](const TGbrJob& j) { return j.Specs.Finish == "ENIG"; }},
      {"LowerCaseHalStays", R"({"GeneralSpecs": {"Finish": "hal lead-free"}})",
       [](const TGbrJob& j) { return j.Specs.Finish == "hal lead-free"; }},
      {"ColorAndFinish", R"({"MaterialStackup": [{"Color": "White,Matte"}]})",
       [](const TGbrJob& j) { return j.Matls[0].Color == "White" && j.Matls[0].Finish == "Matte"; }},
      {"FinishKeepsItsBlank", R"({"MaterialStackup": [{"Color": "White, Matte"}]})",
       [](const TGbrJob& j) { return j.Matls[0].Color == "White" && j.Matls[0].Finish == " Matte"; }},
      {"NoteOrNotes", R"({"MaterialStackup": [{"Note": "a"}, {"Notes": "b"}]})",
       [](const TGbrJob& j) { return j.Matls[0].Cmt == "a" && j.Matls[1].Cmt == "b"; }},
      {"TwoStackupsAppend", R"({"MaterialStackup": [{"Type": "Copper"}], "DesignRules": [], "MaterialStackup": [{"Type": "Dielectric"}, {"Type": "Copper"}]})",
       [](const TGbrJob& j) { return j.Matls.size() == 3 && j.Matls[1].Style == "Dielectric"; }},
      {"NullEndsAnArray", R"({"GeneralSpecs": {"ViaProtection": ["Ib", null, "IIb"], "LayerNumber": 2}})",
       [](const TGbrJob& j) { return j.Specs.Vias == QStringList{"Ib"} && j.Specs.Layers == 2; }},
      {"SubstacksTakeIntegers", R"({"MaterialStackup": [{"Substacks": [0, 1.5, "2", 3]}]})",
       [](const TGbrJob& j) { return j.Matls[0].Substacks == std::vector<int32_t>{0, 3}; }},
      {"NonFiniteStrings", R"({"DesignRules": [{"PadToPad": "NaN", "MinRing": "-Infinity", "MinLineWidth": Infinity}]})",
       [](const TGbrJob& j) { return std::isnan(j.Rules[0].PadToPad) && std::isinf(j.Rules[0].MinRing) && std::isinf(j.Rules[0].MinLine); }},
      {"PartIsKept", R"({"Header": {"Part": "x"}, "GeneralSpecs": {"Part": "Array"}})",
       [](const TGbrJob& j) { return j.Specs.Part == "Array"; }},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    QStringList unknown;
    EXPECT_TRUE(c.holds(readJob(QString::fromUtf8(c.json), &unknown)));
    // A right value is not enough: the empty list shows that the reader took each of these
    // spellings as a known key and reported none of them.
    EXPECT_EQ(unknown, QStringList());
  }
}

TEST(GbrJobRead, ValuesOfTheWrongShapeNeverReachTheirNeighbours) {
  // Each value is passed over whole; the member after it must still be read as its own.
  // clang-format off
  const char* const kValues[] = {
      R"("ImpedanceControlled": {"Name": "x", "Owner": "y"})",   // a Boolean read once took one token
      R"("ImpedanceControlled": [{"Name": "x"}])",
      R"("ProjectId": "x")",                                      // a record read once ran on to the next '}'
      R"("Size": [1, 2])",
      R"("ViaProtection": {"Owner": "y"})",
      R"("ViaProtection": [[null], "Ib"])",
  };
  // clang-format on
  for (const char* value : kValues) {
    SCOPED_TRACE(value);
    // The odd value sits between two good members of the same object, and another section follows.
    // A reader that loses its place in the value therefore spoils at least one of the checks
    // below.
    const TGbrJob job = readJob(
        QStringLiteral(
            R"({"GeneralSpecs": {"Owner": "o", %1, "LayerNumber": 4}, "FilesAttributes": [{"Path": "a.gbr"}]})")
            .arg(QString::fromUtf8(value)));
    // Would be "y" if the reader went into the value and took the inner "Owner" as one of the
    // specifications.
    EXPECT_EQ(job.Specs.Owner, "o");
    EXPECT_EQ(job.Specs.ID.Name, "");
    EXPECT_EQ(job.Specs.Layers, 4);
    // FilesAttributes stands outside GeneralSpecs, so one entry here means that the reader left
    // the specifications at the right brace. The assertion stops the test before Files[0] is read
    // from an empty vector.
    ASSERT_EQ(job.Files.size(), 1u);
    EXPECT_EQ(job.Files[0].Path, "a.gbr");
  }
}

TEST(GbrJobRead, UnknownKeysGiveOneMessageEach) {
  QStringList unknown;
  const TGbrJob job = readJob(QString::fromUtf8(readTestFile("gbrjob/cad-full.gbrjob")), &unknown);
  // A message names the path of the enclosing objects, joined by '|', and then the key. Messages
  // come in the order in which the reader meets the keys.
  EXPECT_EQ(unknown, (QStringList{"Unknown property ignored: GbrJob|GeneralSpecs: Custom_Field",
                                  "Unknown property ignored: GbrJob: Vendor_Extension"}));
  EXPECT_EQ(job.Specs.ID.Name, "Motor controller");  // the unknown object's "Name" did not count
  EXPECT_EQ(job.Specs.Cmt, "Panel by fabricator");

  // Puts an unknown key into each kind of object the reader knows. The keys d and k lie inside
  // unknown values, which are passed over whole, so eleven odd keys give nine messages. Array
  // elements add no index to the path.
  const QString everyLevel = QStringLiteral(
      R"({"Header": {"a": 1, "GenerationSoftware": {"b": 1}}, "GeneralSpecs": {"c": {"d": 1},)"
      R"( "ProjectId": {"e": 1}, "Size": {"f": 1}}, "MaterialStackup": [{"g": 1}],)"
      R"( "DesignRules": [{"h": 1}], "FilesAttributes": [{"i": 1}], "j": [{"k": 1}]})");
  unknown.clear();
  readJob(everyLevel, &unknown);
  EXPECT_EQ(unknown, (QStringList{"Unknown property ignored: GbrJob|Header: a",
                                  "Unknown property ignored: GbrJob|Header|GenerationSoftware: b",
                                  "Unknown property ignored: GbrJob|GeneralSpecs: c",
                                  "Unknown property ignored: GbrJob|GeneralSpecs|ProjectId: e",
                                  "Unknown property ignored: GbrJob|GeneralSpecs|Size: f",
                                  "Unknown property ignored: GbrJob|MaterialStackup: g",
                                  "Unknown property ignored: GbrJob|DesignRules: h",
                                  "Unknown property ignored: GbrJob|FilesAttributes: i",
                                  "Unknown property ignored: GbrJob: j"}));

  // Every unknown key shows a box of its own, in the order of the file.
  {
    ScriptedMessages messages;
    // Create takes no list for the messages, so this goes through the message boxes and not
    // through readJob. "b" holds a "Name", which must bring no message of its own.
    TGbrJob::Create(
        QStringLiteral(R"({"a": 1, "GeneralSpecs": {"b": {"Name": "x"}, "Owner": "o"}})"));
    EXPECT_EQ(messages.texts(), (QStringList{"Unknown property ignored: GbrJob: a",
                                             "Unknown property ignored: GbrJob|GeneralSpecs: b"}));
  }
  // The keys met before a value the reader cannot take are shown before its error reaches the
  // caller.
  {
    ScriptedMessages messages;
    // "four" is refused although "4" is accepted as a number, since only text that reads as a
    // number will do. The message for "a" must not get lost when the exception leaves Create.
    EXPECT_THROW(
        TGbrJob::Create(QStringLiteral(R"({"a": 1, "GeneralSpecs": {"LayerNumber": "four"}})")),
        EJsonError);
    EXPECT_EQ(messages.texts(), QStringList{"Unknown property ignored: GbrJob: a"});
  }
  // A hostile file with thousands of unknown keys shows the first ten and how many there were, not
  // thousands of boxes.
  QString many = QStringLiteral("{");
  // Each member ends with a comma, so the text needs one more member to be valid JSON. Header is a
  // known key and adds no message, which keeps the total at 3000.
  for (int i = 0; i < 3000; ++i) many += QStringLiteral("\"k%1\": 0, ").arg(i);
  many += QStringLiteral("\"Header\": {}}");
  ScriptedMessages messages;
  TGbrJob::Create(many);
  const QStringList texts = messages.texts();
  // Ten messages and one closing line with the total. An assertion, because texts[9] below needs
  // the entries to exist.
  ASSERT_EQ(texts.size(), 11);
  EXPECT_EQ(texts.first(), "Unknown property ignored: GbrJob: k0");
  EXPECT_EQ(texts[9], "Unknown property ignored: GbrJob: k9");
  EXPECT_EQ(texts.last(), "... 3000 messages in all.");
}

// Lines and columns count from 1, CR LF is one line break, and the position is that of the first
// character of the refused value. In the second text two blanks, the 13 characters of
// "LayerNumber" with its quotes, the colon and a blank fill columns 1 to 17, so the quote before
// four is at 18. A number or text of the wrong shape raises, whereas the Boolean, record and list
// values in the test above are passed over.
TEST(GbrJobRead, RaisesTheReaderErrorWithItsPosition) {
  // clang-format off
  const struct { const char* json; int line; int column; } kBad[] = {
      {"{\"Header\": {}\r\n, }",                              2, 3},  // not JSON
      {"{\"GeneralSpecs\": {\r\n  \"LayerNumber\": \"four\"}}", 2, 18},
      {"{\"GeneralSpecs\": {\"BoardThickness\": [1.6]}}",      1, 37},
      {"{\"MaterialStackup\": [{\"Type\": {}}]}",               1, 31},
      {"[{\"Header\": {}}]",                                    1, 1},  // no job object
  };
  // clang-format on
  for (const auto& c : kBad) {
    SCOPED_TRACE(c.json);
    // Written out as try and catch because EXPECT_THROW would not give access to the line and
    // column of the error.
    try {
      readJob(QString::fromUtf8(c.json));
      ADD_FAILURE() << "no error";
    } catch (const EJsonError& e) {
      EXPECT_EQ(e.Line, c.line);
      EXPECT_EQ(e.Column, c.column);
    }
  }
}

TEST(GbrJobRead, StreamsInUtf8OrTheEncodingOfTheirMark) {
  const QString text = QString::fromUtf8(R"({"GeneralSpecs": {"Owner": "Müller Ø"}})");
  // WriteBom makes the encoder put the byte order mark in front. Without it nothing in the bytes
  // would tell the reader that they are UTF-16.
  QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
  const QByteArray kForms[] = {text.toUtf8(), "\xef\xbb\xbf" + text.toUtf8(), utf16(text)};
  for (const QByteArray& bytes : kForms) {
    QBuffer stream;
    // The data must be set before the buffer is opened, since QBuffer ignores setData while it is
    // open.
    stream.setData(bytes);
    stream.open(QIODevice::ReadOnly);
    stream.seek(5);  // read from the start whatever the caller left
    EXPECT_EQ(TGbrJob::Create(stream).Specs.Owner, QString::fromUtf8("Müller Ø"));
  }
}

TEST(GbrJobWrite, WritesWhatIsSetByTheEmptinessRules) {
  FixedClock clock;
  // Cuts the GeneralSpecs member out of the text, or gives an empty string when it was not
  // written. The search looks for CR LF, four blanks and a brace, seven characters, which is where
  // the + 7 comes from. Closing braces of inner objects are indented further and do not match.
  const auto specs = [](const TGbrJob& job) {
    QStringList unknown;
    const QString text = job.WriteJSON();
    const qsizetype at = text.indexOf("\"GeneralSpecs\"");
    return at < 0 ? QString() : text.mid(at, text.indexOf("\r\n    }", at) - at + 7);
  };
  TGbrJob job;
  // A part of "single" is left out and does not bring the section into the file. Nor does the
  // electrical test, which is true by default.
  job.Specs.Part = QStringLiteral("single");
  EXPECT_EQ(specs(job), QString());
  // False differs from the default, so it must be written; otherwise the reader would turn it back
  // into true.
  job.Specs.ElTest = false;
  EXPECT_EQ(specs(job), "\"GeneralSpecs\": {\r\n        \"ElectricalTest\": false\r\n    }");
  EXPECT_FALSE(readJob(job.WriteJSON()).Specs.ElTest);

  job.Clear();
  // Only the X size survives here: it is rounded to 100, while the infinite, NaN and negative
  // values are left out like unset ones. ElectricalTest appears with its default because the
  // section is written at all.
  job.Specs.Size.X = 100.00004;
  job.Specs.Size.Y = 0.00004;  // rounds to nothing: left out like a zero
  job.Specs.HardGold = std::numeric_limits<double>::infinity();
  job.Specs.Thick = std::numeric_limits<double>::quiet_NaN();
  job.Specs.Tg = -5;
  EXPECT_EQ(specs(job),
            "\"GeneralSpecs\": {\r\n        \"Size\": {\r\n            \"X\": 100\r\n"
            "        },\r\n        \"ElectricalTest\": true\r\n    }");

  // Each of these alone makes the general specifications worth writing.
  job.Clear();
  job.Specs.ITAR = true;
  EXPECT_EQ(specs(job), "\"GeneralSpecs\": {\r\n        \"ITAR\": true,\r\n        \"ElectricalTest\": true\r\n    }");
  job.Clear();
  job.Specs.Foil = QStringLiteral("Rolled annealed");
  job.Hdr.Cmt = QStringLiteral("For the second source");
  // Reading back checks both sides at once: the test fails if the writer leaves the field out or
  // if the reader does not know the key that the writer chose.
  const TGbrJob back = readJob(job.WriteJSON());
  EXPECT_EQ(back.Specs.Foil, QStringLiteral("Rolled annealed"));
  EXPECT_EQ(back.Hdr.Cmt, QStringLiteral("For the second source"));

  job.Clear();
  // A cleared job is still a valid file: the header with its creation date is written, and the
  // empty sections have no key at all.
  EXPECT_EQ(
      job.WriteJSON(),
      QStringLiteral("{\r\n    \"Header\": {\r\n        \"CreationDate\": \"%1\"\r\n    }\r\n}")
          .arg(FixedClock::kStamp));
  // Two blank materials bring the key into the file, unlike no materials, but the array stays
  // empty.
  job.Matls.resize(2);
  EXPECT_TRUE(job.WriteJSON().contains("\"MaterialStackup\": []"));
  job.Matls[1].Style = QStringLiteral("Copper");
  job.Matls[0].Finish =
      QStringLiteral("Matte");  // not empty, but a finish without a colour cannot be written
  // The entry with nothing to write becomes {} instead of being dropped, so Copper keeps its index
  // 1 when the file is read again.
  EXPECT_TRUE(
      job.WriteJSON().contains("\"MaterialStackup\": [\r\n        {},\r\n        {\r\n            "
                               "\"Type\": \"Copper\"\r\n        }\r\n    ]"));
}

// The ending of the path decides, in either case of letters: "board.GBR" gives Gerber, and an
// ending without a format of its own, such as .txt, gives Other. A format already set wins over
// the ending, as "RS-274X" on a .gbr file shows. Without a path no format is written.
TEST(GbrJobWrite, FileFormatsComeFromThePath) {
  // clang-format off
  const struct { const char* path; const char* format; const char* written; } kFiles[] = {
      {"board.GBR", "", "Gerber"}, {"holes.xnc", "", "XNC"}, {"a.drl", "", "NC"}, {"a.NC", "", "NC"},
      {"a.exc", "", "NC"}, {"a.smb", "", "SM"}, {"x.sm", "", "SM"}, {"a.356", "", "IPC356"},
      {"net.IPC", "", "IPC356"}, {"holes.txt", "", "Other"}, {"a.gbr", "RS-274X", "RS-274X"},
      {"", "", nullptr},
  };
  // clang-format on
  FixedClock clock;
  for (const auto& c : kFiles) {
    SCOPED_TRACE(c.path);
    TGbrJob job;
    job.Files.push_back({QStringLiteral("Legend,Top"),
                         {},
                         QString::fromLatin1(c.format),
                         QString::fromLatin1(c.path)});
    const TGbrJob back = readJob(job.WriteJSON());
    // The null pointer of the last case becomes a null QString, which compares equal to the empty
    // format that is read back.
    EXPECT_EQ(back.Files.at(0).FileFormat, QString::fromLatin1(c.written));
    EXPECT_EQ(job.Files[0].FileFormat, QString::fromLatin1(c.format));  // the entry is not changed
  }
}

// The fixtures in the forms CAD tools write, read and written in our form, byte for byte.
TEST(GbrJobWrite, GoldenFilesAreByteExact) {
  FixedClock clock;
  std::vector<QByteArray> outputs;
  for (const char* name : {"cad-full", "overall-mixedcase"}) {
    SCOPED_TRACE(name);
    const TGbrJob job =
        readJob(QString::fromUtf8(readTestFile(QStringLiteral("gbrjob/%1.gbrjob").arg(name))));
    const QByteArray bytes = written(job);
    EXPECT_EQ(bytes, readTestFile(QStringLiteral("gbrjob/%1.expected.gbrjob").arg(name)));
    EXPECT_FALSE(bytes.startsWith("\xef\xbb\xbf"));
    // WriteJSON ends at the brace; the final line end belongs to the stream form only.
    EXPECT_TRUE(bytes.endsWith("}\r\n"));
    // What we write reads back to the same job and the same bytes.
    const TGbrJob back = readJob(QString::fromUtf8(bytes));
    EXPECT_EQ(written(back), bytes);
    outputs.push_back(bytes);
  }
  // Runs after the loop, so that one call checks the outputs of both fixtures.
  EXPECT_EQ(peersRejected(outputs), QString());
  // The check must be able to fail: the CAD tool's own file carries an unknown key.
  EXPECT_NE(peersRejected({readTestFile("gbrjob/cad-full.gbrjob")}), QString());
}

TEST(GbrJobWrite, CreationDateCarriesTheLocalOffset) {
  // The minus stands before the whole sum: 4 h 30 min is 16200 s west of Greenwich, whereas -4 *
  // 3600 + 30 * 60 would mean -03:30. In UTC the same instant is 03:04 + 04:30 = 07:34, and its
  // offset is written as Z.
  const QDateTime at(QDate(2024, 1, 2), QTime(3, 4, 5, 6), Qt::OffsetFromUTC,
                     -(4 * 3600 + 30 * 60));
  EXPECT_EQ(GbrJobCreationDate(at), "2024-01-02T03:04:05.006-04:30");
  EXPECT_EQ(GbrJobCreationDate(at.toUTC()), "2024-01-02T07:34:05.006Z");
}

// Copper is moved to one of a set of usual thicknesses, and the limits between them are not the
// midpoints: 21 µm is nearer to 18 yet gives 25, and 29 µm is nearer to 25 yet gives 35. Zero,
// negative and absurdly large values give 35. Other materials are only rounded, so 0.0125 mm of
// dielectric gives 12.
TEST(GbrJobDerived, ThickUmMaxViaMinClear) {
  // clang-format off
  const struct { const char* style; double mm; int um; } kThick[] = {
      {"Copper", 0.0175, 18}, {"copper", 0.1, 105}, {"Copper", 0, 35}, {"Copper", -1, 35},
      {"Copper", 0.006, 5}, {"Copper", 0.0105, 9}, {"Copper", 0.0115, 12}, {"Copper", 0.04, 43}, {"Copper", 0.095, 90},
      {"Copper", 0.0125, 12},  // 12.5 µm and 10.5 µm: halves go to the even 12 and 10
      {"Copper", 0.021, 25}, {"Copper", 0.025, 25}, {"Copper", 0.028, 25}, {"Copper", 0.029, 35},
      {"Copper", 0.047, 50}, {"Copper", 0.05, 50}, {"Copper", 0.06, 50}, {"Copper", 0.061, 70},
      {"Copper", 0.07, 70}, {"Copper", 0.08, 70}, {"Copper", 0.081, 90},
      {"Dielectric", 0.1, 100}, {"Dielectric", 0.0125, 12}, {"Copper", 1e300, 35},
  };
  // clang-format on
  for (const auto& c : kThick) {
    SCOPED_TRACE(std::string(c.style) + " " + std::to_string(c.mm));
    TGbrJobMatl m;
    m.Style = QString::fromLatin1(c.style);
    m.Thick = c.mm;
    EXPECT_EQ(m.ThickUm(), c.um);
  }
  // clang-format off
  const struct { QStringList vias; int max; } kVias[] = {
      {{"IIIb", "Ib"}, 3}, {{"vii"}, 7}, {{"None"}, 0}, {{"VIa", "V"}, 6}, {{"IVa"}, 4}, {{}, 0},
  };
  // clang-format on
  for (const auto& c : kVias) {
    // The Roman numeral counts in either case of letters, and a letter after it is ignored: "IIIb"
    // is 3 and "Ib" is 1, so the maximum is 3. "None" and an empty list give 0.
    TGbrJobSpec s;
    s.Vias = c.vias;
    EXPECT_EQ(s.MaxVia(), c.max) << c.vias.join(',').toStdString();
  }
  TGbrJobRules r;
  r.Layers = QStringLiteral("Outer");
  // Zero means that no clearance is given. The fields still at zero below must therefore not count
  // as the smallest one.
  EXPECT_EQ(r.MinClear(), 0);
  r.PadToPad = 0.2;
  r.RegToReg = 0.15;
  r.MinLine = 0.05;  // widths take no part
  EXPECT_EQ(r.MinClear(), 0.15);
  r = {};
  r.PadToPad = 1200;  // beyond 1000 mm: no clearance given
  EXPECT_EQ(r.MinClear(), 0);
}
