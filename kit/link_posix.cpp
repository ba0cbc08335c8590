// The link on POSIX systems: file descriptors for the console, stdio, an
// inherited socket or a serial port; termios raw mode saved and restored
// (also from signal handlers, which is why the saved modes are plain
// globals); SIGPIPE ignored, SIGHUP/SIGTERM end the session.
#ifndef _WIN32

#include "kit/link.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "kit/end_claim.h"
#include "kit/kit.h"
#include "kit/log.h"

namespace {

// Bytes written to a pipe, pty or serial line at a time when the write has
// a time-out: a pipe that polls writable takes this many without blocking.
constexpr size_t TIMED_WRITE_PIECE = PIPE_BUF;

struct Link {
    int in_fd = -1;      // bytes from the caller
    int out_fd = -1;     // bytes to the caller
    bool socket = false; // recv/send with MSG_NOSIGNAL; telnet is spoken
    bool serial = false; // hang-up drops the line
};

// Saved terminal modes, read by signal handlers: plain data, set before the
// handlers are installed and never freed.
struct SavedMode {
    volatile sig_atomic_t saved; // mode holds the modes to put back
    int fd;
    struct termios mode;
};

Link open_link;
SavedMode saved_mode;

struct SpeedEntry {
    long bps;
    speed_t speed;
};

constexpr SpeedEntry SPEEDS[] = {
    {300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
    {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200},
};

// Raw mode: every byte as typed, nothing echoed or turned into a signal,
// CR not made LF on input, output bytes sent as they are.
bool make_raw(int fd, char* error, size_t error_size) {
    struct termios mode {};
    if (tcgetattr(fd, &mode) != 0) {
        std::snprintf(error, error_size, "terminal modes of fd %d: %s", fd, std::strerror(errno));
        return false;
    }
    saved_mode.fd = fd;
    saved_mode.mode = mode;
    saved_mode.saved = 1;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    mode.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    mode.c_cc[VMIN] = 1;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &mode) != 0) {
        std::snprintf(error, error_size, "raw mode on fd %d: %s", fd, std::strerror(errno));
        return false;
    }
    return true;
}

// The serial port settings: 8 data bits, no parity, the bps rate asked for.
bool set_serial(int fd, long bps, char* error, size_t error_size) {
    if (!make_raw(fd, error, error_size)) {
        return false;
    }
    struct termios mode {};
    tcgetattr(fd, &mode);
    mode.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
    mode.c_cflag |= CS8 | CREAD;
    for (const SpeedEntry& entry : SPEEDS) {
        if (entry.bps == bps) {
            cfsetispeed(&mode, entry.speed);
            cfsetospeed(&mode, entry.speed);
        }
    }
    if (tcsetattr(fd, TCSANOW, &mode) != 0) {
        std::snprintf(error, error_size, "serial settings on fd %d: %s", fd, std::strerror(errno));
        return false;
    }
    return true;
}

void on_end_signal(int signal_number) {
    if (end_claim()) {
        log_session_end_from_signal(KIT_EXIT_CARRIER_LOST,
                                    signal_number == SIGHUP ? "SIGHUP" : "SIGTERM");
        link_restore();
        _exit(KIT_EXIT_CARRIER_LOST);
    }
}

