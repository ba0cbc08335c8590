// The telnet input filter: what a telnet link adds to the caller's bytes
// (commands, option negotiation, subnegotiation blocks, CR NUL) taken out,
// with its state kept across reads. Negotiations are not answered: the BBS
// has done them before it started the door; only the window size (NAWS),
// which the kit asks for itself, is read from them.
#pragma once

#include <cstdint>

constexpr uint8_t TELNET_DO_NAWS[] = {255, 253, 31}; // IAC DO NAWS: "tell me your window size"
constexpr int TELNET_NAWS_SIZE = 4;                  // data bytes of a NAWS block

// Where the filter stands between two reads, and what the caller's client
// said about its window.
struct TelnetFilter {
    uint8_t state;                  // private: plain data, inside a command, inside SB
    bool after_cr;                  // the last data byte was CR (a NUL after it is dropped)
    uint8_t verb;                   // private: the WILL/WONT/DO/DONT being read
    bool in_naws;                   // private: the SB block being read is NAWS
    uint8_t naws[TELNET_NAWS_SIZE]; // private: its data so far
    int naws_count;                 // private: bytes of the block so far (capped)
    int window_columns;             // of the last NAWS block (0: the client does not know)
    int window_rows;                // of the last NAWS block (0: the client does not know)
    int window_reports;             // NAWS blocks read, counting up
    bool naws_refused;              // the client said WONT NAWS
};

// Empties the filter (plain data, no CR before, no window size known).
void telnet_reset(TelnetFilter* filter);

// Filters count bytes of input into out, which has room for count bytes (the
// output is never longer). Returns the number of data bytes written. A
// complete NAWS block updates the window fields.
int telnet_filter(TelnetFilter* filter, const uint8_t* in, int count, uint8_t* out);
