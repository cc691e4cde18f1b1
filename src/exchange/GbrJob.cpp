/*
 * Decides when the records of a board job count as empty, and translates between the job's texts
 * and the product's numeric IDs and micrometres. Emptiness is built from the bottom up: a
 * specification asks its ID and size records, and a material without regard to its style is tested
 * apart from one that includes it. Numbers count as zero within a tiny tolerance, and some flags
 * count as empty at their usual setting instead of at false. Colour and finish IDs are positions
 * in fixed tables, so the order of the names there matters.
 */
#include "exchange/GbrJob.h"

#include "platform/NumberFormat.h"

#include <QStringList>

#include <cmath>

namespace {

bool isZero(double v) {
  // NaN fails this comparison, so a field holding it counts as filled.
  return std::fabs(v) <= 1e-12;
}

// Blanks and control characters off both ends.
QString trimmedText(const QString& s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

bool joinedEmpty(std::initializer_list<QString> parts) {
  // Joining first and trimming once gives the same answer as testing the parts singly: one visible
  // character in any of them is enough.
  QString all;
  for (const QString& p : parts) all += p;
  return trimmedText(all).isEmpty();
}

}  // namespace

bool TGbrJobSw::IsEmpty() const {
  return joinedEmpty({Vendor, AppName, Version});
}

bool TGbrJobID::IsEmpty() const {
  return joinedEmpty({Name, GUID, Rev});
}

bool TGbrJobSize::IsEmpty() const {
  return isZero(X) && isZero(Y) && isZero(TolP) && isZero(TolM);
}

// A specification is empty when it says no more than the usual: the part is "Single" or not given,
// and the electrical test is on. Switching the test off is therefore content.
bool TGbrJobSpec::IsEmpty() const {
  return ID.IsEmpty() && Size.IsEmpty() &&
         (Part.isEmpty() || Part.compare(QLatin1String("Single"), Qt::CaseInsensitive) == 0) &&
         Owner.isEmpty() && IPC600.isEmpty() && Stds.isEmpty() && Finish.isEmpty() &&
         Foil.isEmpty() && Cmt.isEmpty() && Layers == 0 && IPC2221 == 0 && Vias.isEmpty() &&
         Matls.isEmpty() && isZero(Thick) && isZero(Plating) && isZero(HardGold) && isZero(Tg) &&
         !ImpCtl && !ULLogo && !FabLogo && !FabDate && !HalFree && !PressFit && !HeatSinkPaste &&
         !EdgePlating && !HalfMoon && !EdgeConn && !EdgeBevel && !RoHS && !ITAR && ElTest;
}

// Gives the highest via type named in the list, 0 when none is recognised. "Type" texts are
// matched by their leading numeral, so a list of "II" and "VI" gives 6.
int32_t TGbrJobSpec::MaxVia() const {
  // Longest numeral first, so that "VII" is not taken for "V".
  static const struct {
    const char* prefix;
    int32_t value;
  } kTypes[] = {{"VII", 7}, {"VI", 6}, {"V", 5}, {"IV", 4}, {"III", 3}, {"II", 2}, {"I", 1}};
  int32_t result = 0;
  for (const QString& via : Vias) {
    for (const auto& t : kTypes) {
      if (via.startsWith(QLatin1String(t.prefix), Qt::CaseInsensitive)) {
        result = std::max(result, t.value);
        // Without this stop the shorter numerals would be tried as well, "VI" also matching "V".
        break;
      }
    }
  }
  return result;
}

// Leaves Style out, so a material that has a style and nothing more can be told from one that
// IsEmpty finds bare.
bool TGbrJobMatl::IsAlmostEmpty() const {
  return joinedEmpty({Color, Finish, Matl, Name, Cmt}) && Substacks.empty() && isZero(Thick) &&
         isZero(Er) && isZero(Loss) && isZero(Cond) && isZero(Tg);
}

bool TGbrJobMatl::IsEmpty() const {
  return IsAlmostEmpty() && trimmedText(Style).isEmpty();
}

// Converts millimetres to whole micrometres, and for copper on to a foil: 0.017 gives 17 and then
// 18. Other materials keep the rounded value.
int32_t TGbrJobMatl::ThickUm() const {
  // A hostile thickness beyond 32 bits must not abort reading a product.
  const double um = Thick * 1000;
  // The bound lies below the 32-bit limit, so the cast can't overflow; a value beyond it, or one
  // that isn't finite, gives 0.
  const int32_t t = std::isfinite(um) && std::fabs(um) < 2e9 ? static_cast<int32_t>(Round(um)) : 0;
  if (Style.compare(QLatin1String("Copper"), Qt::CaseInsensitive) != 0) return t;
  // Copper snaps to the foil a fabricator stocks.
  static const struct {
    int32_t upTo;
    int32_t foil;
  } kFoils[] = {{0, 35},  {6, 5},   {10, 9},  {14, 12}, {20, 18}, {28, 25},
                {39, 35}, {46, 43}, {60, 50}, {80, 70}, {95, 90}};
  // The first row whose limit isn't below `t` decides, so the rows must stay in ascending order.
  // Copper of 0 or less, as when no thickness is given, falls in the first row and gives 35.
  for (const auto& f : kFoils)
    if (t <= f.upTo) return f.foil;
  // Above 95 the result is the nearest multiple of 35: 100 / 35 is 2.86, rounds to 3 and gives
  // 105.
  return static_cast<int32_t>(Round(t / 35.0)) * 35;
}

TGbrJobMatl TGbrJobMatl::Create(const QString& sty, int32_t col, const QString& s) {
  TGbrJobMatl m;
  m.Style = sty;
  // A negative colour means none and leaves the field as it is.
  if (col >= 0) m.Color = ColorIDToName(col);
  // The name for 9 is an RGB text, so the comment says the colour in words; it takes precedence
  // over `s`.
  if (col == 9)
    m.Cmt = QStringLiteral("Color Brown");
  else if (!s.trimmed().isEmpty())
    m.Cmt = s.trimmed();
  return m;
}

bool TGbrJobRules::IsEmpty() const {
  return Layers.isEmpty() && Cmt.isEmpty() && isZero(PadToPad) && isZero(PadToTrack) &&
         isZero(PadToReg) && isZero(TrackToTrack) && isZero(TrackToReg) && isZero(RegToReg) &&
         isZero(MinLine) && isZero(MinRing) && isZero(MinCuToEdge);
}

// Finds the smallest positive of the six clearances; line width, ring and edge distance don't take
// part. Clearances of 0, 0.2 and 0.15 give 0.15.
double TGbrJobRules::MinClear() const {
  if (IsEmpty()) return 0;
  // A start above the 1000 limit marks "nothing found": if no clearance replaces it, the last line
  // returns 0, as it does for a smallest clearance over 1000.
  double m = 1500;
  for (double v : {PadToPad, PadToTrack, PadToReg, TrackToTrack, TrackToReg, RegToReg})
    if (v > 0 && v < m) m = v;
  return m > 1000 ? 0 : m;
}

bool TGbrJobFile::IsEmpty() const {
  return Path.isEmpty() && FileFunc.isEmpty() && Polarity.isEmpty() && FileFormat.isEmpty();
}

QString ColorIDToName(int32_t id) {
  // The high-resolution variants 13 to 19 share the names of 3 to 9.
  static const char* const kNames[] = {"Black",  "Blue", "White",     "Green",
                                       "Yellow", "Red",  "R139G69B19"};
  if (id < 0) return {};
  // The last digit selects the name: 5 and 15 both give "White", while 10, 11 and 12 end in 0 to 2
  // and have none.
  const int32_t n = id % 10;
  return n < 3 ? QString() : QString::fromLatin1(kNames[n - 3]);
}

QString FinishIDToName(int32_t id) {
  static const char* const kNames[] = {
      "None", "ENIG",      "Immersion silver", "Immersion tin", "HASL lead-free", "Soft gold",
      "OSP",  "Hard gold", "HASL SnPb",        "Other",         "ENEPIG"};
  // The table starts at ID 2, so 3 reads index 1, "ENIG". IDs outside 2 to 12 give an empty text.
  return id >= 2 && id <= 12 ? QString::fromLatin1(kNames[id - 2]) : QString();
}

// The reverse of ColorIDToName for its first six names. Any other text, the RGB form of brown
// included, gives 10.
int32_t TGbrJob::ColorNameToID(const QString& name) {
  static const char* const kNames[] = {"Black", "Blue", "White", "Green", "Yellow", "Red"};
  for (int32_t i = 0; i < 6; ++i)
    if (name.compare(QLatin1String(kNames[i]), Qt::CaseInsensitive) == 0) return i + 3;
  return 10;
}

// Accepts several spellings for one finish, such as "HAL SnPb" and "HASL SnPb" for 10. The whole
// text must match, case aside; otherwise the result is 11.
int32_t TGbrJob::FinishNameToID(const QString& name) {
  static const struct {
    const char* name;
    int32_t id;
  } kFinishes[] = {{"None", 2},           {"Immersion gold (ENIG)", 3},
                   {"ENIG", 3},           {"Immersion silver", 4},
                   {"Immersion tin", 5},  {"HAL lead-free", 6},
                   {"HASL lead-free", 6}, {"OSP", 8},
                   {"Hard gold", 9},      {"HAL SnPb", 10},
                   {"HASL SnPb", 10},     {"ENEPIG", 12}};
  for (const auto& f : kFinishes)
    if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return f.id;
  return 11;
}

// Zero, within a small tolerance, means not given and doesn't win the comparison: 0 and 0.1 give
// 0.1. The result is 0 only when neither is given.
float MinNonZero(float a, float b) {
  const bool aZero = std::fabs(a) <= 0.0001f;
  const bool bZero = std::fabs(b) <= 0.0001f;
  if (aZero && bZero) return 0;
  if (aZero) return b;
  if (bZero) return a;
  return std::min(a, b);
}
