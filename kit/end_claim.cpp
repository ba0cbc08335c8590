// The one claim on the end of the session: a lock-free atomic flag, so a
// signal handler may take it too.
#include "kit/end_claim.h"

#include <atomic>

namespace {
std::atomic<bool> ending{false};
static_assert(std::atomic<bool>::is_always_lock_free, "signal handlers take the claim");
} // namespace

bool end_claim() {
    return !ending.exchange(true);
}
