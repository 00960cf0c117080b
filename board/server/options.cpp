/*
 * Turns the command line and configuration files into a BoardOptions, and holds the help text and
 * the default data folder. One table maps each option name to a setter that checks the text and
 * stores it, and both sources go through that table, so a value obeys the same limits wherever it
 * is written. Files are applied first and the command line second, which is how the command line
 * wins: a later set overwrites an earlier one. An error travels up as text, empty for success, and
 * each level puts the place or option name in front of it.
 */
#include "board/server/options.h"

#include <boost/asio/ip/address.hpp>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "board/server/limits.h"

namespace board {

namespace {

// Parses the whole of text as a T within min and max, both included, and returns "" or the phrase
// that follows "takes" in an error. Callers name T outright where the field is not an int, because
// the int literals given as limits would otherwise clash with it when T is deduced. The target is
// written only on success, so a refused value leaves the old one standing.
template <typename T>
std::string whole(const std::string& text, T min, T max, T& into) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Comparing end with the end of the text refuses trailing characters: "12x" parses as 12 but
    // stops at the x. from_chars takes no leading space or plus sign, and a number too big for T
    // comes back in ec, not wrapped round.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < min || v > max)
        return "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    into = v;
    return {};
}

// The counterpart of whole for fractions, with the same contract: "" and a stored value, or a
// phrase naming the range and the target untouched.
std::string decimal(const std::string& text, double min, double max, double& into) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // The range test is written as a negated "inside" so that NaN, which fails each comparison, is
    // refused too; testing v < min || v > max would let "nan" through.
    if (text.empty() || *end != '\0' || !(v >= min && v <= max)) {
        char range[64];
        std::snprintf(range, sizeof range, "a number from %g to %g", min, max);
        return range;
    }
    into = v;
    return {};
}

// One row of the option table. takes_value matters to the command line only, where it decides
// whether the next word belongs to the option; a configuration line needs its '=' either way.
struct Option {
    const char* name;
    bool takes_value;
    // Returns "" when the value is accepted, else what the option takes, such as "a folder".
    // Several setters store the value before judging it, so after an error the BoardOptions must
    // not be used.
    std::function<std::string(BoardOptions&, const std::string&)> set;
};

