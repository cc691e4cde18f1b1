// A product from a received job, and the layer linking of the job's files.
#include "exchange/GbrJob.h"
#include "geometry/QelLayers.h"
#include "platform/Checked.h"
#include "platform/Messages.h"
#include "platform/NumberFormat.h"
#include "product/trnCompactBuild.h"
#include "product/trnLaminates.h"
#include "product/trnProduct.h"
#include "product/trnStdBuildups.h"

#include <QHash>

#include <cmath>

namespace {

// NaN fails this comparison and so counts as non-zero, which is why callers that go on to round a
// value test std::isfinite as well.
bool isZero(double v) {
  return std::fabs(v) <= 1e-12;
}

bool isStyle(const TGbrJobMatl& m, const char* style) {
  return m.Style.compare(QLatin1String(style), Qt::CaseInsensitive) == 0;
}

// Millimetres to whole micrometres, halves to even; EIntOverflow beyond 32 bits.
int32_t toUm(double mm) {
  return checkedNarrow<int32_t>(Round(mm * 1000));
}
// A distance the job states: 0 for none, also for NaN and infinities, which files may hold.
int32_t givenUm(double mm) {
  // A positive distance below half a micrometre also comes out as 0, so ApplyAttribs tests the
  // converted value and not the raw one before it overwrites a product field.
  return std::isfinite(mm) && mm > 0 ? toUm(mm) : 0;
}

QString trimmedText(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

// The new note goes on a line of its own after the existing ones. Trimming the joined text removes
// the leading line break when there was no note before.
void addNote(TtrnProduct& prod, const QString& note) {
  prod.SetCmtPopup(trimmedText(prod.CmtPopup() + QStringLiteral("\r\n") + note));
}

// A laminate material text: ["inside"].
QString materialText(const QString& inside) {
  return QStringLiteral("[\"") + inside + QStringLiteral("\"]");
}

// The file-name part of a path written with either separator.
QString fileNamePart(const QString& path) {
  // lastIndexOf gives -1 for a missing separator, so a bare name starts at 0 and is kept whole. A
  // path that ends in a separator gives an empty name, which ExtractFileLinking skips.
  return path.mid(
      std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\'))) + 1);
}

// Solder-mask and cover-lay items of a build text, which adjacent entries never merge with.
bool isMaskOrCoverItem(const QString& item) {
  // An item may carry its material after a closing brace, so the "-l" mark is looked for both at
  // the end of the item and just before that brace.
  return item.startsWith(QLatin1String("SM"), Qt::CaseInsensitive) ||
         item.endsWith(QLatin1String("-l"), Qt::CaseInsensitive) ||
         item.contains(QLatin1String("-l}"), Qt::CaseInsensitive);
}

}  // namespace

// --- single records --------------------------------------------------------------------------

QString TGbrJobMatl::MaterialCBD() const {
  // Builds the bracketed, caret-separated material text of one entry. An empty result means the
  // entry says nothing of use: DefaultMaterial does not count it, and ApplyStackup writes no
  // material for a dielectric that gives it.
  if (IsAlmostEmpty()) return {};
  QString text;
  const bool dielectric = isStyle(*this, "Dielectric");
  const QString matl = Matl.trimmed();
  if (!dielectric) {
    // A dielectric without a material name takes this branch whatever else it states. One named
    // FR4 must also have no Er, no loss and no comment, or those values would be lost in the
    // catalogue text.
    text = QStringLiteral("[\"") + Style + QLatin1Char(' ') + matl + QStringLiteral("^^");
  } else if (matl.isEmpty() || (matl == QLatin1String("FR4") && isZero(Er) && isZero(Loss) &&
                                Cmt.trimmed().isEmpty())) {
    // Plain FR-4: the catalogue's laminate of its Tg class.
    const int64_t tg = std::isfinite(Tg) && std::fabs(Tg) < 1e9 ? Round(Tg) : 0;
    // A missing Tg counts as 0 and lands in the lowest class; 140 gives the second and 170 the
    // third. Above 175 the number itself goes into the text, as arg fills both places: 180 gives
    // ["FR-4 Tg=180^^180"].
    if (tg < 116) return StdMaterials[0];
    if (tg <= 155) return StdMaterials[1];
    if (tg <= 175) return StdMaterials[14];
    return materialText(QStringLiteral("FR-4 Tg=%1^^%1").arg(tg));
  } else {
    text = QStringLiteral("[\"") + matl + QStringLiteral("^^");
  }
  // The bound keeps Round within what the integer can hold; a Tg that is infinite, NaN or absurdly
  // large is left out of the text.
  if (!isZero(Tg) && std::isfinite(Tg) && std::fabs(Tg) < 1e9)
    text += IntToStr(Round(Tg)) + QLatin1Char('^');
  // Name and comment are searched as one string and the two words separately, so "halogen-free"
  // and "free of halogen" both give Y, even when one word stands in the name and the other in the
  // comment.
  const QString both = Matl + Cmt;
  text += both.contains(QLatin1String("halogen"), Qt::CaseInsensitive) &&
                  both.contains(QLatin1String("free"), Qt::CaseInsensitive)
              ? QStringLiteral("Y^^")
              : QStringLiteral("N^^");
  text += Cmt;
  // The test for greater than zero also drops negative and NaN values, so none of these three
  // properties is written for them.
  if (Er > 0) text += QStringLiteral(" Dk=") + FormatFloat(QStringLiteral("0.0##"), Er);
  if (Loss > 0) text += QStringLiteral(" Df=") + FormatFloat(QStringLiteral("0.0####"), Loss);
  if (Cond > 0) text += QStringLiteral(" \u03c3=") + FormatFloat(QStringLiteral("0.0##"), Cond);
  // Dielectrics and cover-lays leave out their thickness. Two dielectrics that differ in nothing
  // else therefore give the same text and count as one material in DefaultMaterial.
  if (!dielectric && !isStyle(*this, "CoverLay")) {
    if (!Color.isEmpty()) text += QLatin1Char(' ') + Color;
    if (!isZero(Thick))
      text +=
          QLatin1Char(' ') + FormatFloat(QStringLiteral("0.0###"), Thick) + QStringLiteral("mm");
  }
  const auto chopCarets = [&text] {
    while (text.endsWith(QLatin1Char('^'))) text.chop(1);
  };
  // Unused trailing fields go in three steps: a polyimide dielectric with no other data runs from
  // ["Polyimide^^N^^ to ["Polyimide^^N, then to ["Polyimide^ and at last to ["Polyimide before the
  // closing quote and bracket are added.
  chopCarets();
  if (text.endsWith(QLatin1String("^N"))) text.chop(2);
  chopCarets();
  return text + QStringLiteral("\"]");
}

// --- the job's parts by kind -----------------------------------------------------------------

TGbrJobMatl TGbrJob::MaterialOfKind(int32_t kind) const {
  // The order is tied to the kind numbers: kind / 2 picks the type, an even kind means top and an
  // odd one bottom. Kind 7 is thus PeelableMask on the bottom side.
  static const char* const kTypes[] = {"Legend", "SolderMask", "CoverLay", "PeelableMask",
                                       "Carbon"};
  // The range check keeps kind / 2 inside the five types above; 9 / 2 is 4, the last of them.
  if (Matls.empty() || kind < 0 || kind > 9) return {};
  const char* type = kTypes[kind / 2];
  const bool top = kind % 2 == 0;
  const qsizetype n = static_cast<qsizetype>(Matls.size());
  for (qsizetype k = 0; k < n; ++k) {
    // The top side is searched from the front of the list and the bottom side from its end, so the
    // entries have to run from top to bottom.
    const TGbrJobMatl& m = Matls[static_cast<size_t>(top ? k : n - 1 - k)];
    if (isStyle(m, type)) return m;
    // Only what lies outside the outermost copper or dielectric belongs to a side.
    if (isStyle(m, "Copper") || isStyle(m, "Dielectric")) break;
  }
  return {};
}

// Finds the rules for inner layers ("I"), outer layers ("O") or one layer given by its number.
// With `exact` the answer is just the record of that name; otherwise missing rules are filled from
// related records. Specs.Layers decides which layers are outer.
TGbrJobRules TGbrJob::RulesFor(const QString& kind, bool exact) const {
  TGbrJobRules result;
  if (Rules.empty()) return result;
  // Any other kind gets an L in front: "3" looks for L3, and the "A" that ApplyAttribs passes
  // looks for LA.
  const QString name = kind == QLatin1String("I")   ? QStringLiteral("Inner")
                       : kind == QLatin1String("O") ? QStringLiteral("Outer")
                                                    : QLatin1Char('L') + kind;
  const auto named = [](const TGbrJobRules& r, const QString& n) {
    return r.Layers.compare(n, Qt::CaseInsensitive) == 0;
  };
  // The loop does not stop at a match, so with several records of one name the last one counts.
  for (const TGbrJobRules& r : Rules)
    if (named(r, name)) result = r;
  const int32_t layers = Specs.Layers;
  // Without a layer count nobody can tell inner from outer, and a board of one or two layers has
  // no inner layers; then the direct match, perhaps empty, is the answer.
  if (exact || layers <= 0 || (layers < 3 && kind == QLatin1String("I"))) return result;

  bool isNumber = false;
  const int32_t n = kind.toInt(&isNumber);
  if (isNumber) {
    if (result.IsEmpty()) {
      for (const TGbrJobRules& r : Rules) {
        // On a four-layer board, layers 2 and 3 take the Inner record and layers 1 and 4 the Outer
        // one. A number outside 1 to 4 finds nothing.
        if ((named(r, QStringLiteral("Inner")) && n > 1 && n < layers) ||
            (named(r, QStringLiteral("Outer")) && (n == 1 || n == layers))) {
          result = r;
          break;
        }
      }
    }
    // The record is a copy, so it can take the requested name in place of that of the record it
    // came from.
    if (!result.IsEmpty()) result.Layers = name;
    return result;
  }

  TGbrJobRules inner;
  TGbrJobRules outer;
  for (const TGbrJobRules& r : Rules) {
    if (named(r, QStringLiteral("Inner"))) inner = r;
    if (named(r, QStringLiteral("Outer"))) outer = r;
  }
  if (result.IsEmpty()) {
    if (kind == QLatin1String("I")) result = inner;
    if (kind == QLatin1String("O")) result = outer;
  }
  // Inner layers without a record of their own, and kinds such as "A", start from the outer rules.
  if (result.IsEmpty()) result = outer;

  // Rules of single layers tighten the rules of their side.
  const QString lastLayer = QStringLiteral("L%1").arg(layers);
  for (const TGbrJobRules& r : Rules) {
    // The leading L tells single-layer records from the Inner and Outer ones, which were dealt
    // with above.
    if (!r.Layers.startsWith(QLatin1Char('L'), Qt::CaseInsensitive) || r.IsEmpty()) continue;
    const bool outerLayer = r.Layers == QLatin1String("L1") || r.Layers == lastLayer;
    // Kinds other than "I" and "O" pass this test for each layer, so "A" collects the limits of
    // the whole board.
    if ((kind == QLatin1String("O") && !outerLayer) || (kind == QLatin1String("I") && outerLayer))
      continue;
    if (result.IsEmpty()) {
      result = r;
      continue;
    }
    // The nine distances are merged field by field, so the result can combine values of several
    // records and equal none of them.
    for (auto field :
         {&TGbrJobRules::PadToPad, &TGbrJobRules::PadToTrack, &TGbrJobRules::PadToReg,
          &TGbrJobRules::TrackToTrack, &TGbrJobRules::TrackToReg, &TGbrJobRules::RegToReg,
          &TGbrJobRules::MinLine, &TGbrJobRules::MinRing, &TGbrJobRules::MinCuToEdge})
      result.*field = MinNonZero(static_cast<float>(result.*field), static_cast<float>(r.*field));
  }
  if (!result.IsEmpty()) result.Layers = name;
  return result;
}

// Tells whether the entries say no more than the layer count does. ApplyStackup then writes a
// build from the board's overall data instead of from the entries. An empty list counts as plain;
// a single entry with a thickness, even a mask, does not.
bool TGbrJob::IsPlainStackup() const {
  for (const TGbrJobMatl& m : Matls) {
    if (m.Thick > 0) return false;
    const QString note = m.Cmt.trimmed();
    if (!note.isEmpty() && !note.startsWith(QLatin1String("Layer"), Qt::CaseInsensitive))
      return false;
    if (m.Style.startsWith(QLatin1String("Other"), Qt::CaseInsensitive)) return false;
    if (isStyle(m, "Copper") && !isZero(m.Cond)) return false;
    if (isStyle(m, "Dielectric")) {
      const QString matl = m.Matl.trimmed();
      if (!isZero(m.Er) || !isZero(m.Loss) || !isZero(m.Tg)) return false;
      if (!matl.isEmpty() && matl.compare(QLatin1String("FR4"), Qt::CaseInsensitive) != 0)
        return false;
    }
  }
  return true;
}

// Picks the material that the build text states once for the whole board. The first material of
// Specs is the starting point, but as soon as one dielectric gives a text, the most frequent
// dielectric replaces it.
QString TGbrJob::DefaultMaterial() const {
  QString name = Specs.Matls.isEmpty() ? QStringLiteral("FR4") : Specs.Matls.first();
  // The most frequent material of the dielectrics, the first met among equals.
  QHash<QString, int> counts;
  // QHash has no dependable order of iteration. This list keeps the order of appearance, on which
  // the choice among equals rests.
  QStringList order;
  for (const TGbrJobMatl& m : Matls) {
    if (!isStyle(m, "Dielectric")) continue;
    const QString text = m.MaterialCBD();
    if (text.isEmpty()) continue;
    // The lower-case key counts spellings that differ in case as one material, while `order` keeps
    // the first spelling for the result.
    const QString key = text.toLower();
    if (!counts.contains(key)) order << text;
    ++counts[key];
  }
  int best = 0;
  for (const QString& text : order) {
    const int n = counts.value(text.toLower());
    // Strictly greater, so that a later material with the same count does not displace the earlier
    // one.
    if (n > best) {
      best = n;
      name = text;
    }
  }
  // A text that opens with a bracket and quote is already complete; wrapping it again below would
  // nest the brackets.
  if (name.startsWith(QLatin1String("[\""))) return name;
  const int64_t tg = std::isfinite(Specs.Tg) && std::fabs(Specs.Tg) < 1e9 ? Round(Specs.Tg) : 0;
  if (name != QLatin1String("FR4"))
    return materialText(tg > 0 ? name + QStringLiteral("^^") + IntToStr(tg) : name);
  if (tg < 116) return StdMaterials[0];
  if (tg <= 155) return StdMaterials[1];
  if (tg <= 175) return StdMaterials[5];
  return materialText(QStringLiteral("FR-4 Tg=%1^^%1").arg(tg));
}

// The copper entries outrank the stated layer count, which serves when the list has none.
int32_t TGbrJob::ExtractLayers() const {
  int32_t copper = 0;
  for (const TGbrJobMatl& m : Matls)
    if (m.Style == QLatin1String("Copper")) ++copper;
  return copper > 0 ? copper : Specs.Layers;
}

// Gives one "id=name" line for each file that has a name, for instance 260=outline.gbr for the
// profile.
QString TGbrJob::ExtractFileLinking() const {
  QString result;
  for (const TGbrJobFile& f : Files) {
    const QString name = fileNamePart(f.Path);
    if (name.trimmed().isEmpty()) continue;
    int32_t id = TQelLayerID::GerberFileFunctionToID(f.FileFunc);
    if (id == 256) id = 260;  // the job's profile is our board outline
    // Within this range a negative file belongs to the id 256 higher: 1281 becomes 1537. Files
    // without that polarity keep their id.
    if (id >= 1280 && id <= 1309 &&
        f.Polarity.compare(QLatin1String("Negative"), Qt::CaseInsensitive) == 0)
      id += 256;
    result += QString::number(id) + QLatin1Char('=') + name + QStringLiteral("\r\n");
  }
  return result;
}

// --- the product -----------------------------------------------------------------------------

std::unique_ptr<TtrnProduct> TGbrJob::GetProduct() {
  auto prod = std::make_unique<TtrnProduct>(QStringLiteral("DEFAULT"));
  ApplyAttribs(*prod);
  return prod;
}

// Carries the job's data over to the product. Most values are set just when the job states them,
// so the others keep what the product had. The call also changes the job: ApplyStackup may rewrite
// Specs.Layers and clear comments of dielectric entries.
void TGbrJob::ApplyAttribs(TtrnProduct& prod) {
  const TGbrJobSpec& s = Specs;
  prod.SetLayers(ExtractLayers());
  if (!s.Owner.isEmpty()) prod.SetOwnerName(s.Owner);
  if (!s.ID.Name.isEmpty()) prod.SetName(s.ID.Name);
  if (!s.ID.Rev.isEmpty()) prod.SetDescription(s.ID.Rev);
  if (s.Size.X > 0) prod.SetSizeX(static_cast<float>(s.Size.X));
  if (s.Size.Y > 0) prod.SetSizeY(static_cast<float>(s.Size.Y));
  if (s.Size.TolP > 0) prod.SetSizeTolP(static_cast<float>(s.Size.TolP));
  if (s.Size.TolM > 0) prod.SetSizeTolM(static_cast<float>(s.Size.TolM));
  prod.SetProdTypeID(s.IPC2221 < 5 ? 1 : 13);  // types 5 and 6 are metal-base boards
  int32_t ipc = 0;
  // A class that does not read as a number leaves the product's class alone. This must come before
  // the plating check below, which looks at the class.
  if (TryStrToInt(s.IPC600, ipc)) prod.SetIPCClass(ipc);
  if (!s.Stds.isEmpty()) addNote(prod, QStringLiteral("Additional standards: ") + s.Stds);
  if (s.ULLogo) addNote(prod, QStringLiteral("UL logo required"));
  if (s.FabLogo) addNote(prod, QStringLiteral("Fabrication logo required"));
  if (s.FabDate) addNote(prod, QStringLiteral("Fabrication datecode required"));
  if (!s.Vias.isEmpty()) prod.SetViaFilling(s.MaxVia());
  if (givenUm(s.Plating) > 0) prod.SetHolePlating(givenUm(s.Plating));
  // More than 20 µm in the holes is the class-3 plating of a class-2 board: our class 4.
  if (prod.HolePlating() > 20 && prod.IPCClass() < 3) prod.SetIPCClass(4);
  if (s.ImpCtl) prod.SetImpCtl(true);
  if (s.PressFit) prod.SetPressFit(true);
  if (s.HeatSinkPaste) addNote(prod, QStringLiteral("Has heat sink paste"));
  if (s.EdgePlating) prod.SetPlatedSlots(true);
  if (s.HalfMoon) prod.SetHalfMoon(true);
  if (s.EdgeConn) prod.SetEdgeConn(true);
  if (s.EdgeBevel) prod.SetBevel(true);
  if (s.HardGold > 0) prod.SetGoldAreaTop(static_cast<float>(s.HardGold / 100));
  if (s.RoHS) addNote(prod, QStringLiteral("RoHS required"));
  if (!s.Finish.isEmpty()) {
    prod.SetFinishID(FinishNameToID(s.Finish));
    prod.SetFinishName(TtrnProduct::SpecCodeName(2, prod.FinishID()));
    // For finish id 11 the job's own wording goes into the notes, as the product otherwise holds
    // just the id and its table name.
    if (prod.FinishID() == 11) addNote(prod, QStringLiteral("Surface finish: ") + s.Finish);
  }
  if (s.ITAR) addNote(prod, QStringLiteral("ITAR controlled"));
  // The job can switch the electrical test off here; when it asks for the test, the product's
  // setting stays as it is.
  if (!s.ElTest) prod.SetEltest(false);
  if (!s.Cmt.isEmpty()) addNote(prod, QStringLiteral("Add'l notes: ") + s.Cmt);

  struct ColorRow {
    void (TtrnProduct::*setId)(int32_t);
    void (TtrnProduct::*setName)(const QString&);
    int32_t def;
    int32_t table;
    const char* colorNote;
    const char* finishNote;
  };
  // The rows must stay in the order of kinds 0 to 3 of MaterialOfKind, as the loop uses the kind
  // as index here.
  static const ColorRow kColors[] = {
      {&TtrnProduct::SetLegendTopID, &TtrnProduct::SetLegendTopName, 5, 0,
       "Legend top color: ", "Legend top finish: "},
      {&TtrnProduct::SetLegendBotID, &TtrnProduct::SetLegendBotName, 5, 0,
       "Legend bottom color: ", "Legend bottom finish: "},
      {&TtrnProduct::SetSolderTopID, &TtrnProduct::SetSolderTopName, 6, 1,
       "Solder top color: ", "Solder top finish: "},
      {&TtrnProduct::SetSolderBotID, &TtrnProduct::SetSolderBotName, 6, 1,
       "Solder bottom color: ", "Solder bottom finish: "},
  };
  for (int32_t kind = 0; kind < 4; ++kind) {
    const TGbrJobMatl e = MaterialOfKind(kind);
    if (e.IsEmpty()) continue;
    const ColorRow& row = kColors[kind];
    // An entry without a colour still shows that the layer exists, so it gets the default id of
    // its row.
    const int32_t id = e.Color.isEmpty() ? row.def : ColorNameToID(e.Color);
    (prod.*row.setId)(id);
    (prod.*row.setName)(TtrnProduct::SpecCodeName(row.table, id));
    if (id == 10) addNote(prod, QLatin1String(row.colorNote) + e.Color);
    if (!e.Finish.isEmpty()) addNote(prod, QLatin1String(row.finishNote) + e.Finish);
  }
  if (!MaterialOfKind(6).IsEmpty()) prod.SetPeelOffTop(true);
  if (!MaterialOfKind(7).IsEmpty()) prod.SetPeelOffBot(true);
  if (!MaterialOfKind(8).IsEmpty() || !MaterialOfKind(9).IsEmpty()) prod.SetCarbon(true);

  TGbrJobRules r = RulesFor(QStringLiteral("O"), false);
  if (!r.IsEmpty()) {
    if (givenUm(r.MinLine) > 0) prod.SetTrackO(givenUm(r.MinLine));
    if (givenUm(r.MinClear()) > 0) prod.SetClearO(givenUm(r.MinClear()));
    if (givenUm(r.MinRing) > 0) prod.SetRingO(givenUm(r.MinRing));
  }
  // Inner limits are taken over for boards with more than two layers; a two-layer board keeps the
  // product's values.
  if (prod.Layers() > 2) {
    r = RulesFor(QStringLiteral("I"), false);
    if (!r.IsEmpty()) {
      if (givenUm(r.MinLine) > 0) prod.SetTrackI(givenUm(r.MinLine));
      if (givenUm(r.MinClear()) > 0) prod.SetClearI(givenUm(r.MinClear()));
      if (givenUm(r.MinRing) > 0) prod.SetRingI(givenUm(r.MinRing));
    }
  }
  // Normally no record is called LA, so this starts from the outer rules and is then tightened by
  // the single-layer records of the whole board.
  r = RulesFor(QStringLiteral("A"), false);
  if (givenUm(r.MinCuToEdge) > 0) prod.SetMinHoleClear(givenUm(r.MinCuToEdge));

  // This has to come after the RulesFor calls: it may replace Specs.Layers by the number of copper
  // entries, and RulesFor uses that count to find the outer layers.
  ApplyStackup(prod);
}

// Writes the build id, its name and the build text. A plain job gets a symmetrical build from
// thickness and layer count. A detailed one is translated entry by entry, and the user may then
// exchange the result for a matching standard build-up.
void TGbrJob::ApplyStackup(TtrnProduct& prod) {
  const QString fr4 = StdMaterials[0];
  if (IsPlainStackup()) {
    const int32_t nominal = NominalThickness(Specs.Thick);
    const int32_t tg = isZero(Specs.Tg) ? 110 : checkedNarrow<int32_t>(Round(Specs.Tg));
    const int32_t layers = Specs.Layers;
    // A layer count whose custom build-up id does not fit raises here, before the build text
    // would grow with it.
    const int32_t customId = checkedMul(layers, 1000) + 21;
    const bool fr4Only =
        Specs.Matls.isEmpty() ||
        (Specs.Matls.size() == 1 &&
         Specs.Matls.first().trimmed().compare(QLatin1String("FR4"), Qt::CaseInsensitive) == 0);
    // Any material besides FR4 rules out a standard id; the custom id is layers times 1000 plus
    // 21, so 4021 for four layers.
    prod.SetStyleID(fr4Only ? StdBuildupID(nominal, layers, tg) : customId);
    prod.SetStyleName(BuildupName(prod.StyleID(), nominal));
    // The text starts with the thickness in micrometres. Four layers at 1600 give "1600=P 18 x 35
    // x 35 x 18 P", two give "1600=P 18 x 18 P".
    QString build = IntToStr(nominal) + QLatin1Char('=');
    if (layers <= 0)
      build += QLatin1Char('x');
    else if (layers == 1)
      build += QStringLiteral("x 35");
    else
      build += QStringLiteral("P 18") + QStringLiteral(" x 35").repeated(layers - 2) +
               QStringLiteral(" x 18 P");
    prod.SetBuildup(build);
    const QString m = DefaultMaterial();
    if (m != fr4) prod.SetBuildup(prod.Buildup() + QLatin1Char('|') + m);
    return;
  }

  // A detailed stack-up: the copper count is what the entries say.
  int32_t copper = 0;
  for (const TGbrJobMatl& m : Matls)
    if (isStyle(m, "Copper")) ++copper;
  Specs.Layers = copper;
  const int32_t n = copper;

  int64_t total = 0;
  for (const TGbrJobMatl& m : Matls) {
    if (!isStyle(m, "Copper") && !isStyle(m, "CoverLay") && !isStyle(m, "Dielectric")) continue;
    // One missing thickness makes the sum worthless, so the loop gives it up and takes the stated
    // board thickness, or 1600 µm if there is none.
    if (isZero(m.Thick)) {
      total = isZero(Specs.Thick) ? 1600 : toUm(Specs.Thick);
      break;
    }
    total += m.ThickUm();
  }
  int64_t known = 0;
  int32_t unknown = 0;
  int32_t dielectrics = 0;
  for (const TGbrJobMatl& m : Matls) {
    if (isStyle(m, "Copper")) known += m.ThickUm();
    if (!isStyle(m, "Dielectric")) continue;
    ++dielectrics;
    if (isZero(m.Thick))
      ++unknown;
    else
      known += m.ThickUm();
  }
  // What the known thicknesses leave is shared evenly: 1600 in total with 540 known and one open
  // dielectric gives it 1060. When no dielectric states a thickness the share stays 0, and they
  // are written as "x".
  const int64_t free = unknown >= 1 && unknown < dielectrics ? (total - known) / unknown : 0;

  prod.SetStyleID(checkedMul(n, 1000) + 21);
  prod.SetStyleName(BuildupName(prod.StyleID(), checkedNarrow<int32_t>(total)));
  const QString m = DefaultMaterial();

  QStringList items;
  int32_t done = 0;
  bool previousCopper = n < 2;
  qsizetype firstCopper = -1;
  for (TGbrJobMatl& e : Matls) {
    const bool cu = isStyle(e, "Copper");
    if (!cu && !isStyle(e, "Dielectric")) continue;
    // `done` counts the copper entries already handled, so 0 marks the first and n - 1 the last.
    const bool outerCu = cu && (done == 0 || done >= n - 1);
    int64_t t = 0;
    QString inherited;
    qsizetype mergeWith = -1;
    if (cu == previousCopper) {
      // Adjacent entries of one kind make one item of the build text.
      for (qsizetype i = items.size() - 1; i >= 0; --i) {
        if (items[i] == QLatin1String("P") || isMaskOrCoverItem(items[i])) continue;
        mergeWith = i;
        // An item reads as thickness, then an optional brace and material: 200}["X"] gives 200 to
        // add to, and }["X"] to compare with the material of this entry.
        const qsizetype brace = items[i].indexOf(QLatin1Char('}'));
        t = (brace < 0 ? items[i] : items[i].left(brace)).toLongLong();  // "x" reads as 0
        inherited = brace < 0 ? QString() : items[i].mid(brace);
        break;
      }
    }
    t += e.ThickUm();
    // Copper without a thickness gets the usual foil: 18 on the outside and 35 inside or on a
    // one-layer board. A dielectric gets its share from above.
    if (t == 0) {
      t = cu ? (n < 2 ? 35 : outerCu ? 18 : 35) : free;
    } else if (outerCu && n >= 2) {
      // The job gives finished outer copper; the build text holds the base foil.
      t = std::max<int64_t>(0, t - 15);
      // A finished 35 µm less 15 leaves 20, which is written as 18, the outer foil that the
      // standard build-up check below looks for.
      if (t == 20) t = 18;
    }
    QString item = t == 0 ? QStringLiteral("x") : IntToStr(t);
    if (!cu && e.Cmt.contains(QLatin1String("Type: dielectric layer"), Qt::CaseInsensitive))
      e.Cmt.clear();
    QString part;
    if (!inherited.isEmpty()) {
      // Items already in the list have underscores for blanks, so this text needs the same
      // replacement or equal materials would seem to differ.
      const QString own =
          QLatin1Char('}') + QString(e.MaterialCBD()).replace(QLatin1Char(' '), QLatin1Char('_'));
      part = own == inherited
                 ? inherited
                 : QLatin1Char('}') + materialText(QStringLiteral("Differing adjacent ") + e.Style +
                                                   QStringLiteral(" matls - see GbrJob file"));
    } else if (cu) {
      if (!isZero(e.Cond) || !e.Matl.isEmpty() || !e.Cmt.isEmpty())
        part = QLatin1Char('}') + e.MaterialCBD();
    } else {
      const QString own = e.MaterialCBD();
      // The common material follows once after the bar at the end of the build text; an item names
      // its own just when it differs.
      if (!own.isEmpty() && own != m) part = QLatin1Char('}') + own;
    }
    item += part;
    // Blanks separate the items of the build text, so none may remain inside one.
    item.replace(QLatin1Char(' '), QLatin1Char('_'));
    if (cu && done == 0 && n >= 2) items << QStringLiteral("P");
    if (mergeWith >= 0)
      items[mergeWith] = item;
    else
      items << item;
    if (cu) {
      if (done == 0) firstCopper = mergeWith >= 0 ? mergeWith : items.size() - 1;
      ++done;
      if (n >= 2 && done == n) items << QStringLiteral("P");
    }
    // Skipped entries do not get here, so two dielectrics with a cover-lay between them still
    // count as adjacent.
    previousCopper = cu;
  }
  // A build text holds a one-layer board as dielectric above copper; a copper item ahead of its
  // only dielectric would read as a dielectric of that thickness and leave no layer.
  if (n == 1 && items.size() == 2 && firstCopper == 0) items.swapItemsAt(0, 1);
  QString build = IntToStr(total) + QLatin1Char('=');
  for (const QString& item : items) build += item + QLatin1Char(' ');
  prod.SetBuildup(build);
  if (m != fr4) prod.SetBuildup(prod.Buildup() + QLatin1Char('|') + m);

  // Offer the standard build-up that the job's stack-up amounts to.
  const TCompactBuild b = prod.Build();
  const int32_t outer = b.CuBaseThk(true);
  // The standard builds considered here have 35 µm on one layer, 18 on both sides of two, and 18
  // outside with 35 inside from three layers up. Other copper gets the custom id and so no offer.
  const bool standardCopper = (b.fLay == 1 && outer == 35) || (b.fLay == 2 && outer == 18) ||
                              (b.fLay >= 3 && outer == 18 && b.CuBaseThk(false) == 35);
  const int32_t id = standardCopper
                         ? StdBuildupID(NominalThickness(b.fThk / 1000.0), b.fLay, b.GetTg())
                         : checkedMul(b.fLay, 1000) + 21;
  // A row with a description only has no build to offer: the job's build stays.
  const QString standard = StdBuildupCBD(id);
  if (id % 1000 == 21 || standard.isEmpty()) return;
  const QString question =
      QStringLiteral("Do you wish to use \r\n") + StdBuildupDescr(id) +
      QStringLiteral(
          "\r\nas the stackup?\r\nIt appears to be the same as the buildup specified in the "
          "GerberJob file: \r\n") +
      b.StackupText();
  // If the user declines, the id, name and build text set from the job above remain.
  if (AskYesNo(question)) {
    prod.SetStyleID(id);
    prod.SetStyleName(StdBuildupDescr(id));
    prod.SetBuildup(standard);
  }
}
