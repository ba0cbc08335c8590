// The output buffer and the text operations every screen uses: safe text in
// a width, PC-palette colours as SGR sequences, cursor moves, and pipe
// colour codes ("|" and two digits: 00-15 foreground, 16-23 background).
// Every byte for the caller passes through here; only here calls kit_display.
#pragma once

constexpr int OUTPUT_BUFFER_SIZE = 65536; // bytes gathered before a hand-over
constexpr int PIPE_FORMAT_SIZE = 1024;    // term_printf_pipe's area
constexpr int RENDITION_MAX = 16;         // bytes of the longest rendition, "\x1b[0;1;5;37;40m"
constexpr int ATTR_BRIGHT = 0x08;         // attribute bit: bright foreground
constexpr int ATTR_BLINK = 0x80;          // attribute bit: blink, or a bright background (iCE)

// Appends bytes; hands over each full 64 KiB at once.
void term_write(const char* bytes, int length);
void term_write_str(const char* text); // term_write of a NUL-terminated text
// Hands pending bytes to the kit; does nothing when none are pending.
void term_flush();
// Text from outside: bytes < 32, 127 and 255 shown as "?"; width > 0 cuts or
// pads with spaces to width columns, 0 writes nothing, < 0 writes it whole.
void term_write_text(const char* text, int width);
// The same, cut to at most room columns and never padded; room <= 0 writes
// nothing. For texts that must end within their row.
void term_write_text_cut(const char* text, int room);
// One SGR sequence for the pair (PC colour numbers; -1 keeps the current).
// Bright foregrounds go out as bold, or as SGR 90-97 to UTF-8 callers.
void term_set_color(int foreground, int background);
// Writes into out (RENDITION_MAX bytes, no NUL) the SGR sequence that resets
// and sets attribute, a cell attribute in SGR colour order (foreground bits
// 0-2, ATTR_BRIGHT, background bits 4-6, ATTR_BLINK), and returns its length.
// bright_codes (UTF-8 callers): bright colours as SGR 90-97, and with ice as
// 100-107 for the blink bit, since modern terminals draw bold without
// brightening it and blink as blinking. Otherwise bold ("1") and blink ("5"):
// PC BBS terminals brighten bold, and show blink as a bright background
// once told ESC[?33h.
int term_format_rendition(char* seq, int attribute, bool ice, bool bright_codes);
// Cursor to row, column (1-based).
void term_goto(int row, int column);
// Writes text, turning pipe codes into colour changes; "||" is one "|" of
// text, so a name from outside cannot change colours (text_safe_name).
void term_print_pipe(const char* text);
// printf into 1024 bytes (cut to 1023), then term_print_pipe.
void term_printf_pipe(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where hand-overs go instead of kit_display (null, the default: the kit).
// For tools that print to their own stdout without a door session.
using TermSink = void (*)(const char* bytes, int count);
void term_set_sink(TermSink sink);

// For tests: bytes pending, and the remembered colours.
int term_pending();
int term_foreground();
int term_background();
void term_reset(); // empties the buffer unsent, colours back to 7 on 0
