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
//
// The room is kept in whole microseconds: the operations of fewer than a
// thousand pixels, nearly all of them, cost whole microseconds, so the part
// of a microsecond by which the drawing's end passes a whole one stays as it
// is, and the clock moving on to that end is a sum.
class VirtualDrawingTime {
public:
    int64_t now_us() const { return now_us_; }
    // Pixels the operations have reported so far.
    int64_t pixels_charged() const { return pixels_; }
    // Time moves on to t_us (never back) by itself: a clock reading, a sleep.
    void move_to(int64_t t_us) {
        if (t_us <= now_us_) return;
        const int64_t due_us = now_us_ + threshold_us - room_us_;
        if (due_us < t_us) {
            // Drawing that was done before now starts afresh from now.
            room_us_ = threshold_us;
            past_ns_ = 0;
        } else {
            room_us_ += t_us - now_us_;
        }
        now_us_ = t_us;
    }
    // An operation that touched this many pixels. Figures of fewer than a
    // thousand, nearly all of them, cost a product and a sum.
    void charge(int pixels) {
        if (static_cast<unsigned>(pixels) >= drawing_small_pixels) [[unlikely]]
            return charge_large(pixels);
        pixels_ += pixels;
        take(call_us + pixels * pixel_us);
    }

    // The same operations `times` over in turn (count of them, at most
    // four, each of fewer than a thousand pixels): the same account as
    // charging each.
    void charge_repeated(const int* pixels, int count, int times) {
        switch (count) {
        case 1: return charge_repeated_n<1>(pixels, times);
        case 2: return charge_repeated_n<2>(pixels, times);
        case 3: return charge_repeated_n<3>(pixels, times);
        default: return charge_repeated_n<4>(pixels, times);
        }
    }

private:
    static_assert(drawing_call_ns % 1000 == 0 && drawing_pixel_ns % 1000 == 0 &&
                  drawing_sleep_threshold_ns % 1000 == 0);
    static constexpr int64_t call_us = drawing_call_ns / 1000, pixel_us = drawing_pixel_ns / 1000;
    static constexpr int64_t threshold_us = drawing_sleep_threshold_ns / 1000;

    // Whole microseconds of drawing: once the room is gone the clock moves
    // on to the drawing's end, leaving the threshold's room again.
    void take(int64_t cost_us) {
        room_us_ -= cost_us;
        if (room_us_ <= 0) [[unlikely]]
            spend();
    }
    void spend() {
        now_us_ += threshold_us - room_us_;
        room_us_ = threshold_us;
    }
    template <int count>
    void charge_repeated_n(const int* pixels, int times) {
        int64_t cost[count];
        int sum = 0;
        for (int i = 0; i < count; ++i) {
            cost[i] = call_us + pixels[i] * pixel_us;
            sum += pixels[i];
        }
        int64_t room = room_us_, now = now_us_;
        for (int t = 0; t < times; ++t)
#pragma GCC unroll 4
            for (int i = 0; i < count; ++i) {
                room -= cost[i];
                if (room <= 0) [[unlikely]] {
                    now += threshold_us - room;
                    room = threshold_us;
                }
            }
        room_us_ = room;
        now_us_ = now;
        pixels_ += static_cast<int64_t>(times) * sum;
    }
    // A large fill's cost is not whole microseconds: worked out in
    // nanoseconds, and the part of a microsecond kept.
    [[gnu::noinline]] void charge_large(int pixels) {
        pixels_ += pixels;
        const int64_t room_ns = room_us_ * 1000 - past_ns_ - drawing_cost_ns(pixels);
        if (room_ns <= 0) {
            const int64_t due_ns = (now_us_ + threshold_us) * 1000 - room_ns;
            now_us_ = due_ns / 1000;
            past_ns_ = due_ns % 1000;
            room_us_ = threshold_us;
        } else {
            room_us_ = (room_ns + 999) / 1000;
            past_ns_ = room_us_ * 1000 - room_ns;
        }
    }

    // The drawing so far is done at now + threshold - room_us_ whole
    // microseconds and past_ns_ (0 to 999) nanoseconds; the clock moves on
    // to that end once room_us_ is gone. (room_us_ not beside pixels_: the
    // compiler would make the two sums of an operation one, at a greater
    // cost.)
    int64_t room_us_ = threshold_us;
    int64_t now_us_ = 0;
    int64_t past_ns_ = 0;
    int64_t pixels_ = 0;
};

}  // namespace tovlak
