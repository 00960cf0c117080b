#pragma once
// The bounds both sides of the board keep: the server refuses what passes
// them, the clients neither send nor read past them.

#include <cstddef>

namespace board_protocol {

// A board name: the high-score table's name field holds 39 characters.
constexpr size_t max_name_length = 39;
// The random key a client makes once and keeps.
constexpr size_t min_player_key_length = 16;
constexpr size_t max_player_key_length = 128;
// The key the window and the page make: hexadecimal digits of random bytes.
constexpr size_t made_player_key_digits = 64;
// A ticket's token, as the server signs it.
constexpr size_t max_ticket_length = 256;
// A recording's text, as the game writes it, posted to the board and
// fetched back to be watched.
constexpr size_t max_recording_bytes = 1 << 20;
// A game's score: the game keeps a 32-bit count that never goes below
// nothing.
constexpr size_t max_score = 2147483647;
// An entry's id, as it stands in an address.
constexpr size_t max_id_length = 64;
// A refusal's message as a client shows it; past this it is cut short.
constexpr size_t max_message_length = 160;
// The short words of a ticket (its adapter, its board) and its date.
constexpr size_t max_adapter_length = 8;
constexpr size_t max_board_word_length = 16;
constexpr size_t max_date_length = 64;
// A reason's word: lower-case letters and '_'.
constexpr size_t max_reason_length = 32;
// The board's answer to a ticket or a game, and an entry's figures (each a
// few hundred bytes); a longer one is taken for no answer.
constexpr size_t max_answer_bytes = 64 * 1024;
constexpr size_t max_entry_answer_bytes = 16 * 1024;
// A kept game this long past its ticket's expiry is dropped by a client
// even if the board never answers (the two clocks need not agree).
constexpr size_t kept_past_expiry_seconds = 24 * 3600;

// Each bound by the name the page's script asks for it by
// (board_protocol/table.h): a new bound is a constant above and a row here.
struct BoundInfo {
    const char* name;
    size_t value;
};
inline constexpr BoundInfo bound_table[] = {
    {"name", max_name_length},
    {"player_key_min", min_player_key_length},
    {"player_key_max", max_player_key_length},
    {"player_key_digits", made_player_key_digits},
    {"ticket", max_ticket_length},
    {"recording", max_recording_bytes},
    {"score", max_score},
    {"id", max_id_length},
    {"message", max_message_length},
    {"adapter", max_adapter_length},
    {"board", max_board_word_length},
    {"date", max_date_length},
    {"reason", max_reason_length},
    {"answer", max_answer_bytes},
    {"entry_answer", max_entry_answer_bytes},
    {"kept_past_expiry_seconds", kept_past_expiry_seconds},
};

}  // namespace board_protocol
