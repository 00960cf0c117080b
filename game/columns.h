#pragma once
// Completed columns: find and score, drain, close up, overflow, high score.

void settle_columns();
