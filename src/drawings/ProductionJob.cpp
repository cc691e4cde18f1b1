/*
 * Saves, loads and describes a production job: order data and sizes, and a record for each step of
 * the work. A job starts from Create, which takes defaults from the configuration file, or from
 * FromStr, and SetCBD derives copper sizes from a build description. ToStr and FromStr hand one
 * Name=Value list to the step records, which write and read their entries under a short prefix, so
 * prefixes and suffixes must match on both sides. Numbers are saved in the invariant format; the
 * user's format serves the descriptive text.
 */
#include "drawings/ProductionJob.h"

#include "board/QelData.h"
#include "board/QelShapes.h"
#include "platform/AppPaths.h"
#include "platform/Checked.h"
#include "platform/Clock.h"
#include "platform/CommaText.h"
#include "platform/IniFile.h"
#include "platform/NameValue.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"

#include <cmath>
#include <limits>

namespace {

QString flag(bool b) { return b ? QStringLiteral("T") : QStringLiteral("F"); }

QString key(const QString& prefix, const char* suffix) { return prefix + QLatin1String(suffix); }

void put(QStringList& list, const QString& k, const QString& v) { NameValue::SetValue(list, k, v); }
void putBool(QStringList& list, const QString& k, bool b) { put(list, k, flag(b)); }
void putInt(QStringList& list, const QString& k, int64_t v) { put(list, k, QString::number(v)); }

QString get(const QStringList& list, const QString& k) { return NameValue::Value(list, k); }
// Only an exact T is true; F, other text and a missing entry all give false.
bool getBool(const QStringList& list, const QString& k) { return get(list, k) == QStringLiteral("T"); }
int32_t getInt(const QStringList& list, const QString& k) {
  int32_t v = 0;
  return TryStrToInt(get(list, k), v) ? v : 0;
}

// Floats are written in the invariant format so a job moves between machines; a value written
// by older versions under the user's decimal comma still reads back.
double getFloat(const QStringList& list, const QString& k) {
  const QString s = get(list, k);
  double v = 0;
  // The invariant reading goes first, so the user's format gets only text that this one refuses;
  // infinities and NaN count as unreadable.
  if (TryStrToFloat(s, v) && std::isfinite(v)) return v;
  if (TryUserStrToFloat(s, v, userFormat()) && std::isfinite(v)) return v;
  return 0;
}

void loadHead(const QString& p, const QStringList& list, bool& en, QString& cmt) {
  en = getBool(list, key(p, ".En"));
  cmt = get(list, key(p, ".Cmt"));
}
void saveHead(const QString& p, QStringList& list, bool en, const QString& cmt) {
  putBool(list, key(p, ".En"), en);
  put(list, key(p, ".Cmt"), cmt);
}

QString userFloat(const char* pattern, double v) {
  return FormatFloat(QLatin1String(pattern), v, userFormat());
}

// "Both", "Top", "Bottom" or nothing, from a top and a bottom switch.
QString sidesStr(bool top, bool bottom) {
  if (top && bottom) return QStringLiteral("Both");
  if (top) return QStringLiteral("Top");
  if (bottom) return QStringLiteral("Bottom");
  return {};
}

// One unit is 10000 in the scale of dia: 300000 with 15 units gives 300000 + 150000 = 450000. The
// sum is made in 64 bits and checked as it is narrowed, so it cannot wrap.
int32_t addRounded(int32_t dia, float units) {
  const int64_t add = Round(static_cast<double>(units) * 10000.0);
  return checkedNarrow<int32_t>(static_cast<int64_t>(dia) + add);
}

}  // namespace

// --- tool compensation -----------------------------------------------------------------------

int32_t TToolCompRec::CompensateTool(int32_t dia) const {
  if (!Enabled()) return dia;
  // The limits are inclusive and tried in order, so Dia1 must be the smaller one. With limits 50
  // and 100, a tool of 500000 takes Cmp1, one of 500001 takes Cmp2 and one of 1000001 takes Cmp0.
  // A limit of 0 matches no tool with a size above 0.
  if (static_cast<double>(Dia1) * 10000.0 >= dia) return addRounded(dia, Cmp1);
  if (static_cast<double>(Dia2) * 10000.0 >= dia) return addRounded(dia, Cmp2);
  return addRounded(dia, Cmp0);
}

