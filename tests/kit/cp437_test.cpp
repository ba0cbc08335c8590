// The CP437 to UTF-8 table and the output encoder (conversion, telnet
// doubling of 0xFF, pieces cut at whole bytes).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "kit/cp437.h"

namespace {

std::string utf8_of(uint8_t c) {
    uint8_t out[CP437_UTF8_MAX];
    int n = cp437_to_utf8(c, out);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

std::string encode(const std::string& in, bool utf8, bool telnet) {
    std::string out(in.size() * CP437_UTF8_MAX + 1, '\0');
    size_t used = 0;
    size_t n = cp437_encode(reinterpret_cast<const uint8_t*>(in.data()), in.size(), utf8, telnet,
                            reinterpret_cast<uint8_t*>(&out[0]), out.size(), &used);
    EXPECT_EQ(used, in.size());
    return out.substr(0, n);
}

TEST(KitCp437, KnownCharacters) {
    struct {
        uint8_t byte;
        const char* utf8;
    } cases[] = {
        {0x41, "A"},
        {0x1B, "\x1b"},
        {0x80, "\xC3\x87"}, // C cedilla
        {0x9E, "\xE2\x82\xA7"},
        {0xB0, "\xE2\x96\x91"},
        {0xC4, "\xE2\x94\x80"}, // light shade, box
        {0xDB, "\xE2\x96\x88"},
        {0xDC, "\xE2\x96\x84"},
        {0xE1, "\xC3\x9F"}, // full, half block
        {0xF9, "\xE2\x88\x99"},
        {0xFA, "\xC2\xB7"},
        {0xFF, "\xC2\xA0"}, // no-break space
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8_of(c.byte), c.utf8) << int(c.byte);
    }
}

TEST(KitCp437, UpperHalfIsDistinctAndNeverAscii) {
    std::set<uint16_t> seen;
    for (int b = 0x80; b <= 0xFF; ++b) {
        uint16_t cp = cp437_code_point(static_cast<uint8_t>(b));
        EXPECT_GE(cp, 0xA0) << b;
        seen.insert(cp);
        EXPECT_EQ(utf8_of(static_cast<uint8_t>(b)).find('\xFF'), std::string::npos);
    }
    EXPECT_EQ(seen.size(), 128u);
}

TEST(KitCp437, EncoderConvertsAndDoublesIac) {
    std::string text = "a\xFF\xDC\x1b[0m";
    EXPECT_EQ(encode(text, false, false), text);
    EXPECT_EQ(encode(text, false, true), "a\xFF\xFF\xDC\x1b[0m");
    EXPECT_EQ(encode(text, true, true), "a\xC2\xA0\xE2\x96\x84\x1b[0m"); // no raw 0xFF left
    EXPECT_EQ(encode("", true, true), "");
}

TEST(KitCp437, EncoderStopsAtAWholeByteWhenOutIsFull) {
    const uint8_t in[] = {0xDC, 0xDC, 'x'};
    uint8_t out[5];
    size_t used = 0;
    EXPECT_EQ(cp437_encode(in, 3, true, false, out, sizeof out, &used), 3u);
    EXPECT_EQ(used, 1u);
    const uint8_t iac[] = {'a', 0xFF};
    EXPECT_EQ(cp437_encode(iac, 2, false, true, out, 2, &used), 1u);
    EXPECT_EQ(used, 1u);
}

} // namespace
