// The entry point: start-up, the archive browsing, shutdown. On Windows a
// GUI entry that takes the command line after the program's name and the
// show-window command; elsewhere main() joins its arguments into that text.
#include <string>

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
    door_startup(command_line, show_window_command);
    browse_archive();
    door_shutdown();
    return 0;
}
#else
int main(int argc, char** argv) {
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) {
            command_line += ' ';
        }
        command_line += argv[i];
    }
    door_startup(command_line.c_str(), 0);
    browse_archive();
    door_shutdown();
    return 0;
}
#endif
