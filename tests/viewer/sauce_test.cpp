// sauce_scan: the record, the comment block and the first Ctrl-Z.
#include <gtest/gtest.h>

#include <string>

#include "viewer/sauce.h"

namespace {

std::string record(int data_type, int tinfo1, const char* id = "SAUCE00") {
    std::string r(128, '\0');
    r.replace(0, 7, id);
    r[94] = static_cast<char>(data_type);
    r[96] = static_cast<char>(tinfo1 & 0xFF);
    r[97] = static_cast<char>(tinfo1 >> 8);
    return r;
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
        std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        int32_t length = static_cast<int32_t>(bytes.size());
        EXPECT_EQ(sauce_scan(bytes.data(), length, &width), c.content_length);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(sauce_scan(bytes.data(), length, &width), c.content_length); // repeatable
    }
}

} // namespace
