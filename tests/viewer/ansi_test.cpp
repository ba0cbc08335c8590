// The ANSI interpreter: the grid it builds, rule by rule, and the same grid
// whatever pieces the content arrives in.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "viewer/ansi.h"

namespace {

struct CellCheck {
    int32_t row;
    int32_t col;
    uint16_t cell;
};

CellGrid interpret(const std::string& content, int32_t sauce_width = 0) {
    std::vector<uint8_t> bytes(content.begin(), content.end());
    return ansi_interpret(bytes.data(), static_cast<int32_t>(bytes.size()), sauce_width);
}

uint16_t cell_at(const CellGrid& grid, int32_t row, int32_t col) {
    return grid.cells[static_cast<size_t>(row) * grid.width + col];
}

std::string repeat(const std::string& s, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += s;
    }
    return out;
}

const std::string BIG = "99999999999999999999"; // 20 digits

TEST(AnsiInterpret, Table) {
    struct {
        const char* name;
        std::string content;
        int32_t rows;
        std::vector<CellCheck> cells;
    } cases[] = {
        // A filled last column moves the cursor to the next row at once.
        {"80 characters then CR LF leave an empty row",
         std::string(80, 'a') + "\r\nb",
         3,
         {{0, 79, 0x0761}, {1, 0, BLANK_CELL}, {2, 0, 0x0762}}},
        {"a full row, CR LF ESC[A: the next row",
         std::string(80, 'a') + "\r\n\x1b[Ab",
         2,
         {{0, 0, 0x0761}, {1, 0, 0x0762}}},
        {"column 80, ESC[79C: column 80 of the next row",
         "\x1b[1;80HX\x1b[79CY",
         2,
         {{0, 79, 0x0758}, {1, 78, BLANK_CELL}, {1, 79, 0x0759}}},
        {"ESC[K right after a full row erases the next",
         "\x1b[44m" + std::string(80, 'a') + "\x1b[K",
         2,
         {{0, 79, 0x4761}, {1, 0, 0x4720}, {1, 79, 0x4720}}},
        {"the last cell of row 20000, then nothing",
         "\x1b[20001;80HXY",
         20001,
         {{20000, 79, 0x0758}, {20000, 0, BLANK_CELL}}},
        {"the 81st character wraps", std::string(81, 'a'), 2, {{0, 79, 0x0761}, {1, 0, 0x0761}}},
        {"LF keeps the column", "ab\ncd", 2, {{1, 2, 0x0763}, {1, 3, 0x0764}, {1, 0, BLANK_CELL}}},
        {"CR returns to column 0", "abc\rX", 1, {{0, 0, 0x0758}, {0, 1, 0x0762}}},
        {"two TABs", "\t\tX", 1, {{0, 16, 0x0758}, {0, 0, BLANK_CELL}}},
        {"TAB at column 78", "\x1b[1;79H\tX", 1, {{0, 79, 0x0758}}},
        {"TAB at column 79", "\x1b[1;80H\tX", 1, {{0, 79, 0x0758}}},
        {"TAB after a full row",
         std::string(80, 'a') + "\tX",
         2,
         {{0, 79, 0x0761}, {1, 8, 0x0758}}},
        {"TAB far beyond the width", "\x1b[1;" + BIG + "H\tX", 1, {{0, 79, 0x0758}}},
        {"NUL and BEL ignored",
         std::string("a\0\x07"
                     "b",
                     4),
         1,
         {{0, 1, 0x0762}}},
        {"other control bytes, DEL and 255 stored",
         "\x08\x7f\xff",
         1,
         {{0, 0, 0x0708}, {0, 1, 0x077F}, {0, 2, 0x07FF}}},
        {"ESC ( B shows ( and B", "\x1b(B", 1, {{0, 0, 0x0728}, {0, 1, 0x0742}}},
        {"ESC ESC [ takes the second ESC", "\x1b\x1b[31mX", 1, {{0, 0, 0x0158}}},
        {"SGR 7 swaps, a second 7 swaps back",
         "\x1b[1;31m\x1b[7mX\x1b[7mY",
         1,
         {{0, 0, 0x1858}, {0, 1, 0x0959}}},
        // Extended colours: the nearest of the 16 (foreground) or 8 (background).
        {"38;5;196: red", "\x1b[38;5;196mX", 1, {{0, 0, 0x0158}}},
        {"38;5;9: bright red is bold", "\x1b[38;5;9mX", 1, {{0, 0, 0x0958}}},
        {"38;5;1 after bold: dark red", "\x1b[1;38;5;1mX", 1, {{0, 0, 0x0158}}},
        {"38;5;208 ties brown and bright red: brown", "\x1b[38;5;208mX", 1, {{0, 0, 0x0358}}},
        {"48;5;12 ties four backgrounds: blue", "\x1b[48;5;12mX", 1, {{0, 0, 0x4758}}},
        {"48;5;9: bright red background nearest brown", "\x1b[48;5;9mX", 1, {{0, 0, 0x3758}}},
        {"38;5;232 and 255: the greys",
         "\x1b[38;5;232mX\x1b[38;5;255mY",
         1,
         {{0, 0, 0x0058}, {0, 1, 0x0F59}}},
        {"38;5;256 takes its parameters, no effect", "\x1b[38;5;256;1mX", 1, {{0, 0, 0x0F58}}},
        {"38;5 cut short", "\x1b[38;5mX", 1, {{0, 0, 0x0758}}},
        {"38 alone", "\x1b[38mX", 1, {{0, 0, 0x0758}}},
        {"38 then neither 5 nor 2", "\x1b[38;1mX", 1, {{0, 0, 0x0F58}}},
        {"38;2;r;g;b then more", "\x1b[38;2;255;95;0;44mX", 1, {{0, 0, 0x4358}}},
        {"38;2 components above 255",
         "\x1b[38;2;999;" + BIG + ";" + BIG + "mX",
         1,
         {{0, 0, 0x0F58}}},
        {"38;2 cut short", "\x1b[1;38;2;10;20mX", 1, {{0, 0, 0x0F58}}},
        {"48;2 keeps blink", "\x1b[5;48;2;0;0;170mX", 1, {{0, 0, 0xC758}}},
        {"48;2 cut short by the 16th parameter",
         "\x1b[" + repeat("0;", 13) + "48;2;0;0;170mX",
         1,
         {{0, 0, 0x0758}}},
        {"ESC[1;r;g;bt foreground", "\x1b[1;255;255;85tX", 1, {{0, 0, 0x0B58}}},
        {"ESC[0;r;g;bt background", "\x1b[0;0;170;0tX", 1, {{0, 0, 0x2758}}},
        {"t with other forms ignored",
         "\x1b[2;255;0;0t\x1b[1;255;0t\x1b[1;255;0;0;0tX",
         1,
         {{0, 0, 0x0758}}},
        // Control strings place nothing, whatever they hold.
        {"OSC to BEL", "\x1b]4;1;rgb:ff/00/00\r\n\x07X", 1, {{0, 0, 0x0758}}},
        {"OSC to ESC \\", "\x1b]0;title\x1b\\X", 1, {{0, 0, 0x0758}, {0, 1, BLANK_CELL}}},
        {"OSC to ESC [: the sequence counts", "\x1b]0;title\x1b[31mX", 1, {{0, 0, 0x0158}}},
        {"OSC to ESC ESC", "\x1b]0;t\x1b\x1b[31mX", 1, {{0, 0, 0x0158}}},
        {"OSC to ESC (: shown as after a lone ESC",
         "\x1b]0;t\x1b(B",
         1,
         {{0, 0, 0x0728}, {0, 1, 0x0742}}},
        {"OSC to the end", "ab\x1b]0;tit", 1, {{0, 2, BLANK_CELL}}},
        {"DCS", "\x1bPq#0;2;0;0;0\x1b\\X", 1, {{0, 0, 0x0758}}},
        {"APC", "\x1b_apc\x07X", 1, {{0, 0, 0x0758}}},
        {"PM", "\x1b^pm\x1b\\X", 1, {{0, 0, 0x0758}}},
        {"SOS", "\x1bXsos\x07X", 1, {{0, 0, 0x0758}}},
        {"sixteen parameters are kept", "\x1b[" + repeat("0;", 15) + "31mX", 1, {{0, 0, 0x0158}}},
        {"the seventeenth is dropped", "\x1b[" + repeat("0;", 16) + "31mX", 1, {{0, 0, 0x0758}}},
        {"ESC[m resets", "\x1b[1;5;31;44m\x1b[mX", 1, {{0, 0, 0x0758}}},
        {"ESC[?m resets", "\x1b[1;5;31;44m\x1b[?mX", 1, {{0, 0, 0x0758}}},
        {"ESC[;m: two empty parameters reset", "\x1b[1;31m\x1b[;mX", 1, {{0, 0, 0x0758}}},
        {"a trailing empty parameter is 0", "\x1b[5;31;mX", 1, {{0, 0, 0x0758}}},
        {"22, 25, 39, 49 undo", "\x1b[1;5;31;44m\x1b[22;25;39;49mX", 1, {{0, 0, 0x0758}}},
        {"ESC[1 m ignored", "\x1b[1 mX", 1, {{0, 0, 0x0758}}},
        {"a digit after an intermediate ends the sequence", "\x1b[ 1X", 1, {{0, 0, 0x0758}}},
        {"private mode ignored", "\x1b[?7hX", 1, {{0, 0, 0x0758}}},
        {"the final byte may be CR", "ab\x1b[\rX", 1, {{0, 2, 0x0758}}},
        {"H with row and column", "\x1b[5;10HX", 5, {{4, 9, 0x0758}}},
        {"H without parameters", "\x1b[3;3H\x1b[HX", 1, {{0, 0, 0x0758}}},
        {"H with one parameter", "\x1b[3;3H\x1b[3HX", 3, {{2, 0, 0x0758}}},
        {"H with empty row", "\x1b[;5HX", 1, {{0, 4, 0x0758}}},
        {"f like H", "\x1b[3;3fX", 3, {{2, 2, 0x0758}}},
        {"H beyond the width wraps the next character", "\x1b[1;100HX", 2, {{1, 0, 0x0758}}},
        {"C beyond the width", "\x1b[100CX", 2, {{1, 0, 0x0758}}},
        {"C without parameter", "ab\x1b[CX", 1, {{0, 3, 0x0758}}},
        {"C 0 moves one", "\x1b[0CX", 1, {{0, 1, 0x0758}}},
        {"A and D stop at 0", "\x1b[5Bab\x1b[99A\x1b[99DX", 6, {{0, 0, 0x0758}, {5, 1, 0x0762}}},
        {"s and u", "\x1b[3;3H\x1b[s\x1b[1;1H\x1b[uX", 3, {{2, 2, 0x0758}}},
        {"u without s", "\x1b[5;5H\x1b[uX", 1, {{0, 0, 0x0758}}},
        {"2J empties the grid", "abc\r\n\r\nabc\x1b[2Jd", 1, {{0, 0, 0x0764}, {0, 1, BLANK_CELL}}},
        {"2J: rows written before are blank when made again",
         "abc\x1b[3;1H\x1b[44m\x1b[Kdef\x1b[2J\x1b[m\x1b[5;1Hg",
         5,
         {{0, 0, BLANK_CELL}, {2, 0, BLANK_CELL}, {2, 79, BLANK_CELL}, {4, 0, 0x0767}}},
        {"2J after 2J",
         "a\x1b[2;2Hb\x1b[2J\x1b[2Jc\x1b[2;1H\x1b[2J\x1b[2;1Hd",
         2,
         {{0, 0, BLANK_CELL}, {1, 0, 0x0764}, {1, 1, BLANK_CELL}}},
        {"2J keeps the colours", "\x1b[31mab\x1b[2JX", 1, {{0, 0, 0x0158}}},
        {"other J forms ignored", "abc\x1b[J\x1b[1Jd", 1, {{0, 0, 0x0761}, {0, 3, 0x0764}}},
        {"K on blue fills the row", "\x1b[1;5;44m\x1b[K", 1, {{0, 0, 0x4720}, {0, 79, 0x4720}}},
        {"K on black leaves no height", "\x1b[1;31m\x1b[K", 0, {}},
        {"K from the cursor on",
         "abcd\x1b[2D\x1b[44m\x1b[K",
         1,
         {{0, 1, 0x0762}, {0, 2, 0x4720}, {0, 79, 0x4720}}},
        {"bold yellow spaces are blank", "\x1b[1;33m   ", 0, {}},
        {"a space on blue is not blank", "\x1b[44m ", 1, {{0, 0, 0x4720}}},
        {"a blinking space is not blank", "\x1b[5m ", 1, {{0, 0, 0x8720}}},
        {"three spaces", "   ", 0, {}},
        {"three CR LF", "\r\n\r\n\r\n", 0, {}},
        {"text then three CR LF", "abc\r\n\r\n\r\n", 1, {}},
        {"two CR LF then text", "\r\n\r\nabc", 3, {{2, 0, 0x0761}}},
        {"unfinished sequence", "ab\x1b[1;2;3", 1, {{0, 2, BLANK_CELL}}},
        {"unfinished ESC", "ab\x1b", 1, {{0, 2, BLANK_CELL}}},
        {"unfinished intermediate", "ab\x1b[1 ", 1, {{0, 2, BLANK_CELL}}},
        {"row 20000 takes characters", "\x1b[20001;1HX", 20001, {{20000, 0, 0x0758}}},
        {"row 20001 does not", "\x1b[20002;1HX\x1b[44m\x1b[K", 0, {}},
        {"B past the last row", "\x1b[20001BX", 0, {}},
        {"LF past the last row", std::string(20001, '\n') + "X", 0, {}},
        {"20-digit row", "\x1b[" + BIG + ";5HX", 0, {}},
        {"20-digit C stops at the width", "\x1b[" + BIG + "CX", 2, {{1, 0, 0x0758}}},
        {"saturated rows come back with A",
         "\x1b[" + BIG + "B\x1b[" + BIG + "B\n\x1b[" + BIG + "AX",
         1,
         {{0, 0, 0x0758}}},
        {"wrap at the largest row",
         "\x1b[" + BIG + ";" + BIG + "HXY\x1b[" + BIG + "AZ",
         1,
         {{0, 0, 0x075A}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CellGrid grid = interpret(c.content);
        EXPECT_EQ(grid.width, 80);
        ASSERT_EQ(grid.rows, c.rows);
        EXPECT_LE(grid.rows, grid.capacity);
        for (const auto& check : c.cells) {
            EXPECT_EQ(cell_at(grid, check.row, check.col), check.cell)
                << "row " << check.row << " col " << check.col;
        }
        grid_free(&grid);
    }
}

TEST(AnsiInterpret, WidthFollowsSauce) {
    struct {
        int32_t sauce_width;
        int32_t width;
    } cases[] = {{0, 80}, {40, 80}, {132, 132}, {400, 400}, {1000, 400}, {65535, 400}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sauce_width);
        CellGrid grid = interpret(std::string(c.width + 1, 'a'), c.sauce_width);
        EXPECT_EQ(grid.width, c.width);
        ASSERT_EQ(grid.rows, 2); // the line wraps at the grid's width
        EXPECT_EQ(cell_at(grid, 0, c.width - 1), 0x0761);
        EXPECT_EQ(cell_at(grid, 1, 0), 0x0761);
        grid_free(&grid);
    }
}

// The SAUCE record's iCE flag is where the grid starts; ESC[?33h and
// ESC[?33l in the content set and clear it, the last one winning.
TEST(AnsiInterpret, IceColours) {
    struct {
        const char* name;
        std::string content;
        int32_t sauce_ice;
        int32_t ice;
    } cases[] = {
        {"no flag, no switch", "abc", 0, 0},
        {"the record's flag", "abc", 1, 1},
        {"ESC[?33h", "a\x1b[?33hb", 0, 1},
        {"ESC[?33l clears the record's flag", "a\x1b[?33lb", 1, 0},
        {"the last one wins", "\x1b[?33h\x1b[?33l\x1b[?33h", 0, 1},
        {"among other modes", "\x1b[?7;33h", 0, 1},
        {"ESC[33h without ? is not it", "\x1b[33h", 0, 0},
        {"ESC[?33 unfinished", "\x1b[?33", 0, 0},
        {"inside a control string", "\x1b]\x1b[?33h", 0, 1},
        {"inside an ignored sequence", "\x1b[ ?33h", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes(c.content.begin(), c.content.end());
        CellGrid grid =
            ansi_interpret(bytes.data(), static_cast<int32_t>(bytes.size()), 0, c.sauce_ice);
        EXPECT_EQ(grid.ice, c.ice);
        grid_free(&grid);
    }
}

TEST(AnsiInterpret, NothingToInterpret) {
    CellGrid empty = ansi_interpret(nullptr, 0, 0);
    CellGrid negative = ansi_interpret(reinterpret_cast<const uint8_t*>("abc"), -3, 0);
    EXPECT_EQ(empty.rows, 0);
    EXPECT_EQ(negative.rows, 0);
    EXPECT_EQ(negative.width, 80);
    grid_free(&empty);
    grid_free(&negative);
}

TEST(GridRow, GrowsByDoublingAndFillsBlank) {
    CellGrid grid = grid_make(80);
    ASSERT_NE(grid_row(&grid, 0), nullptr);
    EXPECT_EQ(grid.rows, 1);
    EXPECT_EQ(grid.capacity, 256);
    uint16_t* row = grid_row(&grid, 600);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(grid.rows, 601);
    EXPECT_EQ(grid.capacity, 1024);
    for (int32_t r = 0; r < grid.rows; r += 150) {
        EXPECT_EQ(cell_at(grid, r, 79), BLANK_CELL);
    }
    EXPECT_EQ(grid_row(&grid, GRID_MAX_ROW + 1), nullptr);
    EXPECT_EQ(grid_row(&grid, -1), nullptr);
    EXPECT_EQ(grid.rows, 601);
    ASSERT_NE(grid_row(&grid, GRID_MAX_ROW), nullptr);
    EXPECT_EQ(grid.capacity, 32768);
    grid_free(&grid);
    EXPECT_EQ(grid.cells, nullptr);
}

// Every rule above in one stream: fed in two pieces split at every byte,
// and one byte at a time, it must give the grid and state of one piece.
TEST(AnsiFeed, SplitAnywhereGivesTheSameGrid) {
    const std::string content =
        "\x1b[0;1;44mHello\x1b[7m world\x1b[7m\r\n\tTAB\x1b(B\x1b[38;5;208mX\x1b[0m"
        "\x1b[" +
        repeat("1;", 17) + "31mY\x1b[?25l\x1b[1 mZ\x1b[5;70H" + std::string(20, '#') +
        "\x1b[s\x1b[2;2H\x1b[44m\x1b[K\x1b[u!\x1b[3A\x1b[12D\x1b[200C?\x1b[" + BIG + "B\x1b[" +
        BIG + "Aend\x1b[m\x1b[1;3m\x1b[15;1f" + std::string(81, 'w') + "\x1b[2J" +
        "again\x1b[3;3H\xdb\xb2\x1b[K\x1b\x1b[32mG\x1b]4;1;rgb:ff/00/00\x07\x1bPq\x1b\\" +
        std::string(80, '%') + "\r\n\x1b[A\x1b[?33h\x1b[38;5;196;48;2;0;0;170mC\x1b[2J\x1b[20;1H" +
        "\x1b[1;255;0;0t\x1b_x\x1b[?33lr" +
        // Sequences met again and again, and ones just too long to read in
        // one step: the same whether read whole or a byte at a time.
        repeat("\x1b[0;1;31;44m\xdb\xdb\x1b[3C\x1b[33;40m\xb1\x1b[7mxy\x1b[m\x1b[;m\x1b[C", 4) +
        "\x1b[0;0;0;0;0;0;0;0;32m+\x1b[;;;;;;;;;;;;;;;;;31m-\x1b[1:2m:\x1b[12345C\x1b[1;"
        "000031m=\x1b[1;00000000031m" +
        repeat("\x1b[38;5;196mr\x1b[7;33;45mq\r\n", 2) + "\x1b[1;2;3";
    const std::vector<uint8_t> bytes(content.begin(), content.end());
    const int32_t length = static_cast<int32_t>(bytes.size());

    CellGrid whole = grid_make(80);
    AnsiState whole_state;
    ansi_feed(&whole_state, &whole, bytes.data(), length);
    ASSERT_GT(whole.rows, 0);
    EXPECT_EQ(whole_state.parse, ANSI_CSI_PARAMS); // the unfinished tail

    auto expect_same = [&](const CellGrid& grid, const AnsiState& state) {
        ASSERT_EQ(grid.rows, whole.rows);
        EXPECT_EQ(std::memcmp(grid.cells, whole.cells,
                              static_cast<size_t>(grid.rows) * grid.width * sizeof(uint16_t)),
                  0);
        EXPECT_EQ(state.row, whole_state.row);
        EXPECT_EQ(state.col, whole_state.col);
        EXPECT_EQ(state.fg * 1000 + state.bg * 100 + state.bold * 10 + state.blink,
                  whole_state.fg * 1000 + whole_state.bg * 100 + whole_state.bold * 10 +
                      whole_state.blink);
        EXPECT_EQ(state.parse, whole_state.parse);
        EXPECT_EQ(grid.ice, whole.ice);
    };
    for (int32_t split = 0; split <= length; ++split) {
        SCOPED_TRACE(split);
        CellGrid grid = grid_make(80);
        AnsiState state;
        ansi_feed(&state, &grid, bytes.data(), split);
        ansi_feed(&state, &grid, bytes.data() + split, length - split);
        expect_same(grid, state);
        grid_free(&grid);
    }
    CellGrid grid = grid_make(80);
    AnsiState state;
    for (int32_t i = 0; i < length; ++i) {
        ansi_feed(&state, &grid, bytes.data() + i, 1);
    }
    expect_same(grid, state);
    grid_free(&grid);
    grid_free(&whole);
}

} // namespace
