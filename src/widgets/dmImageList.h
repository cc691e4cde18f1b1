#pragma once

#include "product/trnImageUtils.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

class QPainter;

// The program's images: product-type icons, specification icons, country flags, and neutral
// company logos and site pictures; it draws the specification strip of a product row and
// answers the country, company and price-list maps as its own methods. One instance, made on
// first use.
class TdmImageList {
public:
  static TdmImageList& Instance();

  // --- images
  static constexpr int kProductTypeCount = 40;
  // The icon of a product type; icon 0 for a negative type or one beyond the list.
  QIcon imgProduct(int32_t ProdTypeID) const;
  // The flag of an image index (TarnisCountryToImageIndex); an empty pixmap for index 0 and for
  // indexes without a flag.
  QPixmap imgFlag(int32_t index) const;
  // The logo of a sales company and the picture of a production site, by their image indexes.
  QPixmap imgLogo(int32_t index) const;
  QPixmap imgSite(int32_t index) const;
  // The specification icon of a strip slot (0 colours ... 14 impedance control).
  QPixmap specIcon(int slot) const;

  // Draws the strip of specification icons into rect: background and border in the given
  // colours, then the icons that apply, in the full layout (slot k at 17k) or, with LeftAllign,
  // the compact one (colours and finish, then the others from pixel 32 at a pitch of 17).
  void DrawSpecsCanvas(QPainter& canvas,
                       const QRect& rect,
                       bool LeftAllign,
                       const QColor& border,
                       const QColor& background,
                       const TIconSpecs& specs) const;
  // The slots drawn and where (x relative to the strip), in drawing order.
  static std::vector<std::pair<int, int>> SpecsSlots(const TIconSpecs& specs, bool LeftAllign);

  // --- the maps of the product model
  QString SpecsHint(int32_t offset,
                    const QString& SpecText,
                    const QString& Cmt,
                    bool Convert) const;
  QString SpecsHint(int32_t offset,
                    const TIconSpecs& Specs,
                    const QString& Cmt,
                    bool Convert) const;
  QString TarnisCountryToCountryName(int32_t n) const;
  int32_t TarnisCountryToImageIndex(int32_t n) const;
  int32_t ImageIndexToTarnisCountry(int32_t i) const;
  int32_t BrenvikCountryToTarnisCountry(int32_t n) const;
  QString BrenvikCountryToCountryName(int32_t n) const;
  int32_t BrenvikCountryToImageIndex(int32_t n) const;
  int32_t BrenvikCountryNameShortToTarnisCountry(const QString& s) const;
  int32_t BrenvikCountryNameShortToImageIndex(const QString& s) const;
  int32_t ImageIndexFromCountry(const QString& s) const;
  int32_t ImageIndexFromBrvCountry(const QString& s) const;
  int32_t BrenvikCompanyToTarnisCompany(int32_t n) const;
  int32_t TarnisCompanyToImageIndex(int32_t n) const;
  int32_t BrenvikCompanyToImageIndex(int32_t n) const;
  int32_t ListIDToImageIndex(int32_t id) const;
  int32_t ListNoToImageIndex(int32_t n) const;
  int32_t ListNoToSiteID(int32_t n) const;
  QString OfficeHint(int32_t n) const;

  // Where the flag images come from (the famfamfam set); tests may point elsewhere.
  static QString flagFolder();

private:
  TdmImageList();
  std::vector<QPixmap> fSpecIcons;
  mutable std::map<int32_t, QPixmap> fFlags;
};
