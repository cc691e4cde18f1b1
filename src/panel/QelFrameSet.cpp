/*
 * Loads panel frames and the objects placed in them from XML, answers geometry and layer questions
 * about them, and writes them back. Reading descends from the set's root element through each
 * frame to its objects, and a reader's error gains the frame and object name on the way up; saving
 * descends the same way with the same element names, so a field must be added on both sides. The
 * set keeps its frames sorted by Descr and holds on to the root element, which the next write
 * clears and refills. For a given step, an object yields its placement points, the IDs of the
 * layers it goes on and a box to zoom to. Lengths are int32 nanometres.
 */
#include "panel/QelFrameSet.h"

#include "board/QelData.h"
#include "board/QelFeText.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/Clock.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "writers/QelBarCode.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// clang-format off
const std::array<QString, 7> kStyleTexts = {
    QStringLiteral("Hole"), QStringLiteral("DrillText"), QStringLiteral("Text"), QStringLiteral("BarCode"),
    QStringLiteral("LayerNo"), QStringLiteral("Target"), QStringLiteral("UserShape")};
// Both text tables are indexed by the enum value and searched to get it back, so their order must
// follow the enums. The texts are also what the XML stores: a changed text makes frames already
// saved fall back to the default of StrToFOStyle or StrToFOPosition.
const std::array<QString, 8> kPositionTexts = {
    QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Top"), QStringLiteral("Bottom"),
    QStringLiteral("Center"), QStringLiteral("LeftRight"), QStringLiteral("TopBottom"), QStringLiteral("CenterX2")};
// clang-format on

constexpr int32_t kMm = 1000000;

// GetZoomBox calculates in 64 bits and comes back to box coordinates through this check.
int32_t narrow(int64_t v) {
  return checkedNarrow<int32_t>(v);
}

QString quoted(const QString& s) {
  return QLatin1Char('"') + s + QLatin1Char('"');
}

// Which layers a group stands for; false for the IDs of the range that stand for none.
bool inGroup(int32_t group, const TQelLayerID& id) {
  switch (group) {
    // The plain numbers are the group IDs stored as an object's LayerSet, so an existing number
    // must keep its meaning. Groups overlap: an inner copper layer in the upper half belongs to
    // 3845, 3847 and 3848 at once.
    case 3840:
      return id.IsProductionFile() && !id.IsMechanical();
    case 3841:
      return id.IsTop();
    case 3842:
      return id.IsBottom();
    case 3843:
      return id.IsUpper();
    case 3844:
      return id.IsLower();
    case 3845:
      return id.IsCopper();
    case 3846:
      return id.IsCopper() && !id.IsCopperInner();
    case 3847:
      return id.IsCopperInner();
    case 3848:
      return id.IsCopperInner() && id.IsUpper();
    case 3849:
      return id.IsCopperInner() && id.IsLower();
    case 3882:
      return id.IsDrill();
    case 3883:
      return id.IsDrill() && !id.IsBlind() && !id.IsBuried();
    case 3884:
      return id.IsBuried();
    default:
      return false;
  }
}

QStringList textLines(const QString& text) {
  // The two-character break must stand first in the pattern; otherwise "\r\n" would count as two
  // breaks with an empty line between them.
  return text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

}  // namespace

QString FOStyleToStr(TQelFOStyle AStyle) {
  return kStyleTexts.at(AStyle);
}
QString FOPositionToStr(TQelFOPosition APos) {
  return kPositionTexts.at(APos);
}

// The match is exact, case included. Empty or unknown text gives fosUser instead of an error.
TQelFOStyle StrToFOStyle(const QString& s) {
  for (size_t i = 0; i < kStyleTexts.size(); ++i)
    if (kStyleTexts[i] == s) return TQelFOStyle(i);
  return fosUser;
}

// Unknown text gives fopCenterX2, which doubles the object along that axis.
TQelFOPosition StrToFOPosition(const QString& s) {
  for (size_t i = 0; i < kPositionTexts.size(); ++i)
    if (kPositionTexts[i] == s) return TQelFOPosition(i);
  return fopCenterX2;
}

