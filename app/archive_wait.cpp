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

} // namespace

void archive_wait_install() {
    ftp_set_cancel(caller_pressed_esc, nullptr);
}

bool archive_cancelled() {
    return ftp_last_failure().kind == FTP_FAILURE_CANCELLED;
}

bool archive_too_long() {
    return ftp_last_failure().kind == FTP_FAILURE_TOO_LONG;
}

void archive_report_failure() {
    const FtpFailure& failure = ftp_last_failure();
    if (failure.kind == FTP_FAILURE_NONE || failure.kind == FTP_FAILURE_CANCELLED) {
        return;
    }
    kit_log("%s", failure.text);
    if (!kit_log_active()) {
        std::fprintf(stderr, "%s\n", failure.text); // the sysop's only record then
    }
}
