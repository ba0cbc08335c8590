// Fuzz target for the three drop file readers on any text: each either
// fails with a message or fills a record whose texts end within their
// fields and whose time left is "no limit" or within a day.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "kit/dropfile.h"

namespace {

void check_info(const DropInfo& info) {
    fuzz_check(fuzz_terminated(info.user_name, sizeof info.user_name));
    fuzz_check(fuzz_terminated(info.alias, sizeof info.alias));
    fuzz_check(fuzz_terminated(info.location, sizeof info.location));
    fuzz_check(fuzz_terminated(info.bbs_name, sizeof info.bbs_name));
    fuzz_check(info.seconds_left == DROP_NO_LIMIT ||
               (info.seconds_left >= 0 && info.seconds_left <= DROP_TIME_ABSURD));
    fuzz_check(info.comm_type >= DROP_COMM_LOCAL && info.comm_type <= DROP_COMM_TELNET);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > DROP_FILE_MAX) {
        return 0;
    }
    const char* text = reinterpret_cast<const char*>(data);
    using Parse = bool (*)(const char*, size_t, DropInfo*, char*, size_t);
    const Parse parsers[] = {drop_parse_door32, drop_parse_doorsys, drop_parse_dorinfo};
    for (Parse parse : parsers) {
        DropInfo info{};
        char error[KIT_MESSAGE_SIZE];
        error[0] = 'x';
        if (parse(text, size, &info, error, sizeof error)) {
            check_info(info);
        } else {
            fuzz_check(fuzz_terminated(error, sizeof error) && error[0] != '\0');
        }
    }
    return 0;
}
