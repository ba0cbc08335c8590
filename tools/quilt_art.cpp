// quilt-art: the door's art viewer on local files. "view" shows a file
// through the kit in local mode, "render" prints the rows the door would
// send, "dump" prints the cell grid as hex. Relies on viewer/ and term/.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <vector>

#include "kit/kit.h"
#include "term/output.h"
#include "viewer/ansi.h"
#include "viewer/pager.h"
#include "viewer/sauce.h"

namespace {

constexpr int EXIT_FILE_ERROR = 1;   // the file is missing or unreadable
constexpr int EXIT_USAGE = 2;        // no or wrong arguments
constexpr size_t READ_CHUNK = 65536; // bytes read per call

void print_usage() {
    std::fputs("usage: quilt-art view FILE     show FILE as the door does, on this terminal\n"
               "       quilt-art render FILE   print the rows the door sends for FILE\n"
               "       quilt-art dump FILE     print FILE's cell grid as hex\n",
               stderr);
}

// Reads the whole file into bytes; false after telling why on stderr.
bool read_whole_file(const char* path, std::vector<uint8_t>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "quilt-art: cannot open %s: %s\n", path, std::strerror(errno));
        return false;
    }
    // Sized up front where the file can tell its size, so the bytes are not
    // copied while they grow.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long size = std::ftell(file);
        if (size > 0 && size < INT32_MAX) {
            bytes->reserve(static_cast<size_t>(size) + READ_CHUNK);
        }
        std::rewind(file);
    }
    bool ok = true;
    for (;;) {
        size_t had = bytes->size();
        if (had > static_cast<size_t>(INT32_MAX) - READ_CHUNK) {
            std::fprintf(stderr, "quilt-art: %s is too large\n", path);
            ok = false;
            break;
        }
        bytes->resize(had + READ_CHUNK);
        size_t got = std::fread(bytes->data() + had, 1, READ_CHUNK, file);
        bytes->resize(had + got);
        if (got < READ_CHUNK) {
            if (std::ferror(file)) {
                std::fprintf(stderr, "quilt-art: cannot read %s: %s\n", path, std::strerror(errno));
                ok = false;
            }
            break;
        }
    }
    std::fclose(file);
    return ok;
}

void write_stdout(const char* bytes, int count) {
    std::fwrite(bytes, 1, static_cast<size_t>(count), stdout);
}

// The file's cell grid as the door builds it, with what its SAUCE record says.
CellGrid interpret_file(const std::vector<uint8_t>& bytes, int32_t* sauce_width,
                        int32_t* content_length) {
    int32_t sauce_ice = 0;
    *content_length =
        sauce_scan(bytes.data(), static_cast<int32_t>(bytes.size()), sauce_width, &sauce_ice);
    return ansi_interpret(bytes.data(), *content_length, *sauce_width, sauce_ice);
}

int art_render(const std::vector<uint8_t>& bytes) {
    int32_t sauce_width = 0;
    int32_t content_length = 0;
    CellGrid grid = interpret_file(bytes, &sauce_width, &content_length);
    term_set_sink(write_stdout);
    for (int32_t r = 0; r < grid.rows; ++r) {
        render_row(&grid, r);
        term_write_str("\x1b[0m\r\n");
    }
    term_flush();
    term_set_sink(nullptr);
    grid_free(&grid);
    return std::fflush(stdout) == 0 ? 0 : EXIT_FILE_ERROR;
}

int art_dump(const std::vector<uint8_t>& bytes) {
    static const char HEX[] = "0123456789abcdef";
    int32_t sauce_width = 0;
    int32_t content_length = 0;
    CellGrid grid = interpret_file(bytes, &sauce_width, &content_length);
    std::printf("%d %d %d %d %d\n", sauce_width, content_length, grid.width, grid.rows, grid.ice);
    std::vector<char> line(static_cast<size_t>(grid.width) * 4 + 1);
    for (int32_t r = 0; r < grid.rows; ++r) {
        const uint16_t* cells = grid.cells + static_cast<size_t>(r) * grid.width;
        char* out = line.data();
        for (int32_t c = 0; c < grid.width; ++c) {
            uint16_t cell = cells[c];
            *out++ = HEX[(cell >> 12) & 15];
            *out++ = HEX[(cell >> 8) & 15];
            *out++ = HEX[(cell >> 4) & 15];
            *out++ = HEX[cell & 15];
        }
        *out++ = '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    grid_free(&grid);
    return std::fflush(stdout) == 0 ? 0 : EXIT_FILE_ERROR;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "view") != 0 && std::strcmp(argv[1], "render") != 0 &&
                      std::strcmp(argv[1], "dump") != 0)) {
        print_usage();
        return EXIT_USAGE;
    }
    const char* path = argv[2];
    std::vector<uint8_t> bytes;
    if (!read_whole_file(path, &bytes)) {
        return EXIT_FILE_ERROR;
    }
    if (std::strcmp(argv[1], "render") == 0) {
        return art_render(bytes);
    }
    if (std::strcmp(argv[1], "dump") == 0) {
        return art_dump(bytes);
    }
    kit_parse_command_line("-L");
    kit_init();
    art_view(bytes.data(), static_cast<int32_t>(bytes.size()), path);
    // Back to the shell on a fresh line in plain colours.
    term_write_str("\x1b[0m\r\n");
    term_flush();
    kit_exit(0, 0);
}
