// Layer kinds, copper and drill geometry, flipping, ordering and colours.
#include "geometry/QelLayers.h"

#include "platform/AppPaths.h"
#include "platform/IniFile.h"
#include "platform/NumberFormat.h"

#include <QByteArray>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <memory>

namespace {

bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
bool oneOf(int32_t v, std::initializer_list<int32_t> values) {
  return std::find(values.begin(), values.end(), v) != values.end();
}

// The inner copper IDs come in two ranges of 28, one per polarity, so inner layer n is 1281 + n
// here and 1537 + n in the negative range.
bool isInnerPos(int32_t id) { return in(id, 1282, 1309); }
bool isInnerNeg(int32_t id) { return in(id, 1538, 1565); }

}  // namespace

// Packs the zero-based span into base + 16 * upper + lower, with a separate base for each way the
// two ends fall into the halves 1..16 and 17..28. Span 3 to 20 gives lo = 2, hi = 19 and so 4864 +
// 32 + 3 = 4899. The caller must pass 1 <= innerUpper < innerLower <= 28; nothing is checked here.
int32_t buriedDrillID(int32_t innerUpper, int32_t innerLower) {
  const int32_t lo = innerUpper - 1, hi = innerLower - 1;
  if (lo <= 15 && hi <= 15) return 4608 + 16 * lo + hi;
  if (lo <= 15) return 4864 + 16 * lo + (hi - 16);
  return 5120 + 16 * (lo - 16) + (hi - 16);
}

// Inverse of buriedDrillID. All three bases are multiples of 256, so the low byte holds the two
// packed digits and the range of the ID tells which of them need 16 added back. 4899 has low byte
// 35, which gives lo = 2 and hi = 3 + 16, hence span 3 to 20. Meaningful only when IsBuried()
// holds.
void buriedDrillSpan(int32_t id, int32_t& innerUpper, int32_t& innerLower) {
  const int32_t hi = id >= 4864 ? id % 16 + 16 : id % 16;
  const int32_t lo = id >= 5120 ? (id % 256) / 16 + 16 : (id % 256) / 16;
  innerUpper = lo + 1;
  innerLower = hi + 1;
}

// Visible is derived from the ID only here. SetID and Flip leave it alone, and since the defaulted
// comparison includes it, two objects with the same ID can still be unequal.
TQelLayerID::TQelLayerID(int32_t LayerID)
    : ID(LayerID), Visible(LayerID == 256 || in(LayerID, 512, 769) || LayerID == 1280 || in(LayerID, 4608, 5291)) {}

bool TQelLayerID::IsDrill() const { return in(ID, 512, 767) || ID == 4178 || ID == 4179 || IsBuried(); }

bool TQelLayerID::IsDrillPlt() const {
  return IsDrill() && !in(ID, 528, 543) && !in(ID, 688, 719) && ID != 765;
}

bool TQelLayerID::IsPaste() const {
  return ID == 261 || in(ID, 296, 300) || ID == 775 || in(ID, 784, 836) || ID == 1031 || in(ID, 1040, 1092);
}

bool TQelLayerID::IsMechanical() const {
  return in(ID, 256, 258) || in(ID, 272, 284) || in(ID, 512, 767) || IsBuried();
}

bool TQelLayerID::IsDocumentation() const {
  return in(ID, 128, 135) || in(ID, 144, 151) || ID == 4182 || ID == 4183;
}

bool TQelLayerID::IsTop() const {
  return oneOf(ID, {289, 291, 294, 384, 393, 1280, 1536, 4160, 4168, 4178, 4240}) || in(ID, 768, 777) ||
         in(ID, 784, 836);
}

bool TQelLayerID::IsBottom() const {
  return oneOf(ID, {290, 292, 295, 385, 394, 1281, 1537, 4161, 4169, 4179, 4241}) || in(ID, 1024, 1033) ||
         in(ID, 1040, 1092);
}

// Inner layers alternate by number: odd ones count as upper and even ones as lower, in both
// polarities. Thus 1282 and 1538, both inner layer 1, are upper.
bool TQelLayerID::IsUpper() const { return IsTop() || (IsCopperInner() && InnerLayerNo() % 2 == 1); }
bool TQelLayerID::IsLower() const { return IsBottom() || (IsCopperInner() && InnerLayerNo() % 2 == 0); }

