// A stand-in for the door kit, linked into the unit tests in place of the
// real one: it records every kit_display call and answers kit_input_event
// from a script of events. An infinite wait on an empty script, and
// kit_exit, throw, so a test can end the code under test. The script carries
// its own clock (the key clock of term/keys reads it) and the caller's
// screen size, so timing and size are inputs, never waits.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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
    std::vector<std::string> log_lines;        // every kit_log text, without date and node
    std::deque<std::function<void()>> actions; // one per TEST_KIT_EVENT_ACTION in the script
    int64_t now_ms = 0;                        // the scripted clock
    int screen_columns = 80;                   // what kit_screen_size reports
    int screen_rows = 25;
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
// Something that happens between two keys (the clock moves on, the screen
// changes its size): run when a wait of any length reaches this point.
constexpr int TEST_KIT_EVENT_ACTION = -2;
void test_kit_script_action(std::function<void()> action);
// An action: the scripted clock moves on by ms, so key_read stamps the keys
// after this point with the later time.
void test_kit_advance_clock(int64_t ms);
int64_t test_kit_now_ms(); // the scripted clock (test_kit_reset makes it the key clock)
// The size kit_screen_size reports from now on (test_kit_reset: 80 x 25).
void test_kit_set_screen_size(int columns, int rows);
std::string test_kit_take_output(); // output so far, then cleared