// Adjusts the drill tools of a layer in place and passes over its other shapes. Run it once per
// layer: a second run would record the compensated width as the original and compensate again.
void TToolCompRec::CompensateTools(TQelLayerItem& layer) const {
  for (qsizetype i = 0; i < layer.ShapeCount(); ++i) {
    auto* tool = dynamic_cast<TQelShDrillTool*>(layer.FShapes.GetItem(i));
    if (!tool) continue;
    // Recorded before the name test, so the tools skipped below have an original width as well.
    tool->SetOrigWidth(tool->Width());
    const QString name = tool->Name();
    if (name.contains(QLatin1String("FRAMEOBJECT"), Qt::CaseInsensitive) ||
        name.contains(QLatin1String("NP"), Qt::CaseInsensitive))
      continue;
    tool->SetWidth(CompensateTool(tool->Width()));
  }
}

// Writes the limits in use and then the remainder: Dia1 80 with Cmp1 10, Dia2 0 and Cmp0 15 give
// "80.0=10.0,ELSE=15.0". Compensation that is off gives an empty string, which FromStr reads back
// as a cleared record.
QString TToolCompRec::ToStr() const {
  if (!Enabled()) return {};
  const QString f = QStringLiteral("0.0#");
  QString s;
  if (Dia1 > 0) s += FormatFloat(f, Dia1) + u'=' + FormatFloat(f, Cmp1) + u',';
  if (Dia2 > 0) s += FormatFloat(f, Dia2) + u'=' + FormatFloat(f, Cmp2) + u',';
  return s + QStringLiteral("ELSE=") + FormatFloat(f, Cmp0);
}

void TToolCompRec::FromStr(const QString& s) {
  Clear();
  if (s.trimmed().isEmpty()) return;
  const QStringList items = splitCommaText(s);
  auto num = [](const QString& t) -> float {
    double v = 0;
    // The bound keeps the value within the range of a float, beyond which the conversion would be
    // undefined.
    return TryStrToFloat(t, v) && std::isfinite(v) && std::fabs(v) < 1e30 ? static_cast<float>(v)
                                                                          : 0.0f;
  };
  Cmp0 = num(NameValue::Value(items, QStringLiteral("ELSE")));
  auto pair = [&](qsizetype i, float& dia, float& cmp) {
    if (i >= items.size()) return;
    const QString name = NameValue::NameOf(items[i]);
    // With fewer than two limits, ELSE itself can stand at index 0 or 1 and must not be taken for
    // a diameter.
    if (name == QStringLiteral("ELSE")) return;
    dia = num(name);
    cmp = num(NameValue::ValueOf(items[i]));
  };
  // Limits go by position, so a lone second limit comes back as the first. CompensateTool still
  // gives the same sizes, as an unused limit matches nothing.
  pair(0, Dia1, Cmp1);
  pair(1, Dia2, Cmp2);
}

// With a decimal point as the user's sign, Dia1 80, Cmp1 10 and Cmp0 15 read "Tool compensation
// (mm): <=0.8:0.1; else:0.15"; in mil the 80 becomes 80 * 0.3937 = 31.5.
QString TToolCompRec::ToText(bool mil) const {
  QString s = QStringLiteral("Tool compensation (m") + (mil ? QStringLiteral("il") : QStringLiteral("m")) +
              QStringLiteral("): ");
  if (!Enabled()) return s + QStringLiteral("None");
  // One entered unit is 10 µm: state what CompensateTool applies, not the raw numbers.
  const double factor = 0.01 * (mil ? 39.37 : 1.0);
  const char* pattern = mil ? "0.0" : "0.0##";
  bool any = false;
  if (Dia1 > 0) {
    s += QStringLiteral("<=") + userFloat(pattern, Dia1 * factor) + u':' +
         userFloat(pattern, Cmp1 * factor) + QStringLiteral("; ");
    any = true;
  }
  if (Dia2 > 0) {
    s += QStringLiteral("<=") + userFloat(pattern, Dia2 * factor) + u':' +
         userFloat(pattern, Cmp2 * factor) + QStringLiteral("; ");
    any = true;
  }
  if (any) s += QStringLiteral("else:");
  return s + userFloat(pattern, Cmp0 * factor);
}

