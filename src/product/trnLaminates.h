#pragma once

#include <QString>

#include <array>

// The laminate catalogue: 40 standard and 6 thermal (metal-base) dielectrics in material-text
// form, with the alias lines customers and stack-up editors write for them. Row 0 of the standard
// table is every build's default material.
constexpr int kStdMaterialCount = 40;
constexpr int kThermalMaterialCount = 6;
constexpr int kThermalAliasCount = 5;  // the last thermal material has no aliases

extern const std::array<QString, kStdMaterialCount> StdMaterials;
// Each entry is a list of alias lines separated by CR LF; aliases match whole lines exactly.
extern const std::array<QString, kStdMaterialCount> StdMaterialAliases;
extern const std::array<QString, kThermalMaterialCount> ThermalMaterials;
extern const std::array<QString, kThermalAliasCount> ThermalMaterialAliases;

// The names other units know the material tables by.
inline const std::array<QString, kStdMaterialCount>& StdDielectricMatls = StdMaterials;
inline const std::array<QString, kThermalMaterialCount>& ThermalDielectricMatls = ThermalMaterials;
