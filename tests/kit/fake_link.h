// A stand-in for the session side of the kit, for testing the input side on
// its own: the link is a pipe whose write end the test holds, what the
// input side sends the caller is collected, and ending the session prints
// the message on stderr and ends the process with the code.
#pragma once

#include <cstdint>
#include <string>

#include "kit/input.h"

// Opens the pipe and returns the record for input_start: telnet and the
// time allowed as given, the fake's own settings (fake_link_settings).
InputLink fake_link_open(bool telnet, int64_t seconds_allowed);
// The settings the record points at, for the test to set the limits in.
KitSettings& fake_link_settings();
// Writes bytes as the caller would; false when the write failed.
bool fake_link_send(const char* bytes, int count);
// Closes the caller's side: the link reads end of file (carrier lost).
void fake_link_hang_up();
// Everything the input side has sent the caller so far (display and raw).
std::string fake_link_output();
// Bytes the input side has read off the pipe when it last asked for more:
// once this equals what was sent, the reader has dealt with all of it.
int64_t fake_link_bytes_taken();
// A clock that moves on by an hour at every reading, for the timers' ends:
// every deadline has passed by the time the timer looks.
int64_t fake_link_racing_clock();
