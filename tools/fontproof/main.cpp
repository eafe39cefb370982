// fontproof: draws the proof sheet of the game's two fonts into one PNG.
//   fontproof OUT.png
// The sheet is a column of 640 x 480 screens drawn with the game's own
// graphics layer: every glyph of font 0 at sizes 1, 2 and 6 and of font 2 at
// sizes 6, 7 and 8, then the game's texts at the places, sizes and colours
// the game uses (title, instructions, the 21 questions with their option
// lines, the answer feedback, the score screen and the continue prompt).
// Those texts are not copies: the game's own screens are run and the texts
// they draw are caught as they are drawn (game_texts.hpp).
// Screens are separated by a grey band; a short green caption in font 0
// size 1 names what each screen shows where the game leaves room for it.
// Exit status: 0 written, 1 the PNG could not be written (or the game's
// screens took other keys than the sheet gives them, or --help's usage
// could not be written to standard output), 2 wrong usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "flow/opening.hpp"
#include "game_texts.hpp"
#include "platform/error_text.hpp"
#include "platform/graphics/fonts.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/graphics_mode.hpp"
#include "platform/output/standard_output.hpp"
#include "platform/png/png_image.hpp"
#include "quiz/bank.hpp"
#include "quiz/question.hpp"
#include "quiz/score.hpp"

using zelmor::end_standard_output;
using zelmor::ErrorText;
using zelmor::font_first_code;
using zelmor::font_last_code;
using zelmor::IndexedImage;
using zelmor::screen_height;
using zelmor::screen_image;
using zelmor::screen_width;
using zelmor::write_indexed_png;

