// Text helpers: the percent-encoding of web address segments.
#include <gtest/gtest.h>

#include <string>

#include "app/text.h"

namespace {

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
