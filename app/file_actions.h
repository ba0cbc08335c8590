// The two actions of a pack's file list: opening a file (suffix and size
// checks, download, content test, the art viewer) and the pack's
// information file. Both always come back to the file list.
#pragma once

#include <cstdint>

#include "ftp/listing.h"

constexpr int32_t VIEW_SIZE_LIMIT = 2097152; // listed sizes above this are not downloaded
constexpr int CONTENT_TEST_WINDOW = 4096;    // bytes looked at by is_binary_content

// The file-name endings never downloaded for viewing, in the order tested.
extern const char* const unshowable_extensions[];
extern const int unshowable_extension_count;

// True when the name ends (case-insensitively) in an unshowable ending.
bool has_unshowable_extension(const char* name);
// True when the door would download the entry for viewing: no unshowable
// ending and a listed size within VIEW_SIZE_LIMIT (its content is tested later).
bool file_can_be_shown(const ListingEntry& entry);
// True when the first min(content_length, 4096) bytes hold a NUL byte and no
// ESC "[" pair.
bool is_binary_content(const uint8_t* bytes, int32_t content_length);

// The nearest file from index on in direction step (+1 or -1) whose name
// and listed size the door would show; -1 when there is none that way.
int viewable_neighbour(const ListingEntry* entries, int count, int index, int step);

void open_file(const ListingEntry& entry, const char* listing_path, const char* web_base);
// Opens entries[index], then the files the caller flips to with N and P
// (viewable_neighbour's); returns the index of the last file opened.
int open_file_in_list(const ListingEntry* entries, int count, int index, const char* listing_path,
                      const char* web_base);
void show_pack_info(const Listing& pack, const char* listing_path, const char* web_base);
