#pragma once
// The command line.

#include <cstdint>
#include <string>
#include <vector>

struct Shot {
    int64_t at_ms;
    std::string path;
};

struct Options {
    bool headless = false;
    std::string adapter = "vga";
    bool calendar_set = false;
    int64_t calendar = 0;
    std::string keys_file;
    int64_t until_ms = -1;
    std::vector<Shot> shots;
    std::string replay_file;
    std::string record_file;     // --record: the next real game goes here
    std::string timedemo_file;   // --timedemo: time this replay and exit
    bool trace = false;
    std::string scores_path;
    std::string shell_path;
    std::string speed;           // "period" or "instant"; empty: the host's default
    int volume = -1;             // 0 to 100; -1: the remembered or default level
    bool fullscreen = false;
    bool window = false;
    bool no_focus_pause = false;
    std::string board;           // --board URL; "" with board_set: no board this time
    bool board_set = false;
    bool daily = false;          // --daily: the board's game of the day
    std::string watch;           // --watch ID: play that board entry's recording
    std::string board_ca;        // --board-ca FILE: the authorities of an https board's certificate
    bool help = false;
    bool version = false;
    // The options given, by name ("--shot"), in order.
    std::vector<std::string> given;
};

// Parses argv; on a bad command line fills error and returns false.
bool parse_options(int argc, char** argv, Options& options, std::string& error);
// Whether every option given does something in the run the others ask for
// (a game in the window or headless, a replay, a timed replay); on an
// option that would be ignored fills error with the reason and returns
// false.
bool check_option_combination(const Options& options, std::string& error);
const char* usage_text();
// The adapter code for a name (vga, ega, cga, mono, hercules, mcga), or 0.
int16_t adapter_code(const std::string& name);
