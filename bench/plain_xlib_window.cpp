// A plain Xlib window that paints its 640 x 480 pixels from memory with
// XPutImage and waits for events: the floor for the game window's start,
// memory, key-to-screen time and idle CPU (bench/window_feel.sh). Each key
// press repaints the whole window in the other of two colours; ESC ends it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int width = 640, height = 480;

// The image is 32 bits a pixel in the server's own order (ZPixmap at
// depth 24), so a colour is one 32-bit store per pixel.
void fill(XImage* image, std::uint32_t colour) {
    auto* pixels = reinterpret_cast<std::uint32_t*>(image->data);
    for (int i = 0; i < width * height; ++i) pixels[i] = colour;
}

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "plain_xlib_window: cannot open the display\n");
        return 255;
    }
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const int depth = DefaultDepth(display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixmap = None;
    attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), 0, 0, width, height, 0, depth,
                                        InputOutput, visual, CWBackPixmap | CWEventMask, &attributes);
    XStoreName(display, window, "Plain Xlib window");
    Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, window, &delete_window, 1);
    GC gc = XCreateGC(display, window, 0, nullptr);
    auto* pixels = static_cast<char*>(std::calloc(static_cast<std::size_t>(width) * height, 4));
    XImage* image =
        XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, pixels, width, height, 32, 0);
    if (!pixels || !image) {
        std::fprintf(stderr, "plain_xlib_window: no image\n");
        return 255;
    }
    fill(image, 0);
    XMapWindow(display, window);
    bool grey = false;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == Expose && event.xexpose.count == 0) {
            XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
            XFlush(display);
        } else if (event.type == KeyPress) {
            if (XLookupKeysym(&event.xkey, 0) == XK_Escape) break;
            grey = !grey;
            fill(image, grey ? 0x808080u : 0u);
            XPutImage(display, window, gc, image, 0, 0, 0, 0, width, height);
            XFlush(display);
        } else if (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == delete_window) {
            break;
        }
    }
    XDestroyImage(image);
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
