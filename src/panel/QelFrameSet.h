#pragma once

// Frame sets: the company's catalogue of standard production-panel frames, each with its margins,
// rout, spacing, copper fill and frame objects (holes, drilled texts, texts, bar codes,
// layer-number ladders, targets and aperture-macro shapes) placed relative to the panel's edges or
// centre. The records are values: a copy copies the frame and object lists and shares the frames
// document.
//
// Reading, writing and the geometry of an object live here (panel); placing objects on a panel,
// which draws layers to measure copper and reads aperture macros, and the company's set from the
// server are defined in the panelframes target (QelFramePlace.cpp, QelFrameSetServer.cpp).

#include "geometry/QelBase.h"
#include "panel/QelFramesXml.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class QIODevice;
class TQelShape;
class TQelStepContainer;

enum TQelFOStyle : uint8_t {
  fosHole,
  fosDrillText,
  fosText,
  fosBarCode,
  fosLayerNo,
  fosTarget,
  fosUser
};
enum TQelFOPosition : uint8_t {
  fopLeft,
  fopRight,
  fopTop,
  fopBottom,
  fopCenter,
  fopLeftRight,
  fopTopBottom,
  fopCenterX2
};

QString FOStyleToStr(TQelFOStyle AStyle);
QString FOPositionToStr(TQelFOPosition APos);
TQelFOStyle StrToFOStyle(const QString& s);        // anything else: fosUser
TQelFOPosition StrToFOPosition(const QString& s);  // anything else: fopCenterX2

// The target shape names, 0 "Round" to 9 "Moire"; any other text is 10, an aperture macro.
const QStringList& FOShapeNames();
int FOShapeIndex(const QString& AName);

// "0"-"9" for 0-9, "A"-"Z" for 10-35, "?" otherwise.
QString DateCodeChar(int n);

// Layer groups a frame object may stand on (3840-3884); other IDs are single layers.
inline constexpr int32_t kFirstLayerGroup = 3840;
inline constexpr int32_t kLastLayerGroup = 3884;

struct TQelFrameObject {
  int32_t Index = 0;  // the object's place in its frame when read; not stored
  QString Descr;
  int32_t LayerSet = 0;
  TQelPoint Size;
  TQelFOPosition XPos = fopLeft;
  TQelFOPosition YPos = fopLeft;
  TQelPoint Offset;
  QString Content;
  float Rot = 0;
  int32_t Backoff = 0;
  bool Mirror = false;
  bool Invert = false;
  bool PreventScaling = false;
  TQelFOStyle FStyle = fosHole;

  TQelFrameObject() = default;
  // Every field from the node, the style first; Index is left to the caller.
  explicit TQelFrameObject(const TXMLFrameObjectType& x);
  void Save(TXMLFrameObjectType& x) const;
  // Stores the style and clears the fields it does not use.
  void SetStyle(TQelFOStyle AStyle);
  TQelFOStyle Style() const noexcept { return FStyle; }

  // 1, 2 or 4 positions on the panel's box, in the order (x1,y1), (x2,y1), (x1,y2), (x2,y2).
  TQelPoints GetPlacementPoints(const TQelStepContainer& step) const;
  // The panel's layers the object stands on; a single layer the panel lacks is created.
  TQelIntegers GetLayerIDs(TQelStepContainer& step) const;
  // A square about the first position, for zooming a viewer to the object; empty without points.
  TQelBox GetZoomBox(const TQelStepContainer& step) const;

  // Places the object on the panel (panelframes: QelFramePlace.cpp).
  void Place(TQelStepContainer& step,
             const QString& AFrameVars,
             int32_t AQty,
             bool HighPrecision) const;

  friend bool operator==(const TQelFrameObject&, const TQelFrameObject&) = default;
};

// The object's content with the variables of AVars (Name=Value lines, case ignored, in line
// order) and today's date codes replaced; variables without a line stay as written.
QString ExpandFrameText(const TQelFrameObject& AObject, const QString& AVars);