namespace {

constexpr int status_written = 0;
constexpr int status_write_failed = 1;
constexpr int status_usage = 2;

// Colours of the default palette the sheet draws its own lines in.
constexpr int light_green = 10;  // captions, not game text
constexpr int white = 15;
constexpr int dark_grey = 8;  // the band between screens

// Rows of grey between two screens of the sheet.
constexpr int separator_rows = 6;

const char* const usage = "usage: fontproof OUT.png\n";

// One game as the game's routines draw it, the map left out: per question
// the question, its option line and the feedback, in that order; then the
// score screen with its prompt last.
struct Game {
    std::vector<std::vector<DrawnText>> questions;
    std::vector<DrawnText> score;
};

// Everything the game's screens drew for the sheet.
struct GameTexts {
    std::vector<DrawnText> title, instructions, replay_offer;  // each screen's prompt last
    Game every_answer_right;
    // 13 right answers of 21, whose percentage 61 is cut, not rounded; the
    // question of the widest option line and the last seven others wrong.
    Game thirteen_right;
    int widest_option = 0;  // index of the question with the widest option line
};

std::vector<IndexedImage> pages;

void text(int font, int size, int colour, int x, int y, const char* s) {
    settextstyle(font, 0, size);
    setcolor(colour);
    outtextxy(x, y, s);
}

// A text of the game in its style, at (x, y).
void text_at(const DrawnText& t, int x, int y) { text(t.font, t.size, t.colour, x, y, t.text.c_str()); }

void caption(int x, int y, const char* s) { text(0, 1, light_green, x, y, s); }

// The printable codes from first to last as one string.
std::string codes(int first, int last) {
    std::string s;
    for (int c = first; c <= last; ++c) s += static_cast<char>(c);
    return s;
}

void new_page() { clearviewport(); }
void end_page() { pages.push_back(screen_image()); }

// A page of the game's texts where the game draws them, with a caption.
void screen_page(const std::vector<DrawnText>& texts, int caption_y, const char* caption_text) {
    new_page();
    caption(0, caption_y, caption_text);
    for (const DrawnText& t : texts) text_at(t, t.x, t.y);
    end_page();
}

// One game from zero counts as the game plays it, without the map: each
// question answered with its letter in answers, then the score screen.
Game play(const std::string& answers) {
    num_correct = 0;
    num_tries = 0;
    Game game;
    for (qnum = 0; qnum < question_count; ++qnum)
        game.questions.push_back(texts_drawn_by(ask_question, answers.substr(static_cast<std::size_t>(qnum), 1)));
    game.score = texts_drawn_by(score_screen, " ");
    return game;
}

int width_of(const DrawnText& t) {
    settextstyle(t.font, 0, t.size);
    return textwidth(t.text.c_str());
}

GameTexts game_texts() {
    GameTexts g;
    g.title = texts_drawn_by(title_screen, " ");
    g.instructions = texts_drawn_by(instructions_screen, " ");
    g.every_answer_right = play(answer_key);
    g.replay_offer = texts_drawn_by([] { replay_offer_taken(); }, "n");
    for (int q = 1; q < question_count; ++q)
        if (width_of(g.every_answer_right.questions[q][1]) >
            width_of(g.every_answer_right.questions[g.widest_option][1]))
            g.widest_option = q;
    constexpr int right_answers = 13;
    std::string answers = answer_key;
    for (int q = 0, right = 0; q < question_count; ++q) {
        if (q != g.widest_option && right < right_answers)
            ++right;
        else
            answers[q] = answer_key[q] == 'a' ? 'b' : 'a';
    }
    g.thirteen_right = play(answers);
    return g;
}

// Font 0: all glyphs at sizes 1 and 2, and the game's size-2 lines.
void bitmap_small_page(const GameTexts& g) {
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
    // The instructions' heading, the score lines and the replay offer, at
    // their own columns, one under the other.
    const DrawnText& heading = g.instructions.front();
    char label[64];
    std::snprintf(label, sizeof label, "font %d size %d as the game writes it", heading.font, heading.size);
    caption(0, 184, label);
    text_at(heading, heading.x, 200);
    text_at(g.thirteen_right.score[0], g.thirteen_right.score[0].x, 240);
    text_at(g.thirteen_right.score[1], g.thirteen_right.score[1].x, 280);
    text_at(g.replay_offer.front(), g.replay_offer.front().x, 340);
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
void title_page(const GameTexts& g) {
    const DrawnText& prompt = g.title.back();
    char label[80];
    std::snprintf(label, sizeof label, "title screen with the continue prompt (font %d size %d)", prompt.font,
                  prompt.size);
    screen_page(g.title, 0, label);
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
void instructions_page(const GameTexts& g) {
    const DrawnText& line = g.instructions[1];  // the first line after the heading
    char label[80];
    std::snprintf(label, sizeof label, "instructions screen: font %d size %d, prompt size %d", line.font, line.size,
                  g.instructions.back().size);
    screen_page(g.instructions, 30, label);
}

// The questions with their option lines, as far apart as in the band.
void question_pages(const GameTexts& g) {
    constexpr int per_page = 9;
    const std::vector<std::vector<DrawnText>>& drawn = g.every_answer_right.questions;
    const DrawnText& first_question = drawn[0][0];
    const int gap = drawn[0][1].y - first_question.y;
    char label[80];
    std::snprintf(label, sizeof label, "questions and option lines, font %d size %d, lines %d apart",
                  first_question.font, first_question.size, gap);
    for (int first = 0; first < question_count; first += per_page) {
        new_page();
        caption(0, 0, label);
        for (int q = first; q < first + per_page && q < question_count; ++q) {
            const int y = 14 + (q - first) * 52;
            const DrawnText& question = drawn[q][0];
            const DrawnText& option = drawn[q][1];
            text_at(question, question.x, y);
            text_at(option, option.x, y + option.y - question.y);
        }
        end_page();
    }
}

// The question band at the bottom of the screen with each feedback, for
// the question with the widest option line.
void feedback_pages(const GameTexts& g) {
    const std::vector<DrawnText>& wrong = g.thirteen_right.questions[g.widest_option];
    const std::vector<DrawnText>& right = g.every_answer_right.questions[g.widest_option];
    char label[80];
    std::snprintf(label, sizeof label, "band with %s (size %d) and %s (size %d)", wrong[2].text.c_str(), wrong[2].size,
                  wrong[3].text.c_str(), wrong[3].size);
    screen_page(wrong, 370, label);
    std::snprintf(label, sizeof label, "band with %s (font %d size %d)", right[2].text.c_str(), right[2].font,
                  right[2].size);
    screen_page(right, 370, label);
}

// The score screen with the prompt.
void score_page(const GameTexts& g) { screen_page(g.every_answer_right.score, 0, "score screen"); }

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
        return end_standard_output("fontproof", status_written, status_write_failed);
    }
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fputs(usage, stderr);
        return status_usage;
    }
    use_game_text_backend();
    std::int16_t driver = 0, mode = 0;
    initgraph(&driver, &mode, "");
    const GameTexts g = game_texts();
    bitmap_small_page(g);
    bitmap_large_page();
    title_page(g);
    stroked_glyph_page();
    instructions_page(g);
    question_pages(g);
    feedback_pages(g);
    score_page(g);
    if (const ErrorText error = write_indexed_png(argv[1], sheet()); !error.empty()) {
        std::fprintf(stderr, "fontproof: %s\n", error.c_str());
        return status_write_failed;
    }
    return status_written;
}
