// The playback's terminal screen, its pacing, and what it sends: the door's
// own drawing of the changed cells, never the file's bytes.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "term/output.h"
#include "tests/support/test_kit.h"
#include "viewer/playback.h"

namespace {

constexpr int UNLIMITED = PLAYBACK_RATE_COUNT - 1;

struct Played {
    std::string content; // kept alive for the playback, which points into it
    Playback playback;

    Played(std::string bytes, int rows, int64_t now = 0) : content(std::move(bytes)) {
        test_kit_reset();
        EXPECT_TRUE(playback_begin(&playback, reinterpret_cast<const uint8_t*>(content.data()),
                                   static_cast<int32_t>(content.size()), 0, rows, now));
    }
    ~Played() {
        playback_end(&playback);
    }
    // Screen row r (from 0) as text, trailing blanks removed.
    std::string row(int r) const {
        std::string text;
        for (int c = 0; c < PLAYBACK_COLUMNS; ++c) {
            text += static_cast<char>(playback.screen.cells[r * PLAYBACK_COLUMNS + c] & 0xFF);
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }
    uint16_t cell(int r, int c) const {
        return playback.screen.cells[r * PLAYBACK_COLUMNS + c];
    }
};

// The whole content replayed at once.
void play_all(Played* played) {
    played->playback.rate = UNLIMITED;
    playback_advance(&played->playback, 0);
}

TEST(PlaybackScreen, ReplaysAsATerminalOfTheScreensSize) {
    const std::string a80(80, 'a');
    struct {
        const char* name;
        std::string content;
        std::vector<std::string> rows; // of a 5-row screen
        int cursor_row;
        int cursor_col;
    } cases[] = {
        {"line feeds on the last row scroll",
         "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7",
         {"3", "4", "5", "6", "7"},
         4,
         1},
        {"a line feed keeps the column", "ab\ncd", {"ab", "  cd", "", "", ""}, 1, 4},
        {"filling the last row scrolls", "\n\n\n\n" + a80 + "b", {"", "", "", a80, "b"}, 4, 1},
        {"the wrap comes as the last column fills", a80 + "\r\nb", {a80, "", "b", "", ""}, 2, 1},
        {"full rows on the last row, scrolling each time",
         "\n\n\n\n" + a80 + std::string(79, 'b') + "\r\n" + a80 + "c",
         {"", a80, std::string(79, 'b'), a80, "c"},
         4,
         1},
        {"cursor moves are held to the screen",
         "\x1b[99BX\x1b[99CY\x1b[99AZ",
         {"Z", "", "", "X" + std::string(78, ' ') + "Y", ""},
         0,
         1},
        {"moves up and back are held too",
         "\x1b[3;3H\x1b[99A\x1b[99Dq",
         {"q", "", "", "", ""},
         0,
         1},
        {"a cursor position beyond the screen",
         "\x1b[50;200HZ",
         {"", "", "", std::string(79, ' ') + "Z", ""},
         4,
         0},
        {"ESC[2J clears and homes", "abc\r\nde\x1b[2Jf", {"f", "", "", "", ""}, 0, 1},
        {"the saved cursor comes back",
         "\x1b[3;5H\x1b[sA\x1b[1;1H\x1b[uB",
         {"", "", "    B", "", ""},
         2,
         5},
        {"ten thousand line feeds",
         std::string(10000, '\n') + "end",
         {"", "", "", "", "end"},
         4,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Played played(c.content, 5);
        play_all(&played);
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(played.row(r), c.rows[static_cast<size_t>(r)]) << "row " << r;
        }
        EXPECT_EQ(played.playback.state.row, c.cursor_row);
        EXPECT_EQ(played.playback.state.col, c.cursor_col);
        EXPECT_EQ(played.playback.screen.rows, 5);
    }
}

TEST(PlaybackScreen, ScrollingCarriesTheColoursUp) {
    Played played("\n\n\n\n\x1b[1;31mR\x1b[44m\x1b[K\n", 5);
    play_all(&played);
    EXPECT_EQ(played.cell(3, 0), 0x0952); // bold red R
    EXPECT_EQ(played.cell(3, 1), 0x4720); // the erased rest of the row, on blue
    EXPECT_EQ(played.cell(4, 0), 0x0720); // a blank row came in
}

TEST(PlaybackScreen, ContentSplitAnywhereGivesTheSameScreen) {
    const std::string content = "\x1b[1;33mhello\x1b[3;70Hthere and beyond\x1b[0m\r\n\x1b[2A!";
    Played whole(content, 5);
    play_all(&whole);
    // At 2400 bps a byte comes every 4.17 ms: ticks every millisecond split
    // the content, sequences included, at every byte.
    Played slow(content, 5);
    slow.playback.rate = 0;
    for (int64_t now = 0; slow.playback.fed < slow.playback.length; ++now) {
        playback_advance(&slow.playback, now);
    }
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < PLAYBACK_COLUMNS; ++c) {
            ASSERT_EQ(slow.cell(r, c), whole.cell(r, c)) << r << "," << c;
        }
    }
}

