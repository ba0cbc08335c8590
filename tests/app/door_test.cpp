// The language option and the deployment settings.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "app/door.h"
#include "app/settings.h"
#include "term/messages.h"
#include "tests/support/test_kit.h"

namespace {

TEST(OptionHook, OnlyEsWithOneLeadingMarkSelectsSpanish) {
    struct {
        const char* word;
        int taken;
    } cases[] = {
        {"-es", 1},  {"/Es", 1},  {"-ES", 1}, {"/ES", 1}, {"ES", 0},
        {"-ESP", 0}, {"--ES", 0}, {"-E", 0},  {"", 0},    {"-", 0},
    };
    for (const auto& c : cases) {
        current_language = LANG_ENGLISH;
        EXPECT_EQ(option_hook(c.word), c.taken) << c.word;
        EXPECT_EQ(current_language, c.taken ? LANG_SPANISH : LANG_ENGLISH) << c.word;
    }
    current_language = LANG_ENGLISH;
}

TEST(DoorStartup, ACallerWithoutAnsiGetsOnePlainLineAndLeaves) {
    struct {
        Language language;
        const char* line;
    } cases[] = {
        {LANG_ENGLISH, "QUILT needs an ANSI terminal: turn ANSI graphics on in your settings and "
                       "try again.\r\n"},
        {LANG_SPANISH, "QUILT necesita una terminal ANSI: active los gr\xA0"
                       "ficos ANSI en su configuraci\xA2n y vuelva a intentarlo.\r\n"},
    };
    for (const auto& c : cases) {
        test_kit_reset();
        test_kit().caller_has_ansi = false;
        current_language = c.language; // as -ES leaves it
        int exit_code = -1;
        try {
            door_startup({"", 0, nullptr, nullptr}, 0);
        } catch (const TestKitExit& end) {
            exit_code = end.errorlevel;
        }
        EXPECT_EQ(exit_code, 0);
        EXPECT_EQ(test_kit_take_output(), c.line);
        EXPECT_EQ(test_kit().log_lines.back(), "notice: the caller has no ANSI terminal");
    }
    current_language = LANG_ENGLISH;
}

std::map<std::string, std::string> fake_env;
const char* fake_getenv(const char* name) {
    auto it = fake_env.find(name);
    return it == fake_env.end() ? nullptr : it->second.c_str();
}

TEST(Settings, MalformedOrEmptyValuesFallBackToDefaults) {
    struct {
        const char* name;
        std::map<std::string, std::string> env;
        const char* host;
        const char* port;
        int timeout;
    } cases[] = {
        {"nothing set", {}, "localhost", "21", 25000},
        {"all set",
         {{"QUILT_ARCHIVE_HOST", "127.0.0.1"},
          {"QUILT_ARCHIVE_PORT", "2121"},
          {"QUILT_NET_TIMEOUT_MS", "300"}},
         "127.0.0.1",
         "2121",
         300},
        {"empty values",
         {{"QUILT_ARCHIVE_HOST", ""}, {"QUILT_ARCHIVE_PORT", ""}, {"QUILT_NET_TIMEOUT_MS", ""}},
         "localhost",
         "21",
         25000},
        {"malformed numbers",
         {{"QUILT_ARCHIVE_PORT", "21x"}, {"QUILT_NET_TIMEOUT_MS", "-5"}},
         "localhost",
         "21",
         25000},
        {"port out of range", {{"QUILT_ARCHIVE_PORT", "65536"}}, "localhost", "21", 25000},
        {"twenty-digit timeout",
         {{"QUILT_NET_TIMEOUT_MS", "99999999999999999999"}},
         "localhost",
         "21",
         25000},
        {"host with an escape byte",
         {{"QUILT_ARCHIVE_HOST", "evil\x1b[2J"}},
         "localhost",
         "21",
         25000},
        {"host with a space", {{"QUILT_ARCHIVE_HOST", "a b"}}, "localhost", "21", 25000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake_env = c.env;
        std::vector<std::string> warnings;
        DoorSettings s = settings_from(nullptr, "", fake_getenv, &warnings);
        EXPECT_STREQ(s.archive_host, c.host);
        EXPECT_STREQ(s.archive_port, c.port);
        EXPECT_EQ(s.net_timeout_ms, c.timeout);
        EXPECT_STREQ(s.anonymous_password, "quilt@example.org");
    }
}

} // namespace
