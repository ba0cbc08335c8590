// The client against a real FTP server: pyftpdlib serving a generated tree,
// started as a child process for this test program and always stopped.
#include <gtest/gtest.h>

#include <string>

#include "ftp/control.h"
#include "ftp/listing.h"
#include "ftp/transfer.h"
#include "tests/ftp/ftp_fixture.h"

#ifndef _WIN32
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr long BIG_SIZE = 2 * 1024 * 1024; // the 2 MiB file

// A pyftpdlib child on a temporary tree; its stdin is our pipe, so it also
// ends if this process dies.
struct RealServer {
    std::string root;
    std::string port;
    pid_t pid = -1;
    int to_child = -1;

    bool start() {
        char dir[] = "/tmp/quilt-ftp-XXXXXX";
        if (mkdtemp(dir) == nullptr) {
            return false;
        }
        root = dir;
        std::string pack = root + "/pack/1996/blocktronics";
        std::string mk = "mkdir -p '" + pack + "' '" + root + "/pack/1997'";
        if (std::system(mk.c_str()) != 0) {
            return false;
        }
        std::ofstream(pack + "/MOON.ANS") << "\x1b[1;31mmoon";
        std::ofstream(pack + "/with space.txt") << "hi";
        std::ofstream big(pack + "/BIG.BIN", std::ios::binary);
        big << pattern_text(BIG_SIZE);
        big.close();

        int in_pipe[2], out_pipe[2];
        if (pipe(in_pipe) != 0 || pipe(out_pipe) != 0) {
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, in_pipe[1]);
        posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
        std::string script = std::string(QUILT_SOURCE_DIR) + "/tests/support/serve_ftp_tree.py";
        char* argv[] = {const_cast<char*>("/usr/bin/python3"), const_cast<char*>(script.c_str()),
                        const_cast<char*>(root.c_str()), nullptr};
        int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(in_pipe[0]);
        close(out_pipe[1]);
        to_child = in_pipe[1];
        if (rc != 0) {
            pid = -1;
            close(out_pipe[0]);
            return false;
        }
        FILE* out = fdopen(out_pipe[0], "r");
        char line[32] = "";
        bool ok = out != nullptr && std::fgets(line, sizeof line, out) != nullptr;
        if (out != nullptr) {
            std::fclose(out);
        }
        port = std::to_string(std::atoi(line));
        return ok && std::atoi(line) > 0;
    }

    ~RealServer() {
        if (to_child >= 0) {
            close(to_child);
        }
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!root.empty()) {
            std::system(("rm -rf '" + root + "'").c_str());
        }
    }
};

struct RealServerTest : ::testing::Test {
    static RealServer* server;
    static void SetUpTestSuite() {
        server = new RealServer;
        if (!server->start()) {
            delete server;
            server = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(server, nullptr)
            << "pyftpdlib did not start (/usr/bin/python3, python3-pyftpdlib)";
        listing_cache_clear();
        ftp_configure({"127.0.0.1", server->port.c_str(), TEST_PASSWORD, TEST_TIMEOUT_MS});
        ASSERT_EQ(ftp_connect(), 1);
    }
    void TearDown() override {
        ftp_disconnect();
        listing_cache_clear();
    }
};
RealServer* RealServerTest::server = nullptr;

TEST_F(RealServerTest, ListingOfRealOutputParses) {
    const Listing* years = listing_fetch("/pack");
    ASSERT_NE(years, nullptr);
    ASSERT_EQ(years->count, 2);
    EXPECT_STREQ(years->entries[0].name, "1996");
    EXPECT_EQ(years->entries[0].is_dir, 1);
    const Listing* pack = listing_fetch("/pack/1996/blocktronics");
    ASSERT_NE(pack, nullptr);
    ASSERT_EQ(pack->count, 3);
    EXPECT_STREQ(pack->entries[0].name, "BIG.BIN");
    EXPECT_EQ(pack->entries[0].size, BIG_SIZE);
    EXPECT_STREQ(pack->entries[1].name, "MOON.ANS");
    EXPECT_EQ(pack->entries[1].size, 11);
    EXPECT_EQ(pack->entries[1].is_dir, 0);
    EXPECT_STREQ(pack->entries[2].name, "with space.txt");
}

TEST_F(RealServerTest, RetrieveIsByteExactAndMissingFileFails) {
    FileBuffer big = ftp_transfer("RETR /pack/1996/blocktronics/BIG.BIN");
    ASSERT_NE(big.bytes, nullptr);
    ASSERT_EQ(big.length, BIG_SIZE);
    EXPECT_TRUE(std::string(big.bytes.get(), static_cast<size_t>(big.length)) ==
                pattern_text(BIG_SIZE));
    EXPECT_EQ(ftp_transfer("RETR /pack/1996/blocktronics/NOPE.ANS").bytes, nullptr);
    FileBuffer moon = ftp_transfer("RETR /pack/1996/blocktronics/MOON.ANS");
    ASSERT_NE(moon.bytes, nullptr);
    EXPECT_STREQ(moon.bytes.get(), "\x1b[1;31mmoon");
}

} // namespace
#endif
