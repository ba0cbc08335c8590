// The libvterm-backed test screen. libvterm's 8-bit mode reads 0x80-0x9F as
// C1 controls and folds GR bytes onto ASCII, so bytes 0x80-0xFF are sent to
// it in UTF-8 mode as private-use code points U+E080-U+E0FF and mapped back.
#include "tests/support/vterm_screen.h"

#include <vterm.h>

namespace {

constexpr uint32_t BYTE_PLANE = 0xE000; // private-use base for bytes 0x80-0xFF

// ANSI colour order to PC palette order (the same swap both ways).
constexpr int PC_FROM_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_utf8(std::string* out, uint32_t cp) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
}

int pc_colour(const VTermColor& colour, bool is_default, bool bold) {
    if (is_default || !VTERM_COLOR_IS_INDEXED(&colour)) {
        return -1;
    }
    int index = colour.indexed.idx;
    if (index < 8) {
        return PC_FROM_ANSI[index] + (bold ? 8 : 0);
    }
    if (index < 16) {
        return PC_FROM_ANSI[index - 8] + 8;
    }
    return -1;
}

} // namespace

VtermScreen::VtermScreen(int rows, int columns)
    : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
    vterm_set_utf8(vt_, 1);
    VTermScreen* screen = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen, 1);
}

VtermScreen::~VtermScreen() {
    vterm_free(vt_);
}

void VtermScreen::feed(const std::string& bytes) {
    std::string mapped;
    mapped.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c >= 0x80) {
            append_utf8(&mapped, BYTE_PLANE + c);
        } else {
            mapped.push_back(static_cast<char>(c));
        }
    }
    vterm_input_write(vt_, mapped.data(), mapped.size());
}

VtermCell VtermScreen::cell(int row, int column) const {
    VtermCell result{' ', -1, -1};
    if (row < 1 || row > rows_ || column < 1 || column > columns_) {
        return result;
    }
    VTermScreenCell c{};
    VTermPos pos{row - 1, column - 1};
    if (!vterm_screen_get_cell(vterm_obtain_screen(vt_), pos, &c)) {
        return result;
    }
    uint32_t ch = c.chars[0];
    if (ch >= BYTE_PLANE + 0x80 && ch <= BYTE_PLANE + 0xFF) {
        result.ch = static_cast<unsigned char>(ch - BYTE_PLANE);
    } else if (ch >= 0x20 && ch < 0x80) {
        result.ch = static_cast<unsigned char>(ch);
    } else if (ch != 0) {
        result.ch = '?'; // anything else is not a CP437 byte we sent
    }
    result.fg = pc_colour(c.fg, VTERM_COLOR_IS_DEFAULT_FG(&c.fg), c.attrs.bold);
    result.bg = pc_colour(c.bg, VTERM_COLOR_IS_DEFAULT_BG(&c.bg), false);
    return result;
}

std::string VtermScreen::row(int row) const {
    std::string text;
    for (int column = 1; column <= columns_; ++column) {
        text.push_back(static_cast<char>(cell(row, column).ch));
    }
    return text;
}

int VtermScreen::cursor_row() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.row + 1;
}

int VtermScreen::cursor_column() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos.col + 1;
}
