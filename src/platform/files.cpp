// Regular files opened without waiting, and the picture file's calls, which
// try again after a signal unless the player asked to end.
#include "files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "backend.hpp"
#include "exit_status.hpp"
#include "platform.hpp"
#include "shown_text.hpp"

namespace {

// Ends the program as a request to quit does when one waits; otherwise the
// call that a signal interrupted is tried again.
void after_interruption() {
    const Backend* backend = active_backend();
    if (backend && backend->quit_requested && backend->quit_requested()) end_program(exit_quit);
}

// The current folder, escaped, as a message names it.
std::string current_folder() {
    std::string name(256, '\0');
    while (!getcwd(name.data(), name.size())) {
        if (errno != ERANGE) return "the current folder";
        name.resize(name.size() * 2);
    }
    name.resize(std::strlen(name.c_str()));
    return shown_text(name);
}

// " in FOLDER" after "cannot be opened", or nothing where the backend's
// current folder is none the player knows.
std::string in_current_folder() {
    const Backend* backend = active_backend();
    if (backend && backend->hide_current_folder) return "";
    return " in " + current_folder();
}

}  // namespace

int open_regular_file(const char* path, long long& length, bool& not_regular) {
    not_regular = false;
    const int file = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) return -1;
    struct stat info {};
    if (fstat(file, &info) != 0) {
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

// The backend's own picture file calls, or null: the system's files.
const PictureFileCalls* held_picture() {
    const Backend* backend = active_backend();
    return backend ? backend->picture_file : nullptr;
}

int open_picture_file(const char* name, long long& length, std::string& why) {
    int file;
    bool not_regular = false;
    if (const PictureFileCalls* held = held_picture())
        file = held->open(name, length);
    else
        while ((file = open_regular_file(name, length, not_regular)) < 0 && !not_regular && errno == EINTR)
            after_interruption();
    if (file >= 0) return file;
    const int error = errno;
    struct stat info {};
    if (not_regular || (!held_picture() && error != ENOENT && stat(name, &info) == 0 && !S_ISREG(info.st_mode))) {
        why = "is not a regular file";
    } else {
        why = "cannot be opened" + in_current_folder() + ": " + std::strerror(error);
        if (const Backend* backend = active_backend(); error == ENOENT && backend && backend->missing_picture_hint)
            why += std::string(" (") + backend->missing_picture_hint + ")";
    }
    return -1;
}

long long read_picture_file(int file, void* to, std::size_t count, std::string& why) {
    auto* at = static_cast<unsigned char*>(to);
    const PictureFileCalls* held = held_picture();
    std::size_t got = 0;
    while (got < count) {
        const long long n = held ? held->read(file, at + got, count - got) : ::read(file, at + got, count - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno == EINTR) {
            after_interruption();
        } else {
            why = std::string("cannot be read: ") + std::strerror(errno);
            return -1;
        }
    }
    return static_cast<long long>(got);
}

bool seek_picture_file(int file, long long offset, std::string& why) {
    const PictureFileCalls* held = held_picture();
    if (held ? held->seek(file, offset) : lseek(file, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
    why = std::strerror(errno);
    return false;
}

void close_picture_file(int file) {
    if (const PictureFileCalls* held = held_picture())
        held->close(file);
    else
        ::close(file);
}
