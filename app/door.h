// The door's two ends and the option it adds to the kit's command line.
#pragma once

// The kit's hook for unknown option words: "-ES" or "/ES" (any case)
// selects Spanish and returns 1; any other word returns 0.
int option_hook(const char* word);

// The command line as the entry point got it: Windows hands over one text
// (after the program's name), POSIX an argument vector whose words stay
// whole, so a -D path may hold spaces. argv null: use text.
struct DoorCommandLine {
    const char* text;
    int argc;
    char** argv;
    const char* program_path; // the program's own file (its folder holds quilt.cfg); may be null
};

// Kit settings, command line, session, sockets, first screen.
void door_startup(const DoorCommandLine& command_line, int show_window_command);
// Clears the caller's screen, releases sockets, exits with errorlevel 0.
void door_shutdown();

// ArchiveHost, as the settings gave it (for web addresses).
const char* door_archive_host();

// The archive browsing between the two (navigation.cpp).
void browse_archive();
