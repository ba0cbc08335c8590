// The browsing screens' frame and the cannot-show notice. Relies only on the
// output operations, key_read and the message catalogue.
#include "term/screen.h"

#include <cstdio>
#include <cstring>

#include "kit/kit.h"
#include "term/keys.h"
#include "term/output.h"

namespace {

constexpr int TITLE_ROOM = 74;      // title bytes that fit the 78-column bar
constexpr int RULE_WIDTH = 79;      // columns 1-79 of row 23
constexpr char HALF_BLOCK = '\xDC'; // CP437 lower half block
constexpr char RULE_LINE = '\xC4';  // CP437 single horizontal line
constexpr int TITLE_CUT = 76;       // title bytes before the bar's last space, at column 80
constexpr int LAST_COLUMN = 79;     // texts end here; the 80th column stays empty
constexpr int PATH_COLUMN = 2;      // the path line's text starts here
constexpr int NOTICE_COLUMN = 3;    // the notice's lines start here

constexpr long TIME_LEFT_SHOWN_FROM = 600; // seconds left from which the bar shows them
constexpr int TIME_LEFT_SIZE = 32;         // "9 min left" in either language

// The minutes left for the title bar's right end (rounded up: "1 min left"
// until the end), and the columns it takes with its space before and its
// space and two blocks after; 0 when there is no limit or more than 10
// minutes are left.
int time_left_text(char* text, size_t size) {
    long seconds = kit_seconds_left();
    if (seconds < 0 || seconds > TIME_LEFT_SHOWN_FROM) {
        return 0;
    }
    int minutes = static_cast<int>((seconds + 59) / 60);
    std::snprintf(text, size, message_text(MSG_MINUTES_LEFT), minutes);
    return static_cast<int>(std::strlen(text)) + 4;
}

const char* or_empty(const char* text) {
    return text != nullptr ? text : "";
}

} // namespace

int screen_rows() {
    int columns = 0;
    int rows = 0;
    kit_screen_size(&columns, &rows);
    return screen_layout(rows).rows;
}

ScreenLayout screen_layout(int rows) {
    if (rows < SCREEN_MIN_ROWS) {
        rows = SCREEN_MIN_ROWS;
    } else if (rows > SCREEN_MAX_ROWS) {
        rows = SCREEN_MAX_ROWS;
    }
    return {rows, rows - 3, rows - 2, rows - 1};
}

ScreenLayout screen_frame(const char* path, MessageId footer) {
    ScreenLayout layout = screen_layout(screen_rows());
    const char* title = message_text(MSG_TITLE);
    int title_length = static_cast<int>(std::strlen(title));
    char time_left[TIME_LEFT_SIZE] = "";
    int time_room = time_left_text(time_left, sizeof time_left);

    term_set_color(7, 0);
    term_write_str("\x1b[2J\x1b[1;1H");

    // With the time left on the right, the title gives way so that it fits.
    int title_cut = time_room > 0 ? TITLE_ROOM - time_room : TITLE_CUT;
    term_print_pipe("|04\xDC\xDC |15");
    term_write_text_cut(title, title_cut);
    term_print_pipe(" |04");
    for (int i = title_length; i < TITLE_ROOM - time_room; ++i) {
        term_write(&HALF_BLOCK, 1);
    }
    if (time_room > 0) {
        term_print_pipe(" |14");
        term_write_str(time_left);
        term_print_pipe(" |04\xDC\xDC");
    }

    term_goto(2, 1);
    term_print_pipe("|08 ");
    term_write_text_cut(or_empty(path), LAST_COLUMN + 1 - PATH_COLUMN);

    term_goto(layout.rule_row, 1);
    term_print_pipe("|08");
    char rule[RULE_WIDTH];
    std::memset(rule, RULE_LINE, sizeof rule);
    term_write(rule, RULE_WIDTH);

    term_goto(layout.help_row, 2);
    term_print_pipe(message_text(footer));
    return layout;
}

void screen_clear_help_row(const ScreenLayout& layout) {
    term_goto(layout.help_row, 1);
    term_set_color(7, 0);
    char blank[RULE_WIDTH];
    std::memset(blank, ' ', sizeof blank);
    term_write(blank, RULE_WIDTH);
    term_goto(layout.help_row, 2);
}

void screen_notice(const char* web_address, int too_big) {
    term_goto(7, 3);
    term_print_pipe("|12");
    term_print_pipe(message_text(too_big != 0 ? MSG_TOO_BIG : MSG_CANT_SHOW));

    term_goto(9, 3);
    term_print_pipe("|08");
    const char* see_web = message_text(MSG_SEE_WEB);
    term_print_pipe(see_web);
    term_print_pipe("|07");
    term_write_text_cut(or_empty(web_address),
                        LAST_COLUMN + 1 - NOTICE_COLUMN - static_cast<int>(std::strlen(see_web)));

    term_goto(11, 3);
    term_print_pipe("|07[|15Enter|07]");

    key_read_fresh(); // any key typed after the notice is drawn ends it
}
