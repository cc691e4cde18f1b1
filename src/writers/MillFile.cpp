#include "writers/MillFile.h"

#include "board/QelFeSegment.h"
#include "platform/AppPaths.h"
#include "platform/Clock.h"
#include "platform/NumberFormat.h"

#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString LineCoolantOff = QStringLiteral("M09 (coolant pump off)");
const QString LineSpindleStop = QStringLiteral("M05 (spindle stop)");
const QString LineStop = QStringLiteral("M01 (stop)");

QString mm(double nm) { return FormatFloat(QStringLiteral("0.0###"), nm / 1000000.0); }
QString zText(double level) { return FormatFloat(QStringLiteral("0.0###"), level); }

// A comment's text as controllers take it: plain ASCII (letters lose their accents, a degree sign
// becomes "deg", anything else unprintable a '?'), and no parenthesis, which would end the comment
// early or open one that never closes.
QString commentText(const QString& s) {
  QString d = s;
  d.replace(QChar(0x00B0), QStringLiteral(" deg"));
  d = d.normalized(QString::NormalizationForm_KD);
  QString out;
  out.reserve(d.size());
  for (const QChar c : d) {
    if (c.category() == QChar::Mark_NonSpacing) continue;
    if (c == u'(')
      out += u'[';
    else if (c == u')')
      out += u']';
    else if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
      out += c;
    else
      out += u'?';
  }
  return out;
}

QString joinLines(const QStringList& lines) {
  QString s;
  for (const QString& l : lines) s += l + CrLf;
  return s;
}

QStringList splitLines(const QString& text) {
  QStringList lines = text.split(CrLf);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

bool endsWithStop(const QStringList& lines) {
  return lines.size() >= 2 && lines.last() == LineStop &&
         lines[lines.size() - 2] == LineSpindleStop;
}

// Removes a trailing stop sequence (coolant off when present, spindle stop, optional stop). Sorted
// blocks drop it before work for their tool resumes: left in the middle, the resumed work would
// run with the spindle stopped, since no tool change restarts it.
bool dropTrailingStop(QStringList& lines) {
  if (!endsWithStop(lines)) return false;
  lines.removeLast();
  lines.removeLast();
  if (!lines.isEmpty() && lines.last() == LineCoolantOff) lines.removeLast();
  return true;
}

bool pathValid(const TQelClipperPath& p) { return p.size() > 2; }

TQelBox clipperBox(const TQelClipperPath& p) {
  TQelBox b;
  if (p.empty()) return b;
  int64_t w = p[0].X, e = p[0].X, s = p[0].Y, n = p[0].Y;
  for (const ClipperLib::IntPoint& q : p) {
    w = std::min<int64_t>(w, q.X);
    e = std::max<int64_t>(e, q.X);
    s = std::min<int64_t>(s, q.Y);
    n = std::max<int64_t>(n, q.Y);
  }
  b.W = int32_t(w), b.S = int32_t(s), b.E = int32_t(e), b.N = int32_t(n);
  return b;
}

void makeClockwise(TQelClipperPath& p) {
  if (ClipperLib::Orientation(p)) ClipperLib::ReversePath(p);
}

// The offsetter of the milling code: round joins, miter limit 200, arc tolerance 500 nm, then
// cleaned with 1.415 nm. A negative delta shrinks, whatever the path's orientation.
ClipperLib::Paths offsetPath(const TQelClipperPath& path, double delta) {
  ClipperLib::ClipperOffset co(200, 500);
  co.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
  ClipperLib::Paths out;
  co.Execute(out, delta);
  ClipperLib::CleanPolygons(out, 1.415);
  out.erase(std::remove_if(out.begin(), out.end(), [](const ClipperLib::Path& q) { return q.size() < 3; }),
            out.end());
  return out;
}

}  // namespace

// ---- TMillTool ----

TMillTool TMillTool::Create(int32_t ADia, TMillToolStyle AStyle, int32_t ToolNo) {
  TMillTool t;
  t.No = ToolNo;
  t.Dia = ADia;
  t.Style = AStyle;
  return t;
}

