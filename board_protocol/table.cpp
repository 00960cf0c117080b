/*
 * Writes the reason and bound tables as JSON by walking their rows, so a new row appears without a
 * change here.
 */
#include "board_protocol/table.h"

#include "board_protocol/bounds.h"
#include "board_protocol/reasons.h"

namespace board_protocol {

namespace {
// The names of this table are all plain words: no escaping needed.
std::string quoted(const char* word) { return std::string("\"") + word + "\""; }
}  // namespace

std::string table_json() {
    std::string out = "{\"reasons\": {";
    // Empty before the first member and ", " after it, so no comma leads or trails; it is reset
    // for the second object.
    const char* comma = "";
    for (const ReasonInfo& r : all_reasons()) {
        out += comma + quoted(r.name) + ": {\"status\": " + std::to_string(r.status) +
               ", \"refusal\": " + quoted(refusal_name(r.refusal)) + "}";
        comma = ", ";
    }
    out += "}, \"bounds\": {";
    comma = "";
    for (const auto& [name, value] : bound_table) {
        out += comma + quoted(name) + ": " + std::to_string(value);
        comma = ", ";
    }
    // Closes "bounds", then the outer object.
    return out + "}}";
}

}  // namespace board_protocol
