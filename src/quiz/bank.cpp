// The fixed questions about the map of Zelmor Land, shown exactly as
// stored (question 8 keeps its lower-case "zelmor land").
#include "bank.hpp"

#include <array>
#include <cstddef>
#include <string_view>

using zelmor::QuestionOptions;

// Indexed from 0, so question 1 is entry 0. The same index picks the option line in choices and
// the letter in answer_key: moving, adding or removing a question means the same change in all
// three.
const char* const questions[question_count] = {
    // 1-5
    "Which city is the capitol of Zelmor Land?",
    "Which river is the longest?",
    "Through what town does the railroad pass?",
    "Along what river is the marsh located?",
    "What city lies along the shores of Fish Bay?",
    // 6-10
    "How far is it from Oxville to Rattown?",
    "What highways would you take from Birdland to Rat?",
    "How long is zelmor land from North to South?(LONGEST DISTANCE)",
    "Colt City is located on what island?",
    "From what source do the Owl and Teal Rivers get their water?",
    // 11-15
    "The Cat River flows into",
    "To get from Oxville to Rattown you would travel",
    "On what highway is Dogville located?",
    "What ocean is along the East side of Zelmor Land?",
    "In what direction is Cow Lake from Birdland?",
    // 16-21
    "What city lies directly North of Rat?",
    "What city lies between Dogville and Rattown?",
    "What is the distance from Rat to Apetown?",
    "A narrow strip of land surrounded on 3 sides by water is",
    "From what lake does the Crow River flow?",
    "Into what body of water does the Owl River empty?",
};

// constexpr, unlike the questions, because all_options below reads these lines while the program
// is built. Each option needs its "(x)" mark, with one space before every mark but the first, or
// read_options splits the line wrongly.
constexpr const char* const choices[question_count] = {
    // 1-5
    "(a)Oxville (b)Dogville (c)Mule (d)Lionville",
    "(a)Crow R. (b)Owl R. (c)Teal R. (d)Cat R.",
    "(a)Rattown (b)Apetown (c)Colt City (d)Birdland",
    "(a)Crow R. (b)Owl R. (c)Cat R. (d)Teal R.",
    "(a)Colt City (b)Lionville (c)Mule (d)Rat",
    // 6-10
    "(a)10 km. (b)300 km. (c)175 km. (d)50 km.",
    "(a)3 30 2 (b)30 4 6 5 (c)30 4 7 6 (d)5 6 4 30",
    "(a)300 km. (b)550 km. (c)600 km. (d)750 km.",
    "(a)on mainland (b)Ape Is. (c)Bird Is. (d)Ox Is.",
    "(a)from marshland (b)from mountains (c)from ocean (d)from Dog Bay",
    // 11-15
    "(a)Ox Ocean (b)Dog Bay (c)Horse Ocean (d)Fish Bay",
    "(a)northward (b)southward (c)westward (d)eastward",
    "(a)2 (b)3 (c)4 (d)5",
    "(a)Pacific O. (b)Ox O. (c)Horse O. (d)Seal O.",
    "(a)NW (b)S (c)NE (d)SE",
    // 16-21
    "(a)Apetown (b)Colt City (c)Dogville (d)Lionville",
    "(a)Mule (b)Apetown (c)Lionville (d)Birdland",
    "(a)300 km. (b)50 km. (c)200 km. (d)100 km.",
    "(a)a gulf (b)an ocean (c)a mountain (d)a peninsula",
    "(a)Bear L. (b)Cow L. (c)no lake (d)Oxbow L.",
    "(a)Horse Ocean (b)Dog Bay (c)Ox Ocean (d)Fish Bay",
};

// Letter q belongs to entry q of the two tables: index 5 holds 'c', which for question 6 is "175
// km.". Lower case matters, since ask_question compares the letter with the key as typed.
const char answer_key[question_count + 1] = "bdbaccbbdbdbbcdacddab";

static_assert(sizeof answer_key == question_count + 1, "one answer letter per question");

namespace {

// The options of one option line, read off it when the program is built.
constexpr QuestionOptions read_options(std::string_view line) {
    // The options are views into the line, not copies, so the line must outlive them; the string
    // literals in choices do.
    QuestionOptions options;
    for (std::size_t letter = 0; letter < options.size(); ++letter) {
        const char mark[] = {'(', static_cast<char>('a' + letter), ')', '\0'};
        const std::size_t start = line.find(mark);
        // A letter whose mark is not in the line is passed over, and the letters after it are
        // still looked for.
        if (start == std::string_view::npos) continue;
        const std::size_t text = start + 3;
        // The mark of the following letter with its leading space, so that the space ends up in
        // neither option. Spaces inside an option do not end it.
        const char next[] = {' ', '(', static_cast<char>('b' + letter), ')', '\0'};
        // The last letter has no following mark and runs to the end of the line.
        const std::size_t end = letter + 1 < options.size() ? line.find(next, text) : line.size();
        // For "(a)10 km. (b)300 km. ..." and letter a, text is 3 and end is 9, which gives the six
        // characters "10 km.". If the following mark is not found, the option takes the rest of
        // the line.
        options[letter] = line.substr(text, (end == std::string_view::npos ? line.size() : end) - text);
    }
    return options;
}

// Worked out by the compiler, so options_of only looks up an entry and no line is parsed while the
// game runs.
constexpr auto all_options = [] {
    std::array<QuestionOptions, question_count> all{};
    for (int q = 0; q < question_count; ++q) all[static_cast<std::size_t>(q)] = read_options(choices[q]);
    return all;
}();

}  // namespace

// qnum must be 0 to question_count - 1; it is not checked here. This is the index, not the
// question number counted from 1 that ask_question reports.
QuestionOptions options_of(int qnum) { return all_options[static_cast<std::size_t>(qnum)]; }