QString TMillTool::ToString() const {
  QString s = QStringLiteral("(Tool T") + FormatFloat(QStringLiteral("00"), No) + QStringLiteral(" diameter ") +
              mm(Dia) + QStringLiteral(" mm");
  switch (Style) {
    case mtsDrill: return s + QStringLiteral(" drill mill)");
    case mtsBall: return s + QStringLiteral(" ball nose end mill)");
    case mtsChamfer120: return s + QStringLiteral(" 120 deg chamfer cut end mill)");
    case mtsEnd: break;
  }
  return s + QStringLiteral(" end mill)");
}

QString TMillTool::ToCncSim() const {
  static const char* const kinds[] = {"Flat", "Drill", "Ball", "Chamfer"};
  const QString angle = Style == mtsDrill ? QStringLiteral("9") : Style == mtsChamfer120 ? QStringLiteral("12") : QString();
  const QString shape = Style == mtsEnd ? QStringLiteral("0)") : Style == mtsBall ? QStringLiteral("1)") : QStringLiteral("2)");
  return QStringLiteral("($DefineMillTool \"N:") + mm(Dia) + QStringLiteral("mm ") + QLatin1String(kinds[Style]) +
         QStringLiteral("\" ") + QString::number(No) + QStringLiteral(" ") + angle + QStringLiteral("0.0 0.0 0.0 ") +
         FormatFloat(QStringLiteral("0.0###"), std::max(Dia / 1000000.0, 1.0)) + QStringLiteral(" 35.0 ") + shape;
}

// ---- TMillingParams ----

TQelPoint TMillingParams::Offset() const {
  const TQelPoint p(XOffset + XOffsetR, YOffset + YOffsetR);
  return Swapped ? TQelPoint(p.Y, p.X) : p;
}

TQelPoint TMillingParams::OffsetR() const {
  return Swapped ? TQelPoint(YOffsetR, XOffsetR) : TQelPoint(XOffsetR, YOffsetR);
}

QString TMillingParams::CnCSimMatl() const {
  const QString f = QStringLiteral("0.0##");
  const bool upright = Rotation % 180 == 0;
  const double w = upright ? PnlSizeX : PnlSizeY, h = upright ? PnlSizeY : PnlSizeX;
  return QStringLiteral("($AddMillPart ") + FormatFloat(f, w) + ' ' + FormatFloat(f, h) + ' ' +
         FormatFloat(f, ZHeight) + ' ' + FormatFloat(f, XOffset / 1000000.0) + ' ' +
         FormatFloat(f, YOffset / 1000000.0) + QStringLiteral(" 10 112 146 190 197 210 228 1)");
}

// ---- TMillFile: tool table ----

TMillFile::TMillFile(const TMillingParams& AParams) : FParams(AParams) {}

int32_t TMillFile::ToolAdd(TMillTool ATool) {
  if (ATool.No == 0)
    ATool.No = int32_t(FTools.size()) + 1;
  else if (GetToolIndex(ATool.No) >= 0)
    ATool.No = ToolMax() + 1;
  FTools.push_back(ATool);
  return ATool.No;
}

void TMillFile::ToolUpdate(const TMillTool& ATool) {
  if (!ATool.IsValid()) return;
  const int i = GetToolIndex(ATool.No);
  if (i >= 0)
    FTools[size_t(i)] = ATool;
  else
    FTools.push_back(ATool);
}

TMillTool TMillFile::GetTool(int32_t ToolNo) const {
  const int i = GetToolIndex(ToolNo);
  return i >= 0 ? FTools[size_t(i)] : TMillTool();
}

int TMillFile::GetToolIndex(int32_t ToolNo) const {
  for (int i = int(FTools.size()) - 1; i >= 0; --i)
    if (FTools[size_t(i)].No == ToolNo) return i;
  return -1;
}

int32_t TMillFile::ToolMin() const {
  if (FTools.empty()) return 0;
  return std::min_element(FTools.begin(), FTools.end(), [](auto& a, auto& b) { return a.No < b.No; })->No;
}

