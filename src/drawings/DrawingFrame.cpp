// The sheet frame, grid-reference zones and title block of TPdfDoc, and its information entries.
#include "drawings/PDFCore.h"

#include "platform/AppPaths.h"
#include "drawings/PdfInfo.h"
#include "platform/Exception.h"

#include <cmath>

namespace {

// The line "name=value" of a title list, or -1; names compare without regard to case.
qsizetype indexOfName(const QStringList& list, const QString& name) {
  // The first match wins, and lines without "=" are passed over.
  for (qsizetype i = 0; i < list.size(); ++i) {
    const qsizetype eq = list.at(i).indexOf(QLatin1Char('='));
    if (eq >= 0 && list.at(i).left(eq).compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

// Splits at the first "=" only, so "Title=A=B" gives "A=B". A missing name and an empty value both
// give an empty string.
QString valueOf(const QStringList& list, const QString& name) {
  const qsizetype i = indexOfName(list, name);
  return i < 0 ? QString() : list.at(i).mid(list.at(i).indexOf(QLatin1Char('=')) + 1);
}

// A title block cell: x and y are the offset of its lower left corner from that of the block, and
// pos is handed on to TextBox for the value.
struct FieldSpec {
  const char* name;
  float x, y, w, h;
  int pos;
};

// The cells tile the 180 by 33 block without gaps: Scale runs from 159 to 169 and Sheet from there
// to 180. A changed size therefore needs its neighbours changed too.
constexpr FieldSpec kFields[] = {
    {"Owner", 0, 0, 43, 22, 5},          {"Responsible dept.", 0, 22, 43, 11, 4},
    {"Approved by", 43, 0, 39, 11, 4},   {"Created by", 43, 11, 39, 11, 4},
    {"Technical reference", 43, 22, 39, 11, 4},
    {"Title", 82, 0, 48, 22, 5},         {"Document type", 82, 22, 54, 11, 4},
    {"Rev", 130, 0, 6, 11, 5},           {"DrawingNr", 130, 11, 50, 11, 5},
    {"Date of issue", 136, 0, 23, 11, 5}, {"Document status", 136, 22, 44, 11, 4},
    {"Scale", 159, 0, 10, 11, 5},        {"Sheet", 169, 0, 11, 11, 5},
};

}  // namespace

// Counts the zones of 50 on one side of the centre; a remainder over 20 earns one more. A length
// of 277 has a half of 138.5, which gives 2 full zones and 38.5 left over, so 3. A length of 230
// leaves 15 and stays at 2.
int TPdfDoc::ZoneCount(float length) {
  const float h = length / 2;
  // Rounding before the integer division lets a half length of 49.7 count as one full zone; the
  // remainder is then negative and adds nothing.
  const int n = int(std::nearbyint(h)) / 50;  // the default rounding mode: halves to even
  return h - 50.0f * n > 20 ? n + 1 : n;
}

void TPdfDoc::TitleField(const QString& text, TPointF corner, int pos, float w, float h) {
  const qsizetype eq = text.indexOf(QLatin1Char('='));
  QString name = eq < 0 ? QString() : text.left(eq);
  QString value = eq < 0 ? text : text.mid(eq + 1);
  // These two print without a caption, and the empty name also gives their value the full cell
  // height below.
  if (name.compare(QLatin1String("Owner"), Qt::CaseInsensitive) == 0 ||
      name.compare(QLatin1String("DrawingNr"), Qt::CaseInsensitive) == 0)
    name.clear();
  if (text.left(eq).compare(QLatin1String("Scale"), Qt::CaseInsensitive) == 0 && value.isEmpty())
    value = QStringLiteral("A4");
  SetFontSize(7);
  TextBox(name, corner, w, h, 1, true, false);
  SetFontSize(10);
  // The corner is the lower left one, so a smaller height keeps the value clear of the caption at
  // the top.
  const float c = name.isEmpty() ? 0 : 1.4111111f;
  TextBox(value, corner, w, h - c, pos, false,
          text.startsWith(QLatin1String("DrawingNr"), Qt::CaseInsensitive));
}

// Draws the frame and zones, and the title block only when Titles is given. The list must then
// hold a line for each name in kFields, though its value may be empty.
void TPdfDoc::DrawingFrame(const QStringList* Titles) {
  const float left = fPage.Left, bottom = fPage.Bottom, right = fPage.RightEdge(),
              top = fPage.TopEdge();
  const TPointF c = fPage.Center();
  SetCanvasLineWidth(kPdfW);
  Rectangle({left - 5, bottom - 5}, fPage.InnerWidth() + 10, fPage.InnerHeight() + 10);
  Stroke();
  SetCanvasLineWidth(2 * kPdfW);
  Rectangle(fPage.LowerLeft(), fPage.InnerWidth(), fPage.InnerHeight());
  Line({left - 5, c.Y}, {left + 5, c.Y});
  Line({c.X, top - 5}, {c.X, top + 5});
  Line({right - 5, c.Y}, {right + 5, c.Y});
  // Within the title block's width the bottom mark stops at the frame line.
  Line({c.X, bottom - 5}, {c.X, bottom + (c.X < right - 180 ? 5.0f : 0.0f)});
  // A PDF path is painted with the line width in force when it is stroked, so pending lines are
  // stroked before each change of width.
  Stroke();
  SetCanvasLineWidth(kPdfW);
  fText = TMargins::Create(10, 5, 0, 0, 0, 0);

  const int nx = ZoneCount(fPage.InnerWidth());
  // Starting nx whole zones left of the centre puts a zone border exactly on the centre mark.
  float x = c.X - 50.0f * nx;
  for (int i = 1; i <= 2 * nx; ++i) {
    const QString label = QString::number(i);
    TextBox(label, {x, top}, 50, 5, 5, false, false);
    TextBox(label, {x, bottom - 5}, 50, 5, 5, false, false);
    x += 50;
    // The last zone gets no tick, as the row ends there.
    if (i < 2 * nx) {
      Line({x, top}, {x, top + 5});
      Line({x, bottom}, {x, bottom - 5});
    }
  }
  const int ny = ZoneCount(fPage.InnerHeight());
  // Letters run from the top down, so y is the upper edge of the zone and the label's box starts
  // 50 below it.
  float y = c.Y + 50.0f * ny;
  for (int i = 1; i <= 2 * ny; ++i) {
    // One letter per zone: A to Z covers 26 zones, 13 on each side of the centre.
    const QString label = QString(QChar(u'A' + i - 1));
    TextBox(label, {left - 5, y - 50}, 5, 50, 5, false, false);
    TextBox(label, {right, y - 50}, 5, 50, 5, false, false);
    y -= 50;
    if (i < 2 * ny) {
      Line({left, y}, {left - 5, y});
      Line({right, y}, {right + 5, y});
    }
  }

  // Its destructor runs on the plain return, at the end and when a missing field raises, so the
  // pending lines are stroked and the text margins put back in all three cases.
  struct Finish {
    TPdfDoc* d;
    ~Finish() {
      d->Stroke();
      d->fText = TMargins::Create(10, 5, 1, 1, 1, 1);
    }
  } finish{this};
  if (!Titles) return;
  Stroke();
  SetCanvasLineWidth(2 * kPdfW);
  const float x0 = right - 180;
  Rectangle({x0, bottom}, 180, 33);
  Stroke();
  SetCanvasLineWidth(kPdfW);
  fText = TMargins::Create(10, 5, 0.7f, 0.4f, 0.7f, 0.4f);
  for (const FieldSpec& f : kFields) {
    const QString name = QString::fromLatin1(f.name);
    const qsizetype i = indexOfName(*Titles, name);
    // A missing field is the caller's mistake: say which one, after the frame is finished.
    if (i < 0) throw EListError(QStringLiteral("The title list has no field \"%1\"").arg(name));
    TitleField(Titles->at(i), {x0 + f.x, bottom + f.y}, f.pos, f.w, f.h);
  }
}

// Unlike the title block, a missing or empty field is skipped here without an error. An entry may
// be written twice: "Created by" goes to both CreatedBy and Author.
void TPdfDoc::AddMetadata(const QStringList& Titles) {
  struct Entry {
    const char* name;
    const char* key;
    const char* standard;
  };
  static constexpr Entry kEntries[] = {
      {"Owner", "LegalOwner", nullptr},
      {"Responsible dept.", "ResponsibleDepartment", nullptr},
      {"Technical reference", "TechnicalReference", nullptr},
      {"Created by", "CreatedBy", "Author"},
      {"Approved by", "ApprovedBy", nullptr},
      {"Document type", "DocumentType", "Subject"},
      {"Title", nullptr, "Title"},
      {"Document status", "DocumentStatus", nullptr},
      {"DrawingNr", "DrawingNumber", nullptr},
      {"Rev", "RevisionIndex", nullptr},
      {"Date of issue", "DateOfIssue", nullptr},
  };
  for (const Entry& e : kEntries) {
    QString value = valueOf(Titles, QString::fromLatin1(e.name));
    // An owner of nothing but spaces becomes empty and is left out; the other values keep their
    // spaces.
    if (qstrcmp(e.name, "Owner") == 0) value = value.trimmed();
    if (value.isEmpty()) continue;
    if (e.key) info(QString::fromLatin1(e.key), value);
    if (e.standard) info(QString::fromLatin1(e.standard), value);
  }
  const QString description = GetVersionInfoValue(QStringLiteral("FileDescription"));
  info(QStringLiteral("Creator"), description.isEmpty()
                                      ? PdfLibraryVersion()
                                      : description + QStringLiteral(" (") + PdfLibraryVersion() +
                                            QLatin1Char(')'));
}
