// A scripted FTP server for tests: one thread on 127.0.0.1 and a free port
// that follows a table of steps (expect a command, send bytes, pause, open a
// passive data port, send or cut data, drop, accept again) and records what
// the client sent. Built on net/, so the same code serves a Winsock build.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/net.h"

enum class StepKind {
    expect,          // read one command line; text is the line without CR LF ("X*": prefix X)
    send,            // send text exactly as given on the control connection
    pause,           // sleep count milliseconds (to split bytes across receives)
    pasv,            // open a data port; send text with {p1} {p2} filled in, plus CR LF
    data,            // accept the data connection if needed; send text on it
    data_pattern,    // the same with count bytes of scripted_pattern()
    data_close,      // close the data connection in order
    data_reset,      // close it with a reset
    data_wait_close, // hold it open until the client closes it (a stall)
    drop,            // close the control connection
    accept,          // accept the next control connection
    wait_close,      // read (and record) commands until the client closes control
};

struct ScriptStep {
    StepKind kind;
    std::string text;
    long count = 0;
};

ScriptStep step_expect(const std::string& command);
ScriptStep step_reply(const std::string& line); // send line + CR LF
ScriptStep step_send(const std::string& bytes);
ScriptStep step_pause(long ms);
ScriptStep step_pasv(const std::string& reply = "227 Entering Passive Mode (127,0,0,1,{p1},{p2})");
ScriptStep step_data(const std::string& bytes);
ScriptStep step_data_pattern(long count);
ScriptStep step(StepKind kind);

// The steps of an anonymous login that the client is expected to make.
std::vector<ScriptStep> script_login(const std::string& password);
// Byte i of a data_pattern step.
char scripted_pattern(long i);

// Parses the text form of a script (one step a line: "expect USER
// anonymous", "reply 331 ok", "send 220-a\r\n", "pause 50", "pasv [text]",
// "data bytes", "data-pattern 3000000", "data-close", "data-reset",
// "data-wait-close", "drop", "accept", "wait-close"; \r \n \t \\ \xHH are
// decoded; '#' starts a comment line). Returns false with error set.
bool script_parse(const std::string& text, std::vector<ScriptStep>& steps, std::string& error);

class ScriptedFtp {
  public:
    explicit ScriptedFtp(std::vector<ScriptStep> steps);
    ~ScriptedFtp(); // stops the thread, closing every socket
    ScriptedFtp(const ScriptedFtp&) = delete;
    ScriptedFtp& operator=(const ScriptedFtp&) = delete;

    int port() const {
        return port_;
    }
    // Waits for the script to end (bounded by the steps' own time-outs).
    void finish();

    // Valid after finish().
    std::vector<std::string> commands; // every line the client sent, in order
    std::vector<std::string> errors;   // script mismatches and failed steps
    long data_sent = 0;                // bytes sent on data connections
    bool data_complete = true;         // false when a data send was cut off

  private:
    void run();
    bool read_command(std::string& line);
    NetSocket track(NetSocket s);
    void untrack_close(NetSocket& s, bool reset = false);

    std::vector<ScriptStep> steps_;
    NetSocket listener_ = NET_INVALID;
    NetSocket control_ = NET_INVALID;
    NetSocket data_listener_ = NET_INVALID;
    NetSocket data_ = NET_INVALID;
    std::string pending_; // control bytes received but not yet taken as lines
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex sockets_lock_;
    std::vector<NetSocket> open_;
    std::thread thread_;
};
