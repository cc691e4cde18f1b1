#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Numbers of a package on their way into a product (CircuitDataProduct.cpp, CircuitDataStackup.cpp).
namespace cdvalues {

// NaN and infinities count as absent; a value outside 0 to max is refused with a message (it
// would overflow a rounding or make no board). True with the value in `out` when it may be used.
bool Take(double v, double max, const QString& key, QStringList& msgs, double& out);
// The product's own values are taken as the package gives them, negatives and all: NaN and
// infinities count as absent, and only a value whose rounding would overflow 32 bits is refused
// with a message.
bool TakeWhole(double v, const QString& key, QStringList& msgs, int32_t& out);
// Rounded to a whole number, halves to even; callers pass values Take or TakeWhole has bounded.
int32_t Whole(double v);

}  // namespace cdvalues
