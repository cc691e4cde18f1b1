/*
 * Expands a compact table of stack-ups into text lines with five fields, and those lines into
 * records that format themselves for display. The table is parsed once, on the first look-up by
 * layer count; after that the look-ups hand out references to the same stored lines, while records
 * are built anew on each request. The line writer and TStackRec::Create share one field order,
 * with thickness in whole µm, so a change to one needs the same change in the other.
 */
#include "specs/StackCatalogue.h"

#include "platform/NumberFormat.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The catalogue as the business publishes it: per layer count, groups of one thickness in mm
// separated by "; ", each row its ID, its copper (outer class alone below four layers,
// inner/outer from four on, none for bare boards) and its note.
// clang-format off
const struct { int32_t layers; const char16_t* rows; } kCatalogue[] = {
  {0, u"0.51: 20; 0.8: 3; 1: 4; 1.2: 5; 1.6: 1, 101 Hi-Tg; 2: 8; 2.4: 9; 3.2: 22"},
  {1, u"0.105: 1033 ½, 1501 1 flex, 1502 1 flex; 0.51: 1020 1; 0.6: 1102 ½ Hi-Tg; 0.8: 1003 1, 1032 1 Arlon; "
      u"1: 1004 1; 1.2: 1005 1; 1.6: 1001 1, 1015 1 Al, 1023 1 CEM, 1101 1 Hi-Tg, 1006 2; 2: 1008 1, 1016 2; "
      u"2.4: 1009 1, 1010 2; 3.2: 1022 1"},
  {2, u"0.1: 2042 ½, 2501 1 flex; 0.25: 2018 1, 2039 1 RO4350B, 2040 1 RF-35P, 2011 2, 2111 2 Hi-Tg; 0.3: 2035 1; "
      u"0.5: 2019 1, 2030 1 RO4003C, 2036 1 RO4350B, 2020 2; 0.6: 2044 1; 0.71: 2017 2; "
      u"0.8: 2002 1, 2024 1 RO4003C, 2038 1 Arlon, 2047 1 RO4350B, 2025 2 RO4350B, 2126 2 Hi-Tg, 2045 3; "
      u"1: 2004 1, 2104 1 Hi-Tg, 2027 2, 2003 3; 1.2: 2005 1, 2013 2, 2006 3; "
      u"1.6: 2001 1, 2012 1 Polyimide, 2023 1 CEM, 2029 1 CTI>, 2031 1 RO4003C, 2046 1 RO4350B, 2048 1 Al carrier, "
      u"2049 1 Al core, 2101 1 Hi-Tg, 2201 1 Mid-Tg, 2401 1 halofree, 2015 2, 2032 2, 2115 2 Hi-Tg, 2215 2 Mid-Tg, "
      u"2007 3, 2107 3 Hi-Tg, 2207 3 Mid-Tg; "
      u"2: 2008 1, 2108 1 Hi-Tg, 2208 1 Mid-Tg, 2034 2, 2134 2 Hi-Tg, 2234 2 Mid-Tg, 2016 3, 2116 3 Hi-Tg, 2216 3 Mid-Tg; "
      u"2.4: 2009 1, 2109 1 Hi-Tg, 2209 1 Mid-Tg, 2033 2, 2133 2 Hi-Tg, 2233 2 Mid-Tg, 2010 3, 2110 3 Hi-Tg, 2210 3 Mid-Tg; "
      u"3.2: 2022 1, 2037 2, 2043 3"},
  {4, u"0.4: 4055 ½/1; 0.5: 4042 1/1, 4142 1/1 Hi-Tg; "
      u"0.8: 4068 ½/1, 4003 1/1, 4017 1/1, 4067 1/1, 4117 1/1 Hi-Tg, 4073 1/2; "
      u"1: 4069 ½/1, 4004 1/1, 4041 1/1, 4044 1/1, 4051 1/1, 4074 1/2, 4077 1/3; "
      u"1.2: 4070 ½/1, 4011 1/1 µstrip, 4013 1/1, 4024 1/1, 4075 1/2, 4078 1/3, 4082 2/1, 4085 2/2, 4086 2/3; "
      u"1.4: 4046 1/1; "
      u"1.6: 4063 ½/1, 4066 ½/1, 4163 ½/1 Hi-Tg, 4166 ½/1 Hi-Tg, 4001 1/1, 4018 1/1, 4019 1/1, 4026 1/1, 4031 1/1, "
      u"4036 1/1, 4037 1/1 µstrip, 4039 1/1, 4045 1/1, 4050 1/1, 4057 1/1, 4092 1/1, 4101 1/1 Hi-Tg, 4136 1/1 Hi-Tg, "
      u"4201 1/1 Mid-Tg, 4901 1/1 RO4003C, 4006 1/2, 4058 1/2, 4007 1/3, 4023 1/3, 4002 2/1, 4033 2/2, 4048 2/2, "
      u"4056 2/2, 4065 2/2, 4015 2/3, 4089 3/3; "
      u"1.8: 4027 1/1, 4043 1/1, 4127 1/1 Hi-Tg, 4047 1/2, 4049 2/2, 4038 2/3; "
      u"2: 4064 ½/1, 4164 ½/1 Hi-Tg, 4008 1/1, 4061 1/1, 4032 1/2, 4232 1/2 Mid-Tg, 4079 1/3, 4025 2/1, 4016 2/2, "
      u"4052 2/3, 4062 3/3; "
      u"2.4: 4071 ½/1, 4009 1/1, 4030 1/1, 4014 1/2, 4080 1/3, 4083 2/1, 4034 2/2, 4087 2/3, 4090 3/3; "
      u"2.7: 4028 1/1, 4053 1/1, 4060 2/2 buried; 3: 4035 1/1; "
      u"3.2: 4072 ½/1, 4022 1/1, 4059 1/1, 4076 1/2, 4081 1/3, 4084 2/1, 4029 2/2, 4054 2/2, 4088 2/3, 4091 3/3"},
  {6, u"0.5: 6017 1/1; 0.6: 6033 1/1; 0.8: 6032 1/1; 1: 6004 1/1, 6029 1/1 SBU, 6030 1/1, 6104 1/1 Hi-Tg; "
      u"1.2: 6005 1/1, 6105 1/1 Hi-Tg, 6039 1/2, 6041 1/3, 6046 2/1, 6049 2/2, 6054 2/3; 1.4: 6037 1/1; "
      u"1.6: 6001 1/1, 6012 1/1, 6024 1/1, 6026 1/1, 6027 1/1, 6036 1/1, 6038 1/1, 6101 1/1 Hi-Tg, 6112 1/1 Hi-Tg, "
      u"6124 1/1 Hi-Tg, 6126 1/1 Hi-Tg, 6127 1/1 Hi-Tg, 6136 1/1 Hi-Tg, 6201 1/1 Mid-Tg, 6006 1/2, 6106 1/2 Hi-Tg, "
      u"6007 1/3, 6016 2/1, 6015 2/2, 6055 2/3, 6059 3/3; "
      u"1.8: 6002 1/1, 6013 1/1, 6011 1/2; "
      u"2: 6008 1/1, 6108 1/1 Hi-Tg, 6018 1/2, 6042 1/3, 6028 2/1, 6047 2/1, 6050 2/2, 6056 2/3, 6060 3/3; "
      u"2.4: 6009 1/1, 6025 1/1, 6003 1/2, 6043 1/3, 6014 2/1, 6051 2/2, 6057 2/3, 6010 3/3; "
      u"3: 6063 1/1, 6040 1/2, 6044 1/3, 6048 2/1, 6052 2/2, 6031 2/3, 6061 3/3; "
      u"3.2: 6022 1/1, 6122 1/1 Hi-Tg, 6020 1/2, 6045 1/3, 6023 2/1, 6053 2/2, 6058 2/3, 6062 3/3"},
  {8, u"1: 8015 1/1, 8031 1/1; "
      u"1.6: 8001 1/1, 8002 1/1, 8008 1/1, 8010 1/1, 8101 1/1 Hi-Tg, 8110 1/1 Hi-Tg, 8201 1/1 Mid-Tg, 8018 2/2, "
      u"8023 2/3, 8027 3/3; "
      u"1.8: 8016 1/1, 8116 1/1 Hi-Tg; "
      u"2: 8004 1/1, 8104 1/1 Hi-Tg, 8204 1/1 Mid-Tg, 8019 2/2, 8024 2/3, 8028 3/3; "
      u"2.4: 8005 1/1, 8006 1/1, 8014 2/2, 8011 2/3, 8029 3/3; "
      u"2.7: 8007 1/1, 8020 2/2, 8025 2/3, 8030 3/3; "
      u"3.2: 8009 1/1, 8017 1/1, 8022 2/2, 8026 2/3, 8013 3/3"},
  {10, u"1.6: 10001 1/1, 10002 1/1, 10101 1/1 Hi-Tg, 10006 1/2, 10106 1/2 Hi-Tg; "
       u"2.4: 10005 1/1, 10105 1/1 Hi-Tg, 10007 1/2"},
  {12, u"1.6: 12001 1/1, 12101 1/1 Hi-Tg; 2.4: 12005 1/1, 12105 1/1 Hi-Tg"},
  {14, u"1.6: 14001 1/1, 14101 1/1 Hi-Tg; 2: 14002 1/1, 14102 1/1 Hi-Tg; 2.4: 14003 1/1, 14103 1/1 Hi-Tg"},
  {16, u"1.6: 16001 ½/1, 16101 ½/1 Hi-Tg; 2: 16002 ½/1, 16102 ½/1 Hi-Tg; 2.4: 16003 ½/1, 16103 ½/1 Hi-Tg"},
  {18, u"1.6: 18001 ½/1, 18101 ½/1 Hi-Tg; 2: 18002 ½/1, 18102 ½/1 Hi-Tg; 2.2: 18004 1/1; "
       u"2.4: 18003 ½/1, 18103 ½/1 Hi-Tg"},
  {20, u"1.6: 20001 ½/1, 20101 ½/1 Hi-Tg; 2: 20002 ½/1, 20102 ½/1 Hi-Tg; 2.2: 20004 1/1; "
       u"2.4: 20003 ½/1, 20103 ½/1 Hi-Tg"},
  {22, u"2.4: 22101 ½/1 Hi-Tg"},
  {24, u"2.4: 24101 ½/1 Hi-Tg"},
  {26, u"2.4: 26101 ½/1 Hi-Tg"},
  {28, u"3.2: 28101 ½/1 Hi-Tg"},
  {30, u"3.2: 30101 ½/1 Hi-Tg"},
};
// clang-format on

