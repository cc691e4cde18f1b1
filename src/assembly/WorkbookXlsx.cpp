// Office Open XML workbooks: the zip's workbook part lists the sheets, its relationships name
// their parts; cells refer to the shared strings and to the styles, which tell dates apart.

#include "assembly/WorkbookReaders.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "platform/ZipArchive.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <memory>
#include <vector>

namespace workbook_detail {
namespace {

enum class NumberKind : uint8_t { Number, Date, Time };

struct Relationship {
  QString target;  // the member's path in the zip
  QString type;
};

// Text written by Excel escapes control characters as "_xHHHH_".
QString decodeEscapes(const QString& text) {
  if (!text.contains(QLatin1String("_x"))) return text;
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'_' && i + 6 < text.size() && text[i + 1] == u'x' && text[i + 6] == u'_') {
      bool ok = false;
      const uint code = QStringView(text).mid(i + 2, 4).toUInt(&ok, 16);
      if (ok) {
        out += QChar(char16_t(code));
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void checkXml(const QXmlStreamReader& xml, const QString& fileName, const QString& member) {
  if (xml.hasError())
    fail(fileName, QStringLiteral("the workbook is damaged (%1, line %2: %3)")
                       .arg(member)
                       .arg(xml.lineNumber())
                       .arg(xml.errorString()));
}

// "A1" style reference: the 0-based column, or -1 without letters.
int64_t columnOfReference(QStringView ref) {
  int64_t col = 0;
  int letters = 0;
  for (const QChar ch : ref) {
    const char16_t c = ch.toUpper().unicode();
    if (c < u'A' || c > u'Z') break;
    if (++letters > 7) break;  // already far beyond any limit
    col = col * 26 + (c - u'A' + 1);
  }
  return letters == 0 ? -1 : col - 1;
}

QString resolveTarget(const QString& base, const QString& target) {
  if (target.startsWith(u'/')) return QDir::cleanPath(target.mid(1));
  return QDir::cleanPath(base + target);
}

QHash<QString, Relationship> readRelationships(const QByteArray& bytes,
                                               const QString& base,
                                               const QString& fileName,
                                               const QString& member) {
  QHash<QString, Relationship> rels;
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement() || xml.name() != QLatin1String("Relationship")) continue;
    if (xmlAttribute(xml, QLatin1String("TargetMode")) == QLatin1String("External")) continue;
    rels.insert(xmlAttribute(xml, QLatin1String("Id")),
                {resolveTarget(base, xmlAttribute(xml, QLatin1String("Target"))),
                 xmlAttribute(xml, QLatin1String("Type"))});
  }
  checkXml(xml, fileName, member);
  return rels;
}

// A format code's first section, with quoted text, escapes and colours removed: days, months
// or years make a date, hours or seconds alone a time.
NumberKind classifyFormat(const QString& code) {
  QString plain;
  bool elapsed = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (c == u';') break;
    if (c == u'"') {
      while (++i < code.size() && code[i] != u'"') {
      }
    } else if (c == u'\\' || c == u'_' || c == u'*') {
      ++i;
    } else if (c == u'[') {
      const qsizetype end = code.indexOf(u']', i);
      const QString inside = code.mid(i + 1, end < 0 ? -1 : end - i - 1).toLower();
      if (!inside.isEmpty() && (inside[0] == u'h' || inside[0] == u'm' || inside[0] == u's') &&
          inside.count(inside[0]) == inside.size())
        elapsed = true;
      if (end < 0) break;
      i = end;
    } else {
      plain += c.toLower();
    }
  }
  if (plain.contains(QLatin1String("general"))) return NumberKind::Number;
  if (plain.contains(u'y') || plain.contains(u'd') || plain.contains(u'e')) return NumberKind::Date;
  if (elapsed || plain.contains(u'h') || plain.contains(u's')) return NumberKind::Time;
  if (plain.contains(u'm')) return NumberKind::Date;
  return NumberKind::Number;
}

NumberKind builtinFormatKind(int id) {
  if ((id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58))
    return NumberKind::Date;
  if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47)) return NumberKind::Time;
  return NumberKind::Number;
}

