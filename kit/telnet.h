// The telnet input filter: what a telnet link adds to the caller's bytes
// (commands, option negotiation, subnegotiation blocks, CR NUL) taken out,
// with its state kept across reads. Negotiations are not answered: the BBS
// has done them before it started the door.
#pragma once

#include <cstdint>

// Where the filter stands between two reads.
struct TelnetFilter {
    uint8_t state; // private: plain data, inside a command, inside SB
    bool after_cr; // the last data byte was CR (a NUL after it is dropped)
};

// Empties the filter (plain data, no CR before).
void telnet_reset(TelnetFilter* filter);

// Filters count bytes of input into out, which has room for count bytes (the
// output is never longer). Returns the number of data bytes written.
int telnet_filter(TelnetFilter* filter, const uint8_t* in, int count, uint8_t* out);
