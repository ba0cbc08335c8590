// A stand-in for the session side of the kit, for testing the input side on
// its own: the link is a pipe whose write end the test holds, and ending the
// session prints the message on stderr and ends the process with the code.
#pragma once

#include <cstdint>

// Opens the pipe and sets what session_link_is_telnet and
// session_seconds_allowed report. Returns the write end (the caller's side).
int fake_session_open(bool telnet, int64_t seconds_allowed);
// Writes bytes as the caller would; false when the write failed.
bool fake_session_send(const char* bytes, int count);
// Closes the caller's side: the link reads end of file (carrier lost).
void fake_session_hang_up();
