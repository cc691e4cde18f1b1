// Customers' archives as six CAD programs write them, each zipped with its own folder layout:
// the names follow each program's published conventions, the contents are small but shaped as
// that program writes them (X2 attributes only where it writes them). Every member's layer is
// asserted exactly, out of the box (no link filter enabled), for the file-to-layer mapper, for the
// board the archive opens into, and for the import window's automatic linking.

#include "board/QelData.h"
#include "opening/QelOpenFiles.h"
#include "fileset/FileGrid.h"
#include "fileset/ImportFiles.h"
#include "fileset/trnFileMapper.h"
#include "platform/AppPaths.h"
#include "platform/ScriptedMessages.h"
#include "platform/ZipArchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

// RS-274X as most programs write it; Head is what goes before the format statement.
QByteArray gerber(const QByteArray& head) {
  // Head comes first, so attributes and comments precede the format statement; it must end its own
  // last line. With six decimals and millimetres, X10000000 is 10 mm: a 0.25 mm trace runs from
  // (10,10) over (40,10) to (40,30), and two 1.5 x 1.0 mm pads are flashed at (15,20) and (25,20).
  // Every Gerber member shares this drawing, so the geometry gives no clue to its layer.
  return head +
         "%FSLAX46Y46*%\n%MOMM*%\n%LPD*%\n%ADD10C,0.250000*%\n%ADD11R,1.500000X1.000000*%\n"
         "G01*\nD10*\nX10000000Y10000000D02*\nX40000000Y10000000D01*\nX40000000Y30000000D01*\n"
         "D11*\nX15000000Y20000000D03*\nX25000000Y20000000D03*\nM02*\n";
}
// Builds the X2 head for gerber(). Only FileFunction varies between files; polarity is Positive
// throughout, solder masks included, so it cannot help to tell layers apart.
QByteArray x2(const char* software, const char* function) {
  return QByteArray("%TF.GenerationSoftware,") + software + "*%\n%TF.FileFunction," + function +
         "*%\n%TF.FilePolarity,Positive*%\n";
}

// Each head below is one constant for its whole set, so a line in it that seems to name a layer is
// the same on every file. Here a bottom copper file also says physical order 1, and its expected
// layer has to follow from the file name.
const QByteArray kAltium = "G04*\nG04 Layer_Physical_Order=1*\nG04 Layer_Color=255*\n";
// The aperture macro is defined here, but the drawing in gerber() never uses it; it only makes the
// file start as such files do.
const QByteArray kEagle = "G75*\n%OFA0B0*%\n%IPPOS*%\n%AMOC8*\n5,1,8,0,0,1.08239X$1,22.5*%\n";
// Has no X2 attributes and names no layer. It serves both the .gbr and the .pho set, whose layers
// therefore show only in the file names.
const QByteArray kKicad5 = "G04 (created by PCBNEW (5.1.9)) date 2021-03-04 10:11:12*\n";
// The title says "component" even on the back copper, mask and silk files, so a mapper that
// trusted this comment over the name would fail the set.
const QByteArray kGeda = "G04 Title: (unknown), component *\nG04 Creator: pcb 4.2.0 *\n";
// "ETCH/TOP" stands in every .art file of the set, BOTTOM.art and OUTLINE.art included, which
// makes the file name the only true sign of the layer.
const QByteArray kAllegro = "G04 File Origin:  Cadence Allegro 17.4-S012*\nG04 Layer:  ETCH/TOP*\n";
// The second line reads "Top.gbr" on every file of the set, also on board_Bottom.gbr.
const QByteArray kDipTrace = "G04 DipTrace 2.4.0.2*\nG04 Top.gbr*\n";
const QByteArray kEasyEda =
    "G04 EasyEDA v6.5.22, 2023-01-10 12:00:00*\nG04 Gerber Generator version 0.2*\n"
    "G04 Scale: 100 percent, Rotated: No, Reflected: No *\nG04 Dimensions in millimeters *\n";

