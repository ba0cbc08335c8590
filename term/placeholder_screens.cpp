// Placeholder until the screens and the list menu land.
#include "term/menu.h"
#include "term/screen.h"
void screen_frame(const char*, MessageId) {}
void screen_notice(const char*, int) {}
int list_menu(const char*, const char*, const char* const*, int count, int, MessageId, RowTextFn,
              void*, const char*, int* result) { *result = 0; return count ? 0 : -1; }
void list_row(const char*, const char*, int) {}
