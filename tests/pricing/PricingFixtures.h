#pragma once

#include "platform/UserFormat.h"
#include "pricing/trnPrice.h"
#include "product/trnProduct.h"

#include <gtest/gtest.h>

#include <memory>

// Small products of every kind the price lists tell apart.
namespace fixtures {

inline const QString kFourLayers = QStringLiteral("1610=P 18 1x1080 35 1400 35 1x1080 18 P");
inline const QString kTwelveLayers = QStringLiteral(
    "1600=P 18 1x1080 35 200 35 1x1080 35 200 35 1x1080 35 200 35 1x1080 35 200 35 1x1080 35 200 35 1x1080 18 P");

inline std::unique_ptr<TtrnProduct> board(const QString& buildup = kFourLayers) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(1);
  p->SetLayers(4);
  p->SetSizeX(100);
  p->SetSizeY(80);
  p->SetBuildup(buildup);
  p->SetHolesPT(120);
  p->SetHolesNP(8);
  p->SetWeight(30);
  return p;
}
inline std::unique_ptr<TtrnProduct> panel() {
  auto p = board();
  p->SetBrdsOnPanel(4);
  p->SetProdsOnPanel(1);
  return p;
}
inline std::unique_ptr<TtrnProduct> ofType(int32_t type) {
  auto p = std::make_unique<TtrnProduct>();
  p->SetProdTypeID(type);
  p->SetSizeX(300);
  p->SetSizeY(200);
  p->SetWeight(450);
  return p;
}
inline std::unique_ptr<TtrnProduct> stencil() { return ofType(2); }
inline std::unique_ptr<TtrnProduct> fixture() { return ofType(24); }
inline std::unique_ptr<TtrnProduct> mechPart() { return ofType(25); }
inline std::unique_ptr<TtrnProduct> assembly() { return ofType(18); }

inline TtrnPriceOrderPt order(int32_t qty, int32_t days = 10, int32_t country = 47, int32_t office = 1) {
  return TtrnPriceOrderPt::Create(qty, days, country, office);
}

// Tests that show numbers to people fix an English user format; the German run checks that
// files and server texts do not follow it.
class UserFormatGuard {
public:
  explicit UserFormatGuard(const UserFormatSettings& s = UserFormatSettings{}) : fBefore(userFormat()) {
    setUserFormatForTesting(s);
  }
  ~UserFormatGuard() { setUserFormatForTesting(fBefore); }

private:
  UserFormatSettings fBefore;
};

// A user who writes a decimal comma and groups thousands with points.
inline UserFormatSettings decimalComma() {
  UserFormatSettings s;
  s.DecimalSeparator = u',';
  s.ThousandSeparator = u'.';
  return s;
}

}  // namespace fixtures