int32_t TMillFile::ToolMax() const {
  if (FTools.empty()) return 0;
  return std::max_element(FTools.begin(), FTools.end(), [](auto& a, auto& b) { return a.No < b.No; })->No;
}

// ---- words ----

QString TMillFile::xy(TQelPoint p) const {
  return FParams.Swapped ? QStringLiteral(" X") + mm(p.Y) + QStringLiteral(" Y") + mm(p.X)
                         : QStringLiteral(" X") + mm(p.X) + QStringLiteral(" Y") + mm(p.Y);
}

QString TMillFile::ij(TQelPoint d) const {
  return FParams.Swapped ? QStringLiteral(" I") + mm(d.Y) + QStringLiteral(" J") + mm(d.X)
                         : QStringLiteral(" I") + mm(d.X) + QStringLiteral(" J") + mm(d.Y);
}

QString TMillFile::zWord(float level) const {
  return QStringLiteral(" Z") + zText(FParams.ZInvert ? -double(level) : double(level));
}

// Exchanging the axes mirrors the drawing, so the arc's turning direction flips with it.
QString TMillFile::arcWord(bool CW) const {
  return (CW != FParams.Swapped) ? QStringLiteral("G02") : QStringLiteral("G03");
}

void TMillFile::Comment(const QString& s) {
  const QString t = commentText(s).trimmed();
  add(t.isEmpty() ? QString() : QStringLiteral("(") + t + QStringLiteral(")"));
}

void TMillFile::Coolant(bool Activate) {
  if (!FParams.Coolant) return;
  add(Activate ? QStringLiteral("M08 (coolant pump on)") : LineCoolantOff);
}

void TMillFile::Dwell(int i) {
  const int n = FParams.Millisec ? i * 1000 : i;
  add(QStringLiteral("G04 P%1 (wait %1 %2seconds)").arg(n).arg(FParams.Millisec ? QStringLiteral("milli") : QString()));
}

void TMillFile::FeedRate(int Feed) { add(QStringLiteral("F%1 (feed rate %1 mm/min)").arg(Feed)); }

void TMillFile::Spindle(int Speed) {
  if (Speed == 0) {
    add(LineSpindleStop);
    return;
  }
  const bool ccw = Speed < 0;
  add(QStringLiteral("M0%1 S%2 (spindle %2 rpm %3clockwise)")
          .arg(ccw ? QStringLiteral("4") : QStringLiteral("3"))
          .arg(Speed)
          .arg(ccw ? QStringLiteral("counter-") : QString()));
}

void TMillFile::Stop() { add(LineStop); }
void TMillFile::ProgEnd() { add(QStringLiteral("M30 (end of program)")); }

void TMillFile::Home() {
  Retract();
  Coolant(false);
  Spindle(0);
  FPos = TQelPoint(0, 0);
  add(QStringLiteral("G00") + xy(FPos));
}

void TMillFile::HomeAndStop(const QString& cmt) {
  // The stop ends a phase of the work (the plate is turned over after it): the work sorted so far
  // comes before it.
  if (FSorted) flushSorted();
  add(QString());
  Comment(cmt);
  Home();
  Stop();
  FTool = 0;
}

void TMillFile::SubStart(int ID) {
  add(QString());
  add(QStringLiteral("O%1 (begin subroutine %1)").arg(ID));
}

void TMillFile::SubEnd(int ID) { add(QStringLiteral("M99 (end subroutine %1)").arg(ID)); }

void TMillFile::SubRun(int ID, int Count) {
  // A subroutine starts with a sideways rapid to its first cut: the tool leaves the work first.
  Retract();
  add(QString());
  add(QStringLiteral("(subroutine %1 called %2 times)").arg(ID).arg(Count));
  add(QStringLiteral("M98 P%1 L%2").arg(ID).arg(Count));
}

// ---- Z levels ----

void TMillFile::Retract() {
  if (FZPos == FZRetract) return;
  add(QStringLiteral("G00") + FZRetractStr);
  FZPos = FZRetract;
}

