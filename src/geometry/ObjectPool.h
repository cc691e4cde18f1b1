#pragma once

#include <cstddef>

// Model objects by the million (features, contour steps) come from 2 MB blocks, one block list
// per size class of 8 bytes: no heap header and no malloc call per object. Once a size class has
// filled its first block, its further blocks are offered to the system for huge pages, so that a
// large board's memory is not faulted in 4 KB at a time, while a small one stays small (a size
// class's first block is often far from full). A block
// goes back to the system when its last object is freed. Thread-safe.
void* poolAllocate(std::size_t size);
void poolFree(void* object, std::size_t size) noexcept;