bool TQelLayerID::IsDocumentSetLayer() const {
  if (ID == 4096 || ID == 4182 || ID == 4183) return true;
  // These two would otherwise be accepted through IsDrill() below, so they have to be turned away
  // first.
  if (ID == 4178 || ID == 4179) return false;
  return IsCopper() || IsMask() || IsDrill() || IsFlex() || IsVia() || IsComponent();
}

bool TQelLayerID::IsDocumentSetAssyLayer() const {
  return ID == 1280 || ID == 1281 || IsMask() || IsPnP() || IsComponent() || ID == 4096;
}

// Works by exclusion: an ID that is in none of these lists, even one with no meaning elsewhere,
// counts as a production file.
bool TQelLayerID::IsProductionFile() const {
  if (oneOf(ID, {0, -1, 260, 261, 264, 289, 290, 296, 773, 775, 1029, 1031, 4160, 4161, 4168, 4169})) return false;
  return !(in(ID, 128, 152) || in(ID, 784, 836) || in(ID, 1040, 1092) || in(ID, 1792, 1799) ||
           in(ID, 2048, 2069) || in(ID, 4240, 4269) || in(ID, 4274, 4301));
}

bool TQelLayerID::IsProductionPasteFile() const {
  return oneOf(ID, {296, 299, 300, 768, 769, 775, 1024, 1025, 1031, 1280, 1281, 4160, 4161}) ||
         in(ID, 784, 836) || in(ID, 1040, 1092);
}

bool TQelLayerID::IsPasteInCustomerZip() const {
  return oneOf(ID, {256, 259, 289, 290, 296, 765, 766, 775, 1031}) || in(ID, 784, 836) || in(ID, 1040, 1092);
}

bool TQelLayerID::IsPasteInProductZip() const {
  return IsPasteInCustomerZip() || oneOf(ID, {296, 299, 300, 768, 769, 1024, 1025, 1280, 1281, 4160, 4161});
}

// RFQOnly narrows the answer: the first group is accepted in both cases, the second, with the
// outer copper and masks, only when RFQOnly is false.
bool TQelLayerID::IsProductionAssyFile(bool RFQOnly) const {
  if (IsComponent() || in(ID, 144, 151) || oneOf(ID, {256, 296, 765, 766, 769, 775, 1025, 1031, 4160, 4161}))
    return true;
  return !RFQOnly && oneOf(ID, {384, 385, 768, 1024, 1280, 1281, 4168, 4169});
}

// The parameter hides the method of the same name, so IsTop here is the side of the fixture and
// not of this layer. The IDs in the last list belong to both sides.
bool TQelLayerID::IsProductionTestFixtureFile(bool IsTop) const {
  if (ID == 4176 || ID == 4178) return IsTop;
  if (ID == 4179) return !IsTop;
  return oneOf(ID, {4177, 4180, 4182, 4183, 4184, 4186, 4187});
}

// Counts from 1 within each range, so 0 can serve as "no inner layer"; outer copper gives 0 as
// well. IsConnected and Flip do their arithmetic on this number.
int32_t TQelLayerID::InnerLayerNo() const {
  if (isInnerPos(ID)) return ID - 1281;
  if (isInnerNeg(ID)) return ID - 1537;
  if (IsUser()) return ID - 1791;
  if (in(ID, 4242, 4269)) return ID - 4241;
  if (in(ID, 4274, 4301)) return ID - 4273;
  return 0;
}

// Inner layer 1 is the second copper layer, hence the + 1: ID 1283 is copper layer 3, and 1281 on
// a six-layer board is 6. The inner number is not checked against layers.
int32_t TQelLayerID::CopperLayerNo(int32_t layers) const {
  if (ID == 1280 || ID == 1536) return 1;
  if (ID == 1281 || ID == 1537) return layers;
  if (IsCopperInner()) return InnerLayerNo() + 1;
  return -1;
}

TQelLayerID TQelLayerID::CopperBuddy() const {
  if (IsCopperPos()) return TQelLayerID(ID + 256);
  if (IsCopperNeg()) return TQelLayerID(ID - 256);
  return TQelLayerID(0);
}

// Each of the four ranges holds depths 1 to 16, counted in copper layers beyond the starting
// surface. ID 737 therefore has depth 2. Through and buried drills give 0.
int32_t TQelLayerID::DrillDepth() const {
  if (in(ID, 688, 703)) return ID - 687;
  if (in(ID, 704, 719)) return ID - 703;
  if (in(ID, 720, 735)) return ID - 719;
  if (in(ID, 736, 751)) return ID - 735;
  return 0;
}

