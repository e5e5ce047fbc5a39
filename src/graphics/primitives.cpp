// Line and shape primitives: integer error-term walks drawing through
// morvane_set_pixel. All use 64-bit arithmetic inside so that coordinates
// anywhere in the int range neither overflow nor wrap.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "internal.h"
#include "morvane/morvane-graphics.h"

namespace {

using morvane::graphics::clip_span;
using morvane::graphics::plot;
using morvane::graphics::Span;
using morvane::graphics::with_alpha;

int64_t abs64(int64_t v) {
    return v < 0 ? -v : v;
}

// Where a box operation puts its corners in order.
void order(int &a, int &b) {
    if (b < a) {
        std::swap(a, b);
    }
}

// Loop range of a coordinate that must land in [0, size - 1] once `offset` is
// added.
Span clip_to(int64_t first, int64_t last, int64_t offset, int size) {
    return clip_span(first, last, -offset, static_cast<int64_t>(size) - 1 - offset);
}

// Shared walk of the thick lines. With `aa` every visited pixel is drawn with
// its coverage as alpha; without it a pixel is drawn in the plain colour when
// its coverage reaches 0.9, and the side walk only moves on over drawn pixels.
void thick_line(morvane_bitmap *bmp, int64_t x0, int64_t y0, int64_t x1, int64_t y1, float width,
                morvane_gcolor color, bool aa) {
    const int64_t dx = abs64(x1 - x0);
    const int64_t dy = abs64(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    int64_t err = dx - dy;
    const float ed = dx + dy == 0 ? 1.0f
                                  : std::sqrt(static_cast<float>(dx) * static_cast<float>(dx) +
                                              static_cast<float>(dy) * static_cast<float>(dy));
    const float wd = (width + 1.0f) / 2.0f;

    // Coverage of a pixel at error value e, kept within [0, 1].
    auto coverage = [&](int64_t e) {
        const float excess = static_cast<float>(abs64(e)) / ed - wd + 1.0f;
        const float c = 1.0f - (excess > 0.0f ? excess : 0.0f);
        return c < 0.0f ? 0.0f : (c > 1.0f ? 1.0f : c);
    };
    // Draws (x, y) at error value e; tells whether it was drawn.
    auto visit = [&](int64_t x, int64_t y, int64_t e) {
        const float c = coverage(e);
        if (aa) {
            plot(bmp, x, y, with_alpha(color, static_cast<uint32_t>(255.0f * c)));
            return true;
        }
        if (c >= 0.9f) {
            plot(bmp, x, y, color);
            return true;
        }
        return false;
    };
    const float limit = ed * wd;

    for (;;) {
        visit(x0, y0, err - dx + dy);
        int64_t e2 = err;
        int64_t x2 = x0;
        if (2 * e2 >= -dx) {
            int64_t y2 = y0;
            for (e2 = err + dy; static_cast<float>(e2) < limit && (y2 != y1 || dx > dy); e2 += dx) {
                if (visit(x0, y2 + sy, e2) || aa) {
                    y2 += sy;
                }
            }
            if (x0 == x1) {
                break;
            }
            e2 = err;
            err -= dy;
            x0 += sx;
        }
        if (2 * e2 <= dy) {
            for (e2 = dx - e2; static_cast<float>(e2) < limit && (x2 != x1 || dx < dy); e2 += dy) {
                if (visit(x2 + sx, y0, e2) || aa) {
                    x2 += sx;
                }
            }
            if (y0 == y1) {
                break;
            }
            err += dx;
            y0 += sy;
        }
    }
}

}  // namespace

extern "C" {

void morvane_draw_line(morvane_bitmap *bmp, int x0i, int y0i, int x1i, int y1i,
                       morvane_gcolor color) {
    int64_t x0 = x0i, y0 = y0i;
    const int64_t x1 = x1i, y1 = y1i;
    const int64_t dx = abs64(x1 - x0);
    const int64_t dy = abs64(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    int64_t err = dx - dy;
    for (;;) {
        plot(bmp, x0, y0, color);
        if (x0 == x1 && y0 == y1) {
            break;
        }
        const int64_t e2 = 2 * err;
        if (e2 >= -dy) {
            err -= dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void morvane_draw_aa_line(morvane_bitmap *bmp, int x0i, int y0i, int x1i, int y1i,
                          morvane_gcolor color) {
    int64_t x0 = x0i, y0 = y0i;
    const int64_t x1 = x1i, y1 = y1i;
    const int64_t dx = abs64(x1 - x0);
    const int64_t dy = abs64(y1 - y0);
    const int64_t sx = x0 < x1 ? 1 : -1;
    const int64_t sy = y0 < y1 ? 1 : -1;
    int64_t err = dx - dy;
    int64_t ed = 1;
    if (dx + dy != 0) {
        const auto fdx = static_cast<float>(dx);
        const auto fdy = static_cast<float>(dy);
        ed = static_cast<int64_t>(std::sqrt(fdx * fdx + fdy * fdy));
        if (ed < 1) {
            ed = 1;
        }
    }
    // Intensity k (0 = full colour, ed = nothing) becomes the alpha byte;
    // k is kept within [0, ed] so the alpha stays within [0, 255].
    auto draw = [&](int64_t x, int64_t y, int64_t k) {
        k = abs64(k);
        if (k > ed) {
            k = ed;
        }
        plot(bmp, x, y, with_alpha(color, static_cast<uint32_t>(255 - k * 255 / ed)));
    };
    for (;;) {
        draw(x0, y0, err - dx + dy);
        const int64_t e2 = err;
        const int64_t x2 = x0;
        if (2 * e2 >= -dx) {
            if (x0 == x1) {
                break;
            }
            if (e2 + dy < ed) {
                draw(x0, y0 + sy, e2 + dy);
            }
            err -= dy;
            x0 += sx;
        }
        if (2 * e2 <= dy) {
            if (y0 == y1) {
                break;
            }
            if (dx - e2 < ed) {
                draw(x2 + sx, y0, dx - e2);
            }
            err += dx;
            y0 += sy;
        }
    }
}

void morvane_draw_thick_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1, float width,
                             morvane_gcolor color) {
    thick_line(bmp, x0, y0, x1, y1, width, color, false);
}

void morvane_draw_thick_aa_line(morvane_bitmap *bmp, int x0, int y0, int x1, int y1, float width,
                                morvane_gcolor color) {
    thick_line(bmp, x0, y0, x1, y1, width, color, true);
}

void morvane_draw_ellipse(morvane_bitmap *bmp, int x0i, int y0i, int x1i, int y1i,
                          morvane_gcolor color) {
    int64_t x0 = x0i, y0 = y0i, x1 = x1i, y1 = y1i;
    const int64_t a = abs64(x1 - x0);
    const int64_t b = abs64(y1 - y0);
    const int64_t b1 = b & 1;
    int64_t dx = 4 * (1 - a) * b * b;
    int64_t dy = 4 * (b1 + 1) * a * a;
    int64_t err = dx + dy + b1 * a * a;
    if (x0 > x1) {
        x0 = x1;
        x1 += a;
    }
    if (y0 > y1) {
        y0 = y1;
    }
    y0 += (b + 1) / 2;
    y1 = y0 - b1;
    const int64_t a8 = 8 * a * a;
    const int64_t b8 = 8 * b * b;
    while (x0 <= x1) {
        plot(bmp, x1, y0, color);
        plot(bmp, x0, y0, color);
        plot(bmp, x0, y1, color);
        plot(bmp, x1, y1, color);
        const int64_t e2 = 2 * err;
        if (e2 <= dy) {
            ++y0;
            --y1;
            dy += a8;
            err += dy;
        }
        if (e2 >= dx || 2 * err > dy) {
            ++x0;
            --x1;
            dx += b8;
            err += dx;
        }
    }
    while (y0 - y1 < b) {
        plot(bmp, x0 - 1, y0, color);
        plot(bmp, x1 + 1, y0, color);
        plot(bmp, x0 - 1, y1, color);
        plot(bmp, x1 + 1, y1, color);
        ++y0;
        --y1;
    }
}

void morvane_draw_circle(morvane_bitmap *bmp, int xm, int ym, int r, morvane_gcolor color) {
    int64_t x = -int64_t{r};
    int64_t y = 0;
    int64_t err = 2 - 2 * int64_t{r};
    while (x < 0) {
        plot(bmp, xm - x, ym + y, color);
        plot(bmp, xm - y, ym - x, color);
        plot(bmp, xm + x, ym - y, color);
        plot(bmp, xm + y, ym + x, color);
        const int64_t rr = err;
        if (rr <= y) {
            ++y;
            err += 2 * y + 1;
        }
        if (rr > x || err > y) {
            ++x;
            err += 2 * x + 1;
        }
    }
}

void morvane_draw_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                            morvane_gcolor color) {
    if (bmp == nullptr) {
        return;
    }
    order(x0, x1);
    order(y0, y1);
    // Steps whose pixel lies off the bitmap change nothing, so the walks run
    // only over the part of each edge that can land on it.
    const Span xs = clip_to(x0, x1, 0, bmp->width);
    for (int64_t x = xs.first; x <= xs.last; ++x) {
        plot(bmp, x, y0, color);
        plot(bmp, x, y1, color);
    }
    const Span ys = clip_to(y0, y1, 0, bmp->height);
    for (int64_t y = ys.first; y <= ys.last; ++y) {
        plot(bmp, x0, y, color);
        plot(bmp, x1, y, color);
    }
}

void morvane_draw_thick_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1, int width,
                                  morvane_gcolor color) {
    if (bmp == nullptr || width <= 0) {
        return;
    }
    order(x0, x1);
    order(y0, y1);
    const int64_t last = int64_t{width} - 1;
    // All steps draw the same colour, so each border strip is walked on its
    // own over its visible part; every pixel gets the same number of draws.
    const Span xs = clip_to(x0, x1, 0, bmp->width);
    const Span top = clip_to(0, last, y0, bmp->height);      // y0 + i
    const Span bottom = clip_to(-last, 0, y1, bmp->height);  // y1 - i, as y1 + j
    for (int64_t x = xs.first; x <= xs.last; ++x) {
        for (int64_t i = top.first; i <= top.last; ++i) {
            plot(bmp, x, y0 + i, color);
        }
        for (int64_t j = bottom.first; j <= bottom.last; ++j) {
            plot(bmp, x, y1 + j, color);
        }
    }
    const Span ys = clip_to(y0, y1, 0, bmp->height);
    const Span left = clip_to(0, last, x0, bmp->width);
    const Span right = clip_to(-last, 0, x1, bmp->width);
    for (int64_t y = ys.first; y <= ys.last; ++y) {
        for (int64_t i = left.first; i <= left.last; ++i) {
            plot(bmp, x0 + i, y, color);
        }
        for (int64_t j = right.first; j <= right.last; ++j) {
            plot(bmp, x1 + j, y, color);
        }
    }
}

void morvane_fill_rectangle(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                            morvane_gcolor color) {
    if (bmp == nullptr) {
        return;
    }
    order(x0, x1);
    order(y0, y1);
    const Span xs = clip_to(x0, x1, 0, bmp->width);
    const Span ys = clip_to(y0, y1, 0, bmp->height);
    for (int64_t x = xs.first; x <= xs.last; ++x) {
        for (int64_t y = ys.first; y <= ys.last; ++y) {
            plot(bmp, x, y, color);
        }
    }
}

void morvane_fill_circle(morvane_bitmap *bmp, int x, int y, int r, morvane_gcolor color) {
    if (bmp == nullptr || r < 0) {
        return;
    }
    const int64_t rr = r;
    const Span cys = clip_to(-rr, rr, y, bmp->height);
    const Span cxs = clip_to(-rr, rr, x, bmp->width);
    for (int64_t cy = cys.first; cy <= cys.last; ++cy) {
        for (int64_t cx = cxs.first; cx <= cxs.last; ++cx) {
            if (cx * cx + cy * cy <= rr * rr) {
                plot(bmp, x + cx, y + cy, color);
            }
        }
    }
}

void morvane_fill_ellipse(morvane_bitmap *bmp, int x0, int y0, int x1, int y1,
                          morvane_gcolor color) {
    if (bmp == nullptr) {
        return;
    }
    order(x0, x1);
    order(y0, y1);
    // Half-axes and products in 64 bits, so large ellipses stay ellipses.
    const int64_t w = int64_t{x1} - x0;
    const int64_t h = int64_t{y1} - y0;
    const Span cys = clip_to(-h, h, y0, bmp->height);
    const Span cxs = clip_to(-w, w, x0, bmp->width);
    // The exact test while its sum of products stays within int64; beyond,
    // a floating-point test of the same inequality.
    const double limit_check = static_cast<double>(h) * h * static_cast<double>(w) * w;
    const bool exact = limit_check < 4.0e18;
    for (int64_t cy = cys.first; cy <= cys.last; ++cy) {
        for (int64_t cx = cxs.first; cx <= cxs.last; ++cx) {
            bool in;
            if (exact) {
                in = cx * cx * h * h + cy * cy * w * w <= h * h * w * w;
            } else {
                const double fx = static_cast<double>(cx) / static_cast<double>(w);
                const double fy = static_cast<double>(cy) / static_cast<double>(h);
                in = fx * fx + fy * fy <= 1.0;
            }
            if (in) {
                plot(bmp, x0 + cx, y0 + cy, color);
            }
        }
    }
}

}  // extern "C"
