// Drop files as BBSes write them (CR LF or LF, trailing blanks, lines short
// or extra), the link each comm type/handle pair gives, the time allowed,
// and the search of a drop-file directory.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <winsock2.h> // before windows.h, which would bring the old winsock.h

#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "kit/dropfile.h"
#include "kit/link.h"
#include "kit/link_plan.h"

namespace {

std::string crlf(std::string text) {
    std::string out;
    for (char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

const char* DOOR32 = "2\n5\n38400\nSome BBS 3.1\n12\nAnn Lee  \nannie\n90\n45\n1\n3\n";
const char* DOORSYS_31 = "COM1:\n38400\n8\n2\nN\nY\nY\nY\nY\nAnn Lee\nRosario, AR \n555\n555\n"
                         "secret\n30\n10\n01/01/99\n1800\n60\nGR\n25\n";
const char* DORINFO_12 = "The Board\nSys\nOp\nCOM0\n38400 BAUD,N,8,1\n0\nANN\nLEE\nRosario\n1\n"
                         "30\n20\n";

TEST(KitDropFile, Door32SysWithEitherLineEnd) {
    for (const std::string& text : {std::string(DOOR32), crlf(DOOR32)}) {
        DropInfo info{};
        char error[256] = "";
        ASSERT_TRUE(drop_parse_door32(text.data(), text.size(), &info, error, sizeof error));
        EXPECT_EQ(info.comm_type, DROP_COMM_TELNET);
        EXPECT_EQ(info.handle, 5);
        EXPECT_EQ(info.bps, 38400);
        EXPECT_STREQ(info.bbs_name, "Some BBS 3.1");
        EXPECT_STREQ(info.user_name, "Ann Lee"); // trailing blanks gone
        EXPECT_STREQ(info.alias, "annie");
        EXPECT_EQ(info.security, 90);
        EXPECT_EQ(info.seconds_left, 45 * 60);
        EXPECT_EQ(info.graphics, 1);
        EXPECT_EQ(info.node, 3);
    }
}

TEST(KitDropFile, DoorSysPrefersSecondsAndReadsComPorts) {
    std::string text = crlf(DOORSYS_31);
    DropInfo info{};
    char error[256] = "";
    ASSERT_TRUE(drop_parse_doorsys(text.data(), text.size(), &info, error, sizeof error));
    EXPECT_EQ(info.comm_type, DROP_COMM_SERIAL);
    EXPECT_EQ(info.com_port, 0); // COM1:
    EXPECT_EQ(info.bps, 38400);
    EXPECT_EQ(info.node, 2);
    EXPECT_STREQ(info.user_name, "Ann Lee");
    EXPECT_STREQ(info.location, "Rosario, AR");
    EXPECT_EQ(info.security, 30);
    EXPECT_EQ(info.seconds_left, 1800);
    EXPECT_EQ(info.graphics, 1);

    struct {
        const char* text;
        int comm_type;
        long port;
        int64_t seconds;
    } cases[] = {
        {"COM0:\n", DROP_COMM_LOCAL, KIT_UNSET, DROP_NO_LIMIT},
        {"com2\n0\n\n1\n", DROP_COMM_SERIAL, 1, DROP_NO_LIMIT},
        {"COM0:\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n20\n", DROP_COMM_LOCAL, KIT_UNSET, 1200},
        // a 20-digit port clamps (no overflow where long has 32 bits)
        {"COM99999999999999999999:\n", DROP_COMM_SERIAL, INT_MAX - 1L, DROP_NO_LIMIT},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(drop_parse_doorsys(c.text, std::strlen(c.text), &info, error, sizeof error))
            << c.text;
        EXPECT_EQ(info.comm_type, c.comm_type) << c.text;
        EXPECT_EQ(info.com_port, c.port) << c.text;
        EXPECT_EQ(info.seconds_left, c.seconds) << c.text;
    }
    EXPECT_FALSE(drop_parse_doorsys("38400\n", 6, &info, error, sizeof error));
    EXPECT_NE(std::string(error).find("line 1"), std::string::npos);
}

TEST(KitDropFile, DorinfoOfTwelveLines) {
    std::string text = crlf(DORINFO_12);
    DropInfo info{};
    char error[256] = "";
    ASSERT_TRUE(drop_parse_dorinfo(text.data(), text.size(), &info, error, sizeof error));
    EXPECT_STREQ(info.bbs_name, "The Board");
    EXPECT_EQ(info.comm_type, DROP_COMM_LOCAL); // COM0
    EXPECT_EQ(info.bps, 38400);
    EXPECT_STREQ(info.user_name, "ANN LEE");
    EXPECT_STREQ(info.location, "Rosario");
    EXPECT_EQ(info.graphics, 1);
    EXPECT_EQ(info.security, 30);
    EXPECT_EQ(info.seconds_left, 20 * 60);
    EXPECT_FALSE(drop_parse_dorinfo("The Board\n", 10, &info, error, sizeof error));
}

TEST(KitDropFile, TimeLeftNegativeOrAbsurdMeansNoLimit) {
    struct {
        const char* minutes;
        int64_t seconds;
    } cases[] = {
        {"0", 0},
        {"1440", 86400},
        {"1441", DROP_NO_LIMIT},
        {"-1", DROP_NO_LIMIT},
        {"99999999999999999999", DROP_NO_LIMIT},
        {"", DROP_NO_LIMIT},
        {"abc", DROP_NO_LIMIT},
        {"12 minutes", 720},
    };
    for (const auto& c : cases) {
        std::string text = std::string("0\n-1\n0\nBBS\n1\nAnn\nann\n10\n") + c.minutes + "\n";
        DropInfo info{};
        char error[256] = "";
        ASSERT_TRUE(drop_parse_door32(text.data(), text.size(), &info, error, sizeof error));
        EXPECT_EQ(info.seconds_left, c.seconds) << c.minutes;
    }
}

TEST(KitDropFile, CommTypeAndHandlePairsChooseTheLink) {
    struct {
        const char* text;
        bool parses;
        bool planned;
        LinkKind kind;
        long fd;
    } cases[] = {
        {"0\n-1\n", true, true, LINK_STDIO, KIT_UNSET}, // stdio door
        {"0\n0\n", true, true, LINK_STDIO, KIT_UNSET},
        {"2\n0\n", true, true, LINK_HANDLE, 0}, // a pty or a socket: looked at on open
        {"2\n7\r\n", true, true, LINK_HANDLE, 7},
        {"2\n-1\n", true, false, LINK_HANDLE, 0}, // no usable socket
        {"2\n", true, false, LINK_HANDLE, 0},     // handle line missing
        {"1\n4\n", true, true, LINK_SERIAL, 4},
        {"9\n1\n", false, false, LINK_STDIO, 0},
        {"", false, false, LINK_STDIO, 0},
    };
    for (const auto& c : cases) {
        DropInfo info{};
        char error[256] = "";
        bool parsed = drop_parse_door32(c.text, std::strlen(c.text), &info, error, sizeof error);
        ASSERT_EQ(parsed, c.parses) << c.text;
        if (!parsed) {
            continue;
        }
        LinkPlan plan{};
        bool planned = link_plan(options_defaults(), &info, &plan, error, sizeof error);
        ASSERT_EQ(planned, c.planned) << c.text;
        if (planned) {
            EXPECT_EQ(plan.kind, c.kind) << c.text;
            EXPECT_EQ(plan.fd, c.fd) << c.text;
        } else {
            EXPECT_NE(std::string(error).find("no usable"), std::string::npos) << error;
        }
    }
}

TEST(KitDropFile, CommandLineLinkOverridesTheDropFile) {
    DropInfo info{};
    char error[256] = "";
    ASSERT_TRUE(drop_parse_door32("2\n-1\n", 5, &info, error, sizeof error));
    KitOptions options = options_defaults();
    options.stdio = true;
    LinkPlan plan{};
    ASSERT_TRUE(link_plan(options, &info, &plan, error, sizeof error));
    EXPECT_EQ(plan.kind, LINK_STDIO);

    options = options_defaults();
    options.local = true;
    ASSERT_TRUE(link_plan(options, nullptr, &plan, error, sizeof error));
    EXPECT_EQ(plan.kind, LINK_LOCAL);

    ASSERT_TRUE(drop_parse_doorsys("COM3:\n19200\n", 12, &info, error, sizeof error));
    options = options_defaults();
    options.bps = 57600;
    ASSERT_TRUE(link_plan(options, &info, &plan, error, sizeof error));
    EXPECT_EQ(plan.kind, LINK_SERIAL);
    EXPECT_EQ(plan.port, 2);
    EXPECT_EQ(plan.bps, 57600);

    options = options_defaults();
    options.socket_given = true; // -SOCKET -1
    EXPECT_FALSE(link_plan(options, nullptr, &plan, error, sizeof error));
    options = options_defaults();
    EXPECT_FALSE(link_plan(options, nullptr, &plan, error, sizeof error));
}

TEST(KitDropFile, TimeAllowedIsTheSmallestLimit) {
    struct {
        int64_t drop;
        long time_left;
        long max_time;
        int64_t allowed;
    } cases[] = {
        {DROP_NO_LIMIT, KIT_UNSET, KIT_UNSET, -1},
        {600, KIT_UNSET, KIT_UNSET, 600},
        {600, 5, KIT_UNSET, 300},
        {600, 60, 20, 600},
        {DROP_NO_LIMIT, 60, 20, 1200},
        {DROP_NO_LIMIT, -3, KIT_UNSET, -1},
        {DROP_NO_LIMIT, 5256000, KIT_UNSET, 5256000LL * 60}, // ten years: still a limit
        {DROP_NO_LIMIT, 2147483647L, KIT_UNSET, -1},         // beyond: none
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link_seconds_allowed(c.drop, c.time_left, c.max_time), c.allowed)
            << c.drop << " " << c.time_left << " " << c.max_time;
    }
}

class KitDropDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        namespace fs = std::filesystem;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        fs::path path =
            fs::temp_directory_path() / (std::string("kit_drop_") + test->name() + "_" +
                                         std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(path);
        ASSERT_TRUE(fs::create_directory(path));
        dir = path.generic_string();
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void put(const char* name, const char* text) {
        FILE* file = std::fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(text, file);
        std::fclose(file);
    }
    std::string find(long node) {
        char found[KIT_PATH_SIZE] = "";
        if (!drop_find(dir.c_str(), node, found, sizeof found, error, sizeof error)) {
            return "";
        }
        return std::string(found).substr(dir.size() + 1);
    }
    std::string dir;
    char error[KIT_PATH_SIZE + 256] = "";
};

TEST_F(KitDropDirectory, FindsNamesInAnyCaseInOrder) {
    EXPECT_EQ(find(KIT_UNSET), "");
    EXPECT_NE(std::string(error).find("DOOR32.SYS"), std::string::npos);
    EXPECT_NE(std::string(error).find(dir), std::string::npos);
    put("dorinfo1.def", DORINFO_12);
    EXPECT_EQ(find(KIT_UNSET), "dorinfo1.def");
    put("Dorinfo3.Def", DORINFO_12);
    EXPECT_EQ(find(3), "Dorinfo3.Def");
    put("door.sys", DOORSYS_31);
    EXPECT_EQ(find(3), "door.sys");
    put("door32.sys", DOOR32);
    EXPECT_EQ(find(3), "door32.sys");

    DropInfo info{};
    char load_error[512] = "";
    ASSERT_TRUE(drop_load((dir + "/door32.sys").c_str(), &info, load_error, sizeof load_error));
    EXPECT_EQ(info.kind, DROP_DOOR32);
    ASSERT_TRUE(drop_load((dir + "/Dorinfo3.Def").c_str(), &info, load_error, sizeof load_error));
    EXPECT_EQ(info.kind, DROP_DORINFO);
    put("notes.txt", "x");
    EXPECT_FALSE(drop_load((dir + "/notes.txt").c_str(), &info, load_error, sizeof load_error));
    EXPECT_FALSE(drop_load((dir + "/gone.sys").c_str(), &info, load_error, sizeof load_error));
}

TEST_F(KitDropDirectory, AFilePathIsTakenAsItIs) {
    put("DOOR.SYS", DOORSYS_31);
    char found[KIT_PATH_SIZE] = "";
    std::string file = dir + "/DOOR.SYS";
    ASSERT_TRUE(drop_find(file.c_str(), KIT_UNSET, found, sizeof found, error, sizeof error));
    EXPECT_EQ(file, found);
    EXPECT_FALSE(
        drop_find((dir + "/nope").c_str(), KIT_UNSET, found, sizeof found, error, sizeof error));
}

// A first line with control bytes is quoted with "?" for them: the error
// goes to the sysop's console, which those bytes must not drive.
TEST(KitDropFile, BadFirstLineIsQuotedWithoutControlBytes) {
    struct {
        bool (*parse)(const char*, size_t, DropInfo*, char*, size_t);
        const char* text;
        const char* quoted;
    } cases[] = {
        {drop_parse_door32, "\x1b]0;owned\x07\x1b[2J\n5\n", "\"?]0;owned??[2J\""},
        {drop_parse_doorsys,
         "\x1b"
         "c\x9b"
         "5n\n",
         "\"?c?5n\""},
        {drop_parse_dorinfo, "BBS\nSys\nOp\nCOM\x08\x7f\n", "\"COM??\""},
    };
    for (const auto& c : cases) {
        DropInfo info;
        char error[256] = "";
        EXPECT_FALSE(c.parse(c.text, std::strlen(c.text), &info, error, sizeof error));
        EXPECT_NE(std::string(error).find(c.quoted), std::string::npos) << error;
        for (const char* p = error; *p; ++p) {
            unsigned char byte = static_cast<unsigned char>(*p);
            EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << error;
        }
    }
}

#ifndef _WIN32
// A FIFO (or any other file that is no regular file) named as the drop file
// or found in its directory is refused at once: opening it would block the
// start before any timer exists.
TEST_F(KitDropDirectory, OnlyRegularFilesAreRead) {
    std::string fifo = dir + "/DOOR32.SYS";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    char found[KIT_PATH_SIZE] = "";
    EXPECT_FALSE(drop_find(fifo.c_str(), KIT_UNSET, found, sizeof found, error, sizeof error));
    EXPECT_NE(std::string(error).find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(drop_find(dir.c_str(), KIT_UNSET, found, sizeof found, error, sizeof error));
    DropInfo info;
    EXPECT_FALSE(drop_load(fifo.c_str(), &info, error, sizeof error));
    EXPECT_NE(std::string(error).find("not a regular file"), std::string::npos) << error;
    EXPECT_FALSE(drop_load("/dev/null/DOOR32.SYS", &info, error, sizeof error));
    put("DOOR.SYS", DOORSYS_31); // the next name in the search is still found
    EXPECT_EQ(find(KIT_UNSET), "DOOR.SYS");
}
#endif

#ifdef _WIN32
// Drop-file paths as Windows BBSes pass them: the kind comes from the last
// part whichever slash precedes it.
TEST(KitDropFile, WindowsPathsNameTheirKind) {
    struct {
        const char* path;
        bool known;
        DropKind kind;
    } cases[] = {
        {"C:\\sbbs\\node1\\DOOR32.SYS", true, DROP_DOOR32},
        {"C:/sbbs/node1/door.sys", true, DROP_DOORSYS},
        {"C:\\BBS Files\\node 1\\dorinfo1.def", true, DROP_DORINFO},
        {"\\\\server\\bbs\\node1\\DOOR32.SYS", true, DROP_DOOR32},
        {"C:DOOR32.SYS", true, DROP_DOOR32},
        {"C:\\sbbs/node1\\Door.Sys", true, DROP_DOORSYS},
        {"C:\\sbbs\\node1\\", false, DROP_DOOR32}, // a directory
        {"C:\\sbbs\\DOOR32.SYS\\notes.txt", false, DROP_DOOR32},
    };
    for (const auto& c : cases) {
        DropKind kind = DROP_DOOR32;
        EXPECT_EQ(drop_kind_of(c.path, &kind), c.known) << c.path;
        if (c.known) {
            EXPECT_EQ(kind, c.kind) << c.path;
        }
    }
}

// The same forms on real files: a directory with a space in a folder of its
// own, named with backslashes, forward slashes, a trailing backslash, and
// the long-path (\\?\) prefix; each finds and reads the one DOOR32.SYS.
TEST(KitDropFile, WindowsPathsFindAndReadTheFile) {
    namespace fs = std::filesystem;
    fs::path root =
        fs::temp_directory_path() / ("quilt drop " + std::to_string(GetCurrentProcessId()));
    fs::path node = root / "node 1";
    fs::create_directories(node);
    {
        FILE* file = std::fopen((node / "DOOR32.SYS").string().c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(DOOR32, file);
        std::fclose(file);
    }
    std::string back = fs::absolute(node).string(); // C:\...\node 1
    std::string forward = back;
    for (char& c : forward) {
        c = c == '\\' ? '/' : c;
    }
    const std::string cases[] = {
        back + "\\DOOR32.SYS",
        back + "\\door32.sys",
        back,
        back + "\\",
        forward + "/DOOR32.SYS",
        forward + "/",
        "\\\\?\\" + back + "\\DOOR32.SYS",
    };
    for (const std::string& path : cases) {
        char found[KIT_PATH_SIZE] = "";
        char error[KIT_PATH_SIZE + 256] = "";
        ASSERT_TRUE(drop_find(path.c_str(), KIT_UNSET, found, sizeof found, error, sizeof error))
            << path << ": " << error;
        DropInfo info;
        EXPECT_TRUE(drop_load(found, &info, error, sizeof error)) << path << ": " << error;
        EXPECT_EQ(info.kind, DROP_DOOR32) << path;
        EXPECT_EQ(info.node, 3) << path;
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

TEST(KitLink, SocketsAreToldFromPipes) {
    // link_fd_is_socket starts Winsock itself, as it must for an inherited
    // SOCKET; the test needs it earlier to make one.
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    HANDLE read_end = nullptr;
    HANDLE write_end = nullptr;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    EXPECT_TRUE(link_fd_is_socket(static_cast<int>(s)));
    EXPECT_FALSE(link_fd_is_socket(static_cast<int>(reinterpret_cast<uintptr_t>(read_end))));
    closesocket(s);
    CloseHandle(read_end);
    CloseHandle(write_end);
    EXPECT_FALSE(link_fd_is_socket(static_cast<int>(s)));
    EXPECT_FALSE(link_fd_is_socket(-1));
    WSACleanup();
}
#else
TEST(KitLink, SocketsAreToldFromPipes) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    EXPECT_TRUE(link_fd_is_socket(pair[0]));
    EXPECT_FALSE(link_fd_is_socket(pipe_fds[0]));
    for (int fd : {pair[0], pair[1], pipe_fds[0], pipe_fds[1]}) {
        close(fd);
    }
    EXPECT_FALSE(link_fd_is_socket(pair[0]));
}
#endif

} // namespace
