/* The machine's floor for a window of the game's kind (bench/window_feel.sh):
 * a small xcb window that paints its 640 x 480 pixels from shared memory
 * (MIT-SHM), so that the pixels never pass through the X connection, and
 * waits for events. Each key press repaints the whole window in the other
 * of two colours; ESC or the window's close ends it. Written in C against
 * libxcb alone, so that it loads no more than an X client must.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

enum { width = 640, height = 480 };
static const char title[] = "XCB MIT-SHM window";
static const uint32_t escape_keysym = 0xff1b;

static int give_up(const char* why) {
    fprintf(stderr, "xcb_shm_window: %s\n", why);
    return 255;
}

static void fill(uint32_t* pixels, uint32_t colour) {
    for (int i = 0; i < width * height; ++i) pixels[i] = colour;
}

static xcb_atom_t atom(xcb_connection_t* connection, xcb_intern_atom_cookie_t cookie) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, NULL);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return found;
}

int main(void) {
    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(NULL, &screen_number);
    if (xcb_connection_has_error(connection)) return give_up("cannot open the display");
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screen_number; ++i) xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    // The pixels are 32 bits each in the server's order, one store a pixel.
    int bits_per_pixel = 0;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth) bits_per_pixel = f.data->bits_per_pixel;
    if (bits_per_pixel != 32) return give_up("the screen's pixels are not 32 bits");
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present) return give_up("the display has no MIT-SHM");

    // Asked now, answered while the window is set up.
    xcb_intern_atom_cookie_t protocols_cookie = xcb_intern_atom(connection, 0, 12, "WM_PROTOCOLS");
    xcb_intern_atom_cookie_t delete_cookie = xcb_intern_atom(connection, 0, 16, "WM_DELETE_WINDOW");
    xcb_get_keyboard_mapping_cookie_t keys_cookie = xcb_get_keyboard_mapping(
        connection, setup->min_keycode, (uint8_t)(setup->max_keycode - setup->min_keycode + 1));

    // The segment is marked for removal once the server has attached it, so
    // that it goes with the last process that holds it.
    const int segment = shmget(IPC_PRIVATE, (size_t)width * height * 4, IPC_CREAT | 0600);
    if (segment < 0) return give_up("no shared memory segment");
    uint32_t* pixels = shmat(segment, NULL, 0);
    const xcb_shm_seg_t shm_segment = xcb_generate_id(connection);
    xcb_generic_error_t* error =
        xcb_request_check(connection, xcb_shm_attach_checked(connection, shm_segment, (uint32_t)segment, 0));
    shmctl(segment, IPC_RMID, NULL);
    if (pixels == (void*)-1 || error) return give_up("the display cannot attach the shared memory");

    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {XCB_BACK_PIXMAP_NONE,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, screen->root_depth, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXMAP | XCB_CW_EVENT_MASK,
                      values);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    const xcb_atom_t protocols = atom(connection, protocols_cookie);
    const xcb_atom_t delete_window = atom(connection, delete_cookie);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &delete_window);
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, window, 0, NULL);
    fill(pixels, 0);
    xcb_map_window(connection, window);
    xcb_flush(connection);

    // A put leaves the segment the server's until its completion event
    // comes; the pixels are written again only after it.
    const uint8_t completion = (uint8_t)(shm->first_event + XCB_SHM_COMPLETION);
    int putting = 0, grey = 0;
    xcb_get_keyboard_mapping_reply_t* keys = NULL;
    int running = 1;
    while (running) {
        xcb_generic_event_t* event = xcb_wait_for_event(connection);
        if (!event) break;  // the connection broke
        const uint8_t type = event->response_type & 0x7f;
        if (type == completion) {
            putting = 0;
        } else if ((type == XCB_EXPOSE && ((xcb_expose_event_t*)event)->count == 0) || type == XCB_KEY_PRESS) {
            if (type == XCB_KEY_PRESS) {
                while (putting) {
                    xcb_generic_event_t* next = xcb_wait_for_event(connection);
                    if (!next) return give_up("the display was lost");
                    if ((next->response_type & 0x7f) == completion) putting = 0;
                    free(next);
                }
                grey = !grey;
                fill(pixels, grey ? 0x808080u : 0u);
            }
            xcb_shm_put_image(connection, window, gc, width, height, 0, 0, width, height, 0, 0, screen->root_depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 1, shm_segment, 0);
            xcb_flush(connection);
            putting = 1;
            if (type == XCB_KEY_PRESS) {
                // Looked at after the repaint: the keyboard's map was asked
                // for at the start and is read on the first key.
                if (!keys) keys = xcb_get_keyboard_mapping_reply(connection, keys_cookie, NULL);
                const xcb_keycode_t code = ((xcb_key_press_event_t*)event)->detail;
                if (keys && code >= setup->min_keycode && code <= setup->max_keycode &&
                    xcb_get_keyboard_mapping_keysyms(keys)[(code - setup->min_keycode) * keys->keysyms_per_keycode] ==
                        escape_keysym)
                    running = 0;
            }
        } else if (type == XCB_CLIENT_MESSAGE &&
                   ((xcb_client_message_event_t*)event)->data.data32[0] == delete_window) {
            running = 0;
        }
        free(event);
    }
    free(keys);
    xcb_shm_detach(connection, shm_segment);
    xcb_disconnect(connection);
    shmdt(pixels);
    return 0;
}
