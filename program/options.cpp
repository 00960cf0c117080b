/*
 * Turns the command line into an Options value and refuses requests that make no sense.
 * parse_options walks the words once, storing values and noting option names in given, then checks
 * limits that involve several options. check_option_combination is for afterwards: it works out
 * which of five runs was asked for and looks up the given names in a table of the runs where an
 * option has an effect. A new option needs a branch in parse_options, and a row in option_uses if
 * it is to be held to certain runs. After a failure the Options value may be partly filled.
 */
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
    // from_chars takes no leading blank or plus sign and stops at the first foreign character, so
    // 12x is caught by comparing end with the end of the text.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return false;
    if (v < low || v > high) return false;
    // Written only on success, so a refused number leaves the caller's value alone.
    value = v;
    return true;
}

std::string range_text(int64_t low, int64_t high) { return std::to_string(low) + " to " + std::to_string(high); }

// The runs the command line can ask for.
enum Run : unsigned {
    // One bit per run, so that a set of runs fits in one number: window_replay | headless_replay
    // is 4 + 8 = 12.
    window_game = 1,
    headless_game = 2,
    window_replay = 4,
    headless_replay = 8,
    timed_replay = 16,
};

// Where each option does something, and the words that say so.
struct OptionUse {
    // name is the spelling stored in Options::given; works completes the sentence "it works only
    // ..." in the error message.
    const char* name;
    unsigned runs;
    const char* works;
};

// These are unions of run bits. every_run is 31, which no run can miss, so its rows need no words.
constexpr unsigned every_run = window_game | headless_game | window_replay | headless_replay | timed_replay;
constexpr unsigned games = window_game | headless_game;
constexpr unsigned windows = window_game | window_replay;
constexpr unsigned played = games | window_replay | headless_replay;
constexpr unsigned headless_runs = headless_game | headless_replay | timed_replay;

// check_option_combination finds rows by name, so their order does not matter. An option without a
// row is not refused there.
constexpr OptionUse option_uses[] = {
    {"--headless", headless_runs, "without a window"},
    {"--adapter", games, "for a game (a replay plays on its own adapter)"},
    {"--fullscreen", windows, "in the window"},
    {"--window", windows, "in the window"},
    {"--volume", windows, "in the window"},
    {"--no-focus-pause", windows, "in the window"},
    {"--speed", played, "for a game or a replay (the timed replay draws as fast as it can)"},
    {"--scores", games, "for a game (a replay reads and writes no scores)"},
    {"--shell", games, "for a game (F10 in a replay starts nothing)"},
    {"--record", games, "for a game (a replay is recorded already)"},
    {"--calendar", headless_game, "for a game with --headless (a replay starts at its own calendar second)"},
    {"--keys", headless_game, "for a game with --headless (a replay has its own keys)"},
    {"--until", headless_game, "for a game with --headless (a replay ends with its game)"},
    {"--shot", headless_game | headless_replay, "with --headless, for a game or a replay"},
    {"--trace", window_replay | headless_replay, "with --replay"},
    {"--replay", window_replay | headless_replay, "without --timedemo"},
    {"--timedemo", timed_replay, "without --replay"},
    {"--board", window_game, "for a game in the window"},
    {"--daily", window_game, "for a game in the window"},
    {"--help", every_run, ""},
    {"-h", every_run, ""},
    {"--version", every_run, ""},
};

// Completes "does nothing ..." in the error. It expects a single bit, not a set of runs;
// timed_replay takes the default branch.
const char* run_name(unsigned run) {
    switch (run) {
    case window_game: return "in a game in the window";
    case headless_game: return "in a game with --headless";
    case window_replay: return "with --replay in the window";
    case headless_replay: return "with --replay --headless";
    default: return "with --timedemo";
    }
}

}  // namespace

// Names match exactly, in lower case, and 0 stands for an unknown one, which parse_options turns
// into an error.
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
           "      --board-ca FILE          check an https board's certificate against FILE's authorities\n"
           "                               (also: 'board_ca_file = FILE' in tovlak.conf)\n"
           "  --help, --version\n";
}