const QStringList& FOShapeNames() {
  static const QStringList names = {"Round", "Square",   "Hexagon", "Octagon", "Rectangle",
                                    "Oval",  "Triangle", "Donut",   "Box",     "Moire"};
  return names;
}

int FOShapeIndex(const QString& AName) {
  const qsizetype i = FOShapeNames().indexOf(AName);
  // 10 is one past the last valid index, so a caller can tell an unknown name from the shapes 0-9.
  return i < 0 ? 10 : int(i);
}

// Packs a number into one character: 7 gives "7", 10 gives "A", 31 gives "V" and 35 gives "Z".
// Negative numbers and those above 35 give "?".
QString DateCodeChar(int n) {
  if (n >= 0 && n <= 9) return QString(QChar(u'0' + n));
  if (n >= 10 && n <= 35) return QString(QChar(u'A' + n - 10));
  return QStringLiteral("?");
}

// ---------------------------------------------------------------------------------------------
// Frame objects

TQelFrameObject::TQelFrameObject(const TXMLFrameObjectType& x) {
  // The style has to be set before the other fields are read, because SetStyle clears those the
  // style does not use. Done last, it would wipe values just loaded.
  SetStyle(StrToFOStyle(x.GetText(QStringLiteral("Style"))));
  Descr = x.GetText(QStringLiteral("Descr"));
  LayerSet = x.GetInteger(QStringLiteral("LayerSet"));
  Size.X = x.GetInteger(QStringLiteral("SizeX"));
  Size.Y = x.GetInteger(QStringLiteral("SizeY"));
  XPos = StrToFOPosition(x.GetText(QStringLiteral("XPos")));
  YPos = StrToFOPosition(x.GetText(QStringLiteral("YPos")));
  Offset.X = x.GetInteger(QStringLiteral("OffsetX"));
  Offset.Y = x.GetInteger(QStringLiteral("OffsetY"));
  Content = x.GetText(QStringLiteral("Content"));
  Rot = x.GetReal(QStringLiteral("Rot"));
  Backoff = x.GetInteger(QStringLiteral("Backoff"));
  Mirror = x.GetBoolean(QStringLiteral("Mirror"));
  Invert = x.GetBoolean(QStringLiteral("Invert"));
  PreventScaling = x.GetBoolean(QStringLiteral("PreventScaling"));
}

void TQelFrameObject::Save(TXMLFrameObjectType& x) const {
  x.SetText(QStringLiteral("Style"), FOStyleToStr(FStyle));
  x.SetText(QStringLiteral("Descr"), Descr);
  x.SetInteger(QStringLiteral("LayerSet"), LayerSet);
  x.SetInteger(QStringLiteral("SizeX"), Size.X);
  x.SetInteger(QStringLiteral("SizeY"), Size.Y);
  x.SetText(QStringLiteral("XPos"), FOPositionToStr(XPos));
  x.SetText(QStringLiteral("YPos"), FOPositionToStr(YPos));
  x.SetInteger(QStringLiteral("OffsetX"), Offset.X);
  x.SetInteger(QStringLiteral("OffsetY"), Offset.Y);
  x.SetText(QStringLiteral("Content"), Content);
  x.SetReal(QStringLiteral("Rot"), Rot);
  x.SetInteger(QStringLiteral("Backoff"), Backoff);
  x.SetBoolean(QStringLiteral("Mirror"), Mirror);
  x.SetBoolean(QStringLiteral("Invert"), Invert);
  x.SetBoolean(QStringLiteral("PreventScaling"), PreventScaling);
}

// Changes the style and resets the fields the new style has no use for, so that no leftover value
// is saved. A hole, for example, keeps Size.X but loses Size.Y, Content, Rot, Mirror, Invert and
// Backoff. Switching back does not restore them.
void TQelFrameObject::SetStyle(TQelFOStyle AStyle) {
  FStyle = AStyle;
  if (AStyle == fosBarCode || AStyle == fosUser) Size.X = 0;
  if (AStyle == fosHole || AStyle == fosDrillText || AStyle == fosText || AStyle == fosBarCode ||
      AStyle == fosUser)
    Size.Y = 0;
  if (AStyle == fosHole || AStyle == fosLayerNo) Content.clear();
  if (AStyle == fosHole) {
    Rot = 0;
    Mirror = false;
  }
  if (AStyle == fosHole || AStyle == fosDrillText) Invert = false;
  if (AStyle != fosTarget && AStyle != fosUser) Backoff = 0;
}

