// Passive transfers against the scripted server: the 227 forms, the replies
// to the command, sizes around the block's growth, and every way a data
// connection can end.
#include <algorithm>
#include <string>

#include "tests/ftp/ftp_fixture.h"

namespace {

using TransferTest = FtpTest;
const Script LOGIN = script_login(TEST_PASSWORD);

TEST_F(TransferTest, PassiveReplyGivesOnlyThePort) {
    struct {
        const char* name;
        std::string reply;
        bool ok;
    } cases[] = {
        {"host named in the reply is not used", "227 Entering Passive Mode (127,9,8,7,{p1},{p2})",
         true},
        {"spaces before numbers", "227 ok ( 127, 0, 0, 1,\t{p1}, {p2})", true},
        {"no parenthesis", "227 Entering Passive Mode 127,0,0,1,{p1},{p2}", false},
        {"five numbers", "227 (127,0,0,1,{p1})", false},
        {"space before a comma", "227 (127,0,0 ,1,{p1},{p2})", false},
        {"host number over 255", "227 (127,0,0,256,{p1},{p2})", false},
        {"port number over 255", "227 (127,0,0,1,256,{p2})", false},
        {"negative number", "227 (127,0,0,1,-1,{p2})", false},
        {"20-digit number", "227 (127,0,0,1,99999999999999999999,{p2})", false},
        {"port 0", "227 (127,0,0,1,0,0)", false},
        {"PASV refused", "502 no passive here", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script s = join({LOGIN, {step_expect("PASV"), step_pasv(c.reply)}});
        if (c.ok) {
            s = join({s,
                      {step_expect("RETR f"), step_reply("150 here"), step_data("hello"),
                       step(StepKind::data_close), step_reply("226 done")}});
        }
        serve(s);
        ASSERT_EQ(ftp_connect(), 1);
        FileBuffer got = ftp_transfer("RETR f");
        if (c.ok) {
            ASSERT_NE(got.bytes, nullptr);
            EXPECT_EQ(std::string(got.bytes.get(), static_cast<size_t>(got.length)), "hello");
        } else {
            EXPECT_EQ(got.bytes, nullptr);
        }
        EXPECT_TRUE(ftp_connected()); // left open in every outcome
        finish();
    }
}

TEST_F(TransferTest, CompleteTransfersArriveByteExact) {
    struct {
        const char* name;
        const char* opening;
        long size;
    } cases[] = {
        {"empty", "150 here", 0},
        {"125 accepted like 150", "125 already open", 5},
        {"49152 bytes: the first block", "150 here", 49152},
        {"49153 bytes: one growth", "150 here", 49153},
        {"2 MiB", "150 here", 2097152},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(join(
            {LOGIN,
             {step_expect("PASV"), step_pasv(), step_expect("RETR f"), step_reply(c.opening),
              step_data_pattern(c.size), step(StepKind::data_close), step_reply("226 done")}}));
        ASSERT_EQ(ftp_connect(), 1);
        FileBuffer got = ftp_transfer("RETR f");
        ASSERT_NE(got.bytes, nullptr);
        ASSERT_EQ(got.length, c.size);
        EXPECT_EQ(got.bytes.get()[got.length], '\0');
        EXPECT_TRUE(std::string(got.bytes.get(), static_cast<size_t>(got.length)) ==
                    pattern_text(c.size));
        finish();
    }
}

TEST_F(TransferTest, BrokenOrRefusedTransfersFail) {
    struct {
        const char* name;
        Script after_command; // what follows the RETR command
        int timeout_ms;
    } cases[] = {
        {"550 refused", {step_reply("550 no such file")}, TEST_TIMEOUT_MS},
        {"reset in the middle",
         {step_reply("150 here"), step_data_pattern(100000), step(StepKind::data_reset),
          step_reply("426 aborted")},
         TEST_TIMEOUT_MS},
        {"stall past the time-out",
         {step_reply("150 here"), step_data_pattern(1000), step(StepKind::data_wait_close)},
         STALL_TIMEOUT_MS},
        {"completion reply 426",
         {step_reply("150 here"), step_data("part"), step(StepKind::data_close),
          step_reply("426 connection closed; transfer aborted")},
         TEST_TIMEOUT_MS},
        {"completion reply 451",
         {step_reply("150 here"), step_data("part"), step(StepKind::data_close),
          step_reply("451 local error")},
         TEST_TIMEOUT_MS},
        {"completion reply missing",
         {step_reply("150 here"), step_data("part"), step(StepKind::data_close),
          step(StepKind::drop)},
         TEST_TIMEOUT_MS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serve(join({LOGIN,
                    {step_expect("PASV"), step_pasv(), step_expect("RETR f")},
                    c.after_command}),
              c.timeout_ms);
        ASSERT_EQ(ftp_connect(), 1);
        EXPECT_EQ(ftp_transfer("RETR f").bytes, nullptr);
        EXPECT_TRUE(ftp_connected());
        finish();
    }
}

TEST_F(TransferTest, LongDownloadIsCutAtTheCap) {
    // Far more than loopback can buffer (send buffer plus an auto-tuned
    // receive window of up to tens of MiB), so the server's sends must fail
    // once the client hangs up at the cap. Chunks are made as they are sent,
    // so the unsent rest costs nothing.
    serve(join({LOGIN,
                {step_expect("PASV"), step_pasv(), step_expect("RETR big"), step_reply("150 here"),
                 step_data_pattern(256L * 1024 * 1024), step_reply("426 you hung up"),
                 step_expect("NOOP"), step_reply("200 noop")}}));
    ASSERT_EQ(ftp_connect(), 1);
    FileBuffer got = ftp_transfer("RETR big");
    ASSERT_NE(got.bytes, nullptr);
    EXPECT_GT(got.length, TRANSFER_CAP);
    EXPECT_LE(got.length, 4 * 1024 * 1024);
    EXPECT_TRUE(std::string(got.bytes.get(), static_cast<size_t>(got.length)) ==
                pattern_text(got.length));
    // The completion reply was consumed: the next command gets its own.
    EXPECT_EQ(ftp_command("NOOP", nullptr, 0), 200);
    finish();
    EXPECT_FALSE(server->data_complete);
}

TEST_F(TransferTest, NoControlConnectionLogsInFirst) {
    serve(join({LOGIN, script_transfer("LIST /", {step_data("x"), step(StepKind::data_close)})}));
    ASSERT_FALSE(ftp_connected());
    FileBuffer got = ftp_transfer("LIST /");
    ASSERT_NE(got.bytes, nullptr);
    EXPECT_EQ(got.length, 1);
    finish();
}

// A cut path names another file, so a command that does not fit is never
// sent; one that just fits goes whole.
TEST_F(TransferTest, CommandTooLongForTheLineIsNeverSent) {
    std::string fits = "RETR /" + std::string(393, 'a');
    serve(
        join({LOGIN, {step_expect("PASV"), step_pasv(), step_expect(fits), step_reply("550 no")}}));
    ASSERT_EQ(ftp_connect(), 1);
    EXPECT_EQ(ftp_transfer((fits + "b").c_str()).bytes, nullptr);
    EXPECT_EQ(ftp_last_failure().kind, FTP_FAILURE_TOO_LONG);
    EXPECT_EQ(ftp_transfer(fits.c_str()).bytes, nullptr);
    EXPECT_EQ(ftp_last_failure().kind, FTP_FAILURE_ERROR);
    std::vector<std::string> sent = finish();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), fits), 1);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "PASV"), 1);
}

} // namespace
