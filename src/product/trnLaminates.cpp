/*
 * Holds the laminate catalogue as UTF-16 literals and turns it into the QString arrays that the
 * rest of the program reads. Materials and aliases are separate tables joined only by position:
 * entry i of an alias table belongs to entry i of its material table, so rows must be added, moved
 * or removed in both together. A material entry is a bracketed, quoted text whose fields are split
 * by carets and known by their place. The arrays are filled once during static initialisation and
 * are constant afterwards.
 */
#include "product/trnLaminates.h"

namespace {

// clang-format off
const char16_t* const kStdMaterials[] = {
    u"[\"FR-4^4101/21^110\"]",
    u"[\"FR-4 Mid-Tg^4101/24^150\"]",
    u"[\"FR-4 High-Tg^4101/26^170\"]",
    u"[\"FR-4 Low-CTEz^4101/121^110\"]",
    u"[\"FR-4 Mid-Tg Low-CTEz^4101/124^150\"]",
    u"[\"FR-4 High-Tg Low-CTEz^4101/129^170\"]",
    u"[\"FR-4 Mid-Tg with inorganic fillers^4101/98^150\"]",
    u"[\"FR-4 Mid-Tg Low-CTEz with inorganic fillers^4101/99^150\"]",
    u"[\"FR-4 High-Tg Low CTEz with inorganic fillers^4101/126^170\"]",
    u"[\"FR-4 Halogen-free^4101/92^110^Y\"]",
    u"[\"FR-4 Halogen-free Low-CTEz^4101/127^110\"]",
    u"[\"FR-4 CTI>=100^4101/21^110^N^^^100\"]",
    u"[\"FR-4 Low-CTEz CTI>=175^4101/121^110^N^^^175\"]",
    u"[\"FR-4 CTI>=600^4101/21^110^N^^^600\"]",
    u"[\"FR-4 High-Tg Low-CTEz CTI>=100^4101/129^170^N^^^100\"]",
    u"[\"CEM-1^4101/10^100\"]",
    u"[\"CEM-3^4103/12\"]",
    u"[\"Polyimide^4101/41^250\"]",
    u"[\"Polyimide (Flex)^4204/1\"]",
    u"[\"Kapton (Flex)^4204/1\"]",
    u"[\"25FR^^^N^Arlon\"]",
    u"[\"85N^4101/41^250^N^Arlon\"]",
    u"[\"Pyralux® LF (Flex)^4204/1^^N^DuPont\"]",
    u"[\"370HR^4101/126^170^N^Isola^CTEz <50/<225 pre/post-Tg\"]",
    u"[\"IT-140^4101/21^135^N^ITEQ\"]",
    u"[\"IT-180^4101/129^170^N^ITEQ\"]",
    u"[\"IT-180A^4101/129^175^N^ITEQ\"]",
    u"[\"IT-588^4101/101^135^N^ITEQ\"]",
    u"[\"RO3003^^^N^Rogers^Er=3.0\"]",
    u"[\"RO3006^^^N^Rogers^Er=6.5\"]",
    u"[\"RO3010^^^N^Rogers^Er=11.2\"]",
    u"[\"RO4003C^4103/10^280^N^Rogers\"]",
    u"[\"RO4350B^4103/11^280^N^Rogers\"]",
    u"[\"RO5880^^280^N^Rogers\"]",
    u"[\"S1000^4101/99^150^N^Shengyi\"]",
    u"[\"S1000H^4101/124^150^N^Shengyi\"]",
    u"[\"S1000-2^4101/126^170^N^Shengyi\"]",
    u"[\"S1141^4101/21^130^N^Shengyi\"]",
    u"[\"RF-35^4103/21^315^N^Taconic\"]",
    u"[\"VT-47^4101/126^170^N^Ventec\"]",
};
// Each entry lists the alias lines for the material in the same row above. Within an entry the
// compiler joins neighbouring literals, so the CR LF between two lines must be written out;
// without it, two aliases fuse into one that matches neither text, and nothing reports it. A
// forgotten comma between entries joins two rows instead, which changes the row count and stops
// the build. Aliases match exactly, so spelling, case, double spaces and the choice of hyphen or
// dash are part of the data: "IPC-4101 /21" and "IPC-4101/21" are different texts. Tidying a line
// would stop it matching stored texts that use it.
const char16_t* const kStdMaterialAliases[] = {
    u"FR-4 -- IPC-4101 /21",
    u"Mid-Tg FR-4 -- IPC-4101 /24" u"\r\n"
        u"FR-4 -- IPC-4101 /21, Tg min.140" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24, Tg>150Mid-Tg FR-4 -- IPC-4101 /24, TG min.150",
    u"Rigid flex. FR-4 -- IPC-4101 /26",
    u"FR-4 -- IPC-4101 /121" u"\r\n"
        u"FR-4 -- IPC-4101 /21, Minimum Td : 340°C, Z-axis CTE < 50 ppm/°C below Tg and < 250 ppm/°C above Tg",
    u"Mid-Tg FR-4 -- IPC-4101 /121- IPC-4101/124" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101C /24, CTE z-axis<225 , Tg>150" u"\r\n"
        u"Panasonic HTG 150 Laminate:R-1566/R-1566W Prepreg R-1551/R-1551W" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24, CTE z-axis<225 post-Tg (Isola 370HR or equiv),ITEQ IT-158 ; Shengyi S1000   (Mid Tg  materials)" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24, td>310, CTEz <50/<250 pre/post-Tg" u"\r\n"
        u"IPC4101/124LF or /99" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24, Z-axis CTE < 50 ppm/°C below Tg and < 250 ppm/°C above Tg" u"\r\n"
        u"FR4- Tg >150, CTEz-axis<225 above Tg, According to IPC 4101/24" u"\r\n"
        u"FR-4 --Tg >150, CTEz-axis<225 above Tg, According to IPC 4101/24" u"\r\n"
        u"FR-4 -- Tg >150, CTEz-axis<225 above Tg, According to IPC 4101/24",
    u"High-Tg FR-4 -- IPC-4101 /129" u"\r\n"
        u"IPC-4101/126/129 TG : 170" u"\r\n"
        u"FR-4 -- IPC-4101 /21 Tg min 180" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129,TG170" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129, CTE: Z axis, post Tg: 300ppm or less" u"\r\n"
        u"FR-4 -- Hi-tg" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129, Laminate  R-1755V Prepreg  R-1650V or similar" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129, Tg min 170 C, CTE, Z?axis max 3.5 % (50 ? 260 C)" u"\r\n"
        u"High-Tg FR-5 -- IPC-4101 /129 CTE: Z axis, post Tg: 300ppm or less" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129( (CTEz <70/<300 pre/post-Tg))" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /24/124/129" u"\r\n"
        u"IPC4101/126/129 Pre-Tg CTE (x, Y) <15 ppm" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129; NP-175R-TL-B" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129 Er=4.2" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129;(Tg) must be at least TG170" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129 - Minimum TG170" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129," u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129, 2.0mm including copper" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /126/129",
    u"High-Tg FR-4 -- IPC-4101 /98",
    u"Mid-Tg FR-4 -- IPC-4101 /99, (CTEz <60/<300 pre/post-Tg)" u"\r\n"
        u"FR-4 -- IPC-4101 /99 Tg min 150" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /99, (CTEz <70/<300 pre/post-Tg)" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /99" u"\r\n"
        u"FR4 in accordance to IPC4101/99, Tg = 150°C,Td =325°C,CTE, Z-axis: Pre-Tg = 50 ppm/°C,Post-Tg = 250 ppm/°C," u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /99, (CTEz <50/<300 pre/post-Tg), td>=325" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /99, (CTEz <50/<300 pre/post-Tg), Td>325" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /99, Tg >150,CTEz <70/<300 pre/post-Tg" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /99, TG150C  (CTEz <60/<300 pre/post-Tg)",
    u"High-Tg FR-4 -- IPC-4101 /126" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /126, Er=4.2",
    u"FR-4 -- IPC-4101 /21 Halogen free" u"\r\n"
        u"IPC-4101/92" u"\r\n"
        u"FR-4 Halogen free for lead free production" u"\r\n"
        u"FR-4 Halogen-free -- IPC-4101 /92" u"\r\n"
        u"Panasonic Halogen free FR-4 -- IPC-4101/92",
    u"Halogen free FR-4 -- IPC-4101/127 or eql",
    u"FR-4 -- IPC-4101 /21,Tg>135, CTI>100",
    u"FR-4 -- IPC-4101 /101 or 121 Tg>135 CTI>175" u"\r\n"
        u"FR-4 -- IPC-4101 /21,CTI index 3: 175 < CTI = 400 or better,Pre-Tg. 60ppm/°C Post-Tg. 300ppm/°C",
    u"FR-4 CTI-600",
    u"FR-4 -- IPC-4101/126/129; CTI >100; TG: 170",
    u"CEM-1 -- IPC-4101 /10",
    u"CEM-3 -- IPC-4101 /12",
    u"Polyimide -- IPC-4101 /41" u"\r\n"
        u"Polyimide IPC-4101 /40 or /41 or /42" u"\r\n"
        u"Polyimide IPC-4101 /40 or /41",
    u"Polyimide (Flex) -- IPC-4202 /1" u"\r\n"
        u"Flexible polyimide",
    u"Kapton (Flex) -- IPC-4202 /1",
    u"Arlon 25FR",
    u"Arlon 85N (Polyimide) -- IPC-4101 /41" u"\r\n"
        u"Arlon 33N, 35N or 85N" u"\r\n"
        u"Glass/polyimide (GI) IPC-4101/40 Arlon 85N" u"\r\n"
        u"Polyimide -- IPC-4101 /41 Arlon N85" u"\r\n"
        u"arlon 85n",
    u"Pyra-lux® LF IPC 4204A/1",
    u"FR-4 -- IPC-4101 /126 370HR or NP-175F" u"\r\n"
        u"Tg >150, CTEz-axis<225 above Tg, According to IPC 4101/24" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24, CTE z-axis<225 post-Tg (Isola 370HR or equiv)" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24, Z-axis CTE < 50 ppm/°C below Tg and < 250 ppm/°C above Tg" u"\r\n"
        u"Tg > 150, CTEz-axis<225 above Tg. ( e.g. Polyclad PCL-FR-370HR Laminate / PCL-FPR-370HR Prepreg, Isola IS400 or similar." u"\r\n"
        u"Tg > 150, CTEz-axis<225 above Tg. ( e.g. Polyclad PCL-FR-370HR Laminate / PCL-FPR-370HR Prepreg, Isola IS400 or similar.)" u"\r\n"
        u"Tg = 180, CTE, z-axis:<200 e.g. Polyclad PCL-FR-370HR Laminate / PCL-FPR-370HR Prepreg or similar." u"\r\n"
        u"FR4 in accordance to IPC4101/99/128,Tg = 150°C,Td =325°C,CTE, Z-axis: Pre-Tg = 50 ppm/°C,Post-Tg = 250 ppm/°C" u"\r\n"
        u"Isola 370HR" u"\r\n"
        u"PCL-FR-370HR, IS420 or eq." u"\r\n"
        u"Polyclad 370HR or Isola IS400 or better" u"\r\n"
        u"Polyclad PCL-FR-370HR Laminate / PCL-FPR-370HR Prepreg, Isola IS400 or similar",
    u"FR-4 -- IPC-4101 /21,ITEQ IT140",
    u"ITEQ IT-180" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129,ITEQ HTg IT-180ABS" u"\r\n"
        u"IT-180BS/IT-180TC" u"\r\n"
        u"High-Tg FR-4 -- IPC-4101 /129,ITEQ HTg  IT-180ATC" u"\r\n"
        u"Itec IT-180A (CTEz <60/<300 pre/post-Tg)",
    u"ITEQ IT-180A",
    u"IT-588,IPC-4101/101,Tg >135 °C,CTEz Pre Tg <= 70ppm/°C,CTEz Post Tg <= 300ppm/°C",
    u"Rogers RO3003",
    u"RO 3006 Er = 6,5",
    u"RO3010, Er=10 (25mil core + 2*1Oz copper)",
    u"Rogers 4003C (IPC-4103 /10)",
    u"Rogers 4350B (IPC-4103 /11)",
    u"Rogers 5880",
    u"Mid-Tg FR-4 -- IPC-4101 /24,Shengyi S1000" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24, Shengyi S1000 material" u"\r\n"
        u"FR-4 -- IPC-4101 /21,Shengyi S1000, TG140min." u"\r\n"
        u"FR-4 -- IPC-4101 /21, Shengyi S1000" u"\r\n"
        u"Mid-Tg FR-4 -- IPC-4101 /24,Shengyi S1000 material",
    u"FR4 - S1000H",
    u"FR4 – S1000-2",
    u"FR4 – Shengyi S1141" u"\r\n"
        u"FR-4 -- IPC-4101 /21  Min TG135" u"\r\n"
        u"FR4 Shengyi 1141 1.0mm Core, Dielectric constant 4.6@1MHz",
    u"Taconic RF-35P",
    u"FR 4 – VT47",
};
// Uses the same field order as the standard table. Empty fields in the middle must keep their
// carets, since a value is known only by its place: in the last row two carets in a row before 600
// leave the sixth field empty and put 600 in the seventh. Fields at the end may be left out, as
// the first row shows, which has nothing but a name.
const char16_t* const kThermalMaterials[] = {
    u"[\"Thermal dielectric\"]",
    u"[\"HR T30.20^^90^Y^Bergquist^1.5W/mK\"]",
    u"[\"CS-AL-88/89 AD3^^100^Y^Chin-Shi^3W/mK\"]",
    u"[\"CS-5100 M9^^160^Y^Chin-Shi^9W/mK\"]",
    u"[\"VT-4A2^^130^N^Ventec^2.2W/mK\"]",
    u"[\"TCB-8^^140^N^Polytronics^^600\"]",
};
// Has one row fewer than the materials, which works only because the material without aliases is
// the last. Code that walks both tables must stop at kThermalAliasCount, as index 5 is valid for
// the materials but lies past the end here. A thermal material added at the end needs an alias row
// for the present last one too, or the new row's aliases would land on the wrong material.
const char16_t* const kThermalMaterialAliases[] = {
    u"Aluminium",
    u"Bergquist Aluminium",
    u"Aluminium  CS--AL--88/89,(3W/m°C)",
    u"Aluminium CS-5100M9, Thermal Conductivity 9.0W/m C",
    u"VT-4A2, 70umCU,100um iso, 1.5 mm Alu",
};
// clang-format on

template <size_t N>
std::array<QString, N> toStrings(const char16_t* const (&texts)[N]) {
  // N is deduced from the literal table, so the array size follows the number of rows without
  // being counted by hand. The parameter has to stay a reference to an array; as a plain pointer
  // it would lose the count.
  std::array<QString, N> result;
  // With no length given, fromUtf16 reads up to the terminating zero and copies the text, so an
  // entry must not contain a zero character. Characters outside ASCII, such as the degree sign,
  // are already UTF-16 in the literals and need no further decoding.
  for (size_t i = 0; i < N; ++i) result[i] = QString::fromUtf16(texts[i]);
  return result;
}

}  // namespace

// The array type names the count from the header while toStrings returns the count of the
// literals, so a row too many or too few fails to compile. Two swapped rows do compile, and row 0
// must stay plain FR-4 because it is the default material. QString arrays are built at run time
// before main, so a static initialiser in another source file must not rely on them being filled
// yet.
const std::array<QString, kStdMaterialCount> StdMaterials = toStrings(kStdMaterials);
// Shares kStdMaterialCount with the materials, so a material without known aliases still needs an
// entry, if only an empty one, to keep the later rows aligned. Constants at namespace scope are
// private to their source file by default; the extern declarations in the included header are what
// make these four visible elsewhere.
const std::array<QString, kStdMaterialCount> StdMaterialAliases = toStrings(kStdMaterialAliases);
// The header's second name for this table is a reference to this same object, not a copy, so both
// names show the same rows.
const std::array<QString, kThermalMaterialCount> ThermalMaterials = toStrings(kThermalMaterials);
// Sized by its own constant rather than by kThermalMaterialCount; giving the last material aliases
// means raising that constant together with adding the row.
const std::array<QString, kThermalAliasCount> ThermalMaterialAliases =
    toStrings(kThermalMaterialAliases);
