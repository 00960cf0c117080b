/*
 * Draws a caller's 32-bit pixels into an X window through Xlib functions looked up at run time.
 * Opening checks the window's pixel layout and creates a graphics context; the drawing calls test
 * that context first, so they do nothing on a closed picture. Requests may wait in Xlib's buffer
 * until flush. Closing frees the context but leaves the display connection and the window to their
 * owner.
 */
#include "hosts/sdl/x11_picture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace tovlak {

namespace {

struct Xlib {
    decltype(&::XGetWindowAttributes) get_window_attributes = nullptr;
    decltype(&::XCreateGC) create_gc = nullptr;
    decltype(&::XFreeGC) free_gc = nullptr;
    decltype(&::XSetForeground) set_foreground = nullptr;
    decltype(&::XFillRectangle) fill_rectangle = nullptr;
    decltype(&::XCreateImage) create_image = nullptr;
    decltype(&::XPutImage) put_image = nullptr;
    decltype(&::XFlush) flush = nullptr;
};

template <typename F>
bool find(void* library, const char* name, F& into) {
    into = reinterpret_cast<F>(dlsym(library, name));
    return into != nullptr;
}

// Null when SDL has not loaded libX11 or it lacks a function.
const Xlib* xlib() {
    // Looked up once, on the first call. A failure is kept as well, so a first call made before
    // libX11 is loaded leaves every later one null.
    static const Xlib* found = []() -> const Xlib* {
        static Xlib x;
        // RTLD_NOLOAD loads nothing, but on success it still takes a reference, which the dlclose
        // below gives back.
        void* lib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
        if (!lib) return nullptr;
        const bool whole = find(lib, "XGetWindowAttributes", x.get_window_attributes) &&
                           find(lib, "XCreateGC", x.create_gc) && find(lib, "XFreeGC", x.free_gc) &&
                           find(lib, "XSetForeground", x.set_foreground) &&
                           find(lib, "XFillRectangle", x.fill_rectangle) && find(lib, "XCreateImage", x.create_image) &&
                           find(lib, "XPutImage", x.put_image) && find(lib, "XFlush", x.flush);
        dlclose(lib);  // SDL keeps it loaded
        return whole ? &x : nullptr;
    }();
    return found;
}

Display* as_display(void* d) { return static_cast<Display*>(d); }
GC as_gc(void* gc) { return static_cast<GC>(gc); }

}  // namespace

bool X11Picture::open(void* display, unsigned long window) {
    // Frees any former context while display_ still names the connection it belongs to.
    close();
    const Xlib* x = xlib();
    if (!x || !display) return false;
    XWindowAttributes attributes;
    if (!x->get_window_attributes(as_display(display), window, &attributes)) return false;
    const Visual* v = attributes.visual;
    if (!v || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) return false;
    // The server's layout of pixels at this depth must be 32 bits each.
    XImage* probe = x->create_image(as_display(display), attributes.visual, static_cast<unsigned>(attributes.depth),
                                    ZPixmap, 0, nullptr, 1, 1, 32, 0);
    if (!probe) return false;
    const bool whole_words = probe->bits_per_pixel == 32;
    // The probe was made with null data, so this frees only the image structure.
    XDestroyImage(probe);
    if (!whole_words) return false;
    // Fields are set only after every check; an earlier return leaves the picture closed.
    display_ = display;
    window_ = window;
    visual_ = attributes.visual;
    depth_ = attributes.depth;
    gc_ = x->create_gc(as_display(display), window, 0, nullptr);
    return gc_ != nullptr;
}

void X11Picture::close() {
    // A context exists only if open found the functions, so xlib() cannot be null here or in the
    // drawing methods.
    if (gc_) xlib()->free_gc(as_display(display_), as_gc(gc_));
    gc_ = nullptr;
    display_ = nullptr;
}

void X11Picture::put(const uint32_t* pixels, int pitch, int x, int y, int w, int h) {
    if (!gc_ || w <= 0 || h <= 0) return;
    // Xlib wants the row length in bytes: a pitch of 1280 pixels gives 5120, whatever w is, so
    // part of a wider buffer can be put.
    const Xlib* lib = xlib();
    // The image only describes the caller's pixels; Xlib copies them into
    // its requests (in as many as their size needs).
    XImage* image =
        lib->create_image(as_display(display_), static_cast<Visual*>(visual_), static_cast<unsigned>(depth_), ZPixmap,
                          0, reinterpret_cast<char*>(const_cast<uint32_t*>(pixels)), static_cast<unsigned>(w),
                          static_cast<unsigned>(h), 32, pitch * 4);
    if (!image) return;
    lib->put_image(as_display(display_), window_, as_gc(gc_), image, 0, 0, x, y, static_cast<unsigned>(w),
                   static_cast<unsigned>(h));
    image->data = nullptr;  // not Xlib's to free
    XDestroyImage(image);
}

void X11Picture::fill_black(int x, int y, int w, int h) {
    if (!gc_ || w <= 0 || h <= 0) return;
    // Pixel value 0 is black because open accepts only the plain red, green and blue masks.
    xlib()->set_foreground(as_display(display_), as_gc(gc_), 0);
    xlib()->fill_rectangle(as_display(display_), window_, as_gc(gc_), x, y, static_cast<unsigned>(w),
                           static_cast<unsigned>(h));
}

void X11Picture::flush() {
    if (gc_) xlib()->flush(as_display(display_));
}

}  // namespace tovlak