// --- step records ----------------------------------------------------------------------------

void TSimpleProcessRec::Load(const QString& p, const QStringList& list) {
  loadHead(p, list, Enabled, Comment);
}
void TSimpleProcessRec::Save(const QString& p, QStringList& list) const {
  saveHead(p, list, Enabled, Comment);
}

void TImageProcessRec::Load(const QString& p, const QStringList& list) {
  loadHead(p, list, Enabled, Comment);
  Size1 = getInt(list, key(p, ".S1"));
  Size2 = getInt(list, key(p, ".S2"));
  Size3 = getInt(list, key(p, ".S3"));
  Wet = getBool(list, key(p, ".Wet"));
  // A missing scale loads as 0, not as the 1.0 that Create sets.
  ScaleX = getFloat(list, key(p, ".SX"));
  ScaleY = getFloat(list, key(p, ".SY"));
}
void TImageProcessRec::Save(const QString& p, QStringList& list) const {
  saveHead(p, list, Enabled, Comment);
  putInt(list, key(p, ".S1"), Size1);
  putInt(list, key(p, ".S2"), Size2);
  putInt(list, key(p, ".S3"), Size3);
  putBool(list, key(p, ".Wet"), Wet);
  put(list, key(p, ".SX"), FormatFloat(QStringLiteral("0.0#########"), ScaleX));
  put(list, key(p, ".SY"), FormatFloat(QStringLiteral("0.0#########"), ScaleY));
}

// Adds the two sizes, multiplies by Size3 and divides by 1000: 25 and 20 with Size3 1200 give 45 *
// 1200 / 1000 = 54.
int32_t TImageProcessRec::CuAddSize() const {
  const int64_t cu = static_cast<int64_t>(Size1) + Size2;
  const double limit = std::sqrt(static_cast<double>(std::numeric_limits<int32_t>::max()));
  // The limit is the square root of the largest 32-bit value, about 46340.95, so two positive
  // factors within it have a product that fits. A factor above it gives the fixed result 280.
  if (cu > limit || Size3 > limit) return 280;
  return static_cast<int32_t>(Round(static_cast<double>(cu * Size3) / 1000.0));
}

QString TImageProcessRec::CuAddSizeStr() const {
  return QString::number(static_cast<int64_t>(Size1) + Size2) + QStringLiteral(" * ") +
         userFloat("0.0##", Size3 / 1000.0) + QStringLiteral(" = ") + QString::number(CuAddSize()) +
         QStringLiteral(" µm");
}

void TDrillProcessRec::Load(const QString& p, const QStringList& list) {
  loadHead(p, list, Enabled, Comment);
  Filename = get(list, key(p, ".File"));
  Depth = getInt(list, key(p, ".Depth"));
  MinHole = getInt(list, key(p, ".Min"));
  SlotFile = get(list, key(p, ".Slot"));
  // The value itself holds equals signs and commas, as in Thru.Comp=80.0=10.0,ELSE=15.0, so the
  // entry's name must end at the first equals sign.
  ToolComp.FromStr(get(list, key(p, ".Comp")));
}
void TDrillProcessRec::Save(const QString& p, QStringList& list) const {
  saveHead(p, list, Enabled, Comment);
  put(list, key(p, ".File"), Filename);
  putInt(list, key(p, ".Depth"), Depth);
  putInt(list, key(p, ".Min"), MinHole);
  put(list, key(p, ".Slot"), SlotFile);
  put(list, key(p, ".Comp"), ToolComp.ToStr());
}

