#pragma once

#include <cstddef>

// Offers the whole 2 MB pages within [data, data + size) to the system for huge pages, so that a
// large buffer is faulted in 2 MB at a time rather than 4 KB: page faults are a large part of what
// reading and writing a board costs. Pages only partly inside are left as they are. Best effort:
// a system without transparent huge pages ignores it.
void offerHugePages(void* data, std::size_t size) noexcept;