// Builds drill data in millimetres: two 0.8 mm holes at (10,10) and (20,10) and one 1.0 mm hole at
// (30,20). Head goes inside the M48 header, before the units, and must be empty or end in a line
// break, or it would run into METRIC.
QByteArray excellon(const QByteArray& head, bool slot = false) {
  QByteArray d = "M48\n" + head + "METRIC,TZ\nT1C0.800\nT2C1.000\n%\nG90\nG05\nT1\nX10.0Y10.0\n"
                                  "X20.0Y10.0\nT2\nX30.0Y20.0\n";
  // Tool T2 is still selected, so this mills a 1.0 mm wide slot, 4 mm long, from (35,20) to
  // (39,20): M15 lowers the tool, M16 lifts it, and the last G05 returns to drilling.
  if (slot) d += "G00X35.0Y20.0\nM15\nG01X39.0Y20.0\nM16\nG05\n";  // a routed slot
  return d + "T0\nM30\n";
}

// Plain prose that is neither Gerber nor drill data. It also fills "Status Report.Txt", which lies
// next to the real drill file board.TXT, so the extension .txt alone cannot decide what a file is.
const QByteArray kText = "Please build 10 boards, 1.6 mm FR4, HASL.\r\nContact: purchasing\r\n";
const QByteArray kPdf = "%PDF-1.4\n1 0 obj<</Type/Catalog>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n";

// One file of an archive with the result expected for it. Initialised with three values it counts
// as a layer; doc() is the short way to a member that does not.
struct Member {
  QString path;      // in the archive
  QByteArray bytes;
  // The id the mapper must give. The other tests derive their own expectation where theirs
  // differs: boardLayerOf() for the opened board, a local rule for the import window.
  int32_t id;        // the layer it belongs on; 0 "Not used"
  // Separate from id, as the two do not imply each other: the drill chart DRILL.art has id 0 and
  // is still held by the board, while the PDF has id 128 and must not appear among its layers.
  bool layer = true; // the board holds it as a layer (drill or Gerber data)
};

// The name labels failures and is also looked up in leftUnlinked in ImportWindowLinksEveryMember,
// so renaming a set there means renaming it here too.
struct CadSet {
  const char* cad;
  std::vector<Member> members;
};

// A file the board must not hold as a layer. Its id is still checked: 0 for reports and readme
// files, 128 for the PDF and the CSV file.
Member doc(const QString& path, const QByteArray& bytes, int32_t id = 0) {
  return {path, bytes, id, false};
}

