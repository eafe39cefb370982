// A file that a tool reads. Only a regular file is taken, and it is opened
// without waiting, so a FIFO or a device named by mistake is refused at
// once instead of blocking or pouring out bytes without end. Its length is
// known before anything is read, and it is read piece by piece where the
// tool asks, so a tool holds only what it needs of a file of any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error_text.hpp"

class InputFile {
public:
    InputFile() = default;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile();

    // Opens the file at path. Returns what is wrong when it cannot be
    // opened or is not a regular file, or an empty text.
    zelmor::ErrorText open(const std::string& path);
    // The file's length in bytes, once open.
    long long length() const { return length_; }
    // Reads up to count bytes from offset on into bytes; fewer only at the
    // file's end. Returns what went wrong, or an empty text.
    zelmor::ErrorText read_at(long long offset, std::size_t count, std::vector<std::uint8_t>& bytes);

private:
    int file_ = -1;
    long long length_ = 0;
    std::string path_;
};

// Whether output names the file at input itself (by the same name or
// through any link): a tool writing output would destroy what it reads.
// False when either is not there.
bool is_same_file(const std::string& input, const std::string& output);
