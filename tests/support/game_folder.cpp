/*
 * Generates the test picture and puts it where a game run can find it. The pixel function is
 * sampled into an array row by row, make_picture_file encodes that array in memory, and the bytes
 * are then written out. A failure on the way throws, and the local ScratchFolder takes the folder
 * away with it.
 */
#include "support/game_folder.hpp"

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "picture/writer.hpp"
#include "support/run.hpp"

int test_picture_pixel(int x, int y) {
    if (x == 0 || y == 0 || x == test_picture_width - 1 || y == test_picture_height - 1) return 15;
    // At (100, 50) this is 1 + (1 + 1) % 10 = 3.
    return 1 + (x / 64 + y / 39) % 10;
}

ScratchFolder make_game_folder(const std::string& name) {
    ScratchFolder scratch(name);
    const std::string& folder = scratch.path();
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(test_picture_width) * test_picture_height);
    for (int y = 0; y < test_picture_height; ++y)
        for (int x = 0; x < test_picture_width; ++x)
            pixels[static_cast<std::size_t>(y) * test_picture_width + x] =
                static_cast<std::uint8_t>(test_picture_pixel(x, y));
    // The default registers but for 1 and 2, so that installing the palette shows.
    const std::uint8_t registers[16] = {0, 9, 18, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    std::vector<std::uint8_t> file;
    if (const std::string error =
            make_picture_file(pixels.data(), test_picture_width, test_picture_height, registers, file);
        !error.empty())
        throw std::runtime_error("test picture: " + error);
    std::FILE* out = std::fopen((folder + "/zelpic.bgi").c_str(), "wb");
    if (!out || std::fwrite(file.data(), 1, file.size(), out) != file.size())
        throw std::runtime_error("cannot write test picture");
    // Buffered bytes may reach the disk only here, so a full disk can show first at the close.
    if (std::fclose(out) != 0) throw std::runtime_error("cannot write test picture");
    return scratch;
}
