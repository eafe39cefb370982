// What the game tells of a game's progress, beside its screens: each
// question as it is asked, each answer as it is judged, each score as it is
// shown. The calls change nothing in the game and return at once; they go
// to the listener a backend registered, as the drawing layer's observer
// hears of what is drawn. The headless trace prints them; the browser page
// keeps them for its results after the game.
#pragma once

// Who hears of a game's progress; an entry left null is not listened to.
struct ProgressListener {
    // Question number (1 for the first) is on the screen, its text and its
    // line of choices as they are drawn, and the game waits for its answer.
    void (*asked)(int number, const char* question, const char* choices) = nullptr;
    // The answer key to question number was judged; right is the letter it
    // counts as right.
    void (*answered)(int number, char key, char right) = nullptr;
    // The score screen shows correct of tries.
    void (*scored)(int correct, int tries) = nullptr;
};

// Makes listener the one told of the progress, replacing any before;
// nullptr: none. It must live as long as it is set.
void set_progress_listener(const ProgressListener* listener);

void report_question(int number, const char* question, const char* choices);
void report_answer(int number, char key, char right);
void report_score(int correct, int tries);
