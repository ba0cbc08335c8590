// The list menu: frame, title, a window of rows with one highlighted row, a
// position counter, and the key loop with prefix typing and the find prompt.
// Sends as little as it can: a move inside the window redraws two rows and
// the counter; only a change of the window's top redraws the window, and
// only a change of the caller's screen size the whole screen. Relies on the
// output operations, key_read and its key times, the screen frame and the
// message catalogue.
#include "term/menu.h"

#include <cstdio>
#include <cstring>

#include "term/keys.h"
#include "term/output.h"
#include "term/screen.h"

namespace {

constexpr int FIRST_ROW = 5;     // screen row of the window's top item
constexpr int FRAME_ROWS = 8;    // screen rows that are not list rows
constexpr int LIST_COLUMN = 3;   // rows and counter start here
constexpr int NAME_ROOM = 74;    // row width less the two spaces around the name
constexpr int COUNTER_SIZE = 32; // "%d/%d" of two ints
constexpr int NO_TOP = -1;       // the window has not been drawn yet
constexpr int TITLE_ROW = 3;     // the list's title, from column 2
constexpr int TITLE_COLUMN = 2;
constexpr int TITLE_LAST_COLUMN = 79; // the 80th column stays empty
constexpr int PARK_COLUMN = 79;       // the cursor waits here on the key-help row
constexpr int CHAR_BACKSPACE = 8;     // erases in the find prompt ...
constexpr int CHAR_DEL = 127;         // ... as does DEL
constexpr int CHAR_ENTER = 13;        // opens the selection
constexpr int CHAR_ESC = 27;          // goes back
constexpr int CHAR_SPACE = 32;        // pages like PgDn; hot keys are above it
constexpr int CHAR_FIND = '/';        // opens the find prompt
constexpr int LAST_PRINTABLE = 126;   // find text is printable ASCII
constexpr int MENU_GOES_ON = -1;      // handle_char: no result yet

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

int ascii_upper(int c) {
    return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c;
}

// One call of the menu: the list and where it stands on the screen.
struct Menu {
    const MenuList& list;
    ScreenLayout layout; // of the screen drawn last
    int window_rows;     // list rows of that screen
    int selection;
    int top;
    int previous_top; // the top the window was drawn with, or NO_TOP
    TypedPrefix prefix;
    char* last_find;    // the caller's, or own_find
    bool help_replaced; // the key-help row shows a find message
    char own_find[LIST_FIND_SIZE];
};

const char* item_name(const Menu& menu, int index) {
    return or_empty(menu.list.items[index]);
}

// The callbacks are asked only here, once per row drawn, and the row text is
// written before it can be asked again.
void draw_item(const Menu& menu, int index, bool highlighted) {
    const MenuList& list = menu.list;
    const char* right = list.row_text != nullptr ? list.row_text(index, list.row_context) : "";
    int style = ROW_PLAIN;
    if (highlighted) {
        style = ROW_HIGHLIGHTED;
    } else if (list.row_dim != nullptr && list.row_dim(index, list.row_context)) {
        style = ROW_DIMMED;
    }
    list_row(item_name(menu, index), or_empty(right), style);
}

int row_of(const Menu& menu, int index) {
    return FIRST_ROW + index - menu.top;
}

// The top that keeps the selection in the window, as near the asked top as
// the list allows.
int place_window(int top, int selection, int count, int window_rows) {
    if (count > window_rows) {
        if (top >= count - (window_rows - 1)) {
            top = count - window_rows;
        }
        if (top < 0) {
            top = 0;
        }
    } else {
        top = 0;
    }
    if (top > selection) {
        top = selection;
    }
    if (selection > top + window_rows - 1) {
        top = selection - (window_rows - 1);
    }
    return top;
}

void draw_window(const Menu& menu) {
    for (int i = 0; i < menu.window_rows; ++i) {
        int index = menu.top + i;
        term_goto(FIRST_ROW + i, LIST_COLUMN);
        if (index < menu.list.count) {
            draw_item(menu, index, false);
        } else {
            term_set_color(7, 0);
            char blank[MENU_ROW_WIDTH];
            std::memset(blank, ' ', sizeof blank);
            term_write(blank, MENU_ROW_WIDTH);
        }
    }
}

void draw_counter(const Menu& menu) {
    char counter[COUNTER_SIZE];
    std::snprintf(counter, sizeof counter, "%d/%d", menu.selection + 1, menu.list.count);
    term_goto(menu.layout.status_row, LIST_COLUMN);
    term_set_color(8, 0);
    term_printf_pipe("%76s", counter);
}

int nav_target(const Menu& menu, int key) {
    switch (key) {
    case KEY_UP:
        return menu.selection - 1;
    case KEY_DOWN:
        return menu.selection + 1;
    case KEY_PGUP:
        return menu.selection - menu.window_rows;
    case KEY_PGDN:
        return menu.selection + menu.window_rows;
    case KEY_HOME:
        return 0;
    case KEY_END:
        return menu.list.count - 1;
    default:
        return menu.selection; // Left, Right and keys that do nothing
    }
}

bool is_hot_key(const char* hot_keys, int c) {
    if (hot_keys == nullptr || c <= CHAR_SPACE) {
        return false;
    }
    return std::strchr(hot_keys, ascii_upper(c)) != nullptr;
}

// The title may name archive items, so its control bytes are shown as "?"
// like any outside text; its pipe codes still choose colours. It ends
// within its row.
void print_title(const char* title) {
    int columns = TITLE_LAST_COLUMN - TITLE_COLUMN + 1;
    for (const char* p = title; *p != '\0' && columns > 0; ++p) {
        if (p[0] == '|' && p[1] == '|') {
            ++p; // the bar of a name: text, one column
        } else if (p[0] == '|' && p[1] >= '0' && p[1] <= '9' && p[2] >= '0' && p[2] <= '9') {
            char code[4] = {p[0], p[1], p[2], '\0'};
            term_print_pipe(code);
            p += 2;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        char shown = c < 32 || c == 127 || c == 255 ? '?' : *p;
        term_write(&shown, 1);
        --columns;
    }
}

// Frame and title for the caller's size now; the window follows.
void draw_screen(Menu* menu) {
    menu->layout = screen_frame(menu->list.path, menu->list.footer);
    menu->window_rows = menu_window_rows(menu->layout.rows);
    term_goto(TITLE_ROW, TITLE_COLUMN);
    term_print_pipe("|12");
    print_title(or_empty(menu->list.title));
    menu->previous_top = NO_TOP;
}

void restore_key_help(Menu* menu) {
    screen_clear_help_row(menu->layout);
    term_print_pipe(message_text(menu->list.footer));
    menu->help_replaced = false;
}

// The caller's text goes out as outside text, never through pipe codes.
void draw_find_row(const Menu& menu, MessageId label, int label_colour, const char* text) {
    screen_clear_help_row(menu.layout);
    term_set_color(label_colour, 0);
    term_print_pipe(message_text(label));
    term_set_color(7, 0);
    term_write_text(text, -1);
}

// Reads the find text on the key-help row, the cursor after it. Every key
// goes to the prompt until Enter or "/" (true) or Esc (false); Backspace and
// DEL (which the kit reports as an extended key, as it does Delete) erase.
// The row is drawn once; then each key sends only the character it adds or
// takes away, as slow links want.
bool read_find_text(const Menu& menu, char* text) {
    int length = 0;
    text[0] = '\0';
    draw_find_row(menu, MSG_FIND_PROMPT, 15, text);
    for (;;) {
        KeyCode key = key_read();
        int c = key.value;
        bool erase =
            key.kind == KEY_KIND_NAV ? c == KEY_OTHER : c == CHAR_BACKSPACE || c == CHAR_DEL;
        if (erase) {
            if (length > 0) {
                text[--length] = '\0';
                term_write_str("\b \b");
            }
        } else if (key.kind == KEY_KIND_NAV) {
            continue; // arrows and pages do nothing here
        } else if (c == CHAR_ENTER || c == CHAR_FIND) {
            return true;
        } else if (c == CHAR_ESC) {
            return false;
        } else if (c >= CHAR_SPACE && c <= LAST_PRINTABLE && length < LIST_FIND_SIZE - 1) {
            text[length++] = static_cast<char>(c);
            text[length] = '\0';
            term_write(&text[length - 1], 1); // printable ASCII only, so safe as it is
        }
    }
}

// The find prompt and its search; returns the new selection. An empty text
// repeats the last find; no match leaves a message on the key-help row until
// the next key.
int run_find(Menu* menu) {
    char text[LIST_FIND_SIZE];
    if (!read_find_text(*menu, text)) {
        restore_key_help(menu);
        return menu->selection;
    }
    if (text[0] == '\0') {
        std::snprintf(text, sizeof text, "%s", menu->last_find);
    } else {
        std::snprintf(menu->last_find, LIST_FIND_SIZE, "%s", text);
    }
    if (text[0] == '\0') {
        restore_key_help(menu);
        return menu->selection;
    }
    int found = list_find_next(menu->list.items, menu->list.count, menu->selection, text);
    if (found < 0) {
        draw_find_row(*menu, MSG_FIND_NONE, 12, text);
        menu->help_replaced = true;
        return menu->selection;
    }
    restore_key_help(menu);
    return found;
}

int run_empty_list(int* result) {
    term_goto(FIRST_ROW, LIST_COLUMN + 1);
    term_print_pipe("|08");
    term_print_pipe(message_text(MSG_NOTHING_HERE));
    for (;;) {
        KeyCode key = key_read();
        if (key.kind == KEY_KIND_CHAR && (key.value == CHAR_ESC || key.value == CHAR_ENTER ||
                                          key.value == 'Q' || key.value == 'q')) {
            break;
        }
    }
    *result = 0;
    return -1;
}

// A character key: MENU_GOES_ON with *next set, or the menu's result.
int handle_char(Menu* menu, int c, int64_t at_ms, int* next) {
    const MenuList& list = menu->list;
    if (c == CHAR_ENTER) {
        return 1;
    }
    if (c == CHAR_ESC) {
        return 0;
    }
    // Inside a prefix every name character belongs to it, Q and hot keys
    // too; as a first key, Q and the hot keys keep their meaning.
    bool in_prefix = list_prefix_continues(menu->prefix, c, at_ms);
    if (!in_prefix && is_hot_key(list.hot_keys, c)) {
        return ascii_upper(c);
    }
    if (!in_prefix && (c == 'Q' || c == 'q')) {
        return 0;
    }
    if (in_prefix || list_prefix_starts(c)) {
        *next = list_prefix_type(&menu->prefix, list.items, list.count, menu->selection, c, at_ms);
        return MENU_GOES_ON;
    }
    list_prefix_end(&menu->prefix);
    if (c == CHAR_SPACE) {
        *next = menu->selection + menu->window_rows;
    } else if (c == CHAR_FIND) {
        *next = run_find(menu);
    }
    return MENU_GOES_ON;
}

} // namespace

int menu_window_rows(int screen_rows) {
    return screen_layout(screen_rows).rows - FRAME_ROWS;
}

void list_row(const char* name, const char* right_text, int style) {
    int right_length = static_cast<int>(std::strlen(right_text));
    // A right-hand text wider than the row leaves no room for the name; a
    // negative width would write the name whole.
    int width = right_length < NAME_ROOM ? NAME_ROOM - right_length : 0;
    bool highlighted = style == ROW_HIGHLIGHTED;
    int background = highlighted ? 7 : 0;
    int name_colour = highlighted ? 0 : (style == ROW_DIMMED ? 8 : 7);
    term_set_color(name_colour, background);
    term_write(" ", 1);
    term_write_text(name, width);
    term_write(" ", 1);
    if (name_colour != 8) {
        term_set_color(8, background);
    }
    // Sizes and dates come from the archive's listing: shown the safe way.
    term_write_text(right_text, right_length);
    if (highlighted) {
        term_set_color(7, 0);
    }
}

int list_menu(const char* path, const char* title, const char* const* items, int count, int initial,
              MessageId footer, RowTextFn row_text, void* row_context, const char* hot_keys,
              int* result) {
    MenuList list{path,     title,   items,       count,    footer,
                  row_text, nullptr, row_context, hot_keys, nullptr};
    return list_menu_show(list, initial, result);
}

int list_menu_show(const MenuList& list, int initial, int* result) {
    int ignored_result = 0;
    if (result == nullptr) {
        result = &ignored_result;
    }
    Menu menu{list, {}, 0, 0, 0, NO_TOP, {}, nullptr, false, {}};
    menu.last_find = list.last_find != nullptr ? list.last_find : menu.own_find;
    draw_screen(&menu);

    if (list.count <= 0 || list.items == nullptr) {
        return run_empty_list(result);
    }

    int count = list.count;
    menu.selection = initial < 0 ? 0 : (initial >= count ? count - 1 : initial);
    menu.top = menu.selection - menu.window_rows / 2; // the first selection on the middle row

    for (;;) {
        if (screen_rows() != menu.layout.rows) {
            draw_screen(&menu); // the caller's terminal changed its size
        }
        menu.top = place_window(menu.top, menu.selection, count, menu.window_rows);
        if (menu.top != menu.previous_top) {
            draw_window(menu);
        }
        term_goto(row_of(menu, menu.selection), LIST_COLUMN);
        draw_item(menu, menu.selection, true);
        draw_counter(menu);
        term_goto(menu.layout.help_row, PARK_COLUMN);

        KeyCode key = key_read();
        int64_t at_ms = key_read_time_ms();
        if (menu.help_replaced) {
            restore_key_help(&menu);
        }
        int next = menu.selection;
        if (key.kind == KEY_KIND_NAV) {
            list_prefix_end(&menu.prefix);
            next = nav_target(menu, key.value);
        } else {
            int ended = handle_char(&menu, key.value, at_ms, &next);
            if (ended != MENU_GOES_ON) {
                *result = ended;
                return menu.selection;
            }
        }

        if (next < 0) {
            next = 0;
        } else if (next >= count) {
            next = count - 1;
        }
        if (next != menu.selection) {
            term_goto(row_of(menu, menu.selection), LIST_COLUMN);
            draw_item(menu, menu.selection, false);
        }
        menu.selection = next;
        menu.previous_top = menu.top;
    }
}
