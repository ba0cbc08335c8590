// SGR colours: the attribute byte that ESC[...m builds, and 256 and true
// colours mapped to the nearest of the VGA palette.
#include "viewer/rendition.h"

#include <climits>

namespace {

constexpr int32_t COLOUR_MAX = 255; // largest colour component and 256-colour index
constexpr int32_t CUBE_FIRST = 16;  // first 256-colour index of the 6x6x6 cube
constexpr int32_t GREY_FIRST = 232; // first of the 24 greys

// The VGA text palette in SGR order, normal colours then bright.
constexpr uint8_t PALETTE[16][3] = {
    {0, 0, 0},     {170, 0, 0},     {0, 170, 0},    {170, 85, 0},    {0, 0, 170},   {170, 0, 170},
    {0, 170, 170}, {170, 170, 170}, {85, 85, 85},   {255, 85, 85},   {85, 255, 85}, {255, 255, 85},
    {85, 85, 255}, {255, 85, 255},  {85, 255, 255}, {255, 255, 255},
};
constexpr int32_t CUBE_LEVELS[6] = {0, 95, 135, 175, 215, 255}; // the 6x6x6 part of 256 colours

// The palette entry among the first `count` nearest to r, g, b (0..255
// each) by squared distance; a tie goes to the lower number.
int32_t nearest_colour(int32_t r, int32_t g, int32_t b, int32_t count) {
    int32_t best = 0;
    int32_t best_distance = INT32_MAX;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t dr = r - PALETTE[i][0];
        const int32_t dg = g - PALETTE[i][1];
        const int32_t db = b - PALETTE[i][2];
        const int32_t distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best = i;
            best_distance = distance;
        }
    }
    return best;
}

} // namespace

void rendition_set_rgb(AnsiState* s, bool background, int32_t r, int32_t g, int32_t b) {
    r = r > COLOUR_MAX ? COLOUR_MAX : r;
    g = g > COLOUR_MAX ? COLOUR_MAX : g;
    b = b > COLOUR_MAX ? COLOUR_MAX : b;
    if (background) {
        s->bg = nearest_colour(r, g, b, 8);
    } else {
        const int32_t colour = nearest_colour(r, g, b, 16);
        s->fg = colour & 7;
        s->bold = colour >> 3;
    }
}

namespace {

// One of the 256 colours: the 16, the colour cube, the greys.
void set_indexed(AnsiState* s, bool background, int32_t index) {
    if (index < CUBE_FIRST) {
        rendition_set_rgb(s, background, PALETTE[index][0], PALETTE[index][1], PALETTE[index][2]);
    } else if (index < GREY_FIRST) {
        const int32_t cube = index - CUBE_FIRST;
        rendition_set_rgb(s, background, CUBE_LEVELS[cube / 36], CUBE_LEVELS[cube / 6 % 6],
                          CUBE_LEVELS[cube % 6]);
    } else {
        const int32_t grey = 8 + 10 * (index - GREY_FIRST);
        rendition_set_rgb(s, background, grey, grey, grey);
    }
}

// 38;5;n, 48;5;n, 38;2;r;g;b or 48;2;r;g;b starting at params[i], whose
// next parameter is 5 or 2; returns the index of its last parameter. A
// group cut short by the end of the parameters, or an index above 255,
// takes them all with no effect.
int32_t extended_colour(AnsiState* s, int32_t i) {
    const int32_t count = s->param_count;
    const bool background = s->params[i] == 48;
    const int32_t* group = s->params + i;
    if (group[1] == 5) {
        if (i + 2 >= count) {
            return count - 1;
        }
        if (group[2] <= COLOUR_MAX) {
            set_indexed(s, background, group[2]);
        }
        return i + 2;
    }
    if (i + 4 >= count) {
        return count - 1;
    }
    rendition_set_rgb(s, background, group[2], group[3], group[4]);
    return i + 4;
}

} // namespace

void rendition_apply(AnsiState* s) {
    if (s->param_count == 0) {
        rendition_store(s, 0x07);
        return;
    }
    uint32_t attr = rendition_of(s);
    for (int32_t i = 0; i < s->param_count; ++i) {
        const int32_t p = s->params[i];
        if (!rendition_is_extended(p)) {
            attr = rendition_step(attr, p);
        } else if (i + 1 < s->param_count && (s->params[i + 1] == 5 || s->params[i + 1] == 2)) {
            rendition_store(s, attr);
            i = extended_colour(s, i);
            attr = rendition_of(s);
        }
    }
    rendition_store(s, attr);
}
