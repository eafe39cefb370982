// The headless backend.
#include "headless.hpp"

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/picture_source.hpp"
#include "platform/platform.hpp"
#include "platform/png/png_image.hpp"
#include "platform/progress.hpp"

namespace zelmor {

namespace {

HeadlessOptions options;
std::size_t next_key = 0;
std::uint64_t clock_ms = 0;
int shot_count = 0;
int allocations = 0;
// The runner itself is ending the program (the keys ran out, a shot could
// not be written): graphics mode is left without the end's shot.
bool runner_ends = false;
// The reason the first line of the log could not be written (standard
// error full or closed); 0 while every line went out.
int log_lost = 0;

// The log's buffer: standard error is unbuffered, and a line a write would
// cost the run more than the game's own drawing. The lines go out when it
// fills and when the program ends (headless_exit_status flushes it, so a
// write that fails then is noted as one that fails at once).
char log_buffer[1 << 16];

// One line of the log on standard error, its loss noted.
[[gnu::format(printf, 1, 2)]] void log_line(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int written = std::vfprintf(stderr, format, args);
    va_end(args);
    if (written < 0 && log_lost == 0) log_lost = errno ? errno : EIO;
}

// The log's most frequent line, "CLOCK\tWHAT VALUE", for each key and each
// pause of a run: put together without the formatter, whose reading of
// its format would cost more than the line's own bytes.
void log_event(const char* what, long long value) {
    char line[80];
    char* end = std::to_chars(line, line + 24, static_cast<unsigned long long>(clock_ms)).ptr;
    *end++ = '\t';
    const std::size_t length = std::strlen(what);
    std::memcpy(end, what, length);
    end += length;
    *end++ = ' ';
    end = std::to_chars(end, end + 24, value).ptr;
    *end++ = '\n';
    const auto size = static_cast<std::size_t>(end - line);
    if (std::fwrite(line, 1, size, stderr) != size && log_lost == 0) log_lost = errno ? errno : EIO;
}

// Writes a shot of the screen named after its order and what waited.
void shot(const char* what) {
    if (options.shots_dir.empty()) return;
    char name[64];
    std::snprintf(name, sizeof name, "/%04d-%s.png", ++shot_count, what);
    if (const std::string error = write_indexed_png(options.shots_dir + name, screen_image()); !error.empty()) {
        std::fprintf(stderr, "%s: %s\n", options.program.c_str(), error.c_str());
        runner_ends = true;
        end_program(headless_failed);
    }
}

bool headless_start(std::string&) { return true; }

void headless_stop() {
    if (!runner_ends) shot("end");
}

void headless_await_key() {
    shot("key");
    if (next_key >= options.keys.size()) {
        log_line("%llu\tkey: none left\n", static_cast<unsigned long long>(clock_ms));
        log_line("%s: the keys ran out while the game waits for a key\n", options.program.c_str());
        runner_ends = true;
        end_program(headless_keys_ran_out);
    }
    const int code = static_cast<unsigned char>(options.keys[next_key++]);
    log_event("key", code);
    queue_key(code);
}

void headless_pause(int ms) {
    shot("pause");
    log_event("pause", ms);
    if (ms > 0) clock_ms += static_cast<std::uint64_t>(ms);
}

// True for one request only: with fail_alloc 2 the second is refused and the third is not. The
// count starts at 1, so 0 refuses none.
bool headless_refuses_memory(std::size_t) { return ++allocations == options.fail_alloc; }

unsigned long long now() { return static_cast<unsigned long long>(clock_ms); }

void trace_text(int x, int y, int colour, int font, int size, const char* text) {
    log_line("%llu\ttext %d %d %d %d %d %s\n", now(), x, y, colour, font, size, text);
}

void trace_bar(int left, int top, int right, int bottom, int colour) {
    log_line("%llu\tbar %d %d %d %d %d\n", now(), left, top, right, bottom, colour);
}

void trace_clear() { log_line("%llu\tclear\n", now()); }

// These three don't test options.trace, because the observer is installed only when tracing is on.
const DrawingObserver tracer{.text = trace_text, .bar = trace_bar, .clear = trace_clear};

void trace_question(int number, const char*, const char*, const QuestionOptions&) {
    log_line("%llu\tquestion %d\n", now(), number);
}

void trace_answer(int number, char key, char right) { log_line("%llu\tanswer %d %c %c\n", now(), number, key, right); }

void trace_score(int correct, int tries, int) { log_line("%llu\tscore %d %d\n", now(), correct, tries); }

const ProgressListener progress_tracer{.asked = trace_question, .answered = trace_answer, .scored = trace_score};

PictureFile picture_file("start zelmor-replay in the picture's folder");

// Every end comes through end_program, the runner's own too: with the
// runner's status when its log was lost.
void headless_end(int status) {
    const int checked = headless_exit_status(status);
    if (checked != status) std::exit(checked);
}

const Backend headless_backend{
    .start_graphics = headless_start,
    .stop_graphics = headless_stop,
    .await_key = headless_await_key,
    .pause = headless_pause,
    .refuse_memory = headless_refuses_memory,
    .on_end = headless_end,
};

}  // namespace

int headless_exit_status(int status) {
    if (std::fflush(stderr) != 0 && log_lost == 0) log_lost = errno ? errno : EIO;
    // The game's own lines on standard error (the loader's) count too.
    if (log_lost == 0 && !std::ferror(stderr)) return status;
    // Said where it still can be: on standard error, should it take this line.
    if (log_lost)
        std::fprintf(stderr, "%s: write error: %s\n", options.program.c_str(), std::strerror(log_lost));
    else
        std::fprintf(stderr, "%s: write error\n", options.program.c_str());
    return headless_failed;
}

void use_headless_backend(const HeadlessOptions& chosen) {
    options = chosen;
    // Whatever an earlier run left in the buffer goes out first, so that
    // its loss is not taken for this run's.
    std::fflush(stderr);
    static const bool buffered = std::setvbuf(stderr, log_buffer, _IOFBF, sizeof log_buffer) == 0;
    (void)buffered;
    log_lost = 0;
    std::clearerr(stderr);
    next_key = 0;
    clock_ms = 0;
    shot_count = 0;
    allocations = 0;
    runner_ends = false;
    set_drawing_observer(options.trace ? &tracer : nullptr);
    set_progress_listener(options.trace ? &progress_tracer : nullptr);
    set_picture_source(&picture_file);
    set_backend(&headless_backend);
}

}  // namespace zelmor
