// Serial ports on Windows: an inherited comm handle or \\.\COMn opened
// here, set to 8 data bits, no parity, one stop bit, DTR up, and reads that
// return what has come within a second (then are asked again).
#ifdef _WIN32

#include "kit/link_win32.h"

#include <cstdio>

namespace {

constexpr DWORD SERIAL_READ_WAIT_MS = 1000; // a serial read returns empty after this; read again

bool configure(HANDLE h, long bps) {
    DCB state{};
    state.DCBlength = sizeof state;
    if (!GetCommState(h, &state)) {
        return false;
    }
    if (bps > 0) {
        state.BaudRate = static_cast<DWORD>(bps);
    }
    state.ByteSize = 8;
    state.Parity = NOPARITY;
    state.StopBits = ONESTOPBIT;
    state.fBinary = TRUE;
    state.fDtrControl = DTR_CONTROL_ENABLE;
    if (!SetCommState(h, &state)) {
        return false;
    }
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = SERIAL_READ_WAIT_MS;
    return SetCommTimeouts(h, &timeouts) != 0;
}

} // namespace

bool serial_take_handle(HANDLE h, long bps) {
    // A handle that is no comm port stays the byte stream it is.
    if (!configure(h, bps)) {
        return false;
    }
    win32_link.mode = MODE_SERIAL;
    return true;
}

bool serial_open_port(long port, long bps, char* error, size_t error_size) {
    char device[32];
    std::snprintf(device, sizeof device, "\\\\.\\COM%ld", port + 1);
    HANDLE h =
        CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char step[64];
    if (h == INVALID_HANDLE_VALUE) {
        std::snprintf(step, sizeof step, "serial port COM%ld", port + 1);
        win32_error(step, error, error_size);
        return false;
    }
    if (!configure(h, bps)) {
        std::snprintf(step, sizeof step, "serial settings of COM%ld", port + 1);
        win32_error(step, error, error_size);
        CloseHandle(h);
        return false;
    }
    win32_link.in = win32_link.out = h;
    win32_link.mode = MODE_SERIAL;
    return true;
}

#endif // _WIN32
