// The checks that decide whether a file is downloaded and shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/file_actions.h"

namespace {

TEST(FileActions, UnshowableEndings) {
    struct {
        const char* name;
        bool unshowable;
    } cases[] = {
        {"LOGO.PNG", true},      {"tune.S3M", true}, {".png", true}, {"a.JpEg", true},
        {"x.it", true},          {"art.ans", false}, {"png", false}, {"readme.txt", false},
        {"file.png.ans", false}, {"", false},        {"pdf", false}, {"z.ZIP", true},
    };
    EXPECT_EQ(unshowable_extension_count, 32);
    for (const auto& c : cases) {
        EXPECT_EQ(has_unshowable_extension(c.name), c.unshowable) << c.name;
    }
}

TEST(FileActions, BinaryContentTest) {
    auto bytes = [](size_t n) { return std::vector<uint8_t>(n, 'a'); };
    struct {
        const char* name;
        std::vector<uint8_t> data;
        int32_t content_length;
        bool binary;
    } cases[] = {
        {"empty", {}, 0, false},
        {"negative length", bytes(10), -1, false},
        {"text", bytes(100), 100, false},
        {"nul, no escape",
         [&] {
             auto d = bytes(4096);
             d[10] = 0;
             return d;
         }(),
         4096, true},
        {"nul and ESC [ later in the window",
         [&] {
             auto d = bytes(4096);
             d[10] = 0;
             d[4000] = 0x1b;
             d[4001] = '[';
             return d;
         }(),
         4096, false},
        {"ESC at the window's end, [ beyond it",
         [&] {
             auto d = bytes(5000);
             d[10] = 0;
             d[4095] = 0x1b;
             d[4096] = '[';
             return d;
         }(),
         5000, true},
        {"nul beyond the window",
         [&] {
             auto d = bytes(6000);
             d[5000] = 0;
             return d;
         }(),
         6000, false},
        {"nul beyond the content length",
         [&] {
             auto d = bytes(100);
             d[60] = 0;
             return d;
         }(),
         50, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_binary_content(c.data.data(), c.content_length), c.binary) << c.name;
    }
}

} // namespace
