// The real kit's input side in a child process (input_probe) over a socket
// pair, a pipe and a pty: keys in, event lines out; a closed peer ends the
// process with the carrier-lost code; an idle caller gets the inactivity
// message and code; a process waiting for a key uses no CPU. Every wait
// is bounded; none is asserted to be fast beyond generous limits.
#ifndef _WIN32

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int BOUND_MS = 10000; // longest any state is awaited

struct Child {
    pid_t pid = -1;
    int status = 0;
    rusage usage{};
};

// Starts the probe with stdin/stdout on in_fd/out_fd; keep_fd stays open
// under its own number (the -SOCKET handle).
Child start_probe(std::vector<std::string> args, int in_fd, int out_fd, int keep_fd = -1) {
    // Built before the fork: the child of a threaded process may only
    // call async-signal-safe functions.
    static std::string path = INPUT_PROBE_PATH;
    std::vector<char*> argv;
    argv.push_back(&path[0]);
    for (std::string& a : args) {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    Child c;
    c.pid = fork();
    if (c.pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        for (int fd = 3; fd < 256; ++fd) {
            if (fd != keep_fd) {
                close(fd);
            }
        }
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    return c;
}

// Reads from fd into *seen until it holds `needle`, the fd ends, or the
// bound passes. True when the needle came.
bool read_until(int fd, const std::string& needle, std::string* seen) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(BOUND_MS);
    while (seen->find(needle) == std::string::npos) {
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                        end - std::chrono::steady_clock::now())
                                        .count());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0) {
            return false;
        }
        char buffer[256];
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return seen->find(needle) != std::string::npos;
        }
        seen->append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Waits for the child's end; false (and kills it) past the bound. Sets
// *elapsed_ms to how long the end took.
bool wait_end(Child* c, int64_t* elapsed_ms) {
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        pid_t r = wait4(c->pid, &c->status, WNOHANG, &c->usage);
        *elapsed_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count();
        if (r == c->pid) {
            return true;
        }
        if (*elapsed_ms > BOUND_MS) {
            kill(c->pid, SIGKILL);
            waitpid(c->pid, &c->status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int exit_code(const Child& c) {
    return WIFEXITED(c.status) ? WEXITSTATUS(c.status) : -WTERMSIG(c.status);
}

void send_all(int fd, const std::string& bytes) {
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

TEST(InputLink, SocketKeysThenHangUpIsCarrierLost) {
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    int null_fd = open("/dev/null", O_RDWR);
    Child c = start_probe({"-SOCKET", std::to_string(sv[1])}, null_fd, null_fd, sv[1]);
    close(sv[1]);
    close(null_fd);
    std::string seen;
    ASSERT_TRUE(read_until(sv[0], "ready\r\n", &seen));
    // a, IAC DO 3 (no Ctrl-C), Up, IAC IAC (a 255), Enter as CR NUL.
    send_all(sv[0], std::string("a\xff\xfd\x03\x1b[A\xff\xff\r\0", 11));
    EXPECT_TRUE(read_until(sv[0], "c97\r\nx72\r\nc255\r\nc13\r\n", &seen)) << seen;
    close(sv[0]);
    int64_t elapsed = 0;
    ASSERT_TRUE(wait_end(&c, &elapsed));
    EXPECT_EQ(exit_code(c), 3);
    std::printf("socket peer closed: process ended after %lld ms\n",
                static_cast<long long>(elapsed));
}

TEST(InputLink, IdleCallerOnPipeGetsMessageAndCode) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    Child c = start_probe({"-STDIO", "-PROBE-IDLE1"}, in[0], out[1]);
    close(in[0]);
    close(out[1]);
    std::string seen;
    EXPECT_TRUE(read_until(out[0], "returning you to the BBS.\r\n", &seen)) << seen;
    EXPECT_NE(seen.find("ready\r\n\r\n\r\nNo key pressed for a while"), std::string::npos) << seen;
    int64_t elapsed = 0;
    ASSERT_TRUE(wait_end(&c, &elapsed));
    EXPECT_EQ(exit_code(c), 4);
    close(in[1]);
    close(out[0]);
}

TEST(InputLink, PtyIdleWaitUsesNoCpuAndHangUpEnds) {
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    Child c = start_probe({"-STDIO"}, slave, slave);
    close(slave);
    std::string seen;
    ASSERT_TRUE(read_until(master, "ready\r\n", &seen));
    send_all(master, "x\x1bOP"); // raw mode: no line editing holds the bytes
    EXPECT_TRUE(read_until(master, "c120\r\nx59\r\n", &seen)) << seen;
    // The idle wait itself is what is measured: the process must sleep in it.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    close(master);
    int64_t elapsed = 0;
    ASSERT_TRUE(wait_end(&c, &elapsed));
    EXPECT_EQ(exit_code(c), 3);
    double cpu = static_cast<double>(c.usage.ru_utime.tv_sec + c.usage.ru_stime.tv_sec) +
                 static_cast<double>(c.usage.ru_utime.tv_usec + c.usage.ru_stime.tv_usec) / 1e6;
    EXPECT_LT(cpu, 1.0); // a busy wait would burn about 2 s here
    std::printf("pty: %.3f CPU seconds over a 2 s idle wait; ended %lld ms after hang-up\n", cpu,
                static_cast<long long>(elapsed));
}

} // namespace

#endif // _WIN32
