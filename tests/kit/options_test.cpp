// The kit's command line through the pure parse: values, the word-list
// options, the -G rule, help and missing values, and what reaches the hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/options.h"

namespace {

std::vector<std::string> hooked; // words the hook saw, in order
int hook_answer = 0;

int record_hook(const char* word) {
    hooked.push_back(word);
    return hook_answer;
}

struct Parsed {
    KitParseResult result;
    KitOptions options;
    std::string message;
};

Parsed parse(const char* text) {
    hooked.clear();
    Parsed parsed{KIT_PARSE_OK, options_defaults(), ""};
    char message[KIT_MESSAGE_SIZE] = "";
    parsed.result = options_parse_text(text, record_hook, &parsed.options, message, sizeof message);
    parsed.message = message;
    return parsed;
}

TEST(KitOptions, ValuesSwitchesAndNamesInAnyCase) {
    Parsed p = parse("  -l /d /bbs/node1\t-NODE 3 /Bps 38400 -port COM2 -SOCKET 7 -address 3F8 "
                     "-irq 4 -NoFossil -NOFIFO -silent -maxtime 30 -TIMELEFT 12x -security 90 "
                     "-cp437utf8 -PERSONALITY -stdio -cfg quilt.cfg -log /var/log/quilt.log");
    ASSERT_EQ(p.result, KIT_PARSE_OK);
    const KitOptions& o = p.options;
    EXPECT_TRUE(o.local);
    EXPECT_STREQ(o.drop_path, "/bbs/node1"); // a value may begin with "/"
    EXPECT_EQ(o.node, 3);
    EXPECT_EQ(o.bps, 38400);
    EXPECT_EQ(o.port, 1); // COM1 is 0
    EXPECT_TRUE(o.socket_given);
    EXPECT_EQ(o.socket, 7);
    EXPECT_EQ(o.address, 0x3F8);
    EXPECT_EQ(o.irq, 4);
    EXPECT_TRUE(o.no_fossil && o.no_fifo && o.silent && o.cp437_utf8 && o.stdio);
    EXPECT_EQ(o.max_time_minutes, 30);
    EXPECT_EQ(o.time_left_minutes, 12); // leading digits
    EXPECT_EQ(o.security, 90);
    EXPECT_STREQ(o.config_file, "quilt.cfg");
    EXPECT_STREQ(o.log_file, "/var/log/quilt.log");
    EXPECT_STREQ(o.unknown_words, "");
    EXPECT_TRUE(hooked.empty());
}

TEST(KitOptions, DefaultsWhenNothingIsGiven) {
    Parsed p = parse("");
    ASSERT_EQ(p.result, KIT_PARSE_OK);
    EXPECT_FALSE(p.options.local || p.options.stdio || p.options.socket_given);
    EXPECT_EQ(p.options.node, KIT_UNSET);
    EXPECT_EQ(p.options.graphics, KIT_UNSET);
    EXPECT_STREQ(p.options.user_name, "");
}

TEST(KitOptions, WordOptionsTakeWordsUpToTheNextOption) {
    Parsed p = parse("-USERNAME John  Q. Public -location Buenos Aires /BBSNAME The  Board -L");
    ASSERT_EQ(p.result, KIT_PARSE_OK);
    EXPECT_STREQ(p.options.user_name, "John Q. Public");
    EXPECT_STREQ(p.options.location, "Buenos Aires");
    EXPECT_STREQ(p.options.bbs_name, "The Board");
    EXPECT_TRUE(p.options.local);

    std::string long_name = "-USERNAME";
    for (int i = 0; i < 40; ++i) {
        long_name += " Word";
    }
    p = parse(long_name.c_str());
    EXPECT_EQ(std::string(p.options.user_name).size(), size_t(KIT_FIELD_SIZE - 1));
}

TEST(KitOptions, GraphicsOptionalValue) {
    struct {
        const char* text;
        int graphics;
        bool local; // the word after the value is still read
    } cases[] = {
        {"-G", 1, false},       {"-G 1 -L", 1, true},
        {"-G 0 -L", 0, true},   {"-GRAPHICS N -L", 0, true},
        {"-g yes -L", 0, true}, {"-G 7 -L", 1, true},
        {"-G -L", 1, true}, // an option word is no value: -L is not lost
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        ASSERT_EQ(p.result, KIT_PARSE_OK) << c.text;
        EXPECT_EQ(p.options.graphics, c.graphics) << c.text;
        EXPECT_EQ(p.options.local, c.local) << c.text;
    }
}

TEST(KitOptions, HelpAndBadValues) {
    struct {
        const char* text;
        KitParseResult result;
        const char* message_part;
    } cases[] = {
        {"-?", KIT_PARSE_HELP, ""},
        {"/h", KIT_PARSE_HELP, ""},
        {"-L -HELP -N", KIT_PARSE_HELP, ""},
        {"-N", KIT_PARSE_BAD, "-N needs a value"},
        {"-L /dropfile", KIT_PARSE_BAD, "/dropfile needs a value"},
        {"-USERNAME -L", KIT_PARSE_BAD, "-USERNAME needs a value"},
        {"-SOCKET abc", KIT_PARSE_BAD, "-SOCKET needs a number"},
        {"-N -L", KIT_PARSE_BAD, "-N needs a number"},
        {"-P COM0", KIT_PARSE_BAD, "-P needs a port"},
        {"-ADDRESS xyz", KIT_PARSE_BAD, "hexadecimal"},
        {"-LOG", KIT_PARSE_BAD, "-LOG needs a value"},
    };
    for (const auto& c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.result, c.result) << c.text;
        EXPECT_NE(p.message.find(c.message_part), std::string::npos) << c.text << ": " << p.message;
    }
}