void TMillFile::Hover() {
  if (FZPos == FZHover) return;
  add(QStringLiteral("G00") + FZHoverStr);
  FZPos = FZHover;
}

void TMillFile::Plunge() {
  if (FZPos == FZPlunge) return;
  add(QStringLiteral("G01") + FZPlungeStr);
  FZPos = FZPlunge;
}

float TMillFile::ZSurface() const { return FParams.ZHeight + 1 - FZHover - FParams.ZOffset; }

void TMillFile::SetZSurface(float s) {
  FZHover = FParams.ZHeight - s - FParams.ZOffset + 1;
  FZHoverStr = zWord(FZHover);
}

float TMillFile::ZDepth() const { return FZHover - 1 - FZPlunge; }

void TMillFile::SetZDepth(float d) {
  FZPlunge = FZHover - 1 - d;
  FZPlungeStr = zWord(FZPlunge);
}

// Goes down from the hover level while moving along the first step and back, so that the cutter
// does not plunge straight in. Only a line step is followed: ramping to an arc's end in a straight
// line would cut along its chord, outside the contour, so an arc step is entered by plunging.
void TMillFile::Ramp(TQelPoint Start, const TQelPolyStepItem& Seg) {
  if (FZPos == FZPlunge) return;
  Hover();
  if (Seg.IsArc()) {
    Plunge();
    return;
  }
  const float c = std::fabs(FZHover - FZPlunge);
  const double L = Start.DistanceBetween(Seg.EndLocation) / 1000000.0;
  if (L < 10.0 * c)
    add(QStringLiteral("G01") + xy(Seg.EndLocation) + zWord(FZHover - c / 2));
  else
    add(QStringLiteral("G01") + xy(Seg.EndLocation));
  add(QStringLiteral("G01") + xy(Start) + FZPlungeStr);
  FZPos = FZPlunge;
}

// ---- program frame ----

void TMillFile::Init() {
  // The stamp ends in "Z", which names UTC, so the time is taken in UTC: a local time with that
  // suffix would be read as a different moment.
  const QString stamp = currentDateTime().toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + 'Z';
  Comment(QStringLiteral("Generated by ") + GetVersionInfoValue(QStringLiteral("FileDescription")) + ' ' + stamp);
  if (SimulatorOutput) {
    add(QString());
    add(QStringLiteral("(CNCSimulator Pro setup information)"));
    add(QStringLiteral("($Millimeters)"));
    add(QStringLiteral("($Mill)"));
    add(QStringLiteral("($ReadTasDefinedTool)"));
    for (const TMillTool& t : FTools) add(t.ToCncSim());
    add(FParams.CnCSimMatl());
  }
  add(QString());
  add(QStringLiteral("(Tool list)"));
  for (const TMillTool& t : FTools) add(t.ToString());
  add(QString());
  add(QStringLiteral("(Program initialization)"));
  add(QStringLiteral("(Absolute work space coordinates in MM, Arcs in x/y plane)"));
  add(QStringLiteral("G90 G54 G21 G17"));
  FZRetract = FParams.ZHeight + FParams.ZClear + 1 - FParams.ZOffset;
  FZRetractStr = zWord(FZRetract);
  FPos = QelUnknownPos;
  FZPos = 5000;
  Retract();
  SetZSurface(0);
}

void TMillFile::OpInit() {
  Spindle(FParams.Speed);
  Dwell(4);
  Coolant(true);
  FeedRate(FParams.Feed);
}

void TMillFile::Finalize(int Sub) {
  if (FTxt.size() >= 3 && FTxt.last() == LineStop && FTxt[FTxt.size() - 2] == LineSpindleStop &&
      FTxt[FTxt.size() - 3] == LineCoolantOff)
    FTxt.erase(FTxt.end() - 3, FTxt.end());
  add(QString());
  Comment((Sub == 0 ? QStringLiteral("Program") : Sub > 0 ? QStringLiteral("Subroutine") : QStringLiteral("Temporary stop")) +
          QStringLiteral(" finalization"));
  // Home lifts the tool to the retract level before its rapid move to the origin, so the program
  // never ends or stops with the tool in the work; the bare G00 moves nothing.
  Home();
  add(QStringLiteral("G00"));
  if (Sub == 0)
    ProgEnd();
  else if (Sub > 0)
    SubEnd(Sub);
  else
    Stop();
  FTool = 0;
}

