// Placeholder until the real kit lands: stdio only.
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include "kit/kit.h"
namespace { KitSettings settings{}; }
KitSettings& kit_settings() { return settings; }
void kit_parse_command_line(const char*) {}
void kit_parse_arguments(int, char**) {}
void kit_init() {}
void kit_display(const char* bytes, int count, int) { if (write(1, bytes, static_cast<size_t>(count)) < 0) {} }
int kit_input_event(KitInputEvent* event, int, int) { unsigned char c; if (read(0, &c, 1) != 1) _exit(3); *event = {0, 1, c}; return 1; }
void kit_exit(int errorlevel, int) { std::exit(errorlevel); }
