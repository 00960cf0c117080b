/*
 * Puts the global framebuffer into an SDL window by one of three routes: an SDL renderer with a
 * streaming texture, direct X11 drawing, or SDL's window surface. open_presentation chooses the
 * route when the window is created, and the later steps branch on which one is open. A picture
 * travels in two steps: capture finds what changed since the copy it kept, and flip brings that to
 * the screen. pending_ ties them together, as capture takes nothing new until flip has cleared it.
 * full_redraw_ asks for the whole window, and makes capture call reconfigure to measure and lay
 * out again before it draws.
 */
#include "hosts/sdl/sdl_window.h"

#include <SDL_syswm.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/framebuffer.h"
#include "toolbox/png_file.h"
#include "hosts/sdl/window_icon.h"

namespace tovlak {

namespace {
// Looked up in the libX11 that SDL has loaded; null when it has none.
template <typename F>
F x11_function(const char* name) {
    // RTLD_NOLOAD yields a handle only if the library is already in the process, so a session on
    // another video driver never pulls in X11.
    void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib) return nullptr;
    auto f = reinterpret_cast<F>(dlsym(lib, name));
    dlclose(lib);  // SDL keeps it loaded
    return f;
}

// An X server without DRI (Xvfb, a remote display) gives OpenGL only through
// Mesa's software rasteriser, which costs far more CPU and memory than
// drawing the window directly. Asked on SDL's own connection.
bool x11_without_direct_rendering(void* display) {
    using QueryExtension = int (*)(void*, const char*, int*, int*, int*);
    auto query = x11_function<QueryExtension>("XQueryExtension");
    int op = 0, event = 0, error = 0;
    // A zero answer means the server lacks the extension, and both must be missing. Without the
    // function or a display the result is false, which leaves the choice with the renderer.
    return query && display && !query(display, "DRI3", &op, &event, &error) &&
           !query(display, "DRI2", &op, &event, &error);
}

// 60 % darker: plainly dimmed, the picture still recognisable.
uint32_t dim(uint32_t rgb) {
    // Works on each channel in whole numbers: 255 becomes 255 * 2 / 5 = 102, so white 0xFFFFFF
    // turns into 0x666666.
    uint32_t r = (rgb >> 16 & 0xFF) * 2 / 5, g = (rgb >> 8 & 0xFF) * 2 / 5, b = (rgb & 0xFF) * 2 / 5;
    return r << 16 | g << 8 | b;
}

// The drawing code writes 32-bit pixels with red, green and blue in the low 24 bits. Both formats
// have that layout and differ only in the top byte.
bool surface_format_usable(const SDL_Surface* s) {
    return s && (s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888);
}
}  // namespace

// The presentation goes first, because the renderer and the X11 picture are attached to the
// window.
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
    // A usable area of 1920 x 1040 gives min(3, 2) = 2, so a window of 1280 x 960. A desktop
    // smaller than 640 x 480 would give 0, which max raises to 1.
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
    windowed_w_ = 640 * scale;
    windowed_h_ = 480 * scale;
    set_icon();
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    // At 60 Hz the period is 16666 microseconds. When SDL can't tell the rate, frame_period_us_
    // keeps the value it had.
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        frame_period_us_ = 1000000 / mode.refresh_rate;
    return open_presentation(error);
}

void SdlWindow::set_icon() {
    int w = 0, h = 0;
    std::vector<uint32_t> rgb;
    if (!read_png_bytes(window_icon_png, window_icon_png_size, w, h, rgb)) return;
    // The surface borrows the memory of rgb, so the vector must outlive it. SDL_SetWindowIcon
    // keeps its own copy, so both may go afterwards.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(rgb.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGB888);
    if (!icon) return;
    SDL_SetWindowIcon(window_, icon);
    SDL_FreeSurface(icon);
}

// A note_until_us_ of 0 or more marks a note as up; update_title takes it down, so that must be
// called regularly.
void SdlWindow::show_note(const std::string& text, int64_t until_us) {
    SDL_SetWindowTitle(window_, text.c_str());
    title_ = text;
    note_until_us_ = until_us;
}

