// Model objects, owning lists, class identifiers and the model's shared unit state.
#include "geometry/QelBase.h"

#include "geometry/QelObjectVisitor.h"

#include "platform/BinaryStream.h"
#include "platform/Checked.h"
#include "platform/Exception.h"
#include "platform/NumberFormat.h"

#include <QHash>
#include <QIODevice>

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>

namespace {

// Atomic: boards are drawn on several threads at once, and a drawing may make passing objects.
std::atomic<int32_t> gNextObjectID = 0;
// WriteToStream asks writesName and writesTag, which read this value, so the same object can get a
// different header under another layer ID. Set it before writing a layer's contents. It is a plain
// int with no locking, so one thread at a time may stream.
int32_t gStreamLayerID = 0;
TQelProgress gProgress;

// clang-format off
const char* const kClassIDNames[QelClassIDCount] = {
  "CTQelPoint", "CTQelBox", "CTQelObject", "CTQelPolyStepItem", "CTQelPolygon", "CTQelPolygonAdv",
  "CTQelItem", "CTQelListPoint", "CTQelList", "CTQelListPolyStep", "CTQelListPolygon", "CTQelShape",
  "CTQelShPrimitive", "CTQelShBasic", "CTQelShBrush", "CTQelShButterfly", "CTQelShDonut",
  "CTQelShThermal", "CTQelShRect", "CTQelShRounded", "CTQelShMoire", "CTQelShDrillTool",
  "CTQelShPolygonShape", "CTQelShUserShape", "CTQelShFont", "CTQelShTab", "CTQelFeature", "CTQelArt",
  "CTQelFePadItem", "CTQelFePath", "CTQelFeOutlineItem", "CTQelFePolygonItem", "CTQelFeSegment",
  "CTQelFeLine", "CTQelFeArc", "CTQelFeMech", "CTQelFeHoleItem", "CTQelFeSlotItem",
  "CTQelFeLayerPadItem", "CTQelFeTextItem", "CTQelFeTabItem", "CTQelFeDimmension",
  "CTQelFeDimmensionLine", "CTQelFeDimmensionPoint", "CTQelNetDef", "NetListBlock", "CTQelListStep",
  "CTQelListLayer", "CTQelListInstance", "CTQelListSet", "CTQelListShape", "CTQelListFeature",
  "CTQelGlyphs", "CTQelCollection", "CTQelBoard", "CTQelStepItem", "CTQelStepContainer",
  "CTQelInstanceItem", "CTQelLayerItem", "CTQelSetItem", "CTQelLayerDef", "CTQelArtLayerDef",
  "CTQelMechLayerDef", "CTQelStackupObject", "CTQelStackup", "CTQelStackupItem", "CTQelMaterial",
  "CTQelMaterialItem", "CTQelMaterialRef", "CTQelLayerDefList", "CTQelStackupList",
  "CTQelMaterialList", "CTQelRuleDef", "CTQelFinishDef", "CTQelChangeDef", "CTQelRuleDefList",
  "CTQelFinishDefList", "CTQelChangeDefList", "CTQelSymbol", "CTQelDimensionItem",
  "CTQelFiducialItem", "CTQelInstanceHelperPnl", "CTQelFeComponent",
};
// clang-format on

struct ClassInfo {
  QString name;
  TQelClassID id;
};

// Class names come from the run-time type, demangled once per class and then cached: the
// stream writer asks for every feature it writes.
const ClassInfo& classInfoOf(const std::type_info& type) {
  // The lock covers lookup and insertion together. The reference handed out stays valid after
  // unlocking, because unordered_map does not move its elements on a rehash and no entry is erased
  // or changed here.
  static std::mutex mutex;
  static std::unordered_map<std::type_index, ClassInfo> cache;
  const std::lock_guard<std::mutex> lock(mutex);
  const auto it = cache.find(type);
  if (it != cache.end()) return it->second;
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
  // The demangler allocates its result with malloc, so it has to go back through free. On failure
  // the pointer is null, free does nothing, and the mangled name has already been taken instead.
  std::free(demangled);
  // Class names as stored files carry them, without the scope the class was declared in.
  if (const qsizetype scope = name.lastIndexOf(QLatin1String("::")); scope >= 0) name = name.mid(scope + 2);
  // The identifier is looked up by the name without its scope, as the table holds bare names:
  // TQelFeLine becomes "CTQelFeLine", ordinal 33. A class that is not in the table is cached with
  // QelUnknownClassID.
  return cache.emplace(type, ClassInfo{name, qelClassIDOfName(name)}).first->second;
}

// Decides whether the object header carries the name. The range test relies on the declaration
// order of TQelClassID. Pads are the case that depends on the layer: their names are written only
// under layer IDs 4160 and 4161. QelUnknownClassID is -1 and fails each test.
bool writesName(TQelClassID id) {
  if (id == CTQelShDrillTool || id == CTQelShTab || id == CTQelFeSlotItem || id == CTQelFeTabItem) return true;
  if (id >= CTQelNetDef && id <= CTQelInstanceHelperPnl) return true;
  return id == CTQelFePadItem && (gStreamLayerID == 4160 || gStreamLayerID == 4161);
}

// Decides whether the header carries the tag, which happens only under layer IDs 256 and 260.
// CTQelFeComponent is tested by itself because its ordinal, 82, lies far outside the feature range
// of 26 to 43.
bool writesTag(TQelClassID id) {
  if (gStreamLayerID != 256 && gStreamLayerID != 260) return false;
  return (id >= CTQelShBasic && id <= CTQelShDrillTool) || (id >= CTQelFeature && id <= CTQelFeDimmensionPoint) ||
         id == CTQelFeComponent;
}

}  // namespace