// The number of layer steps a drill crosses: its depth when it starts at a surface, the difference
// of its ends when it is buried (17 for span 3 to 20), and 0 for the rest.
int32_t TQelLayerID::DrillDelta() const {
  if (in(ID, 688, 751)) return DrillDepth();
  if (IsBuried()) {
    int32_t upper, lower;
    buriedDrillSpan(ID, upper, lower);
    return lower - upper;
  }
  return 0;
}

namespace {
// Start and stop of a drill, both layer 0 for non-drills.
void drillEnds(const TQelLayerID& l, int32_t layers, int32_t& start, int32_t& stop) {
  const int32_t id = l.ID;
  const int32_t d = l.DrillDepth();
  if (in(id, 688, 703) || in(id, 720, 735)) {
    start = 1281;
    // Inner layers are counted upwards from the bottom here: on six layers, depth 2 stops at 1280
    // + 6 - 2 = 1284, inner layer 3. If the board has fewer inner layers than the depth, the stop
    // is layer 0.
    stop = layers - 2 < d ? 0 : 1280 + layers - d;
  } else if (in(id, 704, 719) || in(id, 736, 751)) {
    start = 1280;
    // Counted down from the top, so depth 2 stops at 1283, inner layer 2, whatever the number of
    // layers, provided the board has that many inner layers.
    stop = layers - 2 < d ? 0 : 1281 + d;
  } else if (l.IsBuried()) {
    int32_t upper, lower;
    buriedDrillSpan(id, upper, lower);
    const int32_t up = 1281 + upper, low = 1281 + lower;
    // Drilled from the nearer surface.
    const bool fromTop = layers < 1 || upper + 1 <= layers / 2;
    start = fromTop ? up : low;
    stop = fromTop ? low : up;
  } else if (l.IsDrill()) {
    start = 1280;
    stop = 1281;
  } else {
    start = stop = 0;
  }
}
}  // namespace

TQelLayerID TQelLayerID::DrillStart(int32_t layers) const {
  int32_t start, stop;
  drillEnds(*this, layers, start, stop);
  return TQelLayerID(start);
}

TQelLayerID TQelLayerID::DrillStop(int32_t layers) const {
  int32_t start, stop;
  drillEnds(*this, layers, start, stop);
  return TQelLayerID(stop);
}

// Works either way round: this layer may be the drill and aID the copper, or the reverse. Two
// drills or two copper layers are never connected.
bool TQelLayerID::IsConnected(int32_t aID, int32_t layers) const {
  const TQelLayerID other(aID);
  if (IsDrill() && !other.IsCopper()) return false;
  if (IsCopper() && !other.IsDrill()) return false;
  const TQelLayerID drill = IsDrill() ? *this : other;
  const TQelLayerID copper = IsDrill() ? other : *this;
  const int32_t n = copper.InnerLayerNo();
  // An inner layer that this board does not have connects to nothing; a board has layers - 2 of
  // them.
  if (copper.IsCopperInner() && n > layers - 2) return false;
  const int32_t id = drill.ID;
  if (drill.IsBlindBottom()) {
    // stopN is 0 when the drill is too deep for the board, and then only the surface it starts
    // from counts as connected. On six layers, 721 stops at inner layer 3 and so reaches inner
    // layers 3 and 4 and the bottom.
    const int32_t stopN = drill.DrillStop(layers).InnerLayerNo();
    return copper.IsBottom() || (copper.IsCopperInner() && stopN > 0 && n >= stopN);
  }
  if (drill.IsBlindTop()) {
    const int32_t stopN = drill.DrillStop(layers).InnerLayerNo();
    return copper.IsTop() || (copper.IsCopperInner() && stopN > 0 && n <= stopN);
  }
  if (id == 765 || id == 766) return copper.IsCopper();
  if (drill.IsBuried()) {
    int32_t upper, lower;
    buriedDrillSpan(id, upper, lower);
    return in(copper.ID, 1281 + upper, 1281 + lower);
  }
  return false;
}

