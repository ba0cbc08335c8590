// Stand-in for the input side until it lands: no reader thread, no timers,
// one raw byte per event. To be replaced by the real input side.
#include <chrono>

#include "kit/kit.h"
#include "kit/session.h"

void input_start() {}

int64_t input_now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int kit_input_event(KitInputEvent* event, int, int) {
    uint8_t byte = 0;
    if (session_link_read(&byte, 1) != 1) {
        session_end(KIT_EXIT_CARRIER_LOST, nullptr);
    }
    *event = {KIT_EVENT_CHARACTER, 1, byte};
    return 1;
}
