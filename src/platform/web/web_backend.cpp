// The browser backend. The page (web/page.js) holds the canvas and the
// keyboard; this side holds the key queue and turns the screen's colour
// indices into RGBA pixels for the canvas. While the game waits, the
// program is suspended (Asyncify) on a promise that a key event or a timer
// settles: nothing runs meanwhile, no animation frame, no polling timer.
// The screen is shown only at the waits and only when it changed since it
// was last shown, and again when the page changes the canvas's size. At
// every wait the page also gets the words on the screen (screen_words.hpp),
// and it hears of each question, answer and score as the game reports them.
#include "web_backend.hpp"

#include <emscripten.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/scaler.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/picture_source.hpp"
#include "platform/platform.hpp"
#include "platform/progress.hpp"
#include "screen_words.hpp"
#include "web_keys.hpp"

// The page's side; Module.page is the object web/page.js hands the module.
// (These bodies pass through the C preprocessor: no # and no ' in them.)
// clang-format off
EM_JS(int, page_open, (), { return Module["page"].open() ? 1 : 0; });
EM_JS(void, page_show, (const void* pixels, int width, int height), {
    Module["page"].show(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
});
EM_JS(void, page_wait, (int is_pause, int ms, const char* words), {
    Module["page"].wait(is_pause ? "pause" : "key", ms, UTF8ToString(words));
});
EM_JS(void, page_asked, (int number, const char* question, const char* choices,
                        const char* a, int a_size, const char* b, int b_size,
                        const char* c, int c_size, const char* d, int d_size), {
    Module["page"].asked(number, UTF8ToString(question), UTF8ToString(choices), {
        a: UTF8ToString(a, a_size), b: UTF8ToString(b, b_size), c: UTF8ToString(c, c_size), d: UTF8ToString(d, d_size)
    });
});
EM_JS(void, page_answered, (int number, int key, int right), {
    Module["page"].answered(number, String.fromCharCode(key), String.fromCharCode(right));
});
EM_JS(void, page_scored, (int correct, int tries, int percent), {
    Module["page"].scored(correct, tries, percent < 0 ? null : percent);
});
EM_ASYNC_JS(void, page_await_key, (), { await new Promise(resolve => Module["page"].awaitKey(resolve)); });
// Settles once the page's fetch of the picture has: its bytes given to
// web_picture, or none (the page then names the address and the answer).
EM_ASYNC_JS(void, page_await_picture, (), { await Module["page"].picture(Module); });
EM_ASYNC_JS(void, page_await_timer, (int ms), { await new Promise(resolve => setTimeout(resolve, ms)); });
EM_ASYNC_JS(void, page_end, (int status), {
    Module["page"].end(status);
    await new Promise(() => {});
});
// clang-format on

namespace zelmor {

namespace {

std::vector<std::uint32_t> pixels;  // the canvas's RGBA pixels
int out_width = screen_width;       // the canvas's size in pixels
int out_height = screen_height;
bool canvas_open = false;
bool have_shown = false;
std::uint32_t shown_generation = 0;
char key_text[64];                      // the event's key (first half) and code (second half)
constexpr int max_canvas_side = 16384;  // the largest canvas side the program draws

// The map picture the page fetched, held in the program's memory (the
// program has no file system): the source the loader reads it from. The
// game starts while the picture is still on its way (the title and the
// instructions need none); the loader's open waits for the page's fetch to
// settle, and only then is the picture there or known missing. Only
// the picture's own name opens it; the program's folder is none the player
// knows, so a picture that cannot be opened is named without it, and the
// page names the address and the server's answer below the game's line.
unsigned char* picture = nullptr;  // from malloc, picture_size bytes; null: none given
std::size_t picture_size = 0;

class PagePicture : public PictureSource {
public:
    PagePicture() {
        missing_hint = "the page fetches it from beside itself when it starts";
        names_current_folder = false;
    }
    long long open(const char* name, OpenFault& fault) override {
        // A page that handed the picture over before the loader asked (the
        // worksheet's program, which draws the map at once) is not waited for.
        if (!picture) page_await_picture();
        if (picture && std::string_view(name) == web_picture_name) return static_cast<long long>(picture_size);
        fault.missing = true;
        fault.reason = std::strerror(ENOENT);
        return -1;
    }
    long long read_at(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string&) override {
        if (!picture || offset >= picture_size) return 0;
        const std::size_t n = std::min(count, picture_size - static_cast<std::size_t>(offset));
        std::memcpy(to, picture + offset, n);
        return static_cast<long long>(n);
    }
    void close() override {}
};

PagePicture page_picture;

// The words on the screen, told by the drawing layer as it draws, handed
// to the page at every wait.
ScreenWords words;
const DrawingObserver words_watch{
    .text = [](int x, int y, int colour, int, int, const char* text) { words.text(x, y, colour, text); },
    .bar = [](int left, int top, int right, int bottom, int) { words.bar(left, top, right, bottom); },
    .clear = [] { words.clear(); },
};

// Draws the screen into the canvas's pixels and hands them to the page.
// The canvas is the screen's own size (the page enlarges it by a whole
// factor, pixel for pixel), or the picture's rectangle at another size,
// which the sharp scaler fills; at the screen's own size it is a copy
// through the palette.
void show_screen() {
    pixels.resize(static_cast<std::size_t>(out_width) * static_cast<std::size_t>(out_height));
    constexpr PixelLayout rgba_bytes{0, 8, 16, 0xff000000u};
    scale_screen(screen, out_width, out_height, rgba_bytes, pixels.data(), static_cast<std::ptrdiff_t>(out_width) * 4);
    page_show(pixels.data(), out_width, out_height);
    shown_generation = screen.generation;
    have_shown = true;
}

void show_if_changed() {
    if (!have_shown || shown_generation != screen.generation) show_screen();
}

bool web_start(std::string& why) {
    if (!page_open()) {
        why = "the page has no canvas to draw on";
        return false;
    }
    canvas_open = true;
    have_shown = false;
    return true;
}

// Graphics mode off: the canvas keeps the screen as the game left it.
void web_stop() {
    if (!canvas_open) return;
    show_if_changed();
    canvas_open = false;
}

void web_await_key() {
    show_if_changed();
    page_wait(0, 0, words.lines().c_str());
    while (!key_waiting()) page_await_key();
}

void web_pause(int ms) {
    show_if_changed();
    page_wait(1, ms, words.lines().c_str());
    if (ms > 0) page_await_timer(ms);
}

// The program's last words: the status to the page, then nothing more.
void web_end(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    page_end(status);
    std::abort();  // not reached: the page never resumes an ended program
}

// The page keeps each question, answer and score for its results.
const ProgressListener page_progress{
    .asked =
        [](int number, const char* question, const char* choices, const QuestionOptions& options) {
            const auto size = [](std::string_view text) { return static_cast<int>(text.size()); };
            page_asked(number, question, choices, options[0].data(), size(options[0]), options[1].data(),
                       size(options[1]), options[2].data(), size(options[2]), options[3].data(), size(options[3]));
        },
    .answered =
        [](int number, char key, char right) {
            page_answered(number, static_cast<unsigned char>(key), static_cast<unsigned char>(right));
        },
    .scored = [](int correct, int tries, int percent) { page_scored(correct, tries, percent); },
};

// The page ends a game by a key or button, never by a signal.
const Backend web_backend{
    .start_graphics = web_start,
    .stop_graphics = web_stop,
    .await_key = web_await_key,
    .pause = web_pause,
    .on_end = web_end,
};

}  // namespace

void use_web_backend() {
    set_drawing_observer(&words_watch);
    set_progress_listener(&page_progress);
    set_picture_source(&page_picture);
    set_backend(&web_backend);
}

// Called by the page.
extern "C" {

// Where the page writes a key event's key and code, each a C string.
EMSCRIPTEN_KEEPALIVE char* web_key_text() { return key_text; }

// One keydown event, its key and code in web_key_text(); modifiers bit 0
// Ctrl, bit 1 Alt, bit 2 Meta, bit 3 the event's repeat (a held key's
// auto-repeat). Queues its codes; returns bit 0 when the
// page should keep the browser from acting on it, bit 1 for the full-screen
// toggle, bit 2 when it gave the game a code.
EMSCRIPTEN_KEEPALIVE int web_key(int modifiers) {
    key_text[31] = key_text[63] = '\0';
    WebKeyEvent event;
    event.key = std::string_view(key_text);
    event.code = std::string_view(key_text + 32);
    event.ctrl = modifiers & 1;
    event.alt = modifiers & 2;
    event.meta = modifiers & 4;
    event.repeat = modifiers & 8;
    const WebKeyCodes codes = translate_web_key(event);
    for (int i = 0; i < codes.count; ++i) queue_key(codes.codes[i]);
    return (codes.take ? 1 : 0) | (codes.toggle_full_screen ? 2 : 0) | (codes.count > 0 ? 4 : 0);
}

// Room for the map picture the page fetched, length bytes, where the page
// writes it before the game starts; null when there is no memory for it
// (the game then finds no picture).
EMSCRIPTEN_KEEPALIVE unsigned char* web_picture(int length) {
    std::free(picture);
    picture = length < 0 ? nullptr : static_cast<unsigned char*>(std::malloc(std::max(1, length)));
    picture_size = picture ? static_cast<std::size_t>(length) : 0;
    return picture;
}

// One code from a touch button.
EMSCRIPTEN_KEEPALIVE void web_press(int code) { queue_key(code & 0xff); }

// The picture's size in an area of width x height device pixels, by the
// sizing rule of every output: its width in the high 16 bits, its height in
// the low ones.
EMSCRIPTEN_KEEPALIVE int web_fit(int width, int height) {
    const PictureRect rect = fit_picture(std::min(width, max_canvas_side), std::min(height, max_canvas_side));
    return rect.w << 16 | rect.h;
}

// The canvas's size in pixels changed: the screen is drawn again at once
// when one has been shown.
EMSCRIPTEN_KEEPALIVE void web_canvas_size(int width, int height) {
    if (width < 1 || height < 1 || width > max_canvas_side || height > max_canvas_side) return;
    if (width == out_width && height == out_height) return;
    out_width = width;
    out_height = height;
    if (have_shown) show_screen();
}

}  // extern "C"

}  // namespace zelmor