// Works out one or two x and y values from the step's bounding box and combines them into one, two
// or four points. Offsets count inwards from an edge: with a box from 0 to 400 mm and an offset of
// 10 mm, LeftRight gives x = 10 and 390. CenterX2 mirrors about the middle: an offset of 50 mm
// gives 250 and 150.
TQelPoints TQelFrameObject::GetPlacementPoints(const TQelStepContainer& step) const {
  const TQelBox b = step.BoundBox();
  // Each edge is halved before adding, so the sum cannot overflow int32.
  const TQelPoint c{b.W / 2 + b.E / 2, b.S / 2 + b.N / 2};
  const int32_t dx = Offset.X, dy = Offset.Y;
  int32_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  bool hasX2 = false, hasY2 = false;
  switch (XPos) {
    case fopRight:
      x1 = checkedSub(b.E, dx);
      break;
    case fopCenter:
      x1 = checkedAdd(c.X, dx);
      break;
    case fopLeftRight:
      x1 = checkedAdd(b.W, dx);
      x2 = checkedSub(b.E, dx);
      hasX2 = true;
      break;
    case fopCenterX2:
      x1 = checkedAdd(c.X, dx);
      x2 = checkedSub(c.X, dx);
      hasX2 = true;
      break;
    // Positions that only make sense vertically count as Left here; the y switch likewise treats
    // the horizontal ones as Bottom.
    case fopLeft:
    case fopTop:
    case fopBottom:
    case fopTopBottom:
      x1 = checkedAdd(b.W, dx);
      break;
  }
  switch (YPos) {
    case fopTop:
      y1 = checkedSub(b.N, dy);
      break;
    case fopCenter:
      y1 = checkedAdd(c.Y, dy);
      break;
    case fopTopBottom:
      y1 = checkedSub(b.N, dy);
      y2 = checkedAdd(b.S, dy);
      hasY2 = true;
      break;
    case fopCenterX2:
      y1 = checkedAdd(c.Y, dy);
      y2 = checkedSub(c.Y, dy);
      hasY2 = true;
      break;
    case fopLeft:
    case fopRight:
    case fopBottom:
    case fopLeftRight:
      y1 = checkedAdd(b.S, dy);
      break;
  }
  // The point from x1 and y1 always comes first; GetZoomBox relies on that and zooms to it.
  TQelPoints points{{x1, y1}};
  if (hasX2) points.push_back({x2, y1});
  if (hasY2) points.push_back({x1, y2});
  if (hasX2 && hasY2) points.push_back({x2, y2});
  return points;
}

// A group only selects among the layers the step already has, and the result may be empty. A
// single layer ID is always returned, and its layer is created when the step lacks it, which is
// why the step is not const.
TQelIntegers TQelFrameObject::GetLayerIDs(TQelStepContainer& step) const {
  TQelIntegers ids;
  if (LayerSet >= kFirstLayerGroup && LayerSet <= kLastLayerGroup) {
    for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
      const TQelLayerItem* layer = step.FLayers.GetItem(i);
      if (inGroup(LayerSet, layer->FLayerID)) ids.push_back(layer->LayerID());
    }
    return ids;
  }
  if (!step.FLayers.GetFirstItemWithLayerID(LayerSet)) {
    step.FLayers.Add(std::make_unique<TQelLayerItem>(LayerSet));
    // The new layer was simply added to the list, so the drawing order has to be established
    // again.
    step.SortLayersForDrawing(false);
  }
  ids.push_back(LayerSet);
  return ids;
}