// Builds the table anew on each call. The helpers below each fix one folder, name pattern and
// head, so a row shows just the part that tells the layer and the id expected for it. Base names
// must be unique within a set, because the tests look members up without their folder.
std::vector<CadSet> cadSets() {
  // Both the folder and the file name contain "board", so that word says nothing about an outline
  // here; the extension carries the layer.
  const QString ao = QStringLiteral("Project Outputs for board/board.");
  const auto altium = [&](const char* ext, int32_t id) {
    return Member{ao + QLatin1String(ext), gerber(kAltium), id};
  };
  const auto protel = [](const char* ext, int32_t id) {
    return Member{QStringLiteral("CAM/PCB1.") + QLatin1String(ext), gerber(kAltium), id};
  };
  const auto eagle = [](const char* ext, int32_t id) {
    return Member{QStringLiteral("board.") + QLatin1String(ext), gerber(kEagle), id};
  };
  // The layer follows a hyphen and has underscores, as in board-F_Cu.gbr; the helper after this
  // one takes the dotted spelling, as in board-F.Cu.pho.
  const auto kicad5 = [](const char* layer, int32_t id) {
    return Member{QStringLiteral("gerber/board-") + QLatin1String(layer) + QStringLiteral(".gbr"),
                  gerber(kKicad5), id};
  };
  const auto kicadPho = [](const char* layer, int32_t id) {
    return Member{QStringLiteral("plots/board-") + QLatin1String(layer) + QStringLiteral(".pho"),
                  gerber(kKicad5), id};
  };
  // The name and the FileFunction attribute agree on the layer. In a four-layer board L2 and L3
  // become 1282 and 1283, but L4,Bot becomes 1281: the bottom copper has a fixed id however many
  // inner layers there are.
  const auto kicad7 = [](const char* layer, const char* function, int32_t id) {
    return Member{QStringLiteral("board/fab/board-") + QLatin1String(layer) +
                      QStringLiteral(".gbr"),
                  gerber(x2("KiCad,Pcbnew,7.0.5", function)), id};
  };
  // The layer stands between two dots, as in board.frontmask.gbr, so it is neither the extension
  // nor the start of the name.
  const auto geda = [](const char* layer, int32_t id) {
    return Member{QStringLiteral("gerbers/board.") + QLatin1String(layer) + QStringLiteral(".gbr"),
                  gerber(kGeda), id};
  };
  // The whole name before .art is the layer and the board's name is absent. Copper is counted from
  // the top, so L2_GND is the first inner layer, 1282.
  const auto allegro = [](const char* name, int32_t id) {
    return Member{QStringLiteral("artwork/") + QLatin1String(name) + QStringLiteral(".art"),
                  gerber(kAllegro), id};
  };
  const auto diptrace = [](const char* layer, int32_t id) {
    return Member{QStringLiteral("DipTrace_Gerbers/board_") + QLatin1String(layer) +
                      QStringLiteral(".gbr"),
                  gerber(kDipTrace), id};
  };
  // Takes the full file name, and the files lie at the root of the archive without a folder.
  const auto easyeda = [](const char* name, int32_t id) {
    return Member{QLatin1String(name), gerber(kEasyEda), id};
  };
  // Lists the ten Gerber files of its set by bare name, without the folder. Some functions are
  // spelled differently from the files' own attributes, such as "SolderPaste,Top" against
  // "Paste,Top". The job file itself is expected on no layer. Keep this list in step with the
  // kicad7 rows.
  const QByteArray kicadJob =
      "{\n  \"Header\": {\n    \"GenerationSoftware\": {\n      \"Vendor\": \"KiCad\",\n"
      "      \"Application\": \"Pcbnew\",\n      \"Version\": \"7.0.5\"\n    },\n"
      "    \"CreationDate\": \"2023-06-01T10:00:00+02:00\"\n  },\n"
      "  \"GeneralSpecs\": {\n    \"ProjectId\": {\n      \"Name\": \"board\",\n"
      "      \"GUID\": \"626f6172-642e-46b6-9963-61645f706362\",\n      \"Revision\": \"1\"\n"
      "    },\n    \"Size\": {\n      \"X\": 50.0,\n      \"Y\": 40.0\n    },\n"
      "    \"LayerNumber\": 4,\n    \"BoardThickness\": 1.6\n  },\n"
      "  \"FilesAttributes\": [\n"
      "    {\"Path\": \"board-F_Cu.gbr\", \"FileFunction\": \"Copper,L1,Top\", "
      "\"FilePolarity\": \"Positive\"},\n"
      "    {\"Path\": \"board-In1_Cu.gbr\", \"FileFunction\": \"Copper,L2,Inr\", "
      "\"FilePolarity\": \"Positive\"},\n"
      "    {\"Path\": \"board-In2_Cu.gbr\", \"FileFunction\": \"Copper,L3,Inr\", "
      "\"FilePolarity\": \"Positive\"},\n"
      "    {\"Path\": \"board-B_Cu.gbr\", \"FileFunction\": \"Copper,L4,Bot\", "
      "\"FilePolarity\": \"Positive\"},\n"
      "    {\"Path\": \"board-F_Mask.gbr\", \"FileFunction\": \"SolderMask,Top\", "
      "\"FilePolarity\": \"Negative\"},\n"
      "    {\"Path\": \"board-B_Mask.gbr\", \"FileFunction\": \"SolderMask,Bot\", "
      "\"FilePolarity\": \"Negative\"},\n"
      "    {\"Path\": \"board-F_Silkscreen.gbr\", \"FileFunction\": \"Legend,Top\", "
      "\"FilePolarity\": \"Positive\"},\n"
      "    {\"Path\": \"board-B_Silkscreen.gbr\", \"FileFunction\": \"Legend,Bot\", "
      "\"FilePolarity\": \"Positive\"},\n"
      "    {\"Path\": \"board-F_Paste.gbr\", \"FileFunction\": \"SolderPaste,Top\", "
      "\"FilePolarity\": \"Positive\"},\n"
      "    {\"Path\": \"board-Edge_Cuts.gbr\", \"FileFunction\": \"Profile\", "
      "\"FilePolarity\": \"Positive\"}\n  ]\n}\n";

  // In this table a bottom id is its top counterpart plus 256: mask 768 and 1024, silkscreen 769
  // and 1025, paste 775 and 1031. Top and bottom copper are 1280 and 1281, with inner copper from
  // 1282 up. Drill files are 512 or, unplated, 528; those that declare their layer span in an
  // attribute are 766 and 765.
  return {
      {"Altium Designer",
       {altium("GTL", 1280), altium("G1", 1282), altium("G2", 1283), altium("G3", 1284),
        altium("G4", 1285), altium("GBL", 1281), altium("GTS", 768), altium("GBS", 1024),
        altium("GTO", 769), altium("GBO", 1025), altium("GTP", 775), altium("GBP", 1031),
        altium("GKO", 260), altium("GD1", 1792),  // the drill drawing, on a user layer
        {ao + QStringLiteral("TXT"),
         excellon(";Layer_Color=9474304\n;FILE_FORMAT=2:5\n;TYPE=PLATED\n"), 512},
        doc(ao + QStringLiteral("REP"), "Layer Report\r\nGTL Top Layer\r\n"),
        doc(ao + QStringLiteral("DRR"), "Drill Report for board.PcbDoc\r\n"),
        doc(QStringLiteral("Project Outputs for board/Status Report.Txt"), kText)}},
      {"Protel 99 SE",
       {protel("GTL", 1280), protel("GP1", 1538), protel("GP2", 1539), protel("GBL", 1281),
        protel("GTO", 769), protel("GTS", 768), protel("GBS", 1024),
        protel("GM1", 260),  // mechanical layer 1, the only one: the outline
        {QStringLiteral("CAM/PCB1.TXT"), excellon(";TYPE=PLATED\n"), 512},
        doc(QStringLiteral("CAM/PCB1.DRR"), "Drill Report\r\n")}},
      {"Eagle",
       {eagle("cmp", 1280), eagle("sol", 1281), eagle("plc", 769), eagle("pls", 1025),
        eagle("stc", 768), eagle("sts", 1024), eagle("crc", 775), eagle("crs", 1031),
        eagle("gko", 260), {QStringLiteral("board.drd"), excellon("M72\n"), 512},
        doc(QStringLiteral("board.dri"), "Drill File Info:\r\n Data Mode : Absolute\r\n"),
        doc(QStringLiteral("board.gpi"), "Photoplotter Info:\r\n Aperture Table\r\n"),
        doc(QStringLiteral("readme.txt"), kText)}},
      // Letter extensions on names that all say "board": the word must not make every Gerber file
      // an outline, however few the files are.
      {"Eagle, letter extensions, two Gerber files", {eagle("gtl", 1280), eagle("gko", 260)}},
      {"Eagle, letter extensions, three Gerber files and a drill",
       {eagle("gtl", 1280), eagle("gbl", 1281), eagle("gko", 260),
        {QStringLiteral("board.drl"), excellon("M72\n"), 512}}},
      {"Eagle, letter extensions",
       {eagle("gtl", 1280), eagle("gbl", 1281), eagle("gts", 768), eagle("gbs", 1024),
        eagle("gto", 769), eagle("gko", 260),
        {QStringLiteral("board.drl"), excellon("M72\n"), 512}}},
      {"KiCad 5",
       {kicad5("F_Cu", 1280), kicad5("In1_Cu", 1282), kicad5("In2_Cu", 1283),
        kicad5("B_Cu", 1281), kicad5("F_Mask", 768), kicad5("B_Mask", 1024),
        kicad5("F_SilkS", 769), kicad5("B_SilkS", 1025), kicad5("F_Paste", 775),
        kicad5("B_Paste", 1031), kicad5("Edge_Cuts", 260),
        {QStringLiteral("gerber/board-PTH.drl"), excellon(";DRILL file {KiCad 5.1.9}\n"), 512},
        {QStringLiteral("gerber/board-NPTH.drl"), excellon(";DRILL file {KiCad 5.1.9}\n", true),
         528},
        doc(QStringLiteral("README.txt"), kText)}},
      {"KiCad 4 (.pho)",
       {kicadPho("F.Cu", 1280), kicadPho("B.Cu", 1281), kicadPho("F.Mask", 768),
        kicadPho("B.Mask", 1024), kicadPho("F.SilkS", 769), kicadPho("B.SilkS", 1025),
        kicadPho("Edge.Cuts", 260),
        {QStringLiteral("plots/board.drl"), excellon(";DRILL file {KiCad 4.0.7}\n", true), 512},
        doc(QStringLiteral("plots/board-drawing.pdf"), kPdf, 128)}},
      {"KiCad 7 (X2, job file)",
       {kicad7("F_Cu", "Copper,L1,Top", 1280), kicad7("In1_Cu", "Copper,L2,Inr", 1282),
        kicad7("In2_Cu", "Copper,L3,Inr", 1283), kicad7("B_Cu", "Copper,L4,Bot", 1281),
        kicad7("F_Mask", "Soldermask,Top", 768), kicad7("B_Mask", "Soldermask,Bot", 1024),
        kicad7("F_Silkscreen", "Legend,Top", 769), kicad7("B_Silkscreen", "Legend,Bot", 1025),
        kicad7("F_Paste", "Paste,Top", 775), kicad7("Edge_Cuts", "Profile,NP", 260),
        {QStringLiteral("board/fab/board-PTH.drl"),
         excellon("; DRILL file {KiCad 7.0.5}\n; #@! TF.FileFunction,Plated,1,4,PTH\n"), 766},
        {QStringLiteral("board/fab/board-NPTH.drl"),
         excellon("; DRILL file {KiCad 7.0.5}\n; #@! TF.FileFunction,NonPlated,1,4,NPTH\n",
                  true),
         765},
        doc(QStringLiteral("board/fab/board-job.gbrjob"), kicadJob)}},
      {"gEDA pcb",
       {geda("front", 1280), geda("group1", 1282), geda("group2", 1283), geda("back", 1281),
        geda("frontmask", 768), geda("backmask", 1024), geda("frontsilk", 769),
        {QStringLiteral("gerbers/board.plated-drill.cnc"), excellon(""), 512}}},
      {"OrCAD / Allegro",
       {allegro("TOP", 1280), allegro("L2_GND", 1282), allegro("L3_VCC", 1283),
        allegro("BOTTOM", 1281), allegro("SOLDERMASK_TOP", 768),
        allegro("SOLDERMASK_BOTTOM", 1024), allegro("SILKSCREEN_TOP", 769),
        allegro("SILKSCREEN_BOTTOM", 1025), allegro("PASTEMASK_TOP", 775),
        allegro("OUTLINE", 260),
        allegro("DRILL", 0),  // the drill chart: a drill style needs drill data
        {QStringLiteral("nc/board-1-4.drl"), excellon(";LEADER: 12\n"), 512},
        doc(QStringLiteral("nc/nc_param.txt"), "FORMAT 2.5\r\nINCH\r\n"),
        doc(QStringLiteral("artwork/art_param.txt"), "Film TOP\r\n")}},
      {"DipTrace",
       {diptrace("Top", 1280), diptrace("Bottom", 1281), diptrace("TopMask", 768),
        diptrace("BottomMask", 1024), diptrace("TopSilk", 769), diptrace("BottomSilk", 1025),
        diptrace("TopPaste", 775), diptrace("BoardOutline", 260),
        {QStringLiteral("DipTrace_Gerbers/board_Through.drl"), excellon(""), 512},
        {QStringLiteral("DipTrace_Gerbers/board_NonPlated.drl"), excellon("", true), 528},
        doc(QStringLiteral("DipTrace_Gerbers/board_Drawing.dxf"),
            "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n")}},
      {"EasyEDA",
       {easyeda("Gerber_TopLayer.GTL", 1280), easyeda("Gerber_BottomLayer.GBL", 1281),
        easyeda("Gerber_TopSolderMaskLayer.GTS", 768),
        easyeda("Gerber_BottomSolderMaskLayer.GBS", 1024),
        easyeda("Gerber_TopSilkscreenLayer.GTO", 769),
        easyeda("Gerber_BottomSilkscreenLayer.GBO", 1025),
        easyeda("Gerber_TopPasteMaskLayer.GTP", 775),
        easyeda("Gerber_BoardOutlineLayer.GKO", 260),
        easyeda("Gerber_DrillDrawingLayer.GDD", 1792),
        {QStringLiteral("Drill_PTH_Through.DRL"), excellon(";TYPE=PLATED\n"), 512},
        {QStringLiteral("Drill_NPTH_Through.DRL"), excellon(";TYPE=NON_PLATED\n", true), 528},
        doc(QStringLiteral("PickAndPlace_PCB_2023-01-10.csv"), "Designator,Mid X,Mid Y\r\n", 128),
        doc(QStringLiteral("How-to-order-PCB.txt"), kText)}},
  };
}

