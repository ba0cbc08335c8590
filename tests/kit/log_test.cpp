// The sysop's log: the line format (its hand-made date checked against the C
// library), lines held until the log opens, and logs that cannot be opened
// or written, which cost one line on stderr and never the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "kit/kit.h"
#include "kit/log.h"

namespace {

std::string temp_path(const char* stem) {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return (std::filesystem::temp_directory_path() /
            (std::string(stem) + "-" + std::to_string(stamp) + ".log"))
        .string();
}

std::string read_all(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string c_library_stamp(std::time_t when) {
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&when));
    return stamp;
}

std::string line_of(std::time_t when, long node, const char* text, size_t size = LOG_LINE_SIZE) {
    char line[LOG_LINE_SIZE];
    size_t n = log_format_line(line, size, when, node, text);
    return std::string(line, n);
}

TEST(LogLine, DateNodeAndTextOnOneLine) {
    struct {
        const char* name;
        std::time_t when;
    } dates[] = {
        {"the epoch", 0},
        {"a leap day", 951782400},            // 2000-02-29
        {"a year's last second", 1798761599}, // 2026-12-31 23:59:59 UTC
        {"far ahead", static_cast<std::time_t>(sizeof(std::time_t) > 4 ? 2240524800LL // 2041
                                                                       : 2147483647LL)},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(line_of(d.when, 3, "session start"),
                  c_library_stamp(d.when) + " node 3: session start\n");
    }
}

TEST(LogLine, ControlBytesCannotBreakTheLineAndLongTextIsCut) {
    std::string stamp = c_library_stamp(0);
    EXPECT_EQ(line_of(0, 1, "a\nb\rc\x1b[2Jd\x7f"), stamp + " node 1: a?b?c?[2Jd?\n");
    EXPECT_EQ(line_of(0, 1, "caf\x82 \xA4"), stamp + " node 1: caf\x82 \xA4\n"); // CP437 stays
    std::string cut = line_of(0, 1, std::string(5000, 'x').c_str(), 40);
    EXPECT_EQ(cut.size(), 39u);
    EXPECT_EQ(cut.back(), '\n');
}

TEST(LogFile, LinesBeforeTheOpenAreWrittenThenInOrderWithTheNode) {
    std::string path = temp_path("quilt-log");
    LogFile log;
    log.node = 7;
    log_file_write(&log, 0, "settings: quilt.cfg line 2: unknown key");
    log_file_write(&log, 1, "second");
    ASSERT_TRUE(log_file_open(&log, path.c_str()));
    log_file_write(&log, 2, "third");
    log_file_close(&log);
    EXPECT_EQ(read_all(path), c_library_stamp(0) +
                                  " node 7: settings: quilt.cfg line 2: unknown key\n" +
                                  c_library_stamp(1) + " node 7: second\n" + c_library_stamp(2) +
                                  " node 7: third\n");
    // A second session appends.
    ASSERT_TRUE(log_file_open(&log, path.c_str()));
    log_file_write(&log, 3, "fourth");
    log_file_close(&log);
    EXPECT_EQ(read_all(path).substr(read_all(path).rfind("node 7: ")), "node 7: fourth\n");
    std::remove(path.c_str());
}

TEST(LogFile, ALogThatCannotBeOpenedCostsOneLineOnStderr) {
    LogFile log;
    std::string path =
        (std::filesystem::temp_directory_path() / "no-such-folder-for-quilt" / "x.log").string();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(log_file_open(&log, path.c_str()));
    log_file_write(&log, 0, "dropped");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("log " + path + ": cannot open: "), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(log.fd, -1);
}

#ifndef _WIN32
TEST(LogFile, NeverBlocksOnAFifoWithoutAReader) {
    std::string path = temp_path("quilt-fifo");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    LogFile log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(log_file_open(&log, path.c_str())); // returns at once: no reader
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot open"), std::string::npos) << said;
    unlink(path.c_str());
}

TEST(LogFile, AFailedWriteClosesTheLogWithOneLine) {
    LogFile log;
    ASSERT_TRUE(log_file_open(&log, "/dev/full"));
    testing::internal::CaptureStderr();
    log_file_write(&log, 0, "first");
    log_file_write(&log, 0, "second");
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("log /dev/full: write: No space left on device"), std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(log.fd, -1);
}
#endif

TEST(KitLog, SessionEndLinesFromTheKitAndFromASignalHandler) {
    std::string path = temp_path("quilt-kit-log");
    kit_log_open(path.c_str());
    ASSERT_TRUE(kit_log_active());
    log_set_node(4);
    log_session_end(KIT_EXIT_TIME_UP);
    log_session_end_from_signal(KIT_EXIT_CARRIER_LOST, "SIGHUP");
    std::string text = read_all(path);
    std::remove(path.c_str());
    std::istringstream lines(text);
    std::string kit_line, signal_line;
    std::getline(lines, kit_line);
    std::getline(lines, signal_line);
    EXPECT_EQ(kit_line.substr(19), " node 4: session end: exit code 5 (time up)");
    EXPECT_EQ(signal_line.substr(19), " node 4: session end: exit code 3 (signal SIGHUP)");
    // The signal handler's own date has the form of the others.
    ASSERT_GE(signal_line.size(), 19u);
    for (size_t i : {4u, 7u}) {
        EXPECT_EQ(signal_line[i], '-');
    }
    EXPECT_EQ(signal_line[10], ' ');
    EXPECT_EQ(signal_line.substr(0, 4), kit_line.substr(0, 4));
}

} // namespace
