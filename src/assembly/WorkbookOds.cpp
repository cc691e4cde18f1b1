// OpenDocument spreadsheets: one content.xml holding every table. Rows and cells repeat by count,
// and writers repeat empty rows and cells to the end of the sheet (a million rows is common), so
// empty repeats only advance the position; repeated text goes through the sheet's limits.

#include "assembly/WorkbookReaders.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"

#include <QDateTime>
#include <QXmlStreamReader>

#include <algorithm>
#include <memory>

namespace workbook_detail {
namespace {

int64_t repeatCount(const QXmlStreamReader& xml, QLatin1String name) {
  bool ok = false;
  const int64_t n = xmlAttribute(xml, name).toLongLong(&ok);
  return ok && n > 1 ? std::min<int64_t>(n, int64_t{1} << 40) : 1;
}

// The text of a paragraph: spans and links by their text, "<text:s c=n/>" as n blanks, tabs and
// line breaks as such; notes and annotations are not part of the cell's text.
// Nesting is bounded: spans inside spans of a hostile file must not exhaust the stack.
void appendParagraph(QXmlStreamReader& xml, QString& text, int depth = 0) {
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isCharacters()) {
      text += xml.text();
    } else if (xml.isEndElement()) {
      return;
    } else if (xml.isStartElement()) {
      const QStringView name = xml.name();
      if (name == QLatin1String("s")) {
        bool ok = false;
        const int n = xmlAttribute(xml, QLatin1String("c")).toInt(&ok);
        text += QString(ok ? std::clamp(n, 1, 1024) : 1, u' ');
        xml.skipCurrentElement();
      } else if (name == QLatin1String("tab")) {
        text += u'\t';
        xml.skipCurrentElement();
      } else if (name == QLatin1String("line-break")) {
        text += u'\n';
        xml.skipCurrentElement();
      } else if (name == QLatin1String("annotation") || name == QLatin1String("note") ||
                 name == QLatin1String("bookmark") || name == QLatin1String("change")) {
        xml.skipCurrentElement();
      } else if (depth < 64) {
        appendParagraph(xml, text, depth + 1);
      } else {
        xml.skipCurrentElement();
      }
    }
  }
}

QString displayedText(QXmlStreamReader& xml) {
  QStringList paragraphs;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement()) break;
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("p") || xml.name() == QLatin1String("h")) {
      QString p;
      appendParagraph(xml, p);
      paragraphs << p;
    } else {
      xml.skipCurrentElement();  // annotations, nested tables, drawings
    }
  }
  return paragraphs.join(u'\n');
}

// The cell's text; the reader stands after the cell's end tag.
QString cellText(QXmlStreamReader& xml) {
  const QString type = xmlAttribute(xml, QLatin1String("value-type"));
  QString value;
  if (type == QLatin1String("float") || type == QLatin1String("percentage") ||
      type == QLatin1String("currency")) {
    double v = 0;
    if (TryStrToFloat(xmlAttribute(xml, QLatin1String("value")), v)) value = WorkbookNumberText(v);
  } else if (type == QLatin1String("date")) {
    const QString iso = xmlAttribute(xml, QLatin1String("date-value"));
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime(QDate::fromString(iso, Qt::ISODate), QTime(0, 0));
    if (dt.isValid()) value = DateTimeToStr(dt, userFormat());
  } else if (type == QLatin1String("boolean")) {
    value = xmlAttribute(xml, QLatin1String("boolean-value")) == QLatin1String("true")
                ? QStringLiteral("TRUE")
                : QStringLiteral("FALSE");
  }
  const QString shown = displayedText(xml);
  return value.isEmpty() ? shown : value;
}

void readTable(QXmlStreamReader& xml, SheetBuilder& sheet) {
  int64_t row = 0;
  int depth = 1;
  while (depth > 0 && !xml.atEnd()) {
    xml.readNext();
    if (xml.isEndElement()) {
      --depth;
      continue;
    }
    if (!xml.isStartElement()) continue;
    const QStringView name = xml.name();
    if (name == QLatin1String("table-row")) {
      const int64_t repeats = repeatCount(xml, QLatin1String("number-rows-repeated"));
      QList<std::pair<int64_t, QString>> cells;  // column, text of the non-empty cells
      int64_t col = 0;
      while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) break;
        if (!xml.isStartElement()) continue;
        if (xml.name() == QLatin1String("table-cell") ||
            xml.name() == QLatin1String("covered-table-cell")) {
          const int64_t n = repeatCount(xml, QLatin1String("number-columns-repeated"));
          const QString text = cellText(xml);
          if (!text.isEmpty())
            for (int64_t i = 0; i < n; ++i) {
              cells.append({col + i, text});
              if (col + i >= sheet.limits().maxColumns)
                break;  // past the limit: setCell refuses it
            }
          col += n;
        } else {
          xml.skipCurrentElement();
        }
      }
      if (!cells.isEmpty())
        for (int64_t r = 0; r < repeats; ++r) {
          for (const auto& [c, text] : cells) sheet.setCell(row + r, c, text);
        }
      row += repeats;
    } else if (name == QLatin1String("table-header-rows") || name == QLatin1String("table-rows") ||
               name == QLatin1String("table-row-group")) {
      ++depth;  // rows inside are rows of the table
    } else {
      xml.skipCurrentElement();  // columns, shapes, named ranges
    }
  }
}

}  // namespace

QList<TWorkbookSheet> readOds(const QByteArray& bytes,
                              const QString& fileName,
                              const WorkbookLimits& limits) {
  std::unique_ptr<ZipArchive> zip;
  try {
    zip = std::make_unique<ZipArchive>(bytes);
  } catch (const EZipError& e) {
    fail(fileName, QStringLiteral("the workbook is damaged (%1)").arg(e.Message()));
  }
  const QByteArray manifest = readZipMember(*zip, QStringLiteral("META-INF/manifest.xml"), fileName,
                                            limits, bytes.size(), true);
  if (manifest.contains("encryption-data"))
    fail(fileName, QStringLiteral("the workbook is encrypted (password protected)"));
  const QByteArray content =
      readZipMember(*zip, QStringLiteral("content.xml"), fileName, limits, bytes.size());

  QList<TWorkbookSheet> sheets;
  int64_t budget = limits.maxCells;
  QXmlStreamReader xml(content);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("table")) {
      SheetBuilder sheet(limits, budget, fileName, xmlAttribute(xml, QLatin1String("name")));
      readTable(xml, sheet);
      sheets.append(sheet.take());
    }
  }
  if (xml.hasError())
    fail(fileName, QStringLiteral("the workbook is damaged (content.xml, line %1: %2)")
                       .arg(xml.lineNumber())
                       .arg(xml.errorString()));
  return sheets;
}

}  // namespace workbook_detail
