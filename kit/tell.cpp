// Messages for the sysop on stderr, and in a message box on Windows.
#include "kit/tell.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#endif

void tell_sysop(const char* caption, const char* text, bool is_error) {
    // Never stdout: on a stdio link that is the caller's screen.
    if (is_error) {
        std::fprintf(stderr, "%s: %s\n", caption, text);
    } else {
        std::fputs(text, stderr);
    }
    std::fflush(stderr);
#ifdef _WIN32
    // The standard streams lead nowhere when the BBS gave none: writing
    // there is harmless, and the message box is always shown.
    MessageBoxA(nullptr, text, caption,
                MB_OK | MB_SETFOREGROUND | (is_error ? MB_ICONERROR : MB_ICONINFORMATION));
#endif
}

void tell_sysop_line(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption, text);
    std::fflush(stderr);
}

void tell_sysop_warning(const char* caption, const char* text) {
    std::fprintf(stderr, "%s: warning: %s\n", caption, text);
    std::fflush(stderr);
}

void tell_printable(const char* text, char* buffer, size_t size) {
    if (size == 0) {
        return;
    }
    size_t n = 0;
    for (const char* p = text; *p != '\0' && n + 1 < size; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        buffer[n++] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    buffer[n] = '\0';
}
