// The kit's own texts, kept by pointer (the door's catalogue outlives the
// session). Atomic, since the timer thread reads what the door's thread set.
#include "kit/texts.h"

#include <atomic>

namespace {

constexpr const char* DEFAULT_TEXTS[] = {
    "Your time in this door is used up: returning you to the BBS.",  // KIT_TEXT_TIME_UP
    "No key pressed for a while: returning you to the BBS.",         // KIT_TEXT_INACTIVITY
    "No key pressed for a while: press a key to stay in the door.", // KIT_TEXT_INACTIVITY_WARNING
};
static_assert(sizeof DEFAULT_TEXTS / sizeof DEFAULT_TEXTS[0] == KIT_TEXT_COUNT,
              "one default per kit text");

std::atomic<const char*> door_texts[KIT_TEXT_COUNT] = {};

bool valid(KitText id) {
    return id >= 0 && id < KIT_TEXT_COUNT;
}

} // namespace

void kit_set_text(KitText id, const char* text) {
    if (valid(id)) {
        door_texts[id] = text;
    }
}

const char* texts_get(KitText id) {
    if (!valid(id)) {
        return "";
    }
    const char* text = door_texts[id];
    return text ? text : DEFAULT_TEXTS[id];
}
