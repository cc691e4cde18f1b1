/*
 * Gives typed access to the XML tree of a frames document: values are read from and written to
 * child elements as text, and lists are walked as siblings of the same name. Parse and Load fill a
 * QDomDocument and then call takeRoot, which refuses a wrong root or too many frames before a
 * caller gets the object. The nodes handed out by Item and Add refer to that same tree, so a
 * change made through them shows up in XmlText without a separate commit.
 */
#include "panel/QelFramesXml.h"

#include "platform/NumberFormat.h"

#include <QDomText>
#include <QFile>
#include <QTextStream>

#include <charconv>
#include <cmath>
#include <limits>

namespace {

const QString kFrames = QStringLiteral("TarnisFrames");
const QString kFrame = QStringLiteral("TarnisFrame");
const QString kObjects = QStringLiteral("FrameObjects");
const QString kObject = QStringLiteral("FrameObject");

[[noreturn]] void fail(const QString& name, const QString& what) {
  throw EQelFramesException(QStringLiteral("Element \"%1\" %2").arg(name, what));
}

// The value text of a number or Boolean child; a missing or empty one has no value.
QString valueText(const QDomElement& e, const QString& name) {
  if (e.isNull()) fail(name, QStringLiteral("is missing"));
  // Trimming comes before the empty test, so an element holding only white space counts as empty
  // and is refused too.
  const QString text = e.text().trimmed();
  if (text.isEmpty()) fail(name, QStringLiteral("is empty"));
  return text;
}

// The text is parsed as 64 bits first, so that a number beyond 32 bits is reported as out of range
// and not cut short: 3000000000 parses, exceeds 2147483647 and fails.
int32_t toInteger(const QString& text, const QString& name) {
  int64_t v = 0;
  if (!TryStrToInt64(text, v))
    fail(name, QStringLiteral("holds no whole number: \"%1\"").arg(text));
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    fail(name, QStringLiteral("is out of range: %1").arg(text));
  return int32_t(v);
}

int countChildren(const QDomElement& parent, const QString& name) {
  int n = 0;
  for (QDomElement e = parent.firstChildElement(name); !e.isNull(); e = e.nextSiblingElement(name))
    ++n;
  return n;
}

// Walks the siblings from the first one, so the cost grows with i and reading a whole list by
// index is quadratic. For frames the list length is bounded by kMaxFramesInSet.
QDomElement nthChild(const QDomElement& parent, const QString& name, int i) {
  QDomElement e = parent.firstChildElement(name);
  for (; i > 0 && !e.isNull(); --i) e = e.nextSiblingElement(name);
  if (e.isNull()) raiseListIndexError(i);
  return e;
}

void removeChildren(QDomElement& parent, const QString& name) {
  for (QDomElement e = parent.firstChildElement(name); !e.isNull();) {
    // The next sibling must be fetched before the removal: a removed element has no siblings any
    // more, and the walk would end after the first one.
    QDomElement next = e.nextSiblingElement(name);
    parent.removeChild(e);
    e = next;
  }
}

}  // namespace

// Looks at direct children only and takes the first of the name. Reads and writes both come
// through here, so they agree on the element when a name occurs twice.
QDomElement TXMLValueNode::child(const QString& name) const {
  return fNode.firstChildElement(name);
}

QDomElement TXMLValueNode::childOrNew(const QString& name) {
  QDomElement e = child(name);
  if (e.isNull()) e = fNode.appendChild(fNode.ownerDocument().createElement(name)).toElement();
  return e;
}

QString TXMLValueNode::GetText(const QString& name) const {
  const QDomElement e = child(name);
  return e.isNull() ? QString() : e.text();
}

int32_t TXMLValueNode::GetInteger(const QString& name) const {
  return toInteger(valueText(child(name), name), name);
}

float TXMLValueNode::GetReal(const QString& name) const {
  const QString text = valueText(child(name), name);
  double v = 0;
  // The range is tested on the double, before the cast: converting a value beyond the largest
  // float is undefined. 1e39, for example, is a valid double but is refused here.
  if (!TryStrToFloat(text, v) || !std::isfinite(v) ||
      std::fabs(v) > double(std::numeric_limits<float>::max()))
    fail(name, QStringLiteral("holds no number: \"%1\"").arg(text));
  return float(v);
}

bool TXMLValueNode::GetBoolean(const QString& name) const {
  // The run-time library's StrToBool: the words in any case, or a number (0 is false).
  const QString text = valueText(child(name), name);
  if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  // Any number but zero is true, so "1" and "2" read as true and "0" as false.
  double v = 0;
  if (!TryStrToFloat(text, v)) fail(name, QStringLiteral("holds no Boolean: \"%1\"").arg(text));
  return v != 0;
}

// Replaces the element's whole content, nested elements included. An empty value leaves the
// element without children, which GetText reads back as empty text but the number and Boolean
// getters refuse.
void TXMLValueNode::SetText(const QString& name, const QString& value) {
  QDomElement e = childOrNew(name);
  while (!e.firstChild().isNull()) e.removeChild(e.firstChild());
  if (!value.isEmpty()) e.appendChild(fNode.ownerDocument().createTextNode(value));
}

void TXMLValueNode::SetInteger(const QString& name, int32_t value) {
  SetText(name, QString::number(value));
}

void TXMLValueNode::SetReal(const QString& name, float value) {
  // The shortest text that reads back as the same single: 90, 45.5, 0.1.
  char buf[32];
  // std::to_chars ignores the locale, so the decimal point stays ".". It writes no terminating
  // zero, hence the length computed from r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  SetText(name, QString::fromLatin1(buf, int(r.ptr - buf)));
}