// Moves the lines written so far into the block of ToolNo; a stop sequence that ended the block
// goes, since the new lines bring their own.
void TMillFile::fileIntoBlock(int32_t ToolNo) {
  const int i = GetToolIndex(ToolNo);
  if (i < 0) {
    FOutput += joinLines(FTxt);
  } else {
    QStringList& block = FTools[size_t(i)].Output;
    dropTrailingStop(block);
    block += FTxt;
  }
  FTxt.clear();
}

// Sorted mode ends here (the program's end, a stop between phases, sorted mode switched off): the
// active tool's lines go into its block, the tool retracted first so that no block ends with it in
// the work, and a stop sequence that ended the block's earlier work moves behind them; then every
// tool's block in tool order, then what was written without a tool. The machine then holds the
// last block's tool, or none when that block ended with the spindle stopped.
void TMillFile::flushSorted() {
  if (const int a = GetToolIndex(FTool); FTool != 0 && a >= 0) {
    Retract();
    QStringList& block = FTools[size_t(a)].Output;
    QStringList kept = block, stop;
    if (!FTxt.isEmpty() && dropTrailingStop(kept)) stop = block.mid(kept.size());
    block = kept + FTxt + stop;
    FTxt.clear();
  }
  int32_t last = 0;
  bool stopped = false;
  const int32_t lo = ToolMin(), hi = ToolMax();
  for (int32_t no = lo; no <= hi && !FTools.empty(); ++no) {
    const int i = GetToolIndex(no);
    if (i < 0 || !FTools[size_t(i)].IsValid() || FTools[size_t(i)].Output.isEmpty()) continue;
    QStringList& block = FTools[size_t(i)].Output;
    FOutput += joinLines(block);
    last = no;
    stopped = endsWithStop(block);
    block.clear();
  }
  if (!FTxt.isEmpty()) {
    FOutput += joinLines(FTxt);
    FTxt.clear();
  } else if (last != 0) {
    FTool = stopped ? 0 : last;
    FZPos = stopped ? FZRetract + 15 : FZRetract;
    FPos = QelUnknownPos;
  }
}

void TMillFile::SetSorted(bool Value) {
  if (Value == FSorted) return;
  if (Value) {
    FOutput += joinLines(FTxt);
    FTxt.clear();
  } else {
    flushSorted();
  }
  FSorted = Value;
}

QString TMillFile::AsText(bool DoFinalize) {
  while (!FTxt.isEmpty() && FTxt.last().isEmpty()) FTxt.removeLast();
  if (FSorted) flushSorted();
  FOutput += joinLines(FTxt);
  FTxt = splitLines(FOutput);
  if (DoFinalize) Finalize(0);
  FOutput = joinLines(FTxt);
  FTxt.clear();
  FSorted = false;
  return FOutput;
}

void TMillFile::Clear() {
  FTxt.clear();
  FOutput.clear();
}

// ---- cutting ----

bool TMillFile::toolUsable(int32_t ToolNo) const { return ToolNo == 0 || GetTool(ToolNo).IsValid(); }

int32_t TMillFile::activeRadius() const {
  const TMillTool t = GetTool(FTool);
  return t.IsValid() ? t.Dia / 2 : 0;
}

