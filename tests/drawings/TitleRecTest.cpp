/*
 * Checks that the title fields of a drawing survive the trip into a PDF and back. GetStrings turns
 * a record into "Key=value" lines, TPdfDoc stores them as metadata, and CreateFromPDF fills a
 * record from the bytes. Reading replaces the whole record, so several tests put in a stale value
 * first and expect it gone.
 */
#include "drawings/PDFCore.h"
#include "drawings/TitleRec.h"

#include <gtest/gtest.h>

namespace {

TEST(TitleRecTest, ClearedRecordListsFourteenEmptyFields) {
  TTitleRec t;
  t.Title = QStringLiteral("x");
  t.Clear();
  const QStringList list = t.GetStrings();
  ASSERT_EQ(list.size(), 14);
  EXPECT_EQ(list.first(), QStringLiteral("Owner="));
  EXPECT_EQ(list.at(7), QStringLiteral("Subtitle="));
  EXPECT_EQ(list.last(), QStringLiteral("Sheet="));
  for (const QString& line : list) EXPECT_TRUE(line.endsWith(QLatin1Char('=')));
}

// What a drawing writes comes back exactly: parentheses, backslashes, line breaks, text outside
// the ANSI code page (a hexadecimal string in the file).
TEST(TitleRecTest, ReadsBackWhatADrawingWrote) {
  TTitleRec t;
  // Owner holds a real line break, while Title below holds the characters \r\n as text; the reader
  // must keep the two apart.
  t.Owner = QStringLiteral("Acme (Nordic)\r\nBox 12");
  t.ResponsibleDept = QStringLiteral("C:\\CAM\\");
  t.TechRef = QStringLiteral("TR");
  t.CreatedBy = QStringLiteral("Åse ○ Øster");
  t.ApprovedBy = QStringLiteral("Kari");
  t.DocType = QStringLiteral("Panel drawing");
  t.Title = QStringLiteral("line one\\r\\n literal");
  t.DocStatus = QStringLiteral("Draft");
  t.DrawingNr = QStringLiteral("D1");
  t.Rev = QStringLiteral("C");
  t.Date = QStringLiteral("14.12.2026");
  t.Scale = QStringLiteral("1:1");
  t.Sheet = QStringLiteral("1/2");
  TPdfDoc doc;
  doc.AddPage(TPdfPageSize::A4, false);
  doc.AddMetadata(t.GetStrings());
  const QByteArray pdf = doc.ToStream();
  TTitleRec back;
  // SubTitle is the one field not set in t, so only a reader that clears the record first gets rid
  // of this value.
  back.SubTitle = QStringLiteral("stale");
  back.CreateFromPDF(&pdf);
  TTitleRec want = t;
  want.Scale.clear();  // never stored
  want.Sheet.clear();
  EXPECT_EQ(back, want);
}

TEST(TitleRecTest, NotAPdfGivesAnEmptyRecord) {
  // From no bytes at all to a title string that never closes. Each must end in an empty record
  // without an exception, and so must the null pointer below.
  const QByteArray inputs[] = {QByteArray(), QByteArray("hello"), QByteArray("%PDF-1.4\nnothing\n"),
                               QByteArray("%PDF-1.4\n1 0 obj\n<< /Title (x"),
                               QByteArray(4096, '\xff')};
  for (const QByteArray& in : inputs) {
    TTitleRec t;
    t.Title = QStringLiteral("stale");
    EXPECT_NO_THROW(t.CreateFromPDF(&in));
    EXPECT_EQ(t, TTitleRec());
  }
  TTitleRec t;
  t.Rev = QStringLiteral("stale");
  t.CreateFromPDF(nullptr);
  EXPECT_EQ(t, TTitleRec());
}

// Drawings of older releases: one entry per line after the producer line, no usable trailer.
TEST(TitleRecTest, ReadsTheOneEntryPerLineLayout) {
  // In the file the title has the escape \r\n, which becomes a line break, and a doubled
  // backslash, which becomes one. The unknown key is passed over, and the date after endobj lies
  // outside the object and must not be read.
  const QByteArray pdf =
      "%PDF-1.4\n"
      "5 0 obj\n<<\n"
      "/Producer (Old writer)\n"
      "/LegalOwner (Acme \\(Nordic\\))\n"
      "/Title (two\\r\\nlines \\\\ kept)\n"
      "/DrawingNumber (D77)\n"
      "/RevisionIndex (B)\n"
      "/Unknown (x)\n"
      ">>\nendobj\n"
      "/DateOfIssue (after endobj)\n";
  TTitleRec t;
  t.CreateFromPDF(&pdf);
  EXPECT_EQ(t.Owner, QStringLiteral("Acme (Nordic)"));
  EXPECT_EQ(t.Title, QStringLiteral("two\r\nlines \\ kept"));
  EXPECT_EQ(t.DrawingNr, QStringLiteral("D77"));
  EXPECT_EQ(t.Rev, QStringLiteral("B"));
  EXPECT_TRUE(t.Date.isEmpty());
}

}  // namespace
