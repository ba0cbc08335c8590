// The fake session side: the session.h operations over a pipe, for the input
// side's tests. session_end does what a real session's end does to the
// process (the message, then the exit code), minus the link and console.
#include "tests/kit/fake_session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include "kit/kit.h"
#include "kit/session.h"

namespace {

int read_end = -1;
int write_end = -1;
bool telnet_link = false;
int64_t allowed_seconds = -1;
KitSettings settings{};

int pipe_open(int fds[2]) {
#ifdef _WIN32
    return _pipe(fds, 4096, _O_BINARY);
#else
    return pipe(fds);
#endif
}

int fd_read(int fd, void* buffer, int size) {
#ifdef _WIN32
    return _read(fd, buffer, static_cast<unsigned>(size));
#else
    return static_cast<int>(read(fd, buffer, static_cast<size_t>(size)));
#endif
}

int fd_write(int fd, const void* buffer, int size) {
#ifdef _WIN32
    return _write(fd, buffer, static_cast<unsigned>(size));
#else
    return static_cast<int>(write(fd, buffer, static_cast<size_t>(size)));
#endif
}

void fd_close(int fd) {
#ifdef _WIN32
    _close(fd);
#else
    close(fd);
#endif
}

} // namespace

int fake_session_open(bool telnet, int64_t seconds_allowed) {
    int fds[2];
    if (pipe_open(fds) != 0) {
        std::perror("pipe");
        std::abort();
    }
    read_end = fds[0];
    write_end = fds[1];
    telnet_link = telnet;
    allowed_seconds = seconds_allowed;
    return write_end;
}

bool fake_session_send(const char* bytes, int count) {
    return fd_write(write_end, bytes, count) == count;
}

void fake_session_hang_up() {
    fd_close(write_end);
    write_end = -1;
}

KitSettings& kit_settings() {
    return settings;
}

int session_link_read(uint8_t* buffer, int size) {
    return fd_read(read_end, buffer, size);
}

bool session_link_is_telnet() {
    return telnet_link;
}

int64_t session_seconds_allowed() {
    return allowed_seconds;
}

void session_end(int exit_code, const char* message) {
    static std::mutex once;
    once.lock(); // never unlocked: a second caller waits for the exit
    if (message != nullptr) {
        std::fprintf(stderr, "%s", message);
        std::fflush(stderr);
    }
    std::fflush(stdout);
    std::_Exit(exit_code);
}
