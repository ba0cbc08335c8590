// Placeholder until the FTP client lands.
#include "ftp/control.h"
#include "ftp/listing.h"
#include "ftp/transfer.h"
void ftp_configure(const FtpSettings&) {}
NetSocket tcp_connect(const char*, const char*) { return NET_INVALID; }
int ftp_read_line(char*) { return 0; }
int ftp_read_reply(char*, int) { return -1; }
int ftp_command(const char*, char*, int) { return -1; }
int ftp_connect() { return 0; }
void ftp_disconnect() {}
bool ftp_connected() { return false; }
FileBuffer ftp_transfer(const char*) { return {}; }
const Listing* listing_lookup(const char*) { return nullptr; }
const Listing* listing_fetch(const char*) { return nullptr; }
const char* listing_row_text(int, void*) { return ""; }
