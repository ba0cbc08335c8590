// The choice of the caller's link and of the time allowed, from the command
// line and the drop file. Pure: nothing is opened here (the platform part
// checks handles when it opens them).
#include "kit/link_plan.h"

#include <cstdio>

namespace {

constexpr int64_t SECONDS_PER_MINUTE = 60;
constexpr int64_t LONGEST_LIMIT_S = 10LL * 365 * 24 * 3600; // a longer limit is no limit

// Sets the link's own fields; the console fields stay as the caller set them.
void plan_set(LinkPlan* plan, LinkKind kind, long fd, long port, long bps) {
    plan->kind = kind;
    plan->fd = fd;
    plan->port = port;
    plan->bps = bps;
}

// A smaller limit wins; < 0 is no limit.
int64_t tighter(int64_t current, int64_t limit) {
    if (limit < 0) {
        return current;
    }
    return current < 0 || limit < current ? limit : current;
}

} // namespace

bool link_named_on_command_line(const KitOptions& options) {
    return options.local || options.socket_given || options.stdio;
}

bool link_plan(const KitOptions& options, const DropInfo* drop, LinkPlan* plan, char* error,
               size_t error_size) {
    long bps = options.bps != KIT_UNSET ? options.bps : (drop ? drop->bps : KIT_UNSET);
    if (options.local) {
        plan_set(plan, LINK_LOCAL, KIT_UNSET, KIT_UNSET, KIT_UNSET);
        return true;
    }
    if (options.socket_given) {
        if (options.socket < 0) {
            std::snprintf(error, error_size, "-SOCKET %ld is no socket handle", options.socket);
            return false;
        }
        plan_set(plan, LINK_HANDLE, options.socket, KIT_UNSET, KIT_UNSET);
        return true;
    }
    if (options.stdio) {
        plan_set(plan, LINK_STDIO, KIT_UNSET, KIT_UNSET, KIT_UNSET);
        return true;
    }
    if (options.handle != KIT_UNSET) {
        if (options.handle < 0) {
            std::snprintf(error, error_size, "-HANDLE %ld is no serial port handle",
                          options.handle);
            return false;
        }
        plan_set(plan, LINK_SERIAL, options.handle, KIT_UNSET, bps);
        return true;
    }
    if (options.port != KIT_UNSET) {
        plan_set(plan, LINK_SERIAL, KIT_UNSET, options.port, bps);
        return true;
    }
    if (!drop) {
        std::snprintf(error, error_size, "no drop file and no link named on the command line");
        return false;
    }
    if (drop->kind != DROP_DOOR32) {
        // DOOR.SYS / DORINFO: COM0 is the BBS's own (stdio) session.
        if (drop->comm_type == DROP_COMM_SERIAL) {
            plan_set(plan, LINK_SERIAL, KIT_UNSET, drop->com_port, bps);
        } else {
            plan_set(plan, LINK_STDIO, KIT_UNSET, KIT_UNSET, KIT_UNSET);
        }
        return true;
    }
    switch (drop->comm_type) {
    case DROP_COMM_LOCAL: // what BBSes write for stdio doors, whatever the handle
        plan_set(plan, LINK_STDIO, KIT_UNSET, KIT_UNSET, KIT_UNSET);
        return true;
    case DROP_COMM_SERIAL:
        if (drop->handle < 0) {
            std::snprintf(error, error_size,
                          "DOOR32.SYS gives comm type 1 (serial) with handle %ld: no usable "
                          "serial port handle",
                          drop->handle);
            return false;
        }
        plan_set(plan, LINK_SERIAL, drop->handle, KIT_UNSET, bps);
        return true;
    default:
        if (drop->handle < 0) {
            std::snprintf(error, error_size,
                          "DOOR32.SYS gives comm type 2 (telnet) with handle %ld: no usable "
                          "socket (have the BBS pass the socket, or use -STDIO)",
                          drop->handle);
            return false;
        }
        plan_set(plan, LINK_HANDLE, drop->handle, KIT_UNSET, KIT_UNSET);
        return true;
    }
}

int64_t link_seconds_allowed(int64_t drop_seconds, long time_left_minutes, long max_time_minutes) {
    int64_t allowed = drop_seconds < 0 ? -1 : drop_seconds;
    if (time_left_minutes != KIT_UNSET) {
        allowed = tighter(allowed, static_cast<int64_t>(time_left_minutes) * SECONDS_PER_MINUTE);
    }
    if (max_time_minutes != KIT_UNSET) {
        allowed = tighter(allowed, static_cast<int64_t>(max_time_minutes) * SECONDS_PER_MINUTE);
    }
    return allowed > LONGEST_LIMIT_S ? -1 : allowed;
}
