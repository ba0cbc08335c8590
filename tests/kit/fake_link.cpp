// The fake session side: an InputLink over a pipe, for the input side's
// tests. end does what a real session's end does to the process (the
// message, then the exit code), minus the link and console.
#include "tests/kit/fake_link.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int64_t HOUR_MS = 3600 * 1000; // the racing clock's step

int read_end = -1;
int write_end = -1;
KitSettings settings{};
std::mutex output_lock;
std::string output;                  // guarded by output_lock
std::atomic<int64_t> bytes_read{0};  // counted by the reader's reads
std::atomic<int64_t> bytes_taken{0}; // bytes_read when the reader last asked

int pipe_open(int fds[2]) {
#ifdef _WIN32
    return _pipe(fds, 65536, _O_BINARY);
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

int link_read(uint8_t* buffer, int size) {
    bytes_taken = bytes_read.load();
    int n = fd_read(read_end, buffer, size);
    if (n > 0) {
        bytes_read += n;
    }
    return n;
}

void link_display(const char* bytes, int count) {
    std::lock_guard<std::mutex> guard(output_lock);
    output.append(bytes, static_cast<size_t>(count));
}

void link_send_raw(const uint8_t* bytes, int count) {
    link_display(reinterpret_cast<const char*>(bytes), count);
}

void link_end(int exit_code, const char* message) {
    static std::mutex once;
    once.lock(); // never unlocked: a second caller waits for the exit
    if (message != nullptr) {
        std::fprintf(stderr, "%s", message);
        std::fflush(stderr);
    }
    std::fflush(stdout);
    std::_Exit(exit_code);
}

} // namespace

InputLink fake_link_open(bool telnet, int64_t seconds_allowed) {
    int fds[2];
    if (pipe_open(fds) != 0) {
        std::perror("pipe");
        std::abort();
    }
    read_end = fds[0];
    write_end = fds[1];
    InputLink link;
    link.read = link_read;
    link.display = link_display;
    link.send_raw = link_send_raw;
    link.end = link_end;
    link.settings = &settings;
    link.telnet = telnet;
    link.seconds_allowed = seconds_allowed;
    return link;
}

KitSettings& fake_link_settings() {
    return settings;
}

bool fake_link_send(const char* bytes, int count) {
    int sent = 0;
    while (sent < count) {
        int n = fd_write(write_end, bytes + sent, count - sent);
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

void fake_link_hang_up() {
    fd_close(write_end);
    write_end = -1;
}

std::string fake_link_output() {
    std::lock_guard<std::mutex> guard(output_lock);
    return output;
}

int64_t fake_link_bytes_taken() {
    return bytes_taken.load();
}

int64_t fake_link_racing_clock() {
    static std::atomic<int64_t> now{0};
    return now += HOUR_MS;
}
