// ftp_fetch HOST PORT PATH: logs in, fetches PATH with RETR, logs out, and
// prints the byte count and the transfer's time. Built with the counting
// allocator (ftp_fetch_heap) it also prints the peak heap of the transfer.
#include <chrono>
#include <cstdio>

#include "ftp/control.h"
#include "ftp/transfer.h"
#include "net/net.h"

#ifdef QUILT_HEAP_COUNT
#include "bench/heap_count.h"
#endif

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: ftp_fetch HOST PORT PATH\n");
        return 2;
    }
    net_startup();
    ftp_configure({argv[1], argv[2], "bench@example.org", 25000});
    if (!ftp_connect()) {
        std::fprintf(stderr, "ftp_fetch: cannot log in to %s:%s\n", argv[1], argv[2]);
        return 1;
    }
    char command[400];
    std::snprintf(command, sizeof command, "RETR %s", argv[3]);
#ifdef QUILT_HEAP_COUNT
    size_t before = heap_in_use();
    heap_peak_reset();
#endif
    auto start = std::chrono::steady_clock::now();
    FileBuffer file = ftp_transfer(command);
    auto took = std::chrono::steady_clock::now() - start;
#ifdef QUILT_HEAP_COUNT
    size_t peak = heap_peak(); // before stdout allocates its buffer
#endif
    if (!file.bytes) {
        std::fprintf(stderr, "ftp_fetch: transfer of %s failed\n", argv[3]);
        return 1;
    }
    std::printf("bytes %d transfer_us %lld\n", file.length,
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
#ifdef QUILT_HEAP_COUNT
    std::printf("heap_peak_bytes %zu (above the %zu in use before)\n", peak - before, before);
#endif
    file.bytes.reset();
    ftp_disconnect();
    net_cleanup();
    return 0;
}
