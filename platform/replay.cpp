// Placeholder until the replay harness lands.
#include "platform/replay.h"

#include <iostream>

int run_replay(const Options&) {
    std::cerr << "tovlak: replays are not available yet\n";
    return 2;
}
