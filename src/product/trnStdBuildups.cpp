/*
 * Keeps a catalogue of board builds by id, each with a build string and a description, and picks
 * the id that suits a thickness, a layer count and a Tg. One shared Catalogue is filled from the
 * constant tables on first use: written-out rows first, then rows computed by regularBuild, and
 * last the Tg variants derived from their base rows. LoadStdBuildups replaces rows and derives the
 * variants again; ResetStdBuildups goes back to the constant tables. The id selection and
 * BuildupName work by arithmetic on ids and do not look at the catalogue, so loaded rows do not
 * change their results.
 */
#include "product/trnStdBuildups.h"

#include "platform/Checked.h"
#include "platform/NumberFormat.h"
#include "product/ProductBackend.h"

#include <QIODevice>
#include <QMap>
#include <QRegularExpression>
#include <QStringList>

namespace {

// A row whose build is written out in full. Catalogue::reset stores both texts as they stand, so
// builds that regularBuild cannot produce, with named prepregs, unequal dielectrics or plating
// inside the stack, belong here and not in SelectorRow. A material for the whole build follows a
// "|", as in row 2024; deriveVariant relies on that sign to see that a build already names its
// laminate.
struct BuildupRow {
  int32_t id;
  const char16_t* cbd;    // empty: a row with a description only
  const char16_t* descr;  // without the "id: " prefix
};

// The rows published with the program. The regular rows of the stack-up selector follow below.
// clang-format off
const BuildupRow kPublishedRows[] = {
    {1, u"1600=x", u"Standard 1.6mm"},
    {20, u"510=x", u"0.5mm"},
    {101, u"1600=x|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm High-Tg"},
    {1001, u"1600=x 35", u"Standard 1.6mm 1oz (35um)"},
    {1012, u"1600=x 35|[\"Polyimide^4101/41^250\"]", u"1.6mm 35um Polyimide"},
    {1015, u"1600=35 x x-t", u"Aluminium 1.6mm 1oz (35um)"},
    {1018, u"", u"2.4mm glassfiber"},
    {1024, u"", u"Paste mask"},
    {1033, u"105=x 18", u"0.10mm FR-4 ½oz (18um)"},
    {1102, u"600=x 18|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"0.6mm ½oz (18um) High-Tg"},
    {1501, u"50=x 35|[\"Polyimide (Flex)^4204/1^^N^^with cover foil\"]", u"Flex 0.1mm 1oz (35um)"},
    {1502, u"50=x 35|[\"Polyimide (Flex)^4204/1\"]", u"Flex 0.1mm 1oz (35um) without cover foil"},
    {2001, u"1550=P 18 x 18 P", u"Standard 1.6mm 1oz (35um)"},
    {2003, u"1000=P 85 x 85 P", u"1.0mm 3oz (105um)"},
    {2024, u"813=P 18 x 18 P|[\"RO4003C^4103/10^280^N^Rogers\"]", u"0.8mm 1oz (35um) Rogers 4003C"},
    {2029, u"1600=P 18 x 18 P|[\"FR-4 CTI-0^4101/21^110^N^^^600\"]", u"1.6mm 1oz (35um) CTI>=600"},
    {2040, u"250=P 18 x 18 P|[\"RF-35^^315^N^Taconic\"]", u"0.25mm 1oz (35um) Taconic RF-35P"},
    {2041, u"250=P 18 x 18 P|RT/Duroid 5880", u"0.25mm 35um RT/Duroid"},
    {2048, u"1600=P 18 x 18 P x x-t", u"Aluminium 1,6mm 1oz (35um)"},
    {2049, u"1600=P 18 x x-t x 18 P", u"Aluminium 1,6mm 1oz (35um)"},
    {2099, u"1600=P 18 x 18 P", u"Hi-Tech demo products"},
    {2116, u"2000=P 85 x 85 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"2.0mm 3oz (105um) Hi-Tg"},
    {2201, u"1550=P 18 x 18 P|[\"FR-4 Mid-Tg Low-CTEz^4101/124^150\"]", u"1.6mm 1oz (35um) Mid-Tg"},
    {2401, u"1550=P 18 x 18 P|[\"FR-4 Halogen-free^4101/92^110^Y\"]", u"1.6mm 1oz (35um) Halogen free"},
    {2501, u"50=P 18 x 18 P|[\"Polyimide (Flex)^4204/1\"]", u"Flex 0.1mm 1oz (35um)"},
    {4001, u"1600=P 18 x 35 x 35 x 18 P", u"Standard 1.6mm 1oz"},
    {4002, u"1600=P 18 x 70 x 70 x 18 P", u"1.6mm 2oz/1oz"},
    {4010, u"2400=P 70 x 35 x 35 x 70 P", u"2.4mm 95um"},
    {4011, u"1210=P 18 1x1080 35 1000 35 1x1080 18 P", u"1.2mm 1oz for microstrip"},
    {4020, u"450=P 18 x 18 x 18 x 18 P", u"0.45mm 18/35um (Option)"},
    {4040, u"1500=P 12 2x7628 35 710 35 2x7628 12 P", u"1.6mm 1oz (5% thickness tolerance)"},
    {4092, u"1520=P 18 1x3313+1x7628+1x3313 35 730 35 1x3313+1x7628+1x3313 18 P", u"1.6mm 1oz"},
    {4136, u"1600=P 18 1x1080 35 1400 35 1x1080 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm 1oz High-Tg"},
    {4910, u"1846=P 18 508}[\"RO4003C^4103/10^280^N^Rogers\"] 18 1320 18 P", u"1.6mm (0.5 Rogers) 18/43um 3-layer"},
    {4911, u"1738=P 18 200}[\"RO4003C^4103/10^280^N^Rogers\"] 18 1520 18 P", u"1.6mm (0.2 Rogers) 18/43um 3-layer"},
    {6001, u"1600=P 18 x 35 x 35 x 35 x 35 x 18 P", u"Standard 1.6mm 1oz"},
    {6019, u"1492=P 18 1x1080 18 1080 18 1x1080 18 200}Panasonic_R1755C 18 1x1080 18 P", u"1.6mm 1oz Asymetric"},
    {6029, u"1010=P 18 1x7628 P 18 1x7628 35 150 35 1x7628 18 P 1x7628 18 P", u"1.0mm 1oz buried via"},
    {6038, u"1530=P 18 1x1080 35 420 35 420 35 420 35 1x1080 18 P", u"1.6mm 1oz"},
    {6124, u"1560=P 18 2x2116 35 200 35 3x7628 35 200 35 2x2116 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm 1oz High-Tg"},
    {6129, u"1542=P 18 2x2116 18 360 18 2x2116 18 360 18 2x2116 18 P|[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]", u"1.6mm 1oz High-Tg"},
    {8001, u"1600=P 18 x 35 x 35 x 35 x 35 x 35 x 35 x 18 P", u"Standard 1.6mm 1oz"},
    {8012, u"1610=P 18 2x2125 35 200 35 2x2125 35 200 35 2x2125 35 200 35 2x2125 18 P", u"1oz"},
    {8031, u"970=P 18 90-p}[\"1x3313\"] 35 100 35 2x1080-p 35 100 35 2x1080-p 35 100 35 90-p}[\"1x3313\"] 18 P", u"1.0mm 1oz"},
    {10002, u"1580=P 18 1x7628 35 100 35 1x7628 35 100 35 1x7628 35 100 35 1x7628 35 100 35 1x7628 18 P", u"1.6mm 1oz"},
    {4021, u"", u"Custom buildup"},
};

// The catalogue's rows that neither the published rows nor the selector spell out, in the forms
// of their families: single-sided and double-sided builds of the stated copper, the 0.8 mm Arlon
// builds at the thickness of the other 0.8 mm RF laminates, the 2.7 mm four-layer build with its
// buried plating between the inner foils, and the items of the 1018 family that have no copper
// build. Rows loaded through LoadStdBuildups replace them.
const BuildupRow kFurtherRows[] = {
    {1002, u"1600=x 18", u"1.6mm ½oz (18um)"},
    {1007, u"1600=x 105", u"1.6mm 3oz (105um)"},
    {1011, u"800=x 70", u"0.8mm 2oz (70um)"},
    {1013, u"1200=x 70", u"1.2mm 2oz (70um)"},
    {1014, u"1000=x 70", u"1.0mm 2oz (70um)"},
    {1017, u"3200=x 70", u"3.2mm 2oz (70um)"},
    {1019, u"", u"3.2mm glassfiber"},
    {1025, u"", u"Solder mask"},
    {1026, u"", u"Carbon mask"},
    {1027, u"", u"Gold mask"},
    {1028, u"", u"Peel-off mask"},
    {1029, u"", u"Glue mask"},
    {1030, u"", u"Kapton tape"},
    {1032, u"813=x 35|[\"25FR^^^N^Arlon\"]", u"0.8mm 1oz (35um) Arlon"},
    {2014, u"1400=P 18 x 18 P", u"1.4mm 1oz (35um)"},
    {2028, u"1800=P 18 x 18 P", u"1.8mm 1oz (35um)"},
    {2038, u"813=P 18 x 18 P|[\"25FR^^^N^Arlon\"]", u"0.8mm 1oz (35um) Arlon"},
    {2042, u"100=P 12 x 12 P", u"0.1mm ½oz (18um)"},
    {4005, u"1200=P 18 x 35 x 35 x 18 P", u"1.2mm 1oz"},
    {4012, u"1600=P 18 x 35 x 35 x 18 P", u"1.6mm 1oz"},
    {4060, u"2700=P 50 1x7628 P 70 2100 70 P 1x7628 50 P", u"2.7mm 2oz buried"},
    {8003, u"1200=P 18 x 35 x 35 x 35 x 35 x 35 x 35 x 18 P", u"1.2mm 1oz"},
};
// clang-format on

// The rows of the stack-up selector that the published rows above do not spell out, with the
// nominal thickness (µm) and the copper the selector states: a plated outer foil (µm) and an
// inner foil (µm). Their build is the regular form of the id's layer count, on the laminate
// named when it is not FR-4.
struct SelectorRow {
  // The thousands are the layer count that reset passes to regularBuild: 4003 gives 4 layers, 1006
  // gives 1 and 22 gives 0. A row under a wrong id would therefore get a wrong number of foils.
  int32_t id;
  // Written unchanged before the "=" of the build.
  int32_t thickness;
  // For a one-layer row this is the single foil, written without plating: row 1006 becomes "1600=x
  // 70". Rows without copper hold 0, which regularBuild does not read.
  int32_t outer;
  // Read only from three layers up, once for each of the layers - 2 inner foils; the rows with
  // fewer layers hold 0.
  int32_t inner;
  const char16_t* descr;
  // Null adds nothing to the build, which also leaves the row usable as the base of a Tg variant.
  const char16_t* laminate = nullptr;  // the material catalogue's text, appended after "|"
};
// Laminates of the material catalogue. The Rogers rows of 0.8 mm are 813 µm thick, as the
// published 0.8 mm RO4003C build is; the others take the nominal thickness of their description.
constexpr const char16_t* kCem1 = u"[\"CEM-1^4101/10^100\"]";  // single-sided CEM
constexpr const char16_t* kCem3 = u"[\"CEM-3^4103/12\"]";      // CEM for plated holes
constexpr const char16_t* kPolyimide = u"[\"Polyimide^4101/41^250\"]";
constexpr const char16_t* kRo4003 = u"[\"RO4003C^4103/10^280^N^Rogers\"]";
constexpr const char16_t* kRo4350 = u"[\"RO4350B^4103/11^280^N^Rogers\"]";
// clang-format off
const SelectorRow kSelectorRows[] = {
    {3, 800, 0, 0, u"0.8mm"},
    {4, 1000, 0, 0, u"1.0mm"},
    {5, 1200, 0, 0, u"1.2mm"},
    {8, 2000, 0, 0, u"2.0mm"},
    {9, 2400, 0, 0, u"2.4mm"},
    {22, 3200, 0, 0, u"3.2mm"},
    {1003, 800, 35, 0, u"0.8mm 1oz (35um)"},
    {1004, 1000, 35, 0, u"1.0mm 1oz (35um)"},
    {1005, 1200, 35, 0, u"1.2mm 1oz (35um)"},
    {1006, 1600, 70, 0, u"1.6mm 2oz (70um)"},
    {1008, 2000, 35, 0, u"2.0mm 1oz (35um)"},
    {1009, 2400, 35, 0, u"2.4mm 1oz (35um)"},
    {1010, 2400, 70, 0, u"2.4mm 2oz (70um)"},
    {1016, 2000, 70, 0, u"2.0mm 2oz (70um)"},
    {1020, 510, 35, 0, u"0.51mm 1oz (35um)"},
    {1022, 3200, 35, 0, u"3.2mm 1oz (35um)"},
    {1023, 1600, 35, 0, u"1.6mm 1oz (35um) CEM", kCem1},
    {2002, 800, 18, 0, u"0.8mm 1oz (35um)"},
    {2004, 1000, 18, 0, u"1.0mm 1oz (35um)"},
    {2005, 1200, 18, 0, u"1.2mm 1oz (35um)"},
    {2006, 1200, 85, 0, u"1.2mm 3oz (105um)"},
    {2007, 1600, 85, 0, u"1.6mm 3oz (105um)"},
    {2008, 2000, 18, 0, u"2.0mm 1oz (35um)"},
    {2009, 2400, 18, 0, u"2.4mm 1oz (35um)"},
    {2010, 2400, 85, 0, u"2.4mm 3oz (105um)"},
    {2011, 250, 50, 0, u"0.25mm 2oz (70um)"},
    {2012, 1600, 18, 0, u"1.6mm 1oz (35um) Polyimide", kPolyimide},
    {2013, 1200, 50, 0, u"1.2mm 2oz (70um)"},
    {2015, 1600, 50, 0, u"1.6mm 2oz (70um)"},
    {2016, 2000, 85, 0, u"2.0mm 3oz (105um)"},
    {2017, 710, 50, 0, u"0.71mm 2oz (70um)"},
    {2018, 250, 18, 0, u"0.25mm 1oz (35um)"},
    {2019, 500, 18, 0, u"0.5mm 1oz (35um)"},
    {2020, 500, 50, 0, u"0.5mm 2oz (70um)"},
    {2022, 3200, 18, 0, u"3.2mm 1oz (35um)"},
    {2023, 1600, 18, 0, u"1.6mm 1oz (35um) CEM", kCem3},
    {2025, 813, 50, 0, u"0.8mm 2oz (70um) RO4350B", kRo4350},
    {2027, 1000, 50, 0, u"1.0mm 2oz (70um)"},
    {2030, 500, 18, 0, u"0.5mm 1oz (35um) RO4003C", kRo4003},
    {2031, 1600, 18, 0, u"1.6mm 1oz (35um) RO4003C", kRo4003},
    {2032, 1600, 50, 0, u"1.6mm 2oz (70um)"},
    {2033, 2400, 50, 0, u"2.4mm 2oz (70um)"},
    {2034, 2000, 50, 0, u"2.0mm 2oz (70um)"},
    {2035, 300, 18, 0, u"0.3mm 1oz (35um)"},
    {2036, 500, 18, 0, u"0.5mm 1oz (35um) RO4350B", kRo4350},
    {2037, 3200, 50, 0, u"3.2mm 2oz (70um)"},
    {2039, 250, 18, 0, u"0.25mm 1oz (35um) RO4350B", kRo4350},
    {2043, 3200, 85, 0, u"3.2mm 3oz (105um)"},
    {2044, 600, 18, 0, u"0.6mm 1oz (35um)"},
    {2045, 800, 85, 0, u"0.8mm 3oz (105um)"},
    {2046, 1600, 18, 0, u"1.6mm 1oz (35um) RO4350B", kRo4350},
    {2047, 813, 18, 0, u"0.8mm 1oz (35um) RO4350B", kRo4350},
    {4003, 800, 18, 35, u"0.8mm 1oz"},
    {4004, 1000, 18, 35, u"1.0mm 1oz"},
    {4006, 1600, 50, 35, u"1.6mm 1oz/2oz"},
    {4007, 1600, 85, 35, u"1.6mm 1oz/3oz"},
    {4008, 2000, 18, 35, u"2.0mm 1oz"},
    {4009, 2400, 18, 35, u"2.4mm 1oz"},
    {4013, 1200, 18, 35, u"1.2mm 1oz"},
    {4014, 2400, 50, 35, u"2.4mm 1oz/2oz"},
    {4015, 1600, 85, 70, u"1.6mm 2oz/3oz"},
    {4016, 2000, 50, 70, u"2.0mm 2oz"},
    {4017, 800, 18, 35, u"0.8mm 1oz"},
    {4018, 1600, 18, 35, u"1.6mm 1oz"},
    {4019, 1600, 18, 35, u"1.6mm 1oz"},
    {4022, 3200, 18, 35, u"3.2mm 1oz"},
    {4023, 1600, 85, 35, u"1.6mm 1oz/3oz"},
    {4024, 1200, 18, 35, u"1.2mm 1oz"},
    {4025, 2000, 18, 70, u"2.0mm 2oz/1oz"},
    {4026, 1600, 18, 35, u"1.6mm 1oz"},
    {4027, 1800, 18, 35, u"1.8mm 1oz"},
    {4028, 2700, 18, 35, u"2.7mm 1oz"},
    {4029, 3200, 50, 70, u"3.2mm 2oz"},
    {4030, 2400, 18, 35, u"2.4mm 1oz"},
    {4031, 1600, 18, 35, u"1.6mm 1oz"},
    {4032, 2000, 50, 35, u"2.0mm 1oz/2oz"},
    {4033, 1600, 50, 70, u"1.6mm 2oz"},
    {4034, 2400, 50, 70, u"2.4mm 2oz"},
    {4035, 3000, 18, 35, u"3.0mm 1oz"},
    {4036, 1600, 18, 35, u"1.6mm 1oz"},
    {4038, 1800, 85, 70, u"1.8mm 2oz/3oz"},
    {4039, 1600, 18, 35, u"1.6mm 1oz"},
    {4041, 1000, 18, 35, u"1.0mm 1oz"},
    {4042, 500, 18, 35, u"0.5mm 1oz"},
    {4043, 1800, 18, 35, u"1.8mm 1oz"},
    {4044, 1000, 18, 35, u"1.0mm 1oz"},
    {4045, 1600, 18, 35, u"1.6mm 1oz"},
    {4046, 1400, 18, 35, u"1.4mm 1oz"},
    {4047, 1800, 50, 35, u"1.8mm 1oz/2oz"},
    {4048, 1600, 50, 70, u"1.6mm 2oz"},
    {4049, 1800, 50, 70, u"1.8mm 2oz"},
    {4050, 1600, 18, 35, u"1.6mm 1oz"},
    {4051, 1000, 18, 35, u"1.0mm 1oz"},
    {4052, 2000, 85, 70, u"2.0mm 2oz/3oz"},
    {4053, 2700, 18, 35, u"2.7mm 1oz"},
    {4054, 3200, 50, 70, u"3.2mm 2oz"},
    {4055, 400, 18, 18, u"0.4mm ½oz/1oz"},
    {4056, 1600, 50, 70, u"1.6mm 2oz"},
    {4057, 1600, 18, 35, u"1.6mm 1oz"},
    {4058, 1600, 50, 35, u"1.6mm 1oz/2oz"},
    {4059, 3200, 18, 35, u"3.2mm 1oz"},
    {4061, 2000, 18, 35, u"2.0mm 1oz"},
    {4062, 2000, 85, 105, u"2.0mm 3oz"},
    {4063, 1600, 18, 18, u"1.6mm ½oz/1oz"},
    {4064, 2000, 18, 18, u"2.0mm ½oz/1oz"},
    {4065, 1600, 50, 70, u"1.6mm 2oz"},
    {4066, 1600, 18, 18, u"1.6mm ½oz/1oz"},
    {4067, 800, 18, 35, u"0.8mm 1oz"},
    {4068, 800, 18, 18, u"0.8mm ½oz/1oz"},
    {4069, 1000, 18, 18, u"1.0mm ½oz/1oz"},
    {4070, 1200, 18, 18, u"1.2mm ½oz/1oz"},
    {4071, 2400, 18, 18, u"2.4mm ½oz/1oz"},
    {4072, 3200, 18, 18, u"3.2mm ½oz/1oz"},
    {4073, 800, 50, 35, u"0.8mm 1oz/2oz"},
    {4074, 1000, 50, 35, u"1.0mm 1oz/2oz"},
    {4075, 1200, 50, 35, u"1.2mm 1oz/2oz"},
    {4076, 3200, 50, 35, u"3.2mm 1oz/2oz"},
    {4077, 1000, 85, 35, u"1.0mm 1oz/3oz"},
    {4078, 1200, 85, 35, u"1.2mm 1oz/3oz"},
    {4079, 2000, 85, 35, u"2.0mm 1oz/3oz"},
    {4080, 2400, 85, 35, u"2.4mm 1oz/3oz"},
    {4081, 3200, 85, 35, u"3.2mm 1oz/3oz"},
    {4082, 1200, 18, 70, u"1.2mm 2oz/1oz"},
    {4083, 2400, 18, 70, u"2.4mm 2oz/1oz"},
    {4084, 3200, 18, 70, u"3.2mm 2oz/1oz"},
    {4085, 1200, 50, 70, u"1.2mm 2oz"},
    {4086, 1200, 85, 70, u"1.2mm 2oz/3oz"},
    {4087, 2400, 85, 70, u"2.4mm 2oz/3oz"},
    {4088, 3200, 85, 70, u"3.2mm 2oz/3oz"},
    {4089, 1600, 85, 105, u"1.6mm 3oz"},
    {4090, 2400, 85, 105, u"2.4mm 3oz"},
    {4091, 3200, 85, 105, u"3.2mm 3oz"},
    {4901, 1600, 18, 35, u"1.6mm 1oz RO4003C", kRo4003},
    {6002, 1800, 18, 35, u"1.8mm 1oz"},
    {6003, 2400, 50, 35, u"2.4mm 1oz/2oz"},
    {6004, 1000, 18, 35, u"1.0mm 1oz"},
    {6005, 1200, 18, 35, u"1.2mm 1oz"},
    {6006, 1600, 50, 35, u"1.6mm 1oz/2oz"},
    {6007, 1600, 85, 35, u"1.6mm 1oz/3oz"},
    {6008, 2000, 18, 35, u"2.0mm 1oz"},
    {6009, 2400, 18, 35, u"2.4mm 1oz"},
    {6010, 2400, 85, 105, u"2.4mm 3oz"},
    {6011, 1800, 50, 35, u"1.8mm 1oz/2oz"},
    {6012, 1600, 18, 35, u"1.6mm 1oz"},
    {6013, 1800, 18, 35, u"1.8mm 1oz"},
    {6014, 2400, 18, 70, u"2.4mm 2oz/1oz"},
    {6015, 1600, 50, 70, u"1.6mm 2oz"},
    {6016, 1600, 18, 70, u"1.6mm 2oz/1oz"},
    {6017, 500, 18, 35, u"0.5mm 1oz"},
    {6018, 2000, 50, 35, u"2.0mm 1oz/2oz"},
    {6020, 3200, 50, 35, u"3.2mm 1oz/2oz"},
    {6022, 3200, 18, 35, u"3.2mm 1oz"},
    {6023, 3200, 18, 70, u"3.2mm 2oz/1oz"},
    {6024, 1600, 18, 35, u"1.6mm 1oz"},
    {6025, 2400, 18, 35, u"2.4mm 1oz"},
    {6026, 1600, 18, 35, u"1.6mm 1oz"},
    {6027, 1600, 18, 35, u"1.6mm 1oz"},
    {6028, 2000, 18, 70, u"2.0mm 2oz/1oz"},
    {6030, 1000, 18, 35, u"1.0mm 1oz"},
    {6031, 3000, 85, 70, u"3.0mm 2oz/3oz"},
    {6032, 800, 18, 35, u"0.8mm 1oz"},
    {6033, 600, 18, 35, u"0.6mm 1oz"},
    {6036, 1600, 18, 35, u"1.6mm 1oz"},
    {6037, 1400, 18, 35, u"1.4mm 1oz"},
    {6039, 1200, 50, 35, u"1.2mm 1oz/2oz"},
    {6040, 3000, 50, 35, u"3.0mm 1oz/2oz"},
    {6041, 1200, 85, 35, u"1.2mm 1oz/3oz"},
    {6042, 2000, 85, 35, u"2.0mm 1oz/3oz"},
    {6043, 2400, 85, 35, u"2.4mm 1oz/3oz"},
    {6044, 3000, 85, 35, u"3.0mm 1oz/3oz"},
    {6045, 3200, 85, 35, u"3.2mm 1oz/3oz"},
    {6046, 1200, 18, 70, u"1.2mm 2oz/1oz"},
    {6047, 2000, 18, 70, u"2.0mm 2oz/1oz"},
    {6048, 3000, 18, 70, u"3.0mm 2oz/1oz"},
    {6049, 1200, 50, 70, u"1.2mm 2oz"},
    {6050, 2000, 50, 70, u"2.0mm 2oz"},
    {6051, 2400, 50, 70, u"2.4mm 2oz"},
    {6052, 3000, 50, 70, u"3.0mm 2oz"},
    {6053, 3200, 50, 70, u"3.2mm 2oz"},
    {6054, 1200, 85, 70, u"1.2mm 2oz/3oz"},
    {6055, 1600, 85, 70, u"1.6mm 2oz/3oz"},
    {6056, 2000, 85, 70, u"2.0mm 2oz/3oz"},
    {6057, 2400, 85, 70, u"2.4mm 2oz/3oz"},
    {6058, 3200, 85, 70, u"3.2mm 2oz/3oz"},
    {6059, 1600, 85, 105, u"1.6mm 3oz"},
    {6060, 2000, 85, 105, u"2.0mm 3oz"},
    {6061, 3000, 85, 105, u"3.0mm 3oz"},
    {6062, 3200, 85, 105, u"3.2mm 3oz"},
    {6063, 3000, 18, 35, u"3.0mm 1oz"},
    {8002, 1600, 18, 35, u"1.6mm 1oz"},
    {8004, 2000, 18, 35, u"2.0mm 1oz"},
    {8005, 2400, 18, 35, u"2.4mm 1oz"},
    {8006, 2400, 18, 35, u"2.4mm 1oz"},
    {8007, 2700, 18, 35, u"2.7mm 1oz"},
    {8008, 1600, 18, 35, u"1.6mm 1oz"},
    {8009, 3200, 18, 35, u"3.2mm 1oz"},
    {8010, 1600, 18, 35, u"1.6mm 1oz"},
    {8011, 2400, 85, 70, u"2.4mm 2oz/3oz"},
    {8013, 3200, 85, 105, u"3.2mm 3oz"},
    {8014, 2400, 50, 70, u"2.4mm 2oz"},
    {8015, 1000, 18, 35, u"1.0mm 1oz"},
    {8016, 1800, 18, 35, u"1.8mm 1oz"},
    {8017, 3200, 18, 35, u"3.2mm 1oz"},
    {8018, 1600, 50, 70, u"1.6mm 2oz"},
    {8019, 2000, 50, 70, u"2.0mm 2oz"},
    {8020, 2700, 50, 70, u"2.7mm 2oz"},
    {8022, 3200, 50, 70, u"3.2mm 2oz"},
    {8023, 1600, 85, 70, u"1.6mm 2oz/3oz"},
    {8024, 2000, 85, 70, u"2.0mm 2oz/3oz"},
    {8025, 2700, 85, 70, u"2.7mm 2oz/3oz"},
    {8026, 3200, 85, 70, u"3.2mm 2oz/3oz"},
    {8027, 1600, 85, 105, u"1.6mm 3oz"},
    {8028, 2000, 85, 105, u"2.0mm 3oz"},
    {8029, 2400, 85, 105, u"2.4mm 3oz"},
    {8030, 2700, 85, 105, u"2.7mm 3oz"},
    {10001, 1600, 18, 35, u"1.6mm 1oz"},
    {10005, 2400, 18, 35, u"2.4mm 1oz"},
    {10006, 1600, 50, 35, u"1.6mm 1oz/2oz"},
    {10007, 2400, 50, 35, u"2.4mm 1oz/2oz"},
    {12001, 1600, 18, 35, u"1.6mm 1oz"},
    {12005, 2400, 18, 35, u"2.4mm 1oz"},
    {14001, 1600, 18, 35, u"1.6mm 1oz"},
    {14002, 2000, 18, 35, u"2.0mm 1oz"},
    {14003, 2400, 18, 35, u"2.4mm 1oz"},
    {16001, 1600, 18, 18, u"1.6mm ½oz/1oz"},
    {16002, 2000, 18, 18, u"2.0mm ½oz/1oz"},
    {16003, 2400, 18, 18, u"2.4mm ½oz/1oz"},
    {18001, 1600, 18, 18, u"1.6mm ½oz/1oz"},
    {18002, 2000, 18, 18, u"2.0mm ½oz/1oz"},
    {18003, 2400, 18, 18, u"2.4mm ½oz/1oz"},
    {20001, 1600, 18, 18, u"1.6mm ½oz/1oz"},
    {20002, 2000, 18, 18, u"2.0mm ½oz/1oz"},
    {20003, 2400, 18, 18, u"2.4mm ½oz/1oz"},
    {20004, 2200, 18, 35, u"2.2mm 1oz"},
};
// clang-format on

const QString kHighTg = QStringLiteral("[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]");
// deriveVariant appends this text for variants above 200 and kHighTg for the others.
const QString kMidTg = QStringLiteral("[\"FR-4 Mid-Tg Low-CTEz^4101/124^150\"]");

// The High-Tg and Mid-Tg variants (101 to 199, 201 to 299) that the catalogue lists and whose
// build is the base build with the material appended; 1102, 4136, 6124, 6129 and 22101 to 30101
// are built differently and listed among the published rows.
// clang-format off
const int32_t kDerivedVariantIds[] = {
    1101, 2101, 2104, 2107, 2108, 2109, 2110, 2111, 2115, 2126, 2133, 2134,
    2207, 2208, 2209, 2210, 2215, 2216, 2233, 2234, 4101, 4117, 4127, 4142, 4163, 4164, 4166,
    4201, 4232, 6101, 6104, 6105, 6106, 6108, 6112, 6122, 6126, 6127, 6136, 6201,
    8101, 8104, 8110, 8116, 8201, 8204, 10101, 10105, 10106, 12101, 12105,
    14101, 14102, 14103, 16101, 16102, 16103, 18101, 18102, 18103, 20101, 20102, 20103,
};
// clang-format on

// "T=P o x i x ... x i x o P": plating, outer foil, free dielectrics between L - 2 inner foils;
// "T=x o" for one layer and "T=x" for a board without copper.
QString regularBuild(int32_t thickness, int32_t layers, int32_t outer, int32_t inner) {
  // Without copper neither foil value is used: row 3 becomes "800=x".
  if (layers == 0) return IntToStr(thickness) + QStringLiteral("=x");
  if (layers == 1) return IntToStr(thickness) + QStringLiteral("=x ") + IntToStr(outer);
  QString s = IntToStr(thickness) + QStringLiteral("=P ") + IntToStr(outer);
  // Two layers skip this loop, so row 2002 becomes "800=P 18 x 18 P". Four layers run it twice, so
  // row 4003 becomes "800=P 18 x 35 x 35 x 18 P".
  for (int32_t i = 0; i < layers - 2; ++i) s += QStringLiteral(" x ") + IntToStr(inner);
  // The last free dielectric and the second outer foil close the stack, which makes the build
  // symmetric with the same outer copper and plating on both sides.
  return s + QStringLiteral(" x ") + IntToStr(outer) + QStringLiteral(" P");
}

// The texts kept for one id. An empty cbd marks an item that has a description but no build.
struct Entry {
  QString cbd;
  QString descr;
  // Tells deriveVariant which rows it may write again. Rows from the tables and from
  // LoadStdBuildups leave it false, so a build of their own is kept when the variants are derived
  // anew.
  bool derived = false;  // a variant's texts taken from its base row
};

// Owns the rows by id. Inserting an id that is already there replaces its row, so the order of the
// steps decides which text stands. A derived row is a copy of its base and does not follow later
// changes by itself: after changing a base row through put, call deriveVariant for its variants,
// as LoadStdBuildups does.
class Catalogue {
public:
  Catalogue() { reset(); }

  // Starts from an empty map, so loaded rows are dropped as well. Bases must be in place before
  // their variants, which is why the derivation comes last: 2126 needs the row 2026 that is
  // inserted only a few steps earlier.
  void reset() {
    fRows.clear();
    for (const BuildupRow& row : kPublishedRows)
      fRows.insert(row.id, {QString::fromUtf16(row.cbd), QString::fromUtf16(row.descr)});
    for (const BuildupRow& row : kFurtherRows)
      fRows.insert(row.id, {QString::fromUtf16(row.cbd), QString::fromUtf16(row.descr)});
    for (const SelectorRow& row : kSelectorRows) {
      // Row 2025 (813, outer 50) has 2025 / 1000 = 2 layers and gives "813=P 50 x 50 P"; its
      // laminate is then added after a "|".
      QString cbd = regularBuild(row.thickness, row.id / 1000, row.outer, row.inner);
      if (row.laminate) cbd += u'|' + QString::fromUtf16(row.laminate);
      fRows.insert(row.id, {cbd, QString::fromUtf16(row.descr)});
    }
    // The FR-4 build of the published 1.6 mm High-Tg row 4136, whose thin 1080 prepregs make the
    // outer layers the microstrip one, as the 1.2 mm microstrip row 4011 is built.
    fRows.insert(4037, {QStringLiteral("1600=P 18 1x1080 35 1400 35 1x1080 18 P"),
                        QStringLiteral("1.6mm 1oz µstrip")});
    // Eighteen layers give 18 - 2 = 16 inner foils of 35 between the two plated outer foils of 18.
    fRows.insert(18004, {regularBuild(2200, 18, 18, 35), QStringLiteral("2.2mm 1oz")});
    // The FR-4 base of the selector's High-Tg row 2126: 0.8 mm with 2 oz plated outer foils. The
    // High-Tg row derives from it like every other variant.
    fRows.insert(2026, {regularBuild(800, 2, 50, 0), QStringLiteral("0.8mm 2oz (70um)")});
    // These High-Tg builds have no base row to derive from, so the material is appended here. The
    // ids run 22101, 24101, 26101, 28101 and 30101; the first three are 2400 thick and the last
    // two 3200. All of them use foils of 18 inside and outside.
    for (int32_t layers : {22, 24, 26, 28, 30}) {
      const bool thick = layers >= 28;
      fRows.insert(layers * 1000 + 101,
                   {regularBuild(thick ? 3200 : 2400, layers, 18, 18) + u'|' + kHighTg,
                    thick ? QStringLiteral("3.2mm ½oz/1oz High-Tg")
                          : QStringLiteral("2.4mm ½oz/1oz High-Tg")});
    }
    // Runs after all the inserts, since a variant whose base is not yet in the map would be left
    // out without notice.
    for (int32_t id : kDerivedVariantIds) deriveVariant(id);
  }

  // A variant takes its base build from the catalogue as it stands, so loaded base rows count.
  void deriveVariant(int32_t id) {
    // The last three digits tell the variant and its base: 2126 has variant 126 and base 2026,
    // while 4201 has variant 201 and base 4001. An id passed here must lie in 101 to 199 or 201 to
    // 299 of its thousand, or the subtraction gives no matching base.
    const int32_t variant = id % 1000;
    const int32_t baseId = id - (variant > 200 ? 200 : 100);
    const auto base = fRows.constFind(baseId);
    // A base that is absent, has no build or already names a laminate after "|" cannot take
    // another material. The variant is then left as it is, and no row is created for it.
    if (base == fRows.cend() || base->cbd.isEmpty() || base->cbd.contains(u'|')) return;
    // Copied because fRows[id] below may insert into the map or detach it; nothing after that
    // depends on the iterator.
    const Entry from = *base;
    // Creates an empty row when the variant has none. Such a row has no build and so passes the
    // next test.
    Entry& entry = fRows[id];
    // Keeps a build that came from a table or a loaded file. A row with a description only does
    // not count as having its own build and is filled from the base.
    if (!entry.cbd.isEmpty() && !entry.derived) return;
    entry.derived = true;
    // With the base 2001 the variant 2101 becomes "1550=P 18 x 18 P", a "|" and the High-Tg
    // material; it keeps the 1550 of the base.
    entry.cbd = from.cbd + u'|' + (variant > 200 ? kMidTg : kHighTg);
    // "1.6mm 1oz (35um) High-Tg" from the base's "Standard 1.6mm 1oz (35um)"
    entry.descr = QString(from.descr).remove(QRegularExpression(QStringLiteral("^Standard "))) +
                  (variant > 200 ? QStringLiteral(" Mid-Tg") : QStringLiteral(" High-Tg"));
  }

  // Gives null for an unknown id. The pointer leads into the map, so use it before the next put,
  // deriveVariant or reset.
  const Entry* find(int32_t id) const {
    const auto it = fRows.constFind(id);
    return it == fRows.cend() ? nullptr : &*it;
  }

  // Replaces the whole row, including its derived mark. An entry built from two texts has that
  // mark false, so a loaded variant with a build is not overwritten by deriveVariant.
  void put(int32_t id, Entry entry) { fRows.insert(id, std::move(entry)); }

private:
  QMap<int32_t, Entry> fRows;
};

// The instance is built, with all its rows, on the first call; later calls share it, so a load or
// a reset is seen by every lookup that follows.
Catalogue& catalogue() {
  static Catalogue instance;
  return instance;
}

// Pads ids below 1000 to four digits: 20 becomes "0020", while 4001 and 10001 stay as they are.
QString idText(int32_t id) {
  return id < 1000 ? QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0')) : IntToStr(id);
}

// Bases that have both a High-Tg row at +100 and a Mid-Tg row at +200, such as 8004 with 8104 and
// 8204. StdBuildupID adds those offsets without looking the result up, so a base listed here needs
// both rows in the catalogue.
bool isMidOrHighBase(int32_t base) {
  switch (base) {
    case 2001:
    case 4001:
    case 6001:
    case 8001:
    case 8004: return true;
    default: return false;
  }
}

// Bases that have a High-Tg row at +100 but no Mid-Tg row to offer. The bases of isMidOrHighBase
// are not repeated here, so a caller who wants every base with a High-Tg row must ask both
// functions.
bool hasHighTgVariant(int32_t base) {
  switch (base) {
    case 1001:
    case 2004:
    case 6005:
    case 6008:
    case 6022:
    case 10001:
    case 10005:
    case 12001:
    case 12005: return true;
    default: break;
  }
  // Covers 14001 to 14003, 16001 to 16003, 18001 to 18003 and 20001 to 20003, whose variants such
  // as 14101 are all in kDerivedVariantIds. The row 18004 is outside the range and has no variant.
  for (int32_t layers = 14; layers <= 20; layers += 2)
    for (int32_t variant = 1; variant <= 3; ++variant)
      if (base == layers * 1000 + variant) return true;
  return false;
}

// Maps an exact nominal thickness in µm and a layer count to the id of the build without a Tg
// variant. Anything else gives the custom id, layers * 1000 + 21: 1550 with 4 layers gives 4021,
// so measured values should go through NominalThickness first. The id is not checked against the
// catalogue.
int32_t baseBuildupID(int32_t thickness, int32_t layers) {
  const int32_t c = layers * 1000;
  const int32_t custom = c + 21;
  switch (thickness) {
    case 300: return layers == 2 ? 2035 : custom;
    case 500:
      // The number within the thousand differs for each layer count at this thickness, so each id
      // is spelled out.
      if (layers == 0) return 20;
      if (layers == 1) return 1020;
      return layers == 2 ? 2019 : custom;
    case 600: return layers == 2 ? 2044 : custom;
    case 800:
      if (layers == 0 || layers == 1) return c + 3;
      // Two layers cannot follow the c + 3 of the line above, since 2003 is a 1.0mm row.
      if (layers == 2) return 2002;
      return layers == 4 ? 4003 : custom;
    case 1000:
      if (layers >= 0 && layers <= 4) return c + 4;
      return layers == 8 ? 8015 : custom;
    case 1200:
      if (layers == 0 || layers == 1 || layers == 2 || layers == 6) return c + 5;
      return layers == 4 ? 4024 : custom;
    // The 1.6mm build is number 1 of each thousand: 0 layers give 1, 6 give 6001. From 22 layers
    // up the result is the custom id.
    case 1600: return layers >= 0 && layers <= 21 ? c + 1 : custom;
    case 2000:
      if (layers == 0 || layers == 1 || layers == 4 || layers == 6) return c + 8;
      if (layers == 2) return 2034;
      if (layers == 8) return 8004;
      // From 14 layers up the numbers are regular: 1 for 1600, 2 for 2000 and 3 for 2400. With 10
      // or 12 layers a thickness of 2000 gives the custom id.
      return layers >= 14 && layers <= 20 ? c + 2 : custom;
    case 2400:
      if (layers == 0 || layers == 1 || layers == 4 || layers == 6) return c + 9;
      if (layers == 2) return 2033;
      if (layers >= 8 && layers <= 12) return c + 5;
      return layers >= 14 && layers <= 20 ? c + 3 : custom;
    case 2700: return layers == 8 ? 8007 : custom;
    case 3000:
      if (layers == 4) return 4035;
      return layers == 6 ? 6063 : custom;
    case 3200:
      if (layers == 0 || layers == 1 || layers == 4 || layers == 6) return c + 22;
      if (layers == 2) return 2037;
      return layers == 8 ? 8017 : custom;
    default: return custom;
  }
}

}  // namespace

// Gives an empty string both for an unknown id and for a row with a description only, such as
// 1018; StdBuildupDescr tells the two apart.
QString StdBuildupCBD(int32_t id) {
  const Entry* entry = catalogue().find(id);
  return entry ? entry->cbd : QString();
}

QString StdBuildupDescr(int32_t id) {
  const Entry* entry = catalogue().find(id);
  // The id is put in front here because the tables store descriptions without it: row 1 gives
  // "0001: Standard 1.6mm".
  if (entry && !entry->descr.isEmpty()) return idText(id) + QStringLiteral(": ") + entry->descr;
  // The custom ids that StdBuildupID returns mostly have no row, so their text is made here: 2021
  // gives "2021: Custom buildup". A row that exists with an empty description gets no such text
  // and yields an empty string.
  if (!entry && id % 100 == 21) return idText(id) + QStringLiteral(": Custom buildup");
  return {};
}

// Takes the thickness in µm, as NominalThickness returns it, finds the base build and then moves
// to the variant for the Tg range. Where no standard variant fits, the result is the custom id of
// that layer count.
int32_t StdBuildupID(int32_t thickness, int32_t layers, int32_t Tg) {
  const int32_t c = layers * 1000;
  const int32_t base = baseBuildupID(thickness, layers);
  // A custom base stays custom whatever the Tg. Otherwise 0 to 115 needs no special laminate and
  // keeps the base, so a Tg of 0 works as "not stated".
  if (base % 1000 == 21 || (Tg >= 0 && Tg <= 115)) return base;
  if (Tg >= 116 && Tg <= 155) {
    // 1600 with 4 layers and a Tg of 150 has the base 4001 and gives 4201.
    if (isMidOrHighBase(base)) return base + 200;
    // A higher Tg also meets the request: 1600 with 14 layers and a Tg of 150 gives 14101.
    if (hasHighTgVariant(base)) return base + 100;  // no Mid-Tg variant: the High-Tg one
    return c + 21;
  }
  // Here only the High-Tg row will do: 1000 with 2 layers and a Tg of 170 gives 2104, while 4
  // layers have the base 4004, which is in neither list, and give 4021.
  if (Tg >= 156 && Tg <= 175)
    return isMidOrHighBase(base) || hasHighTgVariant(base) ? base + 100 : c + 21;
  // Reached by a Tg above 175 and by a negative one.
  return c + 21;
}

// Composes a name from the id and the given thickness alone, so it can differ from the catalogue's
// description. The id is not padded here, unlike in StdBuildupDescr.
QString BuildupName(int32_t id, int32_t thickness) {
  const int32_t variant = id % 1000;
  if (variant == 21) return IntToStr(id) + QStringLiteral(": Custom buildup");
  // Number 1 of any layer count has a fixed text, and the thickness argument is not used for it.
  // Its variants do not match: 4101 has 101 here and goes on to the composed name.
  if (variant == 1) return IntToStr(id) + QStringLiteral(": Standard 1.6mm 1oz");
  QString name = IntToStr(id) + QStringLiteral(": ") +
                 FormatFloat(QStringLiteral("0.0"), thickness / 1000.0) + QStringLiteral("mm 1oz");
  // The hundreds digit carries the material: 6122 gives 122 / 100 = 1 and the High-Tg suffix, 4201
  // gives 2 and Mid-Tg, and 4024 gives 0 and no suffix.
  const int32_t hundreds = variant / 100;
  if (hundreds == 1) name += QStringLiteral(" High-Tg");
  if (hundreds == 2) name += QStringLiteral(" Mid-Tg");
  return name;
}

// Turns a thickness in mm into the nominal µm value that baseBuildupID expects; exactly 0 stands
// for the standard 1600.
int32_t NominalThickness(double mm) {
  if (mm == 0) return 1600;
  // Rounding to whole µm first keeps small floating-point errors of the product from deciding on
  // which side of a window's edge a value falls.
  const auto n = checkedNarrow<int32_t>(Round(mm * 1000));
  struct Window {
    int32_t low, high, nominal;
  };
  // clang-format off
  static constexpr Window kWindows[] = {
      {250, 375, 300},    {450, 550, 500},    {551, 650, 600},    {750, 875, 800},
      {950, 1075, 1000},  {1150, 1275, 1200}, {1550, 1675, 1600}, {1950, 2075, 2000},
      {2350, 2475, 2400}, {2650, 2775, 2700}, {2950, 3075, 3000}, {3150, 3275, 3200},
  };
  // clang-format on
  for (const Window& w : kWindows)
    if (n >= w.low && n <= w.high) return w.nominal;
  // Outside the windows the value is kept as it is: 1.55 becomes 1550 and then 1600, but 1.7 stays
  // 1700, for which baseBuildupID gives the custom id.
  return n;
}

// Mix data is not part of the catalogue; the call goes straight to the product backend.
MemTable GetMixData(int32_t mixNo) { return requireProductBackend().GetMixData(mixNo); }

// Reads UTF-8 lines of id, build and description separated by tabs, and returns how many were
// accepted. Rows are added to the catalogue or replace those of the same id; the others stay. When
// an id occurs twice the later line wins, and both are counted.
int32_t LoadStdBuildups(QIODevice& source) {
  Catalogue& cat = catalogue();
  int32_t taken = 0;
  while (!source.atEnd()) {
    // Only the line end is removed before the split. Trimming the whole line would also drop a
    // trailing tab, and with it the empty description field that makes up the three.
    const QString line = QString::fromUtf8(source.readLine()).remove(u'\r').remove(u'\n');
    const QStringList fields = line.split(u'\t');
    int32_t id = 0;
    // Lines with another number of fields, such as blank ones, and lines without a positive
    // integer id, such as a heading, are passed over without ending the load.
    if (fields.size() != 3 || !TryStrToInt(fields[0].trimmed(), id) || id <= 0) continue;
    cat.put(id, {fields[1].trimmed(), fields[2].trimmed()});
    ++taken;
  }
  // Done once after the last line, so the order of base and variant rows in the source does not
  // matter. A loaded 4001 renews 4101 and 4201, unless the source gave those a build of their own.
  if (taken > 0)
    for (int32_t id : kDerivedVariantIds) cat.deriveVariant(id);
  return taken;
}

// Discards every loaded row and builds the catalogue again from the constant tables.
void ResetStdBuildups() { catalogue().reset(); }
