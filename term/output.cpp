// The output buffer and text operations. Relies on kit_display for the
// hand-over; the buffer is a fixed static area and nothing here allocates.
#include "term/output.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kit/kit.h"

namespace {

struct OutputBuffer {
    char bytes[OUTPUT_BUFFER_SIZE];
    int pending; // 0..65535 between operations
};

OutputBuffer out;
int current_fg = 7;      // PC colour 0-15
int current_bg = 0;      // PC colour 0-7
TermSink sink = nullptr; // null: kit_display

// PC palette order (blue before red) to ANSI order (red before blue).
constexpr int ANSI_FROM_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void hand_over() {
    if (sink != nullptr) {
        sink(out.bytes, out.pending);
    } else {
        kit_display(out.bytes, out.pending, 0);
    }
    out.pending = 0;
}

void put_byte(char c) {
    out.bytes[out.pending++] = c;
    if (out.pending == OUTPUT_BUFFER_SIZE) {
        hand_over();
    }
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Writes value in decimal at `at` and returns the bytes written (at most 11).
// The colour sequences are the hot path of drawing art: no printf here.
int put_decimal(char* at, int value) {
    char digits[10];
    unsigned magnitude =
        value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    int n = 0;
    if (value < 0) {
        at[n++] = '-';
    }
    while (count > 0) {
        at[n++] = digits[--count];
    }
    return n;
}

// A colour parameter: base + colour, two or three digits (30-37, 90-97, 100-107).
int put_colour(char* at, int base, int colour) {
    int value = base + colour;
    if (value >= 100) {
        at[0] = '1';
        at[1] = '0';
        at[2] = static_cast<char>('0' + value - 100);
        return 3;
    }
    at[0] = static_cast<char>('0' + value / 10);
    at[1] = static_cast<char>('0' + value % 10);
    return 2;
}

} // namespace

void term_write(const char* bytes, int length) {
    while (length > 0) {
        int room = OUTPUT_BUFFER_SIZE - out.pending;
        int n = length < room ? length : room;
        std::memcpy(out.bytes + out.pending, bytes, static_cast<size_t>(n));
        out.pending += n;
        if (out.pending == OUTPUT_BUFFER_SIZE) {
            hand_over();
        }
        bytes += n;
        length -= n;
    }
}

void term_write_str(const char* text) {
    term_write(text, static_cast<int>(std::strlen(text)));
}

void term_flush() {
    if (out.pending > 0) {
        hand_over();
    }
}

void term_write_text(const char* text, int width) {
    if (width == 0) {
        return;
    }
    int written = 0;
    for (const char* p = text; *p != '\0' && (width < 0 || written < width); ++p, ++written) {
        unsigned char c = static_cast<unsigned char>(*p);
        put_byte(c < 32 || c == 127 || c == 255 ? '?' : static_cast<char>(c));
    }
    for (; written < width; ++written) {
        put_byte(' ');
    }
}

void term_write_text_cut(const char* text, int room) {
    int length = 0;
    while (length < room && text[length] != '\0') {
        ++length;
    }
    term_write_text(text, length);
}

void term_set_color(int foreground, int background) {
    if (foreground == -1) {
        foreground = current_fg;
    }
    if (background == -1) {
        background = current_bg;
    }
    int attribute = ANSI_FROM_PC[foreground & 7] | (foreground & ATTR_BRIGHT) |
                    (ANSI_FROM_PC[background & 7] << 4);
    char seq[RENDITION_MAX];
    term_write(seq, term_format_rendition(seq, attribute, false, kit_output_utf8()));
    current_fg = foreground;
    current_bg = background;
}

int term_format_rendition(char* seq, int attribute, bool ice, bool bright_codes) {
    const bool bright = (attribute & ATTR_BRIGHT) != 0;
    const bool blink_bit = (attribute & ATTR_BLINK) != 0;
    const bool bright_background = bright_codes && ice && blink_bit;
    int n = 0;
    seq[n++] = '\x1b';
    seq[n++] = '[';
    seq[n++] = '0';
    seq[n++] = ';';
    if (bright && !bright_codes) {
        seq[n++] = '1';
        seq[n++] = ';';
    }
    if (blink_bit && !bright_background) {
        seq[n++] = '5';
        seq[n++] = ';';
    }
    n += put_colour(seq + n, bright && bright_codes ? 90 : 30, attribute & 7);
    seq[n++] = ';';
    n += put_colour(seq + n, bright_background ? 100 : 40, (attribute >> 4) & 7);
    seq[n++] = 'm';
    return n;
}

void term_goto(int row, int column) {
    char seq[2 + 11 + 1 + 11 + 1]; // ESC [ row ; column H
    int n = 0;
    seq[n++] = '\x1b';
    seq[n++] = '[';
    n += put_decimal(seq + n, row);
    seq[n++] = ';';
    n += put_decimal(seq + n, column);
    seq[n++] = 'H';
    term_write(seq, n);
}

void term_print_pipe(const char* text) {
    const char* p = text;
    while (*p != '\0') {
        if (p[0] == '|' && p[1] == '|') {
            put_byte('|'); // a bar that is text, as outside names come
            p += 2;
            continue;
        }
        if (p[0] == '|' && is_digit(p[1]) && is_digit(p[2])) {
            int value = (p[1] - '0') * 10 + (p[2] - '0');
            if (value <= 15) {
                term_set_color(value, -1);
            } else if (value <= 23) {
                term_set_color(-1, value - 16);
            }
            p += 3;
            continue;
        }
        put_byte(*p++);
    }
}

void term_printf_pipe(const char* format, ...) {
    char area[PIPE_FORMAT_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(area, sizeof area, format, args);
    va_end(args);
    term_print_pipe(area);
}

void term_set_sink(TermSink new_sink) {
    sink = new_sink;
}

int term_pending() {
    return out.pending;
}

int term_foreground() {
    return current_fg;
}

int term_background() {
    return current_bg;
}

void term_reset() {
    out.pending = 0;
    current_fg = 7;
    current_bg = 0;
}
