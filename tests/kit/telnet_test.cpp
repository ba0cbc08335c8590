// The telnet input filter: commands, negotiations and subnegotiation blocks
// removed, IAC IAC and CR NUL undone, whole and split at every byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/telnet.h"

namespace {

std::string run(TelnetFilter* f, const std::string& in) {
    std::vector<uint8_t> out(in.size() + 1);
    int n = telnet_filter(f, reinterpret_cast<const uint8_t*>(in.data()),
                          static_cast<int>(in.size()), out.data());
    EXPECT_GE(n, 0);
    EXPECT_LE(n, static_cast<int>(in.size()));
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(n));
}

std::string bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) {
        s += static_cast<char>(b);
    }
    return s;
}

constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240,
              NOP = 241, AYT = 246;

TEST(Telnet, FilterTable) {
    struct {
        const char* name;
        std::string in;
        std::string out;
    } cases[] = {
        {"plain text", "abc\x1b[A", "abc\x1b[A"},
        {"IAC IAC is a data 255", bytes({'a', IAC, IAC, 'b'}), bytes({'a', 255, 'b'})},
        {"IAC DO 3 gives no Ctrl-C", bytes({IAC, DO, 3, 'x'}), "x"},
        {"every negotiation verb", bytes({IAC, WILL, 1, IAC, WONT, 3, IAC, DONT, 34, IAC, DO, 24}),
         ""},
        {"negotiating option 255", bytes({IAC, WILL, 255, 'k'}), "k"},
        {"two-byte commands", bytes({IAC, NOP, 'a', IAC, AYT, 'b'}), "ab"},
        {"subnegotiation with IAC IAC inside",
         bytes({IAC, SB, 24, 0, 'x', IAC, IAC, SE, 't', IAC, SE, 'k'}), "k"},
        {"NAWS block with 255 widths", bytes({IAC, SB, 31, 0, IAC, IAC, 0, 24, IAC, SE, '\r'}),
         "\r"},
        {"malformed IAC inside a block stays inside",
         bytes({IAC, SB, 1, IAC, 'q', 'z', IAC, SE, 'y'}), "y"},
        {"CR NUL is CR", bytes({'\r', 0, 'a'}), "\ra"},
        {"CR LF kept", "\r\n", "\r\n"},
        {"NUL not after CR kept", bytes({'a', 0, 'b'}), bytes({'a', 0, 'b'})},
        {"only the first NUL after CR dropped", bytes({'\r', 0, 0}), bytes({'\r', 0})},
        {"CR CR NUL", bytes({'\r', '\r', 0}), "\r\r"},
        {"255 then NUL", bytes({IAC, IAC, 0}), bytes({255, 0})},
        {"a command between CR and NUL", bytes({'\r', IAC, NOP, 0}), "\r"},
    };
    for (const auto& c : cases) {
        TelnetFilter whole;
        telnet_reset(&whole);
        EXPECT_EQ(run(&whole, c.in), c.out) << c.name;

        for (size_t cut = 1; cut < c.in.size(); ++cut) {
            TelnetFilter f;
            telnet_reset(&f);
            std::string got = run(&f, c.in.substr(0, cut));
            got += run(&f, c.in.substr(cut));
            EXPECT_EQ(got, c.out) << c.name << " cut after " << cut;
        }
        TelnetFilter f;
        telnet_reset(&f);
        std::string got;
        for (char b : c.in) {
            got += run(&f, std::string(1, b));
        }
        EXPECT_EQ(got, c.out) << c.name << " byte by byte";
    }
}

// The window size a client reports through NAWS, whole and split at every
// byte; a refusal; blocks that are not NAWS or not whole change nothing.
TEST(Telnet, WindowSize) {
    struct {
        const char* name;
        std::string in;
        int columns, rows, reports;
        bool refused;
        const char* data = ""; // what passes through as keys
    } cases[] = {
        {"80 x 40", bytes({IAC, SB, 31, 0, 80, 0, 40, IAC, SE}), 80, 40, 1, false},
        {"255 wide as IAC IAC", bytes({IAC, SB, 31, 0, IAC, IAC, 0, 24, IAC, SE}), 255, 24, 1,
         false},
        {"a change later wins",
         bytes({IAC, SB, 31, 0, 80, 0, 25, IAC, SE, 'a', IAC, SB, 31, 0, 132, 0, 50, IAC, SE}), 132,
         50, 2, false, "a"},
        {"0 is passed on as unknown",
         bytes({IAC, SB, 31, 0, 80, 0, 25, IAC, SE, IAC, SB, 31, 0, 0, 0, 60, IAC, SE}), 0, 60, 2,
         false},
        {"large values", bytes({IAC, SB, 31, 0x27, 0x10, 0x01, 0x00, IAC, SE}), 10000, 256, 1,
         false},
        {"short block ignored", bytes({IAC, SB, 31, 0, 80, 0, IAC, SE}), 0, 0, 0, false},
        {"long block ignored", bytes({IAC, SB, 31, 0, 80, 0, 40, 7, IAC, SE}), 0, 0, 0, false},
        {"other option's block", bytes({IAC, SB, 24, 0, 80, 0, 40, IAC, SE}), 0, 0, 0, false},
        {"WONT NAWS", bytes({IAC, WONT, 31}), 0, 0, 0, true},
        {"WILL NAWS alone", bytes({IAC, WILL, 31}), 0, 0, 0, false},
        {"DONT NAWS is not the client's refusal", bytes({IAC, DONT, 31}), 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        for (size_t cut = 0; cut < c.in.size(); ++cut) {
            TelnetFilter f;
            telnet_reset(&f);
            std::string data = run(&f, c.in.substr(0, cut));
            data += run(&f, c.in.substr(cut));
            EXPECT_EQ(f.window_columns, c.columns) << c.name << " cut after " << cut;
            EXPECT_EQ(f.window_rows, c.rows) << c.name << " cut after " << cut;
            EXPECT_EQ(f.window_reports, c.reports) << c.name << " cut after " << cut;
            EXPECT_EQ(f.naws_refused, c.refused) << c.name << " cut after " << cut;
            EXPECT_EQ(data, c.data) << c.name;
        }
    }
}

} // namespace
