// The art's SAUCE credits as one line of text for the end screens, in the
// caller's language. Relies on the message catalogue for the words.
#pragma once

#include "viewer/sauce.h"

constexpr int CREDITS_LINE_SIZE = 160; // every field at full length, the words, a NUL

// Writes into line (size bytes, always terminated, cut to fit) the credits
// as the caller reads them, e.g. "Night Harbour" by Artist of Group,
// 2012-06-04, with empty fields left out: no title gives "by Artist ...",
// no author "by Group", no group "by Artist". A record naming no title,
// author or group gives an empty line: a date alone says nothing.
void credits_format(const SauceCredits& credits, char* line, int size);
