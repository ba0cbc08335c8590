// What every fuzz target shares: a check that stops the run with a trap (so
// libFuzzer keeps the input) and the bound on input sizes.
#pragma once

#include <cstddef>

constexpr size_t FUZZ_TEXT_MAX = 1u << 20; // bytes of one text input at most

inline void fuzz_check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// True when a NUL lies within the first size bytes of field.
inline bool fuzz_terminated(const char* field, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (field[i] == '\0') {
            return true;
        }
    }
    return false;
}