// Inner layer n becomes LayCount - 1 - n, so on six layers 1282 turns into 1285. The layer must
// exist on the board, n <= LayCount - 2, for the result to stay in the inner range. IDs without a
// counterpart are returned unchanged.
int32_t TQelLayerID::Flip(int32_t LayCount, bool CheckOnly) {
  static const int32_t kPairs[][2] = {{150, 151},   {272, 280},   {289, 290},   {291, 292},
                                      {294, 295},   {384, 385},   {393, 394},   {1280, 1281},
                                      {1536, 1537}, {4160, 4161}, {4168, 4169}, {4240, 4241}};
  int32_t r = ID;
  for (const auto& p : kPairs) {
    // Both tests look at ID and not at r, otherwise the second one would swap a pair straight
    // back.
    if (ID == p[0]) r = p[1];
    if (ID == p[1]) r = p[0];
  }
  const int32_t n = InnerLayerNo();
  if (in(ID, 688, 703) || in(ID, 720, 735))
    r = ID + 16;
  else if (in(ID, 704, 719) || in(ID, 736, 751))
    r = ID - 16;
  else if (in(ID, 768, 836))
    r = ID + 256;
  else if (in(ID, 1024, 1092))
    r = ID - 256;
  else if (isInnerPos(ID))
    r = 1280 + LayCount - n;
  else if (isInnerNeg(ID))
    r = 1536 + LayCount - n;
  else if (in(ID, 4242, 4269))
    r = 4274 + LayCount - 2 - n;
  else if (in(ID, 4274, 4301))
    r = 4242 + LayCount - 2 - n;
  else if (IsBuried() && LayCount > 4) {
    int32_t upper, lower;
    buriedDrillSpan(ID, upper, lower);
    // Mirroring also exchanges the ends: on eight layers span 1 to 3 becomes 4 to 6, ID 4610
    // becoming 4661. A four-layer board has only span 1 to 2, which mirrors onto itself, so it
    // needs no work. A span that would leave the range 1 to 28 keeps its ID.
    const int32_t newUpper = LayCount - 1 - lower, newLower = LayCount - 1 - upper;
    if (newUpper >= 1 && newLower <= 28 && newUpper < newLower) r = buriedDrillID(newUpper, newLower);
  }
  if (!CheckOnly) SetID(r);
  return r;
}

// Builds a sort key that puts the drills before the legend and mask of the top, then the copper
// from top to bottom, then the bottom mask and legend. Doubling the copper IDs leaves room to
// place each negative directly after its positive: 1282 gives 6575 and 1538 gives 6576. The
// remaining layers follow in ID order.
int32_t TQelLayerID::ListOrder() const {
  int32_t key;
  if (ID == 260)
    key = 0;
  else if (ID == 256)
    key = 1;
  else if (in(ID, 512, 767) || IsBuried())
    key = ID;
  else if (ID == 769)
    key = 5292;
  else if (ID == 768)
    key = 5293;
  else if (ID == 1280 || isInnerPos(ID))
    key = 2 * ID + 4011;
  else if (ID == 1536 || isInnerNeg(ID))
    key = 2 * ID + 3500;
  else if (ID == 1281)
    key = 6857;
  else if (ID == 1537)
    key = 6858;
  else if (ID == 1024)
    key = 6859;
  else if (ID == 1025)
    key = 6860;
  else if (ID == 775)
    key = 6861;
  else if (ID == 1031)
    key = 6862;
  else
    key = ID + 6863;
  return 0xF000000 + key;
}

// Chooses the drill from its two copper ends, given as positive IDs. An end outside the accepted
// range falls back to its outer surface, so an unusable pair means a through drill, 766. On six
// layers, 1280 to 1283 gives 737 and 1284 to 1281 gives 718 + 6 - 3 = 721, which are the drills
// whose DrillStop leads back to the inner end.
int32_t TQelLayerID::DrillLayerIDFromSpan(int32_t A, int32_t B, int32_t layers) {
  if (!in(A, 1280, 1309)) A = 1280;
  if (!in(B, 1281, 1309)) B = 1281;
  if (A == B || (A == 1280 && B == 1281)) return 766;
  if (A == 1280) return 735 + TQelLayerID(B).InnerLayerNo();
  if (B == 1281) return 718 + layers - TQelLayerID(A).InnerLayerNo();
  const int32_t a = TQelLayerID(A).InnerLayerNo(), b = TQelLayerID(B).InnerLayerNo();
  if (a == 0 || b == 0) return 0;  // A = 1281 with an inner B names no drill
  return buriedDrillID(std::min(a, b), std::max(a, b));
}

