#include "hosts/sdl/sdl_host.h"

#include <sys/prctl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "host/drawing_cost.h"
#include "host/key_translation.h"
#include "host/pc_scan_codes.h"
#include "host/screenshot_picture.h"
#include "host/screenshot_path.h"
#include "host/shell_runner.h"
#include "host/signals.h"
#include "hosts/sdl/session_bus.h"
#include "hosts/sdl/x11_error_handler.h"

namespace tovlak {

// SDL numbers its scancodes by USB HID usage, which the key tables use.
constexpr bool same(SDL_Scancode s, int usage) { return static_cast<int>(s) == usage; }
static_assert(same(SDL_SCANCODE_C, hid::c) && same(SDL_SCANCODE_RETURN, hid::enter) &&
              same(SDL_SCANCODE_ESCAPE, hid::escape) && same(SDL_SCANCODE_BACKSPACE, hid::backspace) &&
              same(SDL_SCANCODE_TAB, hid::tab));
static_assert(same(SDL_SCANCODE_F1, hid::f1) && same(SDL_SCANCODE_F10, hid::f10) && same(SDL_SCANCODE_F11, hid::f11) &&
              same(SDL_SCANCODE_F12, hid::f12));
static_assert(same(SDL_SCANCODE_PAUSE, hid::pause) && same(SDL_SCANCODE_INSERT, hid::insert) &&
              same(SDL_SCANCODE_HOME, hid::home) && same(SDL_SCANCODE_PAGEUP, hid::page_up) &&
              same(SDL_SCANCODE_DELETE, hid::del) && same(SDL_SCANCODE_END, hid::end) &&
              same(SDL_SCANCODE_PAGEDOWN, hid::page_down));
static_assert(same(SDL_SCANCODE_RIGHT, hid::right) && same(SDL_SCANCODE_LEFT, hid::left) &&
              same(SDL_SCANCODE_DOWN, hid::down) && same(SDL_SCANCODE_UP, hid::up));
static_assert(same(SDL_SCANCODE_KP_ENTER, hid::kp_enter) && same(SDL_SCANCODE_KP_1, hid::kp_1) &&
              same(SDL_SCANCODE_KP_9, hid::kp_9) && same(SDL_SCANCODE_KP_0, hid::kp_0) &&
              same(SDL_SCANCODE_KP_PERIOD, hid::kp_period));

namespace {
// The last stretch before a deadline is polled rather than slept, as a sleep
// now and then wakes milliseconds late.
constexpr int64_t poll_before_deadline_us = 300;
// The longest sleep between two looks at the signal flag.
constexpr int64_t longest_sleep_us = 50000;
// How long a note stays in the window title: the name of a screenshot, and
// the longer reason why F10 found nothing to run.
constexpr int64_t note_shown_us = 2'000'000;
constexpr int64_t shell_note_shown_us = 4'000'000;
// A board's answer is longer to read.
constexpr int64_t board_note_shown_us = 6'000'000;
// How long the blank screen of a failed shell-out shows.
constexpr int64_t flash_us = 150'000;

int64_t clock_ns() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void sleep_until_ns(int64_t when) {
    timespec ts{static_cast<time_t>(when / 1'000'000'000), static_cast<long>(when % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
        if (termination_signalled()) return;
    }
}
}  // namespace

SdlHost::SdlHost(const SdlHostSettings& settings) : settings_(settings), clock_origin_ns_(clock_ns()) {}

SdlHost::~SdlHost() {
    // The window goes first: whatever the sound device takes to close, the
    // player sees the program end at once.
    window_.destroy();
    speaker_.close();
    controllers_.stop();
    if (video_started_) SDL_Quit();
}

int SdlHost::scancode_of(std::string_view name) {
    return static_cast<int>(SDL_GetScancodeFromName(std::string(name).c_str()));
}

namespace {
// A real display. Left to itself SDL falls back to drivers that show nothing
// (offscreen, dummy); without a display the game must refuse instead. A
// driver asked for by name in SDL_VIDEODRIVER is used as it is; an empty
// variable names none.
// Neither an X display nor a Wayland one is named, and no video driver is
// asked for.
bool no_display_named() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"})
        if (const char* v = std::getenv(name); v && *v) return false;
    return true;
}

bool init_video(std::string& error) {
    if (const char* asked = std::getenv("SDL_VIDEODRIVER"); asked && *asked) {
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        error = SDL_GetError();
        return false;
    }
    // SDL would read the empty variable before our hint and try every driver.
    unsetenv("SDL_VIDEODRIVER");
    error = "no video driver";
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        std::string name = SDL_GetVideoDriver(i);
        if (name == "offscreen" || name == "dummy" || name == "evdev") continue;
        // libwayland complains on stderr when it has nowhere to look.
        if (name == "wayland" && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("XDG_RUNTIME_DIR")) continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, name.c_str());
        if (SDL_Init(SDL_INIT_VIDEO) == 0) return true;
        // The first driver's reason says most (x11: no DISPLAY).
        if (i == 0) error = name + ": " + SDL_GetError();
    }
    SDL_Quit();
    return false;
}
}  // namespace