QString qelClassIDName(int ordinal) {
  if (ordinal < 0 || ordinal >= QelClassIDCount) return {};
  // The table is indexed by ordinal, so its order has to match TQelClassID entry for entry; a
  // swapped pair would give wrong names here and wrong class bytes in the stream.
  return QString::fromLatin1(kClassIDNames[ordinal]);
}

TQelClassID qelClassIDOfName(const QString& className) {
  // Built on the first call and then only read; C++ makes the initialisation of a local static
  // thread-safe. "NetListBlock" has no leading "C", so this lookup does not yield its ordinal.
  static const QHash<QString, int> byName = [] {
    QHash<QString, int> h;
    for (int i = 0; i < QelClassIDCount; ++i) h.insert(QString::fromLatin1(kClassIDNames[i]), i);
    return h;
  }();
  return static_cast<TQelClassID>(byName.value(QLatin1Char('C') + className, -1));
}

// ---------------------------------------------------------------------------------------------

// ---------------------------------------------------------------------------------------------
// TQelObject

namespace {
int32_t takeNextObjectID() {
  int32_t id = gNextObjectID.load(std::memory_order_relaxed);
  int32_t next;
  do {
    // The wrap to 0 is why this is a compare-and-swap loop and not a plain fetch_add. When another
    // thread gets in first, the failed exchange reloads id and next is worked out again, so two
    // threads do not take the same step of the counter.
    next = id == 2147483647 ? 0 : id + 1;
  } while (!gNextObjectID.compare_exchange_weak(id, next, std::memory_order_relaxed));
  return next;
}
}  // namespace

TQelObject::TQelObject() : fID(takeNextObjectID()) {}

TQelObject::TQelObject(const TQelObject& ASource)
    : fID(takeNextObjectID()), fTag(ASource.fTag), fName(ASource.fName), fTempStr(ASource.fTempStr) {}

// Neither moves the shared counter nor looks for duplicates: an ID set by hand may equal one that
// the counter gives out later.
void TQelObject::SetID(int32_t AID) {
  if (AID < 0) throw EAssertionFailed();
  fID = AID;
}

// typeid on a polymorphic object yields its most derived class, so subclasses need no override.
// Called from a constructor or destructor, it yields the class whose constructor or destructor is
// running.
TQelClassID TQelObject::ClassID() const { return classInfoOf(typeid(*this)).id; }
QString TQelObject::ClassName() const { return classInfoOf(typeid(*this)).name; }

// Compares the exact run-time class only: a derived object does not match a base one, and ID, tag
// and name play no part.
bool TQelObject::SameProperties(const TQelObject& AQelObject) const {
  return typeid(*this) == typeid(AQelObject);
}

