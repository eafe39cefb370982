// Regular files opened without waiting and read at an offset with pread.
#include "regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelmor {

int open_regular_file(const char* path, long long& length, bool& not_regular) {
    not_regular = false;
    // O_NOCTTY keeps a terminal named by mistake from becoming the program's controlling terminal
    // before the type check below refuses it.
    const int file = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return -1;
    struct stat info {};
    if (fstat(file, &info) != 0) {
        // close may overwrite errno, so fstat's reason is kept across it for the caller.
        const int error = errno;
        ::close(file);
        errno = error;
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(file);
        not_regular = true;
        return -1;
    }
    const int flags = fcntl(file, F_GETFL);
    if (flags >= 0) fcntl(file, F_SETFL, flags & ~O_NONBLOCK);
    length = static_cast<long long>(info.st_size);
    return file;
}

long long read_regular_file(int file, std::uint64_t offset, void* to, std::size_t count) {
    auto* at = static_cast<unsigned char*>(to);
    std::size_t got = 0;
    while (got < count) {
        // pread may give less than asked: with count 100 and 60 bytes got, the next turn asks for
        // 40 at offset + 60.
        const ssize_t n = ::pread(file, at + got, count - got, static_cast<off_t>(offset + got));
        if (n == 0) break;
        // Bytes already read go unreported here, so a repeat starts again from the caller's
        // offset.
        if (n < 0) return -1;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<long long>(got);
}

void close_regular_file(int file) { ::close(file); }

}  // namespace zelmor