// Builds a square around the first placement point, sized by what the style draws, then shifts it
// for the styles whose text does not sit centred on that point.
TQelBox TQelFrameObject::GetZoomBox(const TQelStepContainer& step) const {
  const TQelPoints points = GetPlacementPoints(step);
  if (points.empty()) return {};
  // Sample values give the text a plausible length for measuring. %BATCHNAME% is replaced by
  // itself and so stays in the text, while %QTY% becomes 10.
  const QString text = ExpandFrameText(
      *this, QStringLiteral("%BATCHNAME%=%BATCHNAME%\r\n%QTY%=10\r\n%LAYERCODE%=-02"));
  const TQelPoint p = points.front();
  // Widened to 64 bits because products such as 10 * x * text length can exceed int32.
  const int64_t x = Size.X, y = Size.Y;
  int64_t s = 0;
  switch (FStyle) {
    case fosHole:
      // Five times the hole, but at least 25 mm: a 3 mm hole gets 25 mm, an 8 mm hole 40 mm.
      s = std::max<int64_t>(5 * x, 25 * kMm);
      break;
    case fosDrillText:
      s = 10 * x * text.size();
      break;
    case fosText: {
      const TQelBox t = TQelFeTextItem::PreCalculateBoundingBox({}, text, Size.X, Rot, Mirror);
      // The box is square, so the longer side of the text's extent decides; this also covers
      // rotated text.
      s = std::max<int64_t>(int64_t(t.E) - t.W, int64_t(t.N) - t.S);
      break;
    }
    case fosBarCode: {
      const TQelPoint e = TQelBarCode::BarCode128Extent(text, 200000);
      s = std::max(e.X, e.Y);
      break;
    }
    case fosLayerNo:
      s = 5 * y;
      break;
    case fosTarget:
      s = std::max<int64_t>(5 * std::max(x, y), 25 * kMm);
      break;
    case fosUser:
      s = 25 * kMm;
      break;
  }
  TQelBox box = TQelBox::CreateCentered64(s, s, p);
  if (FStyle == fosDrillText) {
    // Drill text runs to the right of and above its point. With x = 1 mm, four characters and the
    // point at (100, 50) mm, the square spans 80 to 120 horizontally; the move makes that 95 to
    // 135. The centre is then at y = 56, and the next lines cut the height to 50 to 62.
    box.MoveBy(narrow(int64_t(p.X) - 5 * x - box.W), narrow(6 * x));
    const TQelPoint c = box.GetCenter();
    box.S = narrow(int64_t(c.Y) - 6 * x);
    box.N = narrow(int64_t(c.Y) + 6 * x);
  } else if (FStyle == fosLayerNo) {
    // Raises the box by one and a half text heights: with y = 2 mm the 10 mm square reaches from 2
    // mm below the point to 8 mm above it.
    box.MoveBy(0, narrow(3 * y / 2));
  }
  return box;
}

// Replaces the caller's "name=value" lines first and the date placeholders after them. A value may
// therefore contain %DD% itself, and a line that defines %DD% wins over today's date. Lines apply
// in order, so a later line also replaces names that an earlier value brought in. Names include
// their percent signs and ignore case.
QString ExpandFrameText(const TQelFrameObject& AObject, const QString& AVars) {
  QString text = AObject.Content;
  for (const QString& line : textLines(AVars)) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0) continue;  // no name: nothing to replace
    // Only the first equals sign separates, so "%A%=x=y" replaces %A% with "x=y".
    text.replace(line.left(eq), line.mid(eq + 1), Qt::CaseInsensitive);
  }
  // Read once, so that all the placeholders refer to the same day even around midnight.
  const QDate today = currentDateTime().date();
  // Two digits with a leading zero: 7 gives "07" and the year 2031 gives "31".
  const auto two = [](int v) { return QStringLiteral("%1").arg(v % 100, 2, 10, QLatin1Char('0')); };
  text.replace(QStringLiteral("%DD%"), two(today.day()), Qt::CaseInsensitive);
  text.replace(QStringLiteral("%MM%"), two(today.month()), Qt::CaseInsensitive);
  text.replace(QStringLiteral("%YY%"), two(today.year()), Qt::CaseInsensitive);
  text.replace(QStringLiteral("%WW%"), two(today.weekNumber()), Qt::CaseInsensitive);
  text.replace(QStringLiteral("%DD1%"), DateCodeChar(today.day()), Qt::CaseInsensitive);
  text.replace(QStringLiteral("%MM1%"), DateCodeChar(today.month()), Qt::CaseInsensitive);
  // Counts from 2000, so 2012 gives "C"; years after 2035 give "?".
  text.replace(QStringLiteral("%YY1%"), DateCodeChar(today.year() - 2000), Qt::CaseInsensitive);
  return text;
}

