/*
 * Turns a pick-and-place text into components on a top and a bottom layer. The constructor loads
 * the lines, and Process hands them to the reader of the chosen layout. That reader converts its
 * fields with StrToCoord and StrToRot and collects placements through addRow in two lists, one per
 * side. FillLayer then moves existing components or creates new ones from these lists. The lists
 * are not cleared between runs, so a parser object serves one Process call; the static Parse wraps
 * that sequence and hands over the layers made on the way.
 */
#include "cadreaders/QelPnPParser.h"

#include "board/QelData.h"
#include "board/QelFeComponent.h"
#include "cadreaders/CadText.h"
#include "platform/Checked.h"
#include "platform/NumberFormat.h"

#include <QIODevice>

#include <cmath>

namespace {

bool startsWithCI(const QString& s, QLatin1String prefix) {
  return s.startsWith(prefix, Qt::CaseInsensitive);
}

bool containsCI(const QString& s, QLatin1String what) {
  return s.contains(what, Qt::CaseInsensitive);
}

// Nanometres in 32 bits reach about 2.147 m either way, hence the checked narrowing in place of a
// plain cast.
int32_t nmOf(double v) {
  return checkedNarrow<int32_t>(Round(v));
}

// Mils and micrometres are multiplied out directly, so that 1234.5 mil is exactly 31356300 nm.
int32_t unitsToNm(double v, double factor) {
  // 254 and 1000 are markers here, not millimetres per unit: the general formula below would turn
  // one mil into 254 mm.
  if (factor == 254) return nmOf(v * 25400);
  if (factor == 1000) return nmOf(v * 1000);
  return nmOf(v * factor * 1000000);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Public entry points.

TPnPParser::TPnPParser(QIODevice& stream,
                       TPnPParserType layout,
                       TQelLayerItem* topLayer,
                       TQelLayerItem* bottomLayer)
    : FContent(cadTextLines(stream)), FStyle(layout), FTopLay(topLayer), FBottomLay(bottomLayer) {}

// Defined here because the header only forward-declares the layer class, and the unique_ptr
// members need its full type to delete it.
TPnPParser::~TPnPParser() = default;

// The parser borrows the caller's layers as plain pointers and owns only what it makes itself. A
// new layer is moved out before the parser dies; a side without rows gets neither a layer nor its
// bit. Two null layers and a file with top parts alone therefore give 1.
int TPnPParser::Parse(QIODevice& stream,
                      TPnPParserType layout,
                      std::unique_ptr<TQelLayerItem>& topLayer,
                      std::unique_ptr<TQelLayerItem>& bottomLayer) {
  TPnPParser parser(stream, layout, topLayer.get(), bottomLayer.get());
  parser.Process();
  int result = 0;
  if (!topLayer && parser.fMadeTop) {
    topLayer = std::move(parser.fMadeTop);
    result |= 1;
  }
  if (!bottomLayer && parser.fMadeBottom) {
    bottomLayer = std::move(parser.fMadeBottom);
    result |= 2;
  }
  return result;
}

QString TPnPParser::PnPFormatDescr(TPnPParserType layout) {
  switch (layout) {
    case pptUnknown: return QStringLiteral("Unknown");
    case pptAIS: return QStringLiteral("Expedition AIS");
    case pptAllegro: return QStringLiteral("Allegro Place_Txt");
    case pptAllegro2: return QStringLiteral("Allegro Place_Txt (! separated)");
    case pptAllegroSmt: return QStringLiteral("Allegro SMT columns");
    case pptAltium: return QStringLiteral("Protel Pick_Place");
    case pptAltium2: return QStringLiteral("Altium");
    case pptCadstar:
    case pptCadstar2:
    case pptCadstar3: return QStringLiteral("Cadstar PICK&PLACE");
    case pptDynapert: return QStringLiteral("Dynapert Promann");
    case pptKicad: return QStringLiteral("kicad Positions");
    case pptMyDataMnt: return QStringLiteral("MyData Mount");
    case pptMyData: return QStringLiteral("MyData");
    case pptMysteryCsv: return QStringLiteral("CSV with ART_NR column");
    case pptNetWizard: return QStringLiteral("PADS NetWizard");
    case pptOrcad: return QStringLiteral("Orcad");
    case pptPanasonic: return QStringLiteral("Panasonic");
    case pptQuad: return QStringLiteral("Quad 100");
    case pptSiemens: return QStringLiteral("Siemens Simple");
    case pptSMF: return QStringLiteral("Daum (SMF)");
    case pptSupermax: return QStringLiteral("Supermax CSV");
    case pptSVM: return QStringLiteral("Siemens SVM");
    case pptVitesse: return QStringLiteral("Europlacer Vitesse");
    case pptZevaTech: return QStringLiteral("ZevaTech PPM-9");
  }
  // Reached only by a number cast to the type that matches no enumerator.
  return {};
}

// The first matching test wins, so the order counts: the tests on the first and last line come
// first, then those that need a second, third, fourth or fifth line. pptAltium2 is not among the
// results, so a caller has to choose that layout itself.
TPnPParserType TPnPParser::Recognize(QIODevice& stream) {
  const QStringList lines = cadTextLines(stream);
  if (lines.isEmpty()) return pptUnknown;
  const QString F = cadTrim(lines.first());
  const QString L = cadTrim(lines.last());
  // Counts lines from 1 and gives an empty string past the end.
  auto lineAt = [&](int n) { return n <= lines.size() ? lines.at(n - 1) : QString(); };

  if (F.startsWith(QLatin1String("*ID*")) && lines.last().startsWith(QLatin1String("*END*")))
    return pptPanasonic;
  if (F == QLatin1String("$HEADER$")) return pptAIS;
  // This layout and the next both end in "E", so the first line has to tell them apart; one reader
  // serves both.
  if (F.startsWith(u'B') && L == QLatin1String("E")) return pptMyDataMnt;
  if (F.startsWith(QLatin1String("F1")) && L == QLatin1String("E")) return pptMyData;
  if (F == QLatin1String("#P") && L == QLatin1String("#F")) return pptVitesse;
  if (F.startsWith(QLatin1String("SYMBOL\tPP_TAG_X\tPP_TAG_Y\tROTATION"))) return pptSVM;
  if (L == QLatin1String("EOT")) return pptSiemens;
  // Indexes 24 and 33 are columns 25 and 34, the decimal points inside the X (20 to 28) and Y (29
  // to 37) columns that readDynapert cuts out.
  if (F.size() == 41 && F.at(24) == u'.' && F.at(33) == u'.') return pptDynapert;
  // The letters stand in columns 6 and 14, just ahead of the numbers readQuad takes from columns 7
  // and 15.
  if (F.size() == 33 && F.at(5) == u'X' && F.at(13) == u'Y') return pptQuad;
  if (F.startsWith(QLatin1String("HEADER                      version"))) return pptZevaTech;
  if (F.startsWith(QLatin1String("Designator Footprint")) ||
      F.startsWith(QLatin1String("Designator Pattern  ")))
    return pptAltium;
  if (F == QLatin1String("TOP SIDE:")) return pptCadstar3;
  if (F.startsWith(QLatin1String("UUNITS = "))) return pptAllegro;
  if (F == QLatin1String("*DESIGN")) return pptOrcad;
  if (F == QLatin1String("# CSV Dump from Supermax E-CAD,")) return pptSupermax;
  if (lines.size() < 2) return pptUnknown;
  if (startsWithCI(F, QLatin1String("VERSION = ")) &&
      startsWithCI(lineAt(2), QLatin1String("UUNITS = ")))
    return pptAllegro2;
  if (startsWithCI(F, QLatin1String("|Job")) && startsWithCI(lineAt(2), QLatin1String("|Units")))
    return pptAllegroSmt;
  if (startsWithCI(F, QLatin1String("### Module positions")) &&
      containsCI(lineAt(2), QLatin1String("kicad")))
    return pptKicad;
  if (containsCI(lineAt(2), QLatin1String("PADS NetWizard"))) return pptNetWizard;
  if (lines.size() < 3) return pptUnknown;
  if (startsWithCI(lineAt(3), QLatin1String("Name    Pos. x    Pos. y    Part      Orient  Side")))
    return pptCadstar;
  if (lines.size() < 4) return pptUnknown;
  if (startsWithCI(lineAt(4),
                   QLatin1String("Pos:        Name:             X:          Y:          Orient:     Side:")))
    return pptCadstar2;
  if (startsWithCI(lineAt(2), QLatin1String("Created by ")) &&
      startsWithCI(lineAt(4), QLatin1String("Name,ART_NR,")))
    return pptMysteryCsv;
  const QString line4 = cadTrim(lineAt(4));
  if (cadTrim(lineAt(2)) == QLatin1String("U CAD-ASCII") &&
      (line4 == QLatin1String("PADSCIM OUTPUT") || line4.isEmpty()))
    return pptSiemens;
  if (lines.size() >= 5 && line4 == QLatin1String("PLACER;") &&
      cadTrim(lineAt(5)) == QLatin1String("Pads-Software;"))
    return pptSMF;
  return pptUnknown;
}

// ---------------------------------------------------------------------------------------------
// Numbers and tokens.

bool TPnPParser::StrToCoord(const QString& text, double factor, int32_t& value, bool rawWhole) {
  // Two paths lead to nanometres: whole numbers are tried first and stay exact, other text goes
  // through floating point. On failure value keeps what it held.
  const QString s = cadTrim(text);
  int32_t whole = 0;
  // A whole number is as many units as a decimal one: "12" in a millimetre list is 12 mm, as
  // "12.0" is. Taken as nanometres times the factor, every placement a program writes without
  // decimals would land a million times too close to the origin.
  if (TryStrToInt(s, whole)) {
    // With factor 1 the text "1234" gives 1234 nm when rawWhole is set and 1234 mm otherwise. Text
    // with decimals ignores rawWhole.
    value = rawWhole ? nmOf(whole * factor) : unitsToNm(whole, factor);
    return true;
  }
  double d = 0;
  if (!TryStrToFloat(s, d) || !std::isfinite(d)) return false;
  // Between 64 and 128 mm neighbouring floats lie about 7.6 nm apart, so a decimal coordinate
  // there can end up to 4 nm off its text. Whole numbers skip this step.
  value = unitsToNm(static_cast<float>(d), factor);  // the layouts read single precision
  return true;
}

// Gives whole degrees. One turn is added or taken off, which brings -360 to 719 into 0 to 359: -90
// becomes 270 and 450 becomes 90. The upper test also catches rounding, as 359.6 first becomes 360
// and then 0. On unreadable text rot is left alone.
bool TPnPParser::StrToRot(const QString& text, int32_t& rot) {
  const QString s = cadTrim(text);
  int32_t whole = 0;
  if (TryStrToInt(s, whole)) {
    rot = whole;
  } else {
    double d = 0;
    if (!TryStrToFloat(s, d) || !std::isfinite(d)) return false;
    rot = checkedNarrow<int32_t>(Round(d));
  }
  if (rot < 0) rot += 360;
  if (rot >= 360) rot -= 360;
  return true;
}

// Cuts the first field off line, so repeated calls walk through a row. Tabs become blanks first,
// which lets a blank separator split tabbed rows as well. A run of separators counts as one: "R1
// 10 20" gives "R1" and leaves "10 20". Without a separator the whole rest is the token and line
// ends up empty; a separator at the very start gives an empty token.
void TPnPParser::GetToken(QString& line, QChar separator, QString& token) {
  line.replace(u'\t', u' ');
  const qsizetype p = line.indexOf(separator);
  if (p < 0) {
    token = line;
    line.clear();
    return;
  }
  token = line.left(p);
  line = cadTrim(QStringView(line).mid(p + 1));
  qsizetype skip = 0;
  while (skip < line.size() && line.at(skip) == separator) ++skip;
  line.remove(0, skip);
}

// ---------------------------------------------------------------------------------------------
// Rows and layers.

void TPnPParser::addRow(TPnPItem item, bool bottom, bool zeroSum) {
  // Only a part at the origin without rotation is taken for an empty row; a sum of zero is not.
  if (zeroSum && item.X == 0 && item.Y == 0 && item.Rot == 0) return;
  (bottom ? FBottomItems : FTopItems).push_back(std::move(item));
}

// Stops at the first field that cannot be read and leaves item partly filled, so the readers drop
// the row on false. The arguments are X, Y, rotation, whatever order the file has them in.
bool TPnPParser::readXYR(
    const QString& xs, const QString& ys, const QString& rs, double factor, TPnPItem& item) {
  return StrToCoord(xs, factor, item.X) && StrToCoord(ys, factor, item.Y) && StrToRot(rs, item.Rot);
}

// The reader has to finish before FillLayer runs, because that works from the complete lists.
// pptUnknown leaves both lists empty, so no layer is created or changed.
void TPnPParser::Process() {
  switch (FStyle) {
    case pptUnknown: break;
    case pptAIS: readAIS(); break;
    case pptAllegro: readAllegro(); break;
    case pptAllegro2: readAllegro2(); break;
    case pptAllegroSmt: readAllegroSmt(); break;
    case pptAltium: readAltium(); break;
    case pptAltium2: readAltium2(); break;
    case pptCadstar: readCadstar(); break;
    case pptCadstar2: readCadstar2(); break;
    case pptCadstar3: readCadstar3(); break;
    case pptDynapert: readDynapert(); break;
    case pptKicad: readKicad(); break;
    case pptMyDataMnt:
    case pptMyData: readMyData(); break;
    case pptMysteryCsv: readMysteryCsv(); break;
    case pptNetWizard: readNetWizard(); break;
    case pptOrcad: readOrcad(); break;
    case pptPanasonic: readPanasonic(); break;
    case pptQuad: readQuad(); break;
    case pptSiemens: readSiemens(); break;
    case pptSMF: readSMF(); break;
    case pptSupermax: readSupermax(); break;
    case pptSVM: readSVM(); break;
    case pptVitesse: readVitesse(); break;
    case pptZevaTech: readZevaTech(); break;
  }
  FillLayer(FTopLay, false);
  FillLayer(FBottomLay, true);
}

// Takes the pointer by reference so that FTopLay or FBottomLay refers to the layer made here,
// while fMadeTop or fMadeBottom owns it.
void TPnPParser::FillLayer(TQelLayerItem*& layer, bool bottom) {
  const TPnPItems& items = bottom ? FBottomItems : FTopItems;
  // Without rows for this side the caller's layer is not even made visible.
  if (items.empty()) return;
  // Into the caller's layer a row moves the component of its designator; a new layer gets one
  // component per row, fiducials numbered, so that equal names never fold rows together.
  const bool merge = layer != nullptr;
  // merge has to be settled before this block, since layer is no longer null after it.
  if (!layer) {
    auto& made = bottom ? fMadeBottom : fMadeTop;
    made = std::make_unique<TQelLayerItem>(bottom ? 4241 : 4240);
    layer = made.get();
  }
  layer->FLayerID.SetVisible(true);

  QHash<QString, TQelFeComponent*> byDesig;
  if (merge) {
    for (qsizetype s = layer->FSets.Count() - 1; s >= 0; --s) {
      const TQelListFeature& features = layer->FSets.GetItem(s)->Features();
      for (qsizetype f = features.Count() - 1; f >= 0; --f)
        if (auto* comp = dynamic_cast<TQelFeComponent*>(features.GetItem(f)))
          byDesig.insert(comp->Des(), comp);  // the first one wins, as a search from the front
    }
  }
  int fiducials = 0;
  for (const TPnPItem& item : items) {
    const TQelPoint at(item.X, item.Y);
    TQelFeComponent* comp = merge ? byDesig.value(item.Name) : nullptr;
    if (comp) {
      // A component found by its designator gets a new place and rotation; its name, description
      // and style stay.
      comp->SetLocation(at);
    } else {
      auto made = std::make_unique<TQelFeComponent>(at);
      // The plain pointer is taken before the move below empties made.
      comp = made.get();
      layer->AddFeature(std::move(made));
      QString name = item.Name;
      if (!merge && name == QLatin1String("FID")) name += QString::number(++fiducials);
      comp->SetDes(name);
      comp->SetOriginal(item.Desc);
      comp->GuessStyle();
      // Later rows of the same name then find this component and move it: two rows "R5" leave one
      // component, at the place of the second.
      if (merge) byDesig.insert(item.Name, comp);
    }
    // Wraps once more, because the readers compute on the rotation after StrToRot has brought it
    // into range.
    int32_t rot = item.Rot;
    if (rot >= 360) rot -= 360;
    if (rot < 0) rot += 360;
    comp->SetRot(rot);
    if (comp->Style() != csTestPt) comp->SetPnP(true);
  }
}
