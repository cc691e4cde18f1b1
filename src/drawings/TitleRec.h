#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// The title block of a production drawing, its list form (the drawing frame's title list), and
// reading it back from the information entries of a drawing.
struct TTitleRec {
  QString Owner;
  QString ResponsibleDept;
  QString TechRef;
  QString CreatedBy;
  QString ApprovedBy;
  QString DocType;
  QString Title;
  QString SubTitle;
  QString DocStatus;
  QString DrawingNr;
  QString Rev;
  QString Date;
  QString Scale;
  QString Sheet;

  void Clear() { *this = TTitleRec(); }
  // Fourteen "name=value" lines in field order ("Owner=", "Responsible dept.=", ... "Sheet=").
  QStringList GetStrings() const;
  // Cleared, then filled from the information entries of the PDF in str (none: stays empty).
  // Any PDF libqpdf can open is read, values exactly as written; input that is not a PDF, or
  // that has no information entries, leaves the record empty. Never raises.
  void CreateFromPDF(const QByteArray* str);

  bool operator==(const TTitleRec&) const = default;
};

enum TTitleBlockOption : uint8_t { tboFirst, tboSecond, tboThird };
using TTitleBlockOptions = uint8_t;  // bit (1 << option)
inline constexpr TTitleBlockOptions titleOption(TTitleBlockOption o) { return TTitleBlockOptions(1u << o); }
