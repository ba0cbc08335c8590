// The sysop's log file.
#include "kit/kit.h"

void kit_log_open(const char*) {}

void kit_log(const char*, ...) {}
