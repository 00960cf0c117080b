#include "hosts/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>

#include "host/changed_box.h"
#include "host/cp437.h"
#include "host/drawing_cost.h"
#include "host/frame_scaler.h"
#include "host/framebuffer.h"
#include "host/key_translation.h"
#include "host/square_wave.h"

// The page's side of the host, in tovlak-page.js (the global TovlakPage).
EM_JS(void, page_show_mode, (int mode), { TovlakPage.showMode(mode); });
// When the next picture may go up (performance.now): the last one has then
// been shown for a display frame.
EM_JS(double, page_next_present_ms, (), { return TovlakPage.nextPresentAt(); });
// Puts up the box of columns [x, x + w) of rows [y, y + rows) of the
// screen's canvas; rgba holds those rows whole, width pixels each, canvas
// bytes.
EM_JS(void, page_present, (const void* rgba, int width, int x, int y, int w, int rows),
      { TovlakPage.present(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * rows * 4), width, x, y, w, rows); });
// The stage's size in device pixels when it changed since the last look.
EM_JS(int, page_output_change, (int* width, int* height), {
    const o = TovlakPage.outputChange();
    if (!o) return 0;
    HEAP32[width >> 2] = o.w;
    HEAP32[height >> 2] = o.h;
    return 1;
});
// Places the screen on the area (device pixels), its canvas holding the
// picture of pw x ph pixels enlarged kx times across and ky times down.
EM_JS(void, page_place_screen, (int x, int y, int w, int h, int pw, int ph, int kx, int ky), {
    TovlakPage.placeScreen(x, y, w, h, pw, ph, kx, ky);
});
// The next key press: its USB HID usage, modifier bits and the character
// it types (0 for none); false when none is waiting.
EM_JS(int, page_take_key, (int* hid, int* modifiers, int* codepoint), {
    const k = TovlakPage.takeKey();
    if (!k) return 0;
    HEAP32[hid >> 2] = k.hid;
    HEAP32[modifiers >> 2] = k.modifiers;
    HEAP32[codepoint >> 2] = k.codepoint;
    return 1;
});
// The first game controller's inputs, one bit each in the order of
// PadInput, and its left stick's vertical axis (-32768 up to 32767 down);
// false when no controller is there.
EM_JS(int, page_pad_state, (int* inputs, int* stick), {
    const p = TovlakPage.padState();
    if (!p) return 0;
    HEAP32[inputs >> 2] = p.inputs;
    HEAP32[stick >> 2] = p.stick;
    return 1;
});
EM_JS(int, page_pad_connected, (), { return TovlakPage.padConnected() ? 1 : 0; });
EM_JS(int, page_suspended, (), { return TovlakPage.suspended() ? 1 : 0; });
EM_JS(int, page_break_wanted, (), { return TovlakPage.breakWanted() ? 1 : 0; });
// The sample rate of the page's sound, 0 while the page has none (before
// the first key or click).
EM_JS(double, page_audio_rate, (), { return TovlakPage.audioRate(); });
// Sounds samples [0, count): once up to loop_start, then the stretch from
// loop_start to loop_end (seconds, whole periods) over and over.
EM_JS(void, page_play_tone, (double hz, const float* samples, int count, double loop_start, double loop_end), {
    TovlakPage.playTone(hz, HEAPF32.subarray(samples >> 2, (samples >> 2) + count), loop_start, loop_end);
});
EM_JS(void, page_stop_tone, (double fade_seconds), { TovlakPage.stopTone(fade_seconds); });
EM_JS(void, page_write_line, (const char* text), { TovlakPage.writeLine(UTF8ToString(text)); });
// Tells the page that the game took a character (tests wait on it).
EM_JS(void, page_char_read, (), { TovlakPage.charsRead++; });
// Tells the page whether the game waits for a key it cannot go on without
// (the name entry, where touch brings up a text field; tests wait on it).
EM_JS(void, page_waiting_for_key, (int waiting), { TovlakPage.waitForKey(waiting !== 0); });
// Tells the page how far the game's clock has come.
EM_JS(void, page_game_time, (double ms), { TovlakPage.gameMs = ms; });
EM_JS(double, page_now_ms, (), { return performance.now(); });
// Sleeps of the page until the time (performance.now) comes, or something on
// the page changes that the game looks at; the game's stack is kept by
// Asyncify meanwhile. Flags: 1 wake on a key, 2 end on the time exactly
// rather than up to a timer's lateness after it.
EM_ASYNC_JS(void, page_sleep_until, (double ms, int flags), { await TovlakPage.sleepUntil(ms, flags); });
EM_ASYNC_JS(void, page_yield, (), { await TovlakPage.yieldNow(); });
// Shows the work screen until F10 or Esc brings the game back.
EM_ASYNC_JS(void, page_work_screen, (), { await TovlakPage.workScreen(); });
// The page looks at the files the game writes: it offers a recording once
// one is written, and says whether the score file changed since the
// browser's storage last took it.
EM_JS(int, page_look_at_files, (), { return TovlakPage.lookAtFiles() ? 1 : 0; });
// Hands the score file to the browser's storage; the game waits meanwhile.
EM_ASYNC_JS(void, page_keep_scores, (), { await TovlakPage.keepScores(); });

