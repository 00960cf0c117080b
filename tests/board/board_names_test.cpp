// One rule for board names: names that differ only in case, in spaces
// anywhere, or in characters that look alike in the game's font are the
// same claim. The look-alikes are checked against the font's own glyphs.

#include <gtest/gtest.h>

#include <numeric>

#include "board/server/names.h"
#include "board_fixture.h"
#include "platform/font.h"

namespace {

using namespace board_test;
using board::name_claim;

TEST(BoardNameClaims, CaseSpacesAndLookAlikesMakeTheSameClaim) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"Alice", "alice", true},       {"Alice", "ALICE", true},  {"Alice", "Al ice", true},
        {"Alice", " A l i c e ", true}, {"Alice", "AIice", true},  {"Alice", "A1ice", true},
        {"Alice", "Al1ce", true},       {"Alice", "A|ice", true},  {"Alice", "ALlCE", true},
        {"Tom", "T0M", true},           {"Coco", "0o0o", true},    {"Zed", "2ed", true},
        {"Anna", "AMMA", true},         {"a:b", "a;b", true},      {"Alice Cooper", "alicecooper", true},
        {"Alice", "Alice2", false},     {"Alice", "Alise", false}, {"Bob", "Rob", false},
        {"a.b", "a,b", false},          {"x.y", "xy", false},      {"8ob", "Oob", false},
        {"Eve", "Fve", false},          {"Sam", "5am", false},     {"Al", "A!", false},
    };
    for (const Case& c : cases) EXPECT_EQ(name_claim(c.a) == name_claim(c.b), c.same) << c.a << " / " << c.b;
}

// A claim stored under the earlier rule (lower case, no spaces at the
// ends, a run of spaces as one) folds to the claim of its name, and a claim
// to itself: stored claims are brought to this rule by folding them again.
TEST(BoardNameClaims, AStoredClaimFoldsToTheClaimOfItsName) {
    const std::pair<const char*, const char*> stored[] = {
        {"alice", "Alice"}, {"alice cooper", "  Alice   Cooper "}, {"t0m", "T0M"}, {"a;b", "a;b"}, {"x y z", "X Y  Z"}};
    for (const auto& [key, name] : stored) {
        EXPECT_EQ(name_claim(key), name_claim(name)) << key;
        EXPECT_EQ(name_claim(name_claim(name)), name_claim(name)) << name;
    }
}

int pixels(uint8_t c) {
    int n = 0;
    for (int row = 0; row < 14; ++row) n += __builtin_popcount(font_8x14[c][row]);
    return n;
}

int differing(uint8_t a, uint8_t b) {
    int n = 0;
    for (int row = 0; row < 14; ++row) n += __builtin_popcount(font_8x14[a][row] ^ font_8x14[b][row]);
    return n;
}

// The classes of look-alikes are exactly those the font's glyphs make:
// every two characters of the name entry whose glyphs differ in at most 4
// pixels, and in less than half of the smaller glyph's, are one claim, as
// are a letter and its other case and the pairs whose glyphs differ in a
// detail a reader passes over; no other two characters are.
TEST(BoardNameClaims, TheLookAlikesAreThoseOfTheFontsGlyphs) {
    int parent[128];
    std::iota(parent, parent + 128, 0);
    auto find = [&](int c) {
        while (parent[c] != c) c = parent[c] = parent[parent[c]];
        return c;
    };
    auto join = [&](int a, int b) { parent[find(a)] = find(b); };
    int near_pairs = 0;
    for (int a = 33; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b) {
            const int d = differing(static_cast<uint8_t>(a), static_cast<uint8_t>(b));
            if (d <= 4 && 2 * d < std::min(pixels(static_cast<uint8_t>(a)), pixels(static_cast<uint8_t>(b)))) {
                join(a, b);
                ++near_pairs;
            }
        }
    EXPECT_GE(near_pairs, 8) << "the font's glyphs: I l, l |, I |, i l, : ;, 2 Z, M N, c o";
    for (int c = 'a'; c <= 'z'; ++c) join(c, c - 'a' + 'A');
    for (const char* pair : {"1I", "1l", "1|", "0O"}) join(pair[0], pair[1]);
    for (int a = 33; a < 127; ++a)
        for (int b = a + 1; b < 127; ++b) {
            const std::string x(1, static_cast<char>(a)), y(1, static_cast<char>(b));
            EXPECT_EQ(find(a) == find(b), name_claim(x) == name_claim(y)) << x << " / " << y;
        }
}

// The real server: a name claimed is refused to another player key in each
// of its look-alike forms.
TEST(BoardNameClaims, TheServerRefusesEachLookAlikeOfAClaimedName) {
    test_files::ScratchDir scratch("board-look-alikes");
    BoardServer server(scratch / "data", {"--play-time-scale", "0", "--rate", "1000", "--burst", "1000"});
    uint32_t seed = 1;
    auto submit = [&](const std::string& name, int key) {
        const TicketGot t = take_ticket(server.port());
        return post(server.port(), "/api/games",
                    game_body(t.text, name, player_key(key), text_of(made_game(t.calendar, seed++))));
    };
    ASSERT_EQ(submit("Alice", 1).status, 201);
    for (const char* other : {"Al ice", "AIice", "A1ice", "Al1ce", "ALICE", "A|ice"}) {
        const HttpReply r = submit(other, 2);
        EXPECT_EQ(r.status, 409) << other << ": " << r.body;
        EXPECT_EQ(r.reason(), "name_claimed") << other;
    }
    EXPECT_EQ(submit("A lice", 1).status, 201) << "the name's own player key takes each form";
    EXPECT_EQ(submit("Alise", 2).status, 201);
}

}  // namespace