// The shape of a one-line aperture macro ("%AM<name>*...*%"), in nanometres; none for an empty
// text or one that does not parse (panelframes: QelFramePlace.cpp).
std::unique_ptr<TQelShape> ParseMacroShape(const QString& AText);

// The copper coverage of one layer of a panel in percent, drawn at 0.4 mm (HighPrecision) or
// 1.6 mm a pixel (panelframes: QelFramePlace.cpp).
double FrameLayerCoverage(TQelStepContainer& step, int32_t ALayerID, bool HighPrecision);

struct TQelFrame {
  int32_t Index = 0;  // the frame's place in the file when read; not stored
  QString Descr;
  QString Prefix;
  TQelPoint PanelSize;
  TQelBox PanelFrame;  // margin widths: W left, S bottom, E right, N top
  int32_t RouteDiam = 0;
  int32_t BoardSpace = 0;
  bool OuterFill = false;
  int32_t BackoffO = 0;
  int32_t BackoffI = 0;
  int32_t Venting = 0;
  int32_t FrameID = 0;
  int32_t Layers = 0;
  std::vector<TQelFrameObject> FItems;

  TQelFrame() = default;
  // The fields, then the objects in file order (object i gets Index i). A missing or unreadable
  // number raises EQelFramesException naming the frame and the element.
  explicit TQelFrame(const TXMLTarnisFrameType& x);
  // Writes the fields (Layers included) and replaces the node's objects by the frame's.
  void Save(TXMLTarnisFrameType& x) const;

  int Add(const TQelFrameObject& itm);
  void Delete(int i);
  void Clear() { FItems.clear(); }
  int GetCount() const { return int(FItems.size()); }
  TQelFrameObject GetItem(int i) const;
  void SetItem(int i, const TQelFrameObject& obj);

  // Compares the fields but Layers and the objects.
  bool Equal(const TQelFrame& AFrame) const;

  // Clears the panel's own layers from 512 up, adds the frame's copper fill and places every
  // object (panelframes: QelFramePlace.cpp).
  void PlaceFrameObjects(TQelStepContainer& Step,
                         const QString& AFrameVars,
                         int32_t AQty,
                         bool HighPrecision,
                         int32_t AClientX,
                         int32_t AClientY) const;

  int32_t GetClientDim(int i) const;  // 0 width, 1 height, nm
  TQelPoint GetClientSize() const { return {GetClientDim(0), GetClientDim(1)}; }
  float GetArea(int i) const;  // 0 panel, 1 client area, dm²
  float GetValueMM(int i) const;
  QString GetAreaString() const;  // user's decimal separator
  QString GetSizeString() const;

  friend bool operator==(const TQelFrame&, const TQelFrame&) = default;
};

struct TQelFrameSet {
  TXMLTarnisFramesType FXML;      // the document read; shared between copies
  std::vector<TQelFrame> FItems;  // sorted by Descr, ordinal

  TQelFrameSet() = default;
  // The company's set from the server's template "FrameSet", remembered per company
  // (panelframes: QelFrameSetServer.cpp). The argument only selects this overload.
  explicit TQelFrameSet(bool b);
  // From a frames document held as text in a stream, or from a file.
  explicit TQelFrameSet(QIODevice& stream);
  explicit TQelFrameSet(const QString& filename);
  // From the document's text, without a file in between.
  static TQelFrameSet FromText(const QString& text);

  int Add(const TQelFrame& itm);  // sorted insertion; returns the index
  void Delete(int i);
  void Clear() { FItems.clear(); }
  int GetCount() const { return int(FItems.size()); }
  TQelFrame GetItem(int i) const;
  void SetItem(int i, const TQelFrame& frame);

  // Writes the frames into the document and the document's text into the file.
  void Save(const QString& filename);
  // Writes the frames into the document, then fails: the server takes no frame sets back.
  void Upload();
  // The set's document as text (after writing the frames into it).
  QString WriteText();

private:
  void readFrames(const TXMLTarnisFramesType& root);
  void writeFrames();
};

// Test hook for the remembered load: forgets it.
void resetRememberedFrameSet();
