// Recognising a layer ID from a Gerber X2 file function or from an exported file's name: the
// inverse of the suffixes and file functions, plus spellings other CAD tools use.
#include "geometry/QelLayers.h"

#include "platform/NumberFormat.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Finds the layer ID behind a file name or an X2 file function. The constructor hands its text to
// fileNameID, which passes file functions to GerberFileFunctionToID and otherwise cuts the suffix
// off the name and tries the drill, component, buried, etch and fixed suffixes in turn. File
// functions are matched by substring against ordered rule tables, so the order of rows and tests
// decides the result. No state is kept apart from constant lookup tables. An ID of 0 means nothing
// matched, while -1 is the "not selected" layer or, in the suffix helpers, a miss.
bool has(const QString& v, const char* text) { return v.contains(QLatin1String(text), Qt::CaseInsensitive); }
bool startsWith(const QString& v, const char* text) {
  return v.startsWith(QLatin1String(text), Qt::CaseInsensitive);
}
bool endsWith(const QString& v, const char* text) { return v.endsWith(QLatin1String(text), Qt::CaseInsensitive); }

bool readInt(const QString& s, int32_t& v) { return TryStrToInt(s, v); }

// The integer between `marker` and the next comma.
bool numberAfter(const QString& v, const char* marker, int32_t& n) {
  const qsizetype at = v.indexOf(QLatin1String(marker), 0, Qt::CaseInsensitive);
  if (at < 0) return false;
  const qsizetype from = at + qsizetype(std::strlen(marker));
  const qsizetype comma = v.indexOf(QLatin1Char(','), from);
  // Without a following comma the length is -1, which makes mid() take the rest of the text.
  return readInt(v.mid(from, comma < 0 ? -1 : comma - from), n);
}

// Turns the two copper numbers of a span such as "Plated,8,5,Blind,Drill" into a drill or rout ID.
// Their order does not matter for the depth, but a span that touches copper 1 is taken as drilled
// from the top.
int32_t drillSpanID(const QString& v, bool plated) {
  const QStringList fields = v.split(QLatin1Char(','));
  if (fields.size() < 3) return 0;
  int32_t a = 0, b = 0;
  if (!readInt(fields[1], a)) a = 1;
  // An unreadable first number counts as the top side. An unreadable second one becomes 99, which
  // the range check on the next line turns into 0.
  if (!readInt(fields[2], b)) b = 99;
  if (a < 1 || a > 30 || b < 1 || b > 30) return 0;
  // Counts the layers strictly between the ends, which is also the offset into an ID range: 1 to 2
  // gives 0, 8 to 5 gives 2. Equal ends give -1 and are refused.
  const int32_t d = std::abs(b - a) - 1;
  if (d < 0) return 0;
  if (!plated) {
    if ((a == 1 || b == 1) && d <= 15) return 704 + d;
    return d <= 15 ? 688 + d : 0;
  }
  if (has(v, "Route")) return a == 1 ? 272 : 280;
  // "NPTH" contains "PTH", so the outer test catches both and the inner one separates them.
  if (has(v, "PTH")) return has(v, "NPTH") ? 765 : 766;
  if ((a == 1 || b == 1) && d <= 15) return 736 + d;
  if (has(v, "Blind") && d <= 15) return 720 + d;
  // Copper 2 is inner 1, so the ends are brought to a zero base for the check and one is added
  // again for the call: "Plated,2,3,Buried,Drill" gives 0 and 1, then inner 1 and 2.
  const int32_t lo = std::min(a, b) - 2, hi = std::max(a, b) - 2;
  if (lo < 0 || lo > 28 || hi < 0 || hi > 28) return 0;
  return buriedDrillID(lo + 1, hi + 1);
}

// One row of a table that is searched from the top; the first row with a matching text wins, so a
// text contained in another must come after it.
struct Rule {
  const char* texts[3];  // any of them; unused places are null
  int32_t id;
};

bool hasAny(const QString& v, const Rule& r) {
  for (const char* t : r.texts)
    if (t && has(v, t)) return true;
  return false;
}

}  // namespace

