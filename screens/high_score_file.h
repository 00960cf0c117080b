#pragma once
// The score file: ten records of 46 bytes, no header, little-endian, in the
// byte layout of the DOS files (name buffer 40, score 4, level 2).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "screens/high_score_table.h"

constexpr size_t score_record_size = 46;
constexpr size_t score_file_size = 10 * score_record_size;

// Encodes the table field by field, whole name buffers included.
void encode_high_scores(const HighScoreTable& table, uint8_t (&bytes)[score_file_size]);
// Takes the first `records` records from `size` bytes, as a binary read of
// the file into the table would: the bytes of a field the file supplies,
// even part of it, replace that field's first bytes, and the rest keeps its
// value. A name buffer without a zero byte is cut to 39 characters.
void decode_high_scores(const uint8_t* bytes, size_t size, HighScoreTable& table, int records);

// Reads the first `records` records of the file into the table. The table
// is untouched unless the result is `read`; `missing` only when there is no
// file; `failed` (a FIFO, a device, a folder, no permission, ...) with the
// reason in *error.
FileRead read_high_score_file(const std::string& path, HighScoreTable& table, int records,
                                      std::string* error = nullptr);

// The saves below hold the lock of the score file itself, so that two
// copies of the game never overwrite each other's entry, and wait for
// another copy's lock as score_lock_wait says. A symlinked score file is
// saved into its target, beside the target. A crash at any moment leaves
// the old file or the new one; a failure leaves the old file and no
// temporary file, and says why in *error. A file this user may not write is
// left as it is.

// Replaces the file with the table.
bool write_high_score_file(const std::string& path, const HighScoreTable& table, std::string* error = nullptr);
// Writes the table when there is still no file; when another copy has
// written one meanwhile, reads that into the table instead. False when the
// file can be neither read nor created.
bool create_high_score_file(const std::string& path, HighScoreTable& table, std::string* error = nullptr);
// Puts one new entry into the file as it is now: reads it over `base` (the
// table as this copy last read it), inserts the entry by the table's rule
// and writes the result, which `saved` receives. When the entry no longer
// qualifies nothing is written. False, with `saved` untouched, when the
// file can be neither read nor written.
bool save_high_score_entry(const std::string& path, const HighScoreTable& base, const HighScoreEntry& entry,
                           HighScoreTable& saved, std::string* error = nullptr);

// For tests: called before each step of a save; returning false makes that
// step fail.
using ScoreSaveStep = ReplaceStep;
extern bool (*score_save_step_hook)(ScoreSaveStep step);

// How long a save waits while another copy holds the score file, and what
// ends the wait early; the program sets it for its host.
extern SaveWait score_lock_wait;
