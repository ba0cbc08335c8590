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
    char seq[32];
    int n = std::snprintf(seq, sizeof seq, "\x1b[0;%s%d;%dm", (foreground & 8) ? "1;" : "",
                          30 + ANSI_FROM_PC[foreground & 7], 40 + ANSI_FROM_PC[background & 7]);
    term_write(seq, n);
    current_fg = foreground;
    current_bg = background;
}

void term_goto(int row, int column) {
    char seq[32];
    int n = std::snprintf(seq, sizeof seq, "\x1b[%d;%dH", row, column);
    term_write(seq, n);
}

void term_print_pipe(const char* text) {
    const char* p = text;
    while (*p != '\0') {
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