// Shallowest first, with through drills at key 0 ahead of them; drills of equal depth keep their
// input order.
void TQelLayerID::SortDrillLayerIDs(std::vector<int32_t>& AIDs) {
  const auto key = [](int32_t id) {
    const TQelLayerID l(id);
    return l.IsBlind() ? l.DrillDepth() : l.DrillDelta();
  };
  std::stable_sort(AIDs.begin(), AIDs.end(), [&](int32_t a, int32_t b) { return key(a) < key(b); });
}

// ---------------------------------------------------------------------------------------------
// Colours (hexadecimal BBGGRR)

int32_t TQelLayerID::DefaultColor() const {
  if (IsPasteEtch()) {
    // Thickness is graded in steps of 10 micrometres from 50, and the integer division drops the
    // rest: 100 and 105 both give k = 5. Steps 0 to 8 raise the green byte, while 16 to 20 (210 to
    // 250 micrometres) raise the blue one.
    const int32_t k = PasteEtchThickness() / 10 - 5;
    if (in(k, 0, 8)) return 0x807000 + k * 0x1000;
    if (k == 9) return 0x908000;
    if (in(k, 16, 20)) return 0xA08000 + (k - 16) * 0x100000;
    return 0xFFFF00;
  }
  if (in(ID, 256, 259) || ID == 262 || ID == 263 || in(ID, 271, 280) || in(ID, 512, 767) || IsBuried())
    return 0x000000;
  // The first three inner layers have their own colours and must be tested before IsCopperInner(),
  // which gives one colour to all the others.
  if (ID == 1282 || ID == 1538) return 0xC08000;
  if (ID == 1283 || ID == 1539) return 0xFF0000;
  if (ID == 1284 || ID == 1540) return 0x800080;
  if (IsCopperInner()) return 0x008400;
  if (in(ID, 336, 352)) return 0xA4FFA4;
  if (in(ID, 4240, 4301)) return 0x719CBD;
  switch (ID) {
    case 260: case 264: return 0xC0DCC0;
    case 289: case 290: return 0x808000;
    case 293: case 384: return 0x268080;
    case 296: case 297: case 4096: return 0x5F73FC;
    case 298: return 0xA349A4;
    case 385: return 0x1F6666;
    case 768: return 0x206A20;
    case 769: case 4097: case 4135: case 4177: case 4184: return 0xFFFFFF;
    case 775: return 0xD4D4D4;
    case 1024: return 0x1B5A1B;
    case 1025: return 0xBFBFBF;
    case 1031: return 0xEBCE87;
    case 1280: case 1536: return 0x0030BF;
    case 1281: case 1537: return 0x002C75;
    case 4129: case 4180: return 0x00FFFF;
    case 4136: return 0xFF00FF;
    case 4137: case 4226: return 0x808000;
    case 4168: case 4169: return 0x00D7FF;
    case 4176: return 0x908070;
    case 4178: return 0x809FFF;
    case 4179: return 0x5595FF;
    case 4186: return 0xE08100;
    case 4187: return 0xE08200;
    case 4224: return 0xC0C0C0;
    case 4225: return 0xF0FBFF;
    case 4227: return 0x578B2E;
    case 4228: return 0x8FBC8F;
    case 4229: return 0x1E69D2;
    case 4230: return 0x8B0000;
    case 4232: return 0x008A00;
    case 4233: return 0x008A8A;
    case 4234: return 0x78C778;
    case 4235: return 0x78C7C7;
    case 4236: return 0x7878C7;
    case 4237: return 0x4040DC;
    case 4238: return 0x0000FF;
    case 4239: return 0x00008B;
    default: return 0xFFFF00;
  }
}

// Overrides a few layers only; everything else comes from DefaultColor().
int32_t TQelLayerID::ClassicColor() const {
  switch (ID) {
    case 768: return 0x1E641E;
    case 775: return 0xEBCE87;
    case 1024: return 0x008040;
    case 1025: return 0xFFFFFF;
    case 1280: case 1536: return 0x0000E8;
    case 1281: case 1537: return 0xFF0000;
    case 1282: case 1538: return 0xFF8000;
    case 1283: case 1539: return 0x0058B0;
    case 4136: return 0xFF00FF;
    case 4137: return 0x0045FF;
    default: return DefaultColor();
  }
}