void TMaskProcessRec::Load(const QString& p, const QStringList& list) {
  loadHead(p, list, Enabled, Comment);
  Text = get(list, key(p, ".Txt"));
  Mode = getInt(list, key(p, ".Mode"));
  const double s1 = getFloat(list, key(p, ".S1"));
  const double s2 = getFloat(list, key(p, ".S2"));
  Size1 = std::fabs(s1) < 1e30 ? static_cast<float>(s1) : 0.0f;
  Size2 = std::fabs(s2) < 1e30 ? static_cast<float>(s2) : 0.0f;
}
void TMaskProcessRec::Save(const QString& p, QStringList& list) const {
  saveHead(p, list, Enabled, Comment);
  put(list, key(p, ".Txt"), Text);
  putInt(list, key(p, ".Mode"), Mode);
  put(list, key(p, ".S1"), FormatFloat(QStringLiteral("0.0#####"), Size1));
  put(list, key(p, ".S2"), FormatFloat(QStringLiteral("0.0#####"), Size2));
}

// Text can carry two values parted by a bar: "Green|Open" gives Green here and Open from Text2.
// Text without a bar belongs wholly to the first, and a second bar stays in the second value.
QString TMaskProcessRec::Text1() const {
  const qsizetype bar = Text.indexOf(u'|');
  return bar < 0 ? Text : Text.left(bar);
}
QString TMaskProcessRec::Text2() const {
  const qsizetype bar = Text.indexOf(u'|');
  return bar < 0 ? QString() : Text.mid(bar + 1);
}

// Takes Size1 as degrees and Size2 as µm: 45 and 700 give an angle of 45° and a width of 0.7mm, or
// 27.559 mil.
QString TMaskProcessRec::BevelString(bool mil) const {
  QString s = QStringLiteral("Angle: ") + userFloat("0", Size1) + QStringLiteral("°\r\nWidth: ");
  if (mil) return s + userFloat("0.0##", Size2 / 25.4) + QStringLiteral(" mil");
  return s + userFloat("0.0##", Size2 / 1000.0) + QStringLiteral("mm");
}

void TPackProcessRec::Load(const QString& p, const QStringList& list) {
  loadHead(p, list, Enabled, Comment);
  Vacuum = getBool(list, key(p, ".Vac"));
  Panel = getBool(list, key(p, ".Pnl"));
  Dessicant = getBool(list, key(p, ".Des"));
  CoC = getBool(list, key(p, ".CoC"));
  QA = getBool(list, key(p, ".QA"));
  Section = getBool(list, key(p, ".Sect"));
  Solder = getBool(list, key(p, ".Sold"));
}
void TPackProcessRec::Save(const QString& p, QStringList& list) const {
  saveHead(p, list, Enabled, Comment);
  putBool(list, key(p, ".Vac"), Vacuum);
  putBool(list, key(p, ".Pnl"), Panel);
  putBool(list, key(p, ".Des"), Dessicant);
  putBool(list, key(p, ".CoC"), CoC);
  putBool(list, key(p, ".QA"), QA);
  putBool(list, key(p, ".Sect"), Section);
  putBool(list, key(p, ".Sold"), Solder);
}
// The record's switches also serve in pairs as top and bottom sides: here Vacuum is the top and
// Panel the bottom, so Vacuum alone gives "Top".
QString TPackProcessRec::PeelStr() const { return sidesStr(Vacuum, Panel); }
QString TPackProcessRec::CarbonStr() const { return sidesStr(Dessicant, CoC); }
QString TPackProcessRec::KaptonStr() const { return sidesStr(QA, Section); }

// --- the job ---------------------------------------------------------------------------------

TProductionJobRec TProductionJobRec::Create() { return Create(ConfigIniPath()); }