namespace tovlak {

namespace {
// The flags of page_sleep_until.
constexpr int wake_on_key = 1, wake_exactly = 2;
// Modifier bits as the page packs them.
constexpr int mod_ctrl = 1, mod_alt = 2, mod_repeat = 4, mod_num_lock = 8, mod_shift = 16;
// USB HID usages of the letter keys A to Z.
constexpr int hid_a = 4, hid_z = 29;
// Full volume is the window's level, well below clipping.
constexpr double full_volume_amplitude = 0.3;
// The longest sleep between two looks at the page's events; the page
// wakes the game early for those it must see at once.
constexpr int64_t longest_sleep_us = 250000;
// How often a game controller is looked at while the game waits.
constexpr int64_t pad_poll_us = 16000;
// How late a sleep of the page may end: its timers count whole
// milliseconds and ring a few tenths late, or more on a busy page.
constexpr int64_t sleep_lateness_ns = 5'000'000;
// Drawing time is slept off once this much has gathered, twice the
// window's: half as many of the page's timers, each still well within a
// display frame (and while a picture waits to go up, not before its moment:
// see charge_drawing).
constexpr int64_t drawing_sleep_ns = std::max(drawing_sleep_threshold_ns, int64_t{4'000'000});
// In virtual time the page gets a turn this often (real time).
constexpr int64_t breath_period_us = 8000;
}  // namespace

WebHost::WebHost(const WebHostSettings& settings) : settings_(settings), origin_ms_(page_now_ms()) {}

bool WebHost::pad_connected() const { return page_pad_connected() != 0; }

int64_t WebHost::real_us() const { return static_cast<int64_t>((page_now_ms() - origin_ms_) * 1000.0); }

int64_t WebHost::next_present_us() const {
    return static_cast<int64_t>(std::ceil((page_next_present_ms() - origin_ms_) * 1000.0));
}

void WebHost::set_display_mode(DisplayMode mode) {
    graphics_ = mode != DisplayMode::text;
    page_show_mode(mode == DisplayMode::text ? 0 : mode == DisplayMode::ega_640x350 ? 1 : 2);
    // The page cleared its picture: the next one goes up whole.
    shown_version_ = UINT64_MAX;
    shown_pixels_.clear();
}

void WebHost::take_key(int hid, int modifiers, int codepoint) {
    KeyPress k;
    k.hid = hid;
    k.ctrl = (modifiers & mod_ctrl) != 0;
    k.alt = (modifiers & mod_alt) != 0;
    k.repeat = (modifiers & mod_repeat) != 0;
    k.num_lock = (modifiers & mod_num_lock) != 0;
    KeyMeaning m = translate_key(k);
    if (m.action == KeyAction::break_key) {
        break_ = true;
        return;
    }
    if (m.action == KeyAction::keystroke) {
        if (keys_.push(m.ascii, m.scan)) ++keystrokes_;
        return;
    }
    // A printable character, as the browser reports it for the layout.
    if (codepoint > 0 && !k.ctrl) {
        int c = cp437_from_unicode(static_cast<char32_t>(codepoint));
        // A letter key of a layout whose letters the PC set lacks types
        // its Latin letter, so that R still calls a Tovlak.
        if (c < 0 && hid >= hid_a && hid <= hid_z) c = ((modifiers & mod_shift) ? 'A' : 'a') + (hid - hid_a);
        if (c > 0 && keys_.push(c, 0)) ++keystrokes_;
    }
}

void WebHost::take_pad() {
    int inputs = 0, stick = 0;
    const int64_t now = real_us();
    if (!page_pad_state(&inputs, &stick) || (settings_.focus_pause && page_suspended())) {
        if (pad_inputs_ != 0 || pad_stick_ != 0) pad_.release_all();
        pad_inputs_ = 0;
        pad_stick_ = 0;
        return;
    }
    for (int i = 0; i < pad_input_count; ++i) {
        const auto input = static_cast<PadInput>(i);
        if (input == PadInput::stick_up || input == PadInput::stick_down) continue;
        const bool now_held = (inputs >> i) & 1, was_held = (pad_inputs_ >> i) & 1;
        if (now_held && !was_held) pad_.press(input, now, pad_keys_);
        else if (!now_held && was_held) pad_.release(input);
    }
    if (stick != pad_stick_) pad_.stick_axis(stick, now, pad_keys_);
    pad_inputs_ = inputs;
    pad_stick_ = stick;
    pad_.advance(now, pad_keys_);
    for (const PadKeystroke& k : pad_keys_)
        if (keys_.push(k.ascii, k.scan)) ++keystrokes_;
    pad_keys_.clear();
}

void WebHost::pump_events() {
    int hid = 0, modifiers = 0, codepoint = 0;
    while (page_take_key(&hid, &modifiers, &codepoint)) take_key(hid, modifiers, codepoint);
    take_pad();
    if (page_break_wanted()) break_ = true;
    if (console_source_) write_console_lines();
}

void WebHost::write_console_lines() {
    const std::string* text = console_source_();
    if (text != console_text_ || (text && text->size() < console_written_)) {
        // The lines the last text got before the game let go of it (a
        // recorded game's last ones, written as it ended) come first.
        if (console_text_ && text != console_text_) write_lines_of(*console_text_);
        console_text_ = text;
        console_written_ = 0;
    }
    if (text) write_lines_of(*text);
}

void WebHost::write_lines_of(const std::string& text) {
    for (;;) {
        size_t eol = text.find('\n', console_written_);
        if (eol == std::string::npos) return;
        page_write_line(text.substr(console_written_, eol - console_written_).c_str());
        console_written_ = eol + 1;
    }
}

void WebHost::present_if_due() {
    if (!graphics_) return;
    int out_w = 0, out_h = 0;
    if (page_output_change(&out_w, &out_h)) {
        area_ = letterbox(out_w, out_h);
        shown_pixels_.clear();
        shown_version_ = UINT64_MAX;
    }
    if (framebuffer.version == shown_version_) return;
    // A picture goes up only once the last one has been shown, so one that
    // lasts less than a frame (a flash) is still seen.
    if (page_now_ms() < page_next_present_ms()) return;
    const int w = framebuffer.width, h = framebuffer.height;
    uint32_t lut[256];
    for (int i = 0; i < 256; ++i) lut[i] = framebuffer.rgb_of_index(i);
    const size_t size = static_cast<size_t>(w) * h;
    // Only the box around what changed goes up, unless the colours or the
    // size did.
    Area changed{0, 0, w, h};
    if (shown_pixels_.size() == size && std::equal(lut, lut + 256, shown_lut_)) {
        changed = changed_box(framebuffer.pixels.data(), shown_pixels_.data(), w, h);
    } else {
        // The canvas holds the picture enlarged by the whole factors that
        // fit the area (the scaler's first step); the page scales it the
        // rest of the way.
        const int kx = std::max(1, area_.w / w), ky = std::max(1, area_.h / h);
        if (scaler_.out_width() != w * kx || scaler_.out_height() != h * ky || placed_ != area_) {
            scaler_.configure(w, h, w * kx, h * ky);
            screen_.assign(static_cast<size_t>(w) * kx * h * ky, 0);
            page_place_screen(area_.x, area_.y, area_.w, area_.h, w, h, kx, ky);
            placed_ = area_;
        }
        shown_pixels_.resize(size);
    }
    shown_version_ = framebuffer.version;
    if (changed.h == 0) return;
    for (int y = changed.y; y < changed.y + changed.h; ++y) {
        const size_t at = static_cast<size_t>(y) * w + static_cast<size_t>(changed.x);
        std::memcpy(&shown_pixels_[at], &framebuffer.pixels[at], static_cast<size_t>(changed.w));
    }
    std::copy(lut, lut + 256, shown_lut_);

    // Canvas bytes are R, G, B, A: 0xAABBGGRR read as a little-endian word,
    // opaque.
    uint32_t canvas_lut[256];
    for (int i = 0; i < 256; ++i) {
        const uint32_t rgb = lut[i];
        canvas_lut[i] = 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    }
    const int canvas_w = scaler_.out_width();
    const Area done = scaler_.render(framebuffer.pixels.data(), canvas_lut, changed, screen_.data(), canvas_w);
    if (done.h <= 0) return;
    page_present(&screen_[static_cast<size_t>(done.y) * canvas_w], canvas_w, done.x, done.y, done.w, done.h);
}

void WebHost::breathe() {
    int64_t now = real_us();
    if (now - last_breath_us_ < breath_period_us) return;
    page_game_time(static_cast<double>(virtual_us_) / 1000.0);
    page_yield();
    last_breath_us_ = real_us();
    pump_events();
    present_if_due();
}

void WebHost::rest_until(int64_t t, bool stop_on_input) {
    const uint64_t keys_before = keystrokes_;
    if (settings_.virtual_time) {
        pump_events();
        if (stop_on_input && (keystrokes_ != keys_before || breaking())) return;
        virtual_us_ = std::max(virtual_us_, t);
        breathe();
        return;
    }
    for (;;) {
        pump_events();
        if (stop_on_input && (keystrokes_ != keys_before || breaking())) return;
        present_if_due();
        int64_t now = real_us();
        if (now >= t) return;
        int64_t wake = std::min(t, now + longest_sleep_us);
        // A controller is read by looking: often while one is there, and
        // when a held direction repeats.
        if (pad_connected()) wake = std::min({wake, now + pad_poll_us, pad_.next_repeat_us()});
        // A picture not yet shown goes up as soon as the last has been.
        if (graphics_ && framebuffer.version != shown_version_) wake = std::min(wake, next_present_us());
        int flags = 0;
        if (stop_on_input) flags |= wake_on_key;
        // The game's own waits end on their moment; drawing time need not.
        if (stop_on_input && wake == t) flags |= wake_exactly;
        page_sleep_until(origin_ms_ + static_cast<double>(wake) / 1000.0, flags);
    }
}

void WebHost::wait_while_suspended() {
    if (!settings_.focus_pause) return;
    while (graphics_ && page_suspended() && !breaking()) {
        // The speaker keeps silent meanwhile (the page suspends its sound).
        page_sleep_until(page_now_ms() + static_cast<double>(longest_sleep_us) / 1000.0, wake_on_key);
        pump_events();
    }
}

bool WebHost::key_waiting() {
    pump_events();
    wait_while_suspended();
    if (settings_.virtual_time) breathe();
    return !keys_.empty();
}

int WebHost::read_char() {
    for (;;) {
        pump_events();
        wait_while_suspended();
        if (!keys_.empty()) {
            page_char_read();
            return keys_.read_char();
        }
        if (breaking()) return 3;
        // Waiting for a key: real time, whatever the game's clock.
        present_if_due();
        page_waiting_for_key(1);
        int64_t wake = real_us() + (pad_connected() ? pad_poll_us : longest_sleep_us);
        if (graphics_ && framebuffer.version != shown_version_) wake = std::min(wake, next_present_us());
        page_sleep_until(origin_ms_ + static_cast<double>(wake) / 1000.0, wake_on_key);
        page_waiting_for_key(0);
    }
}

bool WebHost::break_requested() {
    pump_events();
    // The console is asked at every tick: a score file just written is kept
    // before the game goes on.
    if (page_look_at_files()) page_keep_scores();
    return breaking();
}

int64_t WebHost::monotonic_us() {
    if (settings_.virtual_time) {
        // A reading costs a microsecond, so a loop that never waits ends.
        return ++virtual_us_;
    }
    return real_us();
}

int64_t WebHost::calendar_seconds() {
    if (settings_.calendar < 0) return static_cast<int64_t>(std::time(nullptr));
    return settings_.calendar + monotonic_us() / 1000000;
}

void WebHost::idle_until_us(int64_t t) { rest_until(t, true); }

void WebHost::charge_drawing(int pixels) {
    if (settings_.virtual_time || settings_.instant_drawing || !graphics_) return;
    const int64_t now_ns = real_us() * 1000;
    if (drawing_.charge(now_ns, pixels, sleep_lateness_ns) < drawing_sleep_ns) return;
    const int64_t due_us = drawing_.due_ns() / 1000;
    if (framebuffer.version != shown_version_) {
        // A picture waiting to go up shows nothing new before its moment:
        // the drawing runs on to there and is slept off in one go, which
        // shows the same pictures at the same moments with one wake-up of
        // the page instead of several. Less than the threshold left over
        // past that moment carries over, as any remainder does.
        const int64_t present_us = next_present_us();
        if (due_us < present_us) return;
        if (due_us - present_us < drawing_sleep_ns / 1000) {
            rest_until(present_us, false);
            return;
        }
    }
    rest_until(due_us, false);
}

void WebHost::set_tone(double hz) {
    const double rate = page_audio_rate();
    const double amplitude = full_volume_amplitude * settings_.volume / 100.0;
    if (hz <= 0.0 || rate <= 0.0 || amplitude <= 0.0 || hz >= rate / 2) {
        page_stop_tone(SquareWave::ramp_seconds);
        return;
    }
    // The tone's start, faded in, then about a fifth of a second of whole
    // periods that the page loops for as long as the tone lasts.
    const double first_loop_period = std::ceil(SquareWave::ramp_seconds * hz) + 1;
    const double loop_periods = std::max(1.0, std::round(0.2 * hz));
    const double loop_start = first_loop_period / hz, loop_end = (first_loop_period + loop_periods) / hz;
    SquareWave wave(static_cast<int>(rate));
    wave.set(hz, amplitude);
    tone_.resize(static_cast<size_t>(std::ceil(loop_end * rate)) + 2);
    wave.fill(tone_.data(), tone_.size());
    page_play_tone(hz, tone_.data(), static_cast<int>(tone_.size()), loop_start, loop_end);
}

void WebHost::write_stdout(std::string_view text) {
    // The console takes whole lines.
    for (char c : text) {
        if (c == '\n') {
            page_write_line(stdout_line_.c_str());
            stdout_line_.clear();
        } else {
            stdout_line_ += c;
        }
    }
}

bool WebHost::run_shell() {
    page_stop_tone(SquareWave::ramp_seconds);
    page_work_screen();
    // What was typed at the work screen is not the game's.
    pump_events();
    keys_.clear();
    shown_version_ = UINT64_MAX;
    shown_pixels_.clear();
    return true;
}

}  // namespace tovlak
