#pragma once
// Game controllers in the window: SDL's GameController API, hot-plugged.
// Each controller's buttons and left stick go through its own controller
// map; what comes out are DOS keystrokes for the type-ahead buffer.

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/controller_map.h"

namespace tovlak {

class SdlControllers {
public:
    SdlControllers() = default;
    SdlControllers(const SdlControllers&) = delete;
    SdlControllers& operator=(const SdlControllers&) = delete;
    ~SdlControllers() { stop(); }

    // Controllers already plugged in announce themselves as events; a held
    // direction repeats with the given timing.
    void start(RepeatTiming timing);
    void stop();
    // Takes a controller event (connected, gone, button, axis); false for
    // any other event.
    bool handle(const SDL_Event& e, int64_t now_us, std::vector<PadKeystroke>& out);
    void advance(int64_t now_us, std::vector<PadKeystroke>& out);
    int64_t next_repeat_us() const;
    // Whatever happened to the buttons meanwhile is not known (the shell
    // ran): nothing is held.
    void release_all();
    int connected() const { return static_cast<int>(pads_.size()); }

private:
    struct Pad {
        SDL_GameController* controller;
        SDL_JoystickID id;
        std::string name;
        ControllerKeys keys;
    };
    Pad* find(SDL_JoystickID id);

    bool started_ = false;
    RepeatTiming timing_;
    std::vector<Pad> pads_;
};

}  // namespace tovlak
