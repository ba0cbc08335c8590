// Fuzz target for the caller's input path as the kit runs it: reads of
// bytes through the telnet filter, then the key translator fed byte by byte
// with arrival times, events taken as kit_input_event takes them. The input
// is (gap, byte) pairs; a gap byte of 0xFF ends a read. Checks that events
// are well formed, never outnumber the bytes, the translator never overflows
// and resolves everything once its wait has passed.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "kit/keymap.h"
#include "kit/telnet.h"

namespace {

constexpr size_t INPUT_MAX = 1u << 16;
constexpr uint8_t END_OF_READ = 0xFF; // a gap byte that ends the current read

struct Fed {
    KeyTranslator translator;
    size_t bytes = 0;
    size_t events = 0;
};

void take_all(Fed& fed, int64_t now) {
    KitInputEvent event;
    while (keymap_take(&fed.translator, now, &event)) {
        fuzz_check(event.kind == KIT_EVENT_CHARACTER || event.kind == KIT_EVENT_EXTENDED);
        ++fed.events;
        fuzz_check(fed.events <= fed.bytes);
    }
    fuzz_check(fed.translator.count >= 0 && fed.translator.count <= KEYMAP_SEQUENCE_MAX);
}

void feed_read(Fed& fed, TelnetFilter& filter, const std::vector<uint8_t>& raw,
               const std::vector<int64_t>& times) {
    if (raw.empty()) {
        return;
    }
    std::vector<uint8_t> out(raw.size());
    int n = telnet_filter(&filter, raw.data(), static_cast<int>(raw.size()), out.data());
    fuzz_check(n >= 0 && static_cast<size_t>(n) <= raw.size());
    // The filtered bytes all arrive with the read's last time.
    const int64_t at = times.back();
    for (int i = 0; i < n; ++i) {
        take_all(fed, at);
        keymap_feed(&fed.translator, out[static_cast<size_t>(i)], at);
        ++fed.bytes;
    }
    take_all(fed, at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INPUT_MAX) {
        return 0;
    }
    Fed fed;
    keymap_reset(&fed.translator);
    TelnetFilter filter;
    telnet_reset(&filter);
    int64_t now = 0;
    std::vector<uint8_t> raw;
    std::vector<int64_t> times;
    for (size_t i = 0; i + 1 < size; i += 2) {
        const uint8_t gap = data[i];
        if (gap == END_OF_READ) {
            feed_read(fed, filter, raw, times);
            raw.clear();
            times.clear();
            continue;
        }
        now += gap * 2; // up to 508 ms: both sides of the 250 ms wait
        raw.push_back(data[i + 1]);
        times.push_back(now);
    }
    feed_read(fed, filter, raw, times);
    const int64_t deadline = keymap_deadline(fed.translator);
    fuzz_check(deadline == -1 || (deadline >= 0 && deadline <= now + KEYMAP_WAIT_MS));
    take_all(fed, now + KEYMAP_WAIT_MS + 1);
    fuzz_check(fed.translator.count == 0 && keymap_deadline(fed.translator) == -1);
    return 0;
}
