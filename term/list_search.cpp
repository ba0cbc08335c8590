// Prefix typing and find for the list menu. Case is folded for ASCII letters
// only, as the listing sort does; other bytes compare as they are.
#include "term/list_search.h"

#include <cstring>

namespace {

constexpr int FIRST_PRINTABLE = 33; // "!": space is the page key
constexpr int LAST_PRINTABLE = 126; // "~"

int fold(int c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

int byte_at(const char* text, int index) {
    return static_cast<unsigned char>(text[index]);
}

const char* name_of(const char* const* names, int index) {
    return names[index] != nullptr ? names[index] : "";
}

bool starts_with(const char* name, const char* prefix, int length) {
    for (int i = 0; i < length; ++i) {
        if (name[i] == '\0' || fold(byte_at(name, i)) != fold(byte_at(prefix, i))) {
            return false;
        }
    }
    return true;
}

bool contains(const char* name, const char* text) {
    int length = static_cast<int>(std::strlen(text));
    for (const char* p = name; *p != '\0'; ++p) {
        if (starts_with(p, text, length)) {
            return true;
        }
    }
    return false;
}

bool one_character_repeated(const TypedPrefix& prefix) {
    for (int i = 1; i < prefix.length; ++i) {
        if (fold(byte_at(prefix.text, i)) != fold(byte_at(prefix.text, 0))) {
            return false;
        }
    }
    return true;
}

// The single-character jump: the next name after the selection with that
// first character when the selection has it too, else the first in the list.
int step_to_initial(const char* const* names, int count, int selection, int c) {
    char initial[1] = {static_cast<char>(c)};
    int first = -1;
    int after = -1;
    for (int i = 0; i < count; ++i) {
        if (!starts_with(name_of(names, i), initial, 1)) {
            continue;
        }
        if (first < 0) {
            first = i;
        }
        if (after < 0 && i > selection) {
            after = i;
        }
    }
    if (first < 0) {
        return selection;
    }
    bool selected_matches = starts_with(name_of(names, selection), initial, 1);
    return selected_matches && after >= 0 ? after : first;
}

} // namespace

bool list_prefix_starts(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool list_prefix_continues(const TypedPrefix& prefix, int c, int64_t at_ms) {
    if (prefix.length == 0 || c < FIRST_PRINTABLE || c > LAST_PRINTABLE || c == '/') {
        return false;
    }
    int64_t gap = at_ms - prefix.last_key_ms;
    return gap >= 0 && gap <= LIST_PREFIX_PAUSE_MS;
}

void list_prefix_end(TypedPrefix* prefix) {
    prefix->length = 0;
    prefix->text[0] = '\0';
}

int list_prefix_type(TypedPrefix* prefix, const char* const* names, int count, int selection, int c,
                     int64_t at_ms) {
    if (count <= 0) {
        return selection;
    }
    if (!list_prefix_continues(*prefix, c, at_ms)) {
        list_prefix_end(prefix);
        prefix->anchor = selection;
    }
    prefix->last_key_ms = at_ms;
    if (prefix->length >= LIST_PREFIX_SIZE - 1) {
        return selection;
    }
    prefix->text[prefix->length++] = static_cast<char>(c);
    prefix->text[prefix->length] = '\0';

    if (one_character_repeated(*prefix)) {
        return step_to_initial(names, count, selection, byte_at(prefix->text, 0));
    }
    int anchor = prefix->anchor >= 0 && prefix->anchor < count ? prefix->anchor : 0;
    for (int step = 0; step < count; ++step) {
        int i = (anchor + step) % count;
        if (starts_with(name_of(names, i), prefix->text, prefix->length)) {
            return i;
        }
    }
    return selection;
}

int list_find_next(const char* const* names, int count, int selection, const char* text) {
    if (count <= 0 || text == nullptr || text[0] == '\0') {
        return -1;
    }
    for (int step = 1; step <= count; ++step) {
        int i = (selection + step) % count;
        if (contains(name_of(names, i), text)) {
            return i;
        }
    }
    return -1;
}