// ---------------------------------------------------------------------------------------------
// Frames

TQelFrame::TQelFrame(const TXMLTarnisFrameType& x) {
  // Read before the try block, since the error message names the frame by it.
  Descr = x.GetText(QStringLiteral("Descr"));
  try {
    Prefix = x.GetText(QStringLiteral("Prefix"));
    Layers = x.GetLayers();
    PanelSize.X = x.GetInteger(QStringLiteral("Width"));
    PanelSize.Y = x.GetInteger(QStringLiteral("Height"));
    PanelFrame.W = x.GetInteger(QStringLiteral("Left"));
    PanelFrame.N = x.GetInteger(QStringLiteral("Top"));
    PanelFrame.E = x.GetInteger(QStringLiteral("Right"));
    PanelFrame.S = x.GetInteger(QStringLiteral("Bottom"));
    BoardSpace = x.GetInteger(QStringLiteral("BoardSpace"));
    RouteDiam = x.GetInteger(QStringLiteral("RouteDiam"));
    OuterFill = x.GetBoolean(QStringLiteral("OuterFill"));
    BackoffO = x.GetInteger(QStringLiteral("BackoffO"));
    BackoffI = x.GetInteger(QStringLiteral("BackoffI"));
    Venting = x.GetInteger(QStringLiteral("Venting"));
    FrameID = x.GetInteger(QStringLiteral("FrameID"));
  } catch (const EQelFramesException& e) {
    throw EQelFramesException(QStringLiteral("Frame %1: %2").arg(quoted(Descr), e.Message()));
  }
  const TXMLFrameObjectsType objects = x.FrameObjects();
  const int count = objects.Count();
  // Checked before memory is reserved or an object is read.
  if (count > kMaxObjectsInFrame)
    throw EQelFramesException(QStringLiteral("Frame %1 holds more than %2 frame objects")
                                  .arg(quoted(Descr))
                                  .arg(kMaxObjectsInFrame));
  FItems.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const TXMLFrameObjectType node = objects.Item(i);
    try {
      TQelFrameObject obj(node);
      // The position in the XML; Save does not write it, since reading assigns it anew.
      obj.Index = i;
      FItems.push_back(std::move(obj));
    } catch (const EQelFramesException& e) {
      // Counts objects from 1 for the user and takes the description from the XML node, because
      // the object itself was not constructed.
      throw EQelFramesException(
          QStringLiteral("Frame %1, frame object %2 (%3): %4")
              .arg(quoted(Descr))
              .arg(i + 1)
              .arg(quoted(node.GetText(QStringLiteral("Descr"))), e.Message()));
    }
  }
}

void TQelFrame::Save(TXMLTarnisFrameType& x) const {
  x.SetText(QStringLiteral("Descr"), Descr);
  x.SetInteger(QStringLiteral("FrameID"), FrameID);
  x.SetText(QStringLiteral("Prefix"), Prefix);
  x.SetInteger(QStringLiteral("Width"), PanelSize.X);
  x.SetInteger(QStringLiteral("Height"), PanelSize.Y);
  x.SetInteger(QStringLiteral("Left"), PanelFrame.W);
  x.SetInteger(QStringLiteral("Top"), PanelFrame.N);
  x.SetInteger(QStringLiteral("Right"), PanelFrame.E);
  x.SetInteger(QStringLiteral("Bottom"), PanelFrame.S);
  x.SetInteger(QStringLiteral("RouteDiam"), RouteDiam);
  x.SetInteger(QStringLiteral("BoardSpace"), BoardSpace);
  x.SetBoolean(QStringLiteral("OuterFill"), OuterFill);
  x.SetInteger(QStringLiteral("BackoffO"), BackoffO);
  x.SetInteger(QStringLiteral("BackoffI"), BackoffI);
  x.SetInteger(QStringLiteral("Venting"), Venting);
  // Written always, also into a new element: a frame saved once must not come back as a frame
  // for no particular layer count.
  x.SetInteger(QStringLiteral("Layers"), Layers);
  TXMLFrameObjectsType objects = x.FrameObjectsOrNew();
  // The element may still hold objects from an earlier load or save; without clearing, they would
  // appear twice.
  objects.Clear();
  for (const TQelFrameObject& obj : FItems) {
    TXMLFrameObjectType node = objects.Add();
    obj.Save(node);
  }
}

