#include "hosts/sdl/sdl_window.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/framebuffer.h"

namespace tovlak {

namespace {
// An X server without DRI (Xvfb, a remote display) gives OpenGL only through
// Mesa's software rasteriser, which costs far more CPU and memory than
// drawing the window surface directly. libX11 is already loaded by SDL.
bool x11_without_direct_rendering() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return false;
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return false;
    using OpenDisplay = void* (*)(const char*);
    using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
    using CloseDisplay = int (*)(void*);
    auto open = reinterpret_cast<OpenDisplay>(dlsym(lib, "XOpenDisplay"));
    auto query = reinterpret_cast<QueryExtension>(dlsym(lib, "XQueryExtension"));
    auto close = reinterpret_cast<CloseDisplay>(dlsym(lib, "XCloseDisplay"));
    bool without = false;
    if (open && query && close) {
        if (void* display = open(nullptr)) {
            int op = 0, event = 0, error = 0;
            without = !query(display, "DRI3", &op, &event, &error) && !query(display, "DRI2", &op, &event, &error);
            close(display);
        }
    }
    dlclose(lib);
    return without;
}

bool surface_format_usable(const SDL_Surface* s) {
    return s && (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888);
}
}  // namespace

void SdlWindow::destroy() {
    close_presentation();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    shown_ = false;
}

bool SdlWindow::create(bool fullscreen, std::string& error) {
    // The largest whole multiple of 640 x 480 that fits the usable desktop.
    int scale = 1;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
        scale = std::max(1, std::min(usable.w / 640, usable.h / 480));
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow("TOVLAK", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                               flags);
    if (!window_) {
        error = SDL_GetError();
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 320, 240);
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        frame_period_us_ = 1000000 / mode.refresh_rate;
    return open_presentation(error);
}

bool SdlWindow::surface_wanted() const {
    if (const char* choice = std::getenv("TOVLAK_PRESENT")) return std::strcmp(choice, "renderer") != 0;
    if (std::getenv("SDL_RENDER_DRIVER")) return false;
    return x11_without_direct_rendering();
}

bool SdlWindow::open_presentation(std::string& error) {
    if (surface_wanted()) {
        // Otherwise SDL backs the window surface with an OpenGL texture.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (surface_format_usable(SDL_GetWindowSurface(window_))) return true;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

void SdlWindow::close_presentation() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
}

void SdlWindow::show() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    full_redraw_ = true;
    pending_ = false;
}

void SdlWindow::hide() {
    SDL_HideWindow(window_);
    shown_ = false;
    pending_ = false;
}

bool SdlWindow::fullscreen() const {
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlWindow::toggle_fullscreen() {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    full_redraw_ = true;
}

bool SdlWindow::reconfigure() {
    const auto& fb = framebuffer;
    if (renderer_) {
        if (SDL_GetRendererOutputSize(renderer_, &out_w_, &out_h_) != 0) return false;
    } else {
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return false;
        out_w_ = s->w;
        out_h_ = s->h;
    }
    Area area = letterbox(out_w_, out_h_);
    if (area.w <= 0 || area.h <= 0) return false;
    if (!(area == area_) || fb.width != shown_width_ || fb.height != shown_height_ || !texture_) {
        area_ = area;
        scaler_.configure(fb.width, fb.height, area_.w, area_.h);
        if (renderer_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, area_.w,
                                         area_.h);
            if (!texture_) return false;
            area_pixels_.assign(static_cast<size_t>(area_.w) * area_.h, 0);
        }
    }
    shown_width_ = fb.width;
    shown_height_ = fb.height;
    shown_pixels_.assign(fb.pixels.size(), 0);
    return true;
}

void SdlWindow::capture() {
    const auto& fb = framebuffer;
    if (!shown_ || pending_) return;
    if (!full_redraw_ && fb.version == shown_version_) return;
    shown_version_ = fb.version;

    uint32_t rgb[256];
    for (int i = 0; i < 256; ++i) rgb[i] = fb.rgb_of_index(i);
    if (fb.width != shown_width_ || fb.height != shown_height_) full_redraw_ = true;
    if (full_redraw_ && !reconfigure()) return;

    int y0 = 0, y1 = fb.height, x0 = 0, x1 = fb.width;
    if (!full_redraw_ && std::memcmp(rgb, shown_rgb_, sizeof rgb) == 0) {
        // Only the box around the pixels that differ from the picture last
        // rendered.
        auto row = [&](const std::vector<uint8_t>& p, int y) { return &p[static_cast<size_t>(y) * fb.width]; };
        auto row_differs = [&](int y) { return std::memcmp(row(fb.pixels, y), row(shown_pixels_, y), fb.width) != 0; };
        while (y0 < y1 && !row_differs(y0)) ++y0;
        while (y1 > y0 && !row_differs(y1 - 1)) --y1;
        if (y0 == y1) return;
        x0 = fb.width;
        x1 = 0;
        for (int y = y0; y < y1; ++y) {
            const uint8_t* now = row(fb.pixels, y);
            const uint8_t* was = row(shown_pixels_, y);
            int left = 0, right = fb.width;
            while (left < right && now[left] == was[left]) ++left;
            while (right > left && now[right - 1] == was[right - 1]) --right;
            if (left < right) {
                x0 = std::min(x0, left);
                x1 = std::max(x1, right);
            }
        }
    }
    std::memcpy(shown_rgb_, rgb, sizeof rgb);
    for (int y = y0; y < y1; ++y) {
        size_t at = static_cast<size_t>(y) * fb.width;
        std::copy(fb.pixels.begin() + at + x0, fb.pixels.begin() + at + x1, shown_pixels_.begin() + at + x0);
    }

    uint32_t* out;
    int pitch;
    SDL_Surface* surface = nullptr;
    if (renderer_) {
        out = area_pixels_.data();
        pitch = area_.w;
    } else {
        surface = SDL_GetWindowSurface(window_);
        if (!surface) return;
        if (full_redraw_) SDL_FillRect(surface, nullptr, 0);
        pitch = surface->pitch / 4;
        out = static_cast<uint32_t*>(surface->pixels) + static_cast<size_t>(area_.y) * pitch + area_.x;
    }
    Area done = scaler_.render(fb.pixels.data(), rgb, Area{x0, y0, x1 - x0, y1 - y0}, out, pitch);
    if (done.w <= 0 || done.h <= 0) return;
    if (renderer_) {
        SDL_Rect r{done.x, done.y, done.w, done.h};
        SDL_UpdateTexture(texture_, &r, out + static_cast<size_t>(done.y) * pitch + done.x, pitch * 4);
    }
    flip_rect_ = full_redraw_ ? SDL_Rect{0, 0, out_w_, out_h_}
                              : SDL_Rect{area_.x + done.x, area_.y + done.y, done.w, done.h};
    full_redraw_ = false;
    pending_ = true;
}

void SdlWindow::flip() {
    if (!pending_) return;
    pending_ = false;
    if (renderer_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_Rect dst{area_.x, area_.y, area_.w, area_.h};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    } else {
        SDL_UpdateWindowSurfaceRects(window_, &flip_rect_, 1);
    }
}

}  // namespace tovlak
