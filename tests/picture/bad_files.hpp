// The table of broken picture files, shared by the reader's tests and the
// loader's tests through the game: each file and the one message it gets.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct BadFile {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string message;  // what is wrong, as "zelmor: zelpic.bgi: " is followed by
};

std::vector<BadFile> bad_files();

// Shows a case by its name in test listings.
inline void PrintTo(const BadFile& file, std::ostream* out) { *out << file.name; }
