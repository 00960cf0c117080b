#pragma once
// Scales the indexed picture to the window: 640 x 350 and 640 x 200 both to
// a 4:3 area, letterboxed. Each axis is first enlarged by a whole factor
// with nearest-neighbour (so every source row is the same number of rows),
// then brought to the output size by linear filtering, which blurs only the
// edges between source pixels. Only the output rows that a changed source
// row reaches are recomputed, and no scaled copy of the whole picture is
// kept: two scaled rows at a time are enough.

#include <cstdint>
#include <vector>

namespace tovlak {

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Area&) const = default;
};

// The largest 4:3 area centred in an output of w x h pixels.
Area letterbox(int w, int h);

// For output pixel i: the two source pixels it blends and the weight (of
// 256) of the second.
struct Tap {
    int a, b, weight_b;
};
std::vector<Tap> axis_taps(int source, int output);

class FrameScaler {
public:
    // Source size and output size (the letterboxed area).
    void configure(int src_w, int src_h, int out_w, int out_h);
    int out_width() const { return out_w_; }
    int out_height() const { return out_h_; }

    // Recomputes the output pixels that source pixels [x0, x1) x [y0, y1)
    // reach, writing 0x00RRGGBB pixels into out (pitch in pixels, (0, 0) =
    // the area's top left). rgb maps a palette index to its colour. Returns
    // the output area written (empty when nothing was).
    // first_row: the output row that out points at, for rendering into a
    // buffer that holds only some rows of the output.
    Area render(const uint8_t* src, const uint32_t (&rgb)[256], Area source, uint32_t* out, int pitch,
                int first_row = 0);
    // The output area that render writes for source pixels source.
    Area output_area(Area source) const;

private:
    int src_w_ = 0, src_h_ = 0, out_w_ = 0, out_h_ = 0;
    std::vector<Tap> x_taps_, y_taps_;
    // Source row y scaled across (output columns [x0, x1)), from the two row
    // buffers or made into the one that does not hold row keep.
    const uint32_t* scaled_row(const uint8_t* src, const uint32_t (&rgb)[256], int y, int keep, int x0, int x1);
    std::vector<uint32_t> row_cache_;  // two source rows scaled across
    int cached_rows_[2] = {-1, -1};
};

}  // namespace tovlak
