// Moving a list's selection by what the caller types: a prefix typed in
// quick succession, and a find by contained text. Pure functions over the
// names; the time of each key is given by the caller (never read here).
#pragma once

#include <cstdint>

constexpr int LIST_PREFIX_PAUSE_MS = 1000; // a longer gap between keys starts a new prefix
constexpr int LIST_PREFIX_SIZE = 41;       // prefix text: 40 characters and the NUL
constexpr int LIST_FIND_SIZE = 41;         // find text: 40 characters and the NUL

// The prefix being typed. A fresh record (all zero) has none.
struct TypedPrefix {
    char text[LIST_PREFIX_SIZE];
    int length;          // 0: no prefix begun
    int64_t last_key_ms; // when its newest key was typed
    int anchor;          // the selection when its first key was typed
};

// Letters and digits begin a prefix.
bool list_prefix_starts(int c);
// True when c, typed at at_ms, goes on with the prefix already begun: it
// came within the pause, and it is a letter, a digit or other printable
// punctuation a name may hold (not space or "/", which keep their meaning).
bool list_prefix_continues(const TypedPrefix& prefix, int c, int64_t at_ms);
// Ends the prefix (any key that is not part of it does).
void list_prefix_end(TypedPrefix* prefix);

// Takes c typed at at_ms, which either continues the prefix or begins a new
// one, and returns the new selection (0..count-1). A prefix of one
// character, or of one character repeated, steps to the next name starting
// with it from the selection, or to the first such name in the list; a
// longer prefix selects the first name from the prefix's anchor on, wrapping
// round, that starts with it. Case is ignored; a prefix that no name starts
// with leaves the selection. Keys beyond 40 characters are not added.
int list_prefix_type(TypedPrefix* prefix, const char* const* names, int count, int selection, int c,
                     int64_t at_ms);

// The next name after the selection, wrapping round to the selection itself,
// that contains text (case ignored); -1 when none does or text is empty.
int list_find_next(const char* const* names, int count, int selection, const char* text);
