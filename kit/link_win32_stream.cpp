// Byte-stream handles on Windows (pipes, files, comm ports, a console with
// virtual-terminal input): ReadFile and WriteFile. A pipe write cannot be
// given a time-out, so a timed write runs on a thread of its own (as does a
// timed socket send).
#ifdef _WIN32

#include "kit/link_win32.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

bool write_all(HANDLE h, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        DWORD piece = static_cast<DWORD>(count < WIN32_WRITE_PIECE ? count : WIN32_WRITE_PIECE);
        DWORD written = 0;
        if (!WriteFile(h, bytes, piece, &written, nullptr) || written == 0) {
            return false;
        }
        bytes += written;
        count -= written;
    }
    return true;
}

// A timed write's state, shared with its thread, which may outlive the wait.
struct TimedWrite {
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    bool ok = false;
    std::vector<uint8_t> bytes;
};

} // namespace

bool stream_write_timed(const std::function<bool(const uint8_t*, size_t)>& write_all,
                        const uint8_t* bytes, size_t count, int timeout_ms) {
    auto job = std::make_shared<TimedWrite>();
    job->bytes.assign(bytes, bytes + count);
    try {
        std::thread([job, write_all] {
            bool ok = write_all(job->bytes.data(), job->bytes.size());
            std::lock_guard<std::mutex> hold(job->lock);
            job->done = true;
            job->ok = ok;
            job->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> hold(job->lock);
    job->finished.wait_for(hold, std::chrono::milliseconds(timeout_ms), [&] { return job->done; });
    return job->done && job->ok;
}

int stream_read(HANDLE h, uint8_t* buffer, int size) {
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buffer, static_cast<DWORD>(size), &n, nullptr)) {
            DWORD code = GetLastError();
            // The writing end of a pipe closed: the caller is gone.
            return code == ERROR_BROKEN_PIPE ? 0 : -1;
        }
        if (n == 0 && (win32_link.mode == MODE_SERIAL || win32_link.mode == MODE_CONSOLE_VT)) {
            continue; // a serial wait ran out, or a console event without bytes
        }
        return static_cast<int>(n);
    }
}

bool stream_write(HANDLE h, const uint8_t* bytes, size_t count, int timeout_ms) {
    if (timeout_ms < 0) {
        return write_all(h, bytes, count);
    }
    return stream_write_timed([h](const uint8_t* b, size_t n) { return write_all(h, b, n); }, bytes,
                              count, timeout_ms);
}

#endif // _WIN32
