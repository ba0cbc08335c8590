// The entry point: start-up, the archive browsing, shutdown. On Windows a
// GUI entry that takes the command line after the program's name and the
// show-window command; elsewhere main() and its argument vector. Both find
// the program's own file, beside which quilt.cfg is looked for.
#include "app/door.h"

#ifdef _WIN32
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int show_window_command) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    GetStartupInfoA(&startup);
    if (startup.dwFlags & STARTF_USESHOWWINDOW) {
        show_window_command = startup.wShowWindow;
    }
    char program[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof program);
    door_startup({command_line, 0, nullptr, n > 0 && n < sizeof program ? program : nullptr},
                 show_window_command);
    browse_archive();
    door_shutdown();
    return 0;
}
#else
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    // The path the BBS ran (a per-BBS symlink keeps its own quilt.cfg); for a
    // bare name found on PATH, the running file as the system tells it.
    const char* program_path = argc > 0 ? argv[0] : nullptr;
    char program[4096] = "";
    if (program_path == nullptr || std::strchr(program_path, '/') == nullptr) {
        ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
        if (n > 0) {
            program[n] = '\0';
            program_path = program;
        }
    }
    door_startup({nullptr, argc, argv, program_path}, 0);
    browse_archive();
    door_shutdown();
    return 0;
}
#endif