bool SdlHost::start(std::string& error) {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_APP_NAME, "TOVLAK");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // Running on without the focus, the controllers are heard there too.
    if (!settings_.focus_pause) SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    forgive_messages_to_vanished_windows();
    bool video = false;
    {
        NoSessionBusLaunched no_bus_launched;
        video = init_video(error);
    }
    if (!video) {
        error = no_display_named() ? "no display: set DISPLAY or WAYLAND_DISPLAY, or use --headless"
                                   : "no window: " + error;
        return false;
    }
    video_started_ = true;
    // A held direction repeats as a held key does, at the PC keyboard's pace.
    controllers_.start(RepeatTiming{});
    if (!window_.create(settings_.fullscreen, error)) {
        error = "no window: " + error;
        return false;
    }
    // Fine-grained wake-ups keep the pace exact.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    return true;
}

// The empty text screen stays up for a moment, long enough to be seen.
void SdlHost::flash_blank() {
    if (!window_.shown()) return;
    window_.invalidate();
    rest_until(monotonic_us() + flash_us, false);
}

bool SdlHost::breaking() const { return break_ || termination_signalled(); }

void SdlHost::set_display_mode(DisplayMode mode) {
    // The text screen shows as an empty window; the window goes only while
    // a shell really runs (run_shell) or when the program ends.
    if (mode == DisplayMode::text) {
        window_.invalidate();
        return;
    }
    if (!window_.shown()) {
        window_.show();
        // Opening the sound device can take a while: after the window is up.
        if (!speaker_opened_) {
            speaker_opened_ = true;
            speaker_.open(settings_.volume);
        }
        // Focus events from before the window came (back) do not count.
        pump_events();
        focus_lost_ = false;
        minimised_ = false;
    }
    window_.invalidate();
}

void SdlHost::pump_events() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    // Held keys and directions repeat only while the game is running.
    if (!suspended()) {
        const int64_t now = monotonic_us();
        held_keys_.advance(now, repeats_);
        controllers_.advance(now, repeats_);
    }
    take_repeats();
}

void SdlHost::enter_keystroke(const PadKeystroke& k) {
    if (keys_.push(k.ascii, k.scan)) ++keystrokes_;
}

void SdlHost::enter_repeat(const PadKeystroke& k) {
    const uint64_t read = keystrokes_ - keys_.size();
    if (!unread_repeats_.may_enter(k, read)) return;
    if (!keys_.push(k.ascii, k.scan)) return;
    unread_repeats_.entered(k, keystrokes_);
    ++keystrokes_;
}

void SdlHost::take_pad_keys() {
    for (const PadKeystroke& k : pad_keys_) enter_keystroke(k);
    pad_keys_.clear();
}

void SdlHost::take_repeats() {
    for (const PadKeystroke& k : repeats_) enter_repeat(k);
    repeats_.clear();
}

namespace {
// Shift, Ctrl, Alt and the system keys: pressed with another key, they do
// not take its repeat over.
bool modifier_key(SDL_Scancode s) { return s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI; }
}  // namespace

