/*
 * Computes Reed-Solomon error codewords in a field of 256 elements. The logarithm tables and the
 * generator polynomials for the sixteen supported lengths are built at compile time; the public
 * functions check their arguments and work from those tables without changing shared state.
 */
#include "writers/reed.h"

#include "platform/Exception.h"

#include <array>

namespace {

struct GaloisTables {
  std::array<uint8_t, 256> log{};   // log[0] is unused: zero has no logarithm
  std::array<uint8_t, 255> alog{};  // alog[i] = 2^i
};

constexpr GaloisTables makeGaloisTables() {
  GaloisTables t;
  int v = 1;
  for (int i = 0; i < 255; ++i) {
    t.alog[i] = static_cast<uint8_t>(v);
    t.log[v] = static_cast<uint8_t>(i);
    v <<= 1;
    // Brings the value back to eight bits: 128 doubles to 256, and 256 ^ 301 gives 45, so alog[8]
    // is 45.
    if (v >= 256) v ^= 301;
  }
  return t;
}
constexpr GaloisTables kField = makeGaloisTables();

constexpr int product(int a, int b) {
  if (a == 0 || b == 0) return 0;
  // Multiplying adds logarithms modulo 255, the length of the cycle of powers: 2 times 128 has
  // logarithms 1 + 7 = 8, giving 45.
  return kField.alog[(kField.log[a] + kField.log[b]) % 255];
}

constexpr int kMaxErrorLength = 68;
constexpr std::array<int, 16> kErrorLengths = {5,  7,  10, 11, 12, 14, 18, 20,
                                               24, 28, 36, 42, 48, 56, 62, 68};

// Coefficients by descending powers, without the leading 1.
using Generator = std::array<uint8_t, kMaxErrorLength>;

constexpr Generator makeGenerator(int n) {
  // Ascending powers while multiplying: p(x) := p(x) * (x + 2^i).
  std::array<int, kMaxErrorLength + 1> p{};
  p[0] = 1;
  for (int i = 1; i <= n; ++i) {
    const int root = kField.alog[i];
    // Runs from high to low because p[k] needs the p[k - 1] of the previous round. Two rounds give
    // x + 2 and then x^2 + 6x + 8.
    for (int k = i; k >= 1; --k) p[k] = p[k - 1] ^ product(p[k], root);
    p[0] = product(p[0], root);
  }
  Generator g{};
  for (int k = 0; k < n; ++k) g[k] = static_cast<uint8_t>(p[n - 1 - k]);
  return g;
}

constexpr std::array<Generator, kErrorLengths.size()> makeGenerators() {
  std::array<Generator, kErrorLengths.size()> all{};
  for (size_t i = 0; i < kErrorLengths.size(); ++i) all[i] = makeGenerator(kErrorLengths[i]);
  return all;
}
constexpr auto kGenerators = makeGenerators();

const Generator& generatorFor(int errorLength) {
  for (size_t i = 0; i < kErrorLengths.size(); ++i)
    if (kErrorLengths[i] == errorLength) return kGenerators[i];
  throw ERangeError();
}

void checkCodeword(int v) {
  if (v < 0 || v > 255) throw ERangeError();
}

}  // namespace

int reedGeneratorCoefficient(int errorLength, int index) {
  const Generator& g = generatorFor(errorLength);
  checkListIndex(index, errorLength);
  return g[index];
}

int reedProduct(int a, int b) {
  checkCodeword(a);
  checkCodeword(b);
  return product(a, b);
}

void reedEncodeBlock(std::vector<int>& block, int dataLength, int errorLength) {
  // Looking up the generator first also rejects a zero or negative errorLength before the size sum
  // below.
  const Generator& g = generatorFor(errorLength);
  if (dataLength < 0 || static_cast<size_t>(dataLength) + errorLength > block.size())
    throw ERangeError();
  // Shift register: the remainder of data(x) * x^errorLength divided by the generator.
  std::array<int, kMaxErrorLength> rem{};
  for (int k = 0; k < dataLength; ++k) {
    checkCodeword(block[k]);
    const int feedback = block[k] ^ rem[0];
    for (int j = 0; j < errorLength - 1; ++j) rem[j] = rem[j + 1] ^ product(feedback, g[j]);
    rem[errorLength - 1] = product(feedback, g[errorLength - 1]);
  }
  // Written once the whole data part has passed checkCodeword, so a bad codeword leaves the block
  // unchanged.
  for (int j = 0; j < errorLength; ++j) block[dataLength + j] = rem[j];
}
