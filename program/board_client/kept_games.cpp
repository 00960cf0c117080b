/*
 * Stores finished games as JSON files and finds them again for a given board. keep_game writes a
 * game under a new name and notes the path in game.file; kept_games_for fills the same field when
 * it reads games back, and forget_game deletes the file it names. Names are appended directly to
 * the folder, which must therefore end in a slash, as kept_games_folder's result does.
 */
#include "program/board_client/kept_games.h"

#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "board_protocol/bounds.h"
#include "toolbox/file_replace.h"
#include "toolbox/regular_file.h"

namespace tovlak::board_client {

namespace {

using nlohmann::json;

// A recording is at most 1 MiB; its JSON escapes add little.
constexpr size_t longest_kept_file = 3 * 1024 * 1024;

// Twelve digits of seconds, nine of nanoseconds, then six bytes in hexadecimal: 5 seconds and 7
// nanoseconds start the name with game-000000000005000000007.
std::string unique_name() {
    unsigned char bytes[6] = {};
    // With GRND_NONBLOCK the call does not wait for the system's random source; if it gives too
    // little, the bytes are zeros and the time alone tells names apart.
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes))
        std::memset(bytes, 0, sizeof bytes);
    // The time first, to the nanosecond and of a fixed width: the names
    // sort oldest first.
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char name[80];
    std::snprintf(name, sizeof name, "game-%012lld%09ld-%02x%02x%02x%02x%02x%02x.json",
                  static_cast<long long>(now.tv_sec), static_cast<long>(now.tv_nsec), bytes[0], bytes[1], bytes[2],
                  bytes[3], bytes[4], bytes[5]);
    return name;
}

// After false the game may be half filled, so the caller has to drop it.
bool read_kept(const std::string& path, KeptGame& game) {
    FileContents file = read_regular_file(path, longest_kept_file);
    if (file.result != FileRead::read) return false;
    // The last argument makes bad JSON come back as a discarded value instead of an exception. A
    // missing key or a wrong type still throws below, hence the try.
    json doc = json::parse(file.bytes, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return false;
    try {
        game.file = path;
        game.board_url = doc.at("board_url").get<std::string>();
        game.ticket.token = doc.at("ticket").get<std::string>();
        game.ticket.calendar = doc.at("calendar").get<int64_t>();
        game.ticket.adapter = doc.at("adapter").get<std::string>();
        game.ticket.board = doc.at("board").get<std::string>();
        game.ticket.expires = doc.at("expires").get<std::string>();
        game.replay = doc.at("replay").get<std::string>();
    } catch (const json::exception&) {
        return false;
    }
    return true;
}

}  // namespace

std::string kept_games_folder(const std::string& data_folder) { return data_folder + "board-games/"; }

bool keep_game(const std::string& folder, KeptGame& game, std::string& error) {
    std::error_code ec;
    // Passing ec keeps this from throwing. It is not looked at: whether the game was kept rests on
    // save_file.
    std::filesystem::create_directories(folder, ec);
    // The tickets in these files are the player's to post: for no one else.
    ::chmod(folder.c_str(), 0700);
    const json doc = {{"board_url", game.board_url}, {"ticket", game.ticket.token},
                      {"calendar", game.ticket.calendar}, {"adapter", game.ticket.adapter},
                      {"board", game.ticket.board}, {"expires", game.ticket.expires},
                      {"replay", game.replay}};
    const std::string path = folder + unique_name();
    const SaveOutcome saved = save_file(path, ".new", doc.dump() + "\n");
    if (!saved.done()) {
        error = "cannot keep the game in " + folder + ": " + saved.error;
        return false;
    }
    // Set only after the save, so a failure leaves the field as it was.
    game.file = path;
    return true;
}

std::vector<KeptGame> kept_games_for(const std::string& folder, const std::string& board_url) {
    std::vector<std::string> names;
    std::error_code ec;
    // With ec a missing folder gives an empty list, not an exception.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("game-", 0) == 0 && name.size() > 5 && name.substr(name.size() - 5) == ".json")
            names.push_back(name);
    }
    // Directory entries come in no set order; the fixed-width time in the names makes this order
    // oldest first.
    std::sort(names.begin(), names.end());
    std::vector<KeptGame> games;
    for (const std::string& name : names) {
        KeptGame game;
        // Addresses are compared as text, so one with an added slash counts as another board.
        if (read_kept(folder + name, game) && game.board_url == board_url) games.push_back(std::move(game));
    }
    return games;
}

void forget_game(const KeptGame& game) {
    if (game.file.empty()) return;
    ::unlink(game.file.c_str());
}

// Text that does not begin with a full date and time gives false, so such a game is not taken for
// expired.
bool long_expired(const std::string& expires, int64_t now_seconds) {
    std::tm tm{};
    int year = 0, month = 0;
    if (std::sscanf(expires.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d", &year, &month, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                    &tm.tm_sec) != 6)
        return false;
    // tm counts years from 1900 and months from 0: year 2001, month 3 become 101 and 2. timegm
    // reads the result as UTC, whatever the local zone.
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    const int64_t at = static_cast<int64_t>(timegm(&tm));
    return now_seconds > at + static_cast<int64_t>(board_protocol::kept_past_expiry_seconds);
}

}  // namespace tovlak::board_client