void SdlHost::handle(const SDL_Event& e) {
    if (controllers_.handle(e, monotonic_us(), pad_keys_)) {
        take_pad_keys();
        return;
    }
    switch (e.type) {
    case SDL_QUIT:
        break_ = true;
        break;
    case SDL_KEYDOWN: {
        // The system's repeats are not the player's keystrokes: the window
        // makes its own (held_keys_), and the text a repeat types is dropped.
        if (e.key.repeat) {
            drop_text_ = true;
            break;
        }
        KeyPress k;
        k.hid = e.key.keysym.scancode;
        k.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
        k.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        k.num_lock = (e.key.keysym.mod & KMOD_NUM) != 0;
        KeyMeaning m = translate_bound_key(k, settings_.key_bindings, drop_text_);
        typing_key_ = -1;
        if (!modifier_key(e.key.keysym.scancode)) held_keys_.press(k.hid, monotonic_us());
        switch (m.action) {
        case KeyAction::keystroke:
            enter_keystroke({m.ascii, m.scan});
            held_keys_.set_keystrokes(k.hid, {{m.ascii, m.scan}});
            break;
        case KeyAction::break_key: break_ = true; break;
        case KeyAction::toggle_fullscreen: window_.toggle_fullscreen(); break;
        case KeyAction::screenshot: save_screenshot(); break;
        case KeyAction::none:
            // A key that types: what it repeats is the text that follows.
            if (!drop_text_) typing_key_ = k.hid;
            break;
        }
        break;
    }
    case SDL_KEYUP: {
        // A repeat of the key still unread at the end of the buffer is taken
        // back: the key steers no more once it is let go.
        const std::vector<PadKeystroke> repeated = held_keys_.release(e.key.keysym.scancode);
        for (auto k = repeated.rbegin(); k != repeated.rend(); ++k)
            if (keystrokes_ > 0 && unread_repeats_.take_back(*k, keystrokes_ - 1) &&
                keys_.take_back_newest(k->ascii, k->scan))
                --keystrokes_;
        break;
    }
    case SDL_TEXTINPUT: {
        // A key a binding decided has typed already; a repeat types nothing.
        if (drop_text_) {
            drop_text_ = false;
            break;
        }
        std::vector<PadKeystroke> typed;
        for (int c : cp437_from_utf8(e.text.text)) {
            enter_keystroke({c, 0});
            typed.push_back({c, 0});
        }
        if (typing_key_ >= 0) held_keys_.set_keystrokes(typing_key_, std::move(typed));
        typing_key_ = -1;
        break;
    }
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focus_lost_ = true;
            held_keys_.release_all();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: focus_lost_ = false; break;
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: minimised_ = false; window_.invalidate(); break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED: window_.invalidate(); break;
        case SDL_WINDOWEVENT_CLOSE: break_ = true; break;
        default: break;
        }
        break;
    default:
        break;
    }
}

void SdlHost::save_screenshot() {
    std::string dir = pictures_directory();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string path = screenshot_path(dir, std::time(nullptr));
    std::string why;
    // Started from a menu, the player never sees stderr: the title says it.
    const int64_t until = monotonic_us() + note_shown_us;
    if (write_screenshot_png(path, &why)) {
        std::fprintf(stderr, "tovlak: screenshot saved as %s\n", path.c_str());
        window_.show_note("TOVLAK - screenshot saved as " + path, until);
    } else {
        std::fprintf(stderr, "tovlak: could not save a screenshot as %s: %s\n", path.c_str(), why.c_str());
        window_.show_note("TOVLAK - screenshot not saved: " + why, until);
    }
}

void SdlHost::show_note(const std::string& text) {
    std::lock_guard lock(note_mutex_);
    note_waiting_ = text;
}

void SdlHost::present_if_due(int64_t now) {
    if (!window_.shown()) return;
    {
        std::lock_guard lock(note_mutex_);
        if (!note_waiting_.empty()) window_.show_note("TOVLAK - " + note_waiting_, now + board_note_shown_us);
        note_waiting_.clear();
    }
    window_.update_title(now);
    window_.capture();
    if (window_.has_pending() && now - last_flip_us_ >= window_.frame_period_us() - poll_before_deadline_us) {
        window_.flip();
        last_flip_us_ = now;
        window_.capture();
    }
}

