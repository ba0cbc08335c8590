// The list menu: a framed pick list with a 17-row window, paging, jump keys,
// hot keys and a position counter.
#pragma once

#include "term/messages.h"

// Right-hand text of a row (may return the same static area every time).
using RowTextFn = const char* (*)(int index, void* context);

constexpr int MENU_WINDOW_ROWS = 17; // list rows on screen (rows 5-21)
constexpr int MENU_ROW_WIDTH = 76;   // columns 3-78

// Shows the list and reads keys until Enter, Esc, Q or a hot key. Returns
// the selection's index (-1 for an empty list) and stores in *result 1 for
// Enter, the hot key's upper-case character, or 0 for back.
int list_menu(const char* path, const char* title, const char* const* items, int count,
              int initial, MessageId footer, RowTextFn row_text, void* row_context,
              const char* hot_keys, int* result);
// Draws one 76-column row at the cursor.
void list_row(const char* name, const char* right_text, int highlighted);
