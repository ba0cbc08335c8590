// What every wait on the archive shares, inside ftp/ only: the cancel check,
// receives bounded by a deadline, and the record of the last failure that
// ftp_last_failure() shows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/net.h"

constexpr long FTP_RECV_TIMED_OUT = -2; // the deadline passed with nothing received
constexpr long FTP_RECV_CANCELLED = -3; // the cancel check asked to stop

// The configured send/receive time-out (control.cpp).
int ftp_timeout_ms();
// ftp_read_reply with the step named in its failure text (control.cpp).
int ftp_read_reply_of(const char* step, char* dest, int size);
// Milliseconds of a steady clock.
int64_t ftp_now_ms();
// Asks the installed cancel check; false when none is installed.
bool ftp_cancel_asked();
// The cancel check in the form net_connect asks it.
NetStop ftp_net_stop();
// Receives up to count bytes, waiting until deadline_ms at most and asking
// the cancel check at least every NET_POLL_MS: the count received, 0 when
// the peer closed, -1 on an error, FTP_RECV_TIMED_OUT or FTP_RECV_CANCELLED.
long ftp_receive(NetSocket s, char* bytes, size_t count, int64_t deadline_ms);

// Names the archive in failure texts ("archive HOST:PORT: ...").
void ftp_failure_archive(const char* host, const char* port);
// Records a failure of kind (FtpFailureKind): the archive's name, then the
// formatted text, control bytes shown as "?".
void ftp_fail(int kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Records that the last operation worked.
void ftp_fail_clear();
// Hands the recorded failure to the report function, once: a failure that an
// outer operation fails with too is not reported again. Not for a cancel.
void ftp_fail_report();
// The text of the last failure after the archive's name.
const char* ftp_fail_detail();
