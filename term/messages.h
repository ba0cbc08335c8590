// The message catalogue: every text the door shows in words, in English and
// Spanish, as CP437 bytes. The language is chosen once, on the command line.
#pragma once

enum Language { LANG_ENGLISH = 0, LANG_SPANISH = 1 };

enum MessageId {
    MSG_TITLE = 0,
    MSG_CONNECTING = 1,
    MSG_UNREACHABLE = 2,
    MSG_READING_LIST = 3,
    MSG_YEARS = 4,
    MSG_PACKS_FROM = 5,
    MSG_FILES_IN = 6,
    MSG_NOTHING_HERE = 7,
    MSG_HELP_LIST = 8,
    MSG_HELP_FILES = 9,
    MSG_DOWNLOADING = 10,
    MSG_CANT_SHOW = 11,
    MSG_SEE_WEB = 12,
    MSG_WIDE_HELP = 13, // the sideways keys and the columns shown, for art wider than 80
    MSG_NO_DIZ = 14,
    MSG_VIEW_DONE = 15,
    MSG_CONNECTION_LOST = 16,
    MSG_PAGER_HELP = 17,
    MSG_TOO_BIG = 18,
    MSG_LIST_INCOMPLETE = 19,
    MSG_PAGER_HELP_FLIP = 20,    // the pager's key help in a file list (N/P)
    MSG_VIEW_KEYS_FLIP = 21,     // after the short view's and end screen's prompts
    MSG_VIEW_KEYS_PLAY = 22,     // after the short view's prompt
    MSG_PLAYBACK_UNLIMITED = 23, // the playback rate label without a modem
    MSG_CREDITS_TITLE = 24,      // the art's title in quotation marks
    MSG_CREDITS_BY = 25,         // who made it: the author, or the group when no author is named
    MSG_CREDITS_BY_OF = 26,      // the author and the group
    MSG_NEEDS_ANSI = 27,         // the one plain line for a caller without ANSI
    MSG_MINUTES_LEFT = 28,       // the title bar's right end when time runs short
    MSG_KIT_TIME_UP = 29,        // the kit's: the caller's time in the door is used up
    MSG_KIT_INACTIVITY = 30,     // the kit's: no key for the inactivity limit
    MSG_KIT_IDLE_WARNING = 31,   // the kit's: one line shown before that limit
    MSG_FIND_PROMPT = 32,        // the list's find prompt, on the key-help row
    MSG_FIND_NONE = 33,          // followed by the text that no name contains
    MSG_MONTHS = 34,             // twelve three-letter month names, one space apart
};
constexpr int MESSAGE_COUNT = 35;

extern Language current_language;

// Builds the four texts that name the archive host. Call once at start-up,
// before the first lookup; until then they name "localhost".
void messages_set_host(const char* archive_host);

// The text of message id in current_language. Never null.
const char* message_text(MessageId id);