int TQelFrame::Add(const TQelFrameObject& itm) {
  FItems.push_back(itm);
  return GetCount() - 1;
}

void TQelFrame::Delete(int i) {
  if (i >= 0 && i < GetCount()) FItems.erase(FItems.begin() + i);
}

// Returns a copy, so an edited object takes effect only through SetItem. The index is checked
// here, whereas Delete and SetItem ignore one out of range.
TQelFrameObject TQelFrame::GetItem(int i) const {
  checkListIndex(i, GetCount());
  return FItems[size_t(i)];
}

void TQelFrame::SetItem(int i, const TQelFrameObject& obj) {
  if (i >= 0 && i < GetCount()) FItems[size_t(i)] = obj;
}

bool TQelFrame::Equal(const TQelFrame& f) const {
  return Index == f.Index && Descr == f.Descr && Prefix == f.Prefix && PanelSize == f.PanelSize &&
         PanelFrame == f.PanelFrame && RouteDiam == f.RouteDiam && BoardSpace == f.BoardSpace &&
         OuterFill == f.OuterFill && BackoffO == f.BackoffO && BackoffI == f.BackoffI &&
         Venting == f.Venting && FrameID == f.FrameID;
}

// Usable width (0) or height (1). PanelFrame holds border widths here, not coordinates: a 457 mm
// wide panel with 15 mm borders left and right leaves 427 mm.
int32_t TQelFrame::GetClientDim(int i) const {
  switch (i) {
    case 0:
      return checkedSub(checkedSub(PanelSize.X, PanelFrame.W), PanelFrame.E);
    case 1:
      return checkedSub(checkedSub(PanelSize.Y, PanelFrame.S), PanelFrame.N);
    default:
      return 0;
  }
}

// Area in dm² of the whole panel (0) or of the client area (1). Each side is turned into
// decimetres as a double before multiplying, since the product in nanometres would overflow int32:
// 400 x 300 mm gives 4 * 3 = 12.
float TQelFrame::GetArea(int i) const {
  constexpr double kDm = 100000000.0;
  switch (i) {
    case 0:
      return float(PanelSize.X / kDm * (PanelSize.Y / kDm));
    case 1:
      return float(GetClientDim(0) / kDm * (GetClientDim(1) / kDm));
    default:
      return 0;
  }
}

// The index selects which length is converted to millimetres; an unknown one gives 0.
float TQelFrame::GetValueMM(int i) const {
  int32_t nm = 0;
  switch (i) {
    case 0:
      nm = GetClientDim(0);
      break;
    case 1:
      nm = GetClientDim(1);
      break;
    case 2:
      nm = PanelSize.X;
      break;
    case 3:
      nm = PanelSize.Y;
      break;
    case 4:
      nm = RouteDiam;
      break;
    case 5:
      nm = BoardSpace;
      break;
    case 6:
      nm = BackoffO;
      break;
    case 7:
      nm = BackoffI;
      break;
    default:
      return 0;
  }
  return float(nm / 1e6);
}

QString TQelFrame::GetAreaString() const {
  const double client = GetArea(1), panel = GetArea(0);
  const UserFormatSettings& fmt = userFormat();
  QString s = QStringLiteral(" (") + FormatFloat(QStringLiteral("0.0"), client, fmt) +
              QStringLiteral(" dm²");
  // The areas come from rounded floats, so they are compared with a tolerance of 0.01 percent, at
  // least 0.0001 dm²: 0.0012 for a 12 dm² panel.
  const double tolerance = std::max(0.0001, 0.0001 * std::max(std::fabs(client), std::fabs(panel)));
  if (std::fabs(client - panel) > tolerance)
    s += QLatin1Char('/') + FormatFloat(QStringLiteral("0.0"), panel, fmt) + QStringLiteral(" dm²");
  return s + QLatin1Char(')');
}