// Starts from an empty archive in memory and returns the bytes that Commit gives. Members are
// added in the order of the vector, which matters where two files claim one layer and the first
// one wins.
QByteArray zipOf(const std::vector<Member>& members) {
  ZipArchive zip(QByteArray(), ZipArchive::Mode::ReadWrite);
  for (const Member& m : members) zip.Add(m.path, m.bytes);
  return zip.Commit();
}

// Takes the part after the last slash: "gerber/board-PTH.drl" gives "board-PTH.drl", and a name
// without a slash comes back whole.
QString baseName(const QString& path) {
  return path.section(QLatin1Char('/'), -1);
}

// Holds for 765 and for the sixteen ids from 528 to 543. The import window test applies it to a
// file's DrillDepth as well as to a layer id, since both use these numbers.
bool isUnplated(int32_t id) {
  return id == 765 || (id >= 528 && id <= 543);
}

// An opened board shows its first plated drill layer as the through drill when it has none.
int32_t boardLayerOf(const Member& m, const std::vector<Member>& members) {
  // Only 512 can move; an unplated 528 or a declared 766 stays where the mapper put it.
  if (m.id != 512) return m.id;
  // When another file already holds 766 the layer is not free, and 512 stays. Otherwise it is
  // shown as 766: board.TXT is 512 for the mapper and 766 on the board.
  for (const Member& other : members)
    if (other.id == 766) return 512;
  return 766;
}

