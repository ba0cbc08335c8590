// Fuzz target for the 227 reply parse: any line gives 0 or a port in
// 1..65535, and a port only when the line holds "(" and six numbers.
#include <cstdint>
#include <cstring>
#include <vector>

#include "ftp/transfer.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > FUZZ_TEXT_MAX) {
        return 0;
    }
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    const int port = ftp_pasv_port(text.data());
    fuzz_check(port >= 0 && port <= 65535);
    if (port != 0) {
        const char* open = std::strchr(text.data(), '(');
        fuzz_check(open != nullptr);
        int commas = 0;
        for (const char* p = open; *p != '\0'; ++p) {
            commas += *p == ',';
        }
        fuzz_check(commas >= 5);
    }
    return 0;
}
