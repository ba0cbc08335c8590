// A hostile server against the client's bounds: replies that trickle, flood
// or never end, transfers that crawl, connects that hang, the cancel check,
// and the failure texts that say why.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ftp/wait.h"
#include "tests/ftp/ftp_fixture.h"

#ifndef _WIN32
#include <sys/socket.h>
#endif

namespace {

constexpr int BOUND_TIMEOUT_MS = 300;    // the client's time-out in these cases
constexpr int64_t CANCEL_BOUND_MS = 500; // a cancel ends the wait this fast
// Every hostile script below would hold a client without bounds for far
// longer than this; a bounded client is done well within it.
constexpr int64_t HELD_MS = 1500;

const Script LOGIN = script_login(TEST_PASSWORD);

int64_t now_ms() {
    return ftp_now_ms();
}

// bytes sent one piece of `piece` bytes every `every_ms`.
Script trickle(const std::string& bytes, size_t piece, long every_ms) {
    Script s;
    for (size_t i = 0; i < bytes.size(); i += piece) {
        s.push_back(step_send(bytes.substr(i, piece)));
        s.push_back(step_pause(every_ms));
    }
    return s;
}

Script repeat(const std::string& line, int times) {
    std::string all;
    for (int i = 0; i < times; ++i) {
        all += line;
    }
    return {step_send(all)};
}

Script login_after_greeting() {
    return Script(LOGIN.begin() + 1, LOGIN.end());
}

struct BoundsTest : FtpTest {
    // The server's own complaints do not count here: it sends into a
    // connection the client has rightly given up on.
    void finish_hostile() {
        ftp_disconnect();
        server.reset();
    }
    std::string detail() {
        return ftp_fail_detail();
    }
};

TEST_F(BoundsTest, GreetingMustBeWholeWithinItsBounds) {
    std::string long_line = "220-" + std::string(1000, 'x') + "\r\n";
    Script line_by_line;
    for (int i = 0; i < 40; ++i) {
        line_by_line.push_back(step_send("220-line\r\n"));
        line_by_line.push_back(step_pause(50));
    }
    struct {
        const char* name;
        Script greeting;
        int result;
        const char* why; // start of the failure's detail
    } cases[] = {
        {"silent server", {}, 0, "greeting: timed out"},
        {"one byte at a time", trickle("220 slow greeting that never hurries\r\n", 1, 50), 0,
         "greeting: timed out"},
        {"multi-line, a line at a time", line_by_line, 0, "greeting: timed out"},
        {"second line never ends",
         join({{step_send("220-first\r\n")}, trickle("220-still going", 1, 60)}), 0,
         "greeting: timed out"},
        {"endless multi-line greeting", repeat("220-more\r\n", 1500), 0,
         "greeting: reply over 65536 bytes or 1000 lines"},
        {"over 64 KiB in long lines", repeat(long_line, 70), 0,
         "greeting: reply over 65536 bytes or 1000 lines"},
        {"a line that never ends",
         {step_send("220 " + std::string(100000, 'y'))},
         0,
         "greeting: reply over 65536 bytes or 1000 lines"},
        {"1000 lines are still a greeting",
         join({repeat("220-more\r\n", 999), {step_send("220 ready\r\n")}, login_after_greeting()}),
         1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.greeting, BOUND_TIMEOUT_MS);
        int64_t started = now_ms();
        EXPECT_EQ(ftp_connect(), c.result);
        EXPECT_LT(now_ms() - started, HELD_MS);
        EXPECT_EQ(ftp_connected(), c.result == 1);
        if (c.result == 0) {
            EXPECT_EQ(ftp_last_failure().kind, FTP_FAILURE_ERROR);
            EXPECT_EQ(detail(), c.why);
        }
        finish_hostile();
    }
}

TEST_F(BoundsTest, TransferFailsOnATrickleButNotOnASteadyFlow) {
    Script crawl;
    for (int i = 0; i < 30; ++i) {
        crawl.push_back(step_data(std::string(100, 'c')));
        crawl.push_back(step_pause(100));
    }
    Script steady;
    for (int i = 0; i < 10; ++i) {
        steady.push_back(step_data(std::string(8192, 's')));
        steady.push_back(step_pause(100));
    }
    steady.push_back(step(StepKind::data_close));
    struct {
        const char* name;
        Script after_login;
        long length; // -1: the transfer fails
        const char* why;
    } cases[] = {
        {"PASV reply trickles",
         join({{step_expect("PASV")},
               trickle("227 Entering Passive Mode (127,0,0,1,1,1)\r\n", 1, 50)}),
         -1, "PASV: timed out"},
        {"listing crawls at 1 KB a second", script_transfer("LIST /", crawl, ""), -1,
         "LIST /: data: timed out (under 4096 bytes in 300 ms)"},
        {"short file whose end never comes",
         script_transfer("LIST /", {step_data("abc"), step(StepKind::data_wait_close)}, ""), -1,
         "LIST /: data: timed out (under 4096 bytes in 300 ms)"},
        {"completion reply trickles",
         join({script_transfer("LIST /", {step_data("abc"), step(StepKind::data_close)}, ""),
               trickle("226 done, slowly\r\n", 1, 50)}),
         -1, "LIST /: completion: timed out"},
        {"80 KiB at 80 KiB a second is no trickle", script_transfer("LIST /", steady), 81920, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(join({LOGIN, c.after_login}), BOUND_TIMEOUT_MS);
        ASSERT_EQ(ftp_connect(), 1);
        int64_t started = now_ms();
        FileBuffer got = ftp_transfer("LIST /");
        if (c.length < 0) {
            EXPECT_LT(now_ms() - started, HELD_MS);
            EXPECT_EQ(got.bytes, nullptr);
            EXPECT_EQ(ftp_last_failure().kind, FTP_FAILURE_ERROR);
            EXPECT_EQ(detail(), c.why);
        } else {
            ASSERT_NE(got.bytes, nullptr);
            EXPECT_EQ(got.length, c.length);
        }
        finish_hostile();
    }
}

// A cancel check that answers yes from a moment on.
struct CancelFrom {
    int64_t at_ms;
};

bool cancel_from(void* context) {
    return now_ms() >= static_cast<CancelFrom*>(context)->at_ms;
}

TEST_F(BoundsTest, CancelEndsAnyWaitAndTheNextRequestReconnects) {
    Script list_ok = script_transfer("LIST /", {step_data("ok"), step(StepKind::data_close)});
    Script again = join({{step_expect("QUIT"), step(StepKind::accept)}, LOGIN, list_ok});
    struct {
        const char* name;
        Script before_cancel;
        bool while_connecting;
    } cases[] = {
        {"silent greeting", {}, true},
        {"slow listing",
         join({LOGIN,
               script_transfer("LIST /", {step_data("x"), step(StepKind::data_wait_close)}, "")}),
         false},
        {"silent reply to PASV", join({LOGIN, {step_expect("PASV")}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(join({c.before_cancel, again}), TEST_TIMEOUT_MS);
        if (!c.while_connecting) {
            ASSERT_EQ(ftp_connect(), 1);
        }
        CancelFrom cancel{now_ms() + 150};
        ftp_set_cancel(cancel_from, &cancel);
        bool failed = c.while_connecting ? ftp_connect() == 0 : !ftp_transfer("LIST /").bytes;
        EXPECT_TRUE(failed);
        EXPECT_LT(now_ms() - cancel.at_ms, CANCEL_BOUND_MS);
        EXPECT_EQ(ftp_last_failure().kind, FTP_FAILURE_CANCELLED);
        EXPECT_FALSE(ftp_connected()); // reset: the next request connects anew
        ftp_set_cancel(nullptr, nullptr);
        FileBuffer next = ftp_transfer("LIST /");
        ASSERT_NE(next.bytes, nullptr);
        EXPECT_EQ(std::string(next.bytes.get()), "ok");
        finish();
    }
}

TEST_F(BoundsTest, FailuresSayWhereAndWhy) {
    int closed_port = 0;
    NetSocket probe = net_listen_loopback(&closed_port);
    ASSERT_NE(probe, NET_INVALID);
    net_close(probe);
    struct {
        const char* name;
        Script script;
        const char* command; // nullptr: only the login
        std::string why;     // the text after "archive HOST:PORT: "
    } cases[] = {
        {"login refused",
         {step_reply("220 hi"), step_expect("USER anonymous"), step_reply("530 no anonymous")},
         nullptr,
         "login refused: 530 no anonymous"},
        {"control bytes in the server's words",
         {step_reply("421 \x1b]0;owned\x07\x1b[2J")},
         nullptr,
         "greeting refused: 421 ?]0;owned??[2J"},
        {"PASV refused", join({LOGIN, {step_expect("PASV"), step_reply("502 not here")}}), "RETR f",
         "PASV refused: 502 not here"},
        {"file refused",
         join({LOGIN,
               {step_expect("PASV"), step_pasv(), step_expect("RETR f"),
                step_reply("550 no such file")}}),
         "RETR f", "RETR f refused: 550 no such file"},
        {"data reset",
         join({LOGIN,
               {step_expect("PASV"), step_pasv(), step_expect("RETR f"), step_reply("150 ok"),
                step_data("abc"), step(StepKind::data_close), step_reply("426 aborted")}}),
         "RETR f", "RETR f not completed: 426 aborted"},
        {"data port closed",
         join({LOGIN,
               {step_expect("PASV"),
                step_pasv("227 ok (127,0,0,1," + std::to_string(closed_port / 256) + "," +
                          std::to_string(closed_port % 256) + ")")}}),
         "RETR f", "data connection to port " + std::to_string(closed_port) + ": connect: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.script);
        std::string archive = "archive 127.0.0.1:" + std::to_string(server->port()) + ": ";
        int connected = ftp_connect();
        if (c.command != nullptr) {
            ASSERT_EQ(connected, 1);
            EXPECT_EQ(ftp_transfer(c.command).bytes, nullptr);
        }
        const FtpFailure& f = ftp_last_failure();
        EXPECT_EQ(f.kind, FTP_FAILURE_ERROR);
        std::string text = f.text;
        EXPECT_EQ(text.substr(0, archive.size()), archive);
        // The operating system's words differ between systems: only their
        // presence is checked.
        std::string rest = text.substr(std::min(text.size(), archive.size()));
        EXPECT_EQ(rest.substr(0, c.why.size()), c.why);
        EXPECT_GT(rest.size(), c.why.back() == ' ' ? c.why.size() : c.why.size() - 1);
        finish_hostile();
    }

    std::string service = std::to_string(closed_port);
    ftp_configure({"127.0.0.1", service.c_str(), TEST_PASSWORD, TEST_TIMEOUT_MS});
    EXPECT_EQ(ftp_connect(), 0);
    std::string refused = ftp_last_failure().text;
    EXPECT_EQ(refused.substr(0, refused.find(": connect: ")), "archive 127.0.0.1:" + service);
    EXPECT_GT(refused.size(), refused.find(": connect: ") + 11);
    ftp_configure({"name.that.does.not.resolve.invalid", "21", TEST_PASSWORD, TEST_TIMEOUT_MS});
    EXPECT_EQ(ftp_connect(), 0);
    EXPECT_EQ(std::string(ftp_last_failure().text)
                  .rfind("archive name.that.does.not.resolve.invalid:21: name not found: ", 0),
              0u);
}

std::vector<std::string> reports;

void collect_report(const FtpFailure& failure) {
    reports.push_back(failure.text);
}

// One line for each failed connect or transfer as it happens, a mended
// first try included; nothing twice, nothing for a cancel.
TEST_F(BoundsTest, EachFailureIsReportedOnce) {
    reports.clear();
    ftp_set_report(collect_report);
    Script refused = {step_expect("PASV"), step_pasv(), step_expect("LIST /y"),
                      step_reply("550 not now")};
    serve(join(
        {LOGIN,
         refused,
         {step_expect("QUIT"), step(StepKind::accept)},
         LOGIN,
         script_transfer("LIST /y", {step_data("- 1 o g 1 a 1 1 f\n"), step(StepKind::data_close)}),
         {step_expect("PASV")}}));
    ASSERT_EQ(ftp_connect(), 1);
    ASSERT_NE(listing_fetch("/y"), nullptr); // the retry mends it: one report
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("LIST /y refused: 550 not now"), std::string::npos);

    EXPECT_EQ(listing_fetch(("/" + std::string(400, 'p')).c_str()), nullptr);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(reports[1].find("not sent"), std::string::npos);

    CancelFrom cancel{now_ms()};
    ftp_set_cancel(cancel_from, &cancel);
    EXPECT_EQ(ftp_transfer("LIST /z").bytes, nullptr);
    ftp_set_cancel(nullptr, nullptr);
    EXPECT_EQ(reports.size(), 2u);
    finish_hostile();

    int port = 0;
    NetSocket probe = net_listen_loopback(&port);
    net_close(probe);
    std::string service = std::to_string(port);
    ftp_configure({"127.0.0.1", service.c_str(), TEST_PASSWORD, TEST_TIMEOUT_MS});
    EXPECT_EQ(ftp_transfer("LIST /").bytes, nullptr); // its connect fails: reported once
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[2].find(": connect: "), std::string::npos);
    ftp_set_report(nullptr);
}

#ifndef _WIN32
// A listener whose accept queue is full drops new SYNs, so a connect to it
// hangs: only the connect time-out or the cancel check ends it.
TEST_F(BoundsTest, HangingConnectEndsAtItsTimeOutOrCancel) {
    int port = 0;
    NetSocket listener = net_listen_loopback(&port);
    ASSERT_NE(listener, NET_INVALID);
    ASSERT_EQ(listen(listener, 0), 0);
    std::string service = std::to_string(port);
    std::vector<NetSocket> queued;
    NetReason why;
    NetSocket s = NET_INVALID;
    for (int i = 0; i < 8; ++i) {
        s = net_connect("127.0.0.1", service.c_str(), TEST_TIMEOUT_MS, 200, NetStop{}, &why);
        if (s == NET_INVALID) {
            break;
        }
        queued.push_back(s);
    }
    ASSERT_EQ(s, NET_INVALID) << "the accept queue never filled";
    EXPECT_STREQ(why.text, "connect: timed out");

    struct {
        const char* name;
        int timeout_ms;
        int connect_timeout_ms;
        int64_t at_least_ms;
    } cases[] = {
        {"ConnectTimeoutMs bounds the connect", TEST_TIMEOUT_MS, 300, 250},
        {"0 falls back to the time-out", 300, 0, 250},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ftp_configure(
            {"127.0.0.1", service.c_str(), TEST_PASSWORD, c.timeout_ms, c.connect_timeout_ms});
        int64_t started = now_ms();
        EXPECT_EQ(ftp_connect(), 0);
        int64_t took = now_ms() - started;
        EXPECT_GE(took, c.at_least_ms);
        EXPECT_LT(took, HELD_MS);
        EXPECT_EQ(detail(), "connect: timed out");
    }

    ftp_configure({"127.0.0.1", service.c_str(), TEST_PASSWORD, TEST_TIMEOUT_MS, 60000});
    CancelFrom cancel{now_ms() + 150};
    ftp_set_cancel(cancel_from, &cancel);
    EXPECT_EQ(ftp_connect(), 0);
    EXPECT_LT(now_ms() - cancel.at_ms, CANCEL_BOUND_MS);
    EXPECT_EQ(ftp_last_failure().kind, FTP_FAILURE_CANCELLED);
    ftp_set_cancel(nullptr, nullptr);
    for (NetSocket q : queued) {
        net_close(q);
    }
    net_close(listener);
}
#endif

} // namespace
