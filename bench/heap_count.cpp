// Counting allocator (glibc only): each block carries its requested size in
// a 16-byte header so frees and resizes can be counted exactly.
#include "bench/heap_count.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
}

namespace {

constexpr size_t HEADER = 16; // keeps the caller's block 16-byte aligned

std::atomic<size_t> in_use{0};
std::atomic<size_t> peak{0};

void add(size_t n) {
    size_t now = in_use.fetch_add(n) + n;
    size_t seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}

} // namespace

extern "C" {

void* malloc(size_t n) {
    auto* raw = static_cast<unsigned char*>(__libc_malloc(n + HEADER));
    if (raw == nullptr) {
        return nullptr;
    }
    std::memcpy(raw, &n, sizeof n);
    add(n);
    return raw + HEADER;
}

void free(void* p) {
    if (p == nullptr) {
        return;
    }
    auto* raw = static_cast<unsigned char*>(p) - HEADER;
    size_t n;
    std::memcpy(&n, raw, sizeof n);
    in_use.fetch_sub(n);
    __libc_free(raw);
}

void* calloc(size_t count, size_t size) {
    if (size != 0 && count > static_cast<size_t>(-1) / size) {
        return nullptr;
    }
    void* p = malloc(count * size);
    if (p != nullptr) {
        std::memset(p, 0, count * size);
    }
    return p;
}

void* realloc(void* p, size_t n) {
    if (p == nullptr) {
        return malloc(n);
    }
    auto* raw = static_cast<unsigned char*>(p) - HEADER;
    size_t old;
    std::memcpy(&old, raw, sizeof old);
    auto* moved = static_cast<unsigned char*>(__libc_realloc(raw, n + HEADER));
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, &n, sizeof n);
    in_use.fetch_sub(old);
    add(n);
    return moved + HEADER;
}

// Aligned allocations would not carry the header: nothing here uses them.
void* memalign(size_t, size_t) {
    std::abort();
}
void* aligned_alloc(size_t, size_t) {
    std::abort();
}
int posix_memalign(void**, size_t, size_t) {
    std::abort();
}

} // extern "C"

void heap_peak_reset() {
    peak = in_use.load();
}
size_t heap_peak() {
    return peak.load();
}
size_t heap_in_use() {
    return in_use.load();
}