int32_t copperClass(const QString& s) {
  // The half ounce has no whole number, so it is class 0. Text that is no number gives -1, which
  // as an outer class means unset.
  return s == u"½" ? 0 : StrToIntDef(s, -1);
}

// The published text of one layer count as catalogue lines.
QStringList linesOf(int32_t layers, const QString& text) {
  // Under four layers, the group "1.6: 4101 1/1 Hi-Tg" gives "4101|1600|1|1|Hi-Tg". Groups and
  // rows are appended as they are read, so the order of the table text is the catalogue order.
  QStringList lines;
  for (const QString& group : text.split(u"; "_s)) {
    const qsizetype colon = group.indexOf(u':');
    double mm = 0;
    TryStrToFloat(group.left(colon).trimmed(), mm);
    // Rounding is needed because a decimal such as 0.51 has no exact binary form, and its product
    // with 1000 may fall just beside 510. Create accepts whole numbers only.
    const QString thk = IntToStr(Round(mm * 1000));
    for (const QString& row : group.mid(colon + 1).split(u',')) {
      QStringList words = row.trimmed().split(u' ');
      const QString id = words.takeFirst();
      int32_t inner = 0;
      int32_t outer = -1;
      // Bare boards carry no copper word, so what follows their ID is already the note: "101
      // Hi-Tg" becomes "101|1600|0|-1|Hi-Tg". Without the test on layers, the note would be taken
      // for copper.
      if (layers > 0 && !words.isEmpty()) {
        const QStringList cu = words.takeFirst().split(u'/');
        // The outer class is the last part, so a lone "2" gives outer 2 and inner 0, while "2/3"
        // gives inner 2 and outer 3.
        outer = copperClass(cu.last());
        inner = cu.size() > 1 ? copperClass(cu.first()) : 0;
      }
      // The words left over are joined again, so a note such as "Al carrier" survives whole. An
      // empty note still leaves its separator, which keeps five fields in each line. A note must
      // not contain the separator itself, since Create reads the fifth field and nothing after it.
      lines << id + u'|' + thk + u'|' + IntToStr(inner) + u'|' + IntToStr(outer) + u'|' + words.join(u' ');
    }
  }
  return lines;
}