// Just the attribute name is stripped. The tests anchored at the start or end of the text, such as
// those for routing, match only when no "%" precedes the value and no "*%" follows it.
int32_t TQelLayerID::GerberFileFunctionToID(const QString& tf) {
  QString v = tf;
  v.remove(QStringLiteral("TF.FileFunction,"), Qt::CaseInsensitive);

  // clang-format off
  static const Rule kHead[] = {
    {{"Other,Not_selected"}, -1},          {{"Other,Documentation"}, 128},
    {{"Other,Assembly_Instructions"}, 144}, {{"AssemblyDrawing,Bot"}, 151},
    {{"Assembly"}, 150},                   {{"Other,Parts_List"}, 147},
    {{"Other,Pick&Place_top"}, 4160},      {{"Other,Pick&Place_bottom"}, 4161},
    {{"Other,Pick&Place"}, 148},           {{"Drillmap"}, 152},
    {{"Mechanical"}, 260},                 {{"FabricationDrawing"}, 264},
  };
  static const Rule kMiddle[] = {
    {{"Scoring"}, 259}, {{"Depthrout,Top"}, 272}, {{"Depthrout,Bot"}, 280}, {{"Other,Scoring"}, 259},
    {{"Vcut"}, 259}, {{"Other,Core"}, 336}, {{"Other,Prepreg"}, 352}, {{"Viatenting,Top"}, 369},
    {{"Viafill"}, 373},
  };
  // Longer texts stand before the ones they contain: "Other,Stiffener_top" before
  // "Other,Stiffener", and "Other,Stencil_frame_protection" before "Other,Stencil_frame". Swapped,
  // the short row would take both.
  static const Rule kTail[] = {
    {{"Other,Press-fit"}, 380},
    {{"Other,Coating_top"}, 777},           {{"Other,Coating_bottom"}, 1033},
    {{"Other,Countersink_top"}, 381},       {{"Other,Countersink_bottom"}, 382},
    {{"Other,Cover_layer_top"}, 384},       {{"Other,Cover_layer_bottom"}, 385},
    {{"Other,Stiffener_top"}, 393},         {{"Other,Stiffener_bottom"}, 394},
    {{"Other,Stiffener"}, 392},
    {{"Other,Ferrite_top"}, 776},           {{"Other,Ferrite_bottom"}, 1032},
    {{"Other,TestPoints_top"}, 4168},       {{"Other,TestPoints_bottom"}, 4169},
    {{"Other,TabRemoval", "Other,Tab removal"}, 262},
    {{"Other,Symbol"}, 4099},
    {{"Other,Stencil_frame_protection"}, 299}, {{"Other,Stencil_fiducial_side_text"}, 300},
    {{"Other,Stencil_frame"}, 261},         {{"Other,Stencil_fiducials_top"}, 297},
    {{"Other,Stencil_fiducials_bottom"}, 298}, {{"Other,Stencil_fiducials"}, 296},
    {{"Drawing,Remarks", "OtherDrawing,Remarks"}, 4096},
    {{"Other,HighLight"}, 4097}, {{"Other,Product number"}, 4128}, {{"Other,Errors"}, 4135},
    // "Peelablesoldermask" holds "Soldermask": tested after it, a peelable mask would be taken
    // for the solder mask of its side.
    {{"Peelablesoldermask,Top"}, 772}, {{"Peelablesoldermask,Bot"}, 1028},
    {{"Soldermask,Top"}, 768}, {{"Legend,Top"}, 769}, {{"Carbonmask,Top"}, 770}, {{"Goldmask,Top"}, 771},
    {{"Peel-off,Top", "Peelablesoldermask,Top", "Peelablemask,Top"}, 772},
    {{"Gluemask,Top", "Glue,Top"}, 773},
    {{"Other,Kaptontape_top", "Other,Kaptontape,Top"}, 774},
    {{"Other,Paste_top_original"}, 289}, {{"Other,Paste_bottom_original"}, 290},
    {{"Paste,Top"}, 775},
    {{"Soldermask,Bot"}, 1024}, {{"Legend,Bot"}, 1025}, {{"Carbonmask,Bot"}, 1026}, {{"Goldmask,Bot"}, 1027},
    {{"Peel-off,Bot", "Peelablesoldermask,Bot", "Peelablemask,Bot"}, 1028},
    {{"Gluemask,Bot", "Glue,Bot"}, 1029},
    {{"Other,Kaptontape_bottom", "Other,Kaptontape,Bot"}, 1030},
    {{"Paste,Bot"}, 1031},
    {{"Other,TestFixture_ActiveArea", "Other,TestFixture,ActiveArea"}, 4176},
    {{"Other,TestFixture_Profile", "Other,TestFixture,Profile"}, 4177},
    {{"Other,TestFixture_Top", "Other,TestFixture,Top"}, 4178},
    {{"Other,TestFixture_Bottom", "Other,TestFixture,Bot"}, 4179},
    {{"OtherDrawing,TestFixture_Label"}, 4182},
    {{"Drawing,TestFixture"}, 4183},
    {{"Other,TestFixture_Legend", "Other,TestFixture,Legend"}, 4180},
    {{"OtherDrawing,TestFixture"}, 4183},
    {{"Other,Test_Interface_Board"}, 4184},
    {{"Other,TestFixture_Material", "Other,TestFixture,Material"}, 4186},
    {{"Other,TestFixture_Thickness", "Other,TestFixture,Thickness"}, 4187},
    {{"Other,Engraver_region"}, 4144}, {{"Other,Engraver_text"}, 4145},
  };
  // clang-format on

  for (const Rule& r : kHead)
    if (hasAny(v, r)) return r.id;
  if (has(v, "Profile,NP") || v.compare(QLatin1String("Profile"), Qt::CaseInsensitive) == 0) return 260;
  if (has(v, "Other,Tarnis_contour_file")) return 256;
  // "NonPlated," contains "Plated,", so the start of the text is compared here instead of
  // searching for the word.
  if (startsWith(v, "NonPlated,1,") && endsWith(v, ",NPTH,Rout")) return 258;
  if (startsWith(v, "Plated,1,") && endsWith(v, ",PTH,Rout")) return 257;
  if (has(v, "Profile,P")) return 257;
  if (startsWith(v, "Other,") && has(v, "Bevel")) return 281;
  if (startsWith(v, "Other,") && has(v, "Rigid/Flex")) return 284;
  for (const Rule& r : kMiddle)
    if (hasAny(v, r)) return r.id;
  for (const char* marker : {"Other,ViaProtect,", "Other,ViaProtect_"}) {
    const qsizetype at = v.indexOf(QLatin1String(marker), 0, Qt::CaseInsensitive);
    if (at < 0) continue;
    const qsizetype digit = at + qsizetype(std::strlen(marker));
    // The digits 1 to 7 give 369 to 375. With another digit the loop ends without an answer, and
    // the text is left to the general "Other," test.
    if (digit < v.size() && v[digit] >= QLatin1Char('1') && v[digit] <= QLatin1Char('7'))
      return 368 + (v[digit].unicode() - '0');
  }
  for (const Rule& r : kTail)
    if (hasAny(v, r)) return r.id;

  if (has(v, "Copper,L")) {
    int32_t id = 0;
    if (has(v, ",Top")) {
      id = 1280;
    } else if (has(v, ",Bot")) {
      id = 1281;
    } else if (has(v, ",Inr")) {
      int32_t n = 0;
      numberAfter(v, "Copper,L", n);
      // The number counts copper from the top, so "Copper,L5,Inr" is 1285, inner layer 4.
      id = 1280 + n;
    }
    if (id != 0 && has(v, ",Negative")) id += 256;
    return id;
  }
  if (has(v, "Component,L")) {
    if (has(v, "L1,Top")) return 4240;
    if (has(v, ",Bot")) return 4241;
    int32_t n = 0;
    return numberAfter(v, "Component,L", n) ? 4240 + n : 0;
  }
  if (has(v, "Drawing,User_layer_")) {
    QString rest = v;
    // Both parts are removed so that "OtherDrawing,User_layer_3" leaves "3", which gives 1791 + 3
    // = 1794.
    rest.remove(QStringLiteral("Drawing,User_layer_"), Qt::CaseInsensitive);
    rest.remove(QStringLiteral("Other"), Qt::CaseInsensitive);
    int32_t k = 0;
    return readInt(rest, k) && k >= 1 && k <= 8 ? 1791 + k : 0;
  }
  if (has(v, "Other,Unknown(")) {
    const qsizetype open = v.indexOf(QLatin1Char('('));
    const qsizetype close = v.indexOf(QLatin1Char(')'), open);
    int32_t id = 0;
    return close > open && readInt(v.mid(open + 1, close - open - 1), id) ? id : 1792;
  }
  // The catch-all for "Other," texts, giving the first user layer. It must stay behind the
  // specific "Other," rules, which it would otherwise swallow.
  if (has(v, "Other,")) return 1792;
  if (has(v, "NonPlated,") && has(v, "Blind")) return drillSpanID(v, false);
  // Through holes arrive here even when unplated, because "NonPlated," contains "Plated," and the
  // line above takes just the blind ones. drillSpanID then tells them apart by "NPTH".
  if (has(v, "Plated,") || has(v, "MixedPlating,")) return drillSpanID(v, true);
  return 0;
}