namespace {

// The viewer asks for every layer on every paint, so the parsed file is kept. A change is seen
// even within the file system's timestamp granularity: the stat data must match, and when the
// file changed too recently for the timestamp to tell, its bytes are compared as well.
struct CustomColorsCache {
  QString path;
  bool exists = false;
  struct stat info {};
  // Time taken just before the bytes were read, compared with the file's own timestamps by
  // settledBefore.
  timespec checkedAt{};
  QByteArray bytes;
  std::unique_ptr<TIniFile> ini;
};

// Inode and device reveal a file that was replaced by another of the same size, and the change
// time reveals one whose modification time was set back.
bool sameStat(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Whether the file changed more than two seconds before it was last read: then equal stat data
// means equal content.
bool settledBefore(const struct stat& info, const timespec& readAt) {
  // Whole seconds are compared, so a change at second 100 counts as settled for a read at 103 but
  // not at 102. A timestamp in the future never settles, which merely makes customColors read the
  // file again each time.
  return readAt.tv_sec - std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec) > 2;
}

// Returns null when the file cannot be found. The pointer belongs to the static cache and holds
// only until a later call replaces the entry, so callers should use it at once. The cache has no
// lock, so calls must not overlap.
const TIniFile* customColors() {
  static CustomColorsCache cache;
  const QString path = ConfigIniPath();
  struct stat info {};
  // Taken before the file is read: if the file changes in between, the stored data is the older
  // one and the next call sees a difference.
  const bool exists = ::stat(QFile::encodeName(path).constData(), &info) == 0;
  if (!exists) {
    // Dropping everything here makes a file that appears later be read afresh.
    cache = CustomColorsCache{};
    cache.path = path;
    return nullptr;
  }
  if (cache.ini && cache.path == path && cache.exists && sameStat(cache.info, info) &&
      settledBefore(info, cache.checkedAt))
    return cache.ini.get();
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  QFile file(path);
  QByteArray bytes;
  if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
  // When only the timestamps differ, the parsed file is kept and just the stat data below is
  // renewed, so that the quick return above can work again.
  if (!cache.ini || cache.path != path || bytes != cache.bytes) {
    cache.ini = std::make_unique<TIniFile>(path);
    cache.bytes = bytes;
  }
  cache.path = path;
  cache.exists = true;
  cache.info = info;
  cache.checkedAt = now;
  return cache.ini.get();
}

}  // namespace

int32_t TQelLayerID::UserColor() const {
  const TIniFile* ini = customColors();
  if (!ini) return DefaultColor();
  // The key is the layer ID in decimal, and a missing entry yields the default colour.
  return ini->ReadInteger(QStringLiteral("CustomColors"), QString::number(ID), DefaultColor());
}

// ---------------------------------------------------------------------------------------------
// TQelLayerColors

TQelLayerColors TQelLayerColors::CreateGrayed() {
  TQelLayerColors colors;
  colors.ResetGrayed();
  return colors;
}

// A miss is answered without being stored, so Count() counts only colours that were set
// explicitly.
int32_t TQelLayerColors::GetItem(int32_t LayerID) const {
  const auto it = fColors.constFind(LayerID);
  return it != fColors.constEnd() ? *it : TQelLayerID(LayerID).DefaultColor();
}

// Replaces the whole table, even when Vals is empty. The text is split at the first equals sign,
// and if a layer occurs twice the later line wins.
void TQelLayerColors::Populate(const QStringList& Vals) {
  fColors.clear();
  for (const QString& line : Vals) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0) continue;
    int32_t id = 0, color = 0;
    if (TryStrToInt(line.left(eq), id) && TryStrToInt(line.mid(eq + 1), color)) fColors.insert(id, color);
  }
}

// Overwrites just these layers and does not clear first, so other colours set earlier remain.
// Negative inner layers are not among them.
void TQelLayerColors::ResetGrayed() {
  for (int32_t id : {260, 769, 1025, 0}) fColors.insert(id, 0x808080);
  for (int32_t id = 1282; id <= 1309; ++id) fColors.insert(id, 0x808080);
  for (int32_t id : {768, 1024}) fColors.insert(id, 0x202020);
  for (int32_t id : {1280, 1281}) fColors.insert(id, 0x404040);
  for (int32_t id : {775, 1031}) fColors.insert(id, 0x000000);
}