// The static local is filled on the first call and not changed afterwards, so references to its
// lists stay valid for later callers.
const QHash<int32_t, QStringList>& catalogue() {
  static const QHash<int32_t, QStringList> rows = [] {
    QHash<int32_t, QStringList> h;
    for (const auto& c : kCatalogue) h.insert(c.layers, linesOf(c.layers, QString::fromUtf16(c.rows)));
    return h;
  }();
  return rows;
}

QString ounces(int32_t cls) {
  return (cls == 0 ? u"½"_s : IntToStr(cls)) + u"oz"_s;
}

}  // namespace

// Fields are taken from left to right after a reset, so a short line such as "4001|1600" keeps the
// defaults for the rest: Inner 0, Outer -1 and an empty note.
void TStackRec::Create(const QString& line) {
  Clear();
  const QStringList f = line.split(u'|');
  // Also undoes fields already read, so a row is never left with a valid ID beside values that
  // failed to parse.
  const auto bad = [this] {
    ID = -1, Thk = -1, Inner = 0, Outer = -1;
  };
  int32_t v = 0;
  if (f.size() < 1) return;
  if (!TryStrToInt(f[0], v)) return bad();
  ID = v;
  if (f.size() < 2) return;
  if (!TryStrToInt(f[1], v)) return bad();
  Thk = v;
  if (f.size() < 3) return;
  if (!TryStrToInt(f[2], v)) return bad();
  Inner = v;
  if (f.size() < 4) return;
  if (!TryStrToInt(f[3], v)) return bad();
  Outer = v;
  if (f.size() < 5) return;
  Txt = f[4];
}

