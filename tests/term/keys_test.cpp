// key_wait: a bounded wait for a key, held for key_read like key_poll's.
#include <gtest/gtest.h>

#include <string>

#include "term/keys.h"
#include "tests/support/test_kit.h"

namespace {

TEST(KeyWait, FindsAKeyAndHoldsItForKeyRead) {
    struct {
        const char* name;
        std::string typed; // before the waits; '~' is a pause in the typing
        int timeout_ms;
        bool found;
        int key; // what key_read then returns
    } cases[] = {
        {"a key waiting", "a", 40, true, 'a'},
        {"past a NUL, which is no key", std::string("\0b", 2), 40, true, 'b'},
        {"past a lone LF", "\nc", 0, true, 'c'},
        {"nothing typed yet: a poll finds nothing", "~d", 0, false, 'd'},
        {"a longer wait passes over the pause", "~e", 40, true, 'e'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_kit_reset();
        for (char ch : c.typed) {
            if (ch == '~') {
                test_kit_pause();
            } else {
                test_kit_type(std::string(1, ch));
            }
        }
        EXPECT_EQ(key_wait(c.timeout_ms), c.found);
        const int calls = test_kit().input_calls;
        EXPECT_EQ(key_read().value, c.key);
        if (c.found) {
            EXPECT_EQ(test_kit().input_calls, calls) << "the key was held";
        }
    }
}

} // namespace
