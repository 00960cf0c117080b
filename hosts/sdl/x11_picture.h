#pragma once
// Pictures put straight into an X window, a band of rows at a time, from a
// buffer of the caller's. SDL's window surface would keep a copy of the
// whole window beside the game (at 1280 x 960, 4.9 MB of shared memory);
// this keeps none. Xlib's functions are looked up in the libX11 SDL has
// loaded, as the program does not link it.

#include <cstdint>

namespace tovlak {

class X11Picture {
public:
    X11Picture() = default;
    X11Picture(const X11Picture&) = delete;
    X11Picture& operator=(const X11Picture&) = delete;
    ~X11Picture() { close(); }

    // False when the window's pixels are not 32-bit 0x00RRGGBB (the
    // caller then draws another way) or libX11 lacks a function.
    bool open(void* display, unsigned long window);
    void close();
    bool is_open() const { return gc_ != nullptr; }

    // Puts w x h pixels (pitch in pixels) at (x, y) of the window.
    void put(const uint32_t* pixels, int pitch, int x, int y, int w, int h);
    void fill_black(int x, int y, int w, int h);
    // Sends what was put to the X server.
    void flush();

private:
    void* display_ = nullptr;  // Display*
    unsigned long window_ = 0;
    void* visual_ = nullptr;  // Visual*
    int depth_ = 0;
    void* gc_ = nullptr;  // GC
};

}  // namespace tovlak
