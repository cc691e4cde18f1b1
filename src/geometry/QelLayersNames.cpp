// Layer names, sides, styles, file suffixes, X2 file functions and process names. The suffixes
// and file functions are read back by the recognition and must stay exactly as they are.
#include "geometry/QelLayers.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Turns the numeric ID of a layer into the texts and codes written for it: display name, side,
// style, process names, export suffix and X2 file function. The ID is looked up as a single value
// or as part of a range, where its offset from the range's first ID gives a drill depth, inner
// layer number or etch thickness. Some results feed others: TovikProcessName cuts its file name
// out of FileSuffix, FileSuffix takes its etch digits from PasteEtchThickness, and
// GerberFileFunction falls back to LayerName. A changed text can therefore reach more than one
// output.
bool in(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

QString num(int64_t v) { return QString::number(v); }
// Pads with a zero, so 5 becomes "05". The recognition reads a fixed three characters, dash
// included, from numbered suffixes such as "-05.gbr", so the width matters.
QString twoDigits(int32_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Kinds in ID order: the index is id - 768 on the top side and id - 1024 on the bottom, so entry
// 7, the paste mask, belongs to 775 and 1031. The mask tables in FileSuffix and GerberFileFunction
// follow the same order, and a new kind must take the same place in them.
const char* const kMaskKinds[] = {"Solder mask", "Legend",      "Carbon",     "Gold",    "Peel off",
                                  "Glue mask",   "Kapton tape", "Paste mask", "Ferrite", "Coating"};

// Copper numbers of a buried span's ends.
void buriedCopperNumbers(int32_t id, int32_t& upper, int32_t& lower) {
  // The span comes back as inner layer numbers. Copper 1 is the top side, so inner 1 is copper 2,
  // and a span from I1 to I2 becomes 2 and 3.
  buriedDrillSpan(id, upper, lower);
  ++upper;
  ++lower;
}

}  // namespace

// Single IDs are settled in the switch before the ranges are tested, which lets the first ID of a
// family have its own wording: 512 is "Drill", 513 is "Drill 1". Rewording a name is not purely
// cosmetic, because IDs without a file function of their own carry this text into the exported
// Gerber attribute.
QString TQelLayerID::LayerName() const {
  const int32_t id = ID;
  const auto text = [](const char* s) { return QString::fromLatin1(s); };
  switch (id) {
    case -1: return text("Not selected");
    case 0: return text("Not used");
    case 144: return text("Assembly Instructions");
    case 145: return text("Assembly Drawing");
    case 146: return text("Assembly Drawing (bottom)");
    case 147: return text("Parts List");
    case 148: return text("Pick&Place");
    case 149: return text("Pick&Place (bottom)");
    case 150: return text("Assembly Drawing Top");
    case 151: return text("Assembly Drawing Bottom");
    case 152: return text("Drill Drawing");
    case 256: return text("Contour");
    case 257: return text("Routing plated");
    case 258: return text("Routing unplated");
    case 259: return text("Scoring");
    case 260: return text("Board outline");
    case 261: return text("Stencil frame");
    case 262: return text("Tab removal");
    case 263: return text("Contour compensated");
    case 264: return text("Board (previous)");
    case 271: return text("Outer profile");
    case 272: return text("Depth routing top");
    case 280: return text("Depth routing bottom");
    case 281: return text("Bevel edge");
    case 284: return text("Rigid/Flex regions");
    case 289: return text("Paste mask top (orig.)");
    case 290: return text("Paste mask bottom (orig.)");
    case 293: return text("Keep in paste data");
    case 296: return text("Stencil fiducials");
    case 297: return text("Stencil fiducials top");
    case 298: return text("Stencil fiducials bottom");
    case 299: return text("Stencil frame protection text");
    case 300: return text("Stencil fiducial side text");
    case 336: return text("Core");
    case 352: return text("Prepreg");
    case 369: return text("Tented vias");
    case 370: return text("Tented/covered vias");
    case 371: return text("Plugged vias");
    case 372: return text("Plugged/covered vias");
    case 373: return text("Filled vias");
    case 374: return text("Filled/covered vias");
    case 375: return text("Capped vias");
    case 380: return text("Press-fit holes");
    case 381: return text("Countersink top");
    case 382: return text("Countersink bottom");
    case 384: return text("Cover layer top");
    case 385: return text("Cover layer bottom");
    case 392: return text("Stiffener");
    case 393: return text("Stiffener top");
    case 394: return text("Stiffener bottom");
    case 512: return text("Drill");
    case 528: return text("NP Drill");
    case 688: return text("Backdrill 1 layer from bot");
    case 704: return text("Backdrill 1 layer from top");
    case 765: return text("Drill through unplated");
    case 766: return text("Drill through");
    case 767: return text("Drill template");
    case 1280: return text("Copper top");
    case 1281: return text("Copper bottom");
    case 1536: return text("Copper top (negative)");
    case 1537: return text("Copper bottom (negative)");
    case 3840: return text("All layers");
    case 3841: return text("Top layers");
    case 3842: return text("Bottom layers");
    case 3843: return text("Upper layers");
    case 3844: return text("Lower layers");
    case 3845: return text("Copper layers");
    case 3846: return text("Outer copper layers");
    case 3847: return text("Inner copper layers");
    case 3848: return text("Inner upper Cu layers");
    case 3849: return text("Inner lower Cu layers");
    case 3882: return text("All drill");
    case 3883: return text("All through drill");
    case 3884: return text("All buried drill");
    case 4096: return text("Remarks");
    case 4097: return text("HighLight");
    case 4113: return text("Position of UL-mark on TOP NOTATION ");
    case 4114: return text("Position of UL-mark on BOTTOM NOTATION ");
    case 4115: return text("Position of UL-mark on TOP SOLDER MASK ");
    case 4116: return text("Position of UL-mark on BOTTOM SOLDER MASK ");
    case 4128: return text("Product number");
    case 4129: return text("Instance highlight");
    case 4135: return text("Errors");
    case 4136: return text("Depanel milling");
    case 4137: return text("Depanel fixture");
    case 4144: return text("Engraver region");
    case 4145: return text("Engraver text");
    case 4160: return text("Pick&Place top");
    case 4161: return text("Pick&Place bottom");
    case 4168: return text("Test pads top");
    case 4169: return text("Test pads bottom");
    case 4176: return text("Test jig and active area");
    case 4177: return text("Test fixture contour");
    case 4178: return text("Test fixture upper");
    case 4179: return text("Test fixture lower");
    case 4180: return text("Test fixture legend");
    case 4182: return text("Test fixture annotation");
    case 4183: return text("Test fixture drawing");
    case 4184: return text("Test interface board");
    case 4186: return text("Test fixture material");
    case 4187: return text("Test fixture thickness");
    case 4224: return text("Pallet above top");
    case 4225: return text("Pallet above top 2");
    case 4226: return text("Pallet outline");
    case 4227: return text("Pallet upper PCB surface");
    case 4228: return text("Pallet lower PCB surface");
    case 4229: return text("Pallet bottom surface");
    case 4230: return text("Pallet opening");
    case 4232: return text("Pallet floor");
    case 4233: return text("Pallet pocket depth 1");
    case 4234: return text("Pallet pocket depth 2");
    case 4235: return text("Pallet pocket depth 3");
    case 4236: return text("Pallet underside");
    case 4237: return text("Pallet underside depth 1");
    case 4238: return text("Pallet underside depth 2");
    case 4239: return text("Pallet underside depth 3");
    case 4240: return text("Component top");
    case 4241: return text("Component bottom");
    default: break;
  }
  if (in(id, 128, 135)) return text("Documentation");
  // Both families start on a multiple of 16, so the remainder is the running number: 513 % 16 = 1
  // up to 527 % 16 = 15.
  if (in(id, 513, 527)) return QStringLiteral("Drill ") + num(id % 16);
  if (in(id, 529, 543)) return QStringLiteral("NP Drill ") + num(id % 16);
  // The singular wording for a depth of one layer sits in the switch as 688 and 704, so these two
  // ranges start one ID later.
  if (in(id, 689, 703)) return QStringLiteral("Backdrill ") + num(DrillDepth()) + QStringLiteral(" layers from bot");
  if (in(id, 705, 719)) return QStringLiteral("Backdrill ") + num(DrillDepth()) + QStringLiteral(" layers from top");
  if (in(id, 720, 735))
    return QStringLiteral("Drill blind bottom, ") + num(DrillDepth()) + QStringLiteral(" layers deep");
  if (in(id, 736, 751)) return QStringLiteral("Drill blind top, ") + num(DrillDepth()) + QStringLiteral(" layers deep");
  if (in(id, 768, 777)) return text(kMaskKinds[id - 768]) + QStringLiteral(" top");
  if (in(id, 1024, 1033)) return text(kMaskKinds[id - 1024]) + QStringLiteral(" bottom");
  // The difference is the thickness in tens of micrometres, and the literal supplies the last
  // zero: 784 - 779 = 5 gives "50 um", 804 - 779 = 25 gives "250 um". The constant subtracted is
  // five below the start of its range in all four lines. The values must agree with
  // PasteEtchThickness and with the offsets the recognition adds back.
  if (in(id, 784, 804)) return num(id - 779) + QStringLiteral("0 um, etch top, squeegee side");
  if (in(id, 816, 836)) return num(id - 811) + QStringLiteral("0 um, etch top, PCB side");
  if (in(id, 1040, 1060)) return num(id - 1035) + QStringLiteral("0 um, etch bottom, squeegee side");
  if (in(id, 1072, 1092)) return num(id - 1067) + QStringLiteral("0 um, etch bottom, PCB side");
  // There is room for 28 inner layers, and the negative twin of a layer lies 256 higher: 1282 and
  // 1538 are both inner 1.
  if (in(id, 1282, 1309)) return QStringLiteral("Inner ") + num(InnerLayerNo());
  if (in(id, 1538, 1565)) return QStringLiteral("Inner ") + num(InnerLayerNo()) + QStringLiteral(" (negative)");
  if (IsUser()) return QStringLiteral("User layer ") + num(InnerLayerNo());
  if (in(id, 4099, 4103)) return text("Symbol");
  if (in(id, 4242, 4269)) return QStringLiteral("Embedded component above inner ") + num(InnerLayerNo());
  if (in(id, 4274, 4301)) return QStringLiteral("Embedded component below inner ") + num(InnerLayerNo());
  // The name counts inner layers, while the suffix and the file function count copper layers and
  // are one higher: "I1 to I2" here is "-d2-3" in a file name.
  if (IsBuried()) {
    int32_t upper, lower;
    buriedDrillSpan(id, upper, lower);
    return QStringLiteral("Drill buried, I") + num(upper) + QStringLiteral(" to I") + num(lower);
  }
  // The number in brackets keeps the ID recoverable: GerberFileFunction writes
  // "Other,Unknown(4181)" for 4181, and the recognition parses 4181 out of it again.
  return QStringLiteral("Unknown(") + num(id) + QLatin1Char(')');
}

// Covers a few reference, internal and highlight IDs and returns an empty string for the rest. The
// numbered ones count from zero, so 2048 is "Internal0" and 2069 is "Internal21". The X2 attribute
// value does not come from here but from GerberFileFunction.
QString TQelLayerID::FileFunction() const {
  if (ID == 291 || ID == 294) return QStringLiteral("PasteTop reference");
  if (ID == 292 || ID == 295) return QStringLiteral("PasteBottom reference");
  if (in(ID, 2048, 2069)) return QStringLiteral("Internal") + num(ID - 2048);
  if (ID == 4097) return QStringLiteral("Highlight layer");
  return {};
}

// Explicit top IDs and ranges are tested first, then the bottom ones, then inner copper. A buried
// drill joins inner layers and gets lsNA, which differs from lsNone, the answer for IDs with no
// side at all, such as the through drill 766.
TLayerSide TQelLayerID::LayerSide() const {
  const int32_t id = ID;
  for (int32_t v : {289, 291, 294, 384, 393, 1280, 1536, 2048, 2054, 2056, 2058, 4160, 4168, 4178})
    if (id == v) return lsTop;
  // Drills that start from the top count as top: 704 to 719 are backdrills and 736 to 751 blind
  // drills. The range 784 to 836 takes in both top etch ranges together with the unused gap from
  // 805 to 815; 1040 to 1092 does the same below for the bottom.
  if (in(id, 704, 719) || in(id, 736, 751) || in(id, 768, 777) || in(id, 784, 836)) return lsTop;
  for (int32_t v : {290, 292, 295, 385, 394, 1281, 1537, 2049, 2055, 2057, 2059, 4161, 4169, 4179})
    if (id == v) return lsBottom;
  if (in(id, 688, 703) || in(id, 720, 735) || in(id, 1024, 1033) || in(id, 1040, 1092)) return lsBottom;
  if (IsCopperInner()) return lsInner;
  if (IsBuried()) return lsNA;
  return lsNone;
}

// The first match wins. The route ranges leave out 260 on purpose of the next test, which counts
// the board outline with the user layers. IDs that match nothing, for example the Kapton tape
// masks 774 and 1030, end as lyNone.
TLayerStyle TQelLayerID::LayerStyle() const {
  const int32_t id = ID;
  if (in(id, 256, 259) || in(id, 262, 264) || in(id, 272, 280)) return lyRoute;
  if (id == 260 || IsUser()) return lyUser;
  if (id == 291 || id == 292 || id == 294 || id == 295 || in(id, 2048, 2069) || id == 4097) return lyInternal;
  if (id == 336) return lyCore;
  if (id == 352) return lyPrepreg;
  if (in(id, 369, 375)) return lyHoleFill;
  if (id == 384 || id == 385) return lyCoatingNonCond;
  if (in(id, 392, 394)) return lyMech;
  // One range takes in plated, unplated, backdrill, blind and through drills from 512 to 767.
  // Buried spans are asked for separately through IsBuried.
  if (in(id, 512, 767) || IsBuried()) return lyDrill;
  switch (id) {
    case 768: case 1024: return lySolder;
    case 769: case 1025: return lyNotation;
    case 770: case 1026: return lyCarbon;
    case 771: case 1027: return lyGold;
    case 772: case 1028: return lyPeelOff;
    case 773: case 1029: return lyGlue;
    case 775: case 1031: return lyPaste;
    case 1280: case 1281: case 1536: case 1537: return lyOuter;
    case 4168: case 4169: case 4178: case 4179: return lyProbe;
    default: break;
  }
  // The outer copper IDs have returned from the switch by now, so this test concerns inner copper
  // of either polarity.
  if (IsCopperInner()) return lyInner;
  return lyNone;
}

// Thickness in micrometres, derived from the position within one of four ranges of 21 IDs: 1045 is
// five steps above 1040, so 50 + 10 * 5 = 100. The result runs from 50 to 250, which leaves 0 free
// to mean that the ID is not an etch layer.
int32_t TQelLayerID::PasteEtchThickness() const {
  for (int32_t base : {784, 816, 1040, 1072})
    if (in(ID, base, base + 20)) return 50 + 10 * (ID - base);
  return 0;
}

// Returns an empty string when the ID has no process style, so callers must expect that. The IDs
// from 4609 to 5291 share "Drill Through Plated" with 766.
QString TQelLayerID::OutputProcessStyle() const {
  const int32_t id = ID;
  const auto text = [](const char* s) { return QString::fromLatin1(s); };
  if (id == 256 || id == 258 || id == 262) return text("Rout Through Unplated");
  if (id == 257) return text("Rout Through Plated");
  if (id == 272) return text("Rout Blind Top");
  if (id == 280) return text("Rout Blind Bottom");
  if (id == 281) return text("Mech Bevel Edge");
  if (in(id, 688, 703)) return text("Backdrill Bottom");
  if (in(id, 704, 719)) return text("Backdrill Top");
  if (in(id, 720, 735)) return text("Drill Blind Bottom");
  if (in(id, 736, 751)) return text("Drill Blind Top");
  if (id == 765) return text("Drill Through Unplated");
  if (id == 766 || in(id, 4609, 5291)) return text("Drill Through Plated");
  if (id == 768) return text("Mask Soldermask Top");
  if (id == 769) return text("Mask Legend Top");
  if (id == 772) return text("Mask Peel Top");
  if (id == 1024) return text("Mask Soldermask Bottom");
  if (id == 1025) return text("Mask Legend Bottom");
  if (id == 1028) return text("Mask Peel Bottom");
  if (id == 1280 || id == 1536) return text("Copper Outer Top");
  if (id == 1281 || id == 1537) return text("Copper Outer Bottom");
  // Odd inner layers count as the top face and even ones as the bottom face: inner 1 is "Copper
  // Inner Top", inner 2 "Copper Inner Bottom". Polarity plays no part.
  if (IsCopperInner()) return InnerLayerNo() % 2 == 1 ? text("Copper Inner Top") : text("Copper Inner Bottom");
  return {};
}

// Overwrites all three outputs whatever they held before: defaults go in first and the switch then
// replaces them for IDs it knows. The result is true for every ID, so it cannot be used to tell a
// known layer from an unknown one; an ID matching nothing gets the process "XXX".
bool TQelLayerID::TovikProcessName(QString& PostProc, QString& Process, QString& FileName) const {
  const auto text = [](const char* s) { return QString::fromLatin1(s); };
  PostProc = text("_FLAT");
  FileName.clear();
  if (IsDrill())
    Process = text("Drill unspecified");
  else if (in(ID, 768, 1033))
    Process = text("Unspecified mask");
  else
    Process = text("XXX");
  // A null postProc keeps the "_FLAT" set at the top, which is what the mask and copper cases rely
  // on; the rout, scoring and drill cases pass their own. The defaults must therefore be in place
  // before this is called.
  const auto set = [&](const char* process, const char* postProc, const char* fileName) {
    Process = text(process);
    if (postProc) PostProc = text(postProc);
    FileName = text(fileName);
  };
  switch (ID) {
    case 257: set("Plated", "_NCD", "--p"); break;
    case 258: set("UnPlated", "_NCD", "--u"); break;
    case 259: set("VCUT", "_VCut", "-sc"); break;
    case 262: set("UnPlated", "_NCD", "-tr"); break;
    case 720: set("MicroViaBottom", "_NCD", "-db"); break;
    case 736: set("MicroViaTop", "_NCD", "-dt"); break;
    case 765: set("UnPlated", "_NCD", "-np"); break;
    case 766: set("Plated", "_NCD", "--0"); break;
    case 768: set("SolderMaskTop", nullptr, "-01"); break;
    case 769: set("NotationTop", nullptr, "-ep"); break;
    case 1024: set("SolderMaskBottom", nullptr, "-21"); break;
    case 1025: set("NotationBottom", nullptr, "-22"); break;
    case 1280: case 1536: set("CopperTop", nullptr, "-02"); break;
    case 1281: case 1537: set("CopperBottom", nullptr, "-20"); break;
    default:
      // The file name is the export suffix without its extension, so the two stay in step: inner 1
      // gives "-03.gbr" and thus "-03", its negative "-04". Passing false selects the ".gbr"
      // numbering regardless of how many layers the board has.
      if (IsCopperInner()) {
        Process = (IsCopperPos() ? text("CopperInner") : text("CopperInner (negative)")) + num(InnerLayerNo());
        const QString suffix = FileSuffix(false);
        FileName = suffix.left(suffix.lastIndexOf(QLatin1Char('.')));
      } else if (IsUser()) {
        Process = text("UserLayer") + num(InnerLayerNo());
      }
      break;
  }
  // Whatever is still without a file name takes its process name, such as "UserLayer1" for the
  // first user layer. This has to follow the switch, since the emptiness of FileName is the
  // signal.
  if (FileName.isEmpty()) FileName = Process;
  return true;
}

// The extension is chosen first and then appended by each return, so one lookup serves the
// variants. Tables indexed by offset come first, then single IDs, then numbered ranges, and "-zz"
// is the last resort. Over10 matters for inner copper alone, where it changes the extension and
// the number together; the recognition needs both to agree.
QString TQelLayerID::FileSuffix(bool Over10) const {
  const int32_t id = ID;
  QString ext = QStringLiteral(".gbr");
  // Tested before IsPnP, so the pick and place IDs 148 and 149 get ".txt" whatever IsPnP answers
  // for them.
  if (in(id, 144, 149))
    ext = QStringLiteral(".txt");
  else if (IsPnP())
    ext = QStringLiteral(".xyr");
  else if (IsCopperInner() && Over10)
    ext = QStringLiteral(".gbi");
  const auto s = [&](const char* suffix) { return QString::fromLatin1(suffix) + ext; };
  static const char* const kAssy[] = {"AssyInstructions", "AssyDrawing", "AssyDrawingBot",
                                      "AssyPartList",     "AssyPnP",     "AssyPnPBot"};
  static const char* const kMasksTop[] = {"-01", "-00", "-ct", "-gt", "-bt", "-lt", "-kt", "-pt", "-ft", "-cct"};
  static const char* const kMasksBot[] = {"-21", "-22", "-cb", "-gb", "-bb", "-lb", "-kb", "-pb", "-fb", "-ccb"};
  static const char* const kRout[] = {"---", "--p", "--u", "-sc", "-xb", "-pf", "-tr"};
  // The null places belong to 4181 and 4185, which have no suffix. The lookup checks for null
  // before using the entry, so these two run on to "-zz".
  static const char* const kFixture[] = {"-tfa", "-tfc", "-tft", "-tfb", "-tfn", nullptr,
                                         "-tfl", "-tfd", "-tib", nullptr,  "-tfm", "-tfh"};
  static const char* const kPallet[] = {"-pa", "-pe", "-po", "-pu", "-p0", "-pl", "-ph"};
  // 128 % 16 is 0, so the eight documentation layers become "-90" to "-97". The recognition adds
  // 38 to get back: 90 + 38 = 128.
  if (in(id, 128, 135)) return QLatin1Char('-') + num(id % 16 + 90) + ext;
  if (in(id, 144, 149)) return s(kAssy[id - 144]);
  if (in(id, 256, 262)) return s(kRout[id - 256]);
  if (in(id, 768, 777)) return s(kMasksTop[id - 768]);
  if (in(id, 1024, 1033)) return s(kMasksBot[id - 1024]);
  if (in(id, 4176, 4187) && kFixture[id - 4176]) return s(kFixture[id - 4176]);
  if (in(id, 4224, 4230)) return s(kPallet[id - 4224]);
  switch (id) {
    case 150: return s("-asyt");
    case 151: return s("-asyb");
    case 152: return s("-ddwg");
    case 264: return s("-xc");
    case 271: return s("-pro");
    case 272: return s("--t");
    case 280: return s("--b");
    case 281: return s("-be");
    case 284: return s("-rf");
    case 289: return s("-qt");
    case 290: return s("-qb");
    case 296: return s("-fid");
    case 297: return s("-fit");
    case 298: return s("-fib");
    case 299: return s("-prot");
    case 300: return s("-fids");
    case 380: return s("-prf");
    case 381: return s("-cst");
    case 382: return s("-csb");
    case 384: return s("-cvlt");
    case 385: return s("-cvlb");
    case 392: return s("-stff");
    case 393: return s("-stft");
    case 394: return s("-stfb");
    // Two IDs share a suffix here and on the next line, so a round trip through a file name
    // changes some of them: "--0" is read back as 766 and "-np" as 765, not as 512 or 528.
    case 512: case 766: return s("--0");
    case 528: case 765: return s("-np");
    case 688: return s("-bkb");
    case 704: return s("-bkt");
    case 720: return s("-db");
    case 736: return s("-dt");
    // Positive outer copper takes 02 and 20, which frames the numbers 03 to 18 that inner copper
    // uses in ".gbr" names. The negatives, 52 and 63, lie outside that block.
    case 1280: return s("-02");
    case 1281: return s("-20");
    case 1536: return s("-52");
    case 1537: return s("-63");
    case 4096: return s("-rm");
    case 4099: return s("-sy");
    case 4100: return s("-e0");
    case 4101: return s("-e1");
    case 4102: return s("-e2");
    case 4103: return s("-e3");
    case 4129: return s("-ih");
    case 4135: return s("-err");
    case 4136: return s("-dpm");
    case 4137: return s("-dpf");
    case 4144: return s("-er");
    case 4145: return s("-et");
    case 4160: return s("-at");
    case 4161: return s("-ab");
    case 4168: return s("-tpt");
    case 4169: return s("-tpb");
    case 4240: return s("-cmt");
    case 4241: return s("-cmb");
    default: break;
  }
  const QString dash = QStringLiteral("-");
  if (in(id, 369, 375)) return QStringLiteral("-v") + num(id - 368) + ext;
  // A depth of one has been written above without a number, and from two on the depth is appended:
  // 689 gives "-bkb2". The recognition accepts just this spelling and refuses "-bkb1".
  if (in(id, 689, 703)) return QStringLiteral("-bkb") + num(DrillDepth()) + ext;
  if (in(id, 705, 719)) return QStringLiteral("-bkt") + num(DrillDepth()) + ext;
  if (in(id, 721, 735)) return QStringLiteral("-db") + num(DrillDepth()) + ext;
  if (in(id, 737, 751)) return QStringLiteral("-dt") + num(DrillDepth()) + ext;
  // The thickness is written as three digits: 50 / 10 = 5 becomes "05", and the added zero makes
  // "-pts050.gbr". The recognition expects exactly eleven characters, so the padding must stay.
  if (in(id, 784, 804)) return QStringLiteral("-pts") + twoDigits(PasteEtchThickness() / 10) + QStringLiteral("0") + ext;
  if (in(id, 816, 836)) return QStringLiteral("-ptp") + twoDigits(PasteEtchThickness() / 10) + QStringLiteral("0") + ext;
  if (in(id, 1040, 1060)) return QStringLiteral("-pbs") + twoDigits(PasteEtchThickness() / 10) + QStringLiteral("0") + ext;
  if (in(id, 1072, 1092)) return QStringLiteral("-pbp") + twoDigits(PasteEtchThickness() / 10) + QStringLiteral("0") + ext;
  // Odd numbers are positive and even ones negative. In ".gbr" names inner 1 is 03 and its
  // negative 04, and the recognition reads 03 to 18 back, which is inner 1 to 8. Inner 9 negative
  // would come out as 20, the number of the bottom copper, so larger boards need Over10: its
  // ".gbi" names start again at 01 and 02 and reach 55 and 56 for inner 28.
  if (in(id, 1282, 1309)) return dash + twoDigits(Over10 ? 2 * InnerLayerNo() - 1 : 2 * InnerLayerNo() + 1) + ext;
  if (in(id, 1538, 1565)) return dash + twoDigits(Over10 ? 2 * InnerLayerNo() : 2 * InnerLayerNo() + 2) + ext;
  // User layers start at 1792, a multiple of 16, so the eight of them become "-80" to "-87".
  if (IsUser()) return dash + num(id % 16 + 80) + ext;
  if (in(id, 2048, 2069)) return QStringLiteral("-int") + twoDigits(id - 2048) + ext;
  if (in(id, 4113, 4116)) return QStringLiteral("-m") + num(id - 4112) + ext;
  // Counts from 1, giving "-p1" to "-p8" for 4232 to 4239, because "-p0" already belongs to 4228
  // in the pallet table.
  if (in(id, 4232, 4239)) return QStringLiteral("-p") + num(id - 4231) + ext;
  if (in(id, 4242, 4269)) return QStringLiteral("-cmt") + num(InnerLayerNo()) + ext;
  if (in(id, 4274, 4301)) return QStringLiteral("-cmb") + num(InnerLayerNo()) + ext;
  if (IsBuried()) {
    int32_t upper, lower;
    // File names use copper numbers, so a span from I1 to I2 is written "-d2-3.gbr".
    buriedCopperNumbers(id, upper, lower);
    return QStringLiteral("-d") + num(upper) + dash + num(lower) + ext;
  }
  return QStringLiteral("-zz") + ext;
}

// `layers` is the number of copper layers on the board; it goes into drill and rout spans and into
// the number of the bottom side, so a wrong count names wrong layers. With `brief` the bare value
// is returned, otherwise the complete attribute line with its line end. The switch handles single
// IDs, and the ranges after it are consulted when it left the value empty.
QString TQelLayerID::GerberFileFunction(int32_t layers, bool brief) const {
  const int32_t id = ID;
  const QString L = num(layers);
  // The bottom side is copper layer 2 at least: a caller that knew no count ("L0") would name
  // no layer at all.
  const QString bottom = num(std::max(layers, 2));
  const auto text = [](const char* s) { return QString::fromLatin1(s); };
  // The null place is the paste mask, which the switch has answered as 775. The range test still
  // checks for null before it uses an entry.
  static const char* const kMasksTop[] = {"Soldermask,Top",       "Legend,Top",      "Carbonmask,Top",
                                          "Goldmask,Top",         "Peelablemask,Top", "Glue,Top",
                                          "Other,Kaptontape_top", nullptr,           "Other,Ferrite_top",
                                          "Other,Coating_top"};
  static const char* const kMasksBot[] = {"Soldermask,Bot",          "Legend,Bot",      "Carbonmask,Bot",
                                          "Goldmask,Bot",            "Peelablemask,Bot", "Glue,Bot",
                                          "Other,Kaptontape_bottom", nullptr,           "Other,Ferrite_bottom",
                                          "Other,Coating_bottom"};
  static const char* const kStencil[] = {"Other,Stencil_fiducials", "Other,Stencil_fiducials_top",
                                         "Other,Stencil_fiducials_bottom", "Other,Stencil_frame_protection",
                                         "Other,Stencil_fiducial_side_text"};
  static const char* const kFixture[] = {"Other,TestFixture_ActiveArea", "Other,TestFixture_Profile",
                                         "Other,TestFixture_Top",        "Other,TestFixture_Bottom",
                                         "Other,TestFixture_Legend",     nullptr,
                                         "OtherDrawing,TestFixture_Label", "OtherDrawing,TestFixture",
                                         "Other,Test_Interface_Board",   nullptr,
                                         "Other,TestFixture_Material",   "Other,TestFixture_Thickness"};
  QString v;
  switch (id) {
    case -1: v = text("Other,Not_selected"); break;
    case 0: v = text("Other,Not_used"); break;
    case 144: v = text("Other,Assembly_Instructions"); break;
    case 147: v = text("Other,Parts_List"); break;
    case 148: case 149: v = text("Other,Pick&Place"); break;
    case 145: case 150: v = text("AssemblyDrawing,Top"); break;
    case 146: case 151: v = text("AssemblyDrawing,Bot"); break;
    case 152: case 767: v = text("Drillmap"); break;
    case 256: v = text("Other,Tarnis_contour_file"); break;
    // Spans use the count as given, without the minimum applied to `bottom`: on eight layers this
    // is "Plated,1,8,PTH,Rout".
    case 257: v = QStringLiteral("Plated,1,") + L + QStringLiteral(",PTH,Rout"); break;
    case 258: case 263: v = QStringLiteral("NonPlated,1,") + L + QStringLiteral(",NPTH,Rout"); break;
    case 259: v = text("Vcut"); break;
    case 260: v = text("Other,Tarnis_board_outline"); break;
    case 261: v = text("Other,Stencil_frame"); break;
    case 262: v = text("Other,TabRemoval"); break;
    case 264: v = text("FabricationDrawing"); break;
    case 271: v = text("Profile,NP"); break;
    case 272: v = text("Depthrout,Top"); break;
    case 280: v = text("Depthrout,Bot"); break;
    case 281: v = text("Other,Bevel_Edge"); break;
    case 284: v = text("Other,Rigid/Flex_regions"); break;
    // The paste as it was loaded is kept beside the openings (a stencil's package carries both):
    // only the openings may say they are the paste, or a supplier cuts the old data as well.
    case 289: v = text("Other,Paste_top_original"); break;
    case 290: v = text("Other,Paste_bottom_original"); break;
    case 775: v = text("Paste,Top"); break;
    case 1031: v = text("Paste,Bot"); break;
    case 336: v = text("Other,Core"); break;
    case 352: v = text("Other,Prepreg"); break;
    case 380: v = text("Other,Press-fit"); break;
    case 381: v = text("Other,Countersink_top"); break;
    case 382: v = text("Other,Countersink_bottom"); break;
    case 384: v = text("Other,Cover_layer_top"); break;
    case 385: v = text("Other,Cover_layer_bottom"); break;
    case 392: v = text("Other,Stiffener"); break;
    case 393: v = text("Other,Stiffener_top"); break;
    case 394: v = text("Other,Stiffener_bottom"); break;
    case 766: v = QStringLiteral("Plated,1,") + L + QStringLiteral(",PTH,Drill"); break;
    case 765: v = QStringLiteral("NonPlated,1,") + L + QStringLiteral(",NPTH,Drill"); break;
    // Positive and negative copper get the same value, so the polarity of a layer cannot be
    // recovered from this text.
    case 1280: case 1536: v = text("Copper,L1,Top"); break;
    case 1281:
    case 1537:
      v = QStringLiteral("Copper,L") + bottom + QStringLiteral(",Bot");
      break;
    case 4096: v = text("OtherDrawing,Remarks"); break;
    case 4097: v = text("Other,HighLight"); break;
    case 4128: v = text("Other,Product number"); break;
    case 4135: v = text("Other,Errors"); break;
    case 4160: v = text("Other,Pick&Place_top"); break;
    case 4161: v = text("Other,Pick&Place_bottom"); break;
    case 4168: v = text("Other,TestPoints_top"); break;
    case 4169: v = text("Other,TestPoints_bottom"); break;
    case 4240: v = text("Component,L1,Top"); break;
    case 4241:
      v = QStringLiteral("Component,L") + bottom + QStringLiteral(",Bot");
      break;
    default: break;
  }
  if (!v.isEmpty()) {
    // one of the single IDs above
  } else if (in(id, 128, 135)) {
    v = text("Other,Documentation");
  } else if (in(id, 296, 300)) {
    v = text(kStencil[id - 296]);
  } else if (in(id, 369, 375)) {
    v = QStringLiteral("Other,ViaProtect_") + num(id - 368);
  } else if (in(id, 512, 527)) {
    v = QStringLiteral("Plated,1,") + L + QStringLiteral(",PTH,Drill");
  } else if (in(id, 528, 543)) {
    v = QStringLiteral("NonPlated,1,") + L + QStringLiteral(",NPTH,Drill");
  } else if (in(id, 688, 703)) {
    // The span starts at the bottom side and ends `depth` layers above it: ID 690 is three deep,
    // so on eight layers it becomes "NonPlated,8,5,Blind,Drill". The reader computes 8 - 5 - 1 = 2
    // and returns to 688 + 2.
    v = QStringLiteral("NonPlated,") + L + QLatin1Char(',') + num(layers - DrillDepth()) + QStringLiteral(",Blind,Drill");
  } else if (in(id, 704, 719)) {
    // From the top the span starts at copper 1, so a depth of one ends on copper 2. This form
    // needs no layer count.
    v = QStringLiteral("NonPlated,1,") + num(DrillDepth() + 1) + QStringLiteral(",Blind,Drill");
  } else if (in(id, 720, 735)) {
    v = QStringLiteral("Plated,") + L + QLatin1Char(',') + num(layers - DrillDepth()) + QStringLiteral(",Blind,Drill");
  } else if (in(id, 736, 751)) {
    v = QStringLiteral("Plated,1,") + num(DrillDepth() + 1) + QStringLiteral(",Blind,Drill");
  } else if (in(id, 768, 777) && kMasksTop[id - 768]) {
    v = text(kMasksTop[id - 768]);
  } else if (in(id, 1024, 1033) && kMasksBot[id - 1024]) {
    v = text(kMasksBot[id - 1024]);
  } else if (IsCopperInner()) {
    // Copper is counted from the top side, so inner 1 is L2. The recognition adds this number to
    // 1280 and arrives at 1282.
    v = QStringLiteral("Copper,L") + num(InnerLayerNo() + 1) + QStringLiteral(",Inr");
  } else if (IsUser()) {
    v = QStringLiteral("OtherDrawing,User_layer_") + num(InnerLayerNo());
  } else if (in(id, 4099, 4116)) {
    // The whole range shares one text, which is read back as 4099.
    v = text("Other,Symbol");
  } else if (in(id, 4176, 4187) && kFixture[id - 4176]) {
    v = text(kFixture[id - 4176]);
  } else if (in(id, 4242, 4269)) {
    v = QStringLiteral("Component,L") + num(InnerLayerNo() + 1) + QStringLiteral(",Top");
  } else if (in(id, 4274, 4301)) {
    v = QStringLiteral("Component,L") + num(InnerLayerNo() + 1) + QStringLiteral(",Bot");
  } else if (IsBuried()) {
    int32_t upper, lower;
    buriedCopperNumbers(id, upper, lower);
    v = QStringLiteral("Plated,") + num(upper) + QLatin1Char(',') + num(lower) + QStringLiteral(",Buried,Drill");
  } else {
    QString name = LayerName();
    // A comma separates fields in a file function, so the name must not bring its own. ID 784, "50
    // um, etch top, squeegee side", becomes "Other,50_um__etch_top__squeegee_side".
    name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char(','), QLatin1Char('_'));
    v = QStringLiteral("Other,") + name;
  }
  if (brief) return v;
  return QStringLiteral("%TF.FileFunction,") + v + QStringLiteral("*%\r\n");
}
