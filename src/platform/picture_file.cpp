// The picture as a regular file of the current folder, read with pread.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "backend.hpp"
#include "exit_status.hpp"
#include "picture_source.hpp"
#include "platform.hpp"
#include "regular_file.hpp"

namespace zelmor {

namespace {

// Ends the program as a request to quit does when one waits; otherwise the
// call that a signal interrupted is tried again.
void after_interruption() {
    const Backend* backend = active_backend();
    if (backend && backend->quit_requested && backend->quit_requested()) end_program(exit_quit);
}

}  // namespace

long long PictureFile::open(const char* name, OpenFault& fault) {
    close();
    long long length = 0;
    bool not_regular = false;
    while ((file_ = open_regular_file(name, length, not_regular)) < 0 && !not_regular && errno == EINTR)
        after_interruption();
    if (file_ >= 0) return length;
    const int error = errno;
    // A name the open refused that is no file at all (a socket) is named
    // for what it is, as one that opened is.
    struct stat info {};
    fault.not_regular = not_regular || (error != ENOENT && stat(name, &info) == 0 && !S_ISREG(info.st_mode));
    fault.missing = error == ENOENT;
    fault.reason = std::strerror(error);
    return -1;
}

long long PictureFile::read_at(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) {
    for (;;) {
        const long long got = read_regular_file(file_, offset, to, count);
        if (got >= 0) return got;
        if (errno != EINTR) break;
        after_interruption();
    }
    why = std::string("cannot be read: ") + std::strerror(errno);
    return -1;
}

void PictureFile::close() {
    if (file_ >= 0) close_regular_file(file_);
    file_ = -1;
}

}  // namespace zelmor
