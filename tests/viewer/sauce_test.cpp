// sauce_scan: the record, the comment block and the first Ctrl-Z; the iCE
// flag; sauce_credits: the record's text fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/sauce.h"

namespace {

std::string record(int data_type, int tinfo1, const char* id = "SAUCE00", int tflags = 0) {
    std::string r(128, '\0');
    r.replace(0, 7, id);
    r[94] = static_cast<char>(data_type);
    r[96] = static_cast<char>(tinfo1 & 0xFF);
    r[97] = static_cast<char>(tinfo1 >> 8);
    r[105] = static_cast<char>(tflags);
    return r;
}

// A record with its text fields; each field is padded as the caller wrote it.
std::string credited(const std::string& title, const std::string& author, const std::string& group,
                     const std::string& date) {
    std::string r = record(1, 80);
    r.replace(7, title.size(), title);
    r.replace(42, author.size(), author);
    r.replace(62, group.size(), group);
    r.replace(82, date.size(), date);
    return r;
}

std::vector<uint8_t> bytes_of(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

std::string comment_block() {
    return "COMNT" + std::string(64, 'c');
}

TEST(SauceScan, Table) {
    const std::string art = "\x1b[1;31mhello\r\n";
    const int32_t art_len = static_cast<int32_t>(art.size());
    std::string far_art(20000, 'x');
    // "COMNT" at the lowest offset searched (length - 16452), and one below.
    std::string lowest = far_art;
    lowest.replace(lowest.size() + 128 - 16452, 5, "COMNT");
    std::string below = far_art;
    below.replace(below.size() + 128 - 16453, 5, "COMNT");
    struct {
        const char* name;
        std::string bytes;
        int32_t content_length;
        int32_t width;
    } cases[] = {
        {"empty", "", 0, 0},
        {"shorter than a record",
         "ab\x1a"
         "cd",
         2, 0},
        {"shorter than a record, no Ctrl-Z", "abcd", 4, 0},
        {"record alone", record(1, 80), 0, 80},
        {"character art 160 wide", art + record(1, 160), art_len, 160},
        {"width 0xFFFF", art + record(1, 0xFFFF), art_len, 65535},
        {"DataType 0", art + record(0, 160), art_len, 0},
        {"DataType 2", art + record(2, 160), art_len, 0},
        {"other version", art + record(1, 160, "SAUCE01"), art_len + 128, 0},
        {"other version, Ctrl-Z", art + "\x1a" + record(1, 160, "SAUCE01"), art_len, 0},
        {"Ctrl-Z, comment, record", art + "\x1a" + comment_block() + record(1, 80), art_len, 80},
        {"comment and record, no Ctrl-Z", art + comment_block() + record(1, 80), art_len, 80},
        {"record only", art + record(1, 80), art_len, 80},
        {"COMNT right before the record", art + "COMNT" + record(1, 80), art_len, 80},
        {"COMNT in the art at the lowest offset", lowest + record(1, 80),
         static_cast<int32_t>(lowest.size()) + 128 - 16452, 80},
        {"COMNT below the searched range", below + record(1, 80),
         static_cast<int32_t>(below.size()), 80},
        {"Ctrl-Z before COMNT in the art", "ab\x1a" + lowest + record(1, 80), 2, 80},
        {"Ctrl-Z first", "\x1a" + art + record(1, 80), 0, 80},
        {"one byte before the record", "a" + record(1, 80), 1, 80},
        {"four bytes before the record",
         "ab\x1a"
         "d" +
             record(1, 80),
         2, 80},
        {"five bytes: COMNT", "COMNT" + record(1, 80), 0, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t width = -1;
        // An exact-size copy, so reading past either end shows up under ASan.
        std::vector<uint8_t> bytes = bytes_of(c.bytes);
        int32_t length = static_cast<int32_t>(bytes.size());
        EXPECT_EQ(sauce_scan(bytes.data(), length, &width), c.content_length);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(sauce_scan(bytes.data(), length, &width), c.content_length); // repeatable
    }
}

// The iCE flag is bit 0 of TFlags, and only for character art.
TEST(SauceScan, IceFlag) {
    const std::string art = "\x1b[5;44m \x1b[0m";
    struct {
        const char* name;
        std::string bytes;
        int32_t ice;
    } cases[] = {
        {"character art, bit 0", art + record(1, 80, "SAUCE00", 0x01), 1},
        {"character art, bit 0 among others", art + record(1, 80, "SAUCE00", 0x13), 1},
        {"character art, other bits only", art + record(1, 80, "SAUCE00", 0x12), 0},
        {"character art, no flags", art + record(1, 80), 0},
        {"binary text, bit 0", art + record(5, 80, "SAUCE00", 0x01), 0},
        {"other version, bit 0", art + record(1, 80, "SAUCE01", 0x01), 0},
        {"no record", art, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = bytes_of(c.bytes);
        int32_t width = -1;
        int32_t ice = -1;
        sauce_scan(bytes.data(), static_cast<int32_t>(bytes.size()), &width, &ice);
        EXPECT_EQ(ice, c.ice);
    }
    int32_t width = -1;
    int32_t ice = -1;
    EXPECT_EQ(sauce_scan(nullptr, 0, &width, &ice), 0);
    EXPECT_EQ(ice, 0);
}

TEST(SauceCredits, Table) {
    const std::string title35 = "Night Harbour at the End of the Pie";
    const std::string name20 = "An Artist With Names";
    struct {
        const char* name;
        std::string bytes;
        const char* title;
        const char* author;
        const char* group;
        const char* date;
    } cases[] = {
        {"full fields", "art" + credited(title35, name20, "Twenty Letters Group", "20120604"),
         title35.c_str(), name20.c_str(), "Twenty Letters Group", "2012-06-04"},
        {"NUL-padded", credited("Night Harbour", "Artist", "Group", "19960101"), "Night Harbour",
         "Artist", "Group", "1996-01-01"},
        {"space-padded, inner spaces kept",
         credited("Night  Harbour" + std::string(21, ' '), "Artist" + std::string(14, ' '),
                  std::string(20, ' '), "20001231"),
         "Night  Harbour", "Artist", "", "2000-12-31"},
        {"control bytes, 127 and 255 as ?",
         credited(std::string("\x1b[2Jx\x07\x7f\xff\0y", 10), "\r\nA", "\x82t\xe9", ""),
         "?[2Jx????y", "??A", "\x82t\xe9", ""},
        {"date with spaces", credited("T", "", "", "        "), "T", "", "", ""},
        {"date of 7 digits", credited("T", "", "", "1996010"), "T", "", "", ""},
        {"date with a dash", credited("T", "", "", "1996-1-1"), "T", "", "", ""},
        {"no record", "just art", "", "", "", ""},
        {"other version", credited("T", "A", "G", "20120604").replace(5, 2, "01"), "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = bytes_of(c.bytes);
        SauceCredits credits = sauce_credits(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_STREQ(credits.title, c.title);
        EXPECT_STREQ(credits.author, c.author);
        EXPECT_STREQ(credits.group, c.group);
        EXPECT_STREQ(credits.date, c.date);
    }
    SauceCredits none = sauce_credits(nullptr, 0);
    EXPECT_STREQ(none.title, "");
}

} // namespace
