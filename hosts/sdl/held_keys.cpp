/*
 * Times the repeats of one held key and records which repeats the type-ahead buffer may still
 * hold. A press starts the delay, its keystrokes are set separately, and advance hands them out
 * when due. The window host consults the record before entering a repeat and updates it
 * afterwards, using one running count of keystrokes.
 */
#include "hosts/sdl/held_keys.h"

#include <climits>
#include <cstddef>
#include <utility>

namespace tovlak {

HeldKeys::HeldKeys(RepeatTiming timing) : timing_(timing) {
    // A repeat needs a beat; a zero interval would give endless keystrokes.
    if (timing_.interval_us < 1000) timing_.interval_us = 1000;
    if (timing_.delay_us < 0) timing_.delay_us = 0;
}

void HeldKeys::press(int key, int64_t now_us) {
    key_ = key;
    keystrokes_.clear();
    next_due_us_ = now_us + timing_.delay_us;
}

void HeldKeys::set_keystrokes(int key, std::vector<PadKeystroke> keystrokes) {
    // Text that arrives after another key has taken over the repeat is dropped.
    if (key == key_) keystrokes_ = std::move(keystrokes);
}

std::vector<PadKeystroke> HeldKeys::release(int key) {
    if (key != key_) return {};
    std::vector<PadKeystroke> repeated = std::move(keystrokes_);
    release_all();
    return repeated;
}

void HeldKeys::release_all() {
    key_ = -1;
    keystrokes_.clear();
}

void HeldKeys::advance(int64_t now_us, std::vector<PadKeystroke>& out) {
    if (key_ < 0 || keystrokes_.empty() || now_us < next_due_us_) return;
    // One batch goes out however late the call: due at 500 with an interval of 90, a call at 700
    // moves the due time to 770.
    out.insert(out.end(), keystrokes_.begin(), keystrokes_.end());
    while (next_due_us_ <= now_us) next_due_us_ += timing_.interval_us;
}

int64_t HeldKeys::next_repeat_us() const { return key_ < 0 || keystrokes_.empty() ? INT64_MAX : next_due_us_; }

bool UnreadRepeats::may_enter(const PadKeystroke& k, uint64_t read) const {
    // A repeat numbered 7 is read once the read count reaches 8; a keystroke with no entry may
    // enter at once.
    for (const Last& l : last_)
        if (l.keystroke == k) return l.number < read;
    return true;
}

void UnreadRepeats::entered(const PadKeystroke& k, uint64_t number) {
    for (Last& l : last_)
        if (l.keystroke == k) {
            l.number = number;
            return;
        }
    last_.push_back({k, number});
}

bool UnreadRepeats::take_back(const PadKeystroke& k, uint64_t newest) {
    for (size_t i = 0; i < last_.size(); ++i)
        if (last_[i].keystroke == k && last_[i].number == newest) {
            last_.erase(last_.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    return false;
}

}  // namespace tovlak
