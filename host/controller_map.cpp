#include "host/controller_map.h"

#include <climits>

#include "host/pc_scan_codes.h"

namespace tovlak {

const char* controller_help() {
    return "Game controller: D-pad or left stick Up/Down steer, D-pad Left or the left\n"
           "shoulder slams, A turns and fires, X or Y calls a Tovlak, Start is Enter (any\n"
           "key; ends the name entry), Back is Esc, the right shoulder is PgDn.\n";
}

ControllerKeys::ControllerKeys(RepeatTiming timing) : timing_(timing) {
    // A repeat needs a beat; a zero interval would give endless keystrokes.
    if (timing_.interval_us < 1000) timing_.interval_us = 1000;
    if (timing_.delay_us < 0) timing_.delay_us = 0;
}

PadKeystroke pad_keystroke(PadInput input) {
    switch (input) {
    case PadInput::dpad_up:
    case PadInput::stick_up: return {0, scan::up};
    case PadInput::dpad_down:
    case PadInput::stick_down: return {0, scan::down};
    case PadInput::dpad_left:
    case PadInput::left_shoulder: return {0, scan::left};
    case PadInput::a: return {ascii::space, 0};
    case PadInput::x:
    case PadInput::y: return {'r', 0};
    case PadInput::start: return {ascii::enter, 0};
    case PadInput::back: return {ascii::escape, 0};
    case PadInput::right_shoulder: return {0, scan::page_down};
    case PadInput::dpad_right:
    case PadInput::b: break;
    }
    return {};
}

bool pad_input_repeats(PadInput input) {
    switch (input) {
    case PadInput::dpad_up:
    case PadInput::dpad_down:
    case PadInput::stick_up:
    case PadInput::stick_down: return true;
    default: return false;
    }
}

void ControllerKeys::press(PadInput input, int64_t now_us, std::vector<PadKeystroke>& out) {
    const int i = index(input);
    // A press of a button already down (a duplicated event) is no new push.
    if (held_[i]) return;
    held_[i] = true;
    next_due_[i] = now_us + timing_.delay_us;
    PadKeystroke k = pad_keystroke(input);
    if (k.ascii != 0 || k.scan != 0) out.push_back(k);
}

void ControllerKeys::release(PadInput input) { held_[index(input)] = false; }

void ControllerKeys::stick_axis(int value, int64_t now_us, std::vector<PadKeystroke>& out) {
    auto follow = [&](PadInput dir, bool pushed) {
        if (pushed) press(dir, now_us, out);
        else release(dir);
    };
    // Between the dead zone and the threshold a direction keeps its state.
    if (value <= -stick_push_threshold) {
        follow(PadInput::stick_down, false);
        follow(PadInput::stick_up, true);
    } else if (value >= stick_push_threshold) {
        follow(PadInput::stick_up, false);
        follow(PadInput::stick_down, true);
    } else if (value > -stick_dead_zone && value < stick_dead_zone) {
        follow(PadInput::stick_up, false);
        follow(PadInput::stick_down, false);
    } else if (value < 0) {
        follow(PadInput::stick_down, false);
    } else {
        follow(PadInput::stick_up, false);
    }
}

void ControllerKeys::advance(int64_t now_us, std::vector<PadKeystroke>& out) {
    // Repeats go out in the order they fell due. A host that looked away for
    // longer than an interval gets one repeat, not a burst of the ones it
    // missed; the repeats keep their beat.
    std::array<bool, pad_input_count> given{};
    for (;;) {
        int first = -1;
        for (int i = 0; i < pad_input_count; ++i) {
            if (given[i] || !held_[i] || !pad_input_repeats(static_cast<PadInput>(i)) || next_due_[i] > now_us) continue;
            if (first < 0 || next_due_[i] < next_due_[first]) first = i;
        }
        if (first < 0) return;
        given[first] = true;
        out.push_back(pad_keystroke(static_cast<PadInput>(first)));
        while (next_due_[first] <= now_us) next_due_[first] += timing_.interval_us;
    }
}

int64_t ControllerKeys::next_repeat_us() const {
    int64_t next = INT64_MAX;
    for (int i = 0; i < pad_input_count; ++i)
        if (held_[i] && pad_input_repeats(static_cast<PadInput>(i)) && next_due_[i] < next) next = next_due_[i];
    return next;
}

void ControllerKeys::release_all() { held_.fill(false); }

}  // namespace tovlak
