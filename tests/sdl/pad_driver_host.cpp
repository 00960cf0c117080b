#include "tests/sdl/pad_driver_host.h"

#include <gtest/gtest.h>

#include <cstring>

namespace tovlak::testing {

namespace {
// Calls of key_waiting between two steps: enough for the game to act on
// the key before the next one comes.
constexpr int calls_between_steps = 12;
}  // namespace

void PadDriverHost::maybe_step() {
    if (next_ == steps_.size() || ++calls_since_step_ < calls_between_steps) return;
    if (sdl_.key_waiting()) return;  // the last keystroke is still unread
    calls_since_step_ = 0;
    steps_[next_++]();
}

bool PadDriverHost::key_waiting() {
    maybe_step();
    return sdl_.key_waiting();
}

int PadDriverHost::read_char() {
    // A game waiting for a key gets the next step at once.
    while (!sdl_.key_waiting()) {
        if (next_ == steps_.size()) throw ProgramExit{99};
        calls_since_step_ = 0;
        steps_[next_++]();
    }
    int c = sdl_.read_char();
    read_.push_back(c);
    return c;
}

void VirtualPad::attach() {
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The mapping says which virtual button is which.
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);
    std::string mapping = std::string(guid) +
                          ",Virtual pad,a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                          "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,"
                          "dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
    ASSERT_GE(SDL_GameControllerAddMapping(mapping.c_str()), 0) << SDL_GetError();
    joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
}

void VirtualPad::detach() {
    SDL_JoystickClose(joystick);
    joystick = nullptr;
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0) << SDL_GetError();
}

void VirtualPad::tap(SDL_GameControllerButton button) {
    // Down and up within one look at the controller: one keystroke, no time
    // for a repeat.
    SDL_JoystickSetVirtualButton(joystick, button, SDL_PRESSED);
    SDL_JoystickUpdate();
    SDL_JoystickSetVirtualButton(joystick, button, SDL_RELEASED);
}

void VirtualPad::stick_y(int value) {
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(value));
    SDL_JoystickUpdate();
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTY, 0);
}

void push_key(SDL_Scancode scancode, const char* text) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_PushEvent(&e);
    if (text) {
        SDL_Event t{};
        t.type = SDL_TEXTINPUT;
        std::strncpy(t.text.text, text, sizeof t.text.text - 1);
        SDL_PushEvent(&t);
    }
    SDL_Event up = e;
    up.type = SDL_KEYUP;
    up.key.state = SDL_RELEASED;
    SDL_PushEvent(&up);
}

}  // namespace tovlak::testing
