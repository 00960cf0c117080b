#pragma once
// Bytes of a file shown in a message.

#include <string>
#include <string_view>

namespace tovlak {

// Printable ASCII as it is, a backslash doubled and every other byte as
// \xNN, so that a file cannot drive the terminal it is reported on.
std::string escaped(std::string_view bytes);

}  // namespace tovlak
