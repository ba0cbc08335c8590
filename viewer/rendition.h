// Colours of the ANSI interpreter: the attribute byte that SGR sequences
// change, laid out as a cell's high byte (foreground 0-2, bold 3,
// background 4-6, blink 7), and 256 and true colours brought to the PC's
// 16. The per-parameter steps are inline for the interpreter's loop.
#pragma once

#include <cstdint>

#include "viewer/ansi.h"

// What an SGR parameter below SGR_TABLE_SIZE does to the attribute byte
// (foreground 0-2, bold 3, background 4-6, blink 7): keeps the `keep` bits
// and sets `set`; 7 is `special`. 38 and 48 are read with what follows.
struct SgrEffect {
    uint8_t keep;
    uint8_t set;
    uint8_t special;
};
constexpr int32_t SGR_TABLE_SIZE = 51; // 0..49, and 50 for every parameter that does nothing
constexpr uint8_t ATTR_FG = 0x07;
constexpr uint8_t ATTR_BOLD = 0x08;
constexpr uint8_t ATTR_BG = 0x70;
constexpr uint8_t ATTR_BLINK = 0x80;

struct SgrTable {
    SgrEffect effect[SGR_TABLE_SIZE];
    constexpr SgrTable() : effect() {
        for (int p = 0; p < SGR_TABLE_SIZE; ++p) {
            effect[p] = {0xFF, 0, 0};
        }
        effect[0] = {0, 7, 0};
        effect[1] = {0xFF, ATTR_BOLD, 0};
        effect[5] = {0xFF, ATTR_BLINK, 0};
        effect[6] = {0xFF, ATTR_BLINK, 0};
        effect[7] = {0xFF, 0, 1}; // the colours swap
        effect[22] = {static_cast<uint8_t>(~ATTR_BOLD), 0, 0};
        effect[25] = {static_cast<uint8_t>(~ATTR_BLINK), 0, 0};
        for (int c = 0; c < 8; ++c) {
            effect[30 + c] = {static_cast<uint8_t>(~ATTR_FG), static_cast<uint8_t>(c), 0};
            effect[40 + c] = {static_cast<uint8_t>(~ATTR_BG), static_cast<uint8_t>(c << 4), 0};
        }
        effect[39] = {static_cast<uint8_t>(~ATTR_FG), 7, 0};
        effect[49] = {static_cast<uint8_t>(~ATTR_BG), 0, 0};
    }
};
constexpr SgrTable SGR_EFFECTS;

// The state's colours as an attribute byte, and back.
inline uint32_t rendition_of(const AnsiState* s) {
    return static_cast<uint32_t>((s->fg + 8 * s->bold) + 16 * (s->bg + 8 * s->blink));
}

inline void rendition_store(AnsiState* s, uint32_t attr) {
    s->fg = static_cast<int32_t>(attr & ATTR_FG);
    s->bold = static_cast<int32_t>((attr >> 3) & 1);
    s->bg = static_cast<int32_t>((attr >> 4) & 7);
    s->blink = static_cast<int32_t>(attr >> 7);
}

inline SgrEffect rendition_effect(int32_t p) {
    return SGR_EFFECTS.effect[p < SGR_TABLE_SIZE ? p : SGR_TABLE_SIZE - 1];
}

// 38 and 48 start an extended colour, read with the parameters after them.
inline bool rendition_is_extended(int32_t p) {
    return p == 38 || p == 48;
}

// A parameter other than 38 and 48 applied to the attribute byte.
inline uint32_t rendition_step(uint32_t attr, int32_t p) {
    const SgrEffect effect = rendition_effect(p);
    if (effect.special) {
        // 7: no reverse mode, the colours swap, and a second 7 swaps back.
        return (attr & (ATTR_BOLD | ATTR_BLINK)) | ((attr & ATTR_FG) << 4) |
               ((attr & ATTR_BG) >> 4);
    }
    return (attr & effect.keep) | effect.set;
}

// ESC[...m with the parameters in s, extended colours included.
void rendition_apply(AnsiState* s);
// A colour given as red, green and blue (above 255 taken as 255) becomes
// the nearest of the 16 for the foreground, bright ones as bold, or of the
// 8 for the background, blink untouched.
void rendition_set_rgb(AnsiState* s, bool background, int32_t r, int32_t g, int32_t b);