void install_signals() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
    action.sa_handler = on_end_signal;
    sigaction(SIGHUP, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

bool fd_is_open(int fd) {
    return fcntl(fd, F_GETFD) != -1;
}

// Waits until fd is ready for `events`; false on a time-out or error.
bool wait_ready(int fd, short events, int timeout_ms) {
    struct pollfd entry {};
    entry.fd = fd;
    entry.events = events;
    for (;;) {
        int n = poll(&entry, 1, timeout_ms);
        if (n > 0) {
            return true;
        }
        if (n == 0 || errno != EINTR) {
            return false;
        }
    }
}

bool open_stdio(bool raw, char* error, size_t error_size) {
    open_link.in_fd = STDIN_FILENO;
    open_link.out_fd = STDOUT_FILENO;
    if (!fd_is_open(STDIN_FILENO) || !fd_is_open(STDOUT_FILENO)) {
        std::snprintf(error, error_size, "stdin or stdout is not open");
        return false;
    }
    return !raw || !isatty(STDIN_FILENO) || make_raw(STDIN_FILENO, error, error_size);
}

bool open_handle(long fd, char* error, size_t error_size) {
    if (fd < 0 || fd > INT32_MAX || !fd_is_open(static_cast<int>(fd))) {
        std::snprintf(error, error_size, "handle %ld is not an open file descriptor", fd);
        return false;
    }
    open_link.in_fd = open_link.out_fd = static_cast<int>(fd);
    open_link.socket = link_fd_is_socket(open_link.in_fd);
    if (open_link.socket) {
        // Each flush goes out at once, not held back for the caller's
        // delayed ACK of the one before. Fails harmlessly on non-TCP sockets.
        int on = 1;
        setsockopt(open_link.out_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    if (!open_link.socket && isatty(open_link.in_fd)) {
        return make_raw(open_link.in_fd, error, error_size);
    }
    return true;
}

bool open_serial(const LinkPlan& plan, char* error, size_t error_size) {
    open_link.serial = true;
    if (plan.fd != KIT_UNSET) {
        if (!open_handle(plan.fd, error, error_size)) {
            return false;
        }
        return !isatty(open_link.in_fd) || set_serial(open_link.in_fd, plan.bps, error, error_size);
    }
    char device[64];
    std::snprintf(device, sizeof device, "/dev/ttyS%ld", plan.port);
    // Non-blocking open: without carrier a blocking open of a modem line waits.
    int fd = open(device, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::snprintf(error, error_size, "serial port %s (COM%ld): %s", device, plan.port + 1,
                      std::strerror(errno));
        return false;
    }
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    open_link.in_fd = open_link.out_fd = fd;
    if (!set_serial(fd, plan.bps, error, error_size)) {
        return false;
    }
    return true;
}

} // namespace

bool link_fd_is_socket(int fd) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode);
}

bool link_open(const LinkPlan& plan, char* error, size_t error_size) {
    open_link = Link{};
    install_signals();
    std::atexit(link_restore);
    switch (plan.kind) {
    case LINK_LOCAL:
    case LINK_STDIO:
        return open_stdio(true, error, error_size);
    case LINK_HANDLE:
        return open_handle(plan.fd, error, error_size);
    case LINK_SERIAL:
        return open_serial(plan, error, error_size);
    }
    std::snprintf(error, error_size, "unknown link");
    return false;
}

bool link_is_telnet() {
    return open_link.socket;
}

int link_read(uint8_t* buffer, int size) {
    if (size <= 0) {
        return -1;
    }
    for (;;) {
        ssize_t n = open_link.socket ? recv(open_link.in_fd, buffer, static_cast<size_t>(size), 0)
                                     : read(open_link.in_fd, buffer, static_cast<size_t>(size));
        if (n >= 0) {
            return static_cast<int>(n);
        }
        if (errno == EINTR) {
            continue;
        }
        // A handle the BBS left non-blocking: wait for bytes instead of spinning.
        if ((errno == EAGAIN || errno == EWOULDBLOCK) && wait_ready(open_link.in_fd, POLLIN, -1)) {
            continue;
        }
        return -1;
    }
}

bool link_write(const uint8_t* bytes, size_t count, int timeout_ms) {
    const bool timed = timeout_ms >= 0;
    while (count > 0) {
        ssize_t n;
        if (open_link.socket) {
            // A socket takes what fits and says so, instead of blocking
            // until a caller who reads nothing makes room.
            n = send(open_link.out_fd, bytes, count, MSG_NOSIGNAL | (timed ? MSG_DONTWAIT : 0));
        } else {
            // A blocking pipe write of more than fits waits for room; a timed
            // write hands over only what the poll promised.
            if (timed && !wait_ready(open_link.out_fd, POLLOUT, timeout_ms)) {
                return false;
            }
            n = write(open_link.out_fd, bytes,
                      timed && count > TIMED_WRITE_PIECE ? TIMED_WRITE_PIECE : count);
        }
        if (n > 0) {
            bytes += n;
            count -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
            wait_ready(open_link.out_fd, POLLOUT, timeout_ms)) {
            continue;
        }
        return false;
    }
    return true;
}

void link_restore() {
    if (saved_mode.saved) {
        tcsetattr(saved_mode.fd, TCSANOW, &saved_mode.mode);
    }
}

void link_park() {
    for (;;) {
        pause();
    }
}

void link_hang_up() {
    if (open_link.socket) {
        shutdown(open_link.out_fd, SHUT_RDWR);
    } else if (open_link.serial && isatty(open_link.out_fd)) {
        struct termios mode {};
        if (tcgetattr(open_link.out_fd, &mode) == 0) {
            cfsetospeed(&mode, B0); // speed 0 drops DTR: the modem hangs up
            tcsetattr(open_link.out_fd, TCSANOW, &mode);
        }
    }
}

#endif // _WIN32
