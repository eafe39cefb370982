// The picture's source: the one the backend set, the regular file's, and
// the words for a picture that cannot be opened.
#include "picture_source.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "backend.hpp"
#include "exit_status.hpp"
#include "platform.hpp"
#include "regular_file.hpp"
#include "shown_text.hpp"

namespace {

PictureFile plain_files;
PictureSource* current = nullptr;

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

void set_picture_source(PictureSource* source) { current = source; }

PictureSource& picture_source() { return current ? *current : plain_files; }

long long open_picture(PictureSource& source, const char* name, std::string& why) {
    OpenFault fault;
    const long long length = source.open(name, fault);
    if (length >= 0) return length;
    if (fault.not_regular) {
        why = "is not a regular file";
    } else {
        why = "cannot be opened" + (source.names_current_folder ? " in " + current_folder() : "") + ": " + fault.reason;
        if (fault.missing && source.missing_hint) why += std::string(" (") + source.missing_hint + ")";
    }
    return -1;
}
