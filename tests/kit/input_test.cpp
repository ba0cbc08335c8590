// The input side over a fake session on a pipe: bytes in, events out; the
// session ends with the right code when the pipe closes, the caller idles or
// the time runs out (those run in a child process, as they end it).
#include <gtest/gtest.h>

#include <string>

#include "kit/kit.h"
#include "kit/session.h"
#include "tests/kit/fake_session.h"

namespace {

// One session for the whole program: its input side starts once. A telnet
// link, so the filter is in the path.
void shared_session() {
    static bool open = false;
    if (!open) {
        fake_session_open(true, -1);
        input_start();
        open = true;
    }
}

std::string read_events(int count) {
    std::string got;
    for (int i = 0; i < count; ++i) {
        KitInputEvent e{};
        EXPECT_EQ(kit_input_event(&e, KIT_WAIT_FOREVER, 0), 1);
        EXPECT_EQ(e.from_remote, 1);
        got += (e.kind == KIT_EVENT_EXTENDED ? "x" : "c") + std::to_string(e.key_byte) + " ";
    }
    return got;
}

void send(const std::string& s) {
    ASSERT_TRUE(fake_session_send(s.data(), static_cast<int>(s.size())));
}

TEST(Input, BytesInEventsOut) {
    shared_session();
    send("a\x1b[A\r\n");
    EXPECT_EQ(read_events(4), "c97 x72 c13 c10 ");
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

void wait_for_keys_forever() {
    for (;;) {
        KitInputEvent e{};
        kit_input_event(&e, KIT_WAIT_FOREVER, 0);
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
            fake_session_open(false, -1);
            input_start();
            send("x");
            fake_session_hang_up();
            wait_for_keys_forever();
        },
        ::testing::ExitedWithCode(KIT_EXIT_CARRIER_LOST), "");
}

TEST_F(InputEnd, IdleCallerIsSentBack) {
    EXPECT_EXIT(
        {
            fake_session_open(false, -1);
            input_start();
            kit_settings().inactivity_seconds = 1; // as the door does, after start-up
            wait_for_keys_forever();
        },
        ::testing::ExitedWithCode(KIT_EXIT_INACTIVITY), "No key pressed for a while");
}

TEST_F(InputEnd, TimeUsedUp) {
    EXPECT_EXIT(
        {
            fake_session_open(false, 1);
            input_start();
            wait_for_keys_forever();
        },
        ::testing::ExitedWithCode(KIT_EXIT_TIME_UP), "time in this door is used up");
}

} // namespace
