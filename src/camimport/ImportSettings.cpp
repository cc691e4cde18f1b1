/*
 * Moves the import settings between an ini file and an ImportSettings value, and supplies the
 * option lists and cutter sizes that the stored numbers refer to. Read starts from a
 * default-constructed value and uses its members as fallbacks, so the header's initialisers are
 * the single place for those defaults. Write stores the values under the same groups and keys,
 * which must stay equal in both. The option lists are filtered copies of two fixed tables, in
 * which the ID and not the position identifies an item.
 */
#include "camimport/ImportSettings.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <array>

namespace {

// These group names are part of the stored format: renaming one makes Read miss the users'
// existing values and fall back to defaults.
const QString kImport = QStringLiteral("Import");
const QString kPaths = QStringLiteral("Paths");
const QString kMain = QStringLiteral("Main");

// The specification's lists as ID=text; each option list leaves some of them out.
// clang-format off
const std::vector<OptionItem>& finishes() {
  // The table is built on the first call and lives until the program ends, so returning a
  // reference to it is sound.
  static const std::vector<OptionItem> items = {
      {2, QStringLiteral("None")}, {3, QStringLiteral("ENIG gold (Ni/Au)")}, {4, QStringLiteral("Immersion silver")},
      {5, QStringLiteral("Immersion tin")}, {6, QStringLiteral("Lead-free HASL [2-40um]")},
      {7, QStringLiteral("Soft gold (wire bondable)")}, {8, QStringLiteral("OSP")},
      {9, QStringLiteral("Plated gold (electrolytic)")}, {10, QStringLiteral("HASL (non-RoHS)")},
      {11, QStringLiteral("Other (see specification)")}, {12, QStringLiteral("ENEPIG gold (Ni/Pd/Au)")}};
  return items;
}
const std::vector<OptionItem>& colours() {
  // The IDs have gaps (11 and 12 are absent), so an ID must not be used as an index into this
  // table.
  static const std::vector<OptionItem> items = {
      {2, QStringLiteral("None")}, {3, QStringLiteral("Black")}, {4, QStringLiteral("Blue")}, {5, QStringLiteral("White")},
      {6, QStringLiteral("Green")}, {7, QStringLiteral("Yellow")}, {8, QStringLiteral("Red")}, {9, QStringLiteral("Brown")},
      {10, QStringLiteral("Other (see spec)")}, {13, QStringLiteral("Black (Hi-res)")}, {14, QStringLiteral("Blue (Hi-res)")},
      {15, QStringLiteral("White (Hi-res)")}, {16, QStringLiteral("Green (Hi-res)")}, {17, QStringLiteral("Yellow (Hi-res)")},
      {18, QStringLiteral("Red (Hi-res)")}, {19, QStringLiteral("Brown (Hi-res)")}};
  return items;
}
// clang-format on

template <class Keep>
std::vector<OptionItem> filtered(const std::vector<OptionItem>& all, Keep keep) {
  // The result holds copies in table order, so callers may change their list without touching the
  // shared table.
  std::vector<OptionItem> out;
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [&](const OptionItem& i) { return keep(i.id); });
  return out;
}

}  // namespace

QStringList CutterDiameterTexts() {
  return {QStringLiteral("2.4"), QStringLiteral("2.0"), QStringLiteral("1.6"),
          QStringLiteral("1.0"), QStringLiteral("0.8")};
}

int32_t CutterDiameterNm(int32_t index) {
  // The order must match CutterDiameterTexts entry by entry, since one index serves both: the
  // default contour 2 is "1.6" there and 1600000 nm here.
  constexpr std::array<int32_t, 5> kNm = {2400000, 2000000, 1600000, 1000000, 800000};
  // The index can come straight from an ini file, where Read does not check its range. Both -1 and
  // 5 give 2400000.
  return index >= 0 && index < int32_t(kNm.size()) ? kNm[size_t(index)] : kNm[0];
}

std::vector<OptionItem> SurfaceFinishItems() {
  // This leaves 2 to 6, 8, 10 and 12. The default finishes in ImportSettings, both 6, must stay
  // among them to be selectable.
  return filtered(finishes(), [](int32_t id) { return id != 7 && id != 9 && id != 11; });
}

std::vector<OptionItem> SolderMaskItems() {
  // From the present table only 2 to 8 pass. The second condition matches nothing yet, but would
  // let in an entry added above 20.
  return filtered(colours(), [](int32_t id) { return id < 9 || id > 20; });
}

std::vector<OptionItem> LegendItems() {
  return filtered(colours(), [](int32_t id) {
    // This leaves 2, 3, 4, 5, 7 and 15. A new colour shows up among the legends unless its ID
    // falls into one of these ranges.
    return id != 6 && !(id >= 8 && id <= 14) && !(id >= 16 && id <= 20);
  });
}

