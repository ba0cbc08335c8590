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

TEST(FileActions, ViewableNeighbourSkipsWhatIsNotShown) {
    char names[][8] = {"A.ANS", "B.GIF", "C.ANS", "D.ANS", "E.ZIP"};
    const int32_t sizes[] = {100, 100, 2097153, 2097152, 10};
    ListingEntry files[5] = {};
    for (int i = 0; i < 5; ++i) {
        files[i].name = names[i];
        files[i].size = sizes[i];
    }
    struct {
        int index;
        int step;
        int expected;
    } cases[] = {
        {0, +1, 3},               // past an unshowable ending and a file over 2 MiB
        {3, -1, 0},  {3, +1, -1}, // only unshowable files after it: N does nothing
        {0, -1, -1},              // the first file
        {1, +1, 3},               // from a file that is not shown itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(viewable_neighbour(files, 5, c.index, c.step), c.expected)
            << c.index << " step " << c.step;
    }
    EXPECT_EQ(viewable_neighbour(files, 0, 0, +1), -1);
}

} // namespace