void TMillFile::ToolSelect(int32_t ToolNo, const QString& cmt) {
  if (ToolNo == FTool) {
    if (!cmt.isEmpty()) {
      add(QString());
      Comment(cmt);
    }
    return;
  }
  const TMillTool tool = GetTool(ToolNo);
  const bool writeChange = !FSorted || tool.Output.isEmpty();
  const QString toolText =
      tool.IsValid() ? QStringLiteral(" ") + tool.ToString() : QStringLiteral(" (WARNING: Invalid tool selected!)");
  Retract();
  // The machine is wherever the tool change left it: the next move must be written.
  FPos = QelUnknownPos;
  if (FParams.ToolChg && FTool != 0) {
    FZPos = FZRetract + 15;
    add(QStringLiteral("G00") + zWord(FZPos));
    Coolant(false);
    Spindle(0);
    Stop();
  }
  if (FSorted) fileIntoBlock(FTool);
  FTool = ToolNo;
  if (!cmt.isEmpty()) {
    add(QString());
    Comment(cmt);
  }
  if (writeChange) {
    add(QStringLiteral("M06 T") + FormatFloat(QStringLiteral("00"), ToolNo) + toolText);
    OpInit();
  }
}

void TMillFile::Move(TQelPoint Pos, bool Orth) {
  const double d = std::hypot(double(Pos.X) - FPos.X, double(Pos.Y) - FPos.Y);
  if (d < 5) return;
  const double r = activeRadius();
  // A short hop is made at the hover level, 1 mm above the surface the work starts from. That is
  // above the material only while the surface is the material's top: a lower one (the floor of a
  // pocket cut before) stands only where that pocket went, the material around it is higher and
  // the way there may cross it, so every move then lifts clear first.
  const bool surfaceLowered = ZSurface() > 0.001f;
  if (d > 10 * r || surfaceLowered)
    Retract();
  else if (d > r)
    Hover();
  const QString word = FZPos == FZRetract ? QStringLiteral("G00") : QStringLiteral("G01");
  if (!Orth) {
    add(word + xy(Pos));
  } else if (FParams.Swapped) {
    add(word + QStringLiteral(" X") + mm(Pos.Y));
    add(word + QStringLiteral(" Y") + mm(Pos.X));
  } else {
    add(word + QStringLiteral(" X") + mm(Pos.X));
    add(word + QStringLiteral(" Y") + mm(Pos.Y));
  }
  FPos = Pos;
}

bool TMillFile::Hole(TQelPoint Center, int32_t ToolNo, bool Orth) {
  if (!toolUsable(ToolNo)) return false;
  if (ToolNo != 0) ToolSelect(ToolNo);
  Move(Center, Orth);
  Hover();
  Plunge();
  Retract();
  return true;
}

bool TMillFile::SlotLine(TQelPoint Start, TQelPoint Stop, int32_t ToolNo) {
  if (!toolUsable(ToolNo)) return false;
  if (ToolNo != 0) ToolSelect(ToolNo);
  Move(Start);
  if (FZPos != FZPlunge) Hover();
  Plunge();
  add(QStringLiteral("G01") + xy(Stop));
  Retract();
  FPos = Stop;
  return true;
}

bool TMillFile::SlotArc(TQelPoint Start, TQelPoint Stop, TQelPoint Center, bool CW, int32_t ToolNo) {
  if (!toolUsable(ToolNo)) return false;
  if (ToolNo != 0) ToolSelect(ToolNo);
  Move(Start);
  if (FZPos != FZPlunge) Hover();
  Plunge();
  add(arcWord(CW) + xy(Stop) + ij(TQelPoint(Center.X - Start.X, Center.Y - Start.Y)));
  Retract();
  FPos = Stop;
  return true;
}

bool TMillFile::Slot(const TQelFeature& Segment, int32_t ToolNo) {
  if (auto* arc = dynamic_cast<const TQelFeArc*>(&Segment))
    return SlotArc(arc->Location(), arc->EndLocation(), arc->Center(), arc->ClockWise(), ToolNo);
  if (auto* line = dynamic_cast<const TQelFeLine*>(&Segment))
    return SlotLine(line->Location(), line->EndLocation(), ToolNo);
  return false;
}