TEST(PlaybackPacing, BytesArriveAtTheRate) {
    struct Step {
        int64_t at_ms;
        int rate_step; // applied at at_ms; 0: only advance
    };
    struct {
        const char* name;
        std::vector<Step> steps;
        int32_t fed;
        int32_t bps;
    } cases[] = {
        {"14 400 bps: 1 440 bytes a second", {{1000, 0}}, 1440, 14400},
        {"nothing before the first millisecond", {{0, 0}}, 0, 14400},
        {"2 400 bps", {{0, -1}, {0, -1}, {1000, 0}}, 240, 2400},
        {"faster midway", {{500, +1}, {1000, 0}}, 720 + 1920, 38400},
        {"slower midway", {{500, -1}, {1000, 0}}, 720 + 480, 9600},
        {"held at the slow end", {{0, -1}, {0, -1}, {0, -1}, {0, -1}, {1000, 0}}, 240, 2400},
        {"unlimited: everything at once", {{0, +1}, {0, +1}, {0, +1}, {0, 0}}, 100000, 0},
        {"held at the fast end", {{0, +1}, {0, +1}, {0, +1}, {0, +1}, {0, 0}}, 100000, 0},
        {"back from unlimited",
         {{0, +1}, {0, +1}, {0, +1}, {0, -1}, {0, -1}, {10, 0}},
         100000,
         38400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Played played(std::string(100000, 'x'), 25);
        for (const Step& step : c.steps) {
            if (step.rate_step != 0) {
                playback_step_rate(&played.playback, step.rate_step, step.at_ms);
            }
            playback_advance(&played.playback, step.at_ms);
        }
        EXPECT_EQ(played.playback.fed, c.fed);
        EXPECT_EQ(PLAYBACK_RATES_BPS[played.playback.rate], c.bps);
    }
}

TEST(PlaybackPacing, DrawsAtMost25TimesASecondAndSleepsWhenDone) {
    Played played(std::string(200, 'x'), 25);
    Playback& p = played.playback;
    EXPECT_EQ(playback_wait_ms(&p, 0), 0);
    EXPECT_TRUE(playback_tick(&p, 0));
    EXPECT_EQ(playback_wait_ms(&p, 10), 30);
    EXPECT_FALSE(playback_tick(&p, 39));
    EXPECT_TRUE(playback_tick(&p, 40));
    EXPECT_TRUE(playback_tick(&p, 200)); // all 200 bytes are in by 139 ms
    EXPECT_EQ(p.fed, 200);
    // Only the rate label is left to take away, at 1.5 s.
    EXPECT_EQ(playback_wait_ms(&p, 300), PLAYBACK_LABEL_MS - 300);
    EXPECT_TRUE(playback_tick(&p, PLAYBACK_LABEL_MS));
    EXPECT_EQ(playback_wait_ms(&p, PLAYBACK_LABEL_MS), -1);
    // A rate change shows the label again, at the next frame.
    playback_step_rate(&p, +1, 2000);
    EXPECT_EQ(playback_wait_ms(&p, 2000), 0);
}

TEST(PlaybackDrawing, SendsOnlyTheDoorsOwnDrawingOfWhatChanged) {
    // Sequences a terminal would act on: clear, save and restore, hide the
    // cursor, a bell, a scroll; none may reach the caller as such.
    Played played("\x1b[2J\x1b[?25l\x07\x1b[s\x1b[10;10Hx\x1b[u\x1b[1;32mgreen\r\n\x1b[5Sz", 25);
    Playback& p = played.playback;
    p.rate = UNLIMITED;
    playback_tick(&p, 0);
    term_flush();
    const std::string out = test_kit_take_output();
    const std::regex own("\x1b\\[[0-9]+;[0-9]+H|\x1b\\[0;[0-9;]*m");
    const std::string rest = std::regex_replace(out, own, "");
    for (char byte : rest) {
        EXPECT_GE(static_cast<unsigned char>(byte), 32) << "control byte sent";
    }
    EXPECT_NE(out.find("\x1b[10;10H\x1b[0;37;40mx"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;1;32;40mgreen"), std::string::npos);
    EXPECT_NE(out.find(" unlimited "), std::string::npos);

    // Nothing changed, nothing sent; the label's cells are drawn again when it goes.
    playback_tick(&p, 100);
    term_flush();
    EXPECT_EQ(test_kit_take_output(), "");
    playback_tick(&p, PLAYBACK_LABEL_MS);
    term_flush();
    const std::string gone = test_kit_take_output();
    EXPECT_TRUE(std::regex_search(gone, std::regex("\x1b\\[1;70H(\x1b\\[0;37;40m)? {11}"))) << gone;
}

TEST(PlaybackDrawing, ScrollsTheCallersScreenRatherThanDrawingItAgain) {
    const std::string first = "1\r\n2\r\n3\r\n4\r\n5";
    Played played(first + "\r\n6\r\n7", 5);
    Playback& p = played.playback;
    p.rate = UNLIMITED;
    p.label_until_ms = 0;
    p.length = static_cast<int32_t>(first.size()); // the rest has not come yet
    playback_tick(&p, 0);
    term_flush();
    test_kit_take_output();
    p.length = static_cast<int32_t>(played.content.size());
    playback_tick(&p, 40);
    term_flush();
    // Two line feeds on the last row (the colour is light grey on black
    // already), then the two rows that came in.
    EXPECT_EQ(test_kit_take_output(), "\x1b[5;1H\n\n\x1b[4;1H6\x1b[5;1H7");
}

TEST(PlaybackDrawing, NeverWritesTheBottomRightCell) {
    // The last row erased in blue: its last cell too is blue on the screen.
    Played played("\x1b[5;1H\x1b[44m\x1b[K", 5);
    Playback& p = played.playback;
    p.rate = UNLIMITED;
    p.label_until_ms = 0;
    playback_tick(&p, 0);
    term_flush();
    const std::string out = test_kit_take_output();
    EXPECT_EQ(out, "\x1b[5;1H\x1b[0;37;44m" + std::string(79, ' ') + "\x1b[5;1H") << out;
}

TEST(PlaybackLabel, NamesTheRate) {
    Played played("", 25);
    char label[32];
    const char* expected[PLAYBACK_RATE_COUNT] = {" 2400 bps ",  " 9600 bps ",   " 14400 bps ",
                                                 " 38400 bps ", " 115200 bps ", " unlimited "};
    for (int rate = 0; rate < PLAYBACK_RATE_COUNT; ++rate) {
        played.playback.rate = rate;
        playback_label(&played.playback, label, sizeof label);
        EXPECT_STREQ(label, expected[rate]);
    }
}

} // namespace