// Out of the box: no link filter enabled in the configuration.
class CadArchiveSets : public testing::Test {
protected:
  // Runs before every test, so link filters saved by an earlier test or run cannot change the
  // results. A file that does not exist is no error, hence the ignored return value.
  void SetUp() override { QFile::remove(ConfigIniPath()); }
};

}  // namespace

// The mapper, as the board opener and "File linking as JSON" run it.
TEST_F(CadArchiveSets, MapperLinksEveryMember) {
  for (const CadSet& set : cadSets()) {
    QBuffer zip;
    // The data must be set before the buffer is opened, as QBuffer ignores setData() while it is
    // open.
    zip.setData(zipOf(set.members));
    zip.open(QIODevice::ReadOnly);
    TtrnFileMapper mapper;
    mapper.AddZip(zip);
    mapper.Process();
    // Documents count too: the mapper has to list every file of the archive, used or not. A wrong
    // count ends the whole test, so later sets are not tried.
    ASSERT_EQ(mapper.GetCount(), int(set.members.size())) << set.cad;
    QString diff;
    for (const Member& m : set.members) {
      const int i = mapper.IndexOf(baseName(m.path));
      // A missing file gives -1, which matches no expected id, while any negative LayerID is
      // folded to 0, "Not used". That keeps "not found" apart from "found but unlinked".
      const int32_t got = i < 0 ? -1 : std::max(mapper.GetFile(i).LayerID, 0);
      // Collects the mismatches instead of stopping at the first, so one run shows every wrong
      // member of a set beside the mapper's own account of its choices.
      if (got != m.id) diff += QStringLiteral("  %1: expected %2, got %3\n").arg(m.path).arg(m.id).arg(got);
    }
    EXPECT_TRUE(diff.isEmpty()) << set.cad << "\n"
                                << diff.toStdString() << mapper.FMethod.toStdString();
    // A warning is what the mapper writes when a second file loses its layer to another, which
    // must not happen in an ordinary archive.
    EXPECT_FALSE(mapper.FMethod.contains(QLatin1String("Warning"))) << set.cad;
  }
}

