// The real kit on Windows links, in a child process (kit_probe.exe): an
// inherited SOCKET handle speaks telnet (IAC doubled out, keys read with
// recv), a closed peer is carrier loss, a handle that is no socket is a plain
// byte stream, and a handle that is nothing at all is a start-up error.
// Every wait is bounded; none is asserted to be fast.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <string>

#include <winsock2.h> // before windows.h, which would bring the old winsock.h

#include <windows.h>

namespace {

constexpr DWORD BOUND_MS = 30000; // longest any state is awaited

// The probe's path as Windows sees it: a Unix path (the cross build under
// Wine) is reached through drive Z:.
std::string probe_path() {
    std::string path = KIT_PROBE_PATH;
    if (!path.empty() && path[0] == '/') {
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        path = "Z:" + path;
    }
    return path;
}

struct Probe {
    PROCESS_INFORMATION process{};
    bool started = false;

    // Starts kit_probe.exe with args; `inherit` is made inheritable, `in` and
    // `out` become its stdin/stdout (null: none).
    void start(const std::string& args, HANDLE inherit, HANDLE in = nullptr, HANDLE out = nullptr) {
        if (inherit != nullptr) {
            ASSERT_TRUE(SetHandleInformation(inherit, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
        }
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string command = "\"" + probe_path() + "\" " + args;
        ASSERT_TRUE(CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                   nullptr, nullptr, &startup, &process))
            << command << ": error " << GetLastError();
        started = true;
    }
    // The exit code, or -1 when the probe did not end within the bound.
    long wait() {
        if (!started || WaitForSingleObject(process.hProcess, BOUND_MS) != WAIT_OBJECT_0) {
            return -1;
        }
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        return static_cast<long>(code);
    }
    ~Probe() {
        if (started) {
            TerminateProcess(process.hProcess, 99);
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    }
};

class KitWin32Link : public ::testing::Test {
  protected:
    void SetUp() override {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
        SOCKET listener = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_NE(listener, INVALID_SOCKET);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int length = sizeof address;
        ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
        ours = socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_EQ(connect(ours, reinterpret_cast<sockaddr*>(&address), length), 0);
        theirs = accept(listener, nullptr, nullptr);
        ASSERT_NE(theirs, INVALID_SOCKET);
        closesocket(listener);
        // Sockets are inheritable from birth: the probe must not get ours,
        // or closing it here would not end the connection.
        SetHandleInformation(reinterpret_cast<HANDLE>(ours), HANDLE_FLAG_INHERIT, 0);
        DWORD limit = BOUND_MS;
        setsockopt(ours, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&limit),
                   sizeof limit);
    }
    void TearDown() override {
        close_theirs();
        if (ours != INVALID_SOCKET) {
            closesocket(ours);
        }
        WSACleanup();
    }
    // Once the probe has its copy, ours goes, so the probe's exit ends the
    // connection.
    void close_theirs() {
        if (theirs != INVALID_SOCKET) {
            closesocket(theirs);
            theirs = INVALID_SOCKET;
        }
    }
    std::string theirs_arg() {
        return std::to_string(static_cast<unsigned long>(theirs));
    }
    // What arrives on our end until the probe's end closes, or until `until`
    // has been seen.
    std::string receive(const std::string& until = "") {
        std::string data;
        char buffer[4096];
        while (until.empty() || data.find(until) == std::string::npos) {
            int n = recv(ours, buffer, sizeof buffer, 0);
            if (n <= 0) {
                break;
            }
            data.append(buffer, static_cast<size_t>(n));
        }
        return data;
    }
    SOCKET ours = INVALID_SOCKET;
    SOCKET theirs = INVALID_SOCKET;
};

std::string probe_bytes(bool telnet) {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b) {
        bytes += static_cast<char>(b);
        if (b == 0xFF && telnet) {
            bytes += '\xFF';
        }
    }
    bytes += telnet ? "\xFF\xFF" : "\xFF";
    return bytes;
}

// The output with the kit's opening screen size question taken off: the
// window size asked for on a socket, the cursor position query elsewhere.
std::string after_size_query(const std::string& data) {
    for (const char* question : {"\xFF\xFD\x1F", "\x1B"
                                                 "7\x1B[999;999H\x1B[6n\x1B"
                                                 "8"}) {
        std::string q = question;
        if (data.compare(0, q.size(), q) == 0) {
            return data.substr(q.size());
        }
    }
    return data;
}

TEST_F(KitWin32Link, InheritedSocketSpeaksTelnet) {
    Probe probe;
    probe.start("-SOCKET " + theirs_arg() + " -PROBE-BYTES", reinterpret_cast<HANDLE>(theirs));
    close_theirs();
    EXPECT_EQ(after_size_query(receive()), probe_bytes(true));
    EXPECT_EQ(probe.wait(), 0);
}

TEST_F(KitWin32Link, KeysArriveOverTheSocketAndACloseIsCarrierLoss) {
    {
        Probe probe;
        probe.start("-SOCKET " + theirs_arg() + " -PROBE-BYTES -PROBE-WAIT",
                    reinterpret_cast<HANDLE>(theirs));
        ASSERT_EQ(after_size_query(receive("ready")), probe_bytes(true) + "ready"); // two writes
        // A negotiation the BBS left behind is no key; the x is.
        ASSERT_EQ(send(ours, "\xFF\xFD\x03x", 4, 0), 4);
        EXPECT_EQ(probe.wait(), 0);
    }
    {
        Probe probe;
        probe.start("-SOCKET " + theirs_arg() + " -PROBE-WAIT", reinterpret_cast<HANDLE>(theirs));
        close_theirs();
        ASSERT_EQ(after_size_query(receive("ready")), "ready");
        closesocket(ours);
        ours = INVALID_SOCKET;
        EXPECT_EQ(probe.wait(), 3); // KIT_EXIT_CARRIER_LOST
    }
}

TEST_F(KitWin32Link, HandleThatIsNoSocketIsAByteStream) {
    // A two-way pipe, as a BBS might hand over: the probe reads and writes it.
    std::string name = "\\\\.\\pipe\\kit_probe_" + std::to_string(GetCurrentProcessId());
    HANDLE ours_end = CreateNamedPipeA(name.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                       1, 4096, 4096, 0, nullptr);
    ASSERT_NE(ours_end, INVALID_HANDLE_VALUE);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE theirs_end = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &inheritable,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(theirs_end, INVALID_HANDLE_VALUE);
    Probe probe;
    std::string handle = std::to_string(reinterpret_cast<uintptr_t>(theirs_end));
    probe.start("-SOCKET " + handle + " -PROBE-BYTES", theirs_end);
    CloseHandle(theirs_end);
    std::string data;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(ours_end, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        data.append(buffer, n);
    }
    CloseHandle(ours_end);
    EXPECT_EQ(after_size_query(data), probe_bytes(false)); // no telnet on a pipe
    EXPECT_EQ(probe.wait(), 0);
}

// A caller who reads nothing: once the socket's buffers are full the
// shortened send time-out ends the session as carrier lost.
TEST_F(KitWin32Link, CallerWhoStopsReadingIsCarrierLost) {
    ASSERT_TRUE(SetEnvironmentVariableA("QUILT_SEND_TIMEOUT_MS", "300"));
    Probe probe;
    probe.start("-SOCKET " + theirs_arg() + " -PROBE-FLOOD", reinterpret_cast<HANDLE>(theirs));
    SetEnvironmentVariableA("QUILT_SEND_TIMEOUT_MS", nullptr);
    close_theirs();
    EXPECT_EQ(probe.wait(), 3); // KIT_EXIT_CARRIER_LOST; ours is never read
}

TEST_F(KitWin32Link, HandleThatIsNothingIsAStartUpError) {
    Probe probe;
    probe.start("-SOCKET 123456", nullptr);
    EXPECT_EQ(probe.wait(), 2); // KIT_EXIT_INIT_FAILED
}

} // namespace

#endif // _WIN32
