/*
 * Keeps a set of enumeration members as N bits in a std::bitset, so membership is a bit test and
 * union, difference and intersection are bitwise operations on whole sets.
 */
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>

// A Pascal `set of` an enumeration: bit n stands for ordinal n, as sets are streamed.
template <class E, std::size_t N>
class EnumSet {
public:
  constexpr EnumSet() = default;
  EnumSet(std::initializer_list<E> members) {
    for (E m : members) Include(m);
  }
  // Bits at position N and above are dropped: with N = 3, 0b1010 keeps only bit 1.
  static EnumSet FromBits(uint64_t bits) {
    EnumSet s;
    s.fBits = std::bitset<N>(bits);
    return s;
  }
  // Raises std::overflow_error when a member with ordinal 64 or higher is present.
  uint64_t Bits() const { return fBits.to_ullong(); }

  // An ordinal of N or more raises std::out_of_range, here and in Include and Exclude.
  bool Contains(E m) const { return fBits.test(static_cast<std::size_t>(m)); }
  void Include(E m) { fBits.set(static_cast<std::size_t>(m)); }
  void Exclude(E m) { fBits.reset(static_cast<std::size_t>(m)); }
  bool IsEmpty() const { return fBits.none(); }
  std::size_t Count() const { return fBits.count(); }

  EnumSet operator+(EnumSet o) const { return fromBitset(fBits | o.fBits); }
  EnumSet operator-(EnumSet o) const { return fromBitset(fBits & ~o.fBits); }
  EnumSet operator*(EnumSet o) const { return fromBitset(fBits & o.fBits); }
  friend bool operator==(const EnumSet&, const EnumSet&) = default;

private:
  static EnumSet fromBitset(std::bitset<N> b) {
    EnumSet s;
    s.fBits = b;
    return s;
  }
  std::bitset<N> fBits;
};