void TQelObject::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) { Visitor.VisitQelObject(*this); }

void TQelObject::WriteToStream(QIODevice& AStream) const {
  const TQelClassID id = ClassID();
  // Polygon steps go out without the class byte, so their header starts with the ID. A drill tool
  // under layer ID 256 gets the full header: class byte 21, ID, name, tag, in this order.
  if (id != CTQelPolyStepItem) BinaryStream::writeUInt8(AStream, static_cast<uint8_t>(id));
  BinaryStream::writeInt32(AStream, fID);
  if (writesName(id)) WriteStringToStream(AStream, fName);
  if (writesTag(id)) BinaryStream::writeInt32(AStream, fTag);
}

QString TQelObject::ToString() const {
  QString detail;
  if (fTag != 0) detail = QStringLiteral("Tag: ") + QString::number(fTag);
  if (!fName.isEmpty()) detail += QStringLiteral(" Name: ") + fName;
  // Drops the leading space left when the tag is 0. Tag 7 and name "A" give "(Tag: 7 Name: A)";
  // tag 0 gives "(Name: A)".
  detail = detail.trimmed();
  QString result = ClassName();
  if (!detail.isEmpty()) result += QStringLiteral(" (") + detail + QLatin1Char(')');
  return result;
}

// Exchanges the base fields only, the IDs included; whatever a derived class adds stays where it
// is.
void TQelObject::SwitchMembers(TQelObject& Obj) {
  std::swap(fID, Obj.fID);
  std::swap(fTag, Obj.fTag);
  fName.swap(Obj.fName);
  fTempStr.swap(Obj.fTempStr);
}

void TQelObject::SwitchNameAndTag() {
  // Kept aside because fTag is overwritten before the name is built from it. Tag 5 with name "12"
  // becomes tag 12 with name "5". Name "x1" becomes tag 0, and its text is lost, so a second call
  // does not bring it back.
  const int32_t oldTag = fTag;
  bool ok = false;
  const int32_t tag = fName.toInt(&ok, 10);  // decimal only: "x1" is no integer here
  fTag = ok ? tag : 0;
  fName = QString::number(oldTag);
}

void TQelObject::WriteStringToStream(QIODevice& AStream, const QString& s) {
  BinaryStream::writeString(AStream, s);
}

// ---------------------------------------------------------------------------------------------
// TQelItem

TQelItem::TQelItem(const TQelItem& ATQelItem) : TQelObject(ATQelItem), BoundBox(ATQelItem.BoundBox) {}

TQelBox TQelItem::CalculateBoundingBox() {
  // Overwrites the stored box as well as returning it, so calling this base version discards a box
  // set earlier.
  BoundBox = TQelBox::Cleared();
  return BoundBox;
}

// Tests the stored box and computes nothing, so BoundBox has to be up to date before the call.
bool TQelItem::IntersectsWith(const TQelBox& ABox) const { return ABox.InterSectsWith(BoundBox); }

QString TQelItem::ToString() const {
  return TQelObject::ToString() + QStringLiteral("\r\nBound box: ") + BoundBox.AsText();
}

// ---------------------------------------------------------------------------------------------
// TQelList

namespace {
// The exact comparison respects case, the containing one does not. An exact match gets no
// preference: searching "top" with contains finds "Topside" if it comes first. An empty wanted
// text is contained in every text.
bool textMatches(const QString& text, const QString& wanted, bool contains) {
  return text == wanted || (contains && text.contains(wanted, Qt::CaseInsensitive));
}
}  // namespace

TQelObject* TQelList::GetItemByID(int32_t AID) const {
  const qsizetype i = IndexOfID(AID);
  return i < 0 ? nullptr : Items(i);
}
// Uses the defaults of IndexOfName: from the start, whole name, case respected. The list keeps
// ownership of the item returned.
TQelObject* TQelList::GetItemByName(const QString& AName) const {
  const qsizetype i = IndexOfName(AName);
  return i < 0 ? nullptr : Items(i);
}
TQelObject* TQelList::GetItemByTag(int32_t ATag) const {
  const qsizetype i = IndexOfTag(ATag);
  return i < 0 ? nullptr : Items(i);
}
TQelObject* TQelList::GetItemByTempStr(const QString& s) const {
  const qsizetype i = IndexOfTempStr(s);
  return i < 0 ? nullptr : Items(i);
}

