// The player's details as an entry keeps them: the name in its own column,
// never again in the details' text, and an answer shows of that text only
// what the protocol's table knows and its checks take.

#include <gtest/gtest.h>

#include "board/server/player_details.h"

namespace {

using board::add_stored_details;
using board::stored_details;

TEST(BoardDetails, TheNameIsNotKeptTwice) { EXPECT_EQ(stored_details({.name = "Ann"}), "{}"); }

TEST(BoardDetails, AnAnswerTakesOnlyWhatTheTableKnowsFromTheStoredText) {
    for (const char* stored : {"{}", "", "not json", "[1]", R"({"name":"Eve","score":9,"motto":"low"})"}) {
        nlohmann::ordered_json answer = {{"name", "Ann"}};
        add_stored_details(answer, stored);
        EXPECT_EQ(answer.dump(), R"({"name":"Ann"})") << stored;
    }
}

}  // namespace
