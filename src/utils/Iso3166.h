#pragma once

#include <QString>

#include <cstdint>

// ISO 3166-1 countries in the standard's order of English short names; cyUnknown is no country.
// The ordinals are the order of the list and may be stored: new countries go in by name, so code
// that stores them must store the alpha codes instead.
// clang-format off
enum TIso3166Item : uint16_t {
  cyAF, cyAX, cyAL, cyDZ, cyAS, cyAD, cyAO, cyAI, cyAQ, cyAG, cyAR, cyAM, cyAW, cyAU, cyAT, cyAZ, cyBS, cyBH, cyBD,
  cyBB, cyBY, cyBE, cyBZ, cyBJ, cyBM, cyBT, cyBO, cyBQ, cyBA, cyBW, cyBV, cyBR, cyIO, cyBN, cyBG, cyBF, cyBI, cyCV,
  cyKH, cyCM, cyCA, cyKY, cyCF, cyTD, cyCL, cyCN, cyCX, cyCC, cyCO, cyKM, cyCG, cyCD, cyCK, cyCR, cyCI, cyHR, cyCU,
  cyCW, cyCY, cyCZ, cyDK, cyDJ, cyDM, cyDO, cyEC, cyEG, cySV, cyGQ, cyER, cyEE, cySZ, cyET, cyFK, cyFO, cyFJ, cyFI,
  cyFR, cyGF, cyPF, cyTF, cyGA, cyGM, cyGE, cyDE, cyGH, cyGI, cyGR, cyGL, cyGD, cyGP, cyGU, cyGT, cyGG, cyGN, cyGW,
  cyGY, cyHT, cyHM, cyVA, cyHN, cyHK, cyHU, cyIS, cyIN, cyID, cyIR, cyIQ, cyIE, cyIM, cyIL, cyIT, cyJM, cyJP, cyJE,
  cyJO, cyKZ, cyKE, cyKI, cyKP, cyKR, cyKW, cyKG, cyLA, cyLV, cyLB, cyLS, cyLR, cyLY, cyLI, cyLT, cyLU, cyMO, cyMG,
  cyMW, cyMY, cyMV, cyML, cyMT, cyMH, cyMQ, cyMR, cyMU, cyYT, cyMX, cyFM, cyMD, cyMC, cyMN, cyME, cyMS, cyMA, cyMZ,
  cyMM, cyNA, cyNR, cyNP, cyNL, cyNC, cyNZ, cyNI, cyNE, cyNG, cyNU, cyNF, cyMK, cyMP, cyNO, cyOM, cyPK, cyPW, cyPS,
  cyPA, cyPG, cyPY, cyPE, cyPH, cyPN, cyPL, cyPT, cyPR, cyQA, cyRE, cyRO, cyRU, cyRW, cyBL, cySH, cyKN, cyLC, cyMF,
  cyPM, cyVC, cyWS, cySM, cyST, cySA, cySN, cyRS, cySC, cySL, cySG, cySX, cySK, cySI, cySB, cySO, cyZA, cyGS, cySS,
  cyES, cyLK, cySD, cySR, cySJ, cySE, cyCH, cySY, cyTW, cyTJ, cyTZ, cyTH, cyTL, cyTG, cyTK, cyTO, cyTT, cyTN, cyTR,
  cyTM, cyTC, cyTV, cyUG, cyUA, cyAE, cyGB, cyUS, cyUM, cyUY, cyUZ, cyVU, cyVE, cyVN, cyVG, cyVI, cyWF, cyEH, cyYE,
  cyZM, cyZW, cyUnknown
};
// clang-format on

QString Iso3166ToAlpha2(TIso3166Item item);  // "" for cyUnknown
QString Iso3166ToAlpha3(TIso3166Item item);
QString Iso3166ToName(TIso3166Item item);  // the English short name
// Two characters: an alpha-2 code, three: an alpha-3 code (both exactly, upper case); any other
// length: an English short name, compared without regard to case. cyUnknown when none matches.
TIso3166Item Iso3166FromString(const QString& text);

// The backend's country number (the international dialling code, 11 for Canada) of an ISO code
// or English short name; 0 for a country the backend does not number.
int32_t Iso3166StringToCountryId(const QString& text);
// The backend's name of one of its country numbers ("" when it has none) and the ISO country of it.
QString BackendCountryName(int32_t countryId);
TIso3166Item BackendCountryToIso3166(int32_t countryId);
// The index of a backend country's flag in the program's image list, 0 when it has none; and back.
int32_t BackendCountryImageIndex(int32_t countryId);
int32_t BackendCountryFromImageIndex(int32_t imageIndex);
