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

} // namespace
