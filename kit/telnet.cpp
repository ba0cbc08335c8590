// The telnet input filter as a byte-at-a-time state machine, so a command
// split over reads is removed as surely as a whole one.
#include "kit/telnet.h"

namespace {

constexpr uint8_t IAC = 255;  // interpret as command
constexpr uint8_t SB = 250;   // subnegotiation begin
constexpr uint8_t SE = 240;   // subnegotiation end
constexpr uint8_t WILL = 251; // WILL, WONT, DO, DONT (251..254) take an option byte
constexpr uint8_t CR = 13;    // carriage return

enum State : uint8_t {
    DATA,       // plain bytes
    COMMAND,    // after IAC
    OPTION,     // after IAC WILL/WONT/DO/DONT
    SUBNEG,     // inside IAC SB ... IAC SE
    SUBNEG_IAC, // IAC inside a subnegotiation
};

} // namespace

void telnet_reset(TelnetFilter* filter) {
    filter->state = DATA;
    filter->after_cr = false;
}

int telnet_filter(TelnetFilter* filter, const uint8_t* in, int count, uint8_t* out) {
    int written = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t b = in[i];
        switch (filter->state) {
        case DATA:
            if (b == IAC) {
                filter->state = COMMAND;
            } else if (b == 0 && filter->after_cr) {
                filter->after_cr = false; // CR NUL is the telnet form of a bare CR
            } else {
                out[written++] = b;
                filter->after_cr = (b == CR);
            }
            break;
        case COMMAND:
            if (b == IAC) {
                out[written++] = IAC; // IAC IAC: a data byte 255
                filter->after_cr = false;
                filter->state = DATA;
            } else if (b == SB) {
                filter->state = SUBNEG;
            } else if (b >= WILL) {
                filter->state = OPTION;
            } else {
                filter->state = DATA; // a two-byte command (NOP, AYT, GA, ...)
            }
            break;
        case OPTION:
            filter->state = DATA;
            break;
        case SUBNEG:
            if (b == IAC) {
                filter->state = SUBNEG_IAC;
            }
            break;
        default: // SUBNEG_IAC
            // IAC SE ends the block; IAC IAC is a 255 inside it; anything
            // else is malformed and stays inside the block, to be dropped.
            filter->state = (b == SE) ? DATA : SUBNEG;
            break;
        }
    }
    return written;
}
