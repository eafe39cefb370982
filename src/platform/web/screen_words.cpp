// The words the screen holds.
#include "screen_words.hpp"

#include <algorithm>

namespace zelmor {

namespace {
constexpr int background = 0;
}

void ScreenWords::text(int x, int y, int colour, const char* text) {
    if (colour != background) {
        // The text is kept as a string of its own, so a later rub-out is matched by its characters
        // and not by the caller's pointer.
        shown_.push_back({x, y, text});
        return;
    }
    // Drawn over itself in the background colour: rubbed out.
    const auto same = std::find_if(shown_.begin(), shown_.end(),
                                   [&](const Placed& p) { return p.x == x && p.y == y && p.text == text; });
    // No match is normal: a bar or a clearing may already have taken the text away.
    if (same != shown_.end()) shown_.erase(same);
}

void ScreenWords::bar(int left, int top, int right, int bottom) {
    // All four edges count as inside. The question band's bar (0, 388) to (639, 449) drops texts
    // placed at y 390, 410 and 440, while one at y 200 stays.
    std::erase_if(shown_, [&](const Placed& p) { return p.x >= left && p.x <= right && p.y >= top && p.y <= bottom; });
}

void ScreenWords::clear() { shown_.clear(); }

std::string ScreenWords::lines() const {
    std::string out;
    for (auto p = shown_.begin(); p != shown_.end(); ++p) {
        // Only the entries before p are searched, so the first of several equal texts is the one
        // that is read.
        const bool read_before =
            std::any_of(shown_.begin(), p, [&](const Placed& earlier) { return earlier.text == p->text; });
        if (read_before) continue;
        if (!out.empty()) out += '\n';
        out += p->text;
    }
    return out;
}

}  // namespace zelmor
