// The telnet input filter as a byte-at-a-time state machine, so a command
// split over reads is removed as surely as a whole one.
#include "kit/telnet.h"

namespace {

constexpr uint8_t IAC = 255;  // interpret as command
constexpr uint8_t SB = 250;   // subnegotiation begin
constexpr uint8_t SE = 240;   // subnegotiation end
constexpr uint8_t WILL = 251; // WILL, WONT, DO, DONT (251..254) take an option byte
constexpr uint8_t WONT = 252; // refuses an option
constexpr uint8_t NAWS = 31;  // negotiate about window size
constexpr uint8_t CR = 13;    // carriage return

enum State : uint8_t {
    DATA,       // plain bytes
    COMMAND,    // after IAC
    OPTION,     // after IAC WILL/WONT/DO/DONT
    SUBNEG_OPT, // after IAC SB: the option byte
    SUBNEG,     // inside IAC SB ... IAC SE
    SUBNEG_IAC, // IAC inside a subnegotiation
};

} // namespace

void telnet_reset(TelnetFilter* filter) {
    *filter = TelnetFilter{};
    filter->state = DATA;
}

namespace {

// One data byte of a subnegotiation block.
void subneg_byte(TelnetFilter* filter, uint8_t b) {
    if (!filter->in_naws) {
        return;
    }
    if (filter->naws_count < TELNET_NAWS_SIZE) {
        filter->naws[filter->naws_count] = b;
    }
    if (filter->naws_count <= TELNET_NAWS_SIZE) {
        ++filter->naws_count; // one past the size marks a block too long
    }
}

// The block ended: a NAWS block of the right length gives the window size
// (width then height, 16 bits each, high byte first), as sent: 0 is a side
// the client does not know.
void subneg_end(TelnetFilter* filter) {
    if (filter->in_naws && filter->naws_count == TELNET_NAWS_SIZE) {
        filter->window_columns = filter->naws[0] << 8 | filter->naws[1];
        filter->window_rows = filter->naws[2] << 8 | filter->naws[3];
        ++filter->window_reports;
    }
    filter->in_naws = false;
}

} // namespace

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
                filter->state = SUBNEG_OPT;
            } else if (b >= WILL) {
                filter->verb = b;
                filter->state = OPTION;
            } else {
                filter->state = DATA; // a two-byte command (NOP, AYT, GA, ...)
            }
            break;
        case OPTION:
            if (b == NAWS && filter->verb == WONT) {
                filter->naws_refused = true;
            }
            filter->state = DATA;
            break;
        case SUBNEG_OPT:
            filter->in_naws = (b == NAWS);
            filter->naws_count = 0;
            filter->state = (b == IAC) ? SUBNEG_IAC : SUBNEG;
            break;
        case SUBNEG:
            if (b == IAC) {
                filter->state = SUBNEG_IAC;
            } else {
                subneg_byte(filter, b);
            }
            break;
        default: // SUBNEG_IAC
            // IAC SE ends the block; IAC IAC is a 255 inside it; anything
            // else is malformed and stays inside the block, to be dropped.
            if (b == SE) {
                subneg_end(filter);
                filter->state = DATA;
            } else {
                if (b == IAC) {
                    subneg_byte(filter, b);
                }
                filter->state = SUBNEG;
            }
            break;
        }
    }
    return written;
}
