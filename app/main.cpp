// The entry point: start-up, the archive browsing, shutdown. On Windows a
// GUI entry that takes the command line after the program's name and the
// show-window command; elsewhere main() and its argument vector.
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
    door_startup({command_line, 0, nullptr}, show_window_command);
    browse_archive();
    door_shutdown();
    return 0;
}
#else
int main(int argc, char** argv) {
    door_startup({nullptr, argc, argv}, 0);
    browse_archive();
    door_shutdown();
    return 0;
}
#endif