namespace {

// Step 8: "-dt", "-db", "-bkt" and "-bkb" with an optional depth.
int32_t blindOrBackdrillID(const QString& name) {
  static const struct {
    const char* prefix;
    int32_t base, last;
  } kGroups[] = {{"-dt", 736, 751}, {"-db", 720, 735}, {"-bkt", 704, 719}, {"-bkb", 688, 703}};
  for (const auto& g : kGroups) {
    const QString prefix = QString::fromLatin1(g.prefix);
    if (!name.startsWith(prefix)) continue;
    int32_t k = 0;
    int32_t id = g.base;
    // The depth counts from 1, so "-dt2" is 736 + 1 = 737. With no readable number the ID stays at
    // the base.
    if (readInt(name.mid(prefix.size(), 2), k)) id = g.base + k - 1;
    const qsizetype expected = id == g.base ? prefix.size() : prefix.size() + (k < 10 ? 1 : 2);
    // Comparing the length rejects other spellings: "-dt1" yields the base ID, for which no digit
    // is expected, and "-dt02" is one character too long. 0 means a known prefix with a bad depth;
    // -1 below tells the caller to try other suffixes.
    return name.size() == expected && id <= g.last && id >= g.base ? id : 0;
  }
  return -1;
}

int32_t componentID(const QString& name) {
  if (name.endsWith(QLatin1Char('t'))) return 4240;
  if (name.endsWith(QLatin1Char('b'))) return 4241;
  int32_t k = 0;
  if (!readInt(name.mid(4, 2), k)) return 0;
  // "-cmt3" is 4241 + 3 = 4244 and "-cmb3" is 4273 + 3 = 4276, both at inner layer 3.
  return name.contains(QLatin1Char('b')) ? 4273 + k : 4241 + k;
}

int32_t buriedID(const QString& s) {
  int32_t n = 0;
  // Two characters are read to allow for two digits; with one digit the second is the dash, which
  // is removed. "-d2-19.gbr" gives 0 and, further down, 17.
  const int32_t lo = readInt(s.mid(2, 2).remove(QLatin1Char('-')), n) ? n - 2 : -1;
  const qsizetype dash = s.indexOf(QLatin1Char('-'), 2);
  const int32_t hi = dash >= 0 && readInt(s.mid(dash + 1, 2).remove(QLatin1Char('.')), n) ? n - 2 : 0;
  // "-d2-3.gbr" has nine characters, and a copper number from 10 up, a value above 7 here, adds
  // one. This rejects trailing text.
  const qsizetype expected = 9 + (lo > 7 ? 1 : 0) + (hi > 7 ? 1 : 0);
  if (s.size() != expected || lo == -1 || hi == 0) return 0;
  if (lo < hi && hi < 20 && lo >= 0) return buriedDrillID(lo + 1, hi + 1);
  return 0;
}

int32_t exactSuffixID(const QString& s) {
  // clang-format off
  static const QHash<QString, int32_t> kLong = {
    {"-asyt.gbr", 150}, {"-asyb.gbr", 151}, {"-cct.gbr", 777}, {"-ccb.gbr", 1033}, {"-cst.gbr", 381},
    {"-csb.gbr", 382}, {"-cvlt.gbr", 384}, {"-cvlb.gbr", 385}, {"-prot.gbr", 299}, {"-fids.gbr", 300},
    {"-stff.gbr", 392}, {"-stft.gbr", 393}, {"-stfb.gbr", 394}, {"-tfa.gbr", 4176}, {"-tfc.gbr", 4177},
    {"-tft.gbr", 4178}, {"-tfb.gbr", 4179}, {"-tfn.gbr", 4180}, {"-tfl.gbr", 4182}, {"-tfd.gbr", 4183},
    {"-tib.gbr", 4184}, {"-tfm.gbr", 4186}, {"-tfh.gbr", 4187}, {"-tpt.gbr", 4168}, {"-tpb.gbr", 4169},
    {"-fid.gbr", 296}, {"-fit.gbr", 297}, {"-fib.gbr", 298}, {"-prf.gbr", 380}, {"-pro.gbr", 271},
    {"-err.gbr", 4135},
  };
  static const QHash<QString, int32_t> kShort = [] {
    QHash<QString, int32_t> h = {
      {"---.gbr", 256}, {"--t.gbr", 272}, {"--b.gbr", 280}, {"-sc.gbr", 259}, {"--u.gbr", 258},
      {"--p.gbr", 257}, {"-xc.gbr", 264}, {"-tr.gbr", 262}, {"-be.gbr", 281}, {"-rf.gbr", 284},
      {"--0.gbr", 766}, {"-np.gbr", 765}, {"-bt.gbr", 772}, {"-bb.gbr", 1028}, {"-ct.gbr", 770},
      {"-cb.gbr", 1026}, {"-ft.gbr", 776}, {"-fb.gbr", 1032}, {"-gt.gbr", 771}, {"-gb.gbr", 1027},
      {"-lt.gbr", 773}, {"-lb.gbr", 1029}, {"-kt.gbr", 774}, {"-kb.gbr", 1030}, {"-pt.gbr", 775},
      {"-pb.gbr", 1031}, {"-pf.gbr", 261}, {"-qt.gbr", 289}, {"-qb.gbr", 290}, {"-rm.gbr", 4096},
      {"-xb.gbr", 260}, {"-er.gbr", 4144}, {"-et.gbr", 4145}, {"-ih.gbr", 4129}, {"-pa.gbr", 4224},
      {"-pe.gbr", 4225}, {"-po.gbr", 4226}, {"-pu.gbr", 4227}, {"-p0.gbr", 4228}, {"-pl.gbr", 4229},
      {"-ph.gbr", 4230},
    };
    for (int k = 1; k <= 7; ++k) h.insert(QStringLiteral("-v%1.gbr").arg(k), 368 + k);
    for (int k = 0; k <= 3; ++k) h.insert(QStringLiteral("-e%1.gbr").arg(k), 4100 + k);
    for (int k = 1; k <= 4; ++k) h.insert(QStringLiteral("-m%1.gbr").arg(k), 4112 + k);
    for (int k = 1; k <= 8; ++k) h.insert(QStringLiteral("-p%1.gbr").arg(k), 4231 + k);
    return h;
  }();
  // clang-format on
  if (const auto it = kLong.constFind(s); it != kLong.constEnd()) return *it;
  // The short table and the numbers need at most seven characters, as in "-02.gbr"; a longer
  // suffix missing from the first table becomes -1.
  if (s.size() > 7) return -1;
  if (const auto it = kShort.constFind(s); it != kShort.constEnd()) return *it;
  int32_t k = 0;
  if (!readInt(s.left(3), k)) return 0;
  k = std::abs(k);
  if (k == 0) return 769;
  if (k == 1) return 768;
  if (k == 2) return 1280;
  // Odd numbers are positive and even ones negative inner copper: 3 gives 4 / 2 + 1280 = 1282, and
  // 4 gives 5 / 2 = 2, so 1282 + 256 = 1538.
  if (k >= 3 && k <= 18) return (k + 1) / 2 + 1280 + (k % 2 == 0 ? 256 : 0);
  if (k == 20) return 1281;
  if (k == 21) return 1024;
  if (k == 22) return 1025;
  if (k == 52) return 1536;
  if (k == 63) return 1537;
  if (k >= 80 && k <= 87) return 1712 + k;
  if (k >= 90 && k <= 97) return 38 + k;
  return 0;
}

int32_t fileNameID(QString s) {
  s = s.toLower();
  if (s.contains(QLatin1String("tf.filefunction,"))) return TQelLayerID::GerberFileFunctionToID(s);

  QString ext = s.right(4);
  for (const char* drillExt : {".ncd", ".drl", ".exc", ".rou", ".xnc"}) {
    if (ext != QLatin1String(drillExt)) continue;
    // Drill files share the suffixes of Gerber files, so their extension is rewritten and one set
    // of rules serves both.
    s.replace(ext, QStringLiteral(".gbr"));
    ext = QStringLiteral(".gbr");
    if (s == QLatin1String("-0.gbr")) s.prepend(QLatin1Char('-'));
    break;
  }

  qsizetype start = 0;
  // A double dash needs the last seven characters, as in "--p.gbr"; searching for the last dash
  // would lose the first one.
  if (s.contains(QLatin1String("---.gbr")) || (s.contains(QLatin1String("--")) && s.contains(QLatin1String(".gbr"))))
    start = std::max<qsizetype>(s.size() - 7, 0);
  else if (s.contains(QLatin1String(".gb")))
    start = std::max<qsizetype>(s.lastIndexOf(QLatin1Char('-')), 0);
  // Buried-drill suffixes carry two numbers: "-d2-19".
  const qsizetype from = std::max<qsizetype>(start - 4, 0);
  // The last dash of "-d2-19" lies inside the suffix, so the four characters before it are
  // searched for the start; four is the length of "-d10".
  const qsizetype d = s.mid(from, start - from).indexOf(QLatin1String("-d"));
  if (d >= 0) start = from + d;
  s = s.mid(start);

  if (ext == QLatin1String(".gbi")) {
    int32_t k = 0;
    if (!readInt(s.left(3), k)) return 0;
    k = std::abs(k);
    // Here the numbers start at 1: 1 gives 1282 and 2 its negative 1538. The limit check comes
    // before the 256 is added, so it holds for both polarities.
    const int32_t id = (k - 1) / 2 + 1282;
    if (id > 1309) return 0;
    return k % 2 == 0 ? id + 256 : id;
  }
  if (ext == QLatin1String(".xyr")) {
    // The name has not been cut for this extension, hence the comparison with its end.
    if (s.endsWith(QLatin1String("-ab.xyr"))) return 4161;
    if (s.endsWith(QLatin1String("-at.xyr"))) return 4160;
    return 0;
  }
  if (ext != QLatin1String(".gbr")) return 0;

  // These two must precede the "-d" test below, which would treat them as buried drills.
  if (s == QLatin1String("-dpm.gbr")) return 4136;
  if (s == QLatin1String("-dpf.gbr")) return 4137;
  const QString bare = s.left(s.size() - 4);
  if (const int32_t id = blindOrBackdrillID(bare); id >= 0) return id;
  if (s.startsWith(QLatin1String("-cm"))) return componentID(bare);
  if (s.startsWith(QLatin1String("-d"))) return s == QLatin1String("-ddwg.gbr") ? 152 : buriedID(s);

  if (s.size() == 11 && (s.contains(QLatin1String("-pt")) || s.contains(QLatin1String("-pb")))) {
    static const struct {
      const char* prefix;
      int32_t offset;
    } kEtch[] = {{"-pts", 779}, {"-ptp", 811}, {"-pbs", 1035}, {"-pbp", 1067}};
    for (const auto& e : kEtch) {
      const qsizetype at = s.indexOf(QLatin1String(e.prefix));
      if (at < 0) continue;
      int32_t t = 0;
      if (!readInt(s.mid(at + 4, 3), t)) return 0;
      // "-pts120.gbr" gives 12 + 779 = 791, whose PasteEtchThickness is again 120.
      return static_cast<int32_t>(Round(t / 10.0)) + e.offset;
    }
    return 0;
  }
  return exactSuffixID(s);
}

}  // namespace

// A name that is not recognised does not fail; the object simply holds 0 or -1, which the caller
// has to check.
TQelLayerID::TQelLayerID(const QString& s) : TQelLayerID(fileNameID(s)) {}