// The board opened from the archive holds every layer member once, on its layer; the report
// names each member's layer.
TEST_F(CadArchiveSets, OpenedBoardHoldsEveryLayerMember) {
  for (const CadSet& set : cadSets()) {
    QBuffer zip;
    zip.setData(zipOf(set.members));
    zip.open(QIODevice::ReadWrite);
    std::unique_ptr<TQelBoard> board;
    const TQelOpened opened = TQelOpenFile::OpenStream(
        board, QStringLiteral("customer.zip"), zip, false, QString(), fpNonGraphic, QString(), 0);
    // Must hold before the board is used: the lines below dereference it without a further check.
    ASSERT_EQ(opened.FileType, ftZip) << set.cad;
    const QString& report = opened.LinkReport;
    const TQelStepItem& step = *board->Step();
    // Keeps a list per name rather than one id, so a file loaded twice shows up as two entries and
    // fails the comparison with a single id.
    std::map<QString, std::vector<int32_t>> layers;  // by file name
    for (qsizetype i = 0; i < step.FLayers.Count(); ++i) {
      const TQelLayerItem& l = *step.FLayers.GetItem(i);
      layers[baseName(l.Name())].push_back(l.LayerID());
    }
    for (const Member& m : set.members) {
      const QString name = baseName(m.path);
      if (!m.layer) {
        // Uses count() because operator[] would insert the name. For layer members further down
        // that insertion is harmless: a missing one yields an empty list, which differs from the
        // expected single id.
        EXPECT_EQ(layers.count(name), 0u) << set.cad << ": " << name.toStdString();
        continue;
      }
      EXPECT_EQ(layers[name], std::vector<int32_t>{boardLayerOf(m, set.members)})
          << set.cad << ": " << name.toStdString();
      // The report is compared with m.id and not with boardLayerOf(): a drill file linked to 512
      // is reported under that layer's name even where the board shows it as 766.
      EXPECT_TRUE(report.contains(name + QStringLiteral(": ") +
                                  (m.id > 0 ? TQelLayerID(m.id).LayerName()
                                            : QStringLiteral("Not used"))))
          << set.cad << ": " << name.toStdString() << "\n" << report.toStdString();
    }
  }
}

