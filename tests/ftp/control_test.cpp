// Control connection against the scripted server: the line and reply reader
// with hostile framing, the login's branches, reconnects, command cutting.
#include <string>

#include "tests/ftp/ftp_fixture.h"

namespace {

using ControlTest = FtpTest;
const Script LOGIN = script_login(TEST_PASSWORD);

TEST_F(ControlTest, RepliesAreFramedWhateverTheReceives) {
    const std::string long_line = "200 " + std::string(1496, 'x');
    struct {
        const char* name;
        Script reply;
        int code;
        std::string dest;
        int next_code; // a second ftp_read_reply; 0: none
        std::string next_dest;
    } cases[] = {
        {"single line", {step_reply("200 ok")}, 200, "200 ok", 0, ""},
        {"multi-line ends at code and space",
         {step_send("211-first\r\n211-more\r\nplain text\r\n 211 indented\r\n211 end\r\n")},
         211,
         "211 end",
         0,
         ""},
        {"multi-line tag need not be digits",
         {step_send("abc-first\r\nabc-x\r\nabc end\r\n")},
         0,
         "abc end",
         0,
         ""},
        {"bare code", {step_send("230\r\n")}, 230, "230", 0, ""},
        {"CR and LF in two receives",
         {step_send("200 split\r"), step_pause(30), step_send("\n")},
         200,
         "200 split",
         0,
         ""},
        {"code split across receives",
         {step_send("2"), step_pause(30), step_send("00 late\r\n")},
         200,
         "200 late",
         0,
         ""},
        {"two replies in one receive",
         {step_send("200 one\r\n201 two\r\n")},
         200,
         "200 one",
         201,
         "201 two"},
        {"bare line feed", {step_send("\n")}, 0, "", 0, ""},
        {"CR inside a line stays", {step_send("200 a\rb\r\n")}, 200, "200 a\rb", 0, ""},
        {"1500 characters cut to 1023",
         {step_reply(long_line)},
         200,
         long_line.substr(0, 1023),
         0,
         ""},
        {"4095 bytes without LF discarded",
         {step_send(std::string(4095, 'x')), step_reply("200 after")},
         200,
         "200 after",
         0,
         ""},
        {"20-digit code stays defined",
         {step_reply("99999999999999999999 big")},
         2147483647,
         "99999999999999999999 big",
         0,
         ""},
        {"peer closes inside a multi-line reply",
         {step_send("211-first\r\n211-second\r\n"), step(StepKind::drop)},
         211,
         "211-second",
         -1,
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(join({LOGIN, {step_expect("NOOP")}, c.reply}));
        ASSERT_EQ(ftp_connect(), 1);
        char dest[FTP_LINE_SIZE] = "untouched";
        EXPECT_EQ(ftp_command("NOOP", dest, sizeof dest), c.code);
        EXPECT_EQ(std::string(dest), c.dest);
        if (c.next_code != 0) {
            char next[FTP_LINE_SIZE] = "";
            EXPECT_EQ(ftp_read_reply(next, sizeof next), c.next_code);
            EXPECT_EQ(std::string(next), c.next_dest);
        }
        finish();
    }
}

TEST_F(ControlTest, DestinationIsCutAndAFailedReadLeavesItAlone) {
    serve(join(
        {LOGIN, {step_expect("NOOP"), step_reply("200 a longer text"), step(StepKind::drop)}}));
    ASSERT_EQ(ftp_connect(), 1);
    char dest[8];
    EXPECT_EQ(ftp_command("NOOP", dest, sizeof dest), 200);
    EXPECT_EQ(std::string(dest), "200 a l");
    EXPECT_EQ(ftp_read_reply(dest, sizeof dest), -1);
    EXPECT_EQ(std::string(dest), "200 a l");
    EXPECT_EQ(ftp_command("NOOP", dest, sizeof dest), -1); // broken stays broken
    EXPECT_TRUE(ftp_connected());
    finish();
}

TEST_F(ControlTest, LoginFollowsTheReplies) {
    struct {
        const char* name;
        Script server;
        int result;
        std::vector<std::string> commands;
    } cases[] = {
        {"331 then 230", LOGIN, 1, {"USER anonymous", "PASS guest@example.org", "TYPE I", "QUIT"}},
        {"multi-line greeting",
         {step_send("220-Welcome\r\n220-to the archive\r\n220 ready\r\n"),
          step_expect("USER anonymous"), step_reply("230 no password needed"),
          step_expect("TYPE I"), step_reply("200 ok")},
         1,
         {"USER anonymous", "TYPE I", "QUIT"}},
        {"USER answered 230 sends no PASS",
         {step_reply("220 hi"), step_expect("USER anonymous"), step_reply("230 in"),
          step_expect("TYPE I"), step_reply("200 ok")},
         1,
         {"USER anonymous", "TYPE I", "QUIT"}},
        {"TYPE I refused still logs in",
         {step_reply("220 hi"), step_expect("USER anonymous"), step_reply("230 in"),
          step_expect("TYPE I"), step_reply("504 no binary here")},
         1,
         {"USER anonymous", "TYPE I", "QUIT"}},
        {"USER answered 530",
         {step_reply("220 hi"), step_expect("USER anonymous"), step_reply("530 no anonymous")},
         0,
         {"USER anonymous", "QUIT"}},
        {"PASS answered 530",
         {step_reply("220 hi"), step_expect("USER anonymous"), step_reply("331 pw"),
          step_expect("PASS guest@example.org"), step_reply("530 bad")},
         0,
         {"USER anonymous", "PASS guest@example.org", "QUIT"}},
        {"greeting 421", {step_reply("421 too many users")}, 0, {"QUIT"}},
        {"closed before the greeting", {step(StepKind::drop)}, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(c.server);
        EXPECT_EQ(ftp_connect(), c.result);
        EXPECT_EQ(ftp_connected(), c.result == 1);
        EXPECT_EQ(finish(), c.commands);
    }
}

TEST_F(ControlTest, ReconnectSendsQuitOnTheOldConnectionFirst) {
    serve(join({LOGIN, {step_expect("QUIT"), step(StepKind::accept)}, LOGIN}));
    ASSERT_EQ(ftp_connect(), 1);
    ASSERT_EQ(ftp_connect(), 1);
    const std::vector<std::string> login = {"USER anonymous", "PASS guest@example.org", "TYPE I"};
    std::vector<std::string> expected = login;
    expected.push_back("QUIT");
    expected.insert(expected.end(), login.begin(), login.end());
    expected.push_back("QUIT");
    EXPECT_EQ(finish(), expected);
}

TEST_F(ControlTest, NothingListeningFailsTheConnect) {
    int port = 0;
    NetSocket probe = net_listen_loopback(&port);
    ASSERT_NE(probe, NET_INVALID);
    net_close(probe);
    std::string service = std::to_string(port);
    ftp_configure({"127.0.0.1", service.c_str(), TEST_PASSWORD, TEST_TIMEOUT_MS});
    EXPECT_EQ(tcp_connect("127.0.0.1", service.c_str()), NET_INVALID);
    EXPECT_EQ(tcp_connect("name.that.does.not.resolve.invalid", "21"), NET_INVALID);
    EXPECT_EQ(ftp_connect(), 0);
    EXPECT_FALSE(ftp_connected());
    EXPECT_EQ(ftp_transfer("LIST /").bytes, nullptr);
}

TEST_F(ControlTest, LongCommandKeepsItsLineEnd) {
    serve(join({LOGIN, {step_expect(std::string(597, 'n')), step_reply("500 what")}}));
    ASSERT_EQ(ftp_connect(), 1);
    EXPECT_EQ(ftp_command(std::string(700, 'n').c_str(), nullptr, 0), 500);
    finish();
}

TEST_F(ControlTest, SilentServerTimesOut) {
    serve(join({LOGIN, {step_expect("NOOP")}}), STALL_TIMEOUT_MS);
    ASSERT_EQ(ftp_connect(), 1);
    EXPECT_EQ(ftp_command("NOOP", nullptr, 0), -1);
    finish();
}

} // namespace