// A linear scan; with duplicate IDs the first item in list order wins.
qsizetype TQelList::IndexOfID(int32_t AID) const {
  qsizetype i = 0;
  for (const auto& item : *this) {
    if (item->ID() == AID) return i;
    ++i;
  }
  return -1;
}

qsizetype TQelList::IndexOfTag(int32_t ATag) const {
  qsizetype i = 0;
  for (const auto& item : *this) {
    if (item->Tag() == ATag) return i;
    ++i;
  }
  return -1;
}

qsizetype TQelList::IndexOfName(const QString& AName, qsizetype StartIndex, bool Contains) const {
  // A negative start counts as 0, and one past the end finds nothing. To go through all matches,
  // pass the last index found plus one.
  for (qsizetype i = std::max<qsizetype>(StartIndex, 0); i < Count(); ++i)
    if (textMatches(Items(i)->Name(), AName, Contains)) return i;
  return -1;
}

qsizetype TQelList::IndexOfTempStr(const QString& s, qsizetype StartIndex, bool Contains) const {
  for (qsizetype i = std::max<qsizetype>(StartIndex, 0); i < Count(); ++i)
    if (textMatches(Items(i)->TempStr(), s, Contains)) return i;
  return -1;
}

int32_t TQelList::NextUnusedTag(int32_t Start) const {
  std::unordered_set<int32_t> used;
  used.reserve(size_t(Count()));
  // Collecting the tags first spares a scan of the list for each candidate. Tags 1, 2 and 4 with
  // Start 1 give 3; an empty list gives Start. The result is not reserved: a second call returns
  // the same tag until an item takes it.
  for (const auto& item : *this) used.insert(item->Tag());
  int32_t tag = Start;
  while (used.count(tag) != 0) tag = checkedAdd(tag, 1);
  return tag;
}

int TQelList::DeleteByName(const QString& AName) {
  int deleted = 0;
  // Runs backwards so that a deletion does not shift items still to be visited. Unlike
  // GetItemByName, the match is a caseless part of the name: "R1" also removes "R10", and an empty
  // text removes every item.
  for (qsizetype i = Count() - 1; i >= 0; --i) {
    if (Items(i)->Name().contains(AName, Qt::CaseInsensitive)) {
      Delete(i);
      ++deleted;
    }
  }
  return deleted;
}

std::unique_ptr<TQelObject> TQelList::Replace(std::unique_ptr<TQelObject> AQelObject, qsizetype AIndex) {
  if (AIndex >= Count()) return AQelObject;
  Put(AIndex, std::move(AQelObject));  // the old item is freed here
  return nullptr;
}

void TQelList::Shift(qsizetype ANewStartIndex) {
  const qsizetype count = Count();
  // Also keeps the remainder below from dividing by zero.
  if (count == 0) return;
  // Moving the last item to the front (count - ANewStartIndex) times is a right rotation.
  const qsizetype k = (((count - ANewStartIndex) % count) + count) % count;
  // With five items A to E and ANewStartIndex 2, k is 3 and the order becomes C D E A B: the item
  // at the given index comes first. Indexes outside the list wrap, so -1 gives k = 1 and puts E
  // first.
  if (k == 0) return;
  std::vector<std::unique_ptr<TQelObject>> items;
  items.reserve(size_t(count));
  while (Count() > 0) items.push_back(ExtractAt(0));
  std::rotate(items.begin(), items.end() - k, items.end());
  for (auto& item : items) Add(std::move(item));
}

TQelObject* TQelList::SameProperties(const TQelObject& AQelObject) const {
  for (const auto& item : *this)
    if (AQelObject.SameProperties(*item)) return item.get();
  return nullptr;
}

// Compares position by position, so equal items in a different order do not match; two empty lists
// do.
bool TQelList::SameProperties(const TQelList& AQelList) const {
  if (Count() != AQelList.Count()) return false;
  for (qsizetype i = 0; i < Count(); ++i)
    if (!Items(i)->SameProperties(*AQelList.Items(i))) return false;
  return true;
}

