#pragma once
// Board names and player keys. A name holds what the game's name entry
// takes (space to tilde) and fits the high-score table's field. It belongs
// to the first player key that posts it; the server keeps only a hash of
// each key.

#include <string>
#include <string_view>

namespace board {

// Why a name cannot go on the board, or "" when it can.
std::string name_problem(std::string_view name);
// What two names share when they are the same name to a reader, and the
// claim a name is stored under: no spaces, letters in lower case, and the
// characters that look alike in the game's font as one: those whose glyphs
// differ in at most 4 of their 112 pixels, and in less than half the
// pixels of the smaller (I l |, i l, : ;, 2 Z, M N, c o), with the case of
// letters ignored, and the pairs whose glyphs differ in a detail a reader
// passes over (1 and I l |; 0 and O). A claim folds to itself.
std::string name_claim(std::string_view name);
// The same claim made by SQL (SQLite's and PostgreSQL's alike) of the text
// expression, for tools that fill a database.
std::string name_claim_sql(const std::string& expression);

std::string player_key_problem(std::string_view key);
// The hash stored for a player key (hexadecimal SHA-256).
std::string player_hash(std::string_view key);

// A name as the game's glyphs show it, made safe for HTML text and
// attributes: no markup of a name reaches a page.
std::string name_html(std::string_view name);

}  // namespace board
