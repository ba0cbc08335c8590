// Fuzz target for the command-line parse of one text: any words give OK,
// HELP or BAD (with a message), every text field ends within its buffer,
// and a hook sees only words the kit does not know.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "kit/options.h"

namespace {

int hook_takes_x(const char* word) {
    fuzz_check(word != nullptr && word[0] != '\0');
    return word[1] == 'X' ? 1 : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > FUZZ_TEXT_MAX) {
        return 0;
    }
    const bool with_hook = data[0] & 1;
    std::vector<char> text(data + 1, data + size);
    text.push_back('\0');
    KitOptions options = options_defaults();
    char message[KIT_MESSAGE_SIZE];
    std::memset(message, 'x', sizeof message);
    KitParseResult r = options_parse_text(text.data(), with_hook ? hook_takes_x : nullptr, &options,
                                          message, sizeof message);
    fuzz_check(r == KIT_PARSE_OK || r == KIT_PARSE_HELP || r == KIT_PARSE_BAD);
    if (r == KIT_PARSE_BAD) {
        fuzz_check(fuzz_terminated(message, sizeof message) && message[0] != '\0');
    }
    fuzz_check(fuzz_terminated(options.config_file, sizeof options.config_file));
    fuzz_check(fuzz_terminated(options.drop_path, sizeof options.drop_path));
    fuzz_check(fuzz_terminated(options.user_name, sizeof options.user_name));
    fuzz_check(fuzz_terminated(options.location, sizeof options.location));
    fuzz_check(fuzz_terminated(options.bbs_name, sizeof options.bbs_name));
    fuzz_check(fuzz_terminated(options.log_file, sizeof options.log_file));
    fuzz_check(fuzz_terminated(options.unknown_words, sizeof options.unknown_words));
    fuzz_check(options.graphics == KIT_UNSET || options.graphics == 0 || options.graphics == 1);
    return 0;
}
