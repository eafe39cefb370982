// fontproof: draws the proof sheet of the game's two fonts into one PNG.
//   fontproof OUT.png
// The sheet is a column of 640 x 480 screens drawn with the game's own
// graphics layer: every glyph of font 0 at sizes 1, 2 and 6 and of font 2 at
// sizes 6, 7 and 8, then the game's texts at the places, sizes and colours
// the game uses (title, instructions, the 21 questions with their option
// lines, the answer feedback, the score screen and the continue prompt).
// Screens are separated by a grey band; a short green caption in font 0
// size 1 names what each screen shows where the game leaves room for it.
// Exit status: 0 written, 1 the PNG could not be written, 2 wrong usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "error_text.hpp"
#include "platform/graphics/fonts.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/png/png_image.hpp"
#include "platform/graphics/screen.hpp"
#include "quiz/bank.hpp"

namespace {

constexpr int status_written = 0;
constexpr int status_write_failed = 1;
constexpr int status_usage = 2;

// Colours of the default palette that the game uses.
constexpr int light_green = 10;  // captions, not game text
constexpr int light_cyan = 11;
constexpr int light_red = 12;
constexpr int yellow = 14;
constexpr int white = 15;
constexpr int dark_grey = 8;     // the band between screens

// Rows of grey between two screens of the sheet.
constexpr int separator_rows = 6;

const char* const usage = "usage: fontproof OUT.png\n";
const char* const prompt_text = "Press any key to continue or ESC to exit.";

std::vector<IndexedImage> pages;

void text(int font, int size, int colour, int x, int y, const char* s) {
    settextstyle(font, 0, size);
    setcolor(colour);
    outtextxy(x, y, s);
}

void caption(int x, int y, const char* s) { text(0, 1, light_green, x, y, s); }

void prompt() { text(2, 7, white, 75, 450, prompt_text); }

// The printable codes from first to last as one string.
std::string codes(int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(c);
    return s;
}

void new_page() { clearviewport(); }
void end_page() { pages.push_back(screen_image()); }

// Font 0: all glyphs at sizes 1 and 2, and the game's size-2 lines.
void bitmap_small_page() {
    new_page();
    caption(0, 0, "font 0 size 1");
    text(0, 1, white, 0, 12, codes(32, 111).c_str());
    text(0, 1, white, 0, 22, codes(112, 126).c_str());
    text(0, 1, white, 0, 36, "The quick brown fox jumps over the lazy dog. 0123456789 (Y or N)?");
    caption(0, 56, "font 0 size 2");
    text(0, 2, white, 0, 68, codes(32, 71).c_str());
    text(0, 2, white, 0, 88, codes(72, 111).c_str());
    text(0, 2, white, 0, 108, codes(112, 126).c_str());
    text(0, 2, white, 0, 132, "The quick brown fox jumps over the");
    text(0, 2, white, 0, 152, "lazy dog. Percent = 61");
    caption(0, 184, "font 0 size 2 as the game writes it");
    text(0, 2, yellow, 210, 200, "ZELMOR MAP");
    text(0, 2, white, 80, 240, "No correct = 13 Tries = 21 ");
    text(0, 2, white, 170, 280, "Percent = 61");
    text(0, 2, white, 30, 340, "Do you want to play again? (Y or N)");
    end_page();
}

// Font 0 at size 6: every glyph, thirteen to a row.
void bitmap_large_page() {
    new_page();
    caption(0, 0, "font 0 size 6");
    for (int c = font_first_code, i = 0; c <= font_last_code; ++c, ++i) {
        const char s[2] = {static_cast<char>(c), '\0'};
        text(0, 6, white, (i % 13) * 48 + 4, 14 + (i / 13) * 52, s);
    }
    end_page();
}

// The title screen as the game draws it: red copies 3 pixels off, yellow on top.
void title_page() {
    new_page();
    text(0, 6, light_red, 173, 130, "ZELMOR");
    text(0, 6, light_red, 243, 200, "MAP");
    text(0, 6, yellow, 170, 133, "ZELMOR");
    text(0, 6, yellow, 240, 197, "MAP");
    caption(0, 0, "title screen with the continue prompt (font 2 size 7)");
    prompt();
    end_page();
}

// Font 2: every glyph at each size, then a few words of the game.
void stroked_glyph_page() {
    new_page();
    int y = 0;
    for (int size : {6, 7, 8}) {
        char label[32];
        std::snprintf(label, sizeof label, "font 2 size %d", size);
        caption(0, y, label);
        y += 12;
        const int step = size * 3;  // 16 units down plus a little room
        text(2, size, white, 0, y, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        y += step;
        text(2, size, white, 0, y, "abcdefghijklmnopqrstuvwxyz");
        y += step;
        text(2, size, white, 0, y, "0123456789 !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~");
        y += step;
        text(2, size, white, 0, y, "Oxville Dogville Lionville Rattown Apetown Colt City");
        y += step + 6;
    }
    end_page();
}

// The instructions screen as the game draws it.
void instructions_page() {
    new_page();
    text(0, 2, yellow, 210, 0, "ZELMOR MAP");
    text(2, 6, white, 0, 80, "A map will be shown on your screen. Answer the questions that");
    text(2, 6, white, 0, 120, "appear at the bottom of the screen. If you are asked the distance");
    text(2, 6, white, 0, 160, "between two towns, use a sheet of paper to measure that distance");
    text(2, 6, white, 0, 200, "Then put that sheet alongside the scale to read the distance.");
    text(2, 6, white, 250, 280, "GOOD LUCK!");
    caption(0, 30, "instructions screen: font 2 size 6, prompt size 7");
    prompt();
    end_page();
}

// The questions with their option lines, 20 pixels apart as in the band.
void question_pages() {
    constexpr int per_page = 9;
    for (int first = 0; first < question_count; first += per_page) {
        new_page();
        caption(0, 0, "questions and option lines, font 2 size 6, lines 20 apart");
        for (int q = first; q < first + per_page && q < question_count; ++q) {
            const int y = 14 + (q - first) * 52;
            text(2, 6, white, 0, y, questions[q]);
            text(2, 6, white, 0, y + 20, choices[q]);
        }
        end_page();
    }
}

// The question band at the bottom of the screen with each feedback.
void feedback_pages() {
    // The longest option line belongs to question 10.
    const int q = 9;
    for (bool right : {false, true}) {
        new_page();
        caption(0, 370, right ? "band with CORRECT (font 2 size 8)"
                              : "band with WRONG (size 8) and Answer is b (size 6)");
        text(2, 6, white, 0, 390, questions[q]);
        text(2, 6, white, 0, 410, choices[q]);
        if (right) {
            text(2, 8, light_cyan, 250, 440, "CORRECT");
        } else {
            text(2, 8, light_cyan, 100, 440, "WRONG");
            char answer[16];
            std::snprintf(answer, sizeof answer, "Answer is %c", answer_key[q]);
            text(2, 6, light_cyan, 190, 445, answer);
        }
        end_page();
    }
}

// The score screen with the prompt.
void score_page() {
    new_page();
    text(0, 2, white, 80, 200, "No correct = 21 Tries = 21 ");
    text(0, 2, white, 170, 240, "Percent = 100");
    caption(0, 0, "score screen");
    prompt();
    end_page();
}

// All pages one under the other, a grey band between two.
IndexedImage sheet() {
    IndexedImage out;
    out.width = screen_width;
    out.height = static_cast<int>(pages.size()) * (screen_height + separator_rows) - separator_rows;
    out.palette = pages.front().palette;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height),
                      static_cast<std::uint8_t>(dark_grey));
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const std::size_t top = i * (screen_height + separator_rows) * screen_width;
        std::memcpy(&out.pixels[top], pages[i].pixels.data(), pages[i].pixels.size());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return status_written;
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return status_usage;
    }
    reset_graphics();
    bitmap_small_page();
    bitmap_large_page();
    title_page();
    stroked_glyph_page();
    instructions_page();
    question_pages();
    feedback_pages();
    score_page();
    if (const ErrorText error = write_indexed_png(argv[1], sheet()); !error.empty()) {
        std::fprintf(stderr, "fontproof: %s\n", error.c_str());
        return status_write_failed;
    }
    return status_written;
}
