/*
 * Holds the rules behind the specification frames as functions without widgets: parsing counts and
 * minimum features, filling option lists, validating a board, choosing tabs and building help
 * addresses. Stored IDs pass through SpecListSelectID to find an item in what SpecListItems
 * offers, and BoardSaveProblem builds on OtherChoiceOpen. Results depend on the arguments and the
 * user's number format; the two address functions also read the configuration file on each call.
 */
#include "specs/ProdSpecRules.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"
#include "platform/UserFormat.h"
#include "product/trnProduct.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

int32_t EvalQty(const QString& text) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return 0;
  int32_t v = 0;
  // Hexadecimal notations ("$1F", "0x1F") are kept out here; they do not match the sum pattern
  // either and so end as -1.
  if (TryStrToInt(s, v) && !s.startsWith(u'$') && !s.contains(u'x', Qt::CaseInsensitive)) return v < 0 ? -1 : v;
  static const QRegularExpression kSum(u"^\\s*(\\d+)\\s*([+-])\\s*(\\d+)\\s*$"_s);
  const auto m = kSum.match(s);
  if (!m.hasMatch()) return -1;
  int32_t a = 0, b = 0;
  if (!TryStrToInt(m.captured(1), a) || !TryStrToInt(m.captured(3), b)) return -1;
  // The sum is formed in 64 bits, so 2147483647+1 is recognised as too large and gives -1 instead
  // of overflowing.
  const int64_t r = m.captured(2) == u"+"_s ? int64_t(a) + b : int64_t(a) - b;
  return r >= 0 && r <= INT32_MAX ? static_cast<int32_t>(r) : -1;
}

// Tags from 214748364 upwards are shown as 0. Example: 100 shows as 0.100 in mm and 3.94 in mil; a
// ring in dia-dia shows 90 as 90 but 91 as 182.
QString MinTagToText(int32_t tagUm, int32_t unit, bool ring) {
  if (tagUm >= 214748364) tagUm = 0;
  switch (unit) {
    case muMM:
      return FormatFloat(u"0.000"_s, tagUm / 1000.0, userFormat());
    case muMil:
      return FormatFloat(u"0.00"_s, tagUm / 25.4, userFormat());
    case muUMDiaDia:
      if (ring) return QString::number(tagUm <= 90 ? tagUm : 2 * tagUm);
      [[fallthrough]];
    default:
      return QString::number(tagUm);
  }
}

// The counterpart of MinTagToText; empty text counts as 0, and on unreadable text tagUm keeps its
// value. Rounding matters for mil: 3.94 * 25.4 = 100.076 comes back as 100, the tag it was shown
// for. Plain µm values are truncated instead, so 100.7 becomes 100.
bool MinTextToTag(const QString& text, int32_t unit, bool ring, int32_t& tagUm) {
  double v = 0;
  if (text.trimmed().isEmpty()) {
    tagUm = 0;
    return true;
  }
  if (!TryUserStrToFloat(text, v, userFormat())) return false;
  switch (unit) {
    case muMM:
      tagUm = static_cast<int32_t>(Round(v * 1000));
      return true;
    case muMil:
      tagUm = static_cast<int32_t>(Round(v * 25.4));
      return true;
    case muUMDiaDia:
      if (ring) {
        const int32_t i = static_cast<int32_t>(Trunc(v));
        // Halves what MinTagToText doubled: 182 gives 91 again.
        tagUm = i <= 90 ? i : i / 2;
        return true;
      }
      [[fallthrough]];
    default:
      tagUm = static_cast<int32_t>(Trunc(v));
      return true;
  }
}

QString MinUnitLabel(int32_t unit, bool ring) {
  switch (unit) {
    case muMM: return u"mm"_s;
    case muMil: return u"mil"_s;
    case muUMDiaDia: return ring ? u"µm*"_s : u"µm"_s;
    default: return u"µm"_s;
  }
}

