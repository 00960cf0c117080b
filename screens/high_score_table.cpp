#include "screens/high_score_table.h"

#include <cstring>

int16_t insert_high_score_into(HighScoreTable& table, int32_t score, int16_t level) {
    int16_t i = 8;
    while (i >= 0 && table.entries[i].score < score) --i;
    int16_t place = static_cast<int16_t>(i + 1);
    // Each name is copied up to its zero byte; the bytes behind it in the
    // receiving buffer stay, as in the DOS files.
    for (int16_t j = 8; j >= place; --j) {
        HighScoreEntry& to = table.entries[j + 1];
        const HighScoreEntry& from = table.entries[j];
        std::memcpy(to.name, from.name, std::strlen(from.name) + 1);
        to.score = from.score;
        to.level = from.level;
    }
    HighScoreEntry& e = table.entries[place];
    e.score = score;
    e.level = level;
    e.name[0] = '\0';
    return place;
}
