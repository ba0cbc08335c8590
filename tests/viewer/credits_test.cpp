// The credits line in both languages, for every mix of empty fields.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "term/messages.h"
#include "viewer/credits.h"

namespace {

SauceCredits credits(const char* title, const char* author, const char* group, const char* date) {
    SauceCredits c;
    std::snprintf(c.title, sizeof c.title, "%s", title);
    std::snprintf(c.author, sizeof c.author, "%s", author);
    std::snprintf(c.group, sizeof c.group, "%s", group);
    std::snprintf(c.date, sizeof c.date, "%s", date);
    return c;
}

struct CreditsTest : ::testing::Test {
    void TearDown() override {
        current_language = LANG_ENGLISH;
    }
};

TEST_F(CreditsTest, EveryMixOfFields) {
    const char* T = "Night Harbour";
    const char* A = "Artist";
    const char* G = "Group";
    const char* D = "2012-06-04";
    struct {
        SauceCredits fields;
        const char* english;
        const char* spanish;
    } cases[] = {
        {credits(T, A, G, D), "\"Night Harbour\" by Artist of Group, 2012-06-04",
         "\xAENight Harbour\xAF por Artist de Group, 2012-06-04"},
        {credits(T, A, G, ""), "\"Night Harbour\" by Artist of Group",
         "\xAENight Harbour\xAF por Artist de Group"},
        {credits(T, A, "", D), "\"Night Harbour\" by Artist, 2012-06-04",
         "\xAENight Harbour\xAF por Artist, 2012-06-04"},
        {credits(T, A, "", ""), "\"Night Harbour\" by Artist", "\xAENight Harbour\xAF por Artist"},
        {credits(T, "", G, D), "\"Night Harbour\" by Group, 2012-06-04",
         "\xAENight Harbour\xAF por Group, 2012-06-04"},
        {credits(T, "", G, ""), "\"Night Harbour\" by Group", "\xAENight Harbour\xAF por Group"},
        {credits(T, "", "", D), "\"Night Harbour\", 2012-06-04",
         "\xAENight Harbour\xAF, 2012-06-04"},
        {credits(T, "", "", ""), "\"Night Harbour\"", "\xAENight Harbour\xAF"},
        {credits("", A, G, D), "by Artist of Group, 2012-06-04", "por Artist de Group, 2012-06-04"},
        {credits("", A, G, ""), "by Artist of Group", "por Artist de Group"},
        {credits("", A, "", D), "by Artist, 2012-06-04", "por Artist, 2012-06-04"},
        {credits("", A, "", ""), "by Artist", "por Artist"},
        {credits("", "", G, D), "by Group, 2012-06-04", "por Group, 2012-06-04"},
        {credits("", "", G, ""), "by Group", "por Group"},
        // Nobody named: a date alone is no credit.
        {credits("", "", "", D), "", ""},
        {credits("", "", "", ""), "", ""},
        // Pipe codes and percent signs in the fields are text, not formats.
        {credits("100%s |12red", "%d", "|", ""), "\"100%s |12red\" by %d of |",
         "\xAE"
         "100%s |12red\xAF por %d de |"},
    };
    for (const auto& c : cases) {
        char line[CREDITS_LINE_SIZE];
        current_language = LANG_ENGLISH;
        credits_format(c.fields, line, sizeof line);
        EXPECT_STREQ(line, c.english);
        current_language = LANG_SPANISH;
        credits_format(c.fields, line, sizeof line);
        EXPECT_STREQ(line, c.spanish);
    }
}

TEST_F(CreditsTest, FullFieldsFitAndSmallLinesAreCut) {
    std::string title(35, 'T'), author(20, 'A'), group(20, 'G');
    SauceCredits full = credits(title.c_str(), author.c_str(), group.c_str(), "1999-12-31");
    char line[CREDITS_LINE_SIZE];
    current_language = LANG_SPANISH; // the longer words
    credits_format(full, line, sizeof line);
    EXPECT_EQ(std::string(line),
              "\xAE" + title + "\xAF por " + author + " de " + group + ", 1999-12-31");
    char small[8];
    credits_format(full, small, sizeof small);
    EXPECT_EQ(std::string(small), "\xAE" + title.substr(0, 6));
}

} // namespace
