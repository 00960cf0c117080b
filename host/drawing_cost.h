#pragma once
// The time a graphics operation took on the machines the game was written
// for. Several animations (a column draining away, a slammed piece crossing
// the arena, a block popping) owe their speed to it, so the hosts spend
// this much time (real or virtual) on every operation.

#include <cstdint>

namespace tovlak {

constexpr int64_t drawing_call_ns = 60'000;
constexpr int64_t drawing_pixel_ns = 3'000;
constexpr int drawing_small_pixels = 1000;

// Nanoseconds for one operation that touched this many pixels: a fixed cost
// per call, a cost per pixel, and a smaller one per pixel beyond the first
// thousand, as large fills went a byte (8 pixels) at a time. Inline: it is
// charged for every operation.
inline int64_t drawing_cost_ns(int pixels) {
    if (pixels < 0) pixels = 0;
    int64_t small = pixels < drawing_small_pixels ? pixels : drawing_small_pixels;
    int64_t large = pixels - small;
    return drawing_call_ns + small * drawing_pixel_ns + large * drawing_pixel_ns / 8;
}

// The drawing charged so far, as the moment it is done. A host spends the
// time once it has run this far ahead of the clock; smaller amounts carry
// over to the next operation or are absorbed by the game's own waits.
constexpr int64_t drawing_sleep_threshold_ns = 2'000'000;

class DrawingClock {
public:
    // Charges an operation at now_ns; returns how far the drawing now runs
    // ahead of the clock. A host whose sleeps may end up to late_ns after
    // their moment keeps to the drawing's schedule while it is no further
    // behind than that, so its lateness does not add up over an animation;
    // further behind (the game did something else), the drawing starts
    // afresh from now.
    int64_t charge(int64_t now_ns, int pixels, int64_t late_ns = 0) {
        due_ns_ = (due_ns_ >= now_ns - late_ns ? due_ns_ : now_ns) + drawing_cost_ns(pixels);
        return due_ns_ - now_ns;
    }
    int64_t due_ns() const { return due_ns_; }

private:
    int64_t due_ns_ = 0;
};

// The headless host's virtual clock, to the microsecond, as drawing at the
// period speed moves it: for a host that keeps no picture and charges every
// operation as it comes (the board's verifier). The same account as
// DrawingClock's with no lateness, kept so that an operation costs a
// subtraction and a test: the drawing is never behind the clock, so all
// that matters is the room left before it runs far enough ahead.
class VirtualDrawingTime {
public:
    int64_t now_us() const { return now_us_; }
    // Pixels the operations have reported so far.
    int64_t pixels_charged() const { return pixels_; }
    // Time moves on to t_us (never back) by itself: a clock reading, a sleep.
    void move_to(int64_t t_us) {
        if (t_us > now_us_) set_now(t_us);
    }
    // An operation that touched this many pixels. Figures of fewer than a
    // thousand, nearly all of them, cost a product and a sum.
    void charge(int pixels) {
        if (static_cast<unsigned>(pixels) >= drawing_small_pixels) [[unlikely]]
            return charge_large(pixels);
        charge(pixels, drawing_call_ns + pixels * drawing_pixel_ns);
    }

    // The same operations `times` over in turn (count of them, at most
    // four, each of fewer than a thousand pixels): the same account as
    // charging each, kept in registers between the moments the drawing is
    // spent.
    void charge_repeated(const int* pixels, int count, int times) {
        switch (count) {
        case 1: return charge_repeated_n<1>(pixels, times);
        case 2: return charge_repeated_n<2>(pixels, times);
        case 3: return charge_repeated_n<3>(pixels, times);
        default: return charge_repeated_n<4>(pixels, times);
        }
    }

private:
    template <int count>
    void charge_repeated_n(const int* pixels, int times) {
        int64_t cost[count];
        int sum = 0;
        for (int i = 0; i < count; ++i) {
            cost[i] = drawing_call_ns + pixels[i] * drawing_pixel_ns;
            sum += pixels[i];
        }
        int64_t room = room_ns_, spent_at = spent_at_ns_, now = now_us_;
        for (int t = 0; t < times; ++t)
#pragma GCC unroll 4
            for (int i = 0; i < count; ++i) {
                room -= cost[i];
                if (room <= 0) [[unlikely]] {
                    // spend(), in registers: the drawing is never behind now.
                    const int64_t due = spent_at - room;
                    now = due / 1000;
                    spent_at = now * 1000 + drawing_sleep_threshold_ns;
                    room = spent_at - due;
                }
            }
        room_ns_ = room;
        spent_at_ns_ = spent_at;
        now_us_ = now;
        pixels_ += static_cast<int64_t>(times) * sum;
    }
    [[gnu::noinline]] void charge_large(int pixels) { charge(pixels, drawing_cost_ns(pixels)); }
    void charge(int pixels, int64_t cost_ns) {
        pixels_ += pixels;
        room_ns_ -= cost_ns;
        if (room_ns_ <= 0) [[unlikely]] spend();
    }
    // The drawing has run far enough ahead: the clock moves on to its end.
    [[gnu::noinline]] void spend() { set_now(due_ns() / 1000); }
    // When the drawing so far is done.
    int64_t due_ns() const { return spent_at_ns_ - room_ns_; }
    void set_now(int64_t t_us) {
        int64_t due = due_ns();
        now_us_ = t_us;
        const int64_t now_ns = t_us * 1000;
        // Drawing that was done before now starts afresh from now.
        if (due < now_ns) due = now_ns;
        spent_at_ns_ = now_ns + drawing_sleep_threshold_ns;
        room_ns_ = spent_at_ns_ - due;
    }

    // room_ns_ is what the drawing may still take before it is done at
    // spent_at_ns_ (now plus the threshold), when the clock moves on to its
    // end. (Not beside pixels_: the compiler would make the two sums of an
    // operation one, at a greater cost.)
    int64_t room_ns_ = drawing_sleep_threshold_ns;
    int64_t now_us_ = 0;
    int64_t spent_at_ns_ = drawing_sleep_threshold_ns;
    int64_t pixels_ = 0;
};

}  // namespace tovlak
