#pragma once
// The boards' tables, as the ordered steps that make them: a database at
// version N has had the first N steps applied, and a server brings an older
// one up to the last step, in one transaction, when it opens it. A change
// of the tables is a new step at the end of both lists, never an edit of a
// step that servers have already applied.

#include <span>
#include <string>

namespace board {

struct SchemaStep {
    const char* what;  // what the step adds, for the operator
    const char* sql;
};

std::span<const SchemaStep> sqlite_schema_steps();
std::span<const SchemaStep> postgres_schema_steps();

// The version this server makes and reads: the number of steps.
int latest_schema_version();

// Tells the operator that the database `where` was brought from version
// `from` (0: a new database) to `to`.
void tell_schema_made(const std::string& where, int from, int to);
// The refusal of a database whose version is newer than this server's.
std::string newer_schema_message(const std::string& where, int version);

}  // namespace board