// ---------------------------------------------------------------------------------------------
// TQelDwgHoles

TQelDwgHoles::TQelDwgHoles(const QString& Depths, int32_t LayCnt) {
  // The drills are sorted into kinds first because their order of placement matters: top drills
  // each open a column, then bottom drills and finally buried ones fill the gaps. Items that are
  // not integers or not drills are skipped, and drills of no other kind only set fThru.
  std::vector<int32_t> top, bottom, buried;
  for (const QString& item : Depths.trimmed().split(QLatin1Char(','))) {
    int32_t id = 0;
    if (!TryStrToInt(item.trimmed(), id)) continue;
    const TQelLayerID l(id);
    if (!l.IsDrill()) continue;
    if (l.IsBlindTop())
      top.push_back(id);
    else if (l.IsBlindBottom())
      bottom.push_back(id);
    else if (l.IsBuried())
      buried.push_back(id);
    else
      fThru = true;
  }
  const auto cutToFive = [this](std::vector<int32_t>& v) {
    if (v.size() > 5) {
      // Cut before sorting, so the five that stay are the first five in input order.
      v.resize(5);
      fOverflow = true;
    }
    TQelLayerID::SortDrillLayerIDs(v);
  };
  cutToFive(top);
  for (size_t k = 0; k < top.size(); ++k) fDepths[k][0] = top[k];
  cutToFive(bottom);
  TQelLayerID::SortDrillLayerIDs(buried);
  // Puts a drill into the first column where it touches none of the drills already there. On eight
  // layers, a column holding 737, which reaches inner layer 2, refuses a buried span 2 to 4 but
  // takes 3 to 5. If no column accepts it, the drill is left out and fOverflow is set.
  const auto place = [&](int32_t id) {
    const TQelLayerID l(id);
    const int32_t start = l.DrillStart(LayCnt).ID, stop = l.DrillStop(LayCnt).ID;
    for (auto& column : fDepths) {
      for (int32_t& slot : column) {
        if (slot == 0) {
          slot = id;
          return;
        }
        const TQelLayerID there(slot);
        // Testing just the two ends of the new drill is enough because longer buried drills are
        // placed first and a blind drill always reaches a surface, so a new drill cannot enclose
        // an earlier one unnoticed.
        if (there.IsConnected(start, LayCnt) || there.IsConnected(stop, LayCnt)) break;  // refused
      }
    }
    fOverflow = true;
  };
  // The lists are sorted shallowest first, so walking them backwards places the longest drills
  // first.
  for (auto it = bottom.rbegin(); it != bottom.rend(); ++it) place(*it);
  for (auto it = buried.rbegin(); it != buried.rend(); ++it) place(*it);
}

// Column counts from 1 and Layer is a copper number from the top. LayCnt should be the count given
// to the constructor, because the columns were arranged for it. The first drill in the column that
// covers the layer decides.
TQelDwgHoleStatus TQelDwgHoles::LayerStatus(int32_t Column, int32_t Layer, int32_t LayCnt) const {
  if (Column < 1 || Column > 5) return dhsNone;
  for (int32_t id : fDepths[Column - 1]) {
    if (id == 0) continue;
    const TQelLayerID l(id);
    const int32_t s = l.DrillStart(LayCnt).CopperLayerNo(LayCnt);
    const int32_t e = l.DrillStop(LayCnt).CopperLayerNo(LayCnt);
    TQelDwgHoleStatus status = dhsNone;
    // On six layers, 721 has s = 6 and e = 4, so layer 6 is dhsStartFromBot, layer 4 dhsEndFromBot
    // and layer 5 dhsHole.
    if (l.IsBlindBottom()) {
      if (Layer == s)
        status = dhsStartFromBot;
      else if (Layer == e)
        status = dhsEndFromBot;
    } else if (e < s) {
      if (Layer == e)
        status = dhsEndFromBot;
      else if (Layer == s)
        status = dhsEnd;
    } else if (Layer == s) {
      status = dhsStart;
    } else if (Layer == e) {
      status = dhsEnd;
    }
    // Strictly between the ends, in whichever direction the drill runs; the ends themselves were
    // settled above.
    if (status == dhsNone && Layer > std::min(s, e) && Layer < std::max(s, e)) status = dhsHole;
    if (status != dhsNone) return status;
  }
  return dhsNone;
}
