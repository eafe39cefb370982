#include "input_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

InputFile::~InputFile() {
    if (file_ >= 0) close(file_);
}

ErrorText InputFile::open(const std::string& path) {
    path_ = path;
    file_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file_ < 0) return "cannot open " + path + ": " + std::strerror(errno);
    struct stat info{};
    if (fstat(file_, &info) != 0) return "cannot read " + path + ": " + std::strerror(errno);
    if (!S_ISREG(info.st_mode)) return path + ": is not a regular file";
    // A regular file: its reads wait for the disk as reads always do.
    const int flags = fcntl(file_, F_GETFL);
    if (flags >= 0) fcntl(file_, F_SETFL, flags & ~O_NONBLOCK);
    length_ = static_cast<long long>(info.st_size);
    return {};
}

ErrorText InputFile::read_at(long long offset, std::size_t count, std::vector<std::uint8_t>& bytes) {
    bytes.resize(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = pread(file_, bytes.data() + got, count - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return "cannot read " + path_ + ": " + std::strerror(errno);
        }
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return {};
}

bool is_same_file(const std::string& input, const std::string& output) {
    struct stat in{}, out{};
    return stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 && in.st_dev == out.st_dev &&
           in.st_ino == out.st_ino;
}
