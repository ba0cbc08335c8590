// Numbers in drop files and on the command line: read by their leading
// digits, never trusted to fit.
#pragma once

#include <climits>

constexpr long KIT_NUMBER_LIMIT = INT_MAX; // parsed numbers are clamped to +-this

// The decimal number at the start of text (an optional sign first),
// clamped to +-KIT_NUMBER_LIMIT, in *value. False when no digit leads.
bool kit_read_number(const char* text, long* value);
// A serial port named "COMn" ("COM1", "com2:", any case) in *value as n.
// False when text does not start with COM and a digit.
bool kit_read_com_name(const char* text, long* value);
