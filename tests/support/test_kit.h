// A stand-in for the door kit, linked into the unit tests in place of the
// real one: it records every kit_display call and answers kit_input_event
// from a script of events. An infinite wait on an empty script, and
// kit_exit, throw, so a test can end the code under test. The script carries
// its own clock (the key clock of term/keys reads it) and the caller's
// screen size, so timing and size are inputs, never waits.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "kit/kit.h"

struct TestKitInputExhausted {};
struct TestKitExit {
    int errorlevel;
};

struct TestKit {
    std::string output;               // every byte displayed, in order
    std::vector<int> display_calls;   // count of each kit_display call
    std::deque<KitInputEvent> script; // events still to deliver
    int input_calls = 0;              // kit_input_event calls made
    int exits = 0;
    bool mark_reached = false; // the door has reached an after-output mark
    bool output_seen = false;  // output since then
    bool output_utf8 = false;  // what kit_output_utf8() answers
    int screen_columns = 80;   // what kit_screen_size reports
    int screen_rows = 25;
    std::vector<std::string> log_lines; // every kit_log text, without date and node
    bool caller_has_ansi = true;        // what kit_caller_has_ansi answers
    long seconds_left = -1;             // what kit_seconds_left answers; -1: no limit
    int64_t now_ms = 0;                 // the scripted clock
};

TestKit& test_kit();
void test_kit_reset(); // also empties the output buffer and pending key

// Script helpers.
void test_kit_type(const std::string& characters); // one character event each
void test_kit_type_scan(int scan_code);            // one extended-key event
// A pause in the typing: a wait with time-out 0 that reaches it finds
// nothing (and uses the pause up); a longer wait passes over it.
constexpr int TEST_KIT_EVENT_PAUSE = -1;
void test_kit_pause();
// A change of the caller's screen size, taken up when the script reaches it
// (as a terminal reports one between two keys).
constexpr int TEST_KIT_EVENT_RESIZE = -2;
void test_kit_resize(int rows);
// The scripted clock moves on by ms (up to INT_MAX) when the script reaches
// this point, for a wait of any length; key_read stamps the keys after it
// with the later time.
constexpr int TEST_KIT_EVENT_CLOCK = -3;
void test_kit_advance_clock(int ms);
// A caller who answers what they see: the keys after this mark arrive only
// once the door has sent output after reaching it. Until then every wait
// finds nothing; a wait without a time-out then is a door that waits for a
// key it never asked for, and throws TestKitInputExhausted.
constexpr int TEST_KIT_EVENT_AFTER_OUTPUT = -4;
void test_kit_after_output();
int64_t test_kit_now_ms();          // the scripted clock (test_kit_reset makes it the key clock)
std::string test_kit_take_output(); // output so far, then cleared
// The caller's screen size that kit_screen_size reports from now on (reset: 80 x 25).
void test_kit_set_screen_size(int columns, int rows);