bool TMillFile::Path(TQelPoint Start, const TQelListPolyStep& Segs, int32_t ToolNo, bool ARamp, const QString& cmt) {
  if (Segs.Count() == 0 || !toolUsable(ToolNo)) return false;
  if (ToolNo != 0) ToolSelect(ToolNo, cmt);
  Move(Start);
  if (FZPos != FZPlunge) Hover();
  if (ARamp)
    Ramp(Start, *Segs.GetItem(0));
  else
    Plunge();
  TQelPoint prev = Start;
  for (qsizetype i = 0; i < Segs.Count(); ++i) {
    const TQelPolyStepItem& s = *Segs.GetItem(i);
    if (s.IsArc())
      add(arcWord(s.PolyStepType() == psCWArc) + xy(s.EndLocation) +
          ij(TQelPoint(s.Center.X - prev.X, s.Center.Y - prev.Y)));
    else
      add(QStringLiteral("G01") + xy(s.EndLocation));
    prev = s.EndLocation;
  }
  FPos = prev;
  return true;
}

void TMillFile::cutClipperPath(const TQelClipperPath& path) {
  TQelListPolyStep steps;
  for (const ClipperLib::IntPoint& q : path) steps.AddLine(TQelPoint::CreateFromClipper(q));
  const TQelPoint start = steps.Last()->EndLocation;
  Path(start, steps, 0, false, QString());
}

// The tool-radius contour: inside shrinks the polygon by the radius, outside grows it. The cut
// runs counter-clockwise inside and clockwise outside (the polygon reversed when Inside equals its
// clockwise orientation), so the cutter always climbs.
bool TMillFile::Path(const TQelPolygon& p, int32_t ToolNo, bool Inside, bool ARamp, const QString& cmt) {
  if (!p.IsValid(5, 5) || !toolUsable(ToolNo)) return false;
  if (ToolNo != 0) ToolSelect(ToolNo, cmt);
  const int32_t r = activeRadius();
  auto copy = p.Clone(TQelPoint(), 0, false);
  const bool cw = copy->Segments().GetIsClockWise();
  if (Inside == cw) copy->ReverseDirection();
  const bool wantCW = !Inside;
  ClipperLib::Paths res = offsetPath(copy->AsClipper(), Inside ? -r : r);
  for (TQelClipperPath& q : res) {
    if (ClipperLib::Orientation(q) == wantCW) ClipperLib::ReversePath(q);
    TQelListPolyStep steps;
    for (const ClipperLib::IntPoint& pt : q) steps.AddLine(TQelPoint::CreateFromClipper(pt));
    Path(steps.Last()->EndLocation, steps, 0, ARamp, QString());
  }
  return true;
}

// One clearing pass: the path shrinks by step and is cut; islands split off are cleared on their
// own. Passes end when the step is under 1 µm or the path stops shrinking, so they always end.
bool TMillFile::offsetPass(TQelClipperPath& path, int32_t step) {
  if (!pathValid(path) || step < 1000) return false;
  ClipperLib::Paths res = offsetPath(path, -double(step));
  if (res.empty()) return false;
  const double before = std::fabs(ClipperLib::Area(path));
  path = res[0];
  if (std::fabs(ClipperLib::Area(path)) >= before) return false;
  auto bigEnough = [step](const TQelClipperPath& q) {
    const TQelBox b = clipperBox(q);
    return pathValid(q) && int64_t(b.E) - b.W >= 2 * int64_t(step) && int64_t(b.N) - b.S >= 2 * int64_t(step);
  };
  bool cut = false;
  if (bigEnough(path)) {
    makeClockwise(path);
    cutClipperPath(path);
    cut = true;
  }
  for (size_t i = 1; i < res.size(); ++i) {
    TQelClipperPath island = res[i];
    if (!bigEnough(island)) continue;
    makeClockwise(island);
    Comment(QStringLiteral("Start split polygon %1").arg(i));
    cutClipperPath(island);
    while (offsetPass(island, step)) {
    }
    Comment(QStringLiteral("End split polygon %1").arg(i));
  }
  return cut;
}