QString TStackRec::CuText() const {
  // Bare boards have IDs below 1000, and a row that failed to parse has ID -1, so both show
  // nothing. From 4000 on both classes appear: ID 4055 with classes 0 and 1 gives "½oz/1oz", while
  // ID 1033 with outer class 0 gives "½oz".
  if (ID < 1000 || Outer < 0) return {};
  if (ID > 3999) return ounces(Inner) + u'/' + ounces(Outer);
  return ounces(Outer);
}

// The choice is a fixed list of IDs, independent of the table, so a renumbered row must be changed
// here as well.
bool TStackRec::IsStd() const {
  switch (ID) {
    case 1:
    case 1001:
    case 2001:
    case 4001:
    case 6001:
    case 8001: return true;
    default: return false;
  }
}

// The row stays in the catalogue and in the records; within this code the answer only adds the
// star in DisplayText.
bool TStackRec::IsHidden() const {
  static const int32_t kHidden[] = {1022, 1023, 1032, 1033, 1102, 2011, 2017, 2018, 2023, 2029, 2038, 2039,
                                    2040, 2042, 2111, 2401, 4053, 4055, 4060, 6013, 6029, 8015, 20004};
  return std::find(std::begin(kHidden), std::end(kHidden), ID) != std::end(kHidden);
}

QString TStackRec::DisplayText() const {
  // Pads to at least four digits: 20 becomes "0020", while 10001 keeps its five. The same text
  // serves as link target and as visible label.
  const QString id = QStringLiteral("%1").arg(ID, 4, 10, QLatin1Char('0'));
  QString s = u"<a href=\""_s + id + u"\">"_s + id + u"</a> "_s;
  if (IsStd()) s += u"<b>Std </b>"_s;
  if (IsHidden()) s += u"* "_s;
  // Notes are plain text and can hold characters with a meaning in HTML, as in "CTI>" of row 2029,
  // so they are escaped before they join the markup.
  return s + Txt.toHtmlEscaped() + u"<br>"_s;
}

const QStringList& StdBuildRows(int32_t layers) {
  // Static, because the function returns a reference and an unknown layer count needs an empty
  // list that outlives the call.
  static const QStringList none;
  const auto& c = catalogue();
  const auto it = c.constFind(layers);
  return it == c.cend() ? none : *it;
}

TStackRecs StdBuildRecs(int32_t layers) {
  TStackRecs recs;
  for (const QString& line : StdBuildRows(layers)) recs.emplace_back().Create(line);
  return recs;
}

QList<int32_t> StdBuildLayerCounts() {
  QList<int32_t> list;
  // Read from the table and not from the hash, whose iteration order is undefined; the ascending
  // result rests on the table being kept in ascending order.
  for (const auto& c : kCatalogue) list << c.layers;
  return list;
}
