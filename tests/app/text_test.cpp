// Text helpers: names made safe for pipe-code texts, and the percent-encoding
// of web address segments.
#include <gtest/gtest.h>

#include <string>

#include "app/text.h"

namespace {

TEST(SafeName, ControlBytesAndBarsCannotReachTheTerminalAsCodes) {
    struct {
        const char* name;
        const char* safe;
    } cases[] = {
        {"acid-big", "acid-big"},
        {"red|12pack|00hidden", "red||12pack||00hidden"},
        {"\x1b]0;owned\x07", "?]0;owned?"},
        {"\x7F\xFF\xB3", "??\xB3"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_safe_name(c.name), c.safe) << c.name;
    }
}

TEST(PercentEncode, EveryByteButTheUnreservedOnesBecomesUpperCaseHex) {
    struct {
        const char* segment;
        const char* encoded;
    } cases[] = {
        {"MOON.ANS", "MOON.ANS"},
        {"a-z_A-Z~0.9", "a-z_A-Z~0.9"},
        {"MY ART #1.ANS", "MY%20ART%20%231.ANS"},
        {"cube|12.ans", "cube%7C12.ans"},
        {"100%", "100%25"},
        {"a/b?c&d", "a%2Fb%3Fc%26d"},
        {"\x1b[2J", "%1B%5B2J"},
        {"\xA4\xFF\x7F", "%A4%FF%7F"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text_percent_encode(c.segment), c.encoded) << c.segment;
    }
}

} // namespace