// The kind of number of every cell style (index of cellXfs).
std::vector<NumberKind> readStyles(const QByteArray& bytes,
                                   const QString& fileName,
                                   const QString& member) {
  std::vector<NumberKind> kinds;
  QHash<int, NumberKind> custom;
  QXmlStreamReader xml(bytes);
  bool inCellXfs = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("numFmt")) {
        custom.insert(xmlAttribute(xml, QLatin1String("numFmtId")).toInt(),
                      classifyFormat(xmlAttribute(xml, QLatin1String("formatCode"))));
      } else if (xml.name() == QLatin1String("cellXfs")) {
        inCellXfs = true;
      } else if (inCellXfs && xml.name() == QLatin1String("xf")) {
        const int id = xmlAttribute(xml, QLatin1String("numFmtId")).toInt();
        kinds.push_back(custom.value(id, builtinFormatKind(id)));
      }
    } else if (xml.isEndElement() && xml.name() == QLatin1String("cellXfs")) {
      inCellXfs = false;
    }
  }
  checkXml(xml, fileName, member);
  return kinds;
}

// The text of an <si> or <is> element: its <t> runs, phonetic runs left out.
QString readRichText(QXmlStreamReader& xml) {
  QString text;
  int depth = 1;
  while (depth > 0 && !xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("rPh")) {
        xml.skipCurrentElement();
      } else if (xml.name() == QLatin1String("t")) {
        text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
      } else {
        ++depth;
      }
    } else if (xml.isEndElement()) {
      --depth;
    }
  }
  return decodeEscapes(text);
}

QStringList readSharedStrings(const QByteArray& bytes,
                              const QString& fileName,
                              const QString& member) {
  QStringList strings;
  QXmlStreamReader xml(bytes);
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == QLatin1String("si")) strings << readRichText(xml);
  }
  checkXml(xml, fileName, member);
  return strings;
}

struct SheetContext {
  const QStringList& strings;
  const std::vector<NumberKind>& styles;
  bool date1904 = false;
};

QString numberText(const QString& value, NumberKind kind, bool date1904) {
  double v = 0;
  if (!TryStrToFloat(value, v)) return value;
  switch (kind) {
    case NumberKind::Number:
      return WorkbookNumberText(v);
    case NumberKind::Date:
      return WorkbookDateText(date1904 ? v + 1462 : v);
    case NumberKind::Time: {
      const double fraction = v - std::floor(v);
      const QTime t = QTime(0, 0).addMSecs(int(std::llround(fraction * 86400.0) % 86400 * 1000));
      return FormatDateTime(userFormat().LongTimeFormat, QDateTime(QDate(1899, 12, 30), t),
                            userFormat());
    }
  }
  return value;
}

QString cellText(QXmlStreamReader& xml, const SheetContext& ctx, const QString& fileName) {
  const QString type = xmlAttribute(xml, QLatin1String("t"));
  const int style = xmlAttribute(xml, QLatin1String("s")).toInt();
  QString value;
  bool inlineText = false;
  int depth = 1;
  while (depth > 0 && !xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement()) {
      if (xml.name() == QLatin1String("v")) {
        value = xml.readElementText(QXmlStreamReader::IncludeChildElements);
      } else if (xml.name() == QLatin1String("is")) {
        value = readRichText(xml);
        inlineText = true;
      } else {
        xml.skipCurrentElement();  // formulas, extensions
      }
    } else if (xml.isEndElement()) {
      --depth;
    }
  }
  if (inlineText || type == QLatin1String("inlineStr")) return value;
  if (value.isEmpty()) return value;
  if (type == QLatin1String("s")) {
    bool ok = false;
    const int index = value.trimmed().toInt(&ok);
    if (!ok || index < 0 || index >= ctx.strings.size())
      fail(fileName,
           QStringLiteral("the workbook is damaged (shared string %1 is missing)").arg(value));
    return ctx.strings[index];
  }
  if (type == QLatin1String("str") || type == QLatin1String("e")) return decodeEscapes(value);
  if (type == QLatin1String("b"))
    return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
  if (type == QLatin1String("d")) {
    const QDateTime dt = QDateTime::fromString(value, Qt::ISODateWithMs);
    return dt.isValid() ? DateTimeToStr(dt, userFormat()) : value;
  }
  const NumberKind kind = style >= 0 && size_t(style) < ctx.styles.size()
                              ? ctx.styles[size_t(style)]
                              : NumberKind::Number;
  return numberText(value, kind, ctx.date1904);
}

