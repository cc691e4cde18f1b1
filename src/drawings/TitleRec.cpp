/*
 * Fills a title block record from the bytes of a PDF and turns such a record into a list of
 * labelled lines. Reading clears the record, then takes the entries that ReadPdfInformation
 * returns; when it returns none, the raw bytes are scanned line by line instead. Both routes look
 * their keys up in the same table, so a new key has to be added in one place only.
 */
#include "drawings/TitleRec.h"

#include "drawings/PdfInfo.h"

namespace {

// Information key -> field; SubTitle, Scale and Sheet are never stored in a drawing.
QString* fieldOf(TTitleRec& t, const QString& key) {
  if (key == QLatin1String("LegalOwner")) return &t.Owner;
  if (key == QLatin1String("ResponsibleDepartment")) return &t.ResponsibleDept;
  if (key == QLatin1String("TechnicalReference")) return &t.TechRef;
  if (key == QLatin1String("CreatedBy")) return &t.CreatedBy;
  if (key == QLatin1String("ApprovedBy")) return &t.ApprovedBy;
  if (key == QLatin1String("DocumentType")) return &t.DocType;
  if (key == QLatin1String("Title")) return &t.Title;
  if (key == QLatin1String("DocumentStatus")) return &t.DocStatus;
  if (key == QLatin1String("DrawingNumber")) return &t.DrawingNr;
  if (key == QLatin1String("RevisionIndex")) return &t.Rev;
  if (key == QLatin1String("DateOfIssue")) return &t.Date;
  return nullptr;
}

// A literal PDF string's body with its escapes resolved.
QString unescapeLiteral(const QByteArray& s) {
  // Bytes are gathered first and turned into characters only at the end, since an escape may stand
  // for one half of a two-byte character.
  QByteArray out;
  for (qsizetype i = 0; i < s.size(); ++i) {
    char c = s.at(i);
    if (c != '\\' || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    c = s.at(++i);
    switch (c) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case 'b': out += '\b'; break;
      case 'f': out += '\f'; break;
      case '\n': break;  // a line continuation
      default:
        if (c >= '0' && c <= '7') {
          // Up to three octal digits make one byte: \101 runs through 1 and 8 to 65, the letter A.
          // The mask cuts \777 (511) to 255. The step back afterwards offsets the loop's own
          // increment, without which the next character would be lost.
          int v = 0, n = 0;
          while (n < 3 && i < s.size() && s.at(i) >= '0' && s.at(i) <= '7') {
            v = v * 8 + (s.at(i) - '0');
            ++i;
            ++n;
          }
          --i;
          out += char(v & 0xFF);
        } else {
          out += c;
        }
    }
  }
  // A leading FE FF marks UTF-16 with the high byte first: 20 AC becomes U+20AC. An odd last byte
  // is dropped.
  if (out.startsWith("\xFE\xFF")) {
    QString r;
    for (qsizetype i = 2; i + 1 < out.size(); i += 2)
      r += QChar(char16_t((uchar(out.at(i)) << 8) | uchar(out.at(i + 1))));
    return r;
  }
  return QString::fromLatin1(out);
}

// Drawings stored by older releases carry their entries one per line after a "/Producer (" line
// up to "endobj", in files whose cross-reference libqpdf cannot always rebuild. The lines are
// read as that layout says, with the escapes resolved properly.
void readLineLayout(TTitleRec& t, const QByteArray& data) {
  const QList<QByteArray> lines = data.split('\n');
  qsizetype i = 1;
  while (i < lines.size() && !lines.at(i).startsWith("/Producer (")) ++i;
  // Starts behind the "/Producer (" line. If there was none, i is already past the end and nothing
  // is read.
  for (++i; i < lines.size(); ++i) {
    QByteArray line = lines.at(i);
    if (line.endsWith('\r')) line.chop(1);
    if (line == "endobj") break;
    const qsizetype blank = line.indexOf(" (");
    if (!line.startsWith('/') || blank < 0 || !line.endsWith(')')) continue;
    QString* field = fieldOf(t, QString::fromLatin1(line.mid(1, blank - 1)));
    // For "/Title (Board)" blank is 6 and the size 14: the key is the 5 characters from index 1,
    // the value the 14 - 6 - 3 = 5 characters from index 8. A repeated key overwrites the earlier
    // value.
    if (field) *field = unescapeLiteral(line.mid(blank + 2, line.size() - blank - 3));
  }
}

}  // namespace

QStringList TTitleRec::GetStrings() const {
  // An empty field still gives its line, such as "Rev=", so a line's position in the list is
  // fixed.
  return {QStringLiteral("Owner=") + Owner,
          QStringLiteral("Responsible dept.=") + ResponsibleDept,
          QStringLiteral("Technical reference=") + TechRef,
          QStringLiteral("Created by=") + CreatedBy,
          QStringLiteral("Approved by=") + ApprovedBy,
          QStringLiteral("Document type=") + DocType,
          QStringLiteral("Title=") + Title,
          QStringLiteral("Subtitle=") + SubTitle,
          QStringLiteral("Document status=") + DocStatus,
          QStringLiteral("DrawingNr=") + DrawingNr,
          QStringLiteral("Rev=") + Rev,
          QStringLiteral("Date of issue=") + Date,
          QStringLiteral("Scale=") + Scale,
          QStringLiteral("Sheet=") + Sheet};
}

void TTitleRec::CreateFromPDF(const QByteArray* str) {
  Clear();
  if (!str || !str->startsWith("%PDF-")) return;
  const TPdfInfoEntries entries = ReadPdfInformation(*str);
  // A single entry is enough to keep the line scan from running, even if its key has no field
  // here.
  if (entries.empty()) {
    readLineLayout(*this, *str);
    return;
  }
  for (const auto& [key, value] : entries)
    if (QString* field = fieldOf(*this, key)) *field = value;
}
