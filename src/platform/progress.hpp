// What the game tells of a game's progress, beside its screens: each
// question as it is asked, each answer as it is judged, each score as it is
// shown. The calls change nothing in the game and return at once; they go
// to the listener a backend registered, as the drawing layer's observer
// hears of what is drawn. The headless trace prints them; the browser page
// keeps them for its results after the game.
#pragma once

#include <array>
#include <string_view>

namespace zelmor {

// The four options of a question by letter: [0] is a's text.
using QuestionOptions = std::array<std::string_view, 4>;

// Who hears of a game's progress; an entry left null is not listened to.
struct ProgressListener {
    // Question number (1 for the first) is on the screen, its text and its
    // line of choices as they are drawn, and the game waits for its answer;
    // options holds the line's options by letter, a to d, each without its
    // "(a)" and the space between options.
    void (*asked)(int number, const char* question, const char* choices, const QuestionOptions& options) = nullptr;
    // The answer key to question number was judged; right is the letter it
    // counts as right.
    void (*answered)(int number, char key, char right) = nullptr;
    // The score screen shows correct of tries and, when tries is not 0,
    // percent as it draws it ("Percent = N"); -1 when it draws none.
    void (*scored)(int correct, int tries, int percent) = nullptr;
};

// Makes listener the one told of the progress, replacing any before;
// nullptr: none. It must live as long as it is set.
void set_progress_listener(const ProgressListener* listener);

void report_question(int number, const char* question, const char* choices, const QuestionOptions& options);
void report_answer(int number, char key, char right);
void report_score(int correct, int tries, int percent);

}  // namespace zelmor