namespace {

// A list entry: the ID that is stored with the product and the text shown for it. The order of a
// table is the order in the list, so rows may move but their IDs must stay.
struct Row {
  int32_t id;
  const char16_t* text;
};
// clang-format off
const Row kFinish[] = {{2, u"None"}, {3, u"ENIG gold (Ni/Au)"}, {4, u"Immersion silver"}, {5, u"Immersion tin"},
                       {6, u"Lead-free HASL [2-40um]"}, {7, u"Soft gold (wire bondable)"}, {8, u"OSP"},
                       {9, u"Plated gold (electrolytic)"}, {10, u"HASL (non-RoHS)"}, {11, u"Other (see specification)"},
                       {12, u"ENEPIG gold (Ni/Pd/Au)"}};
// Shared by solder mask and legend; officeOnly decides separately for the two which colours a user
// without the office right sees.
const Row kColour[] = {{2, u"None"}, {3, u"Black"}, {4, u"Blue"}, {5, u"White"}, {6, u"Green"}, {7, u"Yellow"},
                       {8, u"Red"}, {9, u"Brown"}, {10, u"Other (see spec)"}, {13, u"Black (Hi-res)"},
                       {14, u"Blue (Hi-res)"}, {15, u"White (Hi-res)"}, {16, u"Green (Hi-res)"},
                       {17, u"Yellow (Hi-res)"}, {18, u"Red (Hi-res)"}, {19, u"Brown (Hi-res)"}};
const Row kCover[] = {{2, u"None"}, {3, u"Natural (Yellow)"}, {4, u"Black"}, {5, u"White"}, {6, u"Other (see spec)"}};
// clang-format on

bool officeOnly(SpecList list, int32_t id) {
  switch (list) {
    case SpecList::Finish: return id == 7 || id == 9 || id == 11;
    case SpecList::SolderMask: return id >= 9;
    // Written as the list of what everybody may choose, so a colour added to the table stays
    // office-only for legends until it is named here.
    case SpecList::Legend: return !(id == 2 || id == 3 || id == 4 || id == 5 || id == 7 || id == 15);
    case SpecList::Cover: return id == 6;
  }
  return false;
}

}  // namespace

std::vector<SpecOption> SpecListItems(SpecList list, bool office) {
  std::vector<SpecOption> out;
  auto take = [&](const auto& rows) {
    for (const Row& r : rows)
      if (office || !officeOnly(list, r.id)) out.push_back({r.id, QString::fromUtf16(r.text)});
  };
  switch (list) {
    case SpecList::Finish: take(kFinish); break;
    case SpecList::SolderMask:
    case SpecList::Legend: take(kColour); break;
    case SpecList::Cover: take(kCover); break;
  }
  return out;
}

// The tables have no row with ID 1, so it is translated to the standard item: lead-free HASL for
// the finish, green for the solder mask, white for legend and cover. Other IDs pass unchanged,
// even when the list has no such row.
int32_t SpecListSelectID(SpecList list, int32_t storedId) {
  if (storedId != 1) return storedId;
  switch (list) {
    case SpecList::Finish: return 6;
    case SpecList::SolderMask: return 6;
    case SpecList::Legend: return 5;
    case SpecList::Cover: return 5;
  }
  return storedId;
}

int32_t SpecListOtherID(SpecList list) {
  switch (list) {
    case SpecList::Finish: return 11;
    case SpecList::SolderMask:
    case SpecList::Legend:
    case SpecList::Cover: return 10;
  }
  return 0;
}

QStringList ViaFillingItems() {
  return {u"None"_s, u"I: Tented"_s, u"II: Tented/covered"_s, u"III: Plugged"_s, u"IV: Plugged/covered"_s,
          u"V: Filled"_s, u"VI: Filled/covered"_s, u"VII: Filled/capped"_s};
}

QString BevelCaption(int32_t angle, int32_t backoffUm) {
  return QString::number(angle) + u"°/"_s + FormatFloat(u"0.0##"_s, backoffUm / 1000.0, userFormat()) + u"mm"_s;
}

// A comma means several numbers, shown as a count with the full list as hint. A path is reduced to
// its file name. The hint repeats the shown text from 13 characters on and is empty for shorter
// ones.
void BasedOnDisplay(const QString& basedOn, QString& text, QString& hint) {
  if (basedOn.contains(u',')) {
    text = QString::number(basedOn.split(u',').size()) + u" products"_s;
    hint = basedOn;
    return;
  }
  if (basedOn.contains(u'\\') || basedOn.contains(u'/')) {
    QString s = basedOn;
    s.replace(u'\\', u'/');
    // The file name without its last extension ("board.v2.zip" shows "board.v2").
    const QString name = s.section(u'/', -1);
    const int dot = name.lastIndexOf(u'.');
    // A dot at the very start is no extension, so ".zip" is shown whole.
    text = dot > 0 ? name.left(dot) : name;
  } else {
    text = basedOn;
  }
  hint = text.size() >= 13 ? text : QString();
}

bool OtherChoiceOpen(const BrdChoices& c) {
  auto open = [](int32_t id) { return id == 0 || id == 10; };
  return c.finish == 0 || c.finish == 11 || open(c.legendTop) || open(c.legendBot) || open(c.solderTop) ||
         open(c.solderBot);
}