TProductionJobRec TProductionJobRec::Create(const QString& iniPath) {
  TProductionJobRec r;
  r.NewRec = true;
  // Today's date without a time is converted and floored, so Ordered is a whole day number that
  // fits the integer field.
  r.Ordered = static_cast<int32_t>(std::floor(toDelphiDateTime(QDateTime(currentDateTime().date(), {}))));
  r.Due = 0;
  const TIniFile ini(iniPath);
  const QString sec = QStringLiteral("JobDefaults");
  // Switches stand in the file as integers, and any value but 0 turns them on.
  auto b = [&](const char* k, bool def) { return ini.ReadInteger(sec, QLatin1String(k), def ? 1 : 0) != 0; };
  auto i = [&](const char* k, int32_t def) { return ini.ReadInteger(sec, QLatin1String(k), def); };
  auto s = [&](const char* k, const char* def) {
    return ini.ReadString(sec, QLatin1String(k), QLatin1String(def));
  };
  r.Inch = b("Inch", false);
  r.Oz = b("Ounce", false);
  r.Mil = b("Mil", false);
  r.TestAfterRout = b("TestAfterRout", true);
  r.VcutAfterRout = b("VcutAfterRout", true);
  r.LanguageMode = i("Language", 0);
  const bool wet = b("WetFilm", false);
  r.InnerCuImage.Wet = r.InnerStrip.Wet = r.OuterCuImage.Wet = r.OuterStrip.Wet = wet;
  // Depth works as a switch here: above 0 it adds one to EnabledProcessCount while drilling is
  // enabled.
  r.Drill.Depth = i("IncludeNP", 1);
  r.Plating.Size2 = i("CuPlate", 25);
  // The mask colour and the via setting share one field, parted by the bar that Text1 and Text2
  // cut at.
  r.SolMask.Text = s("SolderMask", "Green") + u'|' + s("Vias", "Open");
  r.SolMask.Mode = i("SMMode", 0);
  r.Legend.Text = s("Legend", "White");
  r.Surface.Text = s("Surface", "LF HASL");
  r.Scoring.Size1 = static_cast<float>(i("ScoringAngle", 30));
  r.Scoring.Size2 = static_cast<float>(i("ScoringCore", 500));
  r.Eltest.Enabled = b("Eltest", true);
  r.Eltest.Mode = i("EltestMode", 0);
  r.Routing.Mode = i("RoutingMode", 0);
  r.Routing.Size1 = static_cast<float>(i("BevelAngle", 45));
  r.Routing.Size2 = static_cast<float>(i("BevelBackoff", 700));
  r.Packing.Vacuum = b("PackVacuum", false);
  r.Packing.Panel = b("PackPanel", false);
  r.Packing.Dessicant = b("PackDessicant", true);
  r.Packing.CoC = b("PackCoC", true);
  r.Packing.QA = b("PackQA", true);
  r.Packing.Section = b("PackSection", true);
  r.Packing.Solder = b("PackSolder", true);
  r.InnerCuImage.ScaleX = r.InnerCuImage.ScaleY = 1.0;
  r.OuterCuImage.ScaleX = r.OuterCuImage.ScaleY = 1.0;
  // These three steps are on in a new job whatever the file says; Eltest follows its own setting
  // above.
  r.Routing.Enabled = r.FinalQC.Enabled = r.Packing.Enabled = true;
  return r;
}

