#pragma once
// The score file: ten records of 46 bytes, no header, little-endian, in the
// byte layout of the DOS files (name buffer 40, score 4, level 2).

#include <cstddef>
#include <cstdint>

#include "screens/high_scores.h"

constexpr size_t score_record_size = 46;
constexpr size_t score_file_size = 10 * score_record_size;

// Encodes the table field by field, whole name buffers included.
void encode_high_scores(const HighScoreTable& table, uint8_t (&bytes)[score_file_size]);
// Takes the first `records` records from `size` bytes. A field the bytes do
// not supply completely keeps its value; a name buffer without a zero byte
// is cut to 39 characters.
void decode_high_scores(const uint8_t* bytes, size_t size, HighScoreTable& table, int records);

// Reads the first `records` records of the file; false, with the table
// untouched, when it cannot be opened.
bool read_high_score_file(const char* path, HighScoreTable& table, int records);
// Replaces the file with the table so that a crash at any moment leaves the
// old file or the new one: the bytes go to a temporary file in the same
// directory, are flushed to disk and renamed over the old file. False, with
// the old file untouched and no temporary file left, when any step fails.
bool write_high_score_file(const char* path, const HighScoreTable& table);

// For tests: called before each step of write_high_score_file; returning
// false makes that step fail.
enum class ScoreSaveStep { create_temporary, write, flush, close, rename, flush_directory };
extern bool (*score_save_step_hook)(ScoreSaveStep step);
