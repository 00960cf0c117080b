#include "screens/high_scores.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "game/game_state.h"
#include "platform/text_screen.h"
#include "screens/high_score_file.h"

std::string score_path;
bool score_file_in_use = true;

namespace {

// A name of exactly 39 characters, the text padded with spaces.
void set_padded_name(HighScoreEntry& e, const char* text) {
    // The text may have at most 39 characters: the copy length comes from the text alone, and
    // index 39 is for the terminator.
    std::memset(e.name, ' ', 39);
    std::memcpy(e.name, text, std::strlen(text));
    e.name[39] = '\0';
}

HighScoreTable make_default_table() {
    HighScoreTable t{};
    for (int i = 0; i < 10; ++i) {
        t.entries[i].score = 100000 - 10000 * i;
        t.entries[i].level = 0;
        set_padded_name(t.entries[i], "");
    }
    set_padded_name(t.entries[0], "TOVLAK - blocks falling sideways");
    set_padded_name(t.entries[1], "Built again by the TOVLAK project");
    set_padded_name(t.entries[9], "The TOVLAK project, 2026");
    return t;
}

void reset_scores_and_levels() {
    for (int i = 0; i < 10; ++i) {
        high_scores.entries[i].score = default_high_scores.entries[i].score;
        high_scores.entries[i].level = default_high_scores.entries[i].level;
    }
}

void write_at(int16_t row, int16_t column, const char* text) {
    set_text_position(row, column);
    output_text(text);
}

// 4 blanks, the left character, 69 fill characters, the right one, 5 blanks.
void write_frame_row(int16_t row, char left, char fill, char right) {
    char line[81];
    std::memset(line, ' ', 80);
    line[4] = left;
    std::memset(line + 5, fill, 69);
    line[74] = right;
    line[80] = '\0';
    write_at(row, 1, line);
}

}  // namespace

const HighScoreTable default_high_scores = make_default_table();
// The defaults must be defined above this line: objects in one file are initialised in order of
// definition, so the copy could otherwise take an all-zero table.
HighScoreTable high_scores = default_high_scores;

namespace {
// Score files whose problem has been said: once in a run. Each is tried
// again at every read and save, since a folder or a file without
// permission may be put right while the program runs.
std::set<std::string> told;
// Entries whose save failed, kept in memory for their score file: put into
// each table read from it, and into it at its next good save.
std::map<std::string, std::vector<HighScoreEntry>> unsaved_by_path;
std::vector<HighScoreEntry>& unsaved() { return unsaved_by_path[score_path]; }

bool qualifies(const HighScoreTable& table, const HighScoreEntry& e) { return e.score > table.entries[9].score; }

}  // namespace

void merge_unsaved_entries(HighScoreTable& table) {
    for (const HighScoreEntry& e : unsaved()) {
        if (!qualifies(table, e)) continue;
        bool there = false;
        for (const HighScoreEntry& in : table.entries)
            there = there || (in.score == e.score && in.level == e.level && std::strcmp(in.name, e.name) == 0);
        if (there) continue;
        const int16_t place = insert_high_score_into(table, e.score, e.level);
        std::memcpy(table.entries[place].name, e.name, sizeof e.name);
    }
}

bool score_file_used() { return score_file_in_use && !score_path.empty(); }

void report_score_file_problem(const std::string& path, const std::string& why) {
    if (!told.insert(path).second) return;
    std::fprintf(stderr, "tovlak: cannot use the score file %s: %s; the scores are kept in memory only\n",
                 path.c_str(), why.c_str());
}

void keep_unsaved_entry(const HighScoreEntry& entry) { unsaved().push_back(entry); }

bool save_unsaved_entries(std::string* error) {
    std::vector<HighScoreEntry>& kept = unsaved();
    while (!kept.empty()) {
        const HighScoreTable base = high_scores;
        if (!save_high_score_entry(score_path, base, kept.front(), high_scores, error)) return false;
        kept.erase(kept.begin());
    }
    return true;
}

void load_high_scores() {
    if (!score_file_in_use) return;
    if (score_file_used()) {
        std::string why;
        switch (read_high_score_file(score_path, high_scores, 10, &why)) {
        case FileRead::read: merge_unsaved_entries(high_scores); break;
        case FileRead::failed: report_score_file_problem(score_path, why); break;
        case FileRead::missing:
            reset_scores_and_levels();
            if (!create_high_score_file(score_path, high_scores, &why)) report_score_file_problem(score_path, why);
            merge_unsaved_entries(high_scores);
            break;
        }
    }
    game.high_score = high_scores.entries[0].score;
}

void read_first_high_score_record() {
    if (!score_file_used()) return;
    std::string why;
    // With entries kept in memory the whole table is read, so that they
    // keep their places in it.
    HighScoreTable read = high_scores;
    switch (read_high_score_file(score_path, read, unsaved().empty() ? 1 : 10, &why)) {
    case FileRead::read:
        merge_unsaved_entries(read);
        high_scores = read;
        game.high_score = high_scores.entries[0].score;
        break;
    case FileRead::failed: report_score_file_problem(score_path, why); break;
    case FileRead::missing: break;
    }
}

void show_high_scores() {
    const char double_h = '\xCD', single_h = '\xC4', double_v = '\xBA';
    write_frame_row(3, ' ', ' ', ' ');
    write_frame_row(4, '\xC9', double_h, '\xBB');
    write_at(5, 1,
             "    \xBA       H I G H   S C O R E S   -   L I S T   O F   G R E A T S       \xBA     ");
    write_frame_row(6, '\xC7', single_h, '\xB6');
    for (int16_t row = 7; row <= 18; ++row) write_frame_row(row, double_v, ' ', double_v);
    write_frame_row(19, '\xC8', double_h, '\xBC');
    for (int16_t row = 20; row <= 22; ++row) write_frame_row(row, ' ', ' ', ' ');

    char number[20];
    for (int16_t i = 0; i < 10; ++i) {
        const HighScoreEntry& e = high_scores.entries[i];
        std::snprintf(number, sizeof number, "%-ld", static_cast<long>(e.score));
        // Entries 0 to 9 land on rows 8 to 17, leaving a blank row inside the box above and below.
        write_at(8 + i, 7, number);
        // A name comes from the file: its control bytes are shown, not obeyed.
        set_text_position(8 + i, 20);
        output_glyphs(e.name);
        std::snprintf(number, sizeof number, "%-d", e.level);
        write_at(8 + i, 65, number);
    }
}

int16_t insert_high_score(int32_t score, int16_t level) { return insert_high_score_into(high_scores, score, level); }
