/*
 * Opens game controllers as SDL announces them and turns their buttons and left stick into
 * keystrokes. Events find their controller by SDL's instance id, and that controller's own key map
 * appends what was typed to the caller's list. Repeats come separately, from advance, which the
 * host calls with another list so that they can be held back while earlier ones are unread. The
 * start call comes first, and stop may be called more than once.
 */
#include "hosts/sdl/sdl_controllers.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace tovlak {

namespace {
// Leaves input unset when it returns false, so callers must test the result before using it.
bool pad_input_of(Uint8 button, PadInput& input) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A: input = PadInput::a; return true;
    case SDL_CONTROLLER_BUTTON_B: input = PadInput::b; return true;
    case SDL_CONTROLLER_BUTTON_X: input = PadInput::x; return true;
    case SDL_CONTROLLER_BUTTON_Y: input = PadInput::y; return true;
    case SDL_CONTROLLER_BUTTON_BACK: input = PadInput::back; return true;
    case SDL_CONTROLLER_BUTTON_START: input = PadInput::start; return true;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: input = PadInput::left_shoulder; return true;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: input = PadInput::right_shoulder; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: input = PadInput::dpad_up; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: input = PadInput::dpad_down; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: input = PadInput::dpad_left; return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: input = PadInput::dpad_right; return true;
    default: return false;
    }
}
}  // namespace

// A failure is reported but not fatal: the game runs on without controllers, and a later call
// tries again.
void SdlControllers::start(RepeatTiming timing) {
    if (started_) return;
    timing_ = timing;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        std::fprintf(stderr, "tovlak: no game controllers: %s\n", SDL_GetError());
        return;
    }
    started_ = true;
}

void SdlControllers::stop() {
    // Controllers are closed while the subsystem is still up, as their handles do not outlive it.
    for (Pad& p : pads_) SDL_GameControllerClose(p.controller);
    pads_.clear();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    started_ = false;
}

// The pointer holds only until a controller is added or removed, since either can move the
// vector's elements.
SdlControllers::Pad* SdlControllers::find(SDL_JoystickID id) {
    for (Pad& p : pads_)
        if (p.id == id) return &p;
    return nullptr;
}

bool SdlControllers::handle(const SDL_Event& e, int64_t now_us, std::vector<PadKeystroke>& out) {
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // In this event the number is a device index; in the removal, button and axis events it is
        // the instance id, hence the lookup below.
        SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which);
        if (!c) {
            std::fprintf(stderr, "tovlak: a game controller could not be opened: %s\n", SDL_GetError());
            return true;
        }
        SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
        if (find(id)) {  // announced twice
            // SDL counts the opens of a device, so this gives back only the extra one and the
            // first handle stays usable.
            SDL_GameControllerClose(c);
            return true;
        }
        const char* name = SDL_GameControllerName(c);
        pads_.push_back({c, id, name ? name : "unnamed", ControllerKeys{timing_}});
        std::fprintf(stderr, "tovlak: game controller connected: %s\n", pads_.back().name.c_str());
        return true;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        for (size_t i = 0; i < pads_.size(); ++i) {
            if (pads_[i].id != e.cdevice.which) continue;
            std::fprintf(stderr, "tovlak: game controller disconnected: %s\n", pads_[i].name.c_str());
            SDL_GameControllerClose(pads_[i].controller);
            pads_.erase(pads_.begin() + static_cast<std::ptrdiff_t>(i));
            // The erase has shifted the later elements down, and an id occurs only once, so the
            // search ends here.
            break;
        }
        return true;
    }
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        Pad* p = find(e.cbutton.which);
        PadInput input;
        // A button without a mapping, or one from an unknown controller, still counts as handled
        // and types nothing.
        if (!p || !pad_input_of(e.cbutton.button, input)) return true;
        if (e.type == SDL_CONTROLLERBUTTONDOWN) p->keys.press(input, now_us, out);
        else p->keys.release(input);
        return true;
    }
    case SDL_CONTROLLERAXISMOTION: {
        Pad* p = find(e.caxis.which);
        // Only the vertical axis of the left stick steers; motion on the others is swallowed.
        if (p && e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) p->keys.stick_axis(e.caxis.value, now_us, out);
        return true;
    }
    case SDL_CONTROLLERDEVICEREMAPPED:
        return true;
    default:
        return false;
    }
}

void SdlControllers::advance(int64_t now_us, std::vector<PadKeystroke>& out) {
    for (Pad& p : pads_) p.keys.advance(now_us, out);
}

void SdlControllers::release_all() {
    for (Pad& p : pads_) p.keys.release_all();
}

int64_t SdlControllers::next_repeat_us() const {
    // With no controllers this stays at the maximum, so it never shortens the host's sleep.
    int64_t next = INT64_MAX;
    for (const Pad& p : pads_) next = std::min(next, p.keys.next_repeat_us());
    return next;
}

}  // namespace tovlak