void SdlWindow::update_title(int64_t now_us) {
    if (note_until_us_ < 0 || now_us < note_until_us_) return;
    note_until_us_ = -1;
    title_ = plain_title_;
    SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlWindow::set_plain_title(const std::string& text) {
    if (text == plain_title_) return;
    plain_title_ = text;
    // While a note is up the new title is only remembered; update_title shows it when the note
    // ends.
    if (note_until_us_ >= 0) return;
    title_ = text;
    if (window_) SDL_SetWindowTitle(window_, title_.c_str());
}

void SdlWindow::set_dimmed(bool dimmed) {
    if (dimmed == dimmed_) return;
    dimmed_ = dimmed;
    // The pixels and the framebuffer's version stay the same when dimming changes, so without this
    // capture would see nothing to do.
    full_redraw_ = true;
}

// Without a window manager, X leaves a window the size it had when SDL
// makes it fullscreen, while SDL takes it for the size of the screen and
// draws for that: only part of the picture would show. The window is then
// given the size SDL takes it for. A window manager sizes it itself.
void SdlWindow::match_real_size() {
    X11Window x;
    if (!x11_window(x) || x.managed()) return;
    int w = 0, h = 0, want_w = 0, want_h = 0, want_x = 0, want_y = 0;
    if (!x.size(w, h)) return;
    SDL_GetWindowSize(window_, &want_w, &want_h);
    if (w == want_w && h == want_h) return;
    SDL_GetWindowPosition(window_, &want_x, &want_y);
    // In fullscreen the window must start at the corner of its display, so the display's bounds
    // replace the position SDL reports.
    if (fullscreen()) {
        SDL_Rect bounds;
        if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) == 0) {
            want_x = bounds.x;
            want_y = bounds.y;
        }
    }
    x.move_resize(want_x, want_y, want_w, want_h);
}

bool SdlWindow::x11_window(X11Window& x) const {
    SDL_SysWMinfo info;
    // SDL requires the caller's version in the structure before it fills in the rest.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    x.display = info.info.x11.display;
    x.window = info.info.x11.window;
    return true;
}

// A window manager owns the WM_S<screen> selection.
bool SdlWindow::X11Window::managed() const {
    using InternAtom = Atom (*)(Display*, const char*, Bool);
    using SelectionOwner = Window (*)(Display*, Atom);
    auto intern_atom = x11_function<InternAtom>("XInternAtom");
    auto selection_owner = x11_function<SelectionOwner>("XGetSelectionOwner");
    // If the question can't be asked, a window manager is assumed, so callers leave the window's
    // size alone.
    if (!intern_atom || !selection_owner) return true;
    // The selection is named after the screen number: WM_S0 for screen 0.
    const std::string name = "WM_S" + std::to_string(DefaultScreen(static_cast<Display*>(display)));
    Display* d = static_cast<Display*>(display);
    return selection_owner(d, intern_atom(d, name.c_str(), False)) != None;
}

// Asks the X server itself, as SDL's own idea of the size is what match_real_size checks against.
// On failure w and h are left untouched.
bool SdlWindow::X11Window::size(int& w, int& h) const {
    using GetGeometry = Status (*)(Display*, Drawable, Window*, int*, int*, unsigned*, unsigned*, unsigned*, unsigned*);
    auto get_geometry = x11_function<GetGeometry>("XGetGeometry");
    Window root;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!get_geometry || !get_geometry(static_cast<Display*>(display), window, &root, &x, &y, &width, &height, &border, &depth)) return false;
    w = static_cast<int>(width);
    h = static_cast<int>(height);
    return true;
}

