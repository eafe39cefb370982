/*
 * Either records an image or compares it, as the environment says at the time of the call. A
 * comparison first requires that the expected PNG reads and that the sizes match, then walks the
 * pixels, filling a diff image and a count, and writes pictures only when the count is above zero.
 * The fatal checks return from expect_golden alone, so a calling test runs on after them.
 */
#include "support/golden.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

using zelmor::IndexedImage;
using zelmor::read_indexed_png;
using zelmor::write_indexed_png;

namespace {
bool recording() {
    const char* value = std::getenv("ZELMOR_RECORD_GOLDEN");
    return value && std::string(value) == "1";
}
}  // namespace

void expect_golden(const std::string& name, const IndexedImage& image) {
    const std::string expected_path = std::string(ZELMOR_SOURCE_DIR) + "/tests/golden/" + name + ".png";
    if (recording()) {
        // The result goes unread because the folder usually exists already; a real failure shows
        // in the write below.
        mkdir((std::string(ZELMOR_SOURCE_DIR) + "/tests/golden").c_str(), 0777);
        ASSERT_EQ(write_indexed_png(expected_path, image), "");
        std::printf("recorded %s\n", expected_path.c_str());
        return;
    }
    IndexedImage expected;
    const std::string error = read_indexed_png(expected_path, expected);
    ASSERT_EQ(error, "") << "Record it with: ZELMOR_RECORD_GOLDEN=1 ctest --test-dir build -R Golden";
    ASSERT_EQ(expected.width, image.width);
    ASSERT_EQ(expected.height, image.height);
    IndexedImage diff = image;
    diff.palette = {0x000000, 0xFFFFFF};
    long differing = 0;
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        const std::uint8_t a = image.pixels[i], e = expected.pixels[i];
        // The size checks come before the lookups: an index of 20 in both images counts as
        // differing when a palette has 16 entries.
        const bool same = a == e && a < image.palette.size() && e < expected.palette.size() &&
                          image.palette[a] == expected.palette[e];
        diff.pixels[i] = same ? 0 : 1;
        differing += same ? 0 : 1;
    }
    if (differing == 0) return;
    const std::string dir = std::string(ZELMOR_BINARY_DIR) + "/golden-failures";
    mkdir(dir.c_str(), 0777);
    for (const std::string& error : {write_indexed_png(dir + "/" + name + ".actual.png", image),
                                     write_indexed_png(dir + "/" + name + ".diff.png", diff)})
        if (!error.empty()) ADD_FAILURE() << error;
    ADD_FAILURE() << name << ": " << differing << " pixels differ from " << expected_path
                  << "\nactual and diff: " << dir << "/" << name << ".{actual,diff}.png\n"
                  << "If the change is intended, record again: ZELMOR_RECORD_GOLDEN=1 ctest --test-dir build -R Golden";
}
