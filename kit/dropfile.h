// Drop files the BBS writes for the door: DOOR32.SYS, DOOR.SYS (GAP) and
// DORINFOx.DEF, parsed from their text into one record (pure functions),
// and the search for one by path or in a directory. Not for use outside kit/.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/options.h"

constexpr int DROP_COMM_LOCAL = 0; // DOOR32.SYS comm types
constexpr int DROP_COMM_SERIAL = 1;
constexpr int DROP_COMM_TELNET = 2;
constexpr int64_t DROP_NO_LIMIT = -1;       // seconds_left when there is no limit
constexpr int64_t DROP_TIME_ABSURD = 86400; // more seconds than this mean "no limit"
constexpr size_t DROP_FILE_MAX = 65536;     // bytes of a drop file read at most

enum DropKind { DROP_DOOR32, DROP_DOORSYS, DROP_DORINFO };

// What a drop file says. Numbers not in the file are KIT_UNSET.
struct DropInfo {
    DropKind kind = DROP_DOOR32;
    int comm_type = DROP_COMM_LOCAL; // DROP_COMM_*: DOOR.SYS/DORINFO COM0 is local
    long handle = KIT_UNSET;         // DOOR32.SYS line 2: fd of the comm or socket
    long com_port = KIT_UNSET;       // 0 is COM1; KIT_UNSET for local
    long bps = KIT_UNSET;
    long node = KIT_UNSET;
    long security = KIT_UNSET;
    int64_t seconds_left = DROP_NO_LIMIT; // DROP_NO_LIMIT when absent, negative or absurd
    int graphics = KIT_UNSET;             // 1 ANSI, 0 none, KIT_UNSET unknown
    char user_name[KIT_FIELD_SIZE] = "";  // real name
    char alias[KIT_FIELD_SIZE] = "";      // handle
    char location[KIT_FIELD_SIZE] = "";
    char bbs_name[KIT_FIELD_SIZE] = "";
};

// Each parses the file's text (CR LF or LF, trailing blanks, lines missing
// or extra). False with `error` filled when the lines the link depends on
// are missing or unreadable; the line is quoted with control bytes as "?".
bool drop_parse_door32(const char* text, size_t length, DropInfo* info, char* error,
                       size_t error_size);
bool drop_parse_doorsys(const char* text, size_t length, DropInfo* info, char* error,
                        size_t error_size);
bool drop_parse_dorinfo(const char* text, size_t length, DropInfo* info, char* error,
                        size_t error_size);

// Finds the drop file: `path` is a file, or a directory searched without
// regard to case for DOOR32.SYS, DOOR.SYS, DORINFO<node>.DEF, DORINFO1.DEF
// in that order (node KIT_UNSET: no node-specific name). Paths are the
// system's own: on Windows drive letters, UNC names and either slash, a
// trailing one included. Writes the file found to `found`; false with
// `error` saying what was looked for where, or that the path is no regular
// file (a FIFO would block the start for ever).
bool drop_find(const char* path, long node, char* found, size_t found_size, char* error,
               size_t error_size);

// The kind of drop file a path names, from its last part (any case); false
// when it is none of them.
bool drop_kind_of(const char* file, DropKind* kind);

// Reads and parses the drop file at `file` (its kind from its name). Only a
// regular file is read; anything else is refused without blocking.
bool drop_load(const char* file, DropInfo* info, char* error, size_t error_size);
