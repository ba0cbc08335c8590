// The list menu: a framed pick list with a window as tall as the caller's
// screen allows, paging, prefix typing, find, hot keys and a position counter.
#pragma once

#include "term/list_search.h"
#include "term/messages.h"

// Right-hand text of a row (may return the same static area every time).
using RowTextFn = const char* (*)(int index, void* context);
// True for an item drawn dimmed (dark grey) while it is not highlighted.
using RowDimFn = bool (*)(int index, void* context);

constexpr int MENU_ROW_WIDTH = 76; // columns 3-78

// How list_row draws a row.
constexpr int ROW_PLAIN = 0;       // light grey name, dark grey right-hand text
constexpr int ROW_HIGHLIGHTED = 1; // the selection: black on light grey
constexpr int ROW_DIMMED = 2;      // dark grey name and right-hand text

// List rows on a screen of screen_rows rows (20..100): rows 5 to
// screen_rows - 4, so 17 at 25 rows.
int menu_window_rows(int screen_rows);

// One list as list_menu_show takes it.
struct MenuList {
    const char* path;  // row 2, outside text
    const char* title; // row 3; may hold pipe codes
    const char* const* items;
    int count;
    MessageId footer;     // the key help
    RowTextFn row_text;   // null: no right-hand text
    RowDimFn row_dim;     // null: no item dimmed
    void* row_context;    // passed to both callbacks
    const char* hot_keys; // upper-case letters that end the menu; null: none
    char* last_find;      // LIST_FIND_SIZE bytes the caller keeps across menus, so an
                          // empty find repeats it; null: remembered for this call only
};

// Shows the list and reads keys until Enter, Esc, Q or a hot key. Returns
// the selection's index (-1 for an empty list) and stores in *result 1 for
// Enter, the hot key's upper-case character, or 0 for back.
int list_menu_show(const MenuList& list, int initial, int* result);
// The same for a list without dimmed items or a kept find.
int list_menu(const char* path, const char* title, const char* const* items, int count, int initial,
              MessageId footer, RowTextFn row_text, void* row_context, const char* hot_keys,
              int* result);
// Draws one 76-column row at the cursor; style is ROW_PLAIN, ROW_HIGHLIGHTED
// or ROW_DIMMED.
void list_row(const char* name, const char* right_text, int style);