QString TProductionJobRec::ToStr() const {
  // The build from SetCBD is not written, and FromStr leaves fBuild as it was. Calling SetCBD
  // after loading sets it, but also overwrites the loaded copper sizes.
  QStringList l;
  putBool(l, QStringLiteral("NewRec"), NewRec);
  putInt(l, QStringLiteral("OMode"), OrderMode);
  put(l, QStringLiteral("JobNr"), JobNr);
  put(l, QStringLiteral("ProdNr"), ProdNr);
  put(l, QStringLiteral("PoNr"), PoNr);
  put(l, QStringLiteral("CustNr"), CustNr);
  putInt(l, QStringLiteral("Ordered"), Ordered);
  putInt(l, QStringLiteral("Due"), Due);
  putInt(l, QStringLiteral("Qty"), Qty);
  // The prefixes here and below are the stored format: FromStr must use the same ones, and after a
  // rename, jobs saved earlier would load zeros there.
  const std::pair<const char*, TQelPoint> points[] = {
      {"Brd", BoardSize}, {"Ary", ArraySize}, {"Pnl", PanelSize}, {"Sht", SheetSize}};
  for (const auto& [name, pt] : points) {
    putInt(l, key(QLatin1String(name), ".X"), pt.X);
    putInt(l, key(QLatin1String(name), ".Y"), pt.Y);
  }
  putInt(l, QStringLiteral("Marg.W"), PnlMargin.W);
  putInt(l, QStringLiteral("Marg.S"), PnlMargin.S);
  putInt(l, QStringLiteral("Marg.E"), PnlMargin.E);
  putInt(l, QStringLiteral("Marg.N"), PnlMargin.N);
  putInt(l, QStringLiteral("MatlQty"), MatlQty);
  putBool(l, QStringLiteral("Inch"), Inch);
  putBool(l, QStringLiteral("Oz"), Oz);
  putBool(l, QStringLiteral("Mil"), Mil);
  putBool(l, QStringLiteral("TAfter"), TestAfterRout);
  putBool(l, QStringLiteral("VAfter"), VcutAfterRout);
  putInt(l, QStringLiteral("Lang"), LanguageMode);
  RawMatl.Save(QStringLiteral("Raw"), l);
  RawMatlPnl.Save(QStringLiteral("RawPnl"), l);
  InnerCuImage.Save(QStringLiteral("IImg"), l);
  InnerEtch.Save(QStringLiteral("IEtch"), l);
  InnerStrip.Save(QStringLiteral("IStrip"), l);
  InnerQC.Save(QStringLiteral("IQC"), l);
  Drill.Save(QStringLiteral("Thru"), l);
  BlindTop.Save(QStringLiteral("TBlind"), l);
  BlindBot.Save(QStringLiteral("BBlind"), l);
  Plating.Save(QStringLiteral("Plat"), l);
  OuterCuImage.Save(QStringLiteral("OImg"), l);
  OuterEtch.Save(QStringLiteral("OEtch"), l);
  OuterStrip.Save(QStringLiteral("OStrip"), l);
  OuterQC.Save(QStringLiteral("OQC"), l);
  SolMask.Save(QStringLiteral("SMask"), l);
  Legend.Save(QStringLiteral("Legend"), l);
  HardAu.Save(QStringLiteral("HardAu"), l);
  Surface.Save(QStringLiteral("Surface"), l);
  Addl.Save(QStringLiteral("Addl"), l);
  Scoring.Save(QStringLiteral("VCut"), l);
  Eltest.Save(QStringLiteral("Eltest"), l);
  Routing.Save(QStringLiteral("Rout"), l);
  FinalQC.Save(QStringLiteral("FQC"), l);
  Packing.Save(QStringLiteral("Pack"), l);
  QString text;
  for (const QString& line : l) text += line + QStringLiteral("\r\n");
  return text;
}

