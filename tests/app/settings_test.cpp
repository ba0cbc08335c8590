// The config file and its place among the settings' sources: every key,
// the precedence of the environment over the file, and the warnings for
// what the door cannot use.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/settings.h"
#include "term/messages.h"

namespace {

std::map<std::string, std::string> environment;
const char* fake_getenv(const char* name) {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
}

struct SettingsTest : ::testing::Test {
    void SetUp() override {
        environment.clear();
    }
    std::vector<std::string> warnings;
    DoorSettings from(const char* config) {
        return settings_from(config, "quilt.cfg", fake_getenv, &warnings);
    }
};

// Every setting as one text, so that a table row can name what it expects.
std::string describe(const DoorSettings& s) {
    char text[2048];
    std::snprintf(text, sizeof text,
                  "host=%s port=%s password=%s net=%d connect=%d log=%s language=%d utf8=%d "
                  "idle=%d warning=%d max=%d",
                  s.archive_host, s.archive_port, s.anonymous_password, s.net_timeout_ms,
                  s.connect_timeout_ms, s.log_file, s.language, s.output_utf8, s.inactivity_seconds,
                  s.inactivity_warning_seconds, s.max_minutes);
    return text;
}

TEST_F(SettingsTest, DefaultsWithoutAFile) {
    EXPECT_EQ(describe(from(nullptr)),
              "host=localhost port=21 password=quilt@example.org net=25000 connect=10000 log= "
              "language=0 utf8=-1 idle=600 warning=0 max=-1");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(SettingsTest, EveryKeyOfTheFile) {
    DoorSettings s = from("; QUILT for the node of this BBS\n"
                          "ArchiveHost = art.example.org\n"
                          "archiveport=2121\n"
                          "ANONYMOUSPASSWORD = sysop@bbs.example\n"
                          "  NetTimeoutMs\t=\t9000   # a slow line\n"
                          "ConnectTimeoutMs = 3000\r\n"
                          "LogFile = C:\\sbbs\\logs\\quilt node1.log\n"
                          "Language = spanish\n"
                          "Charset = UTF8\n"
                          "InactivitySeconds = 300\n"
                          "InactivityWarningSeconds = 60\n"
                          "MaxMinutes = 45");
    EXPECT_EQ(describe(s), "host=art.example.org port=2121 password=sysop@bbs.example net=9000 "
                           "connect=3000 log=C:\\sbbs\\logs\\quilt node1.log language=1 utf8=1 "
                           "idle=300 warning=60 max=45");
    EXPECT_TRUE(warnings.empty()) << warnings.front();
}

TEST_F(SettingsTest, ChoicesAndLimits) {
    struct {
        const char* line;
        const char* expected; // a part of describe()
    } cases[] = {
        {"Language = English", "language=0"},
        {"Charset = cp437", "utf8=0"},
        {"Charset = utf-8", "utf8=1"},
        {"InactivitySeconds = 0", "idle=0"},
        {"InactivitySeconds = 65535", "idle=65535"},
        {"ArchivePort = 65535", "port=65535"},
        {"ArchiveHost = 127.0.0.1 ", "host=127.0.0.1 "},
    };
    for (const auto& c : cases) {
        warnings.clear();
        std::string text = describe(from(c.line));
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.line << " -> " << text;
        EXPECT_TRUE(warnings.empty()) << c.line;
    }
}

TEST_F(SettingsTest, WhatTheDoorCannotUseWarnsOnceAndKeepsTheDefault) {
    struct {
        const char* name;
        const char* file;
        const char* warning;
    } cases[] = {
        {"unknown key", "Colour = blue", "quilt.cfg line 1: unknown key \"Colour\"; ignored"},
        {"no equals sign", "\n\nArchiveHost art.example.org",
         "quilt.cfg line 3: \"ArchiveHost art.example.org\" is not Key = value; ignored"},
        {"port out of range", "ArchivePort = 65536",
         "quilt.cfg line 1: ArchivePort = \"65536\" is not a port from 1 to 65535; the default "
         "stays"},
        {"twenty-digit number", "NetTimeoutMs = 99999999999999999999",
         "quilt.cfg line 1: NetTimeoutMs = \"99999999999999999999\" is not milliseconds from 1 "
         "to 3600000; the default stays"},
        {"zero time-out", "ConnectTimeoutMs = 0",
         "quilt.cfg line 1: ConnectTimeoutMs = \"0\" is not milliseconds from 1 to 3600000; the "
         "default stays"},
        {"negative minutes", "MaxMinutes = -5",
         "quilt.cfg line 1: MaxMinutes = \"-5\" is not minutes from 1 to 65535; the default "
         "stays"},
        {"unknown language", "Language = French",
         "quilt.cfg line 1: Language = \"French\" is not English or Spanish; the default stays"},
        {"unknown charset", "Charset = latin1",
         "quilt.cfg line 1: Charset = \"latin1\" is not CP437 or UTF8; the default stays"},
        {"host with a space", "ArchiveHost = art example",
         "quilt.cfg line 1: ArchiveHost = \"art example\" is not a host name or address; the "
         "default stays"},
        {"host with an escape", "ArchiveHost = evil\x1b[2J",
         "quilt.cfg line 1: ArchiveHost = \"evil?[2J\" is not a host name or address; the "
         "default stays"},
        {"empty value", "InactivitySeconds =",
         "quilt.cfg line 1: InactivitySeconds = \"\" is not seconds from 0 to 65535; the default "
         "stays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        DoorSettings s = from(c.file);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0], c.warning);
        EXPECT_EQ(describe(s), describe(settings_defaults()));
    }
}

TEST_F(SettingsTest, CommentsBlankLinesAndOddBytes) {
    struct {
        const char* name;
        const char* file;
        const char* host;
    } cases[] = {
        {"comment lines", "# ArchiveHost = a.example\n; ArchiveHost = b.example\n", "localhost"},
        {"comment after the value", "ArchiveHost = a.example ; the mirror", "a.example"},
        {"hash inside a value is kept", "AnonymousPassword = a#b\nArchiveHost = a.example",
         "a.example"},
        {"byte-order mark",
         "\xEF\xBB\xBF"
         "ArchiveHost = a.example",
         "a.example"},
        {"last line wins", "ArchiveHost = a.example\nArchiveHost = b.example", "b.example"},
        {"blank and white lines", "\n   \n\t\r\nArchiveHost=a.example\n\n", "a.example"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        warnings.clear();
        EXPECT_STREQ(from(c.file).archive_host, c.host);
        EXPECT_TRUE(warnings.empty());
    }
    EXPECT_STREQ(from("AnonymousPassword = a#b").anonymous_password, "a#b");
}

TEST_F(SettingsTest, EnvironmentOverridesTheFileAndABadVariableLeavesTheFilesValue) {
    const char* file = "ArchiveHost = file.example\nArchivePort = 2121\nNetTimeoutMs = 9000\n"
                       "ConnectTimeoutMs = 3000\nLogFile = /var/log/file.log";
    environment = {{"QUILT_ARCHIVE_HOST", "env.example"},
                   {"QUILT_CONNECT_TIMEOUT_MS", "500"},
                   {"QUILT_LOG_FILE", "/tmp/env.log"},
                   {"QUILT_ARCHIVE_PORT", "port"},
                   {"QUILT_NET_TIMEOUT_MS", ""}};
    DoorSettings s = from(file);
    EXPECT_STREQ(s.archive_host, "env.example");
    EXPECT_EQ(s.connect_timeout_ms, 500);
    EXPECT_STREQ(s.log_file, "/tmp/env.log");
    EXPECT_STREQ(s.archive_port, "2121"); // the variable is malformed: the file's value stands
    EXPECT_EQ(s.net_timeout_ms, 9000);    // an empty variable counts as not set
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "QUILT_ARCHIVE_PORT = \"port\" is not a port from 1 to 65535; ignored");
}

TEST_F(SettingsTest, FileOnDisk) {
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("quilt-settings-" +
          std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".cfg"))
            .string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("ArchiveHost = disk.example\r\nBogus = 1\r\n", file);
    std::fclose(file);
    DoorSettings s = settings_load(path.c_str(), fake_getenv, &warnings);
    std::remove(path.c_str());
    EXPECT_STREQ(s.archive_host, "disk.example");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], path + " line 2: unknown key \"Bogus\"; ignored");