void SdlWindow::X11Window::move_resize(int x, int y, int w, int h) const {
    using MoveResize = int (*)(Display*, Window, int, int, unsigned, unsigned);
    using Sync = int (*)(Display*, Bool);
    auto move_resize = x11_function<MoveResize>("XMoveResizeWindow");
    auto sync = x11_function<Sync>("XSync");
    if (!move_resize || !sync) return;
    move_resize(static_cast<Display*>(display), window, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
    // XSync waits until the server has handled the resize; False keeps the queued events for SDL
    // to read.
    sync(static_cast<Display*>(display), False);
}

bool SdlWindow::surface_wanted() const {
    // Any value other than "renderer" asks for direct drawing, and this variable overrides both
    // tests below.
    if (const char* choice = std::getenv("TOVLAK_PRESENT")) return std::strcmp(choice, "renderer") != 0;
    if (std::getenv("SDL_RENDER_DRIVER")) return false;
    X11Window x;
    return x11_window(x) && x11_without_direct_rendering(x.display);
}

// Tries X11 drawing, then the window surface, then the renderer, which is also the fallback when
// the first two fail. Only a renderer failure sets error and returns false.
bool SdlWindow::open_presentation(std::string& error) {
    if (surface_wanted()) {
        X11Window x;
        if (x11_window(x) && x11_picture_.open(x.display, x.window)) return true;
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
    x11_picture_.close();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
}

void SdlWindow::show() {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
    shown_ = true;
    // Nothing is captured while the window is hidden, so its contents can't be relied on and the
    // first picture must be a whole one.
    full_redraw_ = true;
    pending_ = false;
}

void SdlWindow::hide() {
    SDL_HideWindow(window_);
    shown_ = false;
    pending_ = false;
}

bool SdlWindow::fullscreen() const {
    // SDL_WINDOW_FULLSCREEN_DESKTOP has more than one bit and shares one with plain fullscreen, so
    // the whole mask is compared.
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void SdlWindow::toggle_fullscreen() {
    // Read before the switch, which changes the answer. The windowed size is likewise saved before
    // SDL enlarges the window.
    const bool leaving = fullscreen();
    if (!leaving) SDL_GetWindowSize(window_, &windowed_w_, &windowed_h_);
    SDL_SetWindowFullscreen(window_, leaving ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Without a window manager nobody gives the window its size back.
    X11Window x;
    if (leaving && x11_window(x) && !x.managed()) SDL_SetWindowSize(window_, windowed_w_, windowed_h_);
    full_redraw_ = true;
}

// Called by capture for a full redraw. On false full_redraw_ stays set, so the next capture tries
// again.
bool SdlWindow::reconfigure() {
    const auto& fb = framebuffer;
    match_real_size();
    if (renderer_) {
        if (SDL_GetRendererOutputSize(renderer_, &out_w_, &out_h_) != 0) return false;
    } else if (x11_picture_.is_open()) {
        SDL_GetWindowSize(window_, &out_w_, &out_h_);
    } else {
        // Fetched anew each time, because SDL invalidates the old surface when the window is
        // resized.
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        if (!s) return false;
        out_w_ = s->w;
        out_h_ = s->h;
    }
    Area area = letterbox(out_w_, out_h_);
    if (area.w <= 0 || area.h <= 0) return false;
    // With the renderer, an unchanged layout keeps its texture. A failed creation leaves texture_
    // null, which brings the next attempt back in here; the other routes have no texture and
    // configure the scaler every time.
    if (!(area == area_) || fb.width != shown_width_ || fb.height != shown_height_ || !texture_) {
        area_ = area;
        scaler_.configure(fb.width, fb.height, area_.w, area_.h);
        if (renderer_) {
            if (texture_) SDL_DestroyTexture(texture_);
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, area_.w,
                                         area_.h);
            if (!texture_) return false;
        }
    }
    shown_width_ = fb.width;
    shown_height_ = fb.height;
    // Gives the copy the size of the new mode, which the row comparisons in capture depend on. The
    // full redraw that follows overwrites the zeros.
    shown_pixels_.assign(fb.pixels.size(), 0);
    return true;
}

void SdlWindow::capture() {
    const auto& fb = framebuffer;
    // A skipped picture isn't lost: shown_version_ stays old, so a later call still sees the
    // change.
    if (!shown_ || pending_) return;
    if (!full_redraw_ && fb.version == shown_version_) return;
    shown_version_ = fb.version;

    uint32_t rgb[256];
    for (int i = 0; i < 256; ++i) rgb[i] = dimmed_ ? dim(fb.rgb_of_index(i)) : fb.rgb_of_index(i);
    if (fb.width != shown_width_ || fb.height != shown_height_) full_redraw_ = true;
    if (full_redraw_ && !reconfigure()) return;

    int y0 = 0, y1 = fb.height, x0 = 0, x1 = fb.width;
    // Equal indexes mean equal colours only under an unchanged palette. Any palette change
    // therefore redraws the whole picture.
    if (!full_redraw_ && std::memcmp(rgb, shown_rgb_, sizeof rgb) == 0) {
        // Only the box around the pixels that differ from the picture last
        // rendered.
        auto row = [&](const std::vector<uint8_t>& p, int y) { return &p[static_cast<size_t>(y) * fb.width]; };
        auto row_differs = [&](int y) { return std::memcmp(row(fb.pixels, y), row(shown_pixels_, y), fb.width) != 0; };
        while (y0 < y1 && !row_differs(y0)) ++y0;
        while (y1 > y0 && !row_differs(y1 - 1)) --y1;
        // The version moved on but the pixels ended up as they were, so there is nothing to flip.
        if (y0 == y1) return;
        // Starts as an inside-out box that each differing row widens. Changes at column 100 of row
        // 5 and column 200 of row 7 give x 100 to 201 and y 5 to 8, ends excluded: a source of 101
        // x 3.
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
        // Pixels outside the box already match, so copying the box alone makes the copy complete.
        std::copy(fb.pixels.begin() + at + x0, fb.pixels.begin() + at + x1, shown_pixels_.begin() + at + x0);
    }

    const Area source{x0, y0, x1 - x0, y1 - y0};
    Area done;
    if (renderer_) {
        done = render_to_texture(rgb, source);
    } else if (x11_picture_.is_open()) {
        // Rendered when flipped, from the copy of the picture just taken.
        done = scaler_.output_area(source);
        x11_source_ = source;
        x11_whole_ = full_redraw_;
    } else {
        done = render_to_surface(rgb, source);
    }
    if (done.w <= 0 || done.h <= 0) return;
    // A full redraw includes the bars around the picture; otherwise the scaled box is moved from
    // picture to window coordinates.
    flip_rect_ = full_redraw_ ? SDL_Rect{0, 0, out_w_, out_h_}
                              : SDL_Rect{area_.x + done.x, area_.y + done.y, done.w, done.h};
    full_redraw_ = false;
    pending_ = true;
}

Area SdlWindow::render_to_surface(const uint32_t (&rgb)[256], Area source) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return {};
    // Blackens the bars. Partial updates stay inside the picture, so they needn't repeat it.
    if (full_redraw_) SDL_FillRect(surface, nullptr, 0);
    // SDL counts the pitch in bytes, the scaler in pixels.
    int pitch = surface->pitch / 4;
    uint32_t* out = static_cast<uint32_t*>(surface->pixels) + static_cast<size_t>(area_.y) * pitch + area_.x;
    return scaler_.render(framebuffer.pixels.data(), rgb, source, out, pitch);
}

Area SdlWindow::render_to_texture(const uint32_t (&rgb)[256], Area source) {
    return render_in_bands(framebuffer.pixels.data(), rgb, source, [&](const SDL_Rect& r, const uint32_t* pixels) {
        SDL_UpdateTexture(texture_, &r, pixels, area_.w * 4);
    });
}

Area SdlWindow::render_in_bands(const uint8_t* src, const uint32_t (&rgb)[256], Area source,
                                const std::function<void(const SDL_Rect&, const uint32_t*)>& put) {
    // A band of source rows at a time through a buffer of its output rows,
    // instead of a copy of the whole area beside the texture's own.
    constexpr int band_rows = 8;
    Area all;
    for (int y = source.y; y < source.y + source.h; y += band_rows) {
        // The last band may be shorter: 20 rows from row 5 go as 8 from 5, 8 from 13 and 4 from
        // 21.
        Area band{source.x, y, source.w, std::min(band_rows, source.y + source.h - y)};
        Area reached = scaler_.output_area(band);
        if (reached.w <= 0 || reached.h <= 0) continue;
        // The buffer only grows, so later frames reuse it. Its rows are as wide as the whole
        // picture, even for a narrow box.
        band_pixels_.resize(std::max(band_pixels_.size(), static_cast<size_t>(reached.h) * area_.w));
        Area done = scaler_.render(src, rgb, band, band_pixels_.data(), area_.w, reached.y);
        SDL_Rect r{done.x, done.y, done.w, done.h};
        put(r, band_pixels_.data() + static_cast<size_t>(done.y - reached.y) * area_.w + done.x);
        if (all.w == 0) {
            all = done;
        } else {
            // Both far edges are worked out before x and y move, as the old width and height count
            // from the old corner. Joining x 10, width 20 with x 5, width 10 gives right 30, then
            // x 5, width 25.
            int right = std::max(all.x + all.w, done.x + done.w), bottom = std::max(all.y + all.h, done.y + done.h);
            all.x = std::min(all.x, done.x);
            all.y = std::min(all.y, done.y);
            all.w = right - all.x;
            all.h = bottom - all.y;
        }
    }
    return all;
}

void SdlWindow::flip_to_x11() {
    if (x11_whole_) {
        // The black bars around the letterboxed picture.
        x11_picture_.fill_black(0, 0, out_w_, area_.y);
        // The far bars take whatever is left over. In a window 1920 wide with a picture 1600 wide
        // at x 160, the right bar is 1920 - 160 - 1600 = 160.
        x11_picture_.fill_black(0, area_.y + area_.h, out_w_, out_h_ - area_.y - area_.h);
        x11_picture_.fill_black(0, area_.y, area_.x, area_.h);
        x11_picture_.fill_black(area_.x + area_.w, area_.y, out_w_ - area_.x - area_.w, area_.h);
    }
    // Reads the copy and palette saved by capture, so drawing done in the framebuffer since then
    // can't mix into this picture.
    render_in_bands(shown_pixels_.data(), shown_rgb_, x11_source_, [&](const SDL_Rect& r, const uint32_t* pixels) {
        x11_picture_.put(pixels, area_.w, area_.x + r.x, area_.y + r.y, r.w, r.h);
    });
    x11_picture_.flush();
}

void SdlWindow::flip() {
    if (!pending_) return;
    pending_ = false;
    if (renderer_) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        // The back buffer's contents are undefined after a present, so the bars and the whole
        // texture are drawn each time, even for a small change.
        SDL_RenderClear(renderer_);
        SDL_Rect dst{area_.x, area_.y, area_.w, area_.h};
        SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        SDL_RenderPresent(renderer_);
    } else if (x11_picture_.is_open()) {
        flip_to_x11();
    } else {
        SDL_UpdateWindowSurfaceRects(window_, &flip_rect_, 1);
    }
}

}  // namespace tovlak
