#pragma once
// The game's window: shows the indexed framebuffer letterboxed at 4:3,
// rendering only the rows that changed, and flips a new picture at most
// once per display refresh.

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/frame_scaler.h"
#include "hosts/sdl/x11_picture.h"

namespace tovlak {

class SdlWindow {
public:
    SdlWindow() = default;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;
    ~SdlWindow() { destroy(); }
    void destroy();

    // Creates the window, hidden; false with SDL's reason on failure.
    bool create(bool fullscreen, std::string& error);
    void show();
    void hide();
    bool shown() const { return shown_; }
    void toggle_fullscreen();
    bool fullscreen() const;
    // The picture must be redrawn whole (resized, exposed).
    void invalidate() { full_redraw_ = true; }
    // Shows text as the window's title until the host's clock reaches
    // until_us; update_title brings the plain title back after that.
    void show_note(const std::string& text, int64_t until_us);
    void update_title(int64_t now_us);
    // The title when no note is up ("TOVLAK" unless set).
    void set_plain_title(const std::string& text);
    const std::string& title() const { return title_; }
    // Shows the picture dimmed (the framebuffer itself is never touched).
    void set_dimmed(bool dimmed);
    bool dimmed() const { return dimmed_; }
    uint32_t id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    const char* path_name() const { return renderer_ ? "renderer" : x11_picture_.is_open() ? "x11" : "surface"; }

    // Renders the framebuffer into the back buffer if it changed since the
    // last picture and no picture is waiting to be flipped.
    void capture();
    bool has_pending() const { return pending_; }
    void flip();
    // Microseconds between two display refreshes.
    int64_t frame_period_us() const { return frame_period_us_; }

private:
    bool open_presentation(std::string& error);
    bool surface_wanted() const;
    bool reconfigure();
    // Render the output that source pixels reach, into the window surface
    // or the renderer's texture; the output area written.
    Area render_to_surface(const uint32_t (&rgb)[256], Area source);
    Area render_to_texture(const uint32_t (&rgb)[256], Area source);
    // Renders the output of source pixels of src a band of rows at a time
    // through band_pixels_, handing each band's rectangle (in the area's
    // coordinates) and its first pixel (pitch area_.w) to put.
    Area render_in_bands(const uint8_t* src, const uint32_t (&rgb)[256], Area source,
                         const std::function<void(const SDL_Rect&, const uint32_t*)>& put);
    // The picture last captured, put into the X window.
    void flip_to_x11();
    void close_presentation();
    void set_icon();
    void match_real_size();
    // The X window behind an SDL window on X11 (opaque here, as the header
    // keeps X's names out of the host's).
    struct X11Window {
        void* display = nullptr;  // Display*
        unsigned long window = 0;
        bool managed() const;  // a window manager runs
        bool size(int& w, int& h) const;
        void move_resize(int x, int y, int w, int h) const;
    };
    bool x11_window(X11Window& x) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;  // null: the X window or the window surface is drawn directly
    SDL_Texture* texture_ = nullptr;
    // Open: the picture goes straight into the X window (neither renderer
    // nor window surface).
    X11Picture x11_picture_;
    Area x11_source_;         // the source pixels of the picture waiting
    bool x11_whole_ = false;  // ... and the black around it too
    bool shown_ = false;
    bool pending_ = false;
    bool full_redraw_ = true;
    bool dimmed_ = false;
    int64_t frame_period_us_ = 16667;
    int windowed_w_ = 640, windowed_h_ = 480;  // the size to go back to from fullscreen
    std::string title_ = "TOVLAK";
    std::string plain_title_ = "TOVLAK";
    int64_t note_until_us_ = -1;  // -1: the plain title is up

    // Output geometry, in pixels.
    int out_w_ = 0, out_h_ = 0;
    Area area_;
    FrameScaler scaler_;
    std::vector<uint32_t> band_pixels_;  // some output rows, on their way to the texture
    SDL_Rect flip_rect_{};

    // The picture last rendered.
    int shown_width_ = 0, shown_height_ = 0;
    uint64_t shown_version_ = UINT64_MAX;
    std::vector<uint8_t> shown_pixels_;
    uint32_t shown_rgb_[256] = {};
};

}  // namespace tovlak