void TXMLValueNode::SetBoolean(const QString& name, bool value) {
  SetText(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

int TXMLFrameObjectsType::Count() const {
  // A null node is what FrameObjects returns for a frame without the list; it counts as zero
  // objects, so callers can loop without a test of their own.
  return fNode.isNull() ? 0 : countChildren(fNode, kObject);
}

TXMLFrameObjectType TXMLFrameObjectsType::Item(int i) const {
  return TXMLFrameObjectType(nthChild(fNode, kObject, i));
}

TXMLFrameObjectType TXMLFrameObjectsType::Add() {
  return TXMLFrameObjectType(
      fNode.appendChild(fNode.ownerDocument().createElement(kObject)).toElement());
}

void TXMLFrameObjectsType::Clear() {
  removeChildren(fNode, kObject);
}

TXMLFrameObjectsType TXMLTarnisFrameType::FrameObjects() const {
  return TXMLFrameObjectsType(child(kObjects));
}

TXMLFrameObjectsType TXMLTarnisFrameType::FrameObjectsOrNew() {
  return TXMLFrameObjectsType(childOrNew(kObjects));
}

int32_t TXMLTarnisFrameType::GetLayers() const {
  const QDomElement e = child(QStringLiteral("Layers"));
  // A missing, empty or mixed element gives 0 here, but a single text node that is no whole number
  // still raises through toInteger.
  if (e.isNull() || e.childNodes().count() != 1 || !e.firstChild().isText()) return 0;
  return toInteger(e.text().trimmed(), QStringLiteral("Layers"));
}

int TXMLTarnisFramesType::Count() const {
  return fRoot.isNull() ? 0 : countChildren(fRoot, kFrame);
}

TXMLTarnisFrameType TXMLTarnisFramesType::Item(int i) const {
  return TXMLTarnisFrameType(nthChild(fRoot, kFrame, i));
}

TXMLTarnisFrameType TXMLTarnisFramesType::Add() {
  return TXMLTarnisFrameType(fRoot.appendChild(fDoc.createElement(kFrame)).toElement());
}

void TXMLTarnisFramesType::Clear() {
  removeChildren(fRoot, kFrame);
}

QString TXMLTarnisFramesType::XmlText() const {
  QString text;
  if (fRoot.isNull()) return text;
  QTextStream out(&text);
  fRoot.save(out, -1);  // no indentation, no line breaks of its own
  out.flush();
  // One tag a line: a break between a tag's ">" and the next tag's "<", and tabs dropped between
  // tags. Found by scanning, not by replacing "><": a text may end in ">" (only "<" and "&" are
  // escaped in text), and such a text must come back as it was.
  QString lines;
  lines.reserve(text.size() + text.size() / 8);
  bool inTag = false;
  QChar quote;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (inTag) {
      // A ">" inside a quoted attribute value does not end the tag. Only the character that opened
      // the value closes it, so an apostrophe within double quotes is plain content.
      if (!quote.isNull()) {
        if (c == quote) quote = QChar();
      } else if (c == u'"' || c == u'\'') {
        quote = c;
      } else if (c == u'>') {
        inTag = false;
        lines += c;
        qsizetype next = i + 1;
        while (next < text.size() && text.at(next) == u'\t') ++next;
        // When a tag follows, i moves to just before its "<" and the loop's increment lands on it,
        // dropping the tabs between. When other text follows, i stays put and the tabs are copied
        // as part of that text.
        if (next < text.size() && text.at(next) == u'<') {
          lines += QLatin1String("\r\n");
          i = next - 1;
        }
        continue;
      }
    } else if (c == u'<') {
      inTag = true;
    }
    lines += c;
  }
  return lines;
}

TXMLTarnisFramesType TXMLTarnisFramesType::New() {
  TXMLTarnisFramesType f;
  f.fRoot = f.fDoc.appendChild(f.fDoc.createElement(kFrames)).toElement();
  return f;
}

namespace {

// A template because Parse passes a QString and Load passes raw bytes, and both need the same
// error message with line and column.
template <class Content>
void parseInto(QDomDocument& doc, const Content& content) {
  QString message;
  int line = 0, column = 0;
  if (!doc.setContent(content, &message, &line, &column))
    throw EQelFramesException(
        QStringLiteral("The frames document is not well-formed: %1 (line %2, column %3)")
            .arg(message)
            .arg(line)
            .arg(column));
}

}  // namespace

// Runs straight after parsing, while the document is still only a tree. The limit itself is
// allowed: 1000 frames pass, 1001 are refused.
void TXMLTarnisFramesType::takeRoot() {
  fRoot = fDoc.documentElement();
  if (fRoot.tagName() != kFrames)
    throw EQelFramesException(
        QStringLiteral("The frames document's root is \"%1\", not \"TarnisFrames\"")
            .arg(fRoot.tagName()));
  if (Count() > kMaxFramesInSet)
    throw EQelFramesException(
        QStringLiteral("The frames document holds more than %1 frames").arg(kMaxFramesInSet));
}

TXMLTarnisFramesType TXMLTarnisFramesType::Parse(const QString& text) {
  TXMLTarnisFramesType f;
  parseInto(f.fDoc, text);
  f.takeRoot();
  return f;
}

TXMLTarnisFramesType TXMLTarnisFramesType::Load(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFileError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
  TXMLTarnisFramesType f;
  parseInto(f.fDoc, file.readAll());  // bytes, so that the file's encoding declaration counts
  f.takeRoot();
  return f;
}

TXMLTarnisFramesType LoadTarnisFrames(const QString& fileName) {
  return TXMLTarnisFramesType::Load(fileName);
}