TEST(KitOptions, NumbersAreClampedAndSigned) {
    Parsed p = parse("-TIMELEFT 99999999999999999999 -MAXTIME -5 -P 3");
    ASSERT_EQ(p.result, KIT_PARSE_OK);
    EXPECT_EQ(p.options.time_left_minutes, 2147483647L);
    EXPECT_EQ(p.options.max_time_minutes, -5);
    EXPECT_EQ(p.options.port, 3);
}

TEST(KitOptions, UnknownOptionWordsReachTheHook) {
    hook_answer = 0;
    Parsed p = parse("-ES ES -L --ES /es -ESP -- - node -X 5");
    ASSERT_EQ(p.result, KIT_PARSE_OK);
    EXPECT_EQ(hooked, (std::vector<std::string>{"-ES", "--ES", "/es", "-ESP", "--", "-", "-X"}));
    EXPECT_TRUE(p.options.local);
    EXPECT_EQ(p.options.node, KIT_UNSET); // "node" without a prefix is no option
}

TEST(KitOptions, ArgumentVectorKeepsEachWord) {
    const char* argv[] = {"-D", "/tmp/a dir", "-USERNAME", "Ann", "Lee", "-N", "2"};
    KitOptions options = options_defaults();
    char message[KIT_MESSAGE_SIZE] = "";
    ASSERT_EQ(options_parse(7, argv, nullptr, &options, message, sizeof message), KIT_PARSE_OK);
    EXPECT_STREQ(options.drop_path, "/tmp/a dir");
    EXPECT_STREQ(options.user_name, "Ann Lee");
    EXPECT_EQ(options.node, 2);
}

// Every option that does something has a line of its own (the door's too);
// the ones kept for compatibility share one line, and only that one.
TEST(KitOptions, HelpTellsWhatDoesSomethingAndWhatDoesNot) {
    const KitDoorOption door[] = {{"-ES", "All texts in Spanish"}, {nullptr, nullptr}};
    char help[4096];
    options_help_text("QUILT 1.0", door, help, sizeof help);
    std::string text = help;
    EXPECT_EQ(text.rfind("QUILT 1.0 Command Line Options\n", 0), 0u);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    auto line_with = [&lines](const std::string& word) {
        for (const std::string& line : lines) {
            if ((line + " ").find(word + " ") != std::string::npos ||
                line.find(word + ",") != std::string::npos) {
                return line;
            }
        }
        return std::string();
    };
    for (const char* option : {"-ES", "-LOG", "-CFG", "-LOCAL", "-DROPFILE", "-SOCKET", "-NODE",
                               "-PORT", "-BAUD", "-HANDLE", "-USERNAME", "-GRAPHICS", "-CP437UTF8",
                               "-STDIO", "-HELP", "-TIMELEFT", "-MAXTIME"}) {
        std::string line = line_with(option);
        EXPECT_FALSE(line.empty()) << option;
        EXPECT_EQ(line.find("compatibility"), std::string::npos) << option;
    }
    std::string compatible = line_with("-PERSONALITY");
    EXPECT_EQ(compatible.rfind("Accepted for compatibility", 0), 0u) << compatible;
    for (const char* option : {"-ADDRESS", "-IRQ", "-NOFOSSIL", "-NOFIFO", "-SILENT", "-SECURITY",
                               "-LOCATION", "-BBSNAME"}) {
        EXPECT_EQ(line_with(option), compatible) << option;
    }

    options_help_text("KIT PROBE", nullptr, help, sizeof help);
    EXPECT_EQ(std::string(help).find("-ES"), std::string::npos); // no door options given
}

// Words neither the kit nor the hook takes are kept for the one warning line;
// the hook's own words and non-option words are not.
TEST(KitOptions, UnknownWordsAreKeptForTheWarning) {
    struct {
        const char* text;
        const char* unknown;
        const char* warning_part;
    } cases[] = {
        {"-L -ES", "", ""},
        {"-TIMELFT 30 -L", "-TIMELFT", "unknown option ignored: -TIMELFT"},
        {"/X -ES -Y\x1b]0;t\x07", "/X -Y\x1b]0;t\x07", "unknown options ignored: /X -Y?]0;t?"},
    };
    for (const auto& c : cases) {
        KitOptions options = options_defaults();
        char message[KIT_MESSAGE_SIZE] = "";
        auto takes_es = [](const char* word) { return std::string(word) == "-ES" ? 1 : 0; };
        ASSERT_EQ(options_parse_text(c.text, takes_es, &options, message, sizeof message),
                  KIT_PARSE_OK);
        EXPECT_STREQ(options.unknown_words, c.unknown) << c.text;
        char warning[512];
        options_unknown_warning(options, warning, sizeof warning);
        EXPECT_NE(std::string(warning).find(c.warning_part), std::string::npos) << warning;
    }
    std::string many;
    for (int i = 0; i < 200; ++i) {
        many += " -UNKNOWN";
    }
    Parsed p = parse(many.c_str());
    EXPECT_EQ(std::string(p.options.unknown_words).size(), size_t(KIT_MESSAGE_SIZE - 1));
}

} // namespace
