/*
 * Scales a palette-indexed picture in two passes driven by per-axis tables of taps. configure
 * builds the tables and must come before render. render finds the output area a changed source
 * area reaches, then for each output row fetches one or two source rows scaled across and blends
 * them downwards. The row buffers are shared between output rows of one call, which works because
 * the taps ask for source rows in rising order.
 */
#include "host/frame_scaler.h"

#include <algorithm>
#include <cmath>

namespace tovlak {

namespace {
// Weights add up to 256. Red and blue share one multiplication: blue's product stays below 2^16,
// so it cannot spill into red, and the mask drops the fractions.
uint32_t blend(uint32_t a, uint32_t b, int wb) {
    if (wb == 0 || a == b) return a;
    int wa = 256 - wb;
    uint32_t rb = (((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8) & 0xFF00FF;
    uint32_t g = (((a & 0x00FF00) * wa + (b & 0x00FF00) * wb) >> 8) & 0x00FF00;
    return rb | g;
}
}  // namespace

Area letterbox(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    Area a;
    // Compares w/h with 4/3 without dividing: 1920 x 1080 gives 5760 > 4320, so the height stays
    // and the area is 1440 wide at x = 240.
    if (static_cast<int64_t>(w) * 3 > static_cast<int64_t>(h) * 4) {
        a.h = h;
        a.w = static_cast<int>(static_cast<int64_t>(h) * 4 / 3);
    } else {
        a.w = w;
        a.h = static_cast<int>(static_cast<int64_t>(w) * 3 / 4);
    }
    a.x = (w - a.w) / 2;
    a.y = (h - a.h) / 2;
    return a;
}

std::vector<Tap> axis_taps(int source, int output) {
    std::vector<Tap> taps(static_cast<size_t>(std::max(output, 0)));
    if (source <= 0 || output <= 0) return taps;
    int k = std::max(1, (output + source - 1) / source);  // whole pre-scale factor
    int enlarged = source * k;
    double ratio = static_cast<double>(enlarged) / output;
    for (int i = 0; i < output; ++i) {
        // Pixel centres are mapped, hence the halves. With source 200 and output 480, k is 3 and
        // ratio 1.25: output 2 lands at u = 2.625, between enlarged pixels 2 and 3, which are
        // source pixels 0 and 1, with weight 160.
        double u = (i + 0.5) * ratio - 0.5;
        u = std::clamp(u, 0.0, static_cast<double>(enlarged - 1));
        int p0 = static_cast<int>(std::floor(u));
        int p1 = std::min(p0 + 1, enlarged - 1);
        int w = static_cast<int>(std::lround((u - p0) * 256));
        Tap t{p0 / k, p1 / k, w};
        // A tap of weight 0 names one source pixel twice, so reach does not count a pixel that
        // contributes nothing.
        if (t.a == t.b || w == 0) t = {t.a, t.a, 0};
        // Rounding can lift a fraction just under 1 to the full 256; the second pixel then stands
        // alone.
        if (w >= 256) t = {t.b, t.b, 0};
        taps[static_cast<size_t>(i)] = t;
    }
    return taps;
}

void FrameScaler::configure(int src_w, int src_h, int out_w, int out_h) {
    src_w_ = src_w;
    src_h_ = src_h;
    out_w_ = out_w;
    out_h_ = out_h;
    x_taps_ = axis_taps(src_w, out_w);
    y_taps_ = axis_taps(src_h, out_h);
    row_cache_.assign(2 * static_cast<size_t>(std::max(out_w, 0)), 0);
    cached_rows_[0] = cached_rows_[1] = -1;
}

const uint32_t* FrameScaler::scaled_row(const uint8_t* src, const uint32_t (&rgb)[256], int y, int keep, int x0,
                                        int x1) {
    for (int slot = 0; slot < 2; ++slot)
        if (cached_rows_[slot] == y) return &row_cache_[static_cast<size_t>(slot) * out_w_];
    // Rows are asked for in order, so the row to give up is the older one
    // (never the one the same output row still needs).
    int slot = cached_rows_[0] == keep ? 1 : cached_rows_[1] == keep ? 0 : (cached_rows_[0] > cached_rows_[1] ? 1 : 0);
    // The tag records only the row number, not the columns, picture or palette behind it, so
    // render must clear both tags before each pass.
    cached_rows_[slot] = y;
    uint32_t* d = &row_cache_[static_cast<size_t>(slot) * out_w_];
    const uint8_t* s = src + static_cast<size_t>(y) * src_w_;
    for (int x = x0; x < x1; ++x) {
        const Tap& t = x_taps_[static_cast<size_t>(x)];
        d[x] = blend(rgb[s[t.a]], rgb[s[t.b]], t.weight_b);
    }
    return d;
}

namespace {
// The output range [first, end) whose taps touch source range [from, to).
void reach(const std::vector<Tap>& taps, int from, int to, int& first, int& end) {
    first = static_cast<int>(taps.size());
    end = 0;
    for (int i = 0; i < static_cast<int>(taps.size()); ++i) {
        const Tap& t = taps[static_cast<size_t>(i)];
        if ((t.a >= from && t.a < to) || (t.b >= from && t.b < to)) {
            first = std::min(first, i);
            end = i + 1;
        }
    }
}
}  // namespace

Area FrameScaler::output_area(Area source) const {
    int x0 = std::max(source.x, 0), x1 = std::min(source.x + source.w, src_w_);
    int y0 = std::max(source.y, 0), y1 = std::min(source.y + source.h, src_h_);
    if (x0 >= x1 || y0 >= y1 || out_w_ <= 0 || out_h_ <= 0) return {};
    int ox0, ox1, oy0, oy1;
    reach(x_taps_, x0, x1, ox0, ox1);
    reach(y_taps_, y0, y1, oy0, oy1);
    // When shrinking, a source pixel may be in no tap: 4 pixels to 1 gives u = 1.5, taps 1 and 2,
    // and pixel 0 reaches nothing.
    if (ox0 >= ox1 || oy0 >= oy1) return {};
    return {ox0, oy0, ox1 - ox0, oy1 - oy0};
}

Area FrameScaler::render(const uint8_t* src, const uint32_t (&rgb)[256], Area source, uint32_t* out, int pitch,
                         int first_row) {
    const Area reached = output_area(source);
    if (reached.w <= 0 || reached.h <= 0) return {};
    const int ox0 = reached.x, ox1 = reached.x + reached.w, oy0 = reached.y, oy1 = reached.y + reached.h;
    // Each source row the output rows reach is scaled across once, into
    // one of two row buffers: the output rows ask for them in order.
    cached_rows_[0] = cached_rows_[1] = -1;
    for (int oy = oy0; oy < oy1; ++oy) {
        const Tap& t = y_taps_[static_cast<size_t>(oy)];
        const uint32_t* ra = scaled_row(src, rgb, t.a, -1, ox0, ox1);
        // first_row must not exceed the first row reached, or the offset wraps. Columns still
        // count from the output's left edge.
        uint32_t* d = out + static_cast<size_t>(oy - first_row) * pitch;
        if (t.weight_b == 0) {
            std::copy(ra + ox0, ra + ox1, d + ox0);
        } else {
            // Passing t.a as keep protects the buffer ra points into.
            const uint32_t* rb = scaled_row(src, rgb, t.b, t.a, ox0, ox1);
            for (int x = ox0; x < ox1; ++x) d[x] = blend(ra[x], rb[x], t.weight_b);
        }
    }
    return reached;
}

}  // namespace tovlak
