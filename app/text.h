// Small text helpers the door's screens share.
#pragma once

#include <string>

// Whole-string comparison with A-Z folded to a-z (C library tolower).
bool text_equals_no_case(const char* a, const char* b);

// A copy of text from outside with bytes below 32, 127 and 255 shown as "?",
// for the sysop's console and log.
std::string text_printable(const char* text);

// A copy of an archive name that is safe to print with pipe codes active:
// bytes below 32, 127 and 255 become "?", so a name cannot send escape
// sequences to the caller's terminal, and "|" becomes "||", so it cannot
// change colours either.
std::string text_safe_name(const char* name);

// One path segment of a web address: every byte but A-Z a-z 0-9 - . _ ~
// written as %XX (upper-case hex), so "MY ART #1" becomes "MY%20ART%20%231"
// and a terminal or browser takes the whole address as one link.
std::string text_percent_encode(const char* segment);
