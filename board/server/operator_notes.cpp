#include "board/server/operator_notes.h"

#include <iostream>

namespace board {

void tell_operator(const std::string& event, const std::string& text) {
    std::cerr << "tovlak-board: " + text + " [" + event + "]\n" << std::flush;
}

}  // namespace board
