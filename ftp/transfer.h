// Passive-mode data transfers (LIST, RETR) into one growing heap block.
#pragma once

#include <cstdlib>
#include <memory>

struct FreeDeleter {
    void operator()(char* p) const {
        std::free(p);
    }
};

// A downloaded file or listing: length bytes followed by one NUL. The holder
// owns the block; an empty `bytes` means the transfer failed.
struct FileBuffer {
    std::unique_ptr<char, FreeDeleter> bytes;
    int length = 0;
};

constexpr int TRANSFER_CAP = 2162688; // receiving stops once more than this arrived

// Runs one transfer (the command is cut to 399 characters): connects first
// when there is no control socket; PASV; data connection to the control
// connection's peer on the port of the 227 reply (the host it names is not
// used); the command (150 or 125 expected); the bytes; the completion reply.
// Returns a FileBuffer with null bytes on failure: also when the data
// connection breaks or times out, or the completion reply is missing or not
// 2xx, so a cut file is never taken for whole. Receiving stops once more
// than TRANSFER_CAP bytes arrived; that result is returned and its
// completion reply ignored. Leaves the control connection open in every
// outcome; after a failure callers reconnect before they retry.
FileBuffer ftp_transfer(const char* command);

// The data port of a 227 reply: "h1,h2,h3,h4,p1,p2" after its "(", white
// space allowed before each number, each comma right after its number.
// 0 when the numbers are missing, out of 0-255, or give port 0. The host
// numbers are checked but not used. (ftp_transfer's own parse, exposed for
// fuzzing.)
int ftp_pasv_port(const char* reply);
