// A counting allocator for the benchmarks: malloc and its siblings replaced
// by wrappers around glibc's own, keeping the bytes asked for and in use.
#pragma once

#include <cstddef>

// Forgets the peak: from now on it starts at the bytes in use.
void heap_peak_reset();
// Most bytes in use at once since the last reset, and those in use now.
size_t heap_peak();
size_t heap_in_use();