QString BoardSaveProblem(const BrdChoices& c) {
  if (c.stackupTag <= 0) return u"You must select a stackup"_s;
  if (c.legendTop <= 0) return u"You must select a legend top color"_s;
  if (c.legendBot <= 0) return u"You must select a legend bottom color"_s;
  if (c.solderTop <= 0) return u"You must select a soldermask top color"_s;
  if (c.solderBot <= 0) return u"You must select a soldermask bottom color"_s;
  if (c.finish <= 0) return u"You must select a surface finish"_s;
  if (c.finish == 11 && c.otherText.trimmed().isEmpty()) return u"You must specify the \"other\" surface finish"_s;
  // Unset choices and an unexplained finish 11 have already returned above, so here it is a colour
  // with ID 10 that lacks its text.
  if (OtherChoiceOpen(c) && c.otherText.trimmed().isEmpty()) return u"You must specify the \"other\" color"_s;
  return {};
}

// Decides visibility for every tab first and then picks the active one, since the choice below
// relies on the visible flags. Product type 21 gets the board tab even when it is no board, but
// the statistics tab needs a real board.
SpecTabs SpecTabsFor(const TtrnProduct& p, const SpecTabFlags& f) {
  SpecTabs t;
  const bool board = p.IsBoard();
  t.visible[stStencil] = p.IsStencil();
  t.visible[stBoard] = board || p.ProdTypeID() == 21;
  t.visible[stStats] = board;
  t.visible[stJig] = p.IsTestFixture();
  t.visible[stOTS] = p.IsOTS();
  t.visible[stMech] = p.IsMechPart();
  t.visible[stDepanel] = p.IsDepanel();
  t.visible[stOptions] = f.showOpt && !f.optionsEmpty;
  t.visible[stAssy] = (board && (f.ostrel || f.assyMode)) || p.IsAssy();
  t.visible[stPallet] = p.IsPallet();
  // A product kind with a tab of its own opens there, whatever the assembly mode says.
  for (TSpecTab tab : {stStencil, stJig, stOTS, stMech, stDepanel})
    if (t.visible[tab]) {
      t.active = tab;
      return t;
    }
  if (p.IsAssy()) {
    // An assembly product opens on its tab without resetPrevPage; that flag is set just for a
    // product brought here by the assembly mode.
    t.active = stAssy;
  } else if (f.assyMode && !f.ostrel && t.visible[stAssy]) {
    t.active = stAssy;
    t.resetPrevPage = true;
  } else if (t.visible[stPallet]) {
    t.active = stPallet;
  } else {
    t.active = stBoard;
  }
  return t;
}

// Keys are matched exactly, in upper case. An unknown key or a missing base address gives "",
// which OpenWebPage answers with its message about the settings.
QString ManualPageUrl(const QString& key) {
  static const struct {
    const char16_t* key;
    const char16_t* page;
  } kPages[] = {{u"IPC", u"modules/specs/performance-class"},
                {u"VIA", u"modules/specs/via-filling"},
                {u"FINISH", u"modules/specs/surface-finish"},
                {u"MINS", u"modules/import/estimated-minimums"},
                {u"PAINT", u"modules/specs/paint-colors"}};
  const TIniFile ini(ConfigIniPath());
  for (const auto& p : kPages)
    if (key == QString::fromUtf16(p.key)) {
      // A page of its own may be set per key; otherwise it sits under the manual's address.
      const QString own = ini.ReadString(u"Manual"_s, key, QString()).trimmed();
      if (!own.isEmpty()) return own;
      const QString url = ini.ReadString(u"Connection"_s, u"ManualURL"_s, QString()).trimmed();
      if (url.isEmpty()) return {};
      // Adds the slash only when the setting lacks it, so both spellings of the base address work.
      return url + (url.endsWith(u'/') ? QString() : u"/"_s) + QString::fromUtf16(p.page);
    }
  return {};
}

QString MechDatasheetUrl(int32_t materialId) {
  const char16_t* file = materialId == 1   ? u"files/imagine8000.pdf"
                         : materialId == 2 ? u"files/evolve128.pdf"
                         : materialId == 3 ? u"files/waterclear.pdf"
                                           : nullptr;
  if (!file) return {};
  const QString base =
      TIniFile(ConfigIniPath()).ReadString(u"Connection"_s, u"DatasheetURL"_s, u"https://www.tarnis.example/"_s).trimmed();
  if (base.isEmpty()) return {};
  return base + (base.endsWith(u'/') ? QString() : u"/"_s) + QString::fromUtf16(file);
}
