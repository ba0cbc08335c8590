// The Windows console as the caller's screen (local mode, or stdin/stdout
// when they are a console): raw mode with virtual-terminal input and output
// where the console has them, key events translated where it has not, and
// the modes and code pages put back at exit. A GUI program has no console
// of its own, so local mode attaches to the parent's or opens one. Plain
// pipes and files on stdin/stdout are handed to the stream part.
#ifdef _WIN32

#include "kit/link_win32.h"

#include <cstdio>
#include <cstring>

#ifndef ENABLE_VIRTUAL_TERMINAL_INPUT
#define ENABLE_VIRTUAL_TERMINAL_INPUT 0x0200
#endif
#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif
#ifndef DISABLE_NEWLINE_AUTO_RETURN
#define DISABLE_NEWLINE_AUTO_RETURN 0x0008
#endif

namespace {

constexpr UINT CP437 = 437; // the console code page of the art

// The console's modes before the session, put back by console_restore from
// any thread (the control handler's too).
struct SavedConsole {
    bool input_saved = false;
    bool output_saved = false;
    bool pages_saved = false;
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    DWORD in_mode = 0;
    DWORD out_mode = 0;
    UINT input_page = 0;
    UINT output_page = 0;
};

SavedConsole saved_console;

bool is_console(HANDLE h) {
    DWORD mode = 0;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) != 0;
}

HANDLE open_console_output() {
    return CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

// Raw mode: keys as typed, nothing echoed, no line editing, Ctrl-C a key;
// virtual-terminal sequences both ways where the console has them.
bool make_raw(const LinkPlan& plan, HANDLE in, HANDLE out, char* error, size_t error_size) {
    DWORD in_mode = 0;
    if (!GetConsoleMode(in, &in_mode)) {
        win32_error("console input mode", error, error_size);
        return false;
    }
    saved_console.in = in;
    saved_console.in_mode = in_mode;
    saved_console.input_saved = true;
    DWORD raw =
        (in_mode | ENABLE_EXTENDED_FLAGS) &
        ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT |
                            ENABLE_MOUSE_INPUT | ENABLE_QUICK_EDIT_MODE | ENABLE_WINDOW_INPUT);
    if (SetConsoleMode(in, raw | ENABLE_VIRTUAL_TERMINAL_INPUT)) {
        win32_link.mode = MODE_CONSOLE_VT;
    } else if (SetConsoleMode(in, raw)) {
        win32_link.mode = MODE_CONSOLE_KEYS;
    } else {
        win32_error("raw mode on the console", error, error_size);
        return false;
    }
    DWORD out_mode = 0;
    if (GetConsoleMode(out, &out_mode)) {
        saved_console.out = out;
        saved_console.out_mode = out_mode;
        saved_console.output_saved = true;
        DWORD vt = out_mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
        // Older consoles know no VT processing: the art then shows its codes.
        if (!SetConsoleMode(out, vt | DISABLE_NEWLINE_AUTO_RETURN)) {
            SetConsoleMode(out, vt);
        }
    }
    saved_console.input_page = GetConsoleCP();
    saved_console.output_page = GetConsoleOutputCP();
    saved_console.pages_saved = true;
    UINT page = plan.console_utf8 ? CP_UTF8 : CP437;
    SetConsoleCP(page);
    SetConsoleOutputCP(page);
    return true;
}

// The console of the parent (started from a command prompt) or a new one.
bool open_own_console(const LinkPlan& plan, char* error, size_t error_size) {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!AllocConsole()) {
            win32_error("no console for local mode", error, error_size);
            return false;
        }
        // A window of our own: the sysop sees which door it is.
        SetConsoleTitleA(plan.console_title);
    }
    HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE out = open_console_output();
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) {
        win32_error("console handles", error, error_size);
        return false;
    }
    int show = plan.show_window_command;
    HWND window = GetConsoleWindow();
    if (window != nullptr &&
        (show == SW_SHOWMINIMIZED || show == SW_MINIMIZE || show == SW_SHOWMINNOACTIVE)) {
        ShowWindow(window, SW_SHOWMINNOACTIVE);
    }
    win32_link.in = in;
    win32_link.out = out;
    return make_raw(plan, in, out, error, error_size);
}

} // namespace

bool console_open_stdio(const LinkPlan& plan, char* error, size_t error_size) {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (is_console(in)) {
        win32_link.in = in;
        win32_link.out = is_console(out) ? out : open_console_output();
        return make_raw(plan, win32_link.in, win32_link.out, error, error_size);
    }
    bool in_ok = win32_handle_usable(in);
    bool out_ok = win32_handle_usable(out);
    if (!in_ok && !out_ok) {
        return open_own_console(plan, error, error_size);
    }
    if (!in_ok || !out_ok) {
        std::snprintf(error, error_size, "stdin or stdout is not open");
        return false;
    }
    win32_link.mode = MODE_STREAM;
    win32_link.in = in;
    win32_link.out = out;
    return true;
}

int console_read_keys(uint8_t* buffer, int size) {
    Win32Link& link = win32_link;
    while (link.pending_next >= link.pending_count) {
        INPUT_RECORD records[WIN32_KEY_EVENTS];
        DWORD count = 0;
        if (!ReadConsoleInputA(link.in, records, WIN32_KEY_EVENTS, &count)) {
            return -1;
        }
        link.pending_count = 0;
        link.pending_next = 0;
        for (DWORD i = 0; i < count; ++i) {
            const INPUT_RECORD& r = records[i];
            if (r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown) {
                continue;
            }
            uint8_t bytes[CONSOLE_KEY_BYTES_MAX];
            int n = console_key_bytes(r.Event.KeyEvent.wVirtualKeyCode,
                                      static_cast<uint8_t>(r.Event.KeyEvent.uChar.AsciiChar), bytes,
                                      sizeof bytes);
            // Repeats beyond the room left are dropped, as a full type-ahead would.
            for (WORD rep = 0; rep < r.Event.KeyEvent.wRepeatCount; ++rep) {
                if (link.pending_count + n > static_cast<int>(sizeof link.pending)) {
                    break;
                }
                std::memcpy(link.pending + link.pending_count, bytes, static_cast<size_t>(n));
                link.pending_count += n;
            }
        }
    }
    int n = 0;
    while (n < size && link.pending_next < link.pending_count) {
        buffer[n++] = link.pending[link.pending_next++];
    }
    return n;
}

void console_restore() {
    if (saved_console.input_saved) {
        SetConsoleMode(saved_console.in, saved_console.in_mode);
    }
    if (saved_console.output_saved) {
        SetConsoleMode(saved_console.out, saved_console.out_mode);
    }
    if (saved_console.pages_saved) {
        SetConsoleCP(saved_console.input_page);
        SetConsoleOutputCP(saved_console.output_page);
    }
}

#endif // _WIN32
