// Fuzz target for the control connection's line and reply reader: the input
// is what a server sends, fed through a socket pair (ftp_adopt_socket). Every
// line comes back cut to its buffer without its line end, every reply with a
// code, and the reader ends with -1 once the bytes are gone, never hanging.
#include <cstdint>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "ftp/control.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr size_t INPUT_MAX = 65536; // fits the socket pair's buffer: one write, no thread
constexpr int REPLY_DEST = 100;     // a destination smaller than a line, to test the cut
constexpr size_t COMMANDS_MAX = 64; // NOOPs sent at most: they fit the unread side

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > INPUT_MAX) {
        return 0;
    }
    // The first byte chooses the calls: lines, replies, or commands with replies.
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) {
        return 0;
    }
    int buffer = static_cast<int>(INPUT_MAX * 4);
    setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    setsockopt(pair[0], SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    fuzz_check(size == 0 || write(pair[1], data, size) == static_cast<ssize_t>(size));
    shutdown(pair[1], SHUT_WR);
    net_set_timeouts(pair[0], 1000); // as the door's sockets have; never reached here
    ftp_adopt_socket(pair[0]);

    char line[FTP_LINE_SIZE];
    char dest[REPLY_DEST];
    const size_t most_calls = size + 2; // each call takes at least one byte, or ends
    size_t calls = 0;
    for (;; ++calls) {
        fuzz_check(calls <= most_calls);
        if (mode == 0) {
            std::memset(line, 'x', sizeof line);
            if (!ftp_read_line(line)) {
                break;
            }
            size_t length = strnlen(line, sizeof line);
            fuzz_check(length < sizeof line);
            fuzz_check(std::memchr(line, '\n', length) == nullptr);
        } else {
            std::memset(dest, 'x', sizeof dest);
            int code = mode == 1 ? ftp_read_reply(dest, sizeof dest)
                                 : ftp_command("NOOP", dest, sizeof dest);
            if (code == -1 || (mode == 2 && calls >= COMMANDS_MAX)) {
                break;
            }
            fuzz_check(fuzz_terminated(dest, sizeof dest));
        }
    }
    ftp_disconnect(); // closes pair[0]
    fuzz_check(!ftp_connected());
    close(pair[1]);
    return 0;
}