    warnings.clear();
    s = settings_load("/nonexistent/quilt.cfg", fake_getenv, &warnings);
    EXPECT_STREQ(s.archive_host, "localhost");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0],
              "/nonexistent/quilt.cfg: cannot be read: No such file or directory; the defaults "
              "stay");
}

TEST_F(SettingsTest, TheShippedSampleNamesEveryKeyAndEachExampleValueIsGood) {
    std::ifstream in(QUILT_SAMPLE_CONFIG, std::ios::binary);
    ASSERT_TRUE(in) << QUILT_SAMPLE_CONFIG;
    std::string sample((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    from(sample.c_str());
    EXPECT_TRUE(warnings.empty()) << warnings.front();

    // The keys a sysop may uncomment: ";Key = value" at a line's start.
    std::string uncommented;
    std::istringstream lines(sample);
    int examples = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > 1 && line[0] == ';' &&
            std::isalpha(static_cast<unsigned char>(line[1])) &&
            line.find(" = ") != std::string::npos) {
            line.erase(0, 1);
            ++examples;
        }
        uncommented += line + "\n";
    }
    DoorSettings all = from(uncommented.c_str());
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    EXPECT_EQ(examples + 1, 11); // ArchiveHost is set, the ten others are examples
    for (const char* key : {"ArchiveHost", "ArchivePort", "AnonymousPassword", "NetTimeoutMs",
                            "ConnectTimeoutMs", "LogFile", "Language", "Charset",
                            "InactivitySeconds", "InactivityWarningSeconds", "MaxMinutes"}) {
        EXPECT_NE(uncommented.find(std::string("\n") + key + " = "), std::string::npos) << key;
    }
    EXPECT_STREQ(all.archive_host, "art.example.org");
    EXPECT_EQ(all.max_minutes, 60);
}

} // namespace