void readSheet(const QByteArray& bytes,
               const QString& member,
               const SheetContext& ctx,
               SheetBuilder& sheet,
               const QString& fileName) {
  QXmlStreamReader xml(bytes);
  int64_t row = -1;
  int64_t col = -1;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("row")) {
      bool ok = false;
      const int64_t r = xmlAttribute(xml, QLatin1String("r")).toLongLong(&ok);
      row = ok && r > 0 ? r - 1 : row + 1;
      col = -1;
    } else if (xml.name() == QLatin1String("c")) {
      if (row < 0) row = 0;
      const int64_t c = columnOfReference(xmlAttribute(xml, QLatin1String("r")));
      col = c >= 0 ? c : col + 1;
      sheet.setCell(row, col, cellText(xml, ctx, fileName));
    }
  }
  checkXml(xml, fileName, member);
}

QString folderOf(const QString& member) {
  const qsizetype slash = member.lastIndexOf(u'/');
  return slash < 0 ? QString() : member.left(slash + 1);
}

const QLatin1String kOfficeDocument("/officeDocument");

}  // namespace

QList<TWorkbookSheet> readXlsx(const QByteArray& bytes,
                               const QString& fileName,
                               const WorkbookLimits& limits) {
  std::unique_ptr<ZipArchive> zip;
  try {
    zip = std::make_unique<ZipArchive>(bytes);
  } catch (const EZipError& e) {
    fail(fileName, QStringLiteral("the workbook is damaged (%1)").arg(e.Message()));
  }
  const auto member = [&](const QString& name, bool optional = false) {
    return readZipMember(*zip, name, fileName, limits, bytes.size(), optional);
  };

  QString workbookPart = QStringLiteral("xl/workbook.xml");
  const QByteArray rootRels = member(QStringLiteral("_rels/.rels"), true);
  if (!rootRels.isEmpty()) {
    for (const Relationship& rel :
         readRelationships(rootRels, {}, fileName, QStringLiteral("_rels/.rels")))
      if (rel.type.endsWith(kOfficeDocument)) workbookPart = rel.target;
  }
  if (zip->IndexOf(workbookPart) < 0)
    fail(fileName, QStringLiteral("it is neither a workbook nor a text file"));
  const QString base = folderOf(workbookPart);
  const QString relsName =
      base + QStringLiteral("_rels/") + workbookPart.mid(base.size()) + QStringLiteral(".rels");
  const QHash<QString, Relationship> rels =
      readRelationships(member(relsName, true), base, fileName, relsName);

  QString stringsPart;
  QString stylesPart;
  for (const Relationship& rel : rels) {
    if (rel.type.endsWith(QLatin1String("/sharedStrings"))) stringsPart = rel.target;
    if (rel.type.endsWith(QLatin1String("/styles"))) stylesPart = rel.target;
  }
  const QStringList strings =
      stringsPart.isEmpty() ? QStringList()
                            : readSharedStrings(member(stringsPart, true), fileName, stringsPart);
  const std::vector<NumberKind> styles =
      stylesPart.isEmpty() ? std::vector<NumberKind>()
                           : readStyles(member(stylesPart, true), fileName, stylesPart);

  struct SheetRef {
    QString title;
    QString part;
  };
  QList<SheetRef> refs;
  bool date1904 = false;
  {
    QXmlStreamReader xml(member(workbookPart));
    while (!xml.atEnd()) {
      xml.readNext();
      if (!xml.isStartElement()) continue;
      if (xml.name() == QLatin1String("workbookPr")) {
        const QString v = xmlAttribute(xml, QLatin1String("date1904"));
        date1904 =
            v == QLatin1String("1") || v.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
      } else if (xml.name() == QLatin1String("sheet")) {
        const Relationship rel = rels.value(xmlAttribute(xml, QLatin1String("id")));
        if (!rel.type.isEmpty() && !rel.type.endsWith(QLatin1String("/worksheet"))) continue;
        refs.append({xmlAttribute(xml, QLatin1String("name")), rel.target});
      }
    }
    checkXml(xml, fileName, workbookPart);
  }

  const SheetContext ctx{strings, styles, date1904};
  int64_t budget = limits.maxCells;
  QList<TWorkbookSheet> sheets;
  for (const SheetRef& ref : refs) {
    SheetBuilder sheet(limits, budget, fileName, ref.title);
    if (ref.part.isEmpty())
      fail(fileName,
           QStringLiteral("the workbook is damaged (the sheet \"%1\" has no part)").arg(ref.title));
    readSheet(member(ref.part), ref.part, ctx, sheet, fileName);
    sheets.append(sheet.take());
  }
  return sheets;
}

}  // namespace workbook_detail
