#pragma once

#include <QString>

#include <cstdint>

class TtrnProduct;

// Which specification icons a product row shows and what their hints say, and the maps from
// country, company and price-list numbers to the image indexes of the application's image list.
// Drawing the strip is the image-list module's; this fixes the layout it draws: icons 16 pixels
// wide at a pitch of 17, slot k at pixels 17k to 17k + 15 (slot 0 at 1 to 15).

struct TIconSpecs {
  int32_t ProdType = 0;
  int32_t LegendT = 0;
  int32_t LegendB = 0;
  int32_t SolMaskT = 0;
  int32_t SolMaskB = 0;
  int32_t Surface = 0;
  bool Gold = false;
  bool PeelOff = false;  // assemblies: conformal coating
  bool Scoring = false;
  bool Comment = false;
  bool ShowCmt = false;
  bool DepthRout = false;
  bool Bevel = false;
  bool Sink = false;
  bool ViaFill = false;
  int32_t ViaFillType = 0;
  bool Carbon = false;
  bool Kapton = false;
  int32_t HoleType = 0;  // boards: 1 blind, 2 buried, 3 both; assemblies: SMD sides 1 top, 2 bottom
  int32_t MinTol = 0;    // µm, at most 10000
  int32_t IPCClass = 0;  // 4 is class 2+
  bool ImpCtrl = false;  // assemblies: function test
  QString Text;

  void Load(int32_t lt,
            int32_t lb,
            int32_t st,
            int32_t sb,
            int32_t sur,
            bool au,
            bool p,
            bool v,
            bool cmt);
  void Load(const TtrnProduct& p);
  // A product specification text, or the short keys of order rows (LEGENDT, GOLD, ...).
  void Load(const QString& s);

  int32_t CountIcons() const;
  int32_t PixelsNeeded(bool LeftAllign) const;
  // A pixel of the compact (left-aligned) strip to a pixel inside the canonical slot.
  int32_t ConvertOffset(int32_t offset) const;
  QString GetIconHint(int32_t offset, const QString& cmt) const;
};

QString SpecsHint(int32_t offset, const QString& SpecText, const QString& Cmt, bool Convert);
QString SpecsHint(int32_t offset, const TIconSpecs& Specs, const QString& Cmt, bool Convert);

// Countries are numbered by their dialling code, except Canada (11); the related trading firm
// numbers its countries 1 to 19 and names them by short codes.
QString TarnisCountryToCountryName(int32_t n);
int32_t TarnisCountryToImageIndex(int32_t n);
int32_t ImageIndexToTarnisCountry(int32_t i);
int32_t BrenvikCountryToTarnisCountry(int32_t n);
QString BrenvikCountryToCountryName(int32_t n);
int32_t BrenvikCountryToImageIndex(int32_t n);
int32_t BrenvikCountryNameShortToTarnisCountry(const QString& s);
int32_t BrenvikCountryNameShortToImageIndex(const QString& s);
int32_t ImageIndexFromCountry(const QString& s);
int32_t ImageIndexFromBrvCountry(const QString& s);

int32_t BrenvikCompanyToTarnisCompany(int32_t n);
int32_t TarnisCompanyToImageIndex(int32_t n);
int32_t BrenvikCompanyToImageIndex(int32_t n);

int32_t ListIDToImageIndex(int32_t id);
int32_t ListNoToImageIndex(int32_t n);
int32_t ListNoToSiteID(int32_t n);

QString OfficeHint(int32_t n);
// The manufacturing-standard note of an IPC class (1, 3 or 4); "" for the others.
QString ipcClassHint(int32_t ipcClass);