void TProductionJobRec::FromStr(const QString& s) {
  QStringList l = s.split(u'\n');
  // Dropping the trailing CR accepts both kinds of line ending; left in place it would spoil each
  // comparison with T.
  for (QString& line : l)
    if (line.endsWith(u'\r')) line.chop(1);
  // The fields read from here on are all overwritten, and an absent entry gives 0, false or empty
  // text, not the default from Create.
  NewRec = getBool(l, QStringLiteral("NewRec"));
  OrderMode = getInt(l, QStringLiteral("OMode"));
  JobNr = get(l, QStringLiteral("JobNr"));
  ProdNr = get(l, QStringLiteral("ProdNr"));
  PoNr = get(l, QStringLiteral("PoNr"));
  CustNr = get(l, QStringLiteral("CustNr"));
  Ordered = getInt(l, QStringLiteral("Ordered"));
  Due = getInt(l, QStringLiteral("Due"));
  Qty = getInt(l, QStringLiteral("Qty"));
  const std::pair<const char*, TQelPoint*> points[] = {
      {"Brd", &BoardSize}, {"Ary", &ArraySize}, {"Pnl", &PanelSize}, {"Sht", &SheetSize}};
  for (const auto& [name, pt] : points) {
    pt->X = getInt(l, key(QLatin1String(name), ".X"));
    pt->Y = getInt(l, key(QLatin1String(name), ".Y"));
  }
  PnlMargin.W = getInt(l, QStringLiteral("Marg.W"));
  PnlMargin.S = getInt(l, QStringLiteral("Marg.S"));
  PnlMargin.E = getInt(l, QStringLiteral("Marg.E"));
  PnlMargin.N = getInt(l, QStringLiteral("Marg.N"));
  MatlQty = getInt(l, QStringLiteral("MatlQty"));
  Inch = getBool(l, QStringLiteral("Inch"));
  Oz = getBool(l, QStringLiteral("Oz"));
  Mil = getBool(l, QStringLiteral("Mil"));
  TestAfterRout = getBool(l, QStringLiteral("TAfter"));
  VcutAfterRout = getBool(l, QStringLiteral("VAfter"));
  LanguageMode = getInt(l, QStringLiteral("Lang"));
  RawMatl.Load(QStringLiteral("Raw"), l);
  RawMatlPnl.Load(QStringLiteral("RawPnl"), l);
  InnerCuImage.Load(QStringLiteral("IImg"), l);
  InnerEtch.Load(QStringLiteral("IEtch"), l);
  InnerStrip.Load(QStringLiteral("IStrip"), l);
  InnerQC.Load(QStringLiteral("IQC"), l);
  Drill.Load(QStringLiteral("Thru"), l);
  BlindTop.Load(QStringLiteral("TBlind"), l);
  BlindBot.Load(QStringLiteral("BBlind"), l);
  Plating.Load(QStringLiteral("Plat"), l);
  OuterCuImage.Load(QStringLiteral("OImg"), l);
  OuterEtch.Load(QStringLiteral("OEtch"), l);
  OuterStrip.Load(QStringLiteral("OStrip"), l);
  OuterQC.Load(QStringLiteral("OQC"), l);
  SolMask.Load(QStringLiteral("SMask"), l);
  Legend.Load(QStringLiteral("Legend"), l);
  HardAu.Load(QStringLiteral("HardAu"), l);
  Surface.Load(QStringLiteral("Surface"), l);
  Addl.Load(QStringLiteral("Addl"), l);
  Scoring.Load(QStringLiteral("VCut"), l);
  Eltest.Load(QStringLiteral("Eltest"), l);
  Routing.Load(QStringLiteral("Rout"), l);
  FinalQC.Load(QStringLiteral("FQC"), l);
  Packing.Load(QStringLiteral("Pack"), l);
}

// Derives the copper sizes from the layer count and the outer and inner copper of the build. With
// 2 layers and 35 outside, the outer image gets 35 - 20 = 15, with 1 layer the full 35; from 3
// layers on, the inner image and etch also get the inner copper.
void TProductionJobRec::SetCBD(const QString& cbd) {
  fBuild = TCompactBuild(cbd);
  const int32_t cuO = fBuild.fCuO;
  const int32_t cuI = fBuild.fCuI;
  InnerCuImage.Size1 = 0;
  switch (fBuild.fLay) {
    case 0: OuterCuImage.Size1 = 0; break;
    case 1: OuterCuImage.Size1 = cuO; break;
    // The 20 taken off is the same figure that goes into Plating.Size2 below, so change the two
    // together.
    case 2: OuterCuImage.Size1 = checkedSub(cuO, 20); break;
    default:
      InnerCuImage.Size1 = cuI;
      OuterCuImage.Size1 = checkedSub(cuO, 20);
      InnerEtch.Size1 = cuI;
      break;
  }
  OuterEtch.Size1 = OuterCuImage.Size1;
  Plating.Size1 = cuO;
  // This replaces the CuPlate value that Create read.
  Plating.Size2 = 20;
}