// The table is built on the first call and lives until the program ends, so the pointers
// find_option hands out stay valid. Several ranges leave out the number that means "not given" in
// BoardOptions: workers, threads and max-ticks start at 1 because 0 asks for the default, and
// queue starts at 0 because -1 does. Keep that gap when changing a limit. A new operator command
// also needs an entry in commands, in commands_given and in the message of parse_board_options.
const std::vector<Option>& option_table() {
    static const std::vector<Option> table = {
        {"listen", true, [](BoardOptions& o, const std::string& v) { o.listen = v; return std::string(); }},
        {"db", true, [](BoardOptions& o, const std::string& v) { o.db = v; return v.empty() ? "a file or a postgresql:// address" : ""; }},
        {"data", true, [](BoardOptions& o, const std::string& v) { o.data_dir = v; return v.empty() ? "a folder" : ""; }},
        {"secret", true, [](BoardOptions& o, const std::string& v) { o.secret_file = v; return v.empty() ? "a file" : ""; }},
        {"web", true, [](BoardOptions& o, const std::string& v) { o.web_dir = v; return v.empty() ? "a folder" : ""; }},
        {"workers", true, [](BoardOptions& o, const std::string& v) { return whole(v, 1, 1024, o.workers); }},
        {"queue", true, [](BoardOptions& o, const std::string& v) { return whole(v, 0, 100000, o.queue); }},
        {"threads", true, [](BoardOptions& o, const std::string& v) { return whole(v, 1, 1024, o.threads); }},
        {"max-ticks", true, [](BoardOptions& o, const std::string& v) { return whole<uint64_t>(v, 1, 1'000'000'000, o.max_ticks); }},
        {"worker-cpu", true, [](BoardOptions& o, const std::string& v) { return whole(v, 1, 3600, o.worker_cpu_seconds); }},
        {"worker-memory", true, [](BoardOptions& o, const std::string& v) { return whole<int64_t>(v, 64, 65536, o.worker_memory_mb); }},
        {"worker-wall", true, [](BoardOptions& o, const std::string& v) { return whole(v, 1, 3600, o.worker_wall_seconds); }},
        {"keep-replays", true, [](BoardOptions& o, const std::string& v) { return whole<int64_t>(v, 0, 1'000'000'000, o.keep_replays); }},
        {"pictures", true, [](BoardOptions& o, const std::string& v) { return whole(v, 0, 10'000'000, o.kept_pictures); }},
        {"public-url", true, [](BoardOptions& o, const std::string& v) {
             o.public_url = v;
             while (!o.public_url.empty() && o.public_url.back() == '/') o.public_url.pop_back();
             // rfind with position 0 tests for a prefix only. Quotes, angle brackets and spaces
             // are refused as well, wherever they stand in the address.
             const bool web = v.rfind("https://", 0) == 0 || v.rfind("http://", 0) == 0;
             return web && v.find_first_of("\"<>' ") == std::string::npos ? "" : "an http:// or https:// address";
         }},
        {"rate", true, [](BoardOptions& o, const std::string& v) { return decimal(v, 0.1, 1e6, o.rate); }},
        {"burst", true, [](BoardOptions& o, const std::string& v) { return decimal(v, 1, 1e7, o.burst); }},
        {"max-connections", true, [](BoardOptions& o, const std::string& v) { return whole(v, 1, 1'000'000, o.max_connections); }},
        {"connections-per-address", true, [](BoardOptions& o, const std::string& v) { return whole(v, 1, 1'000'000, o.connections_per_address); }},
        {"body-memory", true, [](BoardOptions& o, const std::string& v) { return whole<int64_t>(v, 8, 65536, o.body_memory_mb); }},
        {"request-timeout", true, [](BoardOptions& o, const std::string& v) { return whole(v, 100, 600000, o.request_timeout_ms); }},
        {"proxy", true, [](BoardOptions& o, const std::string& v) {
             // The error_code overload reports a bad address instead of throwing. Only a literal
             // IPv4 or IPv6 address passes; a host name is refused, since nothing is looked up
             // here.
             boost::system::error_code ec;
             boost::asio::ip::make_address(v, ec);
             o.proxy = v;
             return ec ? "an IP address" : "";
         }},
        {"metrics", false, [](BoardOptions& o, const std::string& v) {
             // From a configuration file, "metrics = yes" (or no).
             o.metrics = v.empty() || v == "yes" || v == "true" || v == "1";
             // The empty value is what a bare --metrics passes, so it counts as yes. A word from
             // neither list, such as "maybe", leaves metrics false and is reported.
             return o.metrics || v == "no" || v == "false" || v == "0" ? "" : "yes or no";
         }},
        {"metrics-listen", true, [](BoardOptions& o, const std::string& v) { o.metrics_listen = v; return v.empty() ? "ADDRESS:PORT" : ""; }},
        {"play-time-scale", true, [](BoardOptions& o, const std::string& v) { return decimal(v, 0, 1, o.play_time_scale); }},
        {"tickets-per-hour", true, [](BoardOptions& o, const std::string& v) { return whole<int64_t>(v, 1, 1'000'000, o.tickets_per_hour); }},
        {"clock-offset", true, [](BoardOptions& o, const std::string& v) { return whole<int64_t>(v, -1'000'000'000, 1'000'000'000, o.clock_offset_s); }},
        {"remove", true, [](BoardOptions& o, const std::string& v) {
             // Parsed into a local first, because whole needs a plain int64_t and remove_id must
             // stay unset when the text is refused: a set remove_id is what marks the command as
             // given.
             int64_t id = 0;
             auto why = whole<int64_t>(v, 1, INT64_MAX, id);
             if (why.empty()) o.remove_id = id;
             // Replaces the message from whole, whose upper limit would be the largest int64_t.
             return why.empty() ? why : "an entry's id";
         }},
        {"keep-entries", true, [](BoardOptions& o, const std::string& v) { return whole<int64_t>(v, 0, 1'000'000'000, o.keep_entries); }},
        {"keep-days", true, [](BoardOptions& o, const std::string& v) { return whole(v, 0, 100000, o.keep_days); }},
        {"backup", true, [](BoardOptions& o, const std::string& v) { o.backup_file = v; return v.empty() ? "a file" : ""; }},
        {"remove-player", true, [](BoardOptions& o, const std::string& v) { o.remove_player = v; return v.empty() ? "a name" : ""; }},
        {"block-player", true, [](BoardOptions& o, const std::string& v) { o.block_player = v; return v.empty() ? "a name" : ""; }},
        {"list-recent", true, [](BoardOptions& o, const std::string& v) { return whole(v, 1, 100000, o.list_recent); }},
        {"help", false, [](BoardOptions& o, const std::string&) { o.help = true; return std::string(); }},
        {"version", false, [](BoardOptions& o, const std::string&) { o.version = true; return std::string(); }},
    };
    return table;
}

// Takes the name without its dashes and matches it exactly; abbreviations are not recognised.
// Returns null for an unknown name, which both callers check before using the result.
const Option* find_option(const std::string& name) {
    for (const Option& o : option_table())
        if (name == o.name) return &o;
    return nullptr;
}

// Strips '\r' along with blanks, so a file with Windows line ends reads the same: getline removes
// only the '\n'. Text of nothing but blanks gives "".
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return {};
    // The length counts both ends: for "  db " the first kept character is at 2 and the last at 3,
    // so 3 - 2 + 1 takes two characters.
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// The options that run an operator's command instead of the server, which
// a configuration file does not give.
constexpr const char* commands[] = {"remove", "remove-player", "block-player", "list-recent", "backup"};

bool is_command(const std::string& name) {
    for (const char* c : commands)
        if (name == c) return true;
    return false;
}

// Lists the commands that are set, judged by the fields alone. This works because the setters
// refuse an empty name or file and a list count below 1, so a field still at its default means the
// command was not given. The same command given twice counts once, with its last value.
std::vector<const char*> commands_given(const BoardOptions& o) {
    const std::pair<bool, const char*> all[] = {{o.remove_id.has_value(), "--remove"},
                                                {!o.remove_player.empty(), "--remove-player"},
                                                {!o.block_player.empty(), "--block-player"},
                                                {o.list_recent > 0, "--list-recent"},
                                                {!o.backup_file.empty(), "--backup"}};
    std::vector<const char*> given;
    for (const auto& [is_given, name] : all)
        if (is_given) given.push_back(name);
    return given;
}

// Applies one file's settings to o, line by line, and stops at the first bad line with its number
// in the error. Lines before it have already been applied by then, so a false result leaves o half
// filled.
bool read_config(const std::string& path, BoardOptions& o, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the configuration file " + path;
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Bounds the work on a wrong or huge file. The length is that of the raw line, comment and
        // blanks included, and blank lines count towards the 10000.
        if (number > 10000 || line.size() > 4096) {
            error = path + ": too long";
            return false;
        }
        // A '#' starts a comment anywhere in the line, so a value in a file cannot contain one.
        // With no '#', find gives npos and substr keeps the whole line.
        line = trim(line.substr(0, line.find('#')));
        if (line.empty()) continue;
        const size_t eq = line.find('=');
        const std::string name = trim(line.substr(0, eq)), value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        const Option* opt = find_option(name);
        const std::string where = path + " line " + std::to_string(number) + ": ";
        // Checked before the missing '=', so a bare "remove" is reported as no setting and not as
        // one lacking a value. "config" is not in the table either, so one file cannot pull in
        // another.
        if (!opt || name == "help" || name == "version" || is_command(name)) {
            error = where + "no setting '" + name + "'";
            return false;
        }
        if (eq == std::string::npos) {
            error = where + "expected '" + name + " = VALUE'";
            return false;
        }
        if (auto why = opt->set(o, value); !why.empty()) {
            error = where + name + " takes " + why;
            return false;
        }
    }
    return true;
}

}  // namespace

// Goes over the arguments twice: once for configuration files alone, then for the other options,
// which overwrite what the files set. On false, error holds the message and o may be partly
// filled.
bool parse_board_options(const std::vector<std::string>& args, BoardOptions& o, std::string& error) {
    // The configuration file first, whatever its place on the line.
    for (size_t i = 0; i < args.size(); ++i) {
        std::string config;
        // Accepts "--config FILE" and "--config=FILE"; 9 is the length of "--config=". Several
        // files are read in the order given, so a later one overrides an earlier one.
        if (args[i] == "--config" && i + 1 < args.size()) config = args[i + 1];
        else if (args[i].rfind("--config=", 0) == 0) config = args[i].substr(9);
        else continue;
        if (!read_config(config, o, error)) return false;
    }
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) {
            error = "unexpected argument '" + arg + "'";
            return false;
        }
        const size_t eq = arg.find('=');
        // For "--db=x" the '=' is at 4, so two characters from position 2 give "db".
        const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        if (name == "config") {
            // The file was read in the first pass; its path is stepped over here, or it would be
            // refused as an unexpected argument.
            if (eq == std::string::npos) ++i;
            continue;
        }
        const Option* opt = find_option(name);
        if (!opt) {
            error = "unknown option '--" + name + "'";
            return false;
        }
        std::string value;
        if (opt->takes_value) {
            // An '=' wins over the next word, so "--db=" gives an empty value, which the setter
            // then refuses. Otherwise the next word is taken as it stands, even with a leading
            // dash, so "--clock-offset -5" works.
            if (eq != std::string::npos) value = arg.substr(eq + 1);
            else if (i + 1 < args.size()) value = args[++i];
            else {
                error = "--" + name + " needs a value";
                return false;
            }
        } else if (eq != std::string::npos) {
            error = "--" + name + " takes no value";
            return false;
        }
        if (auto why = opt->set(o, value); !why.empty()) {
            error = "--" + name + " takes " + why;
            return false;
        }
    }
    // Counted after both passes, when the fields are final. run_operator_command carries out a
    // single command, so with two set, one would be dropped without a word.
    const size_t given = commands_given(o).size();
    if (given > 1) {
        error = "give one of --remove, --remove-player, --block-player, --list-recent and --backup at a time";
        return false;
    }
    return true;
}

// After a successful parse_board_options at most one command is set, so the front is the only one.
std::string operator_command(const BoardOptions& o) {
    const auto given = commands_given(o);
    return given.empty() ? "" : given.front();
}

// An explicit --data wins, then XDG_DATA_HOME, then HOME. The result is only a path and may be
// relative.
std::string data_folder(const BoardOptions& o) {
    if (!o.data_dir.empty()) return o.data_dir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, as the XDG base directory rules ask, and the same
    // test is put to HOME below.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/tovlak-board";
    const char* home = std::getenv("HOME");
    // Without a usable HOME the folder lies under the current directory, as
    // ./.local/share/tovlak-board.
    return std::string(home && home[0] == '/' ? home : ".") + "/.local/share/tovlak-board";
}

// The defaults in this text are written by hand, not taken from limits.h or the option table, so a
// changed default or a new option has to be entered here too.
std::string board_help() {
    return R"(Usage: tovlak-board [options]
       tovlak-board --remove ID | --remove-player NAME | --block-player NAME
                    | --list-recent N | --backup FILE  [--db ...]

The TOVLAK board server: hands out tickets, replays every posted game with
its own copy of the game and keeps the scores those replays make, on an
all-time board and a board for each day's daily challenge. It serves the
API under /api/, the boards as pages under /board and, with --web, the
game's browser page at /.

Options (a value follows as the next word or after '='):
  --listen ADDR:PORT     the address to listen on (default 127.0.0.1:8080;
                         [::1]:8080 for IPv6; port 0 takes a free one)
  --db FILE              the SQLite database (default DATA/board.sqlite)
  --db postgresql://...  a PostgreSQL database instead; several servers may
                         share one (give them the same --secret)
  --data DIR             the data folder (default $XDG_DATA_HOME/tovlak-board,
                         else ~/.local/share/tovlak-board)
  --secret FILE          the secret that signs tickets (default DATA/secret,
                         made with mode 0600 on the first start)
  --web DIR              serve the game's web build from DIR at /
  --workers N            replays verified at once (default: one a processor)
  --queue N              games waiting for a worker beyond those (default
                         32 a worker); a game beyond them is answered 503
  --max-ticks N          the most pace ticks a game may run (default 2000000)
  --worker-cpu SECONDS   CPU time of one replay (default 5)
  --worker-memory MB     memory of one replay (default 512)
  --worker-wall SECONDS  time on the clock of one replay (default 10)
  --keep-replays N       keep the recordings of the entries in any board's
                         first N only (default 0: keep every recording)
  --keep-entries N       once a day, remove the entries that are in no
                         board's first N and no player's best on any board
                         (default 10000; 0 keeps every entry)
  --keep-days D          but keep every entry of the daily boards of the
                         last D days (default 7)
  --pictures N           pictures of entries' last screens kept in
                         DATA/pictures (default 10000; 0 makes none)
  --public-url URL       the board's address as the world reaches it
                         (https://board.example), for the addresses its
                         pages share (default: addresses left relative)
  --rate N               requests a second from one client address (default
                         10; an IPv6 address counts by its /64)
  --burst N              requests one address may make at once (default 50)
  --max-connections N    open connections in all (default 1024)
  --connections-per-address N
                         open connections from one address (default 16)
  --body-memory MB       memory for request bodies being read and handled,
                         in all (default 64)
  --request-timeout MS   the time a client has to send a whole request
                         (default 10000)
  --proxy ADDRESS        a reverse proxy in front of the server: a request
                         from ADDRESS counts as one of the client its
                         X-Forwarded-For header names last
  --threads N            threads serving requests (default: one a processor,
                         at least 4)
  --metrics              serve /metrics (Prometheus's text format) on the
                         main address
  --metrics-listen ADDR:PORT
                         serve /metrics, /healthz and /readyz on an address
                         of their own instead, such as 127.0.0.1:9100
  --play-time-scale F    how much of its own length a game must take after
                         its ticket, from 0 to 1 (default 1; less is for tests)
  --tickets-per-hour N   tickets one address, and one player key, may take
                         in an hour (default 60)
  --clock-offset SECONDS run the server's clock this far ahead (or behind,
                         below 0) of the system's (default 0; for tests)
  --config FILE          read settings from FILE, one 'name = value' a line
                         (the options' names; the command line wins)
Operator commands, each run on the database instead of serving (with --db
or --data as the server is given them), printing what it did:
  --remove ID            remove the entry ID and its recording
  --remove-player NAME   remove every entry of the player key that holds NAME
  --block-player NAME    refuse the games of the player key that holds NAME
                         from now on (reason "blocked")
  --list-recent N        list the last N entries: id, name, score, time
  --backup FILE          copy a SQLite board, while it serves, into FILE
                         (a PostgreSQL board: pg_dump)
  --help, --version      print this help, or the version, and exit
)";
}

}  // namespace board
