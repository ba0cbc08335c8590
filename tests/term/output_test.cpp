// Output buffer, colours, pipe codes and safe text.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "term/output.h"
#include "tests/support/test_kit.h"

namespace {

struct OutputTest : ::testing::Test {
    void SetUp() override {
        test_kit_reset();
    }
    std::string sent() {
        term_flush();
        return test_kit_take_output();
    }
};

TEST_F(OutputTest, FullBufferIsHandedOverAtOnce) {
    struct {
        const char* name;
        int length;
        std::vector<int> calls_after_write;
        int pending_after_write;
    } cases[] = {
        {"exactly 64 KiB", 65536, {65536}, 0},
        {"one byte more", 65537, {65536}, 1},
        {"two buffers and a bit", 2 * 65536 + 5, {65536, 65536}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        std::string bytes(static_cast<size_t>(c.length), 'x');
        bytes[0] = 'a';
        bytes.back() = 'z';
        term_write(bytes.data(), c.length);
        EXPECT_EQ(test_kit().display_calls, c.calls_after_write);
        EXPECT_EQ(term_pending(), c.pending_after_write);
        term_flush();
        EXPECT_EQ(test_kit().output, bytes);
    }
}

TEST_F(OutputTest, FlushOfEmptyBufferMakesNoCall) {
    term_flush();
    term_write("", 0);
    term_flush();
    EXPECT_TRUE(test_kit().display_calls.empty());
}

TEST_F(OutputTest, SetColorExamples) {
    struct {
        int fg, bg;
        const char* expected;
    } cases[] = {
        {15, 1, "\x1b[0;1;37;44m"}, {7, 0, "\x1b[0;37;40m"},    {8, 7, "\x1b[0;1;30;47m"},
        {4, 0, "\x1b[0;31;40m"},    {12, 0, "\x1b[0;1;31;40m"}, {6, 3, "\x1b[0;33;46m"},
    };
    for (const auto& c : cases) {
        term_set_color(c.fg, c.bg);
        EXPECT_EQ(sent(), c.expected) << c.fg << " on " << c.bg;
    }
    // UTF-8 callers get bright foregrounds as 90-97, not as bold.
    test_kit().output_utf8 = true;
    const struct {
        int fg, bg;
        const char* expected;
    } utf8_cases[] = {
        {15, 1, "\x1b[0;97;44m"},
        {8, 7, "\x1b[0;90;47m"},
        {7, 0, "\x1b[0;37;40m"},
        {12, 6, "\x1b[0;91;43m"},
    };
    for (const auto& c : utf8_cases) {
        term_set_color(c.fg, c.bg);
        EXPECT_EQ(sent(), c.expected) << "UTF-8 " << c.fg << " on " << c.bg;
    }
    test_kit().output_utf8 = false;
    term_set_color(14, 1);
    term_set_color(-1, -1);
    EXPECT_EQ(sent(), "\x1b[0;1;33;44m\x1b[0;1;33;44m"); // emitted again, unchanged
}

TEST_F(OutputTest, PipeCodes) {
    struct {
        const char* name;
        const char* text;
        const char* expected;
        int fg, bg;
    } cases[] = {
        {"07 sets foreground only", "|07x", "\x1b[0;37;40mx", 7, 0},
        {"17 sets background only", "|17x", "\x1b[0;37;44mx", 7, 1},
        {"24 and 99 do nothing", "a|24b|99c", "abc", 7, 0},
        {"digit then letter", "|1a", "|1a", 7, 0},
        {"letter then digit", "|a1", "|a1", 7, 0},
        {"bar at the end", "ab|", "ab|", 7, 0},
        {"two bars are one bar of text", "red||12x", "red|12x", 7, 0},
        {"bar and one digit at the end", "ab|1", "ab|1", 7, 0},
        {"control bytes pass unchanged", "\x1b[K", "\x1b[K", 7, 0},
        {"bright foreground keeps background", "|17|12x", "\x1b[0;37;44m\x1b[0;1;31;44mx", 12, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        term_print_pipe(c.text);
        EXPECT_EQ(sent(), c.expected);
        EXPECT_EQ(term_foreground(), c.fg);
        EXPECT_EQ(term_background(), c.bg);
    }
}

TEST_F(OutputTest, WriteTextWidths) {
    struct {
        const char* text;
        int width;
        const char* expected;
    } cases[] = {
        {"", 5, "     "},
        {"abcdef", 4, "abcd"},
        {"abc", 0, ""},
        {"abc", 6, "abc   "},
        {"a\tb\x7f"
         "c\xff"
         "d\x01",
         -1, "a?b?c?d?"},
        {"\xb0\xdb\xfe", -1, "\xb0\xdb\xfe"}, // CP437 art characters stay
        {"ab\x1b[2Jcd", 3, "ab?"},
    };
    for (const auto& c : cases) {
        term_write_text(c.text, c.width);
        EXPECT_EQ(sent(), c.expected) << '"' << c.text << "\" width " << c.width;
    }
}

TEST_F(OutputTest, PrintfPipeIsCutAt1023BytesWithCodesApplied) {
    std::string long_arg(1500, 'y');
    term_printf_pipe("|12%s", long_arg.c_str());
    std::string out = sent();
    EXPECT_EQ(out, "\x1b[0;1;31;40m" + std::string(1023 - 3, 'y'));
    EXPECT_EQ(term_foreground(), 12);
}

TEST_F(OutputTest, RenditionsByCharset) {
    struct {
        int attribute;
        bool ice, bright_codes;
        const char* expected;
    } cases[] = {
        {0x07, false, false, "\x1b[0;37;40m"},
        {0x4B, false, false, "\x1b[0;1;33;44m"},
        {0x87, false, false, "\x1b[0;5;37;40m"},
        {0x8F, true, false, "\x1b[0;1;5;37;40m"}, // CP437: the terminal's ?33h mode does iCE
        {0x8F, false, true, "\x1b[0;5;97;40m"},   // UTF-8 without iCE: blink stays blink
        {0x8F, true, true, "\x1b[0;97;100m"},
        {0xFF, true, true, "\x1b[0;97;107m"},
        {0xF0, true, true, "\x1b[0;30;107m"},
        {0x70, true, true, "\x1b[0;30;47m"},
        {0x1C, false, true, "\x1b[0;94;41m"},
    };
    for (const auto& c : cases) {
        char out[RENDITION_MAX];
        int n = term_format_rendition(out, c.attribute, c.ice, c.bright_codes);
        EXPECT_EQ(std::string(out, static_cast<size_t>(n)), c.expected)
            << std::hex << c.attribute << " ice " << c.ice << " bright codes " << c.bright_codes;
    }
    for (int attribute = 0; attribute < 256; ++attribute) {
        for (int mode = 0; mode < 4; ++mode) {
            char out[RENDITION_MAX];
            EXPECT_LE(term_format_rendition(out, attribute, mode & 1, mode & 2), RENDITION_MAX);
        }
    }
}

TEST_F(OutputTest, GotoFormatsRowThenColumn) {
    struct {
        int row, column;
        const char* expected;
    } cases[] = {
        {24, 79, "\x1b[24;79H"},
        {1, 1, "\x1b[1;1H"},
        {20001, 400, "\x1b[20001;400H"},
        {INT_MAX, INT_MIN, "\x1b[2147483647;-2147483648H"},
    };
    for (const auto& c : cases) {
        term_goto(c.row, c.column);
        EXPECT_EQ(sent(), c.expected);
    }
}

} // namespace
