#pragma once

// The frames document ("TarnisFrames"): a company's panel frames and their frame objects, as the
// server's template "FrameSet" holds them. A thin typed binding over QtXml: one node class per
// element kind, one accessor pair per child element. Reading never changes the document (a missing
// child reads as empty text, or fails for a number); writing creates a missing child at the end.

#include "platform/Exception.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <cstdint>

// A frames document that cannot be read: not well-formed, a number element missing, empty or out
// of range, or more frames or objects than a frame set holds. The message names the element and,
// where known, the frame.
struct EQelFramesException : Exception {
  using Exception::Exception;
};

// Hostile documents are refused before they are expanded into records.
inline constexpr int kMaxFramesInSet = 1000;
inline constexpr int kMaxObjectsInFrame = 1000;

// The common accessors of an element whose children carry values.
class TXMLValueNode {
public:
  TXMLValueNode() = default;
  explicit TXMLValueNode(QDomElement node) : fNode(std::move(node)) {}
  const QDomElement& Node() const { return fNode; }

  // Text of the first child of that name; "" when there is none.
  QString GetText(const QString& name) const;
  // A whole number, a real or a Boolean; a missing or empty child, an unreadable value or an
  // integer beyond 32 bits raise EQelFramesException naming the element.
  int32_t GetInteger(const QString& name) const;
  float GetReal(const QString& name) const;
  bool GetBoolean(const QString& name) const;

  void SetText(const QString& name, const QString& value);
  void SetInteger(const QString& name, int32_t value);
  void SetReal(const QString& name, float value);    // shortest form, "." as the decimal point
  void SetBoolean(const QString& name, bool value);  // "true" / "false"

protected:
  QDomElement child(const QString& name) const;  // null when missing; never creates one
  QDomElement childOrNew(const QString& name);

  QDomElement fNode;
};

class TXMLFrameObjectType : public TXMLValueNode {
public:
  using TXMLValueNode::TXMLValueNode;
};

// The "FrameObjects" list of a frame.
class TXMLFrameObjectsType : public TXMLValueNode {
public:
  using TXMLValueNode::TXMLValueNode;
  int Count() const;
  TXMLFrameObjectType Item(int i) const;
  TXMLFrameObjectType Add();
  void Clear();
};

class TXMLTarnisFrameType : public TXMLValueNode {
public:
  using TXMLValueNode::TXMLValueNode;
  // Null when the frame has no "FrameObjects" (a frame without objects).
  TXMLFrameObjectsType FrameObjects() const;
  TXMLFrameObjectsType FrameObjectsOrNew();
  // "Layers" reads 0 unless it holds exactly one text node.
  int32_t GetLayers() const;
};

// The root "TarnisFrames": the list of frames, and the document they live in. Copies share the
// document (QDomDocument is a reference to shared data), as the frame set's copies do.
class TXMLTarnisFramesType {
public:
  TXMLTarnisFramesType() = default;
  bool IsNull() const { return fRoot.isNull(); }
  int Count() const;
  TXMLTarnisFrameType Item(int i) const;
  TXMLTarnisFrameType Add();
  void Clear();
  // The root's XML without declaration, with CR LF between every two adjacent tags.
  QString XmlText() const;

  // An empty document with its root.
  static TXMLTarnisFramesType New();
  // From text or a file; a document that is not well-formed raises EQelFramesException with the
  // parser's message, as does a root of another name.
  static TXMLTarnisFramesType Parse(const QString& text);
  static TXMLTarnisFramesType Load(const QString& fileName);

private:
  void takeRoot();  // checks the root's name and the number of frames

  QDomDocument fDoc;
  QDomElement fRoot;
};

// Opens a frames file as its root.
TXMLTarnisFramesType LoadTarnisFrames(const QString& fileName);