void SdlHost::rest_until(int64_t t, bool stop_on_input) {
    // The game's own waits end on the exact moment; drawing time need not.
    const bool exact = stop_on_input;
    const uint64_t keys_before = keystrokes_;
    for (;;) {
        pump_events();
        if (stop_on_input && (keystrokes_ != keys_before || breaking())) return;
        present_if_due(monotonic_us());
        int64_t now = monotonic_us();
        if (now >= t) return;
        int64_t wake = std::min(t, now + longest_sleep_us);
        if (window_.has_pending()) wake = std::min(wake, last_flip_us_ + window_.frame_period_us());
        if (!suspended()) wake = std::min({wake, controllers_.next_repeat_us(), held_keys_.next_repeat_us()});
        int64_t margin = exact && wake == t ? poll_before_deadline_us : 0;
        int64_t sleep_us = wake - now - margin;
        if (sleep_us >= 1000) {
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, static_cast<int>(sleep_us / 1000))) handle(e);
        } else if (sleep_us > 0) {
            sleep_until_ns(clock_origin_ns_ + (wake - margin) * 1000);
        } else {
            // The last stretch watches the clock alone.
            while (monotonic_us() < wake && !termination_signalled()) cpu_relax();
        }
    }
}

bool SdlHost::suspended() const { return settings_.focus_pause && (focus_lost_ || minimised_); }

void SdlHost::wait_while_suspended() {
    if (!suspended() || !window_.shown() || breaking()) return;
    // The dimmed picture says the game waits.
    window_.set_dimmed(true);
    while (suspended() && window_.shown() && !breaking()) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, longest_sleep_us / 1000)) handle(e);
        present_if_due(monotonic_us());
    }
    window_.set_dimmed(false);
    present_if_due(monotonic_us());
}

bool SdlHost::key_waiting() {
    pump_events();
    wait_while_suspended();
    return !keys_.empty();
}

int SdlHost::read_char() {
    for (;;) {
        pump_events();
        wait_while_suspended();
        if (!keys_.empty()) return keys_.read_char();
        if (breaking()) return 3;
        rest_until(monotonic_us() + 1000000, true);
    }
}

bool SdlHost::break_requested() {
    pump_events();
    return breaking();
}

int64_t SdlHost::monotonic_us() { return (clock_ns() - clock_origin_ns_) / 1000; }

int64_t SdlHost::calendar_seconds() { return static_cast<int64_t>(std::time(nullptr)); }

void SdlHost::idle_until_us(int64_t t) { rest_until(t, true); }

void SdlHost::charge_drawing(int pixels) {
    if (settings_.instant_drawing || !window_.shown()) return;
    int64_t now = clock_ns();
    if (drawing_.charge(now, pixels) >= drawing_sleep_threshold_ns)
        rest_until((drawing_.due_ns() - clock_origin_ns_) / 1000, false);
}

void SdlHost::write_stdout(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

bool SdlHost::run_shell() {
    std::string why;
    const std::vector<std::string> command = plan_command_shell(settings_.shell_path, why);
    if (command.empty()) {
        // Nothing can run: said once on stderr, and each time in the title,
        // where a player who started the game from a menu looks; the screen
        // flashes, as when the command interpreter cannot be found.
        if (!shell_failure_told_) {
            std::fprintf(stderr, "tovlak: F10: %s\n", why.c_str());
            shell_failure_told_ = true;
        }
        window_.show_note("TOVLAK - F10: " + why, monotonic_us() + shell_note_shown_us);
        flash_blank();
        return false;
    }
    window_.hide();
    SDL_PumpEvents();
    bool ran = run_planned_shell(command);
    // Whatever was typed at the window meanwhile is not the game's.
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    SDL_FlushEvents(SDL_CONTROLLERAXISMOTION, SDL_CONTROLLERBUTTONUP);
    controllers_.release_all();
    held_keys_.release_all();
    return ran;
}

}  // namespace tovlak
