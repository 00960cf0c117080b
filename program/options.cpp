#include "program/options.h"

#include <charconv>

#include "host/time_limits.h"
#include "platform/video.h"

namespace {

// A whole decimal number within [low, high]; anything else (sign of a
// value below low, digits beyond 64 bits, trailing text) is refused.
bool parse_number(const std::string& text, int64_t low, int64_t high, int64_t& value) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    if (v < low || v > high) return false;
    value = v;
    return true;
}

std::string range_text(int64_t low, int64_t high) { return std::to_string(low) + " to " + std::to_string(high); }

}  // namespace

int16_t adapter_code(const std::string& name) {
    if (name == "vga") return adapter_vga;
    if (name == "ega") return adapter_ega;
    if (name == "cga") return adapter_cga;
    if (name == "mono") return adapter_mono;
    if (name == "hercules") return adapter_hercules;
    if (name == "mcga") return adapter_mcga;
    return 0;
}

const char* usage_text() {
    return "Usage: tovlak [options]   (an option's value may also follow '=': --volume=30)\n"
           "  --adapter vga|ega|cga|mono|hercules|mcga   display adapter (default vga)\n"
           "  --fullscreen, --window       start fullscreen or in a window\n"
           "  --speed period|instant       emulated drawing speed (default period)\n"
           "  --volume 0-100               speaker volume (0 mutes)\n"
           "  --no-focus-pause             keep running when the window loses focus\n"
           "  --scores PATH                the high-score file to use\n"
           "  --shell PATH                 the command interpreter for F10\n"
           "  --headless                   run without a window, in virtual time\n"
           "      --calendar SECONDS       calendar time at start\n"
           "      --keys FILE              keystrokes, one 'MS KEY' a line\n"
           "      --until MS               end at this virtual time\n"
           "      --shot MS:FILE.png       save the screen at this virtual time\n"
           "  --replay FILE [--trace]      replay a recorded game\n"
           "  --record FILE                write the next real game to FILE\n"
           "  --timedemo FILE              replay headless as fast as possible, print figures\n"
           "  --board URL                  play for the board at URL (also: 'board = URL' in tovlak.conf)\n"
           "      --daily                  play the board's game of the day\n"
           "      --watch ID               play the recording of the board's entry ID\n"
           "  --help, --version\n";
}

bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // --name=value gives the value in the same word.
        std::string inline_value;
        bool has_inline = false;
        if (a.rfind("--", 0) == 0) {
            if (auto eq = a.find('='); eq != std::string::npos) {
                inline_value = a.substr(eq + 1);
                a.erase(eq);
                has_inline = true;
            }
        }
        auto value = [&](std::string& out) {
            if (has_inline) {
                out = inline_value;
                has_inline = false;
                return true;
            }
            if (i + 1 >= argc) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        auto number = [&](int64_t low, int64_t high, const char* unit, int64_t& out) {
            std::string text;
            if (!value(text)) return false;
            if (!parse_number(text, low, high, out)) {
                error = "option " + a + " needs a number of " + unit + ", " + range_text(low, high) + ", not '" +
                        text + "'";
                return false;
            }
            return true;
        };
        if (a == "--headless") o.headless = true;
        else if (a == "--trace") o.trace = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--window") o.window = true;
        else if (a == "--no-focus-pause") o.no_focus_pause = true;
        else if (a == "--help" || a == "-h") o.help = true;
        else if (a == "--version") o.version = true;
        else if (a == "--adapter") {
            if (!value(o.adapter)) return false;
            if (adapter_code(o.adapter) == 0) {
                error = "unknown adapter '" + o.adapter + "'";
                return false;
            }
        } else if (a == "--calendar") {
            if (!number(0, tovlak::max_calendar_seconds, "seconds", o.calendar)) return false;
            o.calendar_set = true;
        } else if (a == "--keys") {
            if (!value(o.keys_file)) return false;
        } else if (a == "--until") {
            if (!number(0, tovlak::max_virtual_ms, "milliseconds", o.until_ms)) return false;
        } else if (a == "--shot") {
            std::string text;
            if (!value(text)) return false;
            auto colon = text.find(':');
            int64_t ms = 0;
            if (colon == std::string::npos || colon + 1 == text.size()) {
                error = "--shot needs MS:FILE.png, not '" + text + "'";
                return false;
            }
            if (!parse_number(text.substr(0, colon), 0, tovlak::max_virtual_ms, ms)) {
                error = "--shot needs MS:FILE.png with MS " + range_text(0, tovlak::max_virtual_ms) + ", not '" +
                        text + "'";
                return false;
            }
            o.shots.push_back({ms, text.substr(colon + 1)});
        } else if (a == "--replay") {
            if (!value(o.replay_file)) return false;
        } else if (a == "--record") {
            if (!value(o.record_file)) return false;
        } else if (a == "--board") {
            if (!value(o.board)) return false;
            o.board_set = true;
        } else if (a == "--daily") {
            o.daily = true;
        } else if (a == "--watch") {
            if (!value(o.watch)) return false;
        } else if (a == "--timedemo") {
            if (!value(o.timedemo_file)) return false;
        } else if (a == "--scores") {
            if (!value(o.scores_path)) return false;
        } else if (a == "--shell") {
            if (!value(o.shell_path)) return false;
        } else if (a == "--speed") {
            if (!value(o.speed)) return false;
            if (o.speed != "period" && o.speed != "instant") {
                error = "--speed takes period or instant";
                return false;
            }
        } else if (a == "--volume") {
            int64_t v = 0;
            std::string text;
            if (!value(text)) return false;
            if (!parse_number(text, 0, 100, v)) {
                error = "--volume takes 0 to 100, not '" + text + "'";
                return false;
            }
            o.volume = static_cast<int>(v);
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
        if (has_inline) {
            error = "option " + a + " takes no value";
            return false;
        }
    }
    if (o.headless && (o.board_set || o.daily || !o.watch.empty())) {
        error = "--board, --daily and --watch are for the window, not --headless";
        return false;
    }
    // A headless run ends at --until, on a key of the keys file, or when a
    // refused adapter ends it at once; the attract cycle alone runs for ever.
    const int16_t adapter = adapter_code(o.adapter);
    const bool plays = adapter == adapter_vga || adapter == adapter_ega || adapter == adapter_cga;
    if (o.headless && plays && o.replay_file.empty() && o.timedemo_file.empty() && o.until_ms < 0 &&
        o.keys_file.empty()) {
        error = "--headless needs --until or --keys: nothing would end the run";
        return false;
    }
    return true;
}
