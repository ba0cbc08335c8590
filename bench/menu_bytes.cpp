// Bytes the list menu sends to the caller for each kind of key, on a
// 100-item file list with size-and-date row texts. Prints one line per case;
// the output is captured through the test kit, so nothing is timed.
#include <cstdio>
#include <string>
#include <vector>

#include "term/menu.h"
#include "tests/support/test_kit.h"

namespace {

constexpr int FILE_COUNT = 100; // files in the pack
constexpr int SCAN_DOWN = 80;   // PC scan codes as the kit delivers them
constexpr int SCAN_PGDN = 81;

const char* file_row_text(int index, void*) {
    static char area[32];
    std::snprintf(area, sizeof area, "%6.1fk  Mar %2d 20%02d", 1.5 + index * 0.7, 1 + index % 28,
                  index % 24);
    return area;
}

// The size of each flush: [0] the first draw, then one per key.
std::vector<int> session(int initial, const std::vector<int>& scan_codes) {
    static std::vector<std::string> names;
    std::vector<const char*> items;
    names.clear();
    for (int i = 0; i < FILE_COUNT; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ART%05d.ANS", i);
        names.push_back(name);
    }
    for (const auto& n : names) {
        items.push_back(n.c_str());
    }
    test_kit_reset();
    for (int code : scan_codes) {
        test_kit_type_scan(code);
    }
    test_kit_type("\x1b");
    int result = 0;
    list_menu("/pack/2021/somepack/", "|12Files in |15somepack", items.data(), FILE_COUNT, initial,
              MSG_HELP_FILES, file_row_text, nullptr, "I", &result);
    return test_kit().display_calls;
}

} // namespace

int main() {
    std::vector<int> moves = session(50, {SCAN_DOWN});
    std::vector<int> scroll = session(0, std::vector<int>(17, SCAN_DOWN));
    std::vector<int> page = session(0, {SCAN_PGDN, SCAN_PGDN});
    std::printf("first draw (frame and window):   %5d bytes\n", moves[0]);
    std::printf("move inside the window (Down):    %5d bytes\n", moves[1]);
    std::printf("scroll by one (17th Down):        %5d bytes\n", scroll[17]);
    std::printf("page (PgDn):                      %5d bytes\n", page[2]);
    return moves[1] < 400 ? 0 : 1;
}
