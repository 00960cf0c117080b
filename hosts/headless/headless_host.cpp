#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <iostream>

#include "toolbox/file_replace.h"
#include "host/screen_png.h"
#include "toolbox/regular_file.h"
#include "host/shell_runner.h"
#include "host/signals.h"

namespace tovlak {

namespace {

// Written as any saved file is: into a symlink's target, by a rename over
// it, never onto a device or a FIFO.
bool save_screen_shot(const std::string& path, std::string& why) {
    std::string bytes;
    if (!encode_screen_png(bytes, &why)) return false;
    const std::string target = save_target(path, why);
    if (target.empty()) return false;
    const SaveOutcome outcome = save_file(target, ".tmp", bytes);
    if (outcome.done()) return true;
    why = outcome.result == SaveResult::timed_out ? "another program held the file too long" : outcome.error;
    return false;
}

}  // namespace

HeadlessHost::HeadlessHost() = default;

void HeadlessHost::schedule_key(int64_t at_ms, int code) {
    ScriptedKey k{at_ms, code};
    auto pos = std::upper_bound(script_.begin(), script_.end(), k,
                                [](const ScriptedKey& a, const ScriptedKey& b) { return a.at_ms < b.at_ms; });
    script_.insert(pos, k);
}

void HeadlessHost::push_keystroke(int code) { buffer_.push_code_always(code); }

void HeadlessHost::add_shot(int64_t at_ms, std::string png_path) {
    shots_.push_back({at_ms * 1000, std::move(png_path), false});
}

std::vector<std::pair<int64_t, std::string>> HeadlessHost::shots_not_taken() const {
    std::vector<std::pair<int64_t, std::string>> left;
    for (const auto& s : shots_)
        if (!s.taken) left.emplace_back(s.at_us / 1000, s.path);
    return left;
}

void HeadlessHost::deliver_due_keys() {
    while (!script_.empty() && script_.front().at_ms * 1000 <= now_us_) {
        if (script_.front().code < 0) break_ = true;
        // Typed keys fill the type-ahead buffer; one more is lost.
        else buffer_.push_code(script_.front().code);
        script_.pop_front();
    }
    if (until_us_ >= 0 && now_us_ >= until_us_) break_ = true;
}

void HeadlessHost::take_due_shots() {
    for (auto& s : shots_) {
        if (!s.taken && s.at_us <= now_us_) {
            s.taken = true;
            std::string why;
            if (!save_screen_shot(s.path, why)) {
                ++failed_shots_;
                std::cerr << "tovlak: cannot save the shot at " << s.at_us / 1000 << " ms as " << s.path << ": "
                          << why << "\n";
            }
        }
    }
}

int64_t HeadlessHost::next_event_us() const {
    int64_t next = INT64_MAX;
    if (!script_.empty()) next = std::min(next, script_.front().at_ms * 1000);
    if (until_us_ >= 0) next = std::min(next, until_us_);
    return next;
}

void HeadlessHost::advance_to(int64_t t) {
    // Shots are taken as the clock passes their moment, so each shows the
    // picture drawn before that moment.
    for (;;) {
        int64_t next_shot = INT64_MAX;
        for (auto& s : shots_)
            if (!s.taken) next_shot = std::min(next_shot, s.at_us);
        if (next_shot > t) break;
        now_us_ = std::max(now_us_, next_shot);
        take_due_shots();
    }
    now_us_ = std::max(now_us_, t);
    deliver_due_keys();
}

bool HeadlessHost::keys_spent() const { return buffer_.empty() && script_.empty() && until_us_ < 0; }

bool HeadlessHost::key_waiting() {
    if (before_key_waiting) before_key_waiting(feed_.calls());
    feed_.at_key_waiting(buffer_);
    deliver_due_keys();
    if (end_when_spent_ && !in_game_ && !break_ && keys_spent()) {
        keys_ran_out_ = true;
        break_ = true;
    }
    return !buffer_.empty();
}

int HeadlessHost::read_char() {
    while (buffer_.empty()) {
        if (break_) return 3;
        int64_t next = next_event_us();
        if (next == INT64_MAX) {
            // Nothing will ever be typed: end as if the break key were pressed.
            break_ = true;
            if (end_when_spent_) keys_ran_out_ = true;
            return 3;
        }
        advance_to(next);
    }
    return buffer_.read_char();
}

bool HeadlessHost::break_requested() {
    deliver_due_keys();
    if (termination_signalled()) break_ = true;
    return break_;
}

int64_t HeadlessHost::monotonic_us() {
    // Time only moves when the program idles or draws; a reading costs a
    // microsecond so that a loop that never idles still ends.
    advance_to(now_us_ + 1);
    return now_us_;
}

void HeadlessHost::idle_until_us(int64_t t) {
    ++idle_calls_;
    if (break_) return;
    // Jump to t, or to the next scripted event if that comes first.
    advance_to(std::min(t, std::max(now_us_, next_event_us())));
}

void HeadlessHost::charge_drawing(int pixels) {
    pixels_charged_ += pixels;
    if (!period_drawing_) return;
    // The same account as the window's: the time is spent once enough has
    // gathered, so both take one game in the same time.
    if (drawing_.charge(now_us_ * 1000, pixels) >= drawing_sleep_threshold_ns) advance_to(drawing_.due_ns() / 1000);
}

bool HeadlessHost::input_exhausted() {
    if (!buffer_.empty() || feed_.pending()) return false;
    // Keys pushed by the hook: only the hook knows when they run out.
    if (before_key_waiting) return no_more_input_;
    return no_more_input_ || (script_.empty() && until_us_ < 0);
}

void HeadlessHost::write_stdout(std::string_view text) {
    stdout_.append(text);
    if (echo_stdout) std::cout << text << std::flush;
}

bool HeadlessHost::run_shell() {
    if (shell_.empty()) return false;
    return run_and_wait(find_command_shell(shell_), true);
}

}  // namespace tovlak
