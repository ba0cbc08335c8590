// While the door waits on the archive: the caller's Esc abandons the wait,
// and every failure is reported for the sysop in one place.
#pragma once

// Installs the cancel check: Esc (read with kit_input_event, no wait) ends
// the archive's wait; other keys typed meanwhile are dropped. And the
// report: each failed connect or transfer gives the sysop one line with its
// step and reason. Call once, after the kit is up.
void archive_wait_install();
// True when the last archive operation ended because the caller pressed Esc:
// the caller then goes back one step without a notice.
bool archive_cancelled();
// True when the last operation was refused because its path does not fit a
// command: nothing was requested.
bool archive_too_long();
