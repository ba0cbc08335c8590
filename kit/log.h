// Inside the kit: the sysop's log as a record (so tests open their own), and
// what the session side tells it (the node, the end of the session). The
// door uses kit_log_open / kit_log in kit.h. Not for use outside kit/.
#pragma once

#include <cstddef>
#include <ctime>

constexpr int LOG_LINE_SIZE = 640;    // one line with its date, node and newline
constexpr int LOG_PENDING_LINES = 16; // lines kept until the log is opened
constexpr int LOG_TEXT_SIZE = 512;    // the text of one line

struct LogPendingLine {
    std::time_t when;
    char text[LOG_TEXT_SIZE];
};

struct LogFile {
    int fd = -1;           // open for appending; -1: no log (yet, or any more)
    bool opened = false;   // kit_log_open was given a path that opened
    long node = 0;         // the node written in every line; 0 until known
    long utc_offset = 0;   // seconds east of UTC at the last line (for signal handlers)
    char path[1024] = "";  // for the sysop's message when a write fails
    int pending_count = 0; // lines logged before the log was opened
    LogPendingLine pending[LOG_PENDING_LINES];
};

// "YYYY-MM-DD HH:MM:SS node N: text\n" in local time, with bytes below 32
// and 127 shown as "?" so that one event is one line. Returns the length
// (cut to size - 1, the newline kept).
size_t log_format_line(char* out, size_t size, std::time_t when, long node, const char* text);

// Opens path for appending without ever blocking (a FIFO without a reader
// fails at once) and writes the lines held until now. False with one line on
// stderr when it cannot be opened.
bool log_file_open(LogFile* log, const char* path);
// Appends one line in one write. Before the log is opened the line is held
// (up to LOG_PENDING_LINES); a write that fails or would block closes the log
// with one line on stderr, and later lines are dropped.
void log_file_write(LogFile* log, std::time_t when, const char* text);
void log_file_close(LogFile* log);

// The session's node, once the drop file or -N gave it.
void log_set_node(long node);
// The end of the session with its exit code: "session end: exit code N (cause)".
void log_session_end(int exit_code);
// The same from a signal handler: async-signal-safe (no lock, no allocation,
// no locale), the time from the UTC offset of the last line.
void log_session_end_from_signal(int exit_code, const char* signal_name);
