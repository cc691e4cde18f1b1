/*
 * Formats a double as decimal text with at most six decimals, working on digit characters in stack
 * buffers. Zero, non-finite and very large values go to FormatFloat; the rest are printed to 15
 * digits, cut and rounded at the sixth decimal, then stripped of trailing zeros.
 */
#include "writers/SixDecimals.h"

#include "platform/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstring>

void appendSixDecimals(QByteArray& res, double v, bool keepOneDecimal) {
  if (v == 0 || !std::isfinite(v) || std::fabs(v) >= 1e15) {
    res += FormatFloat(keepOneDecimal ? QStringLiteral("0.0#####") : QStringLiteral("0.######"), v).toLatin1();
    return;
  }
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  const bool neg = buf[0] == '-';
  char digits[24];
  int nd = 0;
  const char* p = buf + (neg ? 1 : 0);
  for (; p < r.ptr && *p != 'e'; ++p)
    if (*p != '.') digits[nd++] = *p;
  int exp = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exp);
  int point = exp + 1;  // digits before the decimal point
  const int keep = point + 6;
  // The first digit stands past the seventh decimal, so even rounding cannot reach the sixth: 4e-8
  // has exp -8, point -7 and keep -1.
  if (keep < 0) {
    res += keepOneDecimal ? "0.0" : "0";
    return;
  }
  // The kept digits, rounded half away from zero.
  char kept[32];
  int nk = 0;
  for (int i = 0; i < keep; ++i) kept[nk++] = i < nd ? digits[i] : '0';
  if (keep < nd && digits[keep] >= '5') {
    int i = nk - 1;
    while (i >= 0 && kept[i] == '9') kept[i--] = '0';
    if (i >= 0) {
      ++kept[i];
    } else {
      // The carry ran off the front: 9.9999996 keeps 9999999, turns to 0000000 and becomes
      // 10000000 with point 2, written as 10.
      std::memmove(kept + 1, kept, size_t(nk));
      kept[0] = '1';
      ++nk;
      ++point;
    }
  }
  bool any = false;
  for (int i = 0; i < nk; ++i) any = any || kept[i] != '0';
  if (neg && any) res += '-';
  if (point <= 0)
    res += '0';
  else
    res.append(kept, point);
  char frac[6];
  int nf = 0;
  for (int i = point; i < point + 6; ++i) frac[nf++] = (i < 0 || i >= nk) ? '0' : kept[i];
  while (nf > (keepOneDecimal ? 1 : 0) && frac[nf - 1] == '0') --nf;
  if (nf > 0) {
    res += '.';
    res.append(frac, nf);
  }
}

