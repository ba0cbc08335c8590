// The input side over a fake session on a pipe: bytes in, events out, the
// size the caller's terminal reports, a flood of type-ahead; the session
// ends with the right code when the pipe closes, the caller idles or the
// time runs out (those run in a child process, as they end it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "kit/input.h"
#include "kit/kit.h"
#include "tests/kit/fake_link.h"

namespace {

constexpr int BOUND_MS = 10000; // longest any state is awaited

// One session for the whole program: its input side starts once. A telnet
// link, so the filter is in the path.
void shared_session() {
    static bool open = false;
    if (!open) {
        input_start(fake_link_open(true, -1));
        open = true;
    }
}

std::string event_text(const KitInputEvent& e) {
    return (e.kind == KIT_EVENT_EXTENDED ? "x" : "c") + std::to_string(e.key_byte) + " ";
}

std::string read_events(int count) {
    std::string got;
    for (int i = 0; i < count; ++i) {
        KitInputEvent e{};
        EXPECT_EQ(kit_input_event(&e, KIT_WAIT_FOREVER, 0), 1);
        EXPECT_EQ(e.from_remote, 1);
        got += event_text(e);
    }
    return got;
}

void send(const std::string& s) {
    ASSERT_TRUE(fake_link_send(s.data(), static_cast<int>(s.size())));
}

// Polls until the condition holds or the bound passes.
template <typename Condition> bool await(Condition condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(BOUND_MS);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

bool rows_become(int rows, int* columns_seen) {
    return await([&] {
        int r = 0;
        kit_screen_size(columns_seen, &r);
        return r == rows;
    });
}

TEST(Input, BytesInEventsOut) {
    shared_session();
    send("a\x1b[A\r\n\n");
    EXPECT_EQ(read_events(4), "c97 x72 c13 c13 "); // CR LF is one Enter, a bare LF another
    send(std::string("\xff\xfd\x03"
                     "b\xff\xff\r\0",
                     8)); // IAC DO 3, b, IAC IAC, CR NUL
    EXPECT_EQ(read_events(3), "c98 c255 c13 ");
    send("\x1b[6~\x7f\x05");
    EXPECT_EQ(read_events(3), "x81 x83 x72 ");
}

TEST(Input, LoneEscAfterTheWait) {
    shared_session();
    send("\x1b");
    EXPECT_EQ(read_events(1), "c27 ");
}

TEST(Input, NothingQueuedReturnsAtOnce) {
    shared_session();
    KitInputEvent e{};
    int64_t start = input_now_ms();
    EXPECT_EQ(kit_input_event(&e, 0, 0), 0);
    EXPECT_EQ(kit_input_event(&e, 30, 0), 0);
    EXPECT_LT(input_now_ms() - start, 5000); // generous: it must not wait for a key
}

TEST(Input, ScreenSizeFromTelnetAndCursorReportsNeverKeys) {
    shared_session();
    // Asked for at the start, on a telnet link through NAWS.
    EXPECT_EQ(fake_link_output().substr(0, 3), "\xff\xfd\x1f");
    int columns = 0;
    // A NAWS answer of 80 x 40, split inside its block, around keys.
    send(std::string("k\xff\xfa\x1f\x00\x50", 6));
    send(std::string("\x00\x28\xff\xf0m", 5));
    EXPECT_EQ(read_events(2), "c107 c109 ");
    EXPECT_TRUE(rows_become(40, &columns));
    EXPECT_EQ(columns, 80);
    // A later change; 255 rows as IAC IAC, taken at most 100.
    send(std::string("\xff\xfa\x1f\x00\x84\x00\xff\xff\xff\xf0", 10));
    EXPECT_TRUE(rows_become(100, &columns));
    EXPECT_EQ(columns, 132);
    // A cursor report between keys and split over two reads: no key of it.
    send("p\x1b[50;");
    send("90Rq");
    EXPECT_EQ(read_events(2), "c112 c113 ");
    EXPECT_TRUE(rows_become(50, &columns));
    EXPECT_EQ(columns, 90);
    // Too few rows are drawn as 20; 0 means the client does not know.
    send("\x1b[12;80R");
    EXPECT_TRUE(rows_become(20, &columns));
    send(std::string("\xff\xfa\x1f\x00\x00\x00\x00\xff\xf0z", 10));
    EXPECT_EQ(read_events(1), "c122 ");
    kit_screen_size(&columns, nullptr);
    EXPECT_EQ(columns, 80);
}

TEST(Input, FloodOfTypeAheadDropsWholeKeys) {
    shared_session();
    // More than 64 KiB of Down arrows while the door takes none; whatever
    // is dropped, every key that comes out is a Down.
    const int downs = 65536 / 3 + 1;
    std::string flood;
    for (int i = 0; i < downs; ++i) {
        flood += "\x1b[B";
    }
    int64_t before = fake_link_bytes_taken();
    send(flood);
    ASSERT_TRUE(await(
        [&] { return fake_link_bytes_taken() >= before + static_cast<int64_t>(flood.size()); }));
    int count = 0;
    KitInputEvent e{};
    std::string others;
    while (kit_input_event(&e, 0, 0)) {
        if (e.kind == KIT_EVENT_EXTENDED && e.key_byte == 80) {
            ++count;
        } else {
            others += event_text(e);
        }
    }
    EXPECT_EQ(others, "");
    EXPECT_GE(count, 16384);
    EXPECT_LT(count, downs);
    std::printf("flood: %d of %d Down arrows kept, the rest dropped whole\n", count, downs);
    send("a"); // and the queue takes keys again
    EXPECT_EQ(read_events(1), "c97 ");
}

void wait_for_keys_forever() {
    for (;;) {
        KitInputEvent e{};
        kit_input_event(&e, KIT_WAIT_FOREVER, 0);
    }
}

// A door busy with something else (a stalled connect, say): no key wait.
void never_wait_for_keys() {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

struct InputEnd : ::testing::Test {
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(InputEnd, ClosedLinkIsCarrierLost) {
    EXPECT_EXIT(
        {
            input_start(fake_link_open(false, -1));
            send("x");
            fake_link_hang_up();
            wait_for_keys_forever();
        },
        ::testing::ExitedWithCode(KIT_EXIT_CARRIER_LOST), "");
}

// The limits are in force from the start, whether or not the door ever
// waits for a key; the racing clock puts every deadline in the past.
TEST_F(InputEnd, IdleCallerIsSentBack) {
    for (auto door : {wait_for_keys_forever, never_wait_for_keys}) {
        EXPECT_EXIT(
            {
                InputLink link = fake_link_open(false, -1);
                link.now_ms = fake_link_racing_clock;
                fake_link_settings().inactivity_seconds = 600;
                input_start(link);
                door();
            },
            ::testing::ExitedWithCode(KIT_EXIT_INACTIVITY), "No key pressed for a while");
    }
}

TEST_F(InputEnd, TimeUsedUpWithTheDoorsText) {
    for (auto door : {wait_for_keys_forever, never_wait_for_keys}) {
        EXPECT_EXIT(
            {
                InputLink link = fake_link_open(false, 60);
                link.now_ms = fake_link_racing_clock;
                link.text = [](KitText id) -> const char* {
                    return id == KIT_TEXT_TIME_UP ? "Se acabo su tiempo" : nullptr;
                };
                input_start(link);
                door();
            },
            ::testing::ExitedWithCode(KIT_EXIT_TIME_UP), "Se acabo su tiempo");
    }
}

// Without ANSI no escape sequence may reach the caller: no size question,
// and the usual screen.
TEST_F(InputEnd, NoSizeQueryToACallerWithoutAnsi) {
    EXPECT_EXIT(
        {
            InputLink link = fake_link_open(false, -1);
            link.ansi = false;
            input_start(link);
            int columns = 0;
            int rows = 0;
            int64_t start = input_now_ms();
            kit_screen_size(&columns, &rows);
            bool quick = input_now_ms() - start < 400; // the answer's wait is 500 ms
            std::fprintf(stderr, "sent %zu bytes, %dx%d, %s\n", fake_link_output().size(), columns,
                         rows, quick ? "no wait" : "waited");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "sent 0 bytes, 80x25");
}

} // namespace
