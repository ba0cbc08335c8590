// A scripted FTP server per test, the client configured for it, and helpers
// to build scripts. Every script ends by reading until the client closes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ftp/control.h"
#include "ftp/listing.h"
#include "ftp/transfer.h"
#include "net/net.h"
#include "tests/support/scripted_ftp.h"

constexpr const char* TEST_PASSWORD = "guest@example.org";
constexpr int TEST_TIMEOUT_MS = 5000; // generous: a prompt server never nears it
constexpr int STALL_TIMEOUT_MS = 200; // for the cases where the server stalls

using Script = std::vector<ScriptStep>;

inline Script join(std::initializer_list<Script> parts) {
    Script all;
    for (const Script& p : parts) {
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

// PASV answered with the data port, the command answered 150, the data
// steps, then the completion reply.
inline Script script_transfer(const std::string& command, const Script& data,
                              const std::string& completion = "226 done") {
    Script s = {step_expect("PASV"), step_pasv(), step_expect(command), step_reply("150 opening")};
    s.insert(s.end(), data.begin(), data.end());
    if (!completion.empty()) {
        s.push_back(step_reply(completion));
    }
    return s;
}

inline std::string pattern_text(long count) {
    std::string s(static_cast<size_t>(count), '\0');
    for (long i = 0; i < count; ++i) {
        s[static_cast<size_t>(i)] = scripted_pattern(i);
    }
    return s;
}

struct FtpTest : ::testing::Test {
    std::unique_ptr<ScriptedFtp> server;

    void SetUp() override {
        net_startup(); // Winsock, for the client and the scripted server
        ftp_disconnect();
        listing_cache_clear();
    }
    void TearDown() override {
        ftp_disconnect();
        server.reset();
        listing_cache_clear();
        net_cleanup();
    }
    void serve(Script steps, int timeout_ms = TEST_TIMEOUT_MS) {
        ftp_disconnect();
        server.reset();
        steps.push_back(step(StepKind::wait_close));
        server = std::make_unique<ScriptedFtp>(std::move(steps));
        std::string port = std::to_string(server->port());
        ftp_configure({"127.0.0.1", port.c_str(), TEST_PASSWORD, timeout_ms});
    }
    // Closes the client's side and returns what the server saw; the script
    // must have run to its end without a mismatch.
    std::vector<std::string> finish() {
        ftp_disconnect();
        server->finish();
        EXPECT_EQ(server->errors, std::vector<std::string>{});
        return server->commands;
    }
};
