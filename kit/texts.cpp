// The door's texts for the kit, kept by pointer (the door's catalogue
// outlives the session). Atomic, since the timer thread reads what the
// door's thread set.
#include "kit/texts.h"

#include <atomic>

namespace {

std::atomic<const char*> door_texts[KIT_TEXT_COUNT] = {};

bool valid(KitText id) {
    const int i = static_cast<int>(id); // an id from outside may be any number
    return i >= 0 && i < KIT_TEXT_COUNT;
}

} // namespace

void kit_set_text(KitText id, const char* text) {
    if (valid(id)) {
        door_texts[id] = text;
    }
}

const char* texts_get(KitText id) {
    return valid(id) ? door_texts[id].load() : nullptr;
}
