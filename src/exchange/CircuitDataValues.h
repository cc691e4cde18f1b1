#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// Numbers of a package on their way into a product (CircuitDataProduct.cpp, CircuitDataStackup.cpp).
namespace cdvalues {

// NaN and infinities count as absent; a value outside 0 to max is refused with a message (it
// would overflow a rounding or make no board). True with the value in `out` when it may be used.
bool Take(double v, double max, const QString& key, QStringList& msgs, double& out);
// Rounded to a whole number, halves to even; callers pass values Take has bounded.
int32_t Whole(double v);

}  // namespace cdvalues
