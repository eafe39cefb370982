/*
 * Times the cheapest way to get rows of pixels into another connection's X window. Opening checks
 * the window and the extension, then shares one segment of the window's size between this process
 * and the X server. Each present fills rows of that segment, asks the server to copy them, and
 * waits for a reply. Presenting relies on an open that returned an empty string.
 */
#include "xcb_present_floor.hpp"

#include <SDL_syswm.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

// The attached flag and the pixel pointer are set only once both sides hold the segment, so after
// a failed open there is at most a connection to close.
XcbPresentFloor::~XcbPresentFloor() {
    if (attached_) xcb_shm_detach(connection_, segment_);
    if (connection_) xcb_disconnect(connection_);
    if (pixels_) shmdt(pixels_);
}

std::string XcbPresentFloor::open(SDL_Window* window, int width, int height) {
    SDL_SysWMinfo info;
    // SDL needs the caller's version filled in before it will answer the query.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return "the game's window is no X11 window";
    window_ = static_cast<xcb_window_t>(info.info.x11.window);
    width_ = width;
    height_ = height;
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return "the floor cannot open the display";
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (!shm || !shm->present) return "the display has no MIT-SHM";
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window_), nullptr);
    if (!geometry) return "the floor cannot see the game's window";
    // A put must name the drawable's own depth, or the server refuses it.
    depth_ = geometry->depth;
    std::free(geometry);
    const int id =
        shmget(IPC_PRIVATE, static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, IPC_CREAT | 0600);
    if (id < 0) return "no shared memory segment for the floor";
    void* at = shmat(id, nullptr, 0);
    segment_ = xcb_generate_id(connection_);
    // The checked request waits for the server's verdict, so the segment is attached or refused
    // before it is marked for removal.
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment_, static_cast<uint32_t>(id), 0));
    shmctl(id, IPC_RMID, nullptr);  // gone with the last process that holds it
    if (at == reinterpret_cast<void*>(-1) || error) {
        std::free(error);
        if (at != reinterpret_cast<void*>(-1)) shmdt(at);
        return "the display cannot attach the floor's shared memory";
    }
    pixels_ = static_cast<std::uint8_t*>(at);
    attached_ = true;
    gc_ = xcb_generate_id(connection_);
    xcb_create_gc(connection_, gc_, window_, 0, nullptr);
    return "";
}

void XcbPresentFloor::present(int first, int last) {
    const std::size_t row_bytes = static_cast<std::size_t>(width_) * 4;
    // The byte changes on each call and wraps from 255 to 0. At 640 pixels wide, rows 440 to 453
    // start at byte 1126400 and take 33280 bytes.
    std::memset(pixels_ + static_cast<std::size_t>(first) * row_bytes, ++value_,
                static_cast<std::size_t>(last - first) * row_bytes);
    xcb_shm_put_image(connection_, window_, gc_, static_cast<uint16_t>(width_), static_cast<uint16_t>(height_), 0,
                      static_cast<uint16_t>(first), static_cast<uint16_t>(width_), static_cast<uint16_t>(last - first),
                      0, static_cast<int16_t>(first), depth_, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, 0);
    // The server handles one connection's requests in order, so this reply, whose content is
    // unused, arrives only after the put was carried out.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
}
