// The cancel check the FTP client asks while it waits, and the report of
// its failures. Relies on the kit's input events and log, and ftp/control.h.
#include "app/archive_wait.h"

#include <cstdio>

#include "ftp/control.h"
#include "kit/kit.h"

namespace {

constexpr int KEY_ESC = 27;

// Takes every key typed so far: keys meant for a screen that is not there
// yet would only surprise the caller later. A hang-up is the kit's: it ends
// the session by itself.
bool caller_pressed_esc(void*) {
    KitInputEvent event{};
    bool esc = false;
    while (!esc && kit_input_event(&event, 0, 0)) {
        esc = event.kind == KIT_EVENT_CHARACTER && event.key_byte == KEY_ESC;
    }
    return esc;
}

// One line for the sysop per failed connect or transfer, first tries
// included: in the log when there is one, else on stderr (never the
// caller's link).
void report_to_sysop(const FtpFailure& failure) {
    kit_log("%s", failure.text);
    if (!kit_log_active()) {
        std::fprintf(stderr, "%s\n", failure.text); // the sysop's only record then
    }
}

} // namespace

void archive_wait_install() {
    ftp_set_cancel(caller_pressed_esc, nullptr);
    ftp_set_report(report_to_sysop);
}

bool archive_cancelled() {
    return ftp_last_failure().kind == FTP_FAILURE_CANCELLED;
}

bool archive_too_long() {
    return ftp_last_failure().kind == FTP_FAILURE_TOO_LONG;
}