ImportSettings ImportSettings::Read(const TIniFile& ini, const QString& startFolder) {
  ImportSettings s;
  // The third argument is still the member's initial value at this point, so a missing key keeps
  // the header's default. Values are taken as stored, without a range check.
  s.LoadMode = ini.ReadInteger(kImport, QStringLiteral("LoadMode"), s.LoadMode);
  // The paths have no fixed default in the struct, so the caller's start folder stands in for a
  // missing key.
  s.LoadPath = ini.ReadString(kPaths, QStringLiteral("LoadPath"), startFolder);
  s.SaveMode = ini.ReadInteger(kImport, QStringLiteral("SaveMode"), s.SaveMode);
  s.SavePath = ini.ReadString(kPaths, QStringLiteral("SavePath"), startFolder);
  s.DefaultFinish = ini.ReadInteger(kImport, QStringLiteral("DefaultFinish"), s.DefaultFinish);
  s.DefaultSolder = ini.ReadInteger(kImport, QStringLiteral("DefaultSolder"), s.DefaultSolder);
  s.DefaultLegend = ini.ReadInteger(kImport, QStringLiteral("DefaultLegend"), s.DefaultLegend);
  s.DefaultContour = ini.ReadInteger(kImport, QStringLiteral("DefaultContour"), s.DefaultContour);
  s.ProtoFinish = ini.ReadInteger(kImport, QStringLiteral("ProtoFinish"), s.ProtoFinish);
  s.ProtoSolder = ini.ReadInteger(kImport, QStringLiteral("ProtoSolder"), s.ProtoSolder);
  s.ProtoLegend = ini.ReadInteger(kImport, QStringLiteral("ProtoLegend"), s.ProtoLegend);
  s.NameLinking = ini.ReadBool(kImport, QStringLiteral("NameLinking"), s.NameLinking);
  s.AutoLink = ini.ReadBool(kImport, QStringLiteral("AutoLink"), s.AutoLink);
  s.MinTol = ini.ReadInteger(kImport, QStringLiteral("MinTol"), s.MinTol);
  s.MinRing = ini.ReadInteger(kImport, QStringLiteral("MinRing"), s.MinRing);
  s.OpenFiles = ini.ReadBool(kImport, QStringLiteral("OpenFiles"), s.OpenFiles);
  s.DisableEstimates =
      ini.ReadBool(kImport, QStringLiteral("DisableEstimates"), s.DisableEstimates);
  s.TitleBlockStackup =
      ini.ReadBool(kMain, QStringLiteral("TitleBlockStackup"), s.TitleBlockStackup);
  // This key and ShowWarnings are read for every user, although Write stores them only for office
  // users.
  s.TestPath = ini.ReadString(kImport, QStringLiteral("TestPath"), startFolder);
  s.ShowWarnings = ini.ReadBool(kImport, QStringLiteral("ShowWarnings"), s.ShowWarnings);
  return s;
}

// Defaults are stored like chosen values. After the first write, a default changed in the header
// or a different start folder no longer reaches that ini file for the keys written here.
void ImportSettings::Write(TIniFile& ini, bool office) const {
  ini.WriteInteger(kImport, QStringLiteral("LoadMode"), LoadMode);
  ini.WriteString(kPaths, QStringLiteral("LoadPath"), LoadPath);
  ini.WriteInteger(kImport, QStringLiteral("SaveMode"), SaveMode);
  ini.WriteString(kPaths, QStringLiteral("SavePath"), SavePath);
  ini.WriteInteger(kImport, QStringLiteral("DefaultFinish"), DefaultFinish);
  ini.WriteInteger(kImport, QStringLiteral("DefaultSolder"), DefaultSolder);
  ini.WriteInteger(kImport, QStringLiteral("DefaultLegend"), DefaultLegend);
  ini.WriteInteger(kImport, QStringLiteral("DefaultContour"), DefaultContour);
  ini.WriteInteger(kImport, QStringLiteral("ProtoFinish"), ProtoFinish);
  ini.WriteInteger(kImport, QStringLiteral("ProtoSolder"), ProtoSolder);
  ini.WriteInteger(kImport, QStringLiteral("ProtoLegend"), ProtoLegend);
  ini.WriteBool(kImport, QStringLiteral("AutoLink"), AutoLink);
  ini.WriteBool(kImport, QStringLiteral("NameLinking"), NameLinking);
  ini.WriteInteger(kImport, QStringLiteral("MinTol"), MinTol);
  ini.WriteInteger(kImport, QStringLiteral("MinRing"), MinRing);
  ini.WriteBool(kImport, QStringLiteral("OpenFiles"), OpenFiles);
  ini.WriteBool(kImport, QStringLiteral("DisableEstimates"), DisableEstimates);
  // This is the one key outside [Import] and [Paths]; it must stay in [Main], where Read looks for
  // it.
  ini.WriteBool(kMain, QStringLiteral("TitleBlockStackup"), TitleBlockStackup);
  // For other users the two keys are left as they are in the file, neither overwritten nor
  // removed.
  if (office) {
    ini.WriteString(kImport, QStringLiteral("TestPath"), TestPath);
    ini.WriteBool(kImport, QStringLiteral("ShowWarnings"), ShowWarnings);
  }
}