bool TMillFile::Pocket(const TQelPolygon& p, int32_t ToolR1, int32_t ToolR2, int32_t ToolF, const QString& cmt) {
  const TMillTool t1 = GetTool(ToolR1), t2 = GetTool(ToolR2), tf = GetTool(ToolF);
  if (!p.IsValid(5, 5) || !t1.IsValid() || !t2.IsValid() || !tf.IsValid()) return false;
  const int32_t r1 = t1.Dia / 2, r2 = t2.Dia / 2, rf = tf.Dia / 2;
  const int fastFeed = int(Round(FParams.Feed * 1.75));

  auto pc = p.Clone(TQelPoint(), 0, false);
  TQelClipperPath q = pc->AsClipper();
  makeClockwise(q);
  const double areaP = std::fabs(ClipperLib::Area(q));
  const TQelBox box = clipperBox(q);
  const int64_t bw = int64_t(box.E) - box.W, bh = int64_t(box.N) - box.S;
  const bool small = areaP < 0.95 * double(bw) * double(bh) || bw < 3 * int64_t(r2) || bh < 3 * int64_t(r2);
  const int32_t m = small ? r1 : r2;

  bool feedChanged = false;
  ClipperLib::Paths res = offsetPath(q, -double(m + rf));
  if (!res.empty()) {
    q = res[0];
    auto cutQ = [this, &q](int32_t tool, const QString& c) {
      TQelListPolyStep steps;
      for (const ClipperLib::IntPoint& pt : q) steps.AddLine(TQelPoint::CreateFromClipper(pt));
      Path(steps.Last()->EndLocation, steps, tool, true, c);
    };
    if (std::fabs(ClipperLib::Area(q)) <= areaP && pathValid(q)) {
      if (small) {
        cutQ(ToolR1, cmt + QStringLiteral(" small tool roughing"));
        FeedRate(fastFeed);
        TQelClipperPath w = q;
        const int32_t step = r1 / 2;
        int64_t total = r1;
        bool cut = true;
        while (cut && total + step < int64_t(r1) + 5 * int64_t(r2) / 4) {
          cut = offsetPass(w, step);
          total += step;
        }
        Retract();
        FeedRate(FParams.Feed);
        if (cut) {
          ToolSelect(ToolR2);
          FeedRate(fastFeed);
          // q is laid out for the small tool's radius: the large tool's first pass steps in far
          // enough to keep its own radius and the finishing allowance off the wall, which half its
          // radius alone would not when that is more than the small tool's radius.
          w = q;
          bool more = offsetPass(w, std::max(r2 / 2, r2 - r1));
          while (more) more = offsetPass(w, r2 / 2);
          Retract();
          FeedRate(FParams.Feed);
        }
      } else {
        if (ToolR1 == ToolF) cutQ(ToolR1, cmt + QStringLiteral(" first pass roughing"));
        cutQ(ToolR2, cmt + QStringLiteral(" large tool roughing"));
        const TQelBox pb = p.CalculateBoundingBox();
        if (int64_t(pb.E) - pb.W > 4 * int64_t(r2) || int64_t(pb.N) - pb.S > 4 * int64_t(r2)) {
          ToolSelect(ToolR2);
          FeedRate(fastFeed);
          TQelClipperPath w = q;
          while (offsetPass(w, r2 / 2)) {
          }
          Retract();
          FeedRate(FParams.Feed);
        }
      }
    }
    for (size_t i = 1; i < res.size(); ++i) {
      TQelClipperPath island = res[i];
      const TQelBox b = clipperBox(island);
      const int64_t need = 3 * int64_t(r1 / 2);
      if (!pathValid(island) || int64_t(b.E) - b.W < need || int64_t(b.N) - b.S < need) continue;
      makeClockwise(island);
      ToolSelect(ToolR1);
      if (!feedChanged) {
        FeedRate(fastFeed);
        feedChanged = true;
      }
      while (offsetPass(island, r1 / 2)) {
      }
    }
  }
  Retract();
  if (feedChanged) FeedRate(FParams.Feed);
  Path(p, ToolF, true, false, cmt + QStringLiteral(" finishing"));
  return true;
}
