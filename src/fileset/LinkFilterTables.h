#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The link filters that come with the program: the trading firm's own naming (always in the list)
// and the schemes of CAD systems that the configuration enables one by one.

struct TLinkFilterLine {
  int32_t LayerID;
  const char* Suffix;
};

struct TBuiltInLinkFilter {
  const char* Name;
  const char* ConfigKey;  // its key in [ImportFilters]; "" for the one that is always present
  const TLinkFilterLine* Lines;
  size_t Count;
};

// In list order: Brenvik first, Simple last.
const std::vector<TBuiltInLinkFilter>& BuiltInLinkFilters();