// The import window links the same files to the same layers by itself, and says by which rule.
// Its drill files take the drill layers in turn, their depth telling plated from unplated; it
// keeps no spreadsheet as documentation.
TEST_F(CadArchiveSets, ImportWindowLinksEveryMember) {
  // The window reads Protel's letter codes only in the pass that reads every name so, and only
  // with four or more RS-274X files; beside Eagle's word extensions, or in a smaller set, these
  // files are left for the user (or a link filter) to link.
  const std::set<std::pair<QString, QString>> leftUnlinked = {
      {QStringLiteral("Eagle"), QStringLiteral("board.gko")},
      {QStringLiteral("Eagle, letter extensions, two Gerber files"), QStringLiteral("board.gtl")},
      {QStringLiteral("Eagle, letter extensions, three Gerber files and a drill"), QStringLiteral("board.gtl")},
      {QStringLiteral("Eagle, letter extensions, three Gerber files and a drill"), QStringLiteral("board.gbl")}};
  for (const CadSet& set : cadSets()) {
    TFileGrid grid;
    // Replaces the loading of a file: it reports success without reading the data, so the test
    // judges the choice of layers and not the reading of contents.
    grid.OnLinkFile = [](QBuffer&, const QString&, int32_t, int32_t, int32_t, TFileType,
                         bool& Success, int32_t&) { Success = true; };
    grid.SetNameLinking(true);
    ASSERT_TRUE(grid.ExtractZip(zipOf(set.members), QStringLiteral("customer.zip"))) << set.cad;
    {
      ScriptedMessages quiet;  // nothing may be asked
      grid.PerformLinking(true);
    }
    QString diff;
    for (const Member& m : set.members) {
      const QString name = baseName(m.path);
      const TImportFiles& files = grid.ImportFiles();
      const qsizetype i = files.IndexOfName(name);
      // Stops before files[i] is reached with a negative index.
      ASSERT_GE(i, 0) << set.cad << ": " << name.toStdString();
      const TImportFile& f = *files[i];
      const int32_t got = std::max(f.Layer().ID, 0);
      // Drill files are judged by kind, not by exact id, because the window hands out drill layers
      // in turn.
      const bool drill = m.layer && TQelLayerID(m.id).IsDrill();
      // The CSV file is 128 for the mapper but must stay unlinked here; the PDF keeps its 128 in
      // both.
      const int32_t expected =
          m.path.endsWith(QLatin1String(".csv")) || leftUnlinked.contains({QString::fromLatin1(set.cad), name})
              ? 0
              : m.id;
      // A drill file passes on any drill layer as long as its depth agrees with the table on
      // plating: for 528 the depth must be 765 or 528 to 543, for 512 anything else. All other
      // files need the exact id.
      if (drill ? !TQelLayerID(got).IsDrill() || isUnplated(f.DrillDepth) != isUnplated(m.id)
                : got != expected)
        diff += QStringLiteral("  %1: expected %2, got %3 (depth %4)\n")
                    .arg(m.path)
                    .arg(expected)
                    .arg(got)
                    .arg(f.DrillDepth);
      // Only linked layer members must name their rule; documents and files left at 0 are exempt.
      if (got > 0 && m.layer && f.LinkMethod.isEmpty())
        diff += QStringLiteral("  %1: no rule shown\n").arg(m.path);
    }
    EXPECT_TRUE(diff.isEmpty()) << set.cad << " (" << grid.NameLinkText().toStdString() << ")\n"
                                << diff.toStdString();
  }
}

