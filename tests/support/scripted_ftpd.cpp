// scripted_ftpd SCRIPT: serves one scripted FTP session (see script_parse in
// scripted_ftp.h) on 127.0.0.1 and a free port, for tests in other
// processes. Prints the port on the first line of stdout, then waits for the
// script to end and prints every command the client sent, one a line after
// "> "; exit status 0 when the client did what the script expects.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/support/scripted_ftp.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: scripted_ftpd SCRIPT\n");
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "scripted_ftpd: cannot read %s\n", argv[1]);
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    std::vector<ScriptStep> steps;
    std::string error;
    if (!script_parse(text.str(), steps, error)) {
        std::fprintf(stderr, "scripted_ftpd: %s: %s\n", argv[1], error.c_str());
        return 2;
    }
    net_startup();
    ScriptedFtp server(steps);
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    server.finish();
    for (const std::string& c : server.commands) {
        std::printf("> %s\n", c.c_str());
    }
    std::fflush(stdout);
    for (const std::string& e : server.errors) {
        std::fprintf(stderr, "scripted_ftpd: %s\n", e.c_str());
    }
    net_cleanup();
    return server.errors.empty() ? 0 : 1;
}
