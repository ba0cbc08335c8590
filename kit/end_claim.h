// The end of a session is claimed once: the main thread, the input threads
// and the signal (or console control) handlers may all try to end it, and
// only the first goes on to end the process. Not for use outside kit/.
#pragma once

// True for the first caller only. Async-signal-safe.
bool end_claim();
