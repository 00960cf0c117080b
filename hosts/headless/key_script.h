#pragma once
// The keys file of a headless run: one keystroke a line, "MS KEY".

#include <string>
#include <vector>

#include "hosts/headless/headless_host.h"

namespace tovlak {

// The key code for a name (Up, Esc, F10, ..., or one printable character);
// -1 for Break; 0 if the name is unknown.
int key_code_for_name(const std::string& name);

// Parses the text of a keys file; on a bad line fills error (naming the
// line, its bytes shown escaped) and returns false.
bool parse_key_script(const std::string& text, std::vector<ScriptedKey>& keys, std::string& error);

}  // namespace tovlak
