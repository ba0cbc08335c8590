// CP437 to UTF-8, and the byte encoding of output for the caller's link:
// the conversion (when asked for) and the telnet doubling of 0xFF. Pure
// functions, no state: output may be handed over split anywhere.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int CP437_UTF8_MAX = 3; // most UTF-8 bytes one CP437 byte becomes

// The Unicode code point that CP437 byte `c` stands for (0x00-0x7F map to
// themselves: control bytes and escape sequences go out as written).
uint16_t cp437_code_point(uint8_t c);

// Writes the UTF-8 form of CP437 byte `c` to out (room for CP437_UTF8_MAX
// bytes); returns the number of bytes written (1 to 3).
int cp437_to_utf8(uint8_t c, uint8_t* out);

// Encodes `count` bytes for the link: CP437 to UTF-8 when `utf8`, then 0xFF
// doubled when `telnet` (UTF-8 never holds 0xFF, so only raw output is
// affected). Writes at most out_size bytes and returns how many; stops early
// (at a whole input byte) when out is full and reports the input bytes used
// in *used. An out of CP437_UTF8_MAX * count bytes always takes everything.
size_t cp437_encode(const uint8_t* in, size_t count, bool utf8, bool telnet, uint8_t* out,
                    size_t out_size, size_t* used);