// Whole millimetres, with the fraction cut off: 457200000 nm shows as 457. The client size gets a
// second line only when borders make it differ.
QString TQelFrame::GetSizeString() const {
  QString s = QStringLiteral("%1 x %2").arg(PanelSize.X / kMm).arg(PanelSize.Y / kMm);
  const TQelPoint client = GetClientSize();
  if (client != PanelSize)
    s += QStringLiteral("\r\n(%1 x %2)").arg(client.X / kMm).arg(client.Y / kMm);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Frame sets

TQelFrameSet::TQelFrameSet(QIODevice& stream) {
  readFrames(TXMLTarnisFramesType::Parse(QString::fromUtf8(stream.readAll())));
}

TQelFrameSet::TQelFrameSet(const QString& filename) {
  readFrames(LoadTarnisFrames(filename));
}

// A named function, because the constructor taking a string treats it as a file name.
TQelFrameSet TQelFrameSet::FromText(const QString& text) {
  TQelFrameSet set;
  set.readFrames(TXMLTarnisFramesType::Parse(text));
  return set;
}

// Reads into a local set first and takes over its frames only when all of them succeeded, so an
// exception leaves this set as it was.
void TQelFrameSet::readFrames(const TXMLTarnisFramesType& root) {
  TQelFrameSet read;
  const int count = root.Count();
  for (int i = 0; i < count; ++i) {
    TQelFrame frame(root.Item(i));
    // The position in the XML, which need not match the position in FItems, because Add sorts by
    // name.
    frame.Index = i;
    read.Add(frame);
  }
  FXML = root;
  FItems = std::move(read.FItems);
}

// Inserts by binary search, which relies on FItems being sorted by Descr, and returns the place
// where the frame ended up. The comparison is case-sensitive, so "Z" sorts before "a".
int TQelFrameSet::Add(const TQelFrame& itm) {
  // Equal names keep their insertion order: the new frame goes after them.
  const auto at =
      std::upper_bound(FItems.begin(), FItems.end(), itm.Descr,
                       [](const QString& name, const TQelFrame& f) { return name < f.Descr; });
  // Taken before the insertion, which may invalidate the iterator.
  const auto index = at - FItems.begin();
  FItems.insert(at, itm);
  return int(index);
}

void TQelFrameSet::Delete(int i) {
  if (i >= 0 && i < GetCount()) FItems.erase(FItems.begin() + i);
}

// A copy, as with a frame's objects: changes must go back through SetItem.
TQelFrame TQelFrameSet::GetItem(int i) const {
  checkListIndex(i, GetCount());
  return FItems[size_t(i)];
}

void TQelFrameSet::SetItem(int i, const TQelFrame& frame) {
  if (i >= 0 && i < GetCount()) FItems[size_t(i)] = frame;
}

// Rebuilds the XML from FItems in list order, reusing the root that was loaded, or a new one for a
// set that never had any. Clearing it first lets the set be written repeatedly without duplicating
// frames.
void TQelFrameSet::writeFrames() {
  if (FXML.IsNull()) FXML = TXMLTarnisFramesType::New();
  FXML.Clear();
  for (const TQelFrame& frame : FItems) {
    TXMLTarnisFrameType node = FXML.Add();
    frame.Save(node);
  }
}

QString TQelFrameSet::WriteText() {
  writeFrames();
  return FXML.XmlText();
}

void TQelFrameSet::Save(const QString& filename) {
  // The text is complete before the file is opened, since opening truncates it: an exception while
  // building the XML leaves the old file intact.
  const QString text = WriteText();
  QFile file(filename);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw EFileError(QStringLiteral("Cannot write %1: %2").arg(filename, file.errorString()));
  file.write(text.toUtf8());
  file.write("\r\n");
  // QFile buffers its writes, so an error such as a full disk may only show here; the destructor
  // would close the file without reporting it.
  if (!file.flush())
    throw EFileError(QStringLiteral("Cannot write %1: %2").arg(filename, file.errorString()));
}

void TQelFrameSet::Upload() {
  writeFrames();
  throw Exception(QStringLiteral("TQelFrameSet.Upload not yet supported on ZIREvared"));
}
