// Writes the seed pictures of fuzz/corpus/ with the picture writer: small
// pictures of both forms. Run: picture_fuzz_corpus fuzz/corpus
#include <cstdio>
#include <string>
#include <vector>

#include "picture/writer.hpp"

// Stops at the first seed that cannot be made or written and returns 1, leaving earlier files in
// place; a wrong argument count returns 2.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_fuzz_corpus FOLDER\n");
        return 2;
    }
    const std::uint8_t registers[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    const struct {
        const char* name;
        int width;
        int height;
    } seeds[] = {{"one-pixel", 1, 1},
                 {"odd-width", 13, 5},
                 {"one-block", 24, 40},
                 {"strips", 9, 283},
                 {"narrow-strips", 1, 300}};
    for (const auto& seed : seeds) {
        std::vector<std::uint8_t> pixels(static_cast<std::size_t>(seed.width) * static_cast<std::size_t>(seed.height));
        // Values stay within 0 to 15, one for each register: pixel 5 gets (35 + 1) % 16 = 4.
        for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>((i * 7 + i / 5) % 16);
        std::vector<std::uint8_t> bytes;
        const std::string error = make_picture_file(pixels.data(), seed.width, seed.height, registers, bytes);
        const std::string path = std::string(argv[1]) + "/" + seed.name + ".bgi";
        // With no bytes made, nothing is opened, so an existing file is not truncated. The folder
        // must already exist, since fopen does not create it.
        std::FILE* file = bytes.empty() ? nullptr : std::fopen(path.c_str(), "wb");
        // Closing is checked too, because buffered bytes may fail to reach the disk only then.
        if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0) {
            std::fprintf(stderr, "picture_fuzz_corpus: cannot write %s %s\n", path.c_str(), error.c_str());
            return 1;
        }
    }
    return 0;
}