// Two files that claim one layer: the first keeps it, the second takes the next free layer of
// its kind (drills) or is left unused (copper), the report names both, and the opened board
// holds both.
TEST_F(CadArchiveSets, TwoFilesClaimingOneLayerAreBothKept) {
  // The order is part of the test: top.gbr and a.drl come first and keep 1280 and 766. No member
  // has 512, so these ids also hold for the opened board without boardLayerOf().
  const std::vector<Member> members = {
      {QStringLiteral("top.gbr"), gerber(x2("KiCad,Pcbnew,7.0.5", "Copper,L1,Top")), 1280},
      {QStringLiteral("old/top_rev1.gbr"), gerber(x2("KiCad,Pcbnew,7.0.5", "Copper,L1,Top")), 0},
      {QStringLiteral("a.drl"), excellon("; #@! TF.FileFunction,Plated,1,2,PTH\n"), 766},
      {QStringLiteral("b.drl"), excellon("; #@! TF.FileFunction,Plated,1,2,PTH\n"), 513},
  };
  // One buffer serves both halves of the test: the mapper reads it first, then OpenStream gets it
  // still open and without a seek in between.
  QBuffer zip;
  zip.setData(zipOf(members));
  zip.open(QIODevice::ReadWrite);

  TtrnFileMapper mapper;
  mapper.AddZip(zip);
  mapper.Process();
  for (const Member& m : members)
    EXPECT_EQ(std::max(mapper.GetFile(mapper.IndexOf(baseName(m.path))).LayerID, 0), m.id)
        << m.path.toStdString();
  // The text is matched in full, up to the line end, so a change of wording in the mapper has to
  // be repeated here.
  EXPECT_TRUE(mapper.FMethod.contains(
      QStringLiteral("Warning: top.gbr and top_rev1.gbr both link to ") +
      TQelLayerID(1280).LayerName() + QStringLiteral("; top_rev1.gbr is not used\r\n")))
      << mapper.FMethod.toStdString();
  // A drill file that is moved gives a "Note", not a "Warning", so the check for warnings in
  // MapperLinksEveryMember does not notice colliding drills; the exact ids do.
  EXPECT_TRUE(mapper.FMethod.contains(QStringLiteral("Note: a.drl and b.drl both link to ") +
                                      TQelLayerID(766).LayerName() +
                                      QStringLiteral("; b.drl goes to ") +
                                      TQelLayerID(513).LayerName() + QStringLiteral("\r\n")))
      << mapper.FMethod.toStdString();

  std::unique_ptr<TQelBoard> board;
  // The result of OpenStream is a temporary here, so the report is kept as a value and not as a
  // reference.
  const QString report = TQelOpenFile::OpenStream(board, QStringLiteral("twice.zip"), zip, false,
                                                  QString(), fpAll, QString(), 0)
                             .LinkReport;
  std::map<QString, std::vector<int32_t>> layers;
  for (qsizetype i = 0; i < board->Step()->FLayers.Count(); ++i) {
    const TQelLayerItem& l = *board->Step()->FLayers.GetItem(i);
    layers[baseName(l.Name())].push_back(l.LayerID());
  }
  // The unused copper file must still be on the board, once, with layer id 0; being left unused
  // does not drop it.
  for (const Member& m : members)
    EXPECT_EQ(layers[baseName(m.path)], std::vector<int32_t>{m.id}) << m.path.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("top_rev1.gbr is not used"))) << report.toStdString();
  // The report mentions the file twice: in the line on the collision, checked above, and in its
  // own line with the layer it got.
  EXPECT_TRUE(report.contains(QStringLiteral("top_rev1.gbr: Not used\r\n"))) << report.toStdString();
}
