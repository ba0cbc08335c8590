// Parsing and sorting a 100000-line listing in the long-listing form.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "ftp/listing.h"

namespace {

constexpr int LINES = 100000;

std::string make_listing() {
    std::string text = "total 123456\r\n";
    char line[160];
    unsigned seed = 12345;
    for (int i = 0; i < LINES; ++i) {
        seed = seed * 1103515245u + 12345u;
        std::snprintf(
            line, sizeof line, "%s   1 ftp      ftp      %10u %s %2u %02u:%02u %s%05u_%c%c.ANS\r\n",
            (seed & 16) ? "drwxr-xr-x" : "-rw-r--r--", seed % 3000000u, (seed & 1) ? "Jan" : "Dec",
            1 + seed % 28u, seed % 24u, seed % 60u, (seed & 2) ? "art " : "Pack-", seed % 99991u,
            static_cast<char>('A' + seed % 26u), static_cast<char>('a' + (seed >> 8) % 26u));
        text += line;
    }
    return text;
}

void BM_ParseAndSort(benchmark::State& state) {
    const std::string source = make_listing();
    std::string work;
    for (auto _ : state) {
        state.PauseTiming();
        work = source;
        state.ResumeTiming();
        Listing listing{};
        if (!listing_parse(&work[0], work.size(), &listing)) {
            state.SkipWithError("out of memory");
            break;
        }
        benchmark::DoNotOptimize(listing.entries);
        state.PauseTiming();
        listing_free(&listing);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * LINES);
}
BENCHMARK(BM_ParseAndSort)->Unit(benchmark::kMillisecond);

} // namespace
