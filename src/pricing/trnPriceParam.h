#pragma once

#include <QString>

#include <cstdint>

class TtrnProduct;
struct TtrnPriceOrderPt;

// The value of one numbered price parameter for a product and an order point. Parameter numbers
// are stored in every price list, so their numbering, kinds and meanings never change. Only the
// field of the kind carries the value; the others stay zero, false or empty.
class TtrnPriceParam {
public:
  TtrnPriceParam() = default;
  // Computes the value afresh; raises EIntOverflow when a count times the quantity leaves 32 bits
  // and EMathError when a float value would not be finite.
  TtrnPriceParam(int32_t Aid, const TtrnProduct& prod, const TtrnPriceOrderPt& order);

  // 0 none, 1 integer, 2 float, 3 Boolean, 4 string, 5 list; from the number alone.
  static int32_t TypeModeOf(int32_t id);
  // "I", "F", "?", "B", "S", "L".
  static QString KindLetter(int32_t id);
  // Whether the catalogue defines the number (229 numbers do).
  static bool IsDefined(int32_t id);
  static QString DescrByID(int32_t id, bool showtype);
  static QString ParamIntToStr(int32_t id, int32_t i);

  bool AsBool() const;
  double AsFloat() const;
  int32_t AsInt() const;  // ERangeError for a float outside 32 bits
  QString AsString() const;
  QString Name(bool ShowKind) const { return DescrByID(FID, ShowKind); }

  int32_t FID = 0;
  int32_t FTypeMode = 0;
  bool FBool = false;
  float FFloat = 0;
  int32_t FInt = 0;
  QString FStr;

private:
  void compute(const TtrnProduct& prod, const TtrnPriceOrderPt& order);
};

// The numbers that select by shipper pack up to four characters into one integer.
int32_t packShipperCode(const QString& code);
QString unpackShipperCode(int32_t i);
