/*
 * Keeps one descriptor for the object's life: open sets it together with the length, read_at needs
 * it to have succeeded, and the destructor closes it if one was obtained.
 */
#include "input_file.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/regular_file.hpp"
#include "platform/terminal_safe.hpp"

using zelmor::ErrorText;
using zelmor::open_regular_file;
using zelmor::terminal_safe;

InputFile::~InputFile() {
    if (file_ >= 0) close(file_);
}

ErrorText InputFile::open(const std::string& path) {
    path_ = path;
    bool not_regular = false;
    file_ = open_regular_file(path.c_str(), length_, not_regular);
    if (not_regular) return terminal_safe(path) + ": is not a regular file";
    if (file_ < 0) return "cannot open " + terminal_safe(path) + ": " + std::strerror(errno);
    return {};
}

ErrorText InputFile::read_at(long long offset, std::size_t count, std::vector<std::uint8_t>& bytes) {
    bytes.resize(count);
    std::size_t got = 0;
    while (got < count) {
        // pread takes its own offset and may deliver less than asked, so the loop goes on behind
        // what has arrived: with 60 of 100 bytes read, it asks for 40 at offset + 60.
        const ssize_t n =
            pread(file_, bytes.data() + got, count - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return "cannot read " + terminal_safe(path_) + ": " + std::strerror(errno);
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return {};
}

bool is_same_file(const std::string& input, const std::string& output) {
    struct stat in {
    }, out{};
    // Device and inode number together identify a file, whatever path leads to it.
    return stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}
