#pragma once

#include <cstdint>
#include <vector>

// Reed-Solomon coding of DataMatrix blocks in GF(256) with the prime polynomial 301
// (x^8 + x^5 + x^3 + x^2 + 1). Only the error lengths that some symbol size uses have a generator
// polynomial; any other length raises ERangeError.

// Coefficient `index` (0 = the highest power below the leading 1) of the generator polynomial
// for `errorLength` error codewords: the product of (x + 2^i) for i = 1 .. errorLength.
int reedGeneratorCoefficient(int errorLength, int index);

// The field product of two values 0 .. 255.
int reedProduct(int a, int b);

// `block` holds `dataLength` data codewords followed by `errorLength` places; the places receive
// the error codewords. A codeword outside 0 .. 255 raises ERangeError.
void reedEncodeBlock(std::vector<int>& block, int dataLength, int errorLength);
