#pragma once
// The PC character set the text screen shows (code page 437), for texts
// kept as UTF-8 in the source.

#include <string>
#include <string_view>

// The text's characters as code page 437 bytes; characters the set lacks,
// control characters and broken sequences are dropped.
std::string cp437_text(std::string_view utf8);