bool check_option_combination(const Options& o, std::string& error) {
    if (!o.replay_file.empty() && !o.timedemo_file.empty()) {
        error = "--replay and --timedemo are two different runs: give one of them";
        return false;
    }
    if (!o.watch.empty() && !o.replay_file.empty()) {
        error = "--replay and --watch are two different replays: give one of them";
        return false;
    }
    // --timedemo is tested first, so giving --headless as well still means a timed replay; the
    // table's row for --headless allows it.
    const unsigned run = !o.timedemo_file.empty() ? timed_replay
                         : !o.replay_file.empty() ? (o.headless ? headless_replay : window_replay)
                         : o.headless             ? headless_game
                                                  : window_game;
    // The first given option without effect is reported. For --trace in a window game, 12 & 1 is
    // 0, so the message says it does nothing in a game in the window.
    for (const std::string& name : o.given)
        for (const OptionUse& use : option_uses)
            if (name == use.name && (use.runs & run) == 0) {
                error = name + " does nothing " + run_name(run) + ": it works only " + use.works;
                return false;
            }
    return true;
}

// A later value replaces an earlier one for the same option, while --shot adds to a list. Parsing
// stops at the first bad word.
bool parse_options(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // --name=value gives the value in the same word.
        std::string inline_value;
        // Set while a value from the same word waits to be used; if it is still set after the
        // branches below, the option takes no value.
        bool has_inline = false;
        if (a.rfind("--", 0) == 0) {
            // The first = divides the word, so a value may hold more of them: --record=a=b names
            // the file a=b. Single-dash words are not split.
            if (auto eq = a.find('='); eq != std::string::npos) {
                inline_value = a.substr(eq + 1);
                a.erase(eq);
                has_inline = true;
            }
        }
        // Gives the value from the same word if there is one, otherwise the next word, whatever it
        // looks like: in --record --trace the file name is --trace.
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
            // Moving i makes the loop skip the word just used.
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
        // a no longer carries its value here, so the name matches the spelling in option_uses.
        o.given.push_back(a);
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
            // Zero is a valid calendar time, so a flag of its own tells given from not given.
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
            // The first colon divides the time from the path, so the path may contain colons:
            // 1500:a:b.png is a:b.png at 1500 ms. An empty path is refused.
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
            // Tells --board= with an empty value from no --board at all.
            o.board_set = true;
        } else if (a == "--daily") {
            o.daily = true;
        } else if (a == "--watch") {
            if (!value(o.watch)) return false;
        } else if (a == "--board-ca") {
            if (!value(o.board_ca)) return false;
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
        // No branch used the attached value, as with --trace=yes.
        if (has_inline) {
            error = "option " + a + " takes no value";
            return false;
        }
    }
    // board_set is tested, not the text, so even an empty --board is refused here.
    if (o.headless && (o.board_set || o.daily || !o.watch.empty())) {
        error = "--board, --daily and --watch are for the window, not --headless";
        return false;
    }
    // A shot after the run's end would save nothing.
    for (const Shot& s : o.shots)
        if (o.until_ms >= 0 && s.at_ms > o.until_ms) {
            // A shot exactly at --until is accepted: with --until 1500, a shot at 1500 passes and
            // one at 1501 does not.
            error = "--shot " + std::to_string(s.at_ms) + ":" + s.path + " comes after --until " +
                    std::to_string(o.until_ms) + ": the run ends before it";
            return false;
        }
    // A headless run ends at --until, on a key of the keys file, or when a
    // refused adapter ends it at once; the attract cycle alone runs for ever.
    const int16_t adapter = adapter_code(o.adapter);
    // With the other three adapters neither --until nor --keys is demanded.
    const bool plays = adapter == adapter_vga || adapter == adapter_ega || adapter == adapter_cga;
    // Replays end by themselves, so only a game is held to this. Naming a keys file is enough
    // here, without a look inside; run_headless reports keys that run out.
    if (o.headless && plays && o.replay_file.empty() && o.timedemo_file.empty() && o.until_ms < 0 &&
        o.keys_file.empty()) {
        error = "--headless needs --until or --keys: nothing would end the run";
        return false;
    }
    return true;
}