namespace {
// The original comparison subtracts the keys with overflow checking: keys more than 2147483647
// apart raise. Checking the extremes up front raises before any item has moved.
template <class Key>
void checkKeySpread(const TQelList& list, Key key) {
  if (list.Count() < 2) return;
  // 64-bit, because two 32-bit keys can lie up to 4294967295 apart.
  int64_t lo = INT64_MAX, hi = INT64_MIN;
  for (const auto& item : list) {
    lo = std::min<int64_t>(lo, key(*item));
    hi = std::max<int64_t>(hi, key(*item));
  }
  // Tags 0 and 2147483647 still pass; -1 and 2147483647 raise.
  if (hi - lo > 2147483647) throw EIntOverflow();
}
}  // namespace

void TQelList::SortByID() {
  const auto key = [](const TQelObject& o) { return o.ID(); };
  checkKeySpread(*this, key);
  Sort([&](const TQelObject* a, const TQelObject* b) { return key(*a) < key(*b); });
}

void TQelList::SortByTag() {
  const auto key = [](const TQelObject& o) { return o.Tag(); };
  checkKeySpread(*this, key);
  Sort([&](const TQelObject* a, const TQelObject* b) { return key(*a) < key(*b); });
}

void TQelList::SortByName() {
  // QString compares by UTF-16 code unit, not by the user's language: "Z" sorts before "a", and
  // "R10" before "R2".
  Sort([](const TQelObject* a, const TQelObject* b) { return a->Name() < b->Name(); });
}

TQelClassID TQelList::ClassID() const { return classInfoOf(typeid(*this)).id; }

void TQelList::AcceptQelObjectVisitor(TQelObjectVisitor& Visitor) { Visitor.VisitQelList(*this); }

void TQelList::WriteToStream(QIODevice& AStream) const {
  BinaryStream::writeUInt8(AStream, static_cast<uint8_t>(ClassID()));
  // The count precedes the items, so a reader knows how many follow. The items then write
  // themselves through their own WriteToStream.
  BinaryStream::writeInt32(AStream, checkedNarrow<int32_t>(Count()));
  for (const auto& item : *this) item->WriteToStream(AStream);
}

// ---------------------------------------------------------------------------------------------
// Unit state

void TQelProgress::Init(uint8_t AStepCount) {
  // Step is cleared before the new count is stored. Percent loads the count first, so a reader
  // that sees the new count cannot pair it with the old step.
  Step = 0;
  Fraction = 0;
  StepCount = AStepCount;
}

uint8_t TQelProgress::Advance(int ASteps) {
  // Cleared before Step moves: at step 2 of 4 with fraction 1, a reading between the two stores
  // shows 50 percent, where the opposite order would show 100.
  Fraction = 0;
  // Added as int, so the sum cannot wrap at 255 before it is clamped; a negative ASteps goes back,
  // at most to 0. Load and store are separate, so only one thread may advance.
  const auto step = static_cast<uint8_t>(std::clamp<int>(Step + ASteps, 0, StepCount));
  Step = step;
  return step;
}

uint8_t TQelProgress::Percent() const {
  // Read once, so that the zero test and the division use the same value even if Init runs in
  // between.
  const uint8_t count = StepCount;
  if (count == 0) return 0;
  const int64_t percent = Round((Step + double(Fraction)) / count * 100);
  // Needed when the last step still carries a fraction: step 4 of 4 with 0.5 works out at about
  // 112 and is shown as 100.
  return static_cast<uint8_t>(std::clamp<int64_t>(percent, 0, 100));
}

int32_t QelNextObjectID() { return gNextObjectID.load(std::memory_order_relaxed); }
void SetQelNextObjectID(int32_t AValue) { gNextObjectID = AValue; }
int32_t QelStreamLayerID() { return gStreamLayerID; }
void SetQelStreamLayerID(int32_t AValue) { gStreamLayerID = AValue; }
TQelProgress& QelProgress() { return gProgress; }

void resetQelUnitStateForTesting() {
  // The next object gets ID 1 again, while objects still alive keep theirs, so IDs may repeat. The
  // class name cache stays, as it depends on the types alone.
  gNextObjectID = 0;
  gStreamLayerID = 0;
  gProgress.Init(0);
}
