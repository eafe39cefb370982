// What the graphics tests share: a fixture over the drawing layer as it
// starts, with no backend and no graphics mode, and checks of every pixel
// of the screen against a rule.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <sstream>
#include <vector>

#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"

// A colour no operation under test draws by itself, so that a pixel still
// holding it afterwards was left untouched.
constexpr int sentinel = 13;

// The drawing layer reset: a blank screen, the default palette and
// settings, the result code cleared.
class Graphics : public ::testing::Test {
protected:
    void SetUp() override {
        zelmor::reset_graphics();
        ASSERT_EQ(graphresult(), grOk);
    }
};

// Every pixel of the screen set to colour, bypassing the drawing operations.
inline void fill_screen(int colour) { std::memset(zelmor::screen.pixels, colour, sizeof zelmor::screen.pixels); }

// A copy of the screen's pixels, row by row.
using Pixels = std::vector<std::uint8_t>;
inline Pixels snapshot() {
    const auto* first = &zelmor::screen.pixels[0][0];
    return Pixels(first, first + zelmor::screen_width * zelmor::screen_height);
}
inline int at(const Pixels& pixels, int x, int y) {
    return pixels[static_cast<std::size_t>(y) * zelmor::screen_width + x];
}

// The colour a rule expects at (x, y).
using Rule = std::function<int(int x, int y)>;

// Success when every pixel of the screen holds what rule says; otherwise
// how many do not, and the first few of them.
inline ::testing::AssertionResult screen_follows(const Rule& rule) {
    int wrong = 0;
    std::ostringstream first;
    for (int y = 0; y < zelmor::screen_height; ++y)
        for (int x = 0; x < zelmor::screen_width; ++x) {
            const int expected = rule(x, y);
            const int actual = zelmor::screen.pixels[y][x];
            if (actual == expected) continue;
            if (++wrong <= 5) first << " (" << x << ", " << y << "): " << actual << " instead of " << expected << ';';
        }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels break the rule:" << first.str();
}

// Success when the screen holds exactly the pixels of before.
inline ::testing::AssertionResult screen_equals(const Pixels& before) {
    return screen_follows([&](int x, int y) { return at(before, x, y); });
}

// The sixteen palette registers as they stand.
inline std::vector<int> registers() {
    return std::vector<int>(zelmor::screen.registers, zelmor::screen.registers + 16);
}