int32_t TProductionJobRec::EnabledProcessCount() const {
  const bool steps[] = {RawMatl.Enabled,     InnerCuImage.Enabled, InnerEtch.Enabled,
                        InnerStrip.Enabled,  InnerQC.Enabled,      Drill.Enabled,
                        BlindTop.Enabled,    BlindBot.Enabled,     Plating.Enabled,
                        OuterCuImage.Enabled, OuterEtch.Enabled,   OuterStrip.Enabled,
                        OuterQC.Enabled,     SolMask.Enabled,      Legend.Enabled,
                        Surface.Enabled,     Addl.Enabled,         Scoring.Enabled,
                        Eltest.Enabled,      Routing.Enabled,      FinalQC.Enabled,
                        Packing.Enabled};
  int32_t n = 0;
  for (bool b : steps) n += b;
  // Drilling can count three times: the step itself, once more with Depth above 0 and once more
  // with a slot file. The extras do not count while Drill is off.
  if (Drill.Enabled) n += (Drill.Depth > 0) + !Drill.SlotFile.isEmpty();
  return n;
}

// nm is in nanometres: 150000 gives "5.9 mil" after division by 25400, or else "0.15 mm".
QString TProductionJobRec::MilMmStr(int32_t nm) const {
  if (Mil) return userFloat("0.0", nm / 25400.0) + QStringLiteral(" mil");
  return userFloat("0.0#", nm / 1000000.0) + QStringLiteral(" mm");
}
QString TProductionJobRec::MilUmStr(int32_t um) const {
  if (Mil) return userFloat("0.0", um / 25.4) + QStringLiteral(" mil");
  return QString::number(um) + QStringLiteral(" µm");
}
// Counts 35 µm of copper as one ounce, so 70 gives "2.0 oz".
QString TProductionJobRec::OzUmStr(int32_t um) const {
  if (Oz) return userFloat("0.0", um / 35.0) + QStringLiteral(" oz");
  return QString::number(um) + QStringLiteral(" µm");
}
QString TProductionJobRec::OrderModeStr() const {
  switch (OrderMode) {
    case 1: return QStringLiteral("Repeat order");
    case 2: return QStringLiteral("Updated repeat");
    // 0 and any unknown number count as a new order.
    default: return QStringLiteral("New order");
  }
}

// --- language records ------------------------------------------------------------------------

QString TLangRec::Both(bool sl) const {
  // Equal texts are given once. Otherwise "Drill" and "Bohren" stand on one line with three spaces
  // between them when sl is set, else on two lines; the last trim removes the separator when one
  // side is empty.
  const QString o = Orig.trimmed();
  const QString u = User.trimmed();
  if (u == o) return o;
  return (o + (sl ? QStringLiteral("   ") : QStringLiteral("\r\n")) + u).trimmed();
}

QString TLangRec::LangStr(int32_t mode, bool sl) const {
  if (mode == 1) return User.trimmed();
  if (mode == 2) return Both(sl);
  return Orig.trimmed();
}

int32_t TLangRecSet::Add(const TLangRec& item) {
  fItems.push_back(item);
  return Count() - 1;
}

// Compares exactly, with case and blanks, although LangStr trims what it returns. The earliest of
// several equal entries wins, and -1 means not found.
int32_t TLangRecSet::IndexOf(const QString& s, bool User) const {
  for (int32_t i = 0; i < Count(); ++i)
    if ((User ? fItems[i].User : fItems[i].Orig) == s) return i;
  return -1;
}

// Mode 1 searches the user texts, other modes the original ones. A text without an entry comes
// back as both sides, so LangStr gives it in every mode, changed only by trimming.
TLangRec TLangRecSet::Lookup(const QString& s, int32_t mode) const {
  const int32_t i = IndexOf(s, mode == 1);
  return i < 0 ? TLangRec{s, s} : fItems[i];
}
